// Reader of the printer's capabilities answer (command 0xA5).
//
// The parser keeps no state: each call reads its arguments and writes only
// into the record it is handed. Fields whose elements are missing keep what
// the caller put in them. See SKCapabilities.h for how list groups use
// their count fields (count first, then fill).
#ifndef SKDCAPSPARSER_H
#define SKDCAPSPARSER_H

#include <cstddef>

#include <tinyxml.h>

#include "SKCapabilities.h"

namespace Serak {

class SKDCapsParser {
public:
    // Size of the work buffer the answer is narrowed into; the narrow text
    // keeps its terminator, so it holds at most CAPS_WORK_BUFFER - 1 bytes.
    static constexpr size_t CAPS_WORK_BUFFER = 65532;

    SKDCapsParser() {}
    ~SKDCapsParser() {}

    // Reads the answer of `length` wide characters (stopping at a zero) into
    // `caps`. True when a "capabilities" root, else a "get_capabilities"
    // root, was found and walked. An answer that does not parse, has neither
    // root, or whose narrow text does not fit the work buffer leaves `caps`
    // untouched and gives false.
    bool GetCapabilities(const wchar_t& text, int length, _Capabilities& caps);

    // Walks the root's children; the result is that of the last child read.
    bool parseCapabilities(const TiXmlElement* root, _Capabilities& caps);

    // List groups: counting mode when the group has more child elements than
    // the count field (the capacity of the caller's array) allows, else
    // filling mode, entry 0 first, count left as it was.
    bool getHostPorts(const TiXmlElement* group, _Capabilities& caps);
    bool getDevicePorts(const TiXmlElement* group, _Capabilities& caps);
    bool getSwInterfaces(const TiXmlElement* group, _Capabilities& caps);
    bool getOCPLanguages(const TiXmlElement* group, _Capabilities& caps);
    bool getGraphicFormatCaps(const TiXmlElement* group, _Capabilities& caps);
    bool getFontsCaps(const TiXmlElement* group, _Capabilities& caps);
    bool getTemplates(const TiXmlElement* group, _Capabilities& caps);
    bool getGraphics(const TiXmlElement* group, _Capabilities& caps);
    bool getBarCodes(const TiXmlElement* group, _Capabilities& caps);

    // Entry readers.
    bool getHostPort(const TiXmlElement* elem, _PortCaps& port);  // host and device ports
    bool getSwInterface(const TiXmlElement* elem, _InterfaceCaps& iface);
    bool getOCPLanguage(const TiXmlElement* elem, _OCPLanguageCaps& language);
    bool getFontCaps(const TiXmlElement* elem, _FontCaps& font);
    bool getTemplate(const TiXmlElement* elem, _TemplateCaps& entry);  // templates and graphics
    bool getGraphicFormat(const TiXmlElement* elem, int& format);
    bool getBarCode(const TiXmlElement* elem, _BarCodeCaps& barcode);

    // Single groups.
    bool getImageSharpeningLevels(const TiXmlElement* group, _Capabilities& caps);
    bool getSecurityCaps(const TiXmlElement* elem, _SecurityCaps& security);
    bool getMemoryCaps(const TiXmlElement* elem, _Capabilities& caps);
    bool getMediaPath(const TiXmlElement* elem, _Capabilities& caps);
    bool getImageCaps(const TiXmlElement* elem, _Capabilities& caps);
    bool getLogicalPage(const TiXmlElement* elem, _Capabilities& caps);
    bool getPhysicalPage(const TiXmlElement* elem, _Capabilities& caps);
    bool getInternalEncoderInfo(const TiXmlElement* elem, _InternalEncoderInfo& encoder);

    // One-element fields from the element's own text.
    bool getPrintSystem(const TiXmlElement* elem, _Capabilities& caps);
    bool getPrintType(const TiXmlElement* elem, _Capabilities& caps);
    bool getLaminator(const TiXmlElement* elem, _Capabilities& caps);
    bool getLaminatorType(const TiXmlElement* elem, _Capabilities& caps);
    bool getMagEncoder(const TiXmlElement* elem, _Capabilities& caps);
    bool getMagStripe(const TiXmlElement* elem, _Capabilities& caps);

    // Text to code; exact, case-sensitive; a null text gives the fallback.
    static int printerTypeToInt(const char* text);        // "retransfer" 1, "direct" 0, else -1
    static int printTypeToInt(const char* text);          // "2_side" 2, "1_side" 1, else 0
    static int laminationTypeToInt(const char* text);     // "2_side" 2, "1_side" 1, else 0
    static int magStripeLocationToInt(const char* text);  // "front" 1, "back" 0, else -1
    static int encAlgToInt(const char* text);             // "3des" 2, "aes" 1, else -1
    static int magHeadTypeToInt(const char* text);        // "none" 0 .. "jis" 5, else -1
    static int portTypeToInt(const char* text);           // "usb_2_0" 0 .. "wifi_enet_802_11g" 4, else -1
    static int protocolToInt(const char* text);           // "snmp" 0 .. "serak" 3, else -1
    static int transportToInt(const char* text);          // "udp" 0 .. "usb_2_0" 3, else -1
    static int graphicsFormatToInt(const char* text);     // "bmp" 1 .. "raw" 10, else -1
    static int fontStyleToInt(const char* text);          // "regular" 1, "bold" 2, "italic" 3, else 0
    static int sharpeningLevelToBit(const char* text);    // "off" 0x1 .. "low" 0x8, else 0
};

} // namespace Serak

#endif // SKDCAPSPARSER_H
