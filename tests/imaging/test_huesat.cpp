/*
 * Checks the conversion between RGB and HSL and the hue, lightness and saturation adjustment built
 * on it. An adjustment needs a fixed order: initialise the structure, set its values, calculate
 * the tables of the six hue sectors, then transfer an image. The transfer takes each pixel to HSL,
 * through its sector's tables and back to RGB. Small case tables pin single results, while the
 * exhaustive tests compare whole ranges with the double-precision formulas in namespace plain. All
 * three HSL parts run from 0 to 255, so 42.5 hue steps make 60 degrees.
 */
#include "HueSaturation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <vector>

namespace {

// Also carries HSL triples, with hue in r, saturation in g and lightness in b.
struct Rgb {
    int r, g, b;
};

// The way back has its own expected value because rounding to whole HSL steps can shift a channel
// by one.
struct RoundTripCase {
    Rgb in;
    Rgb hsl;
    Rgb back;
};

void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << c.in.r << "," << c.in.g << "," << c.in.b;
}

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, ConvertsToHslAndBack)
{
    const RoundTripCase& c = GetParam();
    int a = c.in.r, b = c.in.g, d = c.in.b;
    // Both conversions overwrite their arguments, so the same three variables hold RGB, then HSL,
    // then RGB again.
    gimp_rgb_to_hsl_int(&a, &b, &d);
    EXPECT_EQ(c.hsl.r, a);
    EXPECT_EQ(c.hsl.g, b);
    EXPECT_EQ(c.hsl.b, d);
    gimp_hsl_to_rgb_int(&a, &b, &d);
    EXPECT_EQ(c.back.r, a);
    EXPECT_EQ(c.back.g, b);
    EXPECT_EQ(c.back.b, d);
}

// For (200, 100, 50) the lightness is 250 / 2 = 125, the saturation 255 * 150 / 250 = 153 and the
// hue 50 / 150 * 42.5 = 14. Pure red comes back as (255, 1, 1) because its lightness 127.5 is
// rounded up to 128. The last case has hue -21.3, which becomes 233.7 and rounds to 234.
INSTANTIATE_TEST_SUITE_P(Pixels, RoundTrip, ::testing::Values(
    RoundTripCase{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    RoundTripCase{{128, 128, 128}, {0, 0, 128}, {128, 128, 128}},
    RoundTripCase{{255, 255, 255}, {0, 0, 255}, {255, 255, 255}},
    RoundTripCase{{255, 0, 0}, {0, 255, 128}, {255, 1, 1}},
    RoundTripCase{{0, 255, 0}, {85, 255, 128}, {1, 255, 1}},
    RoundTripCase{{0, 0, 255}, {170, 255, 128}, {1, 1, 255}},
    RoundTripCase{{200, 100, 50}, {14, 153, 125}, {200, 99, 50}},
    // Red is the largest but blue above green: the hue wraps below 0.
    RoundTripCase{{255, 0, 128}, {234, 255, 128}, {255, 1, 127}}));

struct ValueCase {
    double hue;
    int expected;
};

void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << c.expected;
}

class HslValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(HslValue, FollowsTheFourSegments)
{
    // m1 = 0, m2 = 1: rise, plateau, fall, floor, with the hue wrapped once.
    EXPECT_EQ(GetParam().expected, gimp_hsl_value_int(0.0, 1.0, GetParam().hue));
}

// 21.25 and 148.75 lie halfway up and down the slopes and give 127.5, rounded to 128. The last
// three cases wrap by 255: -10 to 245 on the floor, 297.5 to 42.5 and -233.75 to 21.25.
INSTANTIATE_TEST_SUITE_P(Segments, HslValue, ::testing::Values(
    ValueCase{0.0, 0}, ValueCase{21.25, 128}, ValueCase{42.5, 255}, ValueCase{100.0, 255},
    ValueCase{148.75, 128}, ValueCase{170.0, 0}, ValueCase{254.0, 0},
    ValueCase{-10.0, 0}, ValueCase{297.5, 255}, ValueCase{-233.75, 128}));

