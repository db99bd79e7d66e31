/*
 * Feeds small synthetic raster pages through DvBitmaputil and compares the resulting BMP images
 * with expected bytes or pixels. Tests built on the Converter fixture first choose the kind of
 * side and the settings, then convert a page and inspect the shared buffer slots, the log and the
 * dump folder. A conversion also leaves its size and settings in the utility object, and the
 * optimisation tests need that before they call the Apply methods directly. The layout, rotation
 * and dump tests pass raw rows instead. Throughout, rows are padded to four bytes, and a black
 * pixel in a one-bit image is a clear bit.
 */
#include "RasterTestUtil.h"
#include "ImageManip.h"

#include <gtest/gtest.h>

#include <ostream>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using dvtest::RasterPage;
using dvtest::SolidPage;
using rastertest::Bmp;
using rastertest::Converter;
using rastertest::U16;
using rastertest::U32;

// Colours that the colour optimisation at brightness 0 and contrast 0 leaves
// as they are (its contrast and saturation steps move many others by a step).
const unsigned char kStable[10][3] = {
    {64, 128, 200}, {128, 64, 200}, {200, 64, 128}, {200, 128, 64}, {64, 200, 128},
    {128, 200, 64}, {0, 0, 200},    {200, 0, 0},    {0, 128, 0},    {64, 64, 128},
};

// Neighbouring pixels differ along both axes.
const unsigned char* PatternAt(unsigned x, unsigned y)
{
    // A step right moves 3 entries on and a step down moves 5, modulo 10, and the ten colours are
    // distinct. Pixel (2, 1) gives 6 + 5 = 11, so entry 1, which is {128, 64, 200}.
    return kStable[(x * 3 + y * 5) % 10];
}

// Builds a page whose pixels can be told apart from their neighbours, so that a shifted column or
// swapped channel shows up. The colours come from kStable because a colour side passes through the
// optimisation even at neutral settings.
RasterPage PatternPage(unsigned w, unsigned h)
{
    RasterPage page = SolidPage(w, h, 0, 0, 0);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            std::memcpy(page.At(x, y), PatternAt(x, y), 3);
    return page;
}

// ---------------------------------------------------------------- BMP layout

struct LayoutCase {
    // The stride and offset are written out as numbers rather than computed, so the test does not
    // repeat the arithmetic it checks. For depth 8 and width 1006 the stride rounds up to 1008,
    // and the offset is 14 + 40 header bytes plus 256 palette entries of 4 bytes, 1078.
    int depth;
    int width;
    int height;
    int stride;
    int offset;
};

// GoogleTest finds PrintTo by argument lookup and uses it to describe a parameter; without it the
// raw bytes of the struct would be printed. The same holds for the other PrintTo functions below.
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.depth;
}

class BmpLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(BmpLayout, HeadersPaletteAndFillBytes)
{
    const LayoutCase c = GetParam();
    // Rows of 0xAB, fill bytes included: the image copies rows as they come.
    std::vector<unsigned char> rows(static_cast<size_t>(c.stride) * c.height, 0xAB);
    // The size goes in and out: the call receives the number of row bytes supplied and replaces it
    // with the size of the whole image, headers and palette included.
    int size = static_cast<int>(rows.size());
    DvBitmaputil util;
    // The returned array belongs to the caller, hence the delete[] after each use.
    unsigned char* bmp = util.GetBitmapImageBuffer(rows.data(), &size, c.width, c.height, c.depth);
    ASSERT_NE(bmp, nullptr);
    const int imageSize = c.stride * c.height;
    EXPECT_EQ(size, c.offset + imageSize);

    // The 14-byte file header comes first and the 40-byte info header follows at offset 14.
    // Multi-byte fields are read through U16 and U32 because several of them, such as the file
    // size at offset 2, are not aligned.
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(U32(bmp + 2), static_cast<uint32_t>(c.offset + imageSize));
    EXPECT_EQ(U32(bmp + 6), 0u);
    EXPECT_EQ(U32(bmp + 10), static_cast<uint32_t>(c.offset));
    EXPECT_EQ(U32(bmp + 14), 40u);
    EXPECT_EQ(U32(bmp + 18), static_cast<uint32_t>(c.width));
    // The height is stored as a positive number, which in the BMP format means that the bottom row
    // comes first.
    EXPECT_EQ(U32(bmp + 22), static_cast<uint32_t>(c.height));
    EXPECT_EQ(U16(bmp + 26), 1u);
    EXPECT_EQ(U16(bmp + 28), static_cast<unsigned>(c.depth));
    EXPECT_EQ(U32(bmp + 30), 0u);
    EXPECT_EQ(U32(bmp + 34), static_cast<uint32_t>(imageSize));
    // Offsets 38 and 42 hold the resolution in pixels per metre; 300 dots per inch is 300 /
    // 0.0254, which rounds to 11811.
    EXPECT_EQ(U32(bmp + 38), 11811u);
    EXPECT_EQ(U32(bmp + 42), 11811u);
    // Only the one-bit image names its number of colours. In an 8-bit BMP a count of 0 stands for
    // the full 256 entries, and a 24-bit image has no palette.
    const uint32_t colours = c.depth == 1 ? 2 : 0;
    EXPECT_EQ(U32(bmp + 46), colours);
    EXPECT_EQ(U32(bmp + 50), colours);

    if (c.depth == 8) {
        for (int i = 0; i < 256; ++i) {
            // Palette entries start right after the two headers, 14 + 40 = 54, and take four bytes
            // each: blue, green, red and a zero. Equal values make entry i the grey i, so a pixel
            // byte is its own brightness.
            const unsigned char* e = bmp + 54 + 4 * i;
            ASSERT_TRUE(e[0] == i && e[1] == i && e[2] == i && e[3] == 0) << "grey entry " << i;
        }
    } else if (c.depth == 1) {
        const unsigned char bw[8] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
        EXPECT_EQ(0, std::memcmp(bmp + 54, bw, 8));
    }
    EXPECT_EQ(0, std::memcmp(bmp + c.offset, rows.data(), rows.size()));
    delete[] bmp;

    // Fewer rows than the image holds: the rest, fill bytes included, is 0.
    int half = imageSize / 2;
    // The same variable must again carry the supplied count on entry. For the 5 x 3 colour case
    // that is 24 of 48 bytes, so the data stops in the middle of the second row and the rest must
    // still be defined.
    bmp = util.GetBitmapImageBuffer(rows.data(), &half, c.width, c.height, c.depth);
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(half, c.offset + imageSize);
    // Checks the last supplied byte, so that zeroing which starts one byte too early is noticed as
    // well as zeroing which starts too late.
    EXPECT_EQ(bmp[c.offset + imageSize / 2 - 1], 0xAB);
    for (int i = imageSize / 2; i < imageSize; ++i)
        ASSERT_EQ(bmp[c.offset + i], 0) << "byte " << i;
    delete[] bmp;
}

