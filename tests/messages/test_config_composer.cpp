// Composing "configuration" documents from chosen sections of a record.
#include <arpa/inet.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DvPaths.h"
#include "SKDConfigParser.h"
#include "SKDSetConfig.h"
#include "scratch_tmp_dir.h"

using namespace Serak;

namespace {

// Counted in wide characters, not bytes, and large enough for the document with all sections.
const int kOutLen = 32768;

// A file that cannot be opened gives an empty string, not an error. A test that checks for the
// absence of some text therefore also needs a check for text that must be present.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Fixture(const char* name)
{
    return ReadFile(std::string(DV_FIXTURES) + "/messages/config/" + name);
}

// Each wide character is cut to its low byte, which is enough for comparing the documents composed
// here. The input must be terminated.
std::string Narrow(const wchar_t* wide)
{
    std::string text;
    for (; *wide != L'\0'; ++wide)
        text += static_cast<char>(*wide);
    return text;
}

// With everything zero, an adjustment a test does not set is written as min 0, max 0, value 0, and
// text fields come out empty.
_SKConfiguration Cleared()
{
    _SKConfiguration record;
    std::memset(&record, 0, sizeof record);
    return record;
}

// The arguments follow the order in the document, limits first: T(1000, 4000, 2900) is written as
// min="1000" max="4000" with 2900 as the text.
_MinMaxVal T(int min, int max, int val) { return _MinMaxVal{min, max, val}; }

// Each composer call gets its own scratch folder for the debug copy.
class ConfigComposer : public ScratchTmpDir {
protected:
    // The helpers for the copy used below, CopyPath and CopyExists, and the folder name m_dir come
    // from the base class.
    ConfigComposer() : ScratchTmpDir("firmwaresettings") {}

