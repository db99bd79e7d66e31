/*
 * Pins down the pixel adjustments of ImageManip, its free brightness, contrast and grey functions,
 * and its constants to exact bytes. Most table checks go through RunRamp, which feeds a ramp of
 * byte values to one adjustment, so that the output row is itself the lookup table and can be
 * compared entry by entry. Saturation, threshold and refused geometry use small hand-made images
 * instead. An ImageManip is constructed, then given Init, then asked to adjust a buffer in place.
 * The return value counts as well: 1 for work done, 0 for refused input or for a gamma that
 * changes nothing.
 */
#include "ImageManip.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace {

using Serak::ImageManip;
using Serak::_tagIPParams;

// The casts narrow to the field types, so -128 to 127 survive unchanged for the signed fields and
// 0 to 255 for the threshold. The table cases rely on this when they pass -127 and -128.
_tagIPParams Params(int brightness = 0, int contrast = 0, int saturation = 0, int gamma = 0,
                    int red = 0, int green = 0, int blue = 0, int threshold = 0)
{
    _tagIPParams p;
    p.brightness = static_cast<signed char>(brightness);
    p.contrast = static_cast<signed char>(contrast);
    p.saturation = static_cast<signed char>(saturation);
    p.gamma = static_cast<signed char>(gamma);
    p.red = static_cast<signed char>(red);
    p.green = static_cast<signed char>(green);
    p.blue = static_cast<signed char>(blue);
    p.threshold = static_cast<unsigned char>(threshold);
    return p;
}

// Two rows of the ramp (i, i, i) for i = 0..255, each row padded with 4 bytes
// of 0xAA. Running an adjustment over it reads back its tables.
const int kRampWidth = 256;
// 772 bytes against the 768 that the pixels fill. An adjustment that ignored the stride would
// start the second row 4 bytes early and fail the row comparison in RunRamp.
const int kRampStride = 3 * kRampWidth + 4;

// byte[k][i] is what input value i became in byte k of a pixel, with 256 entries per vector after
// RunRamp.
struct Tables {
    std::vector<int> byte[3];
};

// The adjustment arrives as a pointer to member, so one helper serves several methods. The table
// is read from the first output row; the second row and the padding are only checked. Pass
// expectedResult 0 when the method should report that it did nothing.
Tables RunRamp(const _tagIPParams& params, bool mono, int (ImageManip::*adjust)(unsigned char*),
               int expectedResult = 1)
{
    std::vector<unsigned char> img(2 * kRampStride, 0xAA);
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < kRampWidth; ++i)
            for (int k = 0; k < 3; ++k)
                img[y * kRampStride + 3 * i + k] = static_cast<unsigned char>(i);
    _tagIPParams p = params;
    ImageManip im(kRampWidth, 2, kRampStride, p, mono);
    // Init has to come before the adjustment. Without it AdjustBrightness maps bytes to 0, as
    // TablesAreEmptyBeforeInit shows.
    im.Init();
    EXPECT_EQ(expectedResult, (im.*adjust)(img.data()));

    Tables t;
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < kRampWidth; ++i) {
            // Pixel i went in as (i, i, i), so its three output bytes are entry i of the three
            // tables.
            t.byte[k].push_back(img[3 * i + k]);
            EXPECT_EQ(img[3 * i + k], img[kRampStride + 3 * i + k]) << "second row differs at " << i;
        }
    for (int y = 0; y < 2; ++y)
        for (int i = 3 * kRampWidth; i < kRampStride; ++i)
            EXPECT_EQ(0xAA, img[y * kRampStride + i]) << "row padding changed";
    return t;
}

// An input byte and the output byte expected for it.
struct Entry {
    int index;
    int value;
};

struct TableCase {
    const char* name;
    _tagIPParams params;
    bool mono;
    int (ImageManip::*adjust)(unsigned char*);
    std::vector<Entry> entries;
};

// GoogleTest finds this overload by argument lookup and prints the case name; otherwise it would
// dump the raw bytes of the struct.
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class TableEntries : public ::testing::TestWithParam<TableCase> {};

