// Reading the printer's configuration answer into _SKConfiguration.
#include "Files.h"
#include <arpa/inet.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "SKDConfigParser.h"

using namespace Serak;

namespace {

// Prefixes the subfolder, so a test gives just a file name such as "full_answer.xml". The
// qualified call reaches the shared helper in dvtest; an unqualified one would find this function
// again.
std::string ReadFixture(const char* name)
{
    return dvtest::ReadFixture(std::string("messages/config/") + name);
}

// A record whose every byte is set, so both "cleared" and "untouched"
// show.
_SKConfiguration Scribbled()
{
    _SKConfiguration record;
    // memset also reaches padding bytes, which matters because several tests compare whole records
    // with memcmp. The byte is nonzero, so a field that was cleared (0) can be told from one that
    // was never touched (0xA5 in each byte).
    std::memset(&record, 0xA5, sizeof record);
    return record;
}

// Builds a fresh parser for each call, so nothing from an earlier document can reach the next
// test. Reuse of one parser has its own test, OneParserServesManyParsesAfterABadOne.
bool Parse(const std::string& text, _SKConfiguration& record)
{
    SKDConfigParser parser;
    return parser.GetConfiguration(text.c_str(), static_cast<int>(text.size()), record);
}

// Parses `body` inside a "configuration" root into a scribbled record.
_SKConfiguration ParseBody(const std::string& body)
{
    _SKConfiguration record = Scribbled();
    // EXPECT_TRUE is needed here because the ASSERT macros return without a value and so don't
    // compile in a function that returns a record. After a failure the caller still gets a record,
    // and its own checks then run on whatever it holds. The body is printed to identify the
    // failing input.
    EXPECT_TRUE(Parse("<configuration>" + body + "</configuration>", record)) << body;
    return record;
}

uint64_t Ip(const char* dotted)
{
    return static_cast<uint32_t>(inet_addr(dotted));
}

// The first argument's type picks between this overload and the float one below, so a caller may
// write plain integers for either. Failures are reported at the lines in here, not at the
// caller's, which is why each call passes a label in `what`.
void ExpectTriple(const _MinMaxVal& t, int min, int max, int val, const char* what)
{
    EXPECT_EQ(t.min, min) << what;
    EXPECT_EQ(t.max, max) << what;
    EXPECT_EQ(t.val, val) << what;
}

void ExpectTriple(const _MinMaxValFloat& t, float min, float max, float val, const char* what)
{
    // EXPECT_FLOAT_EQ allows a difference of a few units in the last place, so a decimal text
    // converted to float need not match the literal bit for bit.
    EXPECT_FLOAT_EQ(t.min, min) << what;
    EXPECT_FLOAT_EQ(t.max, max) << what;
    EXPECT_FLOAT_EQ(t.val, val) << what;
}

// Starts from a scribbled record, so a section the parser fails to read or clear shows up as 0xA5
// bytes and not as a plausible zero. The expected numbers mirror full_answer.xml; a change to that
// fixture has to be matched here and in TheFixtureAnswerGivesAllButTheMechanicalSection.
TEST(ConfigParser, ReadsEverySectionOfAFullAnswer)
{
    _SKConfiguration c = Scribbled();
    // Reading a ribbon description writes debug lines to stderr. They are captured to keep the
    // test output readable and then dropped, since RibbonDescription checks their wording.
    testing::internal::CaptureStderr();
    // Stops the test when parsing fails, because every later check would then report scribbled
    // bytes.
    ASSERT_TRUE(Parse(ReadFixture("full_answer.xml"), c));
    testing::internal::GetCapturedStderr();

    // The address is six raw bytes, not text. It starts with a zero byte, so a string comparison
    // would end at once; memcmp looks at all six. The 0xFF at the end covers the top of the byte
    // range.
    const unsigned char mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0xFF};
    EXPECT_EQ(0, std::memcmp(c.physical_address, mac, 6));

    EXPECT_EQ(c.ethernet.ip_address, Ip("192.168.1.20"));
    EXPECT_EQ(c.ethernet.subnet_mask, Ip("255.255.255.0"));
    EXPECT_EQ(c.ethernet.gateway, Ip("192.168.1.1"));
    EXPECT_EQ(c.ethernet.dhcp, 0);
    EXPECT_EQ(c.ethernet.snmp, 1);

    EXPECT_EQ(c.wireless.snmp, 1);
    EXPECT_EQ(c.wireless.dhcp, 1);
    // The wireless addresses differ from the ethernet ones above, so a value stored in the wrong
    // section is noticed.
    EXPECT_EQ(c.wireless.ip_address, Ip("10.0.0.7"));
    EXPECT_EQ(c.wireless.subnet_mask, Ip("255.0.0.0"));
    EXPECT_EQ(c.wireless.gateway, Ip("10.0.0.1"));
    EXPECT_EQ(c.wireless.radio, 1);
    EXPECT_EQ(c.wireless.security, WIRELESS_SECURITY_WPA2);
    EXPECT_EQ(c.wireless.crypto, WIRELESS_CRYPTO_CCMP);
    EXPECT_STREQ(c.wireless.ssid, "CardRoom");
    const unsigned char bssid[6] = {0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5};
    EXPECT_EQ(0, std::memcmp(c.wireless.bssid, bssid, 6));
    EXPECT_STREQ(c.wireless.key, "s3cret-pass");
    EXPECT_EQ(c.wireless.channel, 11);
    EXPECT_STREQ(c.wireless.country, "DE");

    ExpectTriple(c.usb_timeout.read, 100, 5000, 250, "read");
    ExpectTriple(c.usb_timeout.write, 100, 5000, 5000, "write clamps to max");
    EXPECT_EQ(c.ocp_language.type, 3);
    EXPECT_STREQ(c.ocp_language.name, "Deutsch");
    EXPECT_EQ(c.usb_speed, USB_SPEED_FULL);
    EXPECT_EQ(c.error_control, ERROR_CONTROL_MED);
    EXPECT_EQ(c.num_cards_printed, 1234);
    EXPECT_EQ(c.num_lines_printed, 987654);
    EXPECT_EQ(c.standby_timeout, 600);

    ExpectTriple(c.imaging_parameters.printhead_resistance, 1000, 4000, 2900, "resistance");
    ExpectTriple(c.imaging_parameters.mfg_power_adjustments.yellow, -50, 50, 7, "mfg yellow");
    ExpectTriple(c.imaging_parameters.mfg_power_adjustments.x_resin, -50, 50, -3, "mfg x-resin");
    // The fixture has no such element, so the triple keeps the zeros of the cleared record. The
    // same holds for Ma further down.
    ExpectTriple(c.imaging_parameters.mfg_power_adjustments.cyan, 0, 0, 0, "mfg cyan absent");
    const _PowerAdjustments& u = c.imaging_parameters.user_power_adjustments;
    // The order of this array must follow the fixture's values: yellow holds 1, magenta 2, and so
    // on to helper with 11. Swapping two entries, or two fields in the parser, makes the i + 1
    // check fail. x_resin is left out because its value is cut to a bound and is checked on its
    // own.
    const _MinMaxVal* user[] = {&u.yellow, &u.magenta, &u.cyan, &u.k_resin_front, &u.k_resin_back, &u.k_dye,
                                &u.overlay, &u.uv_front, &u.uv_back, &u.inhibit, &u.helper};
    for (int i = 0; i < 11; ++i)
        ExpectTriple(*user[i], -50, 50, i + 1, "user power");
    ExpectTriple(u.x_resin, -50, 50, -50, "x-resin clamps to min");

