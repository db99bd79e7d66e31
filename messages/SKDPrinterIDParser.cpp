#include "SKDPrinterIDParser.h"

#include <cstring>

#include "SKDFieldReaders.h"
#include "SKDHelper.h"
#include "SKDMessage.h"

namespace Serak {

using namespace FieldReaders;

namespace {

#define DV_TEXT(name) \
    {#name, [](const TiXmlElement* e, SKPrinterInfo& i) { \
         return SKDHelper::GetString(e, i.name, static_cast<int>(sizeof i.name)); }}

const Field<SKPrinterInfo> kPrinterInfoFields[] = {
    DV_TEXT(vendor),
    DV_TEXT(printer_model),
    {"printer_serial", [](const TiXmlElement* e, SKPrinterInfo& i) { return ReadUnsigned(e, i.printer_serial); }},
    {"laminator_serial", [](const TiXmlElement* e, SKPrinterInfo& i) { return ReadUnsigned(e, i.laminator_serial); }},
    {"physical_address", [](const TiXmlElement* e, SKPrinterInfo& i) { return SKDHelper::GetPhysicalAddress(e, i.physical_address); }},
    DV_TEXT(printhead_serial),
    DV_TEXT(oem_country),
    DV_TEXT(firmware_version),
    DV_TEXT(laminator_fw_version),
    DV_TEXT(lam_mab_fw_version),
    DV_TEXT(hcb_fw_version),
    DV_TEXT(mab_fw_version),
    DV_TEXT(serak_version),
    DV_TEXT(ethernet_deviceid),
    // "0x%02x": at most two hexadecimal digits are taken.
    {"media_auth_cfg", [](const TiXmlElement* e, SKPrinterInfo& i) { return ReadPrefixedHex(e, 2, i.media_auth_cfg); }},
    {"wireless_physical_address", [](const TiXmlElement* e, SKPrinterInfo& i) { return SKDHelper::GetPhysicalAddress(e, i.wireless_physical_address); }},
};

#undef DV_TEXT

} // namespace

bool SKDPrinterIDParser::ParsePrinterInfo(const char* text, int /*length*/, SKPrinterInfo& info)
{
    bool result = false;
    if (text != nullptr) {
        TiXmlElement* root = ParseAnswer(m_doc, text, "printer_id");
        if (root != nullptr)
            result = parsePrinterInfo(root, info);
    }
    m_doc.Clear();
    return result;
}

bool SKDPrinterIDParser::parsePrinterInfo(TiXmlElement* element, SKPrinterInfo& info)
{
    return Walk(element, info, kPrinterInfoFields);
}

} // namespace Serak
