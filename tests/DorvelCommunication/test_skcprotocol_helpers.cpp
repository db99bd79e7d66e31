// Construction of the command set's links and its text and code helpers.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <ostream>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DvUtil.h"
#include "ScriptedTransport.h"
#include "StandInPrinter.h"

using namespace Serak;

namespace {

::testing::Environment* const g_scratch = ::testing::AddGlobalTestEnvironment(new ScratchFolder);

// ---- serial numbers ------------------------------------------------------------

struct SerialCase {
    // Packed number, laid out as Packed() below builds it.
    unsigned int value;
    // Expected text: three prefix characters, two digits, two digits, then five digits.
    const char* text;
};

// Lets the test framework show the expected text for a case instead of its raw bytes. It is found
// through the argument's type, so it has to stay in the same namespace as SerialCase.
void PrintTo(const SerialCase& c, std::ostream* os) { *os << c.text; }

class SerialNumbers : public ::testing::TestWithParam<SerialCase> {};

TEST_P(SerialNumbers, AsText)
{
    EXPECT_EQ(SKCProtocol::SerialNumberToString(GetParam().value), GetParam().text);
}

// Puts four fields into 32 bits: 7 for prefix, 6 for a, 6 for b and 13 for n. Nothing is masked,
// so an argument above 127, 63, 63 or 8191 would spill into its neighbour or be lost at the top.
constexpr unsigned int Packed(unsigned prefix, unsigned a, unsigned b, unsigned n)
{
    return (prefix << 25) | (a << 19) | (b << 13) | n;
}

// Packed(1, 18, 5, 1234) reads as "06A", "18", "05", "01234", each number padded with zeros.
// Prefixes 13 and 127 both give "*{*", while the digits after it still come from the number; the
// all-ones value fills every field.
INSTANTIATE_TEST_SUITE_P(Values, SerialNumbers, ::testing::Values(
    SerialCase{0, "000000000000"},
    SerialCase{Packed(1, 18, 5, 1234), "06A180501234"},
    SerialCase{Packed(12, 63, 63, 8191), "C3J636308191"},
    SerialCase{Packed(10, 1, 2, 3), "Z9J010200003"},
    SerialCase{Packed(13, 0, 0, 0), "*{*000000000"},
    SerialCase{0xFFFFFFFFu, "*{*636308191"}));

// ---- firmware upgrade codes ----------------------------------------------------

struct FwCase {
    int code;
    int command;
    // Whether the code counts as a failure at this command.
    bool failure;
};

// The command is printed in decimal here, so 0xA0 shows as 160; the failure message of the test
// shows it in hex.
void PrintTo(const FwCase& c, std::ostream* os) { *os << c.code << "@" << c.command; }

class FwUpgradeErrors : public ::testing::TestWithParam<FwCase> {};

TEST_P(FwUpgradeErrors, ByActionStep)
{
    EXPECT_EQ(SKCProtocol::IsFwUpgradeError(GetParam().code, GetParam().command), GetParam().failure)
        << GetParam().code << " at 0x" << std::hex << GetParam().command;
}

// The same code can be a failure at one command and not at another: 3018 is one at 0xA0 but not at
// 0xA1, 0xA2 or 0xA8. At 0xA0 the codes 6009 and 6014 are failures while their outer neighbours
// 6008 and 6015 are not.
INSTANTIATE_TEST_SUITE_P(Table, FwUpgradeErrors, ::testing::Values(
    FwCase{3018, 0xA0, true}, FwCase{3022, 0xA0, true}, FwCase{3023, 0xA0, true}, FwCase{13001, 0xA0, true},
    FwCase{13002, 0xA0, true}, FwCase{13004, 0xA0, true}, FwCase{13008, 0xA0, true}, FwCase{16003, 0xA0, true},
    FwCase{6009, 0xA0, true}, FwCase{6014, 0xA0, true}, FwCase{6008, 0xA0, false}, FwCase{6015, 0xA0, false},
    FwCase{13003, 0xA0, false}, FwCase{7, 0xA0, false}, FwCase{0, 0xA0, false},
    FwCase{3013, 0xA1, true}, FwCase{3017, 0xA1, true}, FwCase{6011, 0xA1, true}, FwCase{3018, 0xA1, false},
    FwCase{7, 0xA2, true}, FwCase{3012, 0xA2, true}, FwCase{3013, 0xA2, true}, FwCase{3017, 0xA2, true},
    FwCase{3019, 0xA2, true}, FwCase{13003, 0xA2, true}, FwCase{6012, 0xA2, true}, FwCase{3018, 0xA2, false},
    FwCase{16003, 0xA2, false},
    FwCase{3018, 0xA8, false}, FwCase{6010, 0xA3, false}));

// ErrorCode counts only while PrinterError is zero: with 9 in ErrorCode the result is 9, and
// setting PrinterError to 6010 hides it.
TEST(ErrorCode, PrinterErrorWinsOverErrorCode)
{
    _SKCResponseHdr hdr = {};
    hdr.ErrorCode = 9;
    EXPECT_EQ(SKCProtocol::GetErrorCode(hdr), 9);
    hdr.PrinterError = 6010;
    EXPECT_EQ(SKCProtocol::GetErrorCode(hdr), 6010);
}

// ---- log text --------------------------------------------------------------------

struct KeyCase {
    const char* in;
    const char* out;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.in; }

class KeyOutOfLog : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyOutOfLog, Blanked)
{
    EXPECT_EQ(SKCProtocol::WithoutWirelessKey(GetParam().in), GetParam().out);
}

