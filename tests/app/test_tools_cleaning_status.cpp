// Cleaning status dialog and its thread against the printer stand-in with
// scripted cleaning states.
#include <chrono>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include <QElapsedTimer>
#include <QSemaphore>
#include <QTest>

#include "ui_ToolsDlg.h"

#include "CleaningStatusDlg.h"
#include "DeviceCommunication.h"
#include "CleaningThread.h"
#include "EthernetCommunication.h"
#include "TempDir.h"
#include "ToolsPagesTest.h"

namespace {

const QString kNotReady = QStringLiteral(
    "The printer is not ready for cleaning.\nThe cleaning process will start automatically after all errors\n"
    "have been resolved.");
const QString kJammed = QStringLiteral(
    "The cleaning card is jammed in the printer.  Open the print cover, \nclear the jam using the yellow wheel, "
    "and close the print cover.\nThe cleaning card will be ejected.  Initiate cleaning again with a\nnew cleaning "
    "card.");

// A cleaning-status answer with this word.
std::string Cleaning(const std::string& word, int times = -1, int delayMs = 0)
{
    std::string more = TextAnswer("<get_cleaning_status><cleaning_status>" + word
        + "</cleaning_status></get_cleaning_status>");
    if (times >= 0)
        more += ",\"times\":" + std::to_string(times);
    if (delayMs > 0)
        more += ",\"delay_ms\":" + std::to_string(delayMs);
    return Rule(SKC_GET_STATUS, SKC_STATUS_CLEANING, more);
}

const QString kNoAnswer = QStringLiteral("The printer did not answer.");

std::string GeneralError(int error)
{
    return Rule(SKC_GET_STATUS, SKC_STATUS_GENERAL,
        TextAnswer("<get_general_status><printer_state>idle</printer_state><error>" + std::to_string(error)
            + "</error></get_general_status>"));
}

std::function<bool(CleaningView&)> StatusIs(const QString& text)
{
    return [text](CleaningView& v) { return v.status->text() == text; };
}

bool CloseEnabled(CleaningView& v)
{
    return v.button->isEnabled() && v.button->text() == QStringLiteral("Close");
}

void Click(CleaningView& v)
{
    v.button->click();
}

int CleaningReads(const std::vector<PrinterPeer::Frame>& frames)
{
    int n = 0;
    for (const PrinterPeer::Frame& f : frames)
        n += f.command == SKC_GET_STATUS && f.sub == SKC_STATUS_CLEANING;
    return n;
}

// Every frame whole: its own magic and a command of this dialog; a frame
// written into another would break both.
void ExpectWholeFrames(const std::vector<PrinterPeer::Frame>& frames)
{
    for (const PrinterPeer::Frame& f : frames) {
        EXPECT_EQ(f.magic, "SKC1");
        EXPECT_TRUE(f.command == SKC_GET_STATUS || f.command == SKC_DEVICE_CONTROL) << f.command;
        EXPECT_EQ(f.payload.size(), f.length);
    }
}

std::vector<std::string> AbortsIn(const std::vector<PrinterPeer::Frame>& frames)
{
    std::vector<std::string> found;
    for (const std::string& doc : DeviceDocuments(frames))
        if (Contains(doc, "<clean>abort</clean>"))
            found.push_back(doc);
    return found;
}

TEST(ToolsCleaningStatus, OpensPreparingWithCancel)
{
    FastPolling fast;
    StandIn printer(Script({Cleaning("cleaning_not_in_progress")}));
    ASSERT_TRUE(printer.Started());
    auto link = printer.Connect();
    CleaningStatusDlg dialog(nullptr, std::move(link));
    CleaningView view(dialog);
    EXPECT_EQ(view.title->text(), QStringLiteral("Preparing to clean"));
    EXPECT_EQ(view.status->text(), QStringLiteral("Preparing to clean"));
    EXPECT_EQ(view.button->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(view.button->isEnabled());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Cleaning"));
    EXPECT_EQ(dialog.size(), QSize(450, 190));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(view.status->wordWrap());
    EXPECT_EQ(view.button->geometry(), QRect(357, 161, 80, 23));
    EXPECT_EQ(view.title->geometry(), QRect(20, 10, 410, 20));
    EXPECT_EQ(view.status->geometry(), QRect(20, 33, 410, 121));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
}

// Each state as the dialog shows it, after the states before it.
TEST(ToolsCleaningStatus, StatesTable)
{
    FastPolling fast;
    const struct {
        std::vector<std::string> before; // each reported once
        std::string word;               // then reported for good
        const char* title;
        QString status;
        const char* button;
        bool enabled;
        int stateNumber;
    } cases[] = {
        {{}, "cleaning", "Cleaning", "Cleaning in progress...", "Cancel", false, 0},
        {{}, "start_cleaning", "Cleaning", "Start cleaning", "Cancel", false, 1},
        {{"start_cleaning"}, "remove_ribbon", "Cleaning", "Remove ribbon.", "Cancel", false, 2},
        {{"insert_cleaning_card"}, "remove_cards", "Ready to clean", "Remove cards.", "Cancel", true, 3},
        {{"start_cleaning"}, "remove_ribbon_and_cards", "Cleaning", "Remove ribbon and cards.", "Cancel", false, 4},
        {{}, "insert_cleaning_card", "Ready to clean", "Insert cleaning card in manual feed slot.", "Cancel", true, 5},
        {{"cleaning"}, "reload_ribbon", "Cleaning completed", "Reload ribbon.", "Close", true, 6},
        {{"cleaning"}, "reload_ribbon_and_cards", "Cleaning completed", "Reload ribbon and cards.", "Close", true, 7},
        {{"cleaning"}, "cleaning_aborted", "Cleaning cancelled", "", "Close", true, 8},
        {{"start_cleaning"}, "cleaning_not_in_progress", "Preparing to clean.", kNotReady, "Cancel", true, 9},
        {{"insert_cleaning_card"}, "paused", "Ready to clean", "Insert cleaning card in manual feed slot.", "Cancel",
            true, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        std::vector<std::string> rules;
        for (const std::string& word : c.before)
            rules.push_back(Cleaning(word, 1));
        rules.push_back(Cleaning(c.word, -1, 10));
        StandIn printer(Script(rules));
        ASSERT_TRUE(printer.Started());
        DebugLines debug;
        auto link = printer.Connect();
        CleaningStatusDlg dialog(nullptr, std::move(link));
        const std::string line = "Cleaning Status " + std::to_string(c.stateNumber) + "\n";
        CleaningScript script({
            {[&](CleaningView&) { return debug.Count(line) > 0; },
                [&](CleaningView& v) {
                    EXPECT_EQ(v.title->text(), QString::fromLatin1(c.title));
                    EXPECT_EQ(v.status->text(), c.status);
                    EXPECT_EQ(v.button->text(), QString::fromLatin1(c.button));
                    EXPECT_EQ(v.button->isEnabled(), c.enabled);
                    v.dialog.done(0);
                }},
        });
        dialog.exec();
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(debug.Count("CLEANING_STATUS_NOT_IN_PROGRESS\n") > 0, c.stateNumber == 9);
    }
}

// A 9 after the cleaning started reads the general status; an error turns the
// dialog into the jam message and ends the polling, as does a 9 right after a 7.
TEST(ToolsCleaningStatus, NotInProgressAfterTheCleaning)
{
    FastPolling fast;
    const struct {
        const char* name;
        const char* reload;
        int error;
        const char* title;
        const char* status;
        bool pollingEnds;
    } cases[] = {
        {"7 then 9, printer error", "reload_ribbon_and_cards", 3, "Cleaning failed.", nullptr, true},
        {"7 then 9, no error", "reload_ribbon_and_cards", 0, "Cleaning completed", "Reload ribbon and cards.", true},
        {"6 then 9, no error", "reload_ribbon", 0, "Cleaning completed", "Reload ribbon.", false},
        {"6 then 9, printer error", "reload_ribbon", 1, "Cleaning failed.", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandIn printer(Script({Cleaning("cleaning", 1), Cleaning(c.reload, 1),
            Cleaning("cleaning_not_in_progress", -1, 300), GeneralError(c.error)}));
        ASSERT_TRUE(printer.Started());
        const QString status = c.status ? QString::fromLatin1(c.status) : kJammed;
        const bool afterSeven = std::string(c.reload) == "reload_ribbon_and_cards";
        auto link = printer.Connect();
        {
            CleaningStatusDlg dialog(nullptr, std::move(link));
            CleaningThread* thread = dialog.findChild<CleaningThread*>();
            // The 9 comes slowly: the 7 is shown, and the polling told to
            // end, while the read of that 9 is under way; it is still shown.
            CleaningScript script({
                {[&](CleaningView& v) {
                     if (v.status->text() != status)
                         return false;
                     if (c.pollingEnds)
                         return thread->isFinished();
                     return StatusReads(printer.Frames(0, 0)) >= 3 && thread->isRunning();
                 },
                    [&](CleaningView& v) {
                        EXPECT_EQ(v.title->text(), QString::fromLatin1(c.title));
                        EXPECT_TRUE(CloseEnabled(v));
                        v.button->click();
                    }},
            });
            dialog.exec();
            EXPECT_TRUE(script.Finished());
        }
        link.reset();
        CleaningThread::WaitForReleased();
        const std::vector<PrinterPeer::Frame> frames = printer.Frames(0, 0);
        ExpectWholeFrames(frames);
        if (afterSeven) {
            EXPECT_EQ(CleaningReads(frames), 3);
            EXPECT_EQ(StatusReads(frames), 1);
        }
    }
}

// "Cancel" asks the thread for the abort; the printer's answer to it shows
// the cancel.
TEST(ToolsCleaningStatus, CancelSendsTheAbortAndItsAnswerShowsCancelled)
{
    FastPolling fast;
    const struct {
        const char* name;
        std::vector<std::string> rules;
    } cases[] = {
        {"before the cleaning started", {Cleaning("cleaning_not_in_progress", -1, 30)}},
        {"card asked for", {Cleaning("insert_cleaning_card", -1, 30)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandIn printer(Script(c.rules));
        ASSERT_TRUE(printer.Started());
        auto link = printer.Connect();
        {
            CleaningStatusDlg dialog(nullptr, std::move(link));
            bool lockedAfterPress = false;
            CleaningScript script({
                {[](CleaningView& v) { return v.title->text() != QStringLiteral("Preparing to clean"); },
                    [&](CleaningView& v) {
                        v.button->click();
                        lockedAfterPress = !v.button->isEnabled();
                    }},
                {[](CleaningView& v) { return v.title->text() == QStringLiteral("Cleaning cancelled"); },
                    [](CleaningView& v) {
                        EXPECT_EQ(v.status->text(), QString());
                        EXPECT_TRUE(CloseEnabled(v));
                        v.button->click();
                    }},
            });
            dialog.exec();
            EXPECT_TRUE(script.Finished());
            EXPECT_TRUE(lockedAfterPress);
        }
        link.reset();
        CleaningThread::WaitForReleased();
        const std::vector<PrinterPeer::Frame> frames = printer.Frames(0, 0);
        ExpectWholeFrames(frames);
        EXPECT_EQ(AbortsIn(frames).size(), 1u);
        EXPECT_EQ(StatusReads(frames), 0);
    }
}

// "Cancel" pressed between a report and the thread's look at its stop flag:
// no report follows, and the thread's end shows the cancel.
TEST(ToolsCleaningStatus, CancelJustBeforeTheThreadEndsStillReachesClose)
{
    // The thread's first wait leaves time to hook into its reports.
    FastPolling fast(200);
    StandIn printer(Script({Cleaning("insert_cleaning_card")}));
    ASSERT_TRUE(printer.Started());
    auto link = printer.Connect();
    QSemaphore pressed;
    std::atomic<int> reports{0};
    {
        CleaningStatusDlg dialog(nullptr, std::move(link));
        CleaningThread* thread = dialog.findChild<CleaningThread*>();
        ASSERT_NE(thread, nullptr);
        // Runs in the thread right after its first report was queued.
        QObject::connect(thread, &CleaningThread::processStatus, thread, [&](int) {
            if (++reports == 1)
                pressed.acquire();
        }, Qt::DirectConnection);
        CleaningScript script({
            {StatusIs("Insert cleaning card in manual feed slot."),
                [&](CleaningView& v) {
                    v.button->click();
                    pressed.release();
                }},
            {CloseEnabled, [](CleaningView& v) {
                 EXPECT_EQ(v.title->text(), QStringLiteral("Cleaning cancelled"));
                 v.button->click();
             }},
        });
        dialog.exec();
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(reports, 1);
    }
    link.reset();
    CleaningThread::WaitForReleased();
    const std::vector<PrinterPeer::Frame> frames = printer.Frames(0, 0);
    EXPECT_EQ(CleaningReads(frames), 1);
    EXPECT_EQ(AbortsIn(frames).size(), 1u);
}

// The TCP link to the stand-in, noting when a thread sends while another
// thread's request still waits for its answer (sent, its read not returned):
// two exchanges at once on one link.
class OverlapWatch : public DorvelCommunication {
public:
    OverlapWatch()
        : m_inner("127.0.0.1", true)
    {
    }
    int GetDataFromPrinter(char** out) override
    {
        PassDeadline();
        const int n = m_inner.GetDataFromPrinter(out);
        Answered();
        return n;
    }
    int SendDataToPrinter(const char* data, int len) override
    {
        {
            std::lock_guard<std::mutex> hold(m_mutex);
            for (std::thread::id other : m_waiting)
                if (other != std::this_thread::get_id())
                    ++Overlaps();
            m_waiting.insert(std::this_thread::get_id());
        }
        PassDeadline();
        return m_inner.SendDataToPrinter(data, len);
    }
    void FlushPrinterEndPoint() override { m_inner.FlushPrinterEndPoint(); }
    void ClosePrinterHandle() override { m_inner.ClosePrinterHandle(); }
    int GetPrinterHandle() override
    {
        PassDeadline();
        return m_inner.GetPrinterHandle();
    }
    int GetDeviceStatus() override { return m_inner.GetDeviceStatus(); }
    int GetDataFromPrinter(char* buf, int len) override
    {
        PassDeadline();
        const int n = m_inner.GetDataFromPrinter(buf, len);
        Answered();
        return n;
    }

    static std::atomic<int>& Overlaps()
    {
        static std::atomic<int> count{0};
        return count;
    }

private:
    void PassDeadline()
    {
        if (HasExchangeDeadline())
            m_inner.SetExchangeDeadline(Clock::now() + std::chrono::milliseconds(WaitBoundMs(-1)));
        else
            m_inner.ClearExchangeDeadline();
    }
    void Answered()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_waiting.erase(std::this_thread::get_id());
    }
    EthernetCommunication m_inner;
    std::mutex m_mutex;
    std::set<std::thread::id> m_waiting;
};

// What "Cancel" meets when the thread's read is under way: the read's answer
// (reload ribbon) comes 1 s later, after the press. Each report's title as
// shown right after the dialog took it, and the exchanges that overlapped.
struct CancelDuringARead {
    std::vector<std::pair<int, QString>> shown;
    int overlaps = 0;
    std::vector<PrinterPeer::Frame> frames;
};

CancelDuringARead CancelWhileTheThreadReads()
{
    FastPolling fast;
    CancelDuringARead result;
    StandIn printer(Script({Cleaning("insert_cleaning_card", 1), Cleaning("reload_ribbon", -1, 1000)}));
    EXPECT_TRUE(printer.Started());
    DeviceCommunication::SetTransportBuilder([](const std::string&, bool) {
        return DeviceCommunication::TransportChoice{new OverlapWatch, true};
    });
    OverlapWatch::Overlaps() = 0;
    auto link = printer.Connect();
    {
        CleaningStatusDlg dialog(nullptr, std::move(link));
        CleaningThread* thread = dialog.findChild<CleaningThread*>();
        // Queued after the dialog's own slot: sees what that slot showed.
        QObject::connect(thread, &CleaningThread::processStatus, &dialog,
            [&](int state) { result.shown.emplace_back(state, dialog.findChild<QLabel*>("lblTitle")->text()); });
        CleaningScript script({
            {[&](CleaningView& v) {
                 return v.status->text() == QStringLiteral("Insert cleaning card in manual feed slot.")
                     && CleaningReads(printer.Frames(0, 0)) >= 2;
             },
                Click},
            {[&](CleaningView& v) { return CloseEnabled(v) && thread->isFinished(); }, Click},
        });
        dialog.exec();
        EXPECT_TRUE(script.Finished());
    }
    link.reset();
    CleaningThread::WaitForReleased();
    DeviceCommunication::SetTransportBuilder(nullptr);
    result.overlaps = OverlapWatch::Overlaps();
    result.frames = printer.Frames(0, 0);
    return result;
}

// A report read before the abort went out but taken after "Cancel" is not
// shown: neither its state nor the cancel, which only the printer's answer
// to the abort shows.
TEST(ToolsCleaningStatus, AReportReadBeforeTheAbortIsNotShown)
{
    const CancelDuringARead run = CancelWhileTheThreadReads();
    ASSERT_EQ(run.shown.size(), 2u);
    EXPECT_EQ(run.shown[0].first, int{Serak::CLEANING_STATE_INSERT_CLEANING_CARD});
    EXPECT_EQ(run.shown[1].first, int{Serak::CLEANING_STATE_RELOAD_RIBBON});
    EXPECT_EQ(run.shown[1].second, QStringLiteral("Ready to clean"));
    EXPECT_EQ(AbortsIn(run.frames).size(), 1u);
}

// The abort goes after the thread's read under way: one exchange at a time.
TEST(ToolsCleaningStatus, TheAbortWaitsForTheReadUnderWay)
{
    const CancelDuringARead run = CancelWhileTheThreadReads();
    EXPECT_EQ(run.overlaps, 0);
    ExpectWholeFrames(run.frames);
    EXPECT_EQ(AbortsIn(run.frames).size(), 1u);
}

// A printer gone mid-cycle: each failed read shows that the printer did not
// answer, never progress, and the thread waits once before the next, instead
// of spinning.
TEST(ToolsCleaningStatus, DeadLinkSleepsOnceBetweenFailedReads)
{
    FastPolling fast(10);
    StandIn printer(Script({Cleaning("insert_cleaning_card", 1), Rule(SKC_GET_STATUS, SKC_STATUS_CLEANING, "\"close\":true")}));
    ASSERT_TRUE(printer.Started());
    auto link = printer.Connect();
    std::atomic<int> reports{0};
    int sleepsBefore = StatusThread::SleepCount();
    {
        CleaningStatusDlg dialog(nullptr, std::move(link));
        QObject::connect(dialog.findChild<CleaningThread*>(), &CleaningThread::processStatus, &dialog,
            [&](int) { ++reports; }, Qt::DirectConnection);
        CleaningScript script({
            {[&](CleaningView& v) { return reports >= 8 && v.status->text() == kNoAnswer; },
                [](CleaningView& v) {
                    EXPECT_TRUE(CloseEnabled(v));
                    EXPECT_EQ(v.title->text(), QStringLiteral("Ready to clean"));
                    QTest::keyClick(&v.dialog, Qt::Key_Escape);
                }},
        });
        dialog.exec();
        EXPECT_TRUE(script.Finished());
    }
    CleaningThread::WaitForReleased();
    // The first wait, one after each failed read but perhaps the last, the
    // closing wait.
    const int failed = reports - 1;
    const int sleeps = StatusThread::SleepCount() - sleepsBefore;
    EXPECT_GE(sleeps, 2 + failed - 1);
    EXPECT_LE(sleeps, 2 + failed);
}

const QString kNoStateWord = QStringLiteral("The printer answered without a cleaning state.");

// Ways a printer drops a cleaning-status read, and the words the dialog
// shows: "did not answer" only where no answer came.
const struct {
    const char* name;
    const char* rule; // JSON members
    QString words;
} kDrops[] = {
    {"silent", "\"silent\":true", kNoAnswer},
    {"closes the connection", "\"close\":true", kNoAnswer},
    {"answers without a state", "\"payload\":\"<get_cleaning_status/>\"", kNoStateWord},
    {"error answer", "\"error\":5", kNoStateWord},
};

// A printer that drops every read until the test lets it answer: while it
// does, the dialog says so with "Close" and the silence counts as no state,
// so the cleaning has not started; once it answers, its state shows with the
// rules of that state, the button as it was before the silence.
TEST(ToolsCleaningStatus, APrinterThatDropsEveryReadThenAnswersAgain)
{
    FastPolling fast;
    DeviceCommunication::SetExchangeSeconds(0.3);
    // A link that failed is opened again in place.
    SetPrinterName("RK_queue");
    const struct {
        const char* word;
        const char* title;
        QString status;
        const char* button;
        bool enabled;
        int generalReads;
    } answers[] = {
        {"insert_cleaning_card", "Ready to clean", "Insert cleaning card in manual feed slot.", "Cancel", true, 0},
        // Not started: the silence before was no state 0.
        {"cleaning_not_in_progress", "Preparing to clean.", kNotReady, "Cancel", true, 0},
        {"cleaning", "Cleaning", "Cleaning in progress...", "Cancel", false, 0},
        {"reload_ribbon", "Cleaning completed", "Reload ribbon.", "Close", true, 0},
    };
    for (const auto& drop : kDrops) {
        for (const auto& answer : answers) {
            SCOPED_TRACE(std::string(drop.name) + ", then " + answer.word);
            dvtest::TempDir dir("dvclean.");
            const std::string answers = dir.Path() + "/answers";
            StandIn printer(Script({Rule(SKC_GET_STATUS, SKC_STATUS_CLEANING,
                                         std::string(drop.rule) + ",\"until_file\":\"" + answers + "\""),
                                    Cleaning(answer.word, -1, 10), GeneralError(0)}));
            ASSERT_TRUE(printer.Started());
            auto link = printer.Connect();
            {
                CleaningStatusDlg dialog(nullptr, std::move(link));
                CleaningScript script({
                    {StatusIs(drop.words),
                        [&](CleaningView& v) {
                            EXPECT_EQ(v.title->text(), QStringLiteral("Preparing to clean"));
                            EXPECT_TRUE(CloseEnabled(v));
                            std::ofstream(answers.c_str()) << "now\n";
                        }},
                    {[&](CleaningView& v) { return v.status->text() == answer.status; },
                        [&](CleaningView& v) {
                            EXPECT_EQ(v.title->text(), QString::fromLatin1(answer.title));
                            EXPECT_EQ(v.button->text(), QString::fromLatin1(answer.button));
                            EXPECT_EQ(v.button->isEnabled(), answer.enabled);
                            v.dialog.done(0);
                        }},
                });
                dialog.exec();
                EXPECT_TRUE(script.Finished());
            }
            link.reset();
            CleaningThread::WaitForReleased();
            const std::vector<PrinterPeer::Frame> frames = printer.AllFrames();
            EXPECT_EQ(StatusReads(frames), answer.generalReads);
            EXPECT_TRUE(DeviceDocuments(frames).empty());
        }
    }
    SetPrinterName(std::string());
    DeviceCommunication::SetExchangeSeconds(0);
}

// "Close" while the printer is silent ends the dialog at once and sends
// nothing: no abort, no other command.
TEST(ToolsCleaningStatus, CloseWhileThePrinterIsSilentSendsNothing)
{
    FastPolling fast;
    DeviceCommunication::SetExchangeSeconds(0.3);
    SetPrinterName("RK_queue");
    for (const auto& drop : kDrops) {
        SCOPED_TRACE(drop.name);
        StandIn printer(Script({Rule(SKC_GET_STATUS, SKC_STATUS_CLEANING, drop.rule)}));
        ASSERT_TRUE(printer.Started());
        auto link = printer.Connect();
        {
            CleaningStatusDlg dialog(nullptr, std::move(link));
            CleaningScript script({{StatusIs(drop.words), Click}});
            dialog.exec();
            EXPECT_TRUE(script.Finished());
            EXPECT_FALSE(dialog.isVisible());
        }
        link.reset();
        CleaningThread::WaitForReleased();
        for (const PrinterPeer::Frame& f : printer.AllFrames())
            EXPECT_TRUE(f.command == SKC_GET_STATUS && f.sub == SKC_STATUS_CLEANING) << f.command;
    }
    SetPrinterName(std::string());
    DeviceCommunication::SetExchangeSeconds(0);
}

// The dialog's ways out: its button (Close), Escape, the window's close button.
const struct {
    const char* name;
    std::function<void(CleaningView&)> leave;
} kWaysOut[] = {
    {"Close", Click},
    {"Escape", [](CleaningView& v) { QTest::keyClick(&v.dialog, Qt::Key_Escape); }},
    {"close button", [](CleaningView& v) { v.dialog.close(); }},
};

// Every way out while the thread waits for a slow answer returns at once,
// without waiting for the answer; the caller's link goes right afterwards,
// and the thread, let go, shows nothing and sends nothing more.
TEST(ToolsCleaningStatus, WaysOutDuringADelayedAnswerDoNotWaitForIt)
{
    FastPolling fast;
    for (const auto& way : kWaysOut) {
        SCOPED_TRACE(way.name);
        StandIn printer(Script({Cleaning("reload_ribbon", 1), Cleaning("reload_ribbon", -1, 1500)}));
        ASSERT_TRUE(printer.Started());
        auto link = printer.Connect();
        std::chrono::steady_clock::time_point left;
        size_t sent = 0;
        {
            CleaningStatusDlg dialog(nullptr, std::move(link));
            CleaningScript script({
                {[&](CleaningView& v) { return CloseEnabled(v) && CleaningReads(printer.Frames(0, 0)) >= 2; },
                    [&](CleaningView& v) {
                        sent = printer.AllFrames().size();
                        left = std::chrono::steady_clock::now();
                        way.leave(v);
                    }},
            });
            dialog.exec();
            const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - left).count();
            EXPECT_TRUE(script.Finished());
            EXPECT_LT(took, 0.3);
            EXPECT_FALSE(dialog.isVisible());
        }
        link.reset();
        CleaningThread::WaitForReleased();
        EXPECT_EQ(printer.AllFrames().size(), sent);
    }
}

// On a printer that falls silent, trickles its answer or announces more than
// it sends, every way out returns within the exchange's deadline and the
// thread's own sleep. The deadline is shortened.
TEST(ToolsCleaningStatus, WaysOutReturnWithinTheDeadlineOnASlowPrinter)
{
    FastPolling fast;
    const double deadline = 0.5;
    // Two deadlines and a third of one more: the room of 2 s and 1 s at 1.5 s.
    const double room = 2 * deadline + deadline / 1.5;
    DeviceCommunication::SetExchangeSeconds(deadline);
    const struct {
        const char* name;
        std::string rule;
    } printers[] = {
        {"silent", Rule(SKC_GET_STATUS, SKC_STATUS_CLEANING, "\"silent\":true")},
        {"trickling", Rule(SKC_GET_STATUS, SKC_STATUS_CLEANING, TextAnswer("<get_cleaning_status/>") + ",\"trickle_ms\":33")},
        {"announcesMore", Rule(SKC_GET_STATUS, SKC_STATUS_CLEANING, TextAnswer("<a/>") + ",\"declared_length\":900")},
    };
    for (const auto& printerCase : printers) {
        for (const auto& way : kWaysOut) {
            SCOPED_TRACE(std::string(printerCase.name) + ", " + way.name);
            StandIn printer(Script({Cleaning("reload_ribbon", 1), printerCase.rule}));
            ASSERT_TRUE(printer.Started());
            auto link = printer.Connect();
            std::chrono::steady_clock::time_point left;
            {
                CleaningStatusDlg dialog(nullptr, std::move(link));
                CleaningScript script({
                    {[&](CleaningView& v) { return CloseEnabled(v) && CleaningReads(printer.Frames(0, 0)) >= 2; },
                        [&](CleaningView& v) {
                            left = std::chrono::steady_clock::now();
                            way.leave(v);
                        }},
                });
                dialog.exec();
                const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - left).count();
                EXPECT_TRUE(script.Finished());
                EXPECT_LT(took, room);
                EXPECT_FALSE(dialog.isVisible());
            }
            link.reset();
            CleaningThread::WaitForReleased();
        }
    }
    DeviceCommunication::SetExchangeSeconds(0);
}

} // namespace
