// The settings program on a USB printer, through libusb itself against the
// virtual USB printer (umockdev), which refuses a claim of another open file
// as usbfs does: the cleaning dialog on the Tools link that started it,
// its ways out while a read is under way, and the window's status refresh
// while Tools and its cleaning dialog hold the printer.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CleaningStatusDlg.h"
#include "CleaningThread.h"
#include "DeviceCommunication.h"
#include "PrinterContext.h"
#include "PropertiesWindowTest.h"
#include "SKCProtocol.h"
#include "ToolsDlg.h"
#include "ToolsTest.h"
#include "VirtualUsbPrinter.h"
#include "ui_DvPrinterProperties.h"
#include "ui_ToolsDlg.h"
#include "usb/DvUsb.h"

namespace {

using usbpeer::Answer;
using usbpeer::Delivery;
using Clock = std::chrono::steady_clock;

const QString kNoAnswer = QStringLiteral("The printer did not answer.");
const QString kInsertCard = QStringLiteral("Insert cleaning card in manual feed slot.");

std::string Fixture(const std::string& name)
{
    std::ifstream in(std::string(DV_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string CleaningAnswer(const std::string& word)
{
    return "<get_cleaning_status><cleaning_status>" + word + "</cleaning_status></get_cleaning_status>";
}

double SecondsSince(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

bool Shows(CleaningView& v, const QString& status, const char* button)
{
    return v.IsCleaningDialog() && v.status->text() == status && v.button->isEnabled()
        && v.button->text() == QString::fromLatin1(button);
}

int CleaningReads(const std::vector<usbpeer::Frame>& frames)
{
    int n = 0;
    for (const usbpeer::Frame& f : frames)
        n += f.command == SKC_GET_STATUS && f.subCode == SKC_STATUS_CLEANING;
    return n;
}

int Aborts(const std::vector<usbpeer::Frame>& frames)
{
    int n = 0;
    for (const usbpeer::Frame& f : frames)
        n += f.command == SKC_DEVICE_CONTROL && f.payload.find("<clean>abort</clean>") != std::string::npos;
    return n;
}

int Count(const std::vector<std::string>& events, const std::string& e)
{
    int n = 0;
    for (const std::string& x : events)
        n += x == e;
    return n;
}

// One virtual USB printer that every queue's device URI names.
class UsbPrinter {
public:
    UsbPrinter()
    {
        setenv("DV_USB_VENDOR_ID", "0x1a2b", 1);
        DvUsb::SetDefaultHost(m_host.get());
        DeviceCommunication::SetDeviceURILookup(
            [](const std::string&) { return std::string("usb://Maker/RK460?serial=K9000001"); });
        m_printer = &m_bus.Add(usbpeer::Identity());
        SetPrinterName("RK_queue");
    }
    ~UsbPrinter()
    {
        // A released cleaning thread may still read until its deadline.
        CleaningThread::WaitForReleased();
        SetPrinterName(std::string());
        DeviceCommunication::SetExchangeSeconds(0);
        DeviceCommunication::SetDeviceURILookup(nullptr);
        DvUsb::SetDefaultHost(nullptr);
        unsetenv("DV_USB_VENDOR_ID");
    }
    usbpeer::Printer& operator*() { return *m_printer; }
    usbpeer::Printer* operator->() { return m_printer; }

private:
    usbpeer::Bus m_bus;
    std::unique_ptr<DvUsb::Host> m_host = DvUsb::MakeLibusbHost();
    usbpeer::Printer* m_printer = nullptr;
};

// After the bus is made: umockdev's check looks at its test bed.
#define SKIP_WITHOUT_VIRTUAL_USB()                                                                                  \
    if (!usbpeer::Bus::Available())                                                                                  \
    GTEST_SKIP() << "needs umockdev's preload library (tests/peers/run-on-virtual-usb)"

// The caller's link (the Tools action's) goes to the dialog's thread. One
// cleaning read goes unanswered; the thread's link opens again
// and hears the printer, whose words come back; "Cancel" then gets the
// abort to the printer, which the dialog shows once the printer took it.
TEST(VirtualUsbCleaning, AfterOneFailedReadTheWordsComeBackAndTheAbortReachesThePrinter)
{
    FastPolling fast;
    UsbPrinter p;
    SKIP_WITHOUT_VIRTUAL_USB();
    p->SetAnswer(SKC_GET_STATUS, SKC_STATUS_CLEANING, Answer{CleaningAnswer("insert_cleaning_card")});
    std::unique_ptr<SKCProtocol> link(new SKCProtocol("RK_queue", true));
    ASSERT_EQ(link->GetDeviceStatus(), 1);
    // Short for the silent read; the open above had the default's room.
    DeviceCommunication::SetExchangeSeconds(0.5);
    p->Next(Delivery{Delivery::kSilent, {}, 0});
    {
        CleaningStatusDlg dialog(nullptr, std::move(link));
        CleaningScript script({
            {[](CleaningView& v) { return Shows(v, kNoAnswer, "Close"); }, [](CleaningView&) {}},
            {[](CleaningView& v) { return Shows(v, kInsertCard, "Cancel"); },
                [](CleaningView& v) { v.button->click(); }},
            {[](CleaningView& v) {
                 return v.IsCleaningDialog() && v.title->text() == QStringLiteral("Cleaning cancelled")
                     && v.button->isEnabled() && v.button->text() == QStringLiteral("Close");
             },
                [](CleaningView& v) { v.button->click(); }},
        });
        dialog.exec();
        EXPECT_TRUE(script.Finished());
    }
    link.reset();
    CleaningThread::WaitForReleased();
    EXPECT_EQ(Aborts(p->Frames()), 1);
    EXPECT_GE(CleaningReads(p->Frames()), 2);
    // One open file holds the printer: no claim was refused.
    EXPECT_EQ(Count(p->Events(), "claim refused"), 0);
    EXPECT_EQ(Count(p->Events(), "urb refused"), 0);
    EXPECT_FALSE(p->Claimed());
}

// Every way out, pressed while the thread's read waits for a silent
// printer, returns at once; the read ends by its own deadline and nothing
// goes to the printer after the press. "Cancel" returns at once too.
TEST(VirtualUsbCleaning, WaysOutReturnAtOnceWhileAReadIsUnderWay)
{
    {
        UsbPrinter probe;
        SKIP_WITHOUT_VIRTUAL_USB();
    }
    FastPolling fast;
    // Far above the bound below: a way out that waits for the read fails.
    const double deadline = 2.0;
    const double bound = 0.3;
    const struct {
        const char* name;
        const char* firstState; // answered once; the next read is silent
        const char* button;
        std::function<void(CleaningView&)> press;
        bool leaves;
    } ways[] = {
        {"Close", "reload_ribbon", "Close", [](CleaningView& v) { v.button->click(); }, true},
        {"Escape", "reload_ribbon", "Close", [](CleaningView& v) { QTest::keyClick(&v.dialog, Qt::Key_Escape); }, true},
        {"window close", "reload_ribbon", "Close", [](CleaningView& v) { v.dialog.close(); }, true},
        {"Cancel", "insert_cleaning_card", "Cancel", [](CleaningView& v) { v.button->click(); }, false},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        UsbPrinter p;
        DeviceCommunication::SetExchangeSeconds(deadline);
        p->SetAnswer(SKC_GET_STATUS, SKC_STATUS_CLEANING, Answer{CleaningAnswer(way.firstState)});
        std::unique_ptr<SKCProtocol> link(new SKCProtocol("RK_queue", true));
        ASSERT_EQ(link->GetDeviceStatus(), 1);
        p->Next(Delivery{});
        p->Next(Delivery{Delivery::kSilent, {}, 0});
        double pressTook = -1;
        size_t framesAtPress = 0;
        Clock::time_point pressed;
        {
            CleaningStatusDlg dialog(nullptr, std::move(link));
            std::vector<CleaningScript::Step> steps = {
                {[&](CleaningView& v) {
                     return v.IsCleaningDialog() && v.button->isEnabled()
                         && v.button->text() == QString::fromLatin1(way.button) && CleaningReads(p->Frames()) >= 2;
                 },
                    [&](CleaningView& v) {
                        framesAtPress = p->Frames().size();
                        pressed = Clock::now();
                        way.press(v);
                        pressTook = SecondsSince(pressed);
                        if (!way.leaves)
                            QTest::keyClick(&v.dialog, Qt::Key_Escape);
                    }},
            };
            CleaningScript script(steps);
            dialog.exec();
            const double took = SecondsSince(pressed);
            EXPECT_TRUE(script.Finished());
            EXPECT_LT(pressTook, bound);
            EXPECT_LT(took, bound);
            EXPECT_FALSE(dialog.isVisible());
        }
        link.reset();
        // The read under way ends by its deadline; after it nothing is sent.
        const Clock::time_point released = Clock::now();
        CleaningThread::WaitForReleased();
        EXPECT_LT(SecondsSince(released), 2 * deadline + 1);
        EXPECT_EQ(p->Frames().size(), framesAtPress);
        EXPECT_EQ(Aborts(p->Frames()), 0);
        EXPECT_FALSE(p->Claimed());
    }
}

class VirtualUsbWindow : public dvtest::WindowTest {
protected:
    void SetUp() override
    {
        m_printer.reset(new UsbPrinter);
        if (!usbpeer::Bus::Available())
            GTEST_SKIP() << "needs umockdev's preload library (tests/peers/run-on-virtual-usb)";
        usbpeer::Printer& p = **m_printer;
        p.SetAnswer(SKC_GET_CONFIGURATION, -1, Answer{Fixture("messages/config/full_answer.xml")});
        p.SetAnswer(SKC_GET_CAPABILITIES, -1, Answer{Fixture("messages/caps/answer_full.xml")});
        p.SetAnswer(SKC_GET_PRINTER_ID, -1, Answer{Fixture("messages/status/printer_id_full.xml")});
        p.SetAnswer(SKC_GET_STATUS, SKC_STATUS_MEDIA, Answer{Fixture("messages/status/media_status.xml")});
        p.SetAnswer(SKC_GET_STATUS, SKC_STATUS_GENERAL, Answer{Fixture("messages/status/general_status.xml")});
        p.SetAnswer(SKC_GET_STATUS, SKC_STATUS_COUNTERS, Answer{Fixture("DorvelCommunication/counters.xml")});
        p.SetAnswer(SKC_GET_STATUS, SKC_STATUS_SENSORS, Answer{Fixture("messages/status/sensor_states.xml")});
        p.SetAnswer(SKC_GET_STATUS, SKC_STATUS_CLEANING, Answer{CleaningAnswer("insert_cleaning_card")});
        // Every read is answered: room for a loaded machine.
        DeviceCommunication::SetExchangeSeconds(10.0);
        m_cups.ppdSource = dvtest::ModelPPD("RK710");
    }
    void TearDown() override
    {
        dvtest::WindowTest::TearDown();
        g_CurrentToolsTab = -1;
        m_printer.reset();
    }
    std::unique_ptr<UsbPrinter> m_printer;
};

// The window's status refresh while Tools and its cleaning dialog hold the
// printer (the Tools action's link, now the cleaning thread's): the refresh
// reads the printer's status, and the cleaning dialog goes on hearing it.
TEST_F(VirtualUsbWindow, StatusRefreshWhileToolsCleans)
{
    FastPolling fast;
    usbpeer::Printer& p = **m_printer;
    dvtest::PropertiesView* w = Open("RK710-B");
    ASSERT_FALSE(w->m_bOffline);
    QLabel* label = w->Form().PrinterStatusLabel;
    label->setText(QStringLiteral("unread"));
    w->GetPrinterStatus();
    const QString printerStatus = label->text();
    ASSERT_NE(printerStatus, QStringLiteral("unread"));
    ASSERT_NE(printerStatus, kNoAnswer);

    QString duringCleaning;
    int readsAtRefresh = 0;
    CleaningScript script({
        {[](CleaningView& v) { return Shows(v, kInsertCard, "Cancel"); },
            [&](CleaningView&) {
                label->setText(QStringLiteral("unread"));
                readsAtRefresh = CleaningReads(p.Frames());
                w->GetPrinterStatus();
                duringCleaning = label->text();
            }},
        // The cleaning thread still hears the printer after the refresh.
        {[&](CleaningView& v) { return Shows(v, kInsertCard, "Cancel") && CleaningReads(p.Frames()) > readsAtRefresh + 1; },
            [](CleaningView& v) { QTest::keyClick(&v.dialog, Qt::Key_Escape); }},
    });
    bool cleaned = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        ToolsDlg* tools = w->findChild<ToolsDlg*>();
        if (!tools || !tools->isVisible() || cleaned)
            return;
        cleaned = true;
        tools->btnCleaningClicked();
        tools->StartCleaningClicked();
        tools->reject();
    });
    driver.start(10);
    dvtest::MessageBoxCatcher boxes(QMessageBox::Ok);
    w->ToolsClicked();
    EXPECT_TRUE(cleaned);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(duringCleaning, printerStatus);

    // Tools closed, its cleaning thread perhaps still reading: the refresh
    // of the window's timer reads the printer too.
    ASSERT_EQ(g_CurrentToolsTab, -1);
    label->setText(QStringLiteral("unread"));
    w->Form().tabWidget->setCurrentIndex(0);
    w->GetPrinterStatus();
    EXPECT_EQ(label->text(), printerStatus);
    EXPECT_EQ(Count(p.Events(), "claim refused"), 0);
    EXPECT_EQ(Count(p.Events(), "urb refused"), 0);
}

} // namespace
