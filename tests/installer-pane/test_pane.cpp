// The network-printer pane driven through the installer layer: its states,
// leaving it, the older-driver notice.
#include "IpPicker.h"
#include "IpPickerPane.h"
#include "PaneFixture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <fstream>

using namespace dvtest;

namespace {

// The title expected on alerts about the address or the model; the older-driver notice has one of
// its own.
const char kIpTitle[] = "Halvo RK Card Printer IP Configuration";

// Drives a real pane by clicks and key presses and reads the result from its widgets, the host's
// Next and Previous flags, the alerts and RK.txt. SetUp leaves a pane entered forward; tests that
// need a fresh state for each case call Open again.
class Pane : public PaneFixture {
protected:
    void SetUp() override
    {
        PaneFixture::SetUp();
        Open();
    }
    // A new pane, loaded and entered forward.
    void Open()
    {
        // On a second call the new pane is built before the assignment destroys the old one, so
        // for a moment both exist on the same host.
        pane = std::make_unique<IpPickerPane>(&host);
        pane->awakeFromNib();
        pane->widget()->show();
        pane->didEnterPane(InstallerDirectionForward);
    }
    void TearDown() override
    {
        // The pane was built on host, so it goes before the fixture is torn down.
        pane.reset();
        PaneFixture::TearDown();
    }

    // The controls are looked up by object name at each call, so after Open these helpers reach
    // the new pane's widgets; a pointer kept from before would dangle.
    QRadioButton* Radio(const char* name) { return Control<QRadioButton>(*pane, name); }
    QLineEdit* Field() { return Control<QLineEdit>(*pane, "IPAddressText"); }
    QComboBox* List() { return Control<QComboBox>(*pane, "PrinterIP"); }
    QWidget* Widget(const char* name) { return Control<QWidget>(*pane, name); }
    // Index of the checked model from 0 to 3, as in the tables below: RK410 is 0, RK760 is 3.
    // Gives -1 when none is checked.
    int Column()
    {
        const char* names[] = {"radioRK410", "radioRK460", "radioRK710", "radioRK760"};
        for (int c = 0; c < 4; ++c) {
            if (Radio(names[c])->isChecked())
                return c;
        }
        return -1;
    }

    // Chooses the network row and waits for discovery to end.
    void Discover()
    {
        // The spy is connected before the click, so the signal cannot slip by. A timeout here
        // returns from Discover with a fatal failure recorded, but the calling test goes on.
        QSignalSpy done(pane.get(), &IpPickerPane::discoveryFinished);
        Radio("radioNetworkPrinter")->click();
        ASSERT_TRUE(done.wait(15000));
    }

    // Sends key presses instead of setting the text, so that the field's own handling of each
    // character runs, with its beeps and its effect on the model choice.
    void Type(const QString& text)
    {
        Field()->setFocus();
        QTest::keyClicks(Field(), text);
    }

    std::unique_ptr<IpPickerPane> pane;
};

} // namespace

