// The libusb backend against printers on a virtual USB bus (umockdev): what
// libusb itself does with the device nodes, not a fake of our interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "VirtualUsbPrinter.h"
#include "usb/DvUsb.h"

namespace {

using usbpeer::Answer;
using usbpeer::Delivery;

const uint16_t kVendor = 0x1A2B;

// Builds the 16-byte command frame and appends the payload. Both numbers go out lowest byte first:
// parameter 65536 becomes 00 00 01 00, a payload of 3000 bytes gives the length B8 0B 00 00. The
// two option bytes stay zero.
std::string Request(uint8_t command, uint8_t sub = 0, uint32_t parameter = 0, const std::string& payload = "")
{
    std::string f("SKC1", 4);
    f += static_cast<char>(command);
    f += static_cast<char>(sub);
    f += std::string(2, '\0');
    for (int i = 0; i < 4; ++i)
        f += static_cast<char>((parameter >> (8 * i)) & 0xFF);
    for (int i = 0; i < 4; ++i)
        f += static_cast<char>((payload.size() >> (8 * i)) & 0xFF);
    return f + payload;
}

// Reads a little-endian number: 04 03 02 01 gives 0x01020304. The top byte is cast before its
// shift because as a plain int a value of 0x80 or more would be shifted into the sign bit.
uint32_t U32At(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool Has(const std::vector<std::string>& events, const std::string& e)
{
    return std::find(events.begin(), events.end(), e) != events.end();
}

// Sends a standard GET_DESCRIPTOR request: type 3 (string) in the high byte of the value, the
// index in the low byte, language 0x0409 (US English).
std::string ReadString(DvUsb::Device& d, uint8_t index)
{
    unsigned char buf[128] = {};
    int n = d.ControlRequestIn(0x80, 6, static_cast<uint16_t>(0x0300 | index), 0x0409, buf, sizeof buf, 2000);
    std::string s;
    // The first two bytes are the descriptor's length and type; UTF-16 units follow, low byte
    // first. Just the low byte is kept, which is enough for ASCII text. A failed request (n
    // negative) skips the loop and gives an empty string.
    for (int i = 2; i + 1 < n; i += 2)
        s += static_cast<char>(buf[i]);
    return s;
}

class VirtualBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!usbpeer::Bus::Available()) {
            // Run by hand it may skip; under run-on-virtual-usb the preload must load.
            if (usbpeer::Bus::Required())
                FAIL() << "umockdev's preload library did not load (DV_UMOCKDEV_PRELOAD, LD_PRELOAD)";
            GTEST_SKIP() << "needs umockdev's preload library (tests/peers/run-on-virtual-usb)";
        }
    }

    // The bus owns the printer through a unique_ptr, so the reference stays valid when more
    // printers are added, until the fixture is destroyed.
    usbpeer::Printer& AddPrinter(const std::string& serial = "K9000001", bool secondIn = false)
    {
        usbpeer::Identity id;
        id.vendorId = kVendor;
        id.serial = serial;
        id.secondInPipe = secondIn;
        return bus.Add(id);
    }

    // The one device of the vendor, opened with its interface claimed.
    std::unique_ptr<DvUsb::Device> OpenOnly()
    {
        auto found = host->FindDevices(kVendor);
        if (found.size() != 1)
            return nullptr;
        std::unique_ptr<DvUsb::Device> d = std::move(found[0]);
        if (d->Open() != DvUsb::kOk || d->OpenFirstInterface() != DvUsb::kOk)
            return nullptr;
        // The returned list is dropped; the tests that use this helper address the pipes as 0x01
        // and 0x82 themselves.
        d->Pipes();
        return d;
    }

    // One request out and the whole answer back: header, then payload.
    bool Exchange(DvUsb::Device& d, const std::string& request, unsigned char* header, std::string* payload,
        unsigned ms = 2000)
    {
        // A partial write counts as a failure: the printer would still be waiting for the rest of
        // the frame and no answer would come.
        if (d.WritePipe(0x01, reinterpret_cast<const unsigned char*>(request.data()), static_cast<int>(request.size()),
                ms) != static_cast<int>(request.size()))
            return false;
        if (d.ReadPipe(0x82, header, 32, ms, ms) != 32)
            return false;
        const uint32_t n = U32At(header + 28);
        payload->assign(n, '\0');
        uint32_t got = 0;
        // A read may return less than asked, so the loop goes on until the length from the header
        // is reached. A payload of 9000 bytes is asked for as 4096, 4096 and 808 when each read is
        // filled. With length 0 nothing is read, since a further read would just wait for its
        // time-out.
        while (got < n) {
            int r = d.ReadPipe(0x82, reinterpret_cast<unsigned char*>(&(*payload)[got]),
                static_cast<int>(std::min<uint32_t>(n - got, 4096)), ms, ms);
            if (r <= 0)
                return false;
            got += static_cast<uint32_t>(r);
        }
        return true;
    }

    // The bus is declared before the host so that it exists when the host is made and is still
    // there when the host is destroyed. Both are built before SetUp runs, so also for a test that
    // is then skipped.
    usbpeer::Bus bus;
    std::unique_ptr<DvUsb::Host> host = DvUsb::MakeLibusbHost();
};