// One expected value is held against all three bytes of the pixel, so a case here must treat them
// alike. Separate colour offsets are tested in ColourOffsetsGoToTheirOwnByte.
TEST_P(TableEntries, AdjustmentMapsEveryByteThroughItsTable)
{
    const TableCase& c = GetParam();
    const Tables t = RunRamp(c.params, c.mono, c.adjust);
    for (const Entry& e : c.entries)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(e.value, t.byte[k][e.index]) << c.name << " entry " << e.index;
}

const auto B = &ImageManip::AdjustBrightness;
const auto C = &ImageManip::AdjustContrast;
const auto G = &ImageManip::AdjustGamma;

// In colour mode brightness is a plain offset with clamping: 50 takes 100 to 150, and 205 and
// above to 255. Contrast stretches around the middle by ((100 + c) / 100) squared. For c = 100 the
// factor is 4, so 96 gives ((96 / 255 - 0.5) * 4 + 0.5) * 255 = 1.5, cut to 1. For c = -100 the
// factor is 0 and the listed bytes end at 127.
INSTANTIATE_TEST_SUITE_P(Colour, TableEntries, ::testing::Values(
    TableCase{"brightness 0", Params(0), false, B, {{0, 0}, {1, 1}, {128, 128}, {255, 255}}},
    TableCase{"brightness 50", Params(50), false, B, {{0, 50}, {100, 150}, {205, 255}, {255, 255}}},
    TableCase{"brightness -50", Params(-50), false, B, {{0, 0}, {50, 0}, {128, 78}, {255, 205}}},
    // Single precision: contrast 0 lowers 1..63 by one.
    TableCase{"contrast 0", Params(0, 0), false, C,
              {{0, 0}, {1, 0}, {32, 31}, {63, 62}, {64, 64}, {128, 128}, {255, 255}}},
    TableCase{"contrast 100", Params(0, 100), false, C,
              {{0, 0}, {95, 0}, {96, 1}, {127, 125}, {128, 129}, {159, 253}, {160, 255}, {255, 255}}},
    TableCase{"contrast -100", Params(0, -100), false, C, {{0, 127}, {128, 127}, {255, 127}}},
    // Below -100 the squared factor grows again, without inverting the ramp:
    // Contrast -25 (x 127 / 25 = -127) spans 118 to 136.
    TableCase{"contrast -127", Params(0, -127), false, C,
              {{0, 118}, {64, 122}, {127, 127}, {128, 127}, {200, 132}, {255, 136}}},
    TableCase{"contrast -128", Params(0, -128), false, C, {{0, 117}, {64, 122}, {200, 133}, {255, 137}}},
    TableCase{"contrast 50", Params(0, 50), false, C, {{64, 0}, {95, 54}, {128, 128}, {160, 200}, {254, 255}}},
    TableCase{"contrast -50", Params(0, -50), false, C, {{0, 95}, {64, 111}, {128, 127}, {255, 159}}},
    TableCase{"gamma 25", Params(0, 0, 0, 25), false, G,
              {{0, 0}, {1, 146}, {64, 222}, {128, 238}, {250, 254}, {255, 255}}},
    TableCase{"gamma -25", Params(0, 0, 0, -25), false, G,
              {{0, 0}, {128, 0}, {200, 22}, {250, 209}, {255, 255}}},
    TableCase{"gamma 10", Params(0, 0, 0, 10), false, G, {{1, 76}, {64, 188}, {128, 219}, {255, 255}}},
    TableCase{"gamma 30 counts as 0", Params(0, 0, 0, 30), false, G,
              {{0, 0}, {1, 1}, {128, 128}, {254, 254}, {255, 255}}}));

// In mono mode brightness is a percentage of 255: 50 adds 127 and -10 subtracts 25, so 26 becomes
// 1. Contrast keeps 0 at 0 and pulls towards black, so -100 gives 0 where the colour tables give
// 127.
INSTANTIATE_TEST_SUITE_P(Mono, TableEntries, ::testing::Values(
    TableCase{"brightness 50", Params(50), true, B, {{0, 127}, {100, 227}, {128, 255}, {255, 255}}},
    TableCase{"brightness -10", Params(-10), true, B, {{0, 0}, {25, 0}, {26, 1}, {100, 75}, {255, 230}}},
    TableCase{"brightness -120", Params(-120), true, B, {{10, 0}, {255, 0}}},
    TableCase{"contrast 0", Params(0, 0), true, C, {{0, 0}, {1, 1}, {63, 63}, {255, 255}}},
    TableCase{"contrast 100", Params(0, 100), true, C, {{0, 0}, {255, 254}}},
    TableCase{"contrast 50", Params(0, 50), true, C, {{0, 0}, {128, 163}}},
    TableCase{"contrast -50", Params(0, -50), true, C, {{128, 58}, {255, 229}}},
    TableCase{"contrast -100", Params(0, -100), true, C, {{0, 0}, {128, 0}, {255, 0}}},
    TableCase{"contrast below -100 clamps", Params(0, -128), true, C, {{0, 0}, {128, 0}, {255, 0}}}));

