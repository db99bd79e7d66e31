/*
 * Checks the printer_id document in both directions: the parser that fills an SKPrinterInfo from
 * an answer, and the composer that writes chosen fields back under a bit mask. The parse tests
 * work in memory. The composer also saves a copy in the directory given by DvPaths::TmpDir, so its
 * fixture points that shared setting to a fresh directory for the test and restores it afterwards.
 * Near the end, one test feeds composed text back to the parser.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "DvPaths.h"
#include "SKDMessage.h"
#include "SKDPrinterIDParser.h"
#include "SKDSetPrinterInfo.h"
#include "status_answers.h"

using namespace Serak;
using status_answers::Fixture;

namespace {

std::string Id(const std::string& children) { return "<printer_id>" + children + "</printer_id>"; }

// Starts from a zeroed record, so a field the answer does not mention reads as 0 or an empty
// string.
SKPrinterInfo Parsed(const std::string& answer, bool* result = nullptr)
{
    SKPrinterInfo info{};
    SKDPrinterIDParser parser;
    bool ok = parser.ParsePrinterInfo(answer.c_str(), static_cast<int>(answer.size()), info);
    if (result)
        *result = ok;
    return info;
}

// ---- parsing -----------------------------------------------------------------

TEST(PrinterIdParse, ReadsEveryField)
{
    bool ok = false;
    SKPrinterInfo i = Parsed(Fixture("printer_id.xml"), &ok);
    ASSERT_TRUE(ok);
    EXPECT_STREQ(i.vendor, "Halvo");
    EXPECT_STREQ(i.printer_model, "RK760");
    // Above 2147483647, the largest signed 32-bit value, so it comes through only if the number is
    // read as unsigned.
    EXPECT_EQ(i.printer_serial, 3456789012u);
    EXPECT_EQ(i.laminator_serial, 77u);
    const unsigned char mac[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0xff};
    // The address is stored as six raw bytes, not as text, and may contain zeros; a string
    // comparison would stop at the first one.
    EXPECT_EQ(0, std::memcmp(i.physical_address, mac, 6));
    EXPECT_STREQ(i.printhead_serial, "PH-0042");
    EXPECT_STREQ(i.oem_country, "0001");
    EXPECT_STREQ(i.firmware_version, "V7.1.3") << "the element \"firmware\" is not a listed name";
    EXPECT_STREQ(i.laminator_fw_version, "L2.0.1");
    EXPECT_STREQ(i.lam_mab_fw_version, "LM1.4");
    EXPECT_STREQ(i.hcb_fw_version, "H3.3");
    EXPECT_STREQ(i.mab_fw_version, "M5.0");
    EXPECT_STREQ(i.serak_version, "2.4");
    EXPECT_STREQ(i.ethernet_deviceid, "MFG:Halvo;CMD:SKC;MDL:RK760;CLS:PRINTER;");
    EXPECT_EQ(i.media_auth_cfg, 0x1fu);
    const unsigned char wmac[6] = {0x02, 0x00, 0x5e, 0x10, 0x00, 0x01};
    EXPECT_EQ(0, std::memcmp(i.wireless_physical_address, wmac, 6));
}

// The last three members are what the record holds after the parse. A test first sets them to 11,
// 22 and "old", so those values in a row mean the field was left alone.
struct IdCase {
    const char* name;
    std::string children;
    bool result;
    uint32_t printer_serial;
    uint32_t media_auth_cfg;
    const char* printer_model;
};

void PrintTo(const IdCase& c, std::ostream* os) { *os << c.name; }

class PrinterIdCases : public ::testing::TestWithParam<IdCase> {};

TEST_P(PrinterIdCases, ReadAsTheAnswerSays)
{
    const IdCase& c = GetParam();
    SKPrinterInfo info{};
    info.printer_serial = 11;
    info.media_auth_cfg = 22;
    std::strcpy(info.printer_model, "old");
    SKDPrinterIDParser parser;
    std::string answer = Id(c.children);
    // The length is passed as 0 and the listed fields are still read, so the end of the text is
    // found by its terminator.
    EXPECT_EQ(parser.ParsePrinterInfo(answer.c_str(), 0, info), c.result);
    EXPECT_EQ(info.printer_serial, c.printer_serial);
    EXPECT_EQ(info.media_auth_cfg, c.media_auth_cfg);
    EXPECT_STREQ(info.printer_model, c.printer_model);
}

// A field's text need not be usable to count: A123 keeps serial 11 but returns true, while an
// empty listed element at the end returns false, even though RK410 before it is already stored.
// The media_auth_cfg scan takes two characters after 0x: 0x123 gives 0x12, and in 0x+1f the sign
// uses up one of them, leaving 1. Leading space is not counted, so 0x 1f gives 31. The long model
// keeps 31 characters: RK760- and 25 digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterIdCases,
    ::testing::Values(
        IdCase{"Serial", "<printer_serial>123456</printer_serial>", true, 123456, 22, "old"},
        IdCase{"SerialNotANumberKeepsValueButCounts", "<printer_serial>A123</printer_serial>", true, 11, 22, "old"},
        IdCase{"SerialLeadingDigits", "<printer_serial>42-7</printer_serial>", true, 42, 22, "old"},
        IdCase{"SerialLargest", "<printer_serial>4294967295</printer_serial>", true, 0xFFFFFFFFu, 22, "old"},
        IdCase{"EmptySerialFails", "<printer_serial/>", false, 11, 22, "old"},
        IdCase{"AuthTwoDigits", "<media_auth_cfg>0x1f</media_auth_cfg>", true, 11, 31, "old"},
        IdCase{"AuthTakesAtMostTwoDigits", "<media_auth_cfg>0x123</media_auth_cfg>", true, 11, 0x12, "old"},
        IdCase{"AuthOneDigit", "<media_auth_cfg>0x7</media_auth_cfg>", true, 11, 7, "old"},
        IdCase{"AuthWithoutPrefixKeepsValue", "<media_auth_cfg>31</media_auth_cfg>", true, 11, 22, "old"},
        IdCase{"AuthScanSkipsSpaceBehindPrefix", "<media_auth_cfg>0x 1f</media_auth_cfg>", true, 11, 31, "old"},
        IdCase{"AuthScanTakesASignWithinTwo", "<media_auth_cfg>0x+1f</media_auth_cfg>", true, 11, 1, "old"},
        IdCase{"ModelCutAt31", "<printer_model>RK760-0123456789012345678901234567890</printer_model>", true, 11, 22,
               "RK760-0123456789012345678901234"},
        IdCase{"LaterModelWins", "<printer_model>RK410</printer_model><printer_model>RK460</printer_model>", true, 11,
               22, "RK460"},
        IdCase{"EmptyTrailingFieldFails", "<printer_model>RK410</printer_model><vendor/>", false, 11, 22, "RK410"},
        IdCase{"UnknownTrailingFieldSkipped", "<printer_model>RK410</printer_model><firmware/>", true, 11, 22,
               "RK410"},
        IdCase{"NoListedChild", "<firmware>1</firmware>", false, 11, 22, "old"}),
    [](const ::testing::TestParamInfo<IdCase>& i) { return std::string(i.param.name); });

TEST(PrinterIdParse, LongDeviceIdIsCutToItsField)
{
    std::string longId(300, 'd');
    SKPrinterInfo i = Parsed(Id("<ethernet_deviceid>" + longId + "</ethernet_deviceid>"));
    // 255 of the 300 characters remain.
    EXPECT_EQ(std::string(i.ethernet_deviceid), std::string(255, 'd'));
}

TEST(PrinterIdParse, WithoutRootFailsAndLeavesRecord)
{
    for (const char* answer : {"", "<get_general_status><vendor>x</vendor></get_general_status>", "garbage",
                               "<Printer_ID><vendor>x</vendor></Printer_ID>"}) {
        SKPrinterInfo info;
        // A pattern other than zero also reveals a parser that clears the record before it fails.
        std::memset(&info, 0x5A, sizeof info);
        SKDPrinterIDParser parser;
        EXPECT_FALSE(parser.ParsePrinterInfo(answer, 0, info)) << answer;
        for (size_t k = 0; k < sizeof info; ++k)
            ASSERT_EQ(reinterpret_cast<unsigned char*>(&info)[k], 0x5A) << answer;
    }
    SKPrinterInfo info{};
    SKDPrinterIDParser parser;
    EXPECT_FALSE(parser.ParsePrinterInfo(nullptr, 0, info));
}

// The parser keeps its document between calls; each parse must start empty.
TEST(PrinterIdParse, SecondParseDoesNotSeeTheFirstDocument)
{
    SKDPrinterIDParser parser;
    SKPrinterInfo info{};
    std::string first = Id("<vendor>Halvo</vendor>");
    ASSERT_TRUE(parser.ParsePrinterInfo(first.c_str(), 0, info));
    // Replaces the parsed vendor, so a leftover of the first document would show as Halvo coming
    // back, both in the failed second parse and in the third, which names no vendor.
    std::strcpy(info.vendor, "kept");
    EXPECT_FALSE(parser.ParsePrinterInfo("<other/>", 0, info));
    EXPECT_STREQ(info.vendor, "kept");
    std::string third = Id("<printer_model>RK410</printer_model>");
    EXPECT_TRUE(parser.ParsePrinterInfo(third.c_str(), 0, info));
    EXPECT_STREQ(info.vendor, "kept");
    EXPECT_STREQ(info.printer_model, "RK410");
}

// ---- composing ------------------------------------------------------------------

std::string Narrow(const wchar_t* text)
{
    std::string out;
    for (; *text != L'\0'; ++text)
        out.push_back(static_cast<char>(*text));
    return out;
}

// A file that cannot be opened gives an empty string, so a copy that was never written differs
// from any non-empty expected document.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class PrinterIdCompose : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char dir[] = "/tmp/dv-printerid-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        tmp_ = dir;
        // Must be read before the next line overwrites it; TearDown puts it back for the tests
        // that follow.
        saved_ = DvPaths::TmpDir();
        DvPaths::SetTmpDir(tmp_);
        info_ = Parsed(Fixture("printer_id.xml"));
        // Replaces the serial read from the fixture, PH-0042, so the composed documents carry ABC.
        std::strcpy(info_.printhead_serial, "ABC");
    }

    void TearDown() override
    {
        DvPaths::SetTmpDir(saved_);
        // rmdir removes only an empty directory. A test that creates a file under another name has
        // to add it here. Names that were not created are harmless, and for a symlink unlink
        // removes the link itself.
        for (const char* name : {"printidsettings", "target"})
            unlink(DvPaths::Join(tmp_, name).c_str());
        rmdir(tmp_.c_str());
    }

    std::string Copy() const { return ReadFile(DvPaths::Join(tmp_, "printidsettings")); }

    std::string tmp_;
    std::string saved_;
    SKPrinterInfo info_{};
};

struct MaskCase {
    const char* name;
    long mask;
    const char* golden;
};

void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds the parameter to a fixture that already derives from Test; TestWithParam
// would bring in Test a second time.
class PrinterIdMasks : public PrinterIdCompose, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(PrinterIdMasks, ComposesTheChildrenTheMaskNames)
{
    const MaskCase& c = GetParam();
    std::vector<wchar_t> out(1024, L'\0');
    SKDSetPrinterInfo composer;
    ASSERT_TRUE(composer.SetPrinterInfo(info_, out.data(), static_cast<int>(out.size()), c.mask));
    std::string golden = Fixture(c.golden);
    // Without this, an empty expected text would match a composer that wrote nothing.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(Narrow(out.data()), golden);
    EXPECT_EQ(Copy(), golden) << "the copy holds the same document";
}

// Bit 0x1 selects the model and 0x2 the printhead serial. 0x7 | 0x100 contains both, and its other
// bits add nothing, so it gives the same document as 0x3. With neither bit set the call still
// succeeds and writes the root without children.
INSTANTIATE_TEST_SUITE_P(
    Masks, PrinterIdMasks,
    ::testing::Values(MaskCase{"Model", 0x1, "printer_id_mask1.xml"},
                      MaskCase{"PrintheadSerial", 0x2, "printer_id_mask2.xml"},
                      MaskCase{"Both", 0x3, "printer_id_mask3.xml"},
                      MaskCase{"OtherBitsIgnored", 0x7 | 0x100, "printer_id_mask3.xml"},
                      MaskCase{"OtherBitOnly", 0x4, "printer_id_empty.xml"},
                      MaskCase{"None", 0x0, "printer_id_empty.xml"}),
    [](const ::testing::TestParamInfo<MaskCase>& i) { return std::string(i.param.name); });

// The copy is saved although there is no buffer to fill, so a false result does not mean that
// nothing was written.
TEST_F(PrinterIdCompose, NullBufferFailsButWritesTheCopy)
{
    SKDSetPrinterInfo composer;
    EXPECT_FALSE(composer.SetPrinterInfo(info_, nullptr, 1024, 0x2));
    EXPECT_EQ(Copy(), Fixture("printer_id_mask2.xml"));
}

TEST_F(PrinterIdCompose, CopyIsNotWrittenThroughALink)
{
    std::string target = DvPaths::Join(tmp_, "target");
    {
        std::ofstream t(target);
        t << "precious";
    }
    // The link sits where the copy would go. The target must keep its text, and the call still
    // returns true because the document reached the caller's buffer.
    ASSERT_EQ(symlink(target.c_str(), DvPaths::Join(tmp_, "printidsettings").c_str()), 0);
    std::vector<wchar_t> out(1024, L'\0');
    SKDSetPrinterInfo composer;
    EXPECT_TRUE(composer.SetPrinterInfo(info_, out.data(), static_cast<int>(out.size()), 0x2));
    EXPECT_EQ(ReadFile(target), "precious");
    EXPECT_EQ(Narrow(out.data()), Fixture("printer_id_mask2.xml"));
}

TEST_F(PrinterIdCompose, FieldFilledToItsWidthIsWrittenWithoutOverrun)
{
    // Overwrites the terminator too, so only the field width of 32 can end the text.
    std::memset(info_.printhead_serial, 'S', sizeof info_.printhead_serial); // no terminator
    std::vector<wchar_t> out(1024, L'\0');
    SKDSetPrinterInfo composer;
    ASSERT_TRUE(composer.SetPrinterInfo(info_, out.data(), static_cast<int>(out.size()), 0x2));
    EXPECT_NE(Narrow(out.data()).find("<printhead_serial>" + std::string(32, 'S') + "</printhead_serial>"),
              std::string::npos);
}

// Calls the form without a mask on a root made here, so no output buffer or saved copy is
// involved.
TEST_F(PrinterIdCompose, FullIdentityLeavesOutTheBoardFirmware)
{
    TiXmlDocument doc;
    TiXmlElement* root = StartDocument(doc, "printer_id");
    SKDSetPrinterInfo composer;
    EXPECT_TRUE(composer.addPrinterInfo(root, info_));
    EXPECT_EQ(PrintDocument(doc), Fixture("printer_id_full.xml"));
}

TEST_F(PrinterIdCompose, MaskedFormReportsTrueForNoChild)
{
    TiXmlDocument doc;
    TiXmlElement* root = StartDocument(doc, "printer_id");
    SKDSetPrinterInfo composer;
    // 0x8 names neither field. True therefore does not tell the caller that a child was added.
    EXPECT_TRUE(composer.addPrinterInfo(root, info_, 0x8));
    EXPECT_EQ(PrintDocument(doc), Fixture("printer_id_empty.xml"));
}

TEST_F(PrinterIdCompose, SaveToPath)
{
    SKDSetPrinterInfo composer;
    // The cast gives the null pointer the type const char*, so the call is certain to use the path
    // form of saveJob.
    EXPECT_FALSE(composer.saveJob(static_cast<const char*>(nullptr)));
    std::vector<wchar_t> out(1024, L'\0');
    ASSERT_TRUE(composer.SetPrinterInfo(info_, out.data(), static_cast<int>(out.size()), 0x1));
    std::string path = DvPaths::Join(tmp_, "target");
    // saveJob gets only a path and writes the document the composer already holds, so
    // SetPrinterInfo has to come first. The name is one that TearDown removes.
    EXPECT_TRUE(composer.saveJob(path.c_str()));
    EXPECT_NE(ReadFile(path).find("<printer_model>RK760</printer_model>"), std::string::npos);
}

// What the composer writes, the parser reads back.
TEST_F(PrinterIdCompose, ComposedDocumentParsesBack)
{
    std::vector<wchar_t> out(1024, L'\0');
    SKDSetPrinterInfo composer;
    ASSERT_TRUE(composer.SetPrinterInfo(info_, out.data(), static_cast<int>(out.size()), 0x3));
    std::string text = Narrow(out.data());
    // Starts empty, so both values checked below can only come from the composed text.
    SKPrinterInfo back{};
    SKDPrinterIDParser parser;
    ASSERT_TRUE(parser.ParsePrinterInfo(text.c_str(), 0, back));
    EXPECT_STREQ(back.printer_model, "RK760");
    EXPECT_STREQ(back.printhead_serial, "ABC");
}

} // namespace
