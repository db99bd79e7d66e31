/*
 * Checks how a page for a half-panel ribbon is divided: a window of at most 451 columns keeps its
 * colour, while everything outside turns white there and, with K extraction on, goes to the K
 * bitmap. The Converter tests set up one side, run Convert on a synthetic page and read back the
 * bitmaps and dump files. The other tests call the DvBitmaputil steps directly on hand-made
 * buffers: the search for the window, the split at its ends and the extraction of pure black.
 * Window ends are half-open, so the right end is the first column outside.
 */
#include "RasterTestUtil.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <string>
#include <vector>

namespace {

using dvtest::RasterPage;
using dvtest::SolidPage;
using rastertest::Bmp;
using rastertest::Converter;

// A row of 1006 pixels takes 3018 bytes and is padded to 3020, so it ends in two fill bytes.
// kStride is written out by hand and must follow any change of kW.
const int kW = 1006;
const int kH = 8;
const int kStride = 3020;

// A bottom-up working image of w x h pixels of one colour, fill bytes 0.
std::vector<unsigned char> Working(int w, int h, unsigned char b0, unsigned char b1, unsigned char b2)
{
    // Rounds the row length up to a multiple of 4: width 10 gives 33 & ~3 = 32, that is 30 pixel
    // bytes and 2 fill bytes.
    const int stride = (3 * w + 3) & ~3;
    std::vector<unsigned char> img(static_cast<size_t>(stride) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = img.data() + y * stride + 3 * x;
            p[0] = b0;
            p[1] = b1;
            p[2] = b2;
        }
    return img;
}

// Repaints columns x0 to x1 - 1 in every row. The stride is derived again from w, so w and h must
// be those given to Working, and x1 must not exceed w because nothing checks it.
void PaintColumns(std::vector<unsigned char>& img, int w, int h, int x0, int x1, unsigned char b0,
                  unsigned char b1, unsigned char b2)
{
    const int stride = (3 * w + 3) & ~3;
    for (int y = 0; y < h; ++y)
        for (int x = x0; x < x1; ++x) {
            unsigned char* p = img.data() + y * stride + 3 * x;
            p[0] = b0;
            p[1] = b1;
            p[2] = b2;
        }
}

// ---------------------------------------------------- windows by half type

struct WindowCase {
    // Becomes part of the test name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    bool back;
    int halfType;
    int offset;
    int left;   // colour stays in left .. right - 1
    int right;
};

// GoogleTest finds this overload by the argument's type; without it a failing case would be shown
// as raw bytes.
void PrintTo(const WindowCase& c, std::ostream* os)
{
    *os << c.name;
}

// Converter is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class HalfWindow : public Converter, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(HalfWindow, ColourStaysInsideAndTheRestGoesToK)
{
    const WindowCase c = GetParam();
    ColourSide(c.back, true);
    settings.RibbonInfo.HalfPanelRibbon = true;
    // The other side's settings point elsewhere, so a mix-up shows.
    if (c.back) {
        setup.BackHalfType = c.halfType;
        setup.BackOffset = c.offset;
        // Type 1 with offset 300 would give the window 300 to 751, which matches no row of the
        // table.
        setup.FrontHalfType = 1;
        setup.FrontOffset = 300;
    } else {
        setup.FrontHalfType = c.halfType;
        setup.FrontOffset = c.offset;
        setup.BackHalfType = 1;
        setup.BackOffset = 300;
    }
    ASSERT_TRUE(Convert(SolidPage(kW, kH, 200, 0, 0), c.back ? SKD_PAGE_BACK : SKD_PAGE_FRONT, kW, kH));
    unsigned char* main = c.back ? buffer.BackBmp : buffer.FrontBmp;
    int mainSize = c.back ? buffer.BackBmpBufSize : buffer.FrontBmpBufSize;
    unsigned char* k = c.back ? buffer.BackK : buffer.FrontK;
    int kSize = c.back ? buffer.BackKBufSize : buffer.FrontKBufSize;
    ASSERT_NE(main, nullptr);
    ASSERT_NE(k, nullptr);
    // One bit per pixel: 1006 bits need 126 bytes, padded to 128 per row, after 62 bytes of
    // headers and two-entry palette.
    ASSERT_EQ(kSize, 62 + 128 * kH);
    Bmp colour{main, mainSize};
    Bmp mono{k, kSize};
    // The page's red 200 is found in the third byte because 24-bit bitmaps store blue first. In
    // the K bitmap 1 is white and 0 is black, so red outside the window becomes black there.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool inside = x >= c.left && x < c.right;
            const unsigned char* p = colour.Px24(x, y);
            if (inside)
                ASSERT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 200) << "column " << x;
            else
                ASSERT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255) << "column " << x;
            ASSERT_EQ(mono.Bit(x, y), inside ? 1 : 0) << "column " << x;
        }
    std::vector<std::string> dumps = Dumps("Dv_");
    // Must stop the test on failure, since both entries are indexed next.
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_NE(dumps[0].find("_HalfYMC.bmp"), std::string::npos);
    EXPECT_NE(dumps[1].find("_HalfK.bmp"), std::string::npos);
}

