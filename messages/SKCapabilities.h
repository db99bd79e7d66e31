// What the printer says it can do, as one plain record.
//
// The capabilities parser fills it from the printer's "capabilities" answer;
// the capabilities composer writes the same kind of document from it.
//
// Lists are held as a count and a pointer to an array that the caller owns;
// the library never allocates, frees or resizes such an array. Before a
// parse the count is the capacity of the array (0 without one). When a group
// holds more child elements than that, the parse stores the number of
// children in the count and fills nothing; otherwise it fills the array and
// leaves the count alone. So a caller parses once with zero counts,
// allocates arrays of the counts it got back and parses the same answer again.
#ifndef SKCAPABILITIES_H
#define SKCAPABILITIES_H

#include <cstdint>

#include "SKConfiguration.h"  // _OCPLanguageCaps, _InternalEncoderInfo

namespace Serak {

// "laminator_type"
enum _laminatorType : int32_t {
    LAMINATOR_TYPE_NONE = 0,    // any text other than the two below
    LAMINATOR_TYPE_1_SIDE = 1,  // "1_side"
    LAMINATOR_TYPE_2_SIDE = 2,  // "2_side"
};

// "host_port" / "device_port"
struct _PortCaps {
    int port_id;  // "port_id"
    // "type": 0 "usb_2_0", 1 "serial", 2 "ethernet_10_100",
    // 3 "ethernet_10_100_1G", 4 "wifi_enet_802_11g", -1 otherwise
    int type;
};

// "software_interface"
struct _InterfaceCaps {
    int protocol;   // 0 "snmp", 1 "snmp_trap", 2 "http", 3 "serak", -1 otherwise
    int transport;  // 0 "udp", 1 "tcp", 2 "usb", 3 "usb_2_0", -1 otherwise
    int port;       // "port"
};

// "font"
struct _FontCaps {
    char name[64];  // "name"
    bool scalable;  // "scalable", switch word
    int style;      // 1 "regular", 2 "bold", 3 "italic", 0 otherwise
};

// "template" and "graphic"
struct _TemplateCaps {
    char name[4096];     // "name"
    char location[256];  // "location"
};

// "barcode"
struct _BarCodeCaps {
    char name[64];  // the element's text
};

// "security"
struct _SecurityCaps {
    bool passkey_protection;   // "passkey_protection", switch word
    int encryption_algorithm;  // 2 "3des", 1 "aes", -1 otherwise
};

// Bits of _Capabilities::image_sharpening_levels
enum : int {
    SHARPENING_OFF = 0x1,     // "off"
    SHARPENING_NORMAL = 0x2,  // "normal"
    SHARPENING_HIGH = 0x4,    // "high"
    SHARPENING_LOW = 0x8,     // "low"
};

// Codes of _Capabilities::graphic_formats entries
enum : int {
    GRAPHIC_FORMAT_BMP = 1,   // "bmp"
    GRAPHIC_FORMAT_JPEG = 2,  // "jpeg"
    GRAPHIC_FORMAT_TGA = 8,   // "tga"
    GRAPHIC_FORMAT_TIFF = 9,  // "tiff"
    GRAPHIC_FORMAT_RAW = 10,  // "raw"
};

struct _Capabilities {
    int num_host_ports;                 // "host_ports"
    _PortCaps* host_ports;              // "host_port" entries
    int num_device_ports;               // "device_ports"
    _PortCaps* device_ports;            // "device_port" entries
    int num_sw_interfaces;              // "software_interfaces"
    _InterfaceCaps* sw_interfaces;      // "software_interface" entries
    int num_ocp_languages;              // "ocp_languages"
    _OCPLanguageCaps* ocp_languages;    // "ocp_language" entries
    int image_sharpening_levels;        // SHARPENING_* bits
    _SecurityCaps security;             // "security"
    int ram;                            // "ram" in "memory"
    int flash;                          // "flash" in "memory"
    int num_graphic_formats;            // "graphic_formats"
    int* graphic_formats;               // GRAPHIC_FORMAT_* codes, -1 unknown
    int num_fonts;                      // "fonts"
    _FontCaps* fonts;                   // "font" entries
    int num_templates;                  // "templates"
    _TemplateCaps* templates;           // "template" entries
    int num_graphics;                   // "graphics"
    _TemplateCaps* graphics;            // "graphic" entries
    int print_system;                   // 1 "retransfer", 0 "direct", -1 otherwise
    int print_type;                     // 2 "2_side", 1 "1_side", 0 otherwise
    bool atm;                           // "atm" in "media_path"
    int magazine_capacity;              // "magazine_capacity" in "media_path"
    int logical_page_length;            // "length" of "logical_page" in "image"
    int logical_page_width;             // "width" of "logical_page" in "image"
    int physical_page_length;           // "length" of "physical_page" in "image"
    int physical_page_width;            // "width" of "physical_page" in "image"
    int print_resolution;               // "print_resolution" in "image"
    // "mag_encoder": 0 "none", 1 "iso", 2 "aamva", 3 "custom", 4 "binary",
    // 5 "jis", -1 otherwise
    int mag_encoder;
    int mag_stripe;                     // 1 "front", 0 "back", -1 otherwise
    _InternalEncoderInfo internal_encoder;  // "internal_encoder"
    int num_barcodes;                   // "barcodes"
    _BarCodeCaps* barcodes;             // "barcode" entries
    bool laminator;                     // "laminator" reads "present"
    _laminatorType laminator_type;      // "laminator_type"
    // Which of the fields the window shows or acts on the last answer held
    // (SKCAPS_GIVEN_* bits); set by the parser. A field not given reads as
    // zero above and is no data.
    uint32_t given;
};

// "print_type" with one of its words.
constexpr uint32_t SKCAPS_GIVEN_PRINT_TYPE = 1u << 0;
// "mag_encoder" with one of its words.
constexpr uint32_t SKCAPS_GIVEN_MAG_ENCODER = 1u << 1;

}  // namespace Serak

#endif  // SKCAPABILITIES_H
