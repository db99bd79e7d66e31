// The printer's configuration as one plain record.
//
// The configuration parser fills it from the printer's "configuration"
// document; the configuration composer writes chosen sections of it back.
// Field order follows the document; each field names the XML element it
// comes from. Nothing here owns memory, so records copy by value and a
// memset clears them.
#ifndef SKCONFIGURATION_H
#define SKCONFIGURATION_H

#include <cstdint>

#include "SKDHelper.h"  // _MinMaxVal, _MinMaxValFloat

namespace Serak {

// "usb_speed"
enum USB_Speed : int32_t {
    USB_SPEED_HIGH = 0,  // "high"
    USB_SPEED_FULL = 1,  // "full"
};

// "error_control"
enum ErrorControl : int32_t {
    ERROR_CONTROL_NONE = 0,  // "none"
    ERROR_CONTROL_MED = 1,   // "med"
    ERROR_CONTROL_HIGH = 2,  // "high"
};

// "security" of "wireless"
enum WirelessSecurity : int32_t {
    WIRELESS_SECURITY_NONE = 0,      // "none", also read from "open"
    WIRELESS_SECURITY_WEP40 = 1,     // "wep40"
    WIRELESS_SECURITY_WEP104 = 2,    // "wep104"
    WIRELESS_SECURITY_WPA = 3,       // "wpa"
    WIRELESS_SECURITY_WPA2 = 4,      // "wpa2"
    WIRELESS_SECURITY_WPA_WPA2 = 5,  // "wpa_wpa2", also read from "wpa2_wpa"
};

// "crypto" of "wireless"
enum WirelessCrypto : int32_t {
    WIRELESS_CRYPTO_NONE = 0,  // "none"
    WIRELESS_CRYPTO_RC4 = 1,   // "RC4"
    WIRELESS_CRYPTO_TKIP = 2,  // "TKIP"
    WIRELESS_CRYPTO_CCMP = 3,  // "CCMP", also read from "ccmp_tkip"/"tkip_ccmp"
};

// "feeder_mode"
enum _eFeedMode : int32_t {
    FEED_MODE_MANUAL = 0,              // "manual"
    FEED_MODE_HOPPER = 1,              // "hopper"
    FEED_MODE_ALREADY_IN_PRINTER = 2,  // "alreadyinprinter"
    FEED_MODE_AUTO = 3,                // "auto"
};

// IPv4 addresses: low 32 bits hold the inet_addr() value (network order).
typedef uint64_t SKIPv4Slot;

// "ethernet"
struct _NetworkParams {
    SKIPv4Slot ip_address;   // "ip_address"
    SKIPv4Slot subnet_mask;  // "subnet_mask"
    SKIPv4Slot gateway;      // "gateway"
    char dhcp;               // "dhcp": "enabled"/"disabled"
    char snmp;               // "snmp": "enabled"/"disabled"
};

// "wireless"
struct _WirelessParams {
    char snmp;                 // "snmp"
    char dhcp;                 // "dhcp"
    SKIPv4Slot ip_address;     // "ip_address"
    SKIPv4Slot subnet_mask;    // "subnet_mask"
    SKIPv4Slot gateway;        // "gateway"
    char radio;                // "radio"
    WirelessSecurity security; // "security"
    WirelessCrypto crypto;     // "crypto"
    char ssid[34];             // "ssid"
    unsigned char bssid[6];    // "bssid": access point MAC
    char key[128];             // "key": never logged or copied to disk
    int channel;               // "channel"
    char country[8];           // "country"
};

// "usb_timeout"
struct _USBTimeout {
    _MinMaxVal read;   // "read"
    _MinMaxVal write;  // "write"
};

// "ocp_language"; the capabilities record lists languages with it too.
struct _OCPLanguageCaps {
    int type;       // "type"
    char name[64];  // "name"
};

// "mfg_power_adjustments" / "user_power_adjustments"
struct _PowerAdjustments {
    _MinMaxVal yellow;         // "yellow"
    _MinMaxVal magenta;        // "magenta"
    _MinMaxVal cyan;           // "cyan"
    _MinMaxVal k_resin_front;  // "k-resin_front"
    _MinMaxVal k_resin_back;   // "k-resin_back"
    _MinMaxVal k_dye;          // "k-dye"
    _MinMaxVal overlay;        // "overlay"
    _MinMaxVal uv_front;       // "uv_front"
    _MinMaxVal uv_back;        // "uv_back"
    _MinMaxVal inhibit;        // "inhibit"
    _MinMaxVal helper;         // "helper"
    _MinMaxVal x_resin;        // "x-resin"
};

// "imaging_parameters"
struct _ImagingParams {
    _MinMaxVal printhead_resistance;           // "printhead_resistance"
    _PowerAdjustments mfg_power_adjustments;   // factory set
    _PowerAdjustments user_power_adjustments;  // user set (intensity ranges)
};

// "tricolor_settings"
struct _RGBINT {
    int red;
    int green;
    int blue;
};

// "takeup_motor" inside "ribbon_motor_parameters"
struct _RibbonMotorParams {
    _MinMaxValFloat S0;
    _MinMaxValFloat K0;
    _MinMaxValFloat Kb;
    _MinMaxValFloat Ka;
    _MinMaxValFloat M0;
    _MinMaxValFloat Mb;
    _MinMaxValFloat Ma;
    _MinMaxValFloat VtoI;
};

// "mech_adjustments"; each field is named as its element.
struct _MechanicalAdjustments {
    _MinMaxVal film_print_x_offset;
    _MinMaxVal film_print_y_offset;
    _MinMaxVal film_transfer_start_offset;
    _MinMaxVal card_center_x_offset;
    _MinMaxVal card_mag_x_offset;
    _MinMaxVal card_smart_card_x_offset;
    _MinMaxVal card_smart_card_lf_x_offset;
    _MinMaxVal card_smart_card_hf_x_offset;
    _MinMaxVal card_smart_card_uhf_x_offset;
    _MinMaxVal card_center_y_offset;
    _MinMaxVal flipper_sensor_offset;
    _MinMaxVal card_transfer_start_y_offset;
    _MinMaxVal card_transfer_end_y_offset;
    _MinMaxVal card_transfer_roll_y_offset;
    _MinMaxVal film_end_roll_transfer_offset;
    _MinMaxVal film_extra_transfer_takeup_move;
};

// "ribbon" and "film" inside "media_info"
struct _RibbonInfo {
    int type;              // "type"
    char description[64];  // "description"
    int ribbon_code;       // 256..271; not read, composer writes the name from it
    char oem_country[8];   // "oem_country"
    int initial_size;      // "initial_size"
    int panels_remaining;  // "panels_remaining"
};

// "laminate_common"
struct _laminate_common {
    _MinMaxVal patch_length_adj;
    _MinMaxVal coarse_x_offset;
    _MinMaxVal speed_adjust;
    _MinMaxVal passthru_speed_adj;
};

// "laminate_installed"
struct _LaminateInstalled {
    int type;              // "type"
    char description[64];  // "description"
    int thickness;         // "thickness"
    int width;             // "width": 0 "full", 1 "mag", 2 "signature"
    int registration;      // "registration": 0 "none", 1 "hologram", 2 "contact"
    char oem_country[8];   // "oem_country"
    int initial_size;      // "initial_size"
    int panels_remaining;  // "panels_remaining"
};

// "laminate_control"
struct _laminateControl {
    _MinMaxVal x_adj_fine_offset;  // "top_x_adj_fine_offset" / "bot_x_adj_fine_offset"
    _MinMaxVal temp_adjust;        // "top_temp_adjust" / "bot_temp_adjust"
};

// "top_laminate" / "bottom_laminate"
struct _Laminate {
    _LaminateInstalled laminate_installed;
    _laminateControl laminate_control;
};

// "lamination"
struct _LaminationIfo {
    _laminate_common laminate_common;  // "laminate_common"
    _Laminate top_laminate;            // "top_laminate"
    bool top_present;                  // "laminate_common" or "top_laminate" was read
    _Laminate bottom_laminate;         // "bottom_laminate"
    bool bottom_present;               // "bottom_laminate" was read
};

// "transfer_temps" of a card
struct _TransferTempInfo {
    _MinMaxVal top_single;
    _MinMaxVal bot_single;
    _MinMaxVal top_double;
    _MinMaxVal bot_double;
};

// "transfer_speeds" of a card and of "transfer_settings"
struct _TransferSpeedInfo {
    _MinMaxValFloat input_single;
    _MinMaxValFloat output_single;
    _MinMaxValFloat input_double;
    _MinMaxValFloat output_double;
};

// "laminator_adjustments" of a card
struct _LaminationAdjustmentsNew {
    _MinMaxVal top_temp_adjust;
    _MinMaxVal bot_temp_adjust;
    _MinMaxValFloat speed_adjust;
};

// One "card" inside "cards".
struct _CustomCardInfo {
    int type;                      // "type" in "information"
    char halvo_part_number[16];    // "halvo_part_number" in "information"
    char description[64];          // "description"; "Custom 1" goes to cards[0]
    float thickness;               // "thickness"
    uint8_t coercivity;            // "coercivity": 0 none, 1 low, 2 high
    // One flag byte: bit 0 stripe, bit 1 contact, bit 2 contactless.
    uint8_t mag_stripe : 1;
    uint8_t contact_encode : 1;
    uint8_t non_contact_encode : 1;
    uint8_t : 5;
    _TransferTempInfo transfer_temps;                // "transfer_temps"
    _TransferSpeedInfo transfer_speeds;              // "transfer_speeds"
    int cal_table;                                   // "cal_table"
    _LaminationAdjustmentsNew laminator_adjustments; // "laminator_adjustments"
};

// "transfer_temps" of "transfer_settings"
struct _ImageTransferTempInfo {
    _MinMaxVal top_single;
    _MinMaxVal bot_single;
    _MinMaxVal top_double;
    _MinMaxVal bot_double;
    _MinMaxVal top_single_offset;
    _MinMaxVal bot_single_offset;
    _MinMaxVal top_double_offset;
    _MinMaxVal bot_double_offset;
    _MinMaxVal top_temp_cal;
    _MinMaxVal bot_temp_cal;
    _MinMaxVal top_temp_tilt;
    _MinMaxVal bot_temp_tilt;
};

// "transfer_settings"
struct _ImageTransferInfo {
    int transfer_type;                      // 2 "dual", 1 "single", 0 otherwise
    _ImageTransferTempInfo transfer_temps;  // "transfer_temps"
    _TransferSpeedInfo transfer_speeds;     // "transfer_speeds"
};

// "cleaning" and "cleaning_thresholds"
struct _CleaningParams {
    char cleaning_deadline_is_soft[12];  // "enabled" or another word
    _MinMaxVal alcohol_card_cleaning;    // cleaning interval
    _MinMaxVal pre_warning;              // pre-cleaning warning count
};

// "internal_encoder"; the capabilities record uses it too.
struct _InternalEncoderInfo {
    int comms_channel;           // 1 "serial", 2 "usb", 0 otherwise
    bool contact_encoding;       // "contact_encoding"
    int contactless_encoder[2];  // 1 mifare, 2 felica, 3 uhf, 4 hf, 5 lf, 0 none
    bool contact_station;        // capabilities only; configuration leaves it
};

// Bits of _SKConfiguration::shown: what the window shows of an answer and
// never writes back, each set only when the answer held it.
// "num_cards_printed" in "usage_counters", a number.
constexpr uint32_t SKCONFIG_SHOWN_CARD_COUNT = 1u << 0;
// "ip_address" in "ethernet", an IPv4 address.
constexpr uint32_t SKCONFIG_SHOWN_WIRED_ADDRESS = 1u << 1;
// "ip_address" in "wireless", an IPv4 address.
constexpr uint32_t SKCONFIG_SHOWN_WIRELESS_ADDRESS = 1u << 2;
// "contact_encoding" in "internal_encoder", a switch word.
constexpr uint32_t SKCONFIG_SHOWN_CONTACT_ENCODER = 1u << 3;
// "internal_encoder" whose "contactless_encoder" words are all known (none
// of them: no contactless encoder).
constexpr uint32_t SKCONFIG_SHOWN_CONTACTLESS_ENCODER = 1u << 4;
// "description" in "ribbon" in "media_info", empty or not: the installed
// ribbon. Without it the ribbon is not known.
constexpr uint32_t SKCONFIG_SHOWN_RIBBON = 1u << 5;

struct _SKConfiguration {
    // SKCONFIG_SHOWN_* bits; set by the parser, never composed. A part not
    // held reads as zero below and is no data.
    uint32_t shown;
    unsigned char physical_address[6];              // "physical_address"
    _NetworkParams ethernet;                        // "ethernet"
    _WirelessParams wireless;                       // "wireless"
    _USBTimeout usb_timeout;                        // "usb_timeout"
    _OCPLanguageCaps ocp_language;                  // "ocp_language"
    USB_Speed usb_speed;                            // "usb_speed"
    ErrorControl error_control;                     // "error_control"
    int num_cards_printed;                          // in "usage_counters"
    int num_lines_printed;                          // in "usage_counters"
    int standby_timeout;                            // "standby_timeout"
    _ImagingParams imaging_parameters;              // "imaging_parameters"
    _RGBINT tricolor_settings;                      // "tricolor_settings"
    _RibbonMotorParams ribbon_motor_parameters;     // "takeup_motor" in "ribbon_motor_parameters"
    _MinMaxVal ribbon_sensor_offset;                // "ribbon_sensor_offset"
    int bemf_potentiometer;                         // "bemf_potentiometer"
    _MechanicalAdjustments mech_adjustments;        // "mech_adjustments"
    _RibbonInfo ribbon;                             // "ribbon" in "media_info"
    _RibbonInfo film;                               // "film" in "media_info"
    _LaminationIfo lamination;                      // "lamination"
    _CustomCardInfo cards[2];                       // [0] "Custom 1", [1] the other card
    _ImageTransferInfo transfer_settings;           // "transfer_settings"
    _MinMaxVal lcd_contrast;                        // "lcd_contrast"
    _CleaningParams cleaning;                       // "cleaning", "cleaning_thresholds"
    _InternalEncoderInfo internal_encoder;          // "internal_encoder"
    _eFeedMode feeder_mode;                         // "feeder_mode"
    // What the answer held of the parts that a reader may write back or show
    // as the printer's (SKCONFIG_GIVEN_* bits); set by the parser, never
    // composed. A part not given reads as zero above and is no data.
    uint32_t given;
};

// "feeder_mode" with one of its four words, in any letter case.
constexpr uint32_t SKCONFIG_GIVEN_FEEDER_MODE = 1u << 0;
// "imaging_parameters" with "printhead_resistance" and all twelve
// "user_power_adjustments" entries, each with its bounds and a value: what a
// set-configuration of the imaging parameters sends back.
constexpr uint32_t SKCONFIG_GIVEN_IMAGING = 1u << 1;
// "mech_adjustments" with every offset a set-configuration of it sends (all
// but "flipper_sensor_offset") and "usb_timeout" with "read" and "write",
// each with its bounds and a value: the two go out together.
constexpr uint32_t SKCONFIG_GIVEN_MECH_ADJUSTMENTS = 1u << 2;
// "cleaning" with a "cleaning_deadline_is_soft" word ("enabled" or
// "disabled", in any letter case, kept in lower case) and
// "cleaning_thresholds" with "alcohol_card_cleaning" and "pre_warning",
// each with its bounds and a value.
constexpr uint32_t SKCONFIG_GIVEN_CLEANING = 1u << 3;
// "ethernet" with "ip_address", "subnet_mask" and "gateway", each a dotted
// address, and a "dhcp" and an "snmp" switch word ("enabled", "disabled",
// "yes" or "no", in any letter case).
constexpr uint32_t SKCONFIG_GIVEN_ETHERNET = 1u << 4;

}  // namespace Serak

#endif  // SKCONFIGURATION_H
