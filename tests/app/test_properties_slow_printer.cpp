// The properties window against a printer that is silent, trickles its
// answers or announces more than it sends: the window opens, a refresh tick
// returns, each within the exchange's deadline, the refresh then pauses until
// the Device Info tab is chosen again, and a printer that answers again is
// read normally on the next link.
#include <QTabWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>

#include "DeviceCommunication.h"
#include "PropertiesWindowTest.h"
#include "ui_DvPrinterProperties.h"

namespace {

using namespace dvtest;
using Clock = std::chrono::steady_clock;

// A short exchange deadline: the waits below are the deadline's.
const double kDeadline = 0.5;
// Building the window (pages, pictures) beside its reads: work, not waiting,
// which takes seconds on a loaded machine. The open's bound stays the 3 s it
// was with a 1.5 s deadline; the refresh, with little work, keeps 2x.
const double kOpenWork = 2.0;

double SecondsSince(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

struct SlowCase {
    const char* name;
    const char* misbehaviour; // JSON members of a rule for every request
};

void PrintTo(const SlowCase& c, std::ostream* os)
{
    *os << c.name;
}

class SlowPrinterWindow : public WindowTest, public testing::WithParamInterface<SlowCase> {
protected:
    void SetUp() override
    {
        DeviceCommunication::SetExchangeSeconds(kDeadline);
        m_cups.ppdSource = ModelPPD("RK710");
        // The first two links meet the bad printer, later ones a good one.
        const std::string bad = GetParam().misbehaviour;
        m_links.reset(new PrinterLinks(FullPrinterScript(
            {"{\"connection\":1," + bad + "}", "{\"connection\":2," + bad + "}"})));
        ASSERT_TRUE(m_links->Started());
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        m_links.reset();
        DeviceCommunication::SetExchangeSeconds(0);
    }
    void ShowTab(int tab) { m_window->Form().tabWidget->setCurrentIndex(tab); }

    std::unique_ptr<PrinterLinks> m_links;
};

TEST_P(SlowPrinterWindow, OpensAndRefreshesWithinTheDeadlineThenWaitsForTheTab)
{
    Clock::time_point start = Clock::now();
    PropertiesView* w = Open("RK710-B");
    EXPECT_LT(SecondsSince(start), 2 * kDeadline + kOpenWork);
    EXPECT_FALSE(w->m_bOffline);
    EXPECT_TRUE(w->m_statusPaused);

    // Paused: a tick reads nothing.
    w->UpdateStatusEvent();
    EXPECT_EQ(m_links->Connections(), 1);

    // Choosing the tab again asks again: one bounded refresh, then paused.
    ShowTab(1);
    ShowTab(0);
    start = Clock::now();
    w->UpdateStatusEvent();
    EXPECT_LT(SecondsSince(start), 2 * kDeadline);
    EXPECT_EQ(m_links->Connections(), 2);
    EXPECT_TRUE(w->m_statusPaused);
    w->UpdateStatusEvent();
    EXPECT_EQ(m_links->Connections(), 2);

    // The printer answers again: the refresh reads it and goes on.
    ShowTab(1);
    ShowTab(0);
    w->Form().PrinterStatusLabel->setText(QString());
    w->UpdateStatusEvent();
    EXPECT_EQ(m_links->Connections(), 3);
    EXPECT_FALSE(w->m_statusPaused);
    EXPECT_FALSE(w->Form().PrinterStatusLabel->text().isEmpty());
    w->UpdateStatusEvent();
    EXPECT_EQ(m_links->Connections(), 4);
}

INSTANTIATE_TEST_SUITE_P(Printers, SlowPrinterWindow,
                         testing::Values(SlowCase{"Silent", "\"silent\":true"},
                                         SlowCase{"Trickling", "\"payload\":\"<a/>\",\"trickle_ms\":100"},
                                         SlowCase{"AnnouncesMore", "\"payload\":\"<a/>\",\"declared_length\":900"}),
                         [](const testing::TestParamInfo<SlowCase>& info) { return std::string(info.param.name); });

} // namespace
