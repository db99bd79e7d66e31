#include <gtest/gtest.h>

#include <ostream>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "DeviceCommunication.h"
#include "ScriptedTransport.h"

namespace {

// A link over a scripted transport; network selects whole-answer reads.
struct Link {
    explicit Link(bool network = false)
        : transport(new ScriptedTransport), dev("q", transport, network)
    {
    }
    ScriptedTransport* transport; // owned by dev
    DeviceCommunication dev;
};

std::string Answer(const std::string& payload, int error = 0)
{
    WireAnswer a;
    a.payload = payload;
    a.error = error;
    return a.Bytes();
}

std::string Hex(const char* spaced)
{
    std::string out;
    for (const char* p = spaced; *p; ++p)
        if (*p != ' ')
            out += *p;
    return out;
}

struct ShapeCase {
    const char* name;
    std::function<bool(DeviceCommunication&)> exchange;
    std::string answer;
    const char* frameHex;
    std::vector<int> writeSizes;
};

void PrintTo(const ShapeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExchangeShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ExchangeShape, WritesTheExactFrameAndReadsOneAnswer)
{
    const ShapeCase& c = GetParam();
    Link link;
    if (!c.answer.empty())
        link.transport->Answer(c.answer);
    EXPECT_TRUE(c.exchange(link.dev));
    EXPECT_EQ(ToHex(link.transport->written), Hex(c.frameHex));
    EXPECT_EQ(link.transport->writeSizes, c.writeSizes);
}

char g_buf[65536];
_SKCResponseHdr g_hdr;

INSTANTIATE_TEST_SUITE_P(AllShapes, ExchangeShape, ::testing::Values(
    ShapeCase{"OutStatus",
        [](DeviceCommunication& d) { return d.SendCmdOutData(&g_hdr, SKC_GET_STATUS, g_buf, 65536, 0, 0, SKC_STATUS_GENERAL); },
        Answer("<s/>"), "534b4331 a8 0a 00 00 00000100 00000000", {16}},
    ShapeCase{"OutWithOptionBytes",
        [](DeviceCommunication& d) { return d.SendCmdOutData(&g_hdr, SKC_GET_CAPABILITIES, g_buf, 100, 3, 4, 7); },
        Answer("<c/>"), "534b4331 a5 07 03 04 64000000 00000000", {16}},
    ShapeCase{"InKeepsFurtherBytesOut",
        [](DeviceCommunication& d) { return d.SendCmdInData(&g_hdr, SKC_SET_CONFIGURATION, "<x/>", 4, 9, 9, 9, 0); },
        Answer(""), "534b4331 a7 00 00 00 00000000 04000000 3c782f3e", {16, 4}},
    ShapeCase{"InOutJobStatus",
        [](DeviceCommunication& d) {
            const char id[4] = {7, 0, 0, 0};
            return d.SendCmdInOutData(&g_hdr, SKC_GET_STATUS, id, 4, g_buf, 65536, 0, 0, SKC_STATUS_JOB);
        },
        Answer("<j/>"), "534b4331 a8 02 00 00 00000100 04000000 07000000", {16, 4}},
    ShapeCase{"InOutWithoutRequest",
        [](DeviceCommunication& d) { return d.SendCmdInOutData(&g_hdr, SKC_GET_STATUS, nullptr, 0, g_buf, 4096, 0, 0, SKC_STATUS_SENSORS); },
        Answer("<n/>"), "534b4331 a8 07 00 00 00100000 00000000", {16}},
    ShapeCase{"StartAction",
        [](DeviceCommunication& d) { return d.SendCmdHdr(&g_hdr, 5, 1000); },
        Answer(""), "534b4331 a0 00 00 00 05000000 04000000 e8030000", {16, 4}},
    ShapeCase{"EndAction",
        [](DeviceCommunication& d) { return d.EndAction(&g_hdr); },
        Answer(""), "534b4331 a2 00 00 00 00000000 00000000", {16}},
    ShapeCase{"ClearError",
        [](DeviceCommunication& d) { return d.ClearError(&g_hdr); },
        Answer(""), "534b4331 b9 00 00 00 00000000 00000000", {16}},
    ShapeCase{"CancelJobReadsNothing",
        [](DeviceCommunication& d) { return d.CancelJob(0x01020304); },
        std::string(), "534b4331 a3 01 00 00 04030201 00000000", {16}}),
    [](const ::testing::TestParamInfo<ShapeCase>& i) { return std::string(i.param.name); });

TEST(DeviceCommunication, CancelJobNeverReads)
{
    Link link;
    link.transport->Answer(Answer("left alone"));
    EXPECT_TRUE(link.dev.CancelJob(9));
    EXPECT_TRUE(link.transport->readSizes.empty());
}

TEST(DeviceCommunication, OutRetriesOnceAfterAnEmptyPayload)
{
    Link link;
    link.transport->Answer(Answer(""));
    WireAnswer good;
    good.payload = "<ok/>";
    good.printerError = 0x1234;
    good.actionId = 0xA1B2C3D4;
    good.flags = 0x90;
    link.transport->Answer(good.Bytes());
    char buf[64] = {};
    _SKCResponseHdr hdr = {};
    ASSERT_TRUE(link.dev.SendCmdOutData(&hdr, SKC_GET_CONFIGURATION, buf, sizeof buf, 0, 0, 0));
    EXPECT_EQ(link.transport->written.size(), 32u); // two frames
    EXPECT_EQ(std::string(buf), "<ok/>");
    EXPECT_EQ(+hdr.PrinterError, 0x1234);
    EXPECT_EQ(+hdr.actionId, 0xA1B2C3D4u);
    EXPECT_EQ(+hdr.payloadLength, 5u);
    EXPECT_TRUE(hdr.HostAuthActive());
    EXPECT_TRUE(hdr.PrinterPassKeyActive());
    EXPECT_FALSE(hdr.DataEncryptionActive());
}

// The start frame goes out twice, and the caller gets the whole answer
// header of the last one: flags, codes and the action id behind byte 16.
TEST(DeviceCommunication, StartActionHandsOverTheWholeAnswerHeader)
{
    for (bool network : {false, true}) {
        Link link(network);
        WireAnswer a;
        a.flags = 0x80;
        a.error = 0x0102;
        a.printerError = 0x1234;
        a.actionId = 0xA1B2C3D4;
        link.transport->Answer(a.Bytes());
        link.transport->Answer(a.Bytes());
        _SKCResponseHdr hdr = {};
        EXPECT_TRUE(link.dev.StartAction(&hdr, 3, 0x1000));
        EXPECT_EQ(ToHex(link.transport->written),
            Hex("534b4331 a0 00 00 00 03000000 04000000 00100000 534b4331 a0 00 00 00 03000000 04000000 00100000"))
            << network;
        EXPECT_EQ(link.transport->writeSizes, (std::vector<int>{16, 4, 16, 4}));
        EXPECT_TRUE(hdr.HostAuthActive()) << network;
        EXPECT_EQ(+hdr.ErrorCode, 0x0102) << network;
        EXPECT_EQ(+hdr.PrinterError, 0x1234) << network;
        EXPECT_EQ(+hdr.actionId, 0xA1B2C3D4u) << network;
        EXPECT_TRUE(link.transport->reads.empty()) << network;
    }
}

struct FailedOutCase {
    const char* name;
    std::vector<std::string> answers; // empty: the printer stays silent
    size_t tries;                     // requests sent: a time-out is not tried again
};

void PrintTo(const FailedOutCase& c, std::ostream* os)
{
    *os << c.name;
}

class FailedOut : public ::testing::TestWithParam<FailedOutCase> {};

TEST_P(FailedOut, MarksTheCallersHeaderAfterTwoTries)
{
    Link link;
    for (const std::string& a : GetParam().answers)
        link.transport->Answer(a);
    char buf[8];
    memset(buf, 0x5A, sizeof buf);
    _SKCResponseHdr hdr = {};
    hdr.ErrorCode = 55;
    hdr.PrinterError = 77;
    hdr.actionId = 99;
    EXPECT_FALSE(link.dev.SendCmdOutData(&hdr, SKC_GET_STATUS, buf, sizeof buf, 0, 0, SKC_STATUS_MEDIA));
    EXPECT_EQ(link.transport->written.size(), 16 * GetParam().tries);
    EXPECT_EQ(hdr.flags & SKC_FLAG_OUT_FAILED, SKC_FLAG_OUT_FAILED);
    EXPECT_EQ(+hdr.ErrorCode, 0);
    EXPECT_EQ(+hdr.PrinterError, 77);
    EXPECT_EQ(+hdr.actionId, 99u);
    EXPECT_EQ(buf[0], 0x5A);
}

INSTANTIATE_TEST_SUITE_P(Answers, FailedOut, ::testing::Values(
    FailedOutCase{"EmptyPayloads", {Answer(""), Answer("")}, 2},
    FailedOutCase{"PayloadLargerThanCapacity", {Answer("123456789"), Answer("123456789")}, 2},
    FailedOutCase{"Silent", {}, 1}),
    [](const ::testing::TestParamInfo<FailedOutCase>& i) { return std::string(i.param.name); });

TEST(DeviceCommunication, EagainRetriesTheReadWithoutResending)
{
    Link link;
    link.transport->FailRead(EAGAIN);
    link.transport->Answer(Answer("", 3));
    _SKCResponseHdr hdr = {};
    EXPECT_TRUE(link.dev.EndAction(&hdr));
    EXPECT_EQ(link.transport->written.size(), 16u);
    EXPECT_EQ(+hdr.ErrorCode, 3);
}

TEST(DeviceCommunication, OtherReadErrorsEndTheTryAndTheFrameIsSentAgain)
{
    Link link;
    link.transport->FailRead(EIO);
    link.transport->Answer(Answer("", 4));
    _SKCResponseHdr hdr = {};
    EXPECT_TRUE(link.dev.ClearError(&hdr));
    EXPECT_EQ(link.transport->written.size(), 32u);
    EXPECT_EQ(+hdr.ErrorCode, 4);
}

TEST(DeviceCommunication, PayloadWithoutRoomIsDroppedBeforeTheNextTry)
{
    // Header-only exchange, an answer with 8 payload bytes: the try fails and
    // those bytes must not be taken as the next response header.
    Link link;
    link.transport->Answer(Answer("ABCDEFGH", 1));
    link.transport->Answer(Answer("", 2));
    _SKCResponseHdr hdr = {};
    EXPECT_TRUE(link.dev.SendCmdInData(&hdr, SKC_DEVICE_CONTROL, "x", 1, 0, 0, 0, 0));
    EXPECT_EQ(link.transport->written.size(), 17u); // sent once
    EXPECT_EQ(+hdr.ErrorCode, 2);
    EXPECT_TRUE(link.transport->reads.empty());
}

TEST(DeviceCommunication, HeaderThenPayloadInPiecesOnAByteLink)
{
    Link link;
    std::string payload(10000, 'p');
    payload[9999] = 'z';
    link.transport->Answer(Answer(payload));
    std::vector<char> buf(65536);
    _SKCResponseHdr hdr = {};
    ASSERT_TRUE(link.dev.SendCmdOutData(&hdr, SKC_GET_STATUS, buf.data(), 65536, 0, 0, SKC_STATUS_GENERAL));
    EXPECT_EQ(std::string(buf.data(), 10000), payload);
    EXPECT_EQ(link.transport->readSizes, (std::vector<int>{32, 4096, 4096, 1808}));
}

TEST(DeviceCommunication, NetworkLinkReadsTheWholeAnswerInOneCall)
{
    Link link(true);
    link.transport->Answer(Answer("<whole/>"));
    char buf[100] = {};
    _SKCResponseHdr hdr = {};
    ASSERT_TRUE(link.dev.SendCmdOutData(&hdr, SKC_GET_PRINTER_ID, buf, 100, 0, 0, 0));
    EXPECT_EQ(std::string(buf), "<whole/>");
    EXPECT_EQ(link.transport->readSizes, std::vector<int>{132});
}

TEST(DeviceCommunication, InOutCopiesNoMoreThanArrived)
{
    // A network answer that announces 100 payload bytes but brings 10.
    Link link(true);
    WireAnswer a;
    a.payload = "0123456789";
    a.declaredLength = 100;
    link.transport->Answer(a.Bytes());
    char buf[200];
    memset(buf, '#', sizeof buf);
    _SKCResponseHdr hdr = {};
    ASSERT_TRUE(link.dev.SendCmdInOutData(&hdr, SKC_GET_STATUS, nullptr, 0, buf, 150, 0, 0, SKC_STATUS_CLEANING));
    EXPECT_EQ(std::string(buf, 11), "0123456789#");
    EXPECT_EQ(+hdr.payloadLength, 100u);
}

TEST(DeviceCommunication, FailedInOutLeavesHeaderAndBufferAlone)
{
    Link link;
    char buf[16];
    memset(buf, '#', sizeof buf);
    _SKCResponseHdr hdr;
    memset(&hdr, 0x33, sizeof hdr);
    EXPECT_FALSE(link.dev.SendCmdInOutData(&hdr, SKC_GET_CONFIGURATION, nullptr, 0, buf, 16, 0, 0, 0));
    EXPECT_EQ(link.transport->written.size(), 16u); // the silent printer's time-out is not tried again
    EXPECT_EQ(buf[0], '#');
    EXPECT_EQ(+hdr.ErrorCode, 0x3333);
}

// Garbage that reads as a header with codes everywhere: flags, both errors
// ("E-" at 22 is 11589) and an action id, announcing `payload` bytes.
std::string NoiseHeader(long long payload)
{
    WireAnswer a;
    a.flags = 0xFF;
    a.error = 0x4547;
    a.printerError = 0x2D45;
    a.actionId = 0x6B6E756A;
    a.payload = std::string(static_cast<size_t>(payload), 'j');
    return a.Bytes();
}

struct NotWholeCase {
    const char* name;
    bool network;
    std::string answer; // then the printer falls silent
};

void PrintTo(const NotWholeCase& c, std::ostream* os)
{
    *os << c.name;
}

struct HeaderShape {
    const char* name;
    std::function<bool(DeviceCommunication&, _SKCResponseHdr*)> exchange;
};

void PrintTo(const HeaderShape& s, std::ostream* os)
{
    *os << s.name;
}

class AnswerNotReadWhole : public ::testing::TestWithParam<std::tuple<HeaderShape, NotWholeCase>> {};

// Every exchange that hands the caller a response header: an answer that
// was not read whole fails the exchange and leaves none of its bytes in the
// caller's header, where they would pass for the printer's codes.
TEST_P(AnswerNotReadWhole, LeavesNoCodeInTheCallersHeader)
{
    const HeaderShape& shape = std::get<0>(GetParam());
    const NotWholeCase& c = std::get<1>(GetParam());
    Link link(c.network);
    link.transport->Answer(c.answer);
    _SKCResponseHdr hdr = {};
    EXPECT_FALSE(shape.exchange(link.dev, &hdr));
    EXPECT_EQ(hdr.flags & ~SKC_FLAG_OUT_FAILED, 0);
    EXPECT_EQ(+hdr.ErrorCode, 0);
    EXPECT_EQ(+hdr.PrinterError, 0);
    EXPECT_EQ(+hdr.actionId, 0u);
}

char g_room[16];

INSTANTIATE_TEST_SUITE_P(Shapes, AnswerNotReadWhole,
    ::testing::Combine(
        ::testing::Values(
            HeaderShape{"Start", [](DeviceCommunication& d, _SKCResponseHdr* h) { return d.SendCmdHdr(h, 0, 100); }},
            HeaderShape{"End", [](DeviceCommunication& d, _SKCResponseHdr* h) { return d.EndAction(h); }},
            HeaderShape{"ClearError", [](DeviceCommunication& d, _SKCResponseHdr* h) { return d.ClearError(h); }},
            HeaderShape{"In", [](DeviceCommunication& d, _SKCResponseHdr* h) {
                return d.SendCmdInData(h, SKC_SET_CONFIGURATION, "<x/>", 4, 0, 0, 0, 0);
            }},
            HeaderShape{"InOut", [](DeviceCommunication& d, _SKCResponseHdr* h) {
                const char id[4] = {7, 0, 0, 0};
                return d.SendCmdInOutData(h, SKC_GET_STATUS, id, 4, g_room, sizeof g_room, 0, 0, SKC_STATUS_JOB);
            }},
            HeaderShape{"Out", [](DeviceCommunication& d, _SKCResponseHdr* h) {
                return d.SendCmdOutData(h, SKC_GET_STATUS, g_room, sizeof g_room, 0, 0, SKC_STATUS_GENERAL);
            }}),
        ::testing::Values(
            // Its payload has no room and is dropped.
            NotWholeCase{"ByteLinkPayloadDropped", false, NoiseHeader(40)},
            // 24 bytes of a header, both codes in them.
            NotWholeCase{"NetworkShortHeader", true, NoiseHeader(0).substr(0, 24)})),
    [](const ::testing::TestParamInfo<std::tuple<HeaderShape, NotWholeCase>>& i) {
        return std::string(std::get<0>(i.param).name) + "_" + std::get<1>(i.param).name;
    });

// Splits a written stream into data frames, checking each header.
std::vector<std::string> DataFrames(const std::string& stream)
{
    std::vector<std::string> chunks;
    size_t at = 0;
    while (at + 16 <= stream.size()) {
        std::string h = stream.substr(at, 16);
        EXPECT_EQ(ToHex(h.substr(0, 12)), "534b4331a100000000000000");
        uint32_t len = 0;
        for (int i = 0; i < 4; ++i)
            len |= static_cast<uint32_t>(static_cast<unsigned char>(h[12 + i])) << (8 * i);
        chunks.push_back(stream.substr(at + 16, len));
        at += 16 + len;
    }
    EXPECT_EQ(at, stream.size());
    return chunks;
}

struct SplitCase {
    unsigned long size;
    std::vector<size_t> frames;
};

void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.size << " bytes";
}

class DataSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(DataSplit, FramesCarryAtMost65500BytesAndNothingIsRead)
{
    Link link;
    std::vector<unsigned char> data(GetParam().size);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 7 + i / 251);
    _SKCResponseHdr hdr = {};
    EXPECT_TRUE(link.dev.WriteData(&hdr, data.data(), data.size()));
    std::vector<std::string> chunks = DataFrames(link.transport->written);
    std::vector<size_t> sizes;
    std::string joined;
    for (const std::string& c : chunks) {
        sizes.push_back(c.size());
        joined += c;
    }
    EXPECT_EQ(sizes, GetParam().frames);
    EXPECT_EQ(joined, std::string(data.begin(), data.end()));
    EXPECT_TRUE(link.transport->readSizes.empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, DataSplit, ::testing::Values(
    SplitCase{0, {}},
    SplitCase{1, {1}},
    SplitCase{65500, {65500}},
    SplitCase{65501, {65500, 1}},
    SplitCase{131000, {65500, 65500}},
    SplitCase{131001, {65500, 65500, 1}}));

TEST(DeviceCommunication, ShortWritesAreContinuedWhereTheyStopped)
{
    Link link;
    link.transport->maxWrite = 5;
    link.transport->Answer(Answer(""));
    const std::string request = "<device_control/>";
    _SKCResponseHdr hdr = {};
    EXPECT_TRUE(link.dev.SendCmdInData(&hdr, SKC_DEVICE_CONTROL, request.data(), static_cast<int>(request.size()), 0, 0, 0, 0));
    ASSERT_EQ(link.transport->written.size(), 16 + request.size());
    EXPECT_EQ(link.transport->written.substr(16), request);
    EXPECT_EQ(link.transport->written.substr(0, 4), "SKC1");
}

