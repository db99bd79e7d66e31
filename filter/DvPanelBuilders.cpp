// Special panels of a card: overlay, second overlay, silver, pearlescent and
// the two laminates, built from the driver's shape files or from the bitmap
// files chosen in the settings, as 1-bit 1006 x 640 panel bitmaps.
#include "DvComposeJob.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DvBitmaputil.h"
#include "DvPaths.h"
#include "DvUtil.h"

namespace {

// Pixel counts per row of the laminate's rounded corners.
const int kTopLeft[32] = { 1005, 1005, 30, 27, 25, 22, 19, 17, 16, 15, 14, 12, 11, 10, 9, 9,
                           8, 7, 6, 5, 5, 5, 4, 3, 3, 2, 2, 1, 1, 1, 0, 0 };
// Last column to fill from the left edge, itself included, for rows 608 to 639. Entry 2 holds 1,
// so row 610 gets columns 0 and 1. The top left table holds counts instead, which is why its loop
// compares with < and this one with <=.
const int kBottomLeft[32] = { 0, 0, 1, 1, 1, 2, 2, 3, 3, 4, 5, 5, 6, 7, 8, 9,
                              9, 10, 11, 12, 14, 15, 16, 17, 19, 21, 22, 25, 27, 30, 1005, 1005 };
// First column to fill, up to the right edge at 1005, for rows 0 to 26. A 0 fills the whole row;
// 975 in entry 2 fills the 31 columns 975 to 1005.
const int kTopRight[27] = { 0, 0, 975, 978, 980, 983, 984, 986, 988, 989, 990, 991, 993, 994,
                            995, 996, 996, 997, 998, 999, 1000, 1000, 1001, 1002, 1003, 1004, 1005 };
// Read like the top right table, for rows 613 to 639; the two zeros at the end fill rows 638 and
// 639.
const int kBottomRight[27] = { 1005, 1004, 1003, 1002, 1001, 1000, 1000, 999, 998, 997, 996, 996,
                               995, 994, 993, 991, 990, 989, 988, 986, 984, 983, 980, 978, 975, 0, 0 };
// First row plus table length must stay 640 for both bottom tables: 608 + 32 and 613 + 27.
const int kBottomLeftFirstRow = 608;
const int kBottomRightFirstRow = 613;

const int kFileHeader = 14;
// File header of 14 bytes plus info header of 40. Pixels of a 24-bit image start here; a 1-bit
// image has its two colour entries here and its pixels at PANEL_PIXEL_OFFSET.
const int kInfoHeaderEnd = 54;
const int kResizedStride = 3020;  // 1006 pixels x 3 bytes, padded to 4
const int kResizedPixels = kResizedStride * DEFAULT_HEIGHT;
// Largest picture side accepted from a file; keeps the row sums in range.
const int kMaxSide = DV_PANEL_MAX_SIDE;

// Includes the terminator, so a path may have 259 characters.
const size_t kPathBufferSize = 260;

// Put together as unsigned, so that shifting the top byte cannot overflow a signed int, and
// converted last: the bytes 80 FD FF FF give -640, a top-down height.
int32_t GetLE32(const unsigned char* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) |
                                (static_cast<uint32_t>(p[3]) << 24));
}

int GetLE16(const unsigned char* p) { return p[0] | (p[1] << 8); }

// Writes byte by byte, lowest first, whatever the byte order of the host or the alignment of p:
// 1006 becomes EE 03 00 00.
void SetLE32(unsigned char* p, int32_t v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>((u >> (8 * i)) & 0xFF);
}

