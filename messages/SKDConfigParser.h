// Reader of the printer's configuration answer.
#ifndef SKDCONFIGPARSER_H
#define SKDCONFIGPARSER_H

#include <tinyxml.h>

#include "SKConfiguration.h"
#include "SKDHelper.h"

namespace Serak {

// Work buffer for the ribbon and film descriptions, shared by every
// configuration parse in the process. Two configuration parses must not run
// at the same time, whatever SKDConfigParser objects they use.
extern char szRibbonName[32];

// Fills a caller's _SKConfiguration from a "configuration" (or
// "set_configuration") document. One parse at a time; see szRibbonName.
class SKDConfigParser {
public:
    SKDConfigParser();
    ~SKDConfigParser();

    // `text` is the terminated document; `length` is not used. True when a
    // root was found: the record is then cleared and filled with what the
    // document names. Text that is not well-formed XML, or lacks both
    // roots, leaves the record untouched and gives false.
    bool GetConfiguration(const char* text, int length, _SKConfiguration& record);

    // Group readers: each returns the result of the last child it
    // recognised, false for a null element or one without child elements.
    bool parseConfiguration(const TiXmlElement* root, _SKConfiguration& record);
    bool getNetworkParams(const TiXmlElement* elem, _NetworkParams& net);
    bool getWirelessParams(const TiXmlElement* elem, _WirelessParams& wireless);
    bool getUSBTimeout(const TiXmlElement* elem, _USBTimeout& timeout);
    bool getOCPValues(const TiXmlElement* elem, _OCPLanguageCaps& language);
    bool getUsageCounters(const TiXmlElement* elem, _SKConfiguration& record);
    bool getImagingParameters(const TiXmlElement* elem, _ImagingParams& imaging);
    bool getPowerAdjustments(const TiXmlElement* elem, _PowerAdjustments& power);
    bool getTricolorSettings(const TiXmlElement* elem, _RGBINT& rgb);
    bool getTakeupMotor(const TiXmlElement* elem, _RibbonMotorParams& motor);
    bool getMechAdjustments(const TiXmlElement* elem, _MechanicalAdjustments& mech);
    bool getMediaInfo(const TiXmlElement* elem, _SKConfiguration& record);
    bool getRibbonInfo(const TiXmlElement* elem, _RibbonInfo& ribbon);
    bool getCardsInfo(const TiXmlElement* elem, _CustomCardInfo (&cards)[2]);
    bool getCardInfo(const TiXmlElement* elem, _CustomCardInfo& card);
    bool getCardInformation(const TiXmlElement* elem, _CustomCardInfo& card);
    bool getTransferTemp(const TiXmlElement* elem, _TransferTempInfo& temps);
    bool getTransferTemp(const TiXmlElement* elem, _ImageTransferTempInfo& temps);
    bool getTransferSpeed(const TiXmlElement* elem, _TransferSpeedInfo& speeds);
    bool getLaminatorAdjustments(const TiXmlElement* elem, _LaminationAdjustmentsNew& adj);
    bool getTransferSettings(const TiXmlElement* elem, _ImageTransferInfo& transfer);
    bool getInternalEncoderInfo(const TiXmlElement* elem, _InternalEncoderInfo& encoder);
    bool getLaminationInfo(const TiXmlElement* elem, _LaminationIfo& lamination);
    bool getLaminteCommon(const TiXmlElement* elem, _laminate_common& common);
    bool getLaminteInfo(const TiXmlElement* elem, _Laminate& laminate);
    bool getLaminteInstalledInfo(const TiXmlElement* elem, _LaminateInstalled& installed);
    bool getLaminteControlInfo(const TiXmlElement* elem, _laminateControl& control);
    bool getCleaningThresholdsInfo(const TiXmlElement* elem, _CleaningParams& cleaning);

    // Word readers: false for a null element or one without text.
    bool getFeederMode(const TiXmlElement* elem, _eFeedMode& mode);
    bool GetSecurity(const TiXmlElement* elem, WirelessSecurity& security);
    bool GetCrypto(const TiXmlElement* elem, WirelessCrypto& crypto);

    // Further single-field readers.
    bool getPhysicalAddress(const TiXmlElement* elem, unsigned char* mac);
    ErrorControl stringToErrorControl(const char* text);
    bool getRibbonMotorParams(const TiXmlElement* elem, _RibbonMotorParams& motor);
    bool getMinMaxVal(const TiXmlElement* elem, _MinMaxVal& triple);
    bool getMinMaxVal(const TiXmlElement* elem, _MinMaxValFloat& triple);
    bool getCleanParams(const TiXmlElement* elem, _CleaningParams& cleaning);
    bool getUSBSpeed(const TiXmlElement* elem, USB_Speed& speed);
    _eFeedMode stringToFeederMode(const char* text);
    // Element text as a dotted IPv4 address (inet_addr); false without text.
    bool getIP(const TiXmlElement* elem, SKIPv4Slot& address);
    // Attribute form; reads nothing (SKDHelper::GetIP) and always fails.
    bool getIP(const TiXmlElement* elem, const char* attr, unsigned long& address);

private:
    SKDConfigParser(const SKDConfigParser&) = delete;
    SKDConfigParser& operator=(const SKDConfigParser&) = delete;

    TiXmlDocument m_doc;
};

}  // namespace Serak

#endif  // SKDCONFIGPARSER_H