TEST(DeviceCommunication, FailedWritesShowAsAMissingAnswer)
{
    Link link;
    link.transport->failWrites = true;
    link.transport->FailRead(EPIPE);
    link.transport->FailRead(EPIPE);
    _SKCResponseHdr hdr = {};
    EXPECT_FALSE(link.dev.EndAction(&hdr));
    std::vector<unsigned char> data(70000);
    EXPECT_TRUE(link.dev.WriteData(&hdr, data.data(), data.size()));
    EXPECT_FALSE(link.dev.TimedOut());
}

TEST(DeviceCommunication, WithoutTransport)
{
    DeviceCommunication dev("", true);
    EXPECT_EQ(dev.GetDeviceStatusInfo(), 0);
    EXPECT_EQ(dev.GetTransport(), nullptr);
    char buf[16];
    _SKCResponseHdr hdr = {};
    EXPECT_FALSE(dev.SendCmdOutData(&hdr, SKC_GET_STATUS, buf, 16, 0, 0, SKC_STATUS_GENERAL));
    EXPECT_EQ(hdr.flags & SKC_FLAG_OUT_FAILED, SKC_FLAG_OUT_FAILED);
    EXPECT_FALSE(dev.SendCmdInData(&hdr, SKC_SET_CONFIGURATION, "x", 1, 0, 0, 0, 0));
    EXPECT_FALSE(dev.SendCmdHdr(&hdr, 1, 1));
    EXPECT_TRUE(dev.WriteData(&hdr, reinterpret_cast<const unsigned char*>("abc"), 3));
    EXPECT_TRUE(dev.CancelJob(1));
    EXPECT_EQ(dev.ReadFromPrinter(buf, 16), 0);
    EXPECT_EQ(dev.WriteToPrinter("x", 1), -1);
}

