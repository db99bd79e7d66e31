// Half-panel window and extraction of pure black from colour images. Both
// work on 24-bit bottom-up working images of the panel size.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "DvBitmaputil.h"
#include "DvDebug.h"

namespace {

// Width of the colour panels of a half-panel ribbon, in columns.
const int kHalfWindow = 451;
// Widest window the automatic search may leave.
const int kChromaMaxWidth = 452;
// Left end of the fixed window at the right end of the card.
const int kRightWindowLeft = 554;
// The fixed window is 1005 - 554 = 451 columns, the same width as kHalfWindow; change the two
// together.
const int kRightWindowRight = 1005;
const int kSmoothPasses = 100;

// Colourfulness of a pixel as the distance of its outer bytes from its own luminance. Equal bytes
// give nearly 0 (at most about 1.4, from cutting the luminance to a whole number). Bytes 0, 0, 255
// have luminance 29 and give 0.492 x 226 + 0.877 x 29, about 137.
float PixelChroma(const unsigned char* p)
{
    const float b0 = p[0];
    const float b1 = p[1];
    const float b2 = p[2];
    const float lum = 0.299f * b0 + 0.587f * b1 + 0.114f * b2;
    const float y = static_cast<float>(static_cast<int>(lum) % 256);
    const float u = 0.492f * (b2 - y);
    const float v = 0.877f * (b0 - y);
    return std::fabs(u) + std::fabs(v);
}

} // namespace

// The result is a new[] buffer that the caller must delete[]; an empty image gives null. With
// whiten set, the source image is changed as well.
unsigned char* DvBitmaputil::ExtractKFromRGB(unsigned char* image, int size, bool whiten)
{
    if (image == nullptr || size <= 0)
        return nullptr;
    unsigned char* k = new unsigned char[static_cast<size_t>(size)];
    ExtractKInto(image, size, whiten, k);
    return k;
}

// The row layout comes from m_width, so image must be a working image of the target size; bytes
// after the last whole row are not examined.
void DvBitmaputil::ExtractKInto(unsigned char* image, int size, bool whiten, unsigned char* k)
{
    // Filling first leaves row padding and non-black pixels white, and gives k defined contents
    // even when the width check below returns early.
    std::memset(k, 255, static_cast<size_t>(size));

    const int stride = BmpStride24(m_width);
    if (m_width <= 0 || stride <= 0)
        return;
    const int rows = size / stride;
    for (int y = 0; y < rows; ++y) {
        unsigned char* in = image + static_cast<size_t>(y) * stride;
        unsigned char* out = k + static_cast<size_t>(y) * stride;
        for (int x = 0; x < m_width; ++x, in += 3, out += 3) {
            // Black must be exact: a pixel of 1, 0, 0 stays in the colour image and is white in k.
            if (in[0] == 0 && in[1] == 0 && in[2] == 0) {
                out[0] = out[1] = out[2] = 0;
                if (whiten)
                    in[0] = in[1] = in[2] = 255;
            }
        }
    }
}

