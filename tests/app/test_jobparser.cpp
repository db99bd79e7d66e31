/*
 * Feeds XML job documents to JobParser and checks the _PRNCardInfo record it copies out, along
 * with the debug lines it writes. Documents come from fixture files, partly edited, or from short
 * inline strings. The parser keeps its record from one call to the next, so several tests read two
 * or more documents with one parser and check what carries over. The side named last is also kept
 * in the global bFront, which belongs to no parser instance.
 */
#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>

#include <climits>
#include <cstring>
#include <string>

#include "Files.h"
#include "JobParser.h"

namespace {

std::string Fixture(const char* name) { return dvtest::ReadFixture(std::string("filter/compose/") + name); }

// Works on its own copy and changes the first match only. A missing pattern fails the test and
// leaves the text as it was, so an edited fixture file can't silently turn the replacement into a
// no-op.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Collects the debug lines written while it lives.
class DebugCapture {
public:
    // Qt has one message handler per process, so the old one is kept and put back by the
    // destructor. Captures must end in the reverse order they began.
    DebugCapture() { previous_ = qInstallMessageHandler(&DebugCapture::Handler); }
    ~DebugCapture() { qInstallMessageHandler(previous_); }
    // Static because Qt takes a plain function pointer, which can't carry an object. The text
    // outlives the capture: a test clears it beforehand and may read it after the handler is
    // restored.
    static std::string& Text()
    {
        static std::string text;
        return text;
    }

private:
    // Adds a line break per message, so an exact comparison has to count them, as with "IIII\n".
    // Message type and context are dropped.
    static void Handler(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        Text() += message.toStdString() + "\n";
    }
    QtMessageHandler previous_;
};

// The 0x5A fill makes a field that the parser leaves unwritten stand out from zeros and empty
// texts. The parser is taken by reference, so its kept record goes on into the next call. A null
// text can't be passed this way; tests that need one call GetPrnJobInfo themselves.
_PRNCardInfo Read(JobParser& parser, const std::string& xml)
{
    _PRNCardInfo info;
    std::memset(&info, 0x5A, sizeof info);
    parser.GetPrnJobInfo(xml.c_str(), info);
    return info;
}

// Without the reset, a test running after one that read a front side would put unnamed sides on
// the front, and results would depend on the test order.
class JobParserTest : public ::testing::Test {
protected:
    // As at program start.
    void SetUp() override { bFront = 0; }
};

TEST_F(JobParserTest, FrontAndBackDocumentAsTheFilterWritesIt)
{
    std::string xml = Fixture("duplex_k_back_mag.xml");
    // Distinct numbers, so no field can stand in for another.
    xml = Replace(xml, "source=\"1\" type=\"0\" copies=\"1\"", "source=\"3\" type=\"2\" copies=\"7\"");
    // Only the first match is changed, and it belongs to the back side: below, the back is
    // expected as "high" while the front stays "normal".
    xml = Replace(xml, "sharpness=\"normal\" k_mode=\"text\"", "sharpness=\"high\" k_mode=\"text\"");
    JobParser parser;
    const _PRNCardInfo info = Read(parser, xml);

    EXPECT_EQ(info.Source, 3);
    EXPECT_EQ(info.CardType, 2);
    EXPECT_EQ(info.CopyCount, 7);
    EXPECT_EQ(info.Thickness, 30);
    EXPECT_STREQ(info.Delete, "no");
    EXPECT_STREQ(info.Destination, "eject");
    EXPECT_STREQ(info.FrontOrientation, "landscape");
    EXPECT_STREQ(info.BackOrientation, "landscape");
    EXPECT_STREQ(info.FrontSharpness, "normal");
    EXPECT_STREQ(info.BackSharpness, "high");
    EXPECT_FALSE(info.FrontRotate);
    EXPECT_FALSE(info.BackRotate);
    EXPECT_FALSE(info.LastSideFront);
    EXPECT_EQ(info.GraphicWidth, 1006);
    EXPECT_EQ(info.GraphicHeight, 640);
    // Front: "color" then "monok" -- the last one decides.
    EXPECT_EQ(info.FrontColor, 0);
    EXPECT_EQ(info.BackColor, 0);
    EXPECT_FALSE(info.BackColorFrontMono);
    // 0 stands for back and agrees with LastSideFront being false; the simplex test below shows 1
    // for front.
    EXPECT_EQ(bFront, 0);
}

TEST_F(JobParserTest, SimplexColourDocument)
{
    JobParser parser;
    const _PRNCardInfo info = Read(parser, Fixture("colour_simplex.xml"));
    EXPECT_EQ(info.FrontColor, 1);
    EXPECT_EQ(info.BackColor, 0);
    EXPECT_TRUE(info.LastSideFront);
    EXPECT_EQ(bFront, 1);
    // No back side was read, so the text is empty and not the 0x5A fill: the whole record is
    // copied out, including fields the document doesn't mention.
    EXPECT_STREQ(info.BackOrientation, "");
}

// Three documents go through one parser. The first sets BackColorFrontMono by a monochrome front
// with a colour back. The second has a colour front and no back, yet both the flag and BackColor
// stay set.
TEST_F(JobParserTest, BackColourOverMonoFrontIsNeverCleared)
{
    JobParser parser;
    _PRNCardInfo info = Read(parser,
        "<skd_job><card><side name=\"front\"><print type=\"monok\"/></side>"
        "<side name=\"back\"><print type=\"color\"/></side></card></skd_job>");
    EXPECT_TRUE(info.BackColorFrontMono);

    info = Read(parser, "<skd_job><card><side name=\"front\"><print type=\"color\"/>"
                        "<print type=\"graydye\"/><print type=\"overlay\"/></side></card></skd_job>");
    EXPECT_EQ(info.FrontColor, 1) << "graydye and overlay change nothing";
    EXPECT_EQ(info.BackColor, 1);
    EXPECT_TRUE(info.BackColorFrontMono);

    info = Read(parser, "<skd_job><card><side name=\"front\"><print type=\"monox\"/></side></card></skd_job>");
    EXPECT_EQ(info.FrontColor, 0) << "monox is monochrome";
}

TEST_F(JobParserTest, RecordIsKeptAcrossDocuments)
{
    JobParser parser;
    Read(parser, Fixture("colour_simplex.xml"));
    // This document has neither destination nor source, so "eject" and 1 can only come from the
    // first one. The copies are replaced by 4, and rotation 180 sets the flag of the named side
    // alone.
    const _PRNCardInfo info = Read(parser,
        "<skd_job><card copies=\"4\"><side name=\"back\" rotation=\"180\"/></card></skd_job>");
    EXPECT_STREQ(info.Destination, "eject");
    EXPECT_EQ(info.CopyCount, 4);
    EXPECT_EQ(info.Source, 1);
    EXPECT_TRUE(info.BackRotate);
    EXPECT_FALSE(info.FrontRotate);
}

// The side element here has no name attribute, so bFront decides where its values go: first with
// the value from the start, then with the one another parser left behind.
TEST_F(JobParserTest, SideWithoutNameGoesToTheLastNamedSide)
{
    const std::string unnamed =
        "<skd_job><card><side orientation=\"portrait\" sharpness=\"low\"/></card></skd_job>";
    {
        JobParser parser;
        const _PRNCardInfo info = Read(parser, unnamed);
        EXPECT_STREQ(info.BackOrientation, "portrait") << "no side named since start: back";
        EXPECT_STREQ(info.BackSharpness, "low");
        EXPECT_STREQ(info.FrontOrientation, "");
    }
    {
        // The block destroys this parser before the next is built. Only the global, now 1 for
        // front, connects the two.
        JobParser first;
        Read(first, Fixture("colour_simplex.xml"));
    }
    // The flag outlives the parser that set it.
    JobParser parser;
    const _PRNCardInfo info = Read(parser, unnamed);
    EXPECT_STREQ(info.FrontOrientation, "portrait");
    EXPECT_STREQ(info.BackOrientation, "");
    EXPECT_FALSE(info.LastSideFront) << "an unnamed side is no side name";
}

// The values of both children end up in one record: copies and destination come from the element
// named extra, the source from the card.
TEST_F(JobParserTest, AnyChildOfTheJobCarriesCardAttributes)
{
    JobParser parser;
    const _PRNCardInfo info = Read(parser,
        "<skd_job><extra copies=\"5\" destination=\"reject\"/><card source=\"2\"/></skd_job>");
    EXPECT_EQ(info.CopyCount, 5);
    EXPECT_STREQ(info.Destination, "reject");
    EXPECT_EQ(info.Source, 2);
}

// Texts of 40 characters must arrive as their first 31. All six text fields are overfilled at
// once, so a copy running past one field would show in its neighbours or in the numbers.
TEST_F(JobParserTest, LongTextsAreCutToTheirFields)
{
    const std::string forty(40, 'x');
    const std::string cut(31, 'x');
    JobParser parser;
    const _PRNCardInfo info = Read(parser,
        "<skd_job><card destination=\"" + forty + "\" delete=\"" + forty + "\">"
        "<side name=\"front\" orientation=\"" + forty + "\" sharpness=\"" + forty + "\"/>"
        "<side name=\"back\" orientation=\"" + forty + "\" sharpness=\"" + forty + "\">"
        "<print type=\"color\"><graphic width=\"9\" height=\"8\"/></print></side>"
        "</card></skd_job>");
    // strnlen stops at PRN_TEXT_LEN, so a text without its terminator is not read beyond that
    // bound.
    for (const char* field : { info.Destination, info.Delete, info.FrontOrientation,
                               info.BackOrientation, info.FrontSharpness, info.BackSharpness })
        EXPECT_EQ(std::string(field, strnlen(field, PRN_TEXT_LEN)), cut);
    // The fields after each text are untouched.
    EXPECT_EQ(info.GraphicWidth, 9);
    EXPECT_EQ(info.GraphicHeight, 8);
    EXPECT_EQ(info.BackColor, 1);
    EXPECT_EQ(info.FrontColor, 0);
    EXPECT_FALSE(info.FrontRotate);
}

// Leading blanks and a plus sign are accepted and reading stops at the first non-digit, so "
// +12abc" gives 12, while text without a number gives 0. Values out of range, for which atoi
// promises nothing, end at INT_MAX or INT_MIN.
TEST_F(JobParserTest, NumbersReadLikeAtoiButClamped)
{
    struct Case {
        const char* value;
        int expect;
    };
    const Case cases[] = {
        { "12", 12 }, { "  +12abc", 12 }, { "-3", -3 }, { "abc", 0 }, { "", 0 },
        { "99999999999999999999", INT_MAX }, { "-99999999999999999999", INT_MIN },
        { "2147483647", INT_MAX }, { "-2147483648", INT_MIN },
    };
    // A new parser per case, so no number can be left over from the case before. Each value is
    // read as a card attribute and as a graphic attribute deeper in the document.
    for (const Case& c : cases) {
        JobParser parser;
        const _PRNCardInfo info = Read(parser,
            std::string("<skd_job><card copies=\"") + c.value + "\"><side name=\"front\">"
            "<print><graphic width=\"" + c.value + "\"/></print></side></card></skd_job>");
        EXPECT_EQ(info.CopyCount, c.expect) << c.value;
        EXPECT_EQ(info.GraphicWidth, c.expect) << c.value;
    }
}

TEST_F(JobParserTest, NothingReadWithoutAJobElement)
{
    JobParser parser;
    const _PRNCardInfo first = Read(parser, Fixture("colour_simplex.xml"));
    // The cast gives the list one element type; a bare nullptr next to string literals would not
    // compile here.
    for (const char* xml : { static_cast<const char*>(nullptr), "", "<other copies=\"9\"/>", "not xml" }) {
        _PRNCardInfo info;
        // Filled again for each text, so equality with the first record proves that it was copied
        // out even though nothing was read.
        std::memset(&info, 0x5A, sizeof info);
        parser.GetPrnJobInfo(xml, info);
        EXPECT_EQ(std::memcmp(&info, &first, sizeof info), 0) << (xml ? xml : "(null)");
    }
}

// The same call as above but with no earlier document: the kept record starts as all zero bytes,
// and the comparison covers padding too.
TEST_F(JobParserTest, FreshParserCopiesOutZeros)
{
    JobParser parser;
    _PRNCardInfo info;
    std::memset(&info, 0x5A, sizeof info);
    parser.GetPrnJobInfo(nullptr, info);
    _PRNCardInfo zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0);
}

