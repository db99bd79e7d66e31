/*
 * Checks the message layer in four steps: converting between bytes and wide characters, parsing
 * answers into a TiXmlDocument, printing a composed document into caller buffers, and writing
 * debug copies to the temp folder. Output buffers are filled with 'X' beforehand, so a missing
 * terminator or a write past the capacity shows up. The hand-over and document-copy tests share
 * one small document, Composed, whose expected print is kComposedText. The debug-copy tests point
 * DvPaths at a fresh folder before each test and put the old path back afterwards.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DvPaths.h"
#include "SKDHelper.h"
#include "SKDMessage.h"

namespace {

// Gives one wide character per byte. Going through unsigned char keeps 0xC3 as 0x00C3; a signed
// char would be sign-extended to a huge value. UTF-8 text therefore stays a row of bytes and is
// not decoded.
std::wstring Widen(const std::string& bytes)
{
    std::wstring w;
    for (unsigned char c : bytes)
        w.push_back(static_cast<wchar_t>(c));
    return w;
}

// ---- conversions -------------------------------------------------------

TEST(Conversion, EveryByteSurvivesTheRoundTrip)
{
    // The plain C locale makes wcstombs/mbstowcs fail on any byte >= 0x80;
    // the protocol conversions must not depend on it.
    std::setlocale(LC_ALL, "C");
    // Holds the 255 byte values from 1 to 255. Zero is left out because it would end the text when
    // the result is read back as a C string.
    std::string all;
    for (int c = 1; c < 256; ++c)
        all.push_back(static_cast<char>(c));

    // One slot more than the text, for the terminator. It starts as 'X', so finding zero there
    // proves that the conversion wrote it.
    std::vector<wchar_t> wide(all.size() + 1, L'X');
    ASSERT_EQ(Serak::BytesToWide(all.data(), all.size(), wide.data(), wide.size()), all.size());
    EXPECT_EQ(wide.back(), L'\0');
    // The list starts at 1, so byte value v sits at index v - 1. 0xE9 must arrive as 0xE9 and not
    // as a sign-extended negative number.
    EXPECT_EQ(wide[0xE9 - 1], static_cast<wchar_t>(0xE9));

    std::vector<char> back(all.size() + 1, 'X');
    ASSERT_EQ(Serak::WideToBytes(wide.data(), all.size(), back.data(), back.size()), all.size());
    EXPECT_EQ(std::string(back.data()), all);
    EXPECT_EQ(Serak::AnswerText(wide.data(), static_cast<long>(all.size())), all);
}

TEST(Conversion, CharactersAboveOneByteBecomeUtf8)
{
    // Code point 0x1F600 needs a wchar_t wider than 16 bits, as on Linux.
    const wchar_t text[] = { L'a', static_cast<wchar_t>(0x20AC), static_cast<wchar_t>(0x1F600), L'b', 0 };
    // 0x20AC becomes three UTF-8 bytes and 0x1F600 four. The literal is split before "b" because b
    // is a hex digit and would otherwise be read as part of the \x80 escape.
    EXPECT_EQ(Serak::AnswerText(text, 4), "a\xE2\x82\xAC\xF0\x9F\x98\x80" "b");

    // A sequence that does not fit whole is left out, never split.
    char small[4];
    std::memset(small, 'X', sizeof(small));
    // Capacity 4 leaves three bytes beside the terminator. 'a' takes one, and the next character
    // needs three where two are left, so the count is 1.
    EXPECT_EQ(Serak::WideToBytes(text, 4, small, sizeof(small)), 1u);
    EXPECT_STREQ(small, "a");
}

TEST(Conversion, CutsAtCapacityAndAlwaysTerminates)
{
    const std::string src = "abcdef";
    // One element more than the capacity of 4 that is passed below; the fifth is a guard that must
    // stay 'X'.
    wchar_t wide[5];
    std::fill(std::begin(wide), std::end(wide), L'X');
    EXPECT_EQ(Serak::BytesToWide(src.data(), src.size(), wide, 4), 3u);
    EXPECT_EQ(std::wstring(wide), L"abc");
    EXPECT_EQ(wide[4], L'X') << "wrote past the capacity";

    char narrow[5];
    std::memset(narrow, 'X', sizeof(narrow));
    EXPECT_EQ(Serak::WideToBytes(L"abcdef", 6, narrow, 4), 3u);
    EXPECT_STREQ(narrow, "abc");
    EXPECT_EQ(narrow[4], 'X');

    // With no capacity or no buffer there is no place even for a terminator, so the count is 0 and
    // nothing may be written.
    EXPECT_EQ(Serak::BytesToWide("abc", 3, wide, 0), 0u);
    EXPECT_EQ(Serak::WideToBytes(L"abc", 3, nullptr, 4), 0u);
}

struct AnswerCase {
    const wchar_t* text;
    long length;
    const char* expect;
};

// GoogleTest calls this to show a parameter. It prints only the length because text is null in one
// case.
void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.length;
}

class AnswerTextTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerTextTest, TakesAtMostLengthCharactersUpToAZero)
{
    const AnswerCase& c = GetParam();
    EXPECT_EQ(Serak::AnswerText(c.text, c.length), c.expect);
}

// The text ends at the length or at the first zero, whichever comes first: "ab\0cd" with length 5
// gives "ab". A zero or negative length and a null pointer give an empty string.
INSTANTIATE_TEST_SUITE_P(Lengths, AnswerTextTest,
                         ::testing::Values(AnswerCase{ L"<a/>", 4, "<a/>" },
                                           AnswerCase{ L"<a/>trailing", 4, "<a/>" },
                                           AnswerCase{ L"ab\0cd", 5, "ab" },
                                           AnswerCase{ L"abc", 0, "" },
                                           AnswerCase{ L"abc", -3, "" },
                                           AnswerCase{ nullptr, 10, "" }));

// ---- intake ------------------------------------------------------------

TEST(Intake, AnswerWithHighByteKeepsItsFields)
{
    // Set again here because tests can be run singly or in another order.
    std::setlocale(LC_ALL, "C");
    // The owner holds the two bytes C3 A9, which Widen turns into two wide characters. The parser
    // must get the same two bytes back.
    const std::string answer =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<get_printer_info><model>RK710</model><owner>Caf\xC3\xA9</owner><count>12</count></get_printer_info>";
    const std::wstring wide = Widen(answer);

    TiXmlDocument doc;
    // The returned element belongs to doc, so root may be used only while doc lives.
    TiXmlElement* root =
        Serak::ParseWideAnswer(doc, wide.c_str(), static_cast<long>(wide.size()), "get_printer_info");
    ASSERT_NE(root, nullptr) << "a byte >= 0x80 lost the whole answer";
    char model[16] = {};
    char owner[16] = {};
    int count = 0;
    EXPECT_TRUE(SKDHelper::GetString(root->FirstChildElement("model"), model, sizeof(model)));
    EXPECT_TRUE(SKDHelper::GetString(root->FirstChildElement("owner"), owner, sizeof(owner)));
    EXPECT_STREQ(owner, "Caf\xC3\xA9");
    // count stands behind the high bytes, so reading 12 shows that parsing went on past them.
    EXPECT_TRUE(SKDHelper::GetNumber(root->FirstChildElement("count"), count));
    EXPECT_STREQ(model, "RK710");
    EXPECT_EQ(count, 12);
}

// An answer that ends inside a UTF-8 sequence, in a buffer that holds more
// bytes behind its terminator: none of them may get into the document.
struct CutCase {
    // Also serves as the test name, so it may hold only letters, digits and underscores.
    const char* name;
    const char* text;
};

void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.name;
}

class CutSequence : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutSequence, StopsAtTheTerminator)
{
    // The buffer is laid out as the cut text, a zero, the hidden text and a second zero. The last
    // zero keeps even an overrunning reader inside the vector.
    const std::string text = GetParam().text;
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    // A four-byte lead that is believed swallows the terminator and two of the three h's. "idden"
    // survives whatever the length of the sequence, so the search below looks for that.
    const std::string behind = "hhhidden\"/></a>";
    buffer.insert(buffer.end(), behind.begin(), behind.end());
    buffer.push_back('\0');

    TiXmlDocument doc;
    // Whether a root is found is not checked; only what got into doc matters.
    Serak::ParseAnswer(doc, buffer.data(), "a");
    TiXmlPrinter printer;
    doc.Accept(&printer);
    // Built with the explicit size, so a zero byte within the print cannot end the search early.
    EXPECT_EQ(std::string(printer.CStr(), printer.Size()).find("idden"), std::string::npos) << printer.CStr();
}

// The lead bytes C3, E2 and F0 announce sequences of two, three and four bytes, and each is the
// last byte of its text. The final case cuts inside an attribute value instead of element text.
INSTANTIATE_TEST_SUITE_P(Intake, CutSequence,
    ::testing::Values(CutCase{"TextTwoByteLead", "<?xml version=\"1.0\"?><a>x\xC3"},
                      CutCase{"TextThreeByteLead", "<?xml version=\"1.0\"?><a>x\xE2"},
                      CutCase{"TextFourByteLead", "<?xml version=\"1.0\"?><a>x\xF0"},
                      CutCase{"AttributeFourByteLead", "<?xml version=\"1.0\"?><a><b c=\"x\xF0"}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

TEST(Intake, FindsFirstRootThenTheSecondName)
{
    TiXmlDocument a;
    // The root does not carry the first name, so the match must come from the second.
    TiXmlElement* root = Serak::ParseAnswer(a, "<set_configuration><x>1</x></set_configuration>",
                                            "configuration", "set_configuration");
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->Value(), "set_configuration");

    TiXmlDocument b;
    root = Serak::ParseAnswer(b, "<configuration/>", "configuration", "set_configuration");
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->Value(), "configuration");

    TiXmlDocument c;
    // With no second name given, another root yields null. So do text that is not XML, an empty
    // answer and a null pointer. Each call gets a new document, so no earlier root can be found by
    // mistake.
    EXPECT_EQ(Serak::ParseAnswer(c, "<other/>", "configuration"), nullptr);
    TiXmlDocument d;
    EXPECT_EQ(Serak::ParseAnswer(d, "configuration: not a document", "configuration"), nullptr);
    TiXmlDocument e;
    EXPECT_EQ(Serak::ParseWideAnswer(e, L"", 0, "configuration"), nullptr);
    TiXmlDocument f;
    EXPECT_EQ(Serak::ParseAnswer(f, nullptr, "configuration"), nullptr);
}

// ---- hand-over ---------------------------------------------------------

// A small composed document and its printed text.
struct Composed {
    // Builds the tree that kComposedText spells out. A change here needs the same change there, or
    // the hand-over tests fail.
    Composed()
    {
        TiXmlElement* root = Serak::StartDocument(doc, "set_printer_info");
        SKDHelper::AddTagString(root, "model", "RK760");
        TiXmlElement* group = SKDHelper::AddTag(root, "group");
        SKDHelper::AddTagNumber(group, "n", 5);
        SKDHelper::AddTag(group, "empty");
    }
    // Owns the elements that the constructor adds, so it must outlive any pointer to them.
    TiXmlDocument doc;
};

// An array and not a pointer, so sizeof gives the text length plus one for the terminator. The
// capacity cases below rely on that.
const char kComposedText[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
    "<set_printer_info>\n"
    "    <model>RK760</model>\n"
    "    <group>\n"
    "        <n>5</n>\n"
    "        <empty />\n"
    "    </group>\n"
    "</set_printer_info>\n";

TEST(HandOver, PrintsWithFourSpacesAndNewlines)
{
    Composed c;
    EXPECT_EQ(Serak::PrintDocument(c.doc), kComposedText);
}

TEST(HandOver, WideBufferThatFits)
{
    Composed c;
    // The capacity counts the terminator, so len + 1 is the smallest buffer that succeeds.
    const size_t len = std::strlen(kComposedText);
    std::vector<wchar_t> out(len + 1, L'X');
    EXPECT_TRUE(Serak::HandOverWide(c.doc, out.data(), static_cast<long>(out.size())));
    EXPECT_EQ(std::wstring(out.data()), Widen(kComposedText));
}

struct CapacityCase {
    // Counted in characters with the terminator included. It must be at least 1, as the test
    // subtracts 1 from it.
    long capacity;
    bool ok;
};

void PrintTo(const CapacityCase& c, std::ostream* os)
{
    *os << c.capacity;
}

class HandOverCapacityTest : public ::testing::TestWithParam<CapacityCase> {};

TEST_P(HandOverCapacityTest, TooSmallFailsAndStaysTerminated)
{
    const CapacityCase& c = GetParam();
    Composed doc;
    const std::string text = kComposedText;
    // What is expected in the buffer, success or not: capacity 10 leaves the first nine
    // characters, "<?xml ver", and a large capacity leaves the whole text.
    const size_t keep = std::min<size_t>(text.size(), static_cast<size_t>(c.capacity) - 1);

    // Eight spare elements follow the stated capacity, so an overrun lands in owned memory and
    // shows up at index capacity.
    std::vector<wchar_t> wide(static_cast<size_t>(c.capacity) + 8, L'X');
    EXPECT_EQ(Serak::HandOverWide(doc.doc, wide.data(), c.capacity), c.ok);
    EXPECT_EQ(std::wstring(wide.data()), Widen(text.substr(0, keep)));
    EXPECT_EQ(wide[static_cast<size_t>(c.capacity)], L'X') << "wrote past the capacity";

    std::vector<char> narrow(static_cast<size_t>(c.capacity) + 8, 'X');
    EXPECT_EQ(Serak::HandOverNarrow(doc.doc, narrow.data(), c.capacity), c.ok);
    EXPECT_EQ(std::string(narrow.data()), text.substr(0, keep));
    EXPECT_EQ(narrow[static_cast<size_t>(c.capacity)], 'X');
}

// Capacity 1 holds the terminator alone. sizeof - 1 is one short and loses only the final newline,
// yet must still report failure. sizeof fits exactly.
INSTANTIATE_TEST_SUITE_P(Capacities, HandOverCapacityTest,
                         ::testing::Values(CapacityCase{ 1, false }, CapacityCase{ 10, false },
                                           CapacityCase{ sizeof(kComposedText) - 1, false },
                                           CapacityCase{ sizeof(kComposedText), true },
                                           CapacityCase{ sizeof(kComposedText) + 100, true }));

TEST(HandOver, NullBufferOrNoRoomFails)
{
    Composed c;
    // Without room, nothing at all is written, not even a terminator, so the first element must
    // keep its 'X'.
    wchar_t w[4] = { L'X', L'X', L'X', L'X' };
    EXPECT_FALSE(Serak::HandOverWide(c.doc, nullptr, 100));
    EXPECT_FALSE(Serak::HandOverWide(c.doc, w, 0));
    EXPECT_FALSE(Serak::HandOverWide(c.doc, w, -5));
    EXPECT_EQ(w[0], L'X');
    char n[4] = { 'X', 'X', 'X', 'X' };
    EXPECT_FALSE(Serak::HandOverNarrow(c.doc, nullptr, 100));
    EXPECT_FALSE(Serak::HandOverNarrow(c.doc, n, 0));
    EXPECT_EQ(n[0], 'X');
}

// ---- debug copies ------------------------------------------------------

class DebugCopyTest : public ::testing::Test {
protected:
    // Gives each test its own folder. mkdtemp replaces the X's in place, so tmpl has to be a
    // writable array. The old path is read before it is overwritten.
    void SetUp() override
    {
        char tmpl[] = "/tmp/dvcopyXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        saved_ = DvPaths::TmpDir();
        DvPaths::SetTmpDir(dir_);
    }
    // Runs after a failed assertion in the test body too, so later tests get the former temp path
    // back.
    void TearDown() override
    {
        DvPaths::SetTmpDir(saved_);
        std::string cmd = "rm -rf '" + dir_ + "'";
        if (std::system(cmd.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << dir_;
    }
    std::string Path(const char* name) const { return dir_ + "/" + name; }
    // Reads in binary mode, so the bytes come back unchanged. A file that cannot be opened reads
    // as empty text.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The stream closes on return, so the content is in the file before the code under test looks
    // at it.
    static void Write(const std::string& path, const std::string& text)
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }

    std::string dir_;
    std::string saved_;
};

TEST_F(DebugCopyTest, CreatesPrivateFileAndReplacesOldContent)
{
    // Written first because it is longer: a second write that did not truncate would leave its
    // tail behind.
    const std::string longer = "<configuration>old and longer</configuration>\n";
    ASSERT_TRUE(Serak::WriteDebugCopy("firmwaresettings", longer.data(), longer.size()));
    struct stat st;
    ASSERT_EQ(stat(Path("firmwaresettings").c_str(), &st), 0);
    // The mask drops the file type bits; 0600 means read and write for the owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const std::string shorter = "<new/>\n";
    ASSERT_TRUE(Serak::WriteDebugCopy("firmwaresettings", shorter.data(), shorter.size()));
    EXPECT_EQ(Read(Path("firmwaresettings")), shorter);
}

TEST_F(DebugCopyTest, NeverWritesThroughASymbolicLink)
{
    const std::string victim = Path("victim");
    Write(victim, "precious");
    // The link takes the name that is written next, so following it would overwrite victim.
    ASSERT_EQ(symlink(victim.c_str(), Path("composedXML").c_str()), 0);
    EXPECT_FALSE(Serak::WriteDebugCopy("composedXML", "evil", 4));
    EXPECT_EQ(Read(victim), "precious");

    // A dangling link must not create its target either.
    ASSERT_EQ(symlink(Path("created").c_str(), Path("printidsettings").c_str()), 0);
    EXPECT_FALSE(Serak::WriteDebugCopy("printidsettings", "x", 1));
    EXPECT_NE(access(Path("created").c_str(), F_OK), 0);
}

TEST_F(DebugCopyTest, SkipsHardLinksFifosAndFolders)
{
    const std::string victim = Path("victim");
    Write(victim, "precious");
    // A hard link looks like an ordinary file, so refusing symbolic links does not catch it.
    // Writing to it would change victim as well.
    ASSERT_EQ(link(victim.c_str(), Path("firmwaresettings").c_str()), 0);
    EXPECT_FALSE(Serak::WriteDebugCopy("firmwaresettings", "evil", 4));
    EXPECT_EQ(Read(victim), "precious");

    // A FIFO without a reader must not block the composer.
    ASSERT_EQ(mkfifo(Path("composedXML").c_str(), 0600), 0);
    EXPECT_FALSE(Serak::WriteDebugCopy("composedXML", "x", 1));

    ASSERT_EQ(mkdir(Path("printidsettings").c_str(), 0700), 0);
    EXPECT_FALSE(Serak::WriteDebugCopy("printidsettings", "x", 1));

    // A name that leads out of the temp folder is refused, as is a null name.
    EXPECT_FALSE(Serak::WriteDebugCopy("../escape", "x", 1));
    EXPECT_FALSE(Serak::WriteDebugCopy(nullptr, "x", 1));
}

TEST_F(DebugCopyTest, DocumentCopyIsTheFilePrintedDocument)
{
    Composed c;
    ASSERT_TRUE(Serak::WriteDocumentCopy(c.doc, "printidsettings"));
    std::string text = Read(Path("printidsettings"));
    // Looks for a newline followed by four spaces per level, so the layout is checked as well as
    // the content.
    EXPECT_NE(text.find("<set_printer_info>"), std::string::npos);
    EXPECT_NE(text.find("\n    <model>RK760</model>"), std::string::npos);
    EXPECT_NE(text.find("\n        <n>5</n>"), std::string::npos);

    const std::string victim = Path("victim");
    Write(victim, "precious");
    // The document route must refuse a link just as WriteDebugCopy does.
    ASSERT_EQ(symlink(victim.c_str(), Path("composedXML").c_str()), 0);
    EXPECT_FALSE(Serak::WriteDocumentCopy(c.doc, "composedXML"));
    EXPECT_EQ(Read(victim), "precious");
}

TEST_F(DebugCopyTest, SaveDocumentToAPath)
{
    Composed c;
    EXPECT_FALSE(Serak::SaveDocument(c.doc, nullptr));
    ASSERT_TRUE(Serak::SaveDocument(c.doc, Path("job.xml").c_str()));
    // Loading the file again shows that it is well-formed XML.
    TiXmlDocument back;
    ASSERT_TRUE(back.LoadFile(Path("job.xml").c_str()));
    ASSERT_NE(back.RootElement(), nullptr);
    EXPECT_STREQ(back.RootElement()->Value(), "set_printer_info");
    // The folder does not exist and is not created, so the save fails.
    EXPECT_FALSE(Serak::SaveDocument(c.doc, Path("missing/job.xml").c_str()));
}

} // namespace
