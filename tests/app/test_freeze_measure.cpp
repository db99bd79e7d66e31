// Not a test: a measurement run by hand. The properties window on a printer
// that accepts the connection and never answers, for one minute: the longest
// time the GUI thread did not get back to its event loop, and the share of
// the minute it was away. Run with --gtest_also_run_disabled_tests.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>

#include "PropertiesWindowTest.h"
#include "ui_DvPrinterProperties.h"

namespace {

using namespace dvtest;

class FreezeMeasure : public WindowTest {};

TEST_F(FreezeMeasure, DISABLED_SilentPrinterOneMinute)
{
    m_cups.ppdSource = ModelPPD("RK710");
    PrinterLinks links("{\"rules\":[],\"default\":{\"silent\":true}}");
    ASSERT_TRUE(links.Started());
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0, frozen = 0;
    auto note = [&] {
        const qint64 now = clock.elapsed();
        const qint64 gap = now - last;
        if (gap > 100) {
            frozen += gap;
            if (gap > longest)
                longest = gap;
        }
        last = now;
    };
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, note);
    beat.start(20);
    // The opening itself is a freeze of the same kind.
    PropertiesView* w = Open("RK710-B");
    note();
    w->show();
    while (clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    note();
    std::printf("longest freeze %.1f s, frozen %.1f s of %.1f s (%.0f %%), connections %d\n", longest / 1000.0,
                frozen / 1000.0, clock.elapsed() / 1000.0, 100.0 * frozen / clock.elapsed(), links.Connections());
}

} // namespace