TEST(DeviceCommunication, LinkStateIsTakenOnceFromTheTransport)
{
    ScriptedTransport* t = new ScriptedTransport;
    t->state = 7;
    DeviceCommunication dev("q", t, false);
    t->state = -1;
    EXPECT_EQ(dev.GetDeviceStatusInfo(), 7);
}

// The cancel of action 7, as it goes out.
const char* const kCancel7 = "534b4331 a3 01 00 00 07000000 00000000";

struct GivenUpCase {
    const char* name;
    // Leaves the link timed out (or gone) in its own way.
    std::function<void(Link&)> giveUp;
    int actionId;
    bool cancelGoesOut;
};

void PrintTo(const GivenUpCase& c, std::ostream* os)
{
    *os << c.name;
}

class CancelOnAGivenUpLink : public ::testing::TestWithParam<GivenUpCase> {};

// A link that ran out of time sends nothing more, but for the cancel of a
// known action: it reads no answer, and the printer may hold a whole card.
// It stays in only when the link is gone or a frame may have reached the
// printer cut short (the printer would take the cancel for the rest of it).
TEST_P(CancelOnAGivenUpLink, SendsTheCancelOfAKnownActionUnlessAFrameWasCut)
{
    const GivenUpCase& c = GetParam();
    Link link;
    c.giveUp(link);
    const std::string before = link.transport->written;
    EXPECT_TRUE(link.dev.CancelJob(c.actionId));
    EXPECT_EQ(ToHex(link.transport->written.substr(before.size())), c.cancelGoesOut ? Hex(kCancel7) : "");
    // Any other exchange is still refused.
    const size_t after = link.transport->written.size();
    _SKCResponseHdr hdr = {};
    EXPECT_FALSE(link.dev.EndAction(&hdr));
    EXPECT_EQ(link.transport->written.size(), after);
}

