/*
 * Turns CUPS raster pages of a card into bottom-up BMP images in memory and stores them in the
 * slots of a printer buffer. RasterToBitmap copies the settings into m_settings, which the later
 * steps read, and picks a path by page type. PageIntake then checks the page and reads it into
 * panel-sized 24-bit rows. From there a main side becomes a colour, grey or 1-bit bitmap, with an
 * optional K bitmap beside a colour one, while overlay, silver and pearl pages become 1-bit.
 * Rotation comes last, on the finished rows, and numbered debug copies go to the cache folder.
 */
#include "DvBitmaputil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "DvBmpHeader.h"
#include "DvDebug.h"
#include "HArray.h"
#include "ImageManip.h"

// Length in bytes of one raster row as read, set by ExtractPrintData and PageIntake once the page
// has passed PageFits. AddImagePadding takes it as the distance between packed rows, so one of
// those two must have run for the same page first.
int g_cupsBytesPerLine = 0;

namespace {

using DvBmp::kHeadersSize;
using DvBmp::PutBmpHeaders;
using DvBmp::PutPalette;

// Largest buffer a page may need: every size of this pipeline is a signed
// 32-bit number.
const long long kMaxBufferBytes = INT32_MAX;
// A card page is about 1000 x 650 dots at 300 dpi; the side limit leaves room
// for 1200 dpi and keeps a header from sizing a buffer of gigabytes.
const long long kMaxPageSide = 4800;

// Debug-copy counters, process-wide.
int g_saveBitmapCount = 0;
// Counts from 0 because WriteBitmap uses the value before raising it; SaveBitmap raises its own
// counter first, so its files start at 1.
int g_writeBitmapCount = 0;

// "dir/name" in CUPS_CACHEDIR; false when the folder is unset or the path is cut.
bool CacheFilePath(char* path, size_t pathSize, const char* fmt, int counter, const char* name)
{
    const char* dir = std::getenv("CUPS_CACHEDIR");
    if (dir == nullptr || dir[0] == '\0')
        return false;
    // The format must take the folder, the counter and, when a name is given, the name, in exactly
    // this order.
    int n = name != nullptr ? std::snprintf(path, pathSize, fmt, dir, counter, name)
                            : std::snprintf(path, pathSize, fmt, dir, counter);
    // snprintf returns the length the whole path needs, without the final zero, so a result equal
    // to pathSize already means that the last character was cut.
    return n > 0 && static_cast<size_t>(n) < pathSize;
}

// Writes the numbered debug copy named by fmt in CUPS_CACHEDIR from the
// parts given, in one gathered write where the system takes it whole. The
// file is created or truncated without following a link, owner-only like
// the filter's other copies of a card (an older copy may be wider). Nothing
// is written when there is no cache folder, the path is cut or the file
// cannot be opened.
void WriteCacheCopy(const char* fmt, int counter, const char* name, iovec* parts, int count)
{
    // The parts array is used up on the way: base pointers and lengths are moved forward after a
    // short write, so a caller cannot use it again afterwards.
    char path[1024];
    if (!CacheFilePath(path, sizeof path, fmt, counter, name))
        return;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    ::fchmod(fd, 0600);
    // writev may take only some of the bytes, so the loop goes on from where the last call stopped
    // until no part is left.
    while (count > 0) {
        // An empty part is stepped over before the call. With nothing but empty parts the loop
        // ends without a write and the file stays empty, which is what SaveBitmap gives for a null
        // image.
        if (parts->iov_len == 0) {
            ++parts;
            --count;
            continue;
        }
        ssize_t done = ::writev(fd, parts, count);
        if (done < 0 && errno == EINTR)
            continue;
        // An error or a write of no bytes ends the copy and leaves a partial file; nothing is
        // reported, so page processing does not depend on the debug copy.
        if (done <= 0)
            break;
        // Drops the parts that were written whole, then shortens the one that was cut. With parts
        // of 10 and 100 bytes and 30 written, the first part goes, 20 bytes remain to account for,
        // and the second part starts 20 bytes later with 80 left.
        while (count > 0 && static_cast<size_t>(done) >= parts->iov_len) {
            done -= static_cast<ssize_t>(parts->iov_len);
            ++parts;
            --count;
        }
        if (count > 0) {
            parts->iov_base = static_cast<char*>(parts->iov_base) + done;
            parts->iov_len -= static_cast<size_t>(done);
        }
    }
    ::close(fd);
}

// Paints the pure black pixels of 24-bit rows white (from) or black again
// (where the K image of the same rows is black).
void RestoreBlack(unsigned char* rows, const unsigned char* k, int size, int width)
{
    // Both images must have the 24-bit row stride for this width, because one stride steps through
    // both. The size includes the row padding: width 5 gives a stride of 16, so 48 bytes are 3
    // rows.
    const int stride = BmpStride24(width);
    if (width <= 0 || stride <= 0)
        return;
    const int count = size / stride;
    for (int y = 0; y < count; ++y) {
        unsigned char* p = rows + static_cast<size_t>(y) * stride;
        const unsigned char* q = k + static_cast<size_t>(y) * stride;
        // The first byte of the K pixel alone decides, so the K image has to carry the same value
        // in all three bytes of a pixel. The padding at the row end is left alone.
        for (int x = 0; x < width; ++x, p += 3, q += 3)
            if (q[0] == 0)
                p[0] = p[1] = p[2] = 0;
    }
}

// Frees what a slot holds before it takes a new image.
void StoreSlot(unsigned char*& slot, int32_t& slotSize, unsigned char* image, int size)
{
    // The slot owns its image. The comparison with the new pointer keeps an image that is stored
    // into its own slot from being freed, and a slot with size 0 counts as holding nothing to
    // free.
    if (slot != nullptr && slotSize > 0 && slot != image)
        delete[] slot;
    slot = image;
    slotSize = image != nullptr ? size : 0;
}

// One 1-bit page of the raster into the buffer slot given; without a buffer
// the page is read and dropped.
bool RasterToMonoSlot(DvBitmaputil& util, __PrinterBuffer* buffer, cups_raster_t* ras, __CardSetup& setup,
                      unsigned char* __PrinterBuffer::*slot, int32_t __PrinterBuffer::*slotSize)
{
    // The slot and its size are passed as member pointers, so the overlay, silver and pearl pages
    // of both sides share this one path.
    unsigned char* image = nullptr;
    int size = 0;
    // On failure the slot is not touched and still holds its earlier image.
    if (!util.RasterToMonoBitmap(buffer, ras, setup, image, size))
        return false;
    // The image belongs to this function until a slot takes it over, so without a buffer it has to
    // be freed here.
    if (buffer == nullptr)
        delete[] image;
    else
        StoreSlot(buffer->*slot, buffer->*slotSize, image, size);
    return true;
}

void Swap3(unsigned char* a, unsigned char* b)
{
    std::swap(a[0], b[0]);
    std::swap(a[1], b[1]);
    std::swap(a[2], b[2]);
}

// Turns rows of byte pixels (1 or 3 bytes each) by 180 degrees in place.
void RotateBytePixels(unsigned char* rows, int width, int height, int stride, int pixelBytes)
{
    if (rows == nullptr || width <= 0 || height <= 0)
        return;
    // Walks from the last row up to the middle and pairs row r with row o counted from the top.
    // Height 5 gives the pairs 4-0, 3-1 and 2-2; height 4 gives 3-0 and 2-1, with no middle row.
    for (int r = height - 1; r >= height / 2; --r) {
        const int o = height - 1 - r;
        unsigned char* a = rows + static_cast<size_t>(r) * stride;
        unsigned char* b = rows + static_cast<size_t>(o) * stride;
        // The middle row of an odd height is mirrored on itself: only half of
        // its pairs are exchanged, or it would come back unchanged.
        const int count = r == o ? width / 2 : width;
        // In a middle row of width 5 the count is 2: pixels 0-4 and 1-3 are exchanged and pixel 2
        // stays.
        for (int x = 0; x < count; ++x) {
            unsigned char* pa = a + static_cast<size_t>(x) * pixelBytes;
            // The partner is mirrored within the real width and not within the stride, so the
            // padding bytes stay at the row ends.
            unsigned char* pb = b + static_cast<size_t>(width - 1 - x) * pixelBytes;
            // A 3-byte pixel moves as a unit, which keeps the order of its colour bytes.
            if (pixelBytes == 3)
                Swap3(pa, pb);
            else
                std::swap(*pa, *pb);
        }
    }
}

// The leftmost pixel is the highest bit of a byte, as in 1-bit BMP rows: x = 10 lies in byte 1 and
// is shifted down by 5.
inline int GetBit(const unsigned char* row, int x)
{
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

// Changes one pixel and keeps the other seven bits of the byte; x = 10 gives the mask 0x20 in byte
// 1.
inline void SetBit(unsigned char* row, int x, int v)
{
    const unsigned char mask = static_cast<unsigned char>(0x80 >> (x & 7));
    if (v)
        row[x >> 3] = static_cast<unsigned char>(row[x >> 3] | mask);
    else
        row[x >> 3] = static_cast<unsigned char>(row[x >> 3] & ~mask);
}

bool IsRgbSpace(int space)
{
    return space == CUPS_CSPACE_RGB || space == CUPS_CSPACE_SRGB;
}

// A value that does not fit an int becomes -1. PageFits accepts -1 in none of the raster fields,
// so such a header is refused and cannot wrap round to a plausible number.
int HeaderInt(unsigned v)
{
    return v > static_cast<unsigned>(INT_MAX) ? -1 : static_cast<int>(v);
}

} // namespace

// Rounds the 3 bytes per pixel up to a multiple of 4, as BMP rows require: width 5 needs 15 bytes
// and gets 16. The 64-bit product keeps the multiplication from overflowing, and a negative width
// gives 0.
int BmpStride24(int width)
{
    return width < 0 ? 0 : static_cast<int>((3LL * width + 3) & ~3LL);
}

// One byte per pixel, rounded up to a multiple of 4: width 5 gives 8.
int BmpStride8(int width)
{
    return width < 0 ? 0 : static_cast<int>((static_cast<long long>(width) + 3) / 4 * 4);
}

// One bit per pixel, rounded up to whole 32-bit words: width 32 gives 4 bytes, width 33 gives 8.
int BmpStride1(int width)
{
    return width < 0 ? 0 : static_cast<int>(4 * ((static_cast<long long>(width) + 31) / 32));
}

// The pixels follow the headers and the palette, whose entries take 4 bytes each: 256 of them at 8
// bits, 2 at 1 bit, none at 24 bits. The result 0 marks a depth that is not supported, and
// GetBitmapImageBuffer refuses it.
int BmpPixelOffset(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 24: return kHeadersSize;
    case 8: return kHeadersSize + 1024;
    case 1: return kHeadersSize + 8;
    default: return 0;
    }
}

