// Writer of "configuration" documents that change printer settings.
#ifndef SKDSETCONFIG_H
#define SKDSETCONFIG_H

#include <tinyxml.h>

#include <string>

#include "SKConfiguration.h"
#include "SKDHelper.h"

namespace Serak {

// Section bits of SetConfiguration's mask.
enum SKConfigSection : long {
    SKCONFIG_PHYSICAL_ADDRESS = 0x1,
    SKCONFIG_ETHERNET = 0x2,
    SKCONFIG_WIRELESS = 0x4,
    SKCONFIG_OCP_LANGUAGE = 0x8,
    SKCONFIG_ERROR_CONTROL = 0x10,      // with "usb_speed"
    SKCONFIG_USAGE_COUNTERS = 0x20,
    SKCONFIG_STANDBY_TIMEOUT = 0x40,
    SKCONFIG_IMAGING = 0x80,
    SKCONFIG_RIBBON_MOTOR = 0x200,
    SKCONFIG_RIBBON_SENSOR = 0x400,
    SKCONFIG_MECH_ADJUSTMENTS = 0x1000,  // with "usb_timeout"
    SKCONFIG_MEDIA_INFO = 0x2000,
    SKCONFIG_CARDS = 0x4000,
    SKCONFIG_TRANSFER = 0x8000,
    SKCONFIG_LCD_CONTRAST = 0x10000,
    SKCONFIG_CLEANING = 0x20000,
    SKCONFIG_LAMINATION = 0x40000,
    SKCONFIG_INTERNAL_ENCODER = 0x80000,
    SKCONFIG_FEEDER_MODE = 0x400000,
};

// The sections the program sends, each with the `given` bit of the read that
// must have held it whole (Serak::SKCONFIG_GIVEN_*); 0 for every other
// section, which is never sent.
uint32_t SKConfigGivenBit(long section);
// The section bits of `mask` that `given` does not cover: what a
// set-configuration of that record may not send.
long SKConfigUngiven(uint32_t given, long mask);
// What the section bits of `mask` hold, for a message: "the cleaning
// settings, the wired network settings".
std::string SKConfigSectionNames(long mask);

// Name of the debug copy of the last composed configuration, in
// DvPaths::TmpDir(). The copy never holds the wireless key.
extern const char* const kConfigurationCopyName;  // "firmwaresettings"

// Composes one configuration message; make a new object for each message.
class SKDSetConfig {
public:
    SKDSetConfig();
    ~SKDSetConfig();

    // Writes the sections of `mask` from `record` and hands the document
    // over into `out` (at most `outLen` wide characters, terminator
    // included). Card selector 0 writes every chosen section; 1 or 2 write
    // only "cards" with entry 0 or 1. `directForm` leaves out the film and
    // transfer items and "inhibit", and adds "flipper_sensor_offset".
    // False when no section was written (nothing is written anywhere), for
    // a null `out` (the debug copy is still written) or when the document
    // does not fit into `out`.
    bool SetConfiguration(const _SKConfiguration& record, wchar_t* out, int outLen, long mask,
                          int cardSelector, bool directForm);

    // Writes the debug copy (without the wireless key), then prints the
    // document into `out`.
    bool saveJob(wchar_t* out, int outLen);
    // Writes the document to `path`; false for a null path.
    bool saveJob(char* path);

    // Section writers; each returns the result of the last element written.
    bool addConfiguration(TiXmlElement* root, const _SKConfiguration& record, long mask, int cardSelector);
    bool addNetworkParams(TiXmlElement* parent, const _NetworkParams& net);
    bool addWirelessParams(TiXmlElement* parent, const _WirelessParams& wireless);
    bool addPowerAdjustments(TiXmlElement* parent, const _PowerAdjustments& power);
    bool addRibbonMotorParams(TiXmlElement* parent, const _RibbonMotorParams& motor);
    bool addMechAdjustments(TiXmlElement* parent, const _MechanicalAdjustments& mech);
    bool addMediaInfo(TiXmlElement* parent, const _SKConfiguration& record);
    bool addRibbonInfo(TiXmlElement* parent, const char* name, const _RibbonInfo& ribbon);
    bool addLaminationInfo(TiXmlElement* parent, const _LaminationIfo& lamination);
    bool addLaminateInfo(TiXmlElement* parent, const _Laminate& laminate, bool top);
    bool addCardInfo(TiXmlElement* parent, const _CustomCardInfo& card);
    bool addCardInformation(TiXmlElement* parent, const _CustomCardInfo& card);
    bool addTransferSettings(TiXmlElement* parent, const _ImageTransferInfo& transfer);
    bool addTransferTemps(TiXmlElement* parent, const _ImageTransferTempInfo& temps);

    // Writers that no mask bit reaches or that take the whole record.
    bool addNetworkParams(TiXmlElement* parent, const _SKConfiguration& record);   // adds "ethernet"
    bool addWirelessParams(TiXmlElement* parent, const _SKConfiguration& record);  // adds "wireless"
    bool addOCPLanguage(TiXmlElement* parent, const _OCPLanguageCaps& language);
    bool addErrorControl(TiXmlElement* parent, ErrorControl level);
    bool addUSBSpeed(TiXmlElement* parent, USB_Speed speed);
    bool addUsageCounters(TiXmlElement* parent, const _SKConfiguration& record);
    bool addImagingParameters(TiXmlElement* parent, const _ImagingParams& imaging);
    bool addUSBTimeout(TiXmlElement* parent, const _USBTimeout& timeout);
    bool addCleanParams(TiXmlElement* parent, const _CleaningParams& cleaning);
    bool addFeederParams(TiXmlElement* parent, _eFeedMode mode);
    bool addTransferTemps(TiXmlElement* parent, const _TransferTempInfo& temps);
    bool addTransferSpeeds(TiXmlElement* parent, const _TransferSpeedInfo& speeds);
    bool addLamAdjustments(TiXmlElement* parent, const _LaminationAdjustmentsNew& adj);
    bool addTricolorSettings(TiXmlElement* parent, const _RGBINT& rgb);
    bool addInternalEncoder(TiXmlElement* parent, const _InternalEncoderInfo& encoder);

    // Code to name. Each writes the name (empty for an unknown code) into
    // `out` (`size` bytes, always terminated when size > 0) and returns
    // whether the code was known, unless noted.
    static bool GetSecurity(int code, char* out, int size);
    static bool GetCrypto(int code, char* out, int size);
    static bool FeederModeToString(int code, char* out, int size);  // "hopper" above 3
    static bool RibbonNameToString(int code, char* out, int size);
    static bool CommsChannelFromInt(int code, char* out, int size);     // always true
    static bool ContactlessEncFromInt(int code, char* out, int size);   // always true
    static bool ribbonTypeToString(int code, char* out, int size);
    static bool feederSmartToString(int code, char* out, int size);
    static bool feederTypeToString(int code, char* out, int size);

private:
    SKDSetConfig(const SKDSetConfig&) = delete;
    SKDSetConfig& operator=(const SKDSetConfig&) = delete;

    TiXmlDocument m_doc;
    TiXmlElement* m_root;
    bool m_directForm;
};

}  // namespace Serak

#endif  // SKDSETCONFIG_H
