/*
 * Moves values between TinyXML elements and plain C++ fields, and maps printer words to codes and
 * back. The readers of element text report only whether there was text, not whether it was a valid
 * number. The writers format a value as text and link a new child under the given parent, which
 * then owns it. The text-to-code functions share one table search, whose fallback stands for a
 * null or unknown word. No state is kept between calls.
 */
#include "SKDHelper.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SKDFieldReaders.h"

namespace {

using Serak::FieldReaders::SameWord;

// The element text: the value of its first child node; null without one.
const char* ElementText(const TiXmlElement* elem)
{
    if (elem == nullptr)
        return nullptr;
    // An element without any child, such as an empty tag, counts as having no text rather than an
    // empty string. The pointer refers into the document and lasts only as long as the node.
    const TiXmlNode* child = elem->FirstChild();
    return child != nullptr ? child->Value() : nullptr;
}

// The element text read with atoi and cast to the field's type; false
// (field unchanged) without text.
template <class Number>
bool ReadAtoi(const TiXmlElement* elem, Number& value)
{
    const char* text = ElementText(elem);
    if (text == nullptr)
        return false;
    // atoi gives 0 for text that does not begin with a number, and that still counts as read. The
    // cast wraps: for an unsigned short "70000" is stored as 4464, and for an unsigned int "-1"
    // becomes the largest value.
    value = static_cast<Number>(std::atoi(text));
    return true;
}

// Callers must pass a capacity of at least 1, since 0 would wrap around in the subtraction and
// lift the limit. With capacity 32 at most 31 characters are copied, then the terminator.
void CopyCut(const char* src, char* dst, int capacity)
{
    size_t n = std::strlen(src);
    if (n > static_cast<size_t>(capacity) - 1)
        n = static_cast<size_t>(capacity) - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* fmt, ...)
{
    char small[64];
    va_list args;
    va_start(args, fmt);
    int n = std::vsnprintf(small, sizeof(small), fmt, args);
    va_end(args);
    if (n < 0)
        return std::string();
    // n is the full length wanted, even when the buffer cut it. Up to 63 characters fit beside the
    // terminator; a longer text, such as "%lf" of 1e100 with its 108 characters, needs the second
    // pass.
    if (static_cast<size_t>(n) < sizeof(small))
        return std::string(small, static_cast<size_t>(n));
    std::string big(static_cast<size_t>(n) + 1, '\0');
    // The first vsnprintf used up args, so the list must be started again.
    va_start(args, fmt);
    std::vsnprintf(&big[0], big.size(), fmt, args);
    va_end(args);
    big.resize(static_cast<size_t>(n));
    return big;
}

// A printer's switch word, in any letter case.
bool IsOnWord(const char* text)
{
    // Any other word counts as off, "true", "on" and "1" included.
    return SameWord(text, "enabled") || SameWord(text, "yes");
}

struct CodeRow {
    const char* text;
    int code;
};

// AnyCase compares the whole word; Contains looks for the row's text anywhere in the input and
// does heed case.
enum class Match { AnyCase, Contains };

template <size_t N>
int Lookup(const CodeRow (&rows)[N], Match how, const char* text, int fallback)
{
    if (text == nullptr)
        return fallback;
    // The first matching row wins, so with Contains the order of the rows decides: "composite pvc"
    // meets "pvc" first in kFeederType and gives 1.
    for (const CodeRow& row : rows) {
        bool hit = false;
        switch (how) {
        case Match::AnyCase: hit = SameWord(text, row.text); break;
        case Match::Contains: hit = std::strstr(text, row.text) != nullptr; break;
        }
        if (hit)
            return row.code;
    }
    return fallback;
}

// Searched in both directions, by RibbonNameToInt and RibbonIntToName, so names and codes must
// both stay unique.
const CodeRow kRibbonNames[] = {
    { "YMCKO", 256 }, { "YMCKOK", 257 }, { "1/2 YMCKO", 258 }, { "1/2 YMCKOKO", 259 },
    { "YMCPKO", 260 }, { "KdO", 261 }, { "KrO", 262 }, { "Black", 263 },
    { "White", 264 }, { "Red", 265 }, { "Blue", 266 }, { "Gold", 267 },
    { "Silver", 268 }, { "YMCKLL", 269 }, { "SrDYMCKO", 270 }, { "Hologram", 271 },
};

// Several descriptions may share a code: "ko" and "kro" are both 262. Since whole words are
// compared, the short "o" cannot catch "ko".
const CodeRow kRibbonDescriptions[] = {
    { "black mono", 263 }, { "black", 263 }, { "white", 264 }, { "red", 265 },
    { "blue", 266 }, { "gold", 267 }, { "silver", 268 }, { "ymcko", 256 },
    { "ymckok", 257 }, { "1/2 ymcko", 258 }, { "kdo", 261 }, { "kro", 262 },
    { "ko", 262 }, { "Hologram", 271 }, { "holo overlay", 271 }, { "o", 271 },
    { "1/2 ymckoko", 259 }, { "ymckoo", 272 }, { "ymcoviko", 260 }, { "ymcpko", 260 },
    { "sdymcko", 270 }, { "ymckll", 269 },
};

const CodeRow kCoercivity[] = { { "low", 1 }, { "high", 2 } };
const CodeRow kCommsChannel[] = { { "serial", 1 }, { "usb", 2 } };
const CodeRow kContactlessEnc[] = {
    { "mifare", 1 }, { "felica", 2 }, { "uhf", 3 }, { "hf", 4 }, { "lf", 5 },
};
const CodeRow kRibbonType[] = { { "dye_sub", 0 } };
const CodeRow kFeederSmart[] = {
    { "contact", 0 }, { "iclass", 1 }, { "mifare", 2 }, { "prox", 3 }, { "uhf", 4 }, { "legic", 5 },
};
const CodeRow kFeederType[] = { { "pvc", 1 }, { "composite", 0 } };
const CodeRow kLaminationType[] = { { "2_side", 2 }, { "1_side", 1 } };
const CodeRow kPanel[] = { { "yellow_panel", 0 }, { "magenta_panel", 1 }, { "cyan_panel", 2 } };
const CodeRow kLaminatorWidth[] = { { "full", 0 }, { "mag", 1 }, { "signature", 2 } };
const CodeRow kLaminatorRegistration[] = { { "none", 0 }, { "hologram", 1 }, { "contact", 2 } };

template <size_t N>
const char* NameOf(const char* const (&names)[N], int code, const char* fallback)
{
    // The sign is tested before the cast, because a negative code would turn into a huge index.
    if (code < 0 || static_cast<size_t>(code) >= N)
        return fallback;
    return names[code];
}

// In these three lists the position is the code, so inserting a name would shift those after it.
const char* const kSecurityModes[] = { "none", "wep40", "wep104", "wpa", "wpa2", "wpa_wpa2" };
const char* const kCiphers[] = { "none", "RC4", "TKIP", "CCMP" };
const char* const kFeederModes[] = { "manual", "hopper", "alreadyinprinter", "auto" };

} // namespace