TEST_F(Pane, StatesFromFreshToLeftForward)
{
    SnmpAgent agent({{"127.0.0.7", 1, std::string("MFG:Halvo;CMD:SKC;MDL:RK460;CLS:PRINTER;DES:x;SERN:1;")}});
    DiscoverySettings settings(agent);
    // SetUp has already entered the pane once. The file is written afterwards and the pane entered
    // again, to show that entering forward removes an RK.txt left from before.
    std::ofstream(home.File("Documents/RK.txt")) << "old";
    pane->didEnterPane(InstallerDirectionForward);

    // fresh
    EXPECT_TRUE(Radio("radioLocalPrinter")->isChecked());
    EXPECT_TRUE(Widget("PrinterIPInfoBox")->isHidden());
    EXPECT_TRUE(Widget("Progress")->isHidden());
    EXPECT_FALSE(Field()->isEnabled());
    EXPECT_TRUE(Field()->isReadOnly());
    EXPECT_FALSE(Widget("radiobtnPrinterModel")->isEnabled());
    EXPECT_EQ(Column(), 0);
    EXPECT_FALSE(RkTextExists());

    // discovering
    QSignalSpy done(pane.get(), &IpPickerPane::discoveryFinished);
    Radio("radioNetworkPrinter")->click();
    // Waited for with the event loop running, as the bar need not be up when click returns.
    QTRY_VERIFY_WITH_TIMEOUT(!Widget("Progress")->isHidden(), 5000);
    EXPECT_FALSE(Widget("PrinterIPInfoBox")->isHidden());
    // While discovery runs, the controls that could start another run or change its result are
    // held, but the address field is already open for typing.
    for (const char* name : {"radiobtnPrinterType", "PrinterIP", "RefreshButton", "radiobtnPrinterModel"})
        EXPECT_FALSE(Widget(name)->isEnabled()) << name;
    EXPECT_FALSE(host.next);
    EXPECT_FALSE(host.previous);
    EXPECT_TRUE(Field()->isEnabled());
    EXPECT_FALSE(Field()->isReadOnly());
    EXPECT_TRUE(Field()->text().isEmpty());

    // manual entry
    ASSERT_TRUE(done.wait(15000));
    // One printer gives two rows, because row 0 stays reserved for manual entry; it is also the
    // row selected at first.
    ASSERT_EQ(List()->count(), 2);
    EXPECT_EQ(List()->itemText(0), "Enter IP Address Manually");
    EXPECT_EQ(List()->itemText(1), "Halvo RK460 @127.0.0.7");
    EXPECT_EQ(List()->currentIndex(), 0);
    EXPECT_TRUE(Widget("Progress")->isHidden());
    for (const char* name : {"radiobtnPrinterType", "PrinterIP", "RefreshButton", "radiobtnPrinterModel"})
        EXPECT_TRUE(Widget(name)->isEnabled()) << name;
    EXPECT_TRUE(host.next);
    EXPECT_TRUE(host.previous);
    EXPECT_TRUE(Field()->isEnabled());
    EXPECT_FALSE(Field()->isReadOnly());
    EXPECT_EQ(Column(), 0);

    // discovered printer
    List()->setCurrentIndex(1);
    EXPECT_EQ(Field()->text(), "127.0.0.7");
    EXPECT_FALSE(Field()->isEnabled());
    EXPECT_TRUE(Field()->isReadOnly());
    EXPECT_FALSE(Widget("radiobtnPrinterModel")->isEnabled());
    EXPECT_EQ(Column(), 1);

    // left forward
    AlertCatcher catcher;
    EXPECT_TRUE(pane->shouldExitPane(InstallerDirectionForward));
    EXPECT_TRUE(catcher.alerts.empty());
    EXPECT_EQ(RkText(), "RK460 127.0.0.7");

    // back, then local chosen
    pane->didEnterPane(InstallerDirectionBackward);
    // Entering backward keeps list and address, unlike entering forward, which starts anew.
    EXPECT_EQ(List()->currentIndex(), 1);
    EXPECT_EQ(Field()->text(), "127.0.0.7");
    Radio("radioLocalPrinter")->click();
    EXPECT_TRUE(Widget("PrinterIPInfoBox")->isHidden());
    // Choosing the local printer takes back the file written on leaving, while the selection in
    // the hidden list remains.
    EXPECT_FALSE(RkTextExists());
    EXPECT_EQ(List()->currentIndex(), 1);
}

