// Raster pages to panel bitmaps. Every panel is one complete uncompressed BMP
// file image in a new[] buffer (14-byte file header, 40-byte info header,
// 11811 pixels per metre, rows bottom-up, padded to 4 bytes): 24-bit colour,
// 8-bit grey with a 256-entry grey palette, or 1-bit with the palette black,
// white (a set bit is white).
#ifndef DVBITMAPUTIL_H
#define DVBITMAPUTIL_H

#include <cups/raster.h>

#include "CardSetup.h"
#include "DvImageTypes.h"

// Bytes per line of the raster page being read.
extern int g_cupsBytesPerLine;

// Row strides of the in-memory BMP images; 0 for a negative width.
int BmpStride24(int width);
int BmpStride8(int width);
int BmpStride1(int width);

// Pixel-data offset of an image of that depth (54, 1078 or 62); 0 otherwise.
int BmpPixelOffset(int bitsPerPixel);

// Copies the page header's size and pixel layout into the settings.
void RasterSettingsFromHeader(__RasterSettings__& settings, const cups_page_header2_t& header);

class DvBitmaputil {
public:
    DvBitmaputil();

    // Converts one raster page into the panel bitmaps of its kind and stores
    // them in the buffer. False when the page cannot be read or is refused.
    bool RasterToBitmap(SKD_PAGE_TYPE pageType, __PrinterBuffer* buffer, cups_raster_t* ras,
                        __RasterSettings__& settings, __CardSetup& setup);

    bool RasterToMainBitmap(SKD_PAGE_TYPE pageType, __PrinterBuffer* buffer, cups_raster_t* ras,
                            __CardSetup& setup);
    bool RasterToOverlayBitmap(SKD_PAGE_TYPE pageType, __PrinterBuffer* buffer, cups_raster_t* ras,
                               __CardSetup& setup);
    bool RasterToSrBitmap(SKD_PAGE_TYPE pageType, __PrinterBuffer* buffer, cups_raster_t* ras,
                          __CardSetup& setup);
    bool RasterToOviBitmap(SKD_PAGE_TYPE pageType, __PrinterBuffer* buffer, cups_raster_t* ras,
                           __CardSetup& setup);
    bool RasterToMonoBitmap(__PrinterBuffer* buffer, cups_raster_t* ras, __CardSetup& setup,
                            unsigned char*& image, int& size);

    // Page intake: the page's rows packed at bytes per line, in a buffer of
    // height x 24-bit stride bytes. Null for a null stream, a page whose
    // header does not fit the pipeline, or a failed read.
    unsigned char* ExtractPrintData(__RasterSettings__& settings, cups_raster_t* ras);

    // Exchanges the first and third byte of width x height packed pixels.
    void MakeRGBBufferFromBGR(unsigned char* buffer, int byteCount, int width, int height);

    // Rows of g_cupsBytesPerLine bytes onto rows of the 24-bit stride.
    unsigned char* AddImagePadding(const unsigned char* packed);

    // Crops or pads the page (top-left aligned, white fill) to the target size.
    unsigned char* AdjustWidthHeight(const unsigned char* padded);

    // Reverses the row order in place.
    bool ConvertFromBottomUp(unsigned char* rows, int width, int height, int stride);

    // A complete BMP image of the rows. size: in the byte count of the rows,
    // out the total image length.
    unsigned char* GetBitmapImageBuffer(const unsigned char* rows, int* size, int width, int height,
                                        int bitsPerPixel);

    int ApplyYMCoptimization(unsigned char* image);
    // 1-bit rows of the working image (which serves as scratch space).
    unsigned char* ApplyKoptimization(unsigned char* image);

    unsigned char* DitherGray(const unsigned char* rows, int width, int height, unsigned& size);
    static unsigned char greyLum(const unsigned char* pixel);

    // Turn bottom-up rows of their stride by 180 degrees in place.
    bool RotateBy180Color(unsigned char* rows, int width, int height);
    bool RotateBy180Gray(unsigned char* rows, int width, int height);
    bool RotateBy180Mono(unsigned char* rows, int width, int height);

    // Debug copies in CUPS_CACHEDIR.
    void SaveBitmap(const unsigned char* buffer, int size);
    void WriteBitmap(const char* name, const unsigned char* rows, int size, int width, int height,
                     int bitsPerPixel);

    // Half panel and K extraction.
    unsigned char* ExtractKFromRGB(unsigned char* image, int size, bool whiten);
    void validateImageSizeForHalfPanel(const unsigned char* image, int width, int height,
                                       int threshold, int& left, int& right);
    int FindChroma(const unsigned char* pixels, int width, int height, int threshold, int* left,
                   int* right, int maxWidth);
    unsigned char* ApplyHalfPanel(unsigned char* image, int width, int height, int left, int right,
                                  bool keepOutside);
    // Chooses the side's window, keeps the colour inside it and returns the
    // outside part as a new working image.
    unsigned char* SplitHalfPanel(unsigned char* image, const __CardSetup& setup, bool backSide);
    // The (left, right) window of a half type; colour stays in left..right-1.
    void HalfPanelWindow(const unsigned char* image, int halfType, int offset, int threshold,
                         int& left, int& right);

    // Bitmap operations for the special panels are declared below.

    int GetHeight() const { return m_height; }
    int GetWidth() const { return m_width; }
    const __RasterSettings__& Settings() const { return m_settings; }

private:
    // Steps 1 to 6 of the page intake: the target-size working image, bottom-up.
    unsigned char* PageIntake(cups_raster_t* ras);
    // Whether the header fields of the settings copy fit the pipeline.
    bool PageFits(const __RasterSettings__& settings);

    __RasterSettings__ m_settings;
    int m_height;
    int m_width;
};

#endif
