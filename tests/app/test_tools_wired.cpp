// The wired network page on the real Tools form: what a fill shows from the
// printer's answers, and the address rule Apply uses.
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cstring>

#include "ToolsDialogTest.h"
#include "WiredNetworkTab.h"
#include "ui_ToolsDlg.h"

namespace {

// The default member initializers run before the constructor body, so tab takes ui while its
// widget pointers are still unset and can use them only after setupUi. dialog is declared first
// and so destroyed last: the widgets, which are its children, outlive tab.
struct Page {
    Page() { ui.setupUi(&dialog); }
    QDialog dialog;
    Ui::ToolsDlg ui;
    WiredNetworkTab tab{ui};

    // The order is fixed: the case tables list their expected texts in it, and the fill test reads
    // entry 1 as the MAC address.
    std::vector<std::string> Shown() const
    {
        return {ui.lblWiredIPAddress->text().toStdString(), ui.lblWiredMacAddress->text().toStdString(),
                ui.txtWiredIP->text().toStdString(),        ui.txtWiredSubnetMask->text().toStdString(),
                ui.txtWiredGateway->text().toStdString(),   ui.cmboWiredDHCP->currentText().toStdString(),
                ui.cmboWiredSNMP->currentText().toStdString()};
    }
};

} // namespace