void AnswerLate(Link& link)
{
    _SKCResponseHdr hdr = {};
    EXPECT_FALSE(link.dev.EndAction(&hdr));
    EXPECT_TRUE(link.dev.TimedOut());
}

// A 100-byte request whose write stops, out of time, at byte `at`.
void WriteStopsAt(Link& link, long long at, bool mayCarryPart)
{
    link.transport->failWritesAfter = at;
    link.transport->failedWriteMaySendPart = mayCarryPart;
    const std::string request(100, 'x');
    _SKCResponseHdr hdr = {};
    EXPECT_FALSE(link.dev.SendCmdInData(&hdr, SKC_SET_CONFIGURATION, request.data(), 100, 0, 0, 0, 0));
    EXPECT_TRUE(link.dev.TimedOut());
    link.transport->failWritesAfter = -1;
}

INSTANTIATE_TEST_SUITE_P(Ways, CancelOnAGivenUpLink, ::testing::Values(
    GivenUpCase{"AnswerLate", AnswerLate, 7, true},
    GivenUpCase{"AnswerLateActionUnknown", AnswerLate, -1, false},
    GivenUpCase{"AnswerLateLinkGone", [](Link& l) { AnswerLate(l); l.transport->state = 0; }, 7, false},
    // Nothing of the frame went out, on a transport whose failed writes send
    // nothing.
    GivenUpCase{"WriteRefusedWhole", [](Link& l) { WriteStopsAt(l, 0, false); }, 7, true},
    GivenUpCase{"WriteCutMidFrame", [](Link& l) { WriteStopsAt(l, 20, false); }, 7, false},
    // A failed write that may have sent part of its bytes (a bulk transfer).
    GivenUpCase{"WriteFailedMayHaveSentPart", [](Link& l) { WriteStopsAt(l, 0, true); }, 7, false}),
    [](const ::testing::TestParamInfo<GivenUpCase>& i) { return std::string(i.param.name); });

