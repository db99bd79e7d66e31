// The properties window built for real, offscreen: on a printer that does not
// answer, on the printer stand-in, its slots and its connections, the tab
// switch and the help menu.
#include <QAction>
#include <QMenu>
#include <QMetaMethod>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "DvOfflineText.h"
#include "DvPPDHelper.h"
#include "FakeUsb.h"
#include "PrinterContext.h"
#include "PropertiesWindowTest.h"
#include "StandInPrinter.h"
#include "ToolsDlg.h"
#include "ui_DvPrinterProperties.h" // generated for this program

using namespace dvtest;

namespace {

// ---- slots --------------------------------------------------------------------

TEST(PropertiesSlots, MetaObjectOrder)
{
    // The position in this list is part of the check: entry i must be the i-th slot that moc
    // recorded, so moving, renaming or adding a slot in the header means changing the same place
    // here.
    const char* const expected[] = {
        "ShowHelp(QAction*)", "tabSelected()", "CancelBtnClicked()", "OkBtnClicked()",
        "DisabledMagEncoding(int)", "EnableKWidget(bool)", "EnableYMCWidget(bool)", "SetColor(int)",
        "SetBrightness(int)", "SetContrast(int)", "SetPreheat(int)", "SaveSettings(bool)", "SaveSettings()",
        "SetDefaultValues()", "EnableApplyBtn()", "DualSideSettingsChanged()",
        "PrintFrontImgOnBackSideSettingsChanged()", "RotateSettingsChanged()", "OrientationSettingsChanged()",
        "RibbonCombinationChanged()", "TestPrintClicked()", "SetCardSettingDefault()", "SetEncodingDefault()",
        "ExtractKPanelClicked()", "ExtractOverlayClicked()", "EnableDisableButtons()", "ExtractLClicked()",
        "RadioBtnFilterClicked(bool)", "UpdateStatusEvent()", "GetPrinterStatus()", "SavePrinterLog()",
        "MediaInfoClicked()", "MonoChromeOptionChanged(bool)", "ExtractSrClicked()", "ExtractPpanelClicked()",
        "SetKIntensity(int)", "SetKThreshold(int)", "SetKContrast(int)", "SetKPreheat(int)", "SetKBrightness(int)",
        "SetKDefaultValues()", "MonoConversionChanged(QString)", "EnableOvWidget(bool)",
        "EnableHalfPanelWidget(bool)", "ToolsClicked()", "ShowHalfPanelOptions()", "ChangeMonoConversionOption()",
        "ShowFrontBackKOptimization(int)", "MagTypeChanged(int)", "GetCustomMagEncodingSettings()",
        "Track1TypeChanged(int)", "Track2TypeChanged(int)", "Track3TypeChanged(int)", "ChangeMonoOptions()",
        "SetDefaultMonoOption()", "SetDefaultIntensity()", "RestoreCardSettingsClicked()", "CheckJobStatus()",
    };
    const QMetaObject& mo = DvPrinterProperties::staticMetaObject;
    std::vector<std::string> found;
    // Starting at methodOffset leaves out what the base classes declare, and the type filter then
    // drops the signals and other invokable methods of the class itself.
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
        if (mo.method(i).methodType() == QMetaMethod::Slot)
            found.push_back(mo.method(i).methodSignature().toStdString());
    // This has to stop the test rather than just record a failure, because the loop below indexes
    // expected by the size of found and would read past its 58 entries if the class had more
    // slots.
    ASSERT_EQ(found.size(), 58u);
    for (size_t i = 0; i < found.size(); ++i)
        EXPECT_EQ(found[i], expected[i]) << "slot " << i;
}

// ---- offline ------------------------------------------------------------------

class OfflineWindow : public WindowTest {
protected:
    // A PPD is on offer although the link is dead, so the later check that nothing was fetched
    // shows that the window did not ask for it, not that there was none to get.
    void SetUp() override { m_cups.ppdSource = ModelPPD("RK710"); }
    PrinterLinks m_links; // no device URI: nothing answers
};

TEST_F(OfflineWindow, MessageAboutOnlyNoPPD)
{
    PropertiesView* w = Open("RK710-B");
    ASSERT_EQ(m_openBoxes.size(), 1u);
    const SeenBox& box = m_openBoxes[0];
    EXPECT_EQ(box.title, "Halvo RK Card Printer Properties");
    EXPECT_EQ(box.text, "The printer is offline. Check the network / USB cable connection to the printer, that is "
                        "powered on, and that it is online");
    EXPECT_EQ(box.icon, QMessageBox::Information);
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(box.parent, nullptr);
    EXPECT_TRUE(box.windowIcon);
    for (Qt::WindowType flag : {Qt::Dialog, Qt::MSWindowsFixedSizeDialogHint, Qt::WindowTitleHint,
                                Qt::WindowSystemMenuHint, Qt::CustomizeWindowHint})
        EXPECT_TRUE(box.flags.testFlag(flag)) << std::hex << flag;

    EXPECT_TRUE(w->m_bOffline);
    // Offline, the other pages are taken out of the tab widget rather than disabled, so index 0 is
    // now the About page. Code that addresses pages by a fixed index cannot rely on the online
    // numbering here.
    ASSERT_EQ(w->Form().tabWidget->count(), 1);
    EXPECT_EQ(w->Form().tabWidget->widget(0), w->Form().AboutTabs);
    EXPECT_FALSE(w->Form().btnApply->isEnabled());
    EXPECT_TRUE(w->Form().imgHalvoLogo->isHidden());
    EXPECT_EQ(w->windowTitle(), "RK710-B Printer Properties");
    // Equal minimum, maximum and current sizes are what makes the window impossible to resize.
    EXPECT_EQ(w->minimumSize(), w->size());
    EXPECT_EQ(w->maximumSize(), w->size());
    EXPECT_TRUE(m_cups.fetched.empty());
    // Neither a protocol object nor a status timer exists in this state, so code reached from an
    // offline window has to cope with both pointers being null.
    EXPECT_EQ(w->m_pSKCProtocol, nullptr);
    EXPECT_EQ(w->m_pStatusTimer, nullptr);
    EXPECT_EQ(g_CurrentToolsTab, -1);
    EXPECT_EQ(strPrinterName, "RK710-B");
    EXPECT_EQ(GetPrinterName(), "RK710-B");
    // The PPD path is derived from the queue name alone, so it is filled in even though no PPD was
    // fetched.
    EXPECT_EQ(GetPPDFileName(), DvPaths::CupsPPDDir() + "RK710-B.ppd");
}

// A USB printer that is there but may not be opened: the message names the
// cause the link found, not the cable.
class UsbOfflineWindow : public WindowTest {
protected:
    // The USB host and the URI lookup are defaults shared by the whole process, and both must be
    // in place before Open, since the window tries its link while it is being built. The lookup
    // ignores the queue name and gives the same URI for any queue.
    void SetUp() override
    {
        m_cups.ppdSource = ModelPPD("RK710");
        DvUsb::SetDefaultHost(&m_host);
        DeviceCommunication::SetDeviceURILookup(
            [](const std::string&) { return std::string("usb://Maker/RK710?serial=S1"); });
    }
    // The base teardown runs while the fake host is still installed. After it the defaults are set
    // back, because m_host dies with the fixture and the shared pointer would otherwise dangle
    // into the next test.
    void TearDown() override
    {
        WindowTest::TearDown();
        DeviceCommunication::SetDeviceURILookup(nullptr);
        DvUsb::SetDefaultHost(nullptr);
    }
    FakeUsbHost m_host;
};

TEST_F(UsbOfflineWindow, AccessDeniedSaysSoAndWhereToLook)
{
    // The serial has to be the one in the URI of SetUp, S1. With another one the printer would
    // count as absent and the test would no longer reach the refused access.
    auto printer = m_host.Add("S1");
    printer->controlResult = DvUsb::kNoAccess;
    printer->systemSerial = "S1";
    PropertiesView* w = Open("RK710-B");
    ASSERT_EQ(m_openBoxes.size(), 1u);
    const QString text = m_openBoxes[0].text;
    EXPECT_EQ(text, QString::fromLatin1(OfflineText(LinkOpenFailure::kNoAccess)));
    // The first check compares with the shared text table. These two pin the wording itself, so a
    // table entry that sent the user to the cable would fail even though window and table agree.
    EXPECT_TRUE(text.contains("\"USB access\""));
    EXPECT_FALSE(text.contains("cable"));
    EXPECT_TRUE(w->m_bOffline);
}

// A window is opened per button because the click destroys it. After RunLoop both w and b are
// dangling, and m_window, which turns null by itself, is the one pointer that may still be asked.
TEST_F(OfflineWindow, OkAndCancelEndTheLoopWithZero)
{
    for (const char* button : {"btnOK", "btnCancel"}) {
        SCOPED_TRACE(button);
        PropertiesView* w = Open();
        w->show();
        QPushButton* b = w->findChild<QPushButton*>(button);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(RunLoop([b] { b->click(); }), 0);
        // Closed windows delete themselves.
        EXPECT_TRUE(m_window.isNull());
    }
}

// Closing through the window itself takes another path than the two buttons, yet it must give the
// same exit value and free the window as well.
TEST_F(OfflineWindow, WindowCloseControlEndsTheLoopWithZero)
{
    PropertiesView* w = Open();
    w->show();
    EXPECT_EQ(RunLoop([w] { w->close(); }), 0);
    EXPECT_TRUE(m_window.isNull());
}

// ---- help -----------------------------------------------------------------------

// A recording "xdg-open" first on PATH: each start appends its arguments,
// one line each, then "--".
class HelpTest : public OfflineWindow {
protected:
    void SetUp() override
    {
        OfflineWindow::SetUp();
        m_savedPath = getenv("PATH") ? getenv("PATH") : "";
        const std::string script = m_bin.File("xdg-open");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before it is made executable and run. The script writes its "--" line after
        // the arguments, which lets a reader tell a finished record from one still being written.
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << m_bin.File("calls")
                              << "'; done\nprintf -- '--\\n' >> '" << m_bin.File("calls") << "'\n";
        chmod(script.c_str(), 0755);
        // The folder goes in front of the old PATH instead of replacing it: the recorder wins over
        // an installed opener, while other programs are still found.
        setenv("PATH", (m_bin.Path() + ":" + m_savedPath).c_str(), 1);
        setenv("DV_HELP_SITE", "https://help.test.example/", 1);
    }
    void TearDown() override
    {
        setenv("PATH", m_savedPath.c_str(), 1);
        unsetenv("DV_HELP_SITE");
        OfflineWindow::TearDown();
    }
    // Arguments of the finished starts; waits (bounded) for `count` of them.
    std::vector<std::vector<std::string>> Calls(size_t count)
    {
        std::vector<std::vector<std::string>> calls;
        // Up to 500 passes with 10 ms between them give the started processes about five seconds.
        // The whole file is parsed afresh in each pass, so calls is cleared first and no record is
        // counted twice.
        for (int i = 0; i < 500; ++i) {
            calls.clear();
            std::vector<std::string> current;
            const std::string text = ReadFile(m_bin.File("calls"));
            size_t at = 0, end;
            // Only text up to a newline is taken, so a line caught half written waits for the next
            // pass. For example "a", "b", "--" on three lines gives one call with the arguments a
            // and b, while "a", "b" without the marker gives none yet.
            while ((end = text.find('\n', at)) != std::string::npos) {
                const std::string line = text.substr(at, end - at);
                at = end + 1;
                if (line == "--") {
                    calls.push_back(current);
                    current.clear();
                } else {
                    current.push_back(line);
                }
            }
            if (calls.size() >= count)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // After the timeout this returns what there is, possibly fewer than count, so callers must
        // check the size before they index the result.
        return calls;
    }
    static QAction* Action(PropertiesView* w, const char* name)
    {
        QMenu* menu = w->Form().toolButton->menu();
        // The empty list stands in for a missing menu, so a window without one gives nullptr here
        // just as an unknown name does.
        for (QAction* a : menu ? menu->actions() : QList<QAction*>())
            if (a->objectName() == name)
                return a;
        return nullptr;
    }
    TempDir m_bin{"dvhelpbin."};
    std::string m_savedPath;
};

TEST_F(HelpTest, MenuOfFourActionsOnTheToolButton)
{
    PropertiesView* w = Open();
    QToolButton* button = w->Form().toolButton;
    EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup);
    ASSERT_NE(button->menu(), nullptr);
    // The menu belongs to the button and the actions to the window, so both go away with the
    // window and need no cleanup of their own.
    EXPECT_EQ(button->menu()->parent(), button);
    QStringList texts, names;
    for (QAction* a : button->menu()->actions()) {
        texts << a->text();
        names << a->objectName();
        EXPECT_EQ(a->parent(), w);
    }
    EXPECT_EQ(texts, QStringList({"Product Manuals", "Driver Support", "Technical Support", "Request a Repair"}));
    EXPECT_EQ(names, QStringList({"Product", "Driver", "Technical", "Repair"}));
}

TEST_F(HelpTest, ActionsStartTheOpenerWithTheirTarget)
{
    struct Case {
        const char* queue;
        const char* action;
        std::string target; // empty: nothing is started
    };
    const std::string driverHelp = DvPaths::DriverDir() + "help/Dorvel_Driver_Help.pdf";
    // The Product page follows from digits found in the queue name: "rk-7100" contains 710 and
    // leads to rk710-info, "760and460" leads to the 460 page although 760 comes first, and "Q1"
    // has no model and starts nothing. The other three actions do not depend on the name, and the
    // queue with shell characters shows that none of it reaches the command.
    const Case cases[] = {
        {"RK710-B", "Product", "https://help.test.example/rk710-info"},
        {"Q1", "Product", ""},
        {"RK410x760", "Product", "https://help.test.example/rk410-info"},
        {"760and460", "Product", "https://help.test.example/rk460-info"},
        {"rk-7100", "Product", "https://help.test.example/rk710-info"},
        {"Q1", "Driver", driverHelp},
        {"Q1", "Technical", "https://help.test.example/support-contacts"},
        {"Q1", "Repair", "https://help.test.example/repair"},
        {"Q1; touch x", "Repair", "https://help.test.example/repair"},
    };
    // The record file is not emptied between the cases, so this is a running total: the first case
    // brings it to 2, the second, which has no target, to 3, and the third to 5.
    size_t started = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.queue) + " " + c.action);
        PropertiesView* w = Open(c.queue);
        QAction* action = Action(w, c.action);
        ASSERT_NE(action, nullptr);
        action->trigger();
        // A start that did not happen is seen after the next one.
        Action(w, "Repair")->trigger();
        started += c.target.empty() ? 1 : 2;
        const auto calls = Calls(started);
        ASSERT_EQ(calls.size(), started);
        // With a target the last two records are the target and then the Repair page, hence
        // started - 2. Without one the last record must be the Repair page; an unexpected start
        // would have taken its place or shifted it.
        if (!c.target.empty())
            EXPECT_EQ(calls[started - 2], std::vector<std::string>{c.target});
        else
            EXPECT_EQ(calls[started - 1], std::vector<std::string>{"https://help.test.example/repair"});
        // The window was not shown or closed, so nothing else deletes it before the next case
        // opens its own.
        delete m_window.data();
    }
}