void SetLE16(unsigned char* p, int v)
{
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

// Width, height and depth of a BMP file image, checked against its length.
struct ImageInfo {
    int width;
    int height;   // negative for top-down rows
    // Bits per pixel as found in the file; ReadImageInfo does not limit it, RowsFit takes 24 and
    // 1.
    int depth;
};

// The length is tested before any header field is read, so a short buffer is refused without
// reading past its end. The fields of info count only when the result is true. Whether the pixel
// rows are present is left to RowsFit.
bool ReadImageInfo(const unsigned char* image, int length, ImageInfo& info)
{
    if (image == nullptr || length < kInfoHeaderEnd || image[0] != 'B' || image[1] != 'M')
        return false;
    info.width = GetLE32(image + 18);
    info.height = GetLE32(image + 22);
    info.depth = GetLE16(image + 28);
    // The lower bound on the height also means that the later -info.height cannot overflow.
    if (info.width <= 0 || info.width > kMaxSide || info.height == 0 || info.height > kMaxSide ||
        info.height < -kMaxSide)
        return false;
    return true;
}

// Whether the rows of that depth, read from the fixed offset that the
// builders use, lie inside the image.
bool RowsFit(const unsigned char* image, int length, const ImageInfo& info)
{
    // Wide enough that width times height cannot overflow before it is compared with the length.
    int64_t stride;
    int offset;
    if (info.depth == 24) {
        // BMP rows are padded to a multiple of 4 bytes: 1006 pixels need 3018 bytes, and (3018 +
        // 3) with its low two bits cleared gives 3020.
        stride = (3 * static_cast<int64_t>(info.width) + 3) & ~int64_t(3);
        offset = kInfoHeaderEnd;
    } else if (info.depth == 1) {
        // Whole 32-bit groups per row: (1006 + 31) / 8 is 129, and clearing the low two bits gives
        // 128 bytes.
        stride = ((static_cast<int64_t>(info.width) + 31) / 8) & ~int64_t(3);
        offset = PANEL_PIXEL_OFFSET;
    } else {
        return false;
    }
    // The header must name the same pixel offset that the builders assume, and its compression
    // field must be 0 (plain rows). A BMP with a longer info header is therefore refused rather
    // than read from the wrong place.
    if (GetLE32(image + 10) != offset || GetLE32(image + 30) != 0)
        return false;
    const int64_t rows = info.height < 0 ? -static_cast<int64_t>(info.height) : info.height;
    // Bytes behind the last row are allowed; missing ones are not.
    return offset + stride * rows <= length;
}

// A complete 1-bit 1006 x 640 panel bitmap of at least that length.
bool IsPanelBitmap(const unsigned char* image, int length)
{
    // SetPixel and the invert and rotate calls get a pointer without a length, so this check is
    // what keeps them inside the buffer. Rows may run in either direction.
    ImageInfo info;
    if (length < PANEL_IMAGE_SIZE || !ReadImageInfo(image, length, info))
        return false;
    return info.depth == 1 && info.width == DEFAULT_WIDTH &&
           (info.height == DEFAULT_HEIGHT || info.height == -DEFAULT_HEIGHT) &&
           RowsFit(image, length, info);
}

const char* TrueFalse(bool b) { return b ? "true" : "false"; }

} // namespace

// ---------------------------------------------------------------------------
// Small operations

void DvComposeJob::SetPixel(unsigned char* image, int x, int y)
{
    // No buffer length is known here: image must have passed IsPanelBitmap. Points outside the
    // panel are ignored.
    if (image == nullptr || x < 0 || x >= DEFAULT_WIDTH || y < 0 || y >= DEFAULT_HEIGHT)
        return;
    // y counts rows as they are stored, whatever the sign of the height in the header. The
    // leftmost pixel is the highest bit: x = 10 lies in byte 1 of the row, and 7 - 2 gives bit 5,
    // mask 0x20.
    unsigned char& byte = image[PANEL_PIXEL_OFFSET + PANEL_ROW_BYTES * y + x / 8];
    const unsigned char bit = static_cast<unsigned char>(1u << (7 - x % 8));
    // The first colour entry decides what a bit means. If it is black the bit is set, which
    // selects the second entry; otherwise the bit is cleared, which selects the first. With a
    // black and white colour table the pixel becomes white either way.
    const bool firstIsBlack = image[54] == 0 && image[55] == 0 && image[56] == 0;
    if (firstIsBlack)
        byte |= bit;
    else
        byte &= static_cast<unsigned char>(~bit);
}