    EXPECT_EQ(c.tricolor_settings.red, 10);
    EXPECT_EQ(c.tricolor_settings.green, 20);
    EXPECT_EQ(c.tricolor_settings.blue, 30);
    // These fractions have exact binary forms. A parser that read the motor values as integers
    // would give 1 for S0 and fail.
    ExpectTriple(c.ribbon_motor_parameters.S0, 0, 2, 1.5f, "S0");
    ExpectTriple(c.ribbon_motor_parameters.K0, 0, 1, 0.25f, "K0");
    ExpectTriple(c.ribbon_motor_parameters.VtoI, 0, 10, 3.75f, "VtoI");
    ExpectTriple(c.ribbon_motor_parameters.Ma, 0, 0, 0, "Ma absent");
    ExpectTriple(c.ribbon_sensor_offset, -20, 20, -4, "sensor offset");
    EXPECT_EQ(c.bemf_potentiometer, 77);
    ExpectTriple(c.mech_adjustments.film_print_x_offset, -100, 100, 12, "film x");
    ExpectTriple(c.mech_adjustments.card_center_y_offset, -100, 100, -8, "center y");
    ExpectTriple(c.mech_adjustments.film_extra_transfer_takeup_move, 0, 30, 30, "takeup move");

    EXPECT_EQ(c.ribbon.type, 5);
    EXPECT_STREQ(c.ribbon.description, "YMCKO");
    // The parser does not fill ribbon_code. Zero here comes from clearing the record, since the
    // scribbled value would have been nonzero.
    EXPECT_EQ(c.ribbon.ribbon_code, 0);
    EXPECT_STREQ(c.ribbon.oem_country, "US");
    EXPECT_EQ(c.ribbon.initial_size, 500);
    EXPECT_EQ(c.ribbon.panels_remaining, 321);
    EXPECT_EQ(c.film.type, 9);
    EXPECT_STREQ(c.film.description, "Clear Film");
    EXPECT_EQ(c.film.panels_remaining, 999);

    const _LaminationIfo& lam = c.lamination;
    EXPECT_TRUE(lam.top_present);  // "laminate_common" counts as the top one
    EXPECT_TRUE(lam.bottom_present);
    ExpectTriple(lam.laminate_common.passthru_speed_adj, 0, 5, 4, "passthru");
    const _LaminateInstalled& bot = lam.bottom_laminate.laminate_installed;
    EXPECT_EQ(bot.type, 2);
    EXPECT_STREQ(bot.description, "Holo Patch");
    EXPECT_EQ(bot.width, 2);
    EXPECT_EQ(bot.registration, 1);
    EXPECT_STREQ(bot.oem_country, "JP");
    EXPECT_EQ(bot.initial_size, 250);
    EXPECT_EQ(bot.panels_remaining, 200);
    ExpectTriple(lam.bottom_laminate.laminate_control.x_adj_fine_offset, -5, 5, -2, "bot x");
    ExpectTriple(lam.bottom_laminate.laminate_control.temp_adjust, -5, 5, 3, "bot temp");
    // The top flag was raised by "laminate_common", not by a "top_laminate" element, so the top
    // laminate's own fields stay cleared. A set flag therefore does not promise a filled
    // top_laminate.
    EXPECT_STREQ(lam.top_laminate.laminate_installed.description, "");

    // Entry 0 is kept for the card described as "Custom 1" and entry 1 takes the other one; the
    // place in the document does not decide it, as ConfigCards shows. Almost every field checked
    // on both cards has a different value, so a mix-up of entries is visible.
    const _CustomCardInfo& custom = c.cards[0];
    EXPECT_EQ(custom.type, 1);
    EXPECT_STREQ(custom.halvo_part_number, "PN-1");
    EXPECT_STREQ(custom.description, "Custom 1");
    EXPECT_FLOAT_EQ(custom.thickness, 0.5f);
    EXPECT_EQ(custom.coercivity, 1);
    EXPECT_EQ(custom.mag_stripe, 0);
    EXPECT_EQ(custom.contact_encode, 1);
    EXPECT_EQ(custom.non_contact_encode, 0);
    ExpectTriple(custom.transfer_temps.top_single, 100, 200, 150, "card top single");
    // The value equals the lower bound, while output_double below equals the upper one. Together
    // they cover both ends of the range.
    ExpectTriple(custom.transfer_temps.bot_double, 100, 200, 100, "card bot double");
    ExpectTriple(custom.transfer_speeds.input_single, 0.5f, 2.5f, 1.25f, "card input");
    ExpectTriple(custom.transfer_speeds.output_double, 0.5f, 2.5f, 2.5f, "card output");
    EXPECT_EQ(custom.cal_table, 7);
    ExpectTriple(custom.laminator_adjustments.bot_temp_adjust, -9, 9, -5, "card bot temp");
    ExpectTriple(custom.laminator_adjustments.speed_adjust, 0, 1, 0.5f, "card speed");
    const _CustomCardInfo& other = c.cards[1];
    EXPECT_STREQ(other.description, "Standard PVC");
    EXPECT_FLOAT_EQ(other.thickness, 0.76f);
    EXPECT_EQ(other.coercivity, 2);
    EXPECT_EQ(other.mag_stripe, 1);
    EXPECT_EQ(other.contact_encode, 0);
    EXPECT_EQ(other.non_contact_encode, 1);
    EXPECT_EQ(other.cal_table, 4);

    EXPECT_EQ(c.transfer_settings.transfer_type, 2);
    ExpectTriple(c.transfer_settings.transfer_temps.top_single, 150, 190, 170, "image top single");
    ExpectTriple(c.transfer_settings.transfer_temps.bot_temp_tilt, -3, 3, 2, "tilt");
    ExpectTriple(c.transfer_settings.transfer_speeds.output_single, 1, 4, 2.5f, "image output");
    ExpectTriple(c.lcd_contrast, 0, 15, 9, "lcd");
    EXPECT_EQ(c.internal_encoder.comms_channel, 2);
    EXPECT_TRUE(c.internal_encoder.contact_encoding);
    // The codes match the words tried in ContactlessSlots, where "mifare" gives 1 and "hf" gives
    // 4. Slots fill in document order.
    EXPECT_EQ(c.internal_encoder.contactless_encoder[0], 1);
    EXPECT_EQ(c.internal_encoder.contactless_encoder[1], 4);
    EXPECT_FALSE(c.internal_encoder.contact_station);
    // This setting is stored as text, not as a flag, so it is compared as a string.
    EXPECT_STREQ(c.cleaning.cleaning_deadline_is_soft, "enabled");
    ExpectTriple(c.cleaning.alcohol_card_cleaning, 500, 5000, 1000, "alcohol");
    ExpectTriple(c.cleaning.pre_warning, 0, 500, 50, "pre-warning");
    EXPECT_EQ(c.feeder_mode, FEED_MODE_ALREADY_IN_PRINTER);
}

// ---- roots and input that is not a configuration ---------------------------