TEST(ImageManipTables, ZeroGammaChangesNothingAndSaysSo)
{
    // The expected result is 0 although the input was valid, so a caller can't read 0 from
    // AdjustGamma as a refusal. Zero offsets in AdjustRGB and brightness 0 still return 1.
    const Tables t = RunRamp(Params(0, 0, 0, 0), false, &ImageManip::AdjustGamma, 0);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(i, t.byte[0][i]);
}

TEST(ImageManipTables, ColourOffsetsGoToTheirOwnByte)
{
    // red applies to the first byte, green to the second, blue to the third.
    const Tables t = RunRamp(Params(0, 0, 0, 0, 10, -20, 127), false, &ImageManip::AdjustRGB);
    // Rows are pixel bytes and columns follow the order in index, which is not ascending. With
    // offset 10, 250 would be 260 and clamps to 255; with -20, 0 clamps to 0 and 250 gives 230.
    const int expected[3][4] = {{10, 110, 255, 255}, {0, 80, 235, 230}, {127, 227, 255, 255}};
    const int index[4] = {0, 100, 255, 250};
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(expected[k][j], t.byte[k][index[j]]) << "byte " << k << " entry " << index[j];
}

TEST(ImageManipTables, ZeroOffsetsAreIdentities)
{
    const Tables t = RunRamp(Params(), false, &ImageManip::AdjustRGB);
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(i, t.byte[k][i]);
}

// The missing Init is deliberate. Brightness 0 would be an identity after Init, yet here 10, 200
// and 255 turn to 0 while the call still returns 1, so the result does not reveal the skipped
// step.
TEST(ImageManipTables, TablesAreEmptyBeforeInit)
{
    std::vector<unsigned char> img = {10, 200, 255};
    _tagIPParams p = Params();
    ImageManip im(1, 1, 3, p, false);
    EXPECT_EQ(1, im.AdjustBrightness(img.data()));
    EXPECT_EQ((std::vector<unsigned char>{0, 0, 0}), img);
}

struct BrightnessCase {
    int value;
    short brightness;
    int expected;
};

// The offset is brightness * 255 / 100, cut towards zero before it is added: -1 gives -2.55, then
// -2, so 128 becomes 126. Values beyond 100 are accepted and the sum is clamped, as 300 shows.
TEST(ImageManipFunctions, Brightness)
{
    const BrightnessCase cases[] = {
        {200, 50, 255}, {10, -120, 0}, {100, 0, 100}, {100, 10, 125}, {100, -10, 75},
        {0, 100, 255}, {255, -100, 0}, {128, 300, 255}, {128, -1, 126},
    };
    for (const BrightnessCase& c : cases)
        EXPECT_EQ(c.expected, Serak::Brightness(c.value, c.brightness)) << c.value << ", " << c.brightness;
}

struct ContrastCase {
    int value;
    long contrast;
    int expected;
};

// With contrast 0 the value passes through but is kept to one byte, so 300 comes back as 300 - 256
// = 44. High contrasts level off: 100 and 1000 both take 255 to 254.
TEST(ImageManipFunctions, Contrast)
{
    const ContrastCase cases[] = {
        {255, 100, 254}, {128, 50, 163}, {0, 50, 0}, {100, 0, 100}, {300, 0, 44},
        {255, -50, 229}, {128, -50, 58}, {0, -100, 0}, {128, -100, 0}, {255, -100, 0},
        // Below -100 clamps to -100 rather than dividing by zero.
        {255, -128, 0}, {200, -255, 0}, {200, -1000, 0},
        {100, 127, 230}, {0, 1000, 0}, {255, 1000, 254},
    };
    for (const ContrastCase& c : cases)
        EXPECT_EQ(c.expected, Serak::Contrast(c.value, c.contrast)) << c.value << ", " << c.contrast;
}

