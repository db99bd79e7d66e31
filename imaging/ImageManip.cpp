/*
 * Builds 256-entry lookup tables from one set of image parameters and walks 24-bit rows through
 * them in place. Init fills the tables; until then they are zero, so a brightness, contrast or
 * colour pass would turn the pixels black. Saturation and threshold read the parameters directly
 * instead, saturation going through the HSL transfers of HueSaturation. AdjustColourSteps joins
 * the tables and the transfers in a single walk over the rows.
 */
#include "ImageManip.h"

#include "HueSaturation.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>

namespace Serak {

const unsigned char BIT[8] = {0x7F, 0xBF, 0xDF, 0xEF, 0xF7, 0xFB, 0xFD, 0xFE};

const unsigned char dot_6x6_45[36] = {
    140, 168, 154, 126, 112, 98,
    182, 252, 238, 84,  14,  28,
    196, 210, 224, 70,  56,  42,
    126, 112, 98,  140, 168, 154,
    84,  14,  28,  182, 252, 238,
    70,  56,  42,  196, 210, 224,
};

const unsigned char dot_8x8_45[64] = {
    151, 167, 159, 135, 111, 95,  103, 127,
    223, 231, 239, 183, 39,  31,  23,  79,
    215, 255, 247, 175, 47,  7,   15,  87,
    191, 207, 199, 143, 71,  55,  63,  119,
    111, 95,  103, 127, 151, 167, 159, 135,
    39,  31,  23,  79,  223, 231, 239, 183,
    47,  7,   15,  87,  215, 255, 247, 175,
    71,  55,  63,  119, 191, 207, 199, 143,
};

// Step g <= 0 is 1 + 0.036 g, step g > 0 is 1 + 0.36 g.
const double GAMMA_VALUES[51] = {
    0.1,  0.136, 0.172, 0.208, 0.244, 0.28, 0.316, 0.352, 0.388, 0.424, 0.46,
    0.496, 0.532, 0.568, 0.604, 0.64, 0.676, 0.712, 0.748, 0.784, 0.82, 0.856,
    0.892, 0.928, 0.964, 1.0,
    1.36, 1.72, 2.08, 2.44, 2.8, 3.16, 3.52, 3.88, 4.24, 4.6, 4.96, 5.32, 5.68,
    6.04, 6.4, 6.76, 7.12, 7.48, 7.84, 8.2, 8.56, 8.92, 9.28, 9.64, 10.0,
};

namespace {

// Largest width whose 24-bit row stride still fits an int.
const int MAX_WIDTH = (INT_MAX - 3) / 3;

unsigned char ClampByte(int v)
{
    if (v < 0)
        return 0;
    if (v > 255)
        return 255;
    return static_cast<unsigned char>(v);
}

// Every byte of the first 3 * width bytes of each row through one table.
void MapBytes(unsigned char* image, int width, int height, int stride, const unsigned char* table)
{
    // Only the pixel bytes are mapped, so padding at the end of a row keeps its content.
    const int rowBytes = 3 * width;
    for (int y = 0; y < height; ++y) {
        // The row offset is computed as ptrdiff_t because y * stride can exceed an int on a large
        // image.
        unsigned char* row = image + static_cast<std::ptrdiff_t>(y) * stride;
        for (int i = 0; i < rowBytes; ++i)
            row[i] = table[row[i]];
    }
}

} // namespace

unsigned char greyLum(const unsigned char* pixel)
{
    // The weighted sum is cut, not rounded: bytes 10, 20, 30 give 1.14 + 11.74 + 8.97 = 21.85 and
    // so grey 21.
    return static_cast<unsigned char>(
        static_cast<int>(0.114 * pixel[0] + 0.587 * pixel[1] + 0.299 * pixel[2]));
}

unsigned char Brightness(int value, short brightness)
{
    int b = brightness;
    if (b < -100)
        b = -100;
    else if (b > 100)
        b = 100;
    // Even without a brightness change the value is clamped, since it arrives as an int and may
    // lie outside 0..255.
    if (b == 0)
        return ClampByte(value);
    // The division drops the fraction toward zero: brightness 50 adds 127 and -50 subtracts 127,
    // so 200 with 50 reaches 327 and is held at 255.
    return ClampByte(value + (b * 255) / 100);
}

unsigned char Contrast(int value, long contrast)
{
    value &= 0xFF;
    // Below -100 the negative curve would divide by zero or raise to a
    // non-finite power; above 127 no parameter can reach and the positive
    // curve would turn over.
    if (contrast < -100)
        contrast = -100;
    else if (contrast > 127)
        contrast = 127;

    if (contrast == 0)
        return static_cast<unsigned char>(value);
    if (contrast > 0) {
        // An exponent below 1 lifts the mid greys: contrast 50 gives t = 90 and exponent 165 /
        // 255, which takes 128 to 163. Dividing by 255.5 keeps the base below 1, so input 255 ends
        // at 254.
        const long t = (contrast * 180) / 100;
        const double r = 255.0 * std::pow(value / 255.5, (255 - t) / 255.0);
        return static_cast<unsigned char>(static_cast<int>(r));
    }
    // At exactly -100, t would be -255 and the exponent's divisor 255 + t would be 0, so black is
    // returned before the formula.
    if (contrast == -100)
        return 0;
    // Here the exponent exceeds 1 and darkens: contrast -50 gives t = -127 and exponent 255 / 128,
    // which takes 128 to 58. The factor 230 also lowers the top end, so even contrast -1 maps 255
    // to 229.
    const long t = (contrast * 255) / 100;
    const double r = 230.0 * std::pow(value / 255.1, 255.0 / (255 + t));
    return static_cast<unsigned char>(static_cast<int>(r));
}

// The parameters are copied, so later changes to the caller's record have no effect. The sizes are
// stored unchecked; each adjustment tests them before it touches a pixel.
ImageManip::ImageManip(int width, int height, int bytesPerRow, _tagIPParams& params, bool mono)
    : m_width(width), m_height(height), m_bytesPerRow(bytesPerRow), m_mono(mono), m_params(params),
      m_brightnessTable(), m_contrastTable(), m_redTable(), m_greenTable(), m_blueTable(),
      m_gammaTable()
{
}

void ImageManip::Init()
{
    std::memset(m_brightnessTable, 0, sizeof m_brightnessTable);
    std::memset(m_contrastTable, 0, sizeof m_contrastTable);
    std::memset(m_redTable, 0, sizeof m_redTable);
    std::memset(m_greenTable, 0, sizeof m_greenTable);
    std::memset(m_blueTable, 0, sizeof m_blueTable);
    std::memset(m_gammaTable, 0, sizeof m_gammaTable);

    // The two modes scale the parameter differently: 50 adds 127 to a mono grey but exactly 50 to
    // a colour byte.
    if (m_mono)
        FillMonoBrightnessTable(m_brightnessTable, m_params.brightness);
    else
        FillBrightnessTable(m_brightnessTable, m_params.brightness);

    if (m_mono)
        FillMonoContrastTable(m_contrastTable, m_params.contrast);
    else
        FillContrastTable(m_contrastTable, m_params.contrast);

    FillGammaTable(m_params.gamma);

    FillColor(m_redTable, m_params.red);
    FillColor(m_blueTable, m_params.blue);
    FillColor(m_greenTable, m_params.green);
}

void ImageManip::FillBrightnessTable(unsigned char* table, int brightness)
{
    for (int i = 0; i < 256; ++i)
        table[i] = ClampByte(i + brightness);
}

void ImageManip::FillColor(unsigned char* table, int offset)
{
    for (int i = 0; i < 256; ++i)
        table[i] = ClampByte(i + offset);
}

void ImageManip::FillMonoBrightnessTable(unsigned char* table, int brightness)
{
    // The clamp comes before the narrowing to short, where a large int could otherwise wrap to an
    // unrelated value.
    const short b = static_cast<short>(brightness < -100 ? -100 : (brightness > 100 ? 100 : brightness));
    for (int i = 0; i < 256; ++i)
        table[i] = Brightness(i, b);
}

void ImageManip::FillMonoContrastTable(unsigned char* table, int contrast)
{
    for (int i = 0; i < 256; ++i)
        table[i] = Contrast(i, contrast);
}

void ImageManip::FillContrastTable(unsigned char* table, int contrast)
{
    // The factor is squared: below -100 it grows again but never inverts
    // the ramp, so the formula holds for every parameter.
    const double f = (100.0 + contrast) / 100.0;
    // The ramp is stretched around mid-grey: contrast 50 gives 1.5 squared = 2.25, which moves 100
    // down to 65 and 200 past the top to 255. Contrast -100 gives factor 0 and a flat table of
    // 127.
    const float factor = static_cast<float>(f * f);
    for (int i = 0; i < 256; ++i) {
        // Single precision on purpose: the table matches the other platforms'.
        const float a = static_cast<float>(i) / 255.0f;
        const float b = a - 0.5f;
        const float x = b * factor;
        const float y = x + 0.5f;
        float v = y * 255.0f;
        if (v < 0.0f)
            v = 0.0f;
        else if (v > 255.0f)
            v = 255.0f;
        // The limits above must be applied first, because converting an out-of-range float to
        // unsigned char is undefined.
        table[i] = static_cast<unsigned char>(v);
    }
}

void ImageManip::FillGammaTable(int gamma)
{
    // A step outside the range counts as step 0 rather than the nearest end; this keeps the index
    // below within 0..50.
    if (gamma < -25 || gamma > 25)
        gamma = 0;
    // The exponent is the inverse of the gamma value, so positive steps brighten: step 5 selects
    // 2.8 and takes 64 to 155.
    const double exponent = 1.0 / GAMMA_VALUES[gamma + 25];
    for (int i = 0; i < 256; ++i)
        m_gammaTable[i] = static_cast<unsigned char>(static_cast<int>(255.0 * std::pow(i / 255.0, exponent)));
}

bool ImageManip::GeometryFits() const
{
    // The width limit is tested before 3 * m_width is evaluated, so that product cannot overflow.
    // The buffer length is unknown here; the caller must supply all m_height rows.
    return m_width > 0 && m_height > 0 && m_width <= MAX_WIDTH && m_bytesPerRow >= 3 * m_width;
}

int ImageManip::AdjustBrightness(unsigned char* image)
{
    if (image == nullptr || !GeometryFits())
        return 0;
    MapBytes(image, m_width, m_height, m_bytesPerRow, m_brightnessTable);
    return 1;
}

int ImageManip::AdjustContrast(unsigned char* image)
{
    if (image == nullptr || !GeometryFits())
        return 0;
    MapBytes(image, m_width, m_height, m_bytesPerRow, m_contrastTable);
    return 1;
}

int ImageManip::AdjustGamma(unsigned char* image)
{
    if (m_params.gamma == 0 || image == nullptr || !GeometryFits())
        return 0;
    MapBytes(image, m_width, m_height, m_bytesPerRow, m_gammaTable);
    return 1;
}

int ImageManip::AdjustRGB(unsigned char* image)
{
    if (image == nullptr || !GeometryFits())
        return 0;
    for (int y = 0; y < m_height; ++y) {
        unsigned char* p = image + static_cast<std::ptrdiff_t>(y) * m_bytesPerRow;
        for (int x = 0; x < m_width; ++x, p += 3) {
            p[0] = m_redTable[p[0]];
            p[1] = m_greenTable[p[1]];
            p[2] = m_blueTable[p[2]];
        }
    }
    return 1;
}

int ImageManip::AdjustSaturation(unsigned char* image)
{
    if (image == nullptr || !GeometryFits())
        return 0;
    std::unique_ptr<HueSaturation> hs(new HueSaturation());
    hue_saturation_init(hs.get());
    // Index 0 reaches all six sectors. The parameter counts in steps of 4 percent: 25 means 100
    // percent and doubles the saturation, while -25 and below remove it entirely.
    hs->saturation[0] = static_cast<float>(m_params.saturation) * 4.0f;
    hue_saturation_calculate_transfers(hs.get());
    hue_saturation(hs.get(), m_width, m_height, 3, m_bytesPerRow, image, image);
    return 1;
}

// Brightness, contrast and gamma treat each byte alone and can share one table, but saturation
// mixes the three bytes of a pixel and must run between that table and the channel offsets. No
// step looks at another row, so finishing row by row gives the same result as separate passes.
int ImageManip::AdjustColourSteps(unsigned char* image)
{
    if (image == nullptr || !GeometryFits())
        return 0;
    // The byte steps folded into one table.
    unsigned char bytes[256];
    for (int i = 0; i < 256; ++i) {
        // Brightness is looked up first and its result indexes the contrast table: with colour
        // brightness 10 and contrast 50, byte 90 becomes 100 and then 65.
        const unsigned char v = m_contrastTable[m_brightnessTable[i]];
        // Step 0 bypasses the gamma table, just as AdjustGamma leaves the image alone then.
        bytes[i] = m_params.gamma != 0 ? m_gammaTable[v] : v;
    }
    std::unique_ptr<HueSaturation> hs(new HueSaturation());
    hue_saturation_init(hs.get());
    hs->saturation[0] = static_cast<float>(m_params.saturation) * 4.0f;
    hue_saturation_calculate_transfers(hs.get());
    // The constructor scans the finished transfer tables and keeps a pointer to the record, so it
    // must follow the calculation, and hs must stay alive until the last row.
    const HueSaturationRows transfer(hs.get());

    const int rowBytes = 3 * m_width;
    for (int y = 0; y < m_height; ++y) {
        unsigned char* row = image + static_cast<std::ptrdiff_t>(y) * m_bytesPerRow;
        for (int i = 0; i < rowBytes; ++i)
            row[i] = bytes[row[i]];
        transfer.Map(row, row, m_width, 3);
        unsigned char* p = row;
        for (int x = 0; x < m_width; ++x, p += 3) {
            p[0] = m_redTable[p[0]];
            p[1] = m_greenTable[p[1]];
            p[2] = m_blueTable[p[2]];
        }
    }
    return 1;
}

int ImageManip::AdjustThreshold(unsigned char* image)
{
    if (image == nullptr || m_width <= 0 || m_height <= 0 || m_width > MAX_WIDTH)
        return 0;
    // Rows are taken as padded to a multiple of 4 bytes: width 5 needs 15 bytes and gets a stride
    // of 16.
    const int stride = (3 * m_width + 3) & ~3;
    for (int y = 0; y < m_height; ++y) {
        unsigned char* p = image + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < m_width; ++x, p += 3) {
            // A grey equal to the threshold becomes white, so threshold 0 turns the whole image
            // white.
            const unsigned char v = greyLum(p) >= m_params.threshold ? 255 : 0;
            p[0] = p[1] = p[2] = v;
        }
    }
    return 1;
}

} // namespace Serak
