// The settings program end to end: its own entry runs in this process on a
// real X server, against a private scheduler, the printer stand-in and the
// root copy service, and each scenario works the real windows with QTest
// events as a person would. Screenshots of every window go to one folder of
// the build tree, printed at the end of each scenario.
#include <cups/cups.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BmpFile.h"
#include "CleaningStatusDlg.h"
#include "DiagnosticsStatusDlg.h"
#include "DvCups.h"
#include "DvHomeFolder.h"
#include "DvPrinterProperties.h"
#include "DvSelectPrinter.h"
#include "DvStartup.h"
#include "DvWaitUnit.h"
#include "DesktopTextSize.h"
#include "GuiDriver.h"
#include "HalfPanelDlg.h"
#include "KPanelDialog.h"
#include "LPanelDlg.h"
#include "MediaInfoDlg.h"
#include "OvPanelDlg.h"
#include "PPanelDlg.h"
#include "SettingsHarness.h"
#include "SrDPanelDlg.h"
#include "TextFit.h"
#include "ToolsDlg.h"
#include "WindowPlacement.h"
#ifdef IPPICKER_PATH
#include "IpPickerHost.h"
#endif

namespace {

using namespace e2e;

const int kRunBoundMs = 240000;     // one run of the program, whatever happens in it
const int kWindowBoundMs = 30000;   // a window that reads the printer to appear
const int kJobBoundMs = 120000;     // a test card through the PDF filters and the printer
const int kSkipCode = 77;
const int kWatchTickSeconds = 3;    // the job watch's interval, in seconds of DV_SLEEP_UNIT_MS

// The driver of the next run, started by the application's first posted event.
std::function<void()>& PendingDriver()
{
    static std::function<void()> driver;
    return driver;
}

class Starter : public QObject {
public:
    using QObject::QObject;

protected:
    void customEvent(QEvent*) override
    {
        std::function<void()> driver = std::move(PendingDriver());
        PendingDriver() = nullptr;
        if (driver)
            driver();
    }
};

// Runs when the program builds its QApplication: the driver starts once the
// event loop runs.
void StartPendingDriver()
{
    if (!PendingDriver())
        return;
    QCoreApplication::postEvent(new Starter(QCoreApplication::instance()), new QEvent(QEvent::User));
}

std::string Text(const QString& s)
{
    return s.toStdString();
}

QString FileName(const QString& text)
{
    QString name = text.toLower();
    for (QChar& c : name)
        if (!c.isLetterOrNumber())
            c = QLatin1Char('-');
    return name;
}

// Everything the program sent to the printer on every connection, payloads
// of one command joined.
std::vector<PrinterPeer::Frame> FramesOf(PrinterPeer& printer, int command)
{
    std::vector<PrinterPeer::Frame> found;
    for (const PrinterPeer::Frame& f : printer.Frames())
        if (f.command == command)
            found.push_back(f);
    return found;
}

bool AnyPayloadHolds(const std::vector<PrinterPeer::Frame>& frames, const std::string& text)
{
    for (const PrinterPeer::Frame& f : frames)
        if (f.payload.find(text) != std::string::npos)
            return true;
    return false;
}

uint32_t LittleEndian32(const std::string& bytes)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
    return v;
}

// The card jobs that reached the printer: per job, the record stream between
// its start (which announces the stream's size) and its end.
std::vector<std::string> CardJobs(PrinterPeer& printer)
{
    std::vector<std::string> jobs;
    std::string stream;
    uint32_t announced = 0;
    bool open = false;
    for (const PrinterPeer::Frame& f : printer.Frames()) {
        if (f.command == SKC_START_ACTION && f.payload.size() == 4) {
            announced = LittleEndian32(f.payload);
            stream.clear();
            open = true;
        } else if (f.command == SKC_ACTION_DATA && open) {
            stream += f.payload;
        } else if (f.command == SKC_END_ACTION && open) {
            open = false;
            if (stream.size() == announced)
                jobs.push_back(stream);
            else
                ADD_FAILURE() << "a card job announced " << announced << " bytes, " << stream.size() << " came";
        }
    }
    return jobs;
}

// The queue's test jobs as the scheduler lists them: (state, title).
std::vector<std::pair<int, std::string>> JobsOf(const char* queue)
{
    std::vector<std::pair<int, std::string>> found;
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue, 0, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < n; ++i)
        found.emplace_back(jobs[i].state, jobs[i].title != nullptr ? jobs[i].title : "");
    cupsFreeJobs(n, jobs);
    return found;
}

class SettingsProgram : public testing::Test {
protected:
    void SetUp() override
    {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        // The printer that takes the connection and drops every request.
        const bool silent = std::string(info->name()) == "SilentPrinter";
        m_harness.reset(silent ? new SettingsHarness(Script({}, "{\"close\":true}")) : new SettingsHarness);
        ASSERT_EQ(m_harness->Missing(), "") << "did not start";
        // A run at a desktop's larger text, or on a screen of its own, keeps
        // its screenshots apart.
        const char* dpi = std::getenv("QT_FONT_DPI");
        QString folder = QString::fromUtf8(info->name()) + (dpi != nullptr ? QStringLiteral("-%1dpi").arg(dpi) : QString());
        if (std::getenv("DV_E2E_SCREEN") != nullptr)
            folder += QStringLiteral("-%1-%2dpi")
                          .arg(QString::fromStdString(Xvfb::Screen()).section(QLatin1Char('x'), 0, 1))
                          .arg(QString::fromStdString(Xvfb::Dpi()));
        m_shots.reset(new Shots(QString::fromUtf8(DV_E2E_SHOTS) + "/" + folder));
    }

    void TearDown() override
    {
        if (!m_shots)
            return;
        std::cout << "Screenshots of " << testing::UnitTest::GetInstance()->current_test_info()->name() << ":\n";
        for (const std::string& path : m_shots->Written())
            std::cout << "  " << path << "\n";
        std::cout << "in " << DV_E2E_SHOTS << std::endl;
    }