// The weights fit 0.114, 0.587 and 0.299 for the first, second and third byte. Truncation follows
// the addition, since the parts 29, 149 and 76 make 254 while white gives 255. Rounding in
// floating point leaves (127, 127, 127) just short of 127, hence 126; other tests depend on that
// value.
TEST(ImageManipFunctions, GreyLumTruncatesTheWeightedSum)
{
    struct Case {
        unsigned char px[3];
        int expected;
    };
    const Case cases[] = {
        {{255, 255, 255}, 255}, {{0, 0, 0}, 0}, {{127, 127, 127}, 126}, {{128, 128, 128}, 128},
        {{255, 0, 0}, 29}, {{0, 255, 0}, 149}, {{0, 0, 255}, 76},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Serak::greyLum(c.px));
}

TEST(ImageManipConstants, MatchTheirDefinitions)
{
    EXPECT_EQ(248, Serak::ALMOST_WHITE);
    EXPECT_EQ(7, Serak::ALMOST_BLACK);
    // Mask k clears the bit of pixel k, counted from the most significant end: BIT[0] is 0x7F and
    // BIT[7] is 0xFE.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(static_cast<unsigned char>(~(0x80 >> k)), Serak::BIT[k]);
    EXPECT_EQ(140, Serak::dot_6x6_45[0]);
    // The matrices are flat arrays indexed as row * width + column, so this is row 1, column 4.
    // The halftone tests in the mono suite expect a dot at that place.
    EXPECT_EQ(14, Serak::dot_6x6_45[1 * 6 + 4]);
    EXPECT_EQ(224, Serak::dot_6x6_45[2 * 6 + 2]);
    EXPECT_EQ(224, Serak::dot_6x6_45[35]);
    EXPECT_EQ(151, Serak::dot_8x8_45[0]);
    EXPECT_EQ(255, Serak::dot_8x8_45[2 * 8 + 1]);
    EXPECT_EQ(7, Serak::dot_8x8_45[6 * 8 + 1]);
    EXPECT_EQ(143, Serak::dot_8x8_45[63]);
    // Entries rise by 0.036 up to index 24, then from 1.0 at index 25 by 0.36. The gamma 25 case
    // agrees with entry 50: 255 * (1 / 255) ^ (1 / 10) is 146.
    EXPECT_DOUBLE_EQ(0.1, Serak::GAMMA_VALUES[0]);
    EXPECT_DOUBLE_EQ(0.964, Serak::GAMMA_VALUES[24]);
    EXPECT_DOUBLE_EQ(1.0, Serak::GAMMA_VALUES[25]);
    EXPECT_DOUBLE_EQ(1.36, Serak::GAMMA_VALUES[26]);
    EXPECT_DOUBLE_EQ(5.68, Serak::GAMMA_VALUES[38]);
    EXPECT_DOUBLE_EQ(10.0, Serak::GAMMA_VALUES[50]);
}

struct SaturationCase {
    int saturation;
    unsigned char in[3];
    unsigned char out[3];
};

void PrintTo(const SaturationCase& c, std::ostream* os)
{
    *os << c.saturation;
}

class Saturation : public ::testing::TestWithParam<SaturationCase> {};

// The second row repeats the first, so a wrong step over the padding byte shows up as a wrong
// second pixel.
TEST_P(Saturation, TransfersOnePixel)
{
    const SaturationCase& c = GetParam();
    // One pixel in each of two rows, stride 4 with a padding byte.
    std::vector<unsigned char> img = {c.in[0], c.in[1], c.in[2], 0xAA, c.in[0], c.in[1], c.in[2], 0xAA};
    _tagIPParams p = Params(0, 0, c.saturation);
    ImageManip im(1, 2, 4, p, false);
    im.Init();
    EXPECT_EQ(1, im.AdjustSaturation(img.data()));
    const std::vector<unsigned char> expected = {c.out[0], c.out[1], c.out[2], 0xAA,
                                                 c.out[0], c.out[1], c.out[2], 0xAA};
    EXPECT_EQ(expected, img);
}

