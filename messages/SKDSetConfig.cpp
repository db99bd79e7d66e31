/*
 * Composes a "configuration" XML document from an _SKConfiguration record, prints it as wide text
 * and hands a copy without wireless keys to the copy writer. SetConfiguration clears the previous
 * document, starts a new one, lets addConfiguration write the sections chosen by the mask and the
 * card selector, and then calls saveJob. The document and the form switch are shared by the
 * writers; the direct form drops the film and transfer parts. Beside the class, free functions
 * relate mask bits to "given" bits and to readable names, and converters turn codes into words.
 */
#include "SKDSetConfig.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "SKDFieldReaders.h"
#include "SKDMessage.h"

namespace Serak {

// The name under which the wide saveJob has its copy of each composed document written.
const char* const kConfigurationCopyName = "firmwaresettings";

namespace {

using FieldReaders::FieldText;

// The array reference keeps the size of the field known to FieldText; a plain char pointer does
// not compile here, which guards against passing a field whose length has been lost.
template <size_t N>
bool AddText(TiXmlNode* parent, const char* name, const char (&field)[N])
{
    return SKDHelper::AddTagString(parent, name, FieldText(field).c_str());
}

// Dotted text of an IPv4 slot (its low 32 bits, network order).
bool AddAddress(TiXmlNode* parent, const char* name, SKIPv4Slot slot)
{
    struct in_addr addr;
    addr.s_addr = static_cast<in_addr_t>(slot & 0xFFFFFFFFu);
    char text[INET_ADDRSTRLEN] = {0};
    inet_ntop(AF_INET, &addr, text, sizeof text);
    return SKDHelper::AddTagString(parent, name, text);
}

bool AddSwitch(TiXmlNode* parent, const char* name, char on)
{
    // Any value other than 0 counts as on, not just 1.
    return SKDHelper::AddTagString(parent, name, on ? "enabled" : "disabled");
}

// Name lookups into a caller's buffer.
bool CopyName(const char* name, char* out, int size)
{
    // The size is signed, so 0 and negative values are turned away before the cast below could
    // make them huge.
    if (out == nullptr || size <= 0)
        return false;
    // strncpy does not terminate when the name fills the space, so the last byte is set by hand
    // afterwards. "composite" into 5 bytes becomes "comp".
    std::strncpy(out, name, static_cast<size_t>(size) - 1);
    out[size - 1] = '\0';
    return true;
}

// The code is the index into the table. An unknown code still empties the buffer and gives false:
// with two names, code 1 gives the second one, while 2 and -1 give an empty text.
template <size_t N>
bool NameFromTable(const char* const (&table)[N], int code, char* out, int size)
{
    // The sign is tested before the cast, and the result guards the indexing on the next line.
    bool known = code >= 0 && static_cast<size_t>(code) < N;
    bool copied = CopyName(known ? table[code] : "", out, size);
    return known && copied;
}

// A name of one of the shared tables, whose unknown codes give "".
bool KnownName(const char* name, char* out, int size)
{
    // Copied before the name is judged, so an unknown code clears old text from the buffer. The
    // name must not be null, since it is read both here and below.
    bool copied = CopyName(name, out, size);
    return copied && *name != '\0';
}

// The copy on disk must not keep the wireless key: every "key" of a
// "wireless" section is emptied in a clone of the document.
void DropWirelessKeys(TiXmlDocument& doc)
{
    // All top-level elements are visited, and repeated "wireless" and "key" elements too, so the
    // result does not depend on there being just one of each.
    for (TiXmlElement* root = doc.FirstChildElement(); root != nullptr; root = root->NextSiblingElement()) {
        for (TiXmlElement* wireless = root->FirstChildElement("wireless"); wireless != nullptr;
             wireless = wireless->NextSiblingElement("wireless")) {
            // Clear removes the children of the element, which include its text, but not the
            // element itself. The "key" tag therefore stays in the copy, and the step to the next
            // sibling remains valid.
            for (TiXmlElement* key = wireless->FirstChildElement("key"); key != nullptr;
                 key = key->NextSiblingElement("key"))
                key->Clear();
        }
    }
}

}  // namespace

namespace {

// Ties a section bit of the mask to the bit that says its values were given, and to a phrase for
// messages. A section without a row has no "given" bit, so SKConfigUngiven reports it whenever the
// mask asks for it.
const struct {
    long section;
    uint32_t given;
    const char* name;
} kSentSections[] = {
    {SKCONFIG_ETHERNET, SKCONFIG_GIVEN_ETHERNET, "the wired network settings"},
    {SKCONFIG_IMAGING, SKCONFIG_GIVEN_IMAGING, "the print-head resistance and power adjustments"},
    {SKCONFIG_MECH_ADJUSTMENTS, SKCONFIG_GIVEN_MECH_ADJUSTMENTS, "the mechanical offsets and USB time-outs"},
    {SKCONFIG_CLEANING, SKCONFIG_GIVEN_CLEANING, "the cleaning settings"},
    {SKCONFIG_FEEDER_MODE, SKCONFIG_GIVEN_FEEDER_MODE, "the card feeder mode"},
};

} // namespace

// Compares for equality, so it expects one section bit at a time; a mask that combines several
// sections matches no row. 0 means that the section has no "given" bit.
uint32_t SKConfigGivenBit(long section)
{
    for (const auto& s : kSentSections)
        if (s.section == section)
            return s.given;
    return 0;
}

// Returns the part of `mask` that `given` does not cover, as a mask of the same kind; 0 means
// everything asked for was given. If the mask asks for the wired and wireless sections and `given`
// has the wired bit, the wireless bit comes back, because that section has no row in the table.
long SKConfigUngiven(uint32_t given, long mask)
{
    // Every bit of the mask counts, known section or not.
    unsigned long ungiven = 0;
    // Worked on as unsigned so that the top bit can be shifted out cleanly; the probe then becomes
    // 0, and that ends the loop.
    const unsigned long bits = static_cast<unsigned long>(mask);
    for (unsigned long bit = 1; bit != 0; bit <<= 1) {
        if ((bits & bit) == 0)
            continue;
        const uint32_t needed = SKConfigGivenBit(static_cast<long>(bit));
        // The test for 0 is there for bits without a row. ANDing with 0 would reach the same
        // answer, but this way the case is explicit.
        if (needed == 0 || (given & needed) == 0)
            ungiven |= bit;
    }
    return static_cast<long>(ungiven);
}

// Lists the sections in table order, not in the order of their bits, and gathers the remaining
// bits into one hexadecimal phrase at the end. The wired and cleaning bits give "the wired network
// settings, the cleaning settings". A mask of 0 gives an empty string.
std::string SKConfigSectionNames(long mask)
{
    std::string names;
    auto add = [&names](const std::string& name) {
        // The comma goes before each name but the first, so the list has no trailing separator.
        if (!names.empty())
            names += ", ";
        names += name;
    };
    // Collects the bits that got a phrase, so that what is left over can be shown as a number.
    long named = 0;
    for (const auto& s : kSentSections) {
        if ((mask & s.section) != 0) {
            add(s.name);
            named |= s.section;
        }
    }
    if ((mask & ~named) != 0) {
        // The fixed text takes 29 characters with its 0x, and a 64-bit long adds at most 16
        // digits, so 46 bytes with the terminator are enough.
        char other[64];
        std::snprintf(other, sizeof other, "the configuration sections 0x%lx", mask & ~named);
        add(other);
    }
    return names;
}

// The form switch is false until SetConfiguration sets it, so a group writer called earlier writes
// the form with film and transfer parts.
SKDSetConfig::SKDSetConfig() : m_root(nullptr), m_directForm(false) {}

SKDSetConfig::~SKDSetConfig() {}

// Returns before saveJob when addConfiguration gives false, so in that case neither the buffer nor
// the copy is written. This includes a mask that selects nothing, such as 0.
bool SKDSetConfig::SetConfiguration(const _SKConfiguration& record, wchar_t* out, int outLen, long mask,
                                    int cardSelector, bool directForm)
{
    // Set ahead of the writers, because several of them choose their elements by it.
    m_directForm = directForm;
    // Removes the elements of an earlier call, which lets one object compose several messages. The
    // old root pointer is invalid from here until the next line replaces it.
    m_doc.Clear();
    m_root = StartDocument(m_doc, "configuration");
    if (!addConfiguration(m_root, record, mask, cardSelector))
        return false;
    return saveJob(out, outLen);
}

bool SKDSetConfig::saveJob(wchar_t* out, int outLen)
{
    // The copy constructor clones the whole tree, so emptying the keys in the clone leaves the
    // document for the caller complete, key included.
    TiXmlDocument copy(m_doc);
    DropWirelessKeys(copy);
    // Done before the buffer is tested, so a null `out` still leads to a copy although the call
    // returns false. Nothing from this step enters the return value.
    WriteDocumentCopy(copy, kConfigurationCopyName);
    if (out == nullptr)
        return false;
    return HandOverWide(m_doc, out, outLen);
}

bool SKDSetConfig::saveJob(char* path)
{
    return SaveDocument(m_doc, path);
}

// Writes the chosen sections in the order of the statements, whatever the order of the bits. A
// card selector other than 0 limits the call to the cards: with the cards bit and selector 2, just
// "cards" with record.cards[1] is written, even if further bits are set. The result is that of the
// last section written, and false when there was none.
bool SKDSetConfig::addConfiguration(TiXmlElement* root, const _SKConfiguration& record, long mask,
                                    int cardSelector)
{
    if (root == nullptr)
        return false;
    const bool all = cardSelector == 0;
    bool wrote = false;
    bool result = false;
    // Decides whether a section is written and notes that one was. Calling it commits to writing,
    // so the block after each test has to add its elements.
    auto section = [&](long bit, bool condition) {
        bool chosen = (mask & bit) != 0 && condition;
        if (chosen)
            wrote = true;
        return chosen;
    };

    if (section(SKCONFIG_PHYSICAL_ADDRESS, all))
        result = SKDHelper::AddTagPhysicalAddress(root, "physical_address", record.physical_address);
    if (section(SKCONFIG_ETHERNET, all))
        result = addNetworkParams(root, record);
    if (section(SKCONFIG_WIRELESS, all))
        result = addWirelessParams(root, record);
    if (section(SKCONFIG_OCP_LANGUAGE, all))
        result = addOCPLanguage(root, record.ocp_language);
    // One bit covers two elements, "error_control" and "usb_speed", and the result is taken from
    // the second.
    if (section(SKCONFIG_ERROR_CONTROL, all)) {
        addErrorControl(root, record.error_control);
        result = addUSBSpeed(root, record.usb_speed);
    }
    if (section(SKCONFIG_USAGE_COUNTERS, all))
        result = addUsageCounters(root, record);
    if (section(SKCONFIG_STANDBY_TIMEOUT, all))
        result = SKDHelper::AddTagNumber(root, "standby_timeout", record.standby_timeout);
    if (section(SKCONFIG_IMAGING, all))
        result = addImagingParameters(root, record.imaging_parameters);
    // Unlike its neighbours, addRibbonMotorParams does not create its outer group, so this is done
    // here.
    if (section(SKCONFIG_RIBBON_MOTOR, all)) {
        TiXmlElement* group = SKDHelper::AddTag(root, "ribbon_motor_parameters");
        result = addRibbonMotorParams(group, record.ribbon_motor_parameters);
    }
    if (section(SKCONFIG_RIBBON_SENSOR, all))
        result = SKDHelper::AddTagMinMaxVal(root, "ribbon_sensor_offset", record.ribbon_sensor_offset);
    // This bit also brings the USB time-outs, which go directly below the root and not into
    // "mech_adjustments".
    if (section(SKCONFIG_MECH_ADJUSTMENTS, all)) {
        addMechAdjustments(root, record.mech_adjustments);
        result = addUSBTimeout(root, record.usb_timeout);
    }
    if (section(SKCONFIG_MEDIA_INFO, all))
        result = addMediaInfo(root, record);
    // The section is passed over when neither laminate is present. If it was the only one asked
    // for, nothing is written and the whole call gives false.
    if (section(SKCONFIG_LAMINATION,
                all && (record.lamination.top_present || record.lamination.bottom_present)))
        result = addLaminationInfo(root, record.lamination);
    if (section(SKCONFIG_CLEANING, all))
        result = addCleanParams(root, record.cleaning);
    if (section(SKCONFIG_FEEDER_MODE, all))
        result = addFeederParams(root, record.feeder_mode);
    // Selector 0 writes both card types, 1 and 2 one each; any other
    // selector has no card, and an empty "cards" is not written.
    if (section(SKCONFIG_CARDS, cardSelector >= 0 && cardSelector <= 2)) {
        TiXmlElement* cards = SKDHelper::AddTag(root, "cards");
        if (cardSelector == 0 || cardSelector == 1)
            result = addCardInfo(cards, record.cards[0]);
        if (cardSelector == 0 || cardSelector == 2)
            result = addCardInfo(cards, record.cards[1]);
    }
    // The direct form has no transfer settings, so a mask with this bit alone gives false there.
    if (section(SKCONFIG_TRANSFER, all && !m_directForm))
        result = addTransferSettings(root, record.transfer_settings);
    if (section(SKCONFIG_LCD_CONTRAST, all))
        result = SKDHelper::AddTagMinMaxVal(root, "lcd_contrast", record.lcd_contrast);
    if (section(SKCONFIG_INTERNAL_ENCODER, all))
        result = addInternalEncoder(root, record.internal_encoder);

    return wrote && result;
}

// ---- network ------------------------------------------------------------

bool SKDSetConfig::addNetworkParams(TiXmlElement* parent, const _NetworkParams& net)
{
    AddAddress(parent, "ip_address", net.ip_address);
    AddAddress(parent, "gateway", net.gateway);
    AddAddress(parent, "subnet_mask", net.subnet_mask);
    AddSwitch(parent, "dhcp", net.dhcp);
    return AddSwitch(parent, "snmp", net.snmp);
}

// This overload creates the "ethernet" element and passes it on; the one taking _NetworkParams
// adds its values straight to the parent it gets. The wireless pair below is split in the same
// way.
bool SKDSetConfig::addNetworkParams(TiXmlElement* parent, const _SKConfiguration& record)
{
    return addNetworkParams(SKDHelper::AddTag(parent, "ethernet"), record.ethernet);
}

bool SKDSetConfig::addWirelessParams(TiXmlElement* parent, const _WirelessParams& w)
{
    char security[16];
    char crypto[16];
    // The results are ignored: an unknown code empties the buffer, so both buffers hold valid text
    // before they are written out. With 16 bytes, names longer than 15 characters would be cut.
    GetSecurity(w.security, security, sizeof security);
    GetCrypto(w.crypto, crypto, sizeof crypto);
    AddAddress(parent, "ip_address", w.ip_address);
    AddAddress(parent, "gateway", w.gateway);
    AddAddress(parent, "subnet_mask", w.subnet_mask);
    AddSwitch(parent, "dhcp", w.dhcp);
    AddSwitch(parent, "snmp", w.snmp);
    AddSwitch(parent, "radio", w.radio);
    SKDHelper::AddTagString(parent, "security", security);
    SKDHelper::AddTagString(parent, "crypto", crypto);
    AddText(parent, "ssid", w.ssid);
    SKDHelper::AddTagPhysicalAddress(parent, "bssid", w.bssid);
    SKDHelper::AddTagNumber(parent, "channel", w.channel);
    return AddText(parent, "key", w.key);
}

bool SKDSetConfig::addWirelessParams(TiXmlElement* parent, const _SKConfiguration& record)
{
    return addWirelessParams(SKDHelper::AddTag(parent, "wireless"), record.wireless);
}

bool SKDSetConfig::addOCPLanguage(TiXmlElement* parent, const _OCPLanguageCaps& language)
{
    TiXmlElement* group = SKDHelper::AddTag(parent, "ocp_language");
    SKDHelper::AddTagNumber(group, "type", language.type);
    return AddText(group, "name", language.name);
}

bool SKDSetConfig::addErrorControl(TiXmlElement* parent, ErrorControl level)
{
    // A level other than none and high is written as "med", so values outside the enum end there
    // too.
    const char* word = level == ERROR_CONTROL_NONE ? "none" : level == ERROR_CONTROL_HIGH ? "high" : "med";
    return SKDHelper::AddTagString(parent, "error_control", word);
}

bool SKDSetConfig::addUSBSpeed(TiXmlElement* parent, USB_Speed speed)
{
    // Only the full speed is tested for; every other value is written as "high".
    return SKDHelper::AddTagString(parent, "usb_speed", speed == USB_SPEED_FULL ? "full" : "high");
}

bool SKDSetConfig::addUsageCounters(TiXmlElement* parent, const _SKConfiguration& record)
{
    TiXmlElement* group = SKDHelper::AddTag(parent, "usage_counters");
    SKDHelper::AddTagNumber(group, "num_cards_printed", record.num_cards_printed);
    return SKDHelper::AddTagNumber(group, "num_lines_printed", record.num_lines_printed);
}

// ---- imaging and mechanics ----------------------------------------------

bool SKDSetConfig::addImagingParameters(TiXmlElement* parent, const _ImagingParams& imaging)
{
    TiXmlElement* group = SKDHelper::AddTag(parent, "imaging_parameters");
    SKDHelper::AddTagMinMaxVal(group, "printhead_resistance", imaging.printhead_resistance);
    return addPowerAdjustments(SKDHelper::AddTag(group, "user_power_adjustments"),
                               imaging.user_power_adjustments);
}

// Walks a table of names and member pointers, so a new colour needs just a row. The names are
// spelled out because some differ from their members: k_resin_front is written as "k-resin_front"
// and x_resin as "x-resin".
bool SKDSetConfig::addPowerAdjustments(TiXmlElement* parent, const _PowerAdjustments& p)
{
    static const struct {
        const char* name;
        _MinMaxVal _PowerAdjustments::*member;
    } kFields[] = {
        {"yellow", &_PowerAdjustments::yellow},
        {"magenta", &_PowerAdjustments::magenta},
        {"cyan", &_PowerAdjustments::cyan},
        {"k-resin_front", &_PowerAdjustments::k_resin_front},
        {"k-resin_back", &_PowerAdjustments::k_resin_back},
        {"k-dye", &_PowerAdjustments::k_dye},
        {"overlay", &_PowerAdjustments::overlay},
        {"uv_front", &_PowerAdjustments::uv_front},
        {"uv_back", &_PowerAdjustments::uv_back},
        {"helper", &_PowerAdjustments::helper},
        {"x-resin", &_PowerAdjustments::x_resin},
    };
    bool result = false;
    for (const auto& f : kFields)
        result = SKDHelper::AddTagMinMaxVal(parent, f.name, p.*f.member);
    // "inhibit" stays outside the table because it depends on the form; it is left out in the
    // direct one.
    if (!m_directForm)
        result = SKDHelper::AddTagMinMaxVal(parent, "inhibit", p.inhibit);
    return result;
}

// Expects the "ribbon_motor_parameters" element as its parent and adds "takeup_motor" below it.
bool SKDSetConfig::addRibbonMotorParams(TiXmlElement* parent, const _RibbonMotorParams& m)
{
    TiXmlElement* motor = SKDHelper::AddTag(parent, "takeup_motor");
    SKDHelper::AddTagMinMaxVal(motor, "S0", m.S0);
    SKDHelper::AddTagMinMaxVal(motor, "K0", m.K0);
    SKDHelper::AddTagMinMaxVal(motor, "Kb", m.Kb);
    SKDHelper::AddTagMinMaxVal(motor, "Ka", m.Ka);
    SKDHelper::AddTagMinMaxVal(motor, "M0", m.M0);
    SKDHelper::AddTagMinMaxVal(motor, "Mb", m.Mb);
    return SKDHelper::AddTagMinMaxVal(motor, "Ma", m.Ma);
}

// The form decides which offsets appear around a common middle of seven. The direct form adds
// "flipper_sensor_offset" and ends with 8 elements; the other form has three film offsets before
// and five transfer offsets after, 15 in all.
bool SKDSetConfig::addMechAdjustments(TiXmlElement* parent, const _MechanicalAdjustments& m)
{
    TiXmlElement* g = SKDHelper::AddTag(parent, "mech_adjustments");
    if (!m_directForm) {
        SKDHelper::AddTagMinMaxVal(g, "film_print_x_offset", m.film_print_x_offset);
        SKDHelper::AddTagMinMaxVal(g, "film_print_y_offset", m.film_print_y_offset);
        SKDHelper::AddTagMinMaxVal(g, "film_transfer_start_offset", m.film_transfer_start_offset);
    }
    SKDHelper::AddTagMinMaxVal(g, "card_center_x_offset", m.card_center_x_offset);
    SKDHelper::AddTagMinMaxVal(g, "card_mag_x_offset", m.card_mag_x_offset);
    SKDHelper::AddTagMinMaxVal(g, "card_smart_card_x_offset", m.card_smart_card_x_offset);
    SKDHelper::AddTagMinMaxVal(g, "card_smart_card_lf_x_offset", m.card_smart_card_lf_x_offset);
    SKDHelper::AddTagMinMaxVal(g, "card_smart_card_hf_x_offset", m.card_smart_card_hf_x_offset);
    SKDHelper::AddTagMinMaxVal(g, "card_smart_card_uhf_x_offset", m.card_smart_card_uhf_x_offset);
    bool result = SKDHelper::AddTagMinMaxVal(g, "card_center_y_offset", m.card_center_y_offset);
    // Returns here so that the transfer offsets below are not written in the direct form.
    if (m_directForm)
        return SKDHelper::AddTagMinMaxVal(g, "flipper_sensor_offset", m.flipper_sensor_offset);
    SKDHelper::AddTagMinMaxVal(g, "card_transfer_start_y_offset", m.card_transfer_start_y_offset);
    SKDHelper::AddTagMinMaxVal(g, "card_transfer_end_y_offset", m.card_transfer_end_y_offset);
    SKDHelper::AddTagMinMaxVal(g, "card_transfer_roll_y_offset", m.card_transfer_roll_y_offset);
    SKDHelper::AddTagMinMaxVal(g, "film_end_roll_transfer_offset", m.film_end_roll_transfer_offset);
    result = SKDHelper::AddTagMinMaxVal(g, "film_extra_transfer_takeup_move", m.film_extra_transfer_takeup_move);
    return result;
}

bool SKDSetConfig::addUSBTimeout(TiXmlElement* parent, const _USBTimeout& timeout)
{
    TiXmlElement* group = SKDHelper::AddTag(parent, "usb_timeout");
    SKDHelper::AddTagMinMaxVal(group, "read", timeout.read);
    return SKDHelper::AddTagMinMaxVal(group, "write", timeout.write);
}

// ---- media ------------------------------------------------------------------

bool SKDSetConfig::addMediaInfo(TiXmlElement* parent, const _SKConfiguration& record)
{
    TiXmlElement* group = SKDHelper::AddTag(parent, "media_info");
    bool result = addRibbonInfo(group, "ribbon", record.ribbon);
    // Film is described with the same record type and writer as the ribbon, and is left out in the
    // direct form.
    if (!m_directForm)
        result = addRibbonInfo(group, "film", record.film);
    return result;
}

bool SKDSetConfig::addRibbonInfo(TiXmlElement* parent, const char* name, const _RibbonInfo& ribbon)
{
    TiXmlElement* group = SKDHelper::AddTag(parent, name);
    SKDHelper::AddTagNumber(group, "type", ribbon.type);
    // The description is looked up from ribbon_code, not from the type number written just above,
    // so the two fields have to agree in the record.
    SKDHelper::AddTagString(group, "description", SKDHelper::RibbonIntToName(ribbon.ribbon_code));
    AddText(group, "oem_country", ribbon.oem_country);
    SKDHelper::AddTagNumber(group, "initial_size", ribbon.initial_size);
    return SKDHelper::AddTagNumber(group, "panels_remaining", ribbon.panels_remaining);
}

// "laminate_common" is written whenever this is called, the two laminates only when their flags
// are set. The result comes from the last part written, which is the bottom laminate if it is
// present.
bool SKDSetConfig::addLaminationInfo(TiXmlElement* parent, const _LaminationIfo& lamination)
{
    TiXmlElement* group = SKDHelper::AddTag(parent, "lamination");
    TiXmlElement* common = SKDHelper::AddTag(group, "laminate_common");
    const _laminate_common& c = lamination.laminate_common;
    SKDHelper::AddTagMinMaxVal(common, "patch_length_adj", c.patch_length_adj);
    SKDHelper::AddTagMinMaxVal(common, "coarse_x_offset", c.coarse_x_offset);
    SKDHelper::AddTagMinMaxVal(common, "speed_adjust", c.speed_adjust);
    bool result = SKDHelper::AddTagMinMaxVal(common, "passthru_speed_adj", c.passthru_speed_adj);
    if (lamination.top_present)
        result = addLaminateInfo(group, lamination.top_laminate, true);
    if (lamination.bottom_present)
        result = addLaminateInfo(group, lamination.bottom_laminate, false);
    return result;
}

// One writer serves both sides because their records have the same type; `top` selects the tags
// alone and must match the laminate passed in. The group is called "bottom_laminate", but the tags
// in its control part start with "bot_".
bool SKDSetConfig::addLaminateInfo(TiXmlElement* parent, const _Laminate& laminate, bool top)
{
    TiXmlElement* group = SKDHelper::AddTag(parent, top ? "top_laminate" : "bottom_laminate");
    const _LaminateInstalled& in = laminate.laminate_installed;
    TiXmlElement* installed = SKDHelper::AddTag(group, "laminate_installed");
    SKDHelper::AddTagNumber(installed, "type", in.type);
    AddText(installed, "description", in.description);
    SKDHelper::AddTagNumber(installed, "thickness", in.thickness);
    SKDHelper::AddTagNumber(installed, "registration", in.registration);
    SKDHelper::AddTagNumber(installed, "width", in.width);
    AddText(installed, "oem_country", in.oem_country);
    SKDHelper::AddTagNumber(installed, "initial_size", in.initial_size);
    SKDHelper::AddTagNumber(installed, "panels_remaining", in.panels_remaining);
    TiXmlElement* control = SKDHelper::AddTag(group, "laminate_control");
    SKDHelper::AddTagMinMaxVal(control, top ? "top_x_adj_fine_offset" : "bot_x_adj_fine_offset",
                               laminate.laminate_control.x_adj_fine_offset);
    return SKDHelper::AddTagMinMaxVal(control, top ? "top_temp_adjust" : "bot_temp_adjust",
                                      laminate.laminate_control.temp_adjust);
}

// ---- cleaning, feeder, cards ----------------------------------------------

bool SKDSetConfig::addCleanParams(TiXmlElement* parent, const _CleaningParams& cleaning)
{
    TiXmlElement* group = SKDHelper::AddTag(parent, "cleaning");
    AddText(group, "cleaning_deadline_is_soft", cleaning.cleaning_deadline_is_soft);
    // The thresholds form a second group beside "cleaning" under the same parent, not inside it.
    TiXmlElement* thresholds = SKDHelper::AddTag(parent, "cleaning_thresholds");
    SKDHelper::AddTagMinMaxVal(thresholds, "alcohol_card_cleaning", cleaning.alcohol_card_cleaning);
    return SKDHelper::AddTagMinMaxVal(thresholds, "pre_warning", cleaning.pre_warning);
}

bool SKDSetConfig::addFeederParams(TiXmlElement* parent, _eFeedMode mode)
{
    return SKDHelper::AddTagString(parent, "feeder_mode", FeederModeName(mode));
}

// Writes one "card" element. The transfer groups come between the information and "cal_table", and
// are missing in the direct form. Overload resolution picks the card versions of the temperature
// and speed writers by the types of the members.
bool SKDSetConfig::addCardInfo(TiXmlElement* parent, const _CustomCardInfo& card)
{
    TiXmlElement* group = SKDHelper::AddTag(parent, "card");
    addCardInformation(group, card);
    if (!m_directForm) {
        addTransferTemps(group, card.transfer_temps);
        addTransferSpeeds(group, card.transfer_speeds);
    }
    SKDHelper::AddTagNumber(group, "cal_table", card.cal_table);
    return addLamAdjustments(group, card.laminator_adjustments);
}

bool SKDSetConfig::addCardInformation(TiXmlElement* parent, const _CustomCardInfo& card)
{
    TiXmlElement* group = SKDHelper::AddTag(parent, "information");
    SKDHelper::AddTagNumber(group, "type", card.type);
    AddText(group, "halvo_part_number", card.halvo_part_number);
    AddText(group, "description", card.description);
    SKDHelper::AddTagFloat(group, "thickness", card.thickness);
    SKDHelper::AddTagString(group, "coercivity", CoercivityName(card.coercivity));
    SKDHelper::AddTagBool(group, "mag_stripe", card.mag_stripe);
    SKDHelper::AddTagBool(group, "contact_encode", card.contact_encode);
    return SKDHelper::AddTagBool(group, "non_contact_encode", card.non_contact_encode);
}

bool SKDSetConfig::addTransferTemps(TiXmlElement* parent, const _TransferTempInfo& t)
{
    TiXmlElement* group = SKDHelper::AddTag(parent, "transfer_temps");
    SKDHelper::AddTagMinMaxVal(group, "top_single", t.top_single);
    SKDHelper::AddTagMinMaxVal(group, "bot_single", t.bot_single);
    SKDHelper::AddTagMinMaxVal(group, "top_double", t.top_double);
    return SKDHelper::AddTagMinMaxVal(group, "bot_double", t.bot_double);
}

bool SKDSetConfig::addTransferSpeeds(TiXmlElement* parent, const _TransferSpeedInfo& s)
{
    TiXmlElement* group = SKDHelper::AddTag(parent, "transfer_speeds");
    SKDHelper::AddTagMinMaxVal(group, "input_single", s.input_single);
    SKDHelper::AddTagMinMaxVal(group, "output_single", s.output_single);
    SKDHelper::AddTagMinMaxVal(group, "input_double", s.input_double);
    return SKDHelper::AddTagMinMaxVal(group, "output_double", s.output_double);
}

bool SKDSetConfig::addLamAdjustments(TiXmlElement* parent, const _LaminationAdjustmentsNew& a)
{
    TiXmlElement* group = SKDHelper::AddTag(parent, "laminator_adjustments");
    SKDHelper::AddTagMinMaxVal(group, "top_temp_adjust", a.top_temp_adjust);
    SKDHelper::AddTagMinMaxVal(group, "bot_temp_adjust", a.bot_temp_adjust);
    return SKDHelper::AddTagMinMaxVal(group, "speed_adjust", a.speed_adjust);
}

// ---- image transfer, display, encoder -------------------------------------

bool SKDSetConfig::addTransferSettings(TiXmlElement* parent, const _ImageTransferInfo& transfer)
{
    TiXmlElement* group = SKDHelper::AddTag(parent, "transfer_settings");
    // 2 gives "dual" and 1 gives "single"; any other number still writes the element, with an
    // empty text.
    const char* type = transfer.transfer_type == 2 ? "dual" : transfer.transfer_type == 1 ? "single" : "";
    SKDHelper::AddTagString(group, "transfer_type", type);
    addTransferTemps(group, transfer.transfer_temps);
    return addTransferSpeeds(group, transfer.transfer_speeds);
}

// The overload for the image transfer writes 12 values, against four in the one for cards, under
// the same tag "transfer_temps". The enclosing element tells the two apart, and the argument type
// decides which is called.
bool SKDSetConfig::addTransferTemps(TiXmlElement* parent, const _ImageTransferTempInfo& t)
{
    static const struct {
        const char* name;
        _MinMaxVal _ImageTransferTempInfo::*member;
    } kFields[] = {
        {"top_single", &_ImageTransferTempInfo::top_single},
        {"bot_single", &_ImageTransferTempInfo::bot_single},
        {"top_double", &_ImageTransferTempInfo::top_double},
        {"bot_double", &_ImageTransferTempInfo::bot_double},
        {"top_single_offset", &_ImageTransferTempInfo::top_single_offset},
        {"bot_single_offset", &_ImageTransferTempInfo::bot_single_offset},
        {"top_double_offset", &_ImageTransferTempInfo::top_double_offset},
        {"bot_double_offset", &_ImageTransferTempInfo::bot_double_offset},
        {"top_temp_cal", &_ImageTransferTempInfo::top_temp_cal},
        {"bot_temp_cal", &_ImageTransferTempInfo::bot_temp_cal},
        {"top_temp_tilt", &_ImageTransferTempInfo::top_temp_tilt},
        {"bot_temp_tilt", &_ImageTransferTempInfo::bot_temp_tilt},
    };
    TiXmlElement* group = SKDHelper::AddTag(parent, "transfer_temps");
    bool result = false;
    for (const auto& f : kFields)
        result = SKDHelper::AddTagMinMaxVal(group, f.name, t.*f.member);
    return result;
}

bool SKDSetConfig::addTricolorSettings(TiXmlElement* parent, const _RGBINT& rgb)
{
    TiXmlElement* group = SKDHelper::AddTag(parent, "tricolor_settings");
    SKDHelper::AddTagNumber(group, "red", rgb.red);
    SKDHelper::AddTagNumber(group, "green", rgb.green);
    return SKDHelper::AddTagNumber(group, "blue", rgb.blue);
}

bool SKDSetConfig::addInternalEncoder(TiXmlElement* parent, const _InternalEncoderInfo& encoder)
{
    char channel[16];
    char contactless[16];
    // Both converters write the buffer for unknown codes too, so the arrays need no initial value.
    CommsChannelFromInt(encoder.comms_channel, channel, sizeof channel);
    ContactlessEncFromInt(encoder.contactless_encoder[0], contactless, sizeof contactless);
    TiXmlElement* group = SKDHelper::AddTag(parent, "internal_encoder");
    SKDHelper::AddTagString(group, "comms_channel", channel);
    SKDHelper::AddTagBool(group, "contact_encoding", encoder.contact_encoding);
    return SKDHelper::AddTagString(group, "contactless_encoder", contactless);
}

// ---- code to name -----------------------------------------------------------

bool SKDSetConfig::GetSecurity(int code, char* out, int size)
{
    return KnownName(SecurityModeName(code), out, size);
}

bool SKDSetConfig::GetCrypto(int code, char* out, int size)
{
    return KnownName(CipherName(code), out, size);
}

bool SKDSetConfig::FeederModeToString(int code, char* out, int size)
{
    bool copied = CopyName(FeederModeName(code), out, size);
    // Whether the code is known is judged by its range and not by the name found. A mode added
    // outside the range from FEED_MODE_MANUAL to FEED_MODE_AUTO would be named in the buffer but
    // reported as false.
    return copied && code >= FEED_MODE_MANUAL && code <= FEED_MODE_AUTO;
}

bool SKDSetConfig::RibbonNameToString(int code, char* out, int size)
{
    const char* name = SKDHelper::RibbonIntToName(code);
    bool copied = CopyName(name, out, size);
    // An empty name marks an unknown ribbon code; the buffer has been emptied by then.
    return copied && name[0] != '\0';
}

bool SKDSetConfig::CommsChannelFromInt(int code, char* out, int size)
{
    // Code 2 is "usb" in this document, whereas SKDSetCaps writes "usb_2_0" for it, so the two
    // lookups cannot replace each other. The result tells only whether the copy was made: code 3
    // empties the buffer and gives true.
    return CopyName(code == 1 ? "serial" : code == 2 ? "usb" : "", out, size);
}

bool SKDSetConfig::ContactlessEncFromInt(int code, char* out, int size)
{
    return CopyName(code == 1 ? "mifare" : "", out, size);
}

bool SKDSetConfig::ribbonTypeToString(int code, char* out, int size)
{
    // The position in the array is the code, 0 for "dye_sub" and 1 for "resin", so new names
    // belong at the end. The same holds for the two tables below.
    static const char* const kNames[] = {"dye_sub", "resin"};
    return NameFromTable(kNames, code, out, size);
}

bool SKDSetConfig::feederSmartToString(int code, char* out, int size)
{
    static const char* const kNames[] = {"contact", "iclass", "mifare", "prox", "uhf", "legic"};
    return NameFromTable(kNames, code, out, size);
}

bool SKDSetConfig::feederTypeToString(int code, char* out, int size)
{
    static const char* const kNames[] = {"composite", "pvc"};
    return NameFromTable(kNames, code, out, size);
}

}  // namespace Serak
