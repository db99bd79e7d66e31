// The USB link as the settings program builds it (queue URI, serial number,
// the maker's vendor id setting) over the libusb backend, against printers
// on a virtual USB bus (umockdev).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DeviceCommunication.h"
#include "SKCProtocol.h"
#include "UsbCommunication.h"
#include "VirtualUsbPrinter.h"

namespace {

using usbpeer::Answer;
using usbpeer::Delivery;
using Clock = std::chrono::steady_clock;

const uint16_t kVendor = 0x1A2B;
// The deadline of the cases that wait it out; every other case gets room,
// since a loaded machine may hold a healthy exchange past a second.
const double kDeadline = 1.0;
const double kRoomy = 10.0;

double SecondsSince(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

bool Has(const std::vector<std::string>& events, const std::string& e)
{
    for (const std::string& x : events)
        if (x == e)
            return true;
    return false;
}

std::string Fixture(const std::string& name)
{
    std::ifstream in(std::string(DV_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class UsbLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!usbpeer::Bus::Available()) {
            // Run by hand it may skip; under run-on-virtual-usb the preload must load.
            if (usbpeer::Bus::Required())
                FAIL() << "umockdev's preload library did not load (DV_UMOCKDEV_PRELOAD, LD_PRELOAD)";
            GTEST_SKIP() << "needs umockdev's preload library (tests/peers/run-on-virtual-usb)";
        }
        // The installation's vendor id setting, as the settings program reads it.
        setenv("DV_USB_VENDOR_ID", "0x1a2b", 1);
        DvUsb::SetDefaultHost(host.get());
        DeviceCommunication::SetDeviceURILookup(
            [](const std::string&) { return std::string("usb://Maker/RK460?serial=K9000002"); });
        DeviceCommunication::SetExchangeSeconds(kRoomy);
    }

    void TearDown() override
    {
        DeviceCommunication::SetExchangeSeconds(0);
        DeviceCommunication::SetDeviceURILookup(nullptr);
        DvUsb::SetDefaultHost(nullptr);
        unsetenv("DV_USB_VENDOR_ID");
    }

    usbpeer::Printer& Add(const std::string& serial, uint16_t vendor = kVendor, bool secondIn = false)
    {
        usbpeer::Identity id;
        id.vendorId = vendor;
        id.serial = serial;
        id.secondInPipe = secondIn;
        return bus.Add(id);
    }

    usbpeer::Bus bus;
    // A libusb backend of the test's own, made before the first search.
    std::unique_ptr<DvUsb::Host> host = DvUsb::MakeLibusbHost();
};

TEST_F(UsbLink, OpensThePrinterWithTheQueuesSerialOnly)
{
    usbpeer::Printer& a = Add("K9000001");
    usbpeer::Printer& b = Add("K9000002");
    // Another maker's device with the same serial number.
    usbpeer::Printer& other = Add("K9000002", 0x0B0B);
    {
        USBCommunication link("K9000002");
        EXPECT_EQ(link.GetDeviceStatus(), 1);
        EXPECT_TRUE(b.Claimed());
        EXPECT_FALSE(a.Claimed());
        EXPECT_FALSE(other.Claimed());
        EXPECT_EQ(link.OutPipe(), 0x01);
        EXPECT_EQ(link.InPipe(), 0x82);
        // Both pipes start clear.
        EXPECT_TRUE(Has(b.Events(), "clear_halt 0x82"));
        EXPECT_TRUE(Has(b.Events(), "clear_halt 0x01"));
        EXPECT_TRUE(Has(b.Events(), "string 3"));
    }
    EXPECT_FALSE(b.Claimed());
    EXPECT_TRUE(other.Events().empty());
}

TEST_F(UsbLink, NoPrinterWithTheSerialLeavesTheLinkOffline)
{
    usbpeer::Printer& a = Add("K9000001");
    USBCommunication link("K9000003");
    EXPECT_EQ(link.GetDeviceStatus(), -1);
    EXPECT_EQ(link.OpenFailure(), LinkOpenFailure::kNotFound);
    EXPECT_FALSE(a.Claimed());
    EXPECT_EQ(link.SendDataToPrinter("SKC1", 4), -1);
    char buf[32];
    EXPECT_EQ(link.GetDataFromPrinter(buf, 32), -1);
}

TEST_F(UsbLink, TheSecondInPipeCarriesTheAnswers)
{
    usbpeer::Printer& p = Add("K9000002", kVendor, true);
    p.SetAnswer(0xAB, -1, Answer{"<printer_id/>"});
    DeviceCommunication dev("queue", true);
    ASSERT_EQ(dev.GetDeviceStatusInfo(), 1);
    char buf[64] = {};
    _SKCResponseHdr hdr = {};
    EXPECT_TRUE(dev.SendCmdOutData(&hdr, SKC_GET_PRINTER_ID, buf, 64, 0, 0, 0));
    EXPECT_EQ(std::string(buf), "<printer_id/>");
}

struct HolderCase {
    const char* name;
    bool kernelDriver;
    bool elsewhere;
    int state;
    LinkOpenFailure failure;
};

void PrintTo(const HolderCase& c, std::ostream* os)
{
    *os << c.name;
}

class UsbHolders : public UsbLink, public ::testing::WithParamInterface<HolderCase> {};

TEST_P(UsbHolders, OpenWhenTheLinkMayTakeTheInterface)
{
    usbpeer::Printer& p = Add("K9000002");
    p.SetAnswer(0xAB, -1, Answer{"<printer_id/>"});
    if (GetParam().kernelDriver)
        p.BindKernelDriver();
    p.ClaimedElsewhere(GetParam().elsewhere);
    {
        DeviceCommunication dev("queue", true);
        EXPECT_EQ(dev.GetDeviceStatusInfo(), GetParam().state);
        EXPECT_EQ(dev.OpenFailure(), GetParam().failure);
        char buf[64] = {};
        _SKCResponseHdr hdr = {};
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(dev.SendCmdOutData(&hdr, SKC_GET_PRINTER_ID, buf, 64, 0, 0, 0), GetParam().state == 1);
        EXPECT_LT(SecondsSince(start), kDeadline);
        EXPECT_EQ(std::string(buf), GetParam().state == 1 ? "<printer_id/>" : "");
    }
    // Another process's claim is never undone; the printer driver is given
    // its interface back.
    EXPECT_EQ(Has(p.Events(), "disconnect 0"), GetParam().kernelDriver);
    EXPECT_EQ(p.Driver(), GetParam().kernelDriver ? "usblp" : "");
    EXPECT_FALSE(p.Claimed());
    EXPECT_EQ(p.Frames().size(), GetParam().state == 1 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Holders, UsbHolders, ::testing::Values(
    HolderCase{"Free", false, false, 1, LinkOpenFailure::kNone},
    HolderCase{"PrinterDriverBound", true, false, 1, LinkOpenFailure::kNone},
    HolderCase{"ClaimedByAnotherProcess", false, true, -1, LinkOpenFailure::kBusy}));

// A printer that leaves one kind of control request unanswered: the open
// ends by its deadline (each request gets only the time left of it) and
// fails as a time-out, the interface given back.
struct SilentControlCase {
    const char* name;
    uint8_t request;
};

void PrintTo(const SilentControlCase& c, std::ostream* os)
{
    *os << c.name;
}

class UsbOpenDeadline : public UsbLink, public ::testing::WithParamInterface<SilentControlCase> {};

TEST_P(UsbOpenDeadline, TheOpenEndsByItsDeadline)
{
    usbpeer::Printer& p = Add("K9000002");
    p.IgnoreControl(GetParam().request);
    DeviceCommunication::SetExchangeSeconds(kDeadline);
    const Clock::time_point start = Clock::now();
    {
        DeviceCommunication dev("queue", true);
        // The kernel's own bound is 5 s a request, and the open makes several.
        EXPECT_LT(SecondsSince(start), 3 * kDeadline);
        EXPECT_EQ(dev.GetDeviceStatusInfo(), -1);
        EXPECT_EQ(dev.OpenFailure(), LinkOpenFailure::kTimedOut);
        EXPECT_FALSE(p.Claimed());
        char buf[64] = {};
        _SKCResponseHdr hdr = {};
        EXPECT_FALSE(dev.SendCmdOutData(&hdr, SKC_GET_PRINTER_ID, buf, 64, 0, 0, 0));
    }
    EXPECT_LT(SecondsSince(start), 3 * kDeadline);
    EXPECT_TRUE(Has(p.Events(), "unanswered control " + std::to_string(GetParam().request)));
    EXPECT_TRUE(p.Frames().empty());
}

INSTANTIATE_TEST_SUITE_P(Requests, UsbOpenDeadline, ::testing::Values(
    SilentControlCase{"StringDescriptors", 6},
    SilentControlCase{"GetInterface", 10},
    SilentControlCase{"ClearFeature", 1}));

TEST_F(UsbLink, TheOpenWithinAnExchangeKeepsThatExchangesDeadline)
{
    usbpeer::Printer& p = Add("K9000002");
    p.IgnoreControl(6);
    DeviceCommunication::SetExchangeSeconds(0.2);
    std::unique_ptr<USBCommunication> link(new USBCommunication("K9000003"));
    DeviceCommunication::SetExchangeSeconds(20);
    link->SetExchangeDeadline(Clock::now() + std::chrono::milliseconds(500));
    const Clock::time_point start = Clock::now();
    link->GetPrinterHandle();
    EXPECT_LT(SecondsSince(start), 1.5);
    EXPECT_EQ(link->OpenFailure(), LinkOpenFailure::kTimedOut);
    EXPECT_TRUE(link->HasExchangeDeadline());
}

TEST_F(UsbLink, AWholeRequestAndAnswerOfEachShape)
{
    usbpeer::Printer& p = Add("K9000002");
    const std::string status(3000, 's');
    p.SetAnswer(0xA8, 10, Answer{status});
    Answer set;
    set.error = 0;
    p.SetAnswer(0xA7, -1, set);
    Answer start;
    start.actionId = 77;
    p.SetAnswer(0xA0, -1, start);

    DeviceCommunication dev("queue", true);
    ASSERT_EQ(dev.GetDeviceStatusInfo(), 1);
    std::vector<char> buf(65536);
    _SKCResponseHdr hdr = {};
    ASSERT_TRUE(dev.SendCmdOutData(&hdr, SKC_GET_STATUS, buf.data(), 65536, 0, 0, SKC_STATUS_GENERAL));
    EXPECT_EQ(std::string(buf.data(), status.size()), status);
    EXPECT_EQ(hdr.payloadLength, status.size());

    const std::string config = "<config>" + std::string(5000, 'c') + "</config>";
    _SKCResponseHdr in = {};
    EXPECT_TRUE(dev.SendCmdInData(&in, SKC_SET_CONFIGURATION, config.data(), static_cast<int>(config.size()), 0, 0, 0, 0));
    _SKCResponseHdr action = {};
    EXPECT_TRUE(dev.SendCmdHdr(&action, 3, 70000));
    EXPECT_EQ(action.actionId, 77u);
    std::vector<unsigned char> data(70000, 0x5A);
    EXPECT_TRUE(dev.WriteData(&action, data.data(), 70000));

    auto frames = p.Frames();
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[0].command, 0xA8);
    EXPECT_EQ(frames[0].subCode, 10);
    EXPECT_EQ(frames[0].parameter, 65536u);
    EXPECT_EQ(frames[1].command, 0xA7);
    EXPECT_EQ(frames[1].payload, config);
    EXPECT_EQ(frames[2].command, 0xA0);
    EXPECT_EQ(frames[2].parameter, 3u);
    EXPECT_EQ(frames[3].command, 0xA1);
    EXPECT_EQ(frames[3].payload.size(), 65500u);
    EXPECT_EQ(frames[4].payload.size(), 4500u);
    EXPECT_EQ(p.PendingInBytes(), 0);
}

// How the printer answers the first status request; what the exchange gives.
struct Misbehaviour {
    const char* name;
    Delivery delivery;
    bool answered;       // the status exchange succeeds
    int requests;        // status frames the printer got
    bool linkStaysOpen;  // the link serves the next exchange
    double mostSeconds;  // the status exchange ends within this
    bool stallOut = false; // the out pipe halts on the request instead
    double deadline = kRoomy; // the exchange's
};

void PrintTo(const Misbehaviour& c, std::ostream* os)
{
    *os << c.name;
}

class UsbMisbehaviour : public UsbLink, public ::testing::WithParamInterface<Misbehaviour> {};

TEST_P(UsbMisbehaviour, EndsAsTheLinkAndItsDeadlineSay)
{
    const Misbehaviour& c = GetParam();
    usbpeer::Printer& p = Add("K9000002");
    const std::string status = "<status>" + std::string(700, 'g') + "</status>";
    Answer a{status};
    a.actionId = 1;
    p.SetAnswer(0xA8, 10, a);
    Answer id{"<printer_id/>"};
    id.actionId = 2;
    p.SetAnswer(0xAB, -1, id);
    p.Next(c.delivery);
    if (c.stallOut)
        p.StallOutOnce();
    DeviceCommunication::SetExchangeSeconds(c.deadline);

    DeviceCommunication dev("queue", true);
    ASSERT_EQ(dev.GetDeviceStatusInfo(), 1);
    std::vector<char> buf(4096);
    _SKCResponseHdr hdr = {};
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(dev.SendCmdOutData(&hdr, SKC_GET_STATUS, buf.data(), 4000, 0, 0, SKC_STATUS_GENERAL), c.answered);
    EXPECT_LT(SecondsSince(start), c.mostSeconds);
    EXPECT_EQ(std::string(buf.data()), c.answered ? status : "");
    if (c.answered) {
        EXPECT_EQ(hdr.actionId, 1u);
    }
    EXPECT_EQ(static_cast<int>(p.Frames().size()), c.requests);

    // The next exchange gets its own answer, or fails at once.
    std::fill(buf.begin(), buf.end(), 0);
    _SKCResponseHdr next = {};
    const Clock::time_point second = Clock::now();
    EXPECT_EQ(dev.SendCmdOutData(&next, SKC_GET_PRINTER_ID, buf.data(), 4000, 0, 0, 0), c.linkStaysOpen);
    if (c.linkStaysOpen) {
        EXPECT_EQ(next.actionId, 2u);
        EXPECT_EQ(std::string(buf.data()), "<printer_id/>");
    } else {
        EXPECT_LT(SecondsSince(second), 0.5);
        EXPECT_EQ(std::string(buf.data()), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, UsbMisbehaviour, ::testing::Values(
    Misbehaviour{"SplitAcrossTransfers", Delivery{Delivery::kPieces, {32, 5, 300, 1}, 0}, true, 1, true, kRoomy},
    Misbehaviour{"AnsweredTwiceBackToBack", Delivery{Delivery::kTwice, {}, 0}, true, 1, true, kRoomy},
    // The first try reads a short header, the second waits out the deadline.
    Misbehaviour{"ShortPacket", Delivery{Delivery::kShort, {}, 20}, false, 1, false, 2 * kDeadline, false, kDeadline},
    Misbehaviour{"Silent", Delivery{Delivery::kSilent, {}, 0}, false, 1, false, 2 * kDeadline, false, kDeadline},
    // The stall is cleared and the request sent again.
    Misbehaviour{"InPipeStalledOnce", Delivery{Delivery::kStallIn, {}, 0}, true, 2, true, kRoomy},
    Misbehaviour{"UnpluggedBeforeTheAnswer", Delivery{Delivery::kUnplug, {}, 0}, false, 1, false, 0.5},
    // The stall is cleared, but a request that did not go out shows only as
    // a missing answer: the exchange waits out its deadline.
    Misbehaviour{"OutPipeStalledOnce", Delivery{}, false, 0, false, 2 * kDeadline, true, kDeadline}));

// An answer whose first packets come and whose rest comes only after the
// read's wait: the exchange times out mid-answer and nothing of the cut
// answer reaches the caller; the rest, when it comes, is taken by nobody.
TEST_F(UsbLink, AnAnswerThatPausesPastTheWaitTimesOutMidAnswer)
{
    usbpeer::Printer& p = Add("K9000002");
    Answer a{std::string(1500, 's')};
    a.actionId = 1;
    a.error = 7;
    p.SetAnswer(0xA8, 10, a);
    // Two whole packets: the header and part of the payload.
    Delivery d{Delivery::kPartThenPause, {}, 1024};
    d.pauseMs = static_cast<int>(2500 * kDeadline);
    p.Next(d);
    DeviceCommunication::SetExchangeSeconds(kDeadline);

    DeviceCommunication dev("queue", true);
    ASSERT_EQ(dev.GetDeviceStatusInfo(), 1);
    std::vector<char> buf(4096);
    _SKCResponseHdr hdr = {};
    hdr.actionId = 0xDEAD;
    hdr.PrinterError = 0xBEEF;
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(dev.SendCmdOutData(&hdr, SKC_GET_STATUS, buf.data(), 4000, 0, 0, SKC_STATUS_GENERAL));
    const double took = SecondsSince(start);
    EXPECT_GE(took, 0.8 * kDeadline);
    EXPECT_LT(took, 2 * kDeadline);
    EXPECT_TRUE(dev.TimedOut());
    EXPECT_TRUE(dev.TimedOutMidAnswer());
    // Only the failure bits: no field of the cut answer.
    EXPECT_TRUE(hdr.flags & SKC_FLAG_OUT_FAILED);
    EXPECT_EQ(static_cast<uint32_t>(hdr.actionId), 0xDEADu);
    EXPECT_EQ(static_cast<int>(hdr.PrinterError), 0xBEEF);
    EXPECT_EQ(static_cast<int>(hdr.ErrorCode), 0);
    EXPECT_EQ(std::string(buf.data()), "");
    EXPECT_EQ(p.Frames().size(), 1u);

    // The rest comes, and the link sends nothing more to be answered by it.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while (p.PendingInBytes() == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(p.PendingInBytes(), 1532 - 1024);
    _SKCResponseHdr next = {};
    const Clock::time_point later = Clock::now();
    EXPECT_FALSE(dev.SendCmdOutData(&next, SKC_GET_PRINTER_ID, buf.data(), 4000, 0, 0, 0));
    EXPECT_LT(SecondsSince(later), 0.5);
    EXPECT_EQ(static_cast<uint32_t>(next.actionId), 0u);
    EXPECT_EQ(p.Frames().size(), 1u);
}

TEST_F(UsbLink, UnpluggedWhileWaitingForTheAnswer)
{
    usbpeer::Printer& p = Add("K9000002");
    p.Next(Delivery{Delivery::kSilent, {}, 0});
    DeviceCommunication::SetExchangeSeconds(20);
    std::unique_ptr<USBCommunication> owned(new USBCommunication("K9000002"));
    USBCommunication* link = owned.get();
    DeviceCommunication dev("queue", owned.release(), false);
    ASSERT_EQ(dev.GetDeviceStatusInfo(), 1);
    std::thread pull([&p] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        p.Unplug();
    });
    std::vector<char> buf(4096);
    _SKCResponseHdr hdr = {};
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(dev.SendCmdOutData(&hdr, SKC_GET_STATUS, buf.data(), 4000, 0, 0, SKC_STATUS_GENERAL));
    EXPECT_LT(SecondsSince(start), 5.0);
    pull.join();
    EXPECT_EQ(link->GetDeviceStatus(), -1);
    EXPECT_TRUE(hdr.flags & SKC_FLAG_OUT_FAILED);
    // Nothing more reaches the printer, and nothing waits.
    _SKCResponseHdr in = {};
    const Clock::time_point later = Clock::now();
    EXPECT_FALSE(dev.SendCmdInData(&in, SKC_SET_CONFIGURATION, "<c/>", 4, 0, 0, 0, 0));
    EXPECT_LT(SecondsSince(later), 0.5);
    EXPECT_EQ(p.Frames().size(), 1u);
}

TEST_F(UsbLink, TheSettingsProgramReadsThePrinterIdOverUsb)
{
    usbpeer::Printer& p = Add("K9000002");
    p.SetAnswer(0xAB, 0, Answer{Fixture("messages/status/printer_id.xml")});
    SKCProtocol protocol("queue", true);
    ASSERT_EQ(protocol.GetDeviceStatus(), 1);
    Serak::SKPrinterInfo info;
    memset(&info, 0, sizeof info);
    EXPECT_EQ(protocol.PxGetPrinterID(info), 1);
    EXPECT_STREQ(info.printer_model, "RK760");
    EXPECT_EQ(info.printer_serial, 3456789012u);
    EXPECT_STREQ(info.firmware_version, "V7.1.3");
    ASSERT_EQ(p.Frames().size(), 1u);
    EXPECT_EQ(p.Frames()[0].command, 0xAB);
    EXPECT_EQ(p.Frames()[0].parameter, 65536u);
}


int Count(const std::vector<std::string>& events, const std::string& e)
{
    int n = 0;
    for (const std::string& x : events)
        n += x == e;
    return n;
}

// The stand-in as usbfs: the claim belongs to the open file that made it;
// another file's claim of the held interface, and its transfers, get EBUSY
// until the first lets go.
TEST_F(UsbLink, AnotherOpenFilesClaimOfAHeldPrinterIsRefused)
{
    usbpeer::Printer& p = Add("K9000002");
    std::vector<std::unique_ptr<DvUsb::Device>> first = host->FindDevices(kVendor);
    std::vector<std::unique_ptr<DvUsb::Device>> second = host->FindDevices(kVendor);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    ASSERT_EQ(first[0]->Open(), DvUsb::kOk);
    ASSERT_EQ(first[0]->OpenFirstInterface(), DvUsb::kOk);
    ASSERT_EQ(second[0]->Open(), DvUsb::kOk);
    EXPECT_NE(second[0]->OpenFirstInterface(), DvUsb::kOk);
    EXPECT_EQ(Count(p.Events(), "claim refused"), 1);
    first[0]->CloseInterface();
    first[0]->Close();
    EXPECT_EQ(second[0]->OpenFirstInterface(), DvUsb::kOk);
    EXPECT_TRUE(p.Claimed());
}

// A link made while another link of the process holds the printer shares
// its open device: both are heard, the interface is claimed once, and it is
// let go with the last of them.
TEST_F(UsbLink, ASecondLinkToAHeldPrinterSharesItsDevice)
{
    usbpeer::Printer& p = Add("K9000002");
    p.SetAnswer(0xAB, -1, Answer{"<printer_id/>"});
    std::unique_ptr<DeviceCommunication> first(new DeviceCommunication("queue", true));
    ASSERT_EQ(first->GetDeviceStatusInfo(), 1);
    std::unique_ptr<DeviceCommunication> second(new DeviceCommunication("queue", true));
    ASSERT_EQ(second->GetDeviceStatusInfo(), 1);
    for (DeviceCommunication* dev : {second.get(), first.get(), second.get()}) {
        char buf[64] = {};
        _SKCResponseHdr hdr = {};
        EXPECT_TRUE(dev->SendCmdOutData(&hdr, SKC_GET_PRINTER_ID, buf, 64, 0, 0, 0));
        EXPECT_EQ(std::string(buf), "<printer_id/>");
    }
    EXPECT_EQ(Count(p.Events(), "claim 0"), 1);
    EXPECT_EQ(Count(p.Events(), "claim refused"), 0);
    first.reset();
    EXPECT_TRUE(p.Claimed());
    char buf[64] = {};
    _SKCResponseHdr hdr = {};
    EXPECT_TRUE(second->SendCmdOutData(&hdr, SKC_GET_PRINTER_ID, buf, 64, 0, 0, 0));
    second.reset();
    EXPECT_FALSE(p.Claimed());
    EXPECT_EQ(Count(p.Events(), "release 0"), 1);
}

// Two threads, each on its own link to one printer, asking different
// things at once: every request is answered with its own answer, never the
// other thread's.
TEST_F(UsbLink, ExchangesOfLinksOnTwoThreadsTakeTurns)
{
    usbpeer::Printer& p = Add("K9000002");
    p.SetAnswer(SKC_GET_PRINTER_ID, -1, Answer{"<printer_id/>"});
    p.SetAnswer(SKC_GET_STATUS, SKC_STATUS_GENERAL, Answer{std::string(3000, 'g')});
    DeviceCommunication a("queue", true);
    DeviceCommunication b("queue", true);
    ASSERT_EQ(a.GetDeviceStatusInfo(), 1);
    ASSERT_EQ(b.GetDeviceStatusInfo(), 1);
    const int rounds = 40;
    std::atomic<int> wrongA{0}, wrongB{0};
    std::thread other([&] {
        for (int i = 0; i < rounds; ++i) {
            std::vector<char> buf(4096);
            _SKCResponseHdr hdr = {};
            if (!b.SendCmdOutData(&hdr, SKC_GET_STATUS, buf.data(), 4000, 0, 0, SKC_STATUS_GENERAL)
                || std::string(buf.data()) != std::string(3000, 'g'))
                ++wrongB;
        }
    });
    for (int i = 0; i < rounds; ++i) {
        char buf[64] = {};
        _SKCResponseHdr hdr = {};
        if (!a.SendCmdOutData(&hdr, SKC_GET_PRINTER_ID, buf, 64, 0, 0, 0) || std::string(buf) != "<printer_id/>")
            ++wrongA;
    }
    other.join();
    EXPECT_EQ(wrongA, 0);
    EXPECT_EQ(wrongB, 0);
    EXPECT_EQ(p.Frames().size(), static_cast<size_t>(2 * rounds));
}

// After an exchange that ran out of time, Reopen lets go of the printer
// before it opens it again, and the printer is heard again.
TEST_F(UsbLink, ReopenClosesTheDeviceFirstAndHearsThePrinterAgain)
{
    usbpeer::Printer& p = Add("K9000002");
    p.SetAnswer(0xAB, -1, Answer{"<printer_id/>"});
    p.Next(Delivery{Delivery::kSilent, {}, 0});
    SKCProtocol link("queue", true);
    ASSERT_EQ(link.GetDeviceStatus(), 1);
    DeviceCommunication::SetExchangeSeconds(0.3);
    Serak::SKPrinterInfo info;
    memset(&info, 0, sizeof info);
    link.PxGetPrinterID(info);
    EXPECT_TRUE(link.LinkTimedOut());
    DeviceCommunication::SetExchangeSeconds(kRoomy);
    link.Reopen();
    EXPECT_FALSE(link.LinkTimedOut());
    EXPECT_EQ(link.GetDeviceStatus(), 1);
    const std::vector<std::string> events = p.Events();
    std::vector<std::string> claims;
    for (const std::string& e : events)
        if (e == "claim 0" || e == "release 0" || e == "claim refused")
            claims.push_back(e);
    EXPECT_EQ(claims, (std::vector<std::string>{"claim 0", "release 0", "claim 0"}));
    const int failed = link.FailedExchanges();
    link.PxGetPrinterID(info);
    EXPECT_EQ(link.FailedExchanges(), failed);
    EXPECT_FALSE(link.LinkTimedOut());
}

} // namespace