TEST_F(HelpTest, AnUnknownActionStartsNothing)
{
    PropertiesView* w = Open();
    QAction other("Other", w);
    // The name differs from the real "Product" just in its first letter, so this pins that actions
    // are matched by exact object name, case included. The null action below must be ignored as
    // well.
    other.setObjectName("product");
    w->ShowHelp(&other);
    w->ShowHelp(nullptr);
    // A start that must not happen cannot be waited for. This valid one follows the two calls, and
    // finding it as the first record shows that they started nothing.
    Action(w, "Technical")->trigger();
    const auto calls = Calls(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::vector<std::string>{"https://help.test.example/support-contacts"});
}

TEST_F(HelpTest, OpenerMissingOnlyLogs)
{
    // The PATH of the fixture is replaced entirely, so neither the recorder nor an installed
    // opener can be found. TearDown puts the saved value back.
    setenv("PATH", "/nonexistent", 1);
    PropertiesView* w = Open();
    Action(w, "Driver")->trigger();
    EXPECT_FALSE(m_window.isNull());
}

TEST_F(HelpTest, LauncherScriptTakesTheTargetAsItsArgument)
{
    // The launcher gets a temporary folder of its own, so the count of its entries below sees what
    // this test created and nothing from other programs.
    TempDir tmp("dvhelptmp.");
    DvPaths::SetTmpDir(tmp.Path());
    PropertiesView* w = Open();
    // The target carries a command substitution and a space. A shell that expanded it would run
    // touch, and one that split it would hand over two arguments; the single recorded argument at
    // the end rules out both.
    const QString target = "/x/$(touch injected)/a b.pdf";
    ASSERT_TRUE(w->WriteLauncherScript(target));
    const std::vector<std::string> folders = tmp.Files();
    ASSERT_EQ(folders.size(), 1u);
    struct stat st;
    ASSERT_EQ(stat(tmp.File(folders[0]).c_str(), &st), 0);
    // The mask strips the file type bits from st_mode. What is left must be access for the owner
    // alone, since a script in this folder is about to be run.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const std::string script = ReadFile(tmp.File(folders[0] + "/LaunchHelp.sh"));
    // The target must not appear in the script text at all: it is passed as an argument, so the
    // shell does not parse it as code.
    EXPECT_EQ(script.find("touch"), std::string::npos);
    // LaunchHelp takes no target and runs what WriteLauncherScript prepared, so the two calls must
    // come in this order.
    ASSERT_TRUE(w->LaunchHelp());
    const auto calls = Calls(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::vector<std::string>{target.toStdString()});
    EXPECT_EQ(w->ExtractFileFromQtResource(), QString()); // no help document among the resources
    delete m_window.data();
    std::filesystem::remove_all(tmp.File(folders[0]));
    DvPaths::SetTmpDir("/tmp");
}