// Saturation 0 is not an exact identity: the colour conversion there and back turns (255, 0, 0)
// into (255, 1, 1). At -25 the bytes meet halfway between the largest and smallest, (200 + 50) / 2
// = 125, not at the weighted grey. At 25 they spread to 250 and 0 around the same 125.
INSTANTIATE_TEST_SUITE_P(Pixels, Saturation, ::testing::Values(
    SaturationCase{0, {255, 0, 0}, {255, 1, 1}},
    SaturationCase{0, {0, 255, 0}, {1, 255, 1}},
    SaturationCase{0, {200, 100, 50}, {200, 99, 50}},
    SaturationCase{0, {77, 77, 77}, {77, 77, 77}},
    SaturationCase{0, {255, 255, 255}, {255, 255, 255}},
    SaturationCase{-25, {200, 100, 50}, {125, 125, 125}},
    // Full saturation stays within the byte range instead of wrapping.
    SaturationCase{25, {200, 100, 50}, {250, 82, 0}}));

TEST(ImageManipThreshold, UsesThePackedStrideAndTheGreyValue)
{
    // Width 3: rows of 9 bytes padded to 12.
    std::vector<unsigned char> img = {128, 128, 128, 127, 127, 127, 0, 0, 255, 0xAA, 0xAA, 0xAA,
                                      255, 255, 255, 0, 200, 0, 1, 2, 3, 0xAA, 0xAA, 0xAA};
    _tagIPParams p = Params(0, 0, 0, 0, 0, 0, 0, 117);
    // The stride 999 must be ignored, because AdjustThreshold derives 12 from the width. The pixel
    // (0, 200, 0) has grey 117, equal to the threshold, and turns white, so the limit is inclusive
    // here, unlike line art in AdjustMono.
    ImageManip im(3, 2, 999, p, false);
    im.Init();
    EXPECT_EQ(1, im.AdjustThreshold(img.data()));
    const std::vector<unsigned char> expected = {255, 255, 255, 255, 255, 255, 0, 0, 0, 0xAA, 0xAA, 0xAA,
                                                 255, 255, 255, 255, 255, 255, 0, 0, 0, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(expected, img);
}

TEST(ImageManipGeometry, RefusesWhatDoesNotFit)
{
    struct Geometry {
        int w, h, stride;
    };
    using Adjust = int (ImageManip::*)(unsigned char*);
    const Adjust adjusts[] = {&ImageManip::AdjustBrightness, &ImageManip::AdjustContrast,
                              &ImageManip::AdjustGamma, &ImageManip::AdjustRGB,
                              &ImageManip::AdjustSaturation};
    // Two pixels need 6 bytes, so stride 5 is one short. With width 1 << 30 the row length 3 *
    // width no longer fits in a 32-bit int, and the check must not be fooled by the wrapped
    // product.
    for (const Geometry& g : {Geometry{2, 2, 5}, Geometry{0, 2, 8}, Geometry{2, 0, 8},
                              Geometry{-2, 2, 8}, Geometry{2, -1, 8}, Geometry{1 << 30, 1, 8}}) {
        for (Adjust a : adjusts) {
            std::vector<unsigned char> img(16, 9);
            // The values are nonzero so that AdjustGamma can't return 0 merely because gamma is 0;
            // the refusal has to come from the geometry.
            _tagIPParams p = Params(10, 10, 10, 10, 10, 10, 10);
            ImageManip im(g.w, g.h, g.stride, p, false);
            im.Init();
            EXPECT_EQ(0, (im.*a)(img.data())) << g.w << "x" << g.h << " stride " << g.stride;
            EXPECT_EQ(std::vector<unsigned char>(16, 9), img);
        }
    }
    _tagIPParams p = Params(10, 10, 10, 10, 10, 10, 10);
    // This geometry is valid, which leaves the null pointer as the reason for the 0.
    // AdjustThreshold is called apart from the list because it takes no notice of the stride that
    // the cases above vary.
    ImageManip ok(2, 2, 8, p, false);
    ok.Init();
    for (Adjust a : adjusts)
        EXPECT_EQ(0, (ok.*a)(nullptr));
    EXPECT_EQ(0, ok.AdjustThreshold(nullptr));
    ImageManip empty(0, 1, 0, p, false);
    std::vector<unsigned char> img(4, 9);
    EXPECT_EQ(0, empty.AdjustThreshold(img.data()));
}

} // namespace
