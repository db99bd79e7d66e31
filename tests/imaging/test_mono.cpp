/*
 * Checks the conversion of 24-bit images to 1-bit images by error diffusion, two halftone matrices
 * and line art, numbered 0 to 3. Image builds the padded input, Convert runs one conversion on a
 * private copy, and Bits turns the packed result into rows of '0' and '1' that can be compared as
 * text. Later tests go below that level, to rectangles in Dither24to1, to the in-place diffusion
 * of imageGrayScale and to its per-pixel steps. Diffusion keeps its state inside the pixels: byte
 * 0 holds the grey and then the dot, byte 1 the lightening error and byte 2 the darkening error.
 */
#include "ImageManip.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Serak::ImageManip;
using Serak::_tagIPParams;

_tagIPParams Params(int brightness = 0, int contrast = 0, int threshold = 127)
{
    // The braces zero the fields that are not set below, so gamma, saturation and the colour
    // offsets play no part in these tests.
    _tagIPParams p = {};
    p.brightness = static_cast<signed char>(brightness);
    p.contrast = static_cast<signed char>(contrast);
    p.threshold = static_cast<unsigned char>(threshold);
    return p;
}

// Rows round up to a multiple of 4 bytes. Width 37 needs 111 bytes and gets 112.
int InStride(int w) { return (3 * w + 3) & ~3; }
// One bit per pixel, rounded up to 32-bit units: width 32 gives 4 bytes, and width 33 gives 64 / 8
// = 8.
int OutStride(int w) { return ((w + 31) / 8) & ~3; }

// A 24-bit image in the layout AdjustMono expects, built from a grey or
// colour per pixel.
struct Image {
    int width, height;
    std::vector<unsigned char> bytes;

    // The callback must return either one value, used for the three bytes, or three values in
    // memory order. Bytes past the pixels of a row keep 0xCC, so code that reads padding as pixels
    // sees a value no test asked for.
    Image(int w, int h, const std::function<std::vector<int>(int x, int y)>& colour)
        : width(w), height(h), bytes(static_cast<size_t>(InStride(w)) * h, 0xCC)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::vector<int> c = colour(x, y);
                for (int k = 0; k < 3; ++k)
                    bytes[y * InStride(w) + 3 * x + k] = static_cast<unsigned char>(c.size() == 1 ? c[0] : c[k]);
            }
    }
};

Image Uniform(int w, int h, int grey)
{
    return Image(w, h, [grey](int, int) { return std::vector<int>{grey}; });
}

// Bits of the 1-bit image as rows of '1' (white) and '0' (black).
std::vector<std::string> Bits(const std::vector<unsigned char>& mono, int w, int h)
{
    std::vector<std::string> rows;
    for (int y = 0; y < h; ++y) {
        std::string row;
        // The leftmost pixel sits in the most significant bit. For x = 10 that is byte 1 shifted
        // right by 7 - 2 = 5.
        for (int x = 0; x < w; ++x)
            row += (mono[y * OutStride(w) + x / 8] >> (7 - x % 8)) & 1 ? '1' : '0';
        rows.push_back(row);
    }
    return rows;
}

// The image is taken by value because a conversion may use the pixel buffer as its workspace; a
// test can therefore convert the same image several times. The constructor gets stride 0, since
// both conversions work out their row lengths from the width.
std::vector<std::string> Convert(Image img, int method, _tagIPParams p = Params(), bool uv = false,
                                 int expectedResult = 1)
{
    // Zero filling matters for the check below: a bit set beyond the width can then only have come
    // from the conversion.
    std::vector<unsigned char> mono(static_cast<size_t>(OutStride(img.width)) * img.height, 0);
    ImageManip im(img.width, img.height, 0, p, true);
    im.Init();
    // The two entry points share their arguments. AdjustUVMono is the variant that runs diffusion
    // without brightness and contrast.
    const int r = uv ? im.AdjustUVMono(img.bytes.data(), mono.data(), static_cast<unsigned short>(method), false)
                     : im.AdjustMono(img.bytes.data(), mono.data(), static_cast<unsigned short>(method), false);
    EXPECT_EQ(expectedResult, r);
    // Bits beyond the width stay as the caller left them.
    for (int y = 0; y < img.height; ++y)
        for (int x = img.width; x < 8 * OutStride(img.width); ++x)
            EXPECT_EQ(0, (mono[y * OutStride(img.width) + x / 8] >> (7 - x % 8)) & 1);
    return Bits(mono, img.width, img.height);
}

