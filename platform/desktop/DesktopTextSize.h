#ifndef DV_DESKTOPTEXTSIZE_H
#define DV_DESKTOPTEXTSIZE_H

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>

// The forms place their widgets at fixed pixels, measured for text at 96
// DPI. A desktop set to larger text (a font DPI of 120 or 144) would cut
// their texts; scaled by the desktop's DPI, the whole form grows with its
// texts instead, by the exact factor (1.25, not rounded to 1). Call before
// the QApplication is made.
inline void FollowDesktopTextSize()
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

// The point size the forms were drawn for: the texts whose forms give no size
// of their own fill their widgets at it.
constexpr qreal kFormsPointSize = 9;

// The desktop's own font comes through the platform theme once the
// QApplication is made (GNOME's is 11 points, KDE's 10), too late to count
// into the scale. Widgets without a font size of their own take the forms'
// size in the desktop's family; a desktop's larger text still reaches them
// through its DPI. Call right after the QApplication is made. Returns the
// font the desktop gave.
inline QFont TakeFormsFontSize()
{
    const QFont desktop = QApplication::font();
    QFont forms = desktop;
    forms.setPointSizeF(kFormsPointSize);
    // Also drops the theme's fonts for single widget classes (a menu font).
    QApplication::setFont(forms);
    return desktop;
}

#endif
