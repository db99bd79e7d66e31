// Raster pages to panel bitmaps. Every panel is one complete uncompressed BMP
// file image in a new[] buffer (14-byte file header, 40-byte info header,
// 11811 pixels per metre, rows bottom-up, padded to 4 bytes): 24-bit colour,
// 8-bit grey with a 256-entry grey palette, or 1-bit with the palette black,
// white (a set bit is white).
#ifndef DVBITMAPUTIL_H
#define DVBITMAPUTIL_H

#include <cups/raster.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include "CardSetup.h"
#include "DvBlock.h"
#include "DvImageTypes.h"
#include "ImageManip.h"

// Bytes per line of the raster page being read.
extern int g_cupsBytesPerLine;

// Row strides of the in-memory BMP images; 0 for a negative width.
int BmpStride24(int width);
int BmpStride8(int width);
int BmpStride1(int width);

// Pixel-data offset of an image of that depth (54, 1078 or 62); 0 otherwise.
int BmpPixelOffset(int bitsPerPixel);

// Folder of the built-in shapes and of the bitmaps chosen in the settings:
// "images/" in the driver folder, with its trailing '/'.
std::string DvImagesDir();

// Size of the path buffers of the images folder; a longer path is a missing file.
const int DV_IMAGE_PATH_SIZE = 260;

// Whether name (a file name, no folders) may be installed as a user panel
// bitmap in the images folder: it ends in ".bmp" (any case), does not start
// with '.', is none of the built-in shapes the filter reads (any case), holds
// no '/', '"', '|' or control character, and the images folder plus the name
// fit DV_IMAGE_PATH_SIZE with the terminator.
bool DvIsPanelBitmapName(const std::string& name);

// Largest width and height of a bitmap file the panel builders print; a
// larger one is left out of the card.
const int DV_PANEL_MAX_SIDE = 32768;

// Header fields of a BMP file image that DvCheckBmpHeaders accepted.
struct DvBmpInfo {
    int fileSize;     // file size field, at most the real length
    int pixelOffset;  // first pixel byte
    int width;        // > 0
    int height;       // stored height: negative for top-down rows, never 0
    int bitsPerPixel; // 1, 4, 8, 16, 24 or 32
    int stride;       // bytes per stored row
    int pixelBytes;   // stride x |height|, within the file size
    int imageSize;    // image size field, or pixelBytes when that field is 0
};

// Checks the 54 header bytes of a BMP file of `length` bytes: signature,
// sizes, offsets, width, height, planes, depth, compression (none), palette
// room, and that every pixel row lies within the file size field and the
// file. 1-bit and 24-bit files must have the layout the panel builders read
// (40-byte info header, pixels at 62 and 54). A false result gives the
// reason in *why when it is not null.
bool DvCheckBmpHeaders(const unsigned char* headers, size_t length, DvBmpInfo* info,
                       const char** why);

// Reads the BMP file at path (as given): the whole file image (whole true)
// or only its pixel data (image size field bytes, or the rows when that is
// 0). size is set to the byte count. Null, with size unchanged, for a file
// that cannot be opened, is not a regular file, or fails DvCheckBmpHeaders.
unsigned char* DvReadBmpFile(const char* path, int& size, bool whole);

