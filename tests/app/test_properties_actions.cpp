// What the properties window does after it opened: the status refresh, the
// watch over a test print, the busy rule, and the Media Info and Tools
// launchers, on the printer stand-in and a fake CUPS seam.
#include "ui_DvPrinterProperties.h" // generated for this program

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTabWidget>

#include <cstring>

#include "DvCommon.h"
#include "MediaInfoDlg.h"
#include "PanelDialogTest.h"
#include "PropertiesWindowTest.h"
#include "ToolsDlg.h"

using namespace dvtest;

namespace {

class Actions : public WindowTest {
protected:
    void SetUp() override
    {
        m_cups.ppdSource = ModelPPD("RK710");
        m_links.reset(new PrinterLinks(FullPrinterScript()));
        ASSERT_TRUE(m_links->Started());
        m_w = Open("RK710-B");
        ASSERT_FALSE(m_w->m_bOffline);
        // The window must have let go of its connections before the baseline below is taken.
        ASSERT_TRUE(m_links->AllClosed());
        m_w->m_pStatusTimer->stop(); // ticks are driven by hand
        // The first call only moves m_opened up to the present; its result is of no interest.
        m_opened = m_links->Connections();
        NewConnections();
    }
    void TearDown() override
    {
        // The variable is global and outlives the fixture. A test that stops halfway would
        // otherwise hand its Tools state to the next one, where the status refresh would stand
        // still.
        g_CurrentToolsTab = -1;
        WindowTest::TearDown();
        m_links.reset();
    }
    // Connections the window opened (and closed again) since the last look.
    // The stand-in numbers connections as it accepts them and writes its
    // record on its own time, so a probe connection of the test's own marks
    // the present: every connection the window opened before has a lower
    // number; -1 when the probe was not seen.
    int NewConnections()
    {
        // With m_opened at 4 and two connections from the window, those are 5 and 6 and the probe
        // is 7. The loop counts two, and m_opened becomes 7, so the probe itself is not counted
        // next time.
        const int probe = Probe();
        if (probe <= 0)
            return -1;
        int n = 0;
        for (int c = m_opened + 1; c < probe; ++c) {
            // A connection counts only as opened and closed again; one still open after five
            // seconds fails the test.
            EXPECT_TRUE(m_links->Peer().WaitClosed(c, 5000)) << "connection " << c << " still open";
            ++n;
        }
        m_opened = probe;
        return n;
    }
    int Probe() { return m_links->Probe(); }
    QString Status() { return m_w->Form().PrinterStatusLabel->text(); }