namespace Serak {

const char* const COERCIVITYTYPES[3] = { "none", "low", "high" };

const char* CoercivityName(int code) { return NameOf(COERCIVITYTYPES, code, ""); }
const char* SecurityModeName(int code) { return NameOf(kSecurityModes, code, ""); }
const char* CipherName(int code) { return NameOf(kCiphers, code, ""); }
// Unlike its neighbours, this one answers an unknown code with a real mode word rather than an
// empty string.
const char* FeederModeName(int code) { return NameOf(kFeederModes, code, "hopper"); }

} // namespace Serak

// ---- readers -----------------------------------------------------------

bool SKDHelper::GetString(const TiXmlElement* elem, char* dst, int capacity)
{
    const char* text = ElementText(elem);
    if (text == nullptr || dst == nullptr || capacity < 1)
        return false;
    CopyCut(text, dst, capacity);
    return true;
}

bool SKDHelper::GetString(const TiXmlElement* elem, const char* attr, char* dst, int capacity)
{
    if (elem == nullptr || attr == nullptr || dst == nullptr || capacity < 1)
        return false;
    const char* value = elem->Attribute(attr);
    if (value == nullptr)
        return false;
    CopyCut(value, dst, capacity);
    return true;
}

bool SKDHelper::GetInt(const TiXmlElement* elem, const char* attr, int& value)
{
    if (elem == nullptr || attr == nullptr)
        return false;
    int v = 0;
    // A missing attribute and one that is not a number both fail here, and the local keeps value
    // untouched.
    if (elem->QueryIntAttribute(attr, &v) != TIXML_SUCCESS)
        return false;
    value = v;
    return true;
}

