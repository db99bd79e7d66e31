// One deadline for a whole exchange, on every transport: a printer that is
// silent, trickles its answer or announces more than it sends holds an
// exchange no longer than the deadline, and the link then refuses at once.
#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "DeviceCommunication.h"
#include "EthernetCommunication.h"
#include "FakeUsb.h"
#include "DatagramPeer.h"
#include "PrinterPeer.h"
#include "UsbCommunication.h"

namespace {

using Clock = std::chrono::steady_clock;

// Seconds, shortened through the setting's override. A trickling printer
// sends a byte every kDeadline / 15 (33 ms): the deadline comes while the
// answer's header is still arriving.
const double kDeadline = 0.5;

double SecondsSince(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

struct ShortDeadline : ::testing::Test {
    void SetUp() override { DeviceCommunication::SetExchangeSeconds(kDeadline); }
    void TearDown() override
    {
        DeviceCommunication::SetExchangeSeconds(0);
        EthernetCommunication::SetPrinterPort(0);
    }
};

// How the printer misbehaves on the first connection; the second one answers
// properly.
struct BadPrinter {
    const char* name;
    const char* rule;
};

void PrintTo(const BadPrinter& c, std::ostream* os)
{
    *os << c.name;
}

class TcpBadPrinter : public ShortDeadline, public ::testing::WithParamInterface<BadPrinter> {};

TEST_P(TcpBadPrinter, HoldsOneExchangeUpToTheDeadlineThenTheLinkRefusesAtOnce)
{
    const std::string script = std::string(R"({"rules": [{"connection": 1, )") + GetParam().rule +
                               R"(}], "default": {"payload": "<status/>"}})";
    PrinterPeer peer(script);
    ASSERT_TRUE(peer.Started());
    EthernetCommunication::SetPrinterPort(peer.Port());
    std::unique_ptr<DeviceCommunication> dev(new DeviceCommunication("q", new EthernetCommunication("127.0.0.1", true), true));
    ASSERT_GT(dev->GetDeviceStatusInfo(), 0);

    std::vector<char> buf(4096);
    _SKCResponseHdr hdr = {};
    Clock::time_point start = Clock::now();
    EXPECT_FALSE(dev->SendCmdOutData(&hdr, SKC_GET_STATUS, buf.data(), 4000, 0, 0, SKC_STATUS_GENERAL));
    const double first = SecondsSince(start);
    EXPECT_LT(first, 2 * kDeadline);
    EXPECT_TRUE(dev->TimedOut());
    EXPECT_TRUE(hdr.flags & SKC_FLAG_OUT_FAILED);

    // Every later exchange fails at once and sends nothing.
    start = Clock::now();
    EXPECT_FALSE(dev->SendCmdOutData(&hdr, SKC_GET_CONFIGURATION, buf.data(), 4000, 0, 0, 0));
    _SKCResponseHdr in = {};
    EXPECT_FALSE(dev->SendCmdInData(&in, SKC_SET_CONFIGURATION, "<x/>", 4, 0, 0, 0, 0));
    EXPECT_FALSE(dev->EndAction(&in));
    EXPECT_LT(SecondsSince(start), 0.5);
    // All it sent is recorded once the stand-in saw the link close.
    dev.reset();
    EXPECT_TRUE(peer.WaitClosed(1));
    EXPECT_EQ(peer.Frames().size(), 1u);

    // A new link to the same printer works normally.
    DeviceCommunication again("q", new EthernetCommunication("127.0.0.1", true), true);
    ASSERT_TRUE(again.SendCmdOutData(&hdr, SKC_GET_STATUS, buf.data(), 4000, 0, 0, SKC_STATUS_GENERAL));
    EXPECT_EQ(std::string(buf.data()), "<status/>");
    EXPECT_FALSE(again.TimedOut());
}

INSTANTIATE_TEST_SUITE_P(
    Behaviours, TcpBadPrinter,
    ::testing::Values(BadPrinter{"Silent", R"("silent": true)"},
                      // Every byte comes well within the 3 s wait for a piece.
                      BadPrinter{"Trickling", R"("payload": "<status>ready</status>", "trickle_ms": 33)"},
                      BadPrinter{"AnnouncesMore", R"("payload": "<status/>", "declared_length": 900)"}),
    [](const ::testing::TestParamInfo<BadPrinter>& info) { return std::string(info.param.name); });

TEST_F(ShortDeadline, AFastFailureIsStillTriedTwice)
{
    // The first connection is closed at once: the retry goes out on the dead
    // socket and fails fast too, and the link is not taken as timed out.
    PrinterPeer peer(R"({"rules": [{"close": true}]})");
    ASSERT_TRUE(peer.Started());
    EthernetCommunication::SetPrinterPort(peer.Port());
    DeviceCommunication dev("q", new EthernetCommunication("127.0.0.1", true), true);
    std::vector<char> buf(64);
    _SKCResponseHdr hdr = {};
    Clock::time_point start = Clock::now();
    EXPECT_FALSE(dev.SendCmdOutData(&hdr, SKC_GET_STATUS, buf.data(), 32, 0, 0, SKC_STATUS_GENERAL));
    EXPECT_LT(SecondsSince(start), kDeadline);
    EXPECT_FALSE(dev.TimedOut());
}

// The datagram variant against tests/peers/datagram_printer.py.
class DatagramBadPrinter : public ShortDeadline, public ::testing::WithParamInterface<BadPrinter> {};

TEST_P(DatagramBadPrinter, HoldsOneExchangeUpToTheDeadline)
{
    // 32-byte header announcing 8 payload bytes, then 8 bytes.
    std::string body(32, '\0');
    body[28] = 8;
    body += std::string(8, 'p');
    std::string hex;
    for (unsigned char c : body) {
        char two[3];
        snprintf(two, sizeof two, "%02x", c);
        hex += two;
    }
    std::string args = std::string("--lifetime 20 --requests 1 ") + GetParam().rule;
    if (args.find("--trickle-ms") != std::string::npos)
        args += " --answer 1:" + hex;
    int port = 0;
    FILE* peer = StartDatagramPeer(args, &port);
    ASSERT_NE(peer, nullptr) << "the datagram peer did not start";
    EthernetCommunication::SetPrinterPort(port);
    {
        DeviceCommunication dev("q", new EthernetCommunication("127.0.0.1", false), true);
        ASSERT_GT(dev.GetDeviceStatusInfo(), 0);
        std::vector<char> buf(4096);
        _SKCResponseHdr hdr = {};
        Clock::time_point start = Clock::now();
        EXPECT_FALSE(dev.SendCmdOutData(&hdr, SKC_GET_STATUS, buf.data(), 4000, 0, 0, SKC_STATUS_GENERAL));
        EXPECT_LT(SecondsSince(start), 2 * kDeadline);
        EXPECT_TRUE(dev.TimedOut());
    }
    // The stand-in ends once it has sent its one answer.
    pclose(peer);
}

INSTANTIATE_TEST_SUITE_P(Behaviours, DatagramBadPrinter,
                         ::testing::Values(BadPrinter{"Silent", ""},
                                           BadPrinter{"Trickling", "--trickle-ms 33"}),
                         [](const ::testing::TestParamInfo<BadPrinter>& info) { return std::string(info.param.name); });

// USB: every read and write waits no longer than what is left of the
// exchange, and a read that timed out is not tried again.
TEST_F(ShortDeadline, UsbReadsAndWritesWaitWithinTheExchange)
{
    FakeUsbHost host;
    auto d = host.Add("SER1");
    d->pipes = {{0x01, DvUsb::kOut, 2}, {0x82, DvUsb::kIn, 2}};
    d->readResult = DvUsb::kTimeout;
    DeviceCommunication dev("q", new USBCommunication("SER1", host, 0x1A2B), false);
    ASSERT_EQ(dev.GetDeviceStatusInfo(), 1);
    std::vector<char> buf(4096);
    _SKCResponseHdr hdr = {};
    EXPECT_FALSE(dev.SendCmdOutData(&hdr, SKC_GET_STATUS, buf.data(), 4000, 0, 0, SKC_STATUS_GENERAL));
    EXPECT_TRUE(dev.TimedOut());

    int reads = 0;
    for (const std::string& call : d->calls) {
        unsigned noData = 0, completion = 0;
        if (sscanf(call.c_str(), "read %*x %*d %u %u", &noData, &completion) == 2) {
            ++reads;
            EXPECT_GT(noData, 0u) << call; // 0 would mean no time-out at all
            EXPECT_LE(noData, kDeadline * 1000) << call;
            EXPECT_LE(completion, kDeadline * 1000) << call;
        }
    }
    EXPECT_EQ(reads, 1); // no second try after a time-out
    ASSERT_FALSE(d->writeTimeouts.empty());
    for (unsigned t : d->writeTimeouts) {
        EXPECT_GT(t, 0u);
        EXPECT_LE(t, kDeadline * 1000);
    }
    EXPECT_EQ(d->writeTimeouts.size(), 1u); // nothing sent once timed out
    dev.SendCmdOutData(&hdr, SKC_GET_STATUS, buf.data(), 4000, 0, 0, SKC_STATUS_GENERAL);
    EXPECT_EQ(d->writeTimeouts.size(), 1u);
}

struct Budget {
    double base;
    unsigned long long bytes;
    double expect;
};

TEST(ExchangeBudget, GrowsWithTheBytesCarriedUpToACap)
{
    const Budget cases[] = {
        {10, 0, 10},
        {10, 65536, 10},
        {10, 256 * 1024, 11},
        {10, 5ULL * 1024 * 1024, 30},         // a card job's frames
        {10, 64ULL * 1024 * 1024, 266},       // the largest firmware image
        {10, 1ULL << 40, 600},                // never without limit
        {2, 256 * 1024 * 3, 5},
    };
    for (const Budget& c : cases) {
        DeviceCommunication::SetExchangeSeconds(c.base);
        EXPECT_DOUBLE_EQ(DeviceCommunication::ExchangeBudgetSeconds(c.bytes), c.expect) << c.base << " " << c.bytes;
    }
    DeviceCommunication::SetExchangeSeconds(0);
    EXPECT_DOUBLE_EQ(DeviceCommunication::ExchangeSeconds(), DeviceCommunication::kDefaultExchangeSeconds);
}

} // namespace