TEST_F(VirtualBus, FindsEveryDeviceOfTheVendorAndReadsItsStringsWithoutClaimingIt)
{
    usbpeer::Printer& a = AddPrinter("K9000001");
    usbpeer::Printer& b = AddPrinter("K9000002");
    usbpeer::Identity other;
    other.vendorId = 0x0B0B;
    other.serial = "OTHER";
    bus.Add(other);

    auto found = host->FindDevices(kVendor);
    ASSERT_EQ(found.size(), 2u);
    std::vector<std::string> serials;
    for (auto& d : found) {
        EXPECT_EQ(d->SerialNumberStringIndex(), 3);
        EXPECT_EQ(d->ProductStringIndex(), 2);
        serials.push_back(ReadString(*d, d->SerialNumberStringIndex()));
        EXPECT_EQ(ReadString(*d, d->ProductStringIndex()), "RK460");
    }
    // Sorted because the order in which the devices are listed is not part of what is checked.
    std::sort(serials.begin(), serials.end());
    EXPECT_EQ(serials, (std::vector<std::string>{"K9000001", "K9000002"}));
    EXPECT_FALSE(a.Claimed());
    EXPECT_FALSE(b.Claimed());
    EXPECT_EQ(host->FindDevices(0x0B0B).size(), 1u);
    EXPECT_TRUE(host->FindDevices(0x0000).empty());
}

struct HolderCase {
    const char* name;
    bool kernelDriver;
};

void PrintTo(const HolderCase& c, std::ostream* os)
{
    *os << c.name;
}

class OpenAndClaim : public VirtualBus, public ::testing::WithParamInterface<HolderCase> {};

// Runs the same open, exchange and close with and without the kernel's printer driver on the
// interface. With it, opening must detach the driver and closing must attach it again; without it,
// no detach may be seen.
TEST_P(OpenAndClaim, ClaimsTheFirstInterfaceAndGivesItBackOnClose)
{
    usbpeer::Printer& p = AddPrinter();
    if (GetParam().kernelDriver)
        p.BindKernelDriver();
    {
        std::unique_ptr<DvUsb::Device> d = OpenOnly();
        ASSERT_TRUE(d);
        EXPECT_TRUE(p.Claimed());
        // Holds in both cases: either no driver was bound, or opening has detached it.
        EXPECT_EQ(p.Driver(), "");
        // The printer answers through the claimed interface.
        p.SetAnswer(0xAB, -1, Answer{"<printer_id/>"});
        unsigned char header[32];
        std::string payload;
        ASSERT_TRUE(Exchange(*d, Request(0xAB), header, &payload));
        EXPECT_EQ(payload, "<printer_id/>");
        d->CloseInterface();
        d->Close();
        EXPECT_FALSE(p.Claimed());
    }
    auto events = p.Events();
    EXPECT_EQ(Has(events, "disconnect 0"), GetParam().kernelDriver);
    // The kernel's printer driver gets its interface back.
    EXPECT_EQ(p.Driver(), GetParam().kernelDriver ? "usblp" : "");
    EXPECT_TRUE(Has(events, "release 0"));
}