struct RootCase {
    // Becomes part of the test's name through the generator lambda, so it must be unique in the
    // table and use letters, digits and underscores alone.
    const char* name;
    const char* text;
    // False means that GetConfiguration must return false and leave the record byte for byte as it
    // was.
    bool found;
    _eFeedMode feeder;  // read when found
};

// googletest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the type. Without it a failing case would be printed as raw bytes of the struct.
void PrintTo(const RootCase& c, std::ostream* os) { *os << c.name; }

class ConfigRoots : public testing::TestWithParam<RootCase> {};

TEST_P(ConfigRoots, FindsTheRootOrLeavesTheRecordAlone)
{
    const RootCase& c = GetParam();
    _SKConfiguration record = Scribbled();
    const _SKConfiguration before = record;
    // Checks the return value first; the branch below then follows the expected result, not the
    // actual one.
    EXPECT_EQ(Parse(c.text, record), c.found);
    if (c.found) {
        EXPECT_EQ(record.feeder_mode, c.feeder);
        // None of the accepted documents names standby_timeout, so zero here proves that the
        // record was cleared before it was filled.
        EXPECT_EQ(record.standby_timeout, 0);  // cleared
    } else {
        // The "truncated" and "mismatched_end" texts hold a readable feeder_mode before their
        // error. The record must still be untouched, so the parser may clear or fill it only once
        // the whole text has proved well formed and its root is known.
        EXPECT_EQ(0, std::memcmp(&record, &before, sizeof record));
    }
}

// With both roots present, "configuration" wins although it comes second, so the choice goes by
// name and not by position. Root names are case-sensitive and must stand at the top level.
// "declaration_first" has an empty root: its FEED_MODE_MANUAL is 0, simply the cleared value. In
// the rows marked false the feeder column is a filler that no check reads.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigRoots,
    testing::Values(
        RootCase{"configuration", "<configuration><feeder_mode>auto</feeder_mode></configuration>", true, FEED_MODE_AUTO},
        RootCase{"set_configuration", "<set_configuration><feeder_mode>manual</feeder_mode></set_configuration>", true,
                 FEED_MODE_MANUAL},
        RootCase{"both_roots_read_configuration",
                 "<set_configuration><feeder_mode>manual</feeder_mode></set_configuration>"
                 "<configuration><feeder_mode>auto</feeder_mode></configuration>",
                 true, FEED_MODE_AUTO},
        RootCase{"declaration_first", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<configuration/>", true,
                 FEED_MODE_MANUAL},
        RootCase{"other_root", "<capabilities><feeder_mode>auto</feeder_mode></capabilities>", false, FEED_MODE_MANUAL},
        RootCase{"root_name_case", "<Configuration><feeder_mode>auto</feeder_mode></Configuration>", false,
                 FEED_MODE_MANUAL},
        RootCase{"nested_root_only", "<answer><configuration/></answer>", false, FEED_MODE_MANUAL},
        RootCase{"empty_text", "", false, FEED_MODE_MANUAL},
        RootCase{"plain_words", "feeder_mode auto", false, FEED_MODE_MANUAL},
        RootCase{"truncated", "<configuration><feeder_mode>auto</feeder_mode>", false, FEED_MODE_MANUAL},
        RootCase{"mismatched_end", "<configuration><feeder_mode>auto</feeder></configuration>", false,
                 FEED_MODE_MANUAL}),
    [](const testing::TestParamInfo<RootCase>& info) { return info.param.name; });

TEST(ConfigParser, NullTextIsRefused)
{
    _SKConfiguration record = Scribbled();
    const _SKConfiguration before = record;
    SKDConfigParser parser;
    // A null text must be refused before anything is read from it or written to the record.
    EXPECT_FALSE(parser.GetConfiguration(nullptr, 0, record));
    EXPECT_EQ(0, std::memcmp(&record, &before, sizeof record));
}

TEST(ConfigParser, OneParserServesManyParsesAfterABadOne)
{
    // One parser is used for all three calls on purpose, to show that neither the failed document
    // nor the good one leaves anything behind in it.
    SKDConfigParser parser;
    _SKConfiguration record = Scribbled();
    const char* bad = "<configuration><standby_timeout>5";
    const char* good = "<configuration><standby_timeout>45</standby_timeout></configuration>";
    // The length is 0 although the text is not empty. The next call passes 0 as well and must
    // succeed, so the parser has to find the end of the text by its terminating zero and not by
    // this argument.
    EXPECT_FALSE(parser.GetConfiguration(bad, 0, record));
    EXPECT_TRUE(parser.GetConfiguration(good, 0, record));
    EXPECT_EQ(record.standby_timeout, 45);
    // An empty root is a valid configuration that gives nothing, so the record is cleared and the
    // 45 from the call before disappears.
    EXPECT_TRUE(parser.GetConfiguration("<configuration/>", 0, record));
    EXPECT_EQ(record.standby_timeout, 0);  // the earlier document is gone
}

TEST(ConfigParser, ADocumentWithOneSectionClearsEverythingElse)
{
    _SKConfiguration record = ParseBody("<feeder_mode>auto</feeder_mode>");
    _SKConfiguration expected;
    // memset, not an initializer, so that the padding is zero too. The comparison below covers the
    // whole record, which also requires the parser to clear every byte and not just the fields.
    std::memset(&expected, 0, sizeof expected);
    expected.feeder_mode = FEED_MODE_AUTO;
    // A recognised feeder word also raises its bit in `given`. Leaving this line out would make
    // the comparison fail even with the right mode.
    expected.given = SKCONFIG_GIVEN_FEEDER_MODE;
    EXPECT_EQ(0, std::memcmp(&record, &expected, sizeof record));
}

TEST(ConfigParser, UnknownChildrenAndWordsAreSkipped)
{
    // Unknown names are placed at the top level, inside "ethernet" and inside "usage_counters".
    // Known elements follow them each time but in the counters, where the unknown one comes last,
    // so skipping must not end the reading of its section.
    _SKConfiguration record = ParseBody(
        "<printer_mood>happy</printer_mood>"
        "<ethernet><mtu>1500</mtu><dhcp>enabled</dhcp></ethernet>"
        "<usage_counters><num_cards_printed>3</num_cards_printed><total>9</total></usage_counters>"
        "<standby_timeout>30</standby_timeout>");
    _SKConfiguration expected;
    std::memset(&expected, 0, sizeof expected);
    // `given` stays 0: an ethernet section with nothing but dhcp is not complete, so the value is
    // stored while the section is not marked as given.
    expected.ethernet.dhcp = 1;
    expected.num_cards_printed = 3;
    expected.standby_timeout = 30;
    // `shown` is a separate set of bits from `given`. The card count alone is enough for its bit,
    // with no line count beside it.
    expected.shown = SKCONFIG_SHOWN_CARD_COUNT;
    EXPECT_EQ(0, std::memcmp(&record, &expected, sizeof record));
}