// Copies the bytes instead of reading the enum, since a stored value outside the enum's range must
// not be loaded as that enum type. The size check makes sure the copy covers the field exactly.
template <typename E>
static unsigned RawEnum(const E& field)
{
    static_assert(sizeof(E) == sizeof(unsigned), "raster enum fields are 32 bits");
    unsigned raw;
    std::memcpy(&raw, &field, sizeof raw);
    return raw;
}

// Fills in only what the raster header describes. The panel size, ribbon plan and image settings
// are left as they were, and PageFits needs the panel size as well.
void RasterSettingsFromHeader(__RasterSettings__& settings, const cups_page_header2_t& header)
{
    settings.cupsBytesPerLine = HeaderInt(header.cupsBytesPerLine);
    settings.cupsWidth = HeaderInt(header.cupsWidth);
    settings.cupsHeight = HeaderInt(header.cupsHeight);
    settings.cupsBitsPerColor = HeaderInt(header.cupsBitsPerColor);
    settings.cupsBitsPerPixel = HeaderInt(header.cupsBitsPerPixel);
    // The stream may carry any 32-bit value in these enum fields: read the raw bits.
    settings.cupsColorSpace = HeaderInt(RawEnum(header.cupsColorSpace));
    settings.cupsColorOrder = HeaderInt(RawEnum(header.cupsColorOrder));
}