// Returns a structure with all values 0. The tables are left to the test, which has to set its
// values first and then calculate them.
std::unique_ptr<HueSaturation> Fresh()
{
    std::unique_ptr<HueSaturation> hs(new HueSaturation());
    hue_saturation_init(hs.get());
    return hs;
}

TEST(HueSaturationTransfers, AllZeroValuesGiveIdentities)
{
    auto hs = Fresh();
    hue_saturation_calculate_transfers(hs.get());
    for (int s = 0; s < 6; ++s)
        for (int i : {0, 1, 127, 128, 254, 255}) {
            EXPECT_EQ(i, hs->hue_transfer[s][i]);
            EXPECT_EQ(i, hs->lightness_transfer[s][i]);
            EXPECT_EQ(i, hs->saturation_transfer[s][i]);
        }
}

TEST(HueSaturationTransfers, InitClearsEveryValue)
{
    auto hs = Fresh();
    hs->hue[3] = 40;
    hs->lightness[0] = -20;
    hs->saturation[6] = 10;
    hs->overlap = 30;
    hue_saturation_init(hs.get());
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(0.0, hs->hue[i]);
        EXPECT_EQ(0.0, hs->lightness[i]);
        EXPECT_EQ(0.0, hs->saturation[i]);
    }
    EXPECT_EQ(0.0, hs->overlap);
    // Both calls must accept null and simply return.
    hue_saturation_init(nullptr);
    hue_saturation_calculate_transfers(nullptr);
}

struct TransferCase {
    // May contain spaces and signs because it is only printed; the suite has no name generator, so
    // the tests are numbered.
    const char* name;
    double hueAll, lightAll, satAll;
    int which;  // 0 hue, 1 lightness, 2 saturation
    int index;
    int expected;
};

void PrintTo(const TransferCase& c, std::ostream* os) { *os << c.name; }

class Transfers : public ::testing::TestWithParam<TransferCase> {};

TEST_P(Transfers, EntryMatches)
{
    const TransferCase& c = GetParam();
    auto hs = Fresh();
    hs->hue[0] = c.hueAll;
    hs->lightness[0] = c.lightAll;
    hs->saturation[0] = c.satAll;
    hue_saturation_calculate_transfers(hs.get());
    // Index 0 of the value arrays applies to all hues, so all six sector tables must show the same
    // entry.
    for (int s = 0; s < 6; ++s) {
        const int* table = c.which == 0 ? hs->hue_transfer[s]
                         : c.which == 1 ? hs->lightness_transfer[s] : hs->saturation_transfer[s];
        EXPECT_EQ(c.expected, table[c.index]) << c.name << " sector " << s;
    }
}

// Lightness 100 becomes 127: entry 128 rises by 127 * 127 / 255 to 191, and with -100 it falls to
// 128 * 128 / 255 = 64. Saturation 50 becomes 127, so entry 100 gives 100 * 382 / 255 = 149.
// Fractions are dropped, and saturation results are held within 0 to 255.
INSTANTIATE_TEST_SUITE_P(Values, Transfers, ::testing::Values(
    // 90 degrees is a shift of 63; past 255 it wraps by 255.
    TransferCase{"hue+ start", 90, 0, 0, 0, 0, 63},
    TransferCase{"hue+ middle", 90, 0, 0, 0, 128, 191},
    TransferCase{"hue+ wrap", 90, 0, 0, 0, 200, 8},
    TransferCase{"hue- wrap", -90, 0, 0, 0, 0, 192},
    TransferCase{"hue- end", -90, 0, 0, 0, 255, 192},
    TransferCase{"light+ start", 0, 100, 0, 1, 0, 127},
    TransferCase{"light+ middle", 0, 100, 0, 1, 128, 191},
    TransferCase{"light+ end", 0, 100, 0, 1, 255, 255},
    TransferCase{"light- middle", 0, -100, 0, 1, 128, 64},
    TransferCase{"light- end", 0, -100, 0, 1, 255, 128},
    TransferCase{"sat- all grey", 0, 0, -100, 2, 200, 0},
    TransferCase{"sat- below -100 stays 0", 0, 0, -300, 2, 255, 0},
    TransferCase{"sat+ middle", 0, 0, 50, 2, 100, 149},
    TransferCase{"sat+ capped", 0, 0, 50, 2, 255, 255},
    TransferCase{"sat+ full capped", 0, 0, 100, 2, 200, 255}));

