#include "SKDFieldReaders.h"

#include <cctype>

#include "SKDHelper.h"

namespace Serak {
namespace FieldReaders {

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool ReadWord(const TiXmlElement* element, int (*toCode)(const char*), int32_t& value)
{
    char word[kWordSize] = {};
    if (!SKDHelper::GetString(element, word, sizeof word))
        return false;
    value = toCode(word);
    return true;
}

bool ReadWordIs(const TiXmlElement* element, const char* word, bool equal, bool& value)
{
    char text[kWordSize] = {};
    if (!SKDHelper::GetString(element, text, sizeof text))
        return false;
    value = (std::strcmp(text, word) == 0) ? equal : !equal;
    return true;
}

bool ReadPrefixedHex(const TiXmlElement* element, unsigned maxDigits, uint32_t& value)
{
    char text[kWordSize] = {};
    if (!SKDHelper::GetString(element, text, sizeof text))
        return false;
    if (text[0] != '0' || text[1] != 'x')
        return true;
    uint32_t result = 0;
    unsigned digits = 0;
    for (const char* p = text + 2; *p != '\0'; ++p) {
        if (maxDigits != 0 && digits == maxDigits)
            break;
        int d = HexDigit(*p);
        if (d < 0)
            break;
        result = (result << 4) | static_cast<uint32_t>(d);
        ++digits;
    }
    if (digits > 0)
        value = result;
    return true;
}

bool ReadUnsigned(const TiXmlElement* element, uint32_t& value)
{
    char text[kWordSize] = {};
    if (!SKDHelper::GetString(element, text, sizeof text))
        return false;
    const char* p = text;
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = (*p == '-');
        ++p;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return true;
    uint32_t result = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
        result = result * 10u + static_cast<uint32_t>(*p - '0');
    value = negative ? (0u - result) : result;
    return true;
}

void AppendBounded(char* dst, size_t capacity, const char* text)
{
    if (dst == nullptr || capacity == 0 || text == nullptr)
        return;
    size_t used = FieldLength(dst, capacity);
    if (used >= capacity) {          // not terminated: cut it to the field
        dst[capacity - 1] = '\0';
        return;
    }
    size_t room = capacity - 1 - used;
    size_t add = std::strlen(text);
    if (add > room)
        add = room;
    std::memcpy(dst + used, text, add);
    dst[used + add] = '\0';
}

} // namespace FieldReaders
} // namespace Serak