// Three stars replace a key of any length, so "a" and "abc" look the same in the log. Attributes
// of the opening tag stay, an empty element has nothing to blank, and a tag that merely begins
// with "key" is left alone. Without a closing tag, everything up to the end is blanked.
INSTANTIATE_TEST_SUITE_P(Texts, KeyOutOfLog, ::testing::Values(
    KeyCase{"<w><key>abc</key><ssid>n</ssid></w>", "<w><key>***</key><ssid>n</ssid></w>"},
    KeyCase{"<key>a</key><key>b</key>", "<key>***</key><key>***</key>"},
    KeyCase{"<key kind=\"x\">abc</key>", "<key kind=\"x\">***</key>"},
    KeyCase{"<key />", "<key />"},
    KeyCase{"<keyboard>us</keyboard>", "<keyboard>us</keyboard>"},
    KeyCase{"<key>cut off", "<key>***"},
    KeyCase{"no key here", "no key here"}));

// ---- construction ---------------------------------------------------------------

class Construction : public ::testing::Test {
protected:
    void SetUp() override { DvUtil::InstallDebugLog(); }

    // Both hooks are static and outlive the test. Several tests install lambdas that refer to
    // their own locals, so a hook left in place would reach dead variables in the next test.
    void TearDown() override
    {
        DeviceCommunication::SetTransportBuilder(nullptr);
        DeviceCommunication::SetDeviceURILookup(nullptr);
    }
};

TEST_F(Construction, QueueNameAloneUsesTheNetworkLink)
{
    StandIn printer(Script({Rule(0xA8, 8, FileAnswer("DorvelCommunication/counters.xml"))}));
    ASSERT_TRUE(printer.Started());
    SKCProtocol p("RK_queue");
    EXPECT_GE(p.GetDeviceStatus(), 1);
    EXPECT_FALSE(p.IsFilterLink());
    int count = 0;
    EXPECT_TRUE(p.PxGetCleaningCardCount(count));
    EXPECT_EQ(count, 900);
}

TEST_F(Construction, QueueWithoutAPrinterIsOffline)
{
    DeviceCommunication::SetDeviceURILookup([](const std::string&) { return std::string("ipp://host/q"); });
    SKCProtocol p("RK_queue", true);
    EXPECT_EQ(p.GetDeviceStatus(), 0);
}

// The builder hands over a scripted channel, and status, request and answer must all pass through
// it. State 7 differs from the plain 0 and 1, which shows that the status comes from the channel
// itself.
TEST_F(Construction, FilterTakesTheBackChannel)
{
    ScriptedTransport* channel = new ScriptedTransport;
    channel->state = 7;
    WireAnswer a;
    a.payload = "<?xml version=\"1.0\"?><get_count><total_cards_until_next_cleaning>12"
                "</total_cards_until_next_cleaning></get_count>";
    // The answer is queued before the link is built, so it is ready when the counters are asked
    // for.
    channel->Answer(a.Bytes());
    int built = 0;
    DeviceCommunication::SetTransportBuilder([&](const std::string& name, bool) {
        ++built;
        EXPECT_EQ(name, SKCProtocol::kFilterName);
        return DeviceCommunication::TransportChoice{channel, false};
    });
    DeviceCommunication::SetDeviceURILookup([](const std::string&) -> std::string {
        // A non-fatal failure is needed here: the fatal kind returns without a value, which a
        // lambda returning a string cannot do.
        ADD_FAILURE() << "the filter's link is not looked up in CUPS";
        return std::string();
    });

    SKCProtocol p(SKCProtocol::kFilterName);
    EXPECT_TRUE(p.IsFilterLink());
    EXPECT_EQ(built, 1);
    EXPECT_EQ(p.GetDeviceStatus(), 7);
    int count = 0;
    EXPECT_TRUE(p.PxGetCleaningCardCount(count));
    // The two literals join into one 16-byte request. The comparison covers everything written so
    // far, so an extra request would fail it too.
    EXPECT_EQ(count, 12);
    // One counters request, header only.
    EXPECT_EQ(ToHex(channel->written), "534b4331a808000000000100" "00000000");
    // Not a network link: the header is read on its own first.
    ASSERT_FALSE(channel->readSizes.empty());
    EXPECT_EQ(channel->readSizes[0], 32);

    // Reconnect reports 1 without calling the builder again, and the state is still that of the
    // first channel.
    EXPECT_EQ(p.Reconnect(), 1);
    EXPECT_EQ(built, 1) << "the filter keeps its link";
    EXPECT_EQ(p.GetDeviceStatus(), 7);
}

