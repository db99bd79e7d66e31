#ifndef IMAGEMANIP_H
#define IMAGEMANIP_H

// Table-driven adjustment of 24-bit images and their conversion to 1-bit
// images (error diffusion with the printer's dot rules, clustered-dot
// halftone, line art).

// A rectangle of pixels: columns left to right - 1 of rows top to bottom - 1.
struct __RECT {
    int left;
    int top;
    int right;
    int bottom;
};

namespace Serak {

struct _tagIPParams {
    signed char brightness;
    signed char contrast;
    signed char saturation;
    signed char gamma;     // step -25 to 25
    signed char red;       // offset of the first byte of each pixel
    signed char green;     // offset of the second byte
    signed char blue;      // offset of the third byte
    unsigned char threshold; // line-art threshold
};

// Dot rules of the error diffusion.
const int ALMOST_WHITE = 248;
const int ALMOST_BLACK = 7;

// Entry k clears bit 7 - k of a byte; its complement sets it.
extern const unsigned char BIT[8];

// Halftone threshold matrices, element (r, c) at r * n + c.
extern const unsigned char dot_6x6_45[36];
extern const unsigned char dot_8x8_45[64];

// Gamma values of the steps -25 to 25.
extern const double GAMMA_VALUES[51];

// Grey of a 3-byte pixel, the first byte weighted as blue, the third as red.
unsigned char greyLum(const unsigned char* pixel);

// value + brightness * 255 / 100 with brightness clamped to -100..100.
unsigned char Brightness(int value, short brightness);

// Contrast curve of a grey byte (the low byte of value).
unsigned char Contrast(int value, long contrast);

class ImageManip {
public:
    enum MonoMethod {
        METHOD_ERROR_DIFFUSION = 0,
        METHOD_HALFTONE_6X6 = 1,
        METHOD_HALFTONE_8X8 = 2,
        METHOD_LINE_ART = 3
    };

    ImageManip(int width, int height, int bytesPerRow, _tagIPParams& params, bool mono);

    // Fills the six tables; call once before any adjustment.
    void Init();

    // In place on width x height pixels of rows of the stored stride. Each
    // gives 1, or 0 and changes nothing for a null image or a geometry that
    // does not fit (AdjustGamma also gives 0 when the gamma step is 0).
    int AdjustBrightness(unsigned char* image);
    int AdjustContrast(unsigned char* image);
    int AdjustGamma(unsigned char* image);
    int AdjustRGB(unsigned char* image);
    int AdjustSaturation(unsigned char* image);
    int AdjustThreshold(unsigned char* image);
    // AdjustBrightness, AdjustContrast, AdjustGamma, AdjustSaturation and
    // AdjustRGB in this order, with their results, in one walk over the rows.
    int AdjustColourSteps(unsigned char* image);

    // 24-bit rows of stride (3 * width + 3) & ~3 into 1-bit rows of stride
    // ((width + 31) / 8) & ~3. The input is used as scratch space. With flip
    // the rows are walked from the last one.
    int AdjustMono(unsigned char* image, unsigned char* mono, unsigned short method, bool flip);
    int AdjustUVMono(unsigned char* image, unsigned char* mono, unsigned short method, bool flip);

    int Dither24to1(unsigned char* in, long inStride, unsigned char* out, long outStride,
                    unsigned short method, long enhanced, __RECT rect, int unused, bool noAdjust);

    static void FillBrightnessTable(unsigned char* table, int brightness);
    static void FillContrastTable(unsigned char* table, int contrast);
    static void FillMonoBrightnessTable(unsigned char* table, int brightness);
    static void FillMonoContrastTable(unsigned char* table, int contrast);
    static void FillColor(unsigned char* table, int offset);
    void FillGammaTable(int gamma);

    // Error diffusion over the rectangle: grey, lightening error and darkening
    // error end up in bytes 0, 1 and 2 of each pixel; byte 0 is the dot.
    static int imageGrayScale(unsigned char* in, long inStride, int left, int top, int right,
                              int bottom, short brightness, short contrast, int unused);
    static int imageGrayScaleEn(unsigned char* in, long inStride, int left, int top, int right,
                                int bottom, short brightness, short contrast, int unused);
    int imageHalfTone(const unsigned char* in, long inStride, unsigned char* out, long outStride,
                      int width, int height, bool cell8x8, __RECT rect);
    int imageLineArt(unsigned char* in, long inStride, int left, int top, int right, int bottom,
                     short brightness, short contrast);
    static void color2mono(const unsigned char* in, unsigned char* out, long inStride,
                           long outStride, int left, int top, int right, int bottom);
    // 8-bit grey of width x height pixels.
    int imageGrayScaleDither(const unsigned char* in, long inStride, unsigned char* out,
                             long outStride, short brightness, short contrast, int unused);

    // Per-pixel steps of the error diffusion. pixel points at byte 0 of the
    // pixel; the next pixel of the row follows it. remaining is the count of
    // rectangle pixels right of it; below points at the pixel under it.
    static void pixelLinerize(unsigned char* pixel, int lo, int hi);
    static int pixelIdeal(const unsigned char* pixel);
    static unsigned char pixelBlkWht1(const unsigned char* pixel, int ideal, bool hasNext);
    static unsigned char pixelBlkWht2(const unsigned char* pixel, int grey, int ideal, bool hasNext);
    static void burkesThis2(unsigned char* pixel, unsigned char dot, int ideal, int remaining);
    static void burkesNext2(unsigned char* below, unsigned char dot, int ideal, int x, int remaining);
    static void burkesThis1a(unsigned char* pixel, int error, int remaining);
    static void burkesNext1a(unsigned char* below, int error, int x, int remaining);

private:
    bool GeometryFits() const;
    bool RectFits(const __RECT& rect, long inStride, long outStride) const;
    static void DiffuseRows(unsigned char* in, long inStride, int right, int top, int bottom, int lo, int hi);
    static int Diffuse(unsigned char* in, long inStride, int left, int top, int right, int bottom,
                       short brightness, short contrast, bool enhanced);
    int Convert(unsigned char* image, unsigned char* mono, unsigned short method, bool flip,
                bool noAdjust);

    int m_width;
    int m_height;
    int m_bytesPerRow;
    bool m_mono;
    _tagIPParams m_params;
    unsigned char m_brightnessTable[256];
    unsigned char m_contrastTable[256];
    unsigned char m_redTable[256];
    unsigned char m_greenTable[256];
    unsigned char m_blueTable[256];
    unsigned char m_gammaTable[256];
};

} // namespace Serak

#endif
