// The properties window against a printer that is silent, trickles its
// answers or announces more than it sends: the window opens, a refresh tick
// returns, each within the exchange's deadline, the refresh then pauses, says
// so on the status line and tries again 30 s later to the millisecond of
// its clock (or when the Device Info tab is chosen again), and a printer that
// answers again is read normally on the next link. Its Tools button on a
// printer that answers late waits out at most one slow read.
#include <QCommandLinkButton>
#include <QLabel>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>

#include "DeviceCommunication.h"
#include "DvRefreshPause.h"
#include "DvWaitUnit.h"
#include "PropertiesWindowTest.h"
#include "StandInPrinter.h"
#include "ToolsDlg.h"
#include "ui_DvPrinterProperties.h"
#include "ui_ToolsDlg.h"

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
        DvSetWaitUnitMs(1000);
        DvRefreshPause::SetDefaultClock([this] { return m_now; });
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
        DvRefreshPause::SetDefaultClock(nullptr);
        DvSetWaitUnitMs(0);
    }
    void ShowTab(int tab) { m_window->Form().tabWidget->setCurrentIndex(tab); }

    std::unique_ptr<PrinterLinks> m_links;
    qint64 m_now = 1000000; // the pause's clock
};

TEST_P(SlowPrinterWindow, OpensAndRefreshesWithinTheDeadlineThenRetriesEvery30s)
{
    const QString noAnswer = QStringLiteral("The printer did not answer.");
    Clock::time_point start = Clock::now();
    PropertiesView* w = Open("RK710-B");
    const qint64 pausedAt = m_now;
    EXPECT_LT(SecondsSince(start), 2 * kDeadline + kOpenWork);
    EXPECT_FALSE(w->m_bOffline);
    EXPECT_TRUE(w->m_statusPause.Paused());
    EXPECT_EQ(w->Form().PrinterStatusLabel->text(), noAnswer);
    // The window's timer keeps its interval; the test ticks by hand and
    // moves the pause's clock.
    EXPECT_EQ(w->m_statusPause.RetryDueMs(), pausedAt + 30000);

    // Paused: a tick reads nothing, up to a millisecond before the retry.
    w->UpdateStatusEvent();
    m_now = pausedAt + 30000 - 1;
    w->UpdateStatusEvent();
    EXPECT_EQ(m_links->Connections(), 1);

    // The retry: one bounded refresh, still silent, paused anew.
    m_now = pausedAt + 30000;
    start = Clock::now();
    w->UpdateStatusEvent();
    EXPECT_LT(SecondsSince(start), 2 * kDeadline);
    EXPECT_EQ(m_links->Connections(), 2);
    EXPECT_TRUE(w->m_statusPause.Paused());
    EXPECT_EQ(w->m_statusPause.RetryDueMs(), m_now + 30000);
    EXPECT_EQ(w->Form().PrinterStatusLabel->text(), noAnswer);
    w->UpdateStatusEvent();
    EXPECT_EQ(m_links->Connections(), 2);

    // The printer answers again: the next retry reads it, the words go and
    // every tick reads. Its answers get room on a loaded machine.
    DeviceCommunication::SetExchangeSeconds(10);
    m_now += 30000;
    w->UpdateStatusEvent();
    EXPECT_EQ(m_links->Connections(), 3);
    EXPECT_FALSE(w->m_statusPause.Paused());
    EXPECT_FALSE(w->Form().PrinterStatusLabel->text().isEmpty());
    EXPECT_NE(w->Form().PrinterStatusLabel->text(), noAnswer);
    w->UpdateStatusEvent();
    EXPECT_EQ(m_links->Connections(), 4);
}

// Choosing the Device Info tab again asks at once, without waiting for the
// retry.
TEST_P(SlowPrinterWindow, ChoosingTheTabRetriesAtOnce)
{
    PropertiesView* w = Open("RK710-B");
    ASSERT_TRUE(w->m_statusPause.Paused());
    w->UpdateStatusEvent();
    EXPECT_EQ(m_links->Connections(), 1);
    ShowTab(1);
    ShowTab(0);
    w->UpdateStatusEvent();
    EXPECT_EQ(m_links->Connections(), 2);
    EXPECT_TRUE(w->m_statusPause.Paused());
    w->UpdateStatusEvent();
    EXPECT_EQ(m_links->Connections(), 2);
    DeviceCommunication::SetExchangeSeconds(10);
    ShowTab(1);
    ShowTab(0);
    w->UpdateStatusEvent();
    EXPECT_EQ(m_links->Connections(), 3);
    EXPECT_FALSE(w->m_statusPause.Paused());
}

INSTANTIATE_TEST_SUITE_P(Printers, SlowPrinterWindow,
                         testing::Values(SlowCase{"Silent", "\"silent\":true"},
                                         SlowCase{"Trickling", "\"payload\":\"<a/>\",\"trickle_ms\":100"},
                                         SlowCase{"AnnouncesMore", "\"payload\":\"<a/>\",\"declared_length\":900"}),
                         [](const testing::TestParamInfo<SlowCase>& info) { return std::string(info.param.name); });

