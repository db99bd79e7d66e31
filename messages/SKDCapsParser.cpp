/*
 * Turns the printer's XML capabilities answer into an _Capabilities record. GetCapabilities
 * narrows the wide text into a stack buffer, has it parsed and hands the root to
 * parseCapabilities, which picks a reader by element name. List groups go through readListGroup,
 * which either raises the caller's count or fills the caller's array, so a caller may need a
 * second pass with larger arrays. Words become codes through the fixed tables at the top. The list
 * counts are input as well as output: they must hold the array sizes before the call.
 */
#include "SKDCapsParser.h"

#include <cstdint>
#include <cstring>

#include "SKDFieldReaders.h"
#include "SKDHelper.h"
#include "SKDMessage.h"

namespace Serak {

namespace {

// One row of a word table: the text looked for and the number stored for it. The length of a table
// comes from its array type, not from a closing row, so a new row needs no other change here.
struct NameCode {
    const char* name;
    int code;
};

// Goes through the rows in order and returns the code of the first match, else `fallback`. N is
// deduced from the argument, so a table must be passed as an array; a pointer would not compile.
template <size_t N>
int lookup(const char* text, const NameCode (&table)[N], int fallback)
{
    if (!text)
        return fallback;
    for (const NameCode& row : table)
        if (FieldReaders::SameWord(text, row.name))
            return row.code;
    return fallback;
}

// Whether the table holds `text` (in any letter case).
template <size_t N>
bool listed(const char* text, const NameCode (&table)[N])
{
    // Has to differ from the codes in the table, or a listed word would look like a missing one.
    // The two tables asked this way, kSides and kMagHeads, hold codes from 0 to 5.
    const int none = -1000;
    return lookup(text, table, none) != none;
}

const NameCode kPrintSystems[] = {{"retransfer", 1}, {"direct", 0}};
// Serves both the print type and the laminator type, so a row added for one of them is accepted
// for the other too.
const NameCode kSides[] = {{"2_side", 2}, {"1_side", 1}};
const NameCode kStripeLocations[] = {{"front", 1}, {"back", 0}};
const NameCode kEncAlgorithms[] = {{"3des", 2}, {"aes", 1}};
// "none" is a listed word with code 0. A printer that reports no head can so be told from one
// whose word is not in the table, which gives -1.
const NameCode kMagHeads[] = {{"none", 0},   {"iso", 1},    {"aamva", 2},
                              {"custom", 3}, {"binary", 4}, {"jis", 5}};
const NameCode kPortTypes[] = {{"usb_2_0", 0},
                               {"serial", 1},
                               {"ethernet_10_100", 2},
                               {"ethernet_10_100_1G", 3},
                               {"wifi_enet_802_11g", 4}};
const NameCode kProtocols[] = {{"snmp", 0}, {"snmp_trap", 1}, {"http", 2}, {"serak", 3}};
const NameCode kTransports[] = {{"udp", 0}, {"tcp", 1}, {"usb", 2}, {"usb_2_0", 3}};
const NameCode kGraphicFormats[] = {
    {"bmp", 1}, {"jpeg", 2}, {"tga", 8}, {"tiff", 9}, {"raw", 10}};
const NameCode kFontStyles[] = {{"regular", 1}, {"bold", 2}, {"italic", 3}};
// These codes are bits, since getImageSharpeningLevels joins them with OR. A new level needs a bit
// of its own.
const NameCode kSharpeningLevels[] = {
    {"off", SHARPENING_OFF}, {"normal", SHARPENING_NORMAL},
    {"high", SHARPENING_HIGH}, {"low", SHARPENING_LOW}};

// Words of one-element fields are read through a small zeroed buffer; an
// element without text leaves it empty, which every table maps to its
// fallback.
const int kWordBuffer = 32;

// The readers store the code of `text` first and return `read` afterwards. An element that is
// there but has no text therefore still writes the fallback, such as -1 for a port type, while its
// reader gives false. The caller's old value survives only when the element is missing.
struct Word {
    // The longest word in this file's tables, "ethernet_10_100_1G", has 18 characters, so it fits
    // with its terminator. A longer table word may need a larger kWordBuffer.
    char text[kWordBuffer] = {};
    bool read = false;
    explicit Word(const TiXmlElement* elem) { read = SKDHelper::GetString(elem, text, kWordBuffer); }
};

bool named(const TiXmlElement* elem, const char* name)
{
    // Element names must match exactly, letter case included, unlike the words inside the
    // elements. `elem` must not be null.
    return strcmp(elem->Value(), name) == 0;
}

// Bytes the answer needs once narrowed, counted the way WideToBytes writes
// them (one byte up to 0xFF, else the UTF-8 sequence). Stops counting once
// past `limit`.
size_t narrowSize(const wchar_t* text, size_t length, size_t limit)
{
    size_t total = 0;
    // The check comes before each character, so the total can pass `limit` by up to four bytes and
    // then stops. With a limit of 65531 and 65530 bytes counted, a three-byte character gives
    // 65533 and ends the loop. The caller therefore tests for "greater than limit" and must not
    // take the result as the full size.
    for (size_t i = 0; i < length && total <= limit; ++i) {
        uint32_t c = static_cast<uint32_t>(text[i]);
        // A zero ends the text even when `length` promises more, so characters behind it do not
        // count towards the limit.
        if (c == 0)
            break;
        if (c <= 0xFF)
            total += 1;
        else if (c < 0x800)
            total += 2;
        else if (c < 0x10000)
            total += 3;
        else if (c <= 0x10FFFF)
            total += 4;  // beyond that no character: nothing is written
    }
    return total;
}

// Counting or filling mode of one list group (see SKCapabilities.h).
template <typename Entry, typename Reader>
bool readListGroup(const TiXmlElement* group, const char* entryName, int& count, Entry* entries,
                   Reader read)
{
    if (!group)
        return false;
    // Counts child elements of whatever name, while the filling loop below takes only those named
    // `entryName`. The room asked for can thus be larger than the number of entries filled, but
    // not smaller.
    int children = 0;
    for (const TiXmlElement* child = group->FirstChildElement(); child;
         child = child->NextSiblingElement())
        ++children;
    // Without an array there is no room, whatever the count says.
    if (count < children || (!entries && children > 0)) {
        // Counting mode writes no entry and reports true. With room for 2 and a group of 3, the
        // count becomes 3 and the caller's two entries stay as they were.
        count = children;
        return true;
    }
    // An empty group ends up here with nothing to read: the count is kept and the result is false.
    // Otherwise the result is that of the last entry filled, so a failed earlier entry does not
    // show in it.
    bool result = false;
    int filled = 0;
    // With a count of 4 and a group of 3, entries 0 to 2 are written and the count stays 4. The
    // caller cannot learn from the count how many entries were filled.
    for (const TiXmlElement* child = group->FirstChildElement(entryName);
         child && filled < count; child = child->NextSiblingElement(entryName))
        result = read(child, entries[filled++]);
    return result;
}

} // namespace

// `text` is a reference to the first character of the whole answer, and `length` tells how many
// characters may be read from there. A zero or negative length is taken as an empty text.
bool SKDCapsParser::GetCapabilities(const wchar_t& text, int length, _Capabilities& caps)
{
    char work[CAPS_WORK_BUFFER] = {};
    size_t wideLength = length > 0 ? static_cast<size_t>(length) : 0;
    // Refuse rather than cut: a cut document would not parse anyway.
    if (narrowSize(&text, wideLength, CAPS_WORK_BUFFER - 1) > CAPS_WORK_BUFFER - 1)
        return false;
    // The size check above has to come first. It counts by the same rule as this conversion and
    // leaves one byte of `work` for the terminator.
    WideToBytes(&text, wideLength, work, sizeof(work));

    TiXmlDocument doc;
    // `root` points into `doc`, so the walk must be finished before doc.Clear() below.
    const TiXmlElement* root = ParseAnswer(doc, work, "capabilities", "get_capabilities");
    if (!root)
        return false;
    // Cleared only now that a root was found, so a refused answer leaves the record alone. The
    // readers below only add bits to it, and a direct call of parseCapabilities keeps the bits
    // that were there.
    caps.given = 0;
    // The result is dropped on purpose of the contract: it speaks for the last child read alone,
    // and even an empty last list group makes it false.
    parseCapabilities(root, caps);
    doc.Clear();
    return true;
}

// Walks the children in document order, so when a single field is repeated, the later element
// overwrites the earlier one. Names not in the chain are skipped and leave the result as it was.
bool SKDCapsParser::parseCapabilities(const TiXmlElement* root, _Capabilities& caps)
{
    if (!root)
        return false;
    // An answer may repeat a list group. Once one of them has raised a count
    // above the caller's array (counting mode), the count no longer tells the
    // room: the later groups of that list are counted, never filled, and the
    // count keeps the largest group, so a second pass gets room for all.
    const _Capabilities room = caps;
    // Wraps the reader of one list group. `count` and `entries` are references into the record,
    // because the reader called through `read` looks at those same fields; `capacity` is the count
    // as it was before the walk.
    auto list = [&](int& count, int capacity, auto*& entries, auto read) {
        if (count <= capacity)
            return read();
        auto* kept = entries;
        const int raised = count;
        // A null array makes readListGroup count without filling. With room for 2 and groups of 5
        // and 3, the first group raises the count to 5; the second sets it to 3, and the lines
        // below put back both the pointer and the 5. Without this, the second group would see room
        // for 5 in an array of 2.
        entries = nullptr;
        const bool r = read();
        entries = kept;
        if (count < raised)
            count = raised;
        return r;
    };
    bool result = false;
    for (const TiXmlElement* child = root->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        if (named(child, "host_ports"))
            result = list(caps.num_host_ports, room.num_host_ports, caps.host_ports,
                          [&] { return getHostPorts(child, caps); });
        else if (named(child, "device_ports"))
            result = list(caps.num_device_ports, room.num_device_ports, caps.device_ports,
                          [&] { return getDevicePorts(child, caps); });
        else if (named(child, "software_interfaces"))
            result = list(caps.num_sw_interfaces, room.num_sw_interfaces, caps.sw_interfaces,
                          [&] { return getSwInterfaces(child, caps); });
        else if (named(child, "ocp_languages"))
            result = list(caps.num_ocp_languages, room.num_ocp_languages, caps.ocp_languages,
                          [&] { return getOCPLanguages(child, caps); });
        else if (named(child, "image_sharpening_levels"))
            result = getImageSharpeningLevels(child, caps);
        else if (named(child, "security"))
            result = getSecurityCaps(child, caps.security);
        else if (named(child, "memory"))
            result = getMemoryCaps(child, caps);
        else if (named(child, "graphic_formats"))
            result = list(caps.num_graphic_formats, room.num_graphic_formats, caps.graphic_formats,
                          [&] { return getGraphicFormatCaps(child, caps); });
        else if (named(child, "fonts"))
            result = list(caps.num_fonts, room.num_fonts, caps.fonts,
                          [&] { return getFontsCaps(child, caps); });
        else if (named(child, "templates"))
            result = list(caps.num_templates, room.num_templates, caps.templates,
                          [&] { return getTemplates(child, caps); });
        else if (named(child, "graphics"))
            result = list(caps.num_graphics, room.num_graphics, caps.graphics,
                          [&] { return getGraphics(child, caps); });
        else if (named(child, "print_system"))
            result = getPrintSystem(child, caps);
        else if (named(child, "print_type"))
            result = getPrintType(child, caps);
        else if (named(child, "laminator"))
            result = getLaminator(child, caps);
        else if (named(child, "laminator_type"))
            result = getLaminatorType(child, caps);
        else if (named(child, "media_path"))
            result = getMediaPath(child, caps);
        else if (named(child, "image"))
            result = getImageCaps(child, caps);
        else if (named(child, "mag_encoder"))
            result = getMagEncoder(child, caps);
        else if (named(child, "mag_stripe"))
            result = getMagStripe(child, caps);
        else if (named(child, "internal_encoder"))
            result = getInternalEncoderInfo(child, caps.internal_encoder);
        else if (named(child, "barcodes"))
            result = list(caps.num_barcodes, room.num_barcodes, caps.barcodes,
                          [&] { return getBarCodes(child, caps); });
    }
    return result;
}

// ---- list groups ---------------------------------------------------------

bool SKDCapsParser::getHostPorts(const TiXmlElement* group, _Capabilities& caps)
{
    return readListGroup(group, "host_port", caps.num_host_ports, caps.host_ports,
                         [this](const TiXmlElement* e, _PortCaps& p) { return getHostPort(e, p); });
}

bool SKDCapsParser::getDevicePorts(const TiXmlElement* group, _Capabilities& caps)
{
    // Device ports have the same entry layout as host ports, so getHostPort reads both; a change
    // there affects both lists.
    return readListGroup(group, "device_port", caps.num_device_ports, caps.device_ports,
                         [this](const TiXmlElement* e, _PortCaps& p) { return getHostPort(e, p); });
}

bool SKDCapsParser::getSwInterfaces(const TiXmlElement* group, _Capabilities& caps)
{
    return readListGroup(
        group, "software_interface", caps.num_sw_interfaces, caps.sw_interfaces,
        [this](const TiXmlElement* e, _InterfaceCaps& i) { return getSwInterface(e, i); });
}

bool SKDCapsParser::getOCPLanguages(const TiXmlElement* group, _Capabilities& caps)
{
    return readListGroup(
        group, "ocp_language", caps.num_ocp_languages, caps.ocp_languages,
        [this](const TiXmlElement* e, _OCPLanguageCaps& l) { return getOCPLanguage(e, l); });
}

bool SKDCapsParser::getGraphicFormatCaps(const TiXmlElement* group, _Capabilities& caps)
{
    // An entry of this list is a plain int, the format code, and its text sits directly in the
    // "graphic_format" element.
    return readListGroup(group, "graphic_format", caps.num_graphic_formats, caps.graphic_formats,
                         [this](const TiXmlElement* e, int& f) { return getGraphicFormat(e, f); });
}

bool SKDCapsParser::getFontsCaps(const TiXmlElement* group, _Capabilities& caps)
{
    return readListGroup(group, "font", caps.num_fonts, caps.fonts,
                         [this](const TiXmlElement* e, _FontCaps& f) { return getFontCaps(e, f); });
}

bool SKDCapsParser::getTemplates(const TiXmlElement* group, _Capabilities& caps)
{
    return readListGroup(
        group, "template", caps.num_templates, caps.templates,
        [this](const TiXmlElement* e, _TemplateCaps& t) { return getTemplate(e, t); });
}

bool SKDCapsParser::getGraphics(const TiXmlElement* group, _Capabilities& caps)
{
    // Graphics are stored as _TemplateCaps and share getTemplate with the template list.
    return readListGroup(
        group, "graphic", caps.num_graphics, caps.graphics,
        [this](const TiXmlElement* e, _TemplateCaps& t) { return getTemplate(e, t); });
}

bool SKDCapsParser::getBarCodes(const TiXmlElement* group, _Capabilities& caps)
{
    return readListGroup(group, "barcode", caps.num_barcodes, caps.barcodes,
                         [this](const TiXmlElement* e, _BarCodeCaps& b) { return getBarCode(e, b); });
}

// ---- entries -------------------------------------------------------------

bool SKDCapsParser::getHostPort(const TiXmlElement* elem, _PortCaps& port)
{
    // Like the other entry readers with child elements, this one reports the last known child. An
    // entry without a known child gives false, and its fields are left untouched.
    bool result = false;
    for (const TiXmlElement* c = elem->FirstChildElement(); c; c = c->NextSiblingElement()) {
        if (named(c, "port_id")) {
            result = SKDHelper::GetNumber(c, port.port_id);
        } else if (named(c, "type")) {
            Word word(c);
            port.type = portTypeToInt(word.text);
            result = word.read;
        }
    }
    return result;
}

bool SKDCapsParser::getSwInterface(const TiXmlElement* elem, _InterfaceCaps& iface)
{
    bool result = false;
    for (const TiXmlElement* c = elem->FirstChildElement(); c; c = c->NextSiblingElement()) {
        if (named(c, "protocol")) {
            Word word(c);
            iface.protocol = protocolToInt(word.text);
            result = word.read;
        } else if (named(c, "transport")) {
            Word word(c);
            iface.transport = transportToInt(word.text);
            result = word.read;
        } else if (named(c, "port")) {
            result = SKDHelper::GetNumber(c, iface.port);
        }
    }
    return result;
}

bool SKDCapsParser::getOCPLanguage(const TiXmlElement* elem, _OCPLanguageCaps& language)
{
    bool result = false;
    for (const TiXmlElement* c = elem->FirstChildElement(); c; c = c->NextSiblingElement()) {
        if (named(c, "type"))
            result = SKDHelper::GetNumber(c, language.type);
        else if (named(c, "name"))
            result = SKDHelper::GetString(c, language.name, sizeof(language.name));
    }
    return result;
}

bool SKDCapsParser::getFontCaps(const TiXmlElement* elem, _FontCaps& font)
{
    bool result = false;
    for (const TiXmlElement* c = elem->FirstChildElement(); c; c = c->NextSiblingElement()) {
        if (named(c, "name")) {
            result = SKDHelper::GetString(c, font.name, sizeof(font.name));
        } else if (named(c, "scalable")) {
            result = SKDHelper::GetBool(c, font.scalable);
        } else if (named(c, "style")) {
            Word word(c);
            font.style = fontStyleToInt(word.text);
            result = word.read;
        }
    }
    return result;
}

bool SKDCapsParser::getTemplate(const TiXmlElement* elem, _TemplateCaps& entry)
{
    bool result = false;
    for (const TiXmlElement* c = elem->FirstChildElement(); c; c = c->NextSiblingElement()) {
        if (named(c, "name"))
            result = SKDHelper::GetString(c, entry.name, sizeof(entry.name));
        else if (named(c, "location"))
            result = SKDHelper::GetString(c, entry.location, sizeof(entry.location));
    }
    return result;
}

bool SKDCapsParser::getGraphicFormat(const TiXmlElement* elem, int& format)
{
    Word word(elem);
    // A word outside the table stores -1 and still returns true, because the result tells only
    // whether the text was read.
    format = graphicsFormatToInt(word.text);
    return word.read;
}

bool SKDCapsParser::getBarCode(const TiXmlElement* elem, _BarCodeCaps& barcode)
{
    return SKDHelper::GetString(elem, barcode.name, sizeof(barcode.name));
}

// ---- single groups -------------------------------------------------------

bool SKDCapsParser::getImageSharpeningLevels(const TiXmlElement* group, _Capabilities& caps)
{
    // Levels are joined to those already in the field, so a caller who wants just the levels of
    // this answer must set the field to 0 first. An unlisted word contributes 0 and changes
    // nothing.
    bool result = false;
    for (const TiXmlElement* c = group->FirstChildElement("image_sharpening_level"); c;
         c = c->NextSiblingElement("image_sharpening_level")) {
        Word word(c);
        // The set only grows: repeated groups add up.
        caps.image_sharpening_levels |= sharpeningLevelToBit(word.text);
        result = word.read;
    }
    return result;
}

bool SKDCapsParser::getSecurityCaps(const TiXmlElement* elem, _SecurityCaps& security)
{
    bool result = false;
    for (const TiXmlElement* c = elem->FirstChildElement(); c; c = c->NextSiblingElement()) {
        if (named(c, "passkey_protection")) {
            result = SKDHelper::GetBool(c, security.passkey_protection);
        } else if (named(c, "encryption_algorithm")) {
            Word word(c);
            // Both listed algorithms have codes above 0; -1 marks a missing or unlisted word.
            security.encryption_algorithm = encAlgToInt(word.text);
            result = word.read;
        }
    }
    return result;
}

bool SKDCapsParser::getMemoryCaps(const TiXmlElement* elem, _Capabilities& caps)
{
    bool result = false;
    for (const TiXmlElement* c = elem->FirstChildElement(); c; c = c->NextSiblingElement()) {
        if (named(c, "ram"))
            result = SKDHelper::GetNumber(c, caps.ram);
        else if (named(c, "flash"))
            result = SKDHelper::GetNumber(c, caps.flash);
    }
    return result;
}

bool SKDCapsParser::getMediaPath(const TiXmlElement* elem, _Capabilities& caps)
{
    bool result = false;
    for (const TiXmlElement* c = elem->FirstChildElement(); c; c = c->NextSiblingElement()) {
        if (named(c, "atm"))
            result = SKDHelper::GetBool(c, caps.atm);
        else if (named(c, "magazine_capacity"))
            result = SKDHelper::GetNumber(c, caps.magazine_capacity);
    }
    return result;
}

bool SKDCapsParser::getImageCaps(const TiXmlElement* elem, _Capabilities& caps)
{
    // The two page elements are nested groups with the same child names, "length" and "width", so
    // each needs its own reader to reach its own pair of fields.
    bool result = false;
    for (const TiXmlElement* c = elem->FirstChildElement(); c; c = c->NextSiblingElement()) {
        if (named(c, "logical_page"))
            result = getLogicalPage(c, caps);
        else if (named(c, "physical_page"))
            result = getPhysicalPage(c, caps);
        else if (named(c, "print_resolution"))
            result = SKDHelper::GetNumber(c, caps.print_resolution);
    }
    return result;
}

bool SKDCapsParser::getLogicalPage(const TiXmlElement* elem, _Capabilities& caps)
{
    bool result = false;
    for (const TiXmlElement* c = elem->FirstChildElement(); c; c = c->NextSiblingElement()) {
        if (named(c, "length"))
            result = SKDHelper::GetNumber(c, caps.logical_page_length);
        else if (named(c, "width"))
            result = SKDHelper::GetNumber(c, caps.logical_page_width);
    }
    return result;
}

bool SKDCapsParser::getPhysicalPage(const TiXmlElement* elem, _Capabilities& caps)
{
    bool result = false;
    for (const TiXmlElement* c = elem->FirstChildElement(); c; c = c->NextSiblingElement()) {
        if (named(c, "length"))
            result = SKDHelper::GetNumber(c, caps.physical_page_length);
        else if (named(c, "width"))
            result = SKDHelper::GetNumber(c, caps.physical_page_width);
    }
    return result;
}

bool SKDCapsParser::getInternalEncoderInfo(const TiXmlElement* elem, _InternalEncoderInfo& encoder)
{
    bool result = false;
    for (const TiXmlElement* c = elem->FirstChildElement(); c; c = c->NextSiblingElement()) {
        if (named(c, "comms_channel")) {
            Word word(c);
            encoder.comms_channel = SKDHelper::CommsChannelToInt(word.text);
            result = word.read;
        } else if (named(c, "contact_encoding")) {
            result = SKDHelper::GetBool(c, encoder.contact_encoding);
        } else if (named(c, "contactless_encoder")) {
            // Only the first slot: a second element overwrites it.
            Word word(c);
            encoder.contactless_encoder[0] = SKDHelper::ContactlessEncToInt(word.text);
            result = word.read;
        }
    }
    return result;
}

// ---- one-element fields --------------------------------------------------

bool SKDCapsParser::getPrintSystem(const TiXmlElement* elem, _Capabilities& caps)
{
    Word word(elem);
    caps.print_system = printerTypeToInt(word.text);
    return word.read;
}

bool SKDCapsParser::getPrintType(const TiXmlElement* elem, _Capabilities& caps)
{
    Word word(elem);
    // The fallback 0 stands for no listed word, as "1_side" is 1 and "2_side" is 2. The bit in
    // `given` tells a caller whether the number came from a listed word.
    caps.print_type = printTypeToInt(word.text);
    // A word not in the table says nothing of the sides.
    if (word.read && listed(word.text, kSides))
        caps.given |= SKCAPS_GIVEN_PRINT_TYPE;
    return word.read;
}

bool SKDCapsParser::getLaminator(const TiXmlElement* elem, _Capabilities& caps)
{
    Word word(elem);
    // True for "present" in any letter case; another word or an empty element gives false.
    caps.laminator = FieldReaders::SameWord(word.text, "present");
    return word.read;
}

bool SKDCapsParser::getLaminatorType(const TiXmlElement* elem, _Capabilities& caps)
{
    Word word(elem);
    caps.laminator_type = static_cast<_laminatorType>(laminationTypeToInt(word.text));
    return word.read;
}

bool SKDCapsParser::getMagEncoder(const TiXmlElement* elem, _Capabilities& caps)
{
    Word word(elem);
    // "none" stores 0 and sets the bit, while an unlisted word stores -1 and does not.
    caps.mag_encoder = magHeadTypeToInt(word.text);
    if (word.read && listed(word.text, kMagHeads))
        caps.given |= SKCAPS_GIVEN_MAG_ENCODER;
    return word.read;
}

bool SKDCapsParser::getMagStripe(const TiXmlElement* elem, _Capabilities& caps)
{
    Word word(elem);
    caps.mag_stripe = magStripeLocationToInt(word.text);
    return word.read;
}

// ---- tables --------------------------------------------------------------

int SKDCapsParser::printerTypeToInt(const char* text) { return lookup(text, kPrintSystems, -1); }
int SKDCapsParser::printTypeToInt(const char* text) { return lookup(text, kSides, 0); }
int SKDCapsParser::laminationTypeToInt(const char* text) { return lookup(text, kSides, 0); }
// The fallback is -1 because 0 is already taken by "back". The same holds for the print system,
// the mag heads, the port types, the protocols and the transports.
int SKDCapsParser::magStripeLocationToInt(const char* text) { return lookup(text, kStripeLocations, -1); }
int SKDCapsParser::encAlgToInt(const char* text) { return lookup(text, kEncAlgorithms, -1); }
int SKDCapsParser::magHeadTypeToInt(const char* text) { return lookup(text, kMagHeads, -1); }
int SKDCapsParser::portTypeToInt(const char* text) { return lookup(text, kPortTypes, -1); }
int SKDCapsParser::protocolToInt(const char* text) { return lookup(text, kProtocols, -1); }
int SKDCapsParser::transportToInt(const char* text) { return lookup(text, kTransports, -1); }
int SKDCapsParser::graphicsFormatToInt(const char* text) { return lookup(text, kGraphicFormats, -1); }
// Fallback 0 is free here, since the styles start at 1.
int SKDCapsParser::fontStyleToInt(const char* text) { return lookup(text, kFontStyles, 0); }
// Fallback 0 is needed here: -1 would set all the bits when joined with OR.
int SKDCapsParser::sharpeningLevelToBit(const char* text) { return lookup(text, kSharpeningLevels, 0); }

} // namespace Serak