TEST_F(Pane, Leaving)
{
    SnmpAgent agent({{"127.0.0.7", 1, std::string("MFG:Halvo;CMD:SKC;MDL:RK460;CLS:PRINTER;DES:x;SERN:1;")},
                     {"127.0.0.15", 1, std::string("MFG:Halvo;CMD:SKC;MDL:HLV RK760;CLS:PRINTER;DES:x;SERN:2;")}});
    DiscoverySettings settings(agent);
    // One way to leave the pane: what is entered, whether leaving is allowed, and what remains in
    // the alert, the file and the field.
    struct Case {
        const char* name;
        bool network;
        const char* typed;
        int column;
        bool allowed;
        const char* informative; // the one alert, or null
        const char* file;        // RK.txt afterwards, or null when there is none
        const char* fieldAfter;
    };
    const Case table[] = {
        {"no address", true, "", 0, false, "Please choose Printer IP or Enter the IP Address to configure", nullptr, ""},
        {"invalid", true, "256.1.1.1", 0, false, "Invalid IP", nullptr, ""},
        {"as typed", true, "010.000.000.001", 0, true, nullptr, "RK410 010.000.000.001", "010.000.000.001"},
        {"found, other model", true, "127.0.0.7", 0, false, "Selected Printer model is RK460", nullptr, "127.0.0.7"},
        {"found, its model", true, "127.0.0.7", 1, true, nullptr, "RK460 127.0.0.7", "127.0.0.7"},
        {"not found, any model", true, "127.0.0.8", 3, true, nullptr, "RK760 127.0.0.8", "127.0.0.8"},
        {"prefix of a listed one", true, "127.0.0.1", 2, true, nullptr, "RK710 127.0.0.1", "127.0.0.1"},
        {"listed one", true, "127.0.0.15", 0, false, "Selected Printer model is RK760", nullptr, "127.0.0.15"},
        {"model and address", true, "192.168.0.20", 2, true, nullptr, "RK710 192.168.0.20", "192.168.0.20"},
        {"local", false, "", 0, true, nullptr, nullptr, ""},
    };
    const char* columns[] = {"radioRK410", "radioRK460", "radioRK710", "radioRK760"};
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        Open();
        if (c.network) {
            Discover();
            Type(QString::fromLatin1(c.typed));
            // Chosen after typing, so that the case's model is the last choice before leaving;
            // discovery ends with column 0.
            Radio(columns[c.column])->click();
        }
        // Counted after the typing, so the difference below covers the leaving alone.
        const int beeps = IpSystem::BeepCount();
        AlertCatcher catcher;
        EXPECT_EQ(pane->shouldExitPane(InstallerDirectionForward), c.allowed);
        if (c.informative) {
            // An ASSERT, because the lines below index the first alert.
            ASSERT_EQ(catcher.alerts.size(), 1u);
            EXPECT_EQ(catcher.alerts[0].first, kIpTitle);
            EXPECT_EQ(catcher.alerts[0].second, c.informative);
            EXPECT_EQ(catcher.buttons[0], 1);
        } else {
            EXPECT_TRUE(catcher.alerts.empty());
        }
        EXPECT_EQ(IpSystem::BeepCount() - beeps, std::string(c.name) == "invalid" ? 1 : 0);
        // Refused cases leave no file, and neither does the local choice, although it is allowed.
        EXPECT_EQ(RkTextExists(), c.file != nullptr);
        if (c.file) {
            EXPECT_EQ(RkText(), c.file);
        }
        EXPECT_EQ(Field()->text().toStdString(), c.fieldAfter);
        // Pane and file both go before the next case, so a file seen there was written by that
        // case.
        pane.reset();
        remove(home.File("Documents/RK.txt").c_str());
    }
}

TEST_F(Pane, LeavingBackwardChecksNothing)
{
    SnmpAgent agent({});
    DiscoverySettings settings(agent);
    Discover();
    // Forward, this would be refused as an invalid address.
    Type("256");
    // Written after the pane was entered, since entering forward would remove it.
    std::ofstream(home.File("Documents/RK.txt")) << "kept";
    // A driver folder without a Version file brings up the older-driver notice when leaving
    // forward; here it must stay silent.
    mkdir(driver.File("Halvo_Dorvel_Printer_Driver").c_str(), 0700);

    AlertCatcher catcher;
    EXPECT_TRUE(pane->shouldExitPane(InstallerDirectionBackward));
    EXPECT_TRUE(catcher.alerts.empty());
    EXPECT_EQ(RkText(), "kept");
    EXPECT_EQ(Field()->text(), "256");
}