INSTANTIATE_TEST_SUITE_P(Depths, BmpLayout,
                         ::testing::Values(LayoutCase{24, 1006, 640, 3020, 54},
                                           LayoutCase{8, 1006, 640, 1008, 1078},
                                           LayoutCase{1, 1006, 640, 128, 62},
                                           LayoutCase{1, 1024, 648, 128, 62},
                                           LayoutCase{24, 5, 3, 16, 54},
                                           LayoutCase{8, 5, 3, 8, 1078},
                                           LayoutCase{1, 33, 2, 8, 62},
                                           LayoutCase{1, 32, 2, 4, 62}));

TEST(BmpLayoutRefusal, UnknownDepthGivesNull)
{
    DvBitmaputil util;
    unsigned char rows[16] = {};
    int size = 16;
    EXPECT_EQ(util.GetBitmapImageBuffer(rows, &size, 2, 2, 16), nullptr);
    // On refusal the size keeps its input value, so a caller has to look at the returned pointer
    // and not at the size.
    EXPECT_EQ(size, 16);
}

// ------------------------------------------------------------- page intake

using Intake = Converter;

// Intake is an alias of Converter, which only gives the suite its own name. The page already has
// the panel size, so neither cropping nor white filling takes part.
TEST_F(Intake, PageOfTargetSizeIsOnlySwappedAndTurnedBottomUp)
{
    ColourSide(false);
    RasterPage page = PatternPage(7, 5);
    ASSERT_TRUE(Convert(page, SKD_PAGE_FRONT, 7, 5));
    ASSERT_NE(buffer.FrontBmp, nullptr);
    // Seven pixels need 21 bytes, padded to 24 per row; with five rows and 54 header bytes the
    // image has 174 bytes.
    ASSERT_EQ(buffer.FrontBmpBufSize, 54 + 24 * 5);

    const unsigned char* rows = buffer.FrontBmp + 54;
    for (int stored = 0; stored < 5; ++stored) {
        const unsigned char* row = rows + stored * 24;
        const int yTop = 4 - stored;  // bottom row first
        for (int x = 0; x < 7; ++x) {
            // The page holds red, green, blue and the bitmap holds blue, green, red, so the outer
            // two channels change places.
            const unsigned char* src = page.At(x, yTop);
            ASSERT_EQ(row[3 * x], src[2]) << x << "," << yTop;
            ASSERT_EQ(row[3 * x + 1], src[1]);
            ASSERT_EQ(row[3 * x + 2], src[0]);
        }
        // Bytes 21 to 23 pad the row and must be zero, so that equal pages give equal files.
        for (int f = 21; f < 24; ++f)
            ASSERT_EQ(row[f], 0) << "fill byte " << f << " of stored row " << stored;
    }
    EXPECT_EQ(buffer.FrontK, nullptr);
    EXPECT_EQ(buffer.FrontKBufSize, 0);
    EXPECT_EQ(util.GetWidth(), 7);
    EXPECT_EQ(util.GetHeight(), 5);
}

struct CropCase {
    const char* name;
    unsigned pageW, pageH;
    int targetW, targetH;
};

void PrintTo(const CropCase& c, std::ostream* os)
{
    *os << c.name;
}

// Converter is already a test fixture, so the parameter is mixed in through WithParamInterface.
// TestWithParam would bring in a second ::testing::Test base.
class IntakeCrop : public Converter, public ::testing::WithParamInterface<CropCase> {};