// With a width of 451 the last possible start is 1006 - 451 = 555, so offset 700 is pulled back to
// 555 and offset -20 is raised to 0. The right-end type starts at 554 and leaves column 1005
// outside. Types 4 and -1 give an empty window, which sends the whole page to K.
INSTANTIATE_TEST_SUITE_P(
    Types, HalfWindow,
    ::testing::Values(WindowCase{"LeftEnd", false, 2, 0, 0, 451},
                      WindowCase{"RightEnd", false, 3, 0, 554, 1005},
                      WindowCase{"CustomOffset100", false, 1, 100, 100, 551},
                      WindowCase{"CustomOffset0", false, 1, 0, 0, 451},
                      WindowCase{"CustomOffsetLargestOffered", false, 1, 554, 554, 1005},
                      WindowCase{"CustomOffsetPastTheEdgeEndsThere", false, 1, 700, 555, 1006},
                      WindowCase{"CustomOffsetNegative", false, 1, -20, 0, 451},
                      WindowCase{"MissingTypeEmptiesColour", false, 4, 0, 0, 0},
                      WindowCase{"NegativeTypeEmptiesColour", false, -1, 0, 0, 0},
                      WindowCase{"BackLeftEnd", true, 2, 0, 0, 451},
                      WindowCase{"BackCustomOffset", true, 1, 50, 50, 501}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

using HalfPanel = Converter;

TEST_F(HalfPanel, WithoutKExtractionTheOutsideIsDropped)
{
    ColourSide(false, false);
    settings.RibbonInfo.HalfPanelRibbon = true;
    setup.FrontHalfType = 2;
    ASSERT_TRUE(Convert(SolidPage(kW, kH, 200, 0, 0), SKD_PAGE_FRONT, kW, kH));
    EXPECT_EQ(buffer.FrontK, nullptr);
    Bmp colour{buffer.FrontBmp, buffer.FrontBmpBufSize};
    EXPECT_EQ(colour.Px24(450, 0)[2], 200);
    // Column 450 is the last one inside; from 451 on the red is whitened and, with no K bitmap,
    // kept nowhere.
    EXPECT_EQ(colour.Px24(451, 0)[2], 255);
    EXPECT_EQ(colour.Px24(451, 0)[0], 255);
}

TEST_F(HalfPanel, HalfKDumpHoldsThePureBlackBeforeTheSplit)
{
    ColourSide(false, true);
    settings.RibbonInfo.HalfPanelRibbon = true;
    setup.FrontHalfType = 2;
    RasterPage page = SolidPage(kW, kH, 200, 0, 0);
    // The right and bottom ends are exclusive: this blackens columns 10 and 11 of row 0 only.
    page.FillRect(10, 0, 12, 1, 0, 0, 0);     // inside the window
    page.FillRect(900, 0, 901, 1, 0, 0, 0);   // outside
    ASSERT_TRUE(Convert(page, SKD_PAGE_FRONT, kW, kH));
    std::vector<std::string> dumps = Dumps("Dv_");
    ASSERT_EQ(dumps.size(), 2u);
    std::vector<unsigned char> file = cache.Read(dumps[1]);
    // Two BMP headers of 54 bytes together, then 8 rows of 3020 bytes: the dump is a 24-bit image,
    // unlike the final K bitmap.
    ASSERT_EQ(file.size(), 54u + kStride * kH);
    Bmp halfK{file.data(), static_cast<int>(file.size())};
    for (int x = 0; x < kW; ++x) {
        const bool black = x == 10 || x == 11 || x == 900;
        ASSERT_EQ(halfK.Px24(x, 0)[0], black ? 0 : 255) << x;
        ASSERT_EQ(halfK.Px24(x, 1)[0], 255) << x;
    }
    // Pure black inside the window stays in the colour panel.
    Bmp colour{buffer.FrontBmp, buffer.FrontBmpBufSize};
    EXPECT_EQ(colour.Px24(10, 0)[2], 0);
    Bmp k{buffer.FrontK, buffer.FrontKBufSize};
    // Bit 900 would be black even without the black pixel, because the red around it goes to K as
    // well. Only the dump tells extracted black from converted colour.
    EXPECT_EQ(k.Bit(10, 0), 1);
    EXPECT_EQ(k.Bit(900, 0), 0);
}

// Grey 64 has no chroma. With threshold 1 no end reaches it, so the window
// closes and everything goes to the K panel; threshold 0 keeps the maximum width.
struct AutoGreyCase {
    int threshold;
    int right;
};

void PrintTo(const AutoGreyCase& c, std::ostream* os)
{
    *os << c.threshold;
}

class AutoGrey : public Converter, public ::testing::WithParamInterface<AutoGreyCase> {};

TEST_P(AutoGrey, ColourlessPage)
{
    const AutoGreyCase c = GetParam();
    ColourSide(false, true);
    settings.RibbonInfo.HalfPanelRibbon = true;
    // Type 0 selects the automatic search, the type for which the colour threshold matters here.
    setup.FrontHalfType = 0;
    setup.FrontColorThreshold = c.threshold;
    ASSERT_TRUE(Convert(SolidPage(kW, kH, 64, 64, 64), SKD_PAGE_FRONT, kW, kH));
    Bmp colour{buffer.FrontBmp, buffer.FrontBmpBufSize};
    Bmp k{buffer.FrontK, buffer.FrontKBufSize};
    for (int x = 0; x < kW; ++x) {
        const bool inside = x < c.right;
        ASSERT_EQ(colour.Px24(x, 3)[1], inside ? 64 : 255) << x;
        ASSERT_EQ(k.Bit(x, 3), inside ? 1 : 0) << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Thresholds, AutoGrey,
                         ::testing::Values(AutoGreyCase{0, 451}, AutoGreyCase{1, 0}, AutoGreyCase{7, 0}));

// -------------------------------------------------- automatic window search

TEST(AutoWindow, ClosesOnTheColouredColumns)
{
    DvBitmaputil util;
    std::vector<unsigned char> img = Working(1006, 64, 255, 255, 255);
    // Columns 600 to 800 are 201 wide, well under 451, so the width limit has no part in the
    // result.
    PaintColumns(img, 1006, 64, 600, 801, 0, 0, 200);
    int left = -1, right = -1;
    util.validateImageSizeForHalfPanel(img.data(), 1006, 64, 5, left, right);
    // The smoothed edges reach threshold 5 a little outside the colour.
    EXPECT_GE(left, 570);
    EXPECT_LE(left, 600);
    EXPECT_GE(right, 800);
    EXPECT_LE(right, 830);
    EXPECT_LE(right - left, 451);

    // A higher threshold sits closer to the colour.
    int left2 = -1, right2 = -1;
    util.validateImageSizeForHalfPanel(img.data(), 1006, 64, 50, left2, right2);
    EXPECT_GT(left2, left);
    EXPECT_LT(right2, right);
}

TEST(AutoWindow, WideColourIsCutTo451Columns)
{
    DvBitmaputil util;
    std::vector<unsigned char> img = Working(1006, 16, 255, 255, 255);
    // 800 coloured columns are too many for the window. Which 451 of them are kept is left open,
    // as long as they lie inside the colour.
    PaintColumns(img, 1006, 16, 100, 900, 0, 0, 200);
    int left = -1, right = -1;
    util.validateImageSizeForHalfPanel(img.data(), 1006, 16, 5, left, right);
    EXPECT_EQ(right - left, 451);
    EXPECT_GE(left, 100);
    EXPECT_LE(right, 900);
}

TEST(AutoWindow, FindChromaOnColourlessImageDropsTheRightEnd)
{
    DvBitmaputil util;
    // Rows of 3018 bytes without fill bytes, unlike the images from Working.
    std::vector<unsigned char> packed(1006 * 4 * 3, 128);
    int left = -1, right = -1;
    // When no colour is found the result is 0, the left end becomes 0 and the right end takes the
    // limit passed in, 452.
    EXPECT_EQ(util.FindChroma(packed.data(), 1006, 4, 0, &left, &right, 452), 0);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 452);
    EXPECT_NE(rastertest::U32(packed.data()), 0u);  // input untouched

    int keep = 77;
    // With no place for the right end the call also returns 0 and leaves the left value as it was.
    EXPECT_EQ(util.FindChroma(packed.data(), 1006, 4, 0, &keep, nullptr, 452), 0);
    EXPECT_EQ(keep, 77);
}

// ------------------------------------------------------------ ApplyHalfPanel

TEST(ApplyHalfPanel, WithoutKeepOnlyWhitens)
{
    DvBitmaputil util;
    std::vector<unsigned char> img = Working(10, 2, 1, 2, 3);
    // Without keep the outside pixels are not collected, so the result is null and there is
    // nothing to free.
    EXPECT_EQ(util.ApplyHalfPanel(img.data(), 10, 2, 3, 6, false), nullptr);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 10; ++x) {
            const unsigned char* p = img.data() + y * 32 + 3 * x;
            const bool inside = x >= 3 && x < 6;
            ASSERT_EQ(p[0], inside ? 1 : 255) << x;
        }
        EXPECT_EQ(img[y * 32 + 30], 0);  // fill bytes untouched
        EXPECT_EQ(img[y * 32 + 31], 0);
    }
}

