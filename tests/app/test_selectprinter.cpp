// The printer selection window against a private scheduler, with the opener
// of the properties window replaced by a recorder.
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cups/cups.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DvCups.h"
#include "DvPropertiesOpener.h"
#include "DvSelectPrinter.h"
#include "MessageBoxCatcher.h"
#include "ModelPPDs.h"
#include "PrivateCups.h"

namespace {

// Builds the selection window over queues created in the fixture's own scheduler and checks which
// rows it lists, which one it chooses and when it hands a queue over. The hand-over ends in the
// opener set by SetUp, which records the queue name in m_opened and returns a plain widget tracked
// in m_windows, so tests judge the outcome from m_opened. Queues are added before the window is
// constructed, because rows are read straight afterwards without a refresh. Blocked queues are
// tried with a really held job and with job lists supplied by ListedJobs. Tests about ending the
// program run the event loop, with a guard timer that turns a hang into exit code 99.
class SelectPrinter : public dvtest::PrivateCupsTest {
protected:
    void SetUp() override
    {
        dvtest::PrivateCupsTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be tested here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The lambda captures this fixture, so TearDown must take it out again before the fixture
        // is destroyed.
        SetPropertiesOpener([this](const QString& queue) {
            m_opened.push_back(queue);
            QWidget* window = new QWidget;
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->setWindowTitle(queue + " Printer Properties");
            // Runs pending events while the new window exists but is not yet shown. If the
            // selection window were already hidden, a quit caused by the last window closing would
            // take effect here.
            if (m_processEventsInOpener)
                QCoreApplication::processEvents();
            m_windows.push_back(window);
            return window;
        });
    }
    void TearDown() override
    {
        SetPropertiesOpener(nullptr);
        // A window that closed itself was deleted through WA_DeleteOnClose and its QPointer is
        // null, so deleting it again does nothing. Windows still alive are freed here.
        for (QPointer<QWidget>& w : m_windows)
            delete w.data();
        // Closing a WA_DeleteOnClose widget only posts its deletion. Outside a running event loop
        // that event has to be delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dvtest::PrivateCupsTest::TearDown();
    }

    // Two supported queues, one of another model, one whose PCFileName is in
    // lower case and one whose name holds "|".
    void AddUsualQueues()
    {
        const std::string work = Cups().Work();
        // A failed ASSERT leaves only this helper; the calling test continues with the queues made
        // so far.
        ASSERT_TRUE(Cups().AddQueue("RK410", dvtest::ModelPPD("RK410"), "socket://127.0.0.1:9410/?snmp=false"));
        ASSERT_TRUE(Cups().AddQueue("RK760", dvtest::ModelPPD("RK760"), "socket://127.0.0.1:9760/?snmp=false"));
        ASSERT_TRUE(Cups().AddQueue("Other", dvtest::WritePPDNamed(work, "other.ppd", "OTHER.PPD")));
        ASSERT_TRUE(Cups().AddQueue("lower", dvtest::WritePPDNamed(work, "lower.ppd", "rk410.ppd")));
        ASSERT_TRUE(Cups().AddQueue("a|b", dvtest::ModelPPD("RK460")));
    }

