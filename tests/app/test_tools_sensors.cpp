// Sensors page on the real Tools form against the printer stand-in.
#include <QElapsedTimer>
#include <QStackedWidget>
#include <QTest>

#include "ui_ToolsDlg.h"

#include <QTest>

#include <chrono>
#include <cstring>
#include <vector>

#include "DeviceCommunication.h"
#include "DvCommon.h"
#include "DvRefreshPause.h"
#include "DvWaitUnit.h"
#include "PrinterContext.h"
#include "SensorsTab.h"
#include "ToolsDlg.h"
#include "ToolsPagesTest.h"

namespace {

struct Words {
    const char* feederDoor;
    const char* outOfCards;
    const char* pusher;
    const char* cardEdge;
    const char* tricolor;
    const char* door;
    const char* headCam;
    const char* takeup;
    const char* payout;
    const char* flipper;
    const char* optionCam;
    const char* optionMag;
};

std::string SensorAnswer(const Words& w)
{
    auto e = [](const char* name, const char* word) {
        return std::string("<") + name + ">" + word + "</" + name + ">";
    };
    return "<get_sensor_status><sensor_states>" + e("ribbon_takeup_encoder", w.takeup)
        + e("ribbon_payout_encoder", w.payout) + e("door_open", w.door) + e("feeder_door_open", w.feederDoor)
        + e("flipper_sensor_blocked", w.flipper) + e("out_of_cards", w.outOfCards)
        + e("option_mag_blocked", w.optionMag) + e("pusher_plate_blocked", w.pusher)
        + e("option_cam_blocked", w.optionCam) + e("card_edge_blocked", w.cardEdge) + e("tricolor_state", w.tricolor)
        + e("head_cam_blocked", w.headCam) + "</sensor_states></get_sensor_status>";
}

std::string SensorScript(const Words& w)
{
    return Script({Rule(SKC_GET_STATUS, SKC_STATUS_SENSORS, TextAnswer(SensorAnswer(w)))});
}

const Words kAllNo = {"no", "no", "no", "no", "detected", "no", "no", "stopped", "stopped", "no", "no", "no"};

// The thirteen labels in the order the page sets them, joined by "|".
std::string Shown(const Ui::ToolsDlg& ui)
{
    QLabel* const labels[] = {ui.lblFeederCover, ui.lblCardPresent, ui.lblPusherPlate, ui.lblCardSync,
        ui.lblRibbonColorDetect, ui.lblPrintCover, ui.lblPrintheadCam, ui.lblRibbonTakeup, ui.lblRibbonPayout,
        ui.lblFlipper, ui.lblMagSmartCardCam, ui.lblMagEncoder, ui.lblManualFeed};
    QStringList texts;
    for (QLabel* label : labels)
        texts << label->text();
    return texts.join('|').toStdString();
}

int SensorReads(const StandIn& printer, size_t atLeast = 0)
{
    int n = 0;
    for (const PrinterPeer::Frame& f : printer.AllFrames(atLeast, atLeast ? 3000 : 200))
        n += f.command == SKC_GET_STATUS && f.sub == SKC_STATUS_SENSORS;
    return n;
}

// Waits (at most withinMs, events running) until the printer got read n.
void WaitForRead(const StandIn& printer, int n, int withinMs)
{
    QElapsedTimer clock;
    clock.start();
    while (SensorReads(printer) < n && clock.elapsed() < withinMs)
        QTest::qWait(10);
}

// The form on screen with the sensors page open, as the Tools dialog has it.
void OnSensorsPage(ToolsForm& form)
{
    form.dialog.show();
    form.ui.CentralWidget->setCurrentIndex(0);
    g_CurrentToolsTab = 0;
}

TEST(ToolsSensors, TitleCase)
{
    const struct {
        const char* word;
        const char* shown;
    } cases[] = {
        {"not_detected", "Not_Detected"}, {"detected", "Detected"}, {"a_b_c", "A_B_c"}, {"_abc", "_abc"},
        {"ab_", "Ab_"}, {"", ""}, {"x", "X"}, {"red_green", "Red_Green"},
    };
    for (const auto& c : cases) {
        QByteArray word(c.word);
        EXPECT_EQ(SensorsTab::TitleCaseString(word.data()), QString::fromLatin1(c.shown)) << c.word;
    }
}

TEST(ToolsSensors, StateWordsToTexts)
{
    const struct {
        const char* name;
        Words words;
        bool manualFeed;
        const char* shown;
    } cases[] = {
        {"all yes", {"yes", "yes", "yes", "yes", "not_detected", "yes", "yes", "moving", "moving", "yes", "yes", "yes"},
            true,
            "Open|Not Present|Up|Blocked|Not_Detected|Open|Blocked|Moving|Moving|Unblocked|Blocked|Unblocked|Active"},
        {"all no", kAllNo, false,
            "Closed|Present|Down|Unblocked|Detected|Closed|Unblocked|Not Moving|Not Moving|Blocked|Unblocked|Blocked|"
            "Not Active"},
        // Whole words, case-sensitive: anything else takes the second text;
        // an empty word is no state.
        {"other words", {"NO", "Yes", "ye", "Y", "red", "YES", "on", "Moving", "movin", "", "no", "y"}, false,
            "Open|Present|Down|Unblocked|Red|Closed|Unblocked|Not Moving|Not Moving|NA|Unblocked|Blocked|"
            "Not Active"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandIn printer(SensorScript(c.words));
        ASSERT_TRUE(printer.Started());
        SetManualFeedRead(c.manualFeed);
        ToolsForm form;
        SensorsTab tab(form.ui);
        EXPECT_EQ(Shown(form.ui), c.shown);
        EXPECT_EQ(SensorReads(printer, 1), 1);
    }
    SetManualFeed(false);
}

// The manual feed is the printer's feeder mode as a read gave it; until one
// did, the flag of the current printer means nothing and the page says so.
TEST(ToolsSensors, ManualFeedIsNotKnownUntilAReadGaveTheFeederMode)
{
    StandIn printer(SensorScript(kAllNo));
    ASSERT_TRUE(printer.Started());
    const struct {
        bool read;
        bool manual;
        const char* shown;
    } cases[] = {
        {false, false, "NA"},
        {false, true, "NA"},
        {true, false, "Not Active"},
        {true, true, "Active"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.read ? "read, " : "not read, ") + (c.manual ? "manual" : "not manual"));
        if (c.read)
            SetManualFeedRead(c.manual);
        else
            SetManualFeed(c.manual);
        ToolsForm form;
        SensorsTab tab(form.ui);
        EXPECT_EQ(form.ui.lblManualFeed->text(), QString::fromLatin1(c.shown));
        // Also with no sensor read at all.
        SensorsTab paused(form.ui, true);
        EXPECT_EQ(form.ui.lblManualFeed->text(), QString::fromLatin1(c.shown));
    }
    SetManualFeed(false);
}

// Every state of a printer that gave none is not known; the manual feed is
// the feeder mode the window read.
const char kNoneRead[] = "NA|NA|NA|NA|NA|NA|NA|NA|NA|NA|NA|NA|Active";

// A printer that refuses the connection is a failed read: every state not
// known, the words at once, and no link at the ticks before the retry.
TEST(ToolsSensors, UnreachablePrinterShowsNASaysSoAndPauses)
{
    UnreachablePrinter offline;
    SetManualFeedRead(true);
    ToolsForm form;
    SensorsTab tab(form.ui);
    EXPECT_EQ(Shown(form.ui), kNoneRead);
    EXPECT_EQ(form.ui.lblSensorsNote->text(), QStringLiteral("The printer did not answer."));
    EXPECT_EQ(offline.Links(), 1);
    OnSensorsPage(form);
    for (int tick = 2; tick <= 3; ++tick) {
        tab.UpdateSensorEvent();
        EXPECT_EQ(Shown(form.ui), kNoneRead);
        EXPECT_EQ(offline.Links(), 1);
    }
    SetManualFeed(false);
}

// Each state shows only what the read that came gave: a failed read, one
// that lacks words, and a read that fails after one that answered.
TEST(ToolsSensors, AStateTheReadDidNotGiveIsNotKnown)
{
    const std::string whole = SensorAnswer(kAllNo);
    std::string partial = whole;
    for (const char* element : {"<door_open>no</door_open>", "<tricolor_state>detected</tricolor_state>",
                                "<flipper_sensor_blocked>no</flipper_sensor_blocked>"})
        partial.erase(partial.find(element), strlen(element));
    const struct {
        const char* name;
        std::vector<std::string> rules;
        const char* first;
        const char* second;
    } cases[] = {
        {"connection closed", {Rule(SKC_GET_STATUS, SKC_STATUS_SENSORS, "\"close\":true")}, kNoneRead, kNoneRead},
        {"error answer", {Rule(SKC_GET_STATUS, SKC_STATUS_SENSORS, "\"error\":5")}, kNoneRead, kNoneRead},
        {"not a sensor answer", {Rule(SKC_GET_STATUS, SKC_STATUS_SENSORS, TextAnswer("<get_general_status/>"))},
            kNoneRead, kNoneRead},
        {"words missing", {Rule(SKC_GET_STATUS, SKC_STATUS_SENSORS, TextAnswer(partial))},
            "Closed|Present|Down|Unblocked|NA|NA|Unblocked|Not Moving|Not Moving|NA|Unblocked|Blocked|Active",
            "Closed|Present|Down|Unblocked|NA|NA|Unblocked|Not Moving|Not Moving|NA|Unblocked|Blocked|Active"},
        {"answers, then fails",
            {Rule(SKC_GET_STATUS, SKC_STATUS_SENSORS, TextAnswer(whole) + ",\"times\":1"),
                Rule(SKC_GET_STATUS, SKC_STATUS_SENSORS, "\"close\":true")},
            "Closed|Present|Down|Unblocked|Detected|Closed|Unblocked|Not Moving|Not Moving|Blocked|Unblocked|Blocked|"
            "Active",
            kNoneRead},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandIn printer(Script(c.rules));
        ASSERT_TRUE(printer.Started());
        SetManualFeedRead(true);
        ToolsForm form;
        SensorsTab tab(form.ui);
        EXPECT_EQ(Shown(form.ui), c.first);
        OnSensorsPage(form);
        tab.UpdateSensorEvent();
        EXPECT_EQ(Shown(form.ui), c.second);
    }
    SetManualFeed(false);
}

// Opened after a slow read, the page reads nothing: it shows no word of the
// form and the manual feed as the window read it; having asked nothing, it
// does not say the printer did not answer.
TEST(ToolsSensors, PausedStartShowsNoFormWords)
{
    UnreachablePrinter offline;
    for (bool manualFeed : {false, true}) {
        SetManualFeedRead(manualFeed);
        ToolsForm form;
        SensorsTab tab(form.ui, true);
        EXPECT_EQ(offline.Links(), 0);
        EXPECT_EQ(Shown(form.ui), std::string("NA|NA|NA|NA|NA|NA|NA|NA|NA|NA|NA|NA|") +
                                      (manualFeed ? "Active" : "Not Active"));
        EXPECT_EQ(form.ui.lblSensorsNote->text(), QString());
        EXPECT_TRUE(tab.Paused());
    }
    SetManualFeed(false);
}

TEST(ToolsSensors, TicksReadOnlyOnTheShownSensorsPage)
{
    StandIn printer(SensorScript(kAllNo));
    ASSERT_TRUE(printer.Started());
    ToolsForm form;
    SensorsTab tab(form.ui);
    ASSERT_EQ(SensorReads(printer, 1), 1);

    const struct {
        const char* name;
        int toolsTab;
        int stackIndex;
        bool shown;
    } quiet[] = {
        {"calibration page", 1, 2, true},
        {"cleaning page", 3, 4, true},
        {"cleaning save", 255, 0, true},
        {"dialog closed", -1, 0, true},
        {"other page in the stack", 0, 2, true},
    };
    for (const auto& q : quiet) {
        SCOPED_TRACE(q.name);
        form.dialog.setVisible(q.shown);
        form.ui.CentralWidget->setCurrentIndex(q.stackIndex);
        g_CurrentToolsTab = q.toolsTab;
        tab.UpdateSensorEvent();
        EXPECT_EQ(SensorReads(printer), 1);
    }

    OnSensorsPage(form);
    form.ui.lblFeederCover->clear();
    tab.UpdateSensorEvent();
    EXPECT_EQ(SensorReads(printer, 2), 2);
    EXPECT_EQ(form.ui.lblFeederCover->text(), QStringLiteral("Closed"));
    // Each read on a link of its own.
    EXPECT_EQ(Connections(printer.AllFrames(2)), 2);
}

// Two seconds of the program's waits, here shortened to 200 ms each (the
// length of a whole one is pinned with the wait unit's own tests).
TEST(ToolsSensors, TimerReadsAgainAfterTwoSeconds)
{
    const int unitMs = 200;
    DvSetWaitUnitMs(unitMs);
    StandIn printer(SensorScript(kAllNo));
    ASSERT_TRUE(printer.Started());
    ToolsForm form;
    QElapsedTimer clock;
    clock.start();
    SensorsTab tab(form.ui);
    OnSensorsPage(form);
    ASSERT_EQ(SensorReads(printer, 1), 1);
    while (SensorReads(printer) < 2 && clock.elapsed() < 8 * unitMs)
        QTest::qWait(10);
    EXPECT_EQ(SensorReads(printer), 2);
    EXPECT_GE(clock.elapsed(), 1900 * unitMs / 1000);
    DvSetWaitUnitMs(0);
}

// The Tools dialog on a printer that falls silent, trickles its answer or
// announces more than it sends: it opens within the exchange's deadline, its
// 2 s refresh then rests until the sensors page is chosen again, and a printer
// that answers again is read and refreshed as before. The refresh runs on
// 200 ms seconds; the deadline stays long beside the time the dialog takes to
// build itself on a loaded machine.
TEST(ToolsSensors, ASlowPrinterPausesTheRefreshUntilThePageIsChosenAgain)
{
    const double deadline = 1.5;
    // Building the dialog (form, pages) beside its read: work, not waiting,
    // which takes seconds on a loaded machine.
    const double buildWork = 2.0;
    const int unitMs = 200;
    const int tickMs = 2 * unitMs;
    DeviceCommunication::SetExchangeSeconds(deadline);
    DvSetWaitUnitMs(unitMs);
    const char* const misbehaviours[] = {
        "\"silent\":true",
        "\"payload\":\"<a/>\",\"trickle_ms\":100",
        "\"payload\":\"<a/>\",\"declared_length\":900",
    };
    for (const char* bad : misbehaviours) {
        SCOPED_TRACE(bad);
        // The first two links meet the bad printer, later ones a good one.
        StandIn printer(Script({"{\"connection\":1," + std::string(bad) + "}",
                                "{\"connection\":2," + std::string(bad) + "}",
                                Rule(SKC_GET_STATUS, SKC_STATUS_SENSORS, TextAnswer(SensorAnswer(kAllNo)))}));
        ASSERT_TRUE(printer.Started());
        SetPrinterName("RK_queue");
        g_CurrentToolsTab = -1;
        auto start = std::chrono::steady_clock::now();
        ToolsDlg dialog;
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                  2 * deadline + buildWork);
        dialog.show();
        EXPECT_EQ(dialog.ui->lblSensorsNote->text(), QStringLiteral("The printer did not answer."));
        // A tick's time: nothing read.
        QTest::qWait(tickMs * 5 / 4);
        EXPECT_EQ(SensorReads(printer), 1);

        start = std::chrono::steady_clock::now();
        dialog.btnSensorsClicked();
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2 * deadline);
        EXPECT_EQ(SensorReads(printer, 2), 2);
        QTest::qWait(tickMs * 5 / 4);
        EXPECT_EQ(SensorReads(printer), 2);