TEST(ApplyHalfPanel, WindowBeyondTheImageIsLimited)
{
    DvBitmaputil util;
    std::vector<unsigned char> img = Working(10, 2, 1, 2, 3);
    // The window -5 to 50 is cut to 0 to 10, so the image keeps all its pixels and the returned
    // copy is white. The caller owns that copy and frees it with delete[].
    unsigned char* outside = util.ApplyHalfPanel(img.data(), 10, 2, -5, 50, true);
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(img[0], 1);
    EXPECT_EQ(img[27], 1);
    EXPECT_EQ(outside[0], 255);
    delete[] outside;
}

TEST(ApplyHalfPanel, TallImageSplitsWholeRows)
{
    DvBitmaputil util;
    std::vector<unsigned char> img = Working(3, 10, 7, 8, 9);  // stride 12
    // The image is higher than wide, so the window counts rows: 2 to 4 stay and the others move to
    // the returned image.
    unsigned char* outside = util.ApplyHalfPanel(img.data(), 3, 10, 2, 5, true);
    ASSERT_NE(outside, nullptr);
    for (int y = 0; y < 10; ++y) {
        const bool inside = y >= 2 && y < 5;
        // Offset 4 is the middle byte of the second pixel, 8 in the source; each row must hold it
        // in exactly one of the two images.
        EXPECT_EQ(img[y * 12 + 4], inside ? 8 : 255) << y;
        EXPECT_EQ(outside[y * 12 + 4], inside ? 255 : 8) << y;
    }
    delete[] outside;
}