INSTANTIATE_TEST_SUITE_P(Holders, OpenAndClaim, ::testing::Values(
    HolderCase{"NoDriver", false},
    HolderCase{"PrinterDriverBound", true}));

// A claim held through usbdevfs is no kernel driver that could be detached, so opening the
// interface must end in kBusy. Without a claim the device has no pipes to offer and refuses to
// write.
TEST_F(VirtualBus, AnInterfaceClaimedByAnotherProcessIsLeftAlone)
{
    usbpeer::Printer& p = AddPrinter();
    p.ClaimedElsewhere(true);
    auto found = host->FindDevices(kVendor);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->Open(), DvUsb::kOk);
    EXPECT_EQ(found[0]->OpenFirstInterface(), DvUsb::kBusy);
    EXPECT_TRUE(found[0]->Pipes().empty());
    unsigned char byte = 0;
    EXPECT_EQ(found[0]->WritePipe(0x01, &byte, 1, 500), DvUsb::kError);
    // Destroys the device before the events are fetched, so whatever its clean-up does to the node
    // is checked as well.
    found.clear();
    auto events = p.Events();
    EXPECT_FALSE(Has(events, "disconnect 0"));
    EXPECT_FALSE(Has(events, "connect 0"));
    EXPECT_TRUE(p.Frames().empty());
}

// The extra in pipe makes three endpoints. The list is empty until the interface is claimed and
// then follows the descriptor: 0x01, 0x82, 0x83.
TEST_F(VirtualBus, PipesOfTheClaimedInterfaceInEndpointOrder)
{
    AddPrinter("K9000001", true);
    auto found = host->FindDevices(kVendor);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0]->Pipes().empty());
    ASSERT_EQ(found[0]->Open(), DvUsb::kOk);
    ASSERT_EQ(found[0]->OpenFirstInterface(), DvUsb::kOk);
    EXPECT_EQ(found[0]->AlternateSetting(2000), 0);
    std::vector<DvUsb::Pipe> pipes = found[0]->Pipes();
    ASSERT_EQ(pipes.size(), 3u);
    EXPECT_EQ(pipes[0].address, 0x01);
    EXPECT_EQ(pipes[0].direction, DvUsb::kOut);
    EXPECT_EQ(pipes[1].address, 0x82);
    EXPECT_EQ(pipes[1].direction, DvUsb::kIn);
    EXPECT_EQ(pipes[2].address, 0x83);
    EXPECT_EQ(pipes[2].direction, DvUsb::kIn);
    // 2 is the bulk transfer type in a USB endpoint descriptor.
    for (const DvUsb::Pipe& p : pipes)
        EXPECT_EQ(p.transferType, 2);
}

TEST_F(VirtualBus, WritesAWholeFrameAndReadsTheAnswerInTheSizesAsked)
{
    usbpeer::Printer& p = AddPrinter();
    // Three packets: two full ones and a short one.
    const std::string text = std::string(1200, 'c');
    // Flags 0x10, error 7 and an action id of four different bytes, so that a header read at a
    // wrong offset or in the wrong byte order shows.
    p.SetAnswer(0xA6, -1, Answer{text, 0x10, 7, 0, 0x01020304});
    std::unique_ptr<DvUsb::Device> d = OpenOnly();
    ASSERT_TRUE(d);
    // No answer is set for 0xA7, so the printer replies with a bare header whose payload length is
    // 0. The frame is 3016 bytes long: five full packets and one of 456.
    const std::string setConfig = Request(0xA7, 0, 0, std::string(3000, 'x'));
    ASSERT_EQ(d->WritePipe(0x01, reinterpret_cast<const unsigned char*>(setConfig.data()),
                  static_cast<int>(setConfig.size()), 2000),
        static_cast<int>(setConfig.size()));
    unsigned char header[32];
    ASSERT_EQ(d->ReadPipe(0x82, header, 32, 2000, 2000), 32);
    EXPECT_EQ(U32At(header + 28), 0u);

    std::string payload;
    ASSERT_TRUE(Exchange(*d, Request(0xA6, 0, 65536), header, &payload));
    EXPECT_EQ(header[12], 0x10);
    EXPECT_EQ(header[13], 7);
    EXPECT_EQ(U32At(header + 24), 0x01020304u);
    EXPECT_EQ(payload, text);
    auto frames = p.Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].command, 0xA7);
    EXPECT_EQ(frames[0].payload, std::string(3000, 'x'));
    EXPECT_EQ(frames[1].command, 0xA6);
    EXPECT_EQ(frames[1].parameter, 65536u);
    // The whole answer was taken from the pipe, the end of its last packet included.
    EXPECT_EQ(p.PendingInBytes(), 0);
}

