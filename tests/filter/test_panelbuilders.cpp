// Special panels built from shape files and bitmap files, checked in finished
// card jobs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "DvBitmaputil.h"
#include "DvComposeJob.h"
#include "DvPaths.h"
#include "TempDir.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Writes v least significant byte first, as BMP fields need on any host. The cast to unsigned
// keeps negative values well defined: a top-down height of -640 becomes 80 FD FF FF. There is no
// bounds check, so b must already hold at + 4 bytes.
void Put32(Bytes& b, size_t at, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
}

void Put16(Bytes& b, size_t at, int v)
{
    b[at] = static_cast<unsigned char>(v & 0xFF);
    b[at + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

// Builds the two BMP headers (14 + 40 bytes) with room for a palette up to offset, all zero where
// no field is set. The file size field already counts imageSize, but the pixels aren't there yet:
// the caller must resize the result. offset must be at least 54.
Bytes Headers(int width, int height, int depth, int offset, int imageSize)
{
    Bytes b(offset, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, offset + imageSize);
    Put32(b, 10, offset);
    Put32(b, 14, 40);
    Put32(b, 18, width);
    Put32(b, 22, height);
    Put16(b, 26, 1);
    Put16(b, 28, depth);
    Put32(b, 34, imageSize);
    Put32(b, 38, 11811);
    Put32(b, 42, 11811);
    return b;
}

// 1-bit image; bit(x, yTop) gives the bit of the pixel yTop rows from the
// picture's top. Palette black, white unless whiteFirst.
Bytes Mono(int width, int height, std::function<int(int, int)> bit, bool whiteFirst = false,
           bool topDown = false)
{
    // Rows are padded to 32 bits: width 1006 gives (1037 / 32) * 4 = 128 bytes, the row length
    // that PanelBit assumes. Pixels start at 62, after 54 header bytes and two 4-byte palette
    // entries.
    const int stride = ((width + 31) / 32) * 4;
    Bytes b = Headers(width, topDown ? -height : height, 1, 62, stride * height);
    const unsigned char black[4] = { 0, 0, 0, 0 }, white[4] = { 255, 255, 255, 0 };
    std::memcpy(&b[54], whiteFirst ? white : black, 4);
    std::memcpy(&b[58], whiteFirst ? black : white, 4);
    b.resize(62 + static_cast<size_t>(stride) * height, 0);
    for (int yTop = 0; yTop < height; ++yTop) {
        // Bottom-up files store the picture's last row first, so with height 640 the top row goes
        // to stored row 639. Tests that work on stored rows rely on this order.
        const int row = topDown ? yTop : height - 1 - yTop;
        for (int x = 0; x < width; ++x)
            if (bit(x, yTop))
                b[62 + static_cast<size_t>(row) * stride + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
    }
    return b;
}

// 24-bit image; grey(x, yTop) gives each pixel's grey level.
Bytes Colour(int width, int height, std::function<int(int, int)> grey, bool topDown = false)
{
    // Three bytes per pixel, rounded up to a multiple of four: width 3 gives 12 bytes per row,
    // width 1006 gives 3020.
    const int stride = (3 * width + 3) & ~3;
    Bytes b = Headers(width, topDown ? -height : height, 24, 54, stride * height);
    b.resize(54 + static_cast<size_t>(stride) * height, 0);
    for (int yTop = 0; yTop < height; ++yTop) {
        const int row = topDown ? yTop : height - 1 - yTop;
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &b[54 + static_cast<size_t>(row) * stride + 3 * x];
            p[0] = p[1] = p[2] = static_cast<unsigned char>(grey(x, yTop));
        }
    }
    return b;
}

// Bit of a 1006 x 640 panel at a stored row.
int PanelBit(const unsigned char* panel, int x, int row)
{
    // Returns the raw bit, not a colour, since the palette is not consulted. The leftmost pixel is
    // the high bit: x = 10 is read from byte 1, shifted right by 5. Row 0 is the first row in the
    // file, which is the picture's bottom row when it is stored bottom-up. No range check, so the
    // panel must have the full 1006 x 640 layout.
    return (panel[62 + 128 * row + x / 8] >> (7 - x % 8)) & 1;
}

// Whether the laminate's edge mask covers a stored pixel.
bool InLaminateMask(int x, int y)
{
    // Left limits for stored rows 0 to 31. The value is the first column not covered, so 30 in row
    // 2 covers columns 0 to 29, and 0 covers nothing.
    static const int topLeft[32] = { 1005, 1005, 30, 27, 25, 22, 19, 17, 16, 15, 14, 12, 11, 10, 9, 9,
                                     8, 7, 6, 5, 5, 5, 4, 3, 3, 2, 2, 1, 1, 1, 0, 0 };
    // Left limits for stored rows 608 to 639. Here the value itself is covered, so 30 in row 637
    // covers columns 0 to 30, and 0 still covers one pixel. The two left tables are therefore not
    // mirror images and can't be merged.
    static const int bottomLeft[32] = { 0, 0, 1, 1, 1, 2, 2, 3, 3, 4, 5, 5, 6, 7, 8, 9,
                                        9, 10, 11, 12, 14, 15, 16, 17, 19, 21, 22, 25, 27, 30, 1005, 1005 };
    // Right limits for stored rows 0 to 26, first covered column onwards. A 0 covers the whole
    // row, as in the first two rows.
    static const int topRight[27] = { 0, 0, 975, 978, 980, 983, 984, 986, 988, 989, 990, 991, 993, 994,
                                      995, 996, 996, 997, 998, 999, 1000, 1000, 1001, 1002, 1003, 1004, 1005 };
    static const int bottomRight[27] = { 1005, 1004, 1003, 1002, 1001, 1000, 1000, 999, 998, 997, 996, 996,
                                         995, 994, 993, 991, 990, 989, 988, 986, 984, 983, 980, 978, 975, 0, 0 };
    // The right strip, columns 1002 to 1005, is covered in every row. It also completes rows 0 and
    // 1 where the left table stops at column 1004.
    if (x >= 1002)
        return true;
    if (y < 32 && x < topLeft[y])
        return true;
    if (y >= 608 && x <= bottomLeft[y - 608])
        return true;
    if (y < 27 && x >= topRight[y])
        return true;
    if (y >= 613 && x >= bottomRight[y - 613])
        return true;
    return false;
}

// One record of the job stream. The body is a copy, so records stay valid after the stream or the
// printer buffer's panels are released.
struct Record {
    std::string tag;
    unsigned number;
    Bytes body;
};

// Splits a job stream into its records. Each has a 16-byte header, of which the tag (bytes 4 to
// 7), the number (10 and 11) and the body length (12 to 15) are read, the numbers least
// significant byte first. Bad framing is reported as a test failure, and the records read so far
// are still returned.
std::vector<Record> Parse(const unsigned char* s, int size)
{
    std::vector<Record> out;
    int pos = 0;
    while (pos + 16 <= size) {
        Record r;
        r.tag.assign(reinterpret_cast<const char*>(s + pos + 4), 4);
        r.number = s[pos + 10] | (s[pos + 11] << 8);
        const uint32_t len = s[pos + 12] | (s[pos + 13] << 8) | (s[pos + 14] << 16) |
                             (static_cast<uint32_t>(s[pos + 15]) << 24);
        pos += 16;
        // Compared in 64 bits, because a corrupt length near 4 GB would overflow an int sum and
        // slip past the check.
        if (pos + static_cast<int64_t>(len) > size) {
            ADD_FAILURE() << "record overruns the stream";
            break;
        }
        r.body.assign(s + pos, s + pos + len);
        pos += static_cast<int>(len);
        out.push_back(r);
    }
    // Catches trailing bytes too few to form another header, which the loop leaves unread.
    EXPECT_EQ(pos, size);
    return out;
}

// Gives each test its own images folder, a printer buffer and a bitmap helper. Tests write image
// files, fill in a card setup and run Compose, then compare the returned records with the source
// pictures and with the panels the composer left in buf_.
class PanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(cache_.Path().empty());
        dir_ = cache_.Path();
        ASSERT_EQ(mkdir((dir_ + "/images").c_str(), 0700), 0);
        oldDriver_ = DvPaths::DriverDir();
        // The driver folder is passed with its trailing slash, since file names are formed by
        // appending "images/..." directly to it.
        DvPaths::SetDriverDir(dir_ + "/");
        DvComposeJob::SetUuidSource([] { return std::string("fixed"); });
        // Clears all image pointers, so that unused slots are null and TearDown can apply delete[]
        // to the whole list.
        std::memset(&buf_, 0, sizeof buf_);
        // A colour panel: the composer copies it, it need not be a picture.
        buf_.FrontBmp = new unsigned char[100];
        std::memset(buf_.FrontBmp, 0xC1, 100);
        buf_.FrontBmpBufSize = 100;
    }

    void TearDown() override
    {
        // The panels the composer builds stay in buf_ after a job, and the fixture frees them here
        // together with the colour images. They are arrays, hence delete[]. A slot missing from
        // this list would leak in any test that fills it.
        unsigned char** slots[] = { &buf_.FrontBmp, &buf_.BackBmp, &buf_.FrontK, &buf_.BackK,
                                    &buf_.FrontOV, &buf_.BackOV, &buf_.FrontP, &buf_.BackP,
                                    &buf_.FrontSr, &buf_.BackSr, &buf_.FrontOV2, &buf_.BackOV2,
                                    &buf_.FrontL1, &buf_.FrontL2, &buf_.BackL1, &buf_.BackL2 };
        for (unsigned char** s : slots)
            delete[] *s;
        // The UUID source and the driver folder are shared by the whole process, so both are put
        // back before the next test runs.
        DvComposeJob::SetUuidSource(nullptr);
        DvPaths::SetDriverDir(oldDriver_);
    }

    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // job reads it. Writing a name again replaces the earlier content, which the loops over cases
    // rely on.
    void WriteImage(const std::string& name, const Bytes& b)
    {
        std::ofstream(dir_ + "/images/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }

    // Adds a back colour image whose length and fill differ from the front one, so a mix-up of
    // sides would show in the record bodies.
    void AddBack()
    {
        buf_.BackBmp = new unsigned char[80];
        std::memset(buf_.BackBmp, 0xB2, 80);
        buf_.BackBmpBufSize = 80;
    }

    // The smallest setup used here: a front colour ribbon and everything else zero. A special
    // panel needs both its RibbonInfo flag and its type set by the test.
    static __CardSetup Card()
    {
        __CardSetup s;
        std::memset(&s, 0, sizeof s);
        s.RibbonInfo.FrontRibbon = 1;
        s.RibbonInfo.IsFrontColorRibbon = 1;
        return s;
    }

    // Composes a card; the records after "BGJB" up to "ENJB", and the
    // graphic numbers of the document in order.
    std::vector<Record> Compose(const __CardSetup& s, std::vector<int>* graphics = nullptr,
                                std::string* xmlOut = nullptr)
    {
        DvComposeJob job(s, &util_);
        int size = 0;
        unsigned char* stream = job.ComposeJob(&buf_, size);
        EXPECT_NE(stream, nullptr);
        std::vector<Record> all = Parse(stream, size);
        delete[] stream;
        EXPECT_GE(all.size(), 2u);
        // ASSERT macros can't be used in a function that returns a value, so this check is
        // repeated by hand. Without it the iterator range below, which drops the first and last
        // record, would be invalid.
        if (all.size() < 2)
            return {};
        const std::string xml(all.front().body.begin(), all.front().body.end());
        if (xmlOut)
            *xmlOut = xml;
        TiXmlDocument doc;
        doc.Parse(xml.c_str());
        std::vector<int> numbers;
        // Visits an element before its children, so the numbers are collected in document order.
        // That order is what the pairing checks below compare with the record order.
        std::function<void(TiXmlElement*)> walk = [&](TiXmlElement* e) {
            for (TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
                if (std::strcmp(c->Value(), "graphic") == 0)
                    numbers.push_back(std::atoi(c->GetText()));
                walk(c);
            }
        };
        if (doc.RootElement())
            walk(doc.RootElement());
        std::vector<Record> bitmaps(all.begin() + 1, all.end() - 1);
        // Pairing: graphic n has record n.
        EXPECT_EQ(numbers.size(), bitmaps.size()) << xml;
        for (size_t i = 0; i < numbers.size(); ++i)
            EXPECT_EQ(numbers[i], static_cast<int>(i) + 1);
        for (size_t i = 0; i < bitmaps.size(); ++i)
            EXPECT_EQ(bitmaps[i].number, i + 1);
        if (graphics)
            *graphics = numbers;
        return bitmaps;
    }

    // Copies a panel for comparison. A null slot gives an empty vector, so a panel that was never
    // built fails the comparison instead of being read.
    static Bytes Slot(const unsigned char* p, int32_t n) { return p ? Bytes(p, p + n) : Bytes(); }

    dvtest::ScratchCacheDir cache_{ "panels" };
    std::string dir_;
    std::string oldDriver_;
    __PrinterBuffer buf_;
    DvBitmaputil util_;
};

// A 1-bit panel with a pattern that shows turns and inversions.
Bytes PatternPanel()
{
    // Half a turn moves the solid block to the opposite corner. It also shifts the diagonals: x +
    // y becomes 1644 - (x + y), and 1644 % 7 is 6, so lines where the sum leaves 0 land where it
    // leaves 6.
    return Mono(1006, 640, [](int x, int y) { return (x < 300 && y < 100) || (x + y) % 7 == 0; });
}

// Shape files ------------------------------------------------------------------

TEST_F(PanelTest, ShapeFileNames)
{
    // Type 1 has one file for both directions, while the others get "_180" when turned. A type
    // without a shape name still yields a name made of the suffix alone. The images folder is
    // empty here, so names must be formed without looking for the file.
    struct Case { int type, rotate; const char* name; } cases[] = {
        { 1, 0, "Dv_Full.bmp" }, { 1, 1, "Dv_Full.bmp" },
        { 3, 0, "Dv_Smartcard_4428.bmp" }, { 3, 1, "Dv_Smartcard_4428_180.bmp" },
        { 4, 0, "Dv_Magstripe.bmp" }, { 4, 1, "Dv_Magstripe_180.bmp" },
        { 2, 0, ".bmp" }, { 0, 1, "_180.bmp" },
    };
    DvComposeJob job(Card(), &util_);
    for (const Case& c : cases)
        EXPECT_EQ(job.GetOvBitmapFileName(c.type, c.rotate), dir_ + "/images/" + c.name)
            << c.type << "," << c.rotate;

    // A folder that leaves no room for the name: no file at all.
    DvPaths::SetDriverDir("/" + std::string(250, 'x') + "/");
    // The folder alone is 252 characters and the full name would be 284. The job was created
    // before the folder changed, so this also shows that the folder is looked up when the name is
    // requested.
    EXPECT_EQ(job.GetOvBitmapFileName(3, 1), "");
}

TEST_F(PanelTest, DefaultShapeFolderIsTheDriversImagesFolder)
{
    DvPaths::SetDriverDir("/Library/Printers/HalvoDorvelPrinterDriver/");
    DvComposeJob job(Card(), &util_);
    EXPECT_EQ(job.GetOvBitmapFileName(4, 1),
              "/Library/Printers/HalvoDorvelPrinterDriver/images/Dv_Magstripe_180.bmp");
}

TEST_F(PanelTest, ShapeOverlaysInCardJob)
{
    struct Case {
        int type, rotate;
        const char* file;   // written to the images folder (null: none)
        bool inJob;
    } cases[] = {
        { 3, 1, "Dv_Smartcard_4428_180.bmp", true },
        { 3, 0, "Dv_Smartcard_4428.bmp", true },
        { 1, 1, "Dv_Full.bmp", true },
        { 4, 0, "Dv_Magstripe.bmp", true },
        { 4, 1, "Dv_Magstripe.bmp", false },   // the turned form is missing
        { 3, 0, nullptr, false },
    };
    // The pattern changes when turned or inverted. A body equal to the file therefore shows that
    // for shape types ovRotate only selects another file and leaves the pixels as they are.
    const Bytes shape = PatternPanel();
    for (const Case& c : cases) {
        (void)std::system(("rm -f '" + dir_ + "/images/'*").c_str());
        if (c.file)
            WriteImage(c.file, shape);
        __CardSetup s = Card();
        s.RibbonInfo.IsFrontOv = 1;
        s.FrontOverlay.ovType = c.type;
        s.FrontOverlay.ovRotate = c.rotate;
        std::string xml;
        auto records = Compose(s, nullptr, &xml);
        if (c.inJob) {
            ASSERT_EQ(records.size(), 2u) << c.type << c.rotate;
            EXPECT_EQ(records[1].body, shape);  // sent as stored
            EXPECT_EQ(Slot(buf_.FrontOV, buf_.FrontOVBufSize), shape);
        } else {
            // Only the colour image remains. For the turned magstripe this means that the unturned
            // file is not used as a substitute.
            EXPECT_EQ(records.size(), 1u) << c.type << c.rotate;
            EXPECT_EQ(xml.find("\"overlay\""), std::string::npos);
        }
    }
}

TEST_F(PanelTest, ShapeThatIsNotAPanelIsLeftOut)
{
    // A well-formed 1-bit picture of the wrong size. Shape files must already have panel size,
    // unlike the type 2 bitmaps below, which are cropped or padded to fit.
    WriteImage("Dv_Full.bmp", Mono(500, 300, [](int, int) { return 1; }));
    __CardSetup s = Card();
    s.RibbonInfo.IsFrontOv = 1;
    s.FrontOverlay.ovType = 1;
    EXPECT_EQ(Compose(s).size(), 1u);
}

// Bitmap panels ------------------------------------------------------------------

TEST_F(PanelTest, LargeColourOverlayKeepsItsTopLeft)
{
    // White where the panel reaches, black in the 18 columns and 8 rows beyond.
    WriteImage("big.bmp", Colour(1024, 648, [](int x, int y) { return x < 1006 && y < 640 ? 255 : 0; }));
    __CardSetup s = Card();
    s.RibbonInfo.IsFrontOv = 1;
    s.FrontOverlay.ovType = 2;
    // Only the last part of the path counts: the picture is read from the images folder, where it
    // was written above.
    std::strcpy(s.FrontOverlay.ovBmpFileName, "/Users/someone/Pictures/big.bmp");
    auto records = Compose(s);
    ASSERT_EQ(records.size(), 2u);
    const Bytes& ov = records[1].body;
    // Must stop the test on failure, because PanelBit reads without checking the panel's length.
    ASSERT_EQ(ov.size(), static_cast<size_t>(PANEL_IMAGE_SIZE));
    EXPECT_EQ(Slot(buf_.FrontOV, buf_.FrontOVBufSize), ov);
    // Any shift brings black pixels in. Taking the first 640 stored rows of this bottom-up file,
    // for example, would keep the eight black rows at the picture's bottom and lose eight white
    // ones at its top.
    int black = 0;
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 1006; ++x)
            black += PanelBit(ov.data(), x, y) == 0;
    EXPECT_EQ(black, 0);
}

TEST_F(PanelTest, MonoOverlayOfPanelSizeIsCopiedAndInverted)
{
    const Bytes src = PatternPanel();
    WriteImage("mono.bmp", src);
    for (int invert : { 0, 1 }) {
        __CardSetup s = Card();
        s.RibbonInfo.IsFrontOv = 1;
        s.FrontOverlay.ovType = 2;
        s.FrontOverlay.ovInvert = invert;
        std::strcpy(s.FrontOverlay.ovBmpFileName, "mono.bmp");
        auto records = Compose(s);
        ASSERT_EQ(records.size(), 2u);
        int wrong = 0;
        // Both sides are read by stored row, so the panel must keep the file's bottom-up order as
        // well as its bits. The XOR expects each bit unchanged for invert 0 and flipped for invert
        // 1.
        for (int y = 0; y < 640; ++y)
            for (int x = 0; x < 1006; ++x)
                wrong += PanelBit(records[1].body.data(), x, y) != (PanelBit(src.data(), x, y) ^ invert);
        EXPECT_EQ(wrong, 0) << "invert " << invert;
    }
}

TEST_F(PanelTest, LaminateEdgesAndCornersArePainted)
{
    // All three pictures should end as 0 bits with the mask in 1 bits. The inverted one fixes the
    // order of steps: if the mask were painted before inverting, it would be flipped to 0 and
    // vanish. The small one shows that the area around a 1-bit picture is also 0, whereas a small
    // 24-bit picture is padded white.
    struct Case {
        const char* what;
        Bytes file;
        int invert;
    } cases[] = {
        { "black picture", Mono(1006, 640, [](int, int) { return 0; }), 0 },
        { "white picture inverted", Mono(1006, 640, [](int, int) { return 1; }), 1 },
        { "small black picture", Mono(333, 201, [](int, int) { return 0; }), 0 },
    };
    for (const Case& c : cases) {
        WriteImage("lam.bmp", c.file);
        __CardSetup s = Card();
        s.RibbonInfo.IsFrontL1 = 1;
        s.FrontLaminate1.lType = 2;
        s.FrontLaminate1.lInvert = c.invert;
        std::strcpy(s.FrontLaminate1.lBmpFileName, "lam.bmp");
        auto records = Compose(s);
        ASSERT_EQ(records.size(), 2u) << c.what;
        int wrong = 0;
        for (int y = 0; y < 640; ++y)
            for (int x = 0; x < 1006; ++x)
                wrong += PanelBit(records[1].body.data(), x, y) != (InLaminateMask(x, y) ? 1 : 0);
        EXPECT_EQ(wrong, 0) << c.what;
    }
}

TEST_F(PanelTest, TurnedLaminateCarriesItsMaskAlong)
{
    WriteImage("lam.bmp", Mono(1006, 640, [](int, int) { return 0; }));
    __CardSetup s = Card();
    s.RibbonInfo.IsFrontL1 = 1;
    s.FrontLaminate1.lType = 2;
    s.FrontLaminate1.lRotate = 1;
    std::strcpy(s.FrontLaminate1.lBmpFileName, "lam.bmp");
    auto records = Compose(s);
    ASSERT_EQ(records.size(), 2u);
    int wrong = 0;
    // The mask is painted before the turn, so the pixel at (x, y) comes from (1005 - x, 639 - y).
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 1006; ++x)
            wrong += PanelBit(records[1].body.data(), x, y) != (InLaminateMask(1005 - x, 639 - y) ? 1 : 0);
    EXPECT_EQ(wrong, 0);
    // The strip from columns 1002 to 1005 now lies in columns 0 to 3. Painting after the turn
    // would leave most of column 0 unset.
    for (int y = 0; y < 640; ++y)
        EXPECT_EQ(PanelBit(records[1].body.data(), 0, y), 1);
}