TEST(HueSaturationTransfers, SectorValueAddsToTheAllHuesValue)
{
    auto hs = Fresh();
    hs->saturation[0] = -50;
    // The value arrays have the all-hues entry in front, so value 3 belongs to table 2. There -50
    // and -50 add up to -100 and remove all saturation, while the other sectors get only the first
    // -50.
    hs->saturation[3] = -50;  // green sector
    hue_saturation_calculate_transfers(hs.get());
    EXPECT_EQ(0, hs->saturation_transfer[2][200]);
    EXPECT_EQ(100, hs->saturation_transfer[0][200]);  // 200 * (255 - 127) / 255
    EXPECT_EQ(100, hs->saturation_transfer[5][200]);
}

// Fills the output with 0xEE beforehand, so bytes the transfer does not write, such as row
// padding, can be recognised afterwards.
std::vector<unsigned char> Transfer(HueSaturation* hs, const std::vector<unsigned char>& pixels,
                               int width, int height, int bpp, int stride)
{
    std::vector<unsigned char> out(pixels.size(), 0xEE);
    hue_saturation(hs, width, height, bpp, stride, pixels.data(), out.data());
    return out;
}

TEST(HueSaturationImage, IdentityTransfersOnlyRoundTheColours)
{
    auto hs = Fresh();
    hue_saturation_calculate_transfers(hs.get());
    // Two rows of two pixels, stride 8 with two padding bytes per row.
    const std::vector<unsigned char> in = {255, 0, 0, 200, 100, 50, 7, 7,
                                           90, 90, 90, 0, 255, 0, 7, 7};
    const std::vector<unsigned char> out = Transfer(hs.get(), in, 2, 2, 3, 8);
    const std::vector<unsigned char> expected = {255, 1, 1, 200, 99, 50, 0xEE, 0xEE,
                                                 90, 90, 90, 1, 255, 1, 0xEE, 0xEE};
    EXPECT_EQ(expected, out);
}

TEST(HueSaturationImage, FourthByteIsCopied)
{
    auto hs = Fresh();
    hue_saturation_calculate_transfers(hs.get());
    // The fourth byte takes no part in the colour conversion and must arrive unchanged at the same
    // place.
    const std::vector<unsigned char> in = {255, 0, 0, 0x42, 10, 10, 10, 0x99};
    const std::vector<unsigned char> out = Transfer(hs.get(), in, 2, 1, 4, 8);
    const std::vector<unsigned char> expected = {255, 1, 1, 0x42, 10, 10, 10, 0x99};
    EXPECT_EQ(expected, out);
}

TEST(HueSaturationImage, InPlaceMatchesSeparateBuffers)
{
    auto hs = Fresh();
    hs->saturation[0] = 40;
    hs->hue[0] = 30;
    hue_saturation_calculate_transfers(hs.get());
    std::vector<unsigned char> img;
    for (int i = 0; i < 3 * 16; ++i)
        img.push_back(static_cast<unsigned char>(i * 37 + 11));
    // Has to run before the in-place call, which overwrites its own input.
    const std::vector<unsigned char> separate = Transfer(hs.get(), img, 16, 1, 3, 48);
    hue_saturation(hs.get(), 16, 1, 3, 48, img.data(), img.data());
    EXPECT_EQ(separate, img);
}

