// Apply from the real properties window on a queue of a private CUPS
// scheduler: the PPD is read through CUPS, copied by the real root copy
// service (dvrootcopyd, which hands it to the scheduler) and read back.
#include "ui_DvPrinterProperties.h" // generated for this program

#include <QComboBox>
#include <QPushButton>

#include <cups/cups.h>

#include <string>

#include "DvRootCopy.h"
#include "PrivateCups.h"
#include "PropertiesWindowTest.h"
#include "RootCopyHarness.h"

using namespace dvtest;

namespace {

class SaveOnScheduler : public PrivateCupsTest {
protected:
    void SetUp() override
    {
        PrivateCupsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        UseSocket(); // as a local user: CUPS hands a link to the scheduler's file
        DvPaths::SetTmpDir(m_tmp.Path());
        DvPaths::SetCupsPPDDir(Cups().ServerRoot() + "/ppd/");
        m_service.reset(new RootCopyDaemon({}, Cups().ServerRoot() + "/ppd/", Cups().Address()));
        ASSERT_GT(m_service->Port(), 0) << "dvrootcopyd did not start";
        DvRootCopyService::Reset();
        DvRootCopyService::SetAddress("127.0.0.1", m_service->Port());
        m_links.reset(new PrinterLinks(FullPrinterScript()));
        ASSERT_TRUE(m_links->Started());
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override
    {
        delete m_window.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_links.reset();
        m_service.reset();
        DvRootCopyService::Reset();
        DvPaths::SetTmpDir("/tmp");
        DvPaths::SetCupsPPDDir("/etc/cups/ppd/");
        QApplication::setQuitOnLastWindowClosed(true);
        PrivateCupsTest::TearDown();
    }

    TempDir m_tmp{"dvsavecups."};
    std::unique_ptr<RootCopyDaemon> m_service;
    std::unique_ptr<PrinterLinks> m_links;
    QPointer<PropertiesView> m_window;
};

TEST_F(SaveOnScheduler, ApplyReplacesTheQueuePPDThroughTheService)
{
    const std::string queue = "RK710-B";
    ASSERT_TRUE(Cups().AddQueue(queue, ModelPPD("RK710")));
    {
        MessageBoxCatcher opening;
        m_window = new PropertiesView(QString::fromStdString(queue));
    }
    ASSERT_FALSE(m_window->m_bOffline);
    m_window->m_pStatusTimer->stop();
    ASSERT_EQ(m_window->m_cardSetup.Orientation, 0);

    m_window->Form().cmboOrientation->setCurrentIndex(1);
    m_window->m_workingCardSetup.FrontOffset = 554;
    MessageBoxCatcher catcher;
    EXPECT_TRUE(m_window->SaveSettings(true));

    ASSERT_EQ(catcher.Seen().size(), 1u);
    EXPECT_EQ(catcher.Seen()[0].text.toStdString(), "\nChanges have been applied successfully.");
    const std::string ppd = ReadFile(SchedulerPPD(queue));
    EXPECT_NE(ppd.find("\n*DefaultOrientation: 1Portrait\n"), std::string::npos);
    EXPECT_NE(ppd.find("\n*FrontOffset:554\n"), std::string::npos);
    EXPECT_NE(ppd.find("\n*SettingsChanged:1\n"), std::string::npos);
    // The scheduler still has the queue, with the new default.
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), nullptr);
    ASSERT_NE(dest, nullptr);
    cupsFreeDests(1, dest);
    // Reloaded from what the scheduler now hands out.
    EXPECT_EQ(m_window->m_cardSetup.Orientation, 1);
    EXPECT_EQ(m_window->m_cardSetup.FrontOffset, 554);
    EXPECT_FALSE(m_window->Form().btnApply->isEnabled());
    for (const std::string& name : m_tmp.Files())
        EXPECT_NE(name.rfind("Dv-", 0), 0u) << name;
}

} // namespace