    // Runs the program's entry, as its main does, with driver working its
    // windows from inside the event loop; what the entry returned.
    int RunProgram(const std::function<void()>& driver)
    {
        static const bool registered = (qAddPreRoutine(StartPendingDriver), true);
        (void)registered;
        Run::Current().Reset();
        PendingDriver() = [driver] {
            QTimer bound;
            bound.setSingleShot(true);
            QObject::connect(&bound, &QTimer::timeout,
                             [] { Run::Current().Fail("the run took longer than its bound"); });
            bound.start(kRunBoundMs);
            Modals modals;
            g_modals = &modals;
            driver();
            if (!Stopped())
                for (const std::string& missed : modals.Missed())
                    Run::Current().Fail("this dialog never came: " + missed);
            g_modals = nullptr;
            // A driver that stopped early leaves windows open: close them.
            if (Stopped() || TopLevel<DvPrinterProperties>() != nullptr || TopLevel<DvSelectPrinter>() != nullptr)
                Run::Current().Stop();
        };
        char name[] = "DvPrinterProperties";
        char* argv[] = {name, nullptr};
        return DvPrinterPropertiesMain(1, argv);
    }

    static Modals& Dialogs() { return *g_modals; }
    Shots& Screens() { return *m_shots; }
    SettingsHarness& Harness() { return *m_harness; }

    // Chooses the queue's row in the selection window and presses Select; the
    // properties window that opens in its place.
    DvPrinterProperties* OpenProperties(const char* queue, bool shoot = false)
    {
        DvSelectPrinter* select = WaitForTopLevel<DvSelectPrinter>("the selection window");
        if (select == nullptr)
            return nullptr;
        QTreeWidget* tree = Child<QTreeWidget>(select, "SelectPrintertreeWidget");
        if (tree == nullptr)
            return nullptr;
        if (shoot)
            Screens().Take(select, "selection-window");
        QList<QTreeWidgetItem*> rows = tree->findItems(QString::fromUtf8(queue), Qt::MatchExactly);
        if (rows.size() != 1) {
            Run::Current().Fail(std::string("no single row for ") + queue);
            return nullptr;
        }
        ClickRow(tree, rows.front());
        Click(Child<QPushButton>(select, "SelectBtn"));
        DvPrinterProperties* window = WaitForTopLevel<DvPrinterProperties>("the properties window", kWindowBoundMs);
        if (window != nullptr)
            Screens().Take(window, "properties-device-info");
        return window;
    }

    // Closes the properties window with Cancel, which ends the program.
    void CloseProperties(DvPrinterProperties* window)
    {
        if (window == nullptr || Stopped())
            return;
        Click(Child<QPushButton>(window, "btnCancel"));
    }

    bool SawBox(const QString& title, const QString& text) const
    {
        for (const SeenBox& box : Run::Current().Boxes())
            if (box.title == title && box.text.contains(text))
                return true;
        return false;
    }

    std::string BoxesSeen() const
    {
        std::string all;
        for (const SeenBox& box : Run::Current().Boxes())
            all += "[" + Text(box.title) + "] " + Text(box.text.simplified()) + "\n";
        return all;
    }

    static Modals* g_modals;
    std::unique_ptr<SettingsHarness> m_harness;
    std::unique_ptr<Shots> m_shots;
};

Modals* SettingsProgram::g_modals = nullptr;

