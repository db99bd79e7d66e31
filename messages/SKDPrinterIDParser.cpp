/*
 * Fills a printer record from an identity answer. ParsePrinterInfo parses the text into the member
 * document, clears the record's `given` bits and has the root walked with a table that pairs
 * element names with the readers storing them. The bits tell the caller which of the marked fields
 * this answer supplied, as the rest of the record is not cleared first.
 */
#include "SKDPrinterIDParser.h"

#include <cstdio>
#include <cstring>

#include "SKDFieldReaders.h"
#include "SKDHelper.h"
#include "SKDMessage.h"

namespace Serak {

using namespace FieldReaders;

namespace {

// A field the window shows marks its bit when its reader took it.
bool Given(SKPrinterInfo& info, uint32_t bit, bool read)
{
    if (read)
        info.given |= bit;
    return read;
}

#define DV_TEXT(name) \
    {#name, [](const TiXmlElement* e, SKPrinterInfo& i) { \
         return SKDHelper::GetString(e, i.name, static_cast<int>(sizeof i.name)); }}
#define DV_SHOWN_TEXT(name, bit) \
    {#name, [](const TiXmlElement* e, SKPrinterInfo& i) { \
         return Given(i, bit, SKDHelper::GetString(e, i.name, static_cast<int>(sizeof i.name))); }}

// DV_TEXT and DV_SHOWN_TEXT use one token for both the element name and the record member, so
// renaming a member also changes the element that is looked for.
const Field<SKPrinterInfo> kPrinterInfoFields[] = {
    DV_TEXT(vendor),
    DV_SHOWN_TEXT(printer_model, PRINTERID_GIVEN_MODEL),
    // A serial without digits is text, but no serial.
    {"printer_serial", [](const TiXmlElement* e, SKPrinterInfo& i) {
         char text[32] = {};
         if (!SKDHelper::GetString(e, text, static_cast<int>(sizeof text)))
             return false;
         unsigned int serial = 0;
         // The leading number is enough: "123A" stores 123, while "N/A" leaves the serial and its
         // bit alone and still returns true.
         if (std::sscanf(text, "%u", &serial) == 1) {
             i.printer_serial = serial;
             i.given |= PRINTERID_GIVEN_SERIAL;
         }
         return true;
     }},
    {"laminator_serial", [](const TiXmlElement* e, SKPrinterInfo& i) { return ReadUnsigned(e, i.laminator_serial); }},
    {"physical_address", [](const TiXmlElement* e, SKPrinterInfo& i) {
         return Given(i, PRINTERID_GIVEN_PHYSICAL_ADDRESS, SKDHelper::GetPhysicalAddress(e, i.physical_address)); }},
    DV_TEXT(printhead_serial),
    DV_TEXT(oem_country),
    DV_SHOWN_TEXT(firmware_version, PRINTERID_GIVEN_FIRMWARE),
    DV_TEXT(laminator_fw_version),
    DV_TEXT(lam_mab_fw_version),
    DV_TEXT(hcb_fw_version),
    DV_TEXT(mab_fw_version),
    DV_TEXT(serak_version),
    DV_TEXT(ethernet_deviceid),
    // "0x%02x": at most two hexadecimal digits are taken.
    {"media_auth_cfg", [](const TiXmlElement* e, SKPrinterInfo& i) { return ReadPrefixedHex(e, 2, i.media_auth_cfg); }},
    {"wireless_physical_address", [](const TiXmlElement* e, SKPrinterInfo& i) {
         return Given(i, PRINTERID_GIVEN_WIRELESS_ADDRESS,
                      SKDHelper::GetPhysicalAddress(e, i.wireless_physical_address)); }},
};

#undef DV_SHOWN_TEXT
#undef DV_TEXT

} // namespace

bool SKDPrinterIDParser::ParsePrinterInfo(const char* text, int /*length*/, SKPrinterInfo& info)
{
    bool result = false;
    if (text != nullptr) {
        TiXmlElement* root = ParseAnswer(m_doc, text, "printer_id");
        if (root != nullptr) {
            info.given = 0;
            result = parsePrinterInfo(root, info);
        }
    }
    // Must come after the walk, because `root` points into m_doc. A tree left behind would be
    // found ahead of the next answer's root.
    m_doc.Clear();
    return result;
}

// `given` only gains bits here, so a direct caller that reuses a record has to zero it first.
bool SKDPrinterIDParser::parsePrinterInfo(TiXmlElement* element, SKPrinterInfo& info)
{
    return Walk(element, info, kPrinterInfoFields);
}

} // namespace Serak