TEST(ConfigParser, ALaterChildOverwritesAnEarlierOne)
{
    // The two ethernet sections each hold one switch. Reading the second must not clear the struct
    // first, or dhcp would fall back to 0. Cards behave differently: see
    // ACardIsReadWholeIntoItsEntry.
    _SKConfiguration record = ParseBody(
        "<standby_timeout>10</standby_timeout><ethernet><dhcp>enabled</dhcp></ethernet>"
        "<standby_timeout>20</standby_timeout><ethernet><snmp>yes</snmp></ethernet>");
    EXPECT_EQ(record.standby_timeout, 20);
    EXPECT_EQ(record.ethernet.dhcp, 1);  // not named again, kept
    EXPECT_EQ(record.ethernet.snmp, 1);
}

// ---- words mapped to codes ---------------------------------------------

struct WordCase {
    // Goes inside the "configuration" root, so a row can hold several elements to show what a
    // second one does to the value of the first.
    std::string body;
    // Picks the field to check. Returning long lets a single test body compare enums, flags, small
    // numbers and addresses.
    std::function<long(const _SKConfiguration&)> field;
    long expected;
};

// The body stands in for a name here. This table has no name generator, so its tests are numbered
// by row, and the printed body is what identifies a failing one.
void PrintTo(const WordCase& c, std::ostream* os) { *os << c.body; }

class ConfigWords : public testing::TestWithParam<WordCase> {};

TEST_P(ConfigWords, MapsTheWord)
{
    const WordCase& c = GetParam();
    _SKConfiguration record = ParseBody(c.body);
    EXPECT_EQ(c.field(record), c.expected) << c.body;
}

// An empty element gives 2, the same code as "high", and not the 0 of a cleared record.
long ErrorCtl(const _SKConfiguration& r) { return r.error_control; }
// An unknown word gives 1, the code of "hopper", whereas an empty element leaves the earlier
// value: "auto" followed by an empty feeder_mode stays 3. ConfigGiven shows that neither an
// unknown word nor an empty element on its own marks the mode as given.
long Feeder(const _SKConfiguration& r) { return r.feeder_mode; }
// An unknown word keeps what was there: "full" then "super" stays 1, while "full" then "high" goes
// back to 0.
long UsbSpeed(const _SKConfiguration& r) { return r.usb_speed; }
// Letter case is ignored and both orders of the combined WPA word give 5. An unknown word changes
// nothing, so "sealed" after "wpa2" stays 4, but "Wpa3" alone leaves the cleared 0, which is also
// the code of "open".
long Security(const _SKConfiguration& r) { return r.wireless.security; }
long Crypto(const _SKConfiguration& r) { return r.wireless.crypto; }
long TransferType(const _SKConfiguration& r) { return r.transfer_settings.transfer_type; }
long Comms(const _SKConfiguration& r) { return r.internal_encoder.comms_channel; }
// An unknown word does not reset the width or the registration: "mag" followed by "wide" is still
// 1.
long TopWidth(const _SKConfiguration& r) { return r.lamination.top_laminate.laminate_installed.width; }
long TopRegistration(const _SKConfiguration& r) { return r.lamination.top_laminate.laminate_installed.registration; }
// Reads entry 1 because the cards in these rows have no description, and a card that is not
// "Custom 1" goes there.
long Coercivity(const _SKConfiguration& r) { return r.cards[1].coercivity; }
// "enabled" and "yes" in any letter case give 1. Both "Disabled" and the unknown "on" give 0, so
// the value can't tell them apart; the `given` bit does.
long Dhcp(const _SKConfiguration& r) { return r.ethernet.dhcp; }
// The stored address and the expected one pass through the same cast to long, so they compare
// equal whatever the width of long. A host name is not looked up: "printer.local" gives
// INADDR_NONE. An empty element keeps the address read before it.
long EthIp(const _SKConfiguration& r) { return static_cast<long>(r.ethernet.ip_address); }

// Wraps laminate fields in the three levels of elements they need, so the rows for width and
// registration show just the part that varies.
std::string Top(const char* installed)
{
    return std::string("<lamination><top_laminate><laminate_installed>") + installed +
           "</laminate_installed></top_laminate></lamination>";
}

// Expected codes are written as plain numbers, not as the enum names, so a renumbered enum fails
// here. Rows with one element test the mapping; rows with the element twice test whether an
// unknown or empty second one keeps the first value.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigWords,
    testing::Values(
        WordCase{"<error_control>none</error_control>", ErrorCtl, 0},
        WordCase{"<error_control>med</error_control>", ErrorCtl, 1},
        WordCase{"<error_control>high</error_control>", ErrorCtl, 2},
        WordCase{"<error_control>None</error_control>", ErrorCtl, 0},
        WordCase{"<error_control/>", ErrorCtl, 2},
        WordCase{"<feeder_mode>hopper</feeder_mode>", Feeder, 1},
        WordCase{"<feeder_mode>manual</feeder_mode>", Feeder, 0},
        WordCase{"<feeder_mode>alreadyinprinter</feeder_mode>", Feeder, 2},
        WordCase{"<feeder_mode>Auto</feeder_mode>", Feeder, 3},
        WordCase{"<feeder_mode>sideways</feeder_mode>", Feeder, 1},
        WordCase{"<feeder_mode>auto</feeder_mode><feeder_mode/>", Feeder, 3},
        WordCase{"<usb_speed>full</usb_speed>", UsbSpeed, 1},
        WordCase{"<usb_speed>full</usb_speed><usb_speed>high</usb_speed>", UsbSpeed, 0},
        WordCase{"<usb_speed>full</usb_speed><usb_speed>super</usb_speed>", UsbSpeed, 1},
        WordCase{"<usb_speed/>", UsbSpeed, 0},
        WordCase{"<usb_speed>Full</usb_speed>", UsbSpeed, 1},
        WordCase{"<wireless><security>open</security></wireless>", Security, 0},
        WordCase{"<wireless><security>WEP40</security></wireless>", Security, 1},
        WordCase{"<wireless><security>wep104</security></wireless>", Security, 2},
        WordCase{"<wireless><security>wpa</security></wireless>", Security, 3},
        WordCase{"<wireless><security>WPA2</security></wireless>", Security, 4},
        WordCase{"<wireless><security>wpa2_wpa</security></wireless>", Security, 5},
        WordCase{"<wireless><security>WPA_WPA2</security></wireless>", Security, 5},
        WordCase{"<wireless><security>wpa2</security><security>Open</security></wireless>", Security, 0},
        WordCase{"<wireless><security>wpa2</security><security>sealed</security></wireless>", Security, 4},
        WordCase{"<wireless><security>Wpa2</security></wireless>", Security, 4},
        WordCase{"<wireless><security>Wpa3</security></wireless>", Security, 0},
        WordCase{"<wireless><security>Wep104</security></wireless>", Security, 2},
        WordCase{"<wireless><crypto>rc4</crypto></wireless>", Crypto, 1},
        WordCase{"<wireless><crypto>TKIP</crypto></wireless>", Crypto, 2},
        WordCase{"<wireless><crypto>Tkip_Ccmp</crypto></wireless>", Crypto, 3},
        WordCase{"<wireless><crypto>CCMP_TKIP</crypto></wireless>", Crypto, 3},
        WordCase{"<wireless><crypto>ccmp</crypto><crypto>aes</crypto></wireless>", Crypto, 3},
        WordCase{"<transfer_settings><transfer_type>single</transfer_type></transfer_settings>", TransferType, 1},
        WordCase{"<transfer_settings><transfer_type>Dual</transfer_type></transfer_settings>", TransferType, 2},
        WordCase{"<internal_encoder><comms_channel>serial</comms_channel></internal_encoder>", Comms, 1},
        WordCase{"<internal_encoder><comms_channel>USB</comms_channel></internal_encoder>", Comms, 2},
        WordCase{Top("<width>mag</width>"), TopWidth, 1},
        WordCase{Top("<width>mag</width><width>wide</width>"), TopWidth, 1},
        WordCase{Top("<width>Signature</width>"), TopWidth, 2},
        WordCase{Top("<registration>contact</registration>"), TopRegistration, 2},
        WordCase{Top("<registration>contact</registration><registration>x</registration>"),
                 TopRegistration, 2},
        WordCase{Top("<registration>HOLOGRAM</registration>"), TopRegistration, 1},
        WordCase{"<cards><card><information><coercivity>high</coercivity></information></card></cards>",
                 Coercivity, 2},
        WordCase{"<cards><card><information><coercivity>HIGH</coercivity></information></card></cards>",
                 Coercivity, 2},
        WordCase{"<ethernet><dhcp>Enabled</dhcp></ethernet>", Dhcp, 1},
        WordCase{"<ethernet><dhcp>YES</dhcp></ethernet>", Dhcp, 1},
        WordCase{"<ethernet><dhcp>Disabled</dhcp></ethernet>", Dhcp, 0},
        WordCase{"<ethernet><dhcp>on</dhcp></ethernet>", Dhcp, 0},
        WordCase{"<ethernet><ip_address>printer.local</ip_address></ethernet>", EthIp,
                 static_cast<long>(static_cast<uint32_t>(INADDR_NONE))},
        WordCase{"<ethernet><ip_address>10.1.2.3</ip_address><ip_address/></ethernet>", EthIp,
                 static_cast<long>(Ip("10.1.2.3"))}));

