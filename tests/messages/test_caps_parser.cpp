// Reading the printer's capabilities answer: the count-then-fill use of the
// list groups, the word tables, and answers that must be refused.
#include "Files.h"
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "SKCapabilities.h"
#include "SKDCapsParser.h"

using namespace Serak;

namespace {

std::string readFixture(const std::string& name)
{
    return dvtest::ReadFixture(std::string("messages/caps/") + name);
}

// The command layer hands answers over one byte per wide character.
std::wstring widen(const std::string& text)
{
    std::wstring wide;
    // Going through unsigned char keeps bytes from 0x80 up in the range 0x80 to 0xFF. Where plain
    // char is signed, a direct cast would turn the byte 0xE2 into a negative value instead of the
    // wide character 0x00E2.
    for (unsigned char c : text)
        wide.push_back(static_cast<wchar_t>(c));
    return wide;
}

// Each call uses a new parser, so the caller's record is the one thing that carries state from a
// counting pass to a filling pass. The length handed over leaves out the added terminator: an
// empty answer goes in as length 0 with the terminator as its first character.
bool parse(const std::string& answer, _Capabilities& caps)
{
    std::wstring wide = widen(answer);
    wide.push_back(L'\0');  // so an empty answer still has a first character
    SKDCapsParser parser;
    return parser.GetCapabilities(wide[0], static_cast<int>(wide.size() - 1), caps);
}

// Zeroed counts and null array pointers are the state that makes the next parse a counting pass.
// The scalar tests also lean on it, since a field whose element is missing from the answer then
// reads 0.
_Capabilities zeroed()
{
    _Capabilities caps;
    memset(&caps, 0, sizeof(caps));
    return caps;
}

// The children go in as they are, without escaping, so callers must pass well-formed elements.
std::string capsDoc(const std::string& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<capabilities>" + children +
           "</capabilities>\n";
}

} // namespace

// ---- count, then fill --------------------------------------------------

TEST(CapsParser, FirstPassCountsEveryListAndFillsScalars)
{
    // The record goes in with no arrays, so this one pass must report the list sizes and also
    // store the scalar fields. A caller who needs no lists can therefore stop after one pass.
    _Capabilities caps = zeroed();
    ASSERT_TRUE(parse(readFixture("answer_full.xml"), caps));

    EXPECT_EQ(caps.num_host_ports, 3);
    EXPECT_EQ(caps.num_device_ports, 3);
    EXPECT_EQ(caps.num_sw_interfaces, 2);
    EXPECT_EQ(caps.num_ocp_languages, 2);
    EXPECT_EQ(caps.num_graphic_formats, 3);
    EXPECT_EQ(caps.num_fonts, 2);
    EXPECT_EQ(caps.num_templates, 1);
    EXPECT_EQ(caps.num_graphics, 2);
    EXPECT_EQ(caps.num_barcodes, 2);
    // The parser reports how many entries there are but allocates no array; the pointer stays null
    // until the caller supplies storage for the second pass.
    EXPECT_EQ(caps.host_ports, nullptr);

    EXPECT_EQ(caps.image_sharpening_levels, SHARPENING_NORMAL | SHARPENING_LOW);
    EXPECT_TRUE(caps.security.passkey_protection);
    // Words are stored as codes from the tables tested at the end: 1 is what encAlgToInt gives for
    // "aes", and further down print_type 2 goes with "2_side" and mag_encoder 5 with "jis".
    EXPECT_EQ(caps.security.encryption_algorithm, 1);
    EXPECT_EQ(caps.ram, 65536);
    EXPECT_EQ(caps.flash, 131072);
    EXPECT_EQ(caps.print_system, 1);
    EXPECT_EQ(caps.print_type, 2);
    EXPECT_TRUE(caps.laminator);
    EXPECT_EQ(caps.laminator_type, LAMINATOR_TYPE_1_SIDE);
    EXPECT_TRUE(caps.atm);
    EXPECT_EQ(caps.magazine_capacity, 100);
    EXPECT_EQ(caps.logical_page_length, 1012);
    EXPECT_EQ(caps.logical_page_width, 636);
    EXPECT_EQ(caps.physical_page_length, 1036);
    EXPECT_EQ(caps.physical_page_width, 664);
    EXPECT_EQ(caps.print_resolution, 300);
    EXPECT_EQ(caps.mag_encoder, 5);
    // 0 is a real code here, the one for "back". A word outside the table would give -1, so 0 must
    // not be read as "unknown".
    EXPECT_EQ(caps.mag_stripe, 0);
    EXPECT_EQ(caps.internal_encoder.comms_channel, 2);
    EXPECT_TRUE(caps.internal_encoder.contact_encoding);
    // The later element overwrites the first slot; the second slot stays.
    EXPECT_EQ(caps.internal_encoder.contactless_encoder[0], 4);
    EXPECT_EQ(caps.internal_encoder.contactless_encoder[1], 0);
    EXPECT_FALSE(caps.internal_encoder.contact_station);
}