TEST_F(Pane, OlderDriverNoticeOnlyInforms)
{
    SnmpAgent agent({});
    DiscoverySettings settings(agent);
    // One state of the driver folder, with the printer choice, and whether the notice is due.
    struct Case {
        const char* name;
        bool network;
        bool folder;
        const char* version; // null: no Version file
        bool notice;
    };
    // The folder decides first: without it there is no notice. With it, a Version that differs or
    // is absent counts as an older driver. The first case ends in a line break and the last does
    // not, and both must match.
    const Case table[] = {
        {"this version", false, true, "00.00.03\n", false},
        {"another version", false, true, "00.00.02", true},
        {"no Version file", false, true, nullptr, true},
        {"no driver folder", false, false, nullptr, false},
        {"network printer, another version", true, true, "00.00.01", true},
        {"network printer, this version", true, true, "00.00.03", false},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        // A new root for each case, so no Version file is carried over. The folder name is set
        // even when the folder is not created, which is the state of the "no driver folder" case.
        TempDir root("dvdriver.");
        const std::string folder = root.File("Halvo_Dorvel_Printer_Driver");
        IpSystem::SetVersionFolder(QString::fromStdString(folder));
        if (c.folder) {
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        }
        if (c.version)
            std::ofstream(folder + "/Version") << c.version;
        Open();
        if (c.network) {
            Discover();
            Type(QStringLiteral("10.0.0.5"));
        }
        AlertCatcher catcher;
        // Expected in all cases: the notice informs and does not hold the user back.
        EXPECT_TRUE(pane->shouldExitPane(InstallerDirectionForward));
        ASSERT_EQ(catcher.alerts.size(), c.notice ? 1u : 0u);
        if (c.notice) {
            EXPECT_EQ(catcher.alerts[0].first, "Previous version found!");
            EXPECT_EQ(catcher.alerts[0].second,
                      "Previous version of Halvo RK Printer Mac Driver has been found in this machine.\n"
                      "This installation will uninstall the previous version and install the new version.");
        }
        if (c.network) {
            // No model was clicked, so the file carries the first column, RK410.
            EXPECT_EQ(RkText(), "RK410 10.0.0.5");
        } else {
            EXPECT_FALSE(RkTextExists());
        }
        remove(home.File("Documents/RK.txt").c_str());
    }
}

// Refresh empties the address field and holds the user (Next, Previous, the
// printer type) until the new discovery has ended. Its first steps are in
// the log before discovery's own. Each test runs in a process of its own
// under ctest, so the log is this test's.
TEST_F(Pane, RefreshClearsAndHoldsUntilDiscoveryEnds)
{
    SnmpAgent agent({{"127.0.0.7", 1, std::string("MFG:Halvo;CMD:SKC;MDL:RK460;CLS:PRINTER;DES:x;SERN:1;")}});
    DiscoverySettings settings(agent);
    Discover();
    Type(QStringLiteral("10.0.0.9"));
    ASSERT_EQ(Field()->text(), "10.0.0.9");

    QSignalSpy done(pane.get(), &IpPickerPane::discoveryFinished);
    Control<QAbstractButton>(*pane, "RefreshButton")->click();
    // Checked straight after the click, without letting the event loop run, so the pane must have
    // cleared the field and held the controls within the click itself.
    EXPECT_TRUE(Field()->text().isEmpty());
    EXPECT_FALSE(host.next);
    EXPECT_FALSE(host.previous);
    for (const char* name : {"radiobtnPrinterType", "PrinterIP", "RefreshButton", "radiobtnPrinterModel"})
        EXPECT_FALSE(Widget(name)->isEnabled()) << name;

    ASSERT_TRUE(done.wait(15000));
    EXPECT_TRUE(host.next);
    EXPECT_TRUE(host.previous);
    EXPECT_TRUE(Widget("radiobtnPrinterType")->isEnabled());
    ASSERT_EQ(List()->count(), 2);
    EXPECT_EQ(List()->itemText(1), "Halvo RK460 @127.0.0.7");

    const std::string log = ReadFile(home.File("Documents/DvInstall.log"));
    // The first discovery has logged the same steps already. Starting at the Refresh record keeps
    // its lines out of the search.
    size_t at = log.find("\tRefreshButtonClicked\n");
    ASSERT_NE(at, std::string::npos) << log;
    for (const char* line : {"GetPrinterIPThread", "GetPrinterIP", "didSelectIP Event Called", "GetHalvoDorvelPrinters",
                             "Returning to UI**", "Total Printer Count is 2"}) {
        // Each search begins at the line found before, which enforces the order. A missing line
        // leaves the position where it was, so the lines after it are still checked.
        const size_t next = log.find(std::string("\t") + line + "\n", at);
        EXPECT_NE(next, std::string::npos) << line << " after the previous line\n" << log;
        if (next != std::string::npos)
            at = next;
    }
}