// 1. The selection window lists the two driver queues and not the third; Select
// opens the properties window on Device Info with the printer's identity,
// ribbon and status.
TEST_F(SettingsProgram, Open)
{
    std::set<std::string> listed;
    bool selectEnabled = false;
    const int rc = RunProgram([&] {
        DvSelectPrinter* select = WaitForTopLevel<DvSelectPrinter>("the selection window");
        QTreeWidget* tree = Child<QTreeWidget>(select, "SelectPrintertreeWidget");
        if (tree == nullptr || !WaitFor([&] { return tree->topLevelItemCount() >= 2; }, 10000, "two rows"))
            return;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            listed.insert(Text(tree->topLevelItem(i)->text(0)));
        selectEnabled = Child<QPushButton>(select, "SelectBtn")->isEnabled();

        DvPrinterProperties* window = OpenProperties(Queues::First(), true);
        if (window == nullptr)
            return;
        EXPECT_EQ(Text(window->windowTitle()), std::string(Queues::First()) + " Printer Properties");
        QTabWidget* tabs = Child<QTabWidget>(window, "tabWidget");
        EXPECT_EQ(tabs->currentIndex(), 0);
        EXPECT_EQ(Text(tabs->tabText(0)), "Device Info");
        const struct {
            const char* label;
            const char* text;
        } shown[] = {
            {"ModelNameLabel", "RK760"},
            {"PrinterSernLabel", "10A123405678"},
            {"MainBoardFWlABEL", "V7.1.3"},
            {"PrinterStatusLabel", "Ready"},
            {"IPAddressLabel", "192.168.1.20"},
            {"lblRibbonType", "YMCKO"},
        };
        for (const auto& s : shown)
            EXPECT_EQ(Text(Child<QLabel>(window, s.label)->text().trimmed()), s.text) << s.label;
        EXPECT_TRUE(Child<QPushButton>(window, "btnMediaInfo")->isEnabled());

        // Every tab once, as a person would look through them.
        for (int i = 1; i < tabs->count() && !Stopped(); ++i) {
            ClickTab(tabs, i);
            Screens().Take(window, "properties-" + FileName(tabs->tabText(i)));
        }
        CloseProperties(window);
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(listed, (std::set<std::string>{Queues::First(), Queues::Second()}));
    EXPECT_TRUE(selectEnabled);
    // The identity came from the printer, over a link of the window's own.
    EXPECT_FALSE(FramesOf(Harness().Printer(), SKC_GET_PRINTER_ID).empty());
}

// 2. A printer that takes the connection and answers nothing: the window
// opens on Device Info and says of every value that the printer did not
// answer.
TEST_F(SettingsProgram, SilentPrinter)
{
    const int rc = RunProgram([&] {
        DvPrinterProperties* window = OpenProperties(Queues::First());
        if (window == nullptr)
            return;
        for (const char* label : {"ModelNameLabel", "PrinterSernLabel", "MainBoardFWlABEL", "IPAddressLabel"})
            EXPECT_EQ(Text(Child<QLabel>(window, label)->text()), "The printer did not answer.") << label;
        CloseProperties(window);
    });
    EXPECT_EQ(rc, 0);
}

// 3. Test Print sends "Halvo Test Print" to the queue; it runs through the PDF
// filters and the driver's filter to the printer, which gets one card job; the
// job completes and the window stops watching it.
TEST_F(SettingsProgram, TestPrint)
{
    bool sawPrinting = false;
    bool sawReady = false;
    std::vector<std::pair<int, std::string>> jobs;
    std::string watchTicks;
    const int rc = RunProgram([&] {
        DvPrinterProperties* window = OpenProperties(Queues::First());
        if (window == nullptr)
            return;
        QTabWidget* tabs = Child<QTabWidget>(window, "tabWidget");
        ClickTab(tabs, 1);
        QLabel* status = Child<QLabel>(window, "PrinterStatusLabel");
        Click(Child<QPushButton>(window, "btnTestPrint"));
        if (!SawBox("Halvo RK Card Printer Properties", "Card sent to printer successfully.")) {
            Run::Current().Fail("no success box after Test Print:\n" + BoxesSeen());
            return;
        }
        sawPrinting = WaitFor([&] { return status->text() == "Printing"; }, 10000, "the job watch to show Printing");
        WaitFor(
            [&] {
                jobs = JobsOf(Queues::First());
                return !jobs.empty() && jobs.front().first >= IPP_JSTATE_STOPPED;
            },
            kJobBoundMs, "the test job to end");
        sawReady = WaitFor([&] { return status->text() == "Ready"; }, 10000, "the job watch to show Ready");
        // Each tick of a running watch asks the scheduler for the queue's jobs;
        // once it ended, no tick comes any more, not in four of its intervals.
        const int before = Harness().JobQueries();
        Pause(4 * DvWaitMs(kWatchTickSeconds));
        const int after = Harness().JobQueries();
        if (before == 0 || after != before)
            watchTicks = "job queries: " + std::to_string(before) + " when the job ended, " + std::to_string(after) +
                         " four watch ticks later";
        EXPECT_EQ(Text(status->text()), "Ready");
        CloseProperties(window);
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(sawPrinting);
    EXPECT_TRUE(sawReady);
    EXPECT_EQ(watchTicks, "");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs.front().first, IPP_JSTATE_COMPLETED);
    EXPECT_EQ(jobs.front().second, "Halvo Test Print");
    const std::vector<std::string> cards = CardJobs(Harness().Printer());
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards.front().compare(0, 8, "HVO1BGJB"), 0);
    EXPECT_NE(cards.front().find("skd_job"), std::string::npos);
    EXPECT_EQ(cards.front().compare(cards.front().size() - 16, 8, "HVO1ENJB"), 0);
}

std::string ReadBytes(const std::string& path);

// The queue's PPD as the scheduler hands it out (a copy it sends).
std::string SchedulerPPD(const char* queue)
{
    const QueuePPD ppd = DvCups::System().FetchPPD(queue);
    return ppd.Path().empty() ? std::string() : ReadBytes(ppd.Path());
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Picks the combination whose choice keyword (item data) this is.
void ChooseCombination(QComboBox* combo, const QString& keyword)
{
    if (combo == nullptr)
        return;
    const int index = combo->findData(keyword);
    if (index < 0) {
        std::string offered;
        for (int i = 0; i < combo->count(); ++i)
            offered += " " + combo->itemData(i).toString().toStdString();
        Run::Current().Fail("no ribbon combination " + keyword.toStdString() + "; offered:" + offered);
        return;
    }
    Choose(combo, combo->itemText(index));
}

// What the overlay dialog of one side shows: type, bitmap path.
struct OverlayShown {
    std::string type;
    std::string bitmap;
};

// 2. Save: card source, ribbon combination and a 1-bit front overlay bitmap,
// then Apply. The PPD read back through the scheduler holds the new lines,
// the bitmap is in the driver's images folder, the window shows the saved
// values, and so does a new window for the queue.
TEST_F(SettingsProgram, Save)
{
    const std::string bitmapBytes = dvtest::MakeBmpFile(64, 40, 1);
    const std::string bitmap = Harness().Work() + "/front-overlay.bmp";
    std::ofstream(bitmap, std::ios::binary) << bitmapBytes;
    const QString kSource = "Manual Feed Slot";
    const QString kCombination = "2FrontYmcoBackK";

    // The user's choice in the program's file chooser. Qt's own file dialog
    // loads folders in the background and drops a selection made before that
    // ends, so the run would depend on timing; what the chooser was asked is
    // kept.
    std::vector<std::string> asked;
    SetFileChooser([&](QWidget*, const QString& caption, const QString&, const QString& filter) {
        asked.push_back(Text(caption) + " | " + Text(filter));
        return QString::fromStdString(bitmap);
    });
    struct ChooserBack {
        ~ChooserBack() { SetFileChooser(nullptr); }
    } chooserBack;

    // The front overlay dialog, opened from the window's button; chooses the
    // bitmap when asked to.
    auto overlayDialog = [&](DvPrinterProperties* window, bool choose, OverlayShown& shown) {
        Dialogs().Expect(
            "the front overlay dialog", [](QDialog* d) { return qobject_cast<OvPanelDlg*>(d) != nullptr; },
            [&, choose](QDialog* overlay) {
                EXPECT_EQ(Text(overlay->windowTitle()), "Front Overlay panel extraction");
                QComboBox* type = Child<QComboBox>(overlay, "cboOvtype");
                QLineEdit* path = Child<QLineEdit>(overlay, "txtOvBMPFileName");
                if (type == nullptr || path == nullptr)
                    return;
                if (!choose) {
                    shown = {Text(type->currentText()), Text(path->text())};
                    Screens().Take(overlay, "overlay-dialog");
                    Click(Child<QPushButton>(overlay, "btnOvCancel"));
                    return;
                }
                Choose(type, "Bitmap based Overlay");
                Click(Child<QPushButton>(overlay, "btnOvBrowse"));
                WaitFor([&] { return !path->text().isEmpty(); }, 10000, "the chosen bitmap in the overlay dialog");
                shown = {Text(type->currentText()), Text(path->text())};
                Screens().Take(overlay, "overlay-dialog");
                Click(Child<QPushButton>(overlay, "btnOvOk"));
            });
        Dialogs().ClickOpening(Child<QPushButton>(window, "btnFrontOv"));
    };

    OverlayShown chosen, afterApply, reopened;
    std::string sourceAfterApply, combinationAfterApply;
    int rc = RunProgram([&] {
        DvPrinterProperties* window = OpenProperties(Queues::First());
        if (window == nullptr)
            return;
        ClickTab(Child<QTabWidget>(window, "tabWidget"), 1);
        QComboBox* source = Child<QComboBox>(window, "cmboCardSource");
        QComboBox* combination = Child<QComboBox>(window, "cmboRibbonCombination");
        Choose(source, kSource);
        // The two-sided combinations are offered once both sides print.
        Choose(Child<QComboBox>(window, "cmboPrintOnBothSide"), "Yes");
        ChooseCombination(combination, kCombination);
        overlayDialog(window, true, chosen);
        if (Stopped())
            return;
        Click(Child<QPushButton>(window, "btnApply"));
        EXPECT_TRUE(SawBox("Halvo RK Card Printer Properties", "Changes have been applied successfully.")) << BoxesSeen();
        sourceAfterApply = Text(source->currentText());
        combinationAfterApply = Text(combination->currentData().toString());
        // The overlay dialog shows the window's records, read again from the PPD.
        overlayDialog(window, false, afterApply);
        CloseProperties(window);
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(asked, std::vector<std::string>{"Open Bitmap File | BMP files (*.bmp)"});
    EXPECT_EQ(chosen.bitmap, bitmap);
    EXPECT_EQ(sourceAfterApply, Text(kSource));
    EXPECT_EQ(combinationAfterApply, Text(kCombination));
    EXPECT_EQ(afterApply.type, "Bitmap based Overlay");
    EXPECT_EQ(afterApply.bitmap, bitmap);

    ASSERT_FALSE(HasFailure()) << "the first window did not get through its steps";
    const std::string ppd = SchedulerPPD(Queues::First());
    for (const std::string& line : {std::string("*DefaultCardSource: 0Manual\n"),
                                    std::string("*DefaultRibbonCombination: 2FrontYmcoBackK\n"),
                                    std::string("*DefaultDualSidePrinting: 1true\n"),
                                    std::string("*FrontOvType:2\n"), "*FrontOvBMP:\"" + bitmap + "\"\n",
                                    std::string("*SettingsChanged:1\n")})
        EXPECT_NE(ppd.find(line), std::string::npos) << "the queue's PPD lacks " << line;
    EXPECT_EQ(ppd.find("*DefaultCardSource: 1Feeder"), std::string::npos);
    EXPECT_EQ(ReadBytes(Harness().Images() + "front-overlay.bmp"), bitmapBytes)
        << "the bitmap is not in the images folder as it was chosen";
    // The card source lives in the printer too.
    EXPECT_TRUE(AnyPayloadHolds(FramesOf(Harness().Printer(), SKC_SET_CONFIGURATION),
                                "<feeder_mode>manual</feeder_mode>"))
        << "the printer was not given the manual feeder mode";

    // A new run of the program: a new window for the queue.
    std::string sourceLater, combinationLater;
    rc = RunProgram([&] {
        DvPrinterProperties* window = OpenProperties(Queues::First());
        if (window == nullptr)
            return;
        ClickTab(Child<QTabWidget>(window, "tabWidget"), 1);
        sourceLater = Text(Child<QComboBox>(window, "cmboCardSource")->currentText());
        combinationLater = Text(Child<QComboBox>(window, "cmboRibbonCombination")->currentData().toString());
        overlayDialog(window, false, reopened);
        CloseProperties(window);
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(sourceLater, Text(kSource));
    EXPECT_EQ(combinationLater, Text(kCombination));
    EXPECT_EQ(reopened.type, "Bitmap based Overlay");
    EXPECT_EQ(reopened.bitmap, bitmap);
}

// The tool-box section header that opens a section of the Tools dialog.
QAbstractButton* SectionHeader(QToolBox* box, int index)
{
    QList<QAbstractButton*> headers = box->findChildren<QAbstractButton*>("qt_toolbox_toolboxbutton");
    if (index >= headers.size()) {
        Run::Current().Fail("no tool-box section " + std::to_string(index));
        return nullptr;
    }
    return headers.at(index);
}

// 4. Tools: every page once; sensors as the printer reports them; calibration
// Apply sends the changed offset; "Feeder to Card Sync" runs to its done text;
// a cleaning runs through its states to "Cleaning completed"; Cancel closes
// the dialog and the current Tools page is -1 again.
TEST_F(SettingsProgram, Tools)
{
    int pageAfterClose = 0;
    bool toolsHidden = false;
    std::vector<std::string> pages;
    const int rc = RunProgram([&] {
        DvPrinterProperties* window = OpenProperties(Queues::First());
        if (window == nullptr)
            return;
        Dialogs().Expect(
            "the Tools dialog", [](QDialog* d) { return qobject_cast<ToolsDlg*>(d) != nullptr; },
            [&](QDialog* tools) {
                QLabel* title = Child<QLabel>(tools, "lblWidgetTitle");
                QToolBox* sections = Child<QToolBox>(tools, "toolBox");
                if (title == nullptr || sections == nullptr)
                    return;
                auto page = [&](const char* expected, int number) {
                    pages.push_back(Text(title->text()));
                    EXPECT_EQ(Text(title->text()), expected);
                    EXPECT_EQ(g_CurrentToolsTab, number) << expected;
                    Screens().Take(tools, "tools-" + FileName(title->text()));
                };

                // Sensors, open from the start, as the printer reports them.
                WaitFor([&] { return Child<QLabel>(tools, "lblPrintCover")->text() == "Open"; }, 5000,
                        "the sensor states");
                const struct {
                    const char* label;
                    const char* text;
                } sensors[] = {
                    {"lblPrintCover", "Open"},           {"lblFeederCover", "Closed"},
                    {"lblRibbonTakeup", "Moving"},       {"lblRibbonPayout", "Not Moving"},
                    {"lblCardSync", "Blocked"},          {"lblCardPresent", "Present"},
                    {"lblFlipper", "Blocked"},           {"lblPrintheadCam", "Unblocked"},
                };
                for (const auto& s : sensors)
                    EXPECT_EQ(Text(Child<QLabel>(tools, s.label)->text()), s.text) << s.label;
                page("SENSORS", 0);

                // Calibration: a changed contact offset goes to the printer.
                Click(Child<QPushButton>(tools, "btnOffsets"));
                page("CALIBRATION AND OFFSETS", 1);
                QLineEdit* contact = Child<QLineEdit>(tools, "ContactOffsetLineEdit");
                EXPECT_EQ(Text(contact->text()), "5");
                Type(contact, "-12");
                Click(Child<QPushButton>(tools, "btnOk"));
                EXPECT_TRUE(SawBox("Calibration & Offsets", "Printer Settings saved successfully.")) << BoxesSeen();
                EXPECT_TRUE(AnyPayloadHolds(FramesOf(Harness().Printer(), SKC_SET_CONFIGURATION),
                                            ">-12</card_smart_card_x_offset>"))
                    << "no configuration with the new offset reached the printer";

                // Diagnostics: the warning, then the first card route.
                Click(Child<QPushButton>(tools, "btnDiagnostics"));
                EXPECT_TRUE(SawBox("Diagnostics", "for advanced users only")) << BoxesSeen();
                page("DIAGNOSTICS", 2);
                Choose(Child<QComboBox>(tools, "cmboTransport"), "Feeder to Card Sync");
                std::string routeEnd;
                Dialogs().Expect(
                    "the progress dialog", [](QDialog* d) { return qobject_cast<DiagnosticsStatusDlg*>(d) != nullptr; },
                    [&](QDialog* progress) {
                        QLabel* text = Child<QLabel>(progress, "lblStatus");
                        EXPECT_EQ(Text(text->text()), "Place cards in the card feed and then click OK.");
                        Click(Child<QPushButton>(progress, "btnOK"));
                        const QString done = "Transfer from Feeder to Card Sync has been completed successfully.";
                        WaitFor([&] { return text->text() == done; }, 15000, "the route's done text");
                        routeEnd = Text(text->text());
                        Screens().Take(progress, "progress-dialog");
                        Click(Child<QPushButton>(progress, "btnCancel"));
                    });
                Dialogs().ClickOpening(Child<QPushButton>(tools, "btnTransportRun"));
                EXPECT_EQ(routeEnd, "Transfer from Feeder to Card Sync has been completed successfully.");
                EXPECT_TRUE(AnyPayloadHolds(FramesOf(Harness().Printer(), SKC_DEVICE_CONTROL), "hopper_to_sensor"));

                // Cleaning, through the printer's scripted states.
                Click(SectionHeader(sections, 1));
                page("CLEANING", 3);
                std::string cleaningEnd;
                Dialogs().Expect(
                    "the cleaning dialog", [](QDialog* d) { return qobject_cast<CleaningStatusDlg*>(d) != nullptr; },
                    [&](QDialog* cleaning) {
                        QLabel* heading = Child<QLabel>(cleaning, "lblTitle");
                        QPushButton* button = Child<QPushButton>(cleaning, "btnCancel");
                        WaitFor([&] { return heading->text() == "Cleaning completed" && button->isEnabled(); }, 20000,
                                "the cleaning to complete");
                        cleaningEnd = Text(heading->text()) + " / " + Text(Child<QLabel>(cleaning, "lblStatus")->text()) +
                                      " / " + Text(button->text());
                        Screens().Take(cleaning, "cleaning-dialog");
                        Click(button);
                    });
                Dialogs().ClickOpening(Child<QPushButton>(tools, "btnStartClean"));
                EXPECT_EQ(cleaningEnd, "Cleaning completed / Reload ribbon and cards. / Close");
                EXPECT_TRUE(AnyPayloadHolds(FramesOf(Harness().Printer(), SKC_DEVICE_CONTROL), "clean_alcohol"));

                Click(SectionHeader(sections, 2));
                page("FIRMWARE UPDATE", 4);

                // The queue reaches the printer over the network: the wired
                // settings are shown, not edited.
                Click(SectionHeader(sections, 3));
                page("WIRED NETWORK SETTINGS", 5);
                EXPECT_FALSE(Child<QWidget>(tools, "frmWiredNetworkSetting")->isEnabled());
                QPushButton* cancel = Child<QPushButton>(tools, "btnCancel");
                EXPECT_EQ(Text(cancel->text()), "Close");
                Click(cancel);
            });
        Dialogs().ClickOpening(Child<QPushButton>(window, "btnTools"));
        pageAfterClose = g_CurrentToolsTab;
        toolsHidden = TopLevel<ToolsDlg>() == nullptr;
        CloseProperties(window);
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(pages, (std::vector<std::string>{"SENSORS", "CALIBRATION AND OFFSETS", "DIAGNOSTICS", "CLEANING",
                                               "FIRMWARE UPDATE", "WIRED NETWORK SETTINGS"}));
    EXPECT_EQ(pageAfterClose, -1);
    EXPECT_TRUE(toolsHidden);
    // The cleaning went through every scripted state before it completed.
    int cleaningReads = 0;
    for (const PrinterPeer::Frame& f : Harness().Printer().Frames())
        cleaningReads += f.command == SKC_GET_STATUS && f.sub == SKC_STATUS_CLEANING;
    EXPECT_GE(cleaningReads, 5);
}


// ---- every window on the screen it opens on ---------------------------------------

// The room a window manager's title bar takes, in Qt's pixels. The tests' X
// server runs without a window manager: a window there is its frame, and a
// title bar must still fit above it.
const int kTitleBar = 30;

std::string RectText(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

std::string NameOf(QWidget* w)
{
    return w->objectName().isEmpty() ? std::string(w->metaObject()->className()) : Text(w->objectName());
}

// Whether a person can work this widget: buttons, fields, lists, tab bars.
bool IsControl(QWidget* w)
{
    QWidget* parent = w->parentWidget();
    if (qobject_cast<QScrollBar*>(w) != nullptr)
        return false; // the bars that do the scrolling
    if (qobject_cast<QLineEdit*>(w) != nullptr &&
        (qobject_cast<QAbstractSpinBox*>(parent) != nullptr || qobject_cast<QComboBox*>(parent) != nullptr))
        return false; // the field of a spin or combo box
    if (qobject_cast<QToolButton*>(w) != nullptr && qobject_cast<QTabBar*>(parent) != nullptr)
        return false; // a tab bar's own arrows
    return qobject_cast<QAbstractButton*>(w) != nullptr || qobject_cast<QComboBox*>(w) != nullptr ||
           qobject_cast<QLineEdit*>(w) != nullptr || qobject_cast<QAbstractSpinBox*>(w) != nullptr ||
           qobject_cast<QAbstractSlider*>(w) != nullptr || qobject_cast<QAbstractItemView*>(w) != nullptr ||
           qobject_cast<QTabBar*>(w) != nullptr;
}

// The pages of a window: of its tab widgets, tool boxes and other stacks.
std::vector<QWidget*> PagesOf(QWidget* window)
{
    std::vector<QWidget*> pages;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                pages.push_back(tabs->widget(i));
        } else if (auto* box = qobject_cast<QToolBox*>(w)) {
            for (int i = 0; i < box->count(); ++i)
                pages.push_back(box->widget(i));
        } else if (auto* stack = qobject_cast<QStackedWidget*>(w)) {
            if (qobject_cast<QTabWidget*>(stack->parentWidget()) == nullptr)
                for (int i = 0; i < stack->count(); ++i)
                    pages.push_back(stack->widget(i));
        }
    }
    return pages;
}

// Makes the page current, with every page around it.
void RevealPage(QWidget* window, QWidget* page)
{
    std::vector<QWidget*> chain;
    for (QWidget* p = page; p != nullptr && p != window; p = p->parentWidget())
        chain.insert(chain.begin(), p);
    for (QWidget* p : chain) {
        QWidget* parent = p->parentWidget();
        if (auto* stack = qobject_cast<QStackedWidget*>(parent)) {
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                tabs->setCurrentWidget(p);
            else
                stack->setCurrentWidget(p);
        }
        for (QWidget* q = parent; q != nullptr && q != window; q = q->parentWidget())
            if (auto* box = qobject_cast<QToolBox*>(q))
                if (box->indexOf(p) >= 0 && box->currentIndex() != box->indexOf(p))
                    box->setCurrentIndex(box->indexOf(p));
    }
}

// What a person can reach of a window on its screen, page by page.
class Reach {
public:
    // The window, with room for a title bar when it has no frame, lies in
    // the available area of its screen.
    void OnScreen(QWidget* window, const std::string& what)
    {
        const QRect area = window->screen()->availableGeometry();
        QRect frame = window->frameGeometry();
        if (frame == window->geometry())
            frame.setHeight(frame.height() + kTitleBar);
        std::cout << what << ": window " << RectText(window->geometry()) << " in the available area "
                  << RectText(area) << " of the screen " << RectText(window->screen()->geometry()) << std::endl;
        if (!area.contains(frame))
            m_problems.push_back(what + ": the window with a title bar, " + RectText(frame) +
                                 ", is not inside the available area " + RectText(area));
    }

    // Every control shown now can be seen whole, scrolled to where needed.
    void Controls(QWidget* window, const std::string& what)
    {
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (w->window() != window || !w->isVisibleTo(window) || !IsControl(w))
                continue;
            for (QWidget* p = w->parentWidget(); p != nullptr && p != window; p = p->parentWidget())
                if (auto* area = qobject_cast<QScrollArea*>(p))
                    area->ensureWidgetVisible(w, 0, 0);
            const QRect rect(w->mapTo(window, QPoint(0, 0)), w->size());
            QRect shown = rect & window->rect();
            for (QWidget* p = w->parentWidget(); p != nullptr && p != window; p = p->parentWidget())
                shown &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
            if (shown == rect)
                m_reached.insert(NameOf(w));
            else
                m_problems.push_back(what + ": " + NameOf(w) + " at " + RectText(rect) + " in the window shows only " +
                                     RectText(shown));
        }
    }

    // The window on its screen and its controls on every page, the pages
    // left as they were.
    void Window(QWidget* window, const std::string& what, const std::vector<std::string>& needed)
    {
        m_reached.clear();
        OnScreen(window, what);
        Controls(window, what);
        std::vector<std::pair<QWidget*, QWidget*>> current;
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (auto* tabs = qobject_cast<QTabWidget*>(w))
                current.emplace_back(w, tabs->currentWidget());
            else if (auto* box = qobject_cast<QToolBox*>(w))
                current.emplace_back(w, box->currentWidget());
            else if (auto* stack = qobject_cast<QStackedWidget*>(w))
                current.emplace_back(w, stack->currentWidget());
        }
        for (QWidget* page : PagesOf(window)) {
            if (Stopped())
                return;
            RevealPage(window, page);
            Pause(30);
            Controls(window, what);
        }
        for (auto it = current.rbegin(); it != current.rend(); ++it)
            if (it->second != nullptr)
                RevealPage(window, it->second);
        Pause(30);
        for (const std::string& name : needed)
            if (m_reached.count(name) == 0)
                m_problems.push_back(what + ": " + name + " was never reached");
        // Back to the top, as the window opened.
        for (QScrollArea* area : window->findChildren<QScrollArea*>())
            area->verticalScrollBar()->setValue(0);
    }

    // The controls of the page the window shows now, the named ones among them.
    void Page(QWidget* window, const std::string& what, const std::vector<std::string>& needed)
    {
        m_reached.clear();
        Controls(window, what);
        for (const std::string& name : needed)
            if (m_reached.count(name) == 0)
                m_problems.push_back(what + ": " + name + " was not reached");
    }

    const std::vector<std::string>& Problems() const { return m_problems; }

private:
    std::set<std::string> m_reached;
    std::vector<std::string> m_problems;
};

// The desktop font size the run stands for (DV_E2E_DESKTOP_PT), 0 for none.
int DesktopPointSize()
{
    const char* pt = std::getenv("DV_E2E_DESKTOP_PT");
    return pt != nullptr ? std::atoi(pt) : 0;
}

std::string Lines(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

// Scrolls the window's form to show a control, for a screenshot.
void ScrollTo(QWidget* window, QWidget* control)
{
    if (control == nullptr)
        return;
    for (QWidget* p = control->parentWidget(); p != nullptr && p != window; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p))
            area->ensureWidgetVisible(control);
    Pause(100);
}

// 5. Every window of the program, as the program opens it, lies in the
// available area of the screen (panels left out) with room for a title bar,
// and every control on every page can be reached, scrolled to when the form
// is larger than the screen. Run on the screens named in the environment.
TEST_F(SettingsProgram, FitsTheScreen)
{
    Reach reach;
    // The texts of every window as it opens, under the desktop font the
    // run's theme gives: the entry takes the forms' size for its widgets.
    dvtest::TextFit fit;
    auto measure = [&fit](QWidget* window) {
        dvtest::TextFit::Settle(window);
        fit.Look(window);
    };
    const int rc = RunProgram([&] {
        if (DesktopPointSize() > 0 &&
            QFontDatabase::systemFont(QFontDatabase::GeneralFont).pointSize() != DesktopPointSize()) {
            Run::Current().Fail("the desktop theme's font did not reach the program");
            return;
        }
        // The screen's panel is known to Qt, or the test checks nothing.
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!Xvfb::WorkArea().empty() && screen->availableGeometry() == screen->geometry()) {
            Run::Current().Fail("the screen's work area is not taken");
            return;
        }
        DvSelectPrinter* select = WaitForTopLevel<DvSelectPrinter>("the selection window");
        if (select == nullptr)
            return;
        reach.Window(select, "selection window", {"SelectBtn", "CancelBtn", "RefreshBtn", "SelectPrintertreeWidget"});
        measure(select);
        Screens().Take(select, "selection-window");
        DvPrinterProperties* window = OpenProperties(Queues::First());
        if (window == nullptr)
            return;
        reach.Window(window, "properties window", {"btnOK", "btnApply", "btnCancel", "btnTools", "btnMediaInfo"});
        Pause(100);
        measure(window);
        Screens().Take(window, "properties-fit-opened");
        ScrollTo(window, Child<QPushButton>(window, "btnCancel"));
        Screens().Take(window, "properties-fit-buttons");
        ScrollTo(window, Child<QWidget>(window, "tabWidget"));

        Dialogs().Expect(
            "the Media Info dialog", [](QDialog* d) { return qobject_cast<MediaInfoDlg*>(d) != nullptr; },
            [&](QDialog* dialog) {
                reach.Window(dialog, "Media Info", {"btnOK"});
                measure(dialog);
                Click(Child<QPushButton>(dialog, "btnOK"));
            });
        Dialogs().ClickOpening(Child<QPushButton>(window, "btnMediaInfo"));

        // The panel dialogs, each through its launcher.
        const struct {
            const char* slot;
            std::function<bool(QDialog*)> match;
        } panels[] = {
            {"ExtractOverlayClicked", [](QDialog* d) { return qobject_cast<OvPanelDlg*>(d) != nullptr; }},
            {"ExtractLClicked", [](QDialog* d) { return qobject_cast<LPanelDlg*>(d) != nullptr; }},
            {"ExtractSrClicked", [](QDialog* d) { return qobject_cast<SrDPanelDlg*>(d) != nullptr; }},
            {"ExtractPpanelClicked", [](QDialog* d) { return qobject_cast<PPanelDlg*>(d) != nullptr; }},
            {"ExtractKPanelClicked", [](QDialog* d) { return qobject_cast<KPanelDialog*>(d) != nullptr; }},
            {"ShowHalfPanelOptions", [](QDialog* d) { return qobject_cast<HalfPanelDlg*>(d) != nullptr; }},
        };
        for (const auto& panel : panels) {
            if (Stopped())
                return;
            Dialogs().Expect(panel.slot, panel.match, [&](QDialog* dialog) {
                reach.Window(dialog, panel.slot, {});
                measure(dialog);
                // The silver dialog's first line, cut first at a desktop's size.
                if (qobject_cast<SrDPanelDlg*>(dialog) != nullptr) {
                    QLabel* first = Child<QLabel>(dialog, "label_7");
                    if (first == nullptr || !first->isVisible())
                        Run::Current().Fail("the silver dialog's label_7 is not shown");
                }
                dialog->reject();
            });
            QMetaObject::invokeMethod(window, panel.slot);
        }

        Dialogs().Expect(
            "the Tools dialog", [](QDialog* d) { return qobject_cast<ToolsDlg*>(d) != nullptr; },
            [&](QDialog* tools) {
                reach.Window(tools, "Tools", {"btnSensors", "btnOffsets", "btnDiagnostics"});
                Pause(100);
                measure(tools);
                Screens().Take(tools, "tools-fit-opened");
                // Each page as its button or section shows it, with its own buttons.
                Click(Child<QPushButton>(tools, "btnOffsets"));
                reach.Page(tools, "Tools, calibration", {"btnOk", "btnCancel"});
                ScrollTo(tools, Child<QPushButton>(tools, "btnOk"));
                Screens().Take(tools, "tools-fit-buttons");
                QToolBox* sections = Child<QToolBox>(tools, "toolBox");
                const std::vector<std::vector<std::string>> sectionButtons = {
                    {"btnOk", "btnCancel", "btnRestoreDefaults", "btnStartClean"},
                    {"btnFWFileBrowse", "btnDownloadFirmware"},
                    {"btnCancel"},
                };
                for (int section = 1; section < 4 && !Stopped(); ++section) {
                    Click(SectionHeader(sections, section));
                    reach.Page(tools, "Tools, section " + std::to_string(section),
                               sectionButtons[static_cast<size_t>(section - 1)]);
                }
                Click(SectionHeader(sections, 0));

                Click(Child<QPushButton>(tools, "btnDiagnostics"));
                Dialogs().Expect(
                    "the progress dialog", [](QDialog* d) { return qobject_cast<DiagnosticsStatusDlg*>(d) != nullptr; },
                    [&](QDialog* progress) {
                        reach.Window(progress, "progress dialog", {"btnOK", "btnCancel"});
                        Click(Child<QPushButton>(progress, "btnCancel"));
                    });
                Dialogs().ClickOpening(Child<QPushButton>(tools, "btnTransportRun"));

                Click(SectionHeader(Child<QToolBox>(tools, "toolBox"), 1));
                Dialogs().Expect(
                    "the cleaning dialog", [](QDialog* d) { return qobject_cast<CleaningStatusDlg*>(d) != nullptr; },
                    [&](QDialog* cleaning) {
                        reach.Window(cleaning, "cleaning dialog", {"btnCancel"});
                        QLabel* heading = Child<QLabel>(cleaning, "lblTitle");
                        QPushButton* button = Child<QPushButton>(cleaning, "btnCancel");
                        WaitFor([&] { return heading->text() == "Cleaning completed" && button->isEnabled(); }, 20000,
                                "the cleaning to complete");
                        Click(button);
                    });
                Dialogs().ClickOpening(Child<QPushButton>(tools, "btnStartClean"));
                Click(Child<QPushButton>(tools, "btnCancel"));
            });
        Dialogs().ClickOpening(Child<QPushButton>(window, "btnTools"));
        CloseProperties(window);
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(Lines(reach.Problems()), "");
    EXPECT_EQ(Lines(fit.Cuts()), "") << "texts cut";

#ifdef IPPICKER_PATH
    // The installer host, started as its main starts it; discovery asks a
    // port where nothing answers.
    dvtest::EnvOverride target("DV_SNMP_PROBE_TARGET", "127.0.0.1");
    dvtest::EnvOverride local("DV_SNMP_LOCAL_ADDRESSES", "127.0.0.1");
    dvtest::EnvOverride port("DV_SNMP_PORT", "9");
    dvtest::EnvOverride unit("DV_SNMP_DISCOVERY_UNIT_MS", "50");
    Reach hostReach;
    {
        Run::Current().Reset();
        char name[] = "ipicker-host";
        char* argv[] = {name, nullptr};
        int argc = 1;
        FollowDesktopTextSize();
        QApplication app(argc, argv);
        TakeFormsFontSize();
        IpPickerHost host(QStringLiteral(IPPICKER_PATH));
        ASSERT_FALSE(host.Failed()) << host.Error().toStdString();
        PlaceWindow(host);
        host.show();
        WaitFor([&] { return host.windowHandle() != nullptr && host.windowHandle()->isExposed(); }, 10000,
                "the installer window");
        hostReach.Window(&host, "installer, intro", {});
        QPushButton* next = nullptr;
        for (QPushButton* b : host.findChildren<QPushButton*>())
            if (b->text() == QLatin1String("Next"))
                next = b;
        ASSERT_NE(next, nullptr);
        Click(next);
        hostReach.Window(&host, "installer, pane", {});
        QRadioButton* network = host.findChild<QRadioButton*>(QStringLiteral("radioNetworkPrinter"));
        ASSERT_NE(network, nullptr);
        network->click();
        Pause(500);
        hostReach.Window(&host, "installer, network printer", {"PrinterIP"});
        Screens().Take(&host, "installer-network-printer");
        host.close();
    }
    EXPECT_EQ(Lines(hostReach.Problems()), "");
#endif
}
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    if (geteuid() != 0) {
        std::cout << "SKIP: the private scheduler and the root copy service need root" << std::endl;
        return kSkipCode;
    }
    return RUN_ALL_TESTS();
}