TEST(HueSaturationImage, SectorChangeLeavesOtherSectorsAlone)
{
    auto hs = Fresh();
    hs->saturation[3] = -100;  // green only
    hue_saturation_calculate_transfers(hs.get());
    const std::vector<unsigned char> in = {255, 0, 0, 0, 255, 0};
    const std::vector<unsigned char> out = Transfer(hs.get(), in, 2, 1, 3, 6);
    // Green keeps its lightness of 128 but loses all saturation, which makes it grey 128. Red only
    // shows the usual rounding.
    const std::vector<unsigned char> expected = {255, 1, 1, 128, 128, 128};
    EXPECT_EQ(expected, out);
}

TEST(HueSaturationImage, OverlapSharesTheBorderBetweenTwoSectors)
{
    // (255, 126, 0) has hue 21, the red/yellow border: with 50 % overlap each
    // sector has half of it, so desaturating red alone halves the saturation.
    auto hs = Fresh();
    hs->saturation[1] = -100;
    hs->overlap = 50;
    hue_saturation_calculate_transfers(hs.get());
    const std::vector<unsigned char> in = {255, 126, 0};
    const std::vector<unsigned char> out = Transfer(hs.get(), in, 1, 1, 3, 3);
    // Red's table gives saturation 0 and yellow's leaves 255; half of each is 127.5, cut to 127.
    // Hue and lightness are the same in both tables.
    int h = 21, s = 127, l = 128;
    gimp_hsl_to_rgb_int(&h, &s, &l);
    EXPECT_EQ((std::vector<unsigned char>{static_cast<unsigned char>(h), static_cast<unsigned char>(s),
                                          static_cast<unsigned char>(l)}),
              out);

    // Without overlap the border hue belongs to yellow and keeps its colour.
    hs->overlap = 0;
    const std::vector<unsigned char> plain = Transfer(hs.get(), in, 1, 1, 3, 3);
    int r = 255, g = 126, b = 0;
    gimp_rgb_to_hsl_int(&r, &g, &b);
    gimp_hsl_to_rgb_int(&r, &g, &b);
    EXPECT_EQ((std::vector<unsigned char>{static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                                          static_cast<unsigned char>(b)}),
              plain);
}

TEST(HueSaturationImage, RefusedGeometryWritesNothing)
{
    auto hs = Fresh();
    hue_saturation_calculate_transfers(hs.get());
    // Twelve bytes fit exactly one row of four 3-byte pixels, the geometry from which each case
    // departs in one respect.
    const std::vector<unsigned char> in(12, 100);
    struct Geometry {
        int w, h, bpp, stride;
    };
    // Zero or negative sizes, pixel sizes other than 3 or 4 bytes, and a stride of 11 that is
    // shorter than the 12 bytes of a row must all leave the output alone.
    for (const Geometry& g : {Geometry{0, 1, 3, 12}, Geometry{4, 0, 3, 12}, Geometry{4, 1, 2, 12},
                              Geometry{4, 1, 5, 20}, Geometry{4, 1, 3, 11}, Geometry{-1, 1, 3, 12}}) {
        const std::vector<unsigned char> out = Transfer(hs.get(), in, g.w, g.h, g.bpp, g.stride);
        EXPECT_EQ(std::vector<unsigned char>(12, 0xEE), out) << g.w << "x" << g.h << " bpp " << g.bpp;
    }
    std::vector<unsigned char> out(12, 0xEE);
    hue_saturation(nullptr, 4, 1, 3, 12, in.data(), out.data());
    hue_saturation(hs.get(), 4, 1, 3, 12, nullptr, out.data());
    EXPECT_EQ(std::vector<unsigned char>(12, 0xEE), out);
}

