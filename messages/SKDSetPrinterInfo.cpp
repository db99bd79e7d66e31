/*
 * Builds a "printer_id" document in m_doc from an SKPrinterInfo record and prints it as wide text.
 * SetPrinterInfo runs the whole path: it starts the root, adds the children the mask selects and
 * ends in the wide saveJob. The unmasked addPrinterInfo only fills a root that its caller
 * supplies. Both saveJob forms output whatever m_doc holds at that moment, so the children have to
 * be added first.
 */
#include "SKDSetPrinterInfo.h"

#include <cstdio>
#include <string>

#include "SKDFieldReaders.h"
#include "SKDHelper.h"
#include "SKDMessage.h"

namespace Serak {

namespace {

const char kCopyName[] = "printidsettings";

using FieldReaders::FieldText;

// N is deduced from the array, so a plain pointer does not compile here. The temporary made by
// FieldText lives until the AddTagString call has returned.
template <size_t N>
bool AddField(TiXmlElement* root, const char* name, const char (&field)[N])
{
    return SKDHelper::AddTagString(root, name, FieldText(field).c_str());
}

} // namespace

SKDSetPrinterInfo::SKDSetPrinterInfo() {}

SKDSetPrinterInfo::~SKDSetPrinterInfo() {}

bool SKDSetPrinterInfo::SetPrinterInfo(const SKPrinterInfo& info, wchar_t* out, int capacity, long mask)
{
    TiXmlElement* root = StartDocument(m_doc, "printer_id");
    addPrinterInfo(root, info, mask);
    return saveJob(out, capacity);
}

bool SKDSetPrinterInfo::addPrinterInfo(TiXmlElement* root, const SKPrinterInfo& info, long mask)
{
    bool result = true;
    if (mask & PRINTERINFO_MODEL)
        result = AddField(root, "printer_model", info.printer_model);
    if (mask & PRINTERINFO_PRINTHEAD_SERIAL)
        result = AddField(root, "printhead_serial", info.printhead_serial);
    return result;
}

bool SKDSetPrinterInfo::addPrinterInfo(TiXmlElement* root, const SKPrinterInfo& info)
{
    char number[32] = {};
    AddField(root, "vendor", info.vendor);
    AddField(root, "printer_model", info.printer_model);
    // A 32-bit value takes at most 10 digits, so the shared 32-byte buffer cannot cut it.
    std::snprintf(number, sizeof number, "%u", info.printer_serial);
    SKDHelper::AddTagString(root, "printer_serial", number);
    std::snprintf(number, sizeof number, "%u", info.laminator_serial);
    SKDHelper::AddTagString(root, "laminator_serial", number);
    SKDHelper::AddTagPhysicalAddress(root, "physical_address", info.physical_address);
    AddField(root, "printhead_serial", info.printhead_serial);
    AddField(root, "oem_country", info.oem_country);
    // At least two hex digits are written: 5 becomes "0x05", 256 becomes "0x100".
    std::snprintf(number, sizeof number, "0x%02x", info.media_auth_cfg);
    SKDHelper::AddTagString(root, "media_auth_cfg", number);
    AddField(root, "firmware_version", info.firmware_version);
    AddField(root, "serak_version", info.serak_version);
    AddField(root, "ethernet_deviceid", info.ethernet_deviceid);
    SKDHelper::AddTagPhysicalAddress(root, "wireless_physical_address", info.wireless_physical_address);
    return true;
}

bool SKDSetPrinterInfo::saveJob(wchar_t* out, int capacity)
{
    // Stays ahead of the null test, since a caller without a buffer still gets the copy file.
    WriteDocumentCopy(m_doc, kCopyName);
    if (out == nullptr)
        return false;
    return HandOverWide(m_doc, out, capacity);
}

bool SKDSetPrinterInfo::saveJob(const char* path)
{
    return SaveDocument(m_doc, path);
}

} // namespace Serak
