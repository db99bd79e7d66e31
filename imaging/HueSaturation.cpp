#include "HueSaturation.h"

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

const int hue_thresholds[7] = {21, 64, 106, 149, 192, 234, 255};

namespace {

int RoundHalfUp(double v)
{
    return static_cast<int>(v + 0.5);
}

// The hue is rounded half up from a double product. Where the exact hue
// lies on a half, the double value can fall just below it and round down;
// these are the (sector, n, d) of hue 42.5 (2 sector + n / d) where it does,
// found once by the double arithmetic itself.
class HueHalves {
public:
    HueHalves() : m_down()
    {
        for (int sector = 0; sector < 3; ++sector)
            for (int d = 1; d < 256; ++d)
                for (int n = -d; n <= d; ++n) {
                    int num = 85 * (2 * sector * d + n);
                    const int den = 2 * d;
                    if (num < 0)
                        num += 255 * den;
                    else if (num > 255 * den)
                        num -= 255 * den;
                    if ((2 * num + den) % (2 * den) != 0)
                        continue;
                    double h = sector == 0 ? n / static_cast<double>(d) : 2 * sector + n / static_cast<double>(d);
                    h *= 42.5;
                    if (h < 0)
                        h += 255;
                    else if (h > 255)
                        h -= 255;
                    if (RoundHalfUp(h) != (2 * num + den) / (2 * den))
                        m_down[Index(sector, n, d)] = true;
                }
    }

    bool Down(int sector, int n, int d) const { return m_down[Index(sector, n, d)]; }

private:
    static size_t Index(int sector, int n, int d)
    {
        return (static_cast<size_t>(sector) * 256 + static_cast<size_t>(d)) * 512 + static_cast<size_t>(n + 255);
    }

