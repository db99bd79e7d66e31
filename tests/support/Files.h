#ifndef DV_TEST_FILES_H
#define DV_TEST_FILES_H

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace dvtest {

// The whole file; empty when it cannot be read.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

#ifdef DV_FIXTURES
// A file of tests/fixtures, by its path below that folder.
inline std::string ReadFixture(const std::string& relative)
{
    const std::string path = std::string(DV_FIXTURES) + "/" + relative;
    EXPECT_TRUE(std::ifstream(path).good()) << path;
    return ReadFile(path);
}
#endif

// Text as the printer link hands it over: one wide character a byte.
inline std::wstring Widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// Bytes as lower-case hexadecimal, two digits a byte.
inline std::string ToHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

} // namespace dvtest

#endif
