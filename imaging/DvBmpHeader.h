#ifndef DVBMPHEADER_H
#define DVBMPHEADER_H

#include <cstdint>
#include <cstring>

// Writing the headers and palettes of the BMP images this library makes.
namespace DvBmp {

const int kFileHeaderSize = 14;
const int kInfoHeaderSize = 40;
const int kHeadersSize = kFileHeaderSize + kInfoHeaderSize;
const int kPixelsPerMetre = 11811;

inline void Put16(unsigned char* p, unsigned v)
{
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

inline void Put32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
    p[2] = static_cast<unsigned char>((v >> 16) & 0xFF);
    p[3] = static_cast<unsigned char>((v >> 24) & 0xFF);
}

// File header and info header of a BMP image at p.
inline void PutBmpHeaders(unsigned char* p, int width, int height, int bitsPerPixel, int pixelOffset,
                          uint32_t imageSize, uint32_t fileSize)
{
    p[0] = 'B';
    p[1] = 'M';
    Put32(p + 2, fileSize);
    Put32(p + 6, 0);
    Put32(p + 10, static_cast<uint32_t>(pixelOffset));
    Put32(p + 14, kInfoHeaderSize);
    Put32(p + 18, static_cast<uint32_t>(width));
    Put32(p + 22, static_cast<uint32_t>(height));
    Put16(p + 26, 1);
    Put16(p + 28, static_cast<unsigned>(bitsPerPixel));
    Put32(p + 30, 0);
    Put32(p + 34, imageSize);
    Put32(p + 38, kPixelsPerMetre);
    Put32(p + 42, kPixelsPerMetre);
    const uint32_t colours = bitsPerPixel == 1 ? 2 : 0;
    Put32(p + 46, colours);
    Put32(p + 50, colours);
}

// The palette of that depth at p: 256 grey entries for 8 bits, black and
// white for 1 bit, none for 24.
inline void PutPalette(unsigned char* palette, int bitsPerPixel)
{
    if (bitsPerPixel == 8) {
        for (int i = 0; i < 256; ++i) {
            palette[4 * i] = static_cast<unsigned char>(i);
            palette[4 * i + 1] = static_cast<unsigned char>(i);
            palette[4 * i + 2] = static_cast<unsigned char>(i);
            palette[4 * i + 3] = 0;
        }
    } else if (bitsPerPixel == 1) {
        const unsigned char bw[8] = {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00};
        std::memcpy(palette, bw, sizeof bw);
    }
}

} // namespace DvBmp

#endif