TEST_F(Pane, AddressFieldRefusesLettersAndA16thCharacterWithABeep)
{
    SnmpAgent agent({});
    DiscoverySettings settings(agent);
    Discover();
    struct Case {
        const char* typed;
        const char* kept;
        int beeps;
    };
    // A refused character is dropped and costs one beep, and typing goes on after it: "1-2 3"
    // loses the hyphen and the space, leaving "123" and two beeps. An address of exactly 15
    // characters still fits; the 16th digit does not.
    const Case table[] = {
        {"10.0.a0.1", "10.0.0.1", 1},
        {"1234567890123456", "123456789012345", 1},
        {"192.168.000.120", "192.168.000.120", 0},
        {"1-2 3", "123", 2},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.typed);
        Field()->clear();
        // Taken after the clear and before the typing, so that the difference belongs to this
        // case.
        const int beeps = IpSystem::BeepCount();
        Type(QString::fromLatin1(c.typed));
        EXPECT_EQ(Field()->text().toStdString(), c.kept);
        EXPECT_EQ(IpSystem::BeepCount() - beeps, c.beeps);
    }
}

TEST_F(Pane, TypingEnablesTheModelChoice)
{
    SnmpAgent agent({});
    DiscoverySettings settings(agent);
    Discover();
    // Manual entry has left the choice enabled, so it is switched off by hand; otherwise the check
    // would pass without the typing having done anything.
    Widget("radiobtnPrinterModel")->setEnabled(false);
    Type("1");
    EXPECT_TRUE(Widget("radiobtnPrinterModel")->isEnabled());
}

// Hosts that keep discovery busy for seconds: the pane still goes, or is
// left, within a second.
TEST_F(Pane, GoesAwayWhileDiscoveryRunsWithinASecond)
{
    // 300 answers 0.05 s apart go on for about 15 s, far beyond the second allowed below.
    Agent chatty{"127.0.0.10", 300, std::nullopt};
    chatty.probeSpacing = 0.05;
    SnmpAgent agent({chatty, {"127.0.0.11", 1, std::nullopt}, {"127.0.0.12", 1, std::nullopt}});
    // Real seconds: the run must still be going when the pane goes.
    DiscoverySettings settings(agent, "127.0.0.1", 1000);
    // Raises the run's own bound out of the way, so a quick end can come only from the pane's
    // going and not from the run timing out.
    EnvOverride bound("DV_SNMP_DISCOVERY_TIMEOUT", "60");
    for (const bool leave : {false, true}) {
        SCOPED_TRACE(leave ? "left backward, then closed" : "closed");
        Open();
        Radio("radioNetworkPrinter")->click();
        // Lets the event loop run so that discovery is under way before the pane is left or
        // closed.
        QTest::qWait(300);
        const auto start = std::chrono::steady_clock::now();
        if (leave) {
            EXPECT_TRUE(pane->shouldExitPane(InstallerDirectionBackward));
            EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
        }
        pane.reset();
        // Delivers what the run may still have queued for the pane, now that the pane is gone. The
        // clock is not restarted after leaving, so leaving and closing together must fit in one
        // second.
        QCoreApplication::processEvents();
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
    }
}