TEST_P(IntakeCrop, KeepsTopLeftAndFillsWithWhite)
{
    const CropCase c = GetParam();
    ColourSide(false);
    RasterPage page = PatternPage(c.pageW, c.pageH);
    ASSERT_TRUE(Convert(page, SKD_PAGE_FRONT, c.targetW, c.targetH));
    ASSERT_NE(buffer.FrontBmp, nullptr);
    // Adding 3 and clearing the two low bits rounds up to a multiple of four: 3 * 1006 = 3018
    // becomes 3021 and then 3020.
    const int stride = (3 * c.targetW + 3) & ~3;
    ASSERT_EQ(buffer.FrontBmpBufSize, 54 + stride * c.targetH);

    // Bmp is addressed with y counted from the top, like the page, so the comparison below needs
    // no turning of rows.
    Bmp bmp{buffer.FrontBmp, buffer.FrontBmpBufSize};
    ASSERT_EQ(bmp.Width(), c.targetW);
    ASSERT_EQ(bmp.Height(), c.targetH);
    for (int y = 0; y < c.targetH; ++y) {
        for (int x = 0; x < c.targetW; ++x) {
            const unsigned char* got = bmp.Px24(x, y);
            // Only pixels inside both the page and the target come from the page, anchored at the
            // top left. In the 1005 wide case that leaves column 1005 to be white in every row.
            if (x < static_cast<int>(c.pageW) && y < static_cast<int>(c.pageH)) {
                const unsigned char* src = page.At(x, y);
                ASSERT_TRUE(got[0] == src[2] && got[1] == src[1] && got[2] == src[0])
                    << "page pixel " << x << "," << y;
            } else {
                ASSERT_TRUE(got[0] == 255 && got[1] == 255 && got[2] == 255)
                    << "fill pixel " << x << "," << y;
            }
        }
        // Fill pixels are white but fill bytes are zero; the two must not be mixed up when a
        // narrow page is widened.
        for (int f = 3 * c.targetW; f < stride; ++f)
            ASSERT_EQ(bmp.Row(y)[f], 0) << "fill byte of row " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, IntakeCrop,
    ::testing::Values(CropCase{"WiderPageLosesRightPart", 1100, 640, 1006, 640},
                      CropCase{"ShorterPageGetsWhiteRowsAtBottom", 1006, 600, 1006, 640},
                      CropCase{"OddNarrowerPageGetsWhiteColumn", 1005, 640, 1006, 640},
                      CropCase{"LargerBothWays", 1024, 648, 1006, 640},
                      CropCase{"SmallerBothWays", 1000, 630, 1024, 648}),
    [](const ::testing::TestParamInfo<CropCase>& info) { return std::string(info.param.name); });

TEST_F(Intake, ColourPageOfCardSizeHasThePartSizes)
{
    ColourSide(false);
    ASSERT_TRUE(Convert(SolidPage(1006, 640, 10, 20, 30), SKD_PAGE_FRONT, 1006, 640));
    EXPECT_EQ(buffer.FrontBmpBufSize, 3020 * 640 + 54);
}

// ------------------------------------------------------------- page refusal

struct RefusalCase {
    const char* name;
    RasterPage page;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

// Makes a 16 x 4 page whose header can be set to an unsupported format. A bytesPerLine of 0 leaves
// the line length to RasterPage::BytesPerLine(), and the pixel data is sized from that same method
// so that header and data agree.
RasterPage Page(unsigned bitsPerColor, unsigned bitsPerPixel, cups_cspace_t space, cups_order_t order,
                unsigned bytesPerLine = 0)
{
    RasterPage p;
    p.width = 16;
    p.height = 4;
    p.bitsPerColor = bitsPerColor;
    p.bitsPerPixel = bitsPerPixel;
    p.colorSpace = space;
    p.colorOrder = order;
    p.bytesPerLine = bytesPerLine;
    p.pixels.assign(static_cast<size_t>(p.BytesPerLine()) * p.height, 0);
    return p;
}

class PageRefusal : public Converter, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(PageRefusal, IsLoggedAndStoresNothing)
{
    // A reference is enough here, since the parameter outlives the test body; the other tests copy
    // their small cases.
    const RefusalCase& c = GetParam();
    ColourSide(false, true);
    // The address of setup serves as a recognisable non-null value and is never read through. A
    // refused page must leave a slot that was already filled alone.
    buffer.FrontBmp = reinterpret_cast<unsigned char*>(&setup);  // must stay as it was
    EXPECT_FALSE(Convert(c.page, SKD_PAGE_FRONT, 16, 4));
    EXPECT_EQ(buffer.FrontBmp, reinterpret_cast<unsigned char*>(&setup));
    EXPECT_EQ(buffer.FrontBmpBufSize, 0);
    EXPECT_EQ(buffer.FrontK, nullptr);
    // The marker does not point to a heap array, so it is taken out again before anything could
    // try to release it as a bitmap.
    buffer.FrontBmp = nullptr;
    EXPECT_NE(Log().find("Page refused"), std::string::npos) << Log();
}

// Each case has a header that is valid in itself but not 8-bit chunked RGB, except the last: 16
// pixels need 48 bytes, and 45 hold only 15. The banded case passes 48 explicitly, because its 8
// bits per pixel describe one colour band and not the whole line.
INSTANTIATE_TEST_SUITE_P(
    Headers, PageRefusal,
    ::testing::Values(
        RefusalCase{"SixteenBitsPerColour", Page(16, 48, CUPS_CSPACE_RGB, CUPS_ORDER_CHUNKED)},
        RefusalCase{"BlackColourSpace", Page(8, 8, CUPS_CSPACE_K, CUPS_ORDER_CHUNKED)},
        RefusalCase{"CmykColourSpace", Page(8, 32, CUPS_CSPACE_CMYK, CUPS_ORDER_CHUNKED)},
        RefusalCase{"BandedOrder", Page(8, 8, CUPS_CSPACE_RGB, CUPS_ORDER_BANDED, 48)},
        RefusalCase{"LinesShorterThanWidth", Page(8, 24, CUPS_CSPACE_RGB, CUPS_ORDER_CHUNKED, 45)}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(Intake, StandardRgbPageIsAccepted)
{
    ColourSide(false);
    RasterPage page = SolidPage(16, 4, 1, 2, 3);
    page.colorSpace = CUPS_CSPACE_SRGB;
    EXPECT_TRUE(Convert(page, SKD_PAGE_FRONT, 16, 4));
}

TEST_F(Intake, InconsistentSizesAreRefusedBeforeAnyBuffer)
{
    // Sizes that overflow 32 bits or do not match: refused without reading.
    // (libcups itself already rejects some of these headers when reading.)
    const std::string path = cache.File("one.ras");
    // The file holds one real 4 x 2 page. Its header is read but its pixels are left in the
    // stream, so any read by a refused call would spoil the final check.
    ASSERT_TRUE(dvtest::WriteRasterFile(path, {SolidPage(4, 2, 0, 0, 0)}));
    dvtest::RasterReader reader(path);
    cups_page_header2_t header;
    ASSERT_TRUE(reader.NextPage(header));
    // The first and fourth cases match in line length but overflow 32 bits once multiplied by the
    // height. A side of 4801 is refused in either direction, although its line length is right.
    // The last two show that the length must be exactly 3 * 4 = 12: neither 16 nor 11 will do.
    struct { int w, h, bpl; } cases[] = {
        {100000, 100000, 300000},
        {4801, 2, 14403},
        {2, 4801, 6},
        {INT_MAX / 3, 8, (INT_MAX / 3) * 3},
        {-4, 2, -12},
        {0, 2, 0},
        {4, 0, 12},
        {4, 2, 16},
        {4, 2, 11},
    };
    for (const auto& c : cases) {
        // Refilled from the real header on every round, so that one case's sizes do not carry over
        // and the other fields stay acceptable.
        RasterSettingsFromHeader(settings, header);
        settings.cupsWidth = c.w;
        settings.cupsHeight = c.h;
        settings.cupsBytesPerLine = c.bpl;
        // A usable panel size is set so that the refusal can only come from the page's own
        // numbers.
        settings.TargetWidth = 1006;
        settings.TargetHeight = 640;
        EXPECT_EQ(util.ExtractPrintData(settings, reader.Stream()), nullptr) << c.w << "x" << c.h;
    }
    // The stream is untouched: the real page still reads.
    RasterSettingsFromHeader(settings, header);
    settings.TargetWidth = 4;
    settings.TargetHeight = 2;
    // On success the caller owns the returned pixels and releases them with delete[]. Getting them
    // here shows that none of the refused calls consumed any rows.
    unsigned char* pixels = util.ExtractPrintData(settings, reader.Stream());
    EXPECT_NE(pixels, nullptr);
    delete[] pixels;
}

TEST_F(Intake, MissingPanelSizeIsRefused)
{
    ColourSide(false);
    // The page itself is fine; the target of 0 x 0 is what gets it refused, and the log names that
    // reason.
    EXPECT_FALSE(Convert(SolidPage(8, 8, 0, 0, 0), SKD_PAGE_FRONT, 0, 0));
    EXPECT_EQ(buffer.FrontBmp, nullptr);
    EXPECT_NE(Log().find("no usable panel size"), std::string::npos);
}

TEST_F(Intake, HeaderFieldsBeyondIntRangeAreRefused)
{
    cups_page_header2_t header;
    std::memset(&header, 0, sizeof header);
    // The header field is unsigned and the settings field is signed: 2147483649 does not fit in an
    // int and turns up as a negative width, which the size check has to catch.
    header.cupsWidth = 0x80000001u;
    header.cupsHeight = 2;
    header.cupsBytesPerLine = 3;
    header.cupsBitsPerColor = 8;
    header.cupsBitsPerPixel = 24;
    header.cupsColorSpace = CUPS_CSPACE_RGB;
    RasterSettingsFromHeader(settings, header);
    EXPECT_LT(settings.cupsWidth, 0);
    settings.TargetWidth = 4;
    settings.TargetHeight = 2;
    // Refused before the stream is touched, so any non-null stream will do.
    EXPECT_EQ(util.ExtractPrintData(settings, reinterpret_cast<cups_raster_t*>(&header)), nullptr);
}

TEST_F(Intake, ColourSpaceAndOrderOutsideTheirEnumsAreRefused)
{
    cups_page_header2_t header;
    std::memset(&header, 0, sizeof header);
    // Sizes, line length and depth are all consistent here (4 * 3 = 12), so only the colour space
    // and order can cause the refusal.
    header.cupsWidth = 4;
    header.cupsHeight = 2;
    header.cupsBytesPerLine = 12;
    header.cupsBitsPerColor = 8;
    header.cupsBitsPerPixel = 24;
    // A stream may carry any bits here; reading them as the enum would be undefined.
    const uint32_t wild = 0xFFFFFFF0u;
    std::memcpy(&header.cupsColorSpace, &wild, sizeof wild);
    std::memcpy(&header.cupsColorOrder, &wild, sizeof wild);
    RasterSettingsFromHeader(settings, header);
    settings.TargetWidth = 4;
    settings.TargetHeight = 2;
    EXPECT_EQ(util.ExtractPrintData(settings, reinterpret_cast<cups_raster_t*>(&header)), nullptr);
}

TEST_F(Intake, ShortStreamFailsAndStoresNothing)
{
    BlackSide(false);
    RasterPage page = SolidPage(16, 8, 0, 0, 0);
    // The header promises eight rows but only five are written, so reading runs out partway. The
    // rows already read must not end up in the slot.
    page.rowsToWrite = 5;
    EXPECT_FALSE(Convert(page, SKD_PAGE_FRONT, 16, 8));
    EXPECT_EQ(buffer.FrontBmp, nullptr);
    EXPECT_EQ(buffer.FrontBmpBufSize, 0);
    EXPECT_NE(Log().find("CupsRasterReadPixels Failed"), std::string::npos) << Log();
}

TEST_F(Intake, NullStreamFails)
{
    ColourSide(false);
    // The panel size is set so that the null stream, and not a missing size, is what makes the
    // call fail.
    settings.TargetWidth = 8;
    settings.TargetHeight = 8;
    EXPECT_FALSE(util.RasterToBitmap(SKD_PAGE_FRONT, &buffer, nullptr, settings, setup));
    EXPECT_EQ(buffer.FrontBmp, nullptr);
    EXPECT_NE(Log().find("No more ras buffer\n"), std::string::npos);
}

TEST_F(Intake, UnknownPageKindReadsAndStoresNothing)
{
    ColourSide(false);
    const std::string path = cache.File("two.ras");
    ASSERT_TRUE(dvtest::WriteRasterFile(path, {SolidPage(8, 2, 0, 0, 0), SolidPage(8, 2, 0, 0, 0)}));
    dvtest::RasterReader reader(path);
    cups_page_header2_t header;
    ASSERT_TRUE(reader.NextPage(header));
    RasterSettingsFromHeader(settings, header);
    settings.TargetWidth = 8;
    settings.TargetHeight = 2;
    // An unknown kind is reported in the log but still returns true, so the return value alone
    // does not tell that a bitmap was stored.
    for (int kind : {8, -1}) {
        EXPECT_TRUE(util.RasterToBitmap(static_cast<SKD_PAGE_TYPE>(kind), &buffer, reader.Stream(),
                                        settings, setup));
    }
    // Looking at the raw bytes covers every slot and every size at once, whatever their number.
    const unsigned char* slots = reinterpret_cast<const unsigned char*>(&buffer);
    for (size_t i = 0; i < sizeof buffer; ++i)
        ASSERT_EQ(slots[i], 0) << "byte " << i;
    EXPECT_NE(Log().find("DvBitmapUtil::RasterToBitmap Panic! ePageType has value 8"), std::string::npos);
    // Nothing was read: the first page converts normally afterwards.
    EXPECT_TRUE(util.RasterToBitmap(SKD_PAGE_FRONT, &buffer, reader.Stream(), settings, setup));
    // The conversion took exactly one page from the stream, so the header of the second page is
    // found in its place.
    EXPECT_TRUE(reader.NextPage(header));
}

// ------------------------------------------------------------ sides

using Sides = Converter;

TEST_F(Sides, BlackSideIsOneBitWithBlackPixelsAsClearBits)
{
    BlackSide(false);
    RasterPage page = SolidPage(1006, 640, 255, 255, 255);
    // The right and bottom edges are exclusive: this paints columns 0 to 9 and rows 0 to 2.
    page.FillRect(0, 0, 10, 3, 0, 0, 0);        // top-left block
    page.FillRect(1000, 630, 1006, 640, 0, 0, 0);  // bottom-right block
    ASSERT_TRUE(Convert(page, SKD_PAGE_FRONT, 1006, 640));
    ASSERT_NE(buffer.FrontBmp, nullptr);
    // 1006 bits need 126 bytes, padded to 128 per row; 62 is the 54 header bytes plus a palette of
    // two entries.
    EXPECT_EQ(buffer.FrontBmpBufSize, 128 * 640 + 62);
    Bmp bmp{buffer.FrontBmp, buffer.FrontBmpBufSize};
    EXPECT_EQ(bmp.Depth(), 1);
    // Entry 0 is black and entry 1 is white, which is why a clear bit means a black pixel below.
    const unsigned char bw[8] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
    EXPECT_EQ(0, std::memcmp(buffer.FrontBmp + 54, bw, 8));
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 1006; ++x) {
            const bool black = (x < 10 && y < 3) || (x >= 1000 && y >= 630);
            ASSERT_EQ(bmp.Bit(x, y), black ? 0 : 1) << x << "," << y;
        }
    EXPECT_EQ(buffer.FrontK, nullptr);
}

TEST_F(Sides, BlackSideWithKExtractionLeavesKSlotEmpty)
{
    BlackSide(true);
    // Extraction is asked for, yet a black side has no colour image to take black out of, so its K
    // slot stays null and only the main slot is filled.
    settings.RibbonInfo.BackKExtraction = 1;
    ASSERT_TRUE(Convert(SolidPage(64, 8, 0, 0, 0), SKD_PAGE_BACK, 64, 8));
    EXPECT_NE(buffer.BackBmp, nullptr);
    EXPECT_EQ(buffer.BackK, nullptr);
    EXPECT_EQ(buffer.BackKBufSize, 0);
    EXPECT_EQ(buffer.FrontBmp, nullptr);
}

TEST_F(Sides, GreySideIsEightBitLuminance)
{
    GreySide(false);
    RasterPage page = SolidPage(1006, 640, 255, 255, 255);
    page.FillRect(0, 0, 1, 1, 200, 0, 0);
    page.FillRect(1, 0, 2, 1, 0, 0, 0);
    page.FillRect(2, 0, 3, 1, 0, 128, 0);
    page.FillRect(4, 0, 5, 1, 0, 0, 200);
    page.FillRect(5, 0, 6, 1, 64, 128, 200);
    ASSERT_TRUE(Convert(page, SKD_PAGE_FRONT, 1006, 640));
    ASSERT_NE(buffer.FrontBmp, nullptr);
    EXPECT_EQ(buffer.FrontBmpBufSize, 1008 * 640 + 1078);
    Bmp bmp{buffer.FrontBmp, buffer.FrontBmpBufSize};
    EXPECT_EQ(bmp.Depth(), 8);
    // The stored pixel is (B, G, R): 0.299 * B + 0.587 * G + 0.114 * R.
    EXPECT_EQ(bmp.Grey(0, 0), 22);   // 0.114 * 200
    EXPECT_EQ(bmp.Grey(1, 0), 0);
    EXPECT_EQ(bmp.Grey(2, 0), 75);   // 0.587 * 128
    EXPECT_EQ(bmp.Grey(3, 0), 255);
    // The fraction is dropped and not rounded: 59.8 gives 59, and 22.8 for pixel (0, 0) gives 22.
    EXPECT_EQ(bmp.Grey(4, 0), 59);   // 0.299 * 200
    EXPECT_EQ(bmp.Grey(5, 0), 142);  // 59.8 + 75.136 + 7.296
    // Each row has 1006 grey bytes and two bytes of padding. They must be 0, unlike the white
    // pixels beside them, whose value is 255.
    for (int y = 0; y < 640; ++y) {
        EXPECT_EQ(bmp.Row(y)[1006], 0);
        EXPECT_EQ(bmp.Row(y)[1007], 0);
    }
}

struct KCase {
    const char* name;
    int kType;
    bool blackStaysInColour;
};

void PrintTo(const KCase& c, std::ostream* os)
{
    *os << c.name;
}

class KExtraction : public Converter, public ::testing::WithParamInterface<KCase> {};

TEST_P(KExtraction, PureBlackGoesToTheKPanel)
{
    const KCase c = GetParam();
    // The second argument switches on K extraction for the side; the type set next decides what
    // happens to black in the colour image.
    ColourSide(false, true);
    settings.KExtractionType = c.kType;
    RasterPage page = SolidPage(40, 10, 255, 255, 255);
    page.FillRect(0, 0, 20, 10, 200, 0, 0);   // red left half
    page.FillRect(5, 2, 9, 5, 0, 0, 0);        // pure black block on the red
    // With blue at 64 this is dark but not (0, 0, 0), so it must stay out of the K panel and keep
    // its colour. Only exact black is extracted, with no tolerance.
    page.FillRect(30, 4, 33, 6, 0, 0, 64);     // dark, not pure black: colour only
    ASSERT_TRUE(Convert(page, SKD_PAGE_FRONT, 40, 10));
    ASSERT_NE(buffer.FrontBmp, nullptr);
    ASSERT_NE(buffer.FrontK, nullptr);
    // The K panel is a one-bit image of the same size as the page: 40 pixels take 5 bytes, padded
    // to 8, for 10 rows after 62 bytes of headers and palette.
    ASSERT_EQ(buffer.FrontKBufSize, 62 + 8 * 10);
    Bmp colour{buffer.FrontBmp, buffer.FrontBmpBufSize};
    Bmp k{buffer.FrontK, buffer.FrontKBufSize};
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool pureBlack = x >= 5 && x < 9 && y >= 2 && y < 5;
            ASSERT_EQ(k.Bit(x, y), pureBlack ? 0 : 1) << x << "," << y;
            const unsigned char* p = colour.Px24(x, y);
            if (pureBlack) {
                // Type 9 moves black to the K panel and leaves white behind, even though the block
                // is surrounded by red. Types 10 and 0 keep it in both images.
                const int v = c.blackStaysInColour ? 0 : 255;
                ASSERT_TRUE(p[0] == v && p[1] == v && p[2] == v) << x << "," << y;
            }
        }
    // Read in blue, green, red order, so the page's 200 of red is the third byte.
    const unsigned char* red = colour.Px24(0, 0);
    EXPECT_TRUE(red[0] == 0 && red[1] == 0 && red[2] == 200);
    const unsigned char* nearBlack = colour.Px24(31, 5);
    EXPECT_TRUE(nearBlack[0] == 64 && nearBlack[1] == 0 && nearBlack[2] == 0);
    // The whitened colour image is dumped.
    EXPECT_EQ(Dumps("Dv_").size(), 1u);
    // The dump is made for all three types, including those that leave black in the colour image.
    EXPECT_NE(Dumps("Dv_")[0].find("_YMCpBuf.bmp"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Types, KExtraction,
    ::testing::Values(KCase{"Type9KPanelOnly", 9, false}, KCase{"Type10BothPanels", 10, true},
                      KCase{"Type0BothPanels", 0, true}),
    [](const ::testing::TestParamInfo<KCase>& info) { return std::string(info.param.name); });

TEST_F(Sides, ColourSideWithoutKExtractionKeepsKSlotUntouched)
{
    ColourSide(true);
    // With extraction off, black is printed from the colour image alone: the pixel stays 0, 0, 0
    // and no K bitmap is made.
    ASSERT_TRUE(Convert(SolidPage(16, 4, 0, 0, 0), SKD_PAGE_BACK, 16, 4));
    EXPECT_NE(buffer.BackBmp, nullptr);
    EXPECT_EQ(buffer.BackK, nullptr);
    EXPECT_EQ(buffer.FrontBmp, nullptr);
    Bmp bmp{buffer.BackBmp, buffer.BackBmpBufSize};
    const unsigned char* p = bmp.Px24(3, 2);
    EXPECT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0);
}

TEST_F(Sides, ColourBrightnessAndContrastApply)
{
    ColourSide(false);
    settings.ImageSettings.Brightness = 25;  // +127 before the contrast step
    ASSERT_TRUE(Convert(SolidPage(7, 2, 0, 0, 0), SKD_PAGE_FRONT, 7, 2));
    Bmp bmp{buffer.FrontBmp, buffer.FrontBmpBufSize};
    // Only a lower bound is tested, because the contrast and saturation steps still move the
    // brightened value. ColourOptimisation below checks exact results.
    EXPECT_GT(bmp.Px24(0, 0)[0], 100);
    EXPECT_EQ(bmp.Row(0)[21], 0);  // fill bytes stay 0
}

// ------------------------------------------------------ optimisations

// A 32 x 4 grey ramp in 24-bit rows: every conversion method sees something
// different in it.
std::vector<unsigned char> Ramp(int width, int height)
{
    // The grey in column x is x * 255 / (width - 1), so the first column is 0 and the last is 255;
    // for width 32, column 1 gives 255 / 31 = 8. The width must be at least 2, or the division
    // would be by zero.
    const int stride = (3 * width + 3) & ~3;
    std::vector<unsigned char> image(static_cast<size_t>(stride) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < 3; ++k)
                image[static_cast<size_t>(y * stride + 3 * x + k)] = static_cast<unsigned char>((x * 255) / (width - 1));
    return image;
}

struct KOptCase {
    const char* name;
    int conversion; // MonochromeConversion
    int method;     // the conversion it must pick
};

void PrintTo(const KOptCase& c, std::ostream* os)
{
    *os << c.name;
}

class KOptimisation : public Converter, public ::testing::WithParamInterface<KOptCase> {};

// The side's K settings pick the method and give the parameter bytes as they
// stand; the black panel is that conversion of the image, bit for bit.
TEST_P(KOptimisation, MethodAndParametersComeFromTheSidesKSettings)
{
    const KOptCase& c = GetParam();
    // The side and its K settings must be in place before Convert, since ApplyKoptimization takes
    // nothing but the pixels and relies on what the conversion left in the utility object.
    BlackSide(false);
    settings.ImageSettings.MonochromeConversion = c.conversion;
    settings.ImageSettings.ThresholdK = 100;
    settings.ImageSettings.BrightnessK = -7;
    settings.ImageSettings.ContrastK = 12;
    // The content of this page does not matter. It is converted only to hand over the 32 x 4 size
    // and the settings used by the direct call below.
    ASSERT_TRUE(Convert(SolidPage(32, 4, 90, 90, 90), SKD_PAGE_FRONT, 32, 4));

    std::vector<unsigned char> image = Ramp(32, 4);
    // The optimisation gets its own copy, so the reference conversion further down starts from the
    // unchanged ramp even if the call writes to its input.
    std::vector<unsigned char> scratch = image;
    unsigned char* got = util.ApplyKoptimization(scratch.data());
    ASSERT_NE(got, nullptr);

    Serak::_tagIPParams params = {};
    params.threshold = 100;
    params.brightness = -7;
    params.contrast = 12;
    // The reference runs the same image code directly with the parameters written out by hand. Its
    // stride is (96 + 3) & ~3 = 96, so the ramp has no padding. Init comes before AdjustMono.
    Serak::ImageManip manip(32, 4, (3 * 32 + 3) & ~3, params, true);
    manip.Init();
    // 32 one-bit pixels fill 4 bytes, which is already a full stride, and there are 4 rows.
    std::vector<unsigned char> want(4 * 4, 0);
    manip.AdjustMono(image.data(), want.data(), static_cast<unsigned short>(c.method), false);
    EXPECT_EQ(std::vector<unsigned char>(got, got + want.size()), want);
    delete[] got;
    EXPECT_NE(Log().find("Dither=" + std::to_string(c.method) + " Threshold=100 Brightness=-7 Contrast=12\n"),
              std::string::npos)
        << Log();
}

// The setting and the method are numbered differently: 0 picks 3, 1 picks 0 and 2 picks 1. Values
// outside that range, negative ones included, fall back to 0.
INSTANTIATE_TEST_SUITE_P(Conversions, KOptimisation,
    ::testing::Values(KOptCase{"ThresholdIsLineArt", 0, 3}, KOptCase{"ErrorDiffusion", 1, 0},
        KOptCase{"HalftoneIs6x6", 2, 1}, KOptCase{"OtherIsErrorDiffusion", 5, 0},
        KOptCase{"NegativeIsErrorDiffusion", -1, 0}),
    [](const ::testing::TestParamInfo<KOptCase>& info) { return std::string(info.param.name); });

struct ColourOptCase {
    const char* name;
    int brightness; // the settings' -25..25
    int contrast;
    // Exact pairs of input and output grey. Their number also sets the width of the test image,
    // one pixel per pair.
    std::vector<std::pair<int, int>> greys; // grey in, grey out
};

void PrintTo(const ColourOptCase& c, std::ostream* os)
{
    *os << c.name;
}

class ColourOptimisation : public Converter, public ::testing::WithParamInterface<ColourOptCase> {};

// Brightness and contrast are scaled by 127 / 25 (truncated toward zero)
// and applied in that order: brightness first, then the contrast table.
TEST_P(ColourOptimisation, ScaledBrightnessThenContrast)
{
    const ColourOptCase& c = GetParam();
    ColourSide(false);
    settings.ImageSettings.Brightness = c.brightness;
    settings.ImageSettings.Contrast = c.contrast;
    const int width = static_cast<int>(c.greys.size());
    // This conversion only passes the size and the two settings on to the utility object; the
    // greys under test go through the direct call below.
    ASSERT_TRUE(Convert(SolidPage(width, 1, 0, 0, 0), SKD_PAGE_FRONT, width, 1));

    const int stride = (3 * width + 3) & ~3;
    // Padding starts as 0xEE so that a change to it can be seen. Five greys take 15 bytes in a
    // stride of 16, which leaves one such byte.
    std::vector<unsigned char> image(static_cast<size_t>(stride), 0xEE);
    for (int x = 0; x < width; ++x)
        for (int k = 0; k < 3; ++k)
            image[static_cast<size_t>(3 * x + k)] = static_cast<unsigned char>(c.greys[static_cast<size_t>(x)].first);
    // The image is changed in place, and 0 reports success.
    EXPECT_EQ(util.ApplyYMCoptimization(image.data()), 0);
    for (int x = 0; x < width; ++x)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(image[static_cast<size_t>(3 * x + k)], c.greys[static_cast<size_t>(x)].second)
                << "grey " << c.greys[static_cast<size_t>(x)].first << " byte " << k;
    for (int i = 3 * width; i < stride; ++i)
        EXPECT_EQ(image[static_cast<size_t>(i)], 0xEE) << "row fill changed";
}

// The scaling gives 5 * 127 / 25 = 25.4, so 25, and -3 * 127 / 25 = -15.24, so -15. In DarkSteep
// the greys 0 and 10 both drop below the range after -15 and end at 0. In BrightFlat the span from
// 0 to 250 shrinks to 53 to 219.
INSTANTIATE_TEST_SUITE_P(Settings, ColourOptimisation,
    ::testing::Values(
        // +25 then contrast -15 (contrast first would give 60, 67, 132, 204, 241).
        ColourOptCase{"BrightFlat", 5, -3, {{0, 53}, {10, 60}, {100, 125}, {200, 197}, {250, 219}}},
        // -15 then contrast +25.
        ColourOptCase{"DarkSteep", -3, 5, {{0, 0}, {10, 0}, {100, 61}, {200, 217}, {250, 255}}}),
    [](const ::testing::TestParamInfo<ColourOptCase>& info) { return std::string(info.param.name); });

// A second page of the same kind replaces the first bitmap without a leak.
TEST_F(Sides, ASlotTakesTheLatestPage)
{
    BlackSide(false);
    RasterPage white = SolidPage(32, 2, 255, 255, 255);
    RasterPage black = SolidPage(32, 2, 0, 0, 0);
    // Both pages go to the front slot, white first and black second, so a black pixel at the end
    // shows that the later page won.
    ASSERT_TRUE(Convert({white, black}, {SKD_PAGE_FRONT, SKD_PAGE_FRONT}, 32, 2));
    Bmp bmp{buffer.FrontBmp, buffer.FrontBmpBufSize};
    EXPECT_EQ(bmp.Bit(0, 0), 0);
}

// ----------------------------------------------------------- mono pages

struct MonoCase {
    SKD_PAGE_TYPE kind;
    size_t slot;  // index among the sixteen slots
};

void PrintTo(const MonoCase& c, std::ostream* os)
{
    *os << c.slot;
}

class MonoPages : public Converter, public ::testing::WithParamInterface<MonoCase> {};

TEST_P(MonoPages, BecomeUnturnedMasksInTheirSlot)
{
    const MonoCase c = GetParam();
    // Rotation 3 turns both the front and the back of ordinary pages, so it would show here if
    // these kinds were turned as well.
    setup.Rotation = 3;
    RasterPage page = SolidPage(100, 20, 255, 255, 255);
    page.FillRect(0, 0, 3, 2, 0, 0, 0);
    ASSERT_TRUE(Convert(page, c.kind, 100, 20));
    // The slots are walked as two arrays, which relies on the sixteen pointers following each
    // other in the structure and the sizes doing so in the same order. Moving a member there
    // changes the slot numbers in the cases below.
    unsigned char** slots = &buffer.FrontBmp;
    int32_t* sizes = &buffer.FrontBmpBufSize;
    for (size_t i = 0; i < 16; ++i) {
        if (i == c.slot)
            continue;
        EXPECT_EQ(slots[i], nullptr) << "slot " << i;
        EXPECT_EQ(sizes[i], 0) << "slot " << i;
    }
    ASSERT_NE(slots[c.slot], nullptr);
    // 100 pixels need 13 bytes, padded to 16 per row.
    ASSERT_EQ(sizes[c.slot], 62 + 16 * 20);
    Bmp bmp{slots[c.slot], sizes[c.slot]};
    EXPECT_EQ(bmp.Depth(), 1);
    // The block covers x 0 to 2 and y 0 to 1, so (2, 1) is its last black pixel and (3, 0) the
    // first white one. Had the page been turned, the block would be at the bottom right.
    EXPECT_EQ(bmp.Bit(0, 0), 0);
    EXPECT_EQ(bmp.Bit(2, 1), 0);
    EXPECT_EQ(bmp.Bit(3, 0), 1);
    EXPECT_EQ(bmp.Bit(99, 19), 1);
    EXPECT_EQ(Dumps("DvMem_").size(), 1u);
    // The single dump must equal the stored bitmap byte for byte, headers included.
    EXPECT_EQ(cache.Read(Dumps("DvMem_")[0]),
              std::vector<unsigned char>(slots[c.slot], slots[c.slot] + sizes[c.slot]));
}

INSTANTIATE_TEST_SUITE_P(Kinds, MonoPages,
                         ::testing::Values(MonoCase{SKD_PAGE_FRONT_OVERLAY, 4},
                                           MonoCase{SKD_PAGE_BACK_OVERLAY, 5},
                                           MonoCase{SKD_PAGE_FRONT_SILVER, 8},
                                           MonoCase{SKD_PAGE_BACK_SILVER, 9},
                                           MonoCase{SKD_PAGE_FRONT_PEARL, 6},
                                           MonoCase{SKD_PAGE_BACK_PEARL, 7}));

// ------------------------------------------------------------ turning

struct TurnCase {
    // Rotation 1 turns the front only, 2 the back only and 3 both, as the cases below spell out.
    SKD_PAGE_TYPE kind;
    int rotation;
    bool turned;
};

void PrintTo(const TurnCase& c, std::ostream* os)
{
    *os << c.rotation;
}

class Turn : public Converter, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(Turn, FollowsRotationPerSide)
{
    const TurnCase c = GetParam();
    setup.Rotation = c.rotation;
    const bool back = c.kind == SKD_PAGE_BACK;
    ColourSide(back, true);
    // Type 10 keeps black in the colour image and in the K panel, so one pixel can prove that both
    // were turned together.
    settings.KExtractionType = 10;
    RasterPage page = SolidPage(37, 9, 255, 255, 255);
    page.FillRect(0, 0, 1, 1, 0, 0, 0);  // top-left pure black
    // A second mark beside the black one shows the horizontal direction: after a turn it must lie
    // to the left of the black pixel, not to the right.
    page.FillRect(1, 0, 2, 1, 0, 0, 200);
    ASSERT_TRUE(Convert(page, c.kind, 37, 9));
    Bmp colour{back ? buffer.BackBmp : buffer.FrontBmp, back ? buffer.BackBmpBufSize : buffer.FrontBmpBufSize};
    Bmp k{back ? buffer.BackK : buffer.FrontK, back ? buffer.BackKBufSize : buffer.FrontKBufSize};
    // In a 37 x 9 page the turn sends (0, 0) to (36, 8) and (1, 0) to (35, 8).
    const int bx = c.turned ? 36 : 0, by = c.turned ? 8 : 0;
    const int nx = c.turned ? 35 : 1;
    const unsigned char* black = colour.Px24(bx, by);
    EXPECT_TRUE(black[0] == 0 && black[1] == 0 && black[2] == 0);
    const unsigned char* blue = colour.Px24(nx, by);
    EXPECT_TRUE(blue[0] == 200 && blue[1] == 0 && blue[2] == 0);
    EXPECT_EQ(k.Bit(bx, by), 0);
    // The corner opposite the mark must be white in the K panel, which rules out a mark that was
    // copied instead of moved.
    EXPECT_EQ(k.Bit(c.turned ? 0 : 36, c.turned ? 0 : 8), 1);
}

INSTANTIATE_TEST_SUITE_P(Rotations, Turn,
                         ::testing::Values(TurnCase{SKD_PAGE_FRONT, 0, false}, TurnCase{SKD_PAGE_FRONT, 1, true},
                                           TurnCase{SKD_PAGE_FRONT, 2, false}, TurnCase{SKD_PAGE_FRONT, 3, true},
                                           TurnCase{SKD_PAGE_BACK, 0, false}, TurnCase{SKD_PAGE_BACK, 1, false},
                                           TurnCase{SKD_PAGE_BACK, 2, true}, TurnCase{SKD_PAGE_BACK, 3, true}));

TEST_F(Sides, BackGreyAndBlackSidesTurn)
{
    setup.Rotation = 2;
    GreySide(true);
    RasterPage page = SolidPage(11, 3, 255, 255, 255);
    page.FillRect(0, 0, 1, 1, 0, 0, 0);
    ASSERT_TRUE(Convert(page, SKD_PAGE_BACK, 11, 3));
    Bmp grey{buffer.BackBmp, buffer.BackBmpBufSize};
    EXPECT_EQ(grey.Grey(10, 2), 0);
    EXPECT_EQ(grey.Grey(0, 0), 255);
    // The grey result is released before the same page is converted again for another kind of
    // side.
    FreeBuffer();

    // Changing only the ribbon turns the grey side into a black one, so the second result is a
    // one-bit image and is read with Bit instead of Grey.
    settings.RibbonInfo.BackRibbon = 8;
    ASSERT_TRUE(Convert(page, SKD_PAGE_BACK, 11, 3));
    Bmp mono{buffer.BackBmp, buffer.BackBmpBufSize};
    EXPECT_EQ(mono.Bit(10, 2), 0);
    EXPECT_EQ(mono.Bit(0, 0), 1);
}

struct RotateCase {
    int width;
    int height;
};

void PrintTo(const RotateCase& c, std::ostream* os)
{
    *os << c.width;
}

class Rotate180 : public ::testing::TestWithParam<RotateCase> {};

// Every pixel (x, y) lands on (w - 1 - x, h - 1 - y); fill bytes and fill bits
// stay as they were.
TEST_P(Rotate180, MovesEveryPixelAndNoFill)
{
    const RotateCase c = GetParam();
    // The seed depends only on the size, so a failing case gives the same bytes when it is run
    // again.
    std::mt19937 rng(static_cast<unsigned>(c.width * 131 + c.height));
    DvBitmaputil util;

    for (int pixelBytes : {3, 1}) {
        // Width 13 takes 39 colour bytes in a stride of 40, or 13 grey bytes in a stride of 16.
        const int stride = pixelBytes == 3 ? ((3 * c.width + 3) & ~3) : ((c.width + 3) / 4 * 4);
        std::vector<unsigned char> in(static_cast<size_t>(stride) * c.height);
        // Padding gets random values too, so moving or clearing it would be noticed.
        for (auto& b : in)
            b = static_cast<unsigned char>(rng());
        // The rotation works in place, so the input is kept for the comparison.
        std::vector<unsigned char> out = in;
        if (pixelBytes == 3)
            util.RotateBy180Color(out.data(), c.width, c.height);
        else
            util.RotateBy180Gray(out.data(), c.width, c.height);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x)
                for (int b = 0; b < pixelBytes; ++b)
                    ASSERT_EQ(out[y * stride + x * pixelBytes + b],
                              in[(c.height - 1 - y) * stride + (c.width - 1 - x) * pixelBytes + b])
                        << pixelBytes << " bytes, " << x << "," << y;
            for (int f = c.width * pixelBytes; f < stride; ++f)
                ASSERT_EQ(out[y * stride + f], in[y * stride + f]);
        }
    }

    // One-bit rows are padded to 32 bits: width 33 takes two groups, 8 bytes, and width 32 takes
    // 4.
    const int stride = 4 * ((c.width + 31) / 32);
    std::vector<unsigned char> in(static_cast<size_t>(stride) * c.height);
    for (auto& b : in)
        b = static_cast<unsigned char>(rng());
    std::vector<unsigned char> out = in;
    util.RotateBy180Mono(out.data(), c.width, c.height);
    auto bit = [&](const std::vector<unsigned char>& v, int x, int y) {
        // The leftmost pixel is the highest bit of its byte: x = 9 is byte 1, shifted right by 6.
        return (v[y * stride + (x >> 3)] >> (7 - (x & 7))) & 1;
    };
    // The loop runs over the full stride, not just the width. At width 13, bit 0 trades places
    // with bit 12, while bits 13 to 31 must stay where they are.
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < stride * 8; ++x) {
            const int want = x < c.width ? bit(in, c.width - 1 - x, c.height - 1 - y) : bit(in, x, y);
            ASSERT_EQ(bit(out, x, y), want) << "bit " << x << "," << y;
        }
}

