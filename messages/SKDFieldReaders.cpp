/*
 * Turns element text into codes, flags and numbers, and appends to fixed-width fields. The readers
 * share one pattern: SKDHelper::GetString copies the text into a 32-byte buffer, cutting it at 31
 * characters, and only a missing text makes them return false, in which case the caller's value
 * stays.
 */
#include "SKDFieldReaders.h"

#include <cstdio>

#include "SKDHelper.h"

namespace Serak {
namespace FieldReaders {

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
    value = SameWord(text, word) ? equal : !equal;
    return true;
}

bool ReadPrefixedHex(const TiXmlElement* element, unsigned maxDigits, uint32_t& value)
{
    char text[kWordSize] = {};
    if (!SKDHelper::GetString(element, text, sizeof text))
        return false;
    // The printer's own formats, "0x%x" or "0x%02x": scanf's rules apply
    // behind the prefix (white space, a sign, a second "0x").
    char format[16];
    // A maxDigits of 2 builds "0x%2x", which reads "0x1F" as 31 and stops "0x1234" after 0x12,
    // giving 18.
    if (maxDigits == 0)
        std::snprintf(format, sizeof format, "0x%%x");
    else
        std::snprintf(format, sizeof format, "0x%%%ux", maxDigits);
    unsigned int result = 0;
    if (std::sscanf(text, format, &result) == 1)
        value = result;
    return true;
}

bool ReadUnsigned(const TiXmlElement* element, uint32_t& value)
{
    char text[kWordSize] = {};
    if (!SKDHelper::GetString(element, text, sizeof text))
        return false;
    // %u also takes a sign, so "-1" wraps to the largest value.
    unsigned int result = 0;
    if (std::sscanf(text, "%u", &result) == 1)
        value = result;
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
    // One byte stays reserved for the terminator: capacity 8 holding "abc" leaves room for 4, so
    // adding "defgh" gives "abcdefg".
    size_t room = capacity - 1 - used;
    size_t add = std::strlen(text);
    if (add > room)
        add = room;
    std::memcpy(dst + used, text, add);
    dst[used + add] = '\0';
}

} // namespace FieldReaders
} // namespace Serak