// Searches along the longer side for the coloured stretch. Lines must be unpadded and run along
// that side, so a portrait image has to be transposed first. Returns 1 when memory runs out and 0
// otherwise, including for refused arguments; left and right are written only after a completed
// search.
int DvBitmaputil::FindChroma(const unsigned char* pixels, int width, int height, int threshold, int* left,
                             int* right, int maxWidth)
{
    if (left == nullptr || right == nullptr || pixels == nullptr || width <= 0 || height <= 0)
        return 0;
    const int n = std::max(width, height);
    const int m = std::min(width, height);

    float* profile = new (std::nothrow) float[static_cast<size_t>(n)]();
    float* before = new (std::nothrow) float[static_cast<size_t>(n)]();
    if (profile == nullptr || before == nullptr) {
        delete[] profile;
        delete[] before;
        return 1;
    }

    for (int j = 0; j < m; ++j) {
        const unsigned char* line = pixels + static_cast<size_t>(j) * n * 3;
        // Keeping the maximum across the short side lets a single coloured pixel mark its
        // position, however small its share of the line.
        for (int i = 0; i < n; ++i)
            profile[i] = std::max(profile[i], PixelChroma(line + 3 * i));
    }

    // Each pass weights neighbours 1-2-1, so a lone peak of 100 becomes 25, 50, 25 and isolated
    // specks fade. Reading from the copy keeps values already smoothed in this pass out of the
    // sum. The two end entries keep their values.
    for (int pass = 0; pass < kSmoothPasses; ++pass) {
        std::memcpy(before, profile, sizeof(float) * n);
        for (int i = 1; i < n - 1; ++i)
            profile[i] = (before[i - 1] + 2 * before[i] + before[i + 1]) / 4;
    }

    int l = 0;
    int r = n - 1;
    const float t = static_cast<float>(threshold);
    // Drops the weaker end until the span fits maxWidth and both ends reach the threshold; a tie
    // drops the right end. With a positive threshold and no colour at all, r walks down to 0 and
    // the window collapses to 0, 0.
    while (r - l > maxWidth || (r - l > 0 && (t > profile[l] || t > profile[r]))) {
        if (profile[r] > profile[l])
            ++l;
        else
            --r;
    }
    hDebugPrint("FindChroma Left %d Right %d", l, r);
    *left = l;
    *right = r;
    delete[] profile;
    delete[] before;
    return 0;
}

// Automatic window search on an unpadded copy, since FindChroma knows nothing of row padding. If
// either allocation fails, left and right keep the caller's values, apart from the width limit at
// the end.
void DvBitmaputil::validateImageSizeForHalfPanel(const unsigned char* image, int width, int height,
                                                 int threshold, int& left, int& right)
{
    if (image == nullptr || width <= 0 || height <= 0)
        return;
    const size_t stride = static_cast<size_t>(BmpStride24(width));
    unsigned char* packed = new (std::nothrow) unsigned char[static_cast<size_t>(width) * height * 3];
    if (packed == nullptr)
        return;

    if (width > height) {
        for (int y = 0; y < height; ++y)
            std::memcpy(packed + static_cast<size_t>(y) * width * 3, image + y * stride,
                        static_cast<size_t>(width) * 3);
        FindChroma(packed, width, height, threshold, &left, &right, kChromaMaxWidth);
    } else {
        // Transposed: line x holds column x, so the search runs along the rows.
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
                std::memcpy(packed + (static_cast<size_t>(x) * height + y) * 3,
                            image + y * stride + static_cast<size_t>(x) * 3, 3);
        int l = left;
        int r = right;
        if (FindChroma(packed, width, height, threshold, &l, &r, kChromaMaxWidth) == 0) {
            // Mirrors the found range because stored rows run bottom-up: with height 1000, a range
            // of 100 to 500 becomes 499 to 899, still 400 apart.
            left = height - r - 1;
            right = height - l - 1;
        }
    }
    delete[] packed;

    // The search may stop at a difference of 452, one more than the panel holds, so the excess is
    // cut from the right.
    if (right - left > kHalfWindow)
        right = left + kHalfWindow;
}

unsigned char* DvBitmaputil::ApplyHalfPanel(unsigned char* image, int width, int height, int left,
                                            int right, bool keepOutside)
{
    if (image == nullptr || width <= 0 || height <= 0)
        return nullptr;
    const size_t size = static_cast<size_t>(BmpStride24(width)) * height;
    unsigned char* outside = keepOutside ? new unsigned char[size] : nullptr;
    ApplyHalfPanelInto(image, width, height, left, right, outside);
    return outside;
}