// Hosts that would hold discovery for seconds: a new one answering the
// probe every 0.4 s of the run for 16 s, each stretching the probe's wait;
// two answering both requests again and again from two processes each. The
// pane holds Next, Previous and Refresh only until the run's bound (4 s of
// the run, here of half a second each).
TEST_F(Pane, BusyHostsHoldTheControlsOnlyUntilTheBound)
{
    const double unit = 0.5;
    std::vector<Agent> stream;
    for (int i = 0; i < 40; ++i) {
        stream.push_back({"127.0.0." + std::to_string(30 + i), 1, std::nullopt});
        // Times are given in units of the run and turned into real seconds: the last host, i = 39,
        // answers after 0.4 * 39 = 15.6 units, or 7.8 s.
        stream.back().probeDelay = 0.4 * i * unit;
    }
    std::vector<Agent> flooding;
    for (const char* address : {"127.0.0.20", "127.0.0.21"}) {
        flooding.push_back({address, 1, std::string("MFG:Halvo;CMD:SKC;MDL:RK999;")});
        // The flood lasts 8 units, 4 s here, twice the bound of 4 units, so it cannot end the run
        // by drying up.
        flooding.back().flood = {2, 8 * unit, 5000000}; // real seconds; ends with the stand-in
    }
    const std::pair<const char*, std::vector<Agent>> table[] = {
        {"a new host every 0.4 s", stream},
        {"two hosts flooding", flooding},
    };
    for (const auto& [name, agents] : table) {
        SCOPED_TRACE(name);
        Open();
        SnmpAgent agent(agents);
        DiscoverySettings settings(agent, "127.0.0.1", static_cast<int>(unit * 1000));
        QSignalSpy done(pane.get(), &IpPickerPane::discoveryFinished);
        const auto start = std::chrono::steady_clock::now();
        Radio("radioNetworkPrinter")->click();
        ASSERT_TRUE(done.wait(15000));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The bound is 4 units, 2 s here. The limit of 5.5 units, 2.75 s, leaves 0.75 s for
        // starting and for handing the result back.
        EXPECT_LT(seconds, 5.5 * unit);
        EXPECT_TRUE(host.next);
        EXPECT_TRUE(host.previous);
        EXPECT_TRUE(Widget("RefreshButton")->isEnabled());
    }
}

// Leaving the pane while discovery runs ends the run there and then: it has
// ended when the pane is left, and nothing more goes out. The pane, still
// there, gets its controls back.
TEST_F(Pane, LeavingStopsTheRun)
{
    SnmpAgent agent({{"127.0.0.11", 1, std::nullopt}, {"127.0.0.12", 1, std::nullopt}});
    // Real seconds: the probe's wait ends 1 s after the answers, then both
    // hosts would be asked.
    DiscoverySettings settings(agent, "127.0.0.1", 1000);
    EnvOverride bound("DV_SNMP_DISCOVERY_TIMEOUT", "60");
    QSignalSpy done(pane.get(), &IpPickerPane::discoveryFinished);
    Radio("radioNetworkPrinter")->click();
    QTest::qWait(300);
    EXPECT_TRUE(pane->shouldExitPane(InstallerDirectionBackward));
    // Read as soon as the call returns, with no event loop in between: the run's closing record
    // must be there already, so leaving has to wait for the run to end.
    const std::string log = ReadFile(home.File("Documents/DvInstall.log"));
    EXPECT_NE(log.find("\tReturning to UI**\n"), std::string::npos) << log;
    // Counted at the leaving: a loaded machine may have been slow to get there.
    const size_t asked = agent.ReceivedAt("127.0.0.11").size() + agent.ReceivedAt("127.0.0.12").size();

    // wait counts emissions from now on, so the signal must arrive through the event loop after
    // the pane was left; it is what gives the controls back.
    EXPECT_TRUE(done.wait(2000));
    // Longer than the 1 s after which the two hosts would have been asked, so a run that was still
    // alive would show in the count.
    QTest::qWait(1500);
    EXPECT_EQ(agent.ReceivedAt("127.0.0.11").size() + agent.ReceivedAt("127.0.0.12").size(), asked);
    EXPECT_TRUE(host.next);
    EXPECT_TRUE(host.previous);
}

TEST_F(Pane, TitleFromTheStringsTable)
{
    EXPECT_EQ(pane->title(), "Printer Connection");
    // A key missing from the table comes back as its own text, so a gap shows up as the key and
    // not as an empty string.
    EXPECT_EQ(IpLocalizedString(QStringLiteral("NoSuchKey")), "NoSuchKey");
}
