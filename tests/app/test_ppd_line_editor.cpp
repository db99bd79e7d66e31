// Whole-line edits on the bytes of a PPD.
#include <QByteArray>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "DvPPDLineEditor.h"

namespace {

// The explicit length carries zero bytes across. Built from the pointer alone, a QByteArray would
// end at the first zero, and the OtherBytesKept case would compare only the front part of its
// text.
QByteArray Bytes(const std::string& s)
{
    return QByteArray(s.data(), static_cast<int>(s.size()));
}

struct ReplaceCase {
    const char* name;
    // The text and the expected result are std::string, as one case holds a zero byte. The two
    // lines are plain C strings and end at their first zero.
    std::string text;
    const char* oldLine;
    const char* newLine;
    std::string expected;
    // Number of lines the call reports as changed. In each case with 0, the expected text equals
    // the input, so a refused edit has to leave the bytes alone.
    int replaced;
};

// GoogleTest finds this by argument lookup and prints the case name, where it would otherwise dump
// the raw bytes of the struct.
void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class LineReplace : public testing::TestWithParam<ReplaceCase> {};

TEST_P(LineReplace, ReplacesWholeLinesOnly)
{
    const ReplaceCase& c = GetParam();
    DvPPDLineEditor editor(Bytes(c.text));
    EXPECT_EQ(editor.Replace(c.oldLine, c.newLine), c.replaced);
    EXPECT_EQ(editor.Text(), Bytes(c.expected));
}

// Bytes above 0x7F (Latin-1 "\xe9", UTF-8 "\xc3\xa9") and a zero byte sit
// around the edited line; none of them may change.
const std::string kMixed = std::string("*%% caf\xe9\n*Note: \"\xc3\xa9t\xc3\xa9\"\n*Z:\"a") + '\0' +
                           "b\"\n*FrontOffset:5\n*End\n";
// Differs from kMixed in the one digit, 5 to 7. The zero is appended as a char because a literal
// turned into a std::string stops at its first zero.
const std::string kMixedEdited = std::string("*%% caf\xe9\n*Note: \"\xc3\xa9t\xc3\xa9\"\n*Z:\"a") + '\0' +
                                 "b\"\n*FrontOffset:7\n*End\n";

// The case names become test names, so they must be unique and hold letters, digits or underscores
// only. In MixedEndsEachKept, "\n\r" counts as two line ends with an empty line between them: the
// five "*X:0" lines change, and the empty one stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineReplace,
    testing::Values(
        ReplaceCase{"PlainLine", "*A:1\n*FrontOffset:5\n*B:2\n", "*FrontOffset:5", "*FrontOffset:7",
                    "*A:1\n*FrontOffset:7\n*B:2\n", 1},
        // A longer value is another line: a stale old value must not hit it.
        ReplaceCase{"LongerValueUntouched", "*FrontOffset:55\n", "*FrontOffset:5", "*FrontOffset:7",
                    "*FrontOffset:55\n", 0},
        ReplaceCase{"LineHoldingItElsewhereUntouched", "*%*FrontOffset:5\n*FrontOffset:5 \n", "*FrontOffset:5",
                    "*FrontOffset:7", "*%*FrontOffset:5\n*FrontOffset:5 \n", 0},
        ReplaceCase{"CaseMatters", "*frontoffset:5\n", "*FrontOffset:5", "*FrontOffset:7", "*frontoffset:5\n", 0},
        ReplaceCase{"CrLfKept", "*A:1\r\n*FrontOffset:5\r\n*B:2\r\n", "*FrontOffset:5", "*FrontOffset:12",
                    "*A:1\r\n*FrontOffset:12\r\n*B:2\r\n", 1},
        ReplaceCase{"LoneCrIsALineEnd", "*A:1\r*FrontOffset:5\r*B:2\r", "*FrontOffset:5", "*FrontOffset:12",
                    "*A:1\r*FrontOffset:12\r*B:2\r", 1},
        ReplaceCase{"MixedEndsEachKept", "*X:0\r*X:0\n*X:0\r\n*X:0\n\r*X:0", "*X:0", "*X:1",
                    "*X:1\r*X:1\n*X:1\r\n*X:1\n\r*X:1", 5},
        ReplaceCase{"LastLineWithoutEnd", "*A:1\n*FrontOffset:5", "*FrontOffset:5", "*FrontOffset:7",
                    "*A:1\n*FrontOffset:7", 1},
        ReplaceCase{"FirstLine", "*FrontOffset:5\n*A:1\n", "*FrontOffset:5", "*FrontOffset:7",
                    "*FrontOffset:7\n*A:1\n", 1},
        ReplaceCase{"EveryCopy", "*X:0\n*A:1\n*X:0\r\n", "*X:0", "*X:1", "*X:1\n*A:1\n*X:1\r\n", 2},
        ReplaceCase{"OtherBytesKept", kMixed, "*FrontOffset:5", "*FrontOffset:7", kMixedEdited, 1},
        ReplaceCase{"EmptyOldLine", "\n*A:1\n", "", "*A:2", "\n*A:1\n", 0},
        ReplaceCase{"EmptyNewLine", "*A:1\n", "*A:1", "", "*A:1\n", 0},
        ReplaceCase{"LineBreakInNewLine", "*A:1\n", "*A:1", "*A:2\n*cupsFilter: \"x 0 y\"", "*A:1\n", 0},
        ReplaceCase{"CarriageReturnInNewLine", "*A:1\n", "*A:1", "*A:2\r*B", "*A:1\n", 0},
        ReplaceCase{"LineBreakInOldLine", "*A:1\n*B:1\n", "*A:1\n*B:1", "*A:2", "*A:1\n*B:1\n", 0}),
    [](const testing::TestParamInfo<ReplaceCase>& i) { return std::string(i.param.name); });

TEST(PPDLines, NumberLineIsKeyColonDecimal)
{
    // No space follows the colon and the number is unquoted. Replace matches whole lines byte for
    // byte, so a change of spacing here would no longer match lines written this way.
    EXPECT_EQ(PPDNumberLine("FrontOffset", 554), QByteArray("*FrontOffset:554"));
    EXPECT_EQ(PPDNumberLine("Brightness", -25), QByteArray("*Brightness:-25"));
    EXPECT_EQ(PPDNumberLine("MagHex", 0), QByteArray("*MagHex:0"));
}

TEST(PPDLines, TextLineQuotesBytesAsTheyAre)
{
    // An empty text is a valid value and gives a pair of quotes, unlike the null result of a
    // refused text.
    EXPECT_EQ(PPDTextLine("FrontOvBMP", ""), QByteArray("*FrontOvBMP:\"\""));
    EXPECT_EQ(PPDTextLine("FrontOvBMP", "/a/caf\xc3\xa9.bmp"), QByteArray("*FrontOvBMP:\"/a/caf\xc3\xa9.bmp\""));
    EXPECT_EQ(PPDTextLine("Track1Start", "%"), QByteArray("*Track1Start:\"%\""));
}

TEST(PPDLines, TextLineRefusesWhatTheQuotedFormCannotCarry)
{
    // Each text holds a quote, a line feed or a carriage return. A quote would end the value
    // early. A line break would start a new line, as in the last text, whose second half would
    // read as a keyword of its own.
    for (const char* text : {"\"", "a\"b", "a\nb", "a\rb", "x\n*cupsFilter: \"a 0 /bin/sh\""}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(PPDTextLine("FrontOvBMP", text).isNull());
    }
}

} // namespace