    // Lookup is by object name and gives null when no child has it. The callers dereference the
    // result unchecked, so renaming a widget in the form crashes these tests.
    static QTreeWidget* Tree(DvSelectPrinter& w) { return w.findChild<QTreeWidget*>("SelectPrintertreeWidget"); }
    static QPushButton* Button(DvSelectPrinter& w, const char* name) { return w.findChild<QPushButton*>(name); }
    static std::vector<QString> Rows(DvSelectPrinter& w)
    {
        std::vector<QString> rows;
        for (int i = 0; i < Tree(w)->topLevelItemCount(); ++i)
            rows.push_back(Tree(w)->topLevelItem(i)->text(0));
        return rows;
    }
    static void DoubleClickRow(DvSelectPrinter& w, int row)
    {
        QTreeWidget* tree = Tree(w);
        // visualItemRect is in viewport coordinates, which is why the events go to the viewport
        // and not to the tree itself.
        const QPoint at = tree->visualItemRect(tree->topLevelItem(row)).center();
        // The view takes a double click only on the row that was pressed.
        QTest::mousePress(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    static void ClickRow(DvSelectPrinter& w, int row)
    {
        QTreeWidget* tree = Tree(w);
        const QPoint at = tree->visualItemRect(tree->topLevelItem(row)).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    static void ShowAndWait(DvSelectPrinter& w)
    {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }

    std::vector<QString> m_opened;
    std::vector<QPointer<QWidget>> m_windows;
    // Set before the window is used by a test that wants events processed in the middle of the
    // hand-over.
    bool m_processEventsInOpener = false;
};

class SelectPrinterBoth : public SelectPrinter, public testing::WithParamInterface<bool> {};

TEST_P(SelectPrinterBoth, ListsTheSupportedQueuesAndChoosesTheFirstRow)
{
    AddUsualQueues();
    // The window lists its queues while it is constructed, so the connection has to be switched
    // first.
    if (GetParam())
        UseSocket();
    DvSelectPrinter w;
    std::vector<QString> rows = Rows(w);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(w.ChosenPrinterName(), rows[0]);
    EXPECT_TRUE(Tree(w)->topLevelItem(0)->isSelected());
    EXPECT_EQ(Tree(w)->currentItem(), Tree(w)->topLevelItem(0));
    EXPECT_TRUE(Button(w, "SelectBtn")->isEnabled());
    // Two of the five queues remain: "Other" has a foreign model, "lower" shows that the
    // PCFileName match is case sensitive, and "a|b" is left out although its model file is
    // RK460's.
    EXPECT_EQ(rows, (std::vector<QString>{"RK410", "RK760"}));

    const DvSelectPrinter::QueueList list = w.ListAvailablePrinter();
    EXPECT_EQ(list, (DvSelectPrinter::QueueList{{"RK410", "socket://127.0.0.1:9410/?snmp=false"},
                                                {"RK760", "socket://127.0.0.1:9760/?snmp=false"}}));

    // CUPS's copies and links are gone; the scheduler's own files stay.
    EXPECT_TRUE(ClientTmpFiles().empty());
    for (const char* q : {"RK410", "RK760", "Other", "lower"})
        EXPECT_FALSE(dvtest::ReadFile(SchedulerPPD(q)).empty()) << q;
}

INSTANTIATE_TEST_SUITE_P(ByAddressAndBySocket, SelectPrinterBoth, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "socket" : "address"; });

// The rows come in the scheduler's order, by queue name, whatever order the
// queues were made in and however the process seeds its hashes: two runs
// show the same list.
TEST_F(SelectPrinter, RowsKeepTheSchedulersOrderFromRunToRun)
{
    // Made in an order that differs from the sorted one: the expected list is Back-Office,
    // Card-Desk, RK410-Annex, RK460-Lobby, RK710-Hall, rk760-Vault, zz-Kiosk.
    const std::vector<std::string> made = {"rk760-Vault", "RK460-Lobby", "Back-Office", "RK410-Annex",
                                           "zz-Kiosk", "Card-Desk", "RK710-Hall"};
    for (const std::string& name : made)
        ASSERT_TRUE(Cups().AddQueue(name, dvtest::ModelPPD("RK760")));
    std::vector<std::string> byName = made;
    std::sort(byName.begin(), byName.end(), [](const std::string& a, const std::string& b) {
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
    });

    std::vector<std::vector<std::string>> runs;
    // Seed 0 makes Qt's hashing deterministic and -1 asks for a random seed, so an order taken
    // from a QHash would be likely to differ between the two runs.
    for (int seed : {0, -1}) {
        qSetGlobalQHashSeed(seed);
        DvSelectPrinter w;
        runs.emplace_back();
        for (const QString& row : Rows(w))
            runs.back().push_back(row.toStdString());
        EXPECT_EQ(w.ChosenPrinterName().toStdString(), byName.front());
    }
    // The seed is global to the process, so random seeding is put back for the tests that follow.
    qSetGlobalQHashSeed(-1);
    EXPECT_EQ(runs[0], byName);
    EXPECT_EQ(runs[1], byName);
}

TEST_F(SelectPrinter, WindowAsTheProgramShowsIt)
{
    DvSelectPrinter w;
    EXPECT_EQ(w.windowTitle(), "Halvo RK Card Printer Properties");
    EXPECT_EQ(w.findChild<QLabel*>("lblVersion")->text(), "Version:KWVTR1.0.0.0");
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    EXPECT_EQ(w.minimumSize(), QSize(534, 310));
    EXPECT_EQ(w.maximumSize(), QSize(534, 310));
    EXPECT_TRUE(w.windowFlags() & Qt::CustomizeWindowHint);
    EXPECT_FALSE(w.windowIcon().isNull());
    EXPECT_EQ(Tree(w)->headerItem()->text(0), "Printer name");
    EXPECT_EQ(Tree(w)->columnCount(), 1);
}

TEST_F(SelectPrinter, SelectHandsTheFirstRowOverClosesTheWindowAndTheProgramKeepsRunning)
{
    AddUsualQueues();
    m_processEventsInOpener = true;
    DvSelectPrinter w;
    ShowAndWait(w);
    const QString first = Rows(w).at(0);

    // Each flag starts at the value that fails its check, so a look that never happens cannot
    // pass.
    bool looked = false, selectionVisible = true, propertiesVisible = false;
    QTimer click, look, guard;
    for (QTimer* t : {&click, &look, &guard})
        t->setSingleShot(true);
    QObject::connect(&click, &QTimer::timeout, [&] { QTest::mouseClick(Button(w, "SelectBtn"), Qt::LeftButton); });
    QObject::connect(&look, &QTimer::timeout, [&] {
        looked = true;
        selectionVisible = w.isVisible();
        // The window may already be gone, in which case the QPointer yields null and
        // propertiesVisible stays false.
        QWidget* properties = m_windows.empty() ? nullptr : m_windows.back().data();
        propertiesVisible = properties != nullptr && properties->isVisible();
        if (properties != nullptr)
            properties->close(); // the last window: the program ends
    });
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    // The click comes first, and the look 300 ms later gives the hand-over time to finish. The
    // guard at 30 s is reached only if nothing ends the loop, and its 99 then fails the check for
    // 0.
    click.start(0);
    look.start(300);
    guard.start(30000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(looked) << "the event loop ended during the hand-over";
    EXPECT_FALSE(selectionVisible);
    EXPECT_TRUE(propertiesVisible);
    EXPECT_EQ(m_opened, std::vector<QString>{first});
}

TEST_F(SelectPrinter, DoubleClickReturnAndEnterOpenTheRowAtOnce)
{
    AddUsualQueues();
    for (const char* how : {"double click", "Return", "Enter"}) {
        SCOPED_TRACE(how);
        m_opened.clear();
        DvSelectPrinter w;
        ShowAndWait(w);
        const QString second = Rows(w).at(1);
        if (std::string(how) == "double click") {
            DoubleClickRow(w, 1);
        } else {
            // Row 0 is chosen from the start, so moving to row 1 proves that the key opens the
            // current row and not the default one.
            Tree(w)->setCurrentItem(Tree(w)->topLevelItem(1));
            QTest::keyClick(Tree(w), std::string(how) == "Return" ? Qt::Key_Return : Qt::Key_Enter);
        }
        EXPECT_EQ(m_opened, std::vector<QString>{second});
        EXPECT_EQ(w.ChosenPrinterName(), second);
        EXPECT_FALSE(w.isVisible());
    }
}

TEST_F(SelectPrinter, OtherKeysDoNothing)
{
    AddUsualQueues();
    DvSelectPrinter w;
    ShowAndWait(w);
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Escape, Qt::Key_A})
        QTest::keyClick(&w, key);
    EXPECT_TRUE(m_opened.empty());
    EXPECT_TRUE(w.isVisible());
}

TEST_F(SelectPrinter, WithoutASupportedQueueNothingCanBeOpened)
{
    ASSERT_TRUE(Cups().AddQueue("Other", dvtest::WritePPDNamed(Cups().Work(), "other.ppd", "OTHER.PPD")));
    DvSelectPrinter w;
    ShowAndWait(w);
    EXPECT_TRUE(Rows(w).empty());
    EXPECT_FALSE(Button(w, "SelectBtn")->isEnabled());
    EXPECT_TRUE(w.ChosenPrinterName().isEmpty());
    // A disabled button swallows the click, so the keys and the direct call to
    // ShowPrinterProperties() are tried too: the method itself must refuse when no printer is
    // chosen.
    QTest::mouseClick(Button(w, "SelectBtn"), Qt::LeftButton);
    QTest::keyClick(Tree(w), Qt::Key_Return);
    QTest::keyClick(Tree(w), Qt::Key_Enter);
    w.ShowPrinterProperties();
    EXPECT_TRUE(m_opened.empty());
    EXPECT_TRUE(w.isVisible());
}

TEST_F(SelectPrinter, RefreshWithNoQueueLeftKeepsTheRowsAndAnOldRowStillOpens)
{
    AddUsualQueues();
    DvSelectPrinter w;
    ShowAndWait(w);
    const std::vector<QString> before = Rows(w);
    // Choosing row 1 sets the choice apart from the default, so the check after the refresh shows
    // that it was kept and not reset to row 0.
    ClickRow(w, 1);
    ASSERT_EQ(w.ChosenPrinterName(), before[1]);
    Cups().RemoveAllQueues();

    QTest::mouseClick(Button(w, "RefreshBtn"), Qt::LeftButton);
    // Only the button is disabled; the double click below takes another path and still opens the
    // row.
    EXPECT_FALSE(Button(w, "SelectBtn")->isEnabled());
    EXPECT_EQ(Rows(w), before);
    EXPECT_EQ(w.ChosenPrinterName(), before[1]);

    // The queue is gone: CUPS knows no job of it, so it is not busy.
    DoubleClickRow(w, 0);
    EXPECT_EQ(m_opened, std::vector<QString>{before[0]});
}

// A held job does not go away by trying later: the message names it and
// says what to do.
TEST_F(SelectPrinter, AQueueWithAHeldJobNamesTheJobAndStaysChoosable)
{
    AddUsualQueues();
    ASSERT_TRUE(Cups().HoldJob("RK410"));
    std::vector<DvCups::Job> held;
    // The scheduler assigns the job id, so it is read back to build the name the message must
    // show, such as RK410-3 for id 3.
    ASSERT_TRUE(DvCups::System().Jobs("RK410", held));
    ASSERT_EQ(held.size(), 1u);
    const QString job = QStringLiteral("RK410-%1").arg(held[0].id);
    DvSelectPrinter w;
    ShowAndWait(w);
    const std::vector<QString> rows = Rows(w);
    // With exactly two rows the index is 0 or 1, and 1 - busy is the other row.
    const int busy = rows[0] == "RK410" ? 0 : 1;
    ClickRow(w, busy);
    {
        dvtest::MessageBoxCatcher catcher(QMessageBox::Ok);
        QTest::mouseClick(Button(w, "SelectBtn"), Qt::LeftButton);
        ASSERT_EQ(catcher.Seen().size(), 1u);
        // arg() replaces every %1, so the job name lands in all three places of the text.
        EXPECT_EQ(catcher.Seen()[0].text,
                  QStringLiteral("Job %1 is held on this printer. Release it to print (lp -i %1 -H resume) or "
                                 "cancel it (cancel %1), then choose the printer again.")
                      .arg(job));
        EXPECT_EQ(catcher.Seen()[0].title, "Halvo RK Card Printer Properties");
        EXPECT_EQ(catcher.Seen()[0].icon, QMessageBox::Information);
        EXPECT_EQ(catcher.Seen()[0].parent, nullptr);
    }
    EXPECT_TRUE(m_opened.empty());
    EXPECT_TRUE(w.isVisible());

    // The refusal must leave the window usable: the free queue opens from the same window.
    ClickRow(w, 1 - busy);
    QTest::mouseClick(Button(w, "SelectBtn"), Qt::LeftButton);
    EXPECT_EQ(m_opened, std::vector<QString>{"RK760"});
}

// The private scheduler's queues, with the jobs of every queue as listed here.
class ListedJobs : public DvCups {
public:
    explicit ListedJobs(std::vector<Job> jobs) : m_jobs(std::move(jobs)) {}
    int ActiveJobCount(const std::string&) override
    {
        // Pending, held, processing and stopped are consecutive values in CUPS, with the finished
        // states above them. For {5 completed, 7 stopped} the sum is 1; for {5 completed, 6
        // aborted} it is 0.
        int active = 0;
        for (const Job& job : m_jobs)
            active += job.state >= IPP_JSTATE_PENDING && job.state <= IPP_JSTATE_STOPPED;
        return active;
    }
    bool Jobs(const std::string&, std::vector<Job>& jobs) override
    {
        // Finished jobs are handed over as well, so the window has to pick the blocking job by
        // state: in the "stopped" case it must name job 7, not job 5, which comes first.
        jobs = m_jobs;
        return true;
    }

private:
    std::vector<Job> m_jobs;
};

struct BlockedCase {
    // Becomes the test name's suffix, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::vector<DvCups::Job> jobs;
    const char* text; // null: the queue opens
};

// GoogleTest finds this overload by argument type and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const BlockedCase& c, std::ostream* os) { *os << c.name; }

class SelectPrinterBlocked : public SelectPrinter, public testing::WithParamInterface<BlockedCase> {};

TEST_P(SelectPrinterBlocked, TheMessageSaysWhatHoldsTheQueue)
{
    const BlockedCase& c = GetParam();
    ASSERT_TRUE(Cups().AddQueue("RK410", dvtest::ModelPPD("RK410")));
    // Declared before the window that receives its address, so it is destroyed after it. Only the
    // job queries are replaced; the queue still comes from the scheduler.
    ListedJobs cups(c.jobs);
    DvSelectPrinter w(nullptr, &cups);
    ASSERT_EQ(w.ChosenPrinterName(), "RK410");
    // Has to be in place before the call, since the message appears during
    // ShowPrinterProperties().
    dvtest::MessageBoxCatcher catcher(QMessageBox::Ok);
    w.ShowPrinterProperties();
    if (c.text == nullptr) {
        EXPECT_TRUE(catcher.Seen().empty());
        EXPECT_EQ(m_opened, std::vector<QString>{"RK410"});
        return;
    }
    ASSERT_EQ(catcher.Seen().size(), 1u);
    EXPECT_EQ(catcher.Seen()[0].text, QString::fromUtf8(c.text));
    EXPECT_TRUE(m_opened.empty());
}

const char* const kBusy = "Printer is busy at the moment. Please try again later.";
// The id is joined to the queue name, so these texts fit only a queue called RK410. A stopped job
// is released with restart, a held one with resume.
const char* const kStopped7 = "Job RK410-7 has stopped on this printer. Cancel it (cancel RK410-7), or release it "
                              "to print all its cards again (lp -i RK410-7 -H restart), then choose the printer again.";
const char* const kHeld9 = "Job RK410-9 is held on this printer. Release it to print (lp -i RK410-9 -H resume) or "
                           "cancel it (cancel RK410-9), then choose the printer again.";

// A pending or processing job gives the busy text even beside a stopped one. Otherwise the stopped
// or held job is named; in "stoppedThenHeld" job 7 is both the first listed and the stopped one.
INSTANTIATE_TEST_SUITE_P(
    Jobs, SelectPrinterBlocked,
    testing::Values(BlockedCase{"printing", {{7, IPP_JSTATE_PROCESSING}}, kBusy},
                    BlockedCase{"pending", {{7, IPP_JSTATE_PENDING}}, kBusy},
                    BlockedCase{"stopped", {{5, IPP_JSTATE_COMPLETED}, {7, IPP_JSTATE_STOPPED}}, kStopped7},
                    BlockedCase{"held", {{9, IPP_JSTATE_HELD}}, kHeld9},
                    BlockedCase{"stoppedThenHeld", {{7, IPP_JSTATE_STOPPED}, {9, IPP_JSTATE_HELD}}, kStopped7},
                    // Printing goes on: trying later does help.
                    BlockedCase{"stoppedAndPrinting", {{7, IPP_JSTATE_STOPPED}, {8, IPP_JSTATE_PROCESSING}}, kBusy},
                    BlockedCase{"onlyFinished", {{5, IPP_JSTATE_COMPLETED}, {6, IPP_JSTATE_ABORTED}}, nullptr}),
    [](const testing::TestParamInfo<BlockedCase>& p) { return std::string(p.param.name); });

TEST_F(SelectPrinter, CancelEndsTheProgramWithZero)
{
    AddUsualQueues();
    DvSelectPrinter w;
    ShowAndWait(w);
    QTimer click, guard;
    click.setSingleShot(true);
    guard.setSingleShot(true);
    QObject::connect(&click, &QTimer::timeout, [&] { QTest::mouseClick(Button(w, "CancelBtn"), Qt::LeftButton); });
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    // The click waits for a timer because a quit requested before exec() starts would have no
    // effect on it.
    click.start(0);
    guard.start(30000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(m_opened.empty());
}

} // namespace
