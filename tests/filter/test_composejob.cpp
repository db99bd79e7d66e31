// Card job composition: the job document and the record stream that carries
// it with the panel bitmaps.
#include "Files.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <tinyxml.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "DvComposeJob.h"
#include "DvUtil.h"
#include "TempDir.h"

namespace {

// A fixed document number makes the composed documents the same on each run, so they can be
// compared with the golden files.
const char* kFixedUuid = "1234abcd-4321-8abc-9def-00cafe123456";

using dvtest::ReadFile;

// The top byte is widened to unsigned first, because 0x80 or more shifted by 24 does not fit an
// int. The bytes 78 56 34 12 give 0x12345678.
uint32_t LE32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// One record of a parsed stream.
struct Record {
    // Bytes 4 to 7 of the header: BGJB for the document, BTMP for a bitmap, ENJB for the end.
    std::string tag;
    // The 16-bit number of the record: 1 for the document, the graphic's number for a bitmap, 0
    // for the end.
    unsigned value;
    std::string body;
};

// Splits a stream into its records; fails the test on a framing error.
std::vector<Record> ParseStream(const unsigned char* data, int size)
{
    std::vector<Record> out;
    int pos = 0;
    while (pos < size) {
        // EXPECT only notes the failure and goes on, so the check is repeated as a break to keep
        // the reads inside the buffer.
        EXPECT_LE(pos + 16, size) << "header cut at " << pos;
        if (pos + 16 > size)
            break;
        // The 16-byte header holds HVO1, the four-letter tag, two zero bytes, the 16-bit value and
        // the 32-bit body length, both numbers with the low byte first.
        const unsigned char* h = data + pos;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(h), 4), "HVO1");
        EXPECT_EQ(h[8], 0);
        EXPECT_EQ(h[9], 0);
        Record r;
        r.tag.assign(reinterpret_cast<const char*>(h + 4), 4);
        r.value = h[10] | (h[11] << 8);
        const uint32_t length = LE32(h + 12);
        pos += 16;
        // Added in 64 bits: in 32 bits a length of 0xFFFFFFFF at position 16 would wrap round to
        // 15 and pass as fitting.
        EXPECT_LE(static_cast<int64_t>(pos) + length, size);
        if (static_cast<int64_t>(pos) + length > size)
            break;
        r.body.assign(reinterpret_cast<const char*>(data + pos), length);
        pos += static_cast<int>(length);
        out.push_back(r);
    }
    return out;
}

// A panel bitmap stand-in: the composer copies it without reading it.
struct FakePanel {
    std::vector<unsigned char> bytes;
    explicit FakePanel(const std::string& tag, size_t n = 300) : bytes(n)
    {
        // The content is made from the slot name, raised by one at each repeat: FrontBmp starts
        // with its own eight letters and has G at byte 8. Panels of different slots therefore
        // differ, and a record's body tells which slot it came from.
        for (size_t i = 0; i < n; ++i)
            bytes[i] = static_cast<unsigned char>(tag[i % tag.size()] + i / tag.size());
    }
    std::string text() const { return std::string(bytes.begin(), bytes.end()); }
};

// Printer buffer whose slots borrow test-owned fake panels (never freed by
// the composer: it builds no special panel in these tests).
struct Buffer {
    __PrinterBuffer pb;
    // Owns the bytes that pb points to. A map does not move its entries when others are added, so
    // the pointers stay valid while more slots are filled.
    std::map<std::string, FakePanel> panels;
    // A slot that is never filled stays a null pointer with size 0, which stands for a panel
    // without a bitmap.
    Buffer() { std::memset(&pb, 0, sizeof pb); }
    void Put(const std::string& slot)
    {
        // Filling a slot twice keeps the first panel, as emplace does not replace an entry.
        auto it = panels.emplace(slot, FakePanel(slot)).first;
        unsigned char* p = it->second.bytes.data();
        int32_t n = static_cast<int32_t>(it->second.bytes.size());
        if (slot == "FrontBmp") { pb.FrontBmp = p; pb.FrontBmpBufSize = n; }
        else if (slot == "BackBmp") { pb.BackBmp = p; pb.BackBmpBufSize = n; }
        else if (slot == "FrontK") { pb.FrontK = p; pb.FrontKBufSize = n; }
        else if (slot == "BackK") { pb.BackK = p; pb.BackKBufSize = n; }
        else if (slot == "FrontSr") { pb.FrontSr = p; pb.FrontSrBufSize = n; }
        else if (slot == "BackSr") { pb.BackSr = p; pb.BackSrBufSize = n; }
        else if (slot == "FrontP") { pb.FrontP = p; pb.FrontPBufSize = n; }
        else if (slot == "BackP") { pb.BackP = p; pb.BackPBufSize = n; }
        else ADD_FAILURE() << "no slot " << slot;
    }
};