// ---- online -----------------------------------------------------------------------

class OnlineWindow : public WindowTest {
protected:
    void SetUp() override
    {
        m_cups.ppdSource = ModelPPD("RK710");
        m_links.reset(new PrinterLinks(FullPrinterScript()));
        ASSERT_TRUE(m_links->Started());
    }
    // The base teardown comes first, so that a window still open, with its running status timer,
    // does not outlive the printer it talks to.
    void TearDown() override
    {
        WindowTest::TearDown();
        m_links.reset();
    }
    std::unique_ptr<PrinterLinks> m_links;
};

TEST_F(OnlineWindow, ReadsThePrinterAndThePPDAndClosesTheLink)
{
    PropertiesView* w = Open("RK710-B");
    EXPECT_TRUE(m_openBoxes.empty());
    EXPECT_FALSE(w->m_bOffline);
    // The protocol object is null here too, although the printer answered: the constructor closes
    // its link once it has read. Null therefore does not mean offline; m_bOffline does.
    EXPECT_EQ(w->m_pSKCProtocol, nullptr);
    EXPECT_TRUE(m_links->AllClosed());
    EXPECT_EQ(m_links->Connections(), 1);

    // The reads of the configuration, the intensities and the counters close
    // the record of the one link of the constructor.
    std::vector<PrinterPeer::Frame> frames = m_links->Peer().Frames();
    // The guard must end the test, as n is unsigned and n - 3 would wrap to a huge index with
    // fewer than three frames.
    ASSERT_GE(frames.size(), 3u);
    const size_t n = frames.size();
    EXPECT_EQ(frames[n - 3].command, SKC_GET_CONFIGURATION);
    EXPECT_EQ(frames[n - 2].command, SKC_GET_CONFIGURATION);
    EXPECT_EQ(frames[n - 1].command, SKC_GET_STATUS);
    EXPECT_EQ(frames[n - 1].sub, SKC_STATUS_COUNTERS);

    // The fixture's user power adjustments.
    EXPECT_EQ(w->m_nYIntensityValue, 1);
    EXPECT_EQ(w->m_nMIntensityValue, 2);
    EXPECT_EQ(w->m_nCIntensityValue, 3);
    EXPECT_EQ(w->m_nKFrontIntensityValue, 4);
    EXPECT_EQ(w->m_nKBackIntensityValue, 5);
    EXPECT_EQ(w->m_nKDyeIntensityValue, 6);
    EXPECT_EQ(w->m_nOverlayIntensityValue, 7);
    EXPECT_EQ(w->m_nXIntensityValue, -50); // -60 in the answer, below its minimum
    EXPECT_EQ(w->m_nCleaningCardCount, 900);

    // Both records are what the settings reader makes of the PPD.
    __CardSetup expected;
    DvPPDHelper(ModelPPD("RK710")).GetCardSetupValues(expected);
    // The comparison covers the whole record byte by byte, so it needs no change when a member is
    // added to it.
    EXPECT_EQ(std::memcmp(&w->m_cardSetup, &expected, sizeof expected), 0);
    EXPECT_EQ(std::memcmp(&w->m_workingCardSetup, &expected, sizeof expected), 0);
    EXPECT_EQ(m_cups.fetched, std::vector<std::string>{"RK710-B"});
    EXPECT_TRUE(m_cups.LeftOver().empty());
    EXPECT_EQ(w->m_strPPDFileName, QString::fromStdString(DvPaths::CupsPPDDir() + "RK710-B.ppd"));
    EXPECT_EQ(w->m_PPDChoiceLines[PPD_RibbonCombination].size(), 48);

    EXPECT_EQ(w->windowTitle(), "RK710-B Printer Properties");
    EXPECT_FALSE(w->windowIcon().isNull());
    EXPECT_TRUE(w->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::CustomizeWindowHint));
    ASSERT_EQ(w->Form().cmboImageSize->count(), 1);
    EXPECT_EQ(w->Form().cmboImageSize->itemText(0), "Default size (1006 * 640 Pixels)");
    EXPECT_EQ(w->Form().tabWidget->count(), 5);
    EXPECT_EQ(w->Form().tabWidget->currentIndex(), 0);
    EXPECT_EQ(w->Form().TracktabWidget->currentIndex(), 0);
    EXPECT_EQ(w->Form().OptimzationsTab->currentIndex(), 0);
    EXPECT_TRUE(w->Form().radioKOptimize->isChecked());
    // The window has not been shown yet, and isVisible would be false for every child. isHidden
    // tells whether the widget itself was hidden, which is what matters here.
    EXPECT_TRUE(w->Form().btnApply->isHidden());
    EXPECT_TRUE(w->Form().btnFrontPextract->isHidden());
    EXPECT_TRUE(w->Form().btnBackPextract->isHidden());
    EXPECT_EQ(w->Form().btnFrontOv->height(), 32);
    EXPECT_EQ(w->minimumSize(), w->size());
    EXPECT_EQ(w->maximumSize(), w->size());
    // Placed when it is shown, on the screen it shows on, not here.
    EXPECT_FALSE(w->testAttribute(Qt::WA_Moved));
    ASSERT_NE(w->m_pStatusTimer, nullptr);
    EXPECT_TRUE(w->m_pStatusTimer->isActive());
    EXPECT_EQ(w->m_pStatusTimer->interval(), 3000);
    // As a child of the window the timer stops and dies with it, so it cannot fire into a deleted
    // window.
    EXPECT_EQ(w->m_pStatusTimer->parent(), w);
    EXPECT_EQ(w->m_nCardSourceIndexAtOpen, w->Form().cmboCardSource->currentIndex());
    EXPECT_EQ(w->jobTimer, nullptr);
    EXPECT_FALSE(w->IsBusy());
}

