// Raster page intake: one CUPS raster stream made of the input, read as the
// filter reads it (page header, then the page into panel bitmaps). The
// trailing bytes pick the page kind, the panel plan and the target size.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <cups/raster.h>
#include <fuzzer/FuzzedDataProvider.h>

#include "DvBitmaputil.h"

namespace {

const size_t kMaxInput = 1 << 20;

void FreeBuffers(__PrinterBuffer& b)
{
    unsigned char* all[] = {b.FrontBmp, b.BackBmp, b.FrontK, b.BackK, b.FrontOV, b.BackOV, b.FrontP, b.BackP,
                            b.FrontSr, b.BackSr, b.FrontOV2, b.BackOV2, b.FrontL1, b.FrontL2, b.BackL1, b.BackL2};
    for (unsigned char* p : all)
        delete[] p;
}

// libcups sizes its line buffer from the header's bytes per line before any
// code of ours sees the page; a header asking for gigabytes only measures the
// allocator. Such streams are skipped.
bool HugeLines(const std::vector<uint8_t>& stream)
{
    const size_t at = 4 + offsetof(cups_page_header2_t, cupsBytesPerLine);
    if (stream.size() < at + 4)
        return false;
    // The sync word reads "RaS2" (or "RaS3", "RaSt") when the fields are
    // big-endian, backwards when they are little-endian.
    const bool bigEndian = stream[0] == 'R';
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const uint8_t b = stream[at + static_cast<size_t>(bigEndian ? i : 3 - i)];
        v = (v << 8) | b;
    }
    return v > (1u << 22);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return -1;
    FuzzedDataProvider in(data, size);
    const int kind = in.ConsumeIntegralInRange<int>(SKD_PAGE_FRONT, SKD_PAGE_BACK_PEARL);
    auto setup = std::make_unique<__CardSetup>();
    setup->Rotation = in.ConsumeIntegralInRange<int>(0, 3);
    // The panel size is the queue's choice, not outside input: small panels
    // take the same crop, pad and conversion paths as the card sizes, at a
    // fraction of the cost.
    setup->ImageSize = in.ConsumeIntegralInRange<int>(0, 2);
    setup->FrontKType = in.PickValueInArray({0, 9, 10});
    setup->BackKType = in.PickValueInArray({0, 9, 10});
    __RibbonDetail& plan = setup->RibbonInfo;
    plan.FrontRibbon = in.ConsumeIntegralInRange<int>(0, 8);
    plan.BackRibbon = in.ConsumeIntegralInRange<int>(0, 8);
    plan.IsFrontColorRibbon = in.ConsumeBool();
    plan.IsBackColorRibbon = in.ConsumeBool();
    plan.FrontKExtraction = in.ConsumeBool();
    plan.BackKExtraction = in.ConsumeBool();
    plan.HalfPanelRibbon = in.ConsumeBool();
    plan.IsFrontOv = in.ConsumeBool();
    plan.IsBackOv = in.ConsumeBool();
    plan.IsFrontSr = in.ConsumeBool();
    plan.IsBackSr = in.ConsumeBool();
    plan.IsFrontP = in.ConsumeBool();
    plan.IsBackP = in.ConsumeBool();
    const int mono = in.ConsumeIntegralInRange<int>(0, 2);
    std::vector<uint8_t> stream = in.ConsumeRemainingBytes<uint8_t>();
    if (HugeLines(stream))
        return -1;

    int fd = memfd_create("raster", MFD_CLOEXEC);
    if (fd < 0)
        abort();
    if (!stream.empty() && write(fd, stream.data(), stream.size()) != static_cast<ssize_t>(stream.size()))
        abort();
    lseek(fd, 0, SEEK_SET);

    cups_raster_t* ras = cupsRasterOpen(fd, CUPS_RASTER_READ);
    cups_page_header2_t header;
    if (ras != nullptr && cupsRasterReadHeader2(ras, &header)) {
        static const int widths[] = {16, 33, 7};
        static const int heights[] = {8, 5, 13};
        auto settings = std::make_unique<__RasterSettings__>();
        settings->RibbonInfo = plan;
        settings->BackSide = (kind & 1) != 0;
        settings->KExtractionType = settings->BackSide ? setup->BackKType : setup->FrontKType;
        settings->TargetWidth = widths[setup->ImageSize];
        settings->TargetHeight = heights[setup->ImageSize];
        settings->ImageSettings.MonochromeConversion = mono;
        RasterSettingsFromHeader(*settings, header);

        __PrinterBuffer buffer{};
        DvBitmaputil util;
        util.RasterToBitmap(static_cast<SKD_PAGE_TYPE>(kind), &buffer, ras, *settings, *setup);
        FreeBuffers(buffer);
    }
    if (ras != nullptr)
        cupsRasterClose(ras);
    close(fd);
    return 0;
}