TEST_F(Construction, OtherQueuesPassTheirNameToTheTransportChoice)
{
    std::vector<std::pair<std::string, bool>> asked;
    DeviceCommunication::SetTransportBuilder([&](const std::string& name, bool tcp) {
        asked.emplace_back(name, tcp);
        // A null transport leaves the object usable but offline, with status 0.
        return DeviceCommunication::TransportChoice{nullptr, false};
    });
    SKCProtocol p("RK_queue", true);
    EXPECT_FALSE(p.IsFilterLink());
    EXPECT_EQ(p.GetDeviceStatus(), 0);
    // Stops here unless there was exactly one call, since the next lines index the list.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, "RK_queue");
    EXPECT_TRUE(asked[0].second);
}

// The filter link is recognised by its name, not by its transport: IsFilterLink is true although
// the lookup finds nothing and the status is 0.
TEST_F(Construction, FilterWithoutABuilderIsLookedUpLikeAnyQueue)
{
    std::vector<std::string> looked;
    DeviceCommunication::SetDeviceURILookup([&](const std::string& name) {
        looked.push_back(name);
        return std::string();
    });
    SKCProtocol p(SKCProtocol::kFilterName);
    EXPECT_TRUE(p.IsFilterLink());
    EXPECT_EQ(p.GetDeviceStatus(), 0);
    EXPECT_EQ(looked, std::vector<std::string>{SKCProtocol::kFilterName});
}

TEST_F(Construction, DeviceUriThatIsNotUsbHasNoLink)
{
    SKCProtocol p(DeviceCommunication::FromDeviceURI(), "socket://127.0.0.1:9100");
    EXPECT_EQ(p.GetDeviceStatus(), 0);
    EXPECT_FALSE(p.IsFilterLink());
    // A result of 1 does not mean that a printer is there: the status stays 0 afterwards.
    EXPECT_EQ(p.Reconnect(), 1);
    EXPECT_EQ(p.GetDeviceStatus(), 0);
    SKGeneralStatus st;
    memset(&st, 1, sizeof st);
    EXPECT_FALSE(p.PxGetGeneralStatus(st));
}

// The filter logs each job-status answer and the codes it chose from.
TEST_F(Construction, FilterLogsTheJobStatus)
{
    // mkdtemp writes the final name into this array, so it must be writable, and dir is copied
    // from it only after the call.
    char tmpl[] = "/tmp/dvcmdsetlog.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    const char* old = getenv("CUPS_CACHEDIR");
    // The text is copied because setenv may invalidate the pointer. Later, old serves only to tell
    // an unset variable from an empty one.
    const std::string saved = old ? old : "";
    // Set before the link is built, so that the log lands in the scratch folder.
    setenv("CUPS_CACHEDIR", dir.c_str(), 1);

    ScriptedTransport* channel = new ScriptedTransport;
    WireAnswer a;
    a.printerError = 6010;
    a.error = 4;
    a.payload = "<get_job_status><status_printing><error_code>3018</error_code></status_printing></get_job_status>";
    channel->Answer(a.Bytes());
    DeviceCommunication::SetTransportBuilder([channel](const std::string&, bool) {
        return DeviceCommunication::TransportChoice{channel, false};
    });
    {
        SKCProtocol p(SKCProtocol::kFilterName);
        SKJobStatus st;
        // PrinterError 6010 wins over ErrorCode 4 as the return value, while the 3018 inside the
        // payload goes to st.error_code.
        EXPECT_EQ(p.PxGetJobStatus(st, 31), 6010);
        EXPECT_EQ(st.error_code, 3018);
    }
    // The checks above are non-fatal, so the environment is restored even when one of them fails.
    if (old)
        setenv("CUPS_CACHEDIR", saved.c_str(), 1);
    else
        unsetenv("CUPS_CACHEDIR");

    const std::string path = dir + "/DvFilter.log";
    std::stringstream log;
    // The text is taken into memory before the file is deleted; rmdir then needs the folder to be
    // empty. If no log was written, the text stays empty and the comparison fails.
    log << std::ifstream(path).rdbuf();
    unlink(path.c_str());
    rmdir(dir.c_str());
    EXPECT_EQ(log.str(),
        "Action ID 31\n"
        "PxGetJobStatus " + a.payload + "\n"
        "PrinterError 6010\n"
        "ErrorCode 4\n"
        "error_code 3018\n");
}

} // namespace