TEST_F(PanelTest, SmallColourLaminateIsPaddedWhite)
{
    WriteImage("small.bmp", Colour(800, 500, [](int, int) { return 0; }));
    __CardSetup s = Card();
    s.RibbonInfo.IsFrontL1 = 1;
    s.FrontLaminate1.lType = 2;
    std::strcpy(s.FrontLaminate1.lBmpFileName, "small.bmp");
    auto records = Compose(s);
    ASSERT_EQ(records.size(), 2u);
    const unsigned char* p = records[1].body.data();
    int dark = 0, padBlack = 0, inside = 0;
    for (int y = 0; y < 640; ++y) {
        for (int x = 0; x < 1006; ++x) {
            // The picture fills the last 500 stored rows, which start at 640 - 500 = 140.
            const bool picture = x < 800 && y >= 140;  // top 500 rows, stored bottom-up
            // Picture pixels under the mask are counted in neither group, because they are set to
            // 1 although the picture is black there. The padding needs no such exception: mask and
            // white padding are both 1.
            if (picture && !InLaminateMask(x, y)) {
                ++inside;
                dark += PanelBit(p, x, y) == 0;
            } else if (!picture) {
                padBlack += PanelBit(p, x, y) == 0;
            }
        }
    }
    EXPECT_EQ(padBlack, 0);
    // The black area is not compared exactly; more than 80 percent of its unmasked pixels must be
    // 0. The padding above has no such tolerance.
    EXPECT_GT(dark, inside * 8 / 10);
}

