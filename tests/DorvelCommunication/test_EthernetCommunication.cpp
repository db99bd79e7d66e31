/*
 * Tests a printer link over stream and datagram sockets on the loopback address, from opening the
 * connection to framed exchanges, time-outs, reconnects and refusals. The stream tests script a
 * PrinterPeer, send through DeviceCommunication or straight through its transport, then compare
 * the returned data with the frames the peer recorded. The datagram tests drive
 * EthernetCommunication alone, mostly against a separate peer process. Printer port and read
 * time-out are static settings shared by the whole process, so the port has to be set before a
 * link is built, and both have to go back to 0 before another test relies on the defaults.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cups/cups.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "DeviceCommunication.h"
#include "EthernetCommunication.h"
#include "DatagramPeer.h"
#include "PrinterPeer.h"

namespace {

class TcpLink : public ::testing::Test {
protected:
    // Returns void because the ASSERT macros leave the function with a plain return. The peer
    // comes first because its port is known only once it runs, and the link takes that port when
    // it is built.
    void Start(const std::string& script)
    {
        peer.reset(new PrinterPeer(script));
        ASSERT_TRUE(peer->Started());
        EthernetCommunication::SetPrinterPort(peer->Port());
        dev.reset(new DeviceCommunication("q", new EthernetCommunication("127.0.0.1", true), true));
        ASSERT_GT(dev->GetDeviceStatusInfo(), 0);
    }
    // The link goes before the peer, so the connection closes while the printer end still exists.
    // Resetting the two static settings matters to tests outside this fixture, which expect port
    // 9100 and a wait of 3000 ms.
    void TearDown() override
    {
        dev.reset();
        peer.reset();
        EthernetCommunication::SetPrinterPort(0);
        EthernetCommunication::SetReadTimeoutMs(0);
    }
    std::unique_ptr<PrinterPeer> peer;
    std::unique_ptr<DeviceCommunication> dev;
};

TEST_F(TcpLink, OutExchangeRoundTrip)
{
    // 287454020 is 0x11223344, four different bytes, so a wrong byte order in the action id would
    // show. 144 is 0x90, two set bits, and both flag queries below must come out true.
    Start(R"({"rules": [{"command": "0xA8", "sub": 10, "payload": "<status/>",
        "error": 5, "printer_error": 6, "action_id": 287454020, "flags": 144}]})");
    std::vector<char> buf(65536);
    _SKCResponseHdr hdr = {};
    ASSERT_TRUE(dev->SendCmdOutData(&hdr, SKC_GET_STATUS, buf.data(), 65536, 0, 0, SKC_STATUS_GENERAL));
    EXPECT_EQ(std::string(buf.data()), "<status/>");
    // The unary plus passes a promoted copy, so a byte-sized field prints as a number and no
    // reference is bound to the header's field.
    EXPECT_EQ(+hdr.ErrorCode, 5);
    EXPECT_EQ(+hdr.PrinterError, 6);
    EXPECT_EQ(+hdr.actionId, 287454020u);
    EXPECT_TRUE(hdr.HostAuthActive());
    EXPECT_TRUE(hdr.PrinterPassKeyActive());
    std::vector<PrinterPeer::Frame> frames = peer->WaitFrames(1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].magic, "SKC1");
    EXPECT_EQ(frames[0].command, 0xA8);
    EXPECT_EQ(frames[0].sub, 10);
    // The request carries the caller's buffer size as its parameter and no data of its own, hence
    // length 0.
    EXPECT_EQ(frames[0].parameter, 65536u);
    EXPECT_EQ(frames[0].length, 0u);
}

// Each parameter is a JSON list of piece sizes that is pasted into the peer's script.
class TcpPieces : public TcpLink, public ::testing::WithParamInterface<const char*> {};

TEST_P(TcpPieces, AnswerIsJoinedFromItsPieces)
{
    std::string payload(300, 'q');
    Start(std::string(R"({"rules": [{"command": 166, "payload": ")") + payload + R"(", "chunks": )" + GetParam() + "}]}");
    // The vector starts zeroed and is larger than the 300-byte payload, so a zero follows the data
    // and ends the string compared below.
    std::vector<char> buf(1024);
    _SKCResponseHdr hdr = {};
    ASSERT_TRUE(dev->SendCmdOutData(&hdr, SKC_GET_CONFIGURATION, buf.data(), 1000, 0, 0, 0));
    EXPECT_EQ(std::string(buf.data()), payload);
    EXPECT_EQ(peer->WaitFrames(1).size(), 1u); // no second try
}

// The answer is a 32-byte header plus 300 bytes, 332 in all. A first piece of 40 ends 8 bytes into
// the payload, 10 ends inside the header and 32 exactly at its end. The last list reaches 1, 31,
// 33 and 133 bytes, so its third piece straddles the end of the header.
INSTANTIATE_TEST_SUITE_P(Cuts, TcpPieces, ::testing::Values("[40]", "[10]", "[32]", "[1, 30, 2, 100]"));

TEST_F(TcpLink, HeaderOnlyAnswerIs32Bytes)
{
    Start(R"({"default": {"error": 9}})");
    // A bare request written past the exchange code: the bytes not listed are zero. The cast is
    // needed because 0xA2 does not fit a signed char and braces forbid narrowing.
    const char frame[16] = {'S', 'K', 'C', '1', static_cast<char>(0xA2)};
    ASSERT_EQ(dev->WriteToPrinter(frame, 16), 16);
    char buf[100];
    EXPECT_EQ(dev->GetTransport()->GetDataFromPrinter(buf, 100), 32);
    EXPECT_EQ(buf[13], 9);
}

TEST_F(TcpLink, SilentPrinterFailsAfterOneReadTimeOut)
{
    // The read's own wait for a piece (shortened from its 3 s), well within
    // the exchange's deadline; the time-out is not tried again, which would
    // take twice as long.
    const int pieceWaitMs = 500;
    EthernetCommunication::SetReadTimeoutMs(pieceWaitMs);
    Start(R"({"default": {"silent": true}})");
    _SKCResponseHdr hdr = {};
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(dev->SendCmdInData(&hdr, SKC_SET_CONFIGURATION, "<c/>", 4, 0, 0, 0, 0));
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The limits scale 2.5 s and 6 s from a 3 s wait down to 500 ms, giving about 0.42 s and 1 s.
    // Two waits in a row would take 1 s and fail the upper one.
    EXPECT_GE(s, pieceWaitMs * 2.5 / 3000);
    EXPECT_LT(s, pieceWaitMs * 6.0 / 3000);
    // Closing first makes the frame count final: once the peer has seen the close, no late second
    // request can arrive.
    dev.reset();
    EXPECT_TRUE(peer->WaitClosed(1));
    EXPECT_EQ(peer->Frames().size(), 1u);
}

TEST(TcpRead, PieceWaitIsThreeSecondsUnlessShortened)
{
    EXPECT_EQ(EthernetCommunication::ReadTimeoutMs(), 3000);
    EthernetCommunication::SetReadTimeoutMs(200);
    EXPECT_EQ(EthernetCommunication::ReadTimeoutMs(), 200);
    // Never longer than the default, and 0 goes back to it.
    EthernetCommunication::SetReadTimeoutMs(5000);
    EXPECT_EQ(EthernetCommunication::ReadTimeoutMs(), 3000);
    EthernetCommunication::SetReadTimeoutMs(200);
    // Going through 200 first proves that the 0 restores the default, as the value was already
    // 3000 before.
    EthernetCommunication::SetReadTimeoutMs(0);
    EXPECT_EQ(EthernetCommunication::ReadTimeoutMs(), 3000);
}

TEST_F(TcpLink, PrinterClosingTheConnection)
{
    Start(R"({"default": {"close": true}})");
    _SKCResponseHdr hdr = {};
    char buf[64];
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(dev->SendCmdOutData(&hdr, SKC_GET_PRINTER_ID, buf, 64, 0, 0, 0));
    // Less than the 3 s read wait, so the close itself must end the read, not the time-out.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 2.0);
    ASSERT_TRUE(peer->WaitClosed(1));
    // Writing on: -1 once the closed connection is noticed, not a signal.
    int result = 0;
    // The first writes after the peer has closed can still succeed, because the kernel accepts the
    // bytes before it learns of the reset. Up to 50 tries, 10 ms apart, give it about half a
    // second.
    for (int i = 0; i < 50 && result >= 0; ++i) {
        result = dev->WriteToPrinter("SKC1xxxxxxxxxxxx", 16);
        usleep(10000);
    }
    EXPECT_EQ(result, -1);
}

TEST_F(TcpLink, OversizedAnswerIsDroppedAndTheNextExchangeStaysInStep)
{
    // The rule applies twice because the failed exchange is tried a second time: two configuration
    // requests and one status request make the three frames expected below. Bytes left over from a
    // 5000-byte answer would otherwise be read as the status answer.
    Start(R"({"rules": [{"command": 166, "times": 2, "payload_size": 5000, "chunks": [100]},
                        {"command": 168, "payload": "<ok/>"}]})");
    char small[16];
    _SKCResponseHdr hdr = {};
    EXPECT_FALSE(dev->SendCmdOutData(&hdr, SKC_GET_CONFIGURATION, small, 16, 0, 0, 0));
    char buf[100] = {};
    EXPECT_TRUE(dev->SendCmdOutData(&hdr, SKC_GET_STATUS, buf, 100, 0, 0, SKC_STATUS_GENERAL));
    EXPECT_EQ(std::string(buf), "<ok/>");
    EXPECT_EQ(peer->WaitFrames(3).size(), 3u);
}

TEST_F(TcpLink, LongDataGoesOutAsFramesOf65500)
{
    Start("");
    // One byte more than a full frame, so the second frame carries a single byte. The pattern
    // repeats every 253 bytes, which does not divide 65500, so misplaced data shows in the
    // comparison.
    std::vector<unsigned char> data(65501);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i % 253);
    _SKCResponseHdr hdr = {};
    EXPECT_TRUE(dev->WriteData(&hdr, data.data(), data.size()));
    std::vector<PrinterPeer::Frame> frames = peer->WaitFrames(2);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].command, 0xA1);
    EXPECT_EQ(frames[0].length, 65500u);
    EXPECT_EQ(frames[1].length, 1u);
    EXPECT_EQ(frames[0].payload + frames[1].payload, std::string(data.begin(), data.end()));
}

TEST_F(TcpLink, PrinterSeesTheLinkCloseWhenItIsDeleted)
{
    Start("");
    // The test holds no other pointer to the transport, so deleting the device must also close the
    // connection.
    dev.reset();
    EXPECT_TRUE(peer->WaitClosed(1));
}

// Counts descriptors below 4096 without changing them, as F_GETFD fails only on one that is not
// open. Equal counts before and after a reconnect mean the old socket was closed.
int OpenDescriptors()
{
    int n = 0;
    for (int fd = 0; fd < 4096; ++fd)
        n += fcntl(fd, F_GETFD) != -1;
    return n;
}

// The reset also asks the scheduler to resume the queue: it finds none here.
void NoScheduler()
{
    setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
    // A null name makes CUPS fall back to its default server, which the environment variable now
    // sets. Both changes last for the rest of the process.
    cupsSetServer(nullptr);
}

TEST_F(TcpLink, ResetHandleReopensTheConnectionAndClosesTheOldOne)
{
    NoScheduler();
    Start(R"({"rules": [{"command": "0xA8", "sub": 10, "payload": "<status/>"}]})");
    const int before = OpenDescriptors();
    dev->ResetHandle();
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_GT(dev->GetTransport()->GetDeviceStatus(), 0);
    EXPECT_TRUE(peer->WaitClosed(1));

    std::vector<char> buf(4096);
    _SKCResponseHdr hdr = {};
    ASSERT_TRUE(dev->SendCmdOutData(&hdr, SKC_GET_STATUS, buf.data(), 4096, 0, 0, SKC_STATUS_GENERAL));
    EXPECT_EQ(std::string(buf.data()), "<status/>");
    std::vector<PrinterPeer::Frame> frames = peer->WaitFrames(1);
    ASSERT_EQ(frames.size(), 1u);
    // Connections count from 1, so the request went over the reopened link, and as the single
    // frame it shows that the reset sent none.
    EXPECT_EQ(frames[0].connection, 2);
}

TEST(DatagramLink, GetPrinterHandleReplacesItsSocket)
{
    PrinterPeer peer("");
    ASSERT_TRUE(peer.Started());
    EthernetCommunication::SetPrinterPort(peer.Port());
    EthernetCommunication link("127.0.0.1", false);
    EthernetCommunication::SetPrinterPort(0);
    ASSERT_GT(link.GetDeviceStatus(), 0);
    const int before = OpenDescriptors();
    EXPECT_GT(link.GetPrinterHandle(), 0);
    EXPECT_EQ(link.GetDeviceStatus(), link.GetPrinterHandle());
    // The handle was asked for twice since the count was taken, so each new socket must have
    // replaced the one before.
    EXPECT_EQ(OpenDescriptors(), before);
    int type = 0;
    socklen_t len = sizeof type;
    ASSERT_EQ(getsockopt(link.GetDeviceStatus(), SOL_SOCKET, SO_TYPE, &type, &len), 0);
    EXPECT_EQ(type, SOCK_DGRAM);
}

// A name with an empty label is refused without asking a name server.
TEST(TcpConnect, HostThatDoesNotResolveIsOffline)
{
    EthernetCommunication link("a..b", true);
    EXPECT_EQ(link.GetDeviceStatus(), -1);
    DeviceCommunication dev("q", new EthernetCommunication("a..b", true), true);
    EXPECT_EQ(dev.GetDeviceStatusInfo(), -1);
    NoScheduler();
    // Resetting a link that never opened must leave it offline.
    dev.ResetHandle();
    EXPECT_EQ(dev.GetTransport()->GetDeviceStatus(), -1);
}

TEST(TcpConnect, RefusedConnectionIsOffline)
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, and getsockname then reads which one. Closing the
    // socket leaves a port that refuses connections.
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s); // nothing listens there now
    EthernetCommunication::SetPrinterPort(ntohs(a.sin_port));
    EthernetCommunication link("127.0.0.1", true);
    EthernetCommunication::SetPrinterPort(0);
    EXPECT_EQ(link.GetDeviceStatus(), -1);
    EXPECT_EQ(link.SendDataToPrinter("x", 1), -1);
    char buf[32];
    EXPECT_EQ(link.GetDataFromPrinter(buf, 32), -1);
}

TEST(TcpConnect, PortOverride)
{
    EXPECT_EQ(EthernetCommunication::PrinterPort(), 9100);
    EthernetCommunication::SetPrinterPort(12345);
    EXPECT_EQ(EthernetCommunication::PrinterPort(), 12345);
    EthernetCommunication::SetPrinterPort(0);
    EXPECT_EQ(EthernetCommunication::PrinterPort(), 9100);
}

// The datagram variant against tests/peers/datagram_printer.py, which answers
// one request with the listed datagrams.
struct Datagram {
    int sequence;
    std::string body;
};

struct DatagramCase {
    // Also serves as the test's name suffix, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    std::vector<Datagram> answer;
    int expect;             // what the read returns
    std::string expectTail; // the last bytes of the answer read
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DatagramCase.
void PrintTo(const DatagramCase& c, std::ostream* os)
{
    *os << c.name;
}

// A response header announcing `payload` bytes (length at byte 28).
std::string Header(uint32_t payload)
{
    std::string h(32, '\0');
    for (int i = 0; i < 4; ++i)
        h[28 + static_cast<size_t>(i)] = static_cast<char>((payload >> (8 * i)) & 0xFF);
    return h;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The unsigned type keeps bytes above 127 from giving a negative index: 0xC8 becomes "c8". Hex
    // also lets zero bytes pass through a command line.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

class DatagramAnswer : public ::testing::TestWithParam<DatagramCase> {};

TEST_P(DatagramAnswer, IsJoinedFromItsSequences)
{
    std::string args = "--lifetime 10";
    for (const Datagram& d : GetParam().answer)
        args += " --answer " + std::to_string(d.sequence) + ":" + Hex(d.body);
    int port = 0;
    FILE* peer = StartDatagramPeer(args, &port);
    ASSERT_NE(peer, nullptr) << "the datagram peer did not start";
    EthernetCommunication::SetPrinterPort(port);
    EthernetCommunication link("127.0.0.1", false);
    EthernetCommunication::SetPrinterPort(0);
    ASSERT_GT(link.GetDeviceStatus(), 0);

    // The override was cleared once the link was built; here it is set again to hold during the
    // exchange. Results are only stored until the peer is closed and the port restored, so a
    // failed check on them skips neither step.
    EthernetCommunication::SetPrinterPort(port);
    const int sent = link.SendDataToPrinter("SKC1", 4);
    std::vector<char> buf(1024);
    const int got = link.GetDataFromPrinter(buf.data(), static_cast<int>(buf.size()));
    EthernetCommunication::SetPrinterPort(0);
    pclose(peer);

    ASSERT_EQ(sent, 4);
    EXPECT_EQ(got, GetParam().expect);
    const std::string& tail = GetParam().expectTail;
    // Without this test, a failed or short read would make the pointer below start before the
    // buffer.
    if (got >= static_cast<int>(tail.size())) {
        EXPECT_EQ(std::string(buf.data() + got - tail.size(), tail.size()), tail);
    }
}

// Expected sizes are the 32-byte header plus the announced payload. TwoPieces gives 32 + 10 = 42,
// with the header only in sequence 1. RestartedShorter drops the 100 announced first and ends at
// 32. RestartedLonger needs 32 + 200 = 232, so it must take both datagrams numbered 2; its tail of
// one p and 100 q shows that they were joined in order, where the old length would have stopped at
// 132.
INSTANTIATE_TEST_SUITE_P(
    Sequences, DatagramAnswer,
    ::testing::Values(
        DatagramCase{"TwoPieces", {{1, Header(10) + "abc"}, {2, "defghij"}}, 42, "abcdefghij"},
        // A new sequence 1 starts the answer over, with its own length.
        DatagramCase{"RestartedShorter", {{1, Header(100)}, {1, Header(0)}}, 32, Header(0)},
        DatagramCase{"RestartedLonger",
                     {{1, Header(100)}, {1, Header(200)}, {2, std::string(100, 'p')}, {2, std::string(100, 'q')}},
                     232, "p" + std::string(100, 'q')}),
    [](const ::testing::TestParamInfo<DatagramCase>& info) { return std::string(info.param.name); });

} // namespace
