// The printer's identity ("printer_id"): vendor, model, serial numbers,
// network hardware addresses and firmware versions.
#ifndef SKPRINTERINFO_H
#define SKPRINTERINFO_H

#include <cstdint>

namespace Serak {

struct SKPrinterInfo {
    char vendor[32];
    char printer_model[32];
    uint32_t printer_serial;
    uint32_t laminator_serial;
    unsigned char physical_address[6];
    char printhead_serial[32];
    char oem_country[8];
    char firmware_version[32];
    char laminator_fw_version[32];
    char lam_mab_fw_version[32];
    char hcb_fw_version[32];
    char mab_fw_version[32];
    char serak_version[32];          // version of the printer's command protocol
    char ethernet_deviceid[256];
    uint32_t media_auth_cfg;
    unsigned char wireless_physical_address[6];
    // Which shown fields the last answer held (PRINTERID_GIVEN_* bits); set
    // by the parser. A field not given reads as zero above and is no data.
    uint32_t given;
};

constexpr uint32_t PRINTERID_GIVEN_MODEL = 1u << 0;             // "printer_model"
constexpr uint32_t PRINTERID_GIVEN_SERIAL = 1u << 1;            // "printer_serial"
constexpr uint32_t PRINTERID_GIVEN_FIRMWARE = 1u << 2;          // "firmware_version"
constexpr uint32_t PRINTERID_GIVEN_PHYSICAL_ADDRESS = 1u << 3;  // "physical_address"
constexpr uint32_t PRINTERID_GIVEN_WIRELESS_ADDRESS = 1u << 4;  // "wireless_physical_address"

// Bits of the mask given to SKDSetPrinterInfo::SetPrinterInfo.
enum : long {
    PRINTERINFO_MODEL = 0x1,             // "printer_model"
    PRINTERINFO_PRINTHEAD_SERIAL = 0x2   // "printhead_serial"
};

} // namespace Serak

#endif // SKPRINTERINFO_H
