// Composing a "capabilities" document: the golden text of each selector,
// the parts that follow switches rather than the record, and the converters.
#include "Files.h"
#include <gtest/gtest.h>

#include <type_traits>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SKCapabilities.h"
#include "SKDSetCaps.h"

using namespace Serak;

// The composer points into its own document: a copy would point into another's.
static_assert(!std::is_copy_constructible<SKDSetCaps>::value && !std::is_copy_assignable<SKDSetCaps>::value,
              "a composer is never copied");

namespace {

std::string readFixture(const std::string& name)
{
    return dvtest::ReadFixture(std::string("messages/caps/") + name);
}

// The composed text, one byte per wide character; empty when refused.
std::string compose(const _Capabilities& caps, int selector, bool direct, int capacity = 16384)
{
    // The filler shows whether the composer ends its text itself, since untouched places read as
    // '#'. At least one element is allocated, so a capacity of zero is still tested with a real
    // buffer and not with a null pointer.
    std::vector<wchar_t> out(capacity > 0 ? capacity : 1, L'#');
    SKDSetCaps composer;
    if (!composer.SetCapabilities(caps, out.data(), capacity, selector, direct))
        return std::string();
    std::string text;
    // The capacity bounds the walk in case no terminator was written. Narrowing each wide
    // character to a byte makes the result comparable with the fixture files.
    for (int i = 0; i < capacity && out[i] != L'\0'; ++i)
        text.push_back(static_cast<char>(out[i]));
    return text;
}

// With all bytes zero the counts are 0, the switches are off and the list pointers are null, so a
// test sets only the fields it is about.
_Capabilities zeroed()
{
    _Capabilities caps;
    memset(&caps, 0, sizeof(caps));
    return caps;
}

// A record with every list and field set; codes outside the composer's
// tables are mixed in on purpose.
struct FullRecord {
    // The second host port has code 4, for which portTypeToString knows no name, so the golden
    // text also covers an unnamed port.
    _PortCaps host[2] = {{1, 0}, {2, 4}};
    _PortCaps device[1] = {{5, 1}};
    _InterfaceCaps ifaces[2] = {{3, 1, 9100}, {0, 7, 161}};
    _OCPLanguageCaps languages[1] = {{2, "Francais"}};
    // Codes 2 and 10 are named jpeg and raw; 3 has no name in the format converter.
    int formats[3] = {2, 10, 3};
    _FontCaps fonts[2] = {{"Arial", true, 3}, {"Mono", false, 9}};
    _TemplateCaps templates[1] = {{"badge", "flash"}};
    _TemplateCaps graphics[1] = {{"logo", "ram"}};
    // The second name holds an ampersand and angle brackets, which cannot stand as they are in XML
    // text, so the golden document covers escaping too.
    _BarCodeCaps barcodes[2] = {{"code39"}, {"qr & <more>"}};
    // The record points into the arrays above, so it is valid only while this object lives, and a
    // copied FullRecord would still point at the arrays of the original. Tests therefore build
    // their own and pass full.caps by reference.
    _Capabilities caps = zeroed();

    FullRecord()
    {
        caps.num_host_ports = 2;
        caps.host_ports = host;
        caps.num_device_ports = 1;
        caps.device_ports = device;
        caps.num_sw_interfaces = 2;
        caps.sw_interfaces = ifaces;
        caps.num_ocp_languages = 1;
        caps.ocp_languages = languages;
        // The sharpening levels are flags joined in one field, unlike the lists, which have a
        // count and an array.
        caps.image_sharpening_levels = SHARPENING_LOW | SHARPENING_OFF | SHARPENING_HIGH;
        caps.security.passkey_protection = true;
        caps.security.encryption_algorithm = 2;
        caps.ram = 65536;
        caps.flash = -1;
        caps.num_graphic_formats = 3;
        caps.graphic_formats = formats;
        caps.num_fonts = 2;
        caps.fonts = fonts;
        caps.num_templates = 1;
        caps.templates = templates;
        caps.num_graphics = 1;
        caps.graphics = graphics;
        // This value does not decide the printed system; the direct argument of SetCapabilities
        // does.
        caps.print_system = 0;
        caps.print_type = 2;
        caps.atm = true;
        caps.magazine_capacity = 100;
        caps.logical_page_length = 1012;
        caps.logical_page_width = 636;
        caps.physical_page_length = 1036;
        caps.physical_page_width = 664;
        caps.print_resolution = 300;
        caps.mag_encoder = 2;
        caps.mag_stripe = 1;
        caps.internal_encoder.comms_channel = 2;
        caps.internal_encoder.contact_encoding = true;
        caps.internal_encoder.contactless_encoder[0] = 1;
        // Code 2 converts successfully to an empty name, whereas code 1 in the first place is
        // mifare.
        caps.internal_encoder.contactless_encoder[1] = 2;
        caps.internal_encoder.contact_station = true;
        caps.num_barcodes = 2;
        caps.barcodes = barcodes;
        caps.laminator = true;
        caps.laminator_type = LAMINATOR_TYPE_2_SIDE;
    }
};

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";

} // namespace