TEST(CapsParser, SecondPassFillsTheArraysInDocumentOrder)
{
    // One answer text serves both passes. The arrays are sized from the counts of the first pass,
    // and those sizes fit the second pass because it reads the same lists.
    const std::string answer = readFixture("answer_full.xml");
    _Capabilities caps = zeroed();
    ASSERT_TRUE(parse(answer, caps));

    std::vector<_PortCaps> host(caps.num_host_ports), device(caps.num_device_ports);
    std::vector<_InterfaceCaps> ifaces(caps.num_sw_interfaces);
    std::vector<_OCPLanguageCaps> languages(caps.num_ocp_languages);
    std::vector<int> formats(caps.num_graphic_formats);
    std::vector<_FontCaps> fonts(caps.num_fonts);
    std::vector<_TemplateCaps> templates(caps.num_templates), graphics(caps.num_graphics);
    std::vector<_BarCodeCaps> barcodes(caps.num_barcodes);
    // The record merely borrows these pointers. The vectors must not be resized between here and
    // the last check, or the parser would write through stale addresses.
    caps.host_ports = host.data();
    caps.device_ports = device.data();
    caps.sw_interfaces = ifaces.data();
    caps.ocp_languages = languages.data();
    caps.graphic_formats = formats.data();
    caps.fonts = fonts.data();
    caps.templates = templates.data();
    caps.graphics = graphics.data();
    caps.barcodes = barcodes.data();
    ASSERT_TRUE(parse(answer, caps));

    // Counts stay as the caller set them.
    EXPECT_EQ(caps.num_host_ports, 3);
    EXPECT_EQ(caps.num_barcodes, 2);

    // The index follows the position in the document and is unrelated to port_id: the device ports
    // below have ids 7, 8 and 9 at indexes 0, 1 and 2.
    EXPECT_EQ(host[0].port_id, 1);
    EXPECT_EQ(host[0].type, 0);
    EXPECT_EQ(host[1].port_id, 2);
    EXPECT_EQ(host[1].type, 3);
    EXPECT_EQ(host[2].port_id, 3);
    EXPECT_EQ(host[2].type, 4);
    EXPECT_EQ(device[0].port_id, 7);
    EXPECT_EQ(device[0].type, 1);
    EXPECT_EQ(device[1].port_id, 8);
    EXPECT_EQ(device[1].type, 2);
    EXPECT_EQ(device[2].port_id, 9);
    // A port whose word is not in the table still takes its entry, with its id kept and -1 as
    // type. The vector started out zeroed, so the -1 was written by the parser. Dropping such an
    // entry would shift the later ones and break the match with the count.
    EXPECT_EQ(device[2].type, -1);
    // Protocol and transport use separate tables: here 1 is "snmp_trap" and 0 is "udp". In the
    // next interface both codes are 3, but they mean "serak" as protocol and "usb_2_0" as
    // transport.
    EXPECT_EQ(ifaces[0].protocol, 1);
    EXPECT_EQ(ifaces[0].transport, 0);
    EXPECT_EQ(ifaces[0].port, 162);
    EXPECT_EQ(ifaces[1].protocol, 3);
    EXPECT_EQ(ifaces[1].transport, 3);
    EXPECT_EQ(languages[0].type, 1);
    EXPECT_STREQ(languages[0].name, "English");
    EXPECT_EQ(languages[1].type, 4);
    EXPECT_STREQ(languages[1].name, "Deutsch");
    // 1 is "bmp" and 9 is "tiff". The third format is unknown to the table and keeps its place as
    // -1, so the list still has the three entries that were counted.
    EXPECT_EQ(formats, (std::vector<int>{1, 9, -1}));
    EXPECT_STREQ(fonts[0].name, "Arial");
    EXPECT_TRUE(fonts[0].scalable);
    EXPECT_EQ(fonts[0].style, 2);
    EXPECT_STREQ(fonts[1].name, "Courier");
    EXPECT_FALSE(fonts[1].scalable);
    // Style 0 is what fontStyleToInt gives for a word it does not know; unlike most of the other
    // tables it has no -1.
    EXPECT_EQ(fonts[1].style, 0);
    EXPECT_STREQ(templates[0].name, "badge");
    EXPECT_STREQ(templates[0].location, "flash");
    EXPECT_STREQ(graphics[0].name, "logo");
    EXPECT_STREQ(graphics[0].location, "ram");
    EXPECT_STREQ(graphics[1].name, "seal");
    EXPECT_STREQ(graphics[1].location, "flash");
    EXPECT_STREQ(barcodes[0].name, "code39");
    EXPECT_STREQ(barcodes[1].name, "pdf417");
}