std::vector<std::string> Rows(int w, int h, char c)
{
    return std::vector<std::string>(h, std::string(w, c));
}

class EveryMethod : public ::testing::TestWithParam<int> {};

// Width 37 fills four bytes and 5 bits of a fifth, so this also covers the partly used last byte.
// White must stay free of stray dots in the diffusion as well.
TEST_P(EveryMethod, WhiteGivesAllBitsSet)
{
    EXPECT_EQ(Rows(37, 5, '1'), Convert(Uniform(37, 5, 255), GetParam()));
}

TEST_P(EveryMethod, BlackGivesAllBitsClear)
{
    EXPECT_EQ(Rows(37, 5, '0'), Convert(Uniform(37, 5, 0), GetParam()));
}

// 0 is diffusion, 1 the 6x6 halftone, 2 the 8x8 halftone and 3 line art.
INSTANTIATE_TEST_SUITE_P(Methods, EveryMethod, ::testing::Values(0, 1, 2, 3));

TEST(MonoLineArt, WhiteAtAnyThresholdBelow255)
{
    // Line art needs a grey strictly above the threshold, so 254 is the highest one that white
    // still passes.
    for (int t : {0, 127, 254})
        EXPECT_EQ(Rows(9, 2, '1'), Convert(Uniform(9, 2, 255), 3, Params(0, 0, t))) << t;
}

TEST(MonoLineArt, GreyAboveTheThresholdIsWhite)
{
    // greyLum(127, 127, 127) is 126; (128, 128, 128) is 128; (0, 0, 255) is 76.
    const int greys[] = {127, 128, 255, 0};
    Image img(4, 1, [&](int x, int) { return x == 3 ? std::vector<int>{0, 0, 255} : std::vector<int>{greys[x]}; });
    EXPECT_EQ(std::vector<std::string>{"0110"}, Convert(img, 3, Params(0, 0, 127)));
    // The last pixel has grey 76, equal to the threshold, and stays black, which fixes the
    // comparison as strict.
    EXPECT_EQ(std::vector<std::string>{"1110"}, Convert(img, 3, Params(0, 0, 76)));
    // Brightness and contrast play no part in line art.
    EXPECT_EQ(std::vector<std::string>{"0110"}, Convert(img, 3, Params(100, -100, 127)));
}

TEST(MonoHalftone, SixBySixCellPlacesTheDarkestDots)
{
    // Darkness 28 (grey 227): black where the 6x6 matrix at (x mod 6, y mod 6)
    // holds 14 or 28.
    const std::vector<std::string> expected = {
        "111111", "111101", "111101", "111111", "101111", "101111", "111111",
    };
    // Seven rows are one more than the matrix has, so the last row shows the pattern starting
    // again at matrix row 0.
    EXPECT_EQ(expected, Convert(Uniform(6, 7, 227), 1));
}

TEST(MonoHalftone, EightByEightCellPlacesTheDarkestDots)
{
    // Darkness 47 (grey 208): black where the 8x8 matrix holds 47 or less.
    const std::vector<std::string> expected = {
        "1111100", "1111100", "1111100", "1111111",
        "1001111", "1001111", "1001111", "1111111", "1111100",
    };
    // Row 8 repeats matrix row 0. Width 7 leaves the last matrix column out of view.
    EXPECT_EQ(expected, Convert(Uniform(7, 9, 208), 2));
}