DvBitmaputil::DvBitmaputil() : m_settings(), m_height(0), m_width(0)
{
    hDebugPrint("Constructor DvBitmaputil\n");
}

bool DvBitmaputil::RasterToBitmap(SKD_PAGE_TYPE pageType, __PrinterBuffer* buffer, cups_raster_t* ras,
                                  __RasterSettings__& settings, __CardSetup& setup)
{
    // The page works on a copy, so later changes to the caller's settings do not reach it. It has
    // to be taken before the dispatch, because the page methods read m_settings and are not given
    // the settings themselves.
    m_settings = settings;
    // An unknown page type is logged and still returns true: no raster row is read and no slot
    // changes.
    switch (static_cast<int>(pageType)) {
    case SKD_PAGE_FRONT:
    case SKD_PAGE_BACK:
        return RasterToMainBitmap(pageType, buffer, ras, setup);
    case SKD_PAGE_FRONT_OVERLAY:
    case SKD_PAGE_BACK_OVERLAY:
        return RasterToOverlayBitmap(pageType, buffer, ras, setup);
    case SKD_PAGE_FRONT_SILVER:
    case SKD_PAGE_BACK_SILVER:
        return RasterToSrBitmap(pageType, buffer, ras, setup);
    case SKD_PAGE_FRONT_PEARL:
    case SKD_PAGE_BACK_PEARL:
        return RasterToOviBitmap(pageType, buffer, ras, setup);
    default:
        hDebugPrint("DvBitmapUtil::RasterToBitmap Panic! ePageType has value %d",
                    static_cast<int>(pageType));
        return true;
    }
}