    std::bitset<3 * 256 * 512> m_down;
};

bool HueHalfRoundsDown(int sector, int n, int d)
{
    static const HueHalves halves;
    return halves.Down(sector, n, d);
}

// ceil(2^32 / d) for d = 1..1023: n / d is then (n x r[d]) >> 32, exact for
// every n below 2^18, which covers the divisions of the HSL conversion.
struct Reciprocals {
    constexpr Reciprocals() : r()
    {
        for (uint64_t d = 1; d < 1024; ++d)
            r[d] = ((uint64_t{1} << 32) + d - 1) / d;
    }
    uint64_t r[1024];
};
constexpr Reciprocals kRecip;

inline int Div(int n, int d)
{
    return static_cast<int>((static_cast<uint64_t>(n) * kRecip.r[d]) >> 32);
}

// For each hue 0..255 and channel (red, green, blue): the channel's place on
// the HSL-to-RGB curve as a weight of m2 - m1 in 85ths: 2x on the rising
// slope, 85 on the m2 plateau, 2 (170 - x) on the falling slope, 0 at m1.
struct Slopes {
    constexpr Slopes() : w()
    {
        for (int h = 0; h < 256; ++h)
            for (int c = 0; c < 3; ++c) {
                int x = h + 85 * (1 - c);
                if (x > 255)
                    x -= 255;
                else if (x < 0)
                    x += 255;
                w[h][c] = static_cast<unsigned char>(2 * x < 85 ? 2 * x : 2 * x < 255 ? 85 : x < 170 ? 2 * (170 - x) : 0);
            }
    }
    unsigned char w[256][3];
};
constexpr Slopes kSlopes;

// One channel value x 255 x 85 x 255 (m1 and m2 in units of 1 / 65025),
// rounded half up and kept to 0..255.
inline int Channel(int num)
{
    if (num <= 0)
        return 0;
    if (num > 255 * 85 * 255)
        return 255;
    return (2 * num + 85 * 255) / (2 * 85 * 255);
}

// The generic form of one channel for any hue, wrapped once like the
// conversion's double arithmetic.
inline int HslValue(int m1, int m2, int x)
{
    if (x > 255)
        x -= 255;
    else if (x < 0)
        x += 255;
    const int w = 2 * x < 85 ? 2 * x : 2 * x < 255 ? 85 : x < 170 ? 2 * (170 - x) : 0;
    return Channel(85 * m1 + w * (m2 - m1));
}

// Exact fractions rounded half up give the results of the conversion's
// double arithmetic; only the hue's exact halves need the table above.
inline void RgbToHsl(int r, int g, int b, int& h, int& s, int& l)
{
    int max, min;
    if (r > g) {
        max = r > b ? r : b;
        min = g < b ? g : b;
    } else {
        max = g > b ? g : b;
        min = r < b ? r : b;
    }
    const int sum = max + min;
    l = (sum + 1) >> 1;
    if (max == min) {
        h = 0;
        s = 0;
        return;
    }
    const int d = max - min;
    const int m = sum < 256 ? sum : 511 - sum;
    s = Div(510 * d + m, 2 * m);

    int sector, n;
    if (r == max) {
        sector = 0;
        n = g - b;
    } else if (g == max) {
        sector = 1;
        n = b - r;
    } else {
        sector = 2;
        n = r - g;
    }
    // h = 42.5 (2 sector + n / d) = num / den, brought into 0..255.
    const int den = 2 * d;
    int num = 85 * (2 * sector * d + n);
    if (num < 0)
        num += 255 * den;
    else if (num > 255 * den)
        num -= 255 * den;
    const int twice = 2 * num + den;
    h = Div(twice, 2 * den);
    if (h * 2 * den == twice && HueHalfRoundsDown(sector, n, d))
        --h;
}

inline void HslToRgb(int h, int s, int l, int& r, int& g, int& b)
{
    if (s == 0) {
        r = g = b = l;
        return;
    }
    // m1 and m2 in units of 1 / 65025.
    const int m2 = l < 128 ? l * (255 + s) : 255 * (l + s) - l * s;
    const int m1 = 510 * l - m2;
    if (static_cast<unsigned>(h) > 255) {
        r = HslValue(m1, m2, h + 85);
        g = HslValue(m1, m2, h);
        b = HslValue(m1, m2, h - 85);
        return;
    }
    const unsigned char* w = kSlopes.w[h];
    const int base = 85 * m1;
    const int span = m2 - m1;
    r = Channel(base + w[0] * span);
    g = Channel(base + w[1] * span);
    b = Channel(base + w[2] * span);
}

// Truncation toward zero of a value that is kept within the int range.
int Truncate(double v)
{
    if (!(v > -1e6))
        return v != v ? 0 : -1000000;
    if (v > 1e6)
        return 1000000;
    return static_cast<int>(v);
}

unsigned char ToByte(int v)
{
    if (v < 0)
        return 0;
    if (v > 255)
        return 255;
    return static_cast<unsigned char>(v);
}

// Converts one pixel's red, green, blue through the sector transfers.
void TransferPixel(const HueSaturation* hs, int& r, int& g, int& b)
{
    gimp_rgb_to_hsl_int(&r, &g, &b);

    const double overlap = hs->overlap / 100.0 * 21.0;
    int sector = 0;
    int second = 0;
    bool useSecond = false;
    double secondShare = 0.0;
    for (int k = 0; k < 7; ++k) {
        if (r < hue_thresholds[k] + overlap) {
            sector = k;
            if (overlap > 1.0 && r > hue_thresholds[k] - overlap) {
                second = k + 1;
                useSecond = true;
                secondShare = (r - hue_thresholds[k] + overlap) / (2.0 * overlap);
            }
            break;
        }
    }
    if (sector >= 6)
        sector = 0;
    if (second >= 6)
        second = 0;

    if (!useSecond) {
        r = hs->hue_transfer[sector][r];
        g = hs->saturation_transfer[sector][g];
        b = hs->lightness_transfer[sector][b];
    } else {
        const double firstShare = 1.0 - secondShare;
        int first = hs->hue_transfer[sector][r];
        int other = hs->hue_transfer[second][r];
        // The two sectors may map to opposite ends of the hue wheel.
        if (std::abs(first - other) > 127)
            other += 255;
        r = static_cast<int>(first * firstShare + other * secondShare) % 255;
        g = static_cast<int>(hs->saturation_transfer[sector][g] * firstShare
                             + hs->saturation_transfer[second][g] * secondShare);
        b = static_cast<int>(hs->lightness_transfer[sector][b] * firstShare
                             + hs->lightness_transfer[second][b] * secondShare);
    }

    gimp_hsl_to_rgb_int(&r, &g, &b);
}

// The sector of every hue when no pixel is shared between two sectors
// (overlap of at most one hue step), chosen as TransferPixel chooses it.
// False when sectors overlap.
bool SectorsByHue(const HueSaturation* hs, int (&sectorOf)[256])
{
    const double overlap = hs->overlap / 100.0 * 21.0;
    if (overlap > 1.0)
        return false;
    for (int h = 0; h < 256; ++h) {
        int sector = 0;
        for (int k = 0; k < 7; ++k) {
            if (h < hue_thresholds[k] + overlap) {
                sector = k;
                break;
            }
        }
        sectorOf[h] = sector >= 6 ? 0 : sector;
    }
    return true;
}

} // namespace

void hue_saturation_init(HueSaturation* hs)
{
    if (hs == nullptr)
        return;
    for (int i = 0; i < 7; ++i) {
        hs->hue[i] = 0.0;
        hs->lightness[i] = 0.0;
        hs->saturation[i] = 0.0;
    }
    hs->overlap = 0.0;
}