TEST(MonoHalftone, DarknessWeighsTheThirdByteAsRed)
{
    // At (5, 2) the 6x6 threshold is 42: (0, 255, 255) has darkness 28 and
    // stays white, (255, 255, 0) has darkness 76 and turns black.
    for (bool redGone : {false, true}) {
        Image img(6, 3, [&](int x, int y) {
            if (x == 5 && y == 2)
                return redGone ? std::vector<int>{255, 255, 0} : std::vector<int>{0, 255, 255};
            return std::vector<int>{255};
        });
        // Pixels other than (5, 2) are white, so a dot at that place depends on its own colour
        // alone.
        const std::vector<std::string> out = Convert(img, 1);
        EXPECT_EQ(redGone ? '0' : '1', out[2][5]);
        EXPECT_EQ("111111", out[0]);
    }
}

TEST(MonoHalftone, UsesTheContrastEvenWithoutAdjustment)
{
    // Contrast -100 maps every byte to 0: all dark.
    EXPECT_EQ(Rows(5, 3, '0'), Convert(Uniform(5, 3, 255), 1, Params(0, -100)));
    // The unadjusted entry point gives the same black result, so the halftones read the contrast
    // table on both paths. Diffusion differs, as RefusedParametersPackTheInputAsItIs shows.
    EXPECT_EQ(Rows(5, 3, '0'), Convert(Uniform(5, 3, 255), 2, Params(0, -100), true));
}

TEST(MonoHalftone, LeavesTheInputAlone)
{
    Image img = Uniform(6, 4, 100);
    // The snapshot includes the row padding. Halftones must work out darkness without storing
    // anything in the source image.
    const std::vector<unsigned char> before = img.bytes;
    std::vector<unsigned char> mono(OutStride(6) * 4, 0);
    _tagIPParams p = Params();
    ImageManip im(6, 4, 0, p, true);
    im.Init();
    EXPECT_EQ(1, im.AdjustMono(img.bytes.data(), mono.data(), 1, false));
    EXPECT_EQ(before, img.bytes);
}

// Eight columns fit one output byte, so each expected string is one packed byte, read from the
// left.
struct DiffusionCase {
    const char* name;
    std::function<std::vector<int>(int, int)> colour;
    int brightness, contrast;
    std::vector<std::string> expected;
};

void PrintTo(const DiffusionCase& c, std::ostream* os) { *os << c.name; }

class Diffusion : public ::testing::TestWithParam<DiffusionCase> {};

// The patterns depend on the dot rule, the error shares and the order in which pixels are visited.
// A change to any of these moves dots here even if the average grey stays right.
TEST_P(Diffusion, MatchesGoldenDots)
{
    const DiffusionCase& c = GetParam();
    EXPECT_EQ(c.expected, Convert(Image(8, 4, c.colour), 0, Params(c.brightness, c.contrast))) << c.name;
}

std::function<std::vector<int>(int, int)> Grey(int g)
{
    // g is captured by value because the returned function outlives this call.
    return [g](int, int) { return std::vector<int>{g}; };
}

// In "edges" the pixel at x = 2 has level 40 and is followed by 120, so it takes the dark side.
// The one at x = 5 has 120 and is followed by 230, so it is dark as well, which gives 00011011 in
// every row.
INSTANTIATE_TEST_SUITE_P(Images, Diffusion, ::testing::Values(
    DiffusionCase{"grey 128", Grey(128), 0, 0, {"10110110", "11111111", "01010101", "11111111"}},
    DiffusionCase{"grey 200", Grey(200), 0, 0, {"11111111", "11011101", "11111111", "11111111"}},
    DiffusionCase{"grey 60", Grey(60), 0, 0, {"01010101", "10111011", "01010110", "10111011"}},
    DiffusionCase{"grey 128 brightened", Grey(128), 20, 30,
                  {"11111111", "10110111", "11111110", "11111111"}},
    // Three bands: the dot before a strong step follows its own side.
    DiffusionCase{"edges",
                  [](int x, int) {
                      const int level[] = {40, 40, 40, 120, 120, 120, 230, 230};
                      return std::vector<int>{level[x]};
                  },
                  0, 0, {"00011011", "00011011", "00011011", "00011011"}},
    DiffusionCase{"ramp", [](int x, int) { return std::vector<int>{36 * x}; }, 0, 0,
                  {"01101111", "01111111", "01011111", "01111111"}}));

