// Shared by the raster and half-panel tests: a converter fixture that writes
// pages with libcups and reads the produced BMP images back.
#ifndef RASTERTESTUTIL_H
#define RASTERTESTUTIL_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "DvBitmaputil.h"
#include "DvUtil.h"
#include "RasterWriter.h"

namespace rastertest {

// The top byte is widened before the shift because p[3] promotes to a signed int, where a byte of
// 0x80 or more shifted by 24 would run into the sign bit. Bytes EE 03 00 00 give 0x3EE = 1006.
inline uint32_t U32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline unsigned U16(const unsigned char* p) { return p[0] | (p[1] << 8); }

// Reads pixels of an in-memory BMP image by picture position (y from the top).
struct Bmp {
    const unsigned char* data;
    int size;

    int Width() const { return static_cast<int>(U32(data + 18)); }
    int Height() const { return static_cast<int>(U32(data + 22)); }
    int Depth() const { return static_cast<int>(U16(data + 28)); }
    int Offset() const { return static_cast<int>(U32(data + 10)); }
    // Taken from the image size field and not worked out from the width, so that field must be
    // filled in and the height must be positive: 1932800 / 640 = 3020 bytes for a 24-bit page 1006
    // pixels wide.
    int Stride() const { return static_cast<int>(U32(data + 34)) / Height(); }
    const unsigned char* Row(int yTop) const
    {
        // Rows are stored bottom-up, so yTop 0 is the last stored row: row 639 of 640.
        return data + Offset() + static_cast<size_t>(Height() - 1 - yTop) * Stride();
    }
    const unsigned char* Px24(int x, int yTop) const { return Row(yTop) + 3 * x; }
    int Grey(int x, int yTop) const { return Row(yTop)[x]; }
    // 1 = white (palette entry 1), 0 = black.
    int Bit(int x, int yTop) const { return (Row(yTop)[x >> 3] >> (7 - (x & 7))) & 1; }
};

class Converter : public ::testing::Test {
protected:
    Converter()
    {
        DvUtil::InstallDebugLog();
        // The zeroed sizes let the destructor run FreeBuffer even when a test has converted
        // nothing.
        std::memset(&buffer, 0, sizeof buffer);
        std::memset(&setup, 0, sizeof setup);
        std::memset(&settings, 0, sizeof settings);
        // Line art at the middle grey: black pixels give black bits.
        settings.ImageSettings.MonochromeConversion = 0;
        settings.ImageSettings.ThresholdK = 128;
    }

    ~Converter() override { FreeBuffer(); }

    void FreeBuffer()
    {
        // Walks the 16 pointers from FrontBmp and the 16 sizes from FrontBmpBufSize as two
        // parallel arrays, so __PrinterBuffer must keep both runs unbroken and in the same order.
        // Clearing each slot makes a second call harmless.
        unsigned char** slots = &buffer.FrontBmp;
        int32_t* sizes = &buffer.FrontBmpBufSize;
        for (int i = 0; i < 16; ++i) {
            if (sizes[i] > 0)
                delete[] slots[i];
            slots[i] = nullptr;
            sizes[i] = 0;
        }
    }

    void ColourSide(bool back, bool extractK = false)
    {
        if (back) {
            settings.RibbonInfo.BackRibbon = 1;
            settings.RibbonInfo.IsBackColorRibbon = 1;
            settings.RibbonInfo.BackKExtraction = extractK;
        } else {
            settings.RibbonInfo.FrontRibbon = 1;
            settings.RibbonInfo.IsFrontColorRibbon = 1;
            settings.RibbonInfo.FrontKExtraction = extractK;
        }
    }

    void BlackSide(bool back)
    {
        if (back)
            settings.RibbonInfo.BackRibbon = 8;
        else
            settings.RibbonInfo.FrontRibbon = 8;
    }

    void GreySide(bool back)
    {
        if (back)
            settings.RibbonInfo.BackRibbon = 7;
        else
            settings.RibbonInfo.FrontRibbon = 7;
    }

    // Writes the pages and converts them one by one as the given kinds onto
    // a target of tw x th. False at the first page that fails.
    bool Convert(const std::vector<dvtest::RasterPage>& pages, const std::vector<SKD_PAGE_TYPE>& kinds,
                 int tw, int th)
    {
        const std::string path = cache.File("job.ras");
        // EXPECT is used because ASSERT cannot return from a function that has a return value.
        EXPECT_TRUE(dvtest::WriteRasterFile(path, pages));
        dvtest::RasterReader reader(path);
        EXPECT_TRUE(reader.Open());
        for (SKD_PAGE_TYPE kind : kinds) {
            cups_page_header2_t header;
            if (!reader.NextPage(header))
                return false;
            RasterSettingsFromHeader(settings, header);
            // Set after the header has been applied, so the caller's target size wins.
            settings.TargetWidth = tw;
            settings.TargetHeight = th;
            // For other kinds this code leaves BackSide alone, so a special panel does not choose
            // a side here.
            if (kind == SKD_PAGE_FRONT || kind == SKD_PAGE_BACK)
                settings.BackSide = kind == SKD_PAGE_BACK;
            // Reads the page's pixels from the same stream that NextPage took the header from, so
            // kinds must follow the page order of the file.
            if (!util.RasterToBitmap(kind, &buffer, reader.Stream(), settings, setup))
                return false;
        }
        return true;
    }

    bool Convert(const dvtest::RasterPage& page, SKD_PAGE_TYPE kind, int tw, int th)
    {
        return Convert(std::vector<dvtest::RasterPage>{page}, {kind}, tw, th);
    }

    std::string Log() const
    {
        std::vector<unsigned char> bytes = cache.Read("DvFilter.log");
        return std::string(bytes.begin(), bytes.end());
    }

    std::vector<std::string> Dumps(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& name : cache.Files())
            if (name.compare(0, prefix.size(), prefix) == 0)
                out.push_back(name);
        return out;
    }

    // Declared first, so the scratch folder exists before the other members and before the
    // constructor body installs the log, and is destroyed last.
    dvtest::ScratchCacheDir cache;
    __PrinterBuffer buffer;
    __CardSetup setup;
    __RasterSettings__ settings;
    DvBitmaputil util;
};

} // namespace rastertest

#endif