bool DvBitmaputil::RasterToMainBitmap(SKD_PAGE_TYPE pageType, __PrinterBuffer* buffer,
                                      cups_raster_t* ras, __CardSetup& setup)
{
    // Rotation 1 turns the front, 2 turns the back and 3 turns both. The turn is applied to
    // finished rows further down, so the colour and K bitmaps of a side are turned alike.
    const bool turn = (pageType == SKD_PAGE_FRONT && (setup.Rotation == 1 || setup.Rotation == 3))
                      || (pageType == SKD_PAGE_BACK && (setup.Rotation == 2 || setup.Rotation == 3));
    const __RibbonDetail& plan = m_settings.RibbonInfo;
    const bool halfPanel = plan.HalfPanelRibbon;
    if (halfPanel)
        hDebugPrint("Half Panel Ribbon Found\n");

    // The side of the ribbon plan and of the target slots comes from BackSide, while the turn
    // comes from the page type, so the caller has to keep the two in step.
    const bool back = m_settings.BackSide != 0;
    const bool colour = (back ? plan.IsBackColorRibbon : plan.IsFrontColorRibbon) != 0;
    const bool extractK = (back ? plan.BackKExtraction : plan.FrontKExtraction) != 0;
    // Ribbon value 7 selects the 8-bit path, but only on a side that is not colour, because colour
    // is tested first throughout. A side that is neither becomes a 1-bit bitmap.
    const bool grey = (back ? plan.BackRibbon : plan.FrontRibbon) == 7;

    // A colour side's bitmap is the working image itself: its rows follow
    // room for the BMP headers. Other sides work in the run's page memory.
    unsigned char* block = PageIntake(ras, kHeadersSize, colour ? nullptr : &m_page);
    // Nothing has been stored yet, so after a failed intake the slots still hold their earlier
    // images.
    if (block == nullptr)
        return false;
    unsigned char* image = block + kHeadersSize;
    unsigned char* mono = nullptr;
    int monoSize = 0;

    // The intake has cut or filled the page to the panel, so these are the panel's dimensions and
    // not those of the raster page.
    const int w = m_width;
    const int h = m_height;
    const int rowBytes = BmpStride24(w) * h;
    unsigned char* outside = nullptr;

    if (colour) {
        // The adjustment works in place and comes before any black is extracted, so the K image is
        // taken from the adjusted colours.
        ApplyYMCoptimization(image);
        if (halfPanel)
            outside = SplitHalfPanel(image, setup, back);
    } else if (!grey) {
        // The result is already a complete BMP with headers and palette, not bare rows.
        mono = KoptimizedBitmap(image, monoSize);
    } else {
        ApplyYMCoptimization(image);
    }

    unsigned char* mainBmp = nullptr;
    int mainSize = 0;
    unsigned char* kBmp = nullptr;
    int kSize = 0;

    if (colour) {
        mainSize = kHeadersSize + rowBytes;
        // Ownership moves from block to mainBmp. Clearing block makes the delete at the end
        // harmless; without it the stored bitmap would be freed.
        mainBmp = block;
        block = nullptr;
        // PageIntake does not write the headroom, so it is cleared before the headers go in.
        std::memset(mainBmp, 0, kHeadersSize);
        PutBmpHeaders(mainBmp, w, h, 24, kHeadersSize, static_cast<uint32_t>(rowBytes),
                      static_cast<uint32_t>(mainSize));
        if (extractK) {
            // With a half-panel ribbon the K bitmap is made from the rows SplitHalfPanel returned;
            // otherwise pure black is extracted from the whole image.
            if (halfPanel) {
                kBmp = KoptimizedBitmap(outside, kSize);
            } else {
                // Type 9 prints pure black in the K panel only: the colour
                // bitmap loses it. Any other type keeps it in both; the
                // debug copy shows the colour image without it either way.
                const bool kOnly = m_settings.KExtractionType == 9;
                unsigned char* kImage = m_kImage.Need(static_cast<size_t>(rowBytes));
                ExtractKInto(image, rowBytes, true, kImage);
                // This has to stay between the extraction and RestoreBlack, the only moment at
                // which the image lacks its black for both kinds of ribbon type.
                WriteBitmap("YMCpBuf.bmp", image, rowBytes, w, h, 24);
                if (!kOnly)
                    RestoreBlack(image, kImage, rowBytes, w);
                kBmp = KoptimizedBitmap(kImage, kSize);
                m_kImage.Release();
            }
            // The K bitmap is turned separately because it is a 1-bit image of its own; the colour
            // rows follow below.
            if (turn && kBmp != nullptr)
                RotateBy180Mono(kBmp + BmpPixelOffset(1), w, h);
            SaveBitmap(kBmp, kSize);
        }
        if (turn)
            RotateBy180Color(mainBmp + BmpPixelOffset(24), w, h);
    } else if (grey) {
        unsigned greySize = 0;
        // The rows come back with the 8-bit stride and without headers. They are only an
        // intermediate copy and are freed once GetBitmapImageBuffer has copied them.
        unsigned char* greyRows = DitherGray(image, w, h, greySize);
        mainSize = static_cast<int>(greySize);
        // mainSize goes in as the number of row bytes and comes back as the size of the whole BMP.
        mainBmp = GetBitmapImageBuffer(greyRows, &mainSize, w, h, 8);
        delete[] greyRows;
        if (turn && mainBmp != nullptr)
            RotateBy180Gray(mainBmp + BmpPixelOffset(8), w, h);
        SaveBitmap(mainBmp, mainSize);
    } else {
        mainSize = monoSize;
        mainBmp = mono;
        mono = nullptr;
        if (turn && mainBmp != nullptr)
            RotateBy180Mono(mainBmp + BmpPixelOffset(1), w, h);
        SaveBitmap(mainBmp, mainSize);
    }

    // From here the buffer owns the bitmaps; the previous ones are freed by StoreSlot.
    if (buffer != nullptr) {
        if (back) {
            StoreSlot(buffer->BackBmp, buffer->BackBmpBufSize, mainBmp, mainSize);
            // The K slot is replaced only when the plan asks for extraction, otherwise its old
            // content stays. On a side that is not colour kBmp is still null, so the slot is
            // emptied.
            if (extractK)
                StoreSlot(buffer->BackK, buffer->BackKBufSize, kBmp, kSize);
        } else {
            StoreSlot(buffer->FrontBmp, buffer->FrontBmpBufSize, mainBmp, mainSize);
            if (extractK)
                StoreSlot(buffer->FrontK, buffer->FrontKBufSize, kBmp, kSize);
        }
    } else {
        delete[] mainBmp;
        delete[] kBmp;
    }

    if (outside != nullptr)
        m_outside.Release();
    delete[] mono;
    // A colour side has handed its block over, so this deletes a null pointer; the other sides
    // give back the page memory the intake lent them.
    if (colour)
        delete[] block;
    else
        m_page.Release();
    return true;
}

bool DvBitmaputil::RasterToMonoBitmap(__PrinterBuffer* buffer, cups_raster_t* ras, __CardSetup& setup,
                                      unsigned char*& image, int& size)
{
    (void)buffer;
    (void)setup;
    // No headroom is needed, since KoptimizedBitmap allocates the BMP itself. The 24-bit rows are
    // only an intermediate step and can live in the shared page memory, which is released right
    // after the conversion.
    unsigned char* work = PageIntake(ras, 0, &m_page);
    if (work == nullptr)
        return false;
    image = KoptimizedBitmap(work, size);
    m_page.Release();
    SaveBitmap(image, size);
    return true;
}

bool DvBitmaputil::RasterToOverlayBitmap(SKD_PAGE_TYPE pageType, __PrinterBuffer* buffer,
                                         cups_raster_t* ras, __CardSetup& setup)
{
    // Picks the image slot and its size field together; the two must belong to the same side, or
    // StoreSlot would free by the wrong size.
    const bool front = pageType == SKD_PAGE_FRONT_OVERLAY;
    return RasterToMonoSlot(*this, buffer, ras, setup, front ? &__PrinterBuffer::FrontOV : &__PrinterBuffer::BackOV,
                            front ? &__PrinterBuffer::FrontOVBufSize : &__PrinterBuffer::BackOVBufSize);
}

bool DvBitmaputil::RasterToSrBitmap(SKD_PAGE_TYPE pageType, __PrinterBuffer* buffer, cups_raster_t* ras,
                                    __CardSetup& setup)
{
    const bool front = pageType == SKD_PAGE_FRONT_SILVER;
    return RasterToMonoSlot(*this, buffer, ras, setup, front ? &__PrinterBuffer::FrontSr : &__PrinterBuffer::BackSr,
                            front ? &__PrinterBuffer::FrontSrBufSize : &__PrinterBuffer::BackSrBufSize);
}

bool DvBitmaputil::RasterToOviBitmap(SKD_PAGE_TYPE pageType, __PrinterBuffer* buffer, cups_raster_t* ras,
                                     __CardSetup& setup)
{
    const bool front = pageType == SKD_PAGE_FRONT_PEARL;
    return RasterToMonoSlot(*this, buffer, ras, setup, front ? &__PrinterBuffer::FrontP : &__PrinterBuffer::BackP,
                            front ? &__PrinterBuffer::FrontPBufSize : &__PrinterBuffer::BackPBufSize);
}