struct SplitCase {
    const char* name;
    Delivery delivery;
    int payloadSize;
};

void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.name;
}

class SplitAnswers : public VirtualBus, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SplitAnswers, AreReadWhole)
{
    usbpeer::Printer& p = AddPrinter();
    std::string text;
    // The letters repeat every 26 bytes, which does not divide 512, so a lost or doubled packet
    // changes the text and not just its length.
    for (int i = 0; i < GetParam().payloadSize; ++i)
        text += static_cast<char>('a' + i % 26);
    p.SetAnswer(0xA8, 10, Answer{text});
    p.Next(GetParam().delivery);
    std::unique_ptr<DvUsb::Device> d = OpenOnly();
    ASSERT_TRUE(d);
    unsigned char header[32];
    std::string payload;
    ASSERT_TRUE(Exchange(*d, Request(0xA8, 10, 65536), header, &payload));
    EXPECT_EQ(payload, text);
}

// Sizes count the 32-byte header. 300 + 32 = 332 bytes go out as 32, 100, 7 and the remaining 193;
// 2032 bytes as 32, 511, 513, 1 and 975. 1024 - 32 makes an answer of exactly two packets, so a
// zero-length one has to end it. 9032 bytes are 17 full packets and one of 328.
INSTANTIATE_TEST_SUITE_P(Deliveries, SplitAnswers, ::testing::Values(
    SplitCase{"HeaderThenPayloadInThreeTransfers", Delivery{Delivery::kPieces, {32, 100, 7}, 0}, 300},
    SplitCase{"FullPacketsEndedByAZeroLengthOne", Delivery{Delivery::kWhole, {}, 0}, 1024 - 32},
    SplitCase{"ManyPacketsInOneTransfer", Delivery{Delivery::kWhole, {}, 0}, 9000},
    SplitCase{"PayloadAcrossTransfersOfOddSizes", Delivery{Delivery::kPieces, {32, 511, 513, 1}, 0}, 2000}));

struct LeftoverCase {
    const char* name;
    int payloadSize;      // of the first answer, which comes twice
    bool lateAnswerFirst; // an answer nobody waits for is on the pipe before the first request
};

void PrintTo(const LeftoverCase& c, std::ostream* os)
{
    *os << c.name;
}

class Leftovers : public VirtualBus, public ::testing::WithParamInterface<LeftoverCase> {};

// Exchange does nothing about old bytes itself, so the device has to drop them between one answer
// and the next request. The action ids tell which answer a header belongs to: 1 and 2 are
// expected, 9 marks the late one.
TEST_P(Leftovers, BytesLeftFromOneAnswerNeverStartTheNext)
{
    usbpeer::Printer& p = AddPrinter();
    Answer first{std::string(static_cast<size_t>(GetParam().payloadSize), 'f')};
    first.actionId = 1;
    Answer second{"second"};
    second.actionId = 2;
    p.SetAnswer(0xA8, -1, first);
    p.SetAnswer(0xAB, -1, second);
    // Deliveries are used up one by one: the first answer is doubled, the second goes out once.
    p.Next(Delivery{Delivery::kTwice, {}, 0});
    std::unique_ptr<DvUsb::Device> d = OpenOnly();
    ASSERT_TRUE(d);
    if (GetParam().lateAnswerFirst) {
        // A bare header with action id 9 and payload length 0. It is on the pipe before the first
        // request, so a reader that kept it would take it for the answer to 0xA8.
        std::string late(32, '\0');
        late[24] = 9;
        p.SendUnasked(late);
    }
    unsigned char header[32];
    std::string payload;
    ASSERT_TRUE(Exchange(*d, Request(0xA8, 10), header, &payload));
    EXPECT_EQ(U32At(header + 24), 1u);
    EXPECT_EQ(payload, first.payload);
    ASSERT_TRUE(Exchange(*d, Request(0xAB), header, &payload));
    EXPECT_EQ(U32At(header + 24), 2u);
    EXPECT_EQ(payload, "second");
    EXPECT_EQ(p.PendingInBytes(), 0);
}