    std::unique_ptr<PrinterLinks> m_links;
    PropertiesView* m_w = nullptr;
    int m_opened = 0;
};

// ---- status refresh -------------------------------------------------------------

TEST_F(Actions, StatusRefreshOnlyOnDeviceInfoWhenNothingElseRuns)
{
    struct Case {
        const char* what;
        int tab;
        bool busy;
        int toolsTab;
        bool semaphoreTaken;
        int links;
    };
    // Only the first row lets the refresh through. Each other row changes one condition of it, so
    // a failure names the condition that no longer holds.
    const Case cases[] = {
        {"Device Info, idle", 0, false, -1, false, 1},
        {"Card Setup", 1, false, -1, false, 0},
        {"About", 4, false, -1, false, 0},
        {"busy", 0, true, -1, false, 0},
        {"Tools open", 0, false, 0, false, 0},
        {"cleaning validated", 0, false, 255, false, 0},
        {"tick entered again", 0, false, -1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_w->Form().tabWidget->setCurrentIndex(c.tab);
        if (c.busy)
            m_w->SetBusy(DvPrinterProperties::BusySave);
        g_CurrentToolsTab = c.toolsTab;
        // Stands for a tick that is still running. The refresh must give up at once: the release
        // follows on this same thread, so waiting for the semaphore would hang the test.
        if (c.semaphoreTaken)
            m_w->m_pStatusSemaphore->acquire();
        m_w->UpdateStatusEvent();
        EXPECT_EQ(NewConnections(), c.links);
        if (c.semaphoreTaken)
            m_w->m_pStatusSemaphore->release();
        // Runs for every row, also where the part was never set.
        m_w->ClearBusy(DvPrinterProperties::BusySave);
        g_CurrentToolsTab = -1;
        // Whether it ran or stood back, the refresh must leave the semaphore as it found it and
        // keep no protocol object. A lost release would block every later tick.
        EXPECT_EQ(m_w->m_pStatusSemaphore->available(), 1);
        EXPECT_EQ(m_w->m_pSKCProtocol, nullptr);
    }
}

TEST_F(Actions, StatusTimerDrivesTheRefresh)
{
    const int before = m_links->Connections();
    m_w->m_pStatusTimer->start(20);
    QElapsedTimer clock;
    clock.start();
    // The timer fires only while events are processed, so the loop pumps them until a connection
    // appears or five seconds are over.
    while (m_links->Connections() == before && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    m_w->m_pStatusTimer->stop();
    // More than one tick may fit in before the timer is stopped, hence no exact number.
    EXPECT_GT(NewConnections(), 0);
}

TEST_F(Actions, SilentPrinterChangesNothing)
{
    m_links.reset();
    m_links.reset(new PrinterLinks()); // no printer behind the queue any more
    // Taken while the values of the answering printer are still shown, to compare with after the
    // failed refresh.
    const QString status = Status();
    const QString serial = m_w->Form().PrinterSernLabel->text();
    const int source = m_w->Form().cmboCardSource->currentIndex();
    m_w->UpdateStatusEvent();
    // Only the status says so; nothing read before is taken back or changed.
    EXPECT_NE(status, QString::fromLatin1(kDvNoAnswerText));
    EXPECT_EQ(Status(), QString::fromLatin1(kDvNoAnswerText));
    EXPECT_EQ(m_w->Form().PrinterSernLabel->text(), serial);
    EXPECT_EQ(m_w->Form().cmboCardSource->currentIndex(), source);
    EXPECT_EQ(m_w->m_pSKCProtocol, nullptr);
}

TEST_F(Actions, RefreshFollowsANewFeederModeAndEnablesApply)
{
    // Opened on "already in printer" (entry 3); the printer now feeds from its hopper.
    EXPECT_EQ(m_w->Form().cmboCardSource->currentIndex(), 3);
    TempDir dir("dvfeeder.");
    std::string config = ReadFile(std::string(DV_FIXTURES) + "/messages/config/full_answer.xml");
    const std::string mode = "<feeder_mode>alreadyinprinter</feeder_mode>";
    ASSERT_NE(config.find(mode), std::string::npos);
    // The two asserts on find() guard the replacements: with npos, replace() would throw. They
    // also show when the fixture has changed and the test would no longer alter anything.
    config.replace(config.find(mode), mode.size(), "<feeder_mode>hopper</feeder_mode>");
    // Another ribbon as well: the refresh leaves the ribbon as it was read at open.
    const std::string ribbonLine = "<description>YMCKO</description>";
    ASSERT_NE(config.find(ribbonLine), std::string::npos);
    config.replace(config.find(ribbonLine), ribbonLine.size(), "<description>KdO</description>");
    std::ofstream(dir.File("config.xml")) << config;
    m_links.reset();
    m_links.reset(new PrinterLinks(FullPrinterScript(
        {"{\"command\":" + std::to_string(SKC_GET_CONFIGURATION) + ",\"payload_file\":\"" + dir.File("config.xml") + "\"}"})));
    m_opened = 0;
    // Switched off by hand, so that finding it enabled afterwards proves the refresh did it.
    m_w->Form().btnApply->setEnabled(false);
    const QString ribbon = m_w->Form().lblRibbonType->text();
    DebugCapture capture;
    m_w->UpdateStatusEvent();
    EXPECT_TRUE(capture.lines().contains("Update... RK710-B")) << capture.lines().join('\n').toStdString();
    EXPECT_EQ(NewConnections(), 1);
    // The feeder mode "hopper" is entry 1, so the selection moves there from entry 3.
    EXPECT_EQ(m_w->Form().cmboCardSource->currentIndex(), 1);
    EXPECT_TRUE(m_w->Form().btnApply->isEnabled());
    // The answer now names KdO, but the label keeps its earlier text: a refresh takes over the
    // card source and not the ribbon.
    EXPECT_EQ(m_w->Form().lblRibbonType->text(), ribbon);
}

// ---- test-print watch -------------------------------------------------------------

// Starts a watch of job `id` as a test print does, without printing.
void Watch(PropertiesView* w, int id)
{
    // The busy part and the job number are set before the timer exists, since a tick reads the
    // number and frees the part when the watch ends.
    w->SetBusy(DvPrinterProperties::BusyWatch);
    w->m_nTestJobId = id;
    w->CreateJobStatusEvent();
}

TEST_F(Actions, WatchShowsPrintingUntilTheJobEnds)
{
    Watch(m_w, 7);
    ASSERT_NE(m_w->jobTimer, nullptr);
    EXPECT_TRUE(m_w->jobTimer->isActive());
    // Three seconds between ticks. The tests call CheckJobStatus() themselves and do not wait for
    // it.
    EXPECT_EQ(m_w->jobTimer->interval(), 3000);
    // Without a parent the timer is not freed along with the window's children, so the window has
    // to delete it itself.
    EXPECT_EQ(m_w->jobTimer->parent(), nullptr);
    struct Tick {
        std::vector<DvCups::Job> jobs;
        const char* label;
        bool watching;
    };
    // Each job is a pair of number and state. Jobs 5 and 8 are there to mislead: a finished job 5
    // must not end the watch of job 7, and a pending job 8 must not prolong it.
    const Tick ticks[] = {
        {{{5, 9}, {7, 3}}, "Printing", true}, // pending
        {{{7, 5}}, "Printing", true},         // processing
        {{{7, 9}, {8, 3}}, "Ready", false},   // completed
    };
    for (const Tick& t : ticks) {
        m_cups.jobs = t.jobs;
        m_w->CheckJobStatus();
        EXPECT_EQ(Status(), t.label);
        // A null jobTimer is the sign that no watch runs, so timer and busy part have to go
        // together.
        EXPECT_EQ(m_w->jobTimer != nullptr, t.watching);
        EXPECT_EQ(m_w->IsBusy(), t.watching);
    }
    EXPECT_EQ(m_cups.jobQueries, 3);
    m_w->CheckJobStatus(); // no timer: nothing asked
    EXPECT_EQ(m_cups.jobQueries, 3);
}

TEST_F(Actions, WatchEndsOnEveryFinalState)
{
    struct Case {
        const char* what;
        std::vector<DvCups::Job> jobs;
        bool answer;
        bool ends;
        const char* label; // null: the label before the tick
    };
    // Only pending (3) and processing (5) keep the watch going. Held ends it too, and a job that
    // is no longer listed counts as finished. A failed query says nothing about the job, so it
    // ends the watch but leaves the label alone.
    const Case cases[] = {
        {"pending", {{7, 3}}, true, false, "Printing"},
        {"processing", {{7, 5}}, true, false, "Printing"},
        {"held", {{7, 4}}, true, true, "Ready"},
        {"stopped", {{7, 6}}, true, true, "Ready"},
        {"canceled", {{7, 7}}, true, true, "Ready"},
        {"aborted", {{7, 8}}, true, true, "Ready"},
        {"completed", {{7, 9}}, true, true, "Ready"},
        {"vanished", {{6, 3}}, true, true, "Ready"},
        {"empty list", {}, true, true, "Ready"},
        {"failed query", {}, false, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A text the window does not set itself, so an untouched label can be told from one
        // rewritten with the same words.
        m_w->Form().PrinterStatusLabel->setText("before");
        Watch(m_w, 7);
        m_cups.jobs = c.jobs;
        m_cups.jobsAnswer = c.answer;
        m_w->CheckJobStatus();
        EXPECT_EQ(Status(), c.label ? c.label : "before");
        EXPECT_EQ(m_w->jobTimer == nullptr, c.ends);
        EXPECT_EQ(m_w->IsBusy(), !c.ends);
        // Ends the watch that the pending and processing rows leave running, so the next row
        // starts without a timer. For the other rows this tick finds no timer and does nothing.
        m_cups.jobsAnswer = true;
        m_cups.jobs = {{7, 9}};
        m_w->CheckJobStatus();
        EXPECT_EQ(m_w->jobTimer, nullptr);
    }
}

TEST_F(Actions, FailedTestPrintEndsAtTheFirstTick)
{
    m_w->Form().PrinterStatusLabel->setText("Ready to print");
    // Job number 0 stands for a print that was never queued. The first tick frees the busy part
    // without asking for jobs and keeps the label.
    Watch(m_w, 0);
    m_w->CheckJobStatus();
    EXPECT_EQ(m_w->jobTimer, nullptr);
    EXPECT_FALSE(m_w->IsBusy());
    EXPECT_EQ(Status(), "Ready to print");
    EXPECT_EQ(m_cups.jobQueries, 0);
}

TEST_F(Actions, SecondTestPrintKeepsTheOneTimerAndFollowsTheNewJob)
{
    Watch(m_w, 7);
    QTimer* first = m_w->jobTimer;
    Watch(m_w, 8);
    // A second timer would leave the first without an owner and double the ticks. The same one is
    // kept, and only the job number changes.
    EXPECT_EQ(m_w->jobTimer, first);
    // Job 7 is finished, yet the watch goes on, because it now follows job 8.
    m_cups.jobs = {{7, 9}, {8, 5}};
    m_w->CheckJobStatus();
    EXPECT_EQ(m_w->jobTimer, first);
    EXPECT_EQ(Status(), "Printing");
    m_cups.jobs = {{7, 9}, {8, 9}};
    m_w->CheckJobStatus();
    EXPECT_EQ(m_w->jobTimer, nullptr);
}

TEST_F(Actions, WatchEndingFreesOnlyItsOwnBusyPart)
{
    Watch(m_w, 7);
    // The busy parts are held side by side. The end of the watch clears its own part, and the
    // window stays busy until the save has cleared the other.
    m_w->SetBusy(DvPrinterProperties::BusySave);
    m_cups.jobs = {{7, 9}};
    m_w->CheckJobStatus();
    EXPECT_EQ(m_w->jobTimer, nullptr);
    EXPECT_TRUE(m_w->IsBusy());
    m_w->ClearBusy(DvPrinterProperties::BusySave);
    EXPECT_FALSE(m_w->IsBusy());
}

// The timer has no parent, so it goes away only if the window's destructor deletes it.
TEST_F(Actions, WindowClosedDuringAWatchFreesTheTimer)
{
    Watch(m_w, 7);
    delete m_window.data(); // ASan reports a timer left behind
    EXPECT_TRUE(m_window.isNull());
}

TEST_F(Actions, TestPrintGoesThroughTheWindowsSeamAndWatchesItsJob)
{
    m_cups.destinations = {{"RK710-B", "socket://127.0.0.1:9/", "", {}}};
    m_cups.printJobId = 42;
    // Has to exist before the click: the result box is modal, and with nobody to press OK the call
    // would not return.
    MessageBoxCatcher catcher(QMessageBox::Ok);
    m_w->TestPrintClicked();
    ASSERT_EQ(m_cups.submissions.size(), 1u);
    EXPECT_EQ(m_cups.submissions[0].queue, "RK710-B");
    EXPECT_EQ(m_cups.submissions[0].title, "Halvo Test Print");
    ASSERT_EQ(catcher.Seen().size(), 1u);
    EXPECT_TRUE(catcher.Seen()[0].text.startsWith("\nCard sent to printer successfully."));
    // The number given by the fake queue has to arrive here, as the watch looks for this job. Job
    // 41 below is finished and must not end it.
    EXPECT_EQ(m_w->m_nTestJobId, 42);
    ASSERT_NE(m_w->jobTimer, nullptr);
    EXPECT_TRUE(m_w->jobTimer->isActive());
    EXPECT_TRUE(m_w->IsBusy());
    m_cups.jobs = {{41, 9}, {42, 5}};
    m_w->CheckJobStatus();
    EXPECT_EQ(Status(), "Printing");
    m_cups.jobs = {{42, 9}};
    m_w->CheckJobStatus();
    EXPECT_EQ(Status(), "Ready");
    EXPECT_FALSE(m_w->IsBusy());
}

// ---- busy -----------------------------------------------------------------------

TEST_F(Actions, MediaInfoAndToolsStandBackWhileBusy)
{
    // Any single part is enough to turn both buttons away, whichever action holds it.
    for (auto part : {DvPrinterProperties::BusyWatch, DvPrinterProperties::BusySave,
                      DvPrinterProperties::BusyMediaInfo}) {
        SCOPED_TRACE(part);
        m_w->SetBusy(part);
        // Made anew for each part, so the boxes of the previous round are not counted.
        MessageBoxCatcher catcher;
        m_w->MediaInfoClicked();
        m_w->ToolsClicked();
        ASSERT_EQ(catcher.Seen().size(), 2u);
        for (const SeenBox& box : catcher.Seen()) {
            EXPECT_EQ(box.text, "\nPrinter is busy at the moment. Please try again later.");
            EXPECT_EQ(box.title, "Halvo RK Card Printer Properties");
            EXPECT_EQ(box.icon, QMessageBox::Information);
        }
        // The refusal has to come before any contact with the printer, and it must not clear the
        // part another action still holds.
        EXPECT_EQ(NewConnections(), 0);
        EXPECT_TRUE(m_w->IsBusy());
        m_w->ClearBusy(part);
    }
}

// ---- Media Info ----------------------------------------------------------------

// What the Media Info dialog showed when it came up; it is closed at once.
struct MediaShown {
    QString count, part, type;
    int minimum = 0, maximum = 0, value = 0;
    bool busyMeanwhile = false;
    bool seen = false;
};

// Presses the button and reads the dialog from inside its own event loop. The click returns only
// after the dialog has closed, so a timer started beforehand does the looking, copies the values
// and presses OK.
MediaShown PressMediaInfo(PropertiesView* w)
{
    MediaShown shown;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        // The cast gives null for no modal widget or one of another class, and the timer simply
        // tries again. Once the values are taken, later ticks leave them alone.
        MediaInfoDlg* d = qobject_cast<MediaInfoDlg*>(QApplication::activeModalWidget());
        if (d == nullptr || shown.seen)
            return;
        shown.seen = true;
        shown.count = d->findChild<QLabel*>("lblImgCount")->text();
        shown.part = d->findChild<QLabel*>("lblRibbonPartNo")->text();
        shown.type = d->findChild<QLabel*>("lblRibbonType")->text();
        QProgressBar* bar = d->findChild<QProgressBar*>("progressBarRibbon");
        shown.minimum = bar->minimum();
        shown.maximum = bar->maximum();
        shown.value = bar->value();
        // Read while the dialog is open, since the busy part is free again once the click returns.
        shown.busyMeanwhile = w->IsBusy();
        EXPECT_EQ(d->parent(), w);
        d->findChild<QPushButton*>("btnOK")->click();
    });
    look.start(10);
    // click() does nothing on a disabled button, and the helper does not depend on how the window
    // left it.
    w->Form().btnMediaInfo->setEnabled(true);
    w->Form().btnMediaInfo->click();
    return shown;
}

TEST_F(Actions, MediaInfoShowsTheRibbonWithTheWindowsRibbonType)
{
    // A text that differs from the printer's own ribbon description, so the dialog can only have
    // it from the window's label.
    m_w->Form().lblRibbonType->setText("SDYMCKO");
    const MediaShown shown = PressMediaInfo(m_w);
    ASSERT_TRUE(shown.seen);
    EXPECT_EQ(shown.count, "Images Remaining: 80 of 500"); // the record's panels remaining
    EXPECT_EQ(shown.part, "800300-350");
    EXPECT_EQ(shown.type, "SDYMCKO");
    EXPECT_EQ(shown.maximum, 500);
    EXPECT_EQ(shown.value, 80);
    EXPECT_TRUE(shown.busyMeanwhile);
    EXPECT_FALSE(m_w->IsBusy());
    EXPECT_EQ(NewConnections(), 1);
    EXPECT_EQ(m_w->m_pSKCProtocol, nullptr);
    // One dialog per press, gone once it closed.
    EXPECT_TRUE(m_w->findChildren<MediaInfoDlg*>().isEmpty());
}

TEST_F(Actions, MediaInfoCutsALongRibbonTypeWithinItsField)
{
    struct Case {
        QString label;
        QString shown;
    };
    const QString e = QString::fromUtf8("\xc3\xa9"); // two bytes in UTF-8
    // The field holds 31 bytes of UTF-8. Thirty letters and the two-byte character make 32, so the
    // whole character is dropped and 30 remain; 29 letters and the same character make exactly 31
    // and fit.
    const Case cases[] = {
        {QString(40, 'R'), QString(31, 'R')},
        {QString(31, 'R'), QString(31, 'R')},
        {QString(30, 'R') + e, QString(30, 'R')}, // not cut inside the character
        {QString(29, 'R') + e, QString(29, 'R') + e},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        m_w->Form().lblRibbonType->setText(c.label);
        EXPECT_EQ(PressMediaInfo(m_w).type, c.shown);
    }
}

// No media status: the dialog says so; none of the form's own numbers
// ("654321", a bar at 24) is shown as the printer's.
TEST_F(Actions, MediaInfoWithoutAnAnswerSaysSo)
{
    // The three ways to have no media status: no connection, an answer that does not parse, and
    // well-formed XML of another kind. All have to end in the same text.
    const struct {
        const char* what;
        const char* mediaAnswer; // null: no printer at all
    } cases[] = {{"printer silent", nullptr}, {"answer not XML", "busy"}, {"other document", "<get_count/>"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_links.reset();
        if (c.mediaAnswer == nullptr) {
            m_links.reset(new PrinterLinks());
        } else {
            // One rule answers the media status request with the text of the case.
            m_links.reset(new PrinterLinks("{\"rules\":[{\"command\":" + std::to_string(SKC_GET_STATUS) +
                                           ",\"sub\":" + std::to_string(SKC_STATUS_MEDIA) + ",\"payload\":\"" +
                                           c.mediaAnswer + "\"}],\"default\":{}}"));
        }
        const MediaShown shown = PressMediaInfo(m_w);
        ASSERT_TRUE(shown.seen);
        EXPECT_EQ(shown.count, "The printer did not answer.");
        EXPECT_EQ(shown.part, "");
        EXPECT_EQ(shown.type, "");
        EXPECT_EQ(shown.value, 0);
        EXPECT_FALSE(m_w->IsBusy());
        EXPECT_EQ(m_w->m_pSKCProtocol, nullptr);
    }
}

// ---- Tools ---------------------------------------------------------------------

// What the Tools dialog was given when it came up; it is closed at once.
struct ToolsShown {
    // Becomes null by itself when the dialog is deleted, which is how the test sees that it was
    // freed.
    QPointer<ToolsDlg> dialog;
    QWidget* parent = nullptr;
    bool configurationShown = false; // a copy of the window's, to show
    Serak::SKPrinterInfo* printerInfo = nullptr;
    // The count starts at -1 and the tab at -2. As -1 is a real tab value meaning that no Tools
    // dialog is open, -2 shows that nothing was read.
    int cleaningCount = -1;
    QString ribbonType;
    QLabel* statusLabel = nullptr;
    int toolsTab = -2;
};

// Works like the Media Info helper: ToolsClicked() returns after the dialog has closed, so the
// timer reads the dialog's members in the meantime and then rejects it.
ToolsShown PressTools(PropertiesView* w)
{
    ToolsShown shown;
    MessageBoxCatcher boxes(QMessageBox::Ok);
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // Looks among the window's children and waits until the dialog is visible, as it exists
        // for a while before it is filled and shown.
        ToolsDlg* d = w->findChild<ToolsDlg*>();
        if (d == nullptr || !d->isVisible() || shown.dialog)
            return;
        shown.dialog = d;
        shown.parent = d->parentWidget();
        // Compares all bytes of the structure, so the dialog's configuration has to be a full
        // copy. The printer information is passed on as a pointer instead, and the test checks its
        // address.
        shown.configurationShown = std::memcmp(&d->m_shown, &w->m_printerConfig, sizeof d->m_shown) == 0;
        shown.printerInfo = d->m_pPrinterInfo;
        shown.cleaningCount = d->m_nCleaningCardCount;
        shown.ribbonType = d->m_RibbonType;
        shown.statusLabel = d->m_pStatusLabel;
        shown.toolsTab = g_CurrentToolsTab;
        d->reject();
    });
    closer.start(10);
    w->ToolsClicked();
    return shown;
}

TEST_F(Actions, ToolsGetsTheWindowsRecordsAndIsFreedAfterItCloses)
{
    struct Case {
        const char* what;
        bool silent;
        int count;
    };
    const Case cases[] = {
        {"printer answers", false, 900},
        {"printer silent", true, -1}, // no count: the cleaning page says the printer did not answer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.silent) {
            m_links.reset();
            m_links.reset(new PrinterLinks());
        }
        // A value neither row expects, so a count left over from before shows up as 5. Without an
        // answer the count must become -1 and not keep the old number.
        m_w->m_nCleaningCardCount = 5;
        const ToolsShown shown = PressTools(m_w);
        // The dialog pointer is null by now even on success, so the copied text has to tell
        // whether a dialog came up at all.
        ASSERT_FALSE(shown.ribbonType.isNull()) << "no Tools dialog came up";
        EXPECT_EQ(shown.parent, m_w);
        EXPECT_TRUE(shown.configurationShown);
        EXPECT_EQ(shown.printerInfo, &m_w->m_printerInfo);
        EXPECT_EQ(shown.cleaningCount, c.count);
        EXPECT_EQ(m_w->m_nCleaningCardCount, c.count);
        EXPECT_EQ(shown.ribbonType, m_w->Form().lblRibbonType->text());
        EXPECT_EQ(shown.statusLabel, m_w->Form().PrinterStatusLabel);
        EXPECT_EQ(shown.toolsTab, 0); // its sensors page
        // Back at -1, or the status refresh would keep standing back after the dialog is gone.
        EXPECT_EQ(g_CurrentToolsTab, -1);
        EXPECT_TRUE(shown.dialog.isNull()); // deleted, not left reading the printer
        EXPECT_EQ(m_w->m_pSKCProtocol, nullptr);
        EXPECT_FALSE(m_w->IsBusy());
    }
}

} // namespace