// Two "host_port" elements and one of another name: the count sees three
// children, the fill takes only the two named entries.
TEST(CapsParser, ForeignChildrenCountButTakeNoEntry)
{
    const std::string answer = capsDoc(
        "<host_ports>"
        "<host_port><port_id>11</port_id><type>serial</type></host_port>"
        "<note>spare</note>"
        "<host_port><port_id>12</port_id><type>usb_2_0</type></host_port>"
        "</host_ports>");
    _Capabilities caps = zeroed();
    ASSERT_TRUE(parse(answer, caps));
    EXPECT_EQ(caps.num_host_ports, 3);

    _PortCaps ports[3];
    // A filler other than zero makes any write to the third entry visible, even one that merely
    // clears it.
    memset(ports, 0x5A, sizeof(ports));
    const _PortCaps untouched = ports[2];
    caps.host_ports = ports;
    ASSERT_TRUE(parse(answer, caps));
    EXPECT_EQ(caps.num_host_ports, 3);
    EXPECT_EQ(ports[0].port_id, 11);
    EXPECT_EQ(ports[0].type, 1);
    // The second named entry lands at index 1, not 2: the fill index moves on for "host_port"
    // elements and passes over the note between them.
    EXPECT_EQ(ports[1].port_id, 12);
    EXPECT_EQ(ports[1].type, 0);
    // The third entry keeps the caller's bytes although the count says 3. A caller who loops up to
    // the count must therefore initialise the array first, or it will read an entry that was never
    // filled.
    EXPECT_EQ(memcmp(&ports[2], &untouched, sizeof(untouched)), 0);
}