// With 5 bytes of payload an answer is 37 bytes, and both copies (74) fit in one packet. With 700
// it is 732, so the second copy starts inside the second packet and ends in a third.
INSTANTIATE_TEST_SUITE_P(Answers, Leftovers, ::testing::Values(
    // Both copies in one packet: the second is read ahead with the first.
    LeftoverCase{"ReadAhead", 5, false},
    // The second copy spills over packets the reader never asked for.
    LeftoverCase{"StillOnThePipe", 700, false},
    LeftoverCase{"AnswerForAnEarlierUser", 5, true}));

// The full answer would be 32 + 6 = 38 bytes, but the printer stops after 20. The read for 32 must
// return those 20 at once and not wait for more; asking for the missing 12 then runs into its
// time-out.
TEST_F(VirtualBus, AShortPacketEndsTheRead)
{
    usbpeer::Printer& p = AddPrinter();
    p.SetAnswer(0xA8, -1, Answer{"status"});
    p.Next(Delivery{Delivery::kShort, {}, 20});
    std::unique_ptr<DvUsb::Device> d = OpenOnly();
    ASSERT_TRUE(d);
    const std::string r = Request(0xA8, 10);
    ASSERT_EQ(d->WritePipe(0x01, reinterpret_cast<const unsigned char*>(r.data()), 16, 5000), 16);
    unsigned char header[32];
    EXPECT_EQ(d->ReadPipe(0x82, header, 32, 2000, 2000), 20);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(d->ReadPipe(0x82, header, 12, 300, 300), DvUsb::kTimeout);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST_F(VirtualBus, AReadThatNeverCompletesEndsAtItsTimeOutAndTakesNothingLate)
{
    usbpeer::Printer& p = AddPrinter();
    p.SetAnswer(0xA8, -1, Answer{"status"});
    p.Next(Delivery{Delivery::kSilent, {}, 0});
    std::unique_ptr<DvUsb::Device> d = OpenOnly();
    ASSERT_TRUE(d);
    const std::string r = Request(0xA8, 10);
    ASSERT_EQ(d->WritePipe(0x01, reinterpret_cast<const unsigned char*>(r.data()), 16, 5000), 16);
    unsigned char header[32];
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(d->ReadPipe(0x82, header, 32, 400, 400), DvUsb::kTimeout);
    const auto took = std::chrono::steady_clock::now() - start;
    // The lower limit leaves 50 ms of slack for the timer; the upper one shows that the wait did
    // end because of the time-out.
    EXPECT_GE(took, std::chrono::milliseconds(350));
    EXPECT_LT(took, std::chrono::seconds(3));
    // The host must take its transfer back. Left pending, it would swallow the start of the next
    // answer.
    EXPECT_TRUE(Has(p.Events(), "discard 0x82"));
    // The device still serves the next exchange.
    std::string payload;
    ASSERT_TRUE(Exchange(*d, r, header, &payload));
    EXPECT_EQ(payload, "status");
}

// The printer sends two whole packets of its answer and the rest only after
// a pause longer than the read's wait: the read that times out partway hands
// over what came (in order, nothing lost), the next one times out with
// nothing, and the rest is read when it comes.
TEST_F(VirtualBus, AReadThatTimesOutPartwayHandsOverWhatCame)
{
    usbpeer::Printer& p = AddPrinter();
    std::string text;
    for (int i = 0; i < 1500; ++i)
        text += static_cast<char>('a' + i % 26);
    p.SetAnswer(0xA8, -1, Answer{text});
    // The answer is 1532 bytes. The first 1024, two whole packets, come at once and hold the
    // header and 992 bytes of payload; the last 508 follow after the pause, which is much longer
    // than the three 300 ms reads before it.
    Delivery d{Delivery::kPartThenPause, {}, 1024};
    d.pauseMs = 4000;
    p.Next(d);
    std::unique_ptr<DvUsb::Device> dev = OpenOnly();
    ASSERT_TRUE(dev);
    const std::string r = Request(0xA8, 10);
    ASSERT_EQ(dev->WritePipe(0x01, reinterpret_cast<const unsigned char*>(r.data()), 16, 5000), 16);
    const auto sent = std::chrono::steady_clock::now();
    unsigned char header[32];
    ASSERT_EQ(dev->ReadPipe(0x82, header, 32, 5000, 5000), 32);
    EXPECT_EQ(U32At(header + 28), 1500u);
    std::vector<unsigned char> buf(1500);
    // The rest of the first packet, read ahead.
    ASSERT_EQ(dev->ReadPipe(0x82, buf.data(), 1500, 300, 300), 480);
    EXPECT_EQ(std::string(buf.begin(), buf.begin() + 480), text.substr(0, 480));
    // A transfer of two packets gets one, then the wait runs out.
    auto start = std::chrono::steady_clock::now();
    // 1020 bytes are still due (1500 - 480), but just one more packet is there. Its 512 bytes must
    // be handed over although the read timed out; reporting kTimeout here would lose them.
    ASSERT_EQ(dev->ReadPipe(0x82, buf.data(), 1020, 300, 300), 512);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(250));
    EXPECT_LT(took, std::chrono::milliseconds(1200));
    EXPECT_EQ(std::string(buf.begin(), buf.begin() + 512), text.substr(480, 512));
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(dev->ReadPipe(0x82, buf.data(), 508, 300, 300), DvUsb::kTimeout);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    // This wait outlasts the pause. 480 + 512 = 992 bytes were read before, so 508 remain.
    ASSERT_EQ(dev->ReadPipe(0x82, buf.data(), 508, 8000, 8000), 508);
    // The printer may start its pause a little before the clock is read above, so slightly less
    // than 4000 ms is accepted.
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(3900));
    EXPECT_EQ(std::string(buf.begin(), buf.begin() + 508), text.substr(992));
    EXPECT_EQ(p.PendingInBytes(), 0);
}