// A known soft-deadline word is kept in the one spelling its readers
// compare; another word stays as the printer sent it.
TEST(ConfigParser, AKnownDeadlineWordIsKeptInLowerCase)
{
    // The rows cover a known word in mixed, upper and lower case and one unknown word. "Soft" must
    // keep its capital, so the parser may not simply lower the case of every text it gets.
    const struct {
        const char* sent;
        const char* kept;
    } cases[] = {{"Enabled", "enabled"}, {"DISABLED", "disabled"}, {"enabled", "enabled"}, {"Soft", "Soft"}};
    for (const auto& c : cases) {
        const _SKConfiguration record = ParseBody(std::string("<cleaning><cleaning_deadline_is_soft>") + c.sent +
                                                  "</cleaning_deadline_is_soft></cleaning>");
        EXPECT_STREQ(record.cleaning.cleaning_deadline_is_soft, c.kept) << c.sent;
    }
}

// ---- ribbon description ---------------------------------------------------

struct RibbonCase {
    const char* text;      // element text of "description"
    const char* expected;  // record's description
};

void PrintTo(const RibbonCase& c, std::ostream* os) { *os << c.text; }

class RibbonDescription : public testing::TestWithParam<RibbonCase> {};

TEST_P(RibbonDescription, FollowsTheMonoRule)
{
    const RibbonCase& c = GetParam();
    // Capturing has to start before the parse, as the debug lines are written while the
    // description is read.
    testing::internal::CaptureStderr();
    _SKConfiguration record = ParseBody(std::string("<media_info><ribbon><description>") + c.text +
                                        "</description></ribbon></media_info>");
    std::string log = testing::internal::GetCapturedStderr();
    // The text is first cut to 31 characters, then searched for "MONO", and if that is found the
    // first five characters are dropped, wherever the match was. "MONO Black" becomes "Black", but
    // "Black MONO" becomes " MONO". A bare "MONO" is shorter than five characters and ends up
    // empty.
    EXPECT_STREQ(record.ribbon.description, c.expected);
    // szRibbonName is shared by all parses in the process, so it has to be checked straight after
    // this one. It holds the text after the rule was applied, the same as the record.
    EXPECT_STREQ(szRibbonName, c.expected);
    // The whole log is compared, so an additional line or a changed space fails the test. The
    // second line has nothing after its trailing space in any of these cases.
    EXPECT_EQ(log, std::string("DEBUG:RIBBON NAME ") + c.expected + "\nDEBUG:RIBBON NAME2 \n");
}

// The last two rows fix the order of cutting and searching. With 27 digits in front, "MONO" ends
// at character 31, survives the cut and costs the text its first five characters. With 28 digits
// just "MON" is left after the cut, so nothing matches and the text stays at 31 characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, RibbonDescription,
    testing::Values(RibbonCase{"YMCKO", "YMCKO"},
                    RibbonCase{"MONO Black", "Black"},
                    RibbonCase{"Black MONO", " MONO"},
                    RibbonCase{"MONO", ""},
                    RibbonCase{"mono Black", "mono Black"},
                    RibbonCase{"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"},
                    RibbonCase{"012345678901234567890123456MONO-tail", "5678901234567890123456MONO"},
                    RibbonCase{"0123456789012345678901234567MONO", "0123456789012345678901234567MON"}));

TEST(ConfigParser, FilmUsesTheSameBufferAndRibbonCodeIsLeftAlone)
{
    testing::internal::CaptureStderr();
    _SKConfiguration record = ParseBody(
        "<media_info><ribbon><description>MONO Red</description></ribbon>"
        "<film><description>Clear Film</description></film></media_info>");
    testing::internal::GetCapturedStderr();
    // The film is read after the ribbon and overwrites the shared buffer. The ribbon's text must
    // therefore have been copied into the record by then, or it would read "Clear Film" too.
    EXPECT_STREQ(record.ribbon.description, "Red");
    EXPECT_STREQ(record.film.description, "Clear Film");
    EXPECT_STREQ(szRibbonName, "Clear Film");
    // Neither description sets a code, so both codes keep the zero of the cleared record.
    EXPECT_EQ(record.ribbon.ribbon_code, 0);
    EXPECT_EQ(record.film.ribbon_code, 0);
}

TEST(ConfigParser, ARibbonNameCannotStartALogLineOfItsOwn)
{
    testing::internal::CaptureStderr();
    // The character reference &#10; is turned into a real line feed by the XML reader, so the
    // break is part of the description and not of the document's layout.
    _SKConfiguration record = ParseBody(
        "<media_info><ribbon><description>YMCKO&#10;PPD: *X 1</description></ribbon></media_info>");
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(record.ribbon.description, "YMCKO\nPPD: *X 1");  // the record keeps the text
    // In the log the line feed becomes "?". Otherwise the rest of the printer's text would stand
    // at the start of a line and look like a message of its own, here one beginning with "PPD:".
    EXPECT_EQ(log, "DEBUG:RIBBON NAME YMCKO?PPD: *X 1\nDEBUG:RIBBON NAME2 \n");
}

// ---- cards, encoder, lamination ---------------------------------------------

struct CardsCase {
    const char* name;
    // A null pointer ends the list, so unused places must come last.
    const char* descriptions[3];  // up to three cards, in document order
    // An empty string means that no card landed in this entry and it stayed cleared.
    const char* entry0;
    const char* entry1;
};

void PrintTo(const CardsCase& c, std::ostream* os) { *os << c.name; }