// ------------------------------------------------------------ K extraction

using ExtractK = Converter;

TEST_F(ExtractK, FindsPureBlackAcrossTheFillBytes)
{
    // The object takes its width from the last page it converted.
    BlackSide(false);
    ASSERT_TRUE(Convert(SolidPage(kW, 2, 255, 255, 255), SKD_PAGE_FRONT, kW, 2));
    ASSERT_EQ(util.GetWidth(), kW);

    std::vector<unsigned char> img = Working(kW, 2, 255, 255, 255);  // fill bytes 0
    // 3020 is not a multiple of 3, so the scan has to restart at each row. Stepping through the
    // buffer in threes would read the two fill bytes and the first byte of this pixel as one black
    // pixel.
    unsigned char* px = img.data() + kStride;                       // first pixel of row 2
    px[0] = px[1] = px[2] = 0;
    img[5] = 0;  // a lone zero byte is not a black pixel
    const std::vector<unsigned char> before = img;

    unsigned char* k = util.ExtractKFromRGB(img.data(), 2 * kStride, false);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(img, before);
    for (int i = 0; i < 2 * kStride; ++i) {
        const bool black = i >= kStride && i < kStride + 3;
        ASSERT_EQ(k[i], black ? 0 : 255) << "byte " << i;
    }
    delete[] k;

    // With true the black pixel is also whitened in the source, while the fill bytes and the lone
    // zero at byte 5 stay 0.
    k = util.ExtractKFromRGB(img.data(), 2 * kStride, true);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k[kStride], 0);
    delete[] k;
    for (int i = 0; i < 2 * kStride; ++i) {
        const bool fill = i == kStride - 2 || i == kStride - 1 || i == 2 * kStride - 2 || i == 2 * kStride - 1;
        const int want = fill ? 0 : (i == 5 ? 0 : 255);
        ASSERT_EQ(img[i], want) << "byte " << i;
    }

    EXPECT_EQ(util.ExtractKFromRGB(nullptr, 10, true), nullptr);
}

} // namespace