// Pixel rows kept by DvBitmaputil::WriteBitmap.
extern unsigned char* BmpBuffer;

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
    // The complete 1-bit BMP image of ApplyKoptimization's rows, converted in
    // place (blank without an image); size is its length. Null with size 0
    // for an empty target size.
    unsigned char* KoptimizedBitmap(unsigned char* image, int& size);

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
    // ExtractKFromRGB into k, which holds size bytes.
    void ExtractKInto(unsigned char* image, int size, bool whiten, unsigned char* k);
    void validateImageSizeForHalfPanel(const unsigned char* image, int width, int height,
                                       int threshold, int& left, int& right);
    int FindChroma(const unsigned char* pixels, int width, int height, int threshold, int* left,
                   int* right, int maxWidth);
    unsigned char* ApplyHalfPanel(unsigned char* image, int width, int height, int left, int right,
                                  bool keepOutside);
    // ApplyHalfPanel into outside (an image of the same size) when it is not null.
    void ApplyHalfPanelInto(unsigned char* image, int width, int height, int left, int right,
                            unsigned char* outside);
    // Chooses the side's window, keeps the colour inside it and returns the
    // outside part, a working image held by this object until the next page.
    unsigned char* SplitHalfPanel(unsigned char* image, const __CardSetup& setup, bool backSide);
    // The (left, right) window of a half type; colour stays in left..right-1.
    void HalfPanelWindow(const unsigned char* image, int halfType, int offset, int threshold,
                         int& left, int& right);

    // Bitmap operations for the special panels. Every returned buffer is
    // new[] and belongs to the caller.

    // Reads a bitmap from the images folder by the file-name part of path;
    // see DvReadBmpFile. The name of the file opened is logged.
    unsigned char* GetBitmapBuffer(const char* path, int& size, bool whole);
    // Writes the images-folder path of path's file-name part into out, which
    // holds DV_IMAGE_PATH_SIZE bytes; a path that does not fit leaves out empty.
    void ChangeFilePathToLocal(const char* path, char* out);
    // The part after the last '/' ('/' at the first character does not count).
    static const char* GetFileNameFromPath(const char* path);

    // 24-bit rows (stride BmpStride24(width)) to a complete 1-bit BMP image
    // by error diffusion at brightness and contrast 25; size is its length.
    // The rows serve as scratch space. Null with size 0 for an empty image.
    unsigned char* DitherOvImage(unsigned char* rows, int width, int height, int& size);
    // DitherOvImage for silver type 2; null with size 0 for every other type.
    unsigned char* DitherSrImage(unsigned char* rows, int width, int height, unsigned& size,
                                 int& unused, int silverType, int option);
    // A 1-bit BMP image of the target size from a complete 1-bit BMP image
    // (pixels at 62, |sourceHeight| rows of sourceWidth pixels): top-left
    // corner kept, the rest palette entry 0, the source's palette and row
    // order. size is its length; null with size 0 for an empty size.
    unsigned char* GetBitmapImage(const unsigned char* source, int sourceWidth, int sourceHeight,
                                  int targetWidth, int targetHeight, int& size);
    // Inverts 1-bit rows in place, fill bits included; 1.
    int InvertMono(unsigned char* rows, int width, int height);

    // Operations nothing in the driver calls.
    static FILE* GetMemStream(char** buffer, size_t* size);
    // Puts the headers (and for depth 1 the palette) of a depth 24 or 1 image
    // at the start of buffer, whose pixel rows follow them; size, the byte
    // count of the rows, grows by the header length. False for another depth.
    bool WriteBitmap(unsigned char* buffer, int& size, int width, int height, int bitsPerPixel);
    static char* StrReplace(char* text, char from, char to);
    // Pixel-data offset plus image size field of a BMP image; 0 when it does not fit.
    static int GetBitmapSize(const unsigned char* image);
    // 24-bit rows turned by a quarter: new width x rows of height pixels.
    unsigned char* ChangeToPortrait(const unsigned char* rows, int width, int height);
    // Target row i holds source column width - 1 - i, from the last source row up; 1.
    int RotateBufferTo270(const unsigned char* source, unsigned char* target, int width, int height);
    // 1-bit rows with a clear bit for every pure black pixel; whiten paints
    // those pixels white in the source. size = the 1-bit row bytes.
    unsigned char* ExtractKpanel(unsigned char* rows, int& size, int width, int height, bool whiten);
    // The pixels of a 24-bit BMP image with the stored rows top to bottom - 1,
    // columns left to right - 1 set to the low byte of colour, turned when
    // asked, rows reversed, then DitherOvImage.
    unsigned char* FilterOverlayArea(const unsigned char* image, int& size, int width, int height,
                                     __RECT rect, bool turn, int colour);
    // Blank 1-bit rows of the size; no conversion takes place.
    unsigned char* HalfToneMono(const unsigned char* rows, int width, int height, int& size);
    unsigned char* DitherMono(const unsigned char* rows, int width, int height, int& size);
    // Packs byte 0 of GetWidth() x GetHeight() pixels into 1-bit rows.
    void Color2Mono(const unsigned char* source, unsigned char* target, long sourceStride,
                    long targetStride);
    static unsigned char Brightness(int value, short brightness);
    static unsigned char Contrast(int value, long contrast);
    // Packs byte 0 of a rectangle (top-left corner, width, height): 0 gives a clear bit.
    static void color2mono(const unsigned char* in, unsigned char* out, long inStride, long outStride,
                           int left, int top, int width, int height);
    // Byte 0 of each pixel of unpadded rows becomes 0 when the adjusted grey is
    // below 7, else 255; 1.
    static int imageLineArt(unsigned char* image, int width, int height, short brightness,
                            short contrast);
    // 8 x 8 clustered-dot halftone of width x height pixels; 1.
    static int imageHalfTone(const unsigned char* in, long inStride, unsigned char* out,
                             long outStride, int width, int height);

    int GetHeight() const { return m_height; }
    int GetWidth() const { return m_width; }
    const __RasterSettings__& Settings() const { return m_settings; }

private:
    // The page intake into a new[] block (or the scratch memory given):
    // headroom bytes, then the target image's bottom-up rows. Null when the
    // page cannot be read.
    unsigned char* PageIntake(cups_raster_t* ras, size_t headroom, DvScratch* scratch);
    // ApplyKoptimization into mono, zero-filled 1-bit rows of the target
    // size; logs the parameters. False (nothing written) without an image.
    bool ApplyKoptimizationInto(unsigned char* image, unsigned char* mono);
    // Whether the header fields of the settings copy fit the pipeline.
    bool PageFits(const __RasterSettings__& settings);

    __RasterSettings__ m_settings;
    int m_height;
    int m_width;
    // The K image of a colour side and the outside part of a half panel,
    // kept for every page of the run.
    DvScratch m_kImage;
    DvScratch m_outside;
    // The working image of a page that is not a colour side.
    DvScratch m_page;
};

#endif