TEST_F(PanelTest, BothLaminateBitmapsPairWithTheirGraphics)
{
    WriteImage("l1.bmp", Mono(1006, 640, [](int, int) { return 0; }));
    // Striped, unlike the first laminate. With equal pictures the order checks below would pass
    // even if the two bitmaps were swapped.
    WriteImage("l2.bmp", Mono(1006, 640, [](int x, int) { return x % 2; }));
    __CardSetup s = Card();
    s.RibbonInfo.IsFrontL1 = 1;
    s.RibbonInfo.IsFrontL2 = 1;
    s.FrontLaminate1.lType = 2;
    s.FrontLaminate2.lType = 2;
    std::strcpy(s.FrontLaminate1.lBmpFileName, "l1.bmp");
    std::strcpy(s.FrontLaminate2.lBmpFileName, "l2.bmp");
    auto records = Compose(s);
    ASSERT_EQ(records.size(), 3u);
    // The second laminate comes first in the document, so its bitmap is record 2.
    EXPECT_EQ(records[1].body, Slot(buf_.FrontL2, buf_.FrontL2BufSize));
    EXPECT_EQ(records[2].body, Slot(buf_.FrontL1, buf_.FrontL1BufSize));
    EXPECT_NE(records[1].body, records[2].body);
}

TEST_F(PanelTest, UnusableFilesAreLeftOutAndOthersKeepTheirBitmaps)
{
    // The headers stay intact and still promise 640 rows, but only 40991 of 81982 bytes are left.
    Bytes truncated = PatternPanel();
    truncated.resize(truncated.size() / 2);
    Bytes tall = PatternPanel();
    // 20000 rows of 128 bytes would need 2560000 bytes of pixels, while the file holds 81920.
    Put32(tall, 22, 20000);
    // Consistent in itself, with a 256-entry palette (54 + 1024 = 1078) and rows padded to 1008
    // bytes. It is left out for its depth, not for damage.
    Bytes eightBit = Headers(1006, 640, 8, 1078, 1008 * 640);
    eightBit.resize(1078 + 1008 * 640, 0);
    Bytes noWidth = PatternPanel();
    Put32(noWidth, 18, 0);
    Bytes offset = PatternPanel();
    // The header points to byte 200 although the pixels still start at 62.
    Put32(offset, 10, 200);
    Bytes headerOnly(30, 'B');
    struct Case { const char* what; Bytes file; } cases[] = {
        { "truncated", truncated }, { "lying height", tall }, { "8-bit", eightBit },
        { "zero width", noWidth }, { "moved pixels", offset }, { "shorter than headers", headerOnly },
    };
    WriteImage("good.bmp", Mono(1006, 640, [](int, int) { return 0; }));
    for (const Case& c : cases) {
        WriteImage("bad.bmp", c.file);
        __CardSetup s = Card();
        s.RibbonInfo.IsFrontOv = 1;
        s.FrontOverlay.ovType = 2;
        std::strcpy(s.FrontOverlay.ovBmpFileName, "bad.bmp");
        s.RibbonInfo.IsFrontL1 = 1;
        s.FrontLaminate1.lType = 2;
        std::strcpy(s.FrontLaminate1.lBmpFileName, "good.bmp");
        std::string xml;
        auto records = Compose(s, nullptr, &xml);
        // The colour image and the good laminate. Compose also checks the numbering, so a rejected
        // overlay must not use up a graphic number and push the laminate out of step.
        ASSERT_EQ(records.size(), 2u) << c.what;
        EXPECT_EQ(records[1].body, Slot(buf_.FrontL1, buf_.FrontL1BufSize)) << c.what;
        // Equal first and last positions mean the text occurs no more than once.
        EXPECT_EQ(xml.find("fill=\"0\" overprint=\"no\" preheat=\"0\">"), xml.rfind("fill=\"0\" overprint=\"no\" preheat=\"0\">"))
            << c.what << ": only the laminate's print element has a graphic";
    }
}

