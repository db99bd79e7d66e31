// The test card against a private CUPS scheduler: an accepted card returns
// its job id and the success message, a refused one job id 0 and a warning.
#include <gtest/gtest.h>

#include <QMessageBox>

#include <string>

#include "DvPaths.h"
#include "MessageBoxCatcher.h"
#include "PrivateCups.h"
#include "TempDir.h"
#include "ui_DvPrinterProperties.h" // generated for this program; CardPagesWindow.h uses it
#include "CardPagesWindow.h"

namespace {

// Prints through DvCups::System(), so the job ids and refusals here come from a scheduler and not
// from a recorded answer.
class TestCardOnScheduler : public dvtest::PrivateCupsTest {
protected:
    void SetUp() override
    {
        // The scheduler comes up before the scratch folder is moved, and TearDown undoes the two
        // in reverse order.
        dvtest::PrivateCupsTest::SetUp();
        DvPaths::SetTmpDir(m_tmp.Path());
    }
    void TearDown() override
    {
        DvPaths::SetTmpDir("/tmp");
        dvtest::PrivateCupsTest::TearDown();
    }

    // A stopped queue still takes jobs but does not print them, so an accepted card stays listed
    // for Jobs() to find. ASSERT_TRUE leaves only this function, which is why the callers wrap it
    // in ASSERT_NO_FATAL_FAILURE.
    void AddHeldQueue(const std::string& name)
    {
        ASSERT_TRUE(Cups().AddStoppedQueue(name));
        m_queue = name;
    }

    int Print(const char* queue)
    {
        dvtest::CardPagesWindow window(DvCups::System(), queue);
        window.InstallRibbon("YMCKO");
        // Neither 0 nor a possible job id, so an id that was never set fails every check.
        int jobId = -5;
        CardSetupTab::ProcessTestCard(jobId);
        return jobId;
    }

    // The active jobs of the queue, with their titles.
    std::string Jobs()
    {
        std::string out;
        dvtest::RunProgram({"lpstat", "-h", Cups().Address(), "-o", m_queue, "-l"}, &out);
        return out;
    }

    dvtest::TempDir m_tmp;
    std::string m_queue;
    dvtest::MessageBoxCatcher m_boxes{QMessageBox::Ok};
};

TEST_F(TestCardOnScheduler, AnAcceptedCardReturnsItsJobAndTheSuccessMessage)
{
    ASSERT_NO_FATAL_FAILURE(AddHeldQueue("RK_Card"));
    const int job = Print("RK_Card");
    EXPECT_GT(job, 0);
    // CUPS names a job by queue and number, such as RK_Card-12, so this ties the returned id to a
    // job that really is in the queue.
    EXPECT_NE(std::string::npos, Jobs().find("RK_Card-" + std::to_string(job))) << Jobs();
    ASSERT_EQ(1u, m_boxes.Seen().size());
    EXPECT_EQ(QMessageBox::Information, m_boxes.Seen()[0].icon);
    EXPECT_EQ(QStringLiteral("\nCard sent to printer successfully.") + QString(16, ' '), m_boxes.Seen()[0].text);
}

TEST_F(TestCardOnScheduler, ARefusedCardReturnsZeroAndAWarning)
{
    ASSERT_NO_FATAL_FAILURE(AddHeldQueue("RK_Refusing"));
    std::string out;
    // cupsreject closes the queue to new jobs but keeps it defined, so the card is turned down as
    // a job and not for want of a destination.
    ASSERT_EQ(0, dvtest::RunProgram({"cupsreject", "-h", Cups().Address(), "RK_Refusing"}, &out)) << out;
    EXPECT_EQ(0, Print("RK_Refusing"));
    ASSERT_EQ(1u, m_boxes.Seen().size());
    EXPECT_EQ(QMessageBox::Warning, m_boxes.Seen()[0].icon);
}

TEST_F(TestCardOnScheduler, AQueueTheSchedulerDoesNotKnowGetsNothing)
{
    // An existing queue gives a misdirected card somewhere to land; the search for "RK_Card-"
    // below would find it under any job number.
    ASSERT_NO_FATAL_FAILURE(AddHeldQueue("RK_Card"));
    EXPECT_EQ(0, Print("RK_Gone"));
    EXPECT_EQ(std::string::npos, Jobs().find("RK_Card-")) << Jobs();
    ASSERT_EQ(1u, m_boxes.Seen().size());
    EXPECT_EQ(QMessageBox::Warning, m_boxes.Seen()[0].icon);
}

} // namespace