// Type 3 with rotate set gives "Dv_Smartcard_4428_180.bmp" in the images folder. Type 1 uses the
// same file for both directions. The builders here ask for types 1, 3 and 4. A path too long for
// the buffer comes back empty, which ReadPanelFile treats as no file.
std::string DvComposeJob::GetOvBitmapFileName(int type, int rotate)
{
    const char* base = "";
    if (type == 3)
        base = "Dv_Smartcard_4428";
    else if (type == 1)
        base = "Dv_Full";
    else if (type == 4)
        base = "Dv_Magstripe";
    const char* turned = (rotate != 0 && type != 1) ? "_180" : "";
    const std::string folder = DvPaths::Join(DvPaths::DriverDir(), "images/");
    char path[kPathBufferSize];
    int n = std::snprintf(path, sizeof path, "%s%s%s.bmp", folder.c_str(), base, turned);
    if (n < 0 || static_cast<size_t>(n) >= sizeof path)
        path[0] = '\0';  // does not fit: no such file
    hDebugPrint("GetOvBitmapFileName::Overlay Filename is %s\n", path);
    return path;
}

// Cuts at the last slash or backslash: "a/b\\c.bmp" gives "c.bmp". Without either the whole text
// is the file name, a path ending in one gives an empty name, and null counts as empty.
std::string DvComposeJob::SplitFilename(const char* path)
{
    const std::string full = path != nullptr ? path : "";
    hDebugPrint("Splitting: %s\n", full.c_str());
    const size_t cut = full.find_last_of("/\\");
    const std::string dir = cut == std::string::npos ? std::string() : full.substr(0, cut);
    const std::string file = cut == std::string::npos ? full : full.substr(cut + 1);
    hDebugPrint(" path: %s\n", dir.c_str());
    hDebugPrint(" file: %s\n", file.c_str());
    return file;
}