TEST_F(PanelTest, FrontAndBackOverlaysFromOneFileAreBuiltApart)
{
    WriteImage("ov.bmp", PatternPanel());
    AddBack();
    __CardSetup s = Card();
    s.DualSidePrinting = 1;
    s.RibbonInfo.BackRibbon = 1;
    s.RibbonInfo.IsBackColorRibbon = 1;
    s.RibbonInfo.IsFrontOv = 1;
    s.RibbonInfo.IsBackOv = 1;
    s.FrontOverlay.ovType = 2;
    s.BackOverlay.ovType = 2;
    s.BackOverlay.ovRotate = 1;
    std::strcpy(s.FrontOverlay.ovBmpFileName, "ov.bmp");
    std::strcpy(s.BackOverlay.ovBmpFileName, "ov.bmp");
    auto records = Compose(s);
    // Front colour, front overlay, back colour, back overlay.
    ASSERT_EQ(records.size(), 4u);
    ASSERT_NE(buf_.FrontOV, nullptr);
    ASSERT_NE(buf_.BackOV, nullptr);
    // Each side needs its own allocation: TearDown releases both slots, and turning a shared panel
    // for the back would turn the front too.
    EXPECT_NE(buf_.FrontOV, buf_.BackOV);
    EXPECT_EQ(records[1].body, Slot(buf_.FrontOV, buf_.FrontOVBufSize));
    EXPECT_EQ(records[3].body, Slot(buf_.BackOV, buf_.BackOVBufSize));
    // The back one is turned: its first stored pixel is the front one's last.
    for (int i = 0; i < 50; ++i) {
        // Spreads 50 sample points over the panel. For i = 0 the back's (0, 0) is compared with
        // the front's (1005, 639).
        const int x = (i * 97) % 1006, y = (i * 61) % 640;
        EXPECT_EQ(PanelBit(records[3].body.data(), x, y), PanelBit(records[1].body.data(), 1005 - x, 639 - y));
    }
}

