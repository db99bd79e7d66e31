// Bitmap operations of the special panels: bitmaps from the images folder,
// 1-bit masks, fitting them to the panel size, inversion.
#include "DvBitmaputil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "DvBmpHeader.h"
#include "DvPaths.h"
#include "DvDebug.h"
#include "HArray.h"

// Loads bitmaps from the images folder and turns pixel rows into 1-bit panels. A load goes from
// GetBitmapBuffer, which moves the path into the images folder, to DvReadBmpFile, which has
// DvCheckBmpHeaders judge the headers before it allocates or reads pixels. The panel methods take
// 24-bit rows or a whole bitmap and hand back a new[] buffer that the caller must free, with its
// byte count in size where they have that parameter. BmpBuffer is the one piece of shared state
// here: WriteBitmap points it at the buffer it last completed.
unsigned char* BmpBuffer = nullptr;

namespace {

using DvBmp::kFileHeaderSize;
using DvBmp::kHeadersSize;
using DvBmp::kInfoHeaderSize;
using DvBmp::PutBmpHeaders;
using DvBmp::PutPalette;

// Pixel offset of a 1-bit bitmap: the 54 header bytes and a palette of two 4-byte entries, 54 + 8
// = 62.
const int kMonoOffset = kHeadersSize + 8;

// Own copies of the bit masks and of the 8 x 8 halftone cell.
const unsigned char kBit[8] = {0x7F, 0xBF, 0xDF, 0xEF, 0xF7, 0xFB, 0xFD, 0xFE};
// Darkness thresholds for imageHalfTone, indexed with x first, (x % 8) * 8 + y % 8, so each run of
// eight entries is one column of the cell, not one row.
const unsigned char kDot8x8[64] = {
    151, 167, 159, 135, 111, 95,  103, 127, 223, 231, 239, 183, 39,  31,  23,  79,
    215, 255, 247, 175, 47,  7,   15,  87,  191, 207, 199, 143, 71,  55,  63,  119,
    111, 95,  103, 127, 151, 167, 159, 135, 39,  31,  23,  79,  223, 231, 239, 183,
    47,  7,   15,  87,  215, 255, 247, 175, 71,  55,  63,  119, 191, 207, 199, 143};

uint32_t U32(const unsigned char* p)
{
    // Assembled byte by byte, so neither alignment nor the host's byte order matters. The top byte
    // is widened to unsigned first, since 0x80 or more shifted by 24 does not fit an int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

unsigned U16(const unsigned char* p) { return p[0] | (p[1] << 8); }

inline int GetBit(const unsigned char* row, int x)
{
    // The leftmost pixel is the highest bit: x = 10 lies in byte 1 at bit 7 - 2 = 5.
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

inline void PutBit(unsigned char* row, int x, bool set)
{
    // The mask holds ones everywhere but at the pixel's own bit, so its complement sets that bit
    // and the mask itself clears it; the seven neighbours keep their values.
    if (set)
        row[x >> 3] = static_cast<unsigned char>(row[x >> 3] | static_cast<unsigned char>(~kBit[x & 7]));
    else
        row[x >> 3] = static_cast<unsigned char>(row[x >> 3] & kBit[x & 7]);
}

// Reads exactly n bytes; false on an error or an early end.
bool ReadFully(int fd, unsigned char* p, size_t n)
{
    // read may deliver less than asked, so the loop goes on from where the last call stopped.
    while (n > 0) {
        const ssize_t r = ::read(fd, p, n);
        if (r < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before n bytes came, which counts as a failure just like an
        // error; the buffer may then be partly filled.
        if (r <= 0)
            return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

} // namespace

std::string DvImagesDir()
{
    // ChangeFilePathToLocal puts the file name directly behind this text, so the slash at the end
    // has to stay.
    return DvPaths::Join(DvPaths::DriverDir(), "images/");
}

// Judges a bare file name, not a path. Control characters, slash, quote and bar are refused, and
// so is a leading dot; bytes from 0x80 up pass, so UTF-8 names are accepted.
bool DvIsPanelBitmapName(const std::string& name)
{
    // The filter's own shapes; a user copy over one would change every job.
    static const char* const kShapes[] = {"dv_full.bmp", "dv_magstripe.bmp", "dv_magstripe_180.bmp",
                                          "dv_smartcard_4428.bmp", "dv_smartcard_4428_180.bmp"};
    static const char kSuffix[] = ".bmp";
    const size_t suffixLength = sizeof kSuffix - 1;
    // A name that is only the suffix has no stem and is refused. The length test also keeps the
    // subtraction in the suffix comparison below from wrapping.
    if (name.size() <= suffixLength || name[0] == '.')
        return false;
    std::string lower;
    lower.reserve(name.size());
    for (const char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '/' || c == '"' || c == '|')
            return false;
        // Only ASCII letters are folded, without regard to the locale. The suffix and the shape
        // names are compared in this form, so "DV_Full.BMP" is refused like "dv_full.bmp".
        lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (lower.compare(lower.size() - suffixLength, suffixLength, kSuffix) != 0)
        return false;
    for (const char* shape : kShapes) {
        if (lower == shape)
            return false;
    }
    // Strictly less, because the terminator needs a byte too; ChangeFilePathToLocal fails on the
    // same limit.
    return DvImagesDir().size() + name.size() < static_cast<size_t>(DV_IMAGE_PATH_SIZE);
}

// Reads only the first kHeadersSize bytes of h, while length is that of the whole file, so a
// caller can judge a file before loading it. On success why receives null and info the values; on
// failure info is left untouched. Both pointers may be null.
bool DvCheckBmpHeaders(const unsigned char* h, size_t length, DvBmpInfo* info, const char** why)
{
    const char* reason = nullptr;
    DvBmpInfo r = {};
    // Capping the length at INT32_MAX bounds every size and offset that passes the checks below,
    // so the casts to int at the end lose nothing.
    const long long fileLength = static_cast<long long>(std::min<size_t>(length, INT32_MAX));
    long long infoSize = 0;
    long long imageSizeField = 0;

    if (h == nullptr || length < static_cast<size_t>(kHeadersSize)) {
        reason = "shorter than its headers";
    } else if (h[0] != 'B' || h[1] != 'M') {
        reason = "no BM signature";
    } else {
        const long long fileSize = U32(h + 2);
        const long long offset = U32(h + 10);
        infoSize = U32(h + 14);
        // Width and height are signed in the file; a negative height marks rows stored top-down
        // and is accepted, a negative width is not.
        const long long width = static_cast<int32_t>(U32(h + 18));
        const long long height = static_cast<int32_t>(U32(h + 22));
        const unsigned planes = U16(h + 26);
        const int depth = static_cast<int>(U16(h + 28));
        const uint32_t compression = U32(h + 30);
        imageSizeField = U32(h + 34);
        const long long coloursUsed = U32(h + 46);

        if (infoSize < kInfoHeaderSize || kFileHeaderSize + infoSize > offset)
            reason = "info header size does not fit before the pixels";
        else if (offset > fileLength || fileSize > fileLength)
            reason = "offset or file size beyond the end of the file";
        else if (width <= 0 || height == 0 || height == INT32_MIN)
            reason = "empty or invalid width or height";
        else if (planes != 1)
            reason = "planes not 1";
        else if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
            reason = "unsupported depth";
        else if (compression != 0)
            reason = "compressed";
        else {
            // Rows are padded to four bytes: 33 pixels at 1 bit give (33 + 31) / 32 * 4 = 8 bytes,
            // at 24 bits (792 + 31) / 32 * 4 = 100.
            const long long stride = (width * depth + 31) / 32 * 4;
            const long long rows = height < 0 ? -height : height;
            // Both factors are checked against the length before the product counts.
            const long long pixelBytes = stride <= fileLength && rows <= fileLength ? stride * rows : -1;
            // A count of zero stands for the full palette, so an 8-bit file then needs room for
            // 256 entries, or 1024 bytes, before its pixels. Depths above 8 need no palette.
            const long long entries = depth <= 8 ? (coloursUsed != 0 ? coloursUsed : 1LL << depth) : 0;
            if (stride > fileLength || rows > fileLength || pixelBytes > fileLength
                || offset + pixelBytes > fileSize)
                reason = "pixel rows beyond the file size";
            else if (imageSizeField != 0 && (imageSizeField < pixelBytes || offset + imageSizeField > fileSize))
                reason = "image size field does not match the rows";
            else if (depth <= 8 && (entries > (1LL << depth) || kFileHeaderSize + infoSize + 4 * entries > offset))
                reason = "no room for the palette";
            else if ((depth == 1 && (infoSize != kInfoHeaderSize || offset != kMonoOffset))
                     || (depth == 24 && (infoSize != kInfoHeaderSize || offset != kHeadersSize)))
                reason = "header layout other than 40 bytes with the pixels right behind the palette";
            else {
                r.fileSize = static_cast<int>(fileSize);
                r.pixelOffset = static_cast<int>(offset);
                r.width = static_cast<int>(width);
                r.height = static_cast<int>(height);
                r.bitsPerPixel = depth;
                r.stride = static_cast<int>(stride);
                r.pixelBytes = static_cast<int>(pixelBytes);
                // A non-zero size field may be larger than the rows, as long as it still ends
                // within the file; it then decides how much DvReadBmpFile loads without the
                // headers.
                r.imageSize = static_cast<int>(imageSizeField != 0 ? imageSizeField : pixelBytes);
            }
        }
    }

    // Set on success as well, so a caller's old reason does not survive a good check.
    if (why != nullptr)
        *why = reason;
    if (reason != nullptr)
        return false;
    if (info != nullptr)
        *info = r;
    return true;
}

// Returns a new[] buffer that the caller frees, or null after logging the reason. With whole set
// it holds the file from its first byte, otherwise only the pixel data; size is written only on
// success.
unsigned char* DvReadBmpFile(const char* path, int& size, bool whole)
{
    if (path == nullptr)
        return nullptr;
    // Non-blocking, so a FIFO in place of a bitmap cannot hold the job up.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        hDebugPrint("File %s open failed :: %s\n", path, std::strerror(err));
        return nullptr;
    }

    unsigned char* buffer = nullptr;
    const char* reason = nullptr;
    struct stat st;
    unsigned char headers[kHeadersSize];
    DvBmpInfo info = {};
    // The open descriptor is examined, not the path, so the checks and the reads concern the same
    // file even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = "not a regular file";
    } else if (!ReadFully(fd, headers, sizeof headers)) {
        reason = "shorter than its headers";
    } else if (DvCheckBmpHeaders(headers, static_cast<size_t>(st.st_size), &info, &reason)) {
        // Reading the headers has moved the file position, so both forms need the seek below: back
        // to 0 for the whole file, or on to the pixel offset.
        const off_t start = whole ? 0 : info.pixelOffset;
        const int n = whole ? info.fileSize : info.imageSize;
        buffer = new (std::nothrow) unsigned char[static_cast<size_t>(n)]();
        if (buffer == nullptr) {
            reason = "no memory";
        } else if (::lseek(fd, start, SEEK_SET) != start
                   || !ReadFully(fd, buffer, static_cast<size_t>(n))) {
            // Also reached when the file has shrunk since fstat; the partly filled buffer is
            // freed, never returned.
            reason = "read failed";
            delete[] buffer;
            buffer = nullptr;
        } else {
            size = n;
        }
    }
    ::close(fd);
    // Every branch that leaves buffer null has set reason, so the log call gets a valid string.
    if (buffer == nullptr)
        hDebugPrint("File %s is not a usable bitmap :: %s\n", path, reason);
    return buffer;
}

// The result points into path and lives only as long as it does. A path that ends in a slash, such
// as "a/b/", yields an empty name.
const char* DvBitmaputil::GetFileNameFromPath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    const size_t len = std::strlen(path);
    for (size_t i = len; i > 1; --i) {
        if (path[i - 1] == '/')
            return path + i;
    }
    return path;
}

// Keeps only the file name and puts it in the images folder, so "/home/x/logo.bmp" is looked up as
// logo.bmp there. out must have room for DV_IMAGE_PATH_SIZE bytes.
void DvBitmaputil::ChangeFilePathToLocal(const char* path, char* out)
{
    if (out == nullptr)
        return;
    const char* name = GetFileNameFromPath(path != nullptr ? path : "");
    hDebugPrint("ChangeFilePathToLocal::FileName is %s\n", name);
    const std::string dir = DvImagesDir();
    const int n = std::snprintf(out, DV_IMAGE_PATH_SIZE, "%s%s", dir.c_str(), name);
    // A cut-off path could name another file, so it becomes an empty string, which GetBitmapBuffer
    // takes as a failure.
    if (n < 0 || n >= DV_IMAGE_PATH_SIZE)
        out[0] = '\0';
    hDebugPrint("ChangeFilePathToLocal::NewFilePath is %s\n", out);
}

unsigned char* DvBitmaputil::GetBitmapBuffer(const char* path, int& size, bool whole)
{
    char local[DV_IMAGE_PATH_SIZE];
    // A null or empty path leaves just the folder here, which DvReadBmpFile then refuses because
    // it is no regular file.
    ChangeFilePathToLocal(path, local);
    hDebugPrint("GetBitmapBuffer::FileName is %s\n", local);
    if (local[0] == '\0') {
        hDebugPrint("File %s open failed :: %s\n", path != nullptr ? path : "",
                    std::strerror(ENAMETOOLONG));
        return nullptr;
    }
    return DvReadBmpFile(local, size, whole);
}

// Takes padded 24-bit rows without headers, reduces them to 1 bit by error diffusion and has
// GetBitmapImageBuffer build the image from them. On failure the result is null and size is 0.
unsigned char* DvBitmaputil::DitherOvImage(unsigned char* rows, int width, int height, int& size)
{
    size = 0;
    if (rows == nullptr || width <= 0 || height <= 0)
        return nullptr;
    // Computed in 64 bits, and the limit leaves room for the headers and palette that go in front
    // of the rows.
    const long long monoBytes = static_cast<long long>(BmpStride1(width)) * height;
    if (monoBytes > INT32_MAX - kMonoOffset
        || static_cast<long long>(BmpStride24(width)) * height > INT32_MAX)
        return nullptr;

    Serak::_tagIPParams params = {};
    params.brightness = 25;
    params.contrast = 25;
    Serak::ImageManip manip(width, height, BmpStride24(width), params, false);
    manip.Init();
    HArray<unsigned char> mono(static_cast<int>(monoBytes));
    manip.AdjustMono(rows, mono.Ptr(), Serak::ImageManip::METHOD_ERROR_DIFFUSION, false);
    size = static_cast<int>(monoBytes);
    unsigned char* image = GetBitmapImageBuffer(mono.Ptr(), &size, width, height, 1);
    if (image == nullptr)
        size = 0;
    return image;
}

unsigned char* DvBitmaputil::DitherSrImage(unsigned char* rows, int width, int height,
                                           unsigned& size, int& unused, int silverType, int option)
{
    (void)unused;
    // Only silver type 2 is dithered; for other types rows is not read and the caller gets null
    // with size 0. The option value is only logged.
    if (silverType != 2) {
        hDebugPrint("Sr type is not bitmap returning... %d %d\n", silverType, option);
        size = 0;
        return nullptr;
    }
    hDebugPrint("Sr Option is %d\n", option);
    int n = 0;
    unsigned char* image = DitherOvImage(rows, width, height, n);
    size = static_cast<unsigned>(n);
    return image;
}

// Crops or pads a whole 1-bit bitmap to the target size without scaling. The source must have its
// pixels at kMonoOffset; target pixels that the source does not cover stay 0, the first palette
// colour.
unsigned char* DvBitmaputil::GetBitmapImage(const unsigned char* source, int sourceWidth,
                                            int sourceHeight, int targetWidth, int targetHeight,
                                            int& size)
{
    size = 0;
    if (source == nullptr || sourceWidth <= 0 || sourceHeight == 0 || sourceHeight == INT_MIN
        || targetWidth <= 0 || targetHeight == 0 || targetHeight == INT_MIN)
        return nullptr;
    const long long sourceRows = sourceHeight < 0 ? -static_cast<long long>(sourceHeight) : sourceHeight;
    const long long targetRows = targetHeight < 0 ? -static_cast<long long>(targetHeight) : targetHeight;
    const long long sourceStride = BmpStride1(sourceWidth);
    const long long targetStride = BmpStride1(targetWidth);
    const long long total = targetStride * targetRows + kMonoOffset;
    if (total > INT32_MAX)
        return nullptr;

    // The row order comes from the height field in the source's own header; the sign of
    // sourceHeight only matters for counting rows.
    const bool bottomUp = static_cast<int32_t>(U32(source + 22)) > 0;
    unsigned char* target = new unsigned char[static_cast<size_t>(total)]();
    PutBmpHeaders(target, targetWidth, bottomUp ? targetHeight : -targetHeight, 1, kMonoOffset, 0,
               static_cast<uint32_t>(total));
    // The bits are copied unchanged, so the target needs the source's palette to show the same
    // colours.
    std::memcpy(target + kHeadersSize, source + kHeadersSize, 8);
    SaveBitmap(target, static_cast<int>(total));

    // Both walks start at the picture's top row, so the top-left corner stays.
    const long long rows = std::min(sourceRows, targetRows);
    const int pixels = std::min(sourceWidth, targetWidth);
    for (long long i = 0; i < rows; ++i) {
        // Bottom-up bitmaps store the top row last: going from 8 rows to 5, the first step copies
        // stored row 7 to stored row 4.
        const long long s = bottomUp ? sourceRows - 1 - i : i;
        const long long t = bottomUp ? targetRows - 1 - i : i;
        const unsigned char* from = source + kMonoOffset + s * sourceStride;
        unsigned char* to = target + kMonoOffset + t * targetStride;
        for (int x = 0; x < pixels; ++x)
            PutBit(to, x, GetBit(from, x) != 0);
    }

    size = static_cast<int>(total);
    SaveBitmap(target, size);
    return target;
}

// Works in place on bare rows and flips the padding bits at the row ends as well. The result is 1
// even when nothing was done.
int DvBitmaputil::InvertMono(unsigned char* rows, int width, int height)
{
    if (rows == nullptr || width <= 0 || height <= 0)
        return 1;
    const size_t bytes = static_cast<size_t>(BmpStride1(width)) * static_cast<size_t>(height);
    for (size_t i = 0; i < bytes; ++i)
        rows[i] = static_cast<unsigned char>(~rows[i]);
    return 1;
}

FILE* DvBitmaputil::GetMemStream(char** buffer, size_t* size)
{
    if (buffer == nullptr || size == nullptr)
        return nullptr;
    // The stream updates both variables on fflush and fclose; after fclose the caller releases the
    // buffer with free, not delete[].
    return open_memstream(buffer, size);
}

// Fills in the headers and palette at the front of buffer, which must already reserve that space
// ahead of the pixels. size goes in as the pixel byte count and comes out as the whole file's
// size, so a second call with the same variable would count the headers twice.
bool DvBitmaputil::WriteBitmap(unsigned char* buffer, int& size, int width, int height,
                               int bitsPerPixel)
{
    if (buffer == nullptr || width <= 0 || height <= 0 || size < 0
        || (bitsPerPixel != 24 && bitsPerPixel != 1))
        return false;
    const int offset = bitsPerPixel == 1 ? kMonoOffset : kHeadersSize;
    if (size > INT32_MAX - offset)
        return false;
    PutBmpHeaders(buffer, width, height, bitsPerPixel, offset, static_cast<uint32_t>(size),
               static_cast<uint32_t>(size + offset));
    PutPalette(buffer + kHeadersSize, bitsPerPixel);
    // This is a second pointer to the caller's memory, not a copy, and it is valid only as long as
    // that buffer lives.
    BmpBuffer = buffer;
    size += offset;
    return true;
}

char* DvBitmaputil::StrReplace(char* text, char from, char to)
{
    if (text == nullptr)
        return nullptr;
    // Replaces in place. With '\0' as the new character the walk still goes on behind it, so
    // "a,b,c" is split into three terminated pieces.
    for (char* p = text; *p != '\0'; ++p) {
        if (*p == from)
            *p = to;
    }
    return text;
}

int DvBitmaputil::GetBitmapSize(const unsigned char* image)
{
    if (image == nullptr)
        return 0;
    // Pixel offset plus the image size field, for example 62 + 40 = 102. The sum is made in 64
    // bits, and one beyond int gives 0, the same answer as for a null image.
    const long long total = static_cast<long long>(U32(image + 10)) + U32(image + 34);
    return total > INT32_MAX ? 0 : static_cast<int>(total);
}

unsigned char* DvBitmaputil::ChangeToPortrait(const unsigned char* rows, int width, int height)
{
    if (rows == nullptr || width <= 0 || height <= 0)
        return nullptr;
    // Sized for the turned image: width rows of height pixels.
    const long long bytes = static_cast<long long>(BmpStride24(height)) * width;
    if (bytes > INT32_MAX || static_cast<long long>(BmpStride24(width)) * height > INT32_MAX)
        return nullptr;
    unsigned char* target = new unsigned char[static_cast<size_t>(bytes)]();
    RotateBufferTo270(rows, target, width, height);
    return target;
}

// Target row i is source column width - 1 - i, read from the last stored row to the first. For 2 x
// 3 pixels, the first target pixel comes from row 2, column 1. The target must hold width rows of
// height padded pixels and must not overlap the source.
int DvBitmaputil::RotateBufferTo270(const unsigned char* source, unsigned char* target, int width,
                                    int height)
{
    if (source == nullptr || target == nullptr || width <= 0 || height <= 0)
        return 1;
    const size_t sourceStride = static_cast<size_t>(BmpStride24(width));
    const size_t targetStride = static_cast<size_t>(BmpStride24(height));
    for (int i = 0; i < width; ++i) {
        unsigned char* to = target + i * targetStride;
        const size_t column = 3 * static_cast<size_t>(width - 1 - i);
        for (int j = 0; j < height; ++j) {
            const unsigned char* from = source + (height - 1 - j) * sourceStride + column;
            std::memcpy(to + 3 * static_cast<size_t>(j), from, 3);
        }
    }
    return 1;
}

// Splits off the pixels that are exactly 0, 0, 0 as zero bits in a new 1-bit panel; a pixel of 1,
// 0, 0 already counts as colour.
unsigned char* DvBitmaputil::ExtractKpanel(unsigned char* rows, int& size, int width, int height,
                                           bool whiten)
{
    size = 0;
    if (rows == nullptr || width <= 0 || height <= 0)
        return nullptr;
    const long long monoBytes = static_cast<long long>(BmpStride1(width)) * height;
    if (monoBytes > INT32_MAX || static_cast<long long>(BmpStride24(width)) * height > INT32_MAX)
        return nullptr;
    const size_t inStride = static_cast<size_t>(BmpStride24(width));
    const size_t outStride = static_cast<size_t>(BmpStride1(width));
    unsigned char* mono = new unsigned char[static_cast<size_t>(monoBytes)];
    // Starts with all bits set, so only black pixels need writing and the row padding stays at
    // ones.
    std::memset(mono, 255, static_cast<size_t>(monoBytes));
    for (int y = 0; y < height; ++y) {
        unsigned char* p = rows + y * inStride;
        unsigned char* out = mono + y * outStride;
        for (int x = 0; x < width; ++x, p += 3) {
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) {
                PutBit(out, x, false);
                // This changes the caller's rows, so a pixel moved to the mono panel no longer
                // appears in the colour data.
                if (whiten)
                    p[0] = p[1] = p[2] = 255;
            }
        }
    }
    size = static_cast<int>(monoBytes);
    return mono;
}

// Fills a rectangle of a 24-bit bitmap with one grey value, optionally turns it by 180 degrees and
// dithers the result. It works on a copy of the rows, so image, which must have its pixels right
// behind the 54 header bytes, stays as it was.
unsigned char* DvBitmaputil::FilterOverlayArea(const unsigned char* image, int& size, int width,
                                               int height, __RECT rect, bool turn, int colour)
{
    size = 0;
    if (image == nullptr || width <= 0 || height <= 0)
        return nullptr;
    const long long bytes = static_cast<long long>(BmpStride24(width)) * height;
    if (bytes > INT32_MAX)
        return nullptr;
    const size_t stride = static_cast<size_t>(BmpStride24(width));
    HArray<unsigned char> rows(static_cast<int>(bytes));
    std::memcpy(rows.Ptr(), image + kHeadersSize, static_cast<size_t>(bytes));

    // The rectangle is clipped to the image, with right and bottom exclusive; an empty or reversed
    // one fills nothing. Its rows count from the first stored row, so the fill has to come before
    // the turn and the row conversion below.
    const int left = std::max(rect.left, 0);
    const int right = std::min(rect.right, width);
    const int top = std::max(rect.top, 0);
    const int bottom = std::min(rect.bottom, height);
    const unsigned char value = static_cast<unsigned char>(colour & 0xFF);
    for (int y = top; y < bottom; ++y) {
        unsigned char* p = rows.Ptr() + y * stride;
        for (int x = left; x < right; ++x)
            std::memset(p + 3 * static_cast<size_t>(x), value, 3);
    }
    if (turn)
        RotateBy180Color(rows.Ptr(), width, height);
    ConvertFromBottomUp(rows.Ptr(), width, height, static_cast<int>(stride));
    return DitherOvImage(rows.Ptr(), width, height, size);
}

unsigned char* DvBitmaputil::HalfToneMono(const unsigned char* rows, int width, int height, int& size)
{
    return DitherMono(rows, width, height, size);
}

unsigned char* DvBitmaputil::DitherMono(const unsigned char* rows, int width, int height, int& size)
{
    (void)rows;
    size = 0;
    if (width <= 0 || height <= 0)
        return nullptr;
    const long long bytes = static_cast<long long>(BmpStride1(width)) * height;
    if (bytes > INT32_MAX)
        return nullptr;
    size = static_cast<int>(bytes);
    return new unsigned char[static_cast<size_t>(bytes)]();
}

void DvBitmaputil::Color2Mono(const unsigned char* source, unsigned char* target, long sourceStride,
                              long targetStride)
{
    // The strides come from the caller but the extent is the object's own m_width and m_height, so
    // these must match the buffers.
    color2mono(source, target, sourceStride, targetStride, 0, 0, m_width, m_height);
}

unsigned char DvBitmaputil::Brightness(int value, short brightness)
{
    return Serak::Brightness(value, brightness);
}

unsigned char DvBitmaputil::Contrast(int value, long contrast)
{
    return Serak::Contrast(value, contrast);
}

void DvBitmaputil::color2mono(const unsigned char* in, unsigned char* out, long inStride,
                              long outStride, int left, int top, int width, int height)
{
    // The called converter takes right and bottom edges instead of a size, so left 10 and width 5
    // become 10 and 15; the last two tests keep those sums within int.
    if (left < 0 || top < 0 || width <= 0 || height <= 0 || width > INT_MAX - left
        || height > INT_MAX - top)
        return;
    Serak::ImageManip::color2mono(in, out, inStride, outStride, left, top, left + width, top + height);
}

int DvBitmaputil::imageLineArt(unsigned char* image, int width, int height, short brightness,
                               short contrast)
{
    if (image == nullptr || width <= 0 || height <= 0)
        return 1;
    // Rows are taken as packed at three bytes a pixel, without the padding to four bytes that
    // bitmap rows have.
    const size_t stride = 3 * static_cast<size_t>(width);
    for (int y = 0; y < height; ++y) {
        unsigned char* p = image + y * stride;
        for (int x = 0; x < width; ++x, p += 3)
            p[0] = Contrast(Brightness(greyLum(p), brightness), contrast) < Serak::ALMOST_BLACK ? 0 : 255;
    }
    return 1;
}

int DvBitmaputil::imageHalfTone(const unsigned char* in, long inStride, unsigned char* out,
                                long outStride, int width, int height)
{
    // Each stride must cover a full row of its format, or neighbouring rows would overlap. The
    // result is 1 here too, so it does not tell whether anything was converted.
    if (in == nullptr || out == nullptr || width <= 0 || height <= 0 || inStride < 3L * width
        || outStride < (static_cast<long>(width) + 7) / 8)
        return 1;
    for (int y = 0; y < height; ++y) {
        const unsigned char* p = in + y * inStride;
        unsigned char* row = out + y * outStride;
        for (int x = 0; x < width; ++x, p += 3) {
            // Weighted darkness; the weights add up to 100, so white gives 0 and black 255. A grey
            // of 128 gives 127, which stays white at x 0, y 0 against 151 but turns black at x 0,
            // y 4 against 111.
            const int d = (11 * (255 - p[0]) + 59 * (255 - p[1]) + 30 * (255 - p[2])) / 100;
            bool black;
            if (d == 0)
                black = false;
            else if (d == 255)
                black = true;
            else
                black = d >= kDot8x8[(x % 8) * 8 + (y % 8)];
            // A set bit is white here, the same sense as in ExtractKpanel.
            PutBit(row, x, !black);
        }
    }
    return 1;
}