// ---- golden text of each selector --------------------------------------

TEST(CapsCompose, WholeDocumentMatchesGoldenText)
{
    FullRecord full;
    // The comparison is on the whole text, so a change in element order, indentation or line ends
    // fails here as well as a change in a value.
    EXPECT_EQ(compose(full.caps, CAPS_SELECT_ALL, false), readFixture("compose_all.xml"));
}

TEST(CapsCompose, ZeroRecordMatchesGoldenText)
{
    EXPECT_EQ(compose(zeroed(), CAPS_SELECT_ALL, false), readFixture("compose_zero.xml"));
}

// The small records each set at most one encoder field, so a case shows what that field alone
// brings into the document. The two selectors under test write the mag encoder or the internal
// encoder with its contact station; an unknown selector is not refused but gives a document with
// an empty root.
TEST(CapsCompose, SelectorsComposeTheirPartOnly)
{
    FullRecord full;
    _Capabilities noEncoder = zeroed();
    _Capabilities contactOnly = zeroed();
    contactOnly.internal_encoder.contact_encoding = true;
    _Capabilities channelOnly = zeroed();
    // A channel alone writes no channel element, only an empty internal_encoder. In the
    // contact-only record it is the other way round: the channel is 0, yet usb_2_0 is written
    // beside contact_encoding.
    channelOnly.internal_encoder.comms_channel = 1;
    _Capabilities otherContactless = zeroed();
    // Code 3 still counts as an encoder being there: the contactless_encoder element is written
    // with no text in it, and the channel comes along.
    otherContactless.internal_encoder.contactless_encoder[0] = 3;
    _Capabilities stationOnly = zeroed();
    // The station is written directly under the root, not inside internal_encoder, and does not
    // bring that element with it.
    stationOnly.internal_encoder.contact_station = true;

    // A refused call makes compose return an empty string, so matching this text also proves that
    // SetCapabilities succeeded.
    const std::string emptyRoot = std::string(kDeclaration) + "<capabilities />\n";
    struct Case {
        const char* what;
        const _Capabilities* caps;
        int selector;
        std::string expected;
    };
    const Case cases[] = {
        {"mag encoder", &full.caps, CAPS_SELECT_MAG_ENCODER,
         std::string(kDeclaration) +
             "<capabilities>\n    <mag_encoder>aamva</mag_encoder>\n</capabilities>\n"},
        {"internal encoder, all set", &full.caps, CAPS_SELECT_INTERNAL_ENCODER,
         readFixture("compose_internal_encoder.xml")},
        {"internal encoder, contact only", &contactOnly, CAPS_SELECT_INTERNAL_ENCODER,
         std::string(kDeclaration) +
             "<capabilities>\n    <internal_encoder>\n"
             "        <comms_channel>usb_2_0</comms_channel>\n"
             "        <contact_encoding>yes</contact_encoding>\n"
             "    </internal_encoder>\n</capabilities>\n"},
        {"internal encoder, channel only", &channelOnly, CAPS_SELECT_INTERNAL_ENCODER,
         std::string(kDeclaration) + "<capabilities>\n    <internal_encoder />\n</capabilities>\n"},
        {"internal encoder, unnamed contactless", &otherContactless, CAPS_SELECT_INTERNAL_ENCODER,
         std::string(kDeclaration) +
             "<capabilities>\n    <internal_encoder>\n"
             "        <comms_channel>usb_2_0</comms_channel>\n"
             "        <contactless_encoder></contactless_encoder>\n"
             "    </internal_encoder>\n</capabilities>\n"},
        {"contact station only", &stationOnly, CAPS_SELECT_INTERNAL_ENCODER,
         std::string(kDeclaration) +
             "<capabilities>\n    <contact_station>yes</contact_station>\n</capabilities>\n"},
        {"internal encoder, nothing set", &noEncoder, CAPS_SELECT_INTERNAL_ENCODER, emptyRoot},
        {"unknown selector", &full.caps, 3, emptyRoot},
        {"negative selector", &full.caps, -1, emptyRoot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(compose(*c.caps, c.selector, false), c.expected);
    }
}

// ---- parts that follow switches ------------------------------------------

TEST(CapsCompose, PrintSystemFollowsTheDirectSwitchAlone)
{
    FullRecord full;
    // The same three recorded values are composed with the switch off and on; the output may
    // change with the switch but not with the record.
    for (int recorded : {-1, 0, 1}) {
        full.caps.print_system = recorded;
        std::string retransfer = compose(full.caps, CAPS_SELECT_ALL, false);
        std::string direct = compose(full.caps, CAPS_SELECT_ALL, true);
        EXPECT_NE(retransfer.find("<print_system>retransfer</print_system>"), std::string::npos);
        EXPECT_NE(direct.find("<print_system>direct_to_card</print_system>"), std::string::npos);
    }
}

TEST(CapsCompose, LaminatorTypeOnlyWithALaminator)
{
    _Capabilities caps = zeroed();
    // The type is set on purpose while the laminator is off, to show that a leftover type does not
    // reach the document.
    caps.laminator_type = LAMINATOR_TYPE_2_SIDE;
    std::string text = compose(caps, CAPS_SELECT_ALL, false);
    EXPECT_NE(text.find("<laminator>notpresent</laminator>"), std::string::npos);
    // The search leaves out the angle brackets, so an empty or self-closing element would be
    // caught too.
    EXPECT_EQ(text.find("laminator_type"), std::string::npos);

    caps.laminator = true;
    // Once a laminator is present the type is written even when it is none, so the element is not
    // dropped for a zero-like value.
    caps.laminator_type = LAMINATOR_TYPE_NONE;
    text = compose(caps, CAPS_SELECT_ALL, false);
    EXPECT_NE(text.find("<laminator>present</laminator>"), std::string::npos);
    EXPECT_NE(text.find("<laminator_type>none</laminator_type>"), std::string::npos);
}

// Lists are walked up to their counts only when the caller gave an array;
// a group with a negative count is still written, empty.
TEST(CapsCompose, ListsWithoutEntries)
{
    _Capabilities caps = zeroed();
    // A negative count keeps the group, while the device ports, left at a count of 0, must not
    // appear at all.
    caps.num_host_ports = -2;
    // A positive count over a null array must not be followed: the group is written empty and no
    // entry is read.
    caps.num_fonts = 4;  // no array behind it
    caps.num_barcodes = 3;
    const std::string text = compose(caps, CAPS_SELECT_ALL, false);
    // The indentation and line end are part of the search, so the group has to be self-closing and
    // one level below the root.
    EXPECT_NE(text.find("    <host_ports />\n"), std::string::npos);
    EXPECT_EQ(text.find("device_ports"), std::string::npos);
    EXPECT_NE(text.find("    <fonts />\n"), std::string::npos);
    EXPECT_NE(text.find("    <barcodes />\n"), std::string::npos);
}

TEST(CapsCompose, OutputBufferThatCannotTakeTheDocument)
{
    FullRecord full;
    // This case calls the composer directly because the compose helper never passes a null buffer.
    SKDSetCaps nullBuffer;
    EXPECT_FALSE(nullBuffer.SetCapabilities(full.caps, nullptr, 100, CAPS_SELECT_ALL, false));

    const std::string whole = readFixture("compose_all.xml");
    // The capacity counts the terminator: a document of N characters needs N + 1 places. With
    // exactly N the call is refused, and the text is not cut to fit.
    EXPECT_EQ(compose(full.caps, CAPS_SELECT_ALL, false, static_cast<int>(whole.size()) + 1), whole);
    EXPECT_EQ(compose(full.caps, CAPS_SELECT_ALL, false, static_cast<int>(whole.size())), "");
    EXPECT_EQ(compose(full.caps, CAPS_SELECT_ALL, false, 0), "");
}

// ---- converters --------------------------------------------------------

TEST(CapsCompose, ConvertersNameTheirCodes)
{
    using Conv = bool (SKDSetCaps::*)(int, char*, size_t);
    struct Case {
        Conv conv;
        const char* what;
        int code;
        const char* name;
        bool known;
    };
    // The return value and the text are checked separately because they do not follow from each
    // other. Encryption code 0 writes "none" but returns false, while channel 0 and contactless 2
    // write an empty name and return true. Laminator code 7 gives "present", so the converter does
    // not insist on 1.
    const Case cases[] = {
        {&SKDSetCaps::printTypeToString, "printType", 2, "2_side", true},
        {&SKDSetCaps::printTypeToString, "printType", 1, "1_side", true},
        {&SKDSetCaps::printTypeToString, "printType", 0, "", false},
        {&SKDSetCaps::LaminatorToString, "laminator", 7, "present", true},
        {&SKDSetCaps::LaminatorToString, "laminator", 0, "notpresent", true},
        {&SKDSetCaps::LamTypeToString, "lamType", 2, "2_side", true},
        {&SKDSetCaps::LamTypeToString, "lamType", 1, "1_side", true},
        {&SKDSetCaps::LamTypeToString, "lamType", 0, "none", true},
        {&SKDSetCaps::MagHeadTypeToString, "magHead", 0, "none", true},
        {&SKDSetCaps::MagHeadTypeToString, "magHead", 1, "iso", true},
        {&SKDSetCaps::MagHeadTypeToString, "magHead", 2, "aamva", true},
        {&SKDSetCaps::MagHeadTypeToString, "magHead", 3, "custom", true},
        {&SKDSetCaps::MagHeadTypeToString, "magHead", 4, "binary", true},
        {&SKDSetCaps::MagHeadTypeToString, "magHead", 5, "", false},
        {&SKDSetCaps::magStripeLocationToString, "stripe", 0, "back", true},
        {&SKDSetCaps::magStripeLocationToString, "stripe", 1, "front", true},
        {&SKDSetCaps::magStripeLocationToString, "stripe", -1, "", false},
        {&SKDSetCaps::portTypeToString, "port", 0, "usb_2_0", true},
        {&SKDSetCaps::portTypeToString, "port", 1, "serial", true},
        {&SKDSetCaps::portTypeToString, "port", 2, "ethernet_10_100", true},
        {&SKDSetCaps::portTypeToString, "port", 3, "ethernet_10_100_1G", true},
        {&SKDSetCaps::portTypeToString, "port", 4, "", false},
        {&SKDSetCaps::protocolToString, "protocol", 0, "snmp", true},
        {&SKDSetCaps::protocolToString, "protocol", 1, "snmp_trap", true},
        {&SKDSetCaps::protocolToString, "protocol", 2, "http", true},
        {&SKDSetCaps::protocolToString, "protocol", 3, "serak", true},
        {&SKDSetCaps::protocolToString, "protocol", 4, "", false},
        {&SKDSetCaps::transportToString, "transport", 0, "udp", true},
        {&SKDSetCaps::transportToString, "transport", 1, "tcp", true},
        {&SKDSetCaps::transportToString, "transport", 2, "usb", true},
        {&SKDSetCaps::transportToString, "transport", 3, "usb_2_0", true},
        {&SKDSetCaps::transportToString, "transport", -1, "", false},
        {&SKDSetCaps::encAlgToString, "encAlg", 2, "3des", true},
        {&SKDSetCaps::encAlgToString, "encAlg", 1, "aes", true},
        {&SKDSetCaps::encAlgToString, "encAlg", 0, "none", false},
        {&SKDSetCaps::graphicFormatToString, "format", 1, "bmp", true},
        {&SKDSetCaps::graphicFormatToString, "format", 2, "jpeg", true},
        {&SKDSetCaps::graphicFormatToString, "format", 8, "tga", true},
        {&SKDSetCaps::graphicFormatToString, "format", 9, "tiff", true},
        {&SKDSetCaps::graphicFormatToString, "format", 10, "raw", true},
        {&SKDSetCaps::graphicFormatToString, "format", 3, "", false},
        {&SKDSetCaps::CommsChannelFromInt, "comms", 2, "usb_2_0", true},
        {&SKDSetCaps::CommsChannelFromInt, "comms", 1, "serial", true},
        {&SKDSetCaps::CommsChannelFromInt, "comms", 0, "", true},
        {&SKDSetCaps::ContactlessEncFromInt, "contactless", 1, "mifare", true},
        {&SKDSetCaps::ContactlessEncFromInt, "contactless", 2, "", true},
        {&SKDSetCaps::ribbonTypeToString, "ribbonType", 0, "dye_sub", true},
        {&SKDSetCaps::ribbonTypeToString, "ribbonType", 1, "resin", true},
        {&SKDSetCaps::ribbonTypeToString, "ribbonType", 2, "", false},
        {&SKDSetCaps::feederTypeToString, "feederType", 0, "composite", true},
        {&SKDSetCaps::feederTypeToString, "feederType", 1, "pvc", true},
        {&SKDSetCaps::feederTypeToString, "feederType", 2, "", false},
        {&SKDSetCaps::feederSmartToString, "feederSmart", 0, "contact", true},
        {&SKDSetCaps::feederSmartToString, "feederSmart", 1, "iclass", true},
        {&SKDSetCaps::feederSmartToString, "feederSmart", 2, "mifare", true},
        {&SKDSetCaps::feederSmartToString, "feederSmart", 3, "prox", true},
        {&SKDSetCaps::feederSmartToString, "feederSmart", 4, "uhf", true},
        {&SKDSetCaps::feederSmartToString, "feederSmart", 5, "legic", true},
        {&SKDSetCaps::feederSmartToString, "feederSmart", 6, "", false},
    };
    // No document is composed first, so these converters have to work on a fresh composer. The
    // print system converter depends on the direct switch and has its own test.
    SKDSetCaps composer;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.code));
        char out[32];
        // With the buffer filled beforehand, an empty expected name passes only if the converter
        // wrote a terminator itself; an untouched buffer would fail.
        memset(out, '~', sizeof(out));
        EXPECT_EQ((composer.*c.conv)(c.code, out, sizeof(out)), c.known);
        EXPECT_STREQ(out, c.name);
    }
}