TEST_F(PanelTest, SilverAndPearlFromFiles)
{
    const Bytes src = PatternPanel();
    WriteImage("sr.bmp", src);
    __CardSetup s = Card();
    s.RibbonInfo.IsFrontSr = 1;
    s.FrontSilver.SrType = 2;
    // Silver is turned and pearl inverted, both from one file, so options applied to the wrong
    // panel would show. For i = 1 the silver pixel (89, 53) must match the source at (916, 586).
    s.FrontSilver.SrRotate = 1;
    std::strcpy(s.FrontSilver.SrBmpFileName, "sr.bmp");
    s.RibbonInfo.IsFrontP = 1;
    s.FrontPearl.PType = 2;
    s.FrontPearl.PInvert = 1;
    std::strcpy(s.FrontPearl.PBmpFileName, "sr.bmp");
    auto records = Compose(s);
    ASSERT_EQ(records.size(), 3u);  // silver, colour, pearlescent
    EXPECT_EQ(records[0].body, Slot(buf_.FrontSr, buf_.FrontSrBufSize));
    EXPECT_EQ(records[1].body, Slot(buf_.FrontBmp, buf_.FrontBmpBufSize));
    EXPECT_EQ(records[2].body, Slot(buf_.FrontP, buf_.FrontPBufSize));
    for (int i = 0; i < 50; ++i) {
        const int x = (i * 89) % 1006, y = (i * 53) % 640;
        EXPECT_EQ(PanelBit(records[0].body.data(), x, y), PanelBit(src.data(), 1005 - x, 639 - y));
        EXPECT_EQ(PanelBit(records[2].body.data(), x, y), PanelBit(src.data(), x, y) ^ 1);
    }
}