// Rectangles that start at column 0 take a row-wise pass; others take the
// per-pixel steps. Column 0 lies outside a rectangle that starts at column 1
// and receives only shares nothing reads, so both must leave every pixel of
// the rectangle alike: dot, 0, darkening error.
TEST(MonoDiffusion, RowPassMatchesThePixelSteps)
{
    struct Case {
        const char* name;
        std::function<int(int x, int y, int k)> byte;
        int brightness, contrast;
    };
    unsigned seed = 12345;
    // A fixed seed and unsigned arithmetic, which wraps by definition, give the same noise on each
    // run, so a failure can be repeated.
    auto noise = [&seed]() { seed = seed * 1103515245u + 12345u; return static_cast<int>((seed >> 16) & 0xFF); };
    std::vector<unsigned char> random(3 * 61 * 23);
    for (unsigned char& b : random)
        b = static_cast<unsigned char>(noise());
    const Case cases[] = {
        {"noise", [&](int x, int y, int k) { return random[(y * 61 + x) * 3 + k]; }, 0, 0},
        {"noise adjusted", [&](int x, int y, int k) { return random[(y * 61 + x) * 3 + k]; }, 30, -40},
        {"ramp", [](int x, int y, int) { return (x * 5 + y * 3) % 256; }, 0, 0},
        {"dark ramp", [](int x, int y, int) { return (x * 2 + y) % 90; }, -20, 60},
        {"text on white", [](int x, int y, int) { return (x / 3 + y / 4) % 5 == 0 ? 0 : 255; }, 0, 0},
        {"flat grey", [](int, int, int) { return 131; }, 0, 0},
        {"bands", [](int x, int, int) { return x % 20 < 7 ? 20 : x % 20 < 14 ? 140 : 235; }, 10, 10},
    };
    const int w = 60, h = 22;
    // The buffer has one more column than the picture. Column 0 stays free, and the picture starts
    // at column 1.
    const long stride = InStride(w + 1);
    for (const Case& c : cases) {
        std::vector<unsigned char> a(static_cast<size_t>(stride) * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k)
                    a[y * stride + 3 * (x + 1) + k] = static_cast<unsigned char>(c.byte(x, y, k));
        // The copy must be taken before the first call, because imageGrayScale overwrites its
        // input.
        std::vector<unsigned char> b = a;
        ASSERT_EQ(1, ImageManip::imageGrayScale(a.data(), stride, 1, 0, w + 1, h, c.brightness, c.contrast, 0));
        // Moving the pointer by one pixel makes the same picture start at column 0 and so selects
        // the row-wise pass. The stride still belongs to the whole buffer, and the right edge is
        // exclusive in both calls.
        ASSERT_EQ(1, ImageManip::imageGrayScale(b.data() + 3, stride, 0, 0, w, h, c.brightness, c.contrast, 0));
        // All differences are counted, but the first three alone are described, to keep a failing
        // log readable.
        int differences = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 1; x <= w; ++x)
                for (int k = 0; k < 3; ++k)
                    if (a[y * stride + 3 * x + k] != b[y * stride + 3 * x + k] && ++differences <= 3)
                        ADD_FAILURE() << c.name << ": pixel " << x - 1 << "," << y << " byte " << k << ": "
                                      << int(a[y * stride + 3 * x + k]) << " vs " << int(b[y * stride + 3 * x + k]);
        EXPECT_EQ(0, differences) << c.name;
    }
}

TEST(MonoDiffusion, RefusedParametersPackTheInputAsItIs)
{
    // Brightness 101 is refused; byte 0 of each pixel decides its bit.
    Image img(4, 1, [](int x, int) {
        // Bytes 0 are 0, 1, 0 and 200, and the nonzero ones come out white: 0101. Packing looks at
        // byte 0 because diffusion would have left its dot there. The refused parameters do not
        // show in the result, since Convert still expects 1.
        const std::vector<int> px[] = {{0, 255, 255}, {1, 0, 0}, {0, 0, 0}, {200, 0, 0}};
        return px[x];
    });
    EXPECT_EQ(std::vector<std::string>{"0101"}, Convert(img, 0, Params(101)));
    EXPECT_EQ(std::vector<std::string>{"0101"}, Convert(img, 0, Params(0, 101)));
    // Without adjustment the same parameters are not looked at.
    EXPECT_EQ(std::vector<std::string>{"1001"}, Convert(img, 0, Params(101), true));
}

