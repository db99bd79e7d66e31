// Test Print from the real properties window, on the printer stand-in, into a
// stopped queue of a private CUPS scheduler: the watch shows "Printing" at
// every tick while the card waits in the queue, and ends at the first tick
// after the job was cancelled through the scheduler.
#include "ui_DvPrinterProperties.h" // generated for this program

#include <QElapsedTimer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <cups/cups.h>

#include <string>
#include <vector>

#include "DvWaitUnit.h"
#include "PrivateCups.h"
#include "PropertiesWindowTest.h"

using namespace dvtest;

namespace {

class TestPrintOnScheduler : public PrivateCupsTest {
protected:
    void SetUp() override
    {
        PrivateCupsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        DvPaths::SetTmpDir(m_tmp.Path());
        DvSetWaitUnitMs(30); // the watch ticks every 0.09 s
        m_links.reset(new PrinterLinks(FullPrinterScript()));
        ASSERT_TRUE(m_links->Started());
    }
    void TearDown() override
    {
        delete m_window.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_links.reset();
        DvPaths::SetTmpDir("/tmp");
        DvSetWaitUnitMs(0);
        PrivateCupsTest::TearDown(); // removes the queue
    }

    void AddStoppedQueue(const std::string& name)
    {
        ASSERT_TRUE(Cups().AddStoppedQueue(name));
        m_queue = name;
    }

    // The job's state as the scheduler reports it; 0 when it does not list it.
    int SchedulerJobState(int id)
    {
        cups_job_t* jobs = nullptr;
        const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, m_queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
        int state = 0;
        for (int i = 0; i < n; ++i)
            if (jobs[i].id == id)
                state = jobs[i].state;
        cupsFreeJobs(n, jobs);
        return state;
    }

    // Lets the event loop run until done() holds or timeoutMs pass.
    template <typename Done>
    static bool WaitFor(Done done, int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < timeoutMs)
            QTest::qWait(20);
        return done();
    }

    TempDir m_tmp{"dvtestprint."};
    std::unique_ptr<PrinterLinks> m_links;
    QPointer<PropertiesView> m_window;
    std::string m_queue;
};

TEST_F(TestPrintOnScheduler, StoppedQueueShowsPrintingUntilTheJobIsCancelled)
{
    ASSERT_NO_FATAL_FAILURE(AddStoppedQueue("RK_Stopped"));
    MessageBoxCatcher boxes(QMessageBox::Ok);
    m_window = new PropertiesView("RK_Stopped", nullptr, &DvCups::System());
    PropertiesView* w = m_window.data();
    ASSERT_FALSE(w->m_bOffline);
    w->Form().tabWidget->setCurrentIndex(1); // Test Print sits on Card Setup
    ASSERT_TRUE(w->Form().btnTestPrint->isEnabled());

    w->Form().btnTestPrint->click();
    const int job = w->m_nTestJobId;
    ASSERT_GT(job, 0);
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_TRUE(boxes.Seen()[0].text.startsWith("\nCard sent to printer successfully."));
    ASSERT_NE(w->jobTimer, nullptr);
    EXPECT_TRUE(w->jobTimer->isActive());
    EXPECT_TRUE(w->IsBusy());

    // What each tick left behind, seen right after the window's own slot.
    struct Seen {
        QString label;
        bool watching;
        bool busy;
        int schedulerState;
    };
    std::vector<Seen> ticks;
    QObject::connect(w->jobTimer, &QTimer::timeout, [&] {
        ticks.push_back({w->Form().PrinterStatusLabel->text(), w->jobTimer != nullptr, w->IsBusy(),
                         SchedulerJobState(job)});
    });
    ASSERT_TRUE(WaitFor([&] { return ticks.size() >= 2 || w->jobTimer == nullptr; }, 10000));
    ASSERT_GE(ticks.size(), 2u) << "the watch ended while the job waited in the stopped queue";
    for (size_t i = 0; i < ticks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ticks[i].label, "Printing");
        EXPECT_TRUE(ticks[i].watching);
        EXPECT_TRUE(ticks[i].busy);
        EXPECT_EQ(ticks[i].schedulerState, IPP_JSTATE_PENDING);
    }

    std::string out;
    ASSERT_EQ(0, RunProgram({"cancel", "-h", Cups().Address(), std::to_string(job)}, &out)) << out;
    const int state = SchedulerJobState(job);
    EXPECT_TRUE(state == IPP_JSTATE_CANCELED || state == 0) << state;
    ASSERT_TRUE(WaitFor([&] { return w->jobTimer == nullptr; }, 10000)) << "the watch did not end";
    EXPECT_EQ(w->Form().PrinterStatusLabel->text(), "Ready");
    EXPECT_FALSE(w->IsBusy());
    EXPECT_EQ(boxes.Seen().size(), 1u);
}

} // namespace
