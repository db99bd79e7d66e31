// Canned printer answers for the status, sensor and identity tests.
#ifndef STATUS_ANSWERS_H
#define STATUS_ANSWERS_H

#include "Files.h"
#include <fstream>
#include <sstream>
#include <string>

namespace status_answers {

inline std::string Fixture(const std::string& name)
{
    return dvtest::ReadFixture("messages/status/" + name);
}

// The answer as the link hands it over: one wide character a byte.
inline std::wstring Wide(const std::string& text)
{
    std::wstring wide;
    for (unsigned char c : text)
        wide.push_back(static_cast<wchar_t>(c));
    return wide;
}

// Runs a wide entry operation on `text` with its full length.
template <class Parser, class Record>
bool ParseWide(bool (Parser::*op)(const wchar_t&, int, Record&), const std::string& text, Record& record)
{
    Parser parser;
    std::wstring wide = Wide(text);
    wide.push_back(L'\0');
    return (parser.*op)(*wide.c_str(), static_cast<int>(text.size()), record);
}

} // namespace status_answers

#endif
