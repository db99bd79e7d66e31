// Progress dialog of the Tools pages with its status thread, against the
// printer stand-in.
#include <QTest>

#include <QComboBox>
#include <QDialog>

#include <chrono>
#include <functional>
#include <string>

#include "DeviceCommunication.h"

#include "DeviceCommand.h"
#include "DiagnosticsTab.h"
#include "ToolsTest.h"
#include "ui_ToolsDlg.h"

namespace {

const QString kRunning = QStringLiteral("Performing feeder to card sync...");
const QString kDone = QStringLiteral("Transfer from Feeder to Card Sync has been completed successfully.");
const QString kError = QString::fromLatin1(DiagnosticsStatusDlg::kErrorText);

DeviceCommand Transport()
{
    DeviceCommand command;
    command.elementName = QStringLiteral("transport");
    command.elementText = QStringLiteral("hopper_to_sensor");
    return command;
}

// A confirm-first dialog as the transport routes build it.
struct Confirming {
    Confirming(SKCProtocol* link, DeviceCommand* command, int start = 30, int step = 10)
        : dialog(nullptr, link, QStringLiteral("Diagnostic"), QStringLiteral("Place cards"), true)
    {
        dialog.SetInfo(2, kRunning);
        dialog.SetInfo(3, kDone);
        dialog.SetProgressValue(start);
        dialog.SetProgressStep(step);
        dialog.SetCommand(command);
    }
    DiagnosticsStatusDlg dialog;
};

// A dialog that starts polling at once, as the ribbon and flipper actions build it.
struct StartingAtOnce {
    StartingAtOnce(SKCProtocol* link, const QString& prompt, int start = 30)
        : dialog(nullptr, link, QStringLiteral("Diagnostic"), prompt, false)
    {
        dialog.SetInfo(3, kDone);
        dialog.SetProgressValue(start);
        dialog.SetProgressStep(10);
    }
    DiagnosticsStatusDlg dialog;
};

// The diagnostics page on the real Tools form.
struct ToolsPage {
    ToolsPage() { ui.setupUi(&dialog); }
    QDialog dialog;
    Ui::ToolsDlg ui;
    DiagnosticsTab tab{ui};
};

// What the progress dialog of each operation shows: the prompt, the text once
// confirmed, and its first two bar values (start, then one step later).
TEST(ToolsProgress, DialogOfEachDiagnosticsOperation)
{
    using Op = void (DiagnosticsTab::*)(SKCProtocol*);
    struct Case {
        const char* name;
        std::function<void(ToolsPage&)> choose;
        Op op;
        const char* prompt;
        const char* running; // empty: started at once
        std::vector<int> bar;
    };
    auto route = [](int index) { return [index](ToolsPage& p) { p.ui.cmboTransport->setCurrentIndex(index); }; };
    const char* const engine = "Ensure that card is in the engine and then click OK.";
    const Case cases[] = {
        {"route 1", route(0), &DiagnosticsTab::TransportRunClicked, "Place cards in the card feed and then click OK.",
            "Performing feeder to card sync...", {30, 40}},
        {"route 2", route(1), &DiagnosticsTab::TransportRunClicked,
            "Ensure that the card is in the card sync and then click OK.", "Performing card sync to options...",
            {30, 40}},
        {"route 3", route(2), &DiagnosticsTab::TransportRunClicked, engine, "Performing engine to flipper hold...",
            {30, 40}},
        {"route 5", route(4), &DiagnosticsTab::TransportRunClicked, engine, "Performing engine to flipper eject...",
            {30, 35}},
        {"route 9", route(8), &DiagnosticsTab::TransportRunClicked,
            "Ensure that card is in the options and then click OK.", "Performing options to card sync...", {30, 40}},
        {"flipper 180", [](ToolsPage& p) { p.ui.cmboRotate->setCurrentIndex(1); }, &DiagnosticsTab::FlipperRotateClicked,
            "Rotate flipper to 180 degree...", "", {40, 50}},
        {"advance magenta",
            [](ToolsPage& p) {
                p.tab.FillPanels("YMCKO");
                p.ui.cmboPanel->setCurrentText("Magenta");
            },
            &DiagnosticsTab::PanelMoveClicked, "Performing ribbon advance to Magenta panel...", "", {18, 26}},
    };
    StandIn busy(Script({StatusRule("printing")}));
    ASSERT_TRUE(busy.Started());
    FastPolling slow(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolsPage page;
        c.choose(page);
        QString prompt, running;
        std::vector<int> bar;
        {
            auto link = busy.Connect();
            ModalScript script({
                {Always, [&](ProgressView& v) {
                     prompt = v.Text();
                     RecordBar(v, bar);
                     if (v.ok->isVisible()) {
                         v.ok->click();
                         running = v.Text();
                     }
                 }},
                {[&](ProgressView&) { return bar.size() >= 2; }, [](ProgressView& v) { v.dialog.done(0); }},
            });
            (page.tab.*c.op)(link.get());
            EXPECT_TRUE(script.Finished());
        }
        EXPECT_EQ(prompt, QString::fromLatin1(c.prompt));
        EXPECT_EQ(running, QString::fromLatin1(c.running));
        ASSERT_GE(bar.size(), 2u);
        EXPECT_EQ(std::vector<int>(bar.begin(), bar.begin() + 2), c.bar);
    }
}

TEST(ToolsProgress, CloseAtThePromptSendsNothing)
{
    StandIn printer(Script({StatusRule("idle")}));
    ASSERT_TRUE(printer.Started());
    DeviceCommand command = Transport();
    {
        auto link = printer.Connect();
        Confirming c(link.get(), &command);
        ProgressView view(c.dialog);
        EXPECT_EQ(view.Text(), QStringLiteral("Place cards"));
        EXPECT_TRUE(view.ok->isEnabled());
        EXPECT_TRUE(view.close->isEnabled());
        ModalScript script({{Always, PressClose}});
        c.dialog.exec();
        EXPECT_EQ(c.dialog.windowTitle(), QStringLiteral("Diagnostic"));
    }
    EXPECT_TRUE(printer.Frames(0, 200).empty());
}

TEST(ToolsProgress, OkSendsTheCommandThenPollsUntilTheFinishRests)
{
    FastPolling fast;
    for (const char* rest : {"idle", "standby"}) {
        SCOPED_TRACE(rest);
        StandIn printer(Script({StatusRule("printing", 2), StatusRule(rest)}));
        ASSERT_TRUE(printer.Started());
        DeviceCommand command = Transport();
        auto link = printer.Connect();
        Confirming c(link.get(), &command);
        QString runningSeen;
        bool closeLocked = false;
        ModalScript script({
            {Always,
                [&](ProgressView& v) {
                    v.ok->click();
                    // The reports are queued; none was handled yet.
                    runningSeen = v.Text();
                    closeLocked = !v.close->isEnabled() && !v.ok->isEnabled() && v.bar->value() == 30;
                }},
            {TextIs(kDone), [](ProgressView& v) {
                 EXPECT_EQ(v.bar->value(), 100);
                 EXPECT_TRUE(v.close->isEnabled());
                 v.close->click();
             }},
        });
        c.dialog.exec();
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(runningSeen, kRunning);
        EXPECT_TRUE(closeLocked);
        link.reset();
        auto frames = printer.Frames(4);
        ASSERT_GE(frames.size(), 4u);
        EXPECT_EQ(frames[0].command, SKC_DEVICE_CONTROL);
        EXPECT_NE(frames[0].payload.find("<transport>hopper_to_sensor</transport>"), std::string::npos)
            << frames[0].payload;
        EXPECT_EQ(StatusReads(frames), 3);
    }
}

TEST(ToolsProgress, StartAtOnceHidesOkAndLocksCloseUntilDone)
{
    FastPolling fast;
    StandIn printer(Script({StatusRule("printing", 3), StatusRule("idle")}));
    ASSERT_TRUE(printer.Started());
    auto link = printer.Connect();
    StartingAtOnce starting(link.get(), QStringLiteral("Rotate flipper init..."));
    DiagnosticsStatusDlg& dialog = starting.dialog;
    ProgressView view(dialog);
    EXPECT_FALSE(view.close->isEnabled());
    bool lockedWhileRunning = true;
    ModalScript script({
        {[&](ProgressView& v) {
             if (v.Text() != kDone)
                 lockedWhileRunning = lockedWhileRunning && !v.close->isEnabled() && !v.ok->isVisible();
             return v.Text() == kDone;
         },
            PressClose},
    });
    dialog.exec();
    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(lockedWhileRunning);
    EXPECT_FALSE(view.ok->isVisible());
    EXPECT_TRUE(DeviceDocuments(printer.Frames(4)).empty());
}

TEST(ToolsProgress, AlarmEndsWithTheErrorText)
{
    FastPolling fast;
    StandIn printer(Script({StatusRule("printing", 1), StatusRule("alarm_handling")}));
    ASSERT_TRUE(printer.Started());
    auto link = printer.Connect();
    StartingAtOnce starting(link.get(), QStringLiteral("Rotate"));
    DiagnosticsStatusDlg& dialog = starting.dialog;
    ModalScript script({{TextIs(kError), [](ProgressView& v) {
                             EXPECT_EQ(v.bar->value(), 100);
                             EXPECT_TRUE(v.close->isEnabled());
                             v.close->click();
                         }}});
    dialog.exec();
    EXPECT_TRUE(script.Finished());
    // The thread ended on its own: the alarm ended the polling.
    EXPECT_EQ(StatusReads(printer.Frames(2)), 2);
}

// Busy reports only: when does the timeout text come?
TEST(ToolsProgress, TimeoutTextComesWithTheReportThatPassesNinetyNine)
{
    struct Case {
        int start, step, report;
    };
    for (const Case& c : {Case{30, 10, 7}, Case{30, 5, 14}, Case{10, 8, 12}}) {
        SCOPED_TRACE(testing::Message() << c.start << "/" << c.step);
        DiagnosticsStatusDlg dialog(nullptr, nullptr, QStringLiteral("Diagnostic"), QStringLiteral("prompt"), true);
        dialog.SetInfo(3, kDone);
        dialog.SetProgressValue(c.start);
        dialog.SetProgressStep(c.step);
        ProgressView view(dialog);
        view.close->setEnabled(false);
        for (int report = 1; report < c.report; ++report)
            dialog.progressBarUpdate(false);
        EXPECT_NE(view.Text(), kError);
        EXPECT_FALSE(view.close->isEnabled());
        EXPECT_LT(view.bar->value(), 100);
        dialog.progressBarUpdate(false);
        EXPECT_EQ(view.Text(), kError);
        EXPECT_TRUE(view.close->isEnabled());
        EXPECT_EQ(view.bar->value(), 100);
    }
}

TEST(ToolsProgress, TimeoutTextThenALaterRestStillShowsDone)
{
    FastPolling fast(40);
    StandIn printer(Script({StatusRule("printing", 8), StatusRule("idle")}));
    ASSERT_TRUE(printer.Started());
    auto link = printer.Connect();
    StartingAtOnce starting(link.get(), QStringLiteral("Rotate"));
    DiagnosticsStatusDlg& dialog = starting.dialog;
    bool sawError = false;
    ModalScript script({
        {TextIs(kError), [&](ProgressView& v) { sawError = v.close->isEnabled(); }},
        {TextIs(kDone), [](ProgressView& v) {
             EXPECT_EQ(v.bar->value(), 100);
             v.close->click();
         }},
    });
    dialog.exec();
    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(sawError);
}

TEST(ToolsProgress, NoAnswerCountsAsBusy)
{
    FastPolling fast;
    StandIn printer(Script({Rule(SKC_GET_STATUS, SKC_STATUS_GENERAL, "\"close\":true")}));
    ASSERT_TRUE(printer.Started());
    auto link = printer.Connect();
    StartingAtOnce starting(link.get(), QStringLiteral("Rotate"), 60);
    DiagnosticsStatusDlg& dialog = starting.dialog;
    ModalScript script({{TextIs(kError), PressClose}});
    dialog.exec();
    EXPECT_TRUE(script.Finished());
}

// Every way out waits for the thread, which may be inside a slow status read;
// the link is deleted right after, as the Tools actions do.
TEST(ToolsProgress, EveryWayOutJoinsThePollingThreadBeforeReturning)
{
    FastPolling fast(0);
    enum Way { kEscape, kCloseButton, kWindowClose };
    for (Way way : {kEscape, kCloseButton, kWindowClose}) {
        SCOPED_TRACE(way);
        StandIn printer(Script({StatusRule("printing", -1, 300)}));
        ASSERT_TRUE(printer.Started());
        auto link = printer.Connect();
        DiagnosticsStatusDlg dialog(nullptr, link.get(), QStringLiteral("Diagnostic"), QStringLiteral("Rotate"), false);
        dialog.SetProgressValue(30);
        dialog.SetProgressStep(1);
        StatusThread* thread = dialog.findChild<StatusThread*>();
        ASSERT_NE(thread, nullptr);
        ModalScript script({{[&](ProgressView&) { return StatusReads(printer.Frames(0, 0)) >= 1; },
            [&](ProgressView& v) {
                if (way == kEscape) {
                    QTest::keyClick(&v.dialog, Qt::Key_Escape);
                } else if (way == kCloseButton) {
                    v.close->setEnabled(true);
                    v.close->click();
                } else {
                    v.dialog.close();
                }
            }}});
        dialog.exec();
        EXPECT_TRUE(script.Finished());
        EXPECT_TRUE(thread->isFinished());
        link.reset();
    }
}

// How long one general-status read takes on a new link to this printer.
double OneReadSeconds(const std::string& rule)
{
    StandIn printer(Script({rule}));
    EXPECT_TRUE(printer.Started());
    auto link = printer.Connect();
    Serak::SKGeneralStatus status;
    const auto from = std::chrono::steady_clock::now();
    link->PxGetGeneralStatus(status);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// On a printer that falls silent, trickles its answer or announces more than
// it sends, every way out returns within the exchange's deadline and the
// thread's own sleep, and Close unlocks as soon as the polls have failed
// their way through the progress, each failing at once after the first.
// The deadline is shortened, the sleeps with it (a seventh and a half of it).
TEST(ToolsProgress, WaysOutAndCloseComeWithinTheDeadlineOnASlowPrinter)
{
    const double deadline = 0.5;
    // Two deadlines and a third of one more: the room of 2 s and 1 s at 1.5 s.
    const double room = 2 * deadline + deadline / 1.5;
    DeviceCommunication::SetExchangeSeconds(deadline);
    const int sleepMs = 67;
    FastPolling fast(sleepMs);
    // From 20 % in steps of 10: eight sleeps and seven polls before Close
    // unlocks, so a link that waits out every poll's deadline takes seven
    // reads where a sound one takes one.
    const int start = 20;
    const int sleeps = (100 - start) / 10;
    const std::string printers[] = {
        Rule(SKC_GET_STATUS, SKC_STATUS_GENERAL, "\"silent\":true"),
        Rule(SKC_GET_STATUS, SKC_STATUS_GENERAL, TextAnswer("<get_general_status/>") + ",\"trickle_ms\":33"),
        Rule(SKC_GET_STATUS, SKC_STATUS_GENERAL, TextAnswer("<a/>") + ",\"declared_length\":900"),
    };
    enum Way { kEscape, kCloseButton, kWindowClose, kCloseUnlocked };
    for (const std::string& rule : printers) {
        // One read as this machine runs it now: the sound unlock takes that
        // and the sleeps; the bound is twice that, half what seven reads take.
        const double oneRead = OneReadSeconds(rule);
        const double unlockBound = 2 * (oneRead + sleeps * sleepMs / 1000.0);
        for (Way way : {kEscape, kCloseButton, kWindowClose, kCloseUnlocked}) {
            SCOPED_TRACE(rule + " " + std::to_string(way));
            StandIn printer(Script({rule}));
            ASSERT_TRUE(printer.Started());
            auto link = printer.Connect();
            const auto opened = std::chrono::steady_clock::now();
            std::chrono::steady_clock::time_point left;
            int readsAtUnlock = 0;
            {
                StartingAtOnce starting(link.get(), QStringLiteral("Rotate"), start);
                DiagnosticsStatusDlg& dialog = starting.dialog;
                ModalScript script({{[&](ProgressView& v) {
                                         return way == kCloseUnlocked ? v.close->isEnabled()
                                                                      : StatusReads(printer.Frames(0, 0)) >= 1;
                                     },
                    [&](ProgressView& v) {
                        left = std::chrono::steady_clock::now();
                        readsAtUnlock = StatusReads(printer.Frames(0, 0));
                        if (way == kEscape) {
                            QTest::keyClick(&v.dialog, Qt::Key_Escape);
                        } else if (way == kWindowClose) {
                            v.dialog.close();
                        } else {
                            v.close->setEnabled(true);
                            v.close->click();
                        }
                    }}});
                dialog.exec();
                const auto now = std::chrono::steady_clock::now();
                EXPECT_TRUE(script.Finished());
                EXPECT_LT(std::chrono::duration<double>(now - left).count(), room);
                if (way == kCloseUnlocked) {
                    // Only the first poll reached the printer and waited; the
                    // others failed at once on the link that ran out of time.
                    EXPECT_EQ(readsAtUnlock, 1);
                    EXPECT_LT(std::chrono::duration<double>(left - opened).count(), unlockBound)
                        << "one read took " << oneRead << " s";
                }
            }
            link.reset();
        }
    }
    DeviceCommunication::SetExchangeSeconds(0);
}

// A long text is shown as given: the status label wraps it at its width, so
// no break of its own can leave a line longer than the label.
TEST(ToolsProgress, SetInfoKeepsTheTextWhole)
{
    const QString example = QString(79, QLatin1Char('b')) + QLatin1Char(' ') + QString(29, QLatin1Char('c'));
    DiagnosticsStatusDlg dialog(nullptr, nullptr, QStringLiteral("Diagnostic"), QStringLiteral("p"), true);
    dialog.SetInfo(3, example);
    dialog.progressBarUpdate(true);
    EXPECT_EQ(ProgressView(dialog).Text(), example);
    EXPECT_TRUE(dialog.findChild<QLabel*>("lblStatus")->wordWrap());
}

TEST(ToolsProgress, FormAndWindow)
{
    DiagnosticsStatusDlg dialog(nullptr, nullptr, QStringLiteral("Diagnostic"), QStringLiteral("p"), true);
    ProgressView view(dialog);
    EXPECT_EQ(dialog.size(), QSize(511, 131));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    // As wide as the dialog inside its margins and two lines high: the longest
    // done text wraps there instead of running past the dialog's edge.
    EXPECT_EQ(view.status->geometry(), QRect(20, 10, 471, 38));
    EXPECT_TRUE(view.status->wordWrap());
    EXPECT_EQ(view.ok->text(), QStringLiteral("Ok"));
    EXPECT_EQ(view.close->text(), QStringLiteral("Close"));
    EXPECT_FALSE(view.bar->isTextVisible());
    EXPECT_EQ(view.bar->value(), 0);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
}

} // namespace
