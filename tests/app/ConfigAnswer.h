// Configuration answers of the printer stand-in built from a record: the
// sections the program writes, each whole, in the printer's own document
// form; and the cuts that leave one out or part of it.
#ifndef DV_TEST_CONFIGANSWER_H
#define DV_TEST_CONFIGANSWER_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SKCHeader.h"
#include "SKDSetConfig.h"
#include "StandInPrinter.h"

// Every section the program sends, as a printer holding `record` answers it.
inline std::string WholeConfigAnswer(const Serak::_SKConfiguration& record)
{
    const long sections = Serak::SKCONFIG_ETHERNET | Serak::SKCONFIG_IMAGING | Serak::SKCONFIG_MECH_ADJUSTMENTS |
                          Serak::SKCONFIG_CLEANING | Serak::SKCONFIG_FEEDER_MODE;
    std::vector<wchar_t> wide(16384);
    Serak::SKDSetConfig composer;
    EXPECT_TRUE(composer.SetConfiguration(record, wide.data(), static_cast<int>(wide.size()), sections, 0, false));
    std::string text;
    for (const wchar_t* c = wide.data(); *c != 0; ++c)
        text += static_cast<char>(*c);
    return text;
}

// `text` with its first `from` replaced by `to`; a test error when absent.
inline std::string Cut(std::string text, const std::string& from, const std::string& to = std::string())
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// `text` without the element `name` (its first one, content included).
inline std::string WithoutElement(const std::string& text, const std::string& name)
{
    const size_t from = text.find("<" + name + ">");
    const std::string close = "</" + name + ">";
    const size_t to = text.find(close, from);
    EXPECT_NE(from, std::string::npos) << name;
    EXPECT_NE(to, std::string::npos) << name;
    if (from == std::string::npos || to == std::string::npos)
        return text;
    return text.substr(0, from) + text.substr(to + close.size());
}

// A rule answering every configuration read with `text` (`times` times when
// >= 0; only while the file `untilFile` does not exist when given); quotes and
// line ends escaped for the script.
inline std::string ConfigAnswerRule(const std::string& text, int times = -1, const std::string& untilFile = "")
{
    std::string escaped;
    for (char c : text) {
        if (c == '"' || c == '\\')
            escaped += '\\';
        if (c == '\n') {
            escaped += "\\n";
            continue;
        }
        escaped += c;
    }
    std::string more = "\"payload\":\"" + escaped + "\"";
    if (times >= 0)
        more += ",\"times\":" + std::to_string(times);
    if (!untilFile.empty())
        more += ",\"until_file\":\"" + untilFile + "\"";
    return Rule(SKC_GET_CONFIGURATION, -1, more);
}

#endif
