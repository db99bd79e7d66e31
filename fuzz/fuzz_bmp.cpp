// The BMP file reader of the special panels, at the imaging level: the input
// as a bitmap file, read whole and as pixel data only; an accepted file is
// fitted to the panel size as the panel builders fit it (1-bit files cut or
// padded, 24-bit files of the panel size dithered).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzFile.h"
#include "DvBitmaputil.h"

namespace {

const size_t kMaxBmp = 1 << 21;
const int kPanelWidth = 1006;
const int kPanelHeight = 640;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxBmp)
        return -1;
    const std::string& path = fuzzfile::ScratchPath("fuzz_bmp_");
    if (!fuzzfile::WriteFile(path, data, size))
        abort();

    int pixelBytes = -1;
    unsigned char* pixels = DvReadBmpFile(path.c_str(), pixelBytes, false);
    delete[] pixels;

    int length = -1;
    unsigned char* image = DvReadBmpFile(path.c_str(), length, true);
    if (image == nullptr)
        return 0;
    DvBmpInfo info{};
    const char* why = nullptr;
    // What the reader accepted must pass the same check on the bytes it returned.
    if (length < 54 || !DvCheckBmpHeaders(image, static_cast<size_t>(length), &info, &why))
        __builtin_trap();

    DvBitmaputil util;
    int panelSize = 0;
    unsigned char* panel = nullptr;
    if (info.bitsPerPixel == 1) {
        panel = util.GetBitmapImage(image, info.width, info.height, kPanelWidth, kPanelHeight, panelSize);
    } else if (info.bitsPerPixel == 24 && info.width == kPanelWidth &&
               (info.height == kPanelHeight || info.height == -kPanelHeight)) {
        std::vector<unsigned char> rows(image + info.pixelOffset, image + info.pixelOffset + info.pixelBytes);
        panel = util.DitherOvImage(rows.data(), kPanelWidth, kPanelHeight, panelSize);
    }
    delete[] panel;
    delete[] image;
    return 0;
}
