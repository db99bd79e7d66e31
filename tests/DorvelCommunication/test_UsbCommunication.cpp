/*
 * Runs the USB link against a fake host whose devices log the calls made on them and return
 * results set by the test. USBCommunication searches for its serial and opens the device in its
 * constructor, so whatever should affect the open is set on the fake device first. The tests then
 * read the status, the reason for a failed open, the call log and the bytes written. The last ones
 * decode string descriptors from a device with fixed bytes and send a whole command through
 * DeviceCommunication.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <string>
#include <vector>

#include "DeviceCommunication.h"
#include "FakeUsb.h"
#include "ScriptedTransport.h"
#include "UsbCommunication.h"

namespace {

const uint16_t kVendor = 0x1A2B;

// Drops the "serial" entries, which a device gets merely by being examined. What is left are the
// steps of opening, using and closing it, so an empty result means the device was not opened.
std::vector<std::string> Opened(const FakeUsbDeviceState& s)
{
    std::vector<std::string> out;
    for (const std::string& c : s.calls)
        if (c != "serial")
            out.push_back(c);
    return out;
}

TEST(UsbCommunication, OpensOnlyTheDeviceWithTheQueuesSerial)
{
    FakeUsbHost host;
    auto a = host.Add("AAA");
    auto b = host.Add("SER1");
    // "SER10" begins with the wanted "SER1", so a comparison by prefix could open the wrong
    // printer.
    auto c = host.Add("SER10");
    USBCommunication usb("SER1", host, kVendor);
    EXPECT_EQ(host.lastVendor, kVendor);
    EXPECT_EQ(usb.GetDeviceStatus(), 1);
    EXPECT_EQ(PrinterSerial, "SER1");
    EXPECT_TRUE(Opened(*a).empty());
    EXPECT_TRUE(Opened(*c).empty());
    EXPECT_FALSE(c->calls.empty()); // examined all the same
    // The link is still alive here, so the log ends with the clearing of both pipes and holds no
    // closing calls.
    EXPECT_EQ(Opened(*b), (std::vector<std::string>{"open", "setconfig 1", "openif", "setalt 0", "clear 81", "clear 01"}));
}

TEST(UsbCommunication, NoDeviceWithTheSerialLeavesTheLinkClosed)
{
    FakeUsbHost host;
    host.Add("AAA");
    USBCommunication usb("ser1", host, kVendor);
    EXPECT_EQ(usb.GetDeviceStatus(), -1);
    char buf[4];
    // Without an open device both directions report -1, the same value as a failed transfer.
    EXPECT_EQ(usb.GetDataFromPrinter(buf, 4), -1);
    EXPECT_EQ(usb.SendDataToPrinter("x", 1), -1);
}

TEST(UsbCommunication, AnEmptySerialIsReadOnceMore)
{
    FakeUsbHost host;
    auto d = host.Add("SER1");
    // The first read of the serial comes back empty. Only a second read can match the device, so
    // status 1 proves the retry.
    d->emptySerialReads = 1;
    USBCommunication usb("SER1", host, kVendor);
    EXPECT_EQ(usb.GetDeviceStatus(), 1);
}

// The results the fake gives for opening the device and its interface, with the status and the
// full call log they must lead to.
struct OpenCase {
    const char* name;
    int openResult;
    int interfaceResult;
    int state;
    std::vector<std::string> calls;
};

void PrintTo(const OpenCase& c, std::ostream* os)
{
    *os << c.name;
}

class UsbOpen : public ::testing::TestWithParam<OpenCase> {};

TEST_P(UsbOpen, OutcomeOfEachStep)
{
    FakeUsbHost host;
    auto d = host.Add("S");
    d->openResult = GetParam().openResult;
    d->interfaceResult = GetParam().interfaceResult;
    {
        // The link's scope ends before the log is compared, so the calls made by its destructor
        // are part of the expected list.
        USBCommunication usb("S", host, kVendor);
        EXPECT_EQ(usb.GetDeviceStatus(), GetParam().state);
    }
    EXPECT_EQ(Opened(*d), GetParam().calls);
}

// kExclusiveAccess is no failure: the open goes on and leaves out only "setconfig 1". Each step
// that succeeded is undone and no other: a device that failed to open gets no "close", and a
// failed interface gets "close" but no "closeif". The second pair of clears in the successful
// cases comes from the shutdown.
INSTANTIATE_TEST_SUITE_P(Steps, UsbOpen, ::testing::Values(
    OpenCase{"Opens", DvUsb::kOk, DvUsb::kOk, 1,
        {"open", "setconfig 1", "openif", "setalt 0", "clear 81", "clear 01", "clear 81", "clear 01", "closeif", "close"}},
    OpenCase{"HeldElsewhereSkipsConfiguration", DvUsb::kExclusiveAccess, DvUsb::kOk, 1,
        {"open", "openif", "setalt 0", "clear 81", "clear 01", "clear 81", "clear 01", "closeif", "close"}},
    OpenCase{"DeviceFails", DvUsb::kError, DvUsb::kOk, -1, {"open"}},
    OpenCase{"InterfaceFails", DvUsb::kOk, DvUsb::kError, -1, {"open", "setconfig 1", "openif", "close"}}),
    [](const ::testing::TestParamInfo<OpenCase>& i) { return std::string(i.param.name); });

TEST(UsbCommunication, TakesTheLastInAndOutPipes)
{
    FakeUsbHost host;
    auto d = host.Add("S");
    // Two pipes in each direction, in mixed order. The later one replaces the earlier, so 0x83
    // wins over 0x81 and 0x02 over 0x01.
    d->pipes = {{0x01, DvUsb::kOut, 2}, {0x81, DvUsb::kIn, 2}, {0x02, DvUsb::kOut, 2}, {0x83, DvUsb::kIn, 3}};
    USBCommunication usb("S", host, kVendor);
    EXPECT_EQ(usb.InPipe(), 0x83);
    EXPECT_EQ(usb.OutPipe(), 0x02);
    char buf[8];
    // Filled with a visible character so that the clearing shows: the device delivers two bytes,
    // and the third must then be zero and not "#".
    memset(buf, '#', sizeof buf);
    d->inData.push_back("ab");
    EXPECT_EQ(usb.GetDataFromPrinter(buf, 8), 2);
    EXPECT_EQ(std::string(buf, 3), std::string("ab\0", 3)); // zeroed first
    EXPECT_EQ(usb.SendDataToPrinter("hello", 5), 5);
    EXPECT_EQ(d->written, "hello");
    // The last two log entries show that the transfers used the chosen pipes, written in hex, and
    // asked for 8 and 5 bytes.
    std::vector<std::string> tail(d->calls.end() - 2, d->calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"read 83 8 6000 6000", "write 02 5"}));
}

TEST(UsbCommunication, FailedTransfersAreMinusOne)
{
    FakeUsbHost host;
    auto d = host.Add("S");
    USBCommunication usb("S", host, kVendor);
    // Set after the link has opened, so only the transfers fail. The device's own code, -7, must
    // not reach the caller, who sees -1.
    d->readResult = -7;
    d->writeResult = -7;
    char buf[8];
    EXPECT_EQ(usb.GetDataFromPrinter(buf, 8), -1);
    EXPECT_EQ(usb.SendDataToPrinter("x", 1), -1);
    EXPECT_EQ(usb.SendDataToPrinter(nullptr, 1), -1);
}

// The link in these cases asks for "S1". When string requests fail, the serial cannot be read from
// the device, and systemSerial decides whether the device may be the wanted one.
struct CauseCase {
    const char* name;
    std::string serial;       // of the one device of the vendor
    int controlResult;        // of its string requests
    std::string systemSerial; // read by the system at plug-in
    int openResult;
    int interfaceResult;
    LinkOpenFailure failure;
};

void PrintTo(const CauseCase& c, std::ostream* os)
{
    *os << c.name;
}

class OpenCauses : public ::testing::TestWithParam<CauseCase> {};

TEST_P(OpenCauses, TheLinkKeepsWhyItDidNotOpen)
{
    const CauseCase& c = GetParam();
    FakeUsbHost host;
    auto d = host.Add(c.serial);
    d->controlResult = c.controlResult;
    d->systemSerial = c.systemSerial;
    d->openResult = c.openResult;
    d->interfaceResult = c.interfaceResult;
    USBCommunication usb("S1", host, kVendor);
    // The expected status hangs on the case's name, so "Opened" cannot be renamed alone. The
    // failure value would not do, since "UnknownError" also has kNone but must give -1.
    EXPECT_EQ(usb.GetDeviceStatus(), std::string(c.name) == "Opened" ? 1 : -1);
    EXPECT_EQ(usb.OpenFailure(), c.failure);
}

// With access denied, a system serial of "S1" or an empty one gives kNoAccess, since the device is
// or could be ours, while "S2" gives kNotFound. Denied, busy and vanished devices keep their own
// causes also when the failure comes from opening the device or its interface.
INSTANTIATE_TEST_SUITE_P(Causes, OpenCauses, ::testing::Values(
    CauseCase{"Opened", "S1", 0, "", DvUsb::kOk, DvUsb::kOk, LinkOpenFailure::kNone},
    CauseCase{"NoPrinterWithTheSerial", "S2", 0, "", DvUsb::kOk, DvUsb::kOk, LinkOpenFailure::kNotFound},
    CauseCase{"OursMayNotBeOpened", "S1", DvUsb::kNoAccess, "S1", DvUsb::kOk, DvUsb::kOk, LinkOpenFailure::kNoAccess},
    CauseCase{"OneOfUnknownSerialMayNotBeOpened", "S1", DvUsb::kNoAccess, "", DvUsb::kOk, DvUsb::kOk,
        LinkOpenFailure::kNoAccess},
    // Another printer of the maker that the user may not open is no cause.
    CauseCase{"AnotherMayNotBeOpened", "S2", DvUsb::kNoAccess, "S2", DvUsb::kOk, DvUsb::kOk,
        LinkOpenFailure::kNotFound},
    CauseCase{"OpenDenied", "S1", 0, "", DvUsb::kNoAccess, DvUsb::kOk, LinkOpenFailure::kNoAccess},
    CauseCase{"HeldByAnotherProgram", "S1", 0, "", DvUsb::kOk, DvUsb::kBusy, LinkOpenFailure::kBusy},
    CauseCase{"UnpluggedWhileOpening", "S1", 0, "", DvUsb::kNoDevice, DvUsb::kOk, LinkOpenFailure::kNotFound},
    CauseCase{"SilentToControlRequests", "S1", DvUsb::kTimeout, "", DvUsb::kOk, DvUsb::kOk,
        LinkOpenFailure::kTimedOut},
    CauseCase{"UnknownError", "S1", 0, "", DvUsb::kError, DvUsb::kOk, LinkOpenFailure::kNone}));

TEST(UsbCommunication, EveryControlRequestOfTheOpenGetsOnlyTheTimeLeft)
{
    // The limit is taken up when the link is built, so it is set before and put back to 0 straight
    // after, before any check can fail.
    DeviceCommunication::SetExchangeSeconds(0.8);
    FakeUsbHost host;
    auto a = host.Add("S2");
    auto b = host.Add("S1");
    b->emptySerialReads = 1;
    USBCommunication usb("S1", host, kVendor);
    DeviceCommunication::SetExchangeSeconds(0);
    EXPECT_EQ(usb.GetDeviceStatus(), 1);
    std::vector<unsigned> all = a->controlTimeouts;
    all.insert(all.end(), b->controlTimeouts.begin(), b->controlTimeouts.end());
    // One request goes to the first device and two to the second, whose first serial comes back
    // empty.
    ASSERT_EQ(all.size(), 3u);
    for (unsigned ms : all) {
        // Zero must not be passed on as the time left, because libusb takes a timeout of 0 as no
        // limit. The upper bound is the whole 0.8 s as milliseconds.
        EXPECT_GT(ms, 0u);
        EXPECT_LE(ms, 800u);
    }
    EXPECT_FALSE(usb.HasExchangeDeadline());
}

// A device that answers the string request with fixed bytes.
class DescriptorDevice : public FakeUsbDevice {
public:
    // The result is given apart from the bytes, so a case can report a shorter transfer than the
    // data it holds, or a failure.
    DescriptorDevice(std::string bytes, int result)
        : FakeUsbDevice(std::make_shared<FakeUsbDeviceState>()), m_bytes(std::move(bytes)), m_result(result) {}
    int ControlRequestIn(uint8_t t, uint8_t r, uint16_t v, uint16_t i, unsigned char* data, uint16_t len,
        unsigned) override
    {
        // Keeps the request's fields for the test to compare. The timeout is not among them.
        args = {t, r, v, i, len};
        // Copies no more than the caller's buffer holds, even if the case has more bytes.
        memcpy(data, m_bytes.data(), m_bytes.size() < len ? m_bytes.size() : len);
        return m_result;
    }
    std::vector<int> args;

private:
    std::string m_bytes;
    int m_result;
};

struct DescriptorCase {
    std::string bytes;
    int transferred;
    std::string text;
};

void PrintTo(const DescriptorCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class StringDescriptor : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(StringDescriptor, LowByteOfEachCharacter)
{
    DescriptorDevice dev(GetParam().bytes, GetParam().transferred);
    EXPECT_EQ(USBCommunication::getUSBStringDescriptor(dev, 5), GetParam().text);
    // A standard request to read a descriptor: 0x0305 holds type 3, a string, in its high byte and
    // the index 5 passed above in its low byte. 0x0409 is the language code for US English.
    EXPECT_EQ(dev.args, (std::vector<int>{0x80, 6, 0x0305, 0x0409, 128}));
}

// Two header bytes come first, then two bytes a character, low byte first: 10 bytes give (10 - 2)
// / 2 = 4 characters, "SER1". If only 6 of them were transferred, the result is "SE", whatever the
// header's length says. A lone last byte still counts, as "Z" shows. The explicit lengths keep the
// embedded zeros, and the literal is split before "1" because "\01" would be read as one octal
// escape.
INSTANTIATE_TEST_SUITE_P(Bytes, StringDescriptor, ::testing::Values(
    DescriptorCase{std::string("\x0a\x03S\0E\0R\0" "1\0", 10), 10, "SER1"},
    DescriptorCase{std::string("\x03\x03Z", 3), 3, "Z"},
    DescriptorCase{std::string("\x06\x03\xe9\x00\x2d\x4e", 6), 6, "\xe9-"},
    DescriptorCase{std::string("\x0a\x03S\0E\0R\0" "1\0", 10), 6, "SE"},
    DescriptorCase{std::string("\x02\x03", 2), 2, ""},
    DescriptorCase{std::string("\x0a\x03S\0E\0", 6), -1, ""}));

TEST(UsbCommunication, DeviceLinkOverUsbReadsHeaderThenPayload)
{
    FakeUsbHost host;
    auto d = host.Add("K9");
    DvUsb::SetDefaultHost(&host);
    DeviceCommunication::SetDeviceURILookup([](const std::string&) { return std::string("usb://Maker/RK460?serial=K9&interface=0"); });
    WireAnswer a;
    a.payload = "<printer_id/>";
    // Header and payload are queued as one transfer, before the command is sent.
    d->inData.push_back(a.Bytes());
    {
        // The inner scope destroys the link before the lookup and the default host are withdrawn.
        DeviceCommunication dev("queue", true);
        EXPECT_EQ(dev.GetDeviceStatusInfo(), 1);
        char buf[64] = {};
        _SKCResponseHdr hdr = {};
        EXPECT_TRUE(dev.SendCmdOutData(&hdr, SKC_GET_PRINTER_ID, buf, 64, 0, 0, 0));
        EXPECT_EQ(std::string(buf), "<printer_id/>");
        // The request is 16 bytes: "SKC1", the command 0xab, the buffer size 64 as 40000000 with
        // its low byte first, and four zero bytes.
        EXPECT_EQ(ToHex(d->written), "534b4331ab00000040000000" "00000000");
    }
    DeviceCommunication::SetDeviceURILookup(nullptr);
    DvUsb::SetDefaultHost(nullptr);
}

} // namespace