class ConfigCards : public testing::TestWithParam<CardsCase> {};

TEST_P(ConfigCards, CustomOneGoesFirst)
{
    const CardsCase& c = GetParam();
    std::string body = "<cards>";
    int type = 1;
    for (const char* d : c.descriptions) {
        if (d == nullptr)
            break;
        // The running type number makes the cards differ in more than their description; the test
        // does not check it.
        body += "<card><information><type>" + std::to_string(type++) + "</type><description>" + d +
                "</description></information></card>";
    }
    // An unknown child after the cards must be skipped without disturbing the entries already
    // filled.
    body += "<note/></cards>";
    _SKConfiguration record = ParseBody(body);
    EXPECT_STREQ(record.cards[0].description, c.entry0);
    EXPECT_STREQ(record.cards[1].description, c.entry1);
}

// "Custom 1" goes to entry 0 from either position. Other cards all go to entry 1, where the last
// one wins: in "three", "A" is replaced by "custom 1", which counts as an ordinary card because
// the match is case-sensitive. Without a custom card, entry 0 stays empty and is not used for
// overflow.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigCards,
    testing::Values(CardsCase{"custom_first", {"Custom 1", "PVC", nullptr}, "Custom 1", "PVC"},
                    CardsCase{"custom_last", {"PVC", "Custom 1", nullptr}, "Custom 1", "PVC"},
                    CardsCase{"later_other_wins", {"PVC", "Composite", nullptr}, "", "Composite"},
                    CardsCase{"case_matters", {"custom 1", nullptr, nullptr}, "", "custom 1"},
                    CardsCase{"three", {"Custom 1", "A", "custom 1"}, "Custom 1", "custom 1"}),
    [](const testing::TestParamInfo<CardsCase>& info) { return info.param.name; });

TEST(ConfigParser, ACardIsReadWholeIntoItsEntry)
{
    // The second card replaces entry 1 entirely: nothing of the first stays.
    _SKConfiguration record = ParseBody(
        "<cards><card><information><description>A</description><mag_stripe>yes</mag_stripe></information>"
        "<cal_table>9</cal_table></card>"
        "<card><information><description>B</description></information></card></cards>");
    EXPECT_STREQ(record.cards[1].description, "B");
    // The first card set this to 9 and the second has no such element. Zero shows that the entry
    // is replaced as a unit, unlike a repeated ethernet section, whose fields are merged.
    EXPECT_EQ(record.cards[1].cal_table, 0);
    EXPECT_EQ(record.cards[1].mag_stripe, 0);
}

struct EncoderCase {
    // Words in document order. Null places are left out of the document and not sent as empty
    // elements.
    const char* words[3];
    int slot0;
    int slot1;
};

// Streaming a null character pointer is undefined behaviour, so an unused place is printed as "-".
void PrintTo(const EncoderCase& c, std::ostream* os)
{
    for (const char* w : c.words)
        *os << (w ? w : "-") << ' ';
}

class ContactlessSlots : public testing::TestWithParam<EncoderCase> {};

TEST_P(ContactlessSlots, FillTheFirstSlotUntilItHoldsAKind)
{
    const EncoderCase& c = GetParam();
    std::string body = "<internal_encoder>";
    for (const char* w : c.words)
        if (w != nullptr)
            body += std::string("<contactless_encoder>") + w + "</contactless_encoder>";
    body += "</internal_encoder>";
    _SKConfiguration record = ParseBody(body);
    // A word goes to slot 0 as long as that slot is 0, and to slot 1 afterwards. "foo" has no code
    // and leaves slot 0 empty, so the following "uhf" still takes it and gives 3, 0.
    EXPECT_EQ(record.internal_encoder.contactless_encoder[0], c.slot0);
    EXPECT_EQ(record.internal_encoder.contactless_encoder[1], c.slot1);
}

// In the first row "mifare" takes slot 0, and both other words go to slot 1, where "lf" as the
// last leaves 5. "bogus" after "uhf" leaves slot 1 at 0. The last row shows that letter case does
// not matter.
INSTANTIATE_TEST_SUITE_P(Cases, ContactlessSlots,
                         testing::Values(EncoderCase{{"mifare", "felica", "lf"}, 1, 5},
                                         EncoderCase{{"foo", "uhf", nullptr}, 3, 0},
                                         EncoderCase{{"hf", nullptr, nullptr}, 4, 0},
                                         EncoderCase{{"uhf", "bogus", nullptr}, 3, 0},
                                         EncoderCase{{"Mifare", "HF", nullptr}, 1, 4}));

struct LaminationCase {
    const char* body;
    // Expected to be true for "laminate_common" as well as for "top_laminate".
    bool top;
    bool bottom;
};

void PrintTo(const LaminationCase& c, std::ostream* os) { *os << c.body; }

class LaminationPresence : public testing::TestWithParam<LaminationCase> {};

TEST_P(LaminationPresence, SetsTheFlagsOfWhatWasRead)
{
    const LaminationCase& c = GetParam();
    _SKConfiguration record = ParseBody(std::string("<lamination>") + c.body + "</lamination>");
    // The record was scribbled before the parse, so a false flag also proves that it was cleared.
    EXPECT_EQ(record.lamination.top_present, c.top);
    EXPECT_EQ(record.lamination.bottom_present, c.bottom);
}

// The elements are empty on purpose: their mere presence raises a flag, with no content needed. An
// unknown side raises neither flag.
INSTANTIATE_TEST_SUITE_P(Cases, LaminationPresence,
                         testing::Values(LaminationCase{"<laminate_common/>", true, false},
                                         LaminationCase{"<top_laminate/>", true, false},
                                         LaminationCase{"<bottom_laminate/>", false, true},
                                         LaminationCase{"<side_laminate/>", false, false}));

TEST(ConfigParser, EitherControlNameFillsTheLaminateControl)
{
    // Both elements sit in the top laminate, yet one carries the "bot_" prefix. The prefix does
    // not choose the side; the enclosing element does, and either spelling fills the same field.
    _SKConfiguration record = ParseBody(
        "<lamination><top_laminate><laminate_control>"
        "<bot_x_adj_fine_offset min=\"-4\" max=\"4\">3</bot_x_adj_fine_offset>"
        "<top_temp_adjust min=\"0\" max=\"9\">12</top_temp_adjust>"
        "</laminate_control></top_laminate></lamination>");
    ExpectTriple(record.lamination.top_laminate.laminate_control.x_adj_fine_offset, -4, 4, 3, "x");
    // 12 lies above the maximum of 9 and is cut to 9, while the x offset of 3 fits into -4 to 4
    // and stays.
    ExpectTriple(record.lamination.top_laminate.laminate_control.temp_adjust, 0, 9, 9, "temp");
}

TEST(ConfigParser, CrossedBoundsLetTheMaximumWin)
{
    _SKConfiguration record = ParseBody(
        "<lcd_contrast min=\"30\" max=\"20\">25</lcd_contrast>"
        "<ribbon_sensor_offset>17</ribbon_sensor_offset>");
    // The lower bound is applied first and the upper one last: 25 is raised to 30 and then lowered
    // to 20. Applying them the other way round would give 30. The bounds themselves are stored as
    // sent, without being swapped.
    ExpectTriple(record.lcd_contrast, 30, 20, 20, "crossed");
    // With no attributes both bounds keep the cleared 0, so 17 is cut to 0. A value without bounds
    // is thus lost, not taken as unlimited.
    ExpectTriple(record.ribbon_sensor_offset, 0, 0, 0, "no bounds in a cleared record");
}

