// Device Info's status line and the Sensors page follow one rule against the
// printer stand-in: every kind of failed read says "The printer did not
// answer." at once and pauses for exactly 30 s of the program's waits, an
// answer that carries the state clears the words (however late it came), one
// without the state does not, and the page does not move as the words come
// and go. The pauses run on a clock the test moves.
#include <QGridLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DvCommon.h"
#include "DvRefreshPause.h"
#include "DvWaitUnit.h"
#include "PrinterContext.h"
#include "PropertiesWindowTest.h"
#include "SensorsTab.h"
#include "StandInPrinter.h"
#include "ToolsDlg.h"
#include "ui_DvPrinterProperties.h"
#include "ui_ToolsDlg.h"
// After the form it uses.
#include "ToolsPagesTest.h"

namespace {

using namespace dvtest;

const QString kWords = QString::fromUtf8(kDvNoAnswerText);

// The printer as the page's links meet it: the stand-in with a script, or a
// loopback port that refuses every connection. Counts the links opened.
class Printer {
public:
    explicit Printer(const std::string& script)
        : m_links(new PrinterLinks(script))
    {
        Hook(m_links->Peer().Port());
    }
    Printer()
        : m_refusing(new UnreachablePrinter)
    {
    }
    ~Printer()
    {
        if (!m_links)
            return;
        m_links.reset();
        DeviceCommunication::SetDeviceURILookup(nullptr);
        EthernetCommunication::SetPrinterPort(0);
    }
    bool Started() const { return !m_links || m_links->Started(); }
    int Links() const { return m_refusing ? m_refusing->Links() : m_opened->load(); }

private:
    void Hook(int port)
    {
        EthernetCommunication::SetPrinterPort(port);
        std::shared_ptr<std::atomic<int>> opened = m_opened;
        DeviceCommunication::SetDeviceURILookup([port, opened](const std::string&) {
            ++*opened;
            return "socket://127.0.0.1:" + std::to_string(port);
        });
    }