TEST_F(PanelTest, SecondCopyReplacesTheBuiltPanels)
{
    WriteImage("ov.bmp", PatternPanel());
    __CardSetup s = Card();
    s.RibbonInfo.IsFrontOv = 1;
    s.FrontOverlay.ovType = 2;
    std::strcpy(s.FrontOverlay.ovBmpFileName, "ov.bmp");
    auto first = Compose(s);
    auto second = Compose(s);  // the first copy's overlay is released (sanitizer)
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    // The records hold copies, so the first copy's overlay can still be compared after its panel
    // was replaced in buf_.
    EXPECT_EQ(first[1].body, second[1].body);
}

// Small operations ------------------------------------------------------------------

TEST_F(PanelTest, SetPixelTakesTheNonBlackColour)
{
    // The bit written depends on the palette: 1 when black is entry 0, 0 when white is. Columns 7
    // and 8 lie on either side of a byte boundary. Column 1006 falls in the unused bits of a row's
    // byte 125, so a missing range check would alter the buffer there, and row 640 lies past its
    // end.
    struct Case { bool whiteFirst; int x, y; int startBit; int expected; } cases[] = {
        { false, 0, 0, 0, 1 },
        { false, 1005, 639, 0, 1 },
        { true, 7, 3, 1, 0 },
        { true, 8, 3, 0, 0 },
        { false, 1006, 0, 0, 0 },   // outside: untouched
        { false, 3, 640, 0, 0 },
        { false, -1, 5, 0, 0 },
    };
    DvComposeJob job(Card(), &util_);
    for (const Case& c : cases) {
        Bytes p = Mono(1006, 640, [&](int, int) { return c.startBit; }, c.whiteFirst);
        const Bytes before = p;
        job.SetPixel(p.data(), c.x, c.y);
        if (c.x >= 0 && c.x < 1006 && c.y >= 0 && c.y < 640) {
            EXPECT_EQ(PanelBit(p.data(), c.x, c.y), c.expected) << c.x << "," << c.y;
            Bytes q = p;
            // Puts the one affected byte back, so that the comparison covers the headers, the
            // palette and all other pixels.
            q[62 + 128 * c.y + c.x / 8] = before[62 + 128 * c.y + c.x / 8];
            EXPECT_EQ(q, before) << "only one byte changes";
        } else {
            EXPECT_EQ(p, before) << c.x << "," << c.y;
        }
    }
}

