#ifndef RASTERWRITER_H
#define RASTERWRITER_H

#include <cups/raster.h>

#include <string>
#include <vector>

#include "TempDir.h"

// Writes and reads CUPS raster streams for tests through libcups itself, so
// the pages are what a real job delivers.
namespace dvtest {

struct RasterPage {
    unsigned width = 0;
    unsigned height = 0;
    unsigned bitsPerColor = 8;
    unsigned bitsPerPixel = 24;
    cups_cspace_t colorSpace = CUPS_CSPACE_RGB;
    cups_order_t colorOrder = CUPS_ORDER_CHUNKED;
    unsigned bytesPerLine = 0;     // 0: (width * bitsPerPixel + 7) / 8
    unsigned copies = 1;
    unsigned rowsToWrite = ~0u;    // fewer rows than height cut the stream short
    std::vector<unsigned char> pixels;  // rows of BytesPerLine() bytes, top row first

    unsigned BytesPerLine() const;
    // The three bytes of pixel (x, y), y counted from the top.
    unsigned char* At(unsigned x, unsigned y);
    void Fill(unsigned char b0, unsigned char b1, unsigned char b2);
    void FillRect(unsigned x0, unsigned y0, unsigned x1, unsigned y1, unsigned char b0,
                  unsigned char b1, unsigned char b2);
};

// A width x height 24-bit RGB page of one colour.
RasterPage SolidPage(unsigned width, unsigned height, unsigned char b0, unsigned char b1,
                     unsigned char b2);

cups_page_header2_t HeaderOf(const RasterPage& page);

// Writes the pages to path; false when libcups refuses the stream.
bool WriteRasterFile(const std::string& path, const std::vector<RasterPage>& pages,
                     cups_mode_t mode = CUPS_RASTER_WRITE);

// An open raster stream on a file, closed with the object.
class RasterReader {
public:
    explicit RasterReader(const std::string& path);
    ~RasterReader();
    RasterReader(const RasterReader&) = delete;
    RasterReader& operator=(const RasterReader&) = delete;

    bool Open() const { return m_ras != nullptr; }
    // Reads the next page header; false at the end of the stream.
    bool NextPage(cups_page_header2_t& header);
    cups_raster_t* Stream() const { return m_ras; }

private:
    int m_fd;
    cups_raster_t* m_ras;
};

} // namespace dvtest

#endif