TEST(MonoMethods, UnknownMethodWritesNothing)
{
    Image img = Uniform(8, 2, 0);
    // 0x5A has both set and clear bits, so writing either white or black into the buffer would be
    // noticed.
    std::vector<unsigned char> mono(OutStride(8) * 2, 0x5A);
    _tagIPParams p = Params();
    ImageManip im(8, 2, 0, p, true);
    im.Init();
    EXPECT_EQ(0, im.AdjustMono(img.bytes.data(), mono.data(), 4, false));
    EXPECT_EQ(0, im.AdjustMono(img.bytes.data(), mono.data(), 0xFFFF, true));
    EXPECT_EQ(std::vector<unsigned char>(OutStride(8) * 2, 0x5A), mono);
    // Method 0 is valid, so the 0 in these two calls comes from the null buffer.
    EXPECT_EQ(0, im.AdjustMono(nullptr, mono.data(), 0, false));
    EXPECT_EQ(0, im.AdjustMono(img.bytes.data(), nullptr, 0, false));
}

TEST(MonoMethods, FlipWalksFromTheLastRow)
{
    // Converting with flip equals converting the upside-down image and
    // turning the result over; the input comes back in its own order.
    const int w = 13, h = 9;
    // The colours change with y, so a conversion that walked the rows in the wrong direction could
    // not match by symmetry. The differing bytes also exercise the grey weights.
    auto colour = [](int x, int y) { return std::vector<int>{(x * 29 + y * 53) % 256, (x * 7) % 256, y * 20}; };
    auto upside = [&](int x, int y) { return colour(x, h - 1 - y); };
    for (int method = 0; method <= 3; ++method) {
        Image img(w, h, colour);
        std::vector<unsigned char> flipped(OutStride(w) * h, 0);
        _tagIPParams p = Params(0, 0, 100);
        ImageManip im(w, h, 0, p, true);
        im.Init();
        ASSERT_EQ(1, im.AdjustMono(img.bytes.data(), flipped.data(), static_cast<unsigned short>(method), true));

        // Diffusion depends on the order of rows, so flipping the finished dots of an ordinary run
        // would not do. The reference runs over the upside-down picture and its rows are then
        // reversed.
        std::vector<std::string> reference = Convert(Image(w, h, upside), method, p);
        std::vector<std::string> got = Bits(flipped, w, h);
        EXPECT_EQ(std::vector<std::string>(reference.rbegin(), reference.rend()), got) << method;
        // The halftones must leave the input as it was. Diffusion is left out because it writes
        // its dots and errors into the image.
        if (method == 1 || method == 2) {
            EXPECT_EQ(Image(w, h, colour).bytes, img.bytes) << method;
        }
    }
}

TEST(MonoDither, WritesOnlyTheRectangle)
{
    Image img = Uniform(10, 4, 255);
    std::vector<unsigned char> mono(OutStride(10) * 4, 0);
    _tagIPParams p = Params();
    ImageManip im(10, 4, 0, p, true);
    im.Init();
    for (int method = 0; method <= 3; ++method) {
        // The bits of the previous method must go first, or a method that writes nothing would
        // pass on old dots.
        std::fill(mono.begin(), mono.end(), 0);
        Image work = img;
        // The right and bottom edges are exclusive: {2, 1, 9, 3} covers columns 2 to 8 of rows 1
        // and 2. Columns 0 and 1 share a byte with column 2, so the writer has to change single
        // bits rather than whole bytes.
        EXPECT_EQ(1, im.Dither24to1(work.bytes.data(), InStride(10), mono.data(), OutStride(10),
                                    static_cast<unsigned short>(method), 0, __RECT{2, 1, 9, 3}, 0, false));
        const std::vector<std::string> expected = {"0000000000", "0011111110", "0011111110", "0000000000"};
        EXPECT_EQ(expected, Bits(mono, 10, 4)) << method;
    }
}

