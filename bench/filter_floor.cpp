// The floor of one card's work: what the filter must do for a card whatever
// its conversion costs. Run as the filter is run (raster file argument,
// printer on standard output and descriptor 3, CUPS_CACHEDIR), it
// - reads every raster page into a page buffer of the 24-bit panel stride,
// - allocates and fills the card's panel bitmaps and the card job stream,
// - writes the cache files the filter leaves for this card (named with their
//   sizes in the file that DV_FLOOR_FILES names: "name size" lines), each in
//   one write, the debug log among them,
// - asks the printer what the filter asks and sends the card job through the
//   job control, with its status waits,
// and converts no pixel.
#include <cups/raster.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "BackChannelCommunication.h"
#include "DvErrorHandler.h"
#include "DvPrintJob.h"
#include "SKCProtocol.h"

namespace {

int Stride24(int width) { return (3 * width + 3) & ~3; }
int Stride1(int width) { return 4 * ((width + 31) / 32); }

bool WriteFile(const std::string& path, const unsigned char* data, size_t size)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    while (size > 0 && ok) {
        ssize_t n = write(fd, data, size);
        ok = n > 0;
        if (ok) {
            data += n;
            size -= static_cast<size_t>(n);
        }
    }
    close(fd);
    return ok;
}

void QueryMedia(SKCProtocol& link, int& cleaning, int& ribbon)
{
    MediaStatus media;
    Serak::_SKConfiguration config;
    std::memset(&media, 0, sizeof media);
    std::memset(&config, 0, sizeof config);
    link.PxGetMediaStatus(media);
    link.PxGetConfig(config);
    link.PxGetCleaningCardCount(cleaning);
    ribbon = media.ribbon.panels_remaining;
}

} // namespace

int main(int argc, char* argv[])
{
    const char* cache = std::getenv("CUPS_CACHEDIR");
    const char* list = std::getenv("DV_FLOOR_FILES");
    if (argc != 7 || cache == nullptr || list == nullptr)
        return 2;
    DvSetSleepUnitFromEnvironment();
    InstallBackChannelTransport();

    std::vector<std::pair<std::string, size_t>> files;
    {
        std::ifstream in(list);
        std::string name;
        size_t size = 0;
        while (in >> name >> size)
            files.emplace_back(name, size);
    }

    // Pages, each into a buffer of the panel stride, as the intake reads them.
    int fd = open(argv[6], O_RDONLY | O_CLOEXEC);
    cups_raster_t* ras = fd >= 0 ? cupsRasterOpen(fd, CUPS_RASTER_READ) : nullptr;
    if (ras == nullptr)
        return 3;
    std::vector<std::pair<unsigned char*, size_t>> panels;
    size_t jobSize = 16 + 16;
    cups_page_header2_t h;
    while (cupsRasterReadHeader2(ras, &h)) {
        const int w = static_cast<int>(h.cupsWidth);
        const int ht = static_cast<int>(h.cupsHeight);
        const size_t stride = static_cast<size_t>(Stride24(w));
        unsigned char* page = new unsigned char[stride * ht];
        for (int y = 0; y < ht; ++y)
            if (cupsRasterReadPixels(ras, page + y * stride, h.cupsBytesPerLine) == 0)
                return 4;
        // The side's colour bitmap (a copy of the page) and its K bitmap.
        const size_t colour = 54 + stride * ht;
        unsigned char* bmp = new unsigned char[colour];
        std::memset(bmp, 0, 54);
        std::memcpy(bmp + 54, page, stride * ht);
        const size_t kSize = 62 + static_cast<size_t>(Stride1(w)) * ht;
        unsigned char* k = new unsigned char[kSize];
        std::memset(k, 0xFF, kSize);
        panels.emplace_back(bmp, colour);
        panels.emplace_back(k, kSize);
        jobSize += 16 + colour + 16 + kSize;
        delete[] page;
    }
    cupsRasterClose(ras);
    close(fd);

    // The card job stream, one copy of each panel, as long as the filter's
    // own (its saved copy names the length).
    for (const auto& f : files)
        if (f.first == "printdata.prn" && f.second >= jobSize)
            jobSize = f.second;
    unsigned char* job = new unsigned char[jobSize];
    std::memset(job, 0, 16);
    size_t at = 16;
    for (const auto& p : panels) {
        std::memset(job + at, 0, 16);
        std::memcpy(job + at + 16, p.first, p.second);
        at += 16 + p.second;
    }
    std::memset(job + at, 0, jobSize - at);

    // The cache files, each from the largest buffer at hand.
    std::vector<unsigned char> zeros;
    for (const auto& f : files) {
        const unsigned char* data = job;
        if (f.second > jobSize) {
            zeros.assign(f.second, 0);
            data = zeros.data();
        }
        WriteFile(std::string(cache) + "/" + f.first, data, f.second);
    }

    SKCProtocol link("filter");
    int cleaning = 0, ribbon = 0;
    QueryMedia(link, cleaning, ribbon);
    {
        DvPrintJob print(&link);
        print.SetRibbonCount(ribbon);
        print.SetCleanLogCount(cleaning);
        print.PrintJob(job, static_cast<int>(jobSize));
    }
    QueryMedia(link, cleaning, ribbon);

    delete[] job;
    for (const auto& p : panels)
        delete[] p.first;
    return 0;
}
