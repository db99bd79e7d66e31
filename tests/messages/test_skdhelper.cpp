/*
 * Checks the helpers that read TinyXML elements and attributes into C values, write values back as
 * elements, and translate between words and codes. Reading tests parse a short literal through Doc
 * and often preset the destination to a value the text cannot give, so that an untouched
 * destination can be told from a written one. Writing tests build a TiXmlDocument and compare its
 * printed text exactly, so order, indentation and number format all count. The larger sets of
 * cases run as parameterized suites, where PrintTo labels a case by its text, table or code.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <string>

#include "SKDHelper.h"

namespace {

// Parses `xml` and keeps its root element for the test.
struct Doc {
    // A parse error is not reported here. If the text yields no element, root is null, and a test
    // that needs an element has to check for that itself.
    explicit Doc(const char* xml)
    {
        doc.Parse(xml);
        root = doc.RootElement();
    }
    TiXmlDocument doc;
    // Points into the tree that doc owns, so it is valid only as long as this Doc lives. A copied
    // Doc would still point into the tree of the first.
    TiXmlElement* root = nullptr;
};

// Returns a std::string, so comparing it with a literal compares characters and not pointers.
std::string Printed(const TiXmlDocument& doc) { return Serak::PrintDocument(doc); }

// ---- switches ----------------------------------------------------------

struct BoolCase {
    // The literal is also the label under which a failing case is printed.
    const char* xml;
    bool ok;
    char expect; // 2: destination untouched
};

void PrintTo(const BoolCase& c, std::ostream* os)
{
    *os << c.xml;
}

class GetBoolTest : public ::testing::TestWithParam<BoolCase> {};

// Runs the char and the bool overload on the same element. They agree on the result and on every
// text, but differ when there is no text: the char keeps its old value, while the bool is set to
// false although the call returns false.
TEST_P(GetBoolTest, ReadsOnlyTheTwoOnWords)
{
    const BoolCase& c = GetParam();
    Doc d(c.xml);
    ASSERT_NE(d.root, nullptr);

    // 2 is neither on nor off, so it survives only if the reader did not write.
    char ch = 2;
    EXPECT_EQ(SKDHelper::GetBool(d.root, ch), c.ok);
    EXPECT_EQ(ch, c.expect);

    // Starts as true so that a false result, including the one for an element without text, must
    // have been written by the call.
    bool b = true;
    EXPECT_EQ(SKDHelper::GetBool(d.root, b), c.ok);
    EXPECT_EQ(b, c.expect == 1) << "a bool switch without text reads as false";
}

// Only the whole words yes and enabled, in any letter case, switch on. Other text such as "1",
// "true" or "yes please" is no error: the call succeeds and gives 0. Only the element without text
// makes it fail.
INSTANTIATE_TEST_SUITE_P(Words, GetBoolTest,
                         ::testing::Values(BoolCase{ "<s>yes</s>", true, 1 },
                                           BoolCase{ "<s>enabled</s>", true, 1 },
                                           BoolCase{ "<s>YES</s>", true, 1 },
                                           BoolCase{ "<s>Enabled</s>", true, 1 },
                                           BoolCase{ "<s>Disabled</s>", true, 0 },
                                           BoolCase{ "<s>1</s>", true, 0 },
                                           BoolCase{ "<s>true</s>", true, 0 },
                                           BoolCase{ "<s>no</s>", true, 0 },
                                           BoolCase{ "<s>yes please</s>", true, 0 },
                                           BoolCase{ "<s/>", false, 2 }));

// The attribute readers follow the same pattern throughout: true and a written value when the
// attribute can be read, false and an untouched destination when it cannot.
TEST(SKDHelperAttr, BoolShortIntAndFloatAttributes)
{
    Doc d("<e on='enabled' off='Yess' n='42' bad='x7' f='2.5' s='65000' big='123456'/>");
    char ch = 5;
    EXPECT_TRUE(SKDHelper::GetBool(d.root, "on", ch));
    EXPECT_EQ(ch, 1);
    // ch still holds 1 from the check before, so the 0 expected for "Yess" proves a write. A near
    // miss of an on word reads as off, with success.
    EXPECT_TRUE(SKDHelper::GetBool(d.root, "off", ch));
    EXPECT_EQ(ch, 0);
    ch = 5;
    EXPECT_FALSE(SKDHelper::GetBool(d.root, "missing", ch));
    EXPECT_EQ(ch, 5);

    int i = -1;
    EXPECT_TRUE(SKDHelper::GetInt(d.root, "n", i));
    EXPECT_EQ(i, 42);
    // Reset once for the three failing calls below, which cover text that is no number, a missing
    // attribute and a null element. The single check for -1 after them shows that none of them
    // wrote. Attributes are stricter than element text here: "x7" fails, while GetNumberTest
    // expects "abc" to succeed as 0.
    i = -1;
    EXPECT_FALSE(SKDHelper::GetNumberFromAttr(d.root, "bad", i));
    EXPECT_FALSE(SKDHelper::GetNumberFromAttr(d.root, "missing", i));
    EXPECT_FALSE(SKDHelper::GetInt(nullptr, "n", i));
    EXPECT_EQ(i, -1);

    float f = 0;
    EXPECT_TRUE(SKDHelper::GetNumberFromAttr(d.root, "f", f));
    EXPECT_FLOAT_EQ(f, 2.5f);

    // 65000 is above 32767, the largest signed 16-bit value, so it comes back intact only if it is
    // kept unsigned.
    unsigned short s = 0;
    EXPECT_TRUE(SKDHelper::GetShort(d.root, "s", s));
    EXPECT_EQ(s, 65000);
    EXPECT_FALSE(SKDHelper::GetShort(d.root, "missing", s));

    // "42" is a number but not an address, so GetIP must refuse it and leave the 7.
    unsigned long ip = 7;
    EXPECT_FALSE(SKDHelper::GetIP(d.root, "n", ip));
    EXPECT_EQ(ip, 7u);
}

// ---- strings and numbers ----------------------------------------------

TEST(SKDHelperText, StringIsCutToCapacityAndTerminated)
{
    Doc d("<e name='attrvalue'>abcdef</e>");
    char buf[8];
    // The filler makes a write beyond the stated capacity visible in the bytes that follow.
    std::memset(buf, 'Z', sizeof(buf));
    // The capacity includes the terminating null: 4 leaves room for "abc" and the null at index 3,
    // so buf[4] must still be 'Z'. Cutting the text is not a failure, and the call returns true.
    EXPECT_TRUE(SKDHelper::GetString(d.root, buf, 4));
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(buf[4], 'Z') << "wrote past the capacity";

    EXPECT_TRUE(SKDHelper::GetString(d.root, buf, sizeof(buf)));
    EXPECT_STREQ(buf, "abcdef");

    // The filler is laid again because the full read above overwrote it. With capacity 5,
    // "attrvalue" is cut to "attr" with the null at index 4, and buf[5] is the first byte that
    // must stay.
    std::memset(buf, 'Z', sizeof(buf));
    EXPECT_TRUE(SKDHelper::GetString(d.root, "name", buf, 5));
    EXPECT_STREQ(buf, "attr");
    EXPECT_EQ(buf[5], 'Z');
    EXPECT_FALSE(SKDHelper::GetString(d.root, "missing", buf, 5));

    // An element without text must fail without even ending the buffer early, so the old string
    // stays whole.
    Doc empty("<e/>");
    std::strcpy(buf, "keep");
    EXPECT_FALSE(SKDHelper::GetString(empty.root, buf, sizeof(buf)));
    EXPECT_STREQ(buf, "keep");
}

// One text with the value that each numeric type should make of it.
struct NumberCase {
    const char* text;
    // Also the expected value for the unsigned int and long overloads, converted where they are
    // compared.
    int asInt;
    unsigned short asShort;
    unsigned long asULong;
    float asFloat;
};

void PrintTo(const NumberCase& c, std::ostream* os)
{
    *os << c.text;
}

class GetNumberTest : public ::testing::TestWithParam<NumberCase> {};

// Sends the same text through six overloads. The presets -99 and 9 match no expected value in the
// table, so an overload that returned true without writing would fail.
TEST_P(GetNumberTest, FollowsAtoiRules)
{
    const NumberCase& c = GetParam();
    std::string xml = std::string("<n>") + c.text + "</n>";
    Doc d(xml.c_str());
    int i = -99;
    unsigned short us = 9;
    unsigned int ui = 9;
    unsigned long ul = 9;
    long l = 9;
    float f = 9;
    EXPECT_TRUE(SKDHelper::GetNumber(d.root, i, false));
    EXPECT_TRUE(SKDHelper::GetNumber(d.root, us, false));
    EXPECT_TRUE(SKDHelper::GetNumber(d.root, ui, true));
    EXPECT_TRUE(SKDHelper::GetNumber(d.root, ul, false));
    EXPECT_TRUE(SKDHelper::GetNumber(d.root, l, false));
    EXPECT_TRUE(SKDHelper::GetNumber(d.root, f, false));
    EXPECT_EQ(i, c.asInt);
    EXPECT_EQ(us, c.asShort);
    // For -12 the cast gives the wrapped value, 4294967284 with a 32-bit int, which is what the
    // unsigned overload must deliver.
    EXPECT_EQ(ui, static_cast<unsigned int>(c.asInt));
    EXPECT_EQ(ul, c.asULong);
    EXPECT_EQ(l, c.asInt);
    EXPECT_FLOAT_EQ(f, c.asFloat);
}

// 70000 does not fit in 16 bits and keeps its low part, 70000 - 65536 = 4464; -12 becomes 65536 -
// 12 = 65524. Leading blanks are skipped and reading stops at the first character that does not
// fit, so "+7.75" is 7 for the integers and 7.75 for the float. Text without digits gives 0 and
// still counts as success.
INSTANTIATE_TEST_SUITE_P(Texts, GetNumberTest,
                         ::testing::Values(NumberCase{ "70000", 70000, 4464, 70000ul, 70000.0f },
                                           NumberCase{ "  -12abc", -12, 65524, static_cast<unsigned long>(-12L), -12.0f },
                                           NumberCase{ "abc", 0, 0, 0ul, 0.0f },
                                           NumberCase{ "+7.75", 7, 7, 7ul, 7.75f }));

// Missing text is told apart from text that is no number: "abc" succeeds with 0, but an empty
// element fails and the destination keeps its value.
TEST(SKDHelperText, NumberWithoutTextLeavesDestination)
{
    Doc d("<n/>");
    int i = 5;
    unsigned long ul = 6;
    float f = 7;
    EXPECT_FALSE(SKDHelper::GetNumber(d.root, i));
    EXPECT_FALSE(SKDHelper::GetNumber(d.root, ul));
    EXPECT_FALSE(SKDHelper::GetNumber(d.root, f));
    EXPECT_EQ(i, 5);
    EXPECT_EQ(ul, 6u);
    EXPECT_EQ(f, 7.0f);
}

// ---- setting triples ---------------------------------------------------

struct TripleCase {
    const char* xml;
    bool ok;
    // The triple as it must stand after the call, with val already clamped. These are checked even
    // when ok is false.
    int min, max, val;
};

void PrintTo(const TripleCase& c, std::ostream* os)
{
    *os << c.xml;
}

class MinMaxTest : public ::testing::TestWithParam<TripleCase> {};

// The order of the two clamps shows when the bounds are crossed. With min 30, max 20 and text 25,
// the value is first raised to 30 and then lowered to 20; the other way round it would end at 30.
TEST_P(MinMaxTest, ClampsMinThenMax)
{
    const TripleCase& c = GetParam();
    Doc d(c.xml);
    // Starts at zero, so a bound that is absent or unreadable counts as 0. That is why "25"
    // without bounds ends as 0: the maximum is 0 too.
    Serak::_MinMaxVal t{};
    EXPECT_EQ(SKDHelper::GetMinMaxVal(d.root, t), c.ok);
    EXPECT_EQ(t.min, c.min);
    EXPECT_EQ(t.max, c.max);
    EXPECT_EQ(t.val, c.val);
}

// The last case has bounds but no text: the call fails, yet both bounds have been stored. A caller
// must not take false to mean that the triple is unchanged.
INSTANTIATE_TEST_SUITE_P(Triples, MinMaxTest,
                         ::testing::Values(TripleCase{ "<t min='10' max='20'>5</t>", true, 10, 20, 10 },
                                           TripleCase{ "<t min='10' max='20'>25</t>", true, 10, 20, 20 },
                                           TripleCase{ "<t min='10' max='20'>15</t>", true, 10, 20, 15 },
                                           TripleCase{ "<t min='30' max='20'>25</t>", true, 30, 20, 20 },
                                           TripleCase{ "<t>25</t>", true, 0, 0, 0 },
                                           TripleCase{ "<t>-25</t>", true, 0, 0, 0 },
                                           TripleCase{ "<t min='x' max='20'>-3</t>", true, 0, 20, 0 },
                                           TripleCase{ "<t min='-5' max='5'/>", false, -5, 5, 0 }));

// The absent min keeps its 30 and the max goes from 35 to 50. The text 40 comes through unchanged
// only if it is clamped against the new maximum; the old one would have cut it to 35.
TEST(SKDHelperTriple, MissingBoundsKeepEarlierOnes)
{
    Doc d("<t max='50'>40</t>");
    Serak::_MinMaxVal t{ 30, 35, 31 };
    EXPECT_TRUE(SKDHelper::GetMinMaxVal(d.root, t));
    EXPECT_EQ(t.min, 30);
    EXPECT_EQ(t.max, 50);
    EXPECT_EQ(t.val, 40);
}

// Writes a float triple, reads it back from the same tree, then checks clamping on a separate
// literal.
TEST(SKDHelperTriple, FloatTripleWrittenAndReadBack)
{
    TiXmlDocument doc;
    Serak::_MinMaxValFloat t{ 0.0f, 2.0f, 1.5f };
    ASSERT_TRUE(SKDHelper::AddTagMinMaxVal(&doc, "K0", t));
    // Bounds are printed with two decimals and the value with four. 2.0 and 1.5 lose nothing in
    // these formats, so the triple read back can be compared with the one written.
    EXPECT_EQ(Printed(doc), "<K0 min=\"0.00\" max=\"2.00\">1.5000</K0>\n");

    Serak::_MinMaxValFloat back{};
    EXPECT_TRUE(SKDHelper::GetMinMaxVal(doc.RootElement(), back));
    EXPECT_FLOAT_EQ(back.min, 0.0f);
    EXPECT_FLOAT_EQ(back.max, 2.0f);
    EXPECT_FLOAT_EQ(back.val, 1.5f);

    Doc clamp("<t min='0.5' max='1.25'>3.75</t>");
    Serak::_MinMaxValFloat c{};
    EXPECT_TRUE(SKDHelper::GetMinMaxVal(clamp.root, c));
    EXPECT_FLOAT_EQ(c.val, 1.25f);
}

TEST(SKDHelperTriple, IntTripleWritten)
{
    // The triple is added straight to the document and becomes its root element. No declaration is
    // printed, because StartDocument was not used.
    TiXmlDocument doc;
    Serak::_MinMaxVal t{ -10, 10, 3 };
    ASSERT_TRUE(SKDHelper::AddTagMinMaxVal(&doc, "yellow", t));
    EXPECT_EQ(Printed(doc), "<yellow min=\"-10\" max=\"10\">3</yellow>\n");
    // A null parent and a null tag name are both refused with false rather than followed.
    EXPECT_FALSE(SKDHelper::AddTagMinMaxVal(nullptr, "yellow", t));
    EXPECT_FALSE(SKDHelper::AddTagMinMaxVal(&doc, nullptr, t));
}

// ---- writers -----------------------------------------------------------

TEST(SKDHelperWrite, EveryWriterPrintsItsFormat)
{
    TiXmlDocument doc;
    // Supplies the XML declaration and the root seen in the expected text; the writers below add
    // to that root.
    TiXmlElement* root = Serak::StartDocument(doc, "configuration");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(SKDHelper::AddTagString(root, "s", "text"));
    EXPECT_TRUE(SKDHelper::AddTagNumber(root, "n", -42));
    // The float is printed with four decimals, 0.1250, and the double below with six, 2.500000.
    EXPECT_TRUE(SKDHelper::AddTagFloat(root, "f", 0.125f));
    EXPECT_TRUE(SKDHelper::AddTagDouble(root, "d", 2.5));
    // Above 2147483647, so it would print as negative if it passed through a signed 32-bit int.
    EXPECT_TRUE(SKDHelper::AddTagUnsigned(root, "u", 4000000000u));
    // Does not fit in 32 bits, so this check needs a platform with a 64-bit long.
    EXPECT_TRUE(SKDHelper::AddTagLong(root, "l", -5000000000L));
    // 7 must print as yes, which shows that the flag is not compared with 1.
    EXPECT_TRUE(SKDHelper::AddTagBool(root, "on", 7));
    EXPECT_TRUE(SKDHelper::AddTagBool(root, "off", 0));
    // Printed as two lower-case digits for each byte, so 0x00 keeps its leading zero and 0x1A
    // becomes 1a.
    const unsigned char mac[6] = { 0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0xFF };
    EXPECT_TRUE(SKDHelper::AddTagPhysicalAddress(root, "mac", mac));
    // AddTag returns the new element, which is needed here to hang attributes on it. Both the text
    // and the number form of AddTagAttrib are used.
    TiXmlElement* group = SKDHelper::AddTag(root, "group");
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(SKDHelper::AddTagAttrib(group, "mode", "fast"));
    EXPECT_TRUE(SKDHelper::AddTagAttrib(group, "count", 3));

    EXPECT_EQ(Printed(doc),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
              "<configuration>\n"
              "    <s>text</s>\n"
              "    <n>-42</n>\n"
              "    <f>0.1250</f>\n"
              "    <d>2.500000</d>\n"
              "    <u>4000000000</u>\n"
              "    <l>-5000000000</l>\n"
              "    <on>yes</on>\n"
              "    <off>no</off>\n"
              "    <mac>00:1a:2b:3c:4d:ff</mac>\n"
              "    <group mode=\"fast\" count=\"3\" />\n"
              "</configuration>\n");
}

TEST(SKDHelperWrite, MissingArgumentsAddNothing)
{
    TiXmlDocument doc;
    TiXmlElement* root = Serak::StartDocument(doc, "r");
    // A valid array, so where it is passed with a null name, the name alone is the reason for the
    // refusal.
    const unsigned char mac[6] = {};
    EXPECT_EQ(SKDHelper::AddTag(nullptr, "x"), nullptr);
    EXPECT_EQ(SKDHelper::AddTag(root, nullptr), nullptr);
    EXPECT_FALSE(SKDHelper::AddTagString(root, "x", nullptr));
    EXPECT_FALSE(SKDHelper::AddTagString(nullptr, "x", "t"));
    EXPECT_FALSE(SKDHelper::AddTagNumber(root, nullptr, 1));
    EXPECT_FALSE(SKDHelper::AddTagBool(nullptr, "x", 1));
    EXPECT_FALSE(SKDHelper::AddTagPhysicalAddress(root, "x", nullptr));
    EXPECT_FALSE(SKDHelper::AddTagPhysicalAddress(root, nullptr, mac));
    EXPECT_FALSE(SKDHelper::AddTagAttrib(root, "a", nullptr));
    EXPECT_FALSE(SKDHelper::AddTagAttrib(nullptr, "a", 1));
    EXPECT_FALSE(SKDHelper::AddTagAttrib(root, nullptr, 1));
    // Returning false is not enough: root must have neither a child nor an attribute, so a writer
    // may not leave a half-made element behind.
    EXPECT_EQ(root->FirstChild(), nullptr);
    EXPECT_EQ(root->FirstAttribute(), nullptr);
}

// ---- MAC addresses -----------------------------------------------------

TEST(SKDHelperMac, ReadsEitherCaseAndRoundTrips)
{
    const unsigned char mac[6] = { 0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0xFF };
    TiXmlDocument doc;
    ASSERT_TRUE(SKDHelper::AddTagPhysicalAddress(&doc, "mac", mac));
    unsigned char back[6] = {};
    EXPECT_TRUE(SKDHelper::GetPhysicalAddress(doc.RootElement(), back));
    EXPECT_EQ(0, std::memcmp(back, mac, 6));

    Doc upper("<mac>00:1A:2B:3C:4D:FF</mac>");
    // Overwrites the result of the first read, which held the same address and would otherwise
    // hide a read that wrote nothing.
    std::memset(back, 0x55, sizeof(back));
    EXPECT_TRUE(SKDHelper::GetPhysicalAddress(upper.root, back));
    EXPECT_EQ(0, std::memcmp(back, mac, 6));
}

// Reading stops at the first bad group. In 12:34:zz:56:78:9a the groups after zz are well formed
// but still come out as 0, and the call returns true, so true does not mean that all six bytes
// were read.
TEST(SKDHelperMac, GroupsThatDoNotScanReadAsZero)
{
    Doc d("<mac>12:34:zz:56:78:9a</mac>");
    unsigned char back[6];
    std::memset(back, 0x55, sizeof(back));
    EXPECT_TRUE(SKDHelper::GetPhysicalAddress(d.root, back));
    const unsigned char expect[6] = { 0x12, 0x34, 0, 0, 0, 0 };
    EXPECT_EQ(0, std::memcmp(back, expect, 6));

    // Without any text the call fails and leaves the bytes alone, unlike the partly readable
    // address above, which overwrites them all.
    Doc empty("<mac/>");
    std::memset(back, 0x55, sizeof(back));
    EXPECT_FALSE(SKDHelper::GetPhysicalAddress(empty.root, back));
    EXPECT_EQ(back[0], 0x55);
    EXPECT_FALSE(SKDHelper::GetPhysicalAddress(nullptr, back));
}

// ---- code tables -------------------------------------------------------

using TableFn = int (*)(const char*);

struct CodeCase {
    const char* table;
    TableFn fn;
    // May be null; the tables must answer that with their fallback code.
    const char* text;
    int code;
};

// Prints the table's name only. The text, which may be null, is added in the failure message of
// the test.
void PrintTo(const CodeCase& c, std::ostream* os)
{
    *os << c.table;
}

class CodeTableTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(CodeTableTest, MapsTextToCode)
{
    const CodeCase& c = GetParam();
    // The null check belongs to the message: streaming a null char pointer is undefined.
    EXPECT_EQ(c.fn(c.text), c.code) << c.table << "(\"" << (c.text ? c.text : "(null)") << "\")";
}

// Matching ignores letter case but needs the whole text: "YMCKO" with a trailing blank is unknown,
// and "legic and contact" is 0 where "legic" is 5. Fallbacks differ by table. Both ribbon tables
// use 263, which "Black Mono" gives as well, so 263 alone does not show that a word was unknown.
// LaminationType falls back to 0, while tables such as Panel and FeederType give -1. The ribbon
// tables also disagree on "ymckoo": 263 as a name, 272 as a description.
INSTANTIATE_TEST_SUITE_P(
    Tables, CodeTableTest,
    ::testing::Values(
        CodeCase{ "RibbonName", SKDHelper::RibbonNameToInt, "YMCKO", 256 },
        CodeCase{ "RibbonName", SKDHelper::RibbonNameToInt, "ymcko", 256 },
        CodeCase{ "RibbonName", SKDHelper::RibbonNameToInt, "ymckok", 257 },
        CodeCase{ "RibbonName", SKDHelper::RibbonNameToInt, "1/2 ymckoko", 259 },
        CodeCase{ "RibbonName", SKDHelper::RibbonNameToInt, "KDO", 261 },
        CodeCase{ "RibbonName", SKDHelper::RibbonNameToInt, "white", 264 },
        CodeCase{ "RibbonName", SKDHelper::RibbonNameToInt, "srdymcko", 270 },
        CodeCase{ "RibbonName", SKDHelper::RibbonNameToInt, "HOLOGRAM", 271 },
        CodeCase{ "RibbonName", SKDHelper::RibbonNameToInt, "ymckoo", 263 },
        CodeCase{ "RibbonName", SKDHelper::RibbonNameToInt, "YMCKO ", 263 },
        CodeCase{ "RibbonName", SKDHelper::RibbonNameToInt, "", 263 },
        CodeCase{ "RibbonName", SKDHelper::RibbonNameToInt, nullptr, 263 },
        CodeCase{ "RibbonDescription", SKDHelper::RibbonDescriptionToInt, "Black Mono", 263 },
        CodeCase{ "RibbonDescription", SKDHelper::RibbonDescriptionToInt, "ymckoo", 272 },
        CodeCase{ "RibbonDescription", SKDHelper::RibbonDescriptionToInt, "YMCKO", 256 },
        CodeCase{ "RibbonDescription", SKDHelper::RibbonDescriptionToInt, "ko", 262 },
        CodeCase{ "RibbonDescription", SKDHelper::RibbonDescriptionToInt, "hologram", 271 },
        CodeCase{ "RibbonDescription", SKDHelper::RibbonDescriptionToInt, "Holo Overlay", 271 },
        CodeCase{ "RibbonDescription", SKDHelper::RibbonDescriptionToInt, "O", 271 },
        CodeCase{ "RibbonDescription", SKDHelper::RibbonDescriptionToInt, "ymcoviko", 260 },
        CodeCase{ "RibbonDescription", SKDHelper::RibbonDescriptionToInt, "sdymcko", 270 },
        CodeCase{ "RibbonDescription", SKDHelper::RibbonDescriptionToInt, "ymckll", 269 },
        CodeCase{ "RibbonDescription", SKDHelper::RibbonDescriptionToInt, "ymckox", 263 },
        CodeCase{ "Coercivity", SKDHelper::CoercivityToInt, "low", 1 },
        CodeCase{ "Coercivity", SKDHelper::CoercivityToInt, "high", 2 },
        CodeCase{ "Coercivity", SKDHelper::CoercivityToInt, "High", 2 },
        CodeCase{ "CommsChannel", SKDHelper::CommsChannelToInt, "serial", 1 },
        CodeCase{ "CommsChannel", SKDHelper::CommsChannelToInt, "usb", 2 },
        CodeCase{ "CommsChannel", SKDHelper::CommsChannelToInt, "USB", 2 },
        CodeCase{ "ContactlessEnc", SKDHelper::ContactlessEncToInt, "Mifare", 1 },
        CodeCase{ "ContactlessEnc", SKDHelper::ContactlessEncToInt, "mifare", 1 },
        CodeCase{ "ContactlessEnc", SKDHelper::ContactlessEncToInt, "felica", 2 },
        CodeCase{ "ContactlessEnc", SKDHelper::ContactlessEncToInt, "uhf", 3 },
        CodeCase{ "ContactlessEnc", SKDHelper::ContactlessEncToInt, "hf", 4 },
        CodeCase{ "ContactlessEnc", SKDHelper::ContactlessEncToInt, "lf", 5 },
        CodeCase{ "ContactlessEnc", SKDHelper::ContactlessEncToInt, "none", 0 },
        CodeCase{ "RibbonType", SKDHelper::RibbonTypeToInt, "dye_sub", 0 },
        CodeCase{ "RibbonType", SKDHelper::RibbonTypeToInt, "resin", -1 },
        CodeCase{ "FeederSmart", SKDHelper::FeederSmartToInt, "contactless", 0 },
        CodeCase{ "FeederSmart", SKDHelper::FeederSmartToInt, "legic and contact", 0 },
        CodeCase{ "FeederSmart", SKDHelper::FeederSmartToInt, "hid iclass", 1 },
        CodeCase{ "FeederSmart", SKDHelper::FeederSmartToInt, "mifare", 2 },
        CodeCase{ "FeederSmart", SKDHelper::FeederSmartToInt, "prox", 3 },
        CodeCase{ "FeederSmart", SKDHelper::FeederSmartToInt, "uhf", 4 },
        CodeCase{ "FeederSmart", SKDHelper::FeederSmartToInt, "legic", 5 },
        CodeCase{ "FeederSmart", SKDHelper::FeederSmartToInt, "Contact", -1 },
        CodeCase{ "FeederType", SKDHelper::FeederTypeToInt, "pvc composite", 1 },
        CodeCase{ "FeederType", SKDHelper::FeederTypeToInt, "composite", 0 },
        CodeCase{ "FeederType", SKDHelper::FeederTypeToInt, "paper", -1 },
        CodeCase{ "LaminationType", SKDHelper::LaminationTypeToInt, "2_side", 2 },
        CodeCase{ "LaminationType", SKDHelper::LaminationTypeToInt, "1_side", 1 },
        CodeCase{ "LaminationType", SKDHelper::LaminationTypeToInt, "3_side", 0 },
        CodeCase{ "Panel", SKDHelper::PanelToInt, "yellow_panel", 0 },
        CodeCase{ "Panel", SKDHelper::PanelToInt, "magenta_panel", 1 },
        CodeCase{ "Panel", SKDHelper::PanelToInt, "cyan_panel", 2 },
        CodeCase{ "Panel", SKDHelper::PanelToInt, "black_panel", -1 },
        CodeCase{ "LaminatorWidth", SKDHelper::LaminatorWidthToInt, "full", 0 },
        CodeCase{ "LaminatorWidth", SKDHelper::LaminatorWidthToInt, "mag", 1 },
        CodeCase{ "LaminatorWidth", SKDHelper::LaminatorWidthToInt, "signature", 2 },
        CodeCase{ "LaminatorWidth", SKDHelper::LaminatorWidthToInt, "magnetic", -1 },
        CodeCase{ "LaminatorRegistration", SKDHelper::LaminatorRegistrationToInt, "none", 0 },
        CodeCase{ "LaminatorRegistration", SKDHelper::LaminatorRegistrationToInt, "hologram", 1 },
        CodeCase{ "LaminatorRegistration", SKDHelper::LaminatorRegistrationToInt, "contact", 2 },
        CodeCase{ "LaminatorRegistration", SKDHelper::LaminatorRegistrationToInt, nullptr, -1 }));

TEST(SKDHelperNames, RibbonNamesRoundTripAndUnknownCodesAreEmpty)
{
    for (int code = 256; code <= 271; ++code) {
        const char* name = SKDHelper::RibbonIntToName(code);
        // Has to come before the way back. An empty name maps to 263, so without this check code
        // 263 would pass even if it had no name.
        ASSERT_STRNE(name, "") << code;
        EXPECT_EQ(SKDHelper::RibbonNameToInt(name), code) << name;
    }
    // 272 is a code that RibbonDescriptionToInt can return, yet it has no name here, so a caller
    // must expect an empty string for it.
    EXPECT_STREQ(SKDHelper::RibbonIntToName(272), "");
    EXPECT_STREQ(SKDHelper::RibbonIntToName(255), "");
    EXPECT_STREQ(SKDHelper::RibbonIntToName(-1), "");
}

// One code and the name a table must return for it, with an empty string where the code has none.
struct NameCase {
    const char* (*fn)(int);
    int code;
    const char* name;
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.code;
}

class NameTableTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameTableTest, CodeToName)
{
    const NameCase& c = GetParam();
    // Compares characters and treats null and "" as different, so a table that returned null for
    // an unknown code would fail.
    EXPECT_STREQ(c.fn(c.code), c.name) << c.code;
}

// Codes just outside a table, below zero or far too large must give an empty string and not read
// beyond the entries. FeederModeName is the exception: -1 gives "hopper", the same name as 4, so
// its result cannot be used to detect an invalid code.
INSTANTIATE_TEST_SUITE_P(Tables, NameTableTest,
                         ::testing::Values(NameCase{ Serak::CoercivityName, 0, "none" },
                                           NameCase{ Serak::CoercivityName, 2, "high" },
                                           NameCase{ Serak::CoercivityName, 3, "" },
                                           NameCase{ Serak::CoercivityName, -1, "" },
                                           NameCase{ Serak::CoercivityName, 1000000, "" },
                                           NameCase{ Serak::SecurityModeName, 5, "wpa_wpa2" },
                                           NameCase{ Serak::SecurityModeName, 6, "" },
                                           NameCase{ Serak::SecurityModeName, -1, "" },
                                           NameCase{ Serak::CipherName, 1, "RC4" },
                                           NameCase{ Serak::CipherName, 3, "CCMP" },
                                           NameCase{ Serak::CipherName, 4, "" },
                                           NameCase{ Serak::FeederModeName, 0, "manual" },
                                           NameCase{ Serak::FeederModeName, 2, "alreadyinprinter" },
                                           NameCase{ Serak::FeederModeName, 3, "auto" },
                                           NameCase{ Serak::FeederModeName, 4, "hopper" },
                                           NameCase{ Serak::FeederModeName, -1, "hopper" }));

} // namespace