        dialog.btnSensorsClicked();
        EXPECT_EQ(SensorReads(printer, 3), 3);
        EXPECT_EQ(dialog.ui->lblFeederCover->text(), QStringLiteral("Closed"));
        EXPECT_EQ(dialog.ui->lblSensorsNote->text(), QString());
        // The next tick reads again.
        WaitForRead(printer, 4, tickMs * 5 / 4);
        EXPECT_EQ(SensorReads(printer, 4), 4);
        g_CurrentToolsTab = -1;
        SetPrinterName(std::string());
    }
    DvSetWaitUnitMs(0);
    DeviceCommunication::SetExchangeSeconds(0);
}

// A printer that answers every sensor read late but well inside the deadline:
// the dialog's open waits out one such read, and a read slower than the
// refresh's tick rests the refresh as a time-out does until the page is chosen
// again. The answers still count: the labels show them, with no words beside
// them. The tick runs on 250 ms seconds; an answer takes 2.5 ticks and half
// the deadline.
TEST(ToolsSensors, AReadSlowerThanTheTickPausesTheRefreshUntilThePageIsChosenAgain)
{
    const int unitMs = 250;
    const int tickMs = 2 * unitMs;
    const int answerMs = tickMs * 5 / 2;
    DeviceCommunication::SetExchangeSeconds(2 * answerMs / 1000.0);
    DvSetWaitUnitMs(unitMs);
    const std::string answer = TextAnswer(SensorAnswer(kAllNo));
    // Two slow answers, then a printer that answers at once.
    StandIn printer(Script({Rule(SKC_GET_STATUS, SKC_STATUS_SENSORS,
                                 answer + ",\"times\":2,\"delay_ms\":" + std::to_string(answerMs)),
                            Rule(SKC_GET_STATUS, SKC_STATUS_SENSORS, answer)}));
    ASSERT_TRUE(printer.Started());
    SetPrinterName("RK_queue");
    g_CurrentToolsTab = -1;
    {
        ToolsDlg dialog;
        EXPECT_EQ(SensorReads(printer, 1), 1);
        EXPECT_TRUE(dialog.m_SensorsTab->Paused());
        EXPECT_EQ(dialog.ui->lblFeederCover->text(), QStringLiteral("Closed"));
        // Late, yet an answer: no words beside it.
        EXPECT_EQ(dialog.ui->lblSensorsNote->text(), QString());
        dialog.show();
        // Three ticks' time: nothing read.
        QTest::qWait(3 * tickMs);
        EXPECT_EQ(SensorReads(printer), 1);

        dialog.ui->lblFeederCover->clear();
        dialog.btnSensorsClicked();
        EXPECT_EQ(SensorReads(printer, 2), 2);
        EXPECT_EQ(dialog.ui->lblFeederCover->text(), QStringLiteral("Closed"));
        QTest::qWait(3 * tickMs);
        EXPECT_EQ(SensorReads(printer), 2);

        // Quick again: chosen once more, the page reads and its ticks go on.
        dialog.btnSensorsClicked();
        EXPECT_EQ(SensorReads(printer, 3), 3);
        EXPECT_FALSE(dialog.m_SensorsTab->Paused());
        WaitForRead(printer, 4, 2 * tickMs);
        EXPECT_EQ(SensorReads(printer, 4), 4);
    }
    g_CurrentToolsTab = -1;
    SetPrinterName(std::string());
    DvSetWaitUnitMs(0);
    DeviceCommunication::SetExchangeSeconds(0);
}

