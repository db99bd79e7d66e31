// Whether a queue of this driver already serves the chosen model and
// address, against a private CUPS scheduler reached by address (CUPS
// downloads copies of PPDs) and by its domain socket (CUPS links to its own).
#include "IpPicker.h"
#include "IpPickerPane.h"
#include "PaneFixture.h"

#include "../app/ModelPPDs.h"
#include "../app/PrivateCups.h"

#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>

// cupsGetPPD2 lives with the deprecated PPD calls.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

using namespace dvtest;

namespace {

// The name carries both model and address, and the lookup is asked for it whole. The address ends
// in .20 so that .2 and .200 can serve as near misses.
const char kQueue[] = "Halvo-RK410-Ethernet-Printer-IP=127.0.0.20";
const char kDevice[] = "socket://127.0.0.20:9100/?snmp=false&contimeout=1";

// Runs each test twice, the parameter choosing the way to the scheduler: false by address, true by
// domain socket.
class InstalledQueues : public PrivateCupsTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        PrivateCupsTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it has to
        // be checked here before the scheduler is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        if (BySocket())
            UseSocket();
    }
    bool BySocket() const { return GetParam(); }

    // What CUPS hands out for the queue is what the mode promises: a link to
    // the scheduler's file by socket, a copy by address.
    void ExpectHandedOut(const std::string& queue)
    {
        // CUPS puts the PPD under a temporary name and returns that name. It is copied into a
        // string before further use, and the unlink below removes the copy or the link itself, not
        // the scheduler's file, so that later checks for leftovers start from none.
        const char* got = cupsGetPPD2(CUPS_HTTP_DEFAULT, queue.c_str());
        ASSERT_NE(got, nullptr) << cupsLastErrorString();
        const std::string path = got;
        EXPECT_EQ(std::filesystem::is_symlink(path), BySocket()) << path;
        unlink(path.c_str());
    }

    // Input and result of GetInstalledPrinterList both travel through globals. The flag starts at
    // -1, which no case expects, so a lookup that leaves it untouched cannot pass for a 0 or a 1.
    int Installed(const std::string& modelName)
    {
        g_ModelName = modelName;
        g_PrinterAlreadyInstalled = -1;
        GetInstalledPrinterList();
        return g_PrinterAlreadyInstalled;
    }
};

TEST_P(InstalledQueues, SameAddressAndModelWithADriverPPD)
{
    // A second queue of the driver, under a plain name, makes the lookup choose among queues and
    // gives the RK460 case below a driver PPD that must not count as a match.
    ASSERT_TRUE(Cups().AddQueue("RK460", ModelPPD("RK460")));
    ASSERT_TRUE(Cups().AddQueue(kQueue, ModelPPD("RK410"), kDevice));
    ExpectHandedOut(kQueue);

    const struct {
        const char* modelName;
        int installed;
    } cases[] = {
        {kQueue, 1},
        {"Halvo-RK460-Ethernet-Printer-IP=127.0.0.20", 0},
        {"Halvo-RK410-Ethernet-Printer-IP=127.0.0.2", 0},
        {"Halvo-RK410-Ethernet-Printer-IP=127.0.0.200", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Installed(c.modelName), c.installed) << c.modelName;
        // Checked after each lookup, matching or not: the temporary PPD must be gone whichever way
        // the lookup ends.
        EXPECT_TRUE(ClientTmpFiles().empty());
    }
}

TEST_P(InstalledQueues, AnotherPCFileNameIsNotOurs)
{
    const std::string work = Cups().Work();
    // Both queues have exactly the name and device asked for, so the PPD alone decides. The second
    // differs from a driver name by its lower case, which must not count as a match either.
    ASSERT_TRUE(Cups().AddQueue(kQueue, WritePPDNamed(work, "other.ppd", "OTHER.PPD"), kDevice));
    ASSERT_TRUE(Cups().AddQueue("Halvo-RK460-Ethernet-Printer-IP=127.0.0.20",
                                WritePPDNamed(work, "lower.ppd", "rk460.ppd"), kDevice));
    ExpectHandedOut(kQueue);

    EXPECT_EQ(Installed(kQueue), 0);
    EXPECT_EQ(Installed("Halvo-RK460-Ethernet-Printer-IP=127.0.0.20"), 0);
    EXPECT_TRUE(ClientTmpFiles().empty());
}