// Whatever the caller offers, nothing is written past its count; an array
// too small or absent is reported through the count alone.
TEST(CapsParser, FillingNeverWritesPastTheCallersCount)
{
    const std::string answer = capsDoc(
        "<barcodes><barcode>a</barcode><barcode>b</barcode><barcode>c</barcode></barcodes>");
    // count and withArray describe what the caller offers; countAfter and entriesWritten are what
    // the parser must leave behind for an answer with three barcodes.
    struct Case {
        const char* what;
        int count;
        bool withArray;
        int countAfter;
        int entriesWritten;
    };
    // Filling is all or nothing. With room for 2 the count is raised to 3 and neither of the two
    // entries that would fit is written, so the caller can allocate and parse again. With room for
    // 5 the count stays 5 and is not lowered to 3, so it cannot tell how many entries were filled.
    // A count of -1, or a count of 5 with a null array, is treated like a counting pass.
    const Case cases[] = {
        {"no array, no room", 0, false, 3, 0},
        {"array too small", 2, true, 3, 0},
        {"exact fit", 3, true, 3, 3},
        {"room to spare", 5, true, 5, 3},
        {"count without an array", 5, false, 3, 0},
        {"negative count", -1, true, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Guarded by a poisoned entry past the caller's count.
        std::vector<_BarCodeCaps> storage(6);
        // The names get no terminator, so the checks below compare the first character alone and
        // never treat an untouched name as a string.
        for (_BarCodeCaps& b : storage)
            memset(b.name, 'z', sizeof(b.name));
        _Capabilities caps = zeroed();
        caps.num_barcodes = c.count;
        caps.barcodes = c.withArray ? storage.data() : nullptr;
        ASSERT_TRUE(parse(answer, caps));
        EXPECT_EQ(caps.num_barcodes, c.countAfter);
        // The loop covers the whole storage of six. The largest count offered is 5, so index 5
        // lies past the caller's count in each case and must keep its 'z'.
        for (int i = 0; i < 6; ++i) {
            if (i < c.entriesWritten)
                EXPECT_EQ(storage[i].name[0], "abc"[i]) << i;
            else
                EXPECT_EQ(storage[i].name[0], 'z') << i;
        }
    }
}

// An answer that repeats a list group: counting, then filling, never writes
// past the array sized from the count, and the count leaves room for every
// group.
TEST(CapsParser, RepeatedGroupsNeverFillPastTheArray)
{
    struct Case {
        const char* what;
        std::vector<int> groups;  // barcodes in each "barcodes" group, in order
        int count;                // after the first pass
    };
    // The count is the size of the largest group, neither the sum nor the size of the last one:
    // {1, 4, 2} gives 4, not 7 or 2. That is enough because each group is filled from the start of
    // the array again.
    const Case cases[] = {
        {"one group", {3}, 3},
        {"larger first", {3, 3, 1}, 3},
        {"larger last", {1, 2}, 2},
        {"largest in the middle", {1, 4, 2}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string children;
        char letter = 'a';
        for (int n : c.groups) {
            children += "<barcodes>";
            // The letter runs on from group to group, so each barcode is unique within the answer.
            // {1, 4, 2} becomes a, then b to e, then f and g.
            for (int i = 0; i < n; ++i)
                children += std::string("<barcode>") + letter++ + "</barcode>";
            children += "</barcodes>";
        }
        const std::string answer = capsDoc(children);

        _Capabilities caps = zeroed();
        ASSERT_TRUE(parse(answer, caps));
        // The check is fatal because the array below is sized from c.count; going on with a
        // different count would say nothing about the fill.
        ASSERT_EQ(caps.num_barcodes, c.count);

        // The caller's array, guarded by poisoned entries past its end.
        std::vector<_BarCodeCaps> storage(static_cast<size_t>(c.count) + 4);
        for (_BarCodeCaps& b : storage)
            memset(b.name, 'z', sizeof(b.name));
        // A fresh record shows that the count and the array pointer are all that the filling pass
        // needs from the counting pass.
        _Capabilities fill = zeroed();
        fill.num_barcodes = c.count;
        fill.barcodes = storage.data();
        ASSERT_TRUE(parse(answer, fill));
        EXPECT_EQ(fill.num_barcodes, c.count);
        for (size_t i = static_cast<size_t>(c.count); i < storage.size(); ++i)
            EXPECT_EQ(storage[i].name[0], 'z') << i;
        // The last group is read last: its entries come first in the array.
        const int last = c.groups.back();
        // After the building loop, letter is one past the last letter used. For {1, 4, 2} it is
        // 'h', so with two entries in the last group the expected names start at 'h' - 2 = 'f' and
        // go on to 'g'.
        for (int i = 0; i < last; ++i)
            EXPECT_EQ(storage[static_cast<size_t>(i)].name[0], letter - last + i) << i;
    }
}

// ---- one-element fields and their word tables --------------------------

TEST(CapsParser, WordsOfSingleFields)
{
    // Each accessor hands its field over as an int, so flags, enums and plain codes can share one
    // table.
    struct Case {
        const char* xml;
        std::function<int(const _Capabilities&)> field;
        int expected;
    };
    auto printSystem = [](const _Capabilities& c) { return c.print_system; };
    auto printType = [](const _Capabilities& c) { return c.print_type; };
    auto magEncoder = [](const _Capabilities& c) { return c.mag_encoder; };
    auto magStripe = [](const _Capabilities& c) { return c.mag_stripe; };
    auto laminator = [](const _Capabilities& c) { return int(c.laminator); };
    auto lamType = [](const _Capabilities& c) { return int(c.laminator_type); };
    auto encAlg = [](const _Capabilities& c) { return c.security.encryption_algorithm; };
    auto passkey = [](const _Capabilities& c) { return int(c.security.passkey_protection); };
    auto comms = [](const _Capabilities& c) { return c.internal_encoder.comms_channel; };
    auto contactless = [](const _Capabilities& c) { return c.internal_encoder.contactless_encoder[0]; };
    auto atm = [](const _Capabilities& c) { return int(c.atm); };
    auto ram = [](const _Capabilities& c) { return c.ram; };
    // The result for an unknown word depends on the field. print_system, mag_encoder, mag_stripe
    // and the encryption algorithm give -1, while print_type, laminator_type and the flags give 0.
    // Each flag also has its own word for true: "present", "yes" or "enabled", so "yes" does not
    // switch the laminator on. Case is ignored. Numbers skip leading blanks and stop at the first
    // non-digit, so "  42kB" is 42 and "lots" is 0.
    const Case cases[] = {
        {"<print_system>retransfer</print_system>", printSystem, 1},
        {"<print_system>direct</print_system>", printSystem, 0},
        {"<print_system>direct_to_card</print_system>", printSystem, -1},
        {"<print_system/>", printSystem, -1},
        {"<print_type>1_side</print_type>", printType, 1},
        {"<print_type>2_side</print_type>", printType, 2},
        {"<print_type>duplex</print_type>", printType, 0},
        {"<mag_encoder>none</mag_encoder>", magEncoder, 0},
        {"<mag_encoder>aamva</mag_encoder>", magEncoder, 2},
        {"<mag_encoder>binary</mag_encoder>", magEncoder, 4},
        {"<mag_encoder>jis</mag_encoder>", magEncoder, 5},
        {"<mag_encoder>ISO</mag_encoder>", magEncoder, 1},
        {"<mag_encoder>magnetic</mag_encoder>", magEncoder, -1},
        {"<mag_encoder></mag_encoder>", magEncoder, -1},
        {"<mag_stripe>front</mag_stripe>", magStripe, 1},
        {"<mag_stripe>back</mag_stripe>", magStripe, 0},
        {"<mag_stripe/>", magStripe, -1},
        {"<laminator>present</laminator>", laminator, 1},
        {"<laminator>Present</laminator>", laminator, 1},
        {"<laminator>here</laminator>", laminator, 0},
        {"<laminator>yes</laminator>", laminator, 0},
        {"<laminator_type>2_side</laminator_type>", lamType, 2},
        {"<laminator_type>none</laminator_type>", lamType, 0},
        {"<laminator_type>3_side</laminator_type>", lamType, 0},
        {"<security><encryption_algorithm>3des</encryption_algorithm></security>", encAlg, 2},
        {"<security><encryption_algorithm>AES</encryption_algorithm></security>", encAlg, 1},
        {"<security><encryption_algorithm>des</encryption_algorithm></security>", encAlg, -1},
        {"<security><passkey_protection>Yes</passkey_protection></security>", passkey, 1},
        {"<security><passkey_protection>on</passkey_protection></security>", passkey, 0},
        {"<security><passkey_protection>yes</passkey_protection></security>", passkey, 1},
        {"<internal_encoder><comms_channel>serial</comms_channel></internal_encoder>", comms, 1},
        {"<internal_encoder><comms_channel>usb_2_0</comms_channel></internal_encoder>", comms, 0},
        {"<internal_encoder><contactless_encoder>lf</contactless_encoder></internal_encoder>",
         contactless, 5},
        {"<internal_encoder><contactless_encoder>mifare</contactless_encoder></internal_encoder>",
         contactless, 1},
        {"<media_path><atm>enabled</atm></media_path>", atm, 1},
        {"<media_path><atm>true</atm></media_path>", atm, 0},
        {"<memory><ram>  42kB</ram></memory>", ram, 42},
        {"<memory><ram>lots</ram></memory>", ram, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // Each row starts from a cleared record, so a value left by the row before cannot pass for
        // a result.
        _Capabilities caps = zeroed();
        ASSERT_TRUE(parse(capsDoc(c.xml), caps));
        EXPECT_EQ(c.field(caps), c.expected);
    }
}

// Elements without text still set the coded fields, which the caller's
// earlier values do not survive.
TEST(CapsParser, EmptyCodedElementsResetTheirFields)
{
    // The starting values differ from the expected ones, so a field the parser skipped would show
    // up. The encoder codes fall back to 0 on an empty element, whereas an empty print_system or
    // mag_stripe gives -1.
    _Capabilities caps = zeroed();
    caps.internal_encoder.comms_channel = 2;
    caps.internal_encoder.contactless_encoder[0] = 3;
    caps.internal_encoder.contact_encoding = true;
    caps.ram = 77;
    ASSERT_TRUE(parse(capsDoc("<internal_encoder><comms_channel/><contactless_encoder/>"
                              "<contact_encoding/></internal_encoder><memory><ram/></memory>"),
                      caps));
    EXPECT_EQ(caps.internal_encoder.comms_channel, 0);
    EXPECT_EQ(caps.internal_encoder.contactless_encoder[0], 0);
    EXPECT_FALSE(caps.internal_encoder.contact_encoding);
    EXPECT_EQ(caps.ram, 77);  // a number without text keeps the old value
}

TEST(CapsParser, SharpeningLevelsAddUpAndAreNeverCleared)
{
    _Capabilities caps = zeroed();
    ASSERT_TRUE(parse(capsDoc("<image_sharpening_levels><image_sharpening_level>off"
                              "</image_sharpening_level></image_sharpening_levels>"
                              "<image_sharpening_levels><image_sharpening_level>high"
                              "</image_sharpening_level></image_sharpening_levels>"),
                      caps));
    // The two levels come from two separate groups. The second group adds its bit to the first
    // instead of replacing it.
    EXPECT_EQ(caps.image_sharpening_levels, 0x5);

    // The bit set here by the caller must survive, and "normal" given twice in different case must
    // count once, which holds because the bits are combined with OR. A caller who reuses a record
    // for another answer has to clear this field itself; repeating the same answer for the filling
    // pass changes nothing.
    caps.image_sharpening_levels = SHARPENING_LOW;
    ASSERT_TRUE(parse(capsDoc("<image_sharpening_levels><image_sharpening_level>normal"
                              "</image_sharpening_level><image_sharpening_level>Normal"
                              "</image_sharpening_level></image_sharpening_levels>"),
                      caps));
    EXPECT_EQ(caps.image_sharpening_levels, SHARPENING_LOW | SHARPENING_NORMAL);
}

TEST(CapsParser, TextFieldsAreCutAndTerminated)
{
    // 5000 characters exceed each of the text fields tested. The answer holds the name three
    // times, over 15000 characters, and must still fit the work buffer, because a longer answer is
    // refused whole instead of being cut.
    const std::string longName(5000, 'n');
    const std::string answer =
        capsDoc("<fonts><font><name>" + longName + "</name></font></fonts>"
                "<templates><template><name>" + longName + "</name><location>" + longName +
                "</location></template></templates>");
    _FontCaps font;
    _TemplateCaps tmpl;
    // With 'x' in each byte, a missing terminator would let the string read below run on into the
    // filler and the comparison fail.
    memset(&font, 'x', sizeof(font));
    memset(&tmpl, 'x', sizeof(tmpl));
    _Capabilities caps = zeroed();
    // The counts are set by hand, so this goes straight to the filling pass without counting
    // first.
    caps.num_fonts = 1;
    caps.fonts = &font;
    caps.num_templates = 1;
    caps.templates = &tmpl;
    ASSERT_TRUE(parse(answer, caps));
    // Each field keeps one byte for its terminator: 63, 4095 and 255 characters remain of the
    // 5000.
    EXPECT_EQ(std::string(font.name), longName.substr(0, 63));
    EXPECT_EQ(std::string(tmpl.name), longName.substr(0, 4095));
    EXPECT_EQ(std::string(tmpl.location), longName.substr(0, 255));
}

// ---- roots and refused answers -----------------------------------------

TEST(CapsParser, RootNames)
{
    _Capabilities caps = zeroed();
    ASSERT_TRUE(parse(std::string("<get_capabilities><print_type>1_side</print_type>"
                                  "</get_capabilities>"),
                      caps));
    EXPECT_EQ(caps.print_type, 1);

    // With both roots only "capabilities" is read.
    caps = zeroed();
    // "get_capabilities" stands first here. Taking the first root found would give print_type 1,
    // so the 2 below shows that "capabilities" is preferred wherever it stands.
    ASSERT_TRUE(parse(std::string("<get_capabilities><print_type>1_side</print_type>"
                                  "<ram>9</ram></get_capabilities>"
                                  "<capabilities><print_type>2_side</print_type></capabilities>"),
                      caps));
    EXPECT_EQ(caps.print_type, 2);
}

TEST(CapsParser, AnswersWithoutARootLeaveTheRecordUntouched)
{
    // The third answer differs from a good one by its capital C alone: element names are matched
    // with case, unlike the words inside them.
    const std::string answers[] = {
        "",
        "<?xml version=\"1.0\"?><configuration><print_type>2_side</print_type></configuration>",
        "<Capabilities><print_type>2_side</print_type></Capabilities>",
        "not xml at all",
    };
    for (const std::string& answer : answers) {
        SCOPED_TRACE(answer);
        _Capabilities caps;
        // The record is compared byte for byte afterwards, so a refused answer may not even clear
        // a field. The nonzero filler makes such clearing visible.
        memset(&caps, 0xA5, sizeof(caps));
        _Capabilities before;
        memcpy(&before, &caps, sizeof(caps));
        EXPECT_FALSE(parse(answer, caps));
        EXPECT_EQ(memcmp(&caps, &before, sizeof(caps)), 0);
    }
}

// The length bounds the text: a zero before it ends the text, and a length
// that stops before the root is complete leaves no root.
TEST(CapsParser, LengthBoundsTheAnswer)
{
    const std::string doc = capsDoc("<print_type>2_side</print_type>");
    std::wstring wide = widen(doc);
    wide.push_back(L'\0');
    wide.append(100, L'x');
    _Capabilities caps = zeroed();
    SKDCapsParser parser;
    // The length passed here covers the zero and the 100 filler characters after it, so it is the
    // zero that ends the text.
    EXPECT_TRUE(parser.GetCapabilities(wide[0], static_cast<int>(wide.size()), caps));
    EXPECT_EQ(caps.print_type, 2);

    caps = zeroed();
    // Five characters from the start of the tag leave the text ending in "<capa", inside the
    // root's own name.
    const int insideRootTag = static_cast<int>(doc.find("<capabilities>") + 5);
    EXPECT_FALSE(parser.GetCapabilities(wide[0], insideRootTag, caps));
    // A negative length is refused like a text without a root. The same parser object accepted an
    // answer earlier in this test, so nothing of that success may leak into later calls.
    EXPECT_FALSE(parser.GetCapabilities(wide[0], -5, caps));
    EXPECT_EQ(caps.print_type, 0);
}

// The narrow text must fit the work buffer with its terminator; a longer
// answer (the command layer passes up to 64 KiB) is refused whole.
TEST(CapsParser, AnswerLongerThanTheWorkBufferIsRefused)
{
    // One byte of the buffer is kept for the terminator, so this is the longest narrow text that
    // is accepted.
    const size_t room = SKDCapsParser::CAPS_WORK_BUFFER - 1;
    const std::string head = "<capabilities><print_type>2_side</print_type>";
    const std::string tail = "</capabilities>";
    struct Case {
        const char* what;
        std::wstring answer;
        bool accepted;
    };
    auto padded = [&](size_t total, wchar_t pad, size_t padBytes) {
        std::wstring w = widen(head);
        // Enough padding to reach at least `total` narrow bytes.
        const size_t padChars = (total - head.size() - tail.size() + padBytes - 1) / padBytes;
        w.append(padChars, pad);
        w += widen(tail);
        return w;
    };
    // The last case has far fewer wide characters than the buffer has bytes, so a check on the
    // length passed in would let it through; the limit has to apply to the narrowed text.
    const Case cases[] = {
        {"exactly fits", padded(room, L' ', 1), true},
        {"one byte over", padded(room + 1, L' ', 1), false},
        {"command layer maximum", padded(65536, L' ', 1), false},
        // Fewer wide characters than bytes: U+4E2D narrows to three bytes.
        {"wide characters that grow", padded(room + 3, 0x4E2D, 3), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _Capabilities caps;
        // The filler also lands in the list counts and array pointers. The accepted answer
        // contains no list group, so they are not used; adding one to it would make the parser
        // write through a filler pointer.
        memset(&caps, 0x3C, sizeof(caps));
        _Capabilities before;
        memcpy(&before, &caps, sizeof(caps));
        SKDCapsParser parser;
        bool ok = parser.GetCapabilities(c.answer[0], static_cast<int>(c.answer.size()), caps);
        EXPECT_EQ(ok, c.accepted);
        if (c.accepted)
            EXPECT_EQ(caps.print_type, 2);
        else
            EXPECT_EQ(memcmp(&caps, &before, sizeof(caps)), 0);
    }
}

// ---- bare tables -------------------------------------------------------

TEST(CapsParser, TextToCodeTables)
{
    struct Case {
        int (*table)(const char*);
        const char* text;
        int code;
    };
    using P = SKDCapsParser;
    // Words must match as a whole and are not trimmed: "iso " and "usb3" give -1 although "iso"
    // and "usb" are known. Codes belong to their own table: "usb_2_0" is 0 as a port type but 3 as
    // a transport. The lamination and font style tables answer 0 for words they do not know, the
    // others shown here -1.
    const Case cases[] = {
        {P::printerTypeToInt, "retransfer", 1}, {P::printerTypeToInt, "direct", 0},
        {P::printerTypeToInt, "Retransfer", 1}, {P::printerTypeToInt, "dye", -1}, {P::printerTypeToInt, nullptr, -1},
        {P::laminationTypeToInt, "2_side", 2}, {P::laminationTypeToInt, "1_side", 1},
        {P::laminationTypeToInt, "", 0},
        {P::magStripeLocationToInt, "front", 1}, {P::magStripeLocationToInt, "back", 0},
        {P::magStripeLocationToInt, "top", -1},
        {P::encAlgToInt, "3des", 2}, {P::encAlgToInt, "aes", 1}, {P::encAlgToInt, "none", -1},
        {P::magHeadTypeToInt, "none", 0}, {P::magHeadTypeToInt, "iso", 1},
        {P::magHeadTypeToInt, "aamva", 2}, {P::magHeadTypeToInt, "custom", 3},
        {P::magHeadTypeToInt, "binary", 4}, {P::magHeadTypeToInt, "jis", 5},
        {P::magHeadTypeToInt, "iso ", -1},
        {P::portTypeToInt, "usb_2_0", 0}, {P::portTypeToInt, "serial", 1},
        {P::portTypeToInt, "ethernet_10_100", 2}, {P::portTypeToInt, "ethernet_10_100_1G", 3},
        {P::portTypeToInt, "wifi_enet_802_11g", 4}, {P::portTypeToInt, "ethernet_10_100_1g", 3},
        {P::protocolToInt, "snmp", 0}, {P::protocolToInt, "snmp_trap", 1},
        {P::protocolToInt, "http", 2}, {P::protocolToInt, "serak", 3},
        {P::protocolToInt, "https", -1},
        {P::transportToInt, "udp", 0}, {P::transportToInt, "tcp", 1},
        {P::transportToInt, "usb", 2}, {P::transportToInt, "usb_2_0", 3},
        {P::transportToInt, "USB", 2}, {P::transportToInt, "usb3", -1},
        {P::graphicsFormatToInt, "bmp", 1}, {P::graphicsFormatToInt, "jpeg", 2},
        {P::graphicsFormatToInt, "tga", 8}, {P::graphicsFormatToInt, "tiff", 9},
        {P::graphicsFormatToInt, "raw", 10}, {P::graphicsFormatToInt, "jpg", -1},
        {P::fontStyleToInt, "regular", 1}, {P::fontStyleToInt, "bold", 2},
        {P::fontStyleToInt, "italic", 3}, {P::fontStyleToInt, "Bold", 2}, {P::fontStyleToInt, "thin", 0},
    };
    // Streaming a null char pointer is undefined, so the null row needs a substitute text in the
    // failure message.
    for (const Case& c : cases)
        EXPECT_EQ(c.table(c.text), c.code) << (c.text ? c.text : "(null)");
}