// The reads at open, frame by frame: the Device Info fill (capabilities,
// identity, configuration, security state from the bare response header,
// media status, general status), then the configuration, the intensities and
// the counters, all on the constructor's one link. A printer that answers
// with junk gets the same reads: none of their results stops the next.
TEST_F(OnlineWindow, OpeningSendsItsReadsInOrderOnOneLink)
{
    // The third figure of a row is the answer size that goes with the request. It is the same for
    // the reads here except the security state, which asks for no more than a response header.
    const uint32_t answer = 65536;
    const std::vector<Shape> expected = {
        {SKC_GET_CAPABILITIES, 0, answer, 0},
        {SKC_GET_PRINTER_ID, 0, answer, 0},
        {SKC_GET_CONFIGURATION, 0, answer, 0},
        {SKC_GET_STATUS, SKC_STATUS_RESPONSE_HEADER, SKC_RESPONSE_HEADER_SIZE, 0},
        {SKC_GET_STATUS, SKC_STATUS_MEDIA, answer, 0},
        {SKC_GET_STATUS, SKC_STATUS_GENERAL, answer, 0},
        {SKC_GET_CONFIGURATION, 0, answer, 0},
        {SKC_GET_CONFIGURATION, 0, answer, 0},
        {SKC_GET_STATUS, SKC_STATUS_COUNTERS, answer, 0},
    };
    struct Case {
        const char* what;
        std::string script;
    };
    const Case cases[] = {
        {"every read answered", FullPrinterScript()},
        {"junk answers", Script({}, "{" + TextAnswer("junk") + "}")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_links.reset(); // one stand-in, one record per case
        m_links.reset(new PrinterLinks(c.script));
        ASSERT_TRUE(m_links->Started());
        PropertiesView* w = Open("RK710-B");
        // Junk still counts as online: what decides is that the link opened, not that the answers
        // make sense.
        ASSERT_FALSE(w->m_bOffline);
        ASSERT_TRUE(m_links->AllClosed());
        const std::vector<PrinterPeer::Frame> frames = m_links->Peer().WaitFrames(expected.size(), 3000);
        // The whole sequence is compared, so an extra, missing or reordered read fails, not just a
        // wrong one.
        EXPECT_EQ(ShapesOf(frames), expected);
        for (const PrinterPeer::Frame& f : frames) {
            EXPECT_EQ(f.connection, 1);
            EXPECT_EQ(f.magic, "SKC1");
            EXPECT_EQ(f.option1, 0);
            EXPECT_EQ(f.option2, 0);
        }
        delete m_window.data();
    }
}

TEST_F(OnlineWindow, EncodingPageShowsThePPDsMagneticSettings)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> edits; // PPD line -> replacement
        int coercivity; // record value
        int coercivityIndex;
        int typeIndex;
    };
    // The record takes the number in front of the PPD choice, while the combo box counts from
    // zero: "2High" is stored as 2 and shown at index 1, "1Low" is stored as 1 and shown at index
    // 0.
    const Case cases[] = {
        {"as shipped", {}, 2, 1, 0},
        {"low, AAMVA",
         {{"*DefaultCoercivity: 2High", "*DefaultCoercivity: 1Low"},
          {"*DefaultEncodingType: 1iso", "*DefaultEncodingType: 2aamva"}},
         1, 0, 1},
    };
    TempDir dir("dvencppd.");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string ppd = ReadFile(ModelPPD("RK710"));
        for (const auto& e : c.edits) {
            const size_t at = ppd.find(e.first);
            // An edit that finds nothing would quietly test the PPD as shipped, so a changed
            // fixture line has to stop the test here.
            ASSERT_NE(at, std::string::npos) << e.first;
            ppd.replace(at, e.first.size(), e.second);
        }
        // The temporary stream closes the file at the end of the statement, before Open reads it,
        // and truncation removes what the previous case wrote.
        std::ofstream(dir.File("enc.ppd"), std::ios::binary | std::ios::trunc) << ppd;
        m_cups.ppdSource = dir.File("enc.ppd");
        PropertiesView* w = Open("RK710-B");
        ASSERT_FALSE(w->m_bOffline);
        EXPECT_EQ(w->m_cardSetup.magInfo.Coercivity, c.coercivity);
        EXPECT_EQ(w->Form().cmboMagCoercivity->currentIndex(), c.coercivityIndex);
        EXPECT_EQ(w->Form().cmboMagType->currentIndex(), c.typeIndex);
        delete m_window.data();
    }
}

