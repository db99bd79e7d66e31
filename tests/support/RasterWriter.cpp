/*
 * Builds raster pages in memory, writes them to a file through libcups and opens such files for
 * reading. HeaderOf turns a page's fields into the CUPS header, and WriteRasterFile sends that
 * header followed by the page's rows. BytesPerLine gives the row length to the header, the pixel
 * addressing and the writer alike, so the three agree. Painting steps three bytes per pixel
 * whatever bitsPerPixel says.
 */
#include "RasterWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace dvtest {

unsigned RasterPage::BytesPerLine() const
{
    // Rounds up to whole bytes: 10 pixels of 1 bit give 17 / 8 = 2.
    return bytesPerLine != 0 ? bytesPerLine : (width * bitsPerPixel + 7) / 8;
}

unsigned char* RasterPage::At(unsigned x, unsigned y)
{
    // No bounds check: pixels must already hold the row. With 30-byte rows, pixel (2, 1) starts at
    // 30 + 6 = 36.
    return pixels.data() + static_cast<size_t>(y) * BytesPerLine() + 3 * static_cast<size_t>(x);
}

void RasterPage::Fill(unsigned char b0, unsigned char b1, unsigned char b2)
{
    FillRect(0, 0, width, height, b0, b1, b2);
}

void RasterPage::FillRect(unsigned x0, unsigned y0, unsigned x1, unsigned y1, unsigned char b0,
                          unsigned char b1, unsigned char b2)
{
    // x1 and y1 are exclusive and clipped to the page: on a width of 10, x from 8 to 20 paints
    // columns 8 and 9.
    x1 = std::min(x1, width);
    y1 = std::min(y1, height);
    for (unsigned y = y0; y < y1; ++y)
        for (unsigned x = x0; x < x1; ++x) {
            unsigned char* p = At(x, y);
            p[0] = b0;
            p[1] = b1;
            p[2] = b2;
        }
}

RasterPage SolidPage(unsigned width, unsigned height, unsigned char b0, unsigned char b1,
                     unsigned char b2)
{
    RasterPage page;
    page.width = width;
    page.height = height;
    // Must come after width and height are set, and before Fill, which writes into this storage.
    page.pixels.assign(static_cast<size_t>(page.BytesPerLine()) * height, 0);
    page.Fill(b0, b1, b2);
    return page;
}

cups_page_header2_t HeaderOf(const RasterPage& page)
{
    cups_page_header2_t h;
    std::memset(&h, 0, sizeof h);
    std::strcpy(h.MediaClass, "PwgRaster");
    h.HWResolution[0] = 300;
    h.HWResolution[1] = 300;
    h.NumCopies = page.copies;
    h.cupsWidth = page.width;
    h.cupsHeight = page.height;
    h.cupsBitsPerColor = page.bitsPerColor;
    h.cupsBitsPerPixel = page.bitsPerPixel;
    h.cupsBytesPerLine = page.BytesPerLine();
    h.cupsColorOrder = page.colorOrder;
    h.cupsColorSpace = page.colorSpace;
    h.cupsNumColors = 3;
    // Pixels at 300 dpi become points of 1/72 inch, rounded down: 1013 * 72 / 300 = 243.
    h.PageSize[0] = page.width * 72 / 300;
    h.PageSize[1] = page.height * 72 / 300;
    return h;
}

bool WriteRasterFile(const std::string& path, const std::vector<RasterPage>& pages, cups_mode_t mode)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    cups_raster_t* ras = cupsRasterOpen(fd, mode);
    bool ok = ras != nullptr;
    for (const RasterPage& page : pages) {
        if (!ok)
            break;
        cups_page_header2_t h = HeaderOf(page);
        if (!cupsRasterWriteHeader2(ras, &h)) {
            ok = false;
            break;
        }
        const unsigned bpl = page.BytesPerLine();
        // The header still declares the full height, so a smaller rowsToWrite leaves the page
        // short of rows.
        const unsigned rows = std::min(page.rowsToWrite, page.height);
        for (unsigned y = 0; y < rows && ok; ++y) {
            // Bytes missing from pixels go out as zeros: with 30-byte rows and 45 bytes held, row
            // 1 is 15 bytes of data and 15 zeros.
            std::vector<unsigned char> row(bpl, 0);
            const size_t at = static_cast<size_t>(y) * bpl;
            if (at < page.pixels.size())
                std::memcpy(row.data(), page.pixels.data() + at,
                            std::min<size_t>(bpl, page.pixels.size() - at));
            ok = cupsRasterWritePixels(ras, row.data(), bpl) == bpl;
        }
    }
    // cupsRasterClose leaves the descriptor open, hence the separate close after it.
    if (ras != nullptr)
        cupsRasterClose(ras);
    ::close(fd);
    return ok;
}

RasterReader::RasterReader(const std::string& path) : m_fd(-1), m_ras(nullptr)
{
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd >= 0)
        m_ras = cupsRasterOpen(m_fd, CUPS_RASTER_READ);
}

RasterReader::~RasterReader()
{
    if (m_ras != nullptr)
        cupsRasterClose(m_ras);
    if (m_fd >= 0)
        ::close(m_fd);
}

// Only the header is read; the caller must take the page's rows through Stream() before asking for
// the next one. A file that could not be opened also gives false.
bool RasterReader::NextPage(cups_page_header2_t& header)
{
    return m_ras != nullptr && cupsRasterReadHeader2(m_ras, &header) != 0;
}

} // namespace dvtest
