// Small readers shared by the status, sensor and identity parsers: the
// walk over a group's children and the field forms that SKDHelper lacks.
// Internal to the message library.
#ifndef SKDFIELDREADERS_H
#define SKDFIELDREADERS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <tinyxml.h>

namespace Serak {
namespace FieldReaders {

// Size of the buffer a word or a short number text is read into
// (at most 31 characters kept).
constexpr int kWordSize = 32;

// One listed child of a group: its name and how it is read.
template <class Record>
struct Field {
    const char* name;
    bool (*read)(const TiXmlElement* child, Record& record);
};

// Hands each child element of `element` to `read(child, result)` in
// document order; `read` sets `result` for the children it reads. False for
// a null element, otherwise what the last child read left in `result`.
template <class Element, class Read>
bool EachChild(Element* element, Read read)
{
    if (element == nullptr)
        return false;
    bool result = false;
    for (Element* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
        read(child, result);
    return result;
}

// The same over the children named `name` only.
template <class Element, class Read>
bool EachChild(Element* element, const char* name, Read read)
{
    if (element == nullptr)
        return false;
    bool result = false;
    for (Element* child = element->FirstChildElement(name); child != nullptr;
         child = child->NextSiblingElement(name))
        read(child, result);
    return result;
}

// Walks the child elements of `element` in document order; a child named in
// `fields` is read, others are skipped. The result is that of the last
// listed child read, false when there is none.
template <class Record, size_t N>
bool Walk(const TiXmlElement* element, Record& record, const Field<Record> (&fields)[N])
{
    return EachChild(element, [&](const TiXmlElement* child, bool& result) {
        const char* name = child->Value();
        if (name == nullptr)
            return;
        for (const Field<Record>& f : fields) {
            if (std::strcmp(name, f.name) == 0) {
                result = f.read(child, record);
                break;
            }
        }
    });
}

// One row of a word table.
struct WordCode {
    const char* word;
    int code;
};

// Two words equal but for ASCII case: printers differ in how they spell
// the same word ("Enabled", "enabled").
inline bool SameWord(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a);
        unsigned char cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<unsigned char>(cb - 'A' + 'a');
        if (ca != cb)
            return false;
        if (ca == '\0')
            return true;
    }
}

// Lookup in any letter case; `fallback` for a null or unknown word.
template <size_t N>
int LookUpWord(const char* word, const WordCode (&table)[N], int fallback)
{
    if (word == nullptr)
        return fallback;
    for (const WordCode& row : table) {
        if (SameWord(word, row.word))
            return row.code;
    }
    return fallback;
}

// Whether `word` is one of the table's (in any letter case).
template <size_t N>
bool IsListedWord(const char* word, const WordCode (&table)[N])
{
    if (word == nullptr)
        return false;
    for (const WordCode& row : table)
        if (SameWord(word, row.word))
            return true;
    return false;
}

// The element text into a word buffer, mapped by `toCode`. False without
// text (the field keeps its value).
bool ReadWord(const TiXmlElement* element, int (*toCode)(const char*), int32_t& value);

// Element text equal to `word` (in any letter case) -> `equal`, any other
// text -> !equal. False without text.
bool ReadWordIs(const TiXmlElement* element, const char* word, bool equal, bool& value);

// The text read with "0x%x", or with "0x%<maxDigits>x" when maxDigits is
// not 0 (so "0x%02x" takes at most two digits). A text that does not match
// leaves `value` unchanged; the result is whether there was text.
bool ReadPrefixedHex(const TiXmlElement* element, unsigned maxDigits, uint32_t& value);

// The text read with "%u". A text without digits leaves `value` unchanged;
// the result is whether there was text.
bool ReadUnsigned(const TiXmlElement* element, uint32_t& value);

// Appends `text` to the terminated text in `dst` (a field of `capacity`
// bytes), dropping what does not fit; `dst` stays terminated.
void AppendBounded(char* dst, size_t capacity, const char* text);

// Length of a fixed-width text field, never reading past its width.
inline size_t FieldLength(const char* field, size_t width)
{
    const void* end = std::memchr(field, '\0', width);
    return end ? static_cast<size_t>(static_cast<const char*>(end) - field) : width;
}

// A fixed-width text field as a string, never read past its width.
inline std::string FieldText(const char* field, size_t width)
{
    return std::string(field, FieldLength(field, width));
}

template <size_t N>
std::string FieldText(const char (&field)[N])
{
    return FieldText(field, N);
}

} // namespace FieldReaders
} // namespace Serak

#endif // SKDFIELDREADERS_H
