// main of the Qt test programs: one QApplication for the whole program, on the
// offscreen platform unless the environment names another (the Xvfb runs).
// Listing the tests (CTest's discovery at build time) starts no Qt at all.
// Qt starts as in the programs, following the desktop's text size.
#include <QApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "DesktopTextSize.h"

namespace {
// Qt's offscreen platform never frees its screens. Held here they stay
// reachable, so LeakSanitizer finds nothing of Qt's at exit and need not
// symbolise a stack to match its suppressions (a fifth of a second a run).
// A plain array: it outlives the static destructors that run before the check.
const void* volatile offscreenScreens[16];
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The offscreen screen claims 100 DPI; a desktop's text size is 96 unless
    // the run names another.
    if (std::strcmp(std::getenv("QT_QPA_PLATFORM"), "offscreen") == 0)
        setenv("QT_FONT_DPI", "96", 0);
    // As the programs start: the forms scale with the desktop's text size.
    FollowDesktopTextSize();
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        std::size_t n = 0;
        for (QScreen* screen : QGuiApplication::screens()) {
            if (n + 2 > sizeof offscreenScreens / sizeof offscreenScreens[0])
                break;
            offscreenScreens[n++] = screen;
            offscreenScreens[n++] = screen->handle();
        }
    }
    return RUN_ALL_TESTS();
}