    std::unique_ptr<PrinterLinks> m_links;
    std::unique_ptr<UnreachablePrinter> m_refusing;
    std::shared_ptr<std::atomic<int>> m_opened = std::make_shared<std::atomic<int>>(0);
};

// One page whose state is refreshed: how its printer answers the state read,
// how it is built and ticked, and where it shows the state and the words.
class Page {
public:
    virtual ~Page() = default;
    virtual const char* Name() const = 0;
    // A script whose state read is answered by the rule's further members.
    virtual std::string Answering(const std::string& more) const = 0;
    // The state answers: the first, another, one without the state.
    virtual std::string StateA() const = 0;
    virtual std::string StateB() const = 0;
    virtual std::string NoState() const = 0;
    virtual QString ShownA() const = 0;
    virtual QString ShownB() const = 0;
    virtual void Build() = 0;
    virtual void Tick() = 0;
    virtual QString Words() const = 0;
    virtual QString Shown() const = 0;
    virtual const DvRefreshPause& Pause() const = 0;
};

class DeviceInfo : public Page {
public:
    ~DeviceInfo() override
    {
        delete m_window;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const char* Name() const override { return "Device Info"; }
    std::string Answering(const std::string& more) const override
    {
        return FullPrinterScript({Rule(SKC_GET_STATUS, SKC_STATUS_GENERAL, more)});
    }
    // The fixture's state: alarm handling, out of cards.
    std::string StateA() const override { return FileAnswer("messages/status/general_status.xml"); }
    std::string StateB() const override
    {
        return TextAnswer("<get_general_status><printer_state>idle</printer_state></get_general_status>");
    }
    std::string NoState() const override
    {
        return TextAnswer("<get_general_status><warning>0</warning></get_general_status>");
    }
    QString ShownA() const override { return QStringLiteral("Out of Cards"); }
    QString ShownB() const override { return QStringLiteral("Ready"); }
    void Build() override
    {
        MessageBoxCatcher catcher;
        m_window = new PropertiesView("RK710-B", nullptr, &m_cups);
        ASSERT_FALSE(m_window->m_bOffline);
        // The test ticks by hand.
        m_window->m_pStatusTimer->stop();
    }
    void Tick() override { m_window->UpdateStatusEvent(); }
    QString Words() const override { return m_window->Form().PrinterStatusLabel->text(); }
    QString Shown() const override { return m_window->Form().PrinterStatusLabel->text(); }
    const DvRefreshPause& Pause() const override { return m_window->m_statusPause; }
    PropertiesView& Window() { return *m_window; }

private:
    FakeCups m_cups;
    PropertiesView* m_window = nullptr;
};

std::string SensorText(const char* feederDoor)
{
    return TextAnswer(std::string("<get_sensor_status><sensor_states><feeder_door_open>") + feederDoor +
                      "</feeder_door_open></sensor_states></get_sensor_status>");
}

class Sensors : public Page {
public:
    Sensors()
    {
        SetPrinterName("RK_queue");
        m_ui.setupUi(&m_dialog);
    }
    ~Sensors() override
    {
        m_tab.reset();
        g_CurrentToolsTab = -1;
        SetPrinterName(std::string());
    }
    const char* Name() const override { return "Sensors"; }
    std::string Answering(const std::string& more) const override
    {
        return Script({Rule(SKC_GET_STATUS, SKC_STATUS_SENSORS, more)});
    }
    std::string StateA() const override { return SensorText("no"); }
    std::string StateB() const override { return SensorText("yes"); }
    std::string NoState() const override
    {
        return TextAnswer("<get_sensor_status><sensor_states></sensor_states></get_sensor_status>");
    }
    QString ShownA() const override { return QStringLiteral("Closed"); }
    QString ShownB() const override { return QStringLiteral("Open"); }
    void Build() override
    {
        m_tab.reset(new SensorsTab(m_ui));
        // The sensors page shown, as the Tools dialog has it.
        m_ui.CentralWidget->setCurrentIndex(0);
        g_CurrentToolsTab = 0;
    }
    void Tick() override { m_tab->UpdateSensorEvent(); }
    QString Words() const override { return m_ui.lblSensorsNote->text(); }
    QString Shown() const override { return m_ui.lblFeederCover->text(); }
    const DvRefreshPause& Pause() const override { return m_tab->Pause(); }

private:
    QDialog m_dialog;
    Ui::ToolsDlg m_ui;
    std::unique_ptr<SensorsTab> m_tab;
};

std::unique_ptr<Page> MakePage(bool deviceInfo)
{
    if (deviceInfo)
        return std::unique_ptr<Page>(new DeviceInfo);
    return std::unique_ptr<Page>(new Sensors);
}

// Each page on a clock of the test's, with short exchanges.
class StatusRefresh : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        DvSetWaitUnitMs(kUnitMs);
        DeviceCommunication::SetExchangeSeconds(0.5);
        DvRefreshPause::SetDefaultClock([this] { return m_now; });
        m_page = MakePage(GetParam());
    }
    void TearDown() override
    {
        m_page.reset();
        m_printer.reset();
        DvRefreshPause::SetDefaultClock(nullptr);
        DeviceCommunication::SetExchangeSeconds(0);
        DvSetWaitUnitMs(0);
    }
    // The printer from now on, built once the last one has gone: its going
    // unhooks the links.
    void Refusing()
    {
        m_printer.reset();
        m_printer.reset(new Printer());
    }
    void Answering(const std::string& more)
    {
        m_printer.reset();
        m_printer.reset(new Printer(m_page->Answering(more)));
        ASSERT_TRUE(m_printer->Started());
    }

    static const int kUnitMs = 1000;
    static const int kRetryMs = 30 * kUnitMs;
    qint64 m_now = 1000000;
    std::unique_ptr<Printer> m_printer;
    std::unique_ptr<Page> m_page;
};

struct Failure {
    const char* name;
    bool refused;
    std::string more; // the state read's answer
};

TEST_P(StatusRefresh, EveryFailedReadSaysSoAtOnceAndPausesExactly30Seconds)
{
    const Failure failures[] = {
        {"refused", true, ""},
        {"reset", false, "\"close\":true"},
        {"error answer", false, "\"error\":5"},
        {"garbled", false, "\"raw\":\"junk junk junk junk junk junk junk junk junk junk junk junk\""},
        {"not the state's answer", false, TextAnswer("<get_media_status/>")},
        {"timed out", false, "\"silent\":true"},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(std::string(m_page->Name()) + ", " + f.name);
        m_page.reset(); // its going forgets the queue
        m_page = MakePage(GetParam());
        Answering(m_page->StateA());
        m_page->Build();
        ASSERT_EQ(m_page->Shown(), m_page->ShownA());
        ASSERT_NE(m_page->Words(), kWords);

        // The printer that answered now fails: the words at once.
        if (f.refused)
            Refusing();
        else
            Answering(f.more);
        const qint64 failedAt = m_now;
        m_page->Tick();
        EXPECT_EQ(m_page->Words(), kWords);
        EXPECT_TRUE(m_page->Pause().Paused());
        const qint64 due = m_page->Pause().RetryDueMs();
        EXPECT_EQ(due, failedAt + kRetryMs);

        // Not a unit early: no link, the same due time.
        const int links = m_printer->Links();
        m_now = failedAt + kRetryMs - 1;
        m_page->Tick();
        EXPECT_EQ(m_printer->Links(), links);
        EXPECT_EQ(m_page->Pause().RetryDueMs(), due);
        EXPECT_EQ(m_page->Words(), kWords);

        // Due: one read, failing again, and the next retry 30 s on.
        m_now = failedAt + kRetryMs;
        m_page->Tick();
        EXPECT_GT(m_printer->Links(), links);
        EXPECT_EQ(m_page->Pause().RetryDueMs(), m_now + kRetryMs);
        EXPECT_EQ(m_page->Words(), kWords);

        // The printer answers again: its state, no words, every tick reads.
        Answering(m_page->StateB());
        m_now += kRetryMs;
        m_page->Tick();
        EXPECT_EQ(m_page->Shown(), m_page->ShownB());
        EXPECT_NE(m_page->Words(), kWords);
        EXPECT_FALSE(m_page->Pause().Paused());
        const int answered = m_printer->Links();
        m_page->Tick();
        EXPECT_GT(m_printer->Links(), answered);
    }
}