// A single card with a colour ribbon on the front and nothing else switched on; tests change only
// what they are about. The preheat values differ on purpose (40 for colour, 11 and 22 for K), so a
// document shows which one was taken. Golden files and attribute cases rest on these numbers, so
// changing one here changes many expectations.
__CardSetup BaseSetup()
{
    __CardSetup s;
    std::memset(&s, 0, sizeof s);
    s.Copies = 1;
    s.CardSource = 1;
    s.FrontImageSettings.SharpFilter = 2;
    s.BackImageSettings.SharpFilter = 2;
    s.FrontImageSettings.PreHeat = 40;
    s.BackImageSettings.PreHeat = 40;
    s.FrontImageSettings.PreheatK = 11;
    s.BackImageSettings.PreheatK = 22;
    s.FrontImageSettings.OptK = 2;
    s.BackImageSettings.OptK = 0;
    s.RibbonInfo.FrontRibbon = 1;
    s.RibbonInfo.IsFrontColorRibbon = 1;
    return s;
}

// Needs a zeroed setup: copying at most size - 1 characters leaves the last byte at zero, so even
// a text that is too long ends properly, only cut. Page number 1 matches the page that Compose()
// makes current.
void SetTracks(__CardSetup& s, const char* t1, const char* t2, const char* t3)
{
    std::strncpy(s.magRecords.Track1, t1, sizeof s.magRecords.Track1 - 1);
    std::strncpy(s.magRecords.Track2, t2, sizeof s.magRecords.Track2 - 1);
    std::strncpy(s.magRecords.Track3, t3, sizeof s.magRecords.Track3 - 1);
    s.magRecords.PageNo = 1;
}

// Gives each test its own scratch directory, where the composer's output files are looked for, and
// a fixed document number. Compose() does the common path: it builds the job, runs it, keeps the
// raw bytes in stream_ and returns the parsed records.
class ComposeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DvUtil::InstallDebugLog();
        ASSERT_FALSE(cache_.Path().empty());
        dir_ = cache_.Path();
        DvComposeJob::SetUuidSource([] { return std::string(kFixedUuid); });
    }
    void TearDown() override
    {
        // The source is shared by all jobs of the program, so it is taken out again before tests
        // that want generated numbers.
        DvComposeJob::SetUuidSource(nullptr);
    }

    // Composes a printed card; returns the records and the document text.
    std::vector<Record> Compose(const __CardSetup& s, Buffer& b, std::string* xml = nullptr,
                                std::vector<DvComposeJob::PanelSlot>* slots = nullptr)
    {
        DvComposeJob job(s, nullptr);
        job.SetCurrentPage(1);
        int size = -1;
        unsigned char* stream = job.ComposeJob(&b.pb, size);
        // ASSERT cannot be used in a function that returns a value, so a missing stream is noted
        // here and answered with an empty list below.
        EXPECT_NE(stream, nullptr);
        if (stream == nullptr)
            return {};
        // The caller owns the returned array. The raw bytes are copied before it is freed, for
        // tests that compare the whole stream with its length or with the saved file.
        stream_.assign(stream, stream + size);
        std::vector<Record> records = ParseStream(stream, size);
        delete[] stream;
        // The document is the body of the first record; with no records the caller's string stays
        // as it was.
        if (xml != nullptr && !records.empty())
            *xml = records.front().body;
        if (slots != nullptr)
            *slots = job.GraphicSlots();
        return records;
    }

    dvtest::ScratchCacheDir cache_{ "compose" };
    std::string dir_;
    // The raw bytes of the last Compose() call that gave a stream.
    std::vector<unsigned char> stream_;
};

// Golden documents -----------------------------------------------------------

std::string GoldenPath(const std::string& name)
{
    return std::string(DV_FIXTURES) + "/filter/compose/" + name;
}

// With DV_WRITE_GOLDEN set to anything, even to nothing, the text becomes the new golden file and
// is not compared. After a wanted change of the document, run once with it, look at the
// difference, then run again without it.
void ExpectGolden(const std::string& name, const std::string& text)
{
    if (std::getenv("DV_WRITE_GOLDEN") != nullptr) {
        std::ofstream(GoldenPath(name), std::ios::binary) << text;
        return;
    }
    EXPECT_EQ(text, ReadFile(GoldenPath(name))) << "golden " << name;
}

TEST_F(ComposeTest, ColourSimplexDocument)
{
    __CardSetup s = BaseSetup();
    Buffer b;
    b.Put("FrontBmp");
    std::string xml;
    auto records = Compose(s, b, &xml);
    ExpectGolden("colour_simplex.xml", xml);
    // The document, one bitmap and the end record.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].body, b.panels.at("FrontBmp").text());
}

// The back ribbon is not a colour one, yet the back picture still comes from BackBmp. FrontK gets
// a record of its own because K extraction is on for the front. With the document and the end
// record that makes five.
TEST_F(ComposeTest, DuplexWithKBackAndMagneticDataDocument)
{
    __CardSetup s = BaseSetup();
    s.DualSidePrinting = 1;
    s.FrontKType = 10;
    s.RibbonInfo.FrontKExtraction = 1;
    s.RibbonInfo.BackRibbon = 2;
    s.RibbonInfo.IsBackColorRibbon = 0;
    s.RibbonInfo.IsFrontOv = 1;  // overlay switched on but type 0: no panel
    s.magInfo.MagEncodingType = 1;
    s.magInfo.Coercivity = 1;
    s.magInfo.MagEncoderVerification = 1;
    SetTracks(s, "%B1234^TEST?", "", ";5678?");
    Buffer b;
    b.Put("FrontBmp");
    b.Put("FrontK");
    b.Put("BackBmp");
    std::string xml;
    auto records = Compose(s, b, &xml);
    ExpectGolden("duplex_k_back_mag.xml", xml);
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[1].body, b.panels.at("FrontBmp").text());
    EXPECT_EQ(records[2].body, b.panels.at("FrontK").text());
    EXPECT_EQ(records[3].body, b.panels.at("BackBmp").text());
}