TEST_F(PanelTest, ResizeKeepsTheTopLeftCorner)
{
    DvComposeJob job(Card(), &util_);
    for (bool topDown : { false, true }) {
        // Gives each of the six pixels its own grey: 10, 20, 30 in the top row and 110, 120, 130
        // below.
        Bytes src = Colour(3, 2, [](int x, int y) { return 10 + 10 * x + 100 * y; }, topDown);
        int size = static_cast<int>(src.size());
        // size carries the input length in and the output length out. The result is a new array
        // that the caller must release with delete[].
        unsigned char* out = job.ResizeBitmap(src.data(), size);
        ASSERT_NE(out, nullptr);
        // 54 header bytes plus 640 rows of 3020 bytes.
        ASSERT_EQ(size, 1932854);
        int32_t h;
        std::memcpy(&h, out + 22, 4);
        // The sign of the height is kept, so a top-down picture stays top-down and its top-left
        // corner is found at the first stored row.
        EXPECT_EQ(h, topDown ? -640 : 640);
        auto grey = [&](int x, int yTop) {
            const int row = topDown ? yTop : 639 - yTop;
            return out[54 + row * 3020 + 3 * x];
        };
        EXPECT_EQ(grey(0, 0), 10);
        EXPECT_EQ(grey(2, 0), 30);
        EXPECT_EQ(grey(1, 1), 120);
        // The first pixel to the right of the picture and, next, the first one below it: both must
        // be white padding.
        EXPECT_EQ(grey(3, 0), 255);
        EXPECT_EQ(grey(0, 2), 255);
        delete[] out;
    }
    // A header that claims more rows than the image holds.
    Bytes lying = Colour(3, 2, [](int, int) { return 0; });
    // 100 rows of 12 bytes would need 1200 bytes, but only 24 are there. Failure is signalled by
    // both a null result and a size of 0.
    Put32(lying, 22, 100);
    int size = static_cast<int>(lying.size());
    EXPECT_EQ(job.ResizeBitmap(lying.data(), size), nullptr);
    EXPECT_EQ(size, 0);
}

TEST_F(PanelTest, SplitFilename)
{
    DvComposeJob job(Card(), &util_);
    // Both slash styles count as separators. A name without one is returned whole, and one that
    // ends in a separator gives an empty name.
    struct Case { const char* in; const char* out; } cases[] = {
        { "/a/b/c.bmp", "c.bmp" }, { "C:\\pics\\d.bmp", "d.bmp" }, { "plain.bmp", "plain.bmp" }, { "dir/", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(job.SplitFilename(c.in), c.out);
}

} // namespace
