#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "DeviceCommunication.h"
#include "EthernetCommunication.h"
#include "FakeUsb.h"
#include "PrinterContext.h"
#include "PrinterPeer.h"
#include "ScriptedTransport.h"
#include "UsbCommunication.h"

namespace {

struct UriCase {
    const char* name;
    const char* uri;
    enum { kUsb, kTcp, kNone } kind;
    const char* id; // serial or host
    int state;
};

void PrintTo(const UriCase& c, std::ostream* os)
{
    *os << c.name;
}

class TransportChoice : public ::testing::TestWithParam<UriCase> {
protected:
    static void SetUpTestSuite()
    {
        peer = new PrinterPeer();
        host = new FakeUsbHost();
        host->Add("SER123");
    }
    static void TearDownTestSuite()
    {
        delete peer;
        delete host;
    }
    void SetUp() override
    {
        ASSERT_TRUE(peer->Started());
        EthernetCommunication::SetPrinterPort(peer->Port());
        DvUsb::SetDefaultHost(host);
    }
    void TearDown() override
    {
        EthernetCommunication::SetPrinterPort(0);
        DvUsb::SetDefaultHost(nullptr);
        DeviceCommunication::SetDeviceURILookup(nullptr);
    }
    static PrinterPeer* peer;
    static FakeUsbHost* host;
};

PrinterPeer* TransportChoice::peer = nullptr;
FakeUsbHost* TransportChoice::host = nullptr;

TEST_P(TransportChoice, FromTheQueuesDeviceUri)
{
    const UriCase& c = GetParam();
    std::string asked;
    DeviceCommunication::SetDeviceURILookup([&](const std::string& q) {
        asked = q;
        return std::string(c.uri);
    });
    // The flag starts as the opposite of what a USB or TCP choice sets, and
    // must stay as it is when no transport is chosen.
    const bool before = c.kind != UriCase::kTcp;
    SetNetworkPrinter(before);
    PrinterSerial = "unset";

    DeviceCommunication dev("RK_queue", true);
    EXPECT_EQ(asked, "RK_queue");
    if (c.state > 0)
        EXPECT_GT(dev.GetDeviceStatusInfo(), 0); // open; a TCP link reports its descriptor
    else
        EXPECT_EQ(dev.GetDeviceStatusInfo(), c.state);
    switch (c.kind) {
    case UriCase::kUsb: {
        auto* usb = dynamic_cast<USBCommunication*>(dev.GetTransport());
        ASSERT_NE(usb, nullptr);
        EXPECT_EQ(PrinterSerial, c.id);
        EXPECT_FALSE(dev.isEthernetPrinter());
        EXPECT_FALSE(IsNetworkPrinter());
        break;
    }
    case UriCase::kTcp: {
        auto* tcp = dynamic_cast<EthernetCommunication*>(dev.GetTransport());
        ASSERT_NE(tcp, nullptr);
        EXPECT_EQ(tcp->Host(), c.id);
        EXPECT_TRUE(dev.isEthernetPrinter());
        EXPECT_TRUE(IsNetworkPrinter());
        break;
    }
    case UriCase::kNone:
        EXPECT_EQ(dev.GetTransport(), nullptr);
        EXPECT_EQ(IsNetworkPrinter(), before);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Uris, TransportChoice, ::testing::Values(
    UriCase{"Socket", "socket://127.0.0.1:9100", UriCase::kTcp, "127.0.0.1", 1},
    UriCase{"SocketWithoutPort", "socket://127.0.0.1", UriCase::kTcp, "127.0.0.1", 1},
    UriCase{"OwnSocketScheme", "rksocket://127.0.0.1:9100", UriCase::kTcp, "127.0.0.1", 1},
    UriCase{"UsbWithSerial", "usb://Maker/RK410?serial=SER123", UriCase::kUsb, "SER123", 1},
    UriCase{"LinuxUsbWithInterface", "usb://Maker/RK410?serial=SER123&interface=1", UriCase::kUsb, "SER123", 1},
    UriCase{"OwnUsbSchemeOtherSerial", "rkusb://RK710?serial=OTHER", UriCase::kUsb, "OTHER", -1},
    UriCase{"UsbAnywhereWins", "socket://127.0.0.1:9100/?usb=SER123", UriCase::kUsb, "SER123", 1},
    UriCase{"OtherScheme", "ipp://127.0.0.1/printers/card", UriCase::kNone, "", 0},
    UriCase{"NoDestination", "", UriCase::kNone, "", 0}),
    [](const ::testing::TestParamInfo<UriCase>& i) { return std::string(i.param.name); });

TEST(TransportChoiceNoName, EmptyQueueNameLooksNothingUp)
{
    bool asked = false;
    DeviceCommunication::SetDeviceURILookup([&](const std::string&) {
        asked = true;
        return std::string("socket://127.0.0.1");
    });
    DeviceCommunication dev("", true);
    EXPECT_FALSE(asked);
    EXPECT_EQ(dev.GetTransport(), nullptr);
    EXPECT_EQ(dev.GetDeviceStatusInfo(), 0);
    DeviceCommunication::SetDeviceURILookup(nullptr);
}

TEST(TransportChoiceBuilder, AProgramsOwnBuilderReplacesTheUriChoice)
{
    DeviceCommunication::SetDeviceURILookup([](const std::string&) -> std::string {
        ADD_FAILURE() << "device URI read";
        return std::string();
    });
    DeviceCommunication::SetTransportBuilder([](const std::string& name, bool) {
        DeviceCommunication::TransportChoice c = {nullptr, false};
        if (name.find("filter") != std::string::npos)
            c.transport = new ScriptedTransport;
        return c;
    });
    DeviceCommunication filter("filter", true);
    DeviceCommunication other("RK_queue", true);
    EXPECT_NE(dynamic_cast<ScriptedTransport*>(filter.GetTransport()), nullptr);
    EXPECT_EQ(filter.GetDeviceStatusInfo(), 1);
    EXPECT_EQ(other.GetTransport(), nullptr);
    EXPECT_EQ(other.GetDeviceStatusInfo(), 0);
    DeviceCommunication::SetTransportBuilder(nullptr);
    DeviceCommunication::SetDeviceURILookup(nullptr);
}

TEST(TransportChoiceUri, UriConstructorBuildsOnlyUsb)
{
    FakeUsbHost host;
    host.Add("Q1");
    DvUsb::SetDefaultHost(&host);
    DeviceCommunication usb(DeviceCommunication::FromDeviceURI(), "usb://RK760?serial=Q1");
    DeviceCommunication tcp(DeviceCommunication::FromDeviceURI(), "socket://127.0.0.1:9100");
    EXPECT_EQ(usb.GetDeviceStatusInfo(), 1);
    EXPECT_EQ(tcp.GetTransport(), nullptr);
    EXPECT_EQ(tcp.GetDeviceStatusInfo(), 0);
    DvUsb::SetDefaultHost(nullptr);
}

struct TextCase {
    const char* uri;
    const char* serial;
    const char* host;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.uri;
}

class UriText : public ::testing::TestWithParam<TextCase> {};

TEST_P(UriText, SerialAndHost)
{
    EXPECT_EQ(GetSerialNumberFromURI(GetParam().uri), GetParam().serial);
    EXPECT_EQ(GetIPAddressFromURI(GetParam().uri), GetParam().host);
}

INSTANTIATE_TEST_SUITE_P(Uris, UriText, ::testing::Values(
    TextCase{"", "", ""},
    TextCase{"socket://10.1.2.3:9100", "socket://10.1.2.3:9100", "10.1.2.3"},
    TextCase{"socket://10.1.2.3", "socket://10.1.2.3", "10.1.2.3"},
    TextCase{"socket://192.0.2.10:9100/?snmp=false", "false", "192.0.2.10"},
    TextCase{"socket://10.1.2.3:9100/", "socket://10.1.2.3:9100/", "10.1.2.3"},
    TextCase{"usb://Maker/RK410?serial=A1B2", "A1B2", "RK410"},
    TextCase{"usb://Maker/RK410?serial=A1B2&interface=0", "A1B2", "RK410"},
    TextCase{"usb://Maker/RK410?serial=a=b", "a=b", "RK410"},
    TextCase{"printer", "printer", "printer"}));

} // namespace
