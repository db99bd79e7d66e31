#include "HueSaturation.h"

#include <bitset>
#include <cstddef>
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

// One channel of the HSL-to-RGB conversion, with m1 and m2 in units of
// 1 / 65025 and the hue an integer: value x 255 as an exact fraction,
// rounded half up and kept to 0..255.
inline int HslValue(int m1, int m2, int x)
{
    if (x > 255)
        x -= 255;
    else if (x < 0)
        x += 255;
    int num, den;
    if (2 * x < 85) {
        num = 85 * m1 + 2 * x * (m2 - m1);
        den = 85 * 255;
    } else if (2 * x < 255) {
        num = m2;
        den = 255;
    } else if (x < 170) {
        num = 85 * m1 + 2 * (170 - x) * (m2 - m1);
        den = 85 * 255;
    } else {
        num = m1;
        den = 255;
    }
    if (num <= 0)
        return 0;
    if (num > 255 * den)
        return 255;
    return (2 * num + den) / (2 * den);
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

void hue_saturation(HueSaturation* hs, int width, int height, int bytes_per_pixel,
                    int bytes_per_row, const unsigned char* src, unsigned char* dst)
{
    if (hs == nullptr || src == nullptr || dst == nullptr)
        return;
    if (width <= 0 || height <= 0 || (bytes_per_pixel != 3 && bytes_per_pixel != 4))
        return;
    if (bytes_per_row <= 0 || static_cast<long long>(bytes_per_row) < static_cast<long long>(width) * bytes_per_pixel)
        return;

    // Without a share of two sectors every pixel takes one sector, fixed by
    // its hue alone: the per-pixel work is then integer only.
    int sectorOf[256];
    const bool oneSector = SectorsByHue(hs, sectorOf);

    for (int y = 0; y < height; ++y) {
        const unsigned char* s = src + static_cast<std::ptrdiff_t>(y) * bytes_per_row;
        unsigned char* d = dst + static_cast<std::ptrdiff_t>(y) * bytes_per_row;
        for (int x = 0; x < width; ++x) {
            int r = s[0];
            int g = s[1];
            int b = s[2];
            const unsigned char alpha = bytes_per_pixel == 4 ? s[3] : 0;
            if (oneSector) {
                gimp_rgb_to_hsl_int(&r, &g, &b);
                const int sector = sectorOf[r];
                r = hs->hue_transfer[sector][r];
                g = hs->saturation_transfer[sector][g];
                b = hs->lightness_transfer[sector][b];
                gimp_hsl_to_rgb_int(&r, &g, &b);
            } else {
                TransferPixel(hs, r, g, b);
            }
            d[0] = ToByte(r);
            d[1] = ToByte(g);
            d[2] = ToByte(b);
            if (bytes_per_pixel == 4)
                d[3] = alpha;
            s += bytes_per_pixel;
            d += bytes_per_pixel;
        }
    }
}

void gimp_rgb_to_hsl_int(int* red, int* green, int* blue)
{
    const int r = *red;
    const int g = *green;
    const int b = *blue;
    int max, min;
    if (r > g) {
        max = r > b ? r : b;
        min = g < b ? g : b;
    } else {
        max = g > b ? g : b;
        min = r < b ? r : b;
    }

    // Exact fractions rounded half up give the results of the conversion's
    // double arithmetic; only the hue's exact halves need the table below.
    const int sum = max + min;
    int h = 0;
    int s = 0;
    if (max != min) {
        const int d = max - min;
        const int m = sum < 256 ? sum : 511 - sum;
        s = (510 * d + m) / (2 * m);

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
        h = twice / (2 * den);
        if (twice % (2 * den) == 0 && HueHalfRoundsDown(sector, n, d))
            --h;
    }

    *red = h;
    *green = s;
    *blue = (sum + 1) >> 1;
}

void gimp_hsl_to_rgb_int(int* hue, int* saturation, int* lightness)
{
    const int h = *hue;
    const int s = *saturation;
    const int l = *lightness;
    if (s == 0) {
        *hue = l;
        *saturation = l;
        return;
    }

    // m1 and m2 in units of 1 / 65025.
    const int m2 = l < 128 ? l * (255 + s) : 255 * (l + s) - l * s;
    const int m1 = 510 * l - m2;
    *hue = HslValue(m1, m2, h + 85);
    *saturation = HslValue(m1, m2, h);
    *lightness = HslValue(m1, m2, h - 85);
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