// Settles the conditions the intake relies on, so its loops need no checks of their own. The
// numbers are widened to 64 bits so the products cannot overflow. The first failed test gives the
// logged reason. Rows must be exactly 3 * width bytes, without padding. The page sides are limited
// to 4800, at most 14400 * 4800 = 69,120,000 bytes, while the panel is limited only by its total
// size.
bool DvBitmaputil::PageFits(const __RasterSettings__& s)
{
    const char* reason = nullptr;
    const long long width = s.cupsWidth;
    const long long height = s.cupsHeight;
    const long long targetWidth = s.TargetWidth;
    const long long targetHeight = s.TargetHeight;

    if (s.cupsBitsPerColor != 8 || s.cupsBitsPerPixel != 24)
        reason = "not 8 bits per colour, 24 bits per pixel";
    else if (!IsRgbSpace(s.cupsColorSpace))
        reason = "colour space is not RGB";
    else if (s.cupsColorOrder != CUPS_ORDER_CHUNKED)
        reason = "colour order is not chunky";
    else if (width <= 0 || height <= 0)
        reason = "empty page";
    else if (s.cupsBytesPerLine != 3 * width)
        reason = "bytes per line do not match the width";
    else if (width > kMaxPageSide || height > kMaxPageSide
             || ((3 * width + 3) & ~3LL) * height > kMaxBufferBytes)
        reason = "page too large";
    else if (targetWidth <= 0 || targetHeight <= 0
             || ((3 * targetWidth + 3) & ~3LL) * targetHeight > kMaxBufferBytes)
        reason = "no usable panel size";

    if (reason == nullptr)
        return true;
    hDebugPrint("ExtractPrintData::Page refused, %s: width %d height %d bytes per line %d "
                "bits per colour %d bits per pixel %d colour space %d order %d panel %dx%d\n",
                reason, s.cupsWidth, s.cupsHeight, s.cupsBytesPerLine, s.cupsBitsPerColor,
                s.cupsBitsPerPixel, s.cupsColorSpace, s.cupsColorOrder, s.TargetWidth,
                s.TargetHeight);
    return false;
}

// Returns the page top-down with its rows packed one after the other; the caller owns the buffer.
// It is allocated for padded rows: width 5 and height 2 take 32 bytes, the rows start at 0 and 15,
// and the last 2 bytes stay 0.
unsigned char* DvBitmaputil::ExtractPrintData(__RasterSettings__& settings, cups_raster_t* ras)
{
    if (ras == nullptr) {
        hDebugPrint("No more ras buffer\n");
        return nullptr;
    }
    if (!PageFits(settings))
        return nullptr;

    g_cupsBytesPerLine = settings.cupsBytesPerLine;
    const size_t stride = static_cast<size_t>(BmpStride24(settings.cupsWidth));
    const size_t total = stride * static_cast<size_t>(settings.cupsHeight);
    unsigned char* buffer = new (std::nothrow) unsigned char[total]();
    if (buffer == nullptr) {
        hDebugPrint("ExtractPrintData::No memory for a page of %zu bytes\n", total);
        return nullptr;
    }

    const unsigned bytesPerLine = static_cast<unsigned>(settings.cupsBytesPerLine);
    unsigned char* row = buffer;
    for (int y = 0; y < settings.cupsHeight; ++y, row += bytesPerLine) {
        // A return of 0 means the row could not be read, and the whole page is then given up
        // instead of passing on a partial image.
        if (cupsRasterReadPixels(ras, row, bytesPerLine) == 0) {
            // Kept before logging, because the log call may change errno.
            const int err = errno;
            hDebugPrint("CupsRasterReadPixels Failed %d  %s\n", err, std::strerror(err));
            delete[] buffer;
            return nullptr;
        }
    }
    return buffer;
}

// Exchanges the first and third byte of each pixel, so a second call undoes the first. It steps
// through the pixels without regard to row ends and therefore needs packed rows, which is why it
// comes before AddImagePadding.
void DvBitmaputil::MakeRGBBufferFromBGR(unsigned char* buffer, int byteCount, int width, int height)
{
    if (buffer == nullptr || width <= 0 || height <= 0 || byteCount <= 0)
        return;
    // The smaller count wins, so neither the stated size of the buffer nor the page area is
    // exceeded.
    const long long pixels = std::min(static_cast<long long>(width) * height,
                                      static_cast<long long>(byteCount) / 3);
    unsigned char* p = buffer;
    for (long long i = 0; i < pixels; ++i, p += 3)
        std::swap(p[0], p[2]);
}

unsigned char* DvBitmaputil::AddImagePadding(const unsigned char* packed)
{
    if (packed == nullptr)
        return nullptr;
    const int width = m_settings.cupsWidth;
    const int height = m_settings.cupsHeight;
    const int stride = BmpStride24(width);
    // A packed row longer than the padded one would run into the next row, or past the end of the
    // buffer on the last one.
    if (width <= 0 || height <= 0 || g_cupsBytesPerLine <= 0 || g_cupsBytesPerLine > stride)
        return nullptr;
    const size_t bytesPerLine = static_cast<size_t>(g_cupsBytesPerLine);
    // Zero-filled, so the padding bytes that the copy below leaves out are 0.
    unsigned char* padded = new (std::nothrow) unsigned char[static_cast<size_t>(stride) * height]();
    if (padded == nullptr)
        return nullptr;
    for (int y = 0; y < height; ++y)
        std::memcpy(padded + static_cast<size_t>(y) * stride, packed + y * bytesPerLine, bytesPerLine);
    return padded;
}