// ---- Tools on a printer that answers late ------------------------------------

// The Tools open reads the cards until cleaning, then the sensors page twice
// (built, then shown). Reads here are answered late but inside the deadline,
// taking 2.5 sensor ticks of 500 ms each: after one read slower than the tick
// the open's other reads are skipped and the page keeps what it showed ("NA"
// of the form); choosing the page reads once more.
struct SlowOpenCase {
    const char* name;
    bool countSlow;
    bool sensorsSlow;
    int sensorReadsAtOpen;
    const char* feederAtOpen;
};

struct ToolsOpened {
    int sensorReadsAtOpen = -1;
    QString feederAtOpen;
    int cleaningCount = 0;
    int sensorReadsAfterChoice = -1;
    QString feederAfterChoice;
};

class SlowToolsOpen : public WindowTest {
protected:
    static const int kUnitMs = 250;
    static const int kAnswerMs = 5 * kUnitMs; // 2.5 ticks

    void SetUp() override
    {
        m_cups.ppdSource = ModelPPD("RK710");
        m_links.reset(new PrinterLinks(FullPrinterScript()));
        ASSERT_TRUE(m_links->Started());
        m_w = Open("RK710-B");
        ASSERT_FALSE(m_w->m_bOffline);
        m_w->m_pStatusTimer->stop();
        DeviceCommunication::SetExchangeSeconds(2 * kAnswerMs / 1000.0);
        DvSetWaitUnitMs(kUnitMs);
    }
    void TearDown() override
    {
        g_CurrentToolsTab = -1;
        WindowTest::TearDown();
        m_links.reset();
        DvSetWaitUnitMs(0);
        DeviceCommunication::SetExchangeSeconds(0);
    }

    // The printer from now on: the count and the sensor states, each late or not.
    void Printer(bool countSlow, bool sensorsSlow)
    {
        const std::string late = ",\"delay_ms\":" + std::to_string(kAnswerMs);
        const std::string count = "\"payload_file\":\"" + std::string(DV_FIXTURES) +
                                  "/DorvelCommunication/counters.xml\"" + (countSlow ? late : "");
        const std::string sensors =
            TextAnswer("<get_sensor_status><sensor_states><feeder_door_open>no</feeder_door_open>"
                       "</sensor_states></get_sensor_status>") + (sensorsSlow ? late : "");
        m_links.reset(); // the old one's going would unhook the new one
        m_links.reset(new PrinterLinks(FullPrinterScript(
            {Rule(SKC_GET_STATUS, SKC_STATUS_COUNTERS, count), Rule(SKC_GET_STATUS, SKC_STATUS_SENSORS, sensors)})));
        ASSERT_TRUE(m_links->Started());
    }

    int SensorReads()
    {
        int n = 0;
        for (const PrinterPeer::Frame& f : m_links->Peer().Frames())
            n += f.command == SKC_GET_STATUS && f.sub == SKC_STATUS_SENSORS;
        return n;
    }

    // Presses Tools; once the dialog is up, notes what the open did, chooses
    // the sensors page as the user does, and closes the dialog.
    ToolsOpened PressTools()
    {
        ToolsOpened seen;
        QPointer<ToolsDlg> dialog;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            ToolsDlg* d = m_w->findChild<ToolsDlg*>();
            if (d == nullptr || !d->isVisible() || dialog)
                return;
            dialog = d;
            seen.sensorReadsAtOpen = SensorReads();
            seen.feederAtOpen = d->ui->lblFeederCover->text();
            seen.cleaningCount = d->m_nCleaningCardCount;
            d->ui->btnSensors->click();
            seen.sensorReadsAfterChoice = SensorReads();
            seen.feederAfterChoice = d->ui->lblFeederCover->text();
            d->reject();
        });
        look.start(10);
        m_w->ToolsClicked();
        return seen;
    }

    std::unique_ptr<PrinterLinks> m_links;
    PropertiesView* m_w = nullptr;
};

TEST_F(SlowToolsOpen, WaitsOutAtMostOneSlowReadAndTheSensorsPageReadsWhenChosen)
{
    const SlowOpenCase cases[] = {
        {"no read slow", false, false, 2, "Closed"},
        {"the first sensor read slow", false, true, 1, "Closed"},
        {"the count slow", true, false, 0, "NA"},
        {"every read slow", true, true, 0, "NA"},
    };
    for (const SlowOpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        Printer(c.countSlow, c.sensorsSlow);
        const ToolsOpened seen = PressTools();
        EXPECT_EQ(seen.sensorReadsAtOpen, c.sensorReadsAtOpen);
        EXPECT_EQ(seen.feederAtOpen, QString::fromLatin1(c.feederAtOpen));
        EXPECT_EQ(seen.cleaningCount, 900); // late, yet answered
        EXPECT_EQ(seen.sensorReadsAfterChoice, c.sensorReadsAtOpen + 1);
        EXPECT_EQ(seen.feederAfterChoice, QStringLiteral("Closed"));
        EXPECT_EQ(g_CurrentToolsTab, -1);
    }
}

} // namespace