TEST_F(JobParserTest, DebugOutputHoldsNoTrackText)
{
    // The buffer is shared by all captures, so lines from an earlier test have to go first.
    DebugCapture::Text().clear();
    {
        DebugCapture capture;
        JobParser parser;
        for (const char* name : { "duplex_k_back_mag.xml", "simplex_custom_hex_mag.xml",
                                  "encode_only_binary.xml" })
            Read(parser, Fixture(name));
    }
    const std::string& out = DebugCapture::Text();
    // None of these texts from the tracks may show up in the log.
    for (const char* secret : { "%B1234^TEST?", ";5678?", "0xA1B2", "0xFF", ">0102<", ">0304<" })
        EXPECT_EQ(out.find(secret), std::string::npos) << secret;
    // Proves that the log was really written; with an empty capture the search above would pass
    // for nothing. "***</track>" shows that track elements are logged, only without their content.
    for (const char* line : { "IIII", "<skd_job", "--->card", "==>side", "*****>print", "$$$$$$ eject",
                              "name*****>back", "type*****>monok", "^^^^ 1006", "***</track>" })
        EXPECT_NE(out.find(line), std::string::npos) << line;
}

TEST_F(JobParserTest, NullTextLogsNothingButTheCopy)
{
    DebugCapture::Text().clear();
    {
        DebugCapture capture;
        JobParser parser;
        _PRNCardInfo info;
        parser.GetPrnJobInfo(nullptr, info);
    }
    // An exact match, so a null text must produce this one line and no trace of parsing.
    EXPECT_EQ(DebugCapture::Text(), "IIII\n");
}

} // namespace
