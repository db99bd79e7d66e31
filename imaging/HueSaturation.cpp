#include "HueSaturation.h"

#include <cstddef>
#include <cstdlib>

const int hue_thresholds[7] = {21, 64, 106, 149, 192, 234, 255};

namespace {

int RoundHalfUp(double v)
{
    return static_cast<int>(v + 0.5);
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

    for (int y = 0; y < height; ++y) {
        const unsigned char* s = src + static_cast<std::ptrdiff_t>(y) * bytes_per_row;
        unsigned char* d = dst + static_cast<std::ptrdiff_t>(y) * bytes_per_row;
        for (int x = 0; x < width; ++x) {
            int r = s[0];
            int g = s[1];
            int b = s[2];
            const unsigned char alpha = bytes_per_pixel == 4 ? s[3] : 0;
            TransferPixel(hs, r, g, b);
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

    const double l = (max + min) / 2.0;
    double h = 0.0;
    double s = 0.0;
    if (max != min) {
        const int delta = max - min;
        if (l < 128)
            s = 255 * static_cast<double>(delta) / static_cast<double>(max + min);
        else
            s = 255 * static_cast<double>(delta) / static_cast<double>(511 - max - min);

        if (r == max)
            h = (g - b) / static_cast<double>(delta);
        else if (g == max)
            h = 2 + (b - r) / static_cast<double>(delta);
        else
            h = 4 + (r - g) / static_cast<double>(delta);

        h = h * 42.5;
        if (h < 0)
            h += 255;
        else if (h > 255)
            h -= 255;
    }

    *red = RoundHalfUp(h);
    *green = RoundHalfUp(s);
    *blue = RoundHalfUp(l);
}

void gimp_hsl_to_rgb_int(int* hue, int* saturation, int* lightness)
{
    const double h = *hue;
    const double s = *saturation;
    const double l = *lightness;
    if (s == 0) {
        *hue = *lightness;
        *saturation = *lightness;
        return;
    }

    double m2;
    if (l < 128)
        m2 = (l * (255 + s)) / 65025.0;
    else
        m2 = (l + s - (l * s) / 255.0) / 255.0;
    const double m1 = (l / 127.5) - m2;

    *hue = gimp_hsl_value_int(m1, m2, h + 85);
    *saturation = gimp_hsl_value_int(m1, m2, h);
    *lightness = gimp_hsl_value_int(m1, m2, h - 85);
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