bool SKDHelper::GetNumberFromAttr(const TiXmlElement* elem, const char* attr, int& value)
{
    return GetInt(elem, attr, value);
}

bool SKDHelper::GetNumberFromAttr(const TiXmlElement* elem, const char* attr, float& value)
{
    if (elem == nullptr || attr == nullptr)
        return false;
    double v = 0;
    if (elem->QueryDoubleAttribute(attr, &v) != TIXML_SUCCESS)
        return false;
    value = static_cast<float>(v);
    return true;
}

bool SKDHelper::GetShort(const TiXmlElement* elem, const char* attr, unsigned short& value)
{
    if (elem == nullptr || attr == nullptr)
        return false;
    const char* text = elem->Attribute(attr);
    if (text == nullptr)
        return false;
    char buf[32];
    CopyCut(text, buf, sizeof(buf));
    // The scan's outcome is not checked: an attribute without a number leaves value as it was and
    // still gives true.
    std::sscanf(buf, "%hu", &value);
    return true;
}

bool SKDHelper::GetBool(const TiXmlElement* elem, const char* attr, char& value)
{
    if (elem == nullptr || attr == nullptr)
        return false;
    const char* text = elem->Attribute(attr);
    if (text == nullptr)
        return false;
    value = IsOnWord(text) ? 1 : 0;
    return true;
}

bool SKDHelper::GetBool(const TiXmlElement* elem, char& value)
{
    const char* text = ElementText(elem);
    if (text == nullptr)
        return false;
    value = IsOnWord(text) ? 1 : 0;
    return true;
}

bool SKDHelper::GetBool(const TiXmlElement* elem, bool& value)
{
    const char* text = ElementText(elem);
    if (text == nullptr) {
        // Here a missing text also clears the value, whereas the char form leaves it alone.
        value = false;
        return false;
    }
    value = IsOnWord(text);
    return true;
}

bool SKDHelper::GetNumber(const TiXmlElement* elem, int& value, bool)
{
    return ReadAtoi(elem, value);
}

bool SKDHelper::GetNumber(const TiXmlElement* elem, unsigned short& value, bool)
{
    return ReadAtoi(elem, value);
}

bool SKDHelper::GetNumber(const TiXmlElement* elem, unsigned int& value, bool)
{
    return ReadAtoi(elem, value);
}

bool SKDHelper::GetNumber(const TiXmlElement* elem, unsigned long& value, bool)
{
    return ReadAtoi(elem, value);
}

bool SKDHelper::GetNumber(const TiXmlElement* elem, long& value, bool)
{
    const char* text = ElementText(elem);
    if (text == nullptr)
        return false;
    value = std::atol(text);
    return true;
}

bool SKDHelper::GetNumber(const TiXmlElement* elem, float& value, bool)
{
    const char* text = ElementText(elem);
    if (text == nullptr)
        return false;
    // atof takes the decimal point from the C locale; text that is not a number becomes 0.
    value = static_cast<float>(std::atof(text));
    return true;
}