TEST_P(InstalledQueues, NoQueuesNoneInstalled)
{
    EXPECT_EQ(Installed(kQueue), 0);
    EXPECT_TRUE(ClientTmpFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(Scheduler, InstalledQueues, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             // Becomes the end of the test name, as in
                             // Scheduler/InstalledQueues.NoQueuesNoneInstalled/BySocket.
                             return std::string(info.param ? "BySocket" : "ByAddress");
                         });

// The pane on the same scheduler: leaving towards an address and model that
// a queue already serves is refused and writes nothing.
struct CupsAccess : PrivateCupsTest {
    using PrivateCupsTest::Cups;
};

// Combines the pane fixture with the private scheduler, whose Cups() is reached through CupsAccess
// without deriving from a second fixture.
class PaneOnCups : public PaneFixture {
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "a private CUPS scheduler needs root";
        PaneFixture::SetUp();
        ASSERT_TRUE(CupsAccess::Cups().Ok()) << "the private scheduler did not start";
        // Later CUPS calls on the default connection go to the private scheduler, where the test
        // adds its queue.
        cupsSetServer(CupsAccess::Cups().Address().c_str());
    }
    void TearDown() override
    {
        // The pane was built on host, so it goes before the fixture's own teardown.
        pane.reset();
        // googletest runs TearDown after a skipped SetUp as well, so the root check is repeated
        // before the scheduler is touched.
        if (geteuid() == 0 && CupsAccess::Cups().Ok())
            CupsAccess::Cups().RemoveAllQueues();
        PaneFixture::TearDown();
    }
    std::unique_ptr<IpPickerPane> pane;
};

TEST_F(PaneOnCups, ExistingQueueRefusedNoFileWritten)
{
    ASSERT_TRUE(CupsAccess::Cups().AddQueue(kQueue, ModelPPD("RK410"), kDevice));
    // An agent with no printers: discovery ends with nothing found, and the address comes from
    // typing.
    SnmpAgent agent({});
    DiscoverySettings settings(agent);
    pane = std::make_unique<IpPickerPane>(&host);
    pane->awakeFromNib();
    pane->widget()->show();
    pane->didEnterPane(InstallerDirectionForward);
    QSignalSpy done(pane.get(), &IpPickerPane::discoveryFinished);
    Control<QRadioButton>(*pane, "radioNetworkPrinter")->click();
    ASSERT_TRUE(done.wait(15000));
    QLineEdit* field = Control<QLineEdit>(*pane, "IPAddressText");
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("127.0.0.20"));

    // The refused model comes first, while no RK.txt exists, so its absence shows that the refusal
    // wrote nothing. RK410 with .20 gives the name of the queue; RK460 at the same address gives
    // another name and is let through.
    const struct {
        const char* column;
        bool allowed;
    } cases[] = {{"radioRK410", false}, {"radioRK460", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        Control<QRadioButton>(*pane, c.column)->click();
        AlertCatcher catcher;
        EXPECT_EQ(pane->shouldExitPane(InstallerDirectionForward), c.allowed);
        EXPECT_EQ(RkTextExists(), c.allowed);
        if (c.allowed) {
            EXPECT_TRUE(catcher.alerts.empty());
            EXPECT_EQ(RkText(), "RK460 127.0.0.20");
        } else {
            ASSERT_EQ(catcher.alerts.size(), 1u);
            EXPECT_EQ(catcher.alerts[0].first, "Halvo RK Card Printer IP Configuration");
            EXPECT_EQ(catcher.alerts[0].second,
                      "A Printer with this IP Address is already Installed, Please choose another Ethernet Printer");
        }
    }
}

} // namespace

#pragma GCC diagnostic pop