// The conversions as the plain formulas state them, in double precision.
namespace plain {

// Rounds halves up, but only for values from 0 on, since the cast cuts towards zero. The callers
// pass no negative values.
int Round(double v) { return static_cast<int>(v + 0.5); }

// Greys keep hue and saturation 0, which also avoids dividing by a zero difference. Otherwise the
// largest channel chooses the base of the hue (0, 2 or 4 sixths of the circle), and the difference
// of the other two shifts it by up to one sixth.
void RgbToHsl(int r, int g, int b, int& h, int& s, int& l)
{
    const int max = std::max(r, std::max(g, b));
    const int min = std::min(r, std::min(g, b));
    const double lf = (max + min) / 2.0;
    double hf = 0, sf = 0;
    if (max != min) {
        const double d = max - min;
        // The upper branch counts from 511, not 510, and the tested code must agree with that:
        // (255, 254, 254) gives 255 * 1 / 2 = 127.5 and so saturation 128. The divisor cannot
        // reach 0, because unequal channels add up to at most 509.
        sf = lf < 128 ? 255 * d / (max + min) : 255 * d / (511 - max - min);
        if (r == max)
            hf = (g - b) / d;
        else if (g == max)
            hf = 2 + (b - r) / d;
        else
            hf = 4 + (r - g) / d;
        hf *= 42.5;
        // Only the red branch can fall below 0, when blue exceeds green.
        if (hf < 0)
            hf += 255;
        else if (hf > 255)
            hf -= 255;
    }
    h = Round(hf);
    s = Round(sf);
    l = Round(lf);
}

// Computes one channel from the hue x: it rises from m1 to m2 up to 42.5, stays there up to 127.5,
// falls back until 170 and then rests at m1.
int Value(double m1, double m2, double x)
{
    // One wrap is enough, because HslToRgb passes values from -85 to 340.
    if (x > 255)
        x -= 255;
    else if (x < 0)
        x += 255;
    double v = x < 42.5 ? m1 + (m2 - m1) * x / 42.5
               : x < 127.5 ? m2
               : x < 170 ? m1 + (m2 - m1) * (170 - x) / 42.5
                         : m1;
    v *= 255.0;
    // Rounding errors in m1 and m2 can push the result slightly past either end, so it is limited
    // before it becomes a byte value.
    if (!(v > 0.0))
        return 0;
    return v > 255.0 ? 255 : Round(v);
}

// The three channels read the same curve a third of the circle, 85 steps, apart. For (14, 153,
// 125) m2 is 0.784 and m1 0.196: red at 99 is on the plateau and gives 200, green at 14 is on the
// rise and gives 99, and blue at -71 wraps to 184 on the floor and gives 50.
void HslToRgb(int h, int s, int l, int& r, int& g, int& b)
{
    // Without saturation the hue has no meaning, and the lightness is passed on exactly, with no
    // rounding.
    if (s == 0) {
        r = g = b = l;
        return;
    }
    const double m2 = l < 128 ? (l * (255.0 + s)) / 65025.0 : (l + s - (l * static_cast<double>(s)) / 255.0) / 255.0;
    const double m1 = l / 127.5 - m2;
    r = Value(m1, m2, h + 85.0);
    g = Value(m1, m2, h);
    b = Value(m1, m2, h - 85.0);
}

} // namespace plain

// Every colour through the image transfer with all values 0 (the round trip
// the colour optimisation makes), against the plain formulas; the HSL values
// on the way must agree too.
TEST(HueSaturationExhaustive, EveryColourRoundTripsAsThePlainFormulas)
{
    auto hs = Fresh();
    hue_saturation_calculate_transfers(hs.get());
    std::vector<unsigned char> row(3 * 65536);
    long mismatches = 0;
    for (int r = 0; r < 256; ++r) {
        // Each pass holds one red value with all 65536 pairs of green and blue, green in the high
        // byte of i, so the whole colour space needs only one row of memory.
        for (int i = 0; i < 65536; ++i) {
            row[3 * i] = static_cast<unsigned char>(r);
            row[3 * i + 1] = static_cast<unsigned char>(i >> 8);
            row[3 * i + 2] = static_cast<unsigned char>(i & 0xFF);
        }
        hue_saturation(hs.get(), 65536, 1, 3, 3 * 65536, row.data(), row.data());
        for (int i = 0; i < 65536; ++i) {
            const int g = i >> 8, b = i & 0xFF;
            int h, s, l, er, eg, eb;
            plain::RgbToHsl(r, g, b, h, s, l);
            plain::HslToRgb(h, s, l, er, eg, eb);
            // The row shows only the final colours. Converting once more by hand also exposes an
            // HSL difference that the way back would hide.
            int ch = r, cs = g, cl = b;
            gimp_rgb_to_hsl_int(&ch, &cs, &cl);
            if (row[3 * i] != er || row[3 * i + 1] != eg || row[3 * i + 2] != eb || ch != h || cs != s || cl != l) {
                // Mismatches are all counted, but only the first five are reported, so a broken
                // formula does not produce millions of messages.
                if (++mismatches <= 5)
                    ADD_FAILURE() << "colour " << r << "," << g << "," << b << ": hsl " << ch << "," << cs << ","
                                  << cl << " (plain " << h << "," << s << "," << l << "), back "
                                  << int(row[3 * i]) << "," << int(row[3 * i + 1]) << "," << int(row[3 * i + 2])
                                  << " (plain " << er << "," << eg << "," << eb << ")";
            }
        }
    }
    EXPECT_EQ(0, mismatches);
}