// The sizes cover rows that end inside a byte, on a byte and on a full stride, a single row, a
// single column, and odd heights, where the middle row has to be reversed within itself.
INSTANTIATE_TEST_SUITE_P(Sizes, Rotate180,
                         ::testing::Values(RotateCase{1006, 640}, RotateCase{1024, 648}, RotateCase{13, 5},
                                           RotateCase{8, 1}, RotateCase{1, 3}, RotateCase{33, 2},
                                           RotateCase{5, 7}));

// --------------------------------------------------------------- dumps

TEST_F(Sides, DumpsAreExactCopiesInTheCacheFolder)
{
    BlackSide(false);
    GreySide(true);
    ASSERT_TRUE(Convert({SolidPage(40, 4, 9, 9, 9), SolidPage(40, 4, 9, 9, 9)},
                        {SKD_PAGE_FRONT, SKD_PAGE_BACK}, 40, 4));
    std::vector<std::string> dumps = Dumps("DvMem_");
    ASSERT_EQ(dumps.size(), 2u);
    // The counter grows by one per copy.
    const int first = std::stoi(dumps[0].substr(6));
    const int second = std::stoi(dumps[1].substr(6));
    EXPECT_EQ(std::abs(second - first), 1);
    // The smaller counter belongs to the page converted first. The order of the directory listing
    // is not relied on, since by name 10 would come before 9.
    const std::string frontName = "DvMem_" + std::to_string(std::min(first, second)) + ".bmp";
    const std::string backName = "DvMem_" + std::to_string(std::max(first, second)) + ".bmp";
    EXPECT_EQ(cache.Read(frontName),
              std::vector<unsigned char>(buffer.FrontBmp, buffer.FrontBmp + buffer.FrontBmpBufSize));
    EXPECT_EQ(cache.Read(backName),
              std::vector<unsigned char>(buffer.BackBmp, buffer.BackBmp + buffer.BackBmpBufSize));
}