// Keeps the top left corner of the page: a larger page loses its right and bottom edges, a smaller
// one gets white there. It must run before ConvertFromBottomUp, otherwise the rows would be cut or
// added at the other end.
unsigned char* DvBitmaputil::AdjustWidthHeight(const unsigned char* padded)
{
    if (padded == nullptr)
        return nullptr;
    const int pageWidth = m_settings.cupsWidth;
    const int pageHeight = m_settings.cupsHeight;
    const int targetWidth = m_settings.TargetWidth;
    const int targetHeight = m_settings.TargetHeight;
    if (pageWidth <= 0 || pageHeight <= 0 || targetWidth <= 0 || targetHeight <= 0)
        return nullptr;

    const size_t pageStride = static_cast<size_t>(BmpStride24(pageWidth));
    const size_t targetStride = static_cast<size_t>(BmpStride24(targetWidth));
    const size_t pixelBytes = 3 * static_cast<size_t>(targetWidth);
    unsigned char* target = new unsigned char[targetStride * targetHeight];
    // White pixels; the bytes that fill each row stay 0.
    for (int y = 0; y < targetHeight; ++y) {
        unsigned char* row = target + y * targetStride;
        std::memset(row, 255, pixelBytes);
        std::memset(row + pixelBytes, 0, targetStride - pixelBytes);
    }
    // Only pixel bytes are copied, so a narrower page is padded with white
    // and not with the fill bytes of its rows.
    const size_t copyBytes = 3 * static_cast<size_t>(std::min(pageWidth, targetWidth));
    const int rows = std::min(pageHeight, targetHeight);
    for (int y = 0; y < rows; ++y)
        std::memcpy(target + y * targetStride, padded + y * pageStride, copyBytes);
    return target;
}

