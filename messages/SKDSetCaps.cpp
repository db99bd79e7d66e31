/*
 * Builds a "capabilities" XML document from a _Capabilities record and prints it as wide text.
 * SetCapabilities stores the direct switch, starts the document, lets addCapabilities add the
 * children that the selector asks for, and prints through saveJob. The group writers hang their
 * elements below the root and turn numeric codes into words through the tables at the top; the
 * converters for coded values draw on the same tables, so both give the same words. The direct
 * switch is shared state, read by "print_system" and its converter, so it has to be set before
 * either is used.
 */
#include "SKDSetCaps.h"

#include <cstring>
#include <string>

#include "SKDHelper.h"
#include "SKDMessage.h"

namespace Serak {

namespace {

// One row of a lookup table. Codes need not start at 0 or be contiguous, as the graphic formats 1,
// 2, 8, 9 and 10 show, which is why rows are searched and not indexed.
struct CodeName {
    int code;
    const char* name;
};

// Linear search in which the first matching row wins, so a code should appear once per table. N is
// deduced from the array, so a table can grow without a count to maintain. The fallback is
// returned as given, null included: in kGraphicFormats code 9 gives "tiff", while code 3 gives
// what the caller passed.
template <size_t N>
const char* nameOf(int code, const CodeName (&table)[N], const char* fallback)
{
    for (const CodeName& row : table)
        if (row.code == code)
            return row.name;
    return fallback;
}

// Passes null as the fallback to tell a miss from a hit, which works as long as no row has a null
// name.
template <size_t N>
bool known(int code, const CodeName (&table)[N])
{
    return nameOf(code, table, nullptr) != nullptr;
}

const CodeName kSides[] = {{2, "2_side"}, {1, "1_side"}};
// Has the two side codes of kSides plus 0, so 0 is a known laminator type but an unknown print
// type.
const CodeName kLaminatorTypes[] = {{2, "2_side"}, {1, "1_side"}, {0, "none"}};
const CodeName kMagHeads[] = {{0, "none"}, {1, "iso"}, {2, "aamva"}, {3, "custom"}, {4, "binary"}};
const CodeName kStripeLocations[] = {{0, "back"}, {1, "front"}};
const CodeName kPortTypes[] = {
    {0, "usb_2_0"}, {1, "serial"}, {2, "ethernet_10_100"}, {3, "ethernet_10_100_1G"}};
const CodeName kProtocols[] = {{0, "snmp"}, {1, "snmp_trap"}, {2, "http"}, {3, "serak"}};
const CodeName kTransports[] = {{0, "udp"}, {1, "tcp"}, {2, "usb"}, {3, "usb_2_0"}};
// Has no row for the absence of an algorithm. Its users pass "none" as the fallback, so code 0 is
// written as "none" yet does not count as known.
const CodeName kEncAlgorithms[] = {{2, "3des"}, {1, "aes"}};
const CodeName kGraphicFormats[] = {
    {1, "bmp"}, {2, "jpeg"}, {8, "tga"}, {9, "tiff"}, {10, "raw"}};
const CodeName kFontStyles[] = {{3, "italic"}, {2, "bold"}, {1, "regular"}};
const CodeName kCommsChannels[] = {{2, "usb_2_0"}, {1, "serial"}};
const CodeName kContactless[] = {{1, "mifare"}};
const CodeName kRibbonTypes[] = {{0, "dye_sub"}, {1, "resin"}};
const CodeName kFeederTypes[] = {{0, "composite"}, {1, "pvc"}};
const CodeName kFeederSmart[] = {{0, "contact"}, {1, "iclass"}, {2, "mifare"},
                                 {3, "prox"},    {4, "uhf"},    {5, "legic"}};
// These codes are tested as bits of a mask by addImageSharpeningLevels, not compared for equality
// like those of the other tables, so several rows can apply to one record. The order of the rows
// is the order of the elements written.
const CodeName kSharpeningLevels[] = {{SHARPENING_OFF, "off"},
                                      {SHARPENING_NORMAL, "normal"},
                                      {SHARPENING_HIGH, "high"},
                                      {SHARPENING_LOW, "low"}};

// Copies `name` into the caller's buffer, cut and terminated.
bool copyName(const char* name, char* out, size_t size)
{
    // The size test also protects the subtraction below: with a size of 0, size - 1 would wrap to
    // the largest size_t and the copy would not be limited.
    if (!out || size == 0)
        return false;
    size_t n = strlen(name);
    // One byte is kept for the terminator: "3des" into 4 bytes becomes "3de", into 5 bytes it fits
    // whole.
    if (n > size - 1)
        n = size - 1;
    memcpy(out, name, n);
    out[n] = '\0';
    return true;
}

// A text field of the record, which may fill its whole field unterminated.
template <size_t N>
std::string fieldText(const char (&field)[N])
{
    // strnlen stops at N, so a full field is not read past its end, and a shorter text ends at its
    // first zero byte.
    return std::string(field, strnlen(field, N));
}

// Entries of a list that may be walked: none without an array.
template <typename Entry>
int usableCount(int count, const Entry* entries)
{
    // A negative count gives 0 as well, so the loops bounded by this touch no entry.
    return entries && count > 0 ? count : 0;
}

} // namespace

// The root stays null until SetCapabilities runs, and addCapabilities turns a null root down.
SKDSetCaps::SKDSetCaps() : m_root(nullptr), m_direct(false) {}

// The root needs no delete: a TinyXML document owns its elements and frees them when m_doc is
// destroyed.
SKDSetCaps::~SKDSetCaps() {}

bool SKDSetCaps::SetCapabilities(const _Capabilities& caps, wchar_t* out, int capacity,
                                 int selector, bool direct)
{
    // Set before any child is added, because "print_system" is written from it. It keeps its value
    // afterwards for printSystemTypeToString.
    m_direct = direct;
    m_root = StartDocument(m_doc, "capabilities");
    // The result is dropped, so a group that reports false, such as an empty barcode list, does
    // not stop the document from being printed.
    addCapabilities(m_root, caps, selector);
    return saveJob(out, capacity);
}

// Children go into the document in the order of these statements. Each step overwrites `result`,
// so in the full form addBarCodes alone decides it: a record without barcodes gives false whatever
// the other groups returned.
bool SKDSetCaps::addCapabilities(TiXmlElement* root, const _Capabilities& caps, int selector)
{
    using H = SKDHelper;
    if (!root)
        return false;
    // The two narrow selectors return at once, so the root gets nothing besides their own
    // elements. With mag_encoder 2 the text here is "aamva".
    if (selector == CAPS_SELECT_MAG_ENCODER)
        return H::AddTagString(root, "mag_encoder", nameOf(caps.mag_encoder, kMagHeads, ""));
    if (selector == CAPS_SELECT_INTERNAL_ENCODER)
        return addInternalEncoderOnly(root, caps.internal_encoder);
    if (selector != CAPS_SELECT_ALL)
        return false;

    bool result = false;
    // The four groups tested here are left out when their count is 0, while later lists such as
    // the fonts write their group element even when it stays empty. A non-zero count with a null
    // array passes this test and gives a group without entries.
    if (caps.num_host_ports != 0)
        result = addHostPorts(root, caps);
    if (caps.num_device_ports != 0)
        result = addDevicePorts(root, caps);
    if (caps.num_sw_interfaces != 0)
        result = addSWInterfaces(root, caps);
    if (caps.num_ocp_languages != 0)
        result = addOcpLanguages(root, caps);
    result = addImageSharpeningLevels(root, caps);
    result = addSecurityCaps(root, caps.security);
    result = addMemoryCaps(root, caps);
    result = addGraphicFormatsCaps(root, caps);
    result = addFontsCaps(root, caps);
    result = addTemplateCaps(root, caps);
    result = addGraphicsCaps(root, caps);
    result = H::AddTagString(root, "print_system", m_direct ? "direct_to_card" : "retransfer");
    result = H::AddTagString(root, "print_type", nameOf(caps.print_type, kSides, ""));
    result = H::AddTagString(root, "laminator", caps.laminator ? "present" : "notpresent");
    // The type depends on the flag, so "notpresent" is not followed by a type, whatever
    // laminator_type holds.
    if (caps.laminator)
        result = H::AddTagString(root, "laminator_type",
                                 nameOf(caps.laminator_type, kLaminatorTypes, ""));
    result = addMediaPathCaps(root, caps);
    result = addImageCaps(root, caps);
    result = H::AddTagString(root, "mag_encoder", nameOf(caps.mag_encoder, kMagHeads, ""));
    result = H::AddTagString(root, "mag_stripe", nameOf(caps.mag_stripe, kStripeLocations, ""));
    result = addInternalEncoder(root, caps.internal_encoder);
    result = addBarCodes(root, caps);
    return result;
}

bool SKDSetCaps::saveJob(wchar_t* out, int capacity)
{
    return HandOverWide(m_doc, out, capacity);
}

bool SKDSetCaps::saveJob(const char* path)
{
    return SaveDocument(m_doc, path);
}

// ---- group writers -------------------------------------------------------

bool SKDSetCaps::addHostPorts(TiXmlElement* root, const _Capabilities& caps)
{
    return addPorts(SKDHelper::AddTag(root, "host_ports"), caps.host_ports, caps.num_host_ports,
                    "host_port");
}

bool SKDSetCaps::addDevicePorts(TiXmlElement* root, const _Capabilities& caps)
{
    return addPorts(SKDHelper::AddTag(root, "device_ports"), caps.device_ports,
                    caps.num_device_ports, "device_port");
}

// Shared by host and device ports, which differ in their arrays and tag names. The callers create
// the group element within the call itself, so its null test sits here. The result follows the
// last "type" element; that of "port_id" is not kept. A port with id 1 and type 2 gives "port_id"
// 1 and "type" "ethernet_10_100".
bool SKDSetCaps::addPorts(TiXmlElement* parent, const _PortCaps* ports, int count,
                          const char* entryName)
{
    bool result = false;
    if (!parent)
        return false;
    for (int i = 0; i < usableCount(count, ports); ++i) {
        TiXmlElement* entry = SKDHelper::AddTag(parent, entryName);
        SKDHelper::AddTagNumber(entry, "port_id", ports[i].port_id);
        result = SKDHelper::AddTagString(entry, "type", nameOf(ports[i].type, kPortTypes, ""));
    }
    return result;
}

bool SKDSetCaps::addSWInterfaces(TiXmlElement* root, const _Capabilities& caps)
{
    bool result = false;
    TiXmlElement* group = SKDHelper::AddTag(root, "software_interfaces");
    for (int i = 0; i < usableCount(caps.num_sw_interfaces, caps.sw_interfaces); ++i) {
        const _InterfaceCaps& iface = caps.sw_interfaces[i];
        TiXmlElement* entry = SKDHelper::AddTag(group, "software_interface");
        // An unknown protocol or transport is still written, with the fallback word, so the entry
        // is kept and its port number is not lost. Protocol 0, transport 0 and port 161 give
        // "snmp", "udp" and 161.
        SKDHelper::AddTagString(entry, "protocol", nameOf(iface.protocol, kProtocols, ""));
        SKDHelper::AddTagString(entry, "transport", nameOf(iface.transport, kTransports, ""));
        result = SKDHelper::AddTagNumber(entry, "port", iface.port);
    }
    return result;
}

bool SKDSetCaps::addOcpLanguages(TiXmlElement* root, const _Capabilities& caps)
{
    bool result = false;
    TiXmlElement* group = SKDHelper::AddTag(root, "ocp_languages");
    for (int i = 0; i < usableCount(caps.num_ocp_languages, caps.ocp_languages); ++i) {
        const _OCPLanguageCaps& language = caps.ocp_languages[i];
        TiXmlElement* entry = SKDHelper::AddTag(group, "ocp_language");
        SKDHelper::AddTagNumber(entry, "type", language.type);
        // The temporary string lives until the end of this statement, so its c_str() pointer is
        // valid throughout the call.
        result = SKDHelper::AddTagString(entry, "name", fieldText(language.name).c_str());
    }
    return result;
}

bool SKDSetCaps::addImageSharpeningLevels(TiXmlElement* root, const _Capabilities& caps)
{
    bool result = false;
    TiXmlElement* group = SKDHelper::AddTag(root, "image_sharpening_levels");
    // When the mask holds both the normal and the high bit, two elements follow, "normal" before
    // "high". With no bit matched the group stays empty and the result is false.
    for (const CodeName& level : kSharpeningLevels)
        if (caps.image_sharpening_levels & level.code)
            result = SKDHelper::AddTagString(group, "image_sharpening_level", level.name);
    return result;
}

bool SKDSetCaps::addSecurityCaps(TiXmlElement* root, const _SecurityCaps& security)
{
    TiXmlElement* group = SKDHelper::AddTag(root, "security");
    SKDHelper::AddTagBool(group, "passkey_protection", security.passkey_protection);
    return SKDHelper::AddTagString(group, "encryption_algorithm",
                                   nameOf(security.encryption_algorithm, kEncAlgorithms, "none"));
}

bool SKDSetCaps::addMemoryCaps(TiXmlElement* root, const _Capabilities& caps)
{
    TiXmlElement* group = SKDHelper::AddTag(root, "memory");
    SKDHelper::AddTagNumber(group, "ram", caps.ram);
    return SKDHelper::AddTagLong(group, "flash", caps.flash);
}

bool SKDSetCaps::addGraphicFormatsCaps(TiXmlElement* root, const _Capabilities& caps)
{
    bool result = false;
    TiXmlElement* group = SKDHelper::AddTag(root, "graphic_formats");
    for (int i = 0; i < usableCount(caps.num_graphic_formats, caps.graphic_formats); ++i)
        result = SKDHelper::AddTagString(group, "graphic_format",
                                         nameOf(caps.graphic_formats[i], kGraphicFormats, ""));
    return result;
}

bool SKDSetCaps::addFontsCaps(TiXmlElement* root, const _Capabilities& caps)
{
    bool result = false;
    TiXmlElement* group = SKDHelper::AddTag(root, "fonts");
    for (int i = 0; i < usableCount(caps.num_fonts, caps.fonts); ++i) {
        const _FontCaps& font = caps.fonts[i];
        TiXmlElement* entry = SKDHelper::AddTag(group, "font");
        SKDHelper::AddTagString(entry, "name", fieldText(font.name).c_str());
        SKDHelper::AddTagBool(entry, "scalable", font.scalable);
        // Styles are single codes here, not a combination of flags: 3 gives "italic" alone, and a
        // code outside 1 to 3 gives "none".
        result = SKDHelper::AddTagString(entry, "style", nameOf(font.style, kFontStyles, "none"));
    }
    return result;
}

bool SKDSetCaps::addTemplateCaps(TiXmlElement* root, const _Capabilities& caps)
{
    bool result = false;
    TiXmlElement* group = SKDHelper::AddTag(root, "templates");
    for (int i = 0; i < usableCount(caps.num_templates, caps.templates); ++i) {
        const _TemplateCaps& entry = caps.templates[i];
        TiXmlElement* elem = SKDHelper::AddTag(group, "template");
        result = SKDHelper::AddTagString(elem, "name", fieldText(entry.name).c_str());
    }
    return result;
}

bool SKDSetCaps::addGraphicsCaps(TiXmlElement* root, const _Capabilities& caps)
{
    bool result = false;
    TiXmlElement* group = SKDHelper::AddTag(root, "graphics");
    for (int i = 0; i < usableCount(caps.num_graphics, caps.graphics); ++i) {
        // Graphics use the same entry type as templates; the difference is that their location is
        // written too.
        const _TemplateCaps& entry = caps.graphics[i];
        TiXmlElement* elem = SKDHelper::AddTag(group, "graphic");
        SKDHelper::AddTagString(elem, "name", fieldText(entry.name).c_str());
        result = SKDHelper::AddTagString(elem, "location", fieldText(entry.location).c_str());
    }
    return result;
}

bool SKDSetCaps::addMediaPathCaps(TiXmlElement* root, const _Capabilities& caps)
{
    TiXmlElement* group = SKDHelper::AddTag(root, "media_path");
    SKDHelper::AddTagBool(group, "atm", caps.atm);
    return SKDHelper::AddTagNumber(group, "magazine_capacity", caps.magazine_capacity);
}

bool SKDSetCaps::addImageCaps(TiXmlElement* root, const _Capabilities& caps)
{
    TiXmlElement* group = SKDHelper::AddTag(root, "image");
    // Both pages use the tags "length" and "width", so the values can be told apart only by the
    // page element that encloses them.
    TiXmlElement* logical = SKDHelper::AddTag(group, "logical_page");
    SKDHelper::AddTagNumber(logical, "length", caps.logical_page_length);
    SKDHelper::AddTagNumber(logical, "width", caps.logical_page_width);
    TiXmlElement* physical = SKDHelper::AddTag(group, "physical_page");
    SKDHelper::AddTagNumber(physical, "length", caps.physical_page_length);
    SKDHelper::AddTagNumber(physical, "width", caps.physical_page_width);
    return SKDHelper::AddTagNumber(group, "print_resolution", caps.print_resolution);
}

// The form used in the whole document: its three children are written whatever the record holds,
// and the channel word comes from comms_channel. Of contactless_encoder only the first element is
// read.
bool SKDSetCaps::addInternalEncoder(TiXmlElement* root, const _InternalEncoderInfo& encoder)
{
    TiXmlElement* group = SKDHelper::AddTag(root, "internal_encoder");
    SKDHelper::AddTagString(group, "comms_channel",
                            nameOf(encoder.comms_channel, kCommsChannels, ""));
    SKDHelper::AddTagBool(group, "contact_encoding", encoder.contact_encoding);
    return SKDHelper::AddTagString(group, "contactless_encoder",
                                   nameOf(encoder.contactless_encoder[0], kContactless, ""));
}

// The form used for the encoder selector: it writes what is switched on and leaves out the rest.
// With contact_station set, contact_encoding clear and contactless code 1, it gives
// "contact_station" "yes", then a group with "comms_channel" "usb_2_0" and "contactless_encoder"
// "mifare". With nothing set it adds no element and returns false.
bool SKDSetCaps::addInternalEncoderOnly(TiXmlElement* root, const _InternalEncoderInfo& encoder)
{
    bool result = false;
    if (encoder.contact_station)
        result = SKDHelper::AddTagString(root, "contact_station", "yes");
    const int contactless = encoder.contactless_encoder[0];
    if (encoder.comms_channel == 0 && !encoder.contact_encoding && contactless == 0)
        return result;
    TiXmlElement* group = SKDHelper::AddTag(root, "internal_encoder");
    // The channel word is fixed here and not looked up. The comms_channel of the record merely
    // helps to decide whether the group appears: a channel of 1 with both encodings off gives a
    // group without children.
    if (contactless != 0 || encoder.contact_encoding)
        result = SKDHelper::AddTagString(group, "comms_channel", "usb_2_0");
    if (encoder.contact_encoding)
        result = SKDHelper::AddTagString(group, "contact_encoding", "yes");
    if (contactless != 0)
        result = SKDHelper::AddTagString(group, "contactless_encoder",
                                         nameOf(contactless, kContactless, ""));
    return result;
}

bool SKDSetCaps::addBarCodes(TiXmlElement* root, const _Capabilities& caps)
{
    bool result = false;
    TiXmlElement* group = SKDHelper::AddTag(root, "barcodes");
    for (int i = 0; i < usableCount(caps.num_barcodes, caps.barcodes); ++i) {
        result = SKDHelper::AddTagString(group, "barcode", fieldText(caps.barcodes[i].name).c_str());
    }
    return result;
}

// ---- converters ----------------------------------------------------------

bool SKDSetCaps::printSystemTypeToString(int, char* out, size_t size)
{
    // The code is ignored. Before SetCapabilities has run the switch is false, so the answer is
    // "retransfer".
    return copyName(m_direct ? "direct_to_card" : "retransfer", out, size);
}

bool SKDSetCaps::printTypeToString(int code, char* out, size_t size)
{
    // copyName stands first so that the buffer is written even for an unknown code; testing
    // `known` first would leave old text in it. Code 2 writes "2_side" and gives true, code 3
    // writes the fallback and gives false. The converters below that have this shape depend on the
    // same order.
    return copyName(nameOf(code, kSides, ""), out, size) && known(code, kSides);
}

bool SKDSetCaps::LaminatorToString(int code, char* out, size_t size)
{
    // Any code other than 0 counts as present, negative ones included, so there is no unknown code
    // to report.
    return copyName(code != 0 ? "present" : "notpresent", out, size);
}

bool SKDSetCaps::LamTypeToString(int code, char* out, size_t size)
{
    // Checked here as well, because an unknown code does not get as far as the check inside
    // copyName.
    if (!out || size == 0)
        return false;
    const char* name = nameOf(code, kLaminatorTypes, nullptr);
    if (name)
        copyName(name, out, size);
    return true;
}

bool SKDSetCaps::MagHeadTypeToString(int code, char* out, size_t size)
{
    return copyName(nameOf(code, kMagHeads, ""), out, size) && known(code, kMagHeads);
}

bool SKDSetCaps::magStripeLocationToString(int code, char* out, size_t size)
{
    return copyName(nameOf(code, kStripeLocations, ""), out, size) && known(code, kStripeLocations);
}

bool SKDSetCaps::portTypeToString(int code, char* out, size_t size)
{
    return copyName(nameOf(code, kPortTypes, ""), out, size) && known(code, kPortTypes);
}

bool SKDSetCaps::protocolToString(int code, char* out, size_t size)
{
    return copyName(nameOf(code, kProtocols, ""), out, size) && known(code, kProtocols);
}

bool SKDSetCaps::transportToString(int code, char* out, size_t size)
{
    return copyName(nameOf(code, kTransports, ""), out, size) && known(code, kTransports);
}

bool SKDSetCaps::encAlgToString(int code, char* out, size_t size)
{
    // An unknown code leaves "none" in the buffer and still gives false, so the word and the
    // result have to be judged separately.
    return copyName(nameOf(code, kEncAlgorithms, "none"), out, size) && known(code, kEncAlgorithms);
}

bool SKDSetCaps::graphicFormatToString(int code, char* out, size_t size)
{
    return copyName(nameOf(code, kGraphicFormats, ""), out, size) && known(code, kGraphicFormats);
}

bool SKDSetCaps::CommsChannelFromInt(int code, char* out, size_t size)
{
    return copyName(nameOf(code, kCommsChannels, ""), out, size);
}

bool SKDSetCaps::ContactlessEncFromInt(int code, char* out, size_t size)
{
    return copyName(nameOf(code, kContactless, ""), out, size);
}

bool SKDSetCaps::ribbonTypeToString(int code, char* out, size_t size)
{
    return copyName(nameOf(code, kRibbonTypes, ""), out, size) && known(code, kRibbonTypes);
}

bool SKDSetCaps::feederTypeToString(int code, char* out, size_t size)
{
    return copyName(nameOf(code, kFeederTypes, ""), out, size) && known(code, kFeederTypes);
}

bool SKDSetCaps::feederSmartToString(int code, char* out, size_t size)
{
    return copyName(nameOf(code, kFeederSmart, ""), out, size) && known(code, kFeederSmart);
}

} // namespace Serak