void hue_saturation_calculate_transfers(HueSaturation* hs)
{
    if (hs == nullptr)
        return;
    for (int s = 0; s < 6; ++s) {
        const int hueShift = Truncate((hs->hue[0] + hs->hue[s + 1]) * 255.0 / 360.0);
        int light = Truncate((hs->lightness[0] + hs->lightness[s + 1]) * 127.0 / 100.0);
        if (light < -255)
            light = -255;
        int sat = Truncate((hs->saturation[0] + hs->saturation[s + 1]) * 255.0 / 100.0);
        if (sat < -255)
            sat = -255;

        for (int i = 0; i < 256; ++i) {
            int h = i + hueShift;
            if (h < 0)
                h += 255;
            else if (h > 255)
                h -= 255;
            hs->hue_transfer[s][i] = h;

            int l = light < 0 ? i * (255 + light) / 255 : i + (255 - i) * light / 255;
            hs->lightness_transfer[s][i] = static_cast<unsigned char>(l);

            // Saturation stays on the 0..255 scale: a larger value would send
            // the HSL conversion outside the byte range and wrap the colour.
            int v = i * (255 + sat) / 255;
            hs->saturation_transfer[s][i] = v < 0 ? 0 : (v > 255 ? 255 : v);
        }
    }
}

HueSaturationRows::HueSaturationRows(const HueSaturation* hs)
    : m_hs(hs), m_oneSector(false), m_identity(false), m_sectorOf()
{
    if (hs == nullptr)
        return;
    // Without a share of two sectors every pixel takes one sector, fixed by
    // its hue alone: the per-pixel work is then integer only.
    m_oneSector = SectorsByHue(hs, m_sectorOf);
    m_identity = m_oneSector;
    for (int k = 0; k < 6 && m_identity; ++k)
        for (int i = 0; i < 256; ++i)
            if (hs->hue_transfer[k][i] != i || hs->saturation_transfer[k][i] != i
                || hs->lightness_transfer[k][i] != i) {
                m_identity = false;
                break;
            }
}

void HueSaturationRows::Map(const unsigned char* src, unsigned char* dst, int width, int bytes_per_pixel) const
{
    if (m_hs == nullptr)
        return;
    const HueSaturation* hs = m_hs;
    // Runs of one colour are common on cards: the last pixel's answer is kept.
    int lastIn = -1;
    unsigned char last[3] = {0, 0, 0};
    for (int x = 0; x < width; ++x, src += bytes_per_pixel, dst += bytes_per_pixel) {
        const int in = src[0] | src[1] << 8 | src[2] << 16;
        const unsigned char alpha = bytes_per_pixel == 4 ? src[3] : 0;
        if (in != lastIn) {
            int r = src[0];
            int g = src[1];
            int b = src[2];
            if (m_oneSector) {
                int h, s, l;
                RgbToHsl(r, g, b, h, s, l);
                if (!m_identity) {
                    const int sector = m_sectorOf[h];
                    h = hs->hue_transfer[sector][h];
                    s = hs->saturation_transfer[sector][s];
                    l = hs->lightness_transfer[sector][l];
                }
                HslToRgb(h, s, l, r, g, b);
            } else {
                TransferPixel(hs, r, g, b);
            }
            last[0] = ToByte(r);
            last[1] = ToByte(g);
            last[2] = ToByte(b);
            lastIn = in;
        }
        dst[0] = last[0];
        dst[1] = last[1];
        dst[2] = last[2];
        if (bytes_per_pixel == 4)
            dst[3] = alpha;
    }
}

void hue_saturation(HueSaturation* hs, int width, int height, int bytes_per_pixel,
                    int bytes_per_row, const unsigned char* src, unsigned char* dst)
{
    if (hs == nullptr || src == nullptr || dst == nullptr)
        return;
    if (width <= 0 || height <= 0 || (bytes_per_pixel != 3 && bytes_per_pixel != 4))
        return;
    if (bytes_per_row <= 0 || static_cast<long long>(bytes_per_row) < static_cast<long long>(width) * bytes_per_pixel)
        return;

    const HueSaturationRows rows(hs);
    for (int y = 0; y < height; ++y)
        rows.Map(src + static_cast<std::ptrdiff_t>(y) * bytes_per_row, dst + static_cast<std::ptrdiff_t>(y) * bytes_per_row,
                 width, bytes_per_pixel);
}

void gimp_rgb_to_hsl_int(int* red, int* green, int* blue)
{
    int h, s, l;
    RgbToHsl(*red, *green, *blue, h, s, l);
    *red = h;
    *green = s;
    *blue = l;
}

void gimp_hsl_to_rgb_int(int* hue, int* saturation, int* lightness)
{
    int r, g, b;
    HslToRgb(*hue, *saturation, *lightness, r, g, b);
    *hue = r;
    *saturation = g;
    *lightness = b;
}

int gimp_hsl_value_int(double m1, double m2, double hue)
{
    if (hue > 255)
        hue -= 255;
    else if (hue < 0)
        hue += 255;

    double value;
    if (hue < 42.5)
        value = m1 + (m2 - m1) * hue / 42.5;
    else if (hue < 127.5)
        value = m2;
    else if (hue < 170)
        value = m1 + (m2 - m1) * (170 - hue) / 42.5;
    else
        value = m1;

    value *= 255.0;
    if (!(value > 0.0))
        return 0;
    return value > 255.0 ? 255 : RoundHalfUp(value);
}