// Exchanges the first row with the last and so on inwards, through a buffer of one row. The middle
// row of an odd height stays, and a second call restores the old order.
bool DvBitmaputil::ConvertFromBottomUp(unsigned char* rows, int width, int height, int stride)
{
    (void)width;
    if (rows == nullptr || height <= 1 || stride <= 0)
        return true;
    HArray<unsigned char> tmp(stride);
    for (int i = 0; i < height / 2; ++i) {
        unsigned char* a = rows + static_cast<size_t>(i) * stride;
        unsigned char* b = rows + static_cast<size_t>(height - 1 - i) * stride;
        std::memcpy(tmp.Ptr(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, tmp.Ptr(), stride);
    }
    return true;
}

// The intake's steps in one walk: each raster row is read once into a row
// buffer and lands, bytes exchanged, cut or filled out with white, at its
// bottom-up place in the target image. The result is byte for byte what
// ExtractPrintData, MakeRGBBufferFromBGR, AddImagePadding, AdjustWidthHeight
// and ConvertFromBottomUp give one after the other.
unsigned char* DvBitmaputil::PageIntake(cups_raster_t* ras, size_t headroom, DvScratch* scratch)
{
    if (ras == nullptr) {
        hDebugPrint("No more ras buffer\n");
        return nullptr;
    }
    // A refused page returns before any row is read from the stream.
    if (!PageFits(m_settings))
        return nullptr;
    g_cupsBytesPerLine = m_settings.cupsBytesPerLine;

    const int pageWidth = m_settings.cupsWidth;
    const int pageHeight = m_settings.cupsHeight;
    const int targetWidth = m_settings.TargetWidth;
    const int targetHeight = m_settings.TargetHeight;
    const size_t targetStride = static_cast<size_t>(BmpStride24(targetWidth));
    const size_t pixelBytes = 3 * static_cast<size_t>(targetWidth);
    const size_t copyBytes = 3 * static_cast<size_t>(std::min(pageWidth, targetWidth));
    const unsigned bytesPerLine = static_cast<unsigned>(m_settings.cupsBytesPerLine);

    const size_t blockSize = headroom + targetStride * targetHeight;
    // The block is not cleared, because the two loops below write each byte of the target rows.
    // The headroom in front is left to the caller. With a scratch the memory belongs to the
    // scratch, without one the caller has to delete it.
    unsigned char* block = scratch != nullptr ? scratch->Get(blockSize) : new (std::nothrow) unsigned char[blockSize];
    // Gives the block back the way it was obtained; scratch memory must not reach delete[].
    auto drop = [scratch](unsigned char* b) {
        if (scratch == nullptr)
            delete[] b;
        else
            scratch->Release();
    };
    std::unique_ptr<unsigned char[]> row(new (std::nothrow) unsigned char[bytesPerLine]);
    if (block == nullptr || row == nullptr) {
        hDebugPrint("ExtractPrintData::No memory for a page of %zu bytes\n", targetStride * targetHeight);
        if (block != nullptr)
            drop(block);
        return nullptr;
    }
    unsigned char* target = block + headroom;

    for (int y = 0; y < pageHeight; ++y) {
        if (cupsRasterReadPixels(ras, row.get(), bytesPerLine) == 0) {
            const int err = errno;
            hDebugPrint("CupsRasterReadPixels Failed %d  %s\n", err, std::strerror(err));
            drop(block);
            return nullptr;
        }
        // Rows beyond the panel are still read and then dropped, so the stream stands at the end
        // of the page and the next page starts at the right place.
        if (y >= targetHeight)
            continue;
        // The first raster row goes to the end of the block: with a panel of 650 rows, row 0 lands
        // in row 649.
        unsigned char* out = target + static_cast<size_t>(targetHeight - 1 - y) * targetStride;
        const unsigned char* in = row.get();
        for (size_t i = 0; i < copyBytes; i += 3) {
            out[i] = in[i + 2];
            out[i + 1] = in[i + 1];
            out[i + 2] = in[i];
        }
        // A page 4 pixels wide on a panel of 5 gives 12 copied bytes, 3 white ones and 1 fill byte
        // of 0, 16 in all. A page at least as wide as the panel leaves no white.
        std::memset(out + copyBytes, 255, pixelBytes - copyBytes);
        std::memset(out + pixelBytes, 0, targetStride - pixelBytes);
    }
    // Rows below a shorter page are white.
    for (int y = pageHeight; y < targetHeight; ++y) {
        unsigned char* out = target + static_cast<size_t>(targetHeight - 1 - y) * targetStride;
        std::memset(out, 255, pixelBytes);
        std::memset(out + pixelBytes, 0, targetStride - pixelBytes);
    }
    // Set only after the whole page has been read, so a failed page keeps the earlier values.
    m_height = targetHeight;
    m_width = targetWidth;
    return block;
}

// Puts headers and palette in front of a copy of the rows; the caller owns the result and keeps
// its rows. On entry size is the number of row bytes, on success the size of the whole image, and
// when null is returned it is unchanged. The rows must already have the stride of the given depth.
unsigned char* DvBitmaputil::GetBitmapImageBuffer(const unsigned char* rows, int* size, int width,
                                                  int height, int bitsPerPixel)
{
    const int offset = BmpPixelOffset(bitsPerPixel);
    if (size == nullptr || offset == 0 || width <= 0 || height <= 0)
        return nullptr;
    const long long stride = bitsPerPixel == 24 ? BmpStride24(width)
                             : bitsPerPixel == 8 ? BmpStride8(width)
                                                 : BmpStride1(width);
    const long long imageSize = stride * height;
    const long long total = offset + imageSize;
    if (total > kMaxBufferBytes)
        return nullptr;

    // Only what no row covers is zero-filled: the pixels are copied over
    // the rest right away.
    unsigned char* bmp = new unsigned char[static_cast<size_t>(total)];
    std::memset(bmp, 0, static_cast<size_t>(offset));
    PutBmpHeaders(bmp, width, height, bitsPerPixel, offset, static_cast<uint32_t>(imageSize),
                  static_cast<uint32_t>(total));
    PutPalette(bmp + kHeadersSize, bitsPerPixel);
    // Extra input is ignored and missing input leaves zero bytes at the end. Since the rows are
    // stored bottom-up, those are the upper rows of the picture.
    const size_t copied = rows != nullptr && *size > 0
                              ? static_cast<size_t>(std::min<long long>(*size, imageSize)) : 0;
    if (copied > 0)
        std::memcpy(bmp + offset, rows, copied);
    std::memset(bmp + offset + copied, 0, static_cast<size_t>(imageSize) - copied);
    *size = static_cast<int>(total);
    return bmp;
}

int DvBitmaputil::ApplyYMCoptimization(unsigned char* image)
{
    if (image == nullptr) {
        hDebugPrint("Image Buffer is NULL\n");
        return 0;
    }
    Serak::_tagIPParams params = {};
    // Scales a setting of -25 to 25 onto -127 to 127: 10 gives 50 once the fraction is cut. A
    // setting outside that range would not fit the signed char.
    params.brightness = static_cast<signed char>(m_settings.ImageSettings.Brightness * 127 / 25);
    params.contrast = static_cast<signed char>(m_settings.ImageSettings.Contrast * 127 / 25);

    const int width = m_settings.TargetWidth;
    Serak::ImageManip manip(width, m_settings.TargetHeight, BmpStride24(width), params, false);
    manip.Init();
    manip.AdjustColourSteps(image);
    return 0;
}

// Returns a complete 1-bit BMP owned by the caller, or null with size 0 when the panel size is
// unusable. A null image still gives a valid BMP, with all pixel bits 0.
unsigned char* DvBitmaputil::KoptimizedBitmap(unsigned char* image, int& size)
{
    size = 0;
    const int width = m_settings.TargetWidth;
    const int height = m_settings.TargetHeight;
    const long long rowBytes = static_cast<long long>(BmpStride1(width)) * height;
    const int offset = BmpPixelOffset(1);
    if (width <= 0 || height <= 0 || offset + rowBytes > kMaxBufferBytes) {
        // With null pointers the call only logs the conversion settings and converts nothing.
        ApplyKoptimizationInto(nullptr, nullptr);
        return nullptr;
    }
    // The rows are converted straight into the image; the conversion writes
    // only pixel bits, so the rows start zero-filled (and stay so without
    // an image).
    const size_t total = static_cast<size_t>(offset + rowBytes);
    unsigned char* bmp = new unsigned char[total];
    std::memset(bmp, 0, total);
    PutBmpHeaders(bmp, width, height, 1, offset, static_cast<uint32_t>(rowBytes), static_cast<uint32_t>(total));
    PutPalette(bmp + kHeadersSize, 1);
    ApplyKoptimizationInto(image, bmp + offset);
    size = static_cast<int>(total);
    return bmp;
}

// Gives the bare 1-bit rows without headers, in memory the caller has to free; KoptimizedBitmap is
// the variant that writes them straight into a BMP.
unsigned char* DvBitmaputil::ApplyKoptimization(unsigned char* image)
{
    const int width = m_settings.TargetWidth;
    const int height = m_settings.TargetHeight;
    if (image == nullptr || width <= 0 || height <= 0) {
        ApplyKoptimizationInto(nullptr, nullptr);
        return nullptr;
    }
    unsigned char* mono = new unsigned char[static_cast<size_t>(BmpStride1(width)) * height]();
    ApplyKoptimizationInto(image, mono);
    return mono;
}

bool DvBitmaputil::ApplyKoptimizationInto(unsigned char* image, unsigned char* mono)
{
    const __ImageSettings& is = m_settings.ImageSettings;
    unsigned short method;
    // Values other than 0 and 2 all fall to error diffusion.
    switch (is.MonochromeConversion) {
    case 0: method = Serak::ImageManip::METHOD_LINE_ART; break;
    case 2: method = Serak::ImageManip::METHOD_HALFTONE_6X6; break;
    default: method = Serak::ImageManip::METHOD_ERROR_DIFFUSION; break;
    }
    // The K settings are passed on unscaled, unlike the colour settings in ApplyYMCoptimization.
    Serak::_tagIPParams params = {};
    params.threshold = static_cast<unsigned char>(is.ThresholdK);
    params.brightness = static_cast<signed char>(is.BrightnessK);
    params.contrast = static_cast<signed char>(is.ContrastK);
    hDebugPrint("Dither=%d Threshold=%d Brightness=%d Contrast=%d\n", method, params.threshold,
                params.brightness, params.contrast);

    const int width = m_settings.TargetWidth;
    const int height = m_settings.TargetHeight;
    // Tested after the log call, so the settings are logged even when there is nothing to convert.
    // The rows in mono must be zeroed beforehand by the caller.
    if (image == nullptr || mono == nullptr || width <= 0 || height <= 0)
        return false;
    Serak::ImageManip manip(width, height, BmpStride24(width), params, true);
    manip.Init();
    manip.AdjustMono(image, mono, method, false);
    return true;
}

// The weights add up to 1, so the result stays within a byte, and the fraction is cut: the bytes
// 10, 10, 13 give 10.342 and thus 10.
unsigned char DvBitmaputil::greyLum(const unsigned char* pixel)
{
    return static_cast<unsigned char>(0.299 * pixel[0] + 0.587 * pixel[1] + 0.114 * pixel[2]);
}

// Converts pixel by pixel to one grey byte, with no pattern and no error carried over. The caller
// owns the rows; size is set only on success, so it needs a start value for the case of null.
unsigned char* DvBitmaputil::DitherGray(const unsigned char* rows, int width, int height, unsigned& size)
{
    if (rows == nullptr || width <= 0 || height <= 0)
        return nullptr;
    const size_t inStride = static_cast<size_t>(BmpStride24(width));
    const size_t outStride = static_cast<size_t>(BmpStride8(width));
    // Zero-filled, because the loop writes only width bytes per row and the stride can be longer.
    unsigned char* out = new unsigned char[outStride * height]();
    for (int y = 0; y < height; ++y) {
        const unsigned char* in = rows + y * inStride;
        unsigned char* o = out + y * outStride;
        for (int x = 0; x < width; ++x)
            o[x] = greyLum(in + 3 * x);
    }
    size = static_cast<unsigned>(outStride * height);
    return out;
}

bool DvBitmaputil::RotateBy180Color(unsigned char* rows, int width, int height)
{
    RotateBytePixels(rows, width, height, BmpStride24(width), 3);
    return true;
}

bool DvBitmaputil::RotateBy180Gray(unsigned char* rows, int width, int height)
{
    RotateBytePixels(rows, width, height, BmpStride8(width), 1);
    return true;
}

// Works bit by bit, because the width need not be a multiple of 8 and reversing whole bytes would
// then shift the image. With width 10, bit 0 of one row trades places with bit 9 of its partner,
// and the padding bits 10 to 31 stay as they are.
bool DvBitmaputil::RotateBy180Mono(unsigned char* rows, int width, int height)
{
    if (rows == nullptr || width <= 0 || height <= 0)
        return true;
    const size_t stride = static_cast<size_t>(BmpStride1(width));
    for (int r = height - 1; r >= height / 2; --r) {
        const int o = height - 1 - r;
        unsigned char* a = rows + r * stride;
        unsigned char* b = rows + o * stride;
        const int count = r == o ? width / 2 : width;
        for (int x = 0; x < count; ++x) {
            const int back = width - 1 - x;
            // Both bits are read before either is written, since the first write would otherwise
            // destroy the value the second one needs.
            const int va = GetBit(a, x);
            const int vb = GetBit(b, back);
            SetBit(a, x, vb);
            SetBit(b, back, va);
        }
    }
    return true;
}

void DvBitmaputil::SaveBitmap(const unsigned char* buffer, int size)
{
    hDebugPrint("SaveBitmap BufSize %d\n", size);
    // The number advances even when no file is written, so it counts the calls and not the files.
    const int counter = ++g_saveBitmapCount;
    // iovec has no const form; writev only reads from the memory. A null buffer or a size that is
    // not positive becomes an empty part.
    iovec part = {const_cast<unsigned char*>(buffer), buffer != nullptr && size > 0 ? static_cast<size_t>(size) : 0};
    WriteCacheCopy("%s/DvMem_%d.bmp", counter, nullptr, &part, 1);
}

void DvBitmaputil::WriteBitmap(const char* name, const unsigned char* rows, int size, int width,
                               int height, int bitsPerPixel)
{
    // Taken before the arguments are checked, so a rejected call uses up a number too.
    const int counter = g_writeBitmapCount++;
    if (name == nullptr || width <= 0 || height <= 0)
        return;
    const int offset = kHeadersSize + (bitsPerPixel == 1 ? 8 : 0);
    const int dataSize = rows != nullptr && size > 0 ? size : 0;
    const long long imageSize = static_cast<long long>(BmpStride24(width)) * height;
    unsigned char headers[kHeadersSize + 8] = {};
    PutBmpHeaders(headers, width, height, bitsPerPixel, offset, static_cast<uint32_t>(imageSize),
                  static_cast<uint32_t>(offset + dataSize));
    if (bitsPerPixel == 1)
        PutPalette(headers + kHeadersSize, 1);
    // The headers are built on the stack and go out as a part of their own, so the rows need not
    // be copied behind them first.
    iovec parts[2] = {{headers, static_cast<size_t>(offset)},
                      {const_cast<unsigned char*>(rows), static_cast<size_t>(dataSize)}};
    WriteCacheCopy("%s/Dv_%d_%s", counter, name, parts, 2);
}