TEST(ToolsWired, FillShowsThePrintersValues)
{
    struct Case {
        const char* name;
        std::string script;
        // Expected ConfigurationRead(). It depends on the configuration answer alone: an identity
        // without a MAC address still gives true.
        bool read;
        std::vector<std::string> shown;
    };
    // The last two ConfigRule arguments are DHCP and SNMP, so true, false shows "On", "Off". A MAC
    // address is shown in lower case: 4D:FF becomes 4d:ff. The configuration is taken whole or not
    // at all: without the gateway even the IP address that was sent stays blank, while the MAC
    // address, from the other answer, is still shown.
    const Case cases[] = {
        {"all given",
         Script({PrinterIdRule("00:07:4D:FF:10:01"), ConfigRule("10.0.0.254", "255.0.0.0", "10.0.0.1", true, false)}),
         true, {"10.0.0.254", "00:07:4d:ff:10:01", "10.0.0.254", "255.0.0.0", "10.0.0.1", "On", "Off"}},
        {"snmp on, dhcp off",
         Script({PrinterIdRule("a0:b1:c2:d3:e4:f5"), ConfigRule("192.168.1.20", "255.255.255.0", "0.0.0.0", false,
                                                                true)}),
         true, {"192.168.1.20", "a0:b1:c2:d3:e4:f5", "192.168.1.20", "255.255.255.0", "0.0.0.0", "Off", "On"}},
        // What the printer did not give shows nothing, never zeros.
        {"printer answers nothing", Script({}), false, {"", "", "", "", "", "", ""}},
        {"identity without a MAC address",
         Script({Rule(SKC_GET_PRINTER_ID, -1, TextAnswer("<printer_id><vendor>x</vendor></printer_id>")),
                 ConfigRule("10.0.0.254", "255.0.0.0", "10.0.0.1", true, false)}),
         true, {"10.0.0.254", "", "10.0.0.254", "255.0.0.0", "10.0.0.1", "On", "Off"}},
        {"ethernet without its gateway",
         Script({PrinterIdRule("00:07:4D:FF:10:01"),
                 Rule(SKC_GET_CONFIGURATION, -1,
                      TextAnswer("<configuration><ethernet><ip_address>10.0.0.254</ip_address><subnet_mask>255.0.0.0"
                                 "</subnet_mask><dhcp>enabled</dhcp><snmp>enabled</snmp></ethernet>"
                                 "</configuration>"))}),
         false, {"", "00:07:4d:ff:10:01", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentPrinter printer(c.script, Reach::Usb);
        ASSERT_TRUE(printer.Started());
        Page page;
        // Left-overs of an earlier visit are replaced.
        page.ui.txtWiredIP->setText("1.2.3.4");
        // Both lists start on a real entry, so a blank result in the failing cases means the fill
        // cleared the choice and did not merely leave it.
        page.ui.cmboWiredDHCP->setCurrentIndex(1);
        page.ui.cmboWiredSNMP->setCurrentIndex(1);
        page.tab.FillWiredNetworkInfo();
        EXPECT_EQ(page.Shown(), c.shown);
        EXPECT_EQ(page.tab.ConfigurationRead(), c.read);
        // Only a field that shows the printer's value can be edited.
        for (QWidget* field : std::initializer_list<QWidget*>{page.ui.txtWiredIP, page.ui.txtWiredSubnetMask,
                                                               page.ui.txtWiredGateway, page.ui.cmboWiredDHCP,
                                                               page.ui.cmboWiredSNMP, page.ui.lblWiredIPAddress})
            EXPECT_EQ(field->isEnabled(), c.read) << field->objectName().toStdString();
        // The MAC label follows the identity answer, not the configuration: in the case without a
        // gateway it is enabled while the other fields are locked.
        EXPECT_EQ(page.ui.lblWiredMacAddress->isEnabled(), !c.shown[1].empty());
        const std::vector<PrinterPeer::Frame> frames = printer.FramesBeforeMarker();
        // Both queries, and their retries, share one connection.
        EXPECT_EQ(Connections(frames), 1u);
        // Identity, then configuration (each tried again when the answer is empty).
        ASSERT_GE(frames.size(), 2u);
        // Retries make the number of frames vary, so the order is checked at the two ends, and the
        // sum below shows that no third command was sent.
        EXPECT_EQ(frames.front().command, SKC_GET_PRINTER_ID);
        EXPECT_EQ(frames.back().command, SKC_GET_CONFIGURATION);
        EXPECT_EQ(OfCommand(frames, SKC_GET_PRINTER_ID).size() + OfCommand(frames, SKC_GET_CONFIGURATION).size(),
                  frames.size());
    }
}

TEST(ToolsWired, EveryFillReadsThePrinterAgain)
{
    CurrentPrinter printer(
        Script({PrinterIdRule("00:07:4d:ff:10:01"), ConfigRule("10.0.0.254", "255.0.0.0", "10.0.0.1", false, false)}),
        Reach::Usb);
    ASSERT_TRUE(printer.Started());
    Page page;
    page.tab.FillWiredNetworkInfo();
    page.ui.txtWiredIP->setText("9.9.9.9");
    page.tab.FillWiredNetworkInfo();
    EXPECT_EQ(page.ui.txtWiredIP->text(), "10.0.0.254");
    EXPECT_EQ(Connections(printer.FramesBeforeMarker()), 2u);
}

TEST(ToolsWired, UnreachablePrinterShowsNothing)
{
    // The name and the transport builder are not held by a local object, so they outlast this test
    // unless the last two lines reset them. The checks between are EXPECT, not ASSERT, so a
    // failure still reaches the reset.
    SetPrinterName("RK_queue");
    DeviceCommunication::SetTransportBuilder(
        [](const std::string&, bool) { return DeviceCommunication::TransportChoice{nullptr, false}; });
    Page page;
    page.ui.lblWiredMacAddress->setText("x");
    page.ui.lblWiredIPAddress->setText("0.0.0.0");
    page.tab.FillWiredNetworkInfo();
    EXPECT_EQ(page.Shown(), (std::vector<std::string>{"", "", "", "", "", "", ""}));
    EXPECT_FALSE(page.tab.ConfigurationRead());
    EXPECT_FALSE(page.ui.txtWiredIP->isEnabled());
    EXPECT_FALSE(page.ui.cmboWiredDHCP->isEnabled());
    DeviceCommunication::SetTransportBuilder(nullptr);
    SetPrinterName(std::string());
}

TEST(ToolsWired, AddressRule)
{
    struct Case {
        const char* text;
        bool ok;
        // In the order of the text, first part first; unused when ok is false.
        unsigned char bytes[4];
    };
    // Exactly four decimal parts from 0 to 255 are accepted. Leading zeros do not mean octal:
    // "010" is 10, not 8. A sign, a trailing space, a hex prefix or an empty part refuses the
    // whole text.
    const Case cases[] = {
        {"192.168.1.10", true, {192, 168, 1, 10}},
        {"192.168.001.010", true, {192, 168, 1, 10}},
        {"000.000.000.000", true, {0, 0, 0, 0}},
        {"255.255.255.255", true, {255, 255, 255, 255}},
        {"...", false, {}},
        {"192.168..", false, {}},
        {"192.168.1", false, {}},
        {"192.168.1.10.5", false, {}},
        {"256.1.1.1", false, {}},
        {"1.2.3.0256", false, {}},
        {"1.2.3.-4", false, {}},
        {"1.2.3.4 ", false, {}},
        {"0x1.2.3.4", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A marker value: a refused text must leave the caller's address as it was.
        uint64_t address = 77;
        EXPECT_EQ(WiredNetworkTab::ParseAddress(c.text, address), c.ok);
        if (c.ok) {
            const uint32_t value = static_cast<uint32_t>(address);
            EXPECT_EQ(0, memcmp(&value, c.bytes, 4));
            EXPECT_EQ(address >> 32, 0u);
            EXPECT_EQ(WiredNetworkTab::AddressText(address).toStdString(),
                      std::to_string(c.bytes[0]) + "." + std::to_string(c.bytes[1]) + "." +
                          std::to_string(c.bytes[2]) + "." + std::to_string(c.bytes[3]));
        } else {
            EXPECT_EQ(address, 77u);
        }
    }
}