// Fits a 24-bit picture to the panel without scaling: it stays at the top left, what is missing
// becomes white and what is too much is cut. A 500 x 300 picture gets white to its right and
// below; a 1200 x 700 one loses its right 194 columns and lowest 60 rows. size is the length of
// image on entry and of the result on return, 0 on failure. The caller owns both buffers.
unsigned char* DvComposeJob::ResizeBitmap(unsigned char* image, int& size)
{
    const int length = size;
    size = 0;
    ImageInfo info;
    if (!ReadImageInfo(image, length, info) || info.depth != 24 || !RowsFit(image, length, info))
        return nullptr;

    unsigned char* out = new unsigned char[kInfoHeaderEnd + kResizedPixels];
    // White for the uncovered area and for the padding bytes at the end of each row.
    std::memset(out, 255, kInfoHeaderEnd + kResizedPixels);
    // The source header is the base, and the fields that depend on the new dimensions are then
    // overwritten: file size, pixel offset, width, height, planes, depth and pixel bytes.
    std::memcpy(out, image, kInfoHeaderEnd);
    SetLE32(out + 2, kResizedPixels + kInfoHeaderEnd);
    SetLE32(out + 10, kInfoHeaderEnd);
    SetLE32(out + 18, DEFAULT_WIDTH);
    // The sign is kept, since the rows are copied in the source's own direction.
    SetLE32(out + 22, info.height < 0 ? -DEFAULT_HEIGHT : DEFAULT_HEIGHT);
    SetLE16(out + 26, 1);
    SetLE16(out + 28, 24);
    SetLE32(out + 34, kResizedPixels);
    size = kResizedPixels + kInfoHeaderEnd;

    const int srcRows = info.height < 0 ? -info.height : info.height;
    const int srcStride = (3 * info.width + 3) & ~3;
    const int rows = srcRows < DEFAULT_HEIGHT ? srcRows : DEFAULT_HEIGHT;
    const int cols = info.width < DEFAULT_WIDTH ? info.width : DEFAULT_WIDTH;
    const unsigned char* src = image + kInfoHeaderEnd;
    unsigned char* dst = out + kInfoHeaderEnd;
    for (int i = 0; i < rows; ++i) {
        // Bottom-up rows keep the picture's top row on top: walk from the end.
        const int s = info.height > 0 ? srcRows - 1 - i : i;
        // For a bottom-up source of 300 rows, i = 0 copies stored row 299 to stored row 639, the
        // top row of both pictures. Pairing the rows from 0 would move the picture to the bottom
        // of the panel.
        const int d = info.height > 0 ? DEFAULT_HEIGHT - 1 - i : i;
        std::memcpy(dst + static_cast<size_t>(d) * kResizedStride,
                    src + static_cast<size_t>(s) * srcStride, static_cast<size_t>(cols) * 3);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Reading and fitting files

// The named file from the images folder; null for an empty name.
unsigned char* DvComposeJob::ReadPanelFile(const char* name, int& size)
{
    size = 0;
    if (name == nullptr || name[0] == '\0' || m_pBitmapUtil == nullptr)
        return nullptr;
    int length = 0;
    unsigned char* image = m_pBitmapUtil->GetBitmapBuffer(name, length, true);
    // A buffer that comes with no usable length is released here, so callers see either an image
    // with a positive size or null with 0. The caller frees the image with delete[].
    if (image == nullptr || length <= 0) {
        delete[] image;
        return nullptr;
    }
    size = length;
    return image;
}

// Turns a checked BMP into a panel: 24-bit pictures are brought to panel size if needed and
// dithered, 1-bit ones go to GetBitmapImage with their own and the wanted dimensions. image stays
// with the caller, who also owns the panel returned. silver, silverType and silverOption matter
// for 24-bit files alone. On failure the result is null and size 0.
unsigned char* DvComposeJob::FitFileImage(unsigned char* image, int length, int& size, bool silver,
                                          int silverType, int silverOption, const char* who)
{
    size = 0;
    ImageInfo info;
    if (!ReadImageInfo(image, length, info) || !RowsFit(image, length, info))
        return nullptr;

    unsigned char* panel = nullptr;
    if (info.depth == 24) {
        unsigned char* resized = nullptr;
        unsigned char* work = image;
        if (info.width != DEFAULT_WIDTH || info.height != DEFAULT_HEIGHT) {
            // ResizeBitmap reads the source length from this variable and puts the result's length
            // in its place.
            int resizedSize = length;
            resized = ResizeBitmap(image, resizedSize);
            if (resized == nullptr)
                return nullptr;
            work = resized;
            hDebugPrint("%s::Getting 24 Bit Image Buffer ResizeBitmap\n", who);
        }
        if (silver) {
            hDebugPrint("%s::Getting 24 Bit Image Sr Buffer\n", who);
            unsigned srSize = 0;
            int unused = 0;
            panel = m_pBitmapUtil->DitherSrImage(work + kInfoHeaderEnd, DEFAULT_WIDTH, DEFAULT_HEIGHT,
                                                 srSize, unused, silverType, silverOption);
            size = panel != nullptr ? static_cast<int>(srSize) : 0;
            hDebugPrint("%s::Getting 24 Bit Image Sr Buffer Size is nSrSize %d\n", who, size);
        } else {
            panel = m_pBitmapUtil->DitherOvImage(work + kInfoHeaderEnd, DEFAULT_WIDTH,
                                                 DEFAULT_HEIGHT, size);
        }
        // work may point to the caller's image, so resized is what gets freed; it is null when no
        // resizing took place.
        delete[] resized;
    } else if (info.depth == 1) {
        hDebugPrint("%s::Getting 1 Bit Image Buffer\n", who);
        panel = m_pBitmapUtil->GetBitmapImage(image, info.width, info.height, DEFAULT_WIDTH,
                                              DEFAULT_HEIGHT, size);
        hDebugPrint("%s::1 Bit Image Size %d\n", who, size);
    }

    // Everything after this point writes into the panel's rows.
    if (panel != nullptr && !IsPanelBitmap(panel, size)) {
        delete[] panel;
        panel = nullptr;
    }
    // Also resets a size that a failed call or the check above has left behind.
    if (panel == nullptr)
        size = 0;
    return panel;
}

// Overlay and pearlescent from a file: fitted, then inverted and turned.
unsigned char* DvComposeJob::BuildBitmapPanel(const char* file, int invert, int rotate, int& size,
                                              const char* tag)
{
    size = 0;
    int length = 0;
    unsigned char* image = ReadPanelFile(file, length);
    if (image == nullptr)
        return nullptr;
    hDebugPrint("%s Size %d\n", tag, length);
    unsigned char* panel = FitFileImage(image, length, size, false, 0, 0, tag);
    // The panel has to be a buffer of its own, because the file image goes away before the panel
    // is changed.
    delete[] image;
    if (panel == nullptr)
        return nullptr;
    if (invert != 0) {
        hDebugPrint("Bitmap Invert Enabled\n");
        m_pBitmapUtil->SaveBitmap(panel, size);
        // Starts behind the headers and the colour table, which must stay as they are for the
        // bitmap to remain valid.
        m_pBitmapUtil->InvertMono(panel + PANEL_PIXEL_OFFSET, DEFAULT_WIDTH, DEFAULT_HEIGHT);
        m_pBitmapUtil->SaveBitmap(panel, size);
    }
    if (rotate != 0) {
        hDebugPrint("Bitmap Rotate 180 is Enabled\n");
        m_pBitmapUtil->SaveBitmap(panel, size);
        m_pBitmapUtil->RotateBy180Mono(panel + PANEL_PIXEL_OFFSET, DEFAULT_WIDTH, DEFAULT_HEIGHT);
        m_pBitmapUtil->SaveBitmap(panel, size);
    }
    return panel;
}

// A built-in shape, sent as it is stored; it must already be a panel bitmap.
unsigned char* DvComposeJob::ReadShape(int type, int rotate, int& size, const char* tag)
{
    // A turned shape is a different file, chosen by name, so no pixels are rotated here. Nothing
    // is resized or dithered either, which is why a file of other dimensions or depth is refused
    // instead of fitted.
    size = 0;
    const std::string path = GetOvBitmapFileName(type, rotate);
    hDebugPrint("%s File Name is %s\n", tag, path.c_str());
    int length = 0;
    unsigned char* image = ReadPanelFile(path.c_str(), length);
    if (image != nullptr && !IsPanelBitmap(image, length)) {
        hDebugPrint("%s is not a 1-bit 1006 x 640 panel\n", path.c_str());
        delete[] image;
        image = nullptr;
        length = 0;
    }
    size = length;
    return image;
}

// ---------------------------------------------------------------------------
// Builders

unsigned char* DvComposeJob::ExtractSr(int& size, int side)
{
    // Side 0 takes the front record, any other value the back one. The file goes through the
    // silver dithering with the record's type and option; rotation is applied afterwards, and no
    // inversion is done.
    size = 0;
    const __SilverPanel& rec = side == 0 ? m_cardSetup.FrontSilver : m_cardSetup.BackSilver;
    // The name is a fixed array that may be full to its last byte, so the length is limited to the
    // array instead of relying on a terminator.
    const std::string file = std::string(rec.SrBmpFileName, strnlen(rec.SrBmpFileName, sizeof rec.SrBmpFileName));
    hDebugPrint("ExtractSr::Sr Filename is %s\n", file.c_str());
    int length = 0;
    unsigned char* image = ReadPanelFile(file.c_str(), length);
    if (image == nullptr) {
        hDebugPrint("ExtractSr::Sr Filename is pTmpSr NULL\n");
        return nullptr;
    }
    hDebugPrint("ExtractSr::Sr Bitmap File Size is %d\n", length);
    unsigned char* panel = FitFileImage(image, length, size, true, rec.SrType, rec.SrOption, "ExtractSr");
    delete[] image;
    if (panel != nullptr && rec.SrRotate != 0) {
        hDebugPrint("ExtractSr::Bitmap Rotate 180 is Enabled\n");
        m_pBitmapUtil->RotateBy180Mono(panel + PANEL_PIXEL_OFFSET, DEFAULT_WIDTH, DEFAULT_HEIGHT);
    }
    return panel;
}

// Serves the first and second overlay of both sides. Types 1, 3 and 4 are stored shapes, for which
// ovInvert has no effect; type 2 is the chosen bitmap file with inversion and rotation. Any other
// type gives null with size 0, which CheckPanelBitmaps takes as no panel.
unsigned char* DvComposeJob::ExtractOverlay(__Overlay& record, int& size)
{
    size = 0;
    hDebugPrint("m_cardSetup.ovType=%d\n", record.ovType);
    unsigned char* panel = nullptr;
    if (record.ovType == 1 || record.ovType == 3 || record.ovType == 4) {
        hDebugPrint("OVERLAY TYPE ISO, FULL or MAGSTRIPE\n");
        panel = ReadShape(record.ovType, record.ovRotate, size, "Front Ov");
        hDebugPrint("Overlay Size is %d\n", size);
    } else if (record.ovType == 2) {
        const std::string file(record.ovBmpFileName, strnlen(record.ovBmpFileName, sizeof record.ovBmpFileName));
        panel = BuildBitmapPanel(file.c_str(), record.ovInvert, record.ovRotate, size,
                                 "OVERLAY_TYPE_BITMAP OV");
        if (panel != nullptr)
            hDebugPrint("Overlay Bitmap File Size is %d\n", size);
    }
    return panel;
}

unsigned char* DvComposeJob::ExtractP(int& size, int side)
{
    // Works like the overlay builder, but type 1 builds nothing here and the record is picked by
    // side.
    size = 0;
    const __PearlPanel& rec = side == 0 ? m_cardSetup.FrontPearl : m_cardSetup.BackPearl;
    hDebugPrint("m_cardSetup.PType=%d\n", rec.PType);
    unsigned char* panel = nullptr;
    if (rec.PType == 2) {
        const std::string file(rec.PBmpFileName, strnlen(rec.PBmpFileName, sizeof rec.PBmpFileName));
        panel = BuildBitmapPanel(file.c_str(), rec.PInvert, rec.PRotate, size, "P_TYPE_BITMAP OV");
        if (panel != nullptr)
            hDebugPrint("P Bitmap File Size is %d\n", size);
    } else if (rec.PType == 3 || rec.PType == 4) {
        hDebugPrint("P TYPE ISO, or MAGSTRIPE\n");
        panel = ReadShape(rec.PType, rec.PRotate, size, "Front P");
    }
    return panel;
}

// Builds a panel for type 2 alone: fit the file, invert, clear the border, rotate. The border must
// come after the inversion and before the rotation.
unsigned char* DvComposeJob::ExtractLaminate(_LAMINATE_& record, int& size)
{
    size = 0;
    hDebugPrint("m_cardSetup.lType=%d\n", record.lType);
    if (record.lType != 2)
        return nullptr;
    const std::string file(record.lBmpFileName, strnlen(record.lBmpFileName, sizeof record.lBmpFileName));
    int length = 0;
    unsigned char* image = ReadPanelFile(file.c_str(), length);
    if (image == nullptr)
        return nullptr;
    hDebugPrint("L_TYPE_BITMAP L Size %d\n", length);
    unsigned char* panel = FitFileImage(image, length, size, false, 0, 0, "ExtractLaminate");
    delete[] image;
    if (panel == nullptr)
        return nullptr;

    // Done before the border is drawn; afterwards it would turn the cleared border into laminate.
    if (record.lInvert != 0) {
        hDebugPrint("Bitmap Invert Enabled\n");
        m_pBitmapUtil->SaveBitmap(panel, size);
        m_pBitmapUtil->InvertMono(panel + PANEL_PIXEL_OFFSET, DEFAULT_WIDTH, DEFAULT_HEIGHT);
        m_pBitmapUtil->SaveBitmap(panel, size);
    }

    // The card's edges and rounded corners stay clear of laminate.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < kTopLeft[y]; ++x)
            SetPixel(panel, x, y);
    // This loop and the next two go by the inclusive columns of their tables, so each row gets at
    // least one pixel.
    for (int i = 0; i < 32; ++i)
        for (int x = 0; x <= kBottomLeft[i]; ++x)
            SetPixel(panel, x, kBottomLeftFirstRow + i);
    for (int y = 0; y < 27; ++y)
        for (int x = kTopRight[y]; x <= DEFAULT_WIDTH - 1; ++x)
            SetPixel(panel, x, y);
    for (int i = 0; i < 27; ++i)
        for (int x = kBottomRight[i]; x <= DEFAULT_WIDTH - 1; ++x)
            SetPixel(panel, x, kBottomRightFirstRow + i);
    // Columns 1002 to 1005 over the full height, including the rows between the corner tables.
    for (int y = 0; y < DEFAULT_HEIGHT; ++y)
        for (int x = DEFAULT_WIDTH - 4; x < DEFAULT_WIDTH; ++x)
            SetPixel(panel, x, y);
    m_pBitmapUtil->SaveBitmap(panel, size);

    // Last of the changes, so the border is turned together with the picture.
    if (record.lRotate != 0) {
        hDebugPrint("Bitmap Rotate 180 is Enabled\n");
        m_pBitmapUtil->SaveBitmap(panel, size);
        m_pBitmapUtil->RotateBy180Mono(panel + PANEL_PIXEL_OFFSET, DEFAULT_WIDTH, DEFAULT_HEIGHT);
        m_pBitmapUtil->SaveBitmap(panel, size);
    }
    hDebugPrint("L Bitmap File Size is %d\n", size);
    return panel;
}

// ---------------------------------------------------------------------------
// Panel check and storing

void DvComposeJob::Hold(PanelSlot slot, unsigned char* image, int size)
{
    // The slot takes ownership of image and frees what it held before. A null image empties the
    // slot, and the size is then 0 whatever was passed, so pointer and size stay in step.
    m_built[slot].reset(image);
    m_builtSize[slot] = image != nullptr ? size : 0;
}

// Builds every special panel that the document may use, before the document
// is made; a panel whose bitmap cannot be built is left out of the document.
void DvComposeJob::CheckPanelBitmaps()
{
    hDebugPrint("Applying Sr.....\n");
    // Empties all slots first, so that a panel from an earlier run cannot reach this document.
    for (int i = 0; i < SlotCount; ++i)
        Hold(static_cast<PanelSlot>(i), nullptr, 0);

    const __RibbonDetail& r = m_cardSetup.RibbonInfo;
    // A size of 0 means there is no colour bitmap for that side, and panels depending on it are
    // then not built.
    const bool frontColour = SlotSize(SlotFrontBmp) != 0;
    const bool backColour = SlotSize(SlotBackBmp) != 0;
    __CardSetup& s = m_cardSetup;

    // One pass for one panel. valid starts as false and becomes true once the slot holds a bitmap,
    // so an unwanted panel and a failed build look the same to later steps. A successful image
    // belongs to the slot; otherwise it is freed here, and null is harmless to delete[].
    auto run = [this](bool& valid, PanelSlot slot, bool wanted, const char* note, auto build) {
        valid = false;
        if (!wanted)
            return;
        if (note != nullptr)
            hDebugPrint("%s", note);
        int size = 0;
        unsigned char* image = build(size);
        if (image != nullptr && size > 0) {
            Hold(slot, image, size);
            valid = true;
        } else {
            delete[] image;
        }
    };

    // The front silver is the one panel that does not ask for a colour bitmap on its side; the
    // back silver does.
    run(m_SrFrontValid, SlotFrontSr, s.FrontSilver.SrType == 2 && r.IsFrontSr != 0, nullptr,
        [this](int& n) { return ExtractSr(n, 0); });
    run(m_SrBackValid, SlotBackSr, s.BackSilver.SrType == 2 && backColour && r.IsBackSr != 0, nullptr,
        [this](int& n) { return ExtractSr(n, 1); });
    run(m_PFrontValid, SlotFrontP, s.FrontPearl.PType == 2 && frontColour && r.IsFrontP != 0,
        "Applying Front P Bitmap.....\n", [this](int& n) { return ExtractP(n, 0); });
    run(m_PBackValid, SlotBackP, s.BackPearl.PType == 2 && backColour && r.IsBackP != 0,
        "Applying Back P Bitmap.....\n", [this](int& n) { return ExtractP(n, 1); });
    // Any type but 0 is tried here; ExtractOverlay returns null for types it does not know, and
    // the flag stays false.
    run(m_OvFrontValid, SlotFrontOV, s.FrontOverlay.ovType != 0 && frontColour && r.IsFrontOv != 0,
        "Applying Front Overlay.....\n",
        [this, &s](int& n) { return ExtractOverlay(s.FrontOverlay, n); });
    run(m_OvBackValid, SlotBackOV, s.BackOverlay.ovType != 0 && backColour && r.IsBackOv != 0,
        "Applying Back Overlay.....\n",
        [this, &s](int& n) { return ExtractOverlay(s.BackOverlay, n); });
    run(m_Ov2FrontValid, SlotFrontOV2, s.FrontOverlay2.ovType != 0 && frontColour && r.IsFrontOv2 != 0,
        "Applying Front Overlay 2.....\n",
        [this, &s](int& n) { return ExtractOverlay(s.FrontOverlay2, n); });
    run(m_Ov2BackValid, SlotBackOV2, s.BackOverlay2.ovType != 0 && backColour && r.IsBackOv2 != 0,
        "Applying Front Overlay 2.....\n",
        [this, &s](int& n) { return ExtractOverlay(s.BackOverlay2, n); });
    // Laminates are tried for type 2 alone, the same condition that ExtractLaminate tests again.
    run(m_L1FrontValid, SlotFrontL1, s.FrontLaminate1.lType == 2 && frontColour && r.IsFrontL1 != 0,
        "Applying front L1 Laminate for bitmap\n",
        [this, &s](int& n) { return ExtractLaminate(s.FrontLaminate1, n); });
    run(m_L1BackValid, SlotBackL1, s.BackLaminate1.lType == 2 && backColour && r.IsBackL1 != 0,
        "Applying back L1 Laminate for bitmap\n",
        [this, &s](int& n) { return ExtractLaminate(s.BackLaminate1, n); });
    run(m_L2FrontValid, SlotFrontL2, s.FrontLaminate2.lType == 2 && frontColour && r.IsFrontL2 != 0,
        "Applying front L2 Laminate for bitmap\n",
        [this, &s](int& n) { return ExtractLaminate(s.FrontLaminate2, n); });
    run(m_L2BackValid, SlotBackL2, s.BackLaminate2.lType == 2 && backColour && r.IsBackL2 != 0,
        "Applying back L2 Laminate for bitmap\n",
        [this, &s](int& n) { return ExtractLaminate(s.BackLaminate2, n); });
}

// Moves the built panels that the document uses into the printer buffer,
// releasing what a slot held from an earlier copy; the rest are dropped.
void DvComposeJob::StoreBuiltPanels()
{
    __PrinterBuffer* b = m_pPrinterBuffer;
    struct Target {
        PanelSlot slot;
        // 0 when the document does not use the panel, even if its bitmap was built.
        int inJob;
        // A reference into the printer buffer, like size below, so assigning through the table
        // changes the buffer's own fields.
        unsigned char*& data;
        int32_t& size;
        const char* label;
        // Goes into the log line; the decision to store rests on inJob and on the slot holding an
        // image.
        bool valid;
    };
    Target targets[] = {
        { SlotFrontSr, m_SrFront, b->FrontSr, b->FrontSrBufSize, "Front Sr", m_SrFrontValid },
        { SlotBackSr, m_SrBack, b->BackSr, b->BackSrBufSize, "Back Sr", m_SrBackValid },
        { SlotFrontP, m_PFront, b->FrontP, b->FrontPBufSize, "Front P", m_PFrontValid },
        { SlotBackP, m_PBack, b->BackP, b->BackPBufSize, "Back P", m_PBackValid },
        { SlotFrontOV, m_OvFront, b->FrontOV, b->FrontOVBufSize, "Front ov", m_OvFrontValid },
        { SlotBackOV, m_OvBack, b->BackOV, b->BackOVBufSize, "Back ov", m_OvBackValid },
        { SlotFrontOV2, m_Ov2Front, b->FrontOV2, b->FrontOV2BufSize, "Front ov2", m_Ov2FrontValid },
        { SlotBackOV2, m_Ov2Back, b->BackOV2, b->BackOV2BufSize, "Back ov2", m_Ov2BackValid },
        { SlotFrontL1, m_L1Front, b->FrontL1, b->FrontL1BufSize, "Front  laminate 1", m_L1FrontValid },
        { SlotBackL1, m_L1Back, b->BackL1, b->BackL1BufSize, "Back  laminate 1", m_L1BackValid },
        { SlotFrontL2, m_L2Front, b->FrontL2, b->FrontL2BufSize, "Front  laminate 2", m_L2FrontValid },
        { SlotBackL2, m_L2Back, b->BackL2, b->BackL2BufSize, "Back  laminate 2", m_L2BackValid },
    };
    for (Target& t : targets) {
        // Hold frees a panel that was built but is not used. The printer buffer's fields for it
        // are left as they are.
        if (t.inJob == 0 || !m_built[t.slot]) {
            Hold(t.slot, nullptr, 0);
            continue;
        }
        // Ownership moves from the slot to the printer buffer, so the slot is empty afterwards.
        // CheckPanelBitmaps has to fill the slots again before another call can store anything.
        unsigned char* image = m_built[t.slot].release();
        if (t.data != nullptr && t.size > 0 && t.data != image)
            delete[] t.data;
        t.data = image;
        t.size = m_builtSize[t.slot];
        // Keeps the size in step with the slot, which release has just emptied.
        m_builtSize[t.slot] = 0;
        hDebugPrint("%s valid %s size is %d\n", t.label, TrueFalse(t.valid), static_cast<int>(t.size));
    }
}