TEST(MonoDither, RefusesRectanglesAndStridesThatDoNotFit)
{
    struct Case {
        const char* name;
        __RECT rect;
        long inStride, outStride;
    };
    // Each case breaks one rule, with the rest kept valid. Eleven pixels need 33 bytes, so the
    // first case gets stride 36 and fails on the width alone. For width 10, strides 29 and 1 are
    // one byte short of the 30 and 2 that a row needs.
    const Case cases[] = {
        {"right past width", {0, 0, 11, 4}, 36, 4},
        {"bottom past height", {0, 0, 10, 5}, 32, 4},
        {"negative left", {-1, 0, 10, 4}, 32, 4},
        {"right before left", {5, 0, 4, 4}, 32, 4},
        {"bottom before top", {0, 3, 10, 2}, 32, 4},
        {"input stride short", {0, 0, 10, 4}, 29, 4},
        {"output stride short", {0, 0, 10, 4}, 32, 1},
        {"negative strides", {0, 0, 10, 4}, -32, -4},
    };
    _tagIPParams p = Params();
    ImageManip im(10, 4, 0, p, true);
    im.Init();
    for (const Case& c : cases)
        for (int method = 0; method <= 3; ++method) {
            Image img = Uniform(10, 4, 255);
            // A refusal has to come before any pixel is touched, since diffusion would otherwise
            // leave a half-converted image behind.
            const std::vector<unsigned char> before = img.bytes;
            std::vector<unsigned char> mono(OutStride(10) * 4, 0);
            EXPECT_EQ(0, im.Dither24to1(img.bytes.data(), c.inStride, mono.data(), c.outStride,
                                        static_cast<unsigned short>(method), 0, c.rect, 0, false))
                << c.name;
            EXPECT_EQ(std::vector<unsigned char>(OutStride(10) * 4, 0), mono) << c.name;
            EXPECT_EQ(before, img.bytes) << c.name;
        }
}

TEST(MonoDither, EnhancedDiffusionKeepsWhiteAndBlack)
{
    _tagIPParams p = Params();
    ImageManip im(8, 2, 0, p, true);
    im.Init();
    for (int grey : {0, 255}) {
        Image img = Uniform(8, 2, grey);
        std::vector<unsigned char> mono(OutStride(8) * 2, 0);
        // The 1 after the method number selects the enhanced diffusion; the other tests here pass
        // 0.
        EXPECT_EQ(1, im.Dither24to1(img.bytes.data(), InStride(8), mono.data(), OutStride(8), 0, 1,
                                    __RECT{0, 0, 8, 2}, 0, false));
        EXPECT_EQ(Rows(8, 2, grey ? '1' : '0'), Bits(mono, 8, 2));
    }
}

TEST(MonoPixels, Linerize)
{
    struct Case {
        int v, lo, hi, expected;
    };
    // A value above 248 becomes 255 and one below 7 becomes 0, whatever the range. Between them lo
    // maps to 0 and hi to 254, so 255 still marks near white. The curve is not linear: 150,
    // halfway between 100 and 200, gives 158.
    const Case cases[] = {
        {249, 0, 255, 255}, {248, 100, 248, 254}, {6, 0, 255, 0}, {7, 7, 200, 0},
        {128, 0, 255, 160}, {150, 100, 200, 158}, {200, 100, 200, 254}, {100, 100, 200, 0},
    };
    for (const Case& c : cases) {
        unsigned char px[3] = {static_cast<unsigned char>(c.v), 9, 9};
        ImageManip::pixelLinerize(px, c.lo, c.hi);
        EXPECT_EQ(c.expected, px[0]) << c.v << " in " << c.lo << ".." << c.hi;
        // The error bytes are separate state and must survive the rewrite of the grey in byte 0.
        EXPECT_EQ(9, px[1]);
    }
}

