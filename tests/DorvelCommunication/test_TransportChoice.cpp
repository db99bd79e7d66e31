/*
 * Checks how a queue's device URI selects USB, TCP or no transport, which port a TCP link connects
 * to, and how a URI's text is split into serial, host and port. Most link tests install a lookup
 * that returns a chosen URI, build a DeviceCommunication, and then read its transport and status.
 * The link already opens while it is being built, so lookup, builder, USB host and port settings
 * must be in place before that. These settings are shared by the whole process, and the tests that
 * change them reset them before they end.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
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

// One URI and the choice expected from it. For kNone there is no transport to inspect, so id stays
// empty and is not compared.
struct UriCase {
    const char* name;
    const char* uri;
    enum { kUsb, kTcp, kNone } kind;
    const char* id; // serial or host
    // Above 0 stands for an open link, -1 for a transport that was chosen but did not open, and 0
    // for no transport at all.
    int state;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const UriCase& c, std::ostream* os)
{
    *os << c.name;
}

// The printer peer and the USB host are created once and serve all the cases. What points the
// program at them is set before each case and withdrawn after it.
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
        // A fatal failure here skips the test body, so no case runs against a peer that is not
        // listening. TearDown still runs.
        ASSERT_TRUE(peer->Started());
        // The socket URIs below name port 9100 or none, while the peer listens on a port of its
        // own. This setting takes the link to the peer whatever the URI says.
        EthernetCommunication::SetPrinterPort(peer->Port());
        DvUsb::SetDefaultHost(host);
    }
    void TearDown() override
    {
        // 0 withdraws the override, so that the UriPort tests see the URI's port and
        // DV_PRINTER_PORT take effect.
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
    // The lookup holds references to locals of this body and must not be called once the body
    // returns. TearDown removes it, also when an ASSERT leaves the body early.
    DeviceCommunication::SetDeviceURILookup([&](const std::string& q) {
        asked = q;
        return std::string(c.uri);
    });
    // The flag starts as the opposite of what a USB or TCP choice sets, and
    // must stay as it is when no transport is chosen.
    const bool before = c.kind != UriCase::kTcp;
    SetNetworkPrinter(before);
    // A marker no case expects, so a USB case passes only if making the link really wrote the
    // serial.
    PrinterSerial = "unset";

    DeviceCommunication dev("RK_queue", true);
    EXPECT_EQ(asked, "RK_queue");
    // The exact positive value is left open because a TCP link gives its descriptor, while 0 and
    // -1 are compared exactly.
    if (c.state > 0)
        EXPECT_GT(dev.GetDeviceStatusInfo(), 0); // open; a TCP link reports its descriptor
    else
        EXPECT_EQ(dev.GetDeviceStatusInfo(), c.state);
    switch (c.kind) {
    case UriCase::kUsb: {
        auto* usb = dynamic_cast<USBCommunication*>(dev.GetTransport());
        // The cast gives null both for no transport and for one of another type. ASSERT then
        // leaves the body, and the TCP branch needs the same check before it calls Host().
        ASSERT_NE(usb, nullptr);
        // The serial is recorded even when no device has it: for "OTHER" the status is -1, yet
        // PrinterSerial must read "OTHER".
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
        // For these cases the flag was set to true beforehand, so a choice of nothing that cleared
        // it would show here.
        EXPECT_EQ(IsNetworkPrinter(), before);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Uris, TransportChoice, ::testing::Values(
    UriCase{"Socket", "socket://127.0.0.1:9100", UriCase::kTcp, "127.0.0.1", 1},
    UriCase{"SocketWithoutPort", "socket://127.0.0.1", UriCase::kTcp, "127.0.0.1", 1},
    UriCase{"SocketWithQueuePath", "socket://127.0.0.1:9100/queue1", UriCase::kTcp, "127.0.0.1", 1},
    UriCase{"SocketWithPathAndQuery", "socket://127.0.0.1/queue1?snmp=false", UriCase::kTcp, "127.0.0.1", 1},
    UriCase{"OwnSocketScheme", "rksocket://127.0.0.1:9100", UriCase::kTcp, "127.0.0.1", 1},
    UriCase{"UsbWithSerial", "usb://Maker/RK410?serial=SER123", UriCase::kUsb, "SER123", 1},
    UriCase{"LinuxUsbWithInterface", "usb://Maker/RK410?serial=SER123&interface=1", UriCase::kUsb, "SER123", 1},
    UriCase{"OwnUsbSchemeOtherSerial", "rkusb://RK710?serial=OTHER", UriCase::kUsb, "OTHER", -1},
    UriCase{"UsbAnywhereWins", "socket://127.0.0.1:9100/?usb=SER123", UriCase::kUsb, "SER123", 1},
    UriCase{"OtherScheme", "ipp://127.0.0.1/printers/card", UriCase::kNone, "", 0},
    UriCase{"NoDestination", "", UriCase::kNone, "", 0}),
    [](const ::testing::TestParamInfo<UriCase>& i) { return std::string(i.param.name); });

// The port a queue's device URI names; 0 leaves the choice to
// DV_PRINTER_PORT and 9100.
TEST(UriPort, OnlyAPortTheUriWrites)
{
    // Only plain digits from 1 to 65535 after the host count as a port. 65536, a sign, trailing
    // letters and a number too large for an int all give 0 instead of a wrapped or partial value.
    // The ":9101" in the USB URI belongs to the serial, and the ipp port is not used.
    const struct {
        const char* uri;
        int port;
    } cases[] = {
        {"socket://10.1.2.3:9101", 9101},
        {"socket://10.1.2.3:9101/?snmp=false", 9101},
        {"rksocket://10.1.2.3:9102", 9102},
        {"socket://user@10.1.2.3:9103", 9103},
        {"socket://[::1]:9104", 9104},
        {"socket://10.1.2.3:65535", 65535},
        {"socket://10.1.2.3:1", 1},
        {"socket://10.1.2.3", 0}, // libcups would say 9100
        {"socket://10.1.2.3/", 0},
        {"socket://[::1]", 0},
        {"rksocket://10.1.2.3", 0},
        {"socket://10.1.2.3:", 0},
        {"socket://10.1.2.3:0", 0},
        {"socket://10.1.2.3:65536", 0},
        {"socket://10.1.2.3:99999999999", 0},
        {"socket://10.1.2.3:-9101", 0},
        {"socket://10.1.2.3:+9101", 0},
        {"socket://10.1.2.3:91x", 0},
        {"socket://10.1.2.3:port", 0},
        {"socket:/10.1.2.3:9101", 0},
        {"ipp://10.1.2.3:631/printers/card", 0},
        {"usb://Maker/RK410?serial=A:9101", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetPortFromURI(c.uri), c.port) << c.uri;
}

TEST(UriPort, GoesBeforeTheSettingAndTheDefault)
{
    // Cleared first because the environment the tests run in may already hold a value.
    unsetenv("DV_PRINTER_PORT");
    EXPECT_EQ(EthernetCommunication::PrinterPort(), 9100);
    EXPECT_EQ(EthernetCommunication::PrinterPort(9101), 9101);
    // 70000 is above 65535 and counts as no port, so with the variable unset the result falls
    // through to 9100. Further down, -1 falls through to the setting's 9200 in the same way.
    EXPECT_EQ(EthernetCommunication::PrinterPort(70000), 9100);
    setenv("DV_PRINTER_PORT", "9200", 1);
    EXPECT_EQ(EthernetCommunication::PrinterPort(), 9200);
    EXPECT_EQ(EthernetCommunication::PrinterPort(9101), 9101);
    EXPECT_EQ(EthernetCommunication::PrinterPort(-1), 9200);
    unsetenv("DV_PRINTER_PORT");
}

// A loopback port nothing listens on: connecting there is refused.
int ClosedPort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The address leaves the port at 0, so bind takes a free one and getsockname has to read back
    // which. A failure gives 0, which the caller checks for before using the port.
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return 0;
    // The socket never listened, and closing it leaves the number without a listener.
    close(s);
    return ntohs(a.sin_port);
}

// A queue whose URI names the printer on another port than DV_PRINTER_PORT:
// the link reaches it there. A URI without a usable port leaves it to
// DV_PRINTER_PORT.
TEST(UriPort, TheQueuesPortReachesThePrinter)
{
    PrinterPeer printer;
    ASSERT_TRUE(printer.Started());
    const std::string open = std::to_string(printer.Port());
    const std::string closed = std::to_string(ClosedPort());
    ASSERT_NE(closed, "0");
    // URI and setting name opposite ports wherever the URI has a usable one, so the result tells
    // which of them was used. In the fourth case the URI's port is closed and the setting's is
    // open: the link must fail and not fall back to the setting. With port 0, 65536 or "port" in
    // the URI, only the setting can lead to the printer.
    const struct {
        std::string uri;
        std::string setting; // DV_PRINTER_PORT
        bool reached;
    } cases[] = {
        {"socket://127.0.0.1:" + open, closed, true},
        {"socket://127.0.0.1:" + open + "/?snmp=false", closed, true},
        {"rksocket://127.0.0.1:" + open, closed, true},
        {"socket://127.0.0.1:" + closed, open, false},
        {"socket://127.0.0.1", open, true},
        {"socket://127.0.0.1:0", open, true},
        {"socket://127.0.0.1:65536", open, true},
        {"socket://127.0.0.1:70000/", open, true},
        {"socket://127.0.0.1:port", open, true},
        {"socket://127.0.0.1", closed, false},
    };
    for (const auto& c : cases) {
        // This has to come before the link is built, because the connection is made in the
        // constructor.
        setenv("DV_PRINTER_PORT", c.setting.c_str(), 1);
        // The lookup refers to this round's case. The next round replaces it, and it is removed
        // after the loop.
        DeviceCommunication::SetDeviceURILookup([&](const std::string&) { return c.uri; });
        DeviceCommunication dev("RK_queue", true);
        if (c.reached)
            EXPECT_GT(dev.GetDeviceStatusInfo(), 0) << c.uri << " with " << c.setting;
        else
            EXPECT_EQ(dev.GetDeviceStatusInfo(), -1) << c.uri << " with " << c.setting;
    }
    DeviceCommunication::SetDeviceURILookup(nullptr);
    unsetenv("DV_PRINTER_PORT");
}

TEST(TransportChoiceNoName, EmptyQueueNameLooksNothingUp)
{
    bool asked = false;
    DeviceCommunication::SetDeviceURILookup([&](const std::string&) {
        asked = true;
        // This URI would give a TCP transport if it were read, so the null transport below also
        // shows that the lookup had no part in the result.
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
        // The lookup stays installed next to the builder to catch a call that should not happen.
        // ADD_FAILURE does not leave the function, so a value is still returned.
        ADD_FAILURE() << "device URI read";
        return std::string();
    });
    DeviceCommunication::SetTransportBuilder([](const std::string& name, bool) {
        // A null transport is a complete answer from a builder. The link for "RK_queue" stays
        // without one at status 0, and its URI is not looked up as a fallback.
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
    // Declared before the links and so destroyed after them: the open USB link is still alive when
    // the body ends.
    FakeUsbHost host;
    host.Add("Q1");
    DvUsb::SetDefaultHost(&host);
    DeviceCommunication usb(DeviceCommunication::FromDeviceURI(), "usb://RK760?serial=Q1");
    // The queue-name constructor makes a TCP link from this same kind of URI. This constructor
    // leaves the transport null and the status 0.
    DeviceCommunication tcp(DeviceCommunication::FromDeviceURI(), "socket://127.0.0.1:9100");
    EXPECT_EQ(usb.GetDeviceStatusInfo(), 1);
    EXPECT_EQ(tcp.GetTransport(), nullptr);
    EXPECT_EQ(tcp.GetDeviceStatusInfo(), 0);
    DvUsb::SetDefaultHost(nullptr);
}

// The serial is the text after the first "=" up to an "&", or the whole URI when there is no "=".
// So "serial=a=b" gives "a=b", and a socket URI ending in "?snmp=false" gives "false".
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

// No name function is passed, so the cases are numbered: URIs contain characters that test names
// may not have. PrintTo shows the URI beside the number.
INSTANTIATE_TEST_SUITE_P(Uris, UriText, ::testing::Values(
    TextCase{"", "", ""},
    TextCase{"socket://10.1.2.3:9100", "socket://10.1.2.3:9100", "10.1.2.3"},
    TextCase{"socket://10.1.2.3", "socket://10.1.2.3", "10.1.2.3"},
    TextCase{"socket://192.0.2.10:9100/?snmp=false", "false", "192.0.2.10"},
    TextCase{"socket://10.1.2.3:9100/", "socket://10.1.2.3:9100/", "10.1.2.3"},
    // A USB URI names no host: its serial only.
    TextCase{"usb://Maker/RK410?serial=A1B2", "A1B2", ""},
    TextCase{"usb://Maker/RK410?serial=A1B2&interface=0", "A1B2", ""},
    TextCase{"usb://Maker/RK410?serial=a=b", "a=b", ""},
    TextCase{"printer", "printer", ""}));

// Host and port come from the one parse: whatever follows the port (a
// path, a query, a slash) is never the host, and a URI that does not parse
// gives neither.
TEST(UriHostAndPort, FromOneParse)
{
    // IPv6 hosts come back without their brackets, so "[::1]:9104" gives "::1" and 9104. A colon
    // inside a path or query, as in "/q:9100", is not read as a port.
    const struct {
        const char* uri;
        const char* host;
        int port;
    } cases[] = {
        {"socket://127.0.0.1:9101/queue1", "127.0.0.1", 9101},
        {"socket://127.0.0.1:9101/queues/card/1", "127.0.0.1", 9101},
        {"socket://printer.example:9101/queue1?snmp=false", "printer.example", 9101},
        {"socket://10.1.2.3/queue1", "10.1.2.3", 0},
        {"socket://10.1.2.3/?snmp=false", "10.1.2.3", 0},
        {"socket://10.1.2.3/?host=evil:9100", "10.1.2.3", 0},
        {"socket://[::1]:9104/queue1", "::1", 9104},
        {"socket://[::1]", "::1", 0},
        {"socket://[2001:db8::7]/q:9100", "2001:db8::7", 0},
        {"socket://user@10.1.2.3:9103/q", "10.1.2.3", 9103},
        {"rksocket://10.1.2.3:9102/queue1", "10.1.2.3", 9102},
        {"rksocket://10.1.2.3", "10.1.2.3", 0},
        // A port that is none: the host stands, the port counts as none.
        {"socket://10.1.2.3:91x/queue1", "10.1.2.3", 0},
        {"socket://10.1.2.3:70000/queue1", "10.1.2.3", 0},
        {"socket://10.1.2.3:9100?snmp=false", "10.1.2.3", 0}, // libcups wants a "/" after the port
        {"socket:/10.1.2.3:9101", "", 0},
        {"ipp://10.1.2.3:631/printers/card", "", 0},
        {"usb://Maker/RK410?serial=A:9101", "", 0},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        // The combined parse and the two single getters are held to the same expected values, so
        // they cannot drift apart unnoticed.
        const SocketURI parts = SocketURIParts(c.uri);
        EXPECT_EQ(parts.host, c.host) << c.uri;
        EXPECT_EQ(parts.port, c.port) << c.uri;
        EXPECT_EQ(GetIPAddressFromURI(c.uri), c.host) << c.uri;
        EXPECT_EQ(GetPortFromURI(c.uri), c.port) << c.uri;
    }
}

} // namespace