TEST_F(Sides, WriteBitmapWritesHeadersThenRows)
{
    // Five pixels take 15 bytes, padded to 16, for three rows. With 54 header bytes the file has
    // 102 bytes.
    std::vector<unsigned char> rows(16 * 3, 0x5A);
    util.WriteBitmap("probe.bmp", rows.data(), static_cast<int>(rows.size()), 5, 3, 24);
    std::vector<std::string> dumps = Dumps("Dv_");
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_NE(dumps[0].find("_probe.bmp"), std::string::npos);
    std::vector<unsigned char> file = cache.Read(dumps[0]);
    ASSERT_EQ(file.size(), 54u + rows.size());
    EXPECT_EQ(U32(file.data() + 2), 54u + 48u);
    EXPECT_EQ(U32(file.data() + 10), 54u);
    EXPECT_EQ(U32(file.data() + 34), 48u);
    EXPECT_EQ(file[54], 0x5A);
}

TEST(Dumps, NoCacheFolderWritesNothing)
{
    dvtest::ScratchCacheDir cache;
    ::unsetenv("CUPS_CACHEDIR");
    // The scratch folder becomes the working directory, so a dump written to a relative path for
    // want of a cache folder would appear in it and be seen. The old directory is kept to be
    // restored at the end.
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(cache.Path().c_str()), 0);
    DvBitmaputil util;
    unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    util.SaveBitmap(bytes, 8);
    util.WriteBitmap("x.bmp", bytes, 8, 1, 1, 24);
    EXPECT_TRUE(cache.Files().empty());
    ASSERT_EQ(::chdir(cwd), 0);
}

TEST_F(Sides, DumpDoesNotFollowALink)
{
    // The counter is process-wide: learn its value, then plant a link on the
    // next name.
    unsigned char bytes[4] = {9, 9, 9, 9};
    util.SaveBitmap(bytes, 4);
    std::vector<std::string> dumps = Dumps("DvMem_");
    ASSERT_EQ(dumps.size(), 1u);
    // Each dump raises the counter by one, so the name of the next file can be worked out from the
    // one just written.
    const int next = std::stoi(dumps[0].substr(6)) + 1;
    const std::string target = cache.File("victim");
    { std::ofstream(target) << "keep"; }
    ASSERT_EQ(::symlink(target.c_str(), cache.File("DvMem_" + std::to_string(next) + ".bmp").c_str()), 0);
    // The next dump meets an existing link under its own name. It must not write through the link,
    // so the file the link points to keeps its text.
    util.SaveBitmap(bytes, 4);
    std::vector<unsigned char> kept = cache.Read("victim");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep");
}

} // namespace