    // Composes and returns the text; `ok` gets the result.
    std::string Compose(const _SKConfiguration& record, long mask, int selector, bool direct, bool* ok = nullptr)
    {
        // The filler shows whether the composer wrote anything, and the zero in the last place
        // lets Narrow stop even when it wrote nothing. A refused call thus returns a string of '#'
        // characters, not an empty one.
        std::vector<wchar_t> out(kOutLen, L'#');
        out[kOutLen - 1] = L'\0';
        SKDSetConfig composer;
        bool result = composer.SetConfiguration(record, out.data(), kOutLen, mask, selector, direct);
        if (ok != nullptr)
            *ok = result;
        return Narrow(out.data());
    }
};

// ---- golden documents -------------------------------------------------------

_SKConfiguration NetworkRecord()
{
    // inet_addr returns the address in network byte order, so the four octets lie in memory as
    // they are written, on any host. Storing the number in host order would reverse the printed
    // address on a little-endian machine.
    _SKConfiguration r = Cleared();
    r.ethernet.ip_address = static_cast<uint32_t>(inet_addr("192.168.1.20"));
    r.ethernet.subnet_mask = static_cast<uint32_t>(inet_addr("255.255.255.0"));
    r.ethernet.gateway = static_cast<uint32_t>(inet_addr("192.168.1.1"));
    r.ethernet.dhcp = 0;
    r.ethernet.snmp = 1;
    return r;
}

TEST_F(ConfigComposer, EthernetSectionInItsOrder)
{
    bool ok = false;
    std::string text = Compose(NetworkRecord(), SKCONFIG_ETHERNET, 0, false, &ok);
    EXPECT_TRUE(ok);
    // The whole text is compared, so order and indentation count too. The gateway is written
    // before the subnet mask, and the flags go out as the words "disabled" and "enabled" instead
    // of 0 and 1.
    EXPECT_EQ(text,
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
              "<configuration>\n"
              "    <ethernet>\n"
              "        <ip_address>192.168.1.20</ip_address>\n"
              "        <gateway>192.168.1.1</gateway>\n"
              "        <subnet_mask>255.255.255.0</subnet_mask>\n"
              "        <dhcp>disabled</dhcp>\n"
              "        <snmp>enabled</snmp>\n"
              "    </ethernet>\n"
              "</configuration>\n");
}

_SKConfiguration ImagingRecord()
{
    _SKConfiguration r = Cleared();
    r.imaging_parameters.printhead_resistance = T(1000, 4000, 2900);
    _PowerAdjustments& u = r.imaging_parameters.user_power_adjustments;
    // Each triple gets its place in this array as its value, so a number in the document
    // identifies its field: inhibit is 10, helper 11 and x_resin 12. The order written differs
    // from this one, because inhibit is moved to the end or left out.
    _MinMaxVal* user[] = {&u.yellow, &u.magenta, &u.cyan, &u.k_resin_front, &u.k_resin_back, &u.k_dye,
                          &u.overlay, &u.uv_front, &u.uv_back, &u.inhibit, &u.helper, &u.x_resin};
    for (int i = 0; i < 12; ++i)
        *user[i] = T(-50, 50, i + 1);
    r.imaging_parameters.mfg_power_adjustments.yellow = T(-9, 9, 9);  // never written
    return r;
}

// This is the part both forms share, up to and including x-resin, with its parent elements still
// open for the tests to finish. The values jump from 9 to 11 because inhibit, with value 10, is
// missing here. Some element names contain a hyphen where the member has an underscore, as in
// k-resin_front.
const char* const kImagingHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
    "<configuration>\n"
    "    <imaging_parameters>\n"
    "        <printhead_resistance min=\"1000\" max=\"4000\">2900</printhead_resistance>\n"
    "        <user_power_adjustments>\n"
    "            <yellow min=\"-50\" max=\"50\">1</yellow>\n"
    "            <magenta min=\"-50\" max=\"50\">2</magenta>\n"
    "            <cyan min=\"-50\" max=\"50\">3</cyan>\n"
    "            <k-resin_front min=\"-50\" max=\"50\">4</k-resin_front>\n"
    "            <k-resin_back min=\"-50\" max=\"50\">5</k-resin_back>\n"
    "            <k-dye min=\"-50\" max=\"50\">6</k-dye>\n"
    "            <overlay min=\"-50\" max=\"50\">7</overlay>\n"
    "            <uv_front min=\"-50\" max=\"50\">8</uv_front>\n"
    "            <uv_back min=\"-50\" max=\"50\">9</uv_back>\n"
    "            <helper min=\"-50\" max=\"50\">11</helper>\n"
    "            <x-resin min=\"-50\" max=\"50\">12</x-resin>\n";

TEST_F(ConfigComposer, ImagingWritesTwelveUserTriplesEndingInInhibit)
{
    // The ordinary form adds inhibit after x-resin, although its value of 10 puts it before helper
    // in the record.
    EXPECT_EQ(Compose(ImagingRecord(), SKCONFIG_IMAGING, 0, false),
              std::string(kImagingHead) +
                  "            <inhibit min=\"-50\" max=\"50\">10</inhibit>\n"
                  "        </user_power_adjustments>\n"
                  "    </imaging_parameters>\n"
                  "</configuration>\n");
}

TEST_F(ConfigComposer, DirectFormImagingEndsInXResin)
{
    // The same record and mask, with direct set, leave inhibit out altogether and add nothing in
    // its place.
    EXPECT_EQ(Compose(ImagingRecord(), SKCONFIG_IMAGING, 0, true),
              std::string(kImagingHead) +
                  "        </user_power_adjustments>\n"
                  "    </imaging_parameters>\n"
                  "</configuration>\n");
}

TEST_F(ConfigComposer, WirelessSectionCarriesTheKeyButItsCopyDoesNot)
{
    _SKConfiguration r = Cleared();
    r.wireless.ip_address = static_cast<uint32_t>(inet_addr("10.0.0.7"));
    r.wireless.subnet_mask = static_cast<uint32_t>(inet_addr("255.0.0.0"));
    r.wireless.gateway = static_cast<uint32_t>(inet_addr("10.0.0.1"));
    r.wireless.dhcp = 1;
    r.wireless.radio = 1;
    r.wireless.security = WIRELESS_SECURITY_WPA_WPA2;
    r.wireless.crypto = static_cast<WirelessCrypto>(4);  // out of the table: empty
    std::strcpy(r.wireless.ssid, "CardRoom");
    // The bytes are copied with memcpy because the first one is zero, where a string copy would
    // stop. They also test the formatting: 0x00 must keep both digits, 0x1A comes out in lower
    // case, and 0xFF must not be widened as a negative number.
    const unsigned char bssid[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0xFF};
    std::memcpy(r.wireless.bssid, bssid, 6);
    std::strcpy(r.wireless.key, "s3cret-pass");
    r.wireless.channel = 11;
    std::strcpy(r.wireless.country, "DE");  // never written

    // The expected text stops before the key, which comes last in the section, so the one part
    // that differs between the document and its copy stands apart.
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
        "<configuration>\n"
        "    <wireless>\n"
        "        <ip_address>10.0.0.7</ip_address>\n"
        "        <gateway>10.0.0.1</gateway>\n"
        "        <subnet_mask>255.0.0.0</subnet_mask>\n"
        "        <dhcp>enabled</dhcp>\n"
        "        <snmp>disabled</snmp>\n"
        "        <radio>enabled</radio>\n"
        "        <security>wpa_wpa2</security>\n"
        "        <crypto></crypto>\n"
        "        <ssid>CardRoom</ssid>\n"
        "        <bssid>00:1a:2b:3c:4d:ff</bssid>\n"
        "        <channel>11</channel>\n";
    EXPECT_EQ(Compose(r, SKCONFIG_WIRELESS, 0, false),
              head + "        <key>s3cret-pass</key>\n    </wireless>\n</configuration>\n");

    // The copy is read from disk after the call. The search for the secret would succeed on a
    // missing file as well, so the two searches for text that must be present show that the copy
    // was really written.
    const std::string copy = ReadFile(CopyPath());
    EXPECT_EQ(copy.find("s3cret"), std::string::npos);
    // The key element stays in the copy but has no text node, which TinyXML prints as "<key />".
    // An element with an empty text, such as crypto above, is printed with separate opening and
    // closing tags.
    EXPECT_NE(copy.find("<key />"), std::string::npos) << copy;
    EXPECT_NE(copy.find("<ssid>CardRoom</ssid>"), std::string::npos) << copy;
}

TEST_F(ConfigComposer, CopyMatchesTheDocumentWhenThereIsNoKey)
{
    // The section bits combine with OR. Neither of these sections holds a key, so nothing has to
    // be left out of the copy and the two texts can be compared whole.
    std::string text = Compose(NetworkRecord(), SKCONFIG_ETHERNET | SKCONFIG_STANDBY_TIMEOUT, 0, false);
    // TinyXML's file printer and the in-memory printer lay out alike.
    EXPECT_EQ(ReadFile(CopyPath()), text);
}

TEST_F(ConfigComposer, FeederModeAboveTheTableIsHopper)
{
    _SKConfiguration r = Cleared();
    // The code lies above the known feeder modes. The element is still written, with the fallback
    // word, and is not left out.
    r.feeder_mode = static_cast<_eFeedMode>(7);
    EXPECT_EQ(Compose(r, SKCONFIG_FEEDER_MODE, 0, false),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
              "<configuration>\n"
              "    <feeder_mode>hopper</feeder_mode>\n"
              "</configuration>\n");
}

TEST_F(ConfigComposer, MechanicalOffsetsBothForms)
{
    // Each of the three offsets set here belongs to one form: the first and third appear in the
    // ordinary form alone, the flipper sensor in the direct form alone. Their values differ, so
    // none can stand in for another.
    _SKConfiguration r = Cleared();
    r.mech_adjustments.film_print_x_offset = T(-1, 1, 1);
    r.mech_adjustments.flipper_sensor_offset = T(-2, 2, 2);
    r.mech_adjustments.film_extra_transfer_takeup_move = T(-3, 3, 3);
    r.usb_timeout.read = T(100, 5000, 250);
    r.usb_timeout.write = T(100, 5000, 300);
    // The fragment starts after an element's name and ends inside its closing tag, so each line
    // puts the name on both sides: "<card_center_x_offset" + zero + "card_center_x_offset>".
    const std::string zero = " min=\"0\" max=\"0\">0</";
    const std::string middle =
        "        <card_center_x_offset" + zero + "card_center_x_offset>\n"
        "        <card_mag_x_offset" + zero + "card_mag_x_offset>\n"
        "        <card_smart_card_x_offset" + zero + "card_smart_card_x_offset>\n"
        "        <card_smart_card_lf_x_offset" + zero + "card_smart_card_lf_x_offset>\n"
        "        <card_smart_card_hf_x_offset" + zero + "card_smart_card_hf_x_offset>\n"
        "        <card_smart_card_uhf_x_offset" + zero + "card_smart_card_uhf_x_offset>\n"
        "        <card_center_y_offset" + zero + "card_center_y_offset>\n";
    // The USB timeouts follow in a section of their own although the mask names the mechanical
    // adjustments alone: one bit produces both sections, in both forms.
    const std::string tail =
        "    </mech_adjustments>\n"
        "    <usb_timeout>\n"
        "        <read min=\"100\" max=\"5000\">250</read>\n"
        "        <write min=\"100\" max=\"5000\">300</write>\n"
        "    </usb_timeout>\n"
        "</configuration>\n";
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<configuration>\n    <mech_adjustments>\n";

    EXPECT_EQ(Compose(r, SKCONFIG_MECH_ADJUSTMENTS, 0, false),
              head +
                  "        <film_print_x_offset min=\"-1\" max=\"1\">1</film_print_x_offset>\n"
                  "        <film_print_y_offset" + zero + "film_print_y_offset>\n"
                  "        <film_transfer_start_offset" + zero + "film_transfer_start_offset>\n" +
                  middle +
                  "        <card_transfer_start_y_offset" + zero + "card_transfer_start_y_offset>\n"
                  "        <card_transfer_end_y_offset" + zero + "card_transfer_end_y_offset>\n"
                  "        <card_transfer_roll_y_offset" + zero + "card_transfer_roll_y_offset>\n"
                  "        <film_end_roll_transfer_offset" + zero + "film_end_roll_transfer_offset>\n"
                  "        <film_extra_transfer_takeup_move min=\"-3\" max=\"3\">3</film_extra_transfer_takeup_move>\n" +
                  tail);
    // The direct form begins with the card offsets, drops the film and card transfer offsets
    // around them, and ends with the flipper sensor offset, which the ordinary form never shows.
    EXPECT_EQ(Compose(r, SKCONFIG_MECH_ADJUSTMENTS, 0, true),
              head + middle + "        <flipper_sensor_offset min=\"-2\" max=\"2\">2</flipper_sensor_offset>\n" + tail);
}

TEST_F(ConfigComposer, MediaInfoNamesTheRibbonByItsCode)
{
    _SKConfiguration r = Cleared();
    r.ribbon.type = 5;
    // This text must not reach the document. The description is looked up from ribbon_code, so
    // RIBBON_HALF_YMCKO is written as "1/2 YMCKO" whatever the record's own description says.
    std::strcpy(r.ribbon.description, "ignored text");
    r.ribbon.ribbon_code = RIBBON_HALF_YMCKO;
    std::strcpy(r.ribbon.oem_country, "US");
    r.ribbon.initial_size = 500;
    r.ribbon.panels_remaining = 321;
    r.film.ribbon_code = 0;  // as the parser leaves it
    const std::string ribbon =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
        "<configuration>\n"
        "    <media_info>\n"
        "        <ribbon>\n"
        "            <type>5</type>\n"
        "            <description>1/2 YMCKO</description>\n"
        "            <oem_country>US</oem_country>\n"
        "            <initial_size>500</initial_size>\n"
        "            <panels_remaining>321</panels_remaining>\n"
        "        </ribbon>\n";
    EXPECT_EQ(Compose(r, SKCONFIG_MEDIA_INFO, 0, false),
              ribbon +
                  "        <film>\n"
                  "            <type>0</type>\n"
                  "            <description></description>\n"
                  "            <oem_country></oem_country>\n"
                  "            <initial_size>0</initial_size>\n"
                  "            <panels_remaining>0</panels_remaining>\n"
                  "        </film>\n"
                  "    </media_info>\n"
                  "</configuration>\n");
    // The direct form writes the same ribbon element and leaves out the film element entirely,
    // even as an empty one.
    EXPECT_EQ(Compose(r, SKCONFIG_MEDIA_INFO, 0, true), ribbon + "    </media_info>\n</configuration>\n");
}

TEST_F(ConfigComposer, BottomLaminateAloneFollowsTheCommonPart)
{
    _SKConfiguration r = Cleared();
    // The two presence flags decide which laminates are written, not their contents. The top
    // laminate gets a type of 99 further down, which would be easy to see in the output if its
    // flag were ignored.
    r.lamination.bottom_present = true;
    r.lamination.laminate_common.speed_adjust = T(0, 5, 3);
    _LaminateInstalled& in = r.lamination.bottom_laminate.laminate_installed;
    in.type = 2;
    std::strcpy(in.description, "Holo Patch");
    in.thickness = 1;
    in.width = 2;
    in.registration = 1;
    std::strcpy(in.oem_country, "JP");
    in.initial_size = 250;
    in.panels_remaining = 200;
    r.lamination.bottom_laminate.laminate_control.x_adj_fine_offset = T(-5, 5, -2);
    r.lamination.bottom_laminate.laminate_control.temp_adjust = T(-5, 5, 3);
    r.lamination.top_laminate.laminate_installed.type = 99;  // not present, not written
    // The common part comes first, whichever laminate is present. Registration is written before
    // width, and their values 1 and 2 would show a swap. The control elements carry the prefix
    // "bot_", which the record's members do not have.
    EXPECT_EQ(Compose(r, SKCONFIG_LAMINATION, 0, false),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
              "<configuration>\n"
              "    <lamination>\n"
              "        <laminate_common>\n"
              "            <patch_length_adj min=\"0\" max=\"0\">0</patch_length_adj>\n"
              "            <coarse_x_offset min=\"0\" max=\"0\">0</coarse_x_offset>\n"
              "            <speed_adjust min=\"0\" max=\"5\">3</speed_adjust>\n"
              "            <passthru_speed_adj min=\"0\" max=\"0\">0</passthru_speed_adj>\n"
              "        </laminate_common>\n"
              "        <bottom_laminate>\n"
              "            <laminate_installed>\n"
              "                <type>2</type>\n"
              "                <description>Holo Patch</description>\n"
              "                <thickness>1</thickness>\n"
              "                <registration>1</registration>\n"
              "                <width>2</width>\n"
              "                <oem_country>JP</oem_country>\n"
              "                <initial_size>250</initial_size>\n"
              "                <panels_remaining>200</panels_remaining>\n"
              "            </laminate_installed>\n"
              "            <laminate_control>\n"
              "                <bot_x_adj_fine_offset min=\"-5\" max=\"5\">-2</bot_x_adj_fine_offset>\n"
              "                <bot_temp_adjust min=\"-5\" max=\"5\">3</bot_temp_adjust>\n"
              "            </laminate_control>\n"
              "        </bottom_laminate>\n"
              "    </lamination>\n"
              "</configuration>\n");
}

_SKConfiguration CardsRecord()
{
    _SKConfiguration r = Cleared();
    _CustomCardInfo& a = r.cards[0];
    a.type = 1;
    std::strcpy(a.halvo_part_number, "PN-1");
    std::strcpy(a.description, "Custom 1");
    // The fractions used in this record, such as 0.5, 2.5 and 1.25, are exact in binary, so the
    // printed decimals do not depend on rounding.
    a.thickness = 0.5f;
    a.coercivity = 1;
    a.contact_encode = 1;
    a.transfer_temps.top_single = T(100, 200, 150);
    a.transfer_speeds.input_single = _MinMaxValFloat{0.5f, 2.5f, 1.25f};
    a.cal_table = 7;
    a.laminator_adjustments.speed_adjust = _MinMaxValFloat{0, 1, 0.5f};
    // The second card differs from the first in its codes and flags, so the tests can tell which
    // one was written. Fields left at zero show how an unset value looks, such as a part number
    // with no text.
    _CustomCardInfo& b = r.cards[1];
    b.type = 2;
    std::strcpy(b.description, "Standard PVC");
    b.coercivity = 2;
    b.mag_stripe = 1;
    b.non_contact_encode = 1;
    b.cal_table = 4;
    return r;
}

// The selector counts from 1, so 2 means cards[1]. The codes become words: coercivity 2 is "high",
// and the flags are "yes" or "no". Float triples are written with two decimals for the limits and
// four for the value. In the direct form the calibration table follows the card information at
// once, with no transfer settings between them.
TEST_F(ConfigComposer, SelectorTwoWritesOnlyTheSecondCard)
{
    // Other section bits are ignored with a selector other than 0.
    EXPECT_EQ(Compose(CardsRecord(), SKCONFIG_CARDS | SKCONFIG_ETHERNET | SKCONFIG_FEEDER_MODE, 2, true),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
              "<configuration>\n"
              "    <cards>\n"
              "        <card>\n"
              "            <information>\n"
              "                <type>2</type>\n"
              "                <halvo_part_number></halvo_part_number>\n"
              "                <description>Standard PVC</description>\n"
              "                <thickness>0.0000</thickness>\n"
              "                <coercivity>high</coercivity>\n"
              "                <mag_stripe>yes</mag_stripe>\n"
              "                <contact_encode>no</contact_encode>\n"
              "                <non_contact_encode>yes</non_contact_encode>\n"
              "            </information>\n"
              "            <cal_table>4</cal_table>\n"
              "            <laminator_adjustments>\n"
              "                <top_temp_adjust min=\"0\" max=\"0\">0</top_temp_adjust>\n"
              "                <bot_temp_adjust min=\"0\" max=\"0\">0</bot_temp_adjust>\n"
              "                <speed_adjust min=\"0.00\" max=\"0.00\">0.0000</speed_adjust>\n"
              "            </laminator_adjustments>\n"
              "        </card>\n"
              "    </cards>\n"
              "</configuration>\n");
}

// An empty list of descriptions also means that the call must return false.
struct SelectorCase {
    int selector;
    std::vector<std::string> descriptions;  // of the cards written, in order
};

// GoogleTest finds this overload by argument type and uses it to name the parameter in failure
// messages; without it the struct would be printed as raw bytes.
void PrintTo(const SelectorCase& c, std::ostream* os) { *os << "selector " << c.selector; }

// The fixture already brings in the test base class, so just the parameter interface is added.
// Deriving from TestWithParam as well would give the class two copies of that base.
class CardSelector : public ConfigComposer, public testing::WithParamInterface<SelectorCase> {};

TEST_P(CardSelector, ChoosesTheCardEntries)
{
    const SelectorCase& c = GetParam();
    bool ok = false;
    std::string text = Compose(CardsRecord(), SKCONFIG_CARDS, c.selector, false, &ok);
    // The result is true exactly when at least one card is written.
    EXPECT_EQ(ok, !c.descriptions.empty());
    std::vector<std::string> found;
    // The search resumes one character after each hit, so it moves on to the next card. When the
    // call is refused, the text is just filler, no tag is found and the list stays empty.
    for (size_t at = text.find("<description>"); at != std::string::npos; at = text.find("<description>", at + 1)) {
        size_t begin = at + std::strlen("<description>");
        found.push_back(text.substr(begin, text.find('<', begin) - begin));
    }
    EXPECT_EQ(found, c.descriptions) << text;
}

// Selector 0 writes the cards in record order, 1 and 2 pick a single one, and values that match no
// card, including a negative one, write nothing.
INSTANTIATE_TEST_SUITE_P(Cases, CardSelector,
                         testing::Values(SelectorCase{0, {"Custom 1", "Standard PVC"}},
                                         SelectorCase{1, {"Custom 1"}},
                                         SelectorCase{2, {"Standard PVC"}},
                                         SelectorCase{3, {}},
                                         SelectorCase{-1, {}}));

// The whole document for every section bit, from a parsed answer: element
// order, both words of 0x10, and the card and transfer forms.
TEST_F(ConfigComposer, EverySectionInOrder)
{
    _SKConfiguration r = Cleared();
    SKDConfigParser parser;
    const std::string answer = Fixture("full_answer.xml");
    // What the parser prints to stderr while reading is captured and thrown away, so it does not
    // clutter the test output.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(parser.GetConfiguration(answer.c_str(), 0, r));
    testing::internal::GetCapturedStderr();
    // The description is made from the ribbon code, so the code is set by hand to give the
    // document a ribbon name.
    r.ribbon.ribbon_code = RIBBON_YMCKO;
    r.lamination.top_present = false;  // bottom laminate only
    std::strcpy(r.wireless.key, "k");
    bool ok = false;
    // The mask sets the 31 low bits. Bits that belong to no section are ignored, so the mask can
    // stay as it is when a section is added; the expected file then has to grow with the document.
    std::string text = Compose(r, 0x7FFFFFFF, 0, false, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(text, Fixture("compose_all_sections.xml"));
}

// Parsing a composed document gives back the values written.
TEST_F(ConfigComposer, ComposedSectionsReadBackUnchanged)
{
    _SKConfiguration before = Cleared();
    SKDConfigParser parser;
    const std::string answer = Fixture("full_answer.xml");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(parser.GetConfiguration(answer.c_str(), 0, before));
    // The result of composing is not checked here. If it failed, the text would be '#' filler, and
    // the parse below would stop the test.
    std::string text = Compose(before, 0x7FFFFFFF, 0, false);
    _SKConfiguration after = Cleared();
    ASSERT_TRUE(parser.GetConfiguration(text.c_str(), 0, after));
    testing::internal::GetCapturedStderr();

    // Laminate width and registration go out as numbers, but are read as
    // words: a number does not read back.
    _LaminateInstalled& bottom = after.lamination.bottom_laminate.laminate_installed;
    EXPECT_EQ(bottom.width, 0);
    EXPECT_EQ(bottom.registration, 0);
    // The two fields that do not read back are put right by hand, because the lamination section
    // is compared as one block of memory below and would otherwise fail on them.
    bottom.width = before.lamination.bottom_laminate.laminate_installed.width;
    bottom.registration = before.lamination.bottom_laminate.laminate_installed.registration;

// This compares raw bytes, including padding and whatever follows a text's terminator. It works
// because both records start out cleared and are filled by the same parser. The field name is
// added to the message, since memcmp alone would not say which section differs.
#define SAME(field) EXPECT_EQ(0, std::memcmp(&before.field, &after.field, sizeof before.field)) << #field
    SAME(physical_address);
    SAME(ethernet);
    SAME(usb_timeout);
    SAME(ocp_language);
    SAME(usb_speed);
    SAME(error_control);
    SAME(num_cards_printed);
    SAME(num_lines_printed);
    SAME(standby_timeout);
    // The imaging section is compared in two parts, because the composer never writes the
    // manufacturer's power adjustments and they cannot come back.
    SAME(imaging_parameters.printhead_resistance);
    SAME(imaging_parameters.user_power_adjustments);
    SAME(ribbon_sensor_offset);
    SAME(lamination);
    SAME(cards);
    SAME(transfer_settings);
    SAME(lcd_contrast);
    SAME(cleaning);
    SAME(feeder_mode);
#undef SAME
    // The wireless section is checked by its key alone, not as a block: it contains fields such as
    // the country that are never written.
    EXPECT_STREQ(after.wireless.key, before.wireless.key);
    EXPECT_EQ(after.internal_encoder.comms_channel, before.internal_encoder.comms_channel);
    EXPECT_EQ(after.internal_encoder.contactless_encoder[0], 1);
}

// ---- nothing to write, and hand-over ----------------------------------------

struct NothingCase {
    const char* name;
    long mask;
    int selector;
    bool direct;
    bool laminate;
};

void PrintTo(const NothingCase& c, std::ostream* os) { *os << c.name; }

class NothingWritten : public ConfigComposer, public testing::WithParamInterface<NothingCase> {};

TEST_P(NothingWritten, LeavesOutputAndCopyAlone)
{
    const NothingCase& c = GetParam();
    // The record does contain cards, so a refusal comes from the mask, the selector or the form
    // and not from a lack of data.
    _SKConfiguration r = CardsRecord();
    r.lamination.top_present = c.laminate;
    wchar_t out[64];
    // Filler at both ends shows whether the buffer was touched: a written document would replace
    // the first character, and clearing the whole buffer would also change the last.
    std::wmemset(out, L'#', 64);
    SKDSetConfig composer;
    EXPECT_FALSE(composer.SetConfiguration(r, out, 64, c.mask, c.selector, c.direct));
    EXPECT_EQ(out[0], L'#');
    EXPECT_EQ(out[63], L'#');
    // The decision that there is nothing to write must come before the debug copy is made, so that
    // no empty document is left on disk.
    EXPECT_FALSE(CopyExists());
}

// A set bit alone does not guarantee a section. Lamination needs a laminate to be present, even
// though it has a common part, and the transfer settings have no direct form. With a selector
// other than 0 the cards alone count: selector 5 matches no card, and the Ethernet bit does not
// make up for it. The names become test names, so they are limited to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, NothingWritten,
    testing::Values(NothingCase{"mask_0", 0, 0, false, true},
                    NothingCase{"unused_bit", 0x800 | 0x100 | 0x100000, 0, false, true},
                    NothingCase{"lamination_without_laminate", SKCONFIG_LAMINATION, 0, false, false},
                    NothingCase{"transfer_in_direct_form", SKCONFIG_TRANSFER, 0, true, true},
                    NothingCase{"no_card_for_selector", SKCONFIG_CARDS | SKCONFIG_ETHERNET, 5, false, true},
                    NothingCase{"network_with_card_selector", SKCONFIG_ETHERNET, 1, false, true}),
    [](const testing::TestParamInfo<NothingCase>& info) { return info.param.name; });

TEST_F(ConfigComposer, NullOutputStillWritesTheCopy)
{
    // The copy does not depend on the output buffer: it is written although the call has nowhere
    // to put the document and returns false.
    SKDSetConfig composer;
    EXPECT_FALSE(composer.SetConfiguration(NetworkRecord(), nullptr, kOutLen, SKCONFIG_ETHERNET, 0, false));
    EXPECT_NE(ReadFile(CopyPath()).find("<gateway>192.168.1.1</gateway>"), std::string::npos);
}

TEST_F(ConfigComposer, ALinkAtTheCopyPathIsNotFollowed)
{
    const std::string target = m_dir + "/target";
    { std::ofstream(target) << "keep"; }
    // The link stands where the copy would go before the composer runs. If it were followed, the
    // document would replace the word "keep" in the target.
    ASSERT_EQ(symlink(target.c_str(), CopyPath().c_str()), 0);
    _SKConfiguration r = NetworkRecord();
    std::strcpy(r.wireless.key, "s3cret-pass");
    bool ok = false;
    Compose(r, SKCONFIG_WIRELESS, 0, false, &ok);
    // Failing to write the debug copy must not fail the call, because the document itself goes out
    // through the buffer.
    EXPECT_TRUE(ok);  // the printer still gets its document
    EXPECT_EQ(ReadFile(target), "keep");
    unlink(target.c_str());
}

TEST_F(ConfigComposer, ADocumentThatDoesNotFitIsRefused)
{
    // Room for 39 characters and a terminator: exactly the XML declaration without its line break,
    // so the cut comes before the first element.
    wchar_t out[40];
    std::wmemset(out, L'#', 40);
    SKDSetConfig composer;
    EXPECT_FALSE(composer.SetConfiguration(NetworkRecord(), out, 40, SKCONFIG_ETHERNET, 0, false));
    // Unlike a call with nothing to write, this one leaves a partial text in the buffer. Callers
    // must go by the result and not by whether the buffer holds something.
    EXPECT_EQ(std::wcslen(out), 39u);  // cut and terminated inside the buffer
    EXPECT_EQ(Narrow(out), std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n").substr(0, 39));
}

TEST_F(ConfigComposer, UnterminatedTextFieldsStopAtTheirWidth)
{
    _SKConfiguration r = Cleared();
    // The name fills its field with no terminator. Reading it as an ordinary string would run on
    // into the bytes behind it, so the composer has to stop at the field's width of 64.
    std::memset(r.ocp_language.name, 'x', sizeof r.ocp_language.name);
    r.ocp_language.type = 2;
    std::string text = Compose(r, SKCONFIG_OCP_LANGUAGE, 0, false);
    EXPECT_NE(text.find("<name>" + std::string(64, 'x') + "</name>"), std::string::npos) << text;
}

// ---- code-to-name members ------------------------------------------------

struct NameCase {
    // The members tested share one signature: code, output buffer and its size. known is the
    // expected return value, which is separate from the name because some unknown codes still give
    // a word.
    const char* what;
    bool (*toName)(int, char*, int);
    int code;
    const char* name;
    bool known;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.what << ' ' << c.code; }

class CodeNames : public testing::TestWithParam<NameCase> {};

TEST_P(CodeNames, WriteTheNameAndSayWhetherItWasKnown)
{
    const NameCase& c = GetParam();
    char out[32];
    // The filler has no terminator, so the string comparison below holds only if the function ends
    // the text itself, even when it writes an empty name.
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(c.toName(c.code, out, sizeof out), c.known);
    EXPECT_STREQ(out, c.name);
}

// The return value does not mean the same thing throughout. Most functions give an empty name and
// false for an unknown code, but the feeder mode gives "hopper" with false, and the comms channel
// and contactless encoder give an empty name with true. The security rows test both ends of the
// range: 5 is the last known code, and 6 and -1 lie just outside.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodeNames,
    testing::Values(NameCase{"security", SKDSetConfig::GetSecurity, 5, "wpa_wpa2", true},
                    NameCase{"security", SKDSetConfig::GetSecurity, 6, "", false},
                    NameCase{"security", SKDSetConfig::GetSecurity, -1, "", false},
                    NameCase{"crypto", SKDSetConfig::GetCrypto, 1, "RC4", true},
                    NameCase{"crypto", SKDSetConfig::GetCrypto, 4, "", false},
                    NameCase{"feeder", SKDSetConfig::FeederModeToString, 2, "alreadyinprinter", true},
                    NameCase{"feeder", SKDSetConfig::FeederModeToString, 4, "hopper", false},
                    NameCase{"ribbon", SKDSetConfig::RibbonNameToString, 271, "Hologram", true},
                    NameCase{"ribbon", SKDSetConfig::RibbonNameToString, 272, "", false},
                    NameCase{"comms", SKDSetConfig::CommsChannelFromInt, 1, "serial", true},
                    NameCase{"comms", SKDSetConfig::CommsChannelFromInt, 3, "", true},
                    NameCase{"contactless", SKDSetConfig::ContactlessEncFromInt, 1, "mifare", true},
                    NameCase{"contactless", SKDSetConfig::ContactlessEncFromInt, 2, "", true},
                    NameCase{"ribbon type", SKDSetConfig::ribbonTypeToString, 1, "resin", true},
                    NameCase{"ribbon type", SKDSetConfig::ribbonTypeToString, 2, "", false},
                    NameCase{"smart", SKDSetConfig::feederSmartToString, 5, "legic", true},
                    NameCase{"smart", SKDSetConfig::feederSmartToString, 6, "", false},
                    NameCase{"feeder type", SKDSetConfig::feederTypeToString, 0, "composite", true},
                    NameCase{"feeder type", SKDSetConfig::feederTypeToString, 2, "", false}));

}  // namespace
