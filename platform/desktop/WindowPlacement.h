#ifndef DV_WINDOWPLACEMENT_H
#define DV_WINDOWPLACEMENT_H

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where a window goes on its screen and how large it is.
struct WindowFit {
    QPoint framePosition; // top-left of the window with its frame
    QSize size;           // the window without its frame
    bool scrolls;         // the form is larger than `size` and scrolls inside it
};

// A form of `form` pixels in the `available` area of a screen, with `frame`
// kept free around it for the window manager's frame and title bar: the form
// at its own size when it fits, else the window takes what room there is
// (the form scrolls, `scrollBar` wide bars included), and the window with its
// frame is centred in the area. A window larger than the area still starts
// at its top-left, so its title bar can be reached.
WindowFit FitWindow(const QRect& available, const QSize& form, const QMargins& frame, int scrollBar);

// Room kept for a frame whose size is not known yet: a title bar and thin
// borders (larger when a window already shown has a larger frame).
QMargins FrameAllowance();

// Places a top-level window just before it is first shown: centred in the
// available area (panels left out) of the screen it will appear on, which is
// its parent's, else the active window's, else the pointer's. A fixed form
// too large for that area is put in a scroll area and the window takes the
// area's size, so every control stays within reach; its texts keep their
// size.
void PlaceWindow(QWidget& window);

#endif
