// The 1-bit conversions of ImageManip: error diffusion with the printer's dot
// rules, clustered-dot halftone and line art.

#include "ImageManip.h"

#include "HArray.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <vector>

namespace Serak {

namespace {

// Keeps 3 * width + 3 within int: at the limit of 715827881 it comes to 2147483646. Convert
// computes 3 * m_width in plain int and relies on this bound.
const int MAX_WIDTH = (INT_MAX - 3) / 3;

// Weights of the Burkes kernel, out of 32.
const int W_NEXT = 8;
const int W_NEXT2 = 4;
// The two far and two near pixels below each get their weight, so a full spread is 12 on the
// current row plus 20 on the next, 32 in all.
const int W_BELOW_FAR = 2;
const int W_BELOW_NEAR = 4;
const int W_BELOW = 8;

// right and bottom are exclusive, so an empty rectangle passes and the loops simply do nothing.
// The width test stands before the stride test, which bounds the product 3L * right.
bool RectSane(long inStride, int left, int top, int right, int bottom)
{
    return left >= 0 && top >= 0 && left <= right && top <= bottom && right <= MAX_WIDTH
        && inStride > 0 && inStride >= 3L * right;
}

// Rounds up to whole bytes: a right edge of 9 needs (9 + 7) / 8 = 2 bytes per row.
bool OutStrideFits(long outStride, int right)
{
    return outStride > 0 && outStride >= (static_cast<long>(right) + 7) / 8;
}

// Adds a share of the error to one accumulator byte, saturating at 255.
inline void AddShare(unsigned char& acc, int error, int weight)
{
    // Each share is truncated on its own, so small errors vanish: error 3 at weight 8 gives 24 /
    // 32 = 0. Callers pass errors of 0 to 255, which is why no lower cap is needed.
    const int v = acc + (error * weight) / 32;
    acc = static_cast<unsigned char>(v > 255 ? 255 : v);
}

// Touches a single pixel only if BIT[x % 8] has that pixel's bit clear and the other seven set.
// The bit order must also agree with color2mono, where column 0 is the top bit.
inline void PutBit(unsigned char* row, int x, bool white)
{
    if (white)
        row[x / 8] |= static_cast<unsigned char>(~BIT[x % 8]);
    else
        row[x / 8] &= BIT[x % 8];
}

// Turns the image upside down in place; a second call with the same arguments restores it. tmp
// must hold rowBytes, and bytes between rowBytes and stride stay where they are.
void SwapRows(unsigned char* image, long stride, int rows, int rowBytes, unsigned char* tmp)
{
    // Half the rows are enough, and an odd middle row stays put: with 5 rows, 0 and 4 trade
    // places, then 1 and 3.
    for (int y = 0; y < rows / 2; ++y) {
        unsigned char* a = image + y * stride;
        unsigned char* b = image + (rows - 1 - y) * stride;
        std::memcpy(tmp, a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, tmp, rowBytes);
    }
}

} // namespace

// Returns 1 on success and 0 when the input is refused. Error diffusion and line art use image as
// their work area, so its pixels are changed afterwards.
int ImageManip::AdjustMono(unsigned char* image, unsigned char* mono, unsigned short method, bool flip)
{
    return Convert(image, mono, method, flip, false);
}

// Differs from AdjustMono only in the last argument, which makes Dither24to1 hand brightness 0 and
// contrast 0 to the error diffusion.
int ImageManip::AdjustUVMono(unsigned char* image, unsigned char* mono, unsigned short method, bool flip)
{
    return Convert(image, mono, method, flip, true);
}

// Works out the strides and the full-image rectangle, then leaves the conversion to Dither24to1.
// Both buffers must have rows padded to four bytes, since the strides are derived here and not
// passed in.
int ImageManip::Convert(unsigned char* image, unsigned char* mono, unsigned short method, bool flip,
                        bool noAdjust)
{
    if (image == nullptr || mono == nullptr || method > METHOD_LINE_ART)
        return 0;
    // Must come before the stride and row-size arithmetic, which counts on a positive width within
    // MAX_WIDTH.
    if (m_width <= 0 || m_height <= 0 || m_width > MAX_WIDTH)
        return 0;

    // Rounds up to a multiple of four: width 10 gives 33, masked down to 32 bytes for 30 bytes of
    // pixels.
    const long inStride = (3L * m_width + 3) & ~3L;
    // The same rounding for one bit per pixel: width 10 gives 41 / 8 = 5, masked to 4 bytes, and
    // width 33 gives 8.
    const long outStride = ((static_cast<long>(m_width) + 31) / 8) & ~3L;
    const __RECT rect = {0, 0, m_width, m_height};

    if (!flip)
        return Dither24to1(image, inStride, mono, outStride, method, 0, rect, 0, noAdjust);

    // Walk from the last row: turn both images upside down around the
    // conversion, through one row of scratch that goes with this call.
    const int inRow = 3 * m_width;
    // The mono rows move with their padding, because the conversion keeps the bits beyond the last
    // column and they must return to their own row.
    const int outRow = static_cast<int>(outStride);
    // Sized for the longer row, which is not always the colour one: at width 1 the input row is 3
    // bytes and the output row 4.
    HArray<unsigned char> tmp(inRow > outRow ? inRow : outRow);
    SwapRows(image, inStride, m_height, inRow, tmp.Ptr());
    SwapRows(mono, outStride, m_height, outRow, tmp.Ptr());
    // The result is held until both images are turned back, so a refused conversion also leaves
    // the rows in their first order.
    const int result = Dither24to1(image, inStride, mono, outStride, method, 0, rect, 0, noAdjust);
    SwapRows(image, inStride, m_height, inRow, tmp.Ptr());
    SwapRows(mono, outStride, m_height, outRow, tmp.Ptr());
    return result;
}

// Checks the rectangle against the image size as well as the strides, so the pixel loops can run
// without bounds tests of their own.
bool ImageManip::RectFits(const __RECT& rect, long inStride, long outStride) const
{
    return m_width > 0 && m_height > 0 && rect.right <= m_width && rect.bottom <= m_height
        && RectSane(inStride, rect.left, rect.top, rect.right, rect.bottom)
        && OutStrideFits(outStride, rect.right);
}

// Checks once, then picks the path. Line art and error diffusion first leave 0 or 255 in each
// pixel's first byte and color2mono packs it; the halftone writes its bits directly and leaves the
// input alone. The unnamed int is not used.
int ImageManip::Dither24to1(unsigned char* in, long inStride, unsigned char* out, long outStride,
                            unsigned short method, long enhanced, __RECT rect, int, bool noAdjust)
{
    if (in == nullptr || method > METHOD_LINE_ART)
        return 0;
    if (out == nullptr || !RectFits(rect, inStride, outStride))
        return 0;

    const short brightness = noAdjust ? 0 : m_params.brightness;
    const short contrast = noAdjust ? 0 : m_params.contrast;

    switch (method) {
    case METHOD_LINE_ART:
        imageLineArt(in, inStride, rect.left, rect.top, rect.right, rect.bottom, brightness, contrast);
        color2mono(in, out, inStride, outStride, rect.left, rect.top, rect.right, rect.bottom);
        return 1;
    case METHOD_HALFTONE_6X6:
    case METHOD_HALFTONE_8X8:
        return imageHalfTone(in, inStride, out, outStride, m_width, m_height,
                             method == METHOD_HALFTONE_8X8, rect);
    default:
        // A refused grey conversion still packs what the input holds.
        if (enhanced != 0)
            imageGrayScaleEn(in, inStride, rect.left, rect.top, rect.right, rect.bottom,
                             brightness, contrast, 0);
        else
            imageGrayScale(in, inStride, rect.left, rect.top, rect.right, rect.bottom,
                           brightness, contrast, 0);
        color2mono(in, out, inStride, outStride, rect.left, rect.top, rect.right, rect.bottom);
        return 1;
    }
}

// Only the first byte of a pixel is replaced, which is all color2mono reads. A grey equal to the
// threshold turns black, since white needs a level strictly above it.
int ImageManip::imageLineArt(unsigned char* in, long inStride, int left, int top, int right,
                             int bottom, short, short)
{
    if (in == nullptr || !RectSane(inStride, left, top, right, bottom))
        return 0;
    for (int y = top; y < bottom; ++y) {
        unsigned char* p = in + y * inStride + 3L * left;
        for (int x = left; x < right; ++x, p += 3)
            p[0] = greyLum(p) > m_params.threshold ? 255 : 0;
    }
    return 1;
}

// Any non-zero first byte becomes a set bit, meaning white. Arguments that do not fit make it
// return with the output untouched.
void ImageManip::color2mono(const unsigned char* in, unsigned char* out, long inStride,
                            long outStride, int left, int top, int right, int bottom)
{
    if (in == nullptr || out == nullptr || !RectSane(inStride, left, top, right, bottom)
        || !OutStrideFits(outStride, right))
        return;
    // Eight pixels gathered per output byte; bits outside the rectangle stay.
    for (int y = top; y < bottom; ++y) {
        const unsigned char* p = in + y * inStride + 3L * left;
        unsigned char* row = out + y * outStride;
        int x = left;
        while (x < right) {
            const int byte = x / 8;
            // Stops at the byte boundary or the right edge. For columns 5 to 17 the three passes
            // cover 5-7, 8-15 and 16-17, with masks 0x07, 0xFF and 0xC0.
            const int end = std::min(right, (byte + 1) * 8);
            unsigned mask = 0;
            unsigned bits = 0;
            for (; x < end; ++x, p += 3) {
                const unsigned bit = 0x80u >> (x % 8);
                mask |= bit;
                if (p[0] != 0)
                    bits |= bit;
            }
            row[byte] = static_cast<unsigned char>((row[byte] & ~mask) | bits);
        }
    }
}

// Each pixel is decided alone by comparing its darkness with a repeating threshold cell; no error
// is carried, so rows and pixels do not depend on each other.
int ImageManip::imageHalfTone(const unsigned char* in, long inStride, unsigned char* out,
                              long outStride, int width, int height, bool cell8x8, __RECT rect)
{
    if (in == nullptr || out == nullptr || rect.right > width || rect.bottom > height
        || !RectSane(inStride, rect.left, rect.top, rect.right, rect.bottom)
        || !OutStrideFits(outStride, rect.right))
        return 0;

    unsigned char curve[256];
    for (int i = 0; i < 256; ++i)
        curve[i] = Contrast(i, m_params.contrast);

    for (int y = rect.top; y < rect.bottom; ++y) {
        const unsigned char* p = in + y * inStride + 3L * rect.left;
        unsigned char* row = out + y * outStride;
        for (int x = rect.left; x < rect.right; ++x, p += 3) {
            // d is darkness, 0 for white and 255 for black. The weights add up to 100, so it
            // cannot leave that range: three channels at 200 after the curve give 5500 / 100 = 55.
            const int d = (11 * (255 - curve[p[0]]) + 59 * (255 - curve[p[1]])
                           + 30 * (255 - curve[p[2]])) / 100;
            bool white;
            // The two extremes skip the table, so solid white and solid black stay free of dots
            // whatever thresholds it holds.
            if (d == 0)
                white = true;
            else if (d == 255)
                white = false;
            else {
                // The column picks the group and the row the entry within it: x 10, y 3 reads
                // index 2 * 8 + 3 = 19 in the 8x8 cell and 4 * 6 + 3 = 27 in the 6x6 one. Image
                // coordinates are used, so neighbouring rectangles share one pattern.
                const int t = cell8x8 ? dot_8x8_45[(x % 8) * 8 + (y % 8)]
                                      : dot_6x6_45[(x % 6) * 6 + (y % 6)];
                white = d < t;
            }
            PutBit(row, x, white);
        }
    }
    return 1;
}

int ImageManip::imageGrayScale(unsigned char* in, long inStride, int left, int top, int right,
                               int bottom, short brightness, short contrast, int)
{
    return Diffuse(in, inStride, left, top, right, bottom, brightness, contrast, false);
}

int ImageManip::imageGrayScaleEn(unsigned char* in, long inStride, int left, int top, int right,
                                 int bottom, short brightness, short contrast, int)
{
    return Diffuse(in, inStride, left, top, right, bottom, brightness, contrast, true);
}

// The first pass replaces each pixel by its grey level and turns its other two bytes into error
// accumulators: byte 1 lightens, byte 2 darkens. The second pass stretches the level, chooses the
// dot and spreads the error to pixels not yet visited.
int ImageManip::Diffuse(unsigned char* in, long inStride, int left, int top, int right, int bottom,
                        short brightness, short contrast, bool enhanced)
{
    if (in == nullptr || brightness < -100 || brightness > 100 || contrast < -100 || contrast > 100)
        return 0;
    if (!RectSane(inStride, left, top, right, bottom))
        return 0;

    unsigned char curve[256];
    for (int i = 0; i < 256; ++i)
        curve[i] = Contrast(Brightness(i, brightness), contrast);

    // Starting crossed lets the first pixel set both ends. They stay crossed only for an empty
    // rectangle, where the second pass has no pixel to visit.
    int lo = 255;
    int hi = 0;
    for (int y = top; y < bottom; ++y) {
        unsigned char* p = in + y * inStride + 3L * left;
        for (int x = left; x < right; ++x, p += 3) {
            const int g = curve[greyLum(p)];
            p[0] = static_cast<unsigned char>(g);
            p[1] = 0;
            p[2] = 0;
            if (g < lo)
                lo = g;
            if (g > hi)
                hi = g;
        }
    }

    // DiffuseRows begins at column 0 and knows only the plain dot rule, so other cases take the
    // per-pixel loop below. A change to the plain rule or the shares has to be made in both
    // places.
    if (!enhanced && left == 0) {
        DiffuseRows(in, inStride, right, top, bottom, lo, hi);
        return 1;
    }
    for (int y = top; y < bottom; ++y) {
        unsigned char* p = in + y * inStride + 3L * left;
        const bool hasBelow = y + 1 < bottom;
        for (int x = left; x < right; ++x, p += 3) {
            // Saved before the stretch, because the enhanced rule compares it with the right
            // neighbour, whose level is still unstretched at this point.
            const int grey = p[0];
            if (lo != hi)
                pixelLinerize(p, lo, hi);
            // Must be read before the dot overwrites byte 0 and the lightening byte is cleared.
            const int ideal = pixelIdeal(p);
            const bool hasNext = x != right - 1;
            const unsigned char dot = enhanced ? pixelBlkWht2(p, grey, ideal, hasNext)
                                               : pixelBlkWht1(p, ideal, hasNext);
            p[0] = dot;
            p[1] = 0;
            const int remaining = right - x - 1;
            burkesThis2(p, dot, ideal, remaining);
            // The last row has no row beneath it inside the rectangle, so its downward shares are
            // dropped.
            if (hasBelow)
                burkesNext2(p + inStride, dot, ideal, x, remaining);
        }
    }
    return 1;
}

// The second pass of the plain dot rule over whole rows from column 0, with
// the same results as the per-pixel steps. Every share is non-negative, so a
// byte that saturates at 255 after each addition equals the plain sum capped
// once at 255: the two error bytes are kept as ints of the current and next
// row (two columns of margin on each side catch the shares that fall off the
// rectangle) and capped when read. The pixels end as the steps leave them:
// the dot, 0, and the darkening error they were given.
void ImageManip::DiffuseRows(unsigned char* in, long inStride, int right, int top, int bottom, int lo, int hi)
{
    // Only levels between lo and hi occur; the stretch of a level outside
    // them overflows, so those entries stay as they are.
    unsigned char linear[256];
    for (int v = 0; v < 256; ++v) {
        unsigned char px[3] = {static_cast<unsigned char>(v), 0, 0};
        // With a single grey level there is no range to stretch, and the table passes the levels
        // through unchanged, as the per-pixel loop does.
        if (lo != hi && v >= lo && v <= hi)
            pixelLinerize(px, lo, hi);
        linear[v] = px[0];
    }
    // Shares of an error e with weights 8, 4 and 2 out of 32.
    int share8[256], share4[256], share2[256];
    // Truncated per share just as AddShare does: an error of 200 gives 50, 25 and 12.
    for (int e = 0; e < 256; ++e) {
        share8[e] = (e * W_NEXT) / 32;
        share4[e] = (e * W_NEXT2) / 32;
        share2[e] = (e * W_BELOW_FAR) / 32;
    }
    static_assert(W_NEXT == W_BELOW && W_NEXT2 == W_BELOW_NEAR, "one table per weight");

    // Columns run from -2 to right + 1, hence four extra entries; each pointer is set two entries
    // in so that index -2 is valid.
    const size_t cols = static_cast<size_t>(right) + 4;
    std::vector<int> rows(4 * cols, 0);
    int* curL = rows.data() + 2;
    int* curD = curL + cols;
    int* nextL = curD + cols;
    int* nextD = nextL + cols;
    // The fixed part of a black dot's shares, 63, 31 and 15. It is truncated apart from the
    // ideal's part: an ideal of 2 gives 0 + 63 = 63, while 257 taken as one error would give 64.
    const int blackL8 = share8[255];
    const int blackL4 = share4[255];
    const int blackL2 = share2[255];

    for (int y = top; y < bottom; ++y) {
        unsigned char* p = in + y * inStride;
        for (int x = 0; x < right; ++x, p += 3) {
            const int v = linear[p[0]];
            const int light = curL[x] < 255 ? curL[x] : 255;
            const int dark = curD[x] < 255 ? curD[x] : 255;
            int ideal = v + light - dark;
            ideal = ideal < 0 ? 0 : (ideal > 255 ? 255 : ideal);

            bool white;
            if (v > ALMOST_WHITE)
                white = true;
            else if (v < ALMOST_BLACK)
                white = false;
            else {
                // At a strong edge the dot follows its own side.
                const int n = x + 1 < right ? p[3] : v;
                // v is stretched but n is still the raw level of the next pixel, as in
                // pixelBlkWht1. In the last column n equals v, so neither edge test applies. A
                // difference of exactly 64 is no edge.
                if (v > n && v - n > 64)
                    white = true;
                else if (v < n && n - v > 64)
                    white = false;
                else
                    white = ideal >= 128;
            }

            p[0] = white ? 255 : 0;
            p[1] = 0;
            p[2] = static_cast<unsigned char>(dark);
            if (white) {
                // A white dot is lighter than wanted, so the difference darkens the neighbours: an
                // ideal of 200 leaves 55, shared as 13, 6 and 3.
                const int e = 255 - ideal;
                const int s8 = share8[e], s4 = share4[e], s2 = share2[e];
                curD[x + 1] += s8;
                curD[x + 2] += s4;
                nextD[x - 2] += s2;
                nextD[x - 1] += s4;
                nextD[x] += s8;
                nextD[x + 1] += s4;
                nextD[x + 2] += s2;
            } else {
                const int s8 = share8[ideal] + blackL8, s4 = share4[ideal] + blackL4,
                          s2 = share2[ideal] + blackL2;
                // Set and not added, matching the last step of burkesThis2. No later pixel adds to
                // this entry before it is read.
                curL[x + 1] = 255;
                curL[x + 2] += s4;
                nextL[x - 2] += s2;
                nextL[x - 1] += s4;
                nextL[x] += s8;
                nextL[x + 1] += s4;
                nextL[x + 2] += s2;
            }
        }
        // The row below becomes the current one, and the used buffers are cleared with their
        // margins to collect the shares of the row after it.
        std::swap(curL, nextL);
        std::swap(curD, nextD);
        std::fill(nextL - 2, nextL - 2 + cols, 0);
        std::fill(nextD - 2, nextD - 2 + cols, 0);
    }
}

// Makes no dots despite its name: it writes one adjusted grey byte per pixel for the whole image,
// so outStride counts pixels and must be at least the width. The input is not changed.
int ImageManip::imageGrayScaleDither(const unsigned char* in, long inStride, unsigned char* out,
                                     long outStride, short brightness, short contrast, int)
{
    if (in == nullptr || out == nullptr || brightness < -100 || brightness > 100
        || contrast < -100 || contrast > 100)
        return 0;
    if (m_width <= 0 || m_height <= 0 || !RectSane(inStride, 0, 0, m_width, m_height)
        || outStride < m_width)
        return 0;
    for (int y = 0; y < m_height; ++y) {
        const unsigned char* p = in + y * inStride;
        unsigned char* o = out + y * outStride;
        for (int x = 0; x < m_width; ++x, p += 3)
            o[x] = Contrast(Brightness(greyLum(p), brightness), contrast);
    }
    return 1;
}

// Stretches lo..hi towards 0..255 and lifts the middle tones. Levels beyond ALMOST_WHITE or
// ALMOST_BLACK snap to the ends first.
void ImageManip::pixelLinerize(unsigned char* pixel, int lo, int hi)
{
    const int v = pixel[0];
    int r;
    if (v > ALMOST_WHITE)
        r = 255;
    else if (v < ALMOST_BLACK)
        r = 0;
    else if (hi == lo)
        r = v;
    else {
        // t is the straight stretch and w a curve above it; the result is their average. With lo
        // 50, hi 200 and v 125, t is 127, u is 128, w is 255 - 64 = 191, and r is 63 + 95 = 158.
        const int t = (v - lo) * 255 / (hi - lo);
        const int u = 255 - t;
        const int w = 255 - u * u / 255;
        r = t / 2 + w / 2;
    }
    pixel[0] = static_cast<unsigned char>(r < 0 ? 0 : (r > 255 ? 255 : r));
}

// The level the dot should stand for, with the errors received so far: level 120, lightening 40
// and darkening 10 give 150.
int ImageManip::pixelIdeal(const unsigned char* pixel)
{
    const int v = pixel[0] + pixel[1] - pixel[2];
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// Near-white and near-black levels are settled before the edge test, so carried error cannot put
// stray dots into them. hasNext guards the read of pixel[3], which would otherwise lie outside the
// rectangle.
unsigned char ImageManip::pixelBlkWht1(const unsigned char* pixel, int ideal, bool hasNext)
{
    const int v = pixel[0];
    if (v > ALMOST_WHITE)
        return 255;
    if (v < ALMOST_BLACK)
        return 0;
    if (hasNext) {
        // At a strong edge the dot follows its own side.
        const int n = pixel[3];
        if (v > n && v - n > 64)
            return 255;
        if (v < n && n - v > 64)
            return 0;
    }
    return ideal >= 128 ? 255 : 0;
}

// Judges edges on the unstretched grey of both pixels, while the final choice uses the ideal built
// from the stretched level.
unsigned char ImageManip::pixelBlkWht2(const unsigned char* pixel, int grey, int ideal, bool hasNext)
{
    const int c = grey;
    if (hasNext) {
        const int n = pixel[3];
        // A near-black pixel turns white when its right neighbour is near-white, which trims the
        // dark side of a sharp edge by one dot.
        if (c < ALMOST_BLACK)
            return n > ALMOST_WHITE ? 255 : 0;
        if (c > ALMOST_WHITE)
            return 255;
        if (n < c && c - n > 64)
            return 255;
        if (c < n && n - c > 64)
            return 0;
    }
    // Reached in the last column, which has no neighbour to compare with, and by middle levels
    // without a strong edge.
    if (c < ALMOST_BLACK)
        return 0;
    if (c <= ALMOST_WHITE)
        return ideal >= 128 ? 255 : 0;
    return 255;
}

// Adds to the lightening byte of the next two pixels; remaining is the number of pixels left in
// the row and keeps the shares inside it.
void ImageManip::burkesThis1a(unsigned char* pixel, int error, int remaining)
{
    if (remaining >= 1)
        AddShare(pixel[3 + 1], error, W_NEXT);
    if (remaining >= 2)
        AddShare(pixel[6 + 1], error, W_NEXT2);
}

// The row-below half of the spread, again into the lightening byte. x is the image column, so the
// tests keep the left-hand shares from falling before column 0.
void ImageManip::burkesNext1a(unsigned char* below, int error, int x, int remaining)
{
    if (x >= 2)
        AddShare(below[-6 + 1], error, W_BELOW_FAR);
    if (x >= 1)
        AddShare(below[-3 + 1], error, W_BELOW_NEAR);
    AddShare(below[1], error, W_BELOW);
    if (remaining >= 1)
        AddShare(below[3 + 1], error, W_BELOW_NEAR);
    if (remaining >= 2)
        AddShare(below[6 + 1], error, W_BELOW_FAR);
}

// A white dot sends its excess to the neighbours' darkening byte, a black one sends light to byte
// 1. Keeping the two apart lets both accumulate in unsigned bytes.
void ImageManip::burkesThis2(unsigned char* pixel, unsigned char dot, int ideal, int remaining)
{
    if (dot == 255) {
        const int e = 255 - ideal;
        if (remaining >= 1)
            AddShare(pixel[3 + 2], e, W_NEXT);
        if (remaining >= 2)
            AddShare(pixel[6 + 2], e, W_NEXT2);
        return;
    }
    // A black dot pushes its surroundings toward white, so black dots rarely touch.
    burkesThis1a(pixel, ideal, remaining);
    // A separate call and not one sum with the ideal, since each is truncated alone and
    // DiffuseRows adds its shares the same way.
    burkesThis1a(pixel, 255, remaining);
    if (remaining >= 1)
        pixel[3 + 1] = 255;
}

// Follows the same split as burkesThis2, but no pixel below is forced to 255. The caller must make
// sure that the row exists.
void ImageManip::burkesNext2(unsigned char* below, unsigned char dot, int ideal, int x, int remaining)
{
    if (dot == 255) {
        const int e = 255 - ideal;
        if (x >= 2)
            AddShare(below[-6 + 2], e, W_BELOW_FAR);
        if (x >= 1)
            AddShare(below[-3 + 2], e, W_BELOW_NEAR);
        AddShare(below[2], e, W_BELOW);
        if (remaining >= 1)
            AddShare(below[3 + 2], e, W_BELOW_NEAR);
        if (remaining >= 2)
            AddShare(below[6 + 2], e, W_BELOW_FAR);
        return;
    }
    burkesNext1a(below, ideal, x, remaining);
    burkesNext1a(below, 255, x, remaining);
}

} // namespace Serak