// Saturation and lightness transfers hand the way back any HSL triple.
TEST(HueSaturationExhaustive, EveryHslTripleConvertsAsThePlainFormula)
{
    long mismatches = 0;
    for (int h = 0; h < 256; ++h)
        for (int s = 0; s < 256; ++s)
            for (int l = 0; l < 256; ++l) {
                int er, eg, eb;
                plain::HslToRgb(h, s, l, er, eg, eb);
                int r = h, g = s, b = l;
                gimp_hsl_to_rgb_int(&r, &g, &b);
                // The counter is increased only when a channel differs, because the left side of
                // && is evaluated first.
                if ((r != er || g != eg || b != eb) && ++mismatches <= 5)
                    ADD_FAILURE() << "hsl " << h << "," << s << "," << l << ": " << r << "," << g << "," << b
                                  << " (plain " << er << "," << eg << "," << eb << ")";
            }
    EXPECT_EQ(0, mismatches);
}

// With a saturation change and sectors that do not overlap, each pixel goes
// through its sector's tables between the two conversions.
TEST(HueSaturationImage, SaturationChangeUsesTheSectorTables)
{
    auto hs = Fresh();
    hs->saturation[0] = -60;
    // Adds to the all-hues value, so the green sector ends up at -35 while the others stay at -60.
    hs->saturation[3] = 25;  // green
    hs->lightness[5] = 30;   // blue
    hue_saturation_calculate_transfers(hs.get());
    std::vector<unsigned char> img;
    // The odd factors make the three channels run through their byte values at different speeds,
    // which spreads the pixels over many hues.
    for (int i = 0; i < 4096; ++i) {
        img.push_back(static_cast<unsigned char>(i * 37));
        img.push_back(static_cast<unsigned char>(i * 11 + 5));
        img.push_back(static_cast<unsigned char>(i * 101 + 9));
    }
    const std::vector<unsigned char> out = Transfer(hs.get(), img, 4096, 1, 3, 3 * 4096);
    for (int i = 0; i < 4096; ++i) {
        int h, s, l, r, g, b;
        plain::RgbToHsl(img[3 * i], img[3 * i + 1], img[3 * i + 2], h, s, l);
        int sector = 0;
        // Each threshold is the exclusive upper end of its sector. A hue past the last one belongs
        // to sector 0 again, because red lies on both sides of the point where the circle closes.
        while (sector < 6 && !(h < hue_thresholds[sector]))
            ++sector;
        if (sector >= 6)
            sector = 0;
        // The overlap is still 0 from the initialisation, so one sector's tables decide the whole
        // pixel and no mixing has to be reproduced here.
        plain::HslToRgb(hs->hue_transfer[sector][h], hs->saturation_transfer[sector][s],
                        hs->lightness_transfer[sector][l], r, g, b);
        ASSERT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{out[3 * i], out[3 * i + 1], out[3 * i + 2]}))
            << "pixel " << i;
    }
}

} // namespace