// Once the words stand, an answer without the state leaves them; the one
// with the state clears them.
TEST_P(StatusRefresh, AnAnswerWithoutTheStateDoesNotClearTheWords)
{
    Answering(m_page->StateA());
    m_page->Build();
    Refusing();
    m_page->Tick();
    ASSERT_EQ(m_page->Words(), kWords);

    Answering(m_page->NoState());
    m_now += kRetryMs;
    const int links = m_printer->Links();
    m_page->Tick();
    EXPECT_GT(m_printer->Links(), links);
    EXPECT_EQ(m_page->Words(), kWords);
    EXPECT_TRUE(m_page->Pause().NoAnswer());

    Answering(m_page->StateB());
    m_now += kRetryMs;
    m_page->Tick();
    EXPECT_EQ(m_page->Shown(), m_page->ShownB());
    EXPECT_NE(m_page->Words(), kWords);
}

// An answer that comes late, slower than the Sensors page's tick of 2 s
// (here of 100 ms each), is the printer's answer: shown, and the words go.
TEST_P(StatusRefresh, ASlowAnswerIsShownAsTheAnswer)
{
    DvSetWaitUnitMs(100);
    DeviceCommunication::SetExchangeSeconds(2.0);
    Answering(m_page->StateA());
    m_page->Build();
    Refusing();
    m_page->Tick();
    ASSERT_EQ(m_page->Words(), kWords);

    Answering(m_page->StateB() + ",\"delay_ms\":500");
    m_now += 30 * 100;
    m_page->Tick();
    EXPECT_EQ(m_page->Shown(), m_page->ShownB());
    EXPECT_NE(m_page->Words(), kWords);
    EXPECT_FALSE(m_page->Pause().NoAnswer());
}

INSTANTIATE_TEST_SUITE_P(Pages, StatusRefresh, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "DeviceInfo" : "Sensors");
                         });

// ---- Device Info's layout --------------------------------------------------

// Where each widget of the Device Info tab's top-left grid (names and values)
// stands once laid out.
std::map<std::string, QRect> GridPlaces(PropertiesView& w)
{
    QGridLayout* grid = w.Form().gridLayout_2;
    grid->activate();
    std::map<std::string, QRect> places;
    for (int i = 0; i < grid->count(); ++i)
        if (QWidget* widget = grid->itemAt(i)->widget())
            places[widget->objectName().toStdString()] = widget->geometry();
    return places;
}

class DeviceInfoLayout : public StatusRefresh {};

TEST_P(DeviceInfoLayout, NothingMovesWhenTheWordsComeAndGo)
{
    DeviceInfo& page = static_cast<DeviceInfo&>(*m_page);
    Answering(page.StateA());
    page.Build();
    page.Window().show();
    const std::map<std::string, QRect> answered = GridPlaces(page.Window());
    ASSERT_FALSE(answered.empty());

    Refusing();
    page.Tick();
    ASSERT_EQ(page.Words(), kWords);
    const std::map<std::string, QRect> words = GridPlaces(page.Window());
    for (const auto& place : answered)
        EXPECT_EQ(words.at(place.first), place.second) << place.first;

    Answering(page.StateB());
    m_now += kRetryMs;
    page.Tick();
    ASSERT_EQ(page.Shown(), page.ShownB());
    const std::map<std::string, QRect> again = GridPlaces(page.Window());
    for (const auto& place : answered)
        EXPECT_EQ(again.at(place.first), place.second) << place.first;
}

INSTANTIATE_TEST_SUITE_P(Window, DeviceInfoLayout, testing::Values(true),
                         [](const testing::TestParamInfo<bool>&) { return std::string("DeviceInfo"); });

} // namespace