// A missing PPD does not make the window fail: the record must equal what the settings reader
// produces for an empty path, in which an absent choice reads as -1.
TEST_F(OnlineWindow, WithoutAPPDTheSettingsReadAsAbsent)
{
    m_cups.ppdSource.clear();
    PropertiesView* w = Open("RK710-B");
    __CardSetup expected;
    DvPPDHelper(std::string()).GetCardSetupValues(expected);
    EXPECT_EQ(std::memcmp(&w->m_cardSetup, &expected, sizeof expected), 0);
    EXPECT_EQ(w->m_cardSetup.CardSource, -1);
}

// The ribbon frame's panel buttons share the width of the card options'
// row as the window shows them: four columns of one width (a pixel more for
// one), the buttons under the row as wide as their column.
TEST_F(OnlineWindow, RibbonFrameButtonsShareTheRowsWidth)
{
    PropertiesView* w = Open();
    w->show();
    Ui::DvPrinterProperties& f = w->Form();
    // The page must be the current one and the pending events must run before anything is
    // measured, because a layout gives its widgets their final sizes when they are shown.
    f.tabWidget->setCurrentWidget(f.CardSetupTab);
    QApplication::processEvents();
    const int row = f.gridLayoutWidget_10->width();
    // The three gaps between four columns come off first, and the division rounds down. With a row
    // of 403 and a spacing of 6 that is 385 / 4 = 96 with one pixel left over, which is why the
    // checks below accept 96 or 97.
    const int column = (row - 3 * f.gridLayout_13->spacing()) / 4;
    // Which of these buttons show depends on the settings, and hidden ones are skipped. The count
    // keeps the test from passing without having measured any.
    int shown = 0;
    for (QPushButton* b : {f.btnFrontKextract, f.btnBackKextract, f.btnFrontOv, f.btnBackOv}) {
        SCOPED_TRACE(b->objectName().toStdString());
        if (!b->isVisible())
            continue;
        ++shown;
        EXPECT_GE(b->width(), column);
        EXPECT_LE(b->width(), column + 1);
        EXPECT_EQ(b->height(), 32);
    }
    EXPECT_GT(shown, 0);
    // These are measured whether they are visible or not, so their width must be right before
    // something shows them.
    for (QPushButton* b : {f.btnFrontPextract, f.btnBackPextract, f.btnFrontSrExtract, f.btnBackSrExtract}) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_GE(b->width(), column);
        EXPECT_LE(b->width(), column + 1);
    }
}