TEST_F(VirtualBus, AStalledInPipeFailsOneReadAndIsCleared)
{
    usbpeer::Printer& p = AddPrinter();
    p.SetAnswer(0xA8, -1, Answer{"status"});
    p.Next(Delivery{Delivery::kStallIn, {}, 0});
    std::unique_ptr<DvUsb::Device> d = OpenOnly();
    ASSERT_TRUE(d);
    const std::string r = Request(0xA8, 10);
    ASSERT_EQ(d->WritePipe(0x01, reinterpret_cast<const unsigned char*>(r.data()), 16, 5000), 16);
    unsigned char header[32];
    EXPECT_EQ(d->ReadPipe(0x82, header, 32, 1000, 1000), DvUsb::kError);
    // The test never clears the halt itself, so the failed read must have done it. Otherwise the
    // exchange below would fail as well.
    EXPECT_FALSE(p.InHalted());
    std::string payload;
    ASSERT_TRUE(Exchange(*d, r, header, &payload));
    EXPECT_EQ(payload, "status");
}

TEST_F(VirtualBus, AStalledOutPipeFailsOneWriteAndIsCleared)
{
    usbpeer::Printer& p = AddPrinter();
    p.SetAnswer(0xA8, -1, Answer{"status"});
    p.StallOutOnce();
    std::unique_ptr<DvUsb::Device> d = OpenOnly();
    ASSERT_TRUE(d);
    const std::string r = Request(0xA8, 10);
    EXPECT_EQ(d->WritePipe(0x01, reinterpret_cast<const unsigned char*>(r.data()), 16, 1000), DvUsb::kError);
    EXPECT_TRUE(Has(p.Events(), "clear_halt 0x01"));
    unsigned char header[32];
    std::string payload;
    ASSERT_TRUE(Exchange(*d, r, header, &payload));
    EXPECT_EQ(payload, "status");
    // The stalled transfer took no data, so just the repeated request reached the printer.
    EXPECT_EQ(p.Frames().size(), 1u);
}

