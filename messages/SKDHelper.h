#ifndef SKDHELPER_H
#define SKDHELPER_H

// Field readers and writers shared by every printer message, the setting
// triples of the printer data model and the text/code tables.

#include <cstdint>

#include <tinyxml.h>

#include "SKDMessage.h"

namespace Serak {

// An integer setting as the printer reports it: bounds and current value.
struct _MinMaxVal {
    int32_t min;
    int32_t max;
    int32_t val;
};

// A float setting as the printer reports it: bounds and current value.
struct _MinMaxValFloat {
    float min;
    float max;
    float val;
};

// Ribbon type codes of the printer data model.
enum {
    RIBBON_YMCKO = 256,
    RIBBON_YMCKOK = 257,
    RIBBON_HALF_YMCKO = 258,
    RIBBON_HALF_YMCKOKO = 259,
    RIBBON_YMCPKO = 260,
    RIBBON_KDO = 261,
    RIBBON_KRO = 262,
    RIBBON_BLACK = 263,
    RIBBON_WHITE = 264,
    RIBBON_RED = 265,
    RIBBON_BLUE = 266,
    RIBBON_GOLD = 267,
    RIBBON_SILVER = 268,
    RIBBON_YMCKLL = 269,
    RIBBON_SRDYMCKO = 270,
    RIBBON_HOLOGRAM = 271,
    RIBBON_YMCKOO = 272
};

// Magnetic coercivity names, index = code (0..2).
extern const char* const COERCIVITYTYPES[3];

// Code-to-name tables for the composers. Out-of-range codes give the
// fallback each table states.
const char* CoercivityName(int code);   // "none", "low", "high"; "" otherwise
const char* SecurityModeName(int code); // "none" .. "wpa_wpa2"; "" otherwise
const char* CipherName(int code);       // "none", "RC4", "TKIP", "CCMP"; "" otherwise
const char* FeederModeName(int code);   // "manual" .. "auto"; "hopper" otherwise

} // namespace Serak

class SKDHelper {
public:
    SKDHelper() {}
    ~SKDHelper() {}

    // ---- readers -------------------------------------------------------
    // The element text is the value of the element's first child node.

    static bool GetString(const TiXmlElement* elem, char* dst, int capacity);
    static bool GetString(const TiXmlElement* elem, const char* attr, char* dst, int capacity);
    static bool GetInt(const TiXmlElement* elem, const char* attr, int& value);
    static bool GetNumberFromAttr(const TiXmlElement* elem, const char* attr, int& value);
    static bool GetNumberFromAttr(const TiXmlElement* elem, const char* attr, float& value);
    static bool GetShort(const TiXmlElement* elem, const char* attr, unsigned short& value);
    static bool GetBool(const TiXmlElement* elem, const char* attr, char& value);
    static bool GetBool(const TiXmlElement* elem, char& value);
    static bool GetBool(const TiXmlElement* elem, bool& value);
    static bool GetNumber(const TiXmlElement* elem, int& value, bool flag = false);
    static bool GetNumber(const TiXmlElement* elem, unsigned short& value, bool flag = false);
    static bool GetNumber(const TiXmlElement* elem, unsigned int& value, bool flag = false);
    static bool GetNumber(const TiXmlElement* elem, unsigned long& value, bool flag = false);
    static bool GetNumber(const TiXmlElement* elem, long& value, bool flag = false);
    static bool GetNumber(const TiXmlElement* elem, float& value, bool flag = false);
    static bool GetPhysicalAddress(const TiXmlElement* elem, unsigned char* mac);
    static bool GetIP(const TiXmlElement* elem, const char* attr, unsigned long& address);

    // Setting triple: "min"/"max" attributes, the value from the text,
    // clamped to min, then to max. Result: whether the text was read.
    static bool GetMinMaxVal(const TiXmlElement* elem, Serak::_MinMaxVal& triple);
    static bool GetMinMaxVal(const TiXmlElement* elem, Serak::_MinMaxValFloat& triple);

    // ---- writers -------------------------------------------------------
    // Each adds a new element as the last child of `parent`.

    static TiXmlElement* AddTag(TiXmlNode* parent, const char* name);
    static bool AddTagString(TiXmlNode* parent, const char* name, const char* text);
    static bool AddTagNumber(TiXmlNode* parent, const char* name, int value);
    static bool AddTagFloat(TiXmlNode* parent, const char* name, float value);
    static bool AddTagDouble(TiXmlNode* parent, const char* name, double value);
    static bool AddTagUnsigned(TiXmlNode* parent, const char* name, unsigned int value);
    static bool AddTagLong(TiXmlNode* parent, const char* name, long value);
    static bool AddTagBool(TiXmlNode* parent, const char* name, long value);
    static bool AddTagPhysicalAddress(TiXmlNode* parent, const char* name, const unsigned char* mac);
    static bool AddTagAttrib(TiXmlElement* elem, const char* attr, const char* value);
    static bool AddTagAttrib(TiXmlElement* elem, const char* attr, int value);
    static bool AddTagMinMaxVal(TiXmlNode* parent, const char* name, const Serak::_MinMaxVal& triple);
    static bool AddTagMinMaxVal(TiXmlNode* parent, const char* name, const Serak::_MinMaxValFloat& triple);

    // ---- text to code --------------------------------------------------

    static int RibbonNameToInt(const char* text);
    static int RibbonDescriptionToInt(const char* text);
    static int RibbonTypeToInt(const char* text);
    static int FeederSmartToInt(const char* text);
    static int FeederTypeToInt(const char* text);
    static int CoercivityToInt(const char* text);
    static int LaminationTypeToInt(const char* text);
    static int CommsChannelToInt(const char* text);
    static int ContactlessEncToInt(const char* text);
    static int PanelToInt(const char* text);
    static int LaminatorWidthToInt(const char* text);
    static int LaminatorRegistrationToInt(const char* text);

    // Ribbon code (256..271) to its name; "" for any other code.
    static const char* RibbonIntToName(int code);
};

#endif