TEST(ConfigParser, TextsAreCutAtTheirFieldSize)
{
    _SKConfiguration record = ParseBody(
        "<wireless><country>ABCDEFGHIJ</country><ssid>0123456789012345678901234567890123456789</ssid></wireless>"
        "<cleaning><cleaning_deadline_is_soft>enabled-and-more</cleaning_deadline_is_soft></cleaning>");
    // The ten letters are cut to 7, the 40 digits of the ssid to 33 and the 16 characters of the
    // deadline to 11. EXPECT_STREQ needs a terminating zero after each cut text, so the field must
    // have room for it.
    EXPECT_STREQ(record.wireless.country, "ABCDEFG");
    EXPECT_STREQ(record.wireless.ssid, "012345678901234567890123456789012");
    EXPECT_STREQ(record.cleaning.cleaning_deadline_is_soft, "enabled-and");
}

// ---- what the answer gave -----------------------------------------------------

// A whole imaging group of the fixture's form, with `from` replaced by `to`.
std::string Imaging(const std::string& from = "", const std::string& to = "")
{
    std::string group =
        "<imaging_parameters><printhead_resistance min=\"1000\" max=\"4000\">2900</printhead_resistance>"
        "<user_power_adjustments>";
    // The element names mix hyphens and underscores, as in "k-resin_front", and differ from the
    // field names in the record. All twelve user entries are needed for the group to count as
    // given.
    for (const char* name : {"yellow", "magenta", "cyan", "k-resin_front", "k-resin_back", "k-dye", "overlay",
                             "uv_front", "uv_back", "inhibit", "helper", "x-resin"})
        group += std::string("<") + name + " min=\"-50\" max=\"50\">1</" + name + ">";
    group += "</user_power_adjustments></imaging_parameters>";
    // An empty `from` returns the whole group. With `to` left at its default, the matched text is
    // deleted.
    if (!from.empty()) {
        const size_t at = group.find(from);
        // Replaces the first match alone. If `from` has a typing error, this check reports it;
        // otherwise the row would silently test the complete group.
        EXPECT_NE(at, std::string::npos) << from;
        // replace throws std::out_of_range when it is given npos, so it is skipped after a failed
        // search.
        if (at != std::string::npos)
            group.replace(at, from.size(), to);
    }
    return group;
}

struct GivenCase {
    const char* name;
    std::string body;
    // The exact set of bits, compared as a whole: a bit too many fails just like a missing one.
    uint32_t given;
};

void PrintTo(const GivenCase& c, std::ostream* os) { *os << c.name; }

class ConfigGiven : public testing::TestWithParam<GivenCase> {};

// Only an answer that holds a part says the part was given; a record that
// says more would send zeros back or show them as the printer's.
TEST_P(ConfigGiven, MarksOnlyThePartsTheAnswerHeld)
{
    const _SKConfiguration record = ParseBody(GetParam().body);
    EXPECT_EQ(record.given, GetParam().given);
}

// Imaging counts as given when the resistance and the user entries are there, each with both
// bounds and a numeric value. A missing entry, a missing max, an empty value or the word "high"
// each take the bit away. The factory set can't stand in for the user set, and is not needed
// either, as "imaging_only" lacks it. An unknown feeder word stores a mode but leaves its bit
// clear.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigGiven,
    testing::Values(
        GivenCase{"both", "<feeder_mode>manual</feeder_mode>" + Imaging(),
                  SKCONFIG_GIVEN_FEEDER_MODE | SKCONFIG_GIVEN_IMAGING},
        GivenCase{"nothing", "<standby_timeout>600</standby_timeout>", 0},
        GivenCase{"feeder_only", "<feeder_mode>alreadyinprinter</feeder_mode>", SKCONFIG_GIVEN_FEEDER_MODE},
        GivenCase{"unknown_feeder_word", "<feeder_mode>sideways</feeder_mode>", 0},
        GivenCase{"empty_feeder", "<feeder_mode></feeder_mode>", 0},
        GivenCase{"imaging_only", Imaging(), SKCONFIG_GIVEN_IMAGING},
        GivenCase{"no_resistance", Imaging("<printhead_resistance min=\"1000\" max=\"4000\">2900</printhead_resistance>"), 0},
        GivenCase{"no_user_group", "<imaging_parameters><printhead_resistance min=\"1\" max=\"9\">5"
                                   "</printhead_resistance></imaging_parameters>", 0},
        GivenCase{"one_entry_missing", Imaging("<helper min=\"-50\" max=\"50\">1</helper>"), 0},
        GivenCase{"entry_without_max", Imaging("<cyan min=\"-50\" max=\"50\">", "<cyan min=\"-50\">"), 0},
        GivenCase{"entry_without_value", Imaging("<x-resin min=\"-50\" max=\"50\">1<", "<x-resin min=\"-50\" max=\"50\"><"), 0},
        GivenCase{"entry_not_a_number", Imaging("<yellow min=\"-50\" max=\"50\">1<", "<yellow min=\"-50\" max=\"50\">high<"), 0},
        GivenCase{"only_factory_set", "<imaging_parameters><printhead_resistance min=\"1\" max=\"9\">5</printhead_resistance>"
                                      "<mfg_power_adjustments><yellow min=\"0\" max=\"9\">1</yellow></mfg_power_adjustments>"
                                      "</imaging_parameters>", 0}),
    [](const testing::TestParamInfo<GivenCase>& info) { return std::string(info.param.name); });

// Its mechanical adjustments hold three of the offsets a write sends.
TEST(ConfigParser, TheFixtureAnswerGivesAllButTheMechanicalSection)
{
    _SKConfiguration record = Scribbled();
    ASSERT_TRUE(Parse(ReadFixture("full_answer.xml"), record));
    // The fixture has three of the fifteen offsets that Mechanics below writes, so the mechanical
    // bit must be missing even though both USB time-outs are there. Completing that section in the
    // fixture would change this expected value.
    EXPECT_EQ(record.given, SKCONFIG_GIVEN_FEEDER_MODE | SKCONFIG_GIVEN_IMAGING | SKCONFIG_GIVEN_CLEANING |
                                SKCONFIG_GIVEN_ETHERNET);
}

std::string Ethernet(const std::string& from = "", const std::string& to = "")
{
    std::string group = "<ethernet><ip_address>10.1.2.3</ip_address><subnet_mask>255.0.0.0</subnet_mask>"
                        "<gateway>10.0.0.1</gateway><dhcp>disabled</dhcp><snmp>enabled</snmp></ethernet>";
    // `from` must occur in the group: find would otherwise return npos and replace would throw
    // std::out_of_range. Cleaning and Mechanics have the same rule.
    if (!from.empty())
        group.replace(group.find(from), from.size(), to);
    return group;
}

