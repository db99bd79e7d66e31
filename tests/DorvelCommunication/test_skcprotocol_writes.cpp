// Writes, device-control commands, print actions and the firmware upgrade
// against the printer stand-in.

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstring>
#include <ostream>
#include <functional>
#include <mutex>

#include "DvDebug.h"
#include "SKDDeviceControl.h"
#include "SKDSetConfig.h"
#include "StandInPrinter.h"

using namespace Serak;

namespace {

::testing::Environment* const g_scratch = ::testing::AddGlobalTestEnvironment(new ScratchFolder);

// Root and child element names of a received document.
struct Doc {
    // Stays false when the payload is not XML or has no root element; the other members are then
    // empty.
    bool parsed = false;
    std::string declVersion;
    std::string declEncoding;
    std::string root;
    // Runs parallel to texts: the same index names an element and its text, in document order.
    // Deeper levels are not collected.
    std::vector<std::string> children;
    std::vector<std::string> texts;
};

// Turns a payload into a small value that tests can compare, so they check structure and not the
// exact spelling or spacing of the XML.
Doc ReadDoc(const std::string& payload)
{
    Doc d;
    TiXmlDocument doc;
    // Parse reads a C string and stops at the first zero byte, so stray bytes after a terminator
    // would go unnoticed here. The write test looks for them separately.
    doc.Parse(payload.c_str());
    if (doc.Error() || !doc.RootElement())
        return d;
    d.parsed = true;
    // The declaration is optional: ToDeclaration gives null for another kind of node, and both
    // strings then stay empty.
    if (doc.FirstChild() && doc.FirstChild()->ToDeclaration()) {
        d.declVersion = doc.FirstChild()->ToDeclaration()->Version();
        d.declEncoding = doc.FirstChild()->ToDeclaration()->Encoding();
    }
    d.root = doc.RootElement()->Value();
    for (TiXmlElement* e = doc.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement()) {
        d.children.push_back(e->Value());
        // GetText returns null for an element without leading text, and building a std::string
        // from null is undefined, so an empty string takes its place and keeps both lists the same
        // length.
        d.texts.push_back(e->GetText() ? e->GetText() : "");
    }
    return d;
}

// The record shared by the write tests: zero apart from a few values in several sections, so a
// section sent without being asked for has something to show.
_SKConfiguration SampleConfig()
{
    _SKConfiguration cfg;
    memset(&cfg, 0, sizeof cfg);
    cfg.imaging_parameters.user_power_adjustments.k_resin_front = {-50, 50, 4};
    cfg.imaging_parameters.printhead_resistance = {1000, 4000, 2900};
    cfg.ethernet.dhcp = 0;
    cfg.ethernet.snmp = 1;
    cfg.feeder_mode = FEED_MODE_AUTO;
    // The wireless values are filled in although no given flag covers that section. The log test
    // below searches for part of the key.
    strcpy(cfg.wireless.ssid, "CardRoom");
    strcpy(cfg.wireless.key, "s3cret-pass");
    // As from a read that held every section the program sends.
    cfg.given = SKCONFIG_GIVEN_FEEDER_MODE | SKCONFIG_GIVEN_IMAGING | SKCONFIG_GIVEN_MECH_ADJUSTMENTS |
                SKCONFIG_GIVEN_CLEANING | SKCONFIG_GIVEN_ETHERNET;
    return cfg;
}

// ---- composed writes -----------------------------------------------------

struct WriteCase {
    const char* name;
    std::function<bool(SKCProtocol&)> run;
    int command;
    const char* root;
    // The exact list in document order, so a section that was not asked for fails the case just
    // like a missing one.
    std::vector<std::string> children;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class Writes : public ::testing::TestWithParam<WriteCase> {};

TEST_P(Writes, SendTheirDocumentAndTakeTheAnswer)
{
    const WriteCase& c = GetParam();
    StandIn printer(Script({}));
    ASSERT_TRUE(printer.Started());
    std::unique_ptr<SKCProtocol> p = printer.Connect();
    EXPECT_TRUE(c.run(*p));

    std::vector<PrinterPeer::Frame> frames = printer.Frames(1);
    // Fatal because the next line takes a reference to the first frame.
    ASSERT_EQ(frames.size(), 1u);
    const PrinterPeer::Frame& f = frames[0];
    EXPECT_EQ(f.magic, "SKC1");
    // The size comes from the received payload and not from the case table, as the composed text
    // has no fixed length. The two middle numbers are 0 for all these writes.
    EXPECT_EQ(ShapesOf(frames)[0], (Shape{c.command, 0, 0, static_cast<uint32_t>(f.payload.size())}));
    EXPECT_EQ(f.payload.find('\0'), std::string::npos) << "no terminator or padding on the wire";
    // The payload is printed when a check fails, since the parsed form no longer shows what was
    // wrong with the text.
    Doc d = ReadDoc(f.payload);
    ASSERT_TRUE(d.parsed) << f.payload;
    EXPECT_EQ(d.root, c.root);
    EXPECT_EQ(d.children, c.children) << f.payload;
}

INSTANTIATE_TEST_SUITE_P(Documents, Writes, ::testing::Values(
    WriteCase{"ConfigurationSection", [](SKCProtocol& p) { return p.SKWSetConfig(SampleConfig(), 0x80 | 0x400000); },
        0xA7, "configuration", {"imaging_parameters", "feeder_mode"}},
    WriteCase{"IntensityValues", [](SKCProtocol& p) { return p.SendYMCIntensityValueToPrinter(SampleConfig()); },
        0xA7, "configuration", {"imaging_parameters"}},
    WriteCase{"NetworkParams", [](SKCProtocol& p) { return p.SetNetworkParams(SampleConfig()); },
        0xA7, "configuration", {"ethernet"}},
    WriteCase{"FeederMode", [](SKCProtocol& p) { return p.SetFeederMode(FEED_MODE_MANUAL); },
        0xA7, "configuration", {"feeder_mode"}},
    WriteCase{"PrinterModel", [](SKCProtocol& p) {
            SKPrinterInfo info;
            memset(&info, 0, sizeof info);
            strcpy(info.printer_model, "RK460");
            // Filled in but not selected: the mask 0x1 asks for the model alone, so the serial
            // must not appear. The mask decides what is sent, not the contents of the record.
            strcpy(info.printhead_serial, "PH-9");
            return p.SetPrinterId(info, 0x1);
        },
        0xB7, "printer_id", {"printer_model"}},
    WriteCase{"PrinterModelAndPrintheadSerial", [](SKCProtocol& p) {
            SKPrinterInfo info;
            memset(&info, 0, sizeof info);
            strcpy(info.printer_model, "RK460");
            strcpy(info.printhead_serial, "PH-9");
            // 0x3 is 0x1 | 0x2; the second bit adds the printhead serial to the model of the case
            // above.
            return p.SetPrinterId(info, 0x3);
        },
        0xB7, "printer_id", {"printer_model", "printhead_serial"}},
    WriteCase{"MotorCommand", [](SKCProtocol& p) { return p.SKWSendDeviceControlMotorCmd(1, 0, 50, SKD_MOTOR_CARD_FEED); },
        0xA4, "device_control", {"motor"}},
    WriteCase{"CamCommand", [](SKCProtocol& p) {
            char text[] = "home", state[] = "on";
            return p.SKWSendDeviceControlCamCmd(text, state);
        },
        0xA4, "device_control", {"cam"}},
    WriteCase{"OtherDevice", [](SKCProtocol& p) {
            // The device name itself becomes the child element, here "fan". Writable arrays are
            // used because string literals are const.
            char device[] = "fan", text[] = "", arg[] = "";
            return p.SKWSendDeviceControlCommands(device, text, arg, true);
        },
        0xA4, "device_control", {"fan"}}),
    [](const ::testing::TestParamInfo<WriteCase>& i) { return std::string(i.param.name); });

// The feeder-mode write composes from a record that is zero apart from the
// mode: only "feeder_mode" is written, with the mode's word.
struct FeederCase {
    // A plain int, so that a number outside the named modes can be tried as well; the test casts
    // it.
    int mode;
    const char* word;
};

// Prints the mode with the word because two cases share "hopper", the modes 1 and 7.
void PrintTo(const FeederCase& c, std::ostream* os) { *os << c.word << " " << c.mode; }

class FeederModeWrite : public ::testing::TestWithParam<FeederCase> {};

TEST_P(FeederModeWrite, SendsOnlyTheFeederMode)
{
    StandIn printer(Script({}));
    ASSERT_TRUE(printer.Started());
    std::unique_ptr<SKCProtocol> p = printer.Connect();
    EXPECT_TRUE(p->SetFeederMode(static_cast<_eFeedMode>(GetParam().mode)));
    std::vector<PrinterPeer::Frame> frames = printer.Frames(1);
    ASSERT_EQ(frames.size(), 1u);
    Doc d = ReadDoc(frames[0].payload);
    EXPECT_EQ(d.declVersion, "1.0");
    EXPECT_EQ(d.declEncoding, "UTF-8");
    EXPECT_EQ(d.root, "configuration");
    // Exactly one child: the zeroed rest of the record must not produce further sections.
    EXPECT_EQ(d.children, std::vector<std::string>{"feeder_mode"});
    EXPECT_EQ(d.texts, std::vector<std::string>{GetParam().word});
}

// Mode 7 has no word of its own and goes out as "hopper". No name generator is given, so the cases
// are numbered; names made from the words would not be unique.
INSTANTIATE_TEST_SUITE_P(Modes, FeederModeWrite, ::testing::Values(
    FeederCase{0, "manual"}, FeederCase{1, "hopper"}, FeederCase{2, "alreadyinprinter"}, FeederCase{3, "auto"},
    FeederCase{7, "hopper"}));

// The configuration writer and its wrappers report what the printer answered.
struct AnswerCase {
    const char* name;
    const char* fallback; // the stand-in's answer to every frame
    bool expected;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

// One of the calls that end in a configuration write. Pairing each with every answer shows that
// the wrappers pass the result on and do not make up their own.
struct Writer {
    const char* name;
    std::function<bool(SKCProtocol&)> run;
};

void PrintTo(const Writer& c, std::ostream* os) { *os << c.name; }

// Three answers times four writers give twelve tests.
class ConfigAnswers : public ::testing::TestWithParam<std::tuple<AnswerCase, Writer>> {};

TEST_P(ConfigAnswers, ResultFollowsTheAnswer)
{
    const AnswerCase& a = std::get<0>(GetParam());
    StandIn printer(Script({}, a.fallback));
    ASSERT_TRUE(printer.Started());
    std::unique_ptr<SKCProtocol> p = printer.Connect();
    // The sample record has every given flag these writers need, so the gate lets them through and
    // the result depends on the answer alone.
    EXPECT_EQ(std::get<1>(GetParam()).run(*p), a.expected);
    // Shows that a false result came after the write was sent and not from a refusal beforehand.
    // With no frame at all, at() throws and the test fails cleanly, where plain indexing would be
    // undefined.
    EXPECT_EQ(ShapesOf(printer.Frames(1)).at(0).command, 0xA7);
}

INSTANTIATE_TEST_SUITE_P(Writers, ConfigAnswers, ::testing::Combine(
    ::testing::Values(
        AnswerCase{"Accepted", "{}", true},
        AnswerCase{"Refused", "{\"error\":5}", false},
        AnswerCase{"NoAnswer", "{\"close\":true}", false}),
    ::testing::Values(
        Writer{"SKWSetConfig", [](SKCProtocol& p) { return p.SKWSetConfig(SampleConfig(), 0x20000); }},
        Writer{"Intensity", [](SKCProtocol& p) { return p.SendYMCIntensityValueToPrinter(SampleConfig()); }},
        Writer{"FeederMode", [](SKCProtocol& p) { return p.SetFeederMode(FEED_MODE_HOPPER); }},
        Writer{"Network", [](SKCProtocol& p) { return p.SetNetworkParams(SampleConfig()); }})),
    [](const ::testing::TestParamInfo<std::tuple<AnswerCase, Writer>>& i) {
        // Gives names such as Refused_Network, unique because each pair occurs once.
        return std::string(std::get<0>(i.param).name) + "_" + std::get<1>(i.param).name;
    });

TEST(ConfigWrite, NothingToComposeSendsNothing)
{
    StandIn printer(Script({}));
    ASSERT_TRUE(printer.Started());
    std::unique_ptr<SKCProtocol> p = printer.Connect();
    // A mask of 0 selects no section. The call reports false and does not send an empty document.
    EXPECT_FALSE(p->SKWSetConfig(SampleConfig(), 0));
    p.reset();
    // Waiting for the close makes the empty list conclusive; looked at earlier, a frame might
    // still be on its way.
    EXPECT_TRUE(printer.WaitClosed(1));
    EXPECT_TRUE(printer.AllFrames().empty());
}

// Guards g_log while Capture appends, in case log lines come from more than one thread.
std::mutex g_logLock;
std::vector<std::string> g_log;

// Has the form SetDebugSink takes: the format and its arguments arrive separately and are joined
// here, so the test searches the finished text. Text beyond 4095 characters is cut.
void Capture(const char* fmt, va_list args)
{
    char line[4096];
    vsnprintf(line, sizeof line, fmt, args);
    // Taken only after formatting, so the lock is held just for the append.
    std::lock_guard<std::mutex> hold(g_logLock);
    g_log.push_back(line);
}

// The program never sends the wireless section: the gate refuses it, and
// its key reaches neither the printer nor the log.
TEST(ConfigWrite, WirelessIsNeverSentNorItsKeyLogged)
{
    StandIn printer(Script({}));
    ASSERT_TRUE(printer.Started());
    // Emptied before the sink goes in, so only lines from this test are searched.
    g_log.clear();
    // Installed before the connection is made and removed after the block below has destroyed it,
    // so lines logged while opening and closing are captured too.
    SetDebugSink(Capture);
    {
        std::unique_ptr<SKCProtocol> p = printer.Connect();
        EXPECT_FALSE(p->SKWSetConfig(SampleConfig(), SKCONFIG_WIRELESS));
        // The refusal is named by the flag of the section that was held back, so a caller can
        // report which one it was.
        EXPECT_EQ(p->UnsentSections(), SKCONFIG_WIRELESS);
    }
    // The sink goes first, as the loop below reads the lines without taking the lock.
    SetDebugSink(nullptr);
    EXPECT_TRUE(printer.WaitClosed(1));
    EXPECT_TRUE(printer.AllFrames().empty());
    for (const std::string& line : g_log)
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

// ---- the gate ------------------------------------------------------------------

struct GateCase {
    const char* name;
    // The sections to write, as SKCONFIG_ flags. The next member uses the separate SKCONFIG_GIVEN_
    // set, which records what a read delivered; the gate matches one against the other.
    long mask;
    uint32_t given;
    long unsent; // 0: the write goes out
};

void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }

class Gate : public ::testing::TestWithParam<GateCase> {};

// A section goes out only when the read it came from gave it whole; any
// other refuses the whole write before a byte is sent, and is named.
TEST_P(Gate, SendsOnlySectionsTheReadGave)
{
    const GateCase& c = GetParam();
    StandIn printer(Script({}));
    ASSERT_TRUE(printer.Started());
    std::unique_ptr<SKCProtocol> p = printer.Connect();
    _SKConfiguration cfg = SampleConfig();
    // Replaces the sample's flags while its values stay filled in, so the outcome depends on the
    // flags and not on the contents.
    cfg.given = c.given;
    EXPECT_EQ(p->SKWSetConfig(cfg, c.mask), c.unsent == 0);
    // Names only the sections that were missing. Asked for imaging and cleaning with only imaging
    // given, it returns the cleaning flag, and the imaging section is not sent either.
    EXPECT_EQ(p->UnsentSections(), c.unsent);
    p.reset();
    EXPECT_TRUE(printer.WaitClosed(1));
    // One frame for an allowed write and none for a refused one; a partial write would show up
    // here.
    EXPECT_EQ(printer.AllFrames().size(), c.unsent == 0 ? 1u : 0u);
}

// The "not given" cases mostly take this set and clear one flag, so that flag is the only possible
// reason for the refusal. The never-sent sections are refused even with the full set.
constexpr uint32_t kAllGiven = SKCONFIG_GIVEN_FEEDER_MODE | SKCONFIG_GIVEN_IMAGING |
                               SKCONFIG_GIVEN_MECH_ADJUSTMENTS | SKCONFIG_GIVEN_CLEANING | SKCONFIG_GIVEN_ETHERNET;

INSTANTIATE_TEST_SUITE_P(Sections, Gate, ::testing::Values(
    GateCase{"ImagingGiven", SKCONFIG_IMAGING, SKCONFIG_GIVEN_IMAGING, 0},
    GateCase{"ImagingNotGiven", SKCONFIG_IMAGING, kAllGiven & ~SKCONFIG_GIVEN_IMAGING, SKCONFIG_IMAGING},
    GateCase{"MechGiven", SKCONFIG_MECH_ADJUSTMENTS, SKCONFIG_GIVEN_MECH_ADJUSTMENTS, 0},
    GateCase{"MechNotGiven", SKCONFIG_MECH_ADJUSTMENTS, kAllGiven & ~SKCONFIG_GIVEN_MECH_ADJUSTMENTS,
             SKCONFIG_MECH_ADJUSTMENTS},
    GateCase{"CleaningGiven", SKCONFIG_CLEANING, SKCONFIG_GIVEN_CLEANING, 0},
    GateCase{"CleaningNotGiven", SKCONFIG_CLEANING, kAllGiven & ~SKCONFIG_GIVEN_CLEANING, SKCONFIG_CLEANING},
    GateCase{"EthernetGiven", SKCONFIG_ETHERNET, SKCONFIG_GIVEN_ETHERNET, 0},
    GateCase{"EthernetNotGiven", SKCONFIG_ETHERNET, kAllGiven & ~SKCONFIG_GIVEN_ETHERNET, SKCONFIG_ETHERNET},
    GateCase{"FeederGiven", SKCONFIG_FEEDER_MODE, SKCONFIG_GIVEN_FEEDER_MODE, 0},
    GateCase{"FeederNotGiven", SKCONFIG_FEEDER_MODE, 0, SKCONFIG_FEEDER_MODE},
    GateCase{"OneOfTwoNotGiven", SKCONFIG_IMAGING | SKCONFIG_CLEANING, SKCONFIG_GIVEN_IMAGING, SKCONFIG_CLEANING},
    GateCase{"NeverSentSection", SKCONFIG_CARDS, kAllGiven, SKCONFIG_CARDS},
    GateCase{"NeverSentBesideAGivenOne", SKCONFIG_IMAGING | SKCONFIG_USAGE_COUNTERS, kAllGiven,
             SKCONFIG_USAGE_COUNTERS}),
    [](const ::testing::TestParamInfo<GateCase>& i) { return std::string(i.param.name); });

// The wired page's write: read the configuration, change SNMP, send the
// group. The printer's own DHCP word goes back as it said it, in whatever
// letter case it came; a word the reader does not know sends nothing.
TEST(ConfigWrite, AnSnmpEditSendsDhcpAsThePrinterSaidIt)
{
    const struct {
        const char* dhcp;  // the printer's word
        const char* sent;  // the DHCP word sent back; null: nothing sent
    } cases[] = {{"Enabled", "enabled"}, {"YES", "enabled"}, {"enabled", "enabled"},
                 {"Disabled", "disabled"}, {"no", "disabled"}, {"on", nullptr}, {"", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dhcp);
        const std::string answer = std::string("<configuration><ethernet><ip_address>10.1.2.3</ip_address>"
                                               "<subnet_mask>255.0.0.0</subnet_mask><gateway>10.0.0.1</gateway>"
                                               "<dhcp>") + c.dhcp + "</dhcp><snmp>enabled</snmp></ethernet>"
                                               "</configuration>";
        StandIn printer(Script({Rule(SKC_GET_CONFIGURATION, -1, TextAnswer(answer))}));
        ASSERT_TRUE(printer.Started());
        std::unique_ptr<SKCProtocol> p = printer.Connect();
        _SKConfiguration cfg;
        // The record starts with no given flags, so those the gate sees later come from the read.
        memset(&cfg, 0, sizeof cfg);
        // The read succeeds for every word in the table, the unknown ones too. Those are held back
        // only when the group is written.
        ASSERT_TRUE(p->PxGetConfig(cfg));
        cfg.ethernet.snmp = 0; // the user's one edit
        EXPECT_EQ(p->SetNetworkParams(cfg), c.sent != nullptr);
        p.reset();
        EXPECT_TRUE(printer.WaitClosed(1));
        std::vector<std::string> writes;
        // The link carries the read as well as the write, so the frames are filtered by command.
        for (const PrinterPeer::Frame& f : printer.AllFrames())
            if (f.command == SKC_SET_CONFIGURATION)
                writes.push_back(f.payload);
        if (c.sent == nullptr) {
            EXPECT_TRUE(writes.empty());
            // Nothing was sent, so there is no document to look into.
            continue;
        }
        // Exactly one write, and fatal because its payload is indexed next.
        ASSERT_EQ(writes.size(), 1u);
        TiXmlDocument doc;
        doc.Parse(writes[0].c_str());
        // RootElement is null when the payload does not parse; the check below then fails and
        // prints the payload, and no null pointer is followed.
        const TiXmlElement* ethernet = doc.RootElement() ? doc.RootElement()->FirstChildElement("ethernet") : nullptr;
        ASSERT_NE(ethernet, nullptr) << writes[0];
        ASSERT_NE(ethernet->FirstChildElement("dhcp"), nullptr) << writes[0];
        ASSERT_NE(ethernet->FirstChildElement("snmp"), nullptr) << writes[0];
        // The meaning is kept, not the spelling: "YES" and "Enabled" both go back as "enabled".
        EXPECT_STREQ(ethernet->FirstChildElement("dhcp")->GetText(), c.sent);
        EXPECT_STREQ(ethernet->FirstChildElement("snmp")->GetText(), "disabled");
        // A member the user did not edit must travel back unchanged with the group.
        EXPECT_STREQ(ethernet->FirstChildElement("ip_address")->GetText(), "10.1.2.3");
    }
}

// The feeder mode is the user's choice whole: it needs no read. The
// k-resin writer holds nothing read, so the gate always refuses it.
TEST(ConfigWrite, FeederModeNeedsNoReadAndTheKResinWriterNeverSends)
{
    StandIn printer(Script({}));
    ASSERT_TRUE(printer.Started());
    std::unique_ptr<SKCProtocol> p = printer.Connect();
    // The result is 0 and no frame goes out; the unsent flag names imaging as the reason.
    EXPECT_EQ(p->SendKIntensityValueToPrinter(0, 7), 0);
    EXPECT_EQ(p->UnsentSections(), SKCONFIG_IMAGING);
    EXPECT_TRUE(p->SetFeederMode(FEED_MODE_AUTO));
    // The flags describe the latest write only: the imaging flag left by the refused call is gone
    // after a successful one.
    EXPECT_EQ(p->UnsentSections(), 0);
    p.reset();
    EXPECT_TRUE(printer.WaitClosed(1));
    const std::vector<PrinterPeer::Frame> frames = printer.AllFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(ReadDoc(frames[0].payload).children, std::vector<std::string>{"feeder_mode"});
}

// ---- print actions ---------------------------------------------------------

TEST(Actions, StartHandsBackTheAnswerHeader)
{
    // The answer carries a printer error on purpose, to show that it does not turn the result
    // false.
    StandIn printer(Script({Rule(0xA0, -1, "\"action_id\":4242,\"flags\":128,\"printer_error\":6")}));
    ASSERT_TRUE(printer.Started());
    std::unique_ptr<SKCProtocol> p = printer.Connect();
    _SKCResponseHdr hdr = {};
    // True means that an answer arrived; its codes are left for the caller to read from the
    // header. The 5 becomes the third number of the frame and 1000 its payload.
    EXPECT_TRUE(p->StartAction(&hdr, 5, 1000));
    EXPECT_EQ(+hdr.actionId, 4242u);
    EXPECT_TRUE(hdr.HostAuthActive());
    EXPECT_EQ(+hdr.PrinterError, 6);
    std::vector<PrinterPeer::Frame> frames = printer.Frames(1);
    ASSERT_EQ(ShapesOf(frames), (std::vector<Shape>{{0xA0, 0, 5, 4}}));
    // 1000 is 0x03E8, low byte first e8 03 00 00. The length is given because the bytes contain
    // zeros.
    EXPECT_EQ(frames[0].payload, std::string("\xe8\x03\x00\x00", 4)) << "the announced length";
}

TEST(Actions, DataGoesInFramesOfAtMost65500BytesWithoutAnswers)
{
    StandIn printer(Script({Rule(0xA2, -1, "\"error\":3")}));
    ASSERT_TRUE(printer.Started());
    std::unique_ptr<SKCProtocol> p = printer.Connect();
    // One byte more than a frame holds, the smallest size that needs a second frame: 65500 + 1.
    std::vector<unsigned char> data(65501);
    // A changing pattern, so that lost, repeated or swapped bytes show up when the two payloads
    // are joined and compared.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 7);
    _SKCResponseHdr hdr = {};
    // Returns without waiting for an answer, which is why the header is checked only after
    // EndAction.
    EXPECT_TRUE(p->PxWriteData(&hdr, data.data(), data.size()));
    // The end action's answer is the first one on the link.
    EXPECT_TRUE(p->EndAction(&hdr));
    // Comes from the rule for 0xA2. EndAction returned true all the same, since an answer did
    // arrive.
    EXPECT_EQ(+hdr.ErrorCode, 3);

    std::vector<PrinterPeer::Frame> frames = printer.Frames(3);
    ASSERT_EQ(ShapesOf(frames), (std::vector<Shape>{{0xA1, 0, 0, 65500}, {0xA1, 0, 0, 1}, {0xA2, 0, 0, 0}}));
    EXPECT_EQ(frames[0].payload + frames[1].payload, std::string(data.begin(), data.end()));
}

TEST(Actions, CancelIsSentOnceWithTheActionId)
{
    StandIn printer(Script({}));
    ASSERT_TRUE(printer.Started());
    std::unique_ptr<SKCProtocol> p = printer.Connect();
    EXPECT_TRUE(p->PxCancelJob(4242));
    // The action id travels in the third number of the frame and there is no payload, unlike the
    // job status request, which sends it as four payload bytes.
    EXPECT_EQ(ShapesOf(printer.Frames(1)), (std::vector<Shape>{{0xA3, 1, 4242, 0}}));
}

TEST(Actions, ClearErrorTakesTheAnswer)
{
    StandIn printer(Script({Rule(0xB9, -1, "\"error\":12")}));
    ASSERT_TRUE(printer.Started());
    std::unique_ptr<SKCProtocol> p = printer.Connect();
    _SKCResponseHdr hdr = {};
    // True although the answer holds error 12: the result tells that the printer answered, the
    // header tells what it said.
    EXPECT_TRUE(p->PxClearPrinterError(&hdr));
    EXPECT_EQ(+hdr.ErrorCode, 12);
    EXPECT_EQ(ShapesOf(printer.Frames(1)), (std::vector<Shape>{{0xB9, 0, 0, 0}}));
}

// ---- firmware upgrade --------------------------------------------------------

struct UpgradeCase {
    const char* name;
    // Answers for single steps; a step without a rule gets the default answer, which counts as
    // accepted.
    std::vector<std::string> rules;
    int expected;
    std::vector<int> commands; // frames the printer receives
};

void PrintTo(const UpgradeCase& c, std::ostream* os) { *os << c.name; }

class Upgrade : public ::testing::TestWithParam<UpgradeCase> {};

// The steps are start 0xA0, data 0xA1 and end 0xA2. A refused or unanswered start must keep the
// image from being sent; a failure at the end is reported after everything has gone out.
TEST_P(Upgrade, StopsAtTheFirstFailedStep)
{
    const UpgradeCase& c = GetParam();
    StandIn printer(Script(c.rules));
    ASSERT_TRUE(printer.Started());
    std::unique_ptr<SKCProtocol> p = printer.Connect();
    // 3000 bytes fit into one data frame, so a full run gives exactly three frames. The size is
    // 0x0BB8, announced as b8 0b 00 00.
    std::vector<unsigned char> image(3000, 0xEE);
    EXPECT_EQ(p->UpgradeFirmware(image.data(), static_cast<int>(image.size()), 9), c.expected);

    // Every frame the link sent, a frame sent after a failed step too: all
    // are recorded once the stand-in has seen the link close.
    p.reset();
    EXPECT_TRUE(printer.WaitClosed(1));
    std::vector<PrinterPeer::Frame> frames = printer.AllFrames();
    std::vector<int> commands;
    for (const PrinterPeer::Frame& f : frames)
        commands.push_back(f.command);
    // Compares the whole sequence, so an extra frame after a failed step fails the case as surely
    // as a missing one.
    EXPECT_EQ(commands, c.commands);
    // Fatal, as the checks below index the first frame, which even a refused start has sent.
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(ShapesOf(frames)[0], (Shape{0xA0, 0, 9, 4}));
    EXPECT_EQ(frames[0].payload, std::string("\xb8\x0b\x00\x00", 4)) << "announces the image size";
    // When the start is refused there is no second frame, and the image check is skipped.
    if (frames.size() >= 2) {
        EXPECT_EQ(frames[1].payload, std::string(image.begin(), image.end()));
    }
}

// The start and the end do not judge codes alike: error 3018 at the start stops the upgrade, while
// error 7 there is passed over and the result is 1. A closed link gives -1 at either step.
INSTANTIATE_TEST_SUITE_P(Steps, Upgrade, ::testing::Values(
    UpgradeCase{"AllStepsAccepted", {}, 1, {0xA0, 0xA1, 0xA2}},
    UpgradeCase{"StartRefused", {Rule(0xA0, -1, "\"error\":3018")}, -1, {0xA0}},
    UpgradeCase{"StartRefusedByPrinterError", {Rule(0xA0, -1, "\"printer_error\":13001,\"error\":1")}, -1, {0xA0}},
    UpgradeCase{"StartUnanswered", {Rule(0xA0, -1, "\"close\":true")}, -1, {0xA0}},
    UpgradeCase{"StartCodeThatOnlyCountsAtTheEnd", {Rule(0xA0, -1, "\"error\":7")}, 1, {0xA0, 0xA1, 0xA2}},
    UpgradeCase{"EndRefused", {Rule(0xA2, -1, "\"error\":3012")}, -1, {0xA0, 0xA1, 0xA2}},
    UpgradeCase{"EndUnanswered", {Rule(0xA2, -1, "\"close\":true")}, -1, {0xA0, 0xA1, 0xA2}}),
    [](const ::testing::TestParamInfo<UpgradeCase>& i) { return std::string(i.param.name); });

} // namespace