// A paused refresh tries again 30 s after the failed read, on its own: the
// dialog's timer ticks every 2 s (of 100 ms each here) and the pause's clock
// is the test's, so the retry is seen to come at the millisecond it is due and
// not before. A retry that meets the silence again pauses anew; one that is
// answered clears the words and the ticks read again.
TEST(ToolsSensors, APausedRefreshTriesAgain30SecondsAfterTheFailedRead)
{
    const int unitMs = 100;
    const int tickMs = 2 * unitMs;
    qint64 now = 1000000;
    DvRefreshPause::SetDefaultClock([&now] { return now; });
    DeviceCommunication::SetExchangeSeconds(0.3);
    DvSetWaitUnitMs(unitMs);
    const QString words = QStringLiteral("The printer did not answer.");
    StandIn printer(Script({"{\"connection\":1,\"silent\":true}", "{\"connection\":2,\"silent\":true}",
                            Rule(SKC_GET_STATUS, SKC_STATUS_SENSORS, TextAnswer(SensorAnswer(kAllNo)))}));
    ASSERT_TRUE(printer.Started());
    SetPrinterName("RK_queue");
    g_CurrentToolsTab = -1;
    {
        ToolsDlg dialog;
        const qint64 pausedAt = now;
        EXPECT_EQ(SensorReads(printer, 1), 1);
        EXPECT_TRUE(dialog.m_SensorsTab->Paused());
        EXPECT_EQ(dialog.m_SensorsTab->Pause().RetryDueMs(), pausedAt + 30 * unitMs);
        EXPECT_EQ(dialog.ui->lblSensorsNote->text(), words);
        dialog.show();
        // Ticks up to a millisecond before the retry read nothing.
        QTest::qWait(3 * tickMs);
        now = pausedAt + 30 * unitMs - 1;
        QTest::qWait(3 * tickMs);
        EXPECT_EQ(SensorReads(printer), 1);

        // Due: the next tick reads; silent again, paused anew from then.
        now = pausedAt + 30 * unitMs;
        WaitForRead(printer, 2, 20 * tickMs);
        EXPECT_EQ(SensorReads(printer), 2);
        EXPECT_EQ(dialog.m_SensorsTab->Pause().RetryDueMs(), now + 30 * unitMs);
        QTest::qWait(3 * tickMs);
        EXPECT_EQ(SensorReads(printer), 2);

        now += 30 * unitMs;
        WaitForRead(printer, 3, 20 * tickMs);
        EXPECT_EQ(SensorReads(printer), 3);
        EXPECT_FALSE(dialog.m_SensorsTab->Paused());
        EXPECT_EQ(dialog.ui->lblSensorsNote->text(), QString());
        EXPECT_EQ(dialog.ui->lblFeederCover->text(), QStringLiteral("Closed"));
        // Answered: the next ticks read again.
        WaitForRead(printer, 4, 20 * tickMs);
        EXPECT_EQ(SensorReads(printer), 4);
    }
    g_CurrentToolsTab = -1;
    SetPrinterName(std::string());
    DvSetWaitUnitMs(0);
    DeviceCommunication::SetExchangeSeconds(0);
    DvRefreshPause::SetDefaultClock(nullptr);
}

TEST(ToolsSensors, TickDuringARefreshIsSkipped)
{
    StandIn printer(SensorScript(kAllNo));
    ASSERT_TRUE(printer.Started());
    ToolsForm form;
    SensorsTab tab(form.ui);
    OnSensorsPage(form);
    DebugLines debug;
    // Delivered inside the refresh's event processing.
    QTimer::singleShot(0, [&tab] { tab.UpdateSensorEvent(); });
    tab.UpdateSensorEvent();
    EXPECT_EQ(debug.Count("Sem4 not available\n"), 1);
    EXPECT_EQ(SensorReads(printer, 2), 2);
    // The refresh has given its turn back.
    tab.UpdateSensorEvent();
    EXPECT_EQ(SensorReads(printer, 3), 3);
    EXPECT_EQ(debug.Count("Sem4 not available\n"), 1);
}

} // namespace
