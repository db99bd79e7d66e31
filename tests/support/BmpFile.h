#ifndef DV_TEST_BMPFILE_H
#define DV_TEST_BMPFILE_H

#include <cstdint>
#include <cstring>
#include <string>

namespace dvtest {

// An uncompressed BMP file of the depth (1, 8, 16, 24 or 32): 40-byte info
// header, a black/white or grey palette where one is needed, all pixels 0
// except a white first row for depths 1 and 24.
inline std::string MakeBmpFile(int width, int height, int depth)
{
    const int paletteBytes = depth == 1 ? 8 : depth == 8 ? 1024 : 0;
    const int offset = 54 + paletteBytes;
    const int stride = (width * depth + 31) / 32 * 4;
    std::string b(static_cast<size_t>(offset + stride * height), '\0');
    auto le = [&b](int at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b[static_cast<size_t>(at + i)] = static_cast<char>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    le(2, static_cast<uint32_t>(b.size()), 4);
    le(10, static_cast<uint32_t>(offset), 4);
    le(14, 40, 4);
    le(18, static_cast<uint32_t>(width), 4);
    le(22, static_cast<uint32_t>(height), 4);
    le(26, 1, 2);
    le(28, static_cast<uint32_t>(depth), 2);
    le(34, static_cast<uint32_t>(stride * height), 4);
    if (depth == 1) {
        le(58, 0xFFFFFF, 4);
    } else if (depth == 8) {
        for (int i = 0; i < 256; ++i)
            le(54 + 4 * i, static_cast<uint32_t>(i * 0x010101), 4);
    }
    // Top row (stored last) white where the depth makes that easy.
    if (depth == 1 || depth == 24)
        std::memset(&b[static_cast<size_t>(offset + stride * (height - 1))], 0xFF, static_cast<size_t>(stride));
    return b;
}

} // namespace dvtest

#endif