TEST(CapsCompose, PrintSystemConverterFollowsTheDirectSwitch)
{
    char out[32] = {};
    // A composer that has not composed anything yet answers as for a retransfer printer.
    SKDSetCaps retransfer;
    EXPECT_TRUE(retransfer.printSystemTypeToString(0, out, sizeof(out)));
    EXPECT_STREQ(out, "retransfer");

    SKDSetCaps direct;
    std::vector<wchar_t> buffer(4096);
    // The direct switch reaches the converter through this call. The mag encoder selector leaves
    // the print system out of the document, so the switch has to be kept even when nothing is
    // written from it. The assertion stops the test on failure, as the next check relies on the
    // call.
    ASSERT_TRUE(direct.SetCapabilities(zeroed(), buffer.data(), 4096, CAPS_SELECT_MAG_ENCODER, true));
    EXPECT_TRUE(direct.printSystemTypeToString(1, out, sizeof(out)));
    EXPECT_STREQ(out, "direct_to_card");
}

TEST(CapsCompose, ConvertersRespectTheCallersBuffer)
{
    SKDSetCaps composer;
    char out[8];
    memset(out, '~', sizeof(out));
    // True does not mean here that a name was written. Code 5 leaves the buffer as it was, unlike
    // the unknown codes in the table above, which empty it.
    EXPECT_TRUE(composer.LamTypeToString(5, out, sizeof(out)));  // unknown: buffer untouched
    EXPECT_EQ(out[0], '~');

    // Six bytes hold five characters and the terminator, so "ethernet_10_100" is cut to "ether".
    // The converter still returns true, so the result does not tell a caller that the name was
    // shortened.
    char small[6];
    memset(small, '~', sizeof(small));
    EXPECT_TRUE(composer.portTypeToString(2, small, sizeof(small)));
    EXPECT_STREQ(small, "ether");

    // A null buffer is refused even with a size given, and a size of zero is refused even with a
    // real buffer. In the second case not even a terminator may be written, which the last check
    // confirms.
    EXPECT_FALSE(composer.portTypeToString(2, nullptr, 10));
    EXPECT_FALSE(composer.LaminatorToString(1, out, 0));
    EXPECT_EQ(out[0], '~');
}
