// Where a window goes on its screen: the geometry over a table of screens,
// and, on the offscreen platform's 800 x 600 screen, what placing does to a
// form that does not fit (it scrolls, every widget kept as it was).
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "WindowPlacement.h"

#include <ostream>

// Readable failures.
void PrintTo(const QPoint& p, std::ostream* out)
{
    *out << p.x() << "," << p.y();
}

void PrintTo(const QSize& s, std::ostream* out)
{
    *out << s.width() << "x" << s.height();
}

namespace {

const QMargins kFrame(4, 40, 4, 4);
const int kBar = 16;

struct FitCase {
    const char* what;
    QRect available;
    QSize form;
    QPoint framePosition;
    QSize size;
    bool scrolls;
};

const FitCase kFitCases[] = {
    {"fits, centred in the area", QRect(0, 0, 1366, 730), QSize(534, 310), QPoint(412, 188), QSize(534, 310), false},
    {"fits, a panel at the top", QRect(0, 32, 1920, 1048), QSize(639, 619), QPoint(636, 224), QSize(639, 619), false},
    {"fits, second monitor to the right", QRect(1920, 0, 1280, 1024), QSize(639, 619), QPoint(2236, 180),
     QSize(639, 619), false},
    {"fits, monitor left of and above the first", QRect(-1280, -200, 1280, 1000), QSize(639, 619),
     QPoint(-964, -32), QSize(639, 619), false},
    {"fits exactly with its frame", QRect(100, 50, 647, 663), QSize(639, 619), QPoint(100, 50), QSize(639, 619),
     false},
    // 1366 x 768 at a font DPI of 120 (Qt's pixels are 1.25 device pixels),
    // a 38-pixel panel: the properties window scrolls downwards, its width
    // grows by the bar.
    {"too high: the window takes the area's height", QRect(0, 0, 1093, 584), QSize(639, 619), QPoint(215, 0),
     QSize(655, 540), true},
    {"too high, on a second monitor", QRect(1093, 0, 1093, 584), QSize(639, 619), QPoint(1308, 0), QSize(655, 540),
     true},
    {"too wide: the window takes the area's width", QRect(0, 0, 800, 600), QSize(954, 300), QPoint(0, 120),
     QSize(792, 316), true},
    {"too wide, and the bar makes it too high", QRect(0, 0, 800, 600), QSize(954, 545), QPoint(0, 0),
     QSize(792, 556), true},
    {"too high, and the bar makes it too wide", QRect(0, 0, 660, 500), QSize(640, 619), QPoint(0, 0),
     QSize(652, 456), true},
    {"larger both ways", QRect(0, 0, 640, 480), QSize(763, 608), QPoint(0, 0), QSize(632, 436), true},
    {"an area smaller than the frame", QRect(10, 10, 6, 30), QSize(300, 200), QPoint(10, 10), QSize(1, 1), true},
};

TEST(FitWindow, PlacesAndSizesOverScreens)
{
    for (const FitCase& c : kFitCases) {
        const WindowFit fit = FitWindow(c.available, c.form, kFrame, kBar);
        EXPECT_EQ(fit.framePosition, c.framePosition) << c.what;
        EXPECT_EQ(fit.size, c.size) << c.what;
        EXPECT_EQ(fit.scrolls, c.scrolls) << c.what;
        // The window with its frame lies in the area, unless the area is
        // smaller than a frame.
        if (c.available.width() > kFrame.left() + kFrame.right() &&
            c.available.height() > kFrame.top() + kFrame.bottom()) {
            EXPECT_TRUE(c.available.contains(QRect(fit.framePosition, fit.size.grownBy(kFrame)))) << c.what;
        }
    }
}

QRect FrameOf(const QWidget& window)
{
    return QRect(window.pos(), window.size().grownBy(FrameAllowance()));
}

// A fixed form of the given size with a button at its bottom-right corner and
// a label hidden by the program.
void FillForm(QWidget& form, const QSize& size, QPushButton*& ok, QLabel*& hidden)
{
    ok = new QPushButton(QStringLiteral("OK"), &form);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setGeometry(size.width() - 100, size.height() - 40, 90, 30);
    hidden = new QLabel(QStringLiteral("only sometimes"), &form);
    hidden->setGeometry(10, 10, 120, 20);
    hidden->hide();
}

QRect Available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

TEST(PlaceWindow, FormThatFitsKeepsItsSizeAndIsCentred)
{
    QDialog dialog;
    QPushButton* ok = nullptr;
    QLabel* hidden = nullptr;
    dialog.resize(450, 190);
    FillForm(dialog, dialog.size(), ok, hidden);
    dialog.setFixedSize(dialog.size());
    PlaceWindow(dialog);
    EXPECT_EQ(dialog.size(), QSize(450, 190));
    EXPECT_EQ(dialog.findChild<QScrollArea*>(), nullptr);
    EXPECT_EQ(ok->parentWidget(), &dialog);
    const QRect frame = FrameOf(dialog);
    EXPECT_TRUE(Available().contains(frame));
    EXPECT_LE(std::abs(frame.center().x() - Available().center().x()), 1);
    EXPECT_LE(std::abs(frame.center().y() - Available().center().y()), 1);
}

// The three kinds of top-level window the programs have: a dialog and a main
// window of fixed forms, and a window laid out by a layout.
TEST(PlaceWindow, FixedDialogTooLargeScrollsInsideTheArea)
{
    const QSize form(639, 800);
    QDialog dialog;
    dialog.resize(form);
    QPushButton* ok = nullptr;
    QLabel* hidden = nullptr;
    FillForm(dialog, form, ok, hidden);
    dialog.setFixedSize(form);
    PlaceWindow(dialog);
    PlaceWindow(dialog); // again: one scroll area
    dialog.show();

    EXPECT_TRUE(Available().contains(FrameOf(dialog))) << "window at " << dialog.x() << "," << dialog.y();
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "the window stays of fixed size";
    const QList<QScrollArea*> areas = dialog.findChildren<QScrollArea*>();
    ASSERT_EQ(areas.size(), 1);
    QScrollArea* area = areas.front();
    EXPECT_FALSE(area->widgetResizable());
    EXPECT_EQ(area->widget()->size(), form) << "the form keeps its size";
    EXPECT_EQ(ok->parentWidget(), area->widget());
    EXPECT_EQ(ok->geometry(), QRect(form.width() - 100, form.height() - 40, 90, 30)) << "and its widgets their places";
    EXPECT_TRUE(ok->isVisible());
    EXPECT_FALSE(hidden->isVisibleTo(&dialog)) << "a widget the program hid stays hidden";
    // The form's width fits: only the vertical bar shows, and it reaches the button.
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
    area->ensureWidgetVisible(ok, 0, 0);
    const QRect shown(ok->mapTo(area->viewport(), QPoint(0, 0)), ok->size());
    EXPECT_TRUE(area->viewport()->rect().contains(shown));
}

TEST(PlaceWindow, MainWindowScrollsItsCentralForm)
{
    const QSize form(900, 650);
    QMainWindow window;
    auto* central = new QWidget;
    window.setCentralWidget(central);
    window.resize(form);
    QPushButton* ok = nullptr;
    QLabel* hidden = nullptr;
    FillForm(*central, form, ok, hidden);
    window.setMinimumSize(form);
    window.setMaximumSize(form);
    PlaceWindow(window);
    window.show();

    EXPECT_TRUE(Available().contains(FrameOf(window)));
    auto* area = qobject_cast<QScrollArea*>(window.centralWidget());
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->widget(), central);
    EXPECT_EQ(central->size(), form);
    EXPECT_EQ(ok->parentWidget(), central);
}

TEST(PlaceWindow, LaidOutWindowTooLargeScrollsWithItsLayout)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* big = new QLabel(QStringLiteral("a large pane"));
    big->setMinimumSize(700, 700);
    auto* next = new QPushButton(QStringLiteral("Next"));
    layout->addWidget(big);
    layout->addWidget(next);
    PlaceWindow(window);
    window.show();

    EXPECT_TRUE(Available().contains(FrameOf(window)));
    auto* area = window.findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->widget()->layout(), layout) << "the layout goes with its widgets";
    EXPECT_TRUE(area->widget()->isAncestorOf(next));
    EXPECT_TRUE(next->isVisible());
    EXPECT_GE(area->widget()->height(), 700);
}

} // namespace