// The 38-byte answer comes in one packet. After the header is read, 6 bytes of payload are held on
// the host's side, and clearing the pipe must discard them, so asking for those 6 times out.
TEST_F(VirtualBus, ClearingAStallDropsWhatWasReadAhead)
{
    usbpeer::Printer& p = AddPrinter();
    p.SetAnswer(0xA8, -1, Answer{"status"});
    std::unique_ptr<DvUsb::Device> d = OpenOnly();
    ASSERT_TRUE(d);
    const std::string r = Request(0xA8, 10);
    ASSERT_EQ(d->WritePipe(0x01, reinterpret_cast<const unsigned char*>(r.data()), 16, 5000), 16);
    unsigned char header[32];
    ASSERT_EQ(d->ReadPipe(0x82, header, 32, 5000, 5000), 32);
    EXPECT_EQ(d->ClearPipeStall(0x82, 2000), DvUsb::kOk);
    EXPECT_TRUE(Has(p.Events(), "clear_halt 0x82"));
    EXPECT_EQ(d->ReadPipe(0x82, header, 6, 300, 300), DvUsb::kTimeout);
}

TEST_F(VirtualBus, UnpluggedDuringARead)
{
    usbpeer::Printer& p = AddPrinter();
    p.Next(Delivery{Delivery::kSilent, {}, 0});
    std::unique_ptr<DvUsb::Device> d = OpenOnly();
    ASSERT_TRUE(d);
    const std::string r = Request(0xA8, 10);
    ASSERT_EQ(d->WritePipe(0x01, reinterpret_cast<const unsigned char*>(r.data()), 16, 5000), 16);
    // The delay lets the read below get under way before the printer goes. Until the join, checks
    // have to be EXPECT: a failing ASSERT would return and destroy a running thread object, which
    // ends the program.
    std::thread pull([&p] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        p.Unplug();
    });
    unsigned char header[32];
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(d->ReadPipe(0x82, header, 32, 20000, 20000), DvUsb::kNoDevice);
    // Well under the read's 20 s time-out, so the unplugging ended the read and not the clock.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    pull.join();
    EXPECT_EQ(d->WritePipe(0x01, reinterpret_cast<const unsigned char*>(r.data()), 16, 1000), DvUsb::kNoDevice);
    EXPECT_EQ(d->ReadPipe(0x82, header, 32, 1000, 1000), DvUsb::kNoDevice);
    // Closing must also return normally once the device node no longer answers.
    d->CloseInterface();
    d->Close();
}

// Here the printer goes once it has taken the request, before any read is waiting. The write still
// succeeds; the read and the clearing of the pipe must both report the missing device.
TEST_F(VirtualBus, UnpluggedBeforeTheAnswer)
{
    usbpeer::Printer& p = AddPrinter();
    p.Next(Delivery{Delivery::kUnplug, {}, 0});
    std::unique_ptr<DvUsb::Device> d = OpenOnly();
    ASSERT_TRUE(d);
    const std::string r = Request(0xA8, 10);
    ASSERT_EQ(d->WritePipe(0x01, reinterpret_cast<const unsigned char*>(r.data()), 16, 5000), 16);
    unsigned char header[32];
    EXPECT_EQ(d->ReadPipe(0x82, header, 32, 20000, 20000), DvUsb::kNoDevice);
    EXPECT_EQ(d->ClearPipeStall(0x82, 2000), DvUsb::kNoDevice);
}

} // namespace
