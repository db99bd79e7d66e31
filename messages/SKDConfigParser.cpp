/*
 * Reads the printer's XML configuration answer into an _SKConfiguration record. GetConfiguration
 * parses the text into m_doc, clears the record, lets parseConfiguration hand each section to its
 * reader, and then has MarkShownParts note what can be displayed. Most readers are tables of child
 * names and target fields. The `given` bits follow separate completeness checks on the XML, since
 * a reader's result does not tell whether a whole section was there. Ribbon and film descriptions
 * pass through one global buffer and the tree lives in a member, so parses must not overlap.
 */
#include "SKDConfigParser.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SKDFieldReaders.h"
#include "SKDMessage.h"

namespace Serak {

// Work buffer of ReadRibbonDescription. It is cleared at the start of each description and
// afterwards holds the last one read, be it the ribbon's or the film's.
char szRibbonName[32];

namespace {

using FieldReaders::EachChild;
using FieldReaders::Field;
using FieldReaders::Walk;
using FieldReaders::WordCode;
using FieldReaders::LookUpWord;
using FieldReaders::IsListedWord;

constexpr int kWordSize = 32;     // words mapped to codes
constexpr int kLongWordSize = 128;  // security and cipher words

// One listed triple of a group: its child name and its field.
template <class Record, class Triple>
struct TripleField {
    const char* name;
    // A pointer to member, so that one loop can fill whichever field the row names. Triple is
    // either _MinMaxVal or _MinMaxValFloat, and one table cannot mix the two.
    Triple Record::*member;
};

// Reads every listed triple child of `elem`; result of the last one read.
template <class Record, class Triple, size_t N>
bool ReadTriples(const TiXmlElement* elem, Record& record,
                 const TripleField<Record, Triple> (&fields)[N])
{
    // An unlisted child does not touch `result`. Names are compared exactly, letter case included,
    // and the search stops at the first row that fits. A triple repeated in the XML is read again,
    // so the later one stands.
    return EachChild(elem, [&](const TiXmlElement* child, bool& result) {
        for (const auto& f : fields) {
            if (std::strcmp(child->Value(), f.name) == 0) {
                result = SKDHelper::GetMinMaxVal(child, record.*f.member);
                break;
            }
        }
    });
}

// Text of `elem` into a cleared buffer of `size` bytes; an element without
// text leaves it empty.
bool ReadWordText(const TiXmlElement* elem, char* buffer, int size)
{
    std::memset(buffer, 0, static_cast<size_t>(size));
    return SKDHelper::GetString(elem, buffer, size);
}

// Copy of `text` fit for one line of the filter's standard error: the
// printer's text must not start a line of its own there (CUPS acts on
// lines such as "PPD:" or "ATTR:").
void LogSafeCopy(const char* text, char* out, size_t size)
{
    size_t i = 0;
    // Stops one byte early to leave room for the terminator, which is written in all cases, so
    // `size` must be at least 1. Longer text is cut.
    for (; text[i] != '\0' && i + 1 < size; ++i) {
        // Without the unsigned type, bytes from 0x80 up could be negative, fall below 0x20 and
        // turn into question marks. As it is, "RED", a line feed and "PPD:" come out as
        // "RED?PPD:", while UTF-8 letters pass unchanged.
        unsigned char c = static_cast<unsigned char>(text[i]);
        out[i] = (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
    }
    out[i] = '\0';
}

// Stores an IPv4 address in network byte order, as inet_addr gives it. Without an element or text
// the field is kept and the result is false.
bool ReadAddress(const TiXmlElement* elem, SKIPv4Slot& address)
{
    char text[kWordSize * 2];
    if (elem == nullptr || !ReadWordText(elem, text, sizeof text))
        return false;
    address = static_cast<uint32_t>(inet_addr(text));
    return true;
}

// Several words share one code: "open" and "none" both mean no security, and the WPA/WPA2 pair is
// taken in either order. The field therefore does not preserve which word the printer used.
const WordCode kSecurityWords[] = {
    {"open", WIRELESS_SECURITY_NONE},      {"none", WIRELESS_SECURITY_NONE},
    {"wep40", WIRELESS_SECURITY_WEP40},    {"WEP40", WIRELESS_SECURITY_WEP40},
    {"wep104", WIRELESS_SECURITY_WEP104},  {"WEP104", WIRELESS_SECURITY_WEP104},
    {"wpa_wpa2", WIRELESS_SECURITY_WPA_WPA2}, {"wpa2_wpa", WIRELESS_SECURITY_WPA_WPA2},
    {"WPA_WPA2", WIRELESS_SECURITY_WPA_WPA2}, {"WPA2_WPA", WIRELESS_SECURITY_WPA_WPA2},
    {"wpa", WIRELESS_SECURITY_WPA},        {"WPA", WIRELESS_SECURITY_WPA},
    {"wpa2", WIRELESS_SECURITY_WPA2},      {"WPA2", WIRELESS_SECURITY_WPA2},
};

// The words for both ciphers together map to CCMP, so "TKIP_CCMP" is stored like "CCMP", and only
// "TKIP" alone gives WIRELESS_CRYPTO_TKIP.
const WordCode kCipherWords[] = {
    {"none", WIRELESS_CRYPTO_NONE},
    {"RC4", WIRELESS_CRYPTO_RC4},       {"rc4", WIRELESS_CRYPTO_RC4},
    {"TKIP", WIRELESS_CRYPTO_TKIP},     {"tkip", WIRELESS_CRYPTO_TKIP},
    {"CCMP", WIRELESS_CRYPTO_CCMP},     {"ccmp", WIRELESS_CRYPTO_CCMP},
    {"CCMP_TKIP", WIRELESS_CRYPTO_CCMP}, {"TKIP_CCMP", WIRELESS_CRYPTO_CCMP},
    {"ccmp_tkip", WIRELESS_CRYPTO_CCMP}, {"tkip_ccmp", WIRELESS_CRYPTO_CCMP},
};

// Used twice: stringToFeederMode takes the code from it, and FeederWordKnown asks whether the word
// is listed. The second is needed because an unlisted word is stored as the hopper mode and looks
// like a real "hopper" afterwards.
const WordCode kFeederWords[] = {
    {"hopper", FEED_MODE_HOPPER},
    {"manual", FEED_MODE_MANUAL},
    {"auto", FEED_MODE_AUTO},
    {"alreadyinprinter", FEED_MODE_ALREADY_IN_PRINTER},
};

// There is no row for the high level: stringToErrorControl gives ERROR_CONTROL_HIGH for words not
// listed here.
const WordCode kErrorControlWords[] = {
    {"none", ERROR_CONTROL_NONE},
    {"med", ERROR_CONTROL_MED},
};

const WordCode kUsbSpeedWords[] = {
    {"full", USB_SPEED_FULL},
    {"high", USB_SPEED_HIGH},
};

// getTransferSettings stores 0 for a word that is not in this table, so the codes start at 1.
const WordCode kTransferTypeWords[] = {
    {"dual", 2},
    {"single", 1},
};

// The words a switch is written in; any other word is no setting.
const WordCode kSwitchWords[] = {
    {"enabled", 1}, {"yes", 1}, {"disabled", 0}, {"no", 0},
};

// The soft-deadline words, in the spelling the record keeps.
const WordCode kDeadlineWords[] = {
    {"enabled", 1}, {"disabled", 0},
};

// A security or cipher word: read only when there is text; an unknown word
// leaves the field as it was.
template <class Enum, size_t N>
bool ReadTableWord(const TiXmlElement* elem, Enum& field, const WordCode (&table)[N])
{
    char word[kLongWordSize];
    if (elem == nullptr || !ReadWordText(elem, word, sizeof word))
        return false;
    // The -1 works as "not listed" as long as the table's codes are not negative. An unlisted word
    // still ends in true, because there was text to read; only the field stays as it was.
    int code = LookUpWord(word, table, -1);
    if (code >= 0)
        field = static_cast<Enum>(code);
    return true;
}

// ---- triple tables -----------------------------------------------------

const TripleField<_PowerAdjustments, _MinMaxVal> kPowerFields[] = {
    {"yellow", &_PowerAdjustments::yellow},
    {"magenta", &_PowerAdjustments::magenta},
    {"cyan", &_PowerAdjustments::cyan},
    {"k-resin_front", &_PowerAdjustments::k_resin_front},
    {"k-resin_back", &_PowerAdjustments::k_resin_back},
    {"k-dye", &_PowerAdjustments::k_dye},
    {"overlay", &_PowerAdjustments::overlay},
    {"uv_front", &_PowerAdjustments::uv_front},
    {"uv_back", &_PowerAdjustments::uv_back},
    {"inhibit", &_PowerAdjustments::inhibit},
    {"helper", &_PowerAdjustments::helper},
    {"x-resin", &_PowerAdjustments::x_resin},
};

// Triples with floating-point values. The names are matched with their letter case, so "Kb" and
// "KB" would be different elements.
const TripleField<_RibbonMotorParams, _MinMaxValFloat> kMotorFields[] = {
    {"S0", &_RibbonMotorParams::S0}, {"K0", &_RibbonMotorParams::K0},
    {"Kb", &_RibbonMotorParams::Kb}, {"Ka", &_RibbonMotorParams::Ka},
    {"M0", &_RibbonMotorParams::M0}, {"Mb", &_RibbonMotorParams::Mb},
    {"Ma", &_RibbonMotorParams::Ma}, {"VtoI", &_RibbonMotorParams::VtoI},
};

// Builds the element name from the member's own name: MECH(card_mag_x_offset) becomes
// {"card_mag_x_offset", &_MechanicalAdjustments::card_mag_x_offset}. Renaming a member therefore
// changes the element that is looked for.
#define MECH(f) {#f, &_MechanicalAdjustments::f}
// Rows here are both read and required: parseConfiguration asks TriplesWhole for them, leaving out
// just "flipper_sensor_offset". A new row makes its element necessary for the
// SKCONFIG_GIVEN_MECH_ADJUSTMENTS bit.
const TripleField<_MechanicalAdjustments, _MinMaxVal> kMechFields[] = {
    MECH(film_print_x_offset),          MECH(film_print_y_offset),
    MECH(film_transfer_start_offset),   MECH(card_center_x_offset),
    MECH(card_mag_x_offset),            MECH(card_smart_card_x_offset),
    MECH(card_smart_card_lf_x_offset),  MECH(card_smart_card_hf_x_offset),
    MECH(card_smart_card_uhf_x_offset), MECH(card_center_y_offset),
    MECH(flipper_sensor_offset),        MECH(card_transfer_start_y_offset),
    MECH(card_transfer_end_y_offset),   MECH(card_transfer_roll_y_offset),
    MECH(film_end_roll_transfer_offset), MECH(film_extra_transfer_takeup_move),
};
#undef MECH

// Works like MECH above: the member name is at the same time the element name.
#define ITT(f) {#f, &_ImageTransferTempInfo::f}
const TripleField<_ImageTransferTempInfo, _MinMaxVal> kImageTempFields[] = {
    ITT(top_single),        ITT(bot_single),        ITT(top_double),
    ITT(bot_double),        ITT(top_single_offset), ITT(bot_single_offset),
    ITT(top_double_offset), ITT(bot_double_offset), ITT(top_temp_cal),
    ITT(bot_temp_cal),      ITT(top_temp_tilt),     ITT(bot_temp_tilt),
};
#undef ITT

// The temperatures of one card type. Its four names also occur in kImageTempFields, but there they
// belong to a different record; the getTransferTemp overloads keep the two apart.
const TripleField<_TransferTempInfo, _MinMaxVal> kCardTempFields[] = {
    {"top_single", &_TransferTempInfo::top_single},
    {"bot_single", &_TransferTempInfo::bot_single},
    {"top_double", &_TransferTempInfo::top_double},
    {"bot_double", &_TransferTempInfo::bot_double},
};

// Shared by the cards and by the general transfer settings, which both keep their speeds in a
// _TransferSpeedInfo.
const TripleField<_TransferSpeedInfo, _MinMaxValFloat> kSpeedFields[] = {
    {"input_single", &_TransferSpeedInfo::input_single},
    {"output_single", &_TransferSpeedInfo::output_single},
    {"input_double", &_TransferSpeedInfo::input_double},
    {"output_double", &_TransferSpeedInfo::output_double},
};

const TripleField<_laminate_common, _MinMaxVal> kLamCommonFields[] = {
    {"patch_length_adj", &_laminate_common::patch_length_adj},
    {"coarse_x_offset", &_laminate_common::coarse_x_offset},
    {"speed_adjust", &_laminate_common::speed_adjust},
    {"passthru_speed_adj", &_laminate_common::passthru_speed_adj},
};

// Top and bottom names lead to the same member, because each side of the laminator has a
// _laminateControl of its own. The side was already chosen in getLaminationInfo. If one element
// held both names, the later child would stand.
const TripleField<_laminateControl, _MinMaxVal> kLamControlFields[] = {
    {"top_x_adj_fine_offset", &_laminateControl::x_adj_fine_offset},
    {"bot_x_adj_fine_offset", &_laminateControl::x_adj_fine_offset},
    {"top_temp_adjust", &_laminateControl::temp_adjust},
    {"bot_temp_adjust", &_laminateControl::temp_adjust},
};

// Read by getUSBTimeout and also demanded in full for the SKCONFIG_GIVEN_MECH_ADJUSTMENTS bit, so
// a new row tightens that check.
const TripleField<_USBTimeout, _MinMaxVal> kUsbTimeoutFields[] = {
    {"read", &_USBTimeout::read},
    {"write", &_USBTimeout::write},
};

const TripleField<_CleaningParams, _MinMaxVal> kCleaningThresholdFields[] = {
    {"alcohol_card_cleaning", &_CleaningParams::alcohol_card_cleaning},
    {"pre_warning", &_CleaningParams::pre_warning},
};

// A whole decimal number, blanks around it allowed.
bool IsNumber(const char* text)
{
    if (text == nullptr)
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not reset it on success, so an old error would
    // otherwise make a good number fail.
    errno = 0;
    std::strtol(text, &end, 10);
    // `end` equal to `text` means that no digit was found, as in an empty text. An errno means
    // that the number does not fit a long.
    if (end == text || errno != 0)
        return false;
    // strtol skips leading blanks by itself, so only those behind the number are handled here. "
    // 12 " passes, while "12a" and "3.5" fail at the character that is left over. Triples with
    // fractions would therefore fail; the tables handed to TriplesWhole all hold _MinMaxVal.
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')
        ++end;
    return *end == '\0';
}

// A triple element with both bounds and its value, each a number.
bool TripleWhole(const TiXmlElement* elem)
{
    // Attribute and GetText give null for what is missing, and IsNumber takes null as no number,
    // so a triple without "max" is not whole.
    return elem != nullptr && IsNumber(elem->Attribute("min")) && IsNumber(elem->Attribute("max")) &&
           IsNumber(elem->GetText());
}

// Every child of `parent` named `name` passes `whole`, and there is one:
// a later duplicate overwrites what an earlier one gave.
template <class Check>
bool EveryNamedChild(const TiXmlElement* parent, const char* name, Check whole)
{
    const TiXmlElement* child = parent->FirstChildElement(name);
    if (child == nullptr)
        return false;
    // One bad duplicate is enough to fail: "dhcp" given as "yes" and then as an unlisted word is
    // not whole, whatever their order.
    for (; child != nullptr; child = child->NextSiblingElement(name))
        if (!whole(child))
            return false;
    return true;
}

template <class Record, class Triple, size_t N>
bool TriplesWhole(const TiXmlElement* elem, const TripleField<Record, Triple> (&fields)[N],
                  const char* skipped = nullptr)
{
    // Goes by the table and not by the XML: an extra child does no harm, but a single missing or
    // unreadable triple makes the whole group fail. `skipped` names one row that need not be
    // there; null asks for all rows.
    for (const auto& f : fields)
        if ((skipped == nullptr || std::strcmp(f.name, skipped) != 0) &&
            !EveryNamedChild(elem, f.name, TripleWhole))
            return false;
    return true;
}

// The element's text is one of `table`'s words.
template <size_t N>
bool WordKnown(const TiXmlElement* elem, const WordCode (&table)[N])
{
    char word[kWordSize];
    // Both parts are needed. The first fails when the element has no text, the second when the
    // text is not one of the words.
    return ReadWordText(elem, word, sizeof word) && IsListedWord(word, table);
}

bool SwitchWordKnown(const TiXmlElement* elem)
{
    // A plain function around WordKnown, so that EveryNamedChild can call it with nothing but the
    // element.
    return WordKnown(elem, kSwitchWords);
}

bool DeadlineWordKnown(const TiXmlElement* elem)
{
    return WordKnown(elem, kDeadlineWords);
}

bool AddressWhole(const TiXmlElement* elem)
{
    struct in_addr parsed;
    const char* text = elem->GetText();
    return text != nullptr && inet_aton(text, &parsed) != 0;
}

// An "ethernet" element with the three addresses and both switches: what a
// write of the wired network sends back.
bool EthernetWhole(const TiXmlElement* ethernet)
{
    // All three addresses have to be there even if DHCP is on, since the check looks at each child
    // separately and does not weigh the switches.
    for (const char* name : {"ip_address", "subnet_mask", "gateway"})
        if (!EveryNamedChild(ethernet, name, AddressWhole))
            return false;
    // A switch in a word not known would go back as "disabled".
    return EveryNamedChild(ethernet, "dhcp", SwitchWordKnown) && EveryNamedChild(ethernet, "snmp", SwitchWordKnown);
}

// Whether an "imaging_parameters" element holds everything its write-back
// carries: the print-head resistance and every user power adjustment.
bool ImagingWhole(const TiXmlElement* imaging)
{
    if (!EveryNamedChild(imaging, "printhead_resistance", TripleWhole))
        return false;
    // The factory adjustments in "mfg_power_adjustments" are read by getImagingParameters but not
    // asked for here, so their absence does not clear the bit.
    return EveryNamedChild(imaging, "user_power_adjustments",
                           [](const TiXmlElement* user) { return TriplesWhole(user, kPowerFields); });
}

bool FeederWordKnown(const TiXmlElement* elem)
{
    return WordKnown(elem, kFeederWords);
}

// ---- ribbon description ------------------------------------------------

// The ribbon or film description goes through the shared work buffer: a
// "MONO" description loses its first five characters.
bool ReadRibbonDescription(const TiXmlElement* elem, _RibbonInfo& ribbon)
{
    // Cleared first, so that an element without text yields an empty description and not the one
    // read before.
    std::memset(szRibbonName, 0, sizeof szRibbonName);
    bool result = SKDHelper::GetString(elem, szRibbonName, sizeof szRibbonName);
    if (std::strstr(szRibbonName, "MONO") != nullptr) {
        size_t len = std::strlen(szRibbonName);
        // "MONO" alone has four characters, fewer than the five to be dropped, and becomes empty.
        // Without this case, len - 5 would wrap around, as size_t has no negative values.
        if (len < 5) {
            szRibbonName[0] = '\0';
        } else {
            // The regions overlap, hence memmove. For "MONO K" the length is 6, so 6 - 5 + 1 = 2
            // bytes move: the "K" and the terminator.
            std::memmove(szRibbonName, szRibbonName + 5, len - 5 + 1);
        }
    }
    std::memset(ribbon.description, 0, sizeof ribbon.description);
    char logged[sizeof szRibbonName];
    // The log gets a copy with control characters replaced, while the record below receives the
    // text as it came.
    LogSafeCopy(szRibbonName, logged, sizeof logged);
    std::fprintf(stderr, "DEBUG:RIBBON NAME %s\n", logged);
    std::fprintf(stderr, "DEBUG:RIBBON NAME2 %s\n", ribbon.description);
    // Copies the full 32 bytes of the work buffer, terminator included, so `description` must be
    // at least that large. Enlarging szRibbonName means enlarging the field too.
    std::memcpy(ribbon.description, szRibbonName, sizeof szRibbonName);
    return result;
}

}  // namespace

namespace {

bool IsAddress(const TiXmlElement* elem)
{
    in_addr address;
    // Stricter than AddressWhole: inet_pton wants all four decimal parts, so "10.1" is not shown
    // as an address although it would pass there. Null is accepted for an element that was not
    // found.
    return elem != nullptr && elem->GetText() != nullptr && inet_pton(AF_INET, elem->GetText(), &address) == 1;
}

// What the window shows of an answer without writing it back: each counts
// only when the answer held it.
void MarkShownParts(const TiXmlElement* root, _SKConfiguration& record)
{
    // This function only adds bits to `shown` and relies on GetConfiguration having cleared the
    // record. For the counters, the two networks and the encoder it looks at the first element of
    // the name.
    const TiXmlElement* counters = root->FirstChildElement("usage_counters");
    if (counters != nullptr) {
        const TiXmlElement* cards = counters->FirstChildElement("num_cards_printed");
        if (cards != nullptr && IsNumber(cards->GetText()))
            record.shown |= SKCONFIG_SHOWN_CARD_COUNT;
    }
    const TiXmlElement* wired = root->FirstChildElement("ethernet");
    if (wired != nullptr && IsAddress(wired->FirstChildElement("ip_address")))
        record.shown |= SKCONFIG_SHOWN_WIRED_ADDRESS;
    const TiXmlElement* wireless = root->FirstChildElement("wireless");
    if (wireless != nullptr && IsAddress(wireless->FirstChildElement("ip_address")))
        record.shown |= SKCONFIG_SHOWN_WIRELESS_ADDRESS;
    const TiXmlElement* encoder = root->FirstChildElement("internal_encoder");
    if (encoder != nullptr) {
        const TiXmlElement* contact = encoder->FirstChildElement("contact_encoding");
        if (contact != nullptr && SwitchWordKnown(contact))
            record.shown |= SKCONFIG_SHOWN_CONTACT_ENCODER;
        // An encoder element that names no contactless kind says nothing of
        // it: only named kinds count, "none" among them.
        bool named = false;
        bool known = true;
        for (const TiXmlElement* kind = encoder->FirstChildElement("contactless_encoder"); kind != nullptr;
             kind = kind->NextSiblingElement("contactless_encoder")) {
            char word[kWordSize];
            ReadWordText(kind, word, sizeof word);
            named = true;
            // A code of 0 is accepted only when the word itself is "none"; otherwise it is taken
            // as a word not known. `known` stays false once a kind has failed, so one unlisted
            // kind among several keeps the bit off.
            known = known && (SKDHelper::ContactlessEncToInt(word) != 0 || FieldReaders::SameWord(word, "none"));
        }
        if (named && known)
            record.shown |= SKCONFIG_SHOWN_CONTACTLESS_ENCODER;
    }
    // The ribbon counts once its description came, even an empty one.
    for (const TiXmlElement* media = root->FirstChildElement("media_info"); media != nullptr;
         media = media->NextSiblingElement("media_info"))
        for (const TiXmlElement* ribbon = media->FirstChildElement("ribbon"); ribbon != nullptr;
             ribbon = ribbon->NextSiblingElement("ribbon"))
            if (ribbon->FirstChildElement("description") != nullptr)
                record.shown |= SKCONFIG_SHOWN_RIBBON;
}

}  // namespace

// ---- the parse ---------------------------------------------------------

SKDConfigParser::SKDConfigParser() {}

SKDConfigParser::~SKDConfigParser() {}

// The length argument is not used, so `text` must end with a zero. On false the record is as the
// caller left it.
bool SKDConfigParser::GetConfiguration(const char* text, int /*length*/, _SKConfiguration& record)
{
    if (text == nullptr)
        return false;
    // `root` belongs to m_doc. Both walks below must be done before m_doc.Clear(), which frees the
    // tree.
    TiXmlElement* root = ParseAnswer(m_doc, text, "configuration", "set_configuration");
    // A text that is not well-formed may still leave a half-built root
    // behind; it must not wipe the caller's record.
    bool found = root != nullptr && !m_doc.Error();
    if (found) {
        // Sections missing from the answer thus read as zero, and `given` and `shown` start
        // without bits. The slot logic for contactless kinds also depends on this. The
        // capabilities parser must not do the same, as its record brings in array sizes and
        // pointers.
        std::memset(&record, 0, sizeof record);
        // The result is not looked at: it comes from individual readers, while this method reports
        // whether a well-formed answer with a known root was found.
        parseConfiguration(root, record);
        MarkShownParts(root, record);
    }
    m_doc.Clear();
    m_doc.ClearError();
    return found;
}

// Dispatches by section name; a name not in the chain is skipped. For the sections that can be
// written back, the reader fills the record and a separate check on the same element decides the
// `given` bit.
bool SKDConfigParser::parseConfiguration(const TiXmlElement* root, _SKConfiguration& record)
{
    // Parts of the two-element sections; the last element of a name decides,
    // as it is the one whose values stand.
    bool mechWhole = false, usbWhole = false, deadlineWhole = false, thresholdsWhole = false;
    // Clears as well as sets. If a complete "ethernet" element is followed by an incomplete one,
    // the later one has overwritten part of the values, and the bit of the first must go.
    auto mark = [&record](uint32_t bit, bool whole) {
        if (whole)
            record.given |= bit;
        else
            record.given &= ~bit;
    };
    bool result = EachChild(root, [&](const TiXmlElement* child, bool& result) {
        const char* name = child->Value();
        if (std::strcmp(name, "physical_address") == 0) {
            result = getPhysicalAddress(child, record.physical_address);
        } else if (std::strcmp(name, "ethernet") == 0) {
            result = getNetworkParams(child, record.ethernet);
            mark(SKCONFIG_GIVEN_ETHERNET, EthernetWhole(child));
        } else if (std::strcmp(name, "wireless") == 0) {
            result = getWirelessParams(child, record.wireless);
        } else if (std::strcmp(name, "usb_timeout") == 0) {
            result = getUSBTimeout(child, record.usb_timeout);
            // Kept aside until the walk is over, because the bit for the mechanical adjustments
            // needs this section too and the two may come in either order.
            usbWhole = TriplesWhole(child, kUsbTimeoutFields);
        } else if (std::strcmp(name, "ocp_language") == 0) {
            result = getOCPValues(child, record.ocp_language);
        } else if (std::strcmp(name, "error_control") == 0) {
            char word[kWordSize];
            result = ReadWordText(child, word, sizeof word);
            // Stored even when the element has no text: the empty word matches no row, so the high
            // level results, together with a false result.
            record.error_control = stringToErrorControl(word);
        } else if (std::strcmp(name, "feeder_mode") == 0) {
            result = getFeederMode(child, record.feeder_mode);
            // Judged from the element, because record.feeder_mode holds the hopper mode both for
            // "hopper" and for an unlisted word.
            mark(SKCONFIG_GIVEN_FEEDER_MODE, FeederWordKnown(child));
        } else if (std::strcmp(name, "usage_counters") == 0) {
            result = getUsageCounters(child, record);
        } else if (std::strcmp(name, "standby_timeout") == 0) {
            result = SKDHelper::GetNumber(child, record.standby_timeout);
        } else if (std::strcmp(name, "imaging_parameters") == 0) {
            result = getImagingParameters(child, record.imaging_parameters);
            mark(SKCONFIG_GIVEN_IMAGING, ImagingWhole(child));
        } else if (std::strcmp(name, "tricolor_settings") == 0) {
            result = getTricolorSettings(child, record.tricolor_settings);
        } else if (std::strcmp(name, "ribbon_motor_parameters") == 0) {
            result = getRibbonMotorParams(child, record.ribbon_motor_parameters);
        } else if (std::strcmp(name, "ribbon_sensor_offset") == 0) {
            result = getMinMaxVal(child, record.ribbon_sensor_offset);
        } else if (std::strcmp(name, "bemf_potentiometer") == 0) {
            result = SKDHelper::GetNumber(child, record.bemf_potentiometer);
        } else if (std::strcmp(name, "mech_adjustments") == 0) {
            result = getMechAdjustments(child, record.mech_adjustments);
            // The write-back carries all but the flipper sensor offset.
            mechWhole = TriplesWhole(child, kMechFields, "flipper_sensor_offset");
        } else if (std::strcmp(name, "media_info") == 0) {
            result = getMediaInfo(child, record);
        } else if (std::strcmp(name, "cards") == 0) {
            result = getCardsInfo(child, record.cards);
        } else if (std::strcmp(name, "transfer_settings") == 0) {
            result = getTransferSettings(child, record.transfer_settings);
        } else if (std::strcmp(name, "lcd_contrast") == 0) {
            result = getMinMaxVal(child, record.lcd_contrast);
        } else if (std::strcmp(name, "internal_encoder") == 0) {
            result = getInternalEncoderInfo(child, record.internal_encoder);
        } else if (std::strcmp(name, "lamination") == 0) {
            result = getLaminationInfo(child, record.lamination);
        } else if (std::strcmp(name, "cleaning") == 0) {
            result = getCleanParams(child, record.cleaning);
            deadlineWhole = EveryNamedChild(child, "cleaning_deadline_is_soft", DeadlineWordKnown);
        } else if (std::strcmp(name, "cleaning_thresholds") == 0) {
            // Writes into the same record.cleaning as the "cleaning" section above, but into other
            // members, so neither section undoes the other.
            result = getCleaningThresholdsInfo(child, record.cleaning);
            thresholdsWhole = TriplesWhole(child, kCleaningThresholdFields);
        } else if (std::strcmp(name, "usb_speed") == 0) {
            result = getUSBSpeed(child, record.usb_speed);
        }
    });
    // Both bits stand for two sections at once. A complete "mech_adjustments" without a complete
    // "usb_timeout" leaves the first bit off, and the same goes for the deadline without the
    // thresholds.
    mark(SKCONFIG_GIVEN_MECH_ADJUSTMENTS, mechWhole && usbWhole);
    mark(SKCONFIG_GIVEN_CLEANING, deadlineWhole && thresholdsWhole);
    return result;
}

// ---- groups ------------------------------------------------------------

bool SKDConfigParser::getNetworkParams(const TiXmlElement* elem, _NetworkParams& net)
{
    // One row per child name with the function that reads it. The lambdas capture nothing and get
    // the record as an argument, which lets the table be static and serve every call.
    static const Field<_NetworkParams> fields[] = {
        {"ip_address", [](const TiXmlElement* c, _NetworkParams& n) { return ReadAddress(c, n.ip_address); }},
        {"subnet_mask", [](const TiXmlElement* c, _NetworkParams& n) { return ReadAddress(c, n.subnet_mask); }},
        {"gateway", [](const TiXmlElement* c, _NetworkParams& n) { return ReadAddress(c, n.gateway); }},
        {"dhcp", [](const TiXmlElement* c, _NetworkParams& n) { return SKDHelper::GetBool(c, n.dhcp); }},
        {"snmp", [](const TiXmlElement* c, _NetworkParams& n) { return SKDHelper::GetBool(c, n.snmp); }},
    };
    return Walk(elem, net, fields);
}

bool SKDConfigParser::getWirelessParams(const TiXmlElement* elem, _WirelessParams& wireless)
{
    // Security and cipher words that are not listed leave their fields as they were, which is zero
    // on the first wireless section after GetConfiguration has cleared the record. This section
    // has no `given` bit; just its address is noted in `shown`.
    static const Field<_WirelessParams> fields[] = {
        {"ip_address", [](const TiXmlElement* c, _WirelessParams& w) { return ReadAddress(c, w.ip_address); }},
        {"subnet_mask", [](const TiXmlElement* c, _WirelessParams& w) { return ReadAddress(c, w.subnet_mask); }},
        {"gateway", [](const TiXmlElement* c, _WirelessParams& w) { return ReadAddress(c, w.gateway); }},
        {"dhcp", [](const TiXmlElement* c, _WirelessParams& w) { return SKDHelper::GetBool(c, w.dhcp); }},
        {"snmp", [](const TiXmlElement* c, _WirelessParams& w) { return SKDHelper::GetBool(c, w.snmp); }},
        {"radio", [](const TiXmlElement* c, _WirelessParams& w) { return SKDHelper::GetBool(c, w.radio); }},
        {"security", [](const TiXmlElement* c, _WirelessParams& w) { return ReadTableWord(c, w.security, kSecurityWords); }},
        {"crypto", [](const TiXmlElement* c, _WirelessParams& w) { return ReadTableWord(c, w.crypto, kCipherWords); }},
        {"ssid", [](const TiXmlElement* c, _WirelessParams& w) { return SKDHelper::GetString(c, w.ssid, sizeof w.ssid); }},
        {"key", [](const TiXmlElement* c, _WirelessParams& w) { return SKDHelper::GetString(c, w.key, sizeof w.key); }},
        {"country", [](const TiXmlElement* c, _WirelessParams& w) { return SKDHelper::GetString(c, w.country, sizeof w.country); }},
        {"bssid", [](const TiXmlElement* c, _WirelessParams& w) { return SKDHelper::GetPhysicalAddress(c, w.bssid); }},
        {"channel", [](const TiXmlElement* c, _WirelessParams& w) { return SKDHelper::GetNumber(c, w.channel); }},
    };
    return Walk(elem, wireless, fields);
}

bool SKDConfigParser::getUSBTimeout(const TiXmlElement* elem, _USBTimeout& timeout)
{
    return ReadTriples(elem, timeout, kUsbTimeoutFields);
}

bool SKDConfigParser::getOCPValues(const TiXmlElement* elem, _OCPLanguageCaps& language)
{
    static const Field<_OCPLanguageCaps> fields[] = {
        {"type", [](const TiXmlElement* c, _OCPLanguageCaps& l) { return SKDHelper::GetNumber(c, l.type); }},
        {"name", [](const TiXmlElement* c, _OCPLanguageCaps& l) { return SKDHelper::GetString(c, l.name, sizeof l.name); }},
    };
    return Walk(elem, language, fields);
}

bool SKDConfigParser::getUsageCounters(const TiXmlElement* elem, _SKConfiguration& record)
{
    // The counters have no structure of their own, so the rows write straight into the top-level
    // record.
    static const Field<_SKConfiguration> fields[] = {
        {"num_cards_printed", [](const TiXmlElement* c, _SKConfiguration& r) { return SKDHelper::GetNumber(c, r.num_cards_printed); }},
        {"num_lines_printed", [](const TiXmlElement* c, _SKConfiguration& r) { return SKDHelper::GetNumber(c, r.num_lines_printed); }},
    };
    return Walk(elem, record, fields);
}

bool SKDConfigParser::getImagingParameters(const TiXmlElement* elem, _ImagingParams& imaging)
{
    // The factory and the user adjustments have the same children and go through the same reader,
    // each into its own member.
    return EachChild(elem, [&](const TiXmlElement* child, bool& result) {
        const char* name = child->Value();
        if (std::strcmp(name, "printhead_resistance") == 0)
            result = getMinMaxVal(child, imaging.printhead_resistance);
        else if (std::strcmp(name, "mfg_power_adjustments") == 0)
            result = getPowerAdjustments(child, imaging.mfg_power_adjustments);
        else if (std::strcmp(name, "user_power_adjustments") == 0)
            result = getPowerAdjustments(child, imaging.user_power_adjustments);
    });
}

bool SKDConfigParser::getPowerAdjustments(const TiXmlElement* elem, _PowerAdjustments& power)
{
    return ReadTriples(elem, power, kPowerFields);
}

bool SKDConfigParser::getTricolorSettings(const TiXmlElement* elem, _RGBINT& rgb)
{
    static const Field<_RGBINT> fields[] = {
        {"red", [](const TiXmlElement* c, _RGBINT& r) { return SKDHelper::GetNumber(c, r.red); }},
        {"green", [](const TiXmlElement* c, _RGBINT& r) { return SKDHelper::GetNumber(c, r.green); }},
        {"blue", [](const TiXmlElement* c, _RGBINT& r) { return SKDHelper::GetNumber(c, r.blue); }},
    };
    return Walk(elem, rgb, fields);
}

bool SKDConfigParser::getTakeupMotor(const TiXmlElement* elem, _RibbonMotorParams& motor)
{
    return ReadTriples(elem, motor, kMotorFields);
}

bool SKDConfigParser::getRibbonMotorParams(const TiXmlElement* elem, _RibbonMotorParams& motor)
{
    // The values sit one level deeper than in the other triple groups: "takeup_motor" wraps them,
    // and other children are passed over.
    return EachChild(elem, "takeup_motor", [&](const TiXmlElement* child, bool& result) {
        result = getTakeupMotor(child, motor);
    });
}

bool SKDConfigParser::getMechAdjustments(const TiXmlElement* elem, _MechanicalAdjustments& mech)
{
    return ReadTriples(elem, mech, kMechFields);
}

bool SKDConfigParser::getMediaInfo(const TiXmlElement* elem, _SKConfiguration& record)
{
    // Ribbon and film are both _RibbonInfo and share getRibbonInfo, so the handling of "MONO"
    // applies to film descriptions too.
    return EachChild(elem, [&](const TiXmlElement* child, bool& result) {
        if (std::strcmp(child->Value(), "ribbon") == 0)
            result = getRibbonInfo(child, record.ribbon);
        else if (std::strcmp(child->Value(), "film") == 0)
            result = getRibbonInfo(child, record.film);
    });
}

bool SKDConfigParser::getRibbonInfo(const TiXmlElement* elem, _RibbonInfo& ribbon)
{
    static const Field<_RibbonInfo> fields[] = {
        {"type", [](const TiXmlElement* c, _RibbonInfo& r) { return SKDHelper::GetNumber(c, r.type); }},
        {"description", ReadRibbonDescription},
        {"oem_country", [](const TiXmlElement* c, _RibbonInfo& r) { return SKDHelper::GetString(c, r.oem_country, sizeof r.oem_country); }},
        {"initial_size", [](const TiXmlElement* c, _RibbonInfo& r) { return SKDHelper::GetNumber(c, r.initial_size); }},
        {"panels_remaining", [](const TiXmlElement* c, _RibbonInfo& r) { return SKDHelper::GetNumber(c, r.panels_remaining); }},
    };
    return Walk(elem, ribbon, fields);
}

bool SKDConfigParser::getCardsInfo(const TiXmlElement* elem, _CustomCardInfo (&cards)[2])
{
    return EachChild(elem, "card", [&](const TiXmlElement* child, bool& result) {
        // Read into a cleared local first, since the entry it belongs in depends on the
        // description, which is known only after the whole card has been read.
        _CustomCardInfo card;
        std::memset(&card, 0, sizeof card);
        result = getCardInfo(child, card);
        // "Custom 1" is the user's own card type; any other lands in entry 1.
        _CustomCardInfo& slot = std::strcmp(card.description, "Custom 1") == 0 ? cards[0] : cards[1];
        // Replaces the entry as a whole and does not merge. With cards "Custom 1", "A" and "B" in
        // this order, entry 0 holds "Custom 1" and entry 1 ends up with "B". A card without a
        // description also goes to entry 1.
        std::memcpy(&slot, &card, sizeof card);
    });
}

bool SKDConfigParser::getCardInfo(const TiXmlElement* elem, _CustomCardInfo& card)
{
    // The temperatures of a card are a _TransferTempInfo, so overload resolution picks the reader
    // with four rows here.
    return EachChild(elem, [&](const TiXmlElement* child, bool& result) {
        const char* name = child->Value();
        if (std::strcmp(name, "information") == 0)
            result = getCardInformation(child, card);
        else if (std::strcmp(name, "transfer_temps") == 0)
            result = getTransferTemp(child, card.transfer_temps);
        else if (std::strcmp(name, "transfer_speeds") == 0)
            result = getTransferSpeed(child, card.transfer_speeds);
        else if (std::strcmp(name, "cal_table") == 0)
            result = SKDHelper::GetNumber(child, card.cal_table);
        else if (std::strcmp(name, "laminator_adjustments") == 0)
            result = getLaminatorAdjustments(child, card.laminator_adjustments);
    });
}

bool SKDConfigParser::getCardInformation(const TiXmlElement* elem, _CustomCardInfo& card)
{
    static const Field<_CustomCardInfo> fields[] = {
        {"type", [](const TiXmlElement* c, _CustomCardInfo& k) { return SKDHelper::GetNumber(c, k.type); }},
        {"halvo_part_number", [](const TiXmlElement* c, _CustomCardInfo& k) {
             return SKDHelper::GetString(c, k.halvo_part_number, sizeof k.halvo_part_number); }},
        {"description", [](const TiXmlElement* c, _CustomCardInfo& k) {
             return SKDHelper::GetString(c, k.description, sizeof k.description); }},
        {"thickness", [](const TiXmlElement* c, _CustomCardInfo& k) { return SKDHelper::GetNumber(c, k.thickness); }},
        {"coercivity", [](const TiXmlElement* c, _CustomCardInfo& k) {
             char word[kWordSize];
             bool ok = ReadWordText(c, word, sizeof word);
             // The field has eight bits, so a code must lie between 0 and 255 to survive the cast.
             k.coercivity = static_cast<uint8_t>(SKDHelper::CoercivityToInt(word));
             return ok; }},
        {"mag_stripe", [](const TiXmlElement* c, _CustomCardInfo& k) {
             // GetBool fills a bool while the record keeps a number, hence the detour. Starting
             // from false makes an element without a usable value end as 0. The two encoding
             // switches below work the same way.
             bool on = false;
             bool ok = SKDHelper::GetBool(c, on);
             k.mag_stripe = on ? 1 : 0;
             return ok; }},
        {"contact_encode", [](const TiXmlElement* c, _CustomCardInfo& k) {
             bool on = false;
             bool ok = SKDHelper::GetBool(c, on);
             k.contact_encode = on ? 1 : 0;
             return ok; }},
        {"non_contact_encode", [](const TiXmlElement* c, _CustomCardInfo& k) {
             bool on = false;
             bool ok = SKDHelper::GetBool(c, on);
             k.non_contact_encode = on ? 1 : 0;
             return ok; }},
    };
    return Walk(elem, card, fields);
}

bool SKDConfigParser::getTransferTemp(const TiXmlElement* elem, _TransferTempInfo& temps)
{
    return ReadTriples(elem, temps, kCardTempFields);
}

bool SKDConfigParser::getTransferTemp(const TiXmlElement* elem, _ImageTransferTempInfo& temps)
{
    return ReadTriples(elem, temps, kImageTempFields);
}

bool SKDConfigParser::getTransferSpeed(const TiXmlElement* elem, _TransferSpeedInfo& speeds)
{
    return ReadTriples(elem, speeds, kSpeedFields);
}

bool SKDConfigParser::getLaminatorAdjustments(const TiXmlElement* elem, _LaminationAdjustmentsNew& adj)
{
    return EachChild(elem, [&](const TiXmlElement* child, bool& result) {
        const char* name = child->Value();
        if (std::strcmp(name, "top_temp_adjust") == 0)
            result = getMinMaxVal(child, adj.top_temp_adjust);
        else if (std::strcmp(name, "bot_temp_adjust") == 0)
            result = getMinMaxVal(child, adj.bot_temp_adjust);
        else if (std::strcmp(name, "speed_adjust") == 0)
            result = getMinMaxVal(child, adj.speed_adjust);
    });
}

bool SKDConfigParser::getTransferSettings(const TiXmlElement* elem, _ImageTransferInfo& transfer)
{
    return EachChild(elem, [&](const TiXmlElement* child, bool& result) {
        const char* name = child->Value();
        if (std::strcmp(name, "transfer_type") == 0) {
            char word[kWordSize];
            result = ReadWordText(child, word, sizeof word);
            // The field is written whether or not there was text, so 0 means that neither "dual"
            // nor "single" was read.
            transfer.transfer_type = LookUpWord(word, kTransferTypeWords, 0);
        } else if (std::strcmp(name, "transfer_temps") == 0) {
            // Here the target is an _ImageTransferTempInfo, which picks the overload with offsets,
            // calibration and tilt.
            result = getTransferTemp(child, transfer.transfer_temps);
        } else if (std::strcmp(name, "transfer_speeds") == 0) {
            result = getTransferSpeed(child, transfer.transfer_speeds);
        }
    });
}

bool SKDConfigParser::getInternalEncoderInfo(const TiXmlElement* elem, _InternalEncoderInfo& encoder)
{
    static const Field<_InternalEncoderInfo> fields[] = {
        {"comms_channel", [](const TiXmlElement* c, _InternalEncoderInfo& e) {
             char word[kWordSize];
             bool ok = ReadWordText(c, word, sizeof word);
             e.comms_channel = SKDHelper::CommsChannelToInt(word);
             return ok; }},
        {"contact_encoding", [](const TiXmlElement* c, _InternalEncoderInfo& e) {
             return SKDHelper::GetBool(c, e.contact_encoding); }},
        {"contactless_encoder", [](const TiXmlElement* c, _InternalEncoderInfo& e) {
             char word[kWordSize];
             bool ok = ReadWordText(c, word, sizeof word);
             // Say four kinds come with the codes 0, 3, 5 and 7: the first slot takes 0 and then
             // 3, the second takes 5 and then 7, so the slots end as 3 and 7. The first slot must
             // be zero at the start, which the cleared record ensures; old contents would push the
             // first kind into the second slot.
             int code = SKDHelper::ContactlessEncToInt(word);
             // The first slot takes kinds until it holds one; the second
             // slot then takes every later kind.
             if (e.contactless_encoder[0] == 0)
                 e.contactless_encoder[0] = code;
             else
                 e.contactless_encoder[1] = code;
             return ok; }},
    };
    return Walk(elem, encoder, fields);
}

bool SKDConfigParser::getLaminationInfo(const TiXmlElement* elem, _LaminationIfo& lamination)
{
    // The presence flags follow the elements themselves: an empty or badly read side still counts
    // as present. The common settings count towards the top side.
    return EachChild(elem, [&](const TiXmlElement* child, bool& result) {
        const char* name = child->Value();
        if (std::strcmp(name, "laminate_common") == 0) {
            result = getLaminteCommon(child, lamination.laminate_common);
            lamination.top_present = true;
        } else if (std::strcmp(name, "top_laminate") == 0) {
            result = getLaminteInfo(child, lamination.top_laminate);
            lamination.top_present = true;
        } else if (std::strcmp(name, "bottom_laminate") == 0) {
            result = getLaminteInfo(child, lamination.bottom_laminate);
            lamination.bottom_present = true;
        }
    });
}

bool SKDConfigParser::getLaminteCommon(const TiXmlElement* elem, _laminate_common& common)
{
    return ReadTriples(elem, common, kLamCommonFields);
}

bool SKDConfigParser::getLaminteInfo(const TiXmlElement* elem, _Laminate& laminate)
{
    // Used for both sides; the caller passes the _Laminate of the side, so nothing here knows
    // which one it is filling.
    return EachChild(elem, [&](const TiXmlElement* child, bool& result) {
        if (std::strcmp(child->Value(), "laminate_installed") == 0)
            result = getLaminteInstalledInfo(child, laminate.laminate_installed);
        else if (std::strcmp(child->Value(), "laminate_control") == 0)
            result = getLaminteControlInfo(child, laminate.laminate_control);
    });
}

namespace {

// A laminate width or registration word; unknown words keep the field.
bool ReadLaminateWord(const TiXmlElement* c, int (*toCode)(const char*), int& field)
{
    char word[kWordSize];
    bool ok = ReadWordText(c, word, sizeof word);
    // `toCode` signals an unknown word by a negative number. The code is looked up even if the
    // read failed; the buffer is then empty or holds what was read.
    int code = toCode(word);
    if (code >= 0)
        field = code;
    return ok;
}

bool ReadUnsignedInt(const TiXmlElement* c, int& field)
{
    // Read through an unsigned local, so that the number is parsed as unsigned although the record
    // keeps an int. On failure the field is not touched.
    unsigned int value = 0;
    bool ok = SKDHelper::GetNumber(c, value);
    if (ok)
        field = static_cast<int>(value);
    return ok;
}

}  // namespace

bool SKDConfigParser::getLaminteInstalledInfo(const TiXmlElement* elem, _LaminateInstalled& installed)
{
    static const Field<_LaminateInstalled> fields[] = {
        {"type", [](const TiXmlElement* c, _LaminateInstalled& l) { return SKDHelper::GetNumber(c, l.type); }},
        {"thickness", [](const TiXmlElement* c, _LaminateInstalled& l) { return SKDHelper::GetNumber(c, l.thickness); }},
        {"description", [](const TiXmlElement* c, _LaminateInstalled& l) {
             return SKDHelper::GetString(c, l.description, sizeof l.description); }},
        {"oem_country", [](const TiXmlElement* c, _LaminateInstalled& l) {
             return SKDHelper::GetString(c, l.oem_country, sizeof l.oem_country); }},
        {"width", [](const TiXmlElement* c, _LaminateInstalled& l) {
             // The converter is passed as a plain function pointer, which lets width and
             // registration share ReadLaminateWord.
             return ReadLaminateWord(c, SKDHelper::LaminatorWidthToInt, l.width); }},
        {"registration", [](const TiXmlElement* c, _LaminateInstalled& l) {
             return ReadLaminateWord(c, SKDHelper::LaminatorRegistrationToInt, l.registration); }},
        {"initial_size", [](const TiXmlElement* c, _LaminateInstalled& l) { return ReadUnsignedInt(c, l.initial_size); }},
        {"panels_remaining", [](const TiXmlElement* c, _LaminateInstalled& l) { return ReadUnsignedInt(c, l.panels_remaining); }},
    };
    return Walk(elem, installed, fields);
}

bool SKDConfigParser::getLaminteControlInfo(const TiXmlElement* elem, _laminateControl& control)
{
    return ReadTriples(elem, control, kLamControlFields);
}

bool SKDConfigParser::getCleaningThresholdsInfo(const TiXmlElement* elem, _CleaningParams& cleaning)
{
    return ReadTriples(elem, cleaning, kCleaningThresholdFields);
}

bool SKDConfigParser::getCleanParams(const TiXmlElement* elem, _CleaningParams& cleaning)
{
    return EachChild(elem, "cleaning_deadline_is_soft", [&](const TiXmlElement* child, bool& result) {
        char* word = cleaning.cleaning_deadline_is_soft;
        // Goes directly into the record, so a word that is not listed stays there as it came, and
        // the completeness check alone keeps the `given` bit off.
        result = SKDHelper::GetString(child, word, sizeof cleaning.cleaning_deadline_is_soft);
        // A known word is kept in the one spelling its readers compare.
        for (const WordCode& known : kDeadlineWords)
            if (result && FieldReaders::SameWord(word, known.word))
                std::strcpy(word, known.word);
    });
}

// ---- words and single fields -------------------------------------------

bool SKDConfigParser::getFeederMode(const TiXmlElement* elem, _eFeedMode& mode)
{
    char word[kWordSize];
    if (elem == nullptr || !ReadWordText(elem, word, sizeof word))
        return false;
    // Unlisted text becomes the hopper mode and still gives true; an element without text keeps
    // the old mode and gives false.
    mode = stringToFeederMode(word);
    return true;
}

_eFeedMode SKDConfigParser::stringToFeederMode(const char* text)
{
    return static_cast<_eFeedMode>(LookUpWord(text, kFeederWords, FEED_MODE_HOPPER));
}

ErrorControl SKDConfigParser::stringToErrorControl(const char* text)
{
    return static_cast<ErrorControl>(LookUpWord(text, kErrorControlWords, ERROR_CONTROL_HIGH));
}

bool SKDConfigParser::getUSBSpeed(const TiXmlElement* elem, USB_Speed& speed)
{
    char word[kWordSize];
    if (elem == nullptr || !ReadWordText(elem, word, sizeof word))
        return false;
    // Unlike the feeder mode, there is no default here: a word other than "full" or "high" leaves
    // the speed as it was, with a true result.
    int code = LookUpWord(word, kUsbSpeedWords, -1);
    if (code >= 0)
        speed = static_cast<USB_Speed>(code);
    return true;
}

bool SKDConfigParser::GetSecurity(const TiXmlElement* elem, WirelessSecurity& security)
{
    return ReadTableWord(elem, security, kSecurityWords);
}

bool SKDConfigParser::GetCrypto(const TiXmlElement* elem, WirelessCrypto& crypto)
{
    return ReadTableWord(elem, crypto, kCipherWords);
}

bool SKDConfigParser::getPhysicalAddress(const TiXmlElement* elem, unsigned char* mac)
{
    // Only the buffer is checked here; it must have room for what SKDHelper::GetPhysicalAddress
    // writes.
    if (mac == nullptr)
        return false;
    return SKDHelper::GetPhysicalAddress(elem, mac);
}

bool SKDConfigParser::getMinMaxVal(const TiXmlElement* elem, _MinMaxVal& triple)
{
    // Adds the null check in front of the helper, so a missing element gives false and keeps the
    // triple. The overload below does the same for fractions.
    return elem != nullptr && SKDHelper::GetMinMaxVal(elem, triple);
}

bool SKDConfigParser::getMinMaxVal(const TiXmlElement* elem, _MinMaxValFloat& triple)
{
    return elem != nullptr && SKDHelper::GetMinMaxVal(elem, triple);
}

bool SKDConfigParser::getIP(const TiXmlElement* elem, SKIPv4Slot& address)
{
    return ReadAddress(elem, address);
}

bool SKDConfigParser::getIP(const TiXmlElement* elem, const char* attr, unsigned long& address)
{
    // This form takes the address from the attribute `attr` through the helper and stores an
    // unsigned long, while the one above reads the element's text with ReadAddress.
    return SKDHelper::GetIP(elem, attr, address);
}

}  // namespace Serak