// The window runs along the longer side: columns when width >= height, stored rows otherwise.
// Image and sizes are not checked here, so callers must pass a real, non-empty image.
void DvBitmaputil::ApplyHalfPanelInto(unsigned char* image, int width, int height, int left, int right,
                                      unsigned char* outside)
{
    const size_t stride = static_cast<size_t>(BmpStride24(width));
    const size_t size = stride * height;
    if (outside != nullptr)
        std::memset(outside, 255, size);

    const int extent = width >= height ? width : height;
    // After clamping, left >= right means an empty window, and the whole image turns white.
    left = std::clamp(left, 0, extent);
    right = std::clamp(right, 0, extent);

    if (width >= height) {
        for (int y = 0; y < height; ++y) {
            unsigned char* row = image + y * stride;
            unsigned char* out = outside != nullptr ? outside + y * stride : nullptr;
            for (int x = 0; x < width; ++x) {
                if (x >= left && x < right)
                    continue;
                // The copy has to precede the whitening, or the outside pixels would be lost.
                if (out != nullptr)
                    std::memcpy(out + 3 * x, row + 3 * x, 3);
                std::memset(row + 3 * x, 255, 3);
            }
        }
    } else {
        const size_t pixelBytes = static_cast<size_t>(width) * 3;
        for (int y = 0; y < height; ++y) {
            if (y >= left && y < right)
                continue;
            unsigned char* row = image + y * stride;
            if (outside != nullptr)
                std::memcpy(outside + y * stride, row, pixelBytes);
            std::memset(row, 255, pixelBytes);
        }
    }
}

// The threshold matters for type 0 and the offset for type 1. An unknown type leaves the window
// empty, so no colour stays in the image.
void DvBitmaputil::HalfPanelWindow(const unsigned char* image, int halfType, int offset, int threshold,
                                   int& left, int& right)
{
    const int width = m_width;
    left = 0;
    right = 0;
    switch (halfType) {
    case 0:
        validateImageSizeForHalfPanel(image, width, m_height, threshold, left, right);
        break;
    case 1:
        // The window keeps its width: an offset too close to the right edge
        // moves it to end there.
        left = std::clamp(offset, 0, std::max(width, 0));
        right = left + kHalfWindow;
        // With width 1000 and offset 700 the window would end at 1151, so it becomes 549 to 1000;
        // a page narrower than 451 is covered whole.
        if (right > width) {
            right = width;
            left = std::max(0, width - kHalfWindow);
        }
        hDebugPrint("Custom offset is left %d right %d\n", left, right);
        break;
    case 2:
        left = 0;
        right = kHalfWindow;
        break;
    case 3:
        left = kRightWindowLeft;
        right = kRightWindowRight;
        break;
    default:
        break;
    }
    // Trims fixed windows to the page: 554 to 1005 on a width of 1000 ends at 1000.
    left = std::clamp(left, 0, std::max(width, 0));
    right = std::clamp(right, 0, std::max(width, 0));
}

// The black copy must be taken before ApplyHalfPanelInto whitens the outside. The returned memory
// belongs to m_outside, so the caller must not delete it.
unsigned char* DvBitmaputil::SplitHalfPanel(unsigned char* image, const __CardSetup& setup, bool backSide)
{
    if (image == nullptr || m_width <= 0 || m_height <= 0)
        return nullptr;
    const int size = BmpStride24(m_width) * m_height;

    // The pure black of the image as it is now, for the debug copy; the
    // image itself stays as it is.
    unsigned char* pureBlack = m_kImage.Need(static_cast<size_t>(size));
    ExtractKInto(image, size, false, pureBlack);

    int left = 0;
    int right = 0;
    if (backSide)
        HalfPanelWindow(image, setup.BackHalfType, setup.BackOffset, setup.BackColorThreshold, left, right);
    else
        HalfPanelWindow(image, setup.FrontHalfType, setup.FrontOffset, setup.FrontColorThreshold, left,
                        right);

    unsigned char* outside = m_outside.Need(static_cast<size_t>(size));
    ApplyHalfPanelInto(image, m_width, m_height, left, right, outside);

    WriteBitmap("HalfYMC.bmp", image, size, m_width, m_height, 24);
    WriteBitmap("HalfK.bmp", pureBlack, size, m_width, m_height, 24);
    m_kImage.Release();
    return outside;
}