TEST(MonoPixels, IdealClampsTheErrors)
{
    struct Case {
        unsigned char px[3];
        int expected;
    };
    // The ideal value is grey plus lightening error minus darkening error: 100 + 20 - 50 = 70.
    // Results of -40 and 270 are clamped to 0 and 255.
    const Case cases[] = {{{100, 20, 50}, 70}, {{10, 0, 50}, 0}, {{250, 20, 0}, 255}, {{0, 255, 0}, 255}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ImageManip::pixelIdeal(c.px));
}

// v is the grey of the pixel, next that of its right neighbour, and ideal the value after errors.
// hasNext is false for the last pixel of a row.
struct DotCase {
    int v, next, ideal;
    bool hasNext;
    int expected;
};

TEST(MonoPixels, DotRule)
{
    // The rules apply in order: near white or black, then a step of more than 64 to the neighbour,
    // then the ideal value, which is white from 128 on. So 200 beside 100 is white even with ideal
    // 0, while 200 beside 136 falls through to the ideal and is black.
    const DotCase cases[] = {
        {249, 0, 0, true, 255},    {6, 255, 255, true, 0},     // near white and near black win
        {200, 100, 0, true, 255},  {100, 200, 255, true, 0},   // strong step: follow own side
        {200, 136, 0, true, 0},    {100, 164, 255, true, 255}, // step of 64 is not strong
        {200, 100, 0, false, 0},   {100, 200, 255, false, 255}, // last pixel: ideal only
        {128, 128, 128, true, 255}, {128, 128, 127, true, 0},
    };
    for (const DotCase& c : cases) {
        const unsigned char px[6] = {static_cast<unsigned char>(c.v), 0, 0, static_cast<unsigned char>(c.next), 0, 0};
        EXPECT_EQ(c.expected, ImageManip::pixelBlkWht1(px, c.ideal, c.hasNext))
            << c.v << " next " << c.next << " ideal " << c.ideal;
    }
}

TEST(MonoPixels, EnhancedDotRule)
{
    // v is the grey before linearisation here.
    const DotCase cases[] = {
        {6, 249, 0, true, 255},   {6, 248, 255, true, 0},   {249, 0, 0, true, 255},
        {200, 100, 0, true, 255}, {100, 200, 255, true, 0}, {100, 120, 128, true, 255},
        {100, 120, 127, true, 0}, {6, 249, 255, false, 0},  {248, 0, 127, false, 0},
        {249, 0, 0, false, 255},
    };
    for (const DotCase& c : cases) {
        // Byte 0 stays 0 because the rule takes the grey through v.
        const unsigned char px[6] = {0, 0, 0, static_cast<unsigned char>(c.next), 0, 0};
        EXPECT_EQ(c.expected, ImageManip::pixelBlkWht2(px, c.v, c.ideal, c.hasNext))
            << c.v << " next " << c.next << " ideal " << c.ideal;
    }
}

// Two rows of 5 pixels; returns byte k of every pixel after one spread from x = 2.
std::vector<int> Spread(unsigned char dot, int ideal, int k, unsigned char fill = 0)
{
    std::vector<unsigned char> px(30, fill);
    unsigned char* at = px.data() + 6;
    // Offset 6 is pixel 2 of the first row, and 15 more bytes lead to the pixel below it. The
    // trailing counts say how many pixels lie to the right in this row, and to the left and right
    // in the next; two each way lets all seven shares land.
    ImageManip::burkesThis2(at, dot, ideal, 2);
    ImageManip::burkesNext2(at + 15, dot, ideal, 2, 2);
    std::vector<int> out;
    for (int i = 0; i < 10; ++i)
        out.push_back(px[3 * i + k]);
    return out;
}

// The seven shares add up to the full 128, so nothing is lost away from the edges. They go to byte
// 2 and leave byte 1 alone.
TEST(MonoPixels, WhiteDotSpreadsDarkeningError)
{
    // e = 255 - 127 = 128: shares 32, 16 in the row; 8, 16, 32, 16, 8 below.
    EXPECT_EQ((std::vector<int>{0, 0, 0, 32, 16, 8, 16, 32, 16, 8}), Spread(255, 127, 2));
    EXPECT_EQ(std::vector<int>(10, 0), Spread(255, 127, 1));
    // Sums saturate at 255.
    EXPECT_EQ((std::vector<int>{250, 250, 250, 255, 255, 255, 255, 255, 255, 255}), Spread(255, 127, 2, 250));
}