TEST_F(ComposeTest, SimplexWithCustomHexMagneticDataDocument)
{
    __CardSetup s = BaseSetup();
    s.magInfo.MagEncodingType = 4;
    s.magInfo.MagHex = 1;
    // The three tracks get different values, so settings written to the wrong track change the
    // document.
    s.magInfo.Track1 = { 1, 1, 4, 1, "%", 0, "?" };
    s.magInfo.Track2 = { 0, 0, 1, 0, ";", 0, "?" };
    s.magInfo.Track3 = { 2, 1, 2, 1, "", 0, "" };
    SetTracks(s, "A1B2", "", "FF");
    Buffer b;
    b.Put("FrontBmp");
    std::string xml;
    Compose(s, b, &xml);
    ExpectGolden("simplex_custom_hex_mag.xml", xml);
}

// Without printing, the stream has just the document and the end record, each with a 16-byte
// header, which is the 32 added to the length of the body.
TEST_F(ComposeTest, EncodeOnlyDocumentAndStream)
{
    __CardSetup s = BaseSetup();
    s.magInfo.EncodeOnly = 1;
    s.magInfo.MagEncodingType = 3;
    s.magInfo.Track1 = { 2, 0, 3, 0, "", 0, "" };
    s.magInfo.Track2 = { 2, 1, 0, 0, "", 0, "" };
    s.magInfo.Track3 = { 2, 1, 4, 0, "", 0, "" };
    SetTracks(s, "0102", "0304", "");
    DvComposeJob job(s, nullptr);
    int size = 0;
    unsigned char* stream = job.ComposeEncodeOnly(size);
    ASSERT_NE(stream, nullptr);
    auto records = ParseStream(stream, size);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].tag, "BGJB");
    EXPECT_EQ(records[0].value, 1u);
    EXPECT_EQ(size, static_cast<int>(records[0].body.size()) + 32);
    // The eight bytes not listed are zero: an end record has neither a value nor a length.
    const unsigned char enjb[16] = { 'H', 'V', 'O', '1', 'E', 'N', 'J', 'B' };
    EXPECT_EQ(0, std::memcmp(stream + size - 16, enjb, 16));
    ExpectGolden("encode_only_binary.xml", records[0].body);
    delete[] stream;
    // The saved copy carries the stripe data: owner-only.
    struct stat st;
    ASSERT_EQ(stat((dir_ + "/magdata.xml").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(ReadFile(dir_ + "/magdata.xml").find("0102"), std::string::npos);
    // The same track text that must be in the saved document must not be in the log.
    EXPECT_EQ(ReadFile(dir_ + "/DvFilter.log").find("0102"), std::string::npos);
}

// Sides of an encode-only card and where the magnetic data go.
TEST_F(ComposeTest, EncodeOnlySides)
{
    struct Case {
        int duplex;
        int sameSide;
        std::vector<std::string> sides;
        std::string magSide;
    } cases[] = {
        { 0, 0, { "front" }, "front" },
        { 0, 1, { "front" }, "front" },
        { 1, 1, { "back", "front" }, "front" },
        { 1, 0, { "front", "back" }, "back" },
    };
    // In each row the magnetic data belong to the side listed last. A two-sided card with encoding
    // on the same side therefore lists back before front, and one without it lists front before
    // back.
    for (const Case& c : cases) {
        __CardSetup s = BaseSetup();
        s.DualSidePrinting = c.duplex;
        s.PrintAndEncodeOnSameSide = c.sameSide;
        SetTracks(s, "", "123", "");
        DvComposeJob job(s, nullptr);
        int size = 0;
        unsigned char* stream = job.ComposeEncodeOnly(size);
        auto records = ParseStream(stream, size);
        // Can be freed here because the parsed records hold copies of the bodies.
        delete[] stream;
        ASSERT_EQ(records.size(), 2u);
        TiXmlDocument doc;
        doc.Parse(records[0].body.c_str());
        TiXmlElement* card = doc.RootElement()->FirstChildElement("card");
        std::vector<std::string> names;
        std::string magSide;
        for (TiXmlElement* side = card->FirstChildElement("side"); side; side = side->NextSiblingElement("side")) {
            names.push_back(side->Attribute("name"));
            // A card that is only encoded has sides, but nothing to print on them.
            EXPECT_EQ(side->FirstChildElement("print"), nullptr);
            if (side->FirstChildElement("magdata"))
                magSide = side->Attribute("name");
        }
        EXPECT_EQ(names, c.sides) << c.duplex << c.sameSide;
        EXPECT_EQ(magSide, c.magSide) << c.duplex << c.sameSide;
    }
}

// Stream and graphics ----------------------------------------------------------

struct StreamCase {
    const char* name;
    // Applied on top of BaseSetup(), so a case names only its differences.
    std::function<void(__CardSetup&)> setup;
    std::vector<std::string> slots;     // filled buffer slots
    std::vector<std::string> records;   // expected bitmap records, in order
};

// gtest finds this function through the type of its argument, so it has to stay in the same
// namespace as StreamCase.
void PrintTo(const StreamCase& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture is already a gtest Test, so only the parameter part is added; TestWithParam would
// bring in a second Test base.
class StreamTest : public ComposeTest, public ::testing::WithParamInterface<StreamCase> {};

// Checks one composed card from two sides: the records of the stream must carry the expected
// panels in order, and the graphic elements of the document must refer to them by number. Both
// have to agree, since the number is the only link between an element and its bitmap here.
TEST_P(StreamTest, RecordsMatchGraphics)
{
    const StreamCase& c = GetParam();
    __CardSetup s = BaseSetup();
    c.setup(s);
    Buffer b;
    for (const auto& slot : c.slots)
        b.Put(slot);
    std::string xml;
    auto records = Compose(s, b, &xml);
    // Makes sure that the first and the last record exist and are two different ones.
    ASSERT_GE(records.size(), 2u);

    // Frame: BGJB with the document, numbered BTMP records, ENJB last.
    EXPECT_EQ(records.front().tag, "BGJB");
    EXPECT_EQ(records.front().value, 1u);
    EXPECT_EQ(records.back().tag, "ENJB");
    EXPECT_EQ(records.back().value, 0u);
    EXPECT_TRUE(records.back().body.empty());
    // The begin and end headers make 32 bytes, and each bitmap adds 16 and its body. One panel of
    // 300 bytes gives 32 + 316 plus the document.
    size_t expectedLength = 32 + xml.size();
    std::vector<std::string> got;
    for (size_t i = 1; i + 1 < records.size(); ++i) {
        EXPECT_EQ(records[i].tag, "BTMP");
        EXPECT_EQ(records[i].value, i);
        expectedLength += 16 + records[i].body.size();
        // Stays a question mark when the body equals no filled slot, so a damaged bitmap shows up
        // in the list comparison below.
        std::string which = "?";
        for (const auto& p : b.panels)
            if (p.second.text() == records[i].body)
                which = p.first;
        got.push_back(which);
    }
    EXPECT_EQ(stream_.size(), expectedLength);
    EXPECT_EQ(got, c.records) << c.name;

    // Every graphic element has the record of its number, in document order.
    TiXmlDocument doc;
    doc.Parse(xml.c_str());
    ASSERT_FALSE(doc.Error()) << xml;
    std::vector<int> numbers;
    std::vector<TiXmlElement*> stack = { doc.RootElement() };
    // A std::function, because a lambda cannot call itself by name otherwise. It notes an element
    // before going into its children, which gives document order.
    std::function<void(TiXmlElement*)> walk = [&](TiXmlElement* e) {
        for (TiXmlElement* c2 = e->FirstChildElement(); c2; c2 = c2->NextSiblingElement()) {
            if (std::strcmp(c2->Value(), "graphic") == 0)
                numbers.push_back(std::atoi(c2->GetText()));
            walk(c2);
        }
    };
    walk(doc.RootElement());
    // Numbers run from 1 over the whole card without gaps: three expected records need 1, 2, 3.
    std::vector<int> expected;
    for (size_t i = 0; i < c.records.size(); ++i)
        expected.push_back(static_cast<int>(i) + 1);
    EXPECT_EQ(numbers, expected) << c.name << "\n" << xml;
}

INSTANTIATE_TEST_SUITE_P(
    Cards, StreamTest,
    ::testing::Values(
        StreamCase{ "colour only", [](__CardSetup&) {}, { "FrontBmp" }, { "FrontBmp" } },
        StreamCase{ "back only",
                    [](__CardSetup& s) {
                        // Same-side encoding without two-sided printing gives a card printed only
                        // on the back, so the filled front slot gets no record.
                        s.PrintAndEncodeOnSameSide = 1;
                        s.RibbonInfo.BackRibbon = 1;
                        s.RibbonInfo.IsBackColorRibbon = 1;
                    },
                    { "FrontBmp", "BackBmp" }, { "BackBmp" } },
        StreamCase{ "silver type 5 without bitmap",
                    [](__CardSetup& s) {
                        // Type 5 takes the silver bitmap from the buffer. With that slot empty, no
                        // record is written and the colour panel keeps number 1.
                        s.RibbonInfo.IsFrontSr = 1;
                        s.FrontSilver.SrType = 5;
                    },
                    { "FrontBmp" }, { "FrontBmp" } },
        StreamCase{ "silver and pearl from raster pages",
                    [](__CardSetup& s) {
                        // Silver comes before the colour panel and pearl after it, whatever the
                        // order in which the slots were filled.
                        s.RibbonInfo.IsFrontSr = 1;
                        s.FrontSilver.SrType = 5;
                        s.RibbonInfo.IsFrontP = 1;
                        s.FrontPearl.PType = 5;
                    },
                    { "FrontBmp", "FrontSr", "FrontP" }, { "FrontSr", "FrontBmp", "FrontP" } },
        StreamCase{ "duplex with empty front",
                    [](__CardSetup& s) {
                        // The empty front is left out altogether, so the numbers start with the
                        // back's panels.
                        s.DualSidePrinting = 1;
                        s.RibbonInfo.BackRibbon = 2;
                        s.BackKType = 10;
                        s.RibbonInfo.BackKExtraction = 1;
                    },
                    { "BackBmp", "BackK" }, { "BackBmp", "BackK" } },
        StreamCase{ "K switched on without a K bitmap",
                    [](__CardSetup& s) {
                        // Switching K extraction on is not enough; without a bitmap in the slot
                        // there is no record. The next case is the reverse, a bitmap without the
                        // switch, and gives none either.
                        s.FrontKType = 9;
                        s.RibbonInfo.FrontKExtraction = 1;
                    },
                    { "FrontBmp" }, { "FrontBmp" } },
        StreamCase{ "K bitmap without K extraction",
                    [](__CardSetup&) {}, { "FrontBmp", "FrontK" }, { "FrontBmp" } },
        StreamCase{ "silver type 2 whose file is missing",
                    [](__CardSetup& s) {
                        // Type 2 reads its silver bitmap from a named file. When the file is
                        // missing, the filled BackSr slot is not used in its place and the rest of
                        // the card is still composed.
                        s.DualSidePrinting = 1;
                        s.RibbonInfo.IsBackSr = 1;
                        s.BackSilver.SrType = 2;
                        std::strcpy(s.BackSilver.SrBmpFileName, "none-such.bmp");
                        s.RibbonInfo.BackRibbon = 1;
                    },
                    { "FrontBmp", "BackBmp", "BackSr" }, { "FrontBmp", "BackBmp" } }),
    [](const ::testing::TestParamInfo<StreamCase>& info) {
        // gtest allows only letters, digits and underscores in these names, so "colour only"
        // becomes colour_only. Two case names that differ only in other characters would clash.
        // The cast is needed because isalnum must not get a negative value.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

// Document details -------------------------------------------------------------

TiXmlElement* Find(TiXmlElement* e, const char* name)
{
    // Searches depth first, starting with e itself, and returns the first match in document order.
    // A null element gives null, so the root of an unreadable document can be passed in directly.
    if (e == nullptr)
        return nullptr;
    if (std::strcmp(e->Value(), name) == 0)
        return e;
    for (TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
        if (TiXmlElement* f = Find(c, name))
            return f;
    return nullptr;
}

std::string Attr(TiXmlElement* e, const char* name)
{
    const char* v = e != nullptr ? e->Attribute(name) : nullptr;
    return v != nullptr ? v : "<none>";
}

// One setting and the attribute it must lead to. The first element of that name in the document is
// looked at, so side means the front side on these cards and track means the first track.
struct AttrCase {
    const char* what;
    std::function<void(__CardSetup&)> setup;
    const char* element;
    const char* attribute;
    const char* value;
};

void PrintTo(const AttrCase& c, std::ostream* os)
{
    *os << c.what;
}

class AttrTest : public ComposeTest, public ::testing::WithParamInterface<AttrCase> {};

TEST_P(AttrTest, Value)
{
    const AttrCase& c = GetParam();
    __CardSetup s = BaseSetup();
    // Tracks are filled before the case's own changes, since a card without track data has no
    // magdata element for the magnetic cases to look at.
    SetTracks(s, "1", "", "3");
    c.setup(s);
    Buffer b;
    b.Put("FrontBmp");
    std::string xml;
    Compose(s, b, &xml);
    TiXmlDocument doc;
    doc.Parse(xml.c_str());
    EXPECT_EQ(Attr(Find(doc.RootElement(), c.element), c.attribute), c.value) << c.what << "\n" << xml;
}

// Values outside the known range are covered too: destination 3 gives an empty text, while
// laminator output 7 falls back to eject. Ribbon 7 takes its preheat from the K setting, 11, and
// the colour ribbon takes 40. For image size 2 the graphic's height is 640, although
// GetImageWidthHeight() gives 648 for the same setting; the two are tested apart.
INSTANTIATE_TEST_SUITE_P(
    Values, AttrTest,
    ::testing::Values(
        AttrCase{ "sharpness 5", [](__CardSetup& s) { s.FrontImageSettings.SharpFilter = 5; }, "side", "sharpness", "normal" },
        AttrCase{ "sharpness 0", [](__CardSetup& s) { s.FrontImageSettings.SharpFilter = 0; }, "side", "sharpness", "off" },
        AttrCase{ "k mode -1", [](__CardSetup& s) { s.FrontImageSettings.OptK = -1; }, "side", "k_mode", "mixed" },
        AttrCase{ "k mode 1", [](__CardSetup& s) { s.FrontImageSettings.OptK = 1; }, "side", "k_mode", "barcode" },
        AttrCase{ "destination 3", [](__CardSetup& s) { s.CardDestination = 3; }, "card", "destination", "" },
        AttrCase{ "destination 2", [](__CardSetup& s) { s.CardDestination = 2; }, "card", "destination", "hold" },
        AttrCase{ "laminator", [](__CardSetup& s) { s.LaminatorPresent = 1; s.LaminatorOutput = 2; }, "card", "destination", "lam_bottom" },
        AttrCase{ "laminator bad output", [](__CardSetup& s) { s.LaminatorPresent = 1; s.LaminatorOutput = 7; }, "card", "destination", "eject" },
        AttrCase{ "copies", [](__CardSetup& s) { s.Copies = 3; }, "card", "copies", "3" },
        AttrCase{ "coercivity 0", [](__CardSetup& s) { s.magInfo.Coercivity = 0; }, "magdata", "coercivity", "high" },
        AttrCase{ "format 0", [](__CardSetup& s) { s.magInfo.MagEncodingType = 0; }, "magdata", "format", "" },
        AttrCase{ "format 0 no track type", [](__CardSetup& s) { s.magInfo.MagEncodingType = 0; }, "track", "type", "<none>" },
        AttrCase{ "aamva", [](__CardSetup& s) { s.magInfo.MagEncodingType = 2; }, "magdata", "format", "aamva" },
        AttrCase{ "mag disabled", [](__CardSetup& s) { s.DisableMagneticEncoding = 1; }, "magdata", "format", "<none>" },
        AttrCase{ "KdO ribbon", [](__CardSetup& s) { s.RibbonInfo.FrontRibbon = 7; }, "print", "type", "graydye" },
        AttrCase{ "KdO preheat", [](__CardSetup& s) { s.RibbonInfo.FrontRibbon = 7; }, "print", "preheat", "11" },
        AttrCase{ "black ribbon", [](__CardSetup& s) { s.RibbonInfo.IsFrontColorRibbon = 0; }, "print", "type", "monok" },
        AttrCase{ "colour preheat", [](__CardSetup&) {}, "print", "preheat", "40" },
        AttrCase{ "image size 2", [](__CardSetup& s) { s.ImageSize = 2; }, "graphic", "height", "640" },
        AttrCase{ "number", [](__CardSetup&) {}, "skd_job", "number", kFixedUuid }),
    [](const ::testing::TestParamInfo<AttrCase>& info) {
        // Each other character becomes one underscore, so "k mode -1" and "k mode 1" stay distinct
        // as k_mode__1 and k_mode_1.
        std::string n = info.param.what;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

// The print elements of the front side, as "type[/extra attribute]".
std::vector<std::string> FrontPrints(const std::string& xml)
{
    TiXmlDocument doc;
    doc.Parse(xml.c_str());
    std::vector<std::string> out;
    // The first side in the document; the cards used with this function have only a front.
    TiXmlElement* side = Find(doc.RootElement(), "side");
    if (side == nullptr)
        return out;
    for (TiXmlElement* p = side->FirstChildElement("print"); p; p = p->NextSiblingElement("print")) {
        std::string t = Attr(p, "type");
        // The attributes are tried in this fixed order, so the text does not depend on their order
        // in the document. An overlay with use and fill_r always reads overlay/fill_r/use.
        for (const char* a : { "fill_r", "fill_mag_r", "fill_sc_r", "use" })
            if (p->Attribute(a))
                t += std::string("/") + a;
        // Here the value counts as well as the presence, giving texts such as monox/fill=1.
        if (p->Attribute("fill"))
            t += std::string("/fill=") + p->Attribute("fill");
        // Marks a print element that refers to a bitmap; full panels and overlays in the cases
        // below have none.
        if (p->FirstChildElement("graphic"))
            t += "+g";
        out.push_back(t);
    }
    return out;
}

// Compares the whole list of print elements, so a missing, extra or misplaced panel fails the
// case. Full silver puts two filled elements before the colour panel, and laminates come after it.
TEST_F(ComposeTest, FrontPanelsFromSettings)
{
    struct Case {
        const char* what;
        std::function<void(__CardSetup&)> setup;
        std::vector<std::string> prints;
    } cases[] = {
        { "silver full panel",
          [](__CardSetup& s) { s.RibbonInfo.IsFrontSr = 1; s.FrontSilver.SrType = 1; },
          { "monox/fill=1", "helper/fill=1", "color+g" } },
        { "laminates 1, 3, 4 by attributes, second first",
          [](__CardSetup& s) {
              // The types are crossed on purpose: the first laminate has type 4 and the second
              // type 3. As fill_sc_r, the attribute of type 3, is expected first, the second
              // laminate must be written before the first.
              s.RibbonInfo.IsFrontL1 = 1;
              s.RibbonInfo.IsFrontL2 = 1;
              s.FrontLaminate1.lType = 4;
              s.FrontLaminate2.lType = 3;
          },
          { "color+g", "overlay/fill_sc_r/use", "overlay/fill_mag_r/use" } },
        { "laminate full panel", [](__CardSetup& s) { s.RibbonInfo.IsFrontL1 = 1; s.FrontLaminate1.lType = 1; },
          { "color+g", "overlay/fill_r/use" } },
        { "laminate of unknown type", [](__CardSetup& s) { s.RibbonInfo.IsFrontL1 = 1; s.FrontLaminate1.lType = 6; },
          { "color+g", "overlay" } },
        { "laminate switched off", [](__CardSetup& s) { s.FrontLaminate1.lType = 1; }, { "color+g" } },
    };
    for (const Case& c : cases) {
        __CardSetup s = BaseSetup();
        c.setup(s);
        Buffer b;
        b.Put("FrontBmp");
        std::string xml;
        Compose(s, b, &xml);
        EXPECT_EQ(FrontPrints(xml), c.prints) << c.what << "\n" << xml;
    }
}

// With no bitmap in the buffer the card element is empty, but the stream still has its document
// and end record.
TEST_F(ComposeTest, SideLeftOutWithoutColourOrSilver)
{
    __CardSetup s = BaseSetup();
    Buffer b;
    std::string xml;
    auto records = Compose(s, b, &xml);
    TiXmlDocument doc;
    doc.Parse(xml.c_str());
    // Stops the test here, because the next line would go through a null pointer.
    ASSERT_NE(doc.RootElement(), nullptr);
    TiXmlElement* card = doc.RootElement()->FirstChildElement("card");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->FirstChildElement(), nullptr);
    EXPECT_EQ(records.size(), 2u);
}

// Unlike on a card that is only encoded, the side also depends on which bitmaps exist: a back
// without one is left out, and the data then go to the front.
TEST_F(ComposeTest, MagneticDataGoesToLastPrintedSide)
{
    struct Case {
        int duplex, sameSide;
        std::vector<std::string> bufs;
        std::string magSide;
    } cases[] = {
        { 1, 0, { "FrontBmp", "BackBmp" }, "back" },
        { 1, 0, { "FrontBmp" }, "front" },            // back side left out
        { 0, 1, { "BackBmp" }, "back" },               // back-only card
        { 0, 0, { "FrontBmp" }, "front" },
        { 0, 0, {}, "" },                              // no side: data dropped
    };
    for (const Case& c : cases) {
        __CardSetup s = BaseSetup();
        s.DualSidePrinting = c.duplex;
        s.PrintAndEncodeOnSameSide = c.sameSide;
        // Set in all cases, so that the back is left out for want of a bitmap and not for want of
        // a ribbon.
        s.RibbonInfo.BackRibbon = 1;
        SetTracks(s, "", "42", "");
        Buffer b;
        for (const auto& slot : c.bufs)
            b.Put(slot);
        std::string xml;
        Compose(s, b, &xml);
        TiXmlDocument doc;
        doc.Parse(xml.c_str());
        TiXmlElement* mag = Find(doc.RootElement(), "magdata");
        // Empty when the document has no magdata element at all, as the last case expects.
        std::string side = mag != nullptr ? Attr(mag->Parent()->ToElement(), "name") : "";
        EXPECT_EQ(side, c.magSide) << c.duplex << c.sameSide << c.bufs.size();
        if (mag != nullptr) {
            // Within its side, the magnetic data come after the print elements.
            EXPECT_EQ(mag->Parent()->LastChild(), mag);
            // Three tracks, the empty ones with empty text.
            std::vector<std::string> texts;
            for (TiXmlElement* t = mag->FirstChildElement("track"); t; t = t->NextSiblingElement("track"))
                texts.push_back(t->GetText() ? t->GetText() : "");
            // One filled track is enough for all three to be written, so the track with 42 keeps
            // its place as the second.
            EXPECT_EQ(texts, (std::vector<std::string>{ "", "42", "" }));
        }
    }
}

// The counterpart of the test above: with nothing to encode, the whole element is left out instead
// of holding three empty tracks.
TEST_F(ComposeTest, NoMagneticDataWithAllTracksEmpty)
{
    __CardSetup s = BaseSetup();
    Buffer b;
    b.Put("FrontBmp");
    std::string xml;
    Compose(s, b, &xml);
    EXPECT_EQ(xml.find("magdata"), std::string::npos);
}

// Output files -------------------------------------------------------------------

TEST_F(ComposeTest, OutputFilesAreOwnerOnlyAndHoldTheJob)
{
    // The saved files carry the track data, so nobody but the owner may read them. The saved
    // stream must equal the returned one byte for byte, and the saved document must load again as
    // XML.
    __CardSetup s = BaseSetup();
    SetTracks(s, "%SECRET?", "", "");
    Buffer b;
    b.Put("FrontBmp");
    std::string xml;
    Compose(s, b, &xml);
    for (const char* name : { "printdata.xml", "printdata.prn" }) {
        struct stat st;
        ASSERT_EQ(stat((dir_ + "/" + name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
    const std::string prn = ReadFile(dir_ + "/printdata.prn");
    EXPECT_EQ(prn, std::string(stream_.begin(), stream_.end()));
    TiXmlDocument saved;
    ASSERT_TRUE(saved.LoadFile((dir_ + "/printdata.xml").c_str()));
    EXPECT_STREQ(saved.RootElement()->Attribute("number"), kFixedUuid);

    // Track data never reach the debug log.
    EXPECT_EQ(ReadFile(dir_ + "/DvFilter.log").find("SECRET"), std::string::npos);
}

TEST_F(ComposeTest, ExistingFileIsNarrowedAndLinksAreNotFollowed)
{
    const std::string victim = dir_ + "/victim";
    std::ofstream(victim) << "keep";
    // The output name is a link to another file. Following it would overwrite the victim, so that
    // file must still hold its old text afterwards.
    ASSERT_EQ(symlink(victim.c_str(), (dir_ + "/printdata.prn").c_str()), 0);
    std::ofstream(dir_ + "/printdata.xml") << "old";
    // Set explicitly, because the mode of a new file depends on the umask. Writing into the file
    // must narrow 0644 to 0600, not just use 0600 for files it creates.
    chmod((dir_ + "/printdata.xml").c_str(), 0644);

    __CardSetup s = BaseSetup();
    Buffer b;
    b.Put("FrontBmp");
    auto records = Compose(s, b);
    EXPECT_EQ(records.size(), 3u);  // the stream is still returned
    EXPECT_EQ(ReadFile(victim), "keep");
    struct stat st;
    ASSERT_EQ(stat((dir_ + "/printdata.xml").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(ReadFile(dir_ + "/printdata.xml"), "old");
}

TEST_F(ComposeTest, TooLongCacheDirWritesNothingButComposes)
{
    // 250 letters are within the usual limit of 255 for one name, so it is the path as a whole
    // that gets too long. The directory is never made; only the returned records are checked.
    std::string longDir = dir_ + "/" + std::string(250, 'd');
    setenv("CUPS_CACHEDIR", longDir.c_str(), 1);
    __CardSetup s = BaseSetup();
    Buffer b;
    b.Put("FrontBmp");
    auto records = Compose(s, b);
    EXPECT_EQ(records.size(), 3u);
}

// Document number ------------------------------------------------------------

TEST(ComposeUuid, FormAndRanges)
{
    // Makes sure the job's own generator is tested and not a fixed source.
    DvComposeJob::SetUuidSource(nullptr);
    __CardSetup s;
    std::memset(&s, 0, sizeof s);
    DvComposeJob job(s, nullptr);
    // The groups in order are eight digits, a group starting with 4, two groups checked for their
    // range below, then 00, four checked digits and six free ones. The fixed number at the top has
    // the same form.
    const std::regex form("([0-9a-f]{8})-(4[0-9a-f]{3})-([0-9a-f]{4})-([0-9a-f]{4})-00([0-9a-f]{4})([0-9a-f]{6})");
    // Two calls give the same number only within one second. If the clock ticks between the two
    // time stamps, the comparison is skipped and the round repeated, at most three times; form and
    // ranges are checked in each round.
    for (int i = 0; i < 3; ++i) {
        const time_t before = std::time(nullptr);
        const std::string a = job.GenUUID();
        const std::string b = job.GenUUID();
        const time_t after = std::time(nullptr);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(a, m, form)) << a;
        const long c = std::stol(m[3].str(), nullptr, 16);
        const long d = std::stol(m[4].str(), nullptr, 16);
        const long e = std::stol(m[5].str(), nullptr, 16);
        EXPECT_GE(c, 0x8000);
        EXPECT_LE(c, 0xbffe);
        EXPECT_GE(d, 0x9000);
        EXPECT_LE(d, 0xdffe);
        EXPECT_GE(e, 0x7000);
        if (before == after) {
            EXPECT_EQ(a, b);  // same second, same seed
            return;
        }
    }
}

TEST(ComposeHeaders, BitmapAndJobHeaders)
{
    __CardSetup s;
    std::memset(&s, 0, sizeof s);
    DvComposeJob job(s, nullptr);
    // Both numbers are stored with the low byte first: 0x103 becomes 03 01 and the length
    // 0x12345678 becomes 78 56 34 12. Values with different bytes show a wrong order at once.
    const unsigned char btmp[16] = { 'H', 'V', 'O', '1', 'B', 'T', 'M', 'P', 0, 0, 0x03, 0x01,
                                     0x78, 0x56, 0x34, 0x12 };
    EXPECT_EQ(0, std::memcmp(job.GetBitmapJobcommand(0x12345678, 0x103).bytes, btmp, 16));
    // 10000 is 0x2710, stored as 10 27 00 00, after the value 1 of a begin record.
    const unsigned char bgjb[16] = { 'H', 'V', 'O', '1', 'B', 'G', 'J', 'B', 0, 0, 1, 0, 0x10, 0x27, 0, 0 };
    EXPECT_EQ(0, std::memcmp(job.FormatJobCommand(10000, 0).bytes, bgjb, 16));
    // With 1 as the second argument the length is ignored: the same 10000 leaves zeros in the end
    // record.
    const unsigned char enjb[16] = { 'H', 'V', 'O', '1', 'E', 'N', 'J', 'B' };
    EXPECT_EQ(0, std::memcmp(job.FormatJobCommand(10000, 1).bytes, enjb, 16));
}

TEST(ComposeImageSize, TargetSizeByImageSize)
{
    struct Case { int imageSize, w, h; } cases[] = {
        { 0, 1006, 640 }, { 1, 1024, 640 }, { 2, 1024, 648 }, { 3, -1, -1 },
    };
    for (const Case& c : cases) {
        __CardSetup s;
        std::memset(&s, 0, sizeof s);
        s.ImageSize = c.imageSize;
        DvComposeJob job(s, nullptr);
        // Sizes 0 to 2 must replace both values. Size 3 is unknown and must leave them alone,
        // which the starting value -1 makes visible.
        int w = -1, h = -1;
        job.GetImageWidthHeight(w, h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

} // namespace