TEST_F(OnlineWindow, ApplyAndLogoFollowTheTab)
{
    PropertiesView* w = Open();
    // isVisible is true only when the parents are shown too, so without this the checks for true
    // below could not pass.
    w->show();
    struct Case {
        int tab;
        bool apply;
        bool logo;
    };
    // The sequence starts at 1 because a fresh window is already on tab 0, and selecting the
    // current tab emits no signal. Tab 0 comes last and so tests the way back as well.
    const Case cases[] = {{1, true, true}, {2, true, true}, {3, true, true}, {4, false, false}, {0, false, true}};
    w->Form().btnApply->setEnabled(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        w->Form().tabWidget->setCurrentIndex(c.tab);
        EXPECT_EQ(w->Form().btnApply->isVisible(), c.apply);
        EXPECT_EQ(w->Form().imgHalvoLogo->isVisible(), c.logo);
        // Showing Apply leaves its enabled state alone.
        EXPECT_FALSE(w->Form().btnApply->isEnabled());
    }
}

// What dumpObjectInfo reports of one object's outgoing connections to the
// window: "signal -> slot" in the order they run.
std::vector<std::string> WiresOf(QObject* sender)
{
    // A Qt message handler is a plain function pointer, so the lambda cannot capture anything and
    // reaches the local vector through this static. It is set back to null before that vector goes
    // out of scope.
    static std::vector<std::string>* sink = nullptr;
    std::vector<std::string> lines;
    sink = &lines;
    QtMessageHandler old = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        if (sink)
            sink->push_back(m.toStdString());
    });
    // The report goes through Qt's debug output, so the handler is swapped for just this call and
    // messages of other code stay out of the lines.
    sender->dumpObjectInfo();
    qInstallMessageHandler(old);
    sink = nullptr;
    std::vector<std::string> wires;
    std::string signal;
    bool out = false;
    for (const std::string& raw : lines) {
        // The report is indented by level. A line such as "signal: toggled(bool)" sets the signal
        // for the "-->" lines after it, and such a line names the receiver as class::object and
        // then the slot, which is what follows the last space. Connections to functors or function
        // pointers are printed without a receiver, so they do not turn up here.
        const std::string line = raw.substr(raw.find_first_not_of(' '));
        if (line == "SIGNALS OUT")
            out = true;
        else if (line == "SIGNALS IN")
            out = false;
        else if (out && line.compare(0, 8, "signal: ") == 0)
            signal = line.substr(8);
        else if (out && line.compare(0, 4, "--> ") == 0 && line.find("DvPrinterProperties::") == 4)
            wires.push_back(signal + " -> " + line.substr(line.rfind(' ') + 1));
    }
    return wires;
}