// Shares of 100 and 255 are cut separately and then added: below, 25 + 63 = 88, beside it 12 + 31
// = 43, and at the ends 6 + 15 = 21. The right neighbour would also get 88 but is set to 255.
TEST(MonoPixels, BlackDotSpreadsLighteningErrorTwice)
{
    // ideal 100 and then 255; the right neighbour is forced to 255.
    EXPECT_EQ((std::vector<int>{0, 0, 0, 255, 43, 21, 43, 88, 43, 21}), Spread(0, 100, 1));
    EXPECT_EQ(std::vector<int>(10, 0), Spread(0, 100, 2));
}

// The error is 255 and the share below is a quarter, cut to 63. Shares for pixels outside the
// rectangle are dropped, not moved elsewhere, and these buffers have no room for them. A white dot
// fills byte 2 and a black dot byte 1.
TEST(MonoPixels, SpreadStaysInsideTheRectangle)
{
    // At x = 0 with nothing to the right only the pixel below takes a share.
    std::vector<unsigned char> px(6, 0);
    ImageManip::burkesThis2(px.data(), 255, 0, 0);
    ImageManip::burkesNext2(px.data() + 3, 255, 0, 0, 0);
    EXPECT_EQ((std::vector<unsigned char>{0, 0, 0, 0, 0, 63}), px);
    std::vector<unsigned char> black(6, 0);
    ImageManip::burkesThis2(black.data(), 0, 0, 0);
    ImageManip::burkesNext2(black.data() + 3, 0, 0, 0, 0);
    EXPECT_EQ((std::vector<unsigned char>{0, 0, 0, 0, 63, 0}), black);
}

TEST(MonoGreyScale, RefusesParametersOutOfRange)
{
    Image img = Uniform(2, 1, 128);
    const std::vector<unsigned char> before = img.bytes;
    struct Case {
        short brightness, contrast;
    };
    // The values lie one step outside -100 to 100. The refusal must leave the pixels alone,
    // because AdjustMono then packs them as they are.
    for (const Case& c : {Case{101, 0}, Case{-101, 0}, Case{0, 101}, Case{0, -101}}) {
        EXPECT_EQ(0, ImageManip::imageGrayScale(img.bytes.data(), InStride(2), 0, 0, 2, 1, c.brightness,
                                                c.contrast, 0));
        EXPECT_EQ(before, img.bytes);
    }
    EXPECT_EQ(0, ImageManip::imageGrayScale(nullptr, InStride(2), 0, 0, 2, 1, 0, 0, 0));
}

TEST(MonoGreyScale, EightBitGrey)
{
    Image img(3, 2, [](int x, int y) { return std::vector<int>{x == 0 ? 128 : (x == 1 ? 255 : 0), 128 + y, 128}; });
    std::vector<unsigned char> grey(2 * 4, 0xEE);
    _tagIPParams p = Params();
    // No Init is needed on this path: the grey values come out right without it.
    ImageManip im(3, 2, 0, p, true);
    EXPECT_EQ(1, im.imageGrayScaleDither(img.bytes.data(), InStride(3), grey.data(), 4, 10, 0, 0));
    // greyLum plus 25.
    EXPECT_EQ((std::vector<unsigned char>{153, 167, 138, 0xEE, 153, 168, 138, 0xEE}), grey);
    EXPECT_EQ(0, im.imageGrayScaleDither(img.bytes.data(), InStride(3), grey.data(), 4, 0, -101, 0));
    // Three grey pixels need 3 bytes, so an output stride of 2 is refused.
    EXPECT_EQ(0, im.imageGrayScaleDither(img.bytes.data(), InStride(3), grey.data(), 2, 0, 0, 0));
}

} // namespace