bool SKDHelper::GetPhysicalAddress(const TiXmlElement* elem, unsigned char* mac)
{
    const char* text = ElementText(elem);
    if (text == nullptr || mac == nullptr)
        return false;
    // Zeros stand in for groups the scan does not reach: "00:1a:2b" gives 00, 1a, 2b and three
    // zero bytes, and still true. mac must have room for six bytes.
    unsigned int b[6] = { 0, 0, 0, 0, 0, 0 };
    std::sscanf(text, "%02x:%02x:%02x:%02x:%02x:%02x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
    for (int i = 0; i < 6; ++i)
        mac[i] = static_cast<unsigned char>(b[i] & 0xFF);
    return true;
}

bool SKDHelper::GetIP(const TiXmlElement*, const char*, unsigned long&)
{
    return false;
}

namespace {

// Bounds from the attributes, the value from the text, the value kept inside the bounds.
template <typename Triple, typename T>
bool ReadTriple(const TiXmlElement* elem, Triple& triple)
{
    // Starting from the current triple means that a missing attribute or text keeps the old bound
    // or value.
    T lo = triple.min, hi = triple.max, v = triple.val;
    SKDHelper::GetNumberFromAttr(elem, "min", lo);
    SKDHelper::GetNumberFromAttr(elem, "max", hi);
    bool ok = SKDHelper::GetNumber(elem, v);
    // Clamping also runs without text, so an old value is pulled inside new bounds. With min 10
    // and max 50 a text of 70 gives 50; should min exceed max, the second test wins and the result
    // is max.
    if (v < lo)
        v = lo;
    if (v > hi)
        v = hi;
    triple.min = lo;
    triple.max = hi;
    triple.val = v;
    return ok;
}

} // namespace

bool SKDHelper::GetMinMaxVal(const TiXmlElement* elem, Serak::_MinMaxVal& triple)
{
    return ReadTriple<Serak::_MinMaxVal, int>(elem, triple);
}

bool SKDHelper::GetMinMaxVal(const TiXmlElement* elem, Serak::_MinMaxValFloat& triple)
{
    return ReadTriple<Serak::_MinMaxValFloat, float>(elem, triple);
}

// ---- writers -----------------------------------------------------------

TiXmlElement* SKDHelper::AddTag(TiXmlNode* parent, const char* name)
{
    if (parent == nullptr || name == nullptr)
        return nullptr;
    TiXmlElement* elem = new TiXmlElement(name);
    // From here the parent owns the element and deletes it; the returned pointer is for adding to
    // it.
    parent->LinkEndChild(elem);
    return elem;
}

bool SKDHelper::AddTagString(TiXmlNode* parent, const char* name, const char* text)
{
    // Tested before AddTag so that a null text does not leave an empty element behind.
    if (text == nullptr)
        return false;
    TiXmlElement* elem = AddTag(parent, name);
    if (elem == nullptr)
        return false;
    elem->LinkEndChild(new TiXmlText(text));
    return true;
}

bool SKDHelper::AddTagNumber(TiXmlNode* parent, const char* name, int value)
{
    return AddTagString(parent, name, Format("%d", value).c_str());
}

bool SKDHelper::AddTagFloat(TiXmlNode* parent, const char* name, float value)
{
    return AddTagString(parent, name, Format("%.4f", static_cast<double>(value)).c_str());
}

bool SKDHelper::AddTagDouble(TiXmlNode* parent, const char* name, double value)
{
    // Without a precision %lf writes six decimals, so 1.5 becomes "1.500000", against "1.5000"
    // from AddTagFloat.
    return AddTagString(parent, name, Format("%lf", value).c_str());
}

bool SKDHelper::AddTagUnsigned(TiXmlNode* parent, const char* name, unsigned int value)
{
    return AddTagString(parent, name, Format("%u", value).c_str());
}

bool SKDHelper::AddTagLong(TiXmlNode* parent, const char* name, long value)
{
    return AddTagString(parent, name, Format("%ld", value).c_str());
}

bool SKDHelper::AddTagBool(TiXmlNode* parent, const char* name, long value)
{
    // IsOnWord reads "yes" back as on and "no" as off.
    return AddTagString(parent, name, value != 0 ? "yes" : "no");
}

bool SKDHelper::AddTagPhysicalAddress(TiXmlNode* parent, const char* name, const unsigned char* mac)
{
    if (mac == nullptr)
        return false;
    return AddTagString(parent, name,
                        Format("%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5])
                            .c_str());
}

bool SKDHelper::AddTagAttrib(TiXmlElement* elem, const char* attr, const char* value)
{
    if (elem == nullptr || attr == nullptr || value == nullptr)
        return false;
    elem->SetAttribute(attr, value);
    return true;
}

bool SKDHelper::AddTagAttrib(TiXmlElement* elem, const char* attr, int value)
{
    if (elem == nullptr || attr == nullptr)
        return false;
    elem->SetAttribute(attr, value);
    return true;
}

bool SKDHelper::AddTagMinMaxVal(TiXmlNode* parent, const char* name, const Serak::_MinMaxVal& triple)
{
    TiXmlElement* elem = AddTag(parent, name);
    if (elem == nullptr)
        return false;
    elem->SetAttribute("min", triple.min);
    elem->SetAttribute("max", triple.max);
    elem->LinkEndChild(new TiXmlText(Format("%d", triple.val).c_str()));
    return true;
}

bool SKDHelper::AddTagMinMaxVal(TiXmlNode* parent, const char* name, const Serak::_MinMaxValFloat& triple)
{
    TiXmlElement* elem = AddTag(parent, name);
    if (elem == nullptr)
        return false;
    // Bounds get two decimals and the value four: a min of 0.25 is written "0.25", a value of 1.5
    // "1.5000". Nothing is clamped on the way out.
    elem->SetAttribute("min", Format("%.2f", static_cast<double>(triple.min)).c_str());
    elem->SetAttribute("max", Format("%.2f", static_cast<double>(triple.max)).c_str());
    elem->LinkEndChild(new TiXmlText(Format("%.4f", static_cast<double>(triple.val)).c_str()));
    return true;
}

// ---- text to code ------------------------------------------------------

int SKDHelper::RibbonNameToInt(const char* text) { return Lookup(kRibbonNames, Match::AnyCase, text, 263); }
// An unknown or missing description counts as 263, the code of "black".
int SKDHelper::RibbonDescriptionToInt(const char* text) { return Lookup(kRibbonDescriptions, Match::AnyCase, text, 263); }
// From here on the fallback is a code the table does not use: -1 where the table has a 0, and 0
// where its codes start at 1.
int SKDHelper::RibbonTypeToInt(const char* text) { return Lookup(kRibbonType, Match::AnyCase, text, -1); }
// Feeder words are searched inside the text and in exact case, so "iclass_se" gives 1 while
// "iClass" gives -1.
int SKDHelper::FeederSmartToInt(const char* text) { return Lookup(kFeederSmart, Match::Contains, text, -1); }
int SKDHelper::FeederTypeToInt(const char* text) { return Lookup(kFeederType, Match::Contains, text, -1); }
int SKDHelper::CoercivityToInt(const char* text) { return Lookup(kCoercivity, Match::AnyCase, text, 0); }
int SKDHelper::LaminationTypeToInt(const char* text) { return Lookup(kLaminationType, Match::AnyCase, text, 0); }
int SKDHelper::CommsChannelToInt(const char* text) { return Lookup(kCommsChannel, Match::AnyCase, text, 0); }
int SKDHelper::ContactlessEncToInt(const char* text) { return Lookup(kContactlessEnc, Match::AnyCase, text, 0); }
int SKDHelper::PanelToInt(const char* text) { return Lookup(kPanel, Match::AnyCase, text, -1); }
int SKDHelper::LaminatorWidthToInt(const char* text) { return Lookup(kLaminatorWidth, Match::AnyCase, text, -1); }
int SKDHelper::LaminatorRegistrationToInt(const char* text)
{
    return Lookup(kLaminatorRegistration, Match::AnyCase, text, -1);
}

const char* SKDHelper::RibbonIntToName(int code)
{
    // 257 gives "YMCKOK"; a code outside this table, such as 272 from kRibbonDescriptions, gives
    // an empty string and never null.
    for (const CodeRow& row : kRibbonNames)
        if (row.code == code)
            return row.text;
    return "";
}