std::string Cleaning(const std::string& from = "", const std::string& to = "")
{
    // The deadline and the thresholds are two sibling sections that share one bit. The search for
    // min="500" hits the alcohol entry, because pre_warning has 500 as its max and not as its min.
    std::string group = "<cleaning><cleaning_deadline_is_soft>enabled</cleaning_deadline_is_soft></cleaning>"
                        "<cleaning_thresholds><alcohol_card_cleaning min=\"500\" max=\"5000\">1000"
                        "</alcohol_card_cleaning><pre_warning min=\"0\" max=\"500\">50</pre_warning>"
                        "</cleaning_thresholds>";
    if (!from.empty())
        group.replace(group.find(from), from.size(), to);
    return group;
}

// Every offset a write sends (not "flipper_sensor_offset") and both time-outs.
std::string Mechanics(const std::string& from = "", const std::string& to = "")
{
    std::string group = "<mech_adjustments>";
    // Each of these offsets is needed for the mechanical bit. An offset that is added to what a
    // write sends has to be listed here as well, or "mechanics_whole" no longer describes a
    // complete section.
    for (const char* name : {"film_print_x_offset", "film_print_y_offset", "film_transfer_start_offset",
                             "card_center_x_offset", "card_mag_x_offset", "card_smart_card_x_offset",
                             "card_smart_card_lf_x_offset", "card_smart_card_hf_x_offset",
                             "card_smart_card_uhf_x_offset", "card_center_y_offset", "card_transfer_start_y_offset",
                             "card_transfer_end_y_offset", "card_transfer_roll_y_offset",
                             "film_end_roll_transfer_offset", "film_extra_transfer_takeup_move"})
        group += std::string("<") + name + " min=\"-9\" max=\"9\">1</" + name + ">";
    // The USB time-outs stand outside "mech_adjustments" but belong to the same bit, so both
    // sections are produced together.
    group += "</mech_adjustments><usb_timeout><read min=\"1\" max=\"9\">2</read>"
             "<write min=\"1\" max=\"9\">3</write></usb_timeout>";
    if (!from.empty())
        group.replace(group.find(from), from.size(), to);
    return group;
}

// A second table for the ConfigGiven test; the prefix "Sections" keeps its test names apart from
// those under "Cases". A repeated ethernet section is judged by itself: a whole one followed by
// one without snmp ends at 0, although the fields of both are merged. "yes" is a known word for
// the ethernet switches but not for the cleaning deadline. A gateway of "router" is not an address
// and so counts like a missing one.
INSTANTIATE_TEST_SUITE_P(
    Sections, ConfigGiven,
    testing::Values(
        GivenCase{"ethernet_whole", Ethernet(), SKCONFIG_GIVEN_ETHERNET},
        GivenCase{"ethernet_without_gateway", Ethernet("<gateway>10.0.0.1</gateway>"), 0},
        GivenCase{"ethernet_gateway_no_address", Ethernet("10.0.0.1", "router"), 0},
        GivenCase{"ethernet_without_dhcp", Ethernet("<dhcp>disabled</dhcp>"), 0},
        GivenCase{"ethernet_empty_snmp", Ethernet("<snmp>enabled</snmp>", "<snmp/>"), 0},
        GivenCase{"ethernet_then_partial_ethernet", Ethernet() + Ethernet("<snmp>enabled</snmp>"), 0},
        // Switch words in any letter case; a word the reader does not know
        // would go back as "disabled", so the section is not given.
        GivenCase{"ethernet_dhcp_Enabled", Ethernet("<dhcp>disabled<", "<dhcp>Enabled<"), SKCONFIG_GIVEN_ETHERNET},
        GivenCase{"ethernet_dhcp_YES", Ethernet("<dhcp>disabled<", "<dhcp>YES<"), SKCONFIG_GIVEN_ETHERNET},
        GivenCase{"ethernet_snmp_No", Ethernet("<snmp>enabled<", "<snmp>No<"), SKCONFIG_GIVEN_ETHERNET},
        GivenCase{"ethernet_snmp_DISABLED", Ethernet("<snmp>enabled<", "<snmp>DISABLED<"), SKCONFIG_GIVEN_ETHERNET},
        GivenCase{"ethernet_dhcp_on", Ethernet("<dhcp>disabled<", "<dhcp>on<"), 0},
        GivenCase{"ethernet_dhcp_1", Ethernet("<dhcp>disabled<", "<dhcp>1<"), 0},
        GivenCase{"ethernet_snmp_true", Ethernet("<snmp>enabled<", "<snmp>true<"), 0},
        GivenCase{"ethernet_snmp_enabled_with_more", Ethernet("<snmp>enabled<", "<snmp>enabled please<"), 0},
        GivenCase{"ethernet_known_then_unknown", Ethernet() + Ethernet("<dhcp>disabled<", "<dhcp>auto<"), 0},
        GivenCase{"feeder_AUTO", "<feeder_mode>AUTO</feeder_mode>", SKCONFIG_GIVEN_FEEDER_MODE},
        GivenCase{"feeder_Hopper", "<feeder_mode>Hopper</feeder_mode>", SKCONFIG_GIVEN_FEEDER_MODE},
        GivenCase{"feeder_AlreadyInPrinter", "<feeder_mode>AlreadyInPrinter</feeder_mode>", SKCONFIG_GIVEN_FEEDER_MODE},
        GivenCase{"cleaning_deadline_Enabled", Cleaning(">enabled<", ">Enabled<"), SKCONFIG_GIVEN_CLEANING},
        GivenCase{"cleaning_deadline_DISABLED", Cleaning(">enabled<", ">DISABLED<"), SKCONFIG_GIVEN_CLEANING},
        GivenCase{"cleaning_deadline_soft", Cleaning(">enabled<", ">soft<"), 0},
        GivenCase{"cleaning_deadline_yes", Cleaning(">enabled<", ">yes<"), 0},
        GivenCase{"cleaning_whole", Cleaning(), SKCONFIG_GIVEN_CLEANING},
        GivenCase{"cleaning_without_deadline", Cleaning("enabled", ""), 0},
        GivenCase{"cleaning_without_thresholds",
                  "<cleaning><cleaning_deadline_is_soft>enabled</cleaning_deadline_is_soft></cleaning>", 0},
        GivenCase{"cleaning_without_pre_warning", Cleaning("<pre_warning min=\"0\" max=\"500\">50</pre_warning>"), 0},
        GivenCase{"cleaning_interval_without_min", Cleaning("min=\"500\" ", ""), 0},
        GivenCase{"mechanics_whole", Mechanics(), SKCONFIG_GIVEN_MECH_ADJUSTMENTS},
        GivenCase{"mechanics_without_usb_timeout", Mechanics().substr(0, Mechanics().find("<usb_timeout>")), 0},
        GivenCase{"mechanics_without_write_timeout", Mechanics("<write min=\"1\" max=\"9\">3</write>"), 0},
        GivenCase{"mechanics_one_offset_missing",
                  Mechanics("<card_mag_x_offset min=\"-9\" max=\"9\">1</card_mag_x_offset>"), 0},
        GivenCase{"mechanics_offset_without_value",
                  Mechanics("<card_center_y_offset min=\"-9\" max=\"9\">1<", "<card_center_y_offset min=\"-9\" max=\"9\"><"), 0}),
    [](const testing::TestParamInfo<GivenCase>& info) { return std::string(info.param.name); });

}  // namespace
