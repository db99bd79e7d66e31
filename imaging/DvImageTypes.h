// Records shared by the page conversion, the panel plan, the card composer and
// the filter's page loop: the kind of a raster page, the panel bitmaps of one
// card, and the settings of the page being converted.
#ifndef DVIMAGETYPES_H
#define DVIMAGETYPES_H

#include <cstdint>

#include "CardSetup.h"

// Kind of a raster page or panel image; the values are fixed.
enum SKD_PAGE_TYPE {
    SKD_PAGE_FRONT = 0,
    SKD_PAGE_BACK = 1,
    SKD_PAGE_FRONT_OVERLAY = 2,
    SKD_PAGE_BACK_OVERLAY = 3,
    SKD_PAGE_FRONT_SILVER = 4,
    SKD_PAGE_BACK_SILVER = 5,
    SKD_PAGE_FRONT_PEARL = 6,
    SKD_PAGE_BACK_PEARL = 7
};

// Panel bitmaps of the card being composed. Each non-null pointer holds one
// complete in-memory BMP image made with new[]; its size is the whole image
// length. The record owns its buffers.
struct __PrinterBuffer {
    unsigned char* FrontBmp;
    unsigned char* BackBmp;
    unsigned char* FrontK;
    unsigned char* BackK;
    unsigned char* FrontOV;
    unsigned char* BackOV;
    unsigned char* FrontP;
    unsigned char* BackP;
    unsigned char* FrontSr;
    unsigned char* BackSr;
    unsigned char* FrontOV2;
    unsigned char* BackOV2;
    unsigned char* FrontL1;
    unsigned char* FrontL2;
    unsigned char* BackL1;
    unsigned char* BackL2;

    int32_t FrontBmpBufSize;
    int32_t BackBmpBufSize;
    int32_t FrontKBufSize;
    int32_t BackKBufSize;
    int32_t FrontOVBufSize;
    int32_t BackOVBufSize;
    int32_t FrontPBufSize;
    int32_t BackPBufSize;
    int32_t FrontSrBufSize;
    int32_t BackSrBufSize;
    int32_t FrontOV2BufSize;
    int32_t BackOV2BufSize;
    int32_t FrontL1BufSize;
    int32_t FrontL2BufSize;
    int32_t BackL1BufSize;
    int32_t BackL2BufSize;
};

// Settings of the raster page being converted, filled by the page loop for
// every page and copied by DvBitmaputil::RasterToBitmap.
struct __RasterSettings__ {
    int cupsBytesPerLine;          // from the page header
    int cupsWidth;                 // page width, pixels
    int cupsHeight;                // page height, rows
    __RibbonDetail RibbonInfo;     // the job's panel plan
    int BackSide;                  // 1 while a back page is converted
    int Orientation;
    int Rotation;
    int TargetWidth;               // panel size: 1006x640, 1024x640 or 1024x648
    int TargetHeight;
    int PrintAndEncodeOnSameSide;
    int KExtractionType;           // FrontKType or BackKType: 9 K panel only, 10 both panels
    __ImageSettings ImageSettings; // the side's image record

    // Pixel layout of the page header, checked before any buffer is sized
    // from it. RasterSettingsFromHeader (DvBitmaputil.h) fills them together
    // with cupsBytesPerLine, cupsWidth and cupsHeight.
    int cupsBitsPerColor;
    int cupsBitsPerPixel;
    int cupsColorSpace;            // cups_cspace_t
    int cupsColorOrder;            // cups_order_t
};

#endif
