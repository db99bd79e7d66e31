// What each answer held of the values the settings program shows or acts on:
// the capabilities' print type and encoder, the general status's state, the
// identity's shown fields, and the configuration's counter, addresses and
// smart-card encoders. A value the answer did not hold is not marked, so it
// is never taken for the printer's zero.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SKDCapsParser.h"
#include "SKDConfigParser.h"
#include "SKDPrinterIDParser.h"
#include "SKDStatusParser.h"
#include "status_answers.h"

using namespace Serak;
using status_answers::ParseWide;
using status_answers::Wide;

namespace {

// Wraps the children in a capabilities element, parses it and returns the whole given word. The
// struct starts as 0xA5 bytes, so given enters the parser as 0xA5A5A5A5. A case that expects 0 or
// a single bit passes only if the parser resets the word rather than adding bits to what it finds.
uint32_t CapsMarks(const std::string& children)
{
    _Capabilities caps;
    std::memset(&caps, 0xA5, sizeof caps);
    // After the fill only these counts go back to zero. The other fields, given among them, reach
    // the parser as 0xA5 bytes.
    caps.num_host_ports = caps.num_device_ports = caps.num_sw_interfaces = caps.num_ocp_languages = 0;
    caps.num_graphic_formats = caps.num_fonts = caps.num_templates = caps.num_graphics = caps.num_barcodes = 0;
    std::wstring wide = Wide("<capabilities>" + children + "</capabilities>");
    // The pushed null counts in size(), so the call below passes size() - 1, the length of the
    // text alone.
    wide.push_back(L'\0');
    SKDCapsParser parser;
    EXPECT_TRUE(parser.GetCapabilities(wide[0], static_cast<int>(wide.size() - 1), caps)) << children;
    return caps.given;
}

// Leaves the parse result unchecked, unlike the other three helpers, because some cases hold
// nothing the parser can read. Those cases still expect 0, so the parser must clear given even
// when it reports failure; otherwise the 0xA5A5A5A5 from the fill would come back.
uint32_t StatusMarks(const std::string& children)
{
    SKGeneralStatus status;
    std::memset(&status, 0xA5, sizeof status);
    // An answer with no field read parses false; the marks say the same.
    ParseWide(&SKDStatusParser::ParseStatus, "<get_general_status>" + children + "</get_general_status>", status);
    return status.given;
}

// Works on narrow text and passes its length without the terminating null. A true result is
// required even where no mark is expected: a serial of "none" must parse and still give 0.
uint32_t IdentityMarks(const std::string& children)
{
    SKPrinterInfo info;
    std::memset(&info, 0xA5, sizeof info);
    const std::string answer = "<printer_id>" + children + "</printer_id>";
    SKDPrinterIDParser parser;
    EXPECT_TRUE(parser.ParsePrinterInfo(answer.c_str(), static_cast<int>(answer.size()), info)) << children;
    return info.given;
}

// The configuration keeps its marks in shown, not given. As in the other helpers the word starts
// as garbage, so a configuration with none of the marked values must come back with an explicit 0.
uint32_t ConfigMarks(const std::string& children)
{
    _SKConfiguration config;
    std::memset(&config, 0xA5, sizeof config);
    const std::string answer = "<configuration>" + children + "</configuration>";
    SKDConfigParser parser;
    EXPECT_TRUE(parser.GetConfiguration(answer.c_str(), static_cast<int>(answer.size()), config)) << children;
    return config.shown;
}

// One answer and the marks it must leave. The marks pointer selects the helper, and so the parser,
// which lets one suite cover all four kinds of answer. The name becomes part of the test's name,
// so it must be unique in the table and hold only letters, digits or underscores, as GoogleTest
// requires.
struct MarkCase {
    const char* name;
    uint32_t (*marks)(const std::string&);
    std::string children;
    uint32_t expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MarkCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }

class ShownValues : public testing::TestWithParam<MarkCase> {};

// Compares the whole word, so a mark too many fails just as a missing one does.
TEST_P(ShownValues, MarkOnlyWhatTheAnswerHeld)
{
    EXPECT_EQ(GetParam().marks(GetParam().children), GetParam().expected);
}

// The wireless address is all zeros on purpose: kAllIds expects its mark too, since a zero that
// the answer held counts as given.
const std::string kIds = "<printer_model>RK710</printer_model><printer_serial>123456</printer_serial>"
                         "<firmware_version>D3.17</firmware_version>"
                         "<physical_address>00:11:22:33:44:55</physical_address>"
                         "<wireless_physical_address>00:00:00:00:00:00</wireless_physical_address>";
const uint32_t kAllIds = PRINTERID_GIVEN_MODEL | PRINTERID_GIVEN_SERIAL | PRINTERID_GIVEN_FIRMWARE |
                         PRINTERID_GIVEN_PHYSICAL_ADDRESS | PRINTERID_GIVEN_WIRELESS_ADDRESS;
// Expected for ConfigWhole, whose card count is 0 and whose wireless address is 0.0.0.0. Both must
// be marked, because the marks tell of presence and not of a nonzero value.
const uint32_t kAllShown = SKCONFIG_SHOWN_CARD_COUNT | SKCONFIG_SHOWN_WIRED_ADDRESS |
                           SKCONFIG_SHOWN_WIRELESS_ADDRESS | SKCONFIG_SHOWN_CONTACT_ENCODER |
                           SKCONFIG_SHOWN_CONTACTLESS_ENCODER | SKCONFIG_SHOWN_RIBBON;

// Some pairs of cases fix rules that are easy to break. An empty encoder word marks nothing, but
// an empty ribbon description still marks the ribbon. A description under film does not count for
// the ribbon. With repeated contactless encoders, "MIFARE" then "None" is marked, while "mifare"
// then "nfc" is not, so one known word does not make up for a later unknown one. Text that is no
// number or no address, such as "many" or "dhcp", leaves its mark off.
INSTANTIATE_TEST_SUITE_P(
    Answers, ShownValues,
    testing::Values(
        MarkCase{"CapsBoth", CapsMarks, "<print_type>1_side</print_type><mag_encoder>none</mag_encoder>",
                 SKCAPS_GIVEN_PRINT_TYPE | SKCAPS_GIVEN_MAG_ENCODER},
        MarkCase{"CapsWithoutEncoder", CapsMarks, "<print_type>2_side</print_type>", SKCAPS_GIVEN_PRINT_TYPE},
        MarkCase{"CapsEmptyEncoder", CapsMarks, "<print_type>2_side</print_type><mag_encoder/>",
                 SKCAPS_GIVEN_PRINT_TYPE},
        MarkCase{"CapsNone", CapsMarks, "<laminator>present</laminator>", 0},
        // Words in any letter case; a word the table lacks tells nothing.
        MarkCase{"CapsWordsInCapitals", CapsMarks, "<print_type>2_SIDE</print_type><mag_encoder>ISO</mag_encoder>",
                 SKCAPS_GIVEN_PRINT_TYPE | SKCAPS_GIVEN_MAG_ENCODER},
        MarkCase{"CapsUnknownWords", CapsMarks, "<print_type>3_side</print_type><mag_encoder>magnetic</mag_encoder>", 0},
        MarkCase{"StatusStateInCapitals", StatusMarks, "<printer_state>Idle</printer_state>", SKSTATUS_GIVEN_STATE},
        MarkCase{"StatusUnknownState", StatusMarks, "<printer_state>something_new</printer_state>", 0},
        MarkCase{"StatusState", StatusMarks, "<printer_state>idle</printer_state><warning>0</warning>",
                 SKSTATUS_GIVEN_STATE},
        MarkCase{"StatusWithoutState", StatusMarks, "<error>0</error><warning>0</warning>", 0},
        MarkCase{"StatusEmptyState", StatusMarks, "<printer_state></printer_state>", 0},
        MarkCase{"IdentityWhole", IdentityMarks, kIds, kAllIds},
        MarkCase{"IdentitySerialNotANumber", IdentityMarks, "<printer_serial>none</printer_serial>", 0},
        MarkCase{"IdentityModelOnly", IdentityMarks, "<vendor>x</vendor><printer_model>RK410</printer_model>",
                 PRINTERID_GIVEN_MODEL},
        MarkCase{"ConfigWhole", ConfigMarks,
                 "<ethernet><ip_address>192.168.1.20</ip_address></ethernet>"
                 "<wireless><ip_address>0.0.0.0</ip_address></wireless>"
                 "<usage_counters><num_cards_printed>0</num_cards_printed></usage_counters>"
                 "<internal_encoder><contact_encoding>no</contact_encoding>"
                 "<contactless_encoder>none</contactless_encoder></internal_encoder>"
                 "<media_info><ribbon><description>YMCKO</description></ribbon></media_info>",
                 kAllShown},
        MarkCase{"ConfigNoCounters", ConfigMarks, "<usage_counters><num_lines_printed>9</num_lines_printed></usage_counters>",
                 0},
        MarkCase{"ConfigCounterNotANumber", ConfigMarks,
                 "<usage_counters><num_cards_printed>many</num_cards_printed></usage_counters>", 0},
        MarkCase{"ConfigEthernetWithoutAddress", ConfigMarks,
                 "<ethernet><dhcp>enabled</dhcp></ethernet><wireless><ip_address>10.0.0.7</ip_address></wireless>",
                 SKCONFIG_SHOWN_WIRELESS_ADDRESS},
        MarkCase{"ConfigAddressNotAnAddress", ConfigMarks, "<ethernet><ip_address>dhcp</ip_address></ethernet>", 0},
        MarkCase{"ConfigNothingShown", ConfigMarks, "<feeder_mode>auto</feeder_mode>", 0},
        // An encoder that names no contactless kind says nothing of it.
        MarkCase{"ConfigEncoderWithoutEncoders", ConfigMarks, "<internal_encoder/>", 0},
        MarkCase{"ConfigContactOnly", ConfigMarks,
                 "<internal_encoder><comms_channel>usb</comms_channel><contact_encoding>no</contact_encoding>"
                 "</internal_encoder>",
                 SKCONFIG_SHOWN_CONTACT_ENCODER},
        MarkCase{"ConfigContactlessNone", ConfigMarks,
                 "<internal_encoder><contactless_encoder>none</contactless_encoder></internal_encoder>",
                 SKCONFIG_SHOWN_CONTACTLESS_ENCODER},
        MarkCase{"ConfigContactInCapitals", ConfigMarks,
                 "<internal_encoder><contact_encoding>Yes</contact_encoding>"
                 "<contactless_encoder>MIFARE</contactless_encoder><contactless_encoder>None</contactless_encoder>"
                 "</internal_encoder>",
                 SKCONFIG_SHOWN_CONTACT_ENCODER | SKCONFIG_SHOWN_CONTACTLESS_ENCODER},
        MarkCase{"ConfigUnknownEncoderWords", ConfigMarks,
                 "<internal_encoder><contact_encoding>maybe</contact_encoding>"
                 "<contactless_encoder>mifare</contactless_encoder><contactless_encoder>nfc</contactless_encoder>"
                 "</internal_encoder>",
                 0},
        MarkCase{"ConfigEmptyEncoderWord", ConfigMarks,
                 "<internal_encoder><contact_encoding/><contactless_encoder/></internal_encoder>", 0},
        MarkCase{"ConfigEmptyRibbonDescription", ConfigMarks,
                 "<media_info><ribbon><description/></ribbon></media_info>", SKCONFIG_SHOWN_RIBBON},
        MarkCase{"ConfigRibbonWithoutDescription", ConfigMarks,
                 "<media_info><ribbon><type>5</type></ribbon><film><description>Clear</description></film></media_info>",
                 0},
        MarkCase{"ConfigMediaWithoutRibbon", ConfigMarks, "<media_info/>", 0}),
    [](const testing::TestParamInfo<MarkCase>& info) { return std::string(info.param.name); });

// Marks describe the last answer only: a second answer without the values
// clears them.
TEST(ShownValuesAgain, ASecondAnswerWithoutTheValuesClearsTheirMarks)
{
    // One parser and one struct serve both answers, so marks left over in either of them would
    // show in the second check.
    SKDPrinterIDParser idParser;
    SKPrinterInfo info{};
    const std::string whole = "<printer_id>" + kIds + "</printer_id>";
    // The length passed is 0 although the text is not empty, and the parse must still succeed. The
    // helper above passes the real size, so both ways of calling are covered.
    ASSERT_TRUE(idParser.ParsePrinterInfo(whole.c_str(), 0, info));
    // Proves that the marks were set at first; without it the check for 0 below could pass on a
    // word that was never written.
    ASSERT_EQ(info.given, kAllIds);
    // The vendor alone is enough for a successful parse but has no mark, so success and a given of
    // 0 go together here.
    ASSERT_TRUE(idParser.ParsePrinterInfo("<printer_id><vendor>x</vendor></printer_id>", 0, info));
    EXPECT_EQ(info.given, 0u);

    _Capabilities caps{};
    // The two answers hold different values. After the second, given must equal the print type
    // mark exactly, which shows at once that the encoder's mark went and that the new one was set.
    std::wstring first = Wide("<capabilities><mag_encoder>iso</mag_encoder></capabilities>");
    std::wstring second = Wide("<capabilities><print_type>1_side</print_type></capabilities>");
    first.push_back(L'\0');
    second.push_back(L'\0');
    SKDCapsParser capsParser;
    ASSERT_TRUE(capsParser.GetCapabilities(first[0], static_cast<int>(first.size() - 1), caps));
    ASSERT_EQ(caps.given, SKCAPS_GIVEN_MAG_ENCODER);
    ASSERT_TRUE(capsParser.GetCapabilities(second[0], static_cast<int>(second.size() - 1), caps));
    EXPECT_EQ(caps.given, SKCAPS_GIVEN_PRINT_TYPE);

    // The second answer holds a warning and no state. It must parse as true, since a field was
    // read, and yet drop the state's mark.
    SKGeneralStatus status{};
    ASSERT_TRUE(ParseWide(&SKDStatusParser::ParseStatus,
                          std::string("<get_general_status><printer_state>idle</printer_state></get_general_status>"),
                          status));
    ASSERT_TRUE(ParseWide(&SKDStatusParser::ParseStatus,
                          std::string("<get_general_status><warning>0</warning></get_general_status>"), status));
    EXPECT_EQ(status.given, 0u);
}

} // namespace