TEST(DeviceCommunication, AGoneLinkSendsNoCancel)
{
    Link link;
    link.transport->state = 0;
    EXPECT_TRUE(link.dev.CancelJob(7));
    EXPECT_TRUE(link.transport->written.empty());
}

// A stop (the filter's job cancelled) lets the frame in hand finish; then
// only the cancel goes out.
TEST(DeviceCommunication, AStopEndsTheDataAfterTheFrameInHand)
{
    Link link;
    // Asked while the first frame's header goes out.
    link.transport->stopAfterWrites = 1;
    std::vector<unsigned char> data(3 * DeviceCommunication::kDataFrameLimit);
    _SKCResponseHdr hdr = {};
    EXPECT_FALSE(link.dev.WriteData(&hdr, data.data(), data.size()));
    EXPECT_EQ(link.transport->written.size(), static_cast<size_t>(16 + DeviceCommunication::kDataFrameLimit));
    EXPECT_FALSE(link.dev.EndAction(&hdr));
    char buf[64];
    EXPECT_FALSE(link.dev.SendCmdOutData(&hdr, SKC_GET_STATUS, buf, 32, 0, 0, SKC_STATUS_GENERAL));
    EXPECT_EQ(link.transport->written.size(), static_cast<size_t>(16 + DeviceCommunication::kDataFrameLimit));
    link.dev.CancelJob(7);
    EXPECT_EQ(ToHex(link.transport->written.substr(16 + DeviceCommunication::kDataFrameLimit)), Hex(kCancel7));
}

// A read cut short by the stop is no failure to try again: the end goes
// out once.
TEST(DeviceCommunication, AReadCutShortByAStopIsNotTriedAgain)
{
    Link link;
    link.transport->stopAfterWrites = 1;
    link.transport->FailRead(EINTR);
    link.transport->Answer(Answer(""));
    _SKCResponseHdr hdr = {};
    EXPECT_FALSE(link.dev.EndAction(&hdr));
    EXPECT_EQ(ToHex(link.transport->written), Hex("534b4331 a2 00 00 00 00000000 00000000"));
    EXPECT_FALSE(link.dev.TimedOut());
}

} // namespace