TEST_F(OnlineWindow, ConnectionsReachTheirSlotsInOrder)
{
    PropertiesView* w = Open();
    struct Row {
        const char* sender;
        std::vector<std::string> wires;
    };
    const std::string ci = "currentIndexChanged(int) -> ";
    const std::string sc = "stateChanged(int) -> ";
    const std::string tg = "toggled(bool) -> ";
    const std::string cl = "clicked(bool) -> "; // clicked() is reported as the signal it defaults
    const std::string vc = "valueChanged(int) -> ";
    const std::string tc = "textChanged(QString) -> ";
    // The order inside a row counts, as Qt calls slots in the order they were connected. Most
    // combo boxes with two slots enable Apply first and then run their own slot, whereas
    // chkBoxDisableMagEncoding does it the other way round.
    std::vector<Row> rows = {
        {"tabWidget", {"currentChanged(int) -> tabSelected()"}},
        {"chkBoxDisableMagEncoding", {sc + "DisabledMagEncoding(int)", sc + "EnableApplyBtn()"}},
        {"radioKOptimize", {tg + "EnableKWidget(bool)"}},
        {"radioYMCoptimize", {tg + "EnableYMCWidget(bool)"}},
        {"btnOK", {cl + "OkBtnClicked()"}},
        {"btnApply", {cl + "SaveSettings()"}},
        {"btnCancel", {cl + "CancelBtnClicked()"}},
        {"chkYMCRatio", {sc + "SetDefaultIntensity()"}},
        {"btnImgOptRestoreDefaultYMC", {cl + "SetDefaultValues()"}},
        {"cmboCardSource", {ci + "EnableApplyBtn()"}},
        {"cmboCardDestination", {ci + "EnableApplyBtn()"}},
        {"cmboImageSize", {ci + "EnableApplyBtn()"}},
        {"cmboPrintOnBothSide", {ci + "EnableApplyBtn()", ci + "DualSideSettingsChanged()"}},
        {"cmboRotateImage", {ci + "EnableApplyBtn()", ci + "RotateSettingsChanged()"}},
        {"cmboPrintnEncodeSameSide", {ci + "EnableApplyBtn()", ci + "PrintFrontImgOnBackSideSettingsChanged()"}},
        {"cmboRibbonCombination", {ci + "EnableApplyBtn()", ci + "RibbonCombinationChanged()"}},
        {"cmboMagType", {ci + "EnableApplyBtn()", ci + "MagTypeChanged(int)"}},
        {"cmboMagCoercivity", {ci + "EnableApplyBtn()"}},
        {"cmboOrientation", {ci + "EnableApplyBtn()", ci + "OrientationSettingsChanged()"}},
        {"chkEncodeOnly", {sc + "EnableApplyBtn()"}},
        {"chkMagEncoderVerification", {sc + "EnableApplyBtn()"}},
        {"chkUseHexEncodeTrack", {sc + "EnableApplyBtn()"}},
        {"btnTestPrint", {cl + "TestPrintClicked()"}},
        {"btnCardSetupRestoreDefault", {cl + "RestoreCardSettingsClicked()"}},
        {"btnEncodingRestoreDefault", {cl + "SetEncodingDefault()"}},
        {"btnMediaInfo", {cl + "MediaInfoClicked()"}},
        {"cmboMonoConversion", {"currentTextChanged(QString) -> MonoConversionChanged(QString)"}},
        {"btnRestoreDefautlsKopt", {cl + "SetKDefaultValues()"}},
        {"btnTools", {cl + "ToolsClicked()"}},
        {"cmboKPanelFrontorBack", {ci + "ShowFrontBackKOptimization(int)"}},
    };
    for (const char* s : {"sliderYellow", "sliderMagenta", "sliderCyan", "sliderKDye", "spinYellow", "spinMagenta",
                          "spinCyan", "spinKDye"})
        rows.push_back({s, {vc + "SetColor(int)"}});
    const std::pair<const char*, const char*> pairs[] = {
        {"BrightnessYMC", "SetBrightness(int)"}, {"ContrastYMC", "SetContrast(int)"},
        {"PreheatYMC", "SetPreheat(int)"},       {"BrightnessK", "SetKBrightness(int)"},
        {"ContrastK", "SetKContrast(int)"},      {"PreheatK", "SetKPreheat(int)"},
        {"ThresholdK", "SetKThreshold(int)"},    {"IntensityK", "SetKIntensity(int)"},
    };
    static std::vector<std::string> names; // keeps the row texts alive
    names.clear();
    // Rows keep c_str() pointers into these strings. If the vector grew past its capacity it would
    // move them, and short texts stored inside the string object would leave dangling pointers.
    // The loops add 8 * 2 = 16 names and 3 * 7 = 21 more, 37 in total, so 64 is enough; raise it
    // before adding more than that allows.
    names.reserve(64);
    for (const auto& p : pairs)
        for (const char* kind : {"slider", "spin"}) {
            names.push_back(std::string(kind) + p.first);
            rows.push_back({names.back().c_str(), {vc + p.second}});
        }
    const std::pair<std::vector<const char*>, std::string> buttons[] = {
        {{"btnFrontKextract", "btnBackKextract"}, "ExtractKPanelClicked()"},
        {{"btnFrontOv", "btnBackOv"}, "ExtractOverlayClicked()"},
        {{"btnFrontSrExtract", "btnBackSrExtract"}, "ExtractSrClicked()"},
        {{"btnFrontPextract", "btnBackPextract"}, "ExtractPpanelClicked()"},
        {{"btnFrontHalfPanel", "btnBackHalfPanel"}, "ShowHalfPanelOptions()"},
    };
    for (const auto& b : buttons)
        for (const char* s : b.first)
            rows.push_back({s, {cl + b.second}});
    // Both radio buttons involved in a change emit toggled, so the filter slot also runs for the
    // one being switched off, with false as its argument.
    for (const char* s : {"rdoFilterNone", "rdoFilterLow", "rdoFilterNormal", "rdoFilterHigh"})
        rows.push_back({s, {tg + "RadioBtnFilterClicked(bool)", tg + "EnableApplyBtn()"}});
    for (const char* s : {"rdoText", "rdoBarcode", "rdoMixed"})
        rows.push_back({s, {"clicked(bool) -> SetDefaultMonoOption()"}});
    for (int t = 1; t <= 3; ++t) {
        const std::string n = std::to_string(t);
        names.push_back("Track" + n + "CmbType");
        rows.push_back({names.back().c_str(), {ci + "Track" + n + "TypeChanged(int)"}});
        for (const char* field : {"BitDensity", "ChrSize", "LRCParity"}) {
            names.push_back("Track" + n + field);
            rows.push_back({names.back().c_str(), {ci + "EnableApplyBtn()"}});
        }
        for (const char* field : {"StartSentinel", "SentinelOffset", "EndSentinel"}) {
            names.push_back("Track" + n + field);
            rows.push_back({names.back().c_str(), {tc + "EnableApplyBtn()"}});
        }
    }
    size_t total = 0;
    for (const Row& row : rows) {
        QObject* sender = w->findChild<QObject*>(row.sender);
        // Senders are looked up by object name, so a widget renamed in the form ends the test here
        // with its old name.
        ASSERT_NE(sender, nullptr) << row.sender;
        EXPECT_EQ(WiresOf(sender), row.wires) << row.sender;
        total += row.wires.size();
    }
    // The sum guards the table itself, since a row dropped by mistake would otherwise go
    // unnoticed: 37 from the literal rows, 8 colour, 16 slider and spin, 10 button, 8 filter, 3
    // text kind and 21 track connections.
    EXPECT_EQ(total, 103u);
    for (const char* edit : {"Track1SentinelOffset", "Track2SentinelOffset", "Track3SentinelOffset"})
        EXPECT_EQ(w->findChild<QLineEdit*>(edit)->inputMask(), "9") << edit;
}

// Unlike its offline counterpart, this window has a running status timer, which must not keep the
// loop or the window alive after Cancel.
TEST_F(OnlineWindow, ClosingEndsTheLoopWithZeroAndFreesTheWindow)
{
    PropertiesView* w = Open();
    w->show();
    EXPECT_EQ(RunLoop([w] { w->Form().btnCancel->click(); }), 0);
    EXPECT_TRUE(m_window.isNull());
}

} // namespace
