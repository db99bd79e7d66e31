// One colour side (with K extraction) and one black side of a card, from the
// raster stream to the finished BMP images, next to a baseline that only
// reads the same raster pixels. Prints conversion time / read time.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DvBitmaputil.h"
#include "DvUtil.h"
#include "RasterWriter.h"

namespace {

// CardPage draws at this size and ConvertSide asks for it as the target, so page and target agree
// as long as both use these constants.
const int kWidth = 1006;
const int kHeight = 640;

std::unique_ptr<dvtest::ScratchCacheDir> g_cache;
std::string g_page;

// A photo-like gradient with blocks of pure black text.
dvtest::RasterPage CardPage()
{
    dvtest::RasterPage page = dvtest::SolidPage(kWidth, kHeight, 255, 255, 255);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // The first two channels are ramps that stop at 254 (1005 * 255 / 1006 and 639 * 255 /
            // 640); the third wraps to 0 each time x + y reaches a multiple of 256.
            unsigned char* p = page.At(x, y);
            p[0] = static_cast<unsigned char>(x * 255 / kWidth);
            p[1] = static_cast<unsigned char>(y * 255 / kHeight);
            p[2] = static_cast<unsigned char>((x + y) & 0xFF);
        }
    // Eight bars, 28 rows apart: the last starts at row 576 and is given 590 as its end, still
    // inside the 640 rows.
    for (int line = 0; line < 8; ++line)
        page.FillRect(60, 380 + line * 28, 700, 380 + line * 28 + 14, 0, 0, 0);
    return page;
}

void Setup()
{
    DvUtil::InstallDebugLog();
    g_cache.reset(new dvtest::ScratchCacheDir("dvbench."));
    if (g_cache->Path().empty()) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    g_page = g_cache->File("card.ras");
    if (!dvtest::WriteRasterFile(g_page, {CardPage()})) {
        std::fprintf(stderr, "cannot write %s\n", g_page.c_str());
        std::exit(1);
    }
}

void Cleanup()
{
    g_cache.reset();
}

// Walks the struct as two parallel runs of 16, pointers from FrontBmp and sizes from
// FrontBmpBufSize, so it depends on those members staying adjacent and in the same order. A
// positive size marks a slot to delete; clearing both leaves the buffer zeroed for the next
// iteration.
void FreeBuffer(__PrinterBuffer& b)
{
    unsigned char** slots = &b.FrontBmp;
    int32_t* sizes = &b.FrontBmpBufSize;
    for (int i = 0; i < 16; ++i) {
        if (sizes[i] > 0)
            delete[] slots[i];
        slots[i] = nullptr;
        sizes[i] = 0;
    }
}

// Opening the file and reading the header are inside the timed loop, as in ConvertSide, so both
// sides of the ratio carry that cost.
void BM_ReadPixelsOnly(benchmark::State& state)
{
    std::vector<unsigned char> row;
    for (auto _ : state) {
        dvtest::RasterReader reader(g_page);
        cups_page_header2_t h;
        if (!reader.NextPage(h)) {
            state.SkipWithError("no page");
            return;
        }
        row.resize(h.cupsBytesPerLine);
        unsigned sum = 0;
        for (unsigned y = 0; y < h.cupsHeight; ++y) {
            cupsRasterReadPixels(reader.Stream(), row.data(), h.cupsBytesPerLine);
            // One byte of each row goes into the sum, which DoNotOptimize then keeps alive.
            sum += row[y % h.cupsBytesPerLine];
        }
        benchmark::DoNotOptimize(sum);
    }
}

void ConvertSide(benchmark::State& state, bool colour)
{
    DvBitmaputil util;
    __CardSetup setup;
    std::memset(&setup, 0, sizeof setup);
    __RasterSettings__ settings;
    std::memset(&settings, 0, sizeof settings);
    settings.TargetWidth = kWidth;
    settings.TargetHeight = kHeight;
    settings.ImageSettings.MonochromeConversion = 1;
    if (colour) {
        settings.RibbonInfo.FrontRibbon = 1;
        settings.RibbonInfo.IsFrontColorRibbon = 1;
        settings.RibbonInfo.FrontKExtraction = 1;
        settings.KExtractionType = 9;
    } else {
        settings.RibbonInfo.FrontRibbon = 8;
    }
    __PrinterBuffer buffer;
    std::memset(&buffer, 0, sizeof buffer);

    for (auto _ : state) {
        dvtest::RasterReader reader(g_page);
        cups_page_header2_t h;
        if (!reader.NextPage(h)) {
            // SkipWithError does not leave the loop by itself, hence the return.
            state.SkipWithError("no page");
            return;
        }
        RasterSettingsFromHeader(settings, h);
        if (!util.RasterToBitmap(SKD_PAGE_FRONT, &buffer, reader.Stream(), settings, setup)) {
            state.SkipWithError("conversion failed");
            return;
        }
        benchmark::DoNotOptimize(buffer.FrontBmp);
        // Runs inside the timed loop, so releasing the images counts towards the conversion time.
        FreeBuffer(buffer);
    }
}

void BM_ColourSide(benchmark::State& state) { ConvertSide(state, true); }
void BM_BlackSide(benchmark::State& state) { ConvertSide(state, false); }

// main finds the results by these exact names, and an Arg would add a suffix such as "/4" and lose
// the match. The three units must also agree, since the recorded times are in each run's own unit.
BENCHMARK(BM_ReadPixelsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColourSide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlackSide)->Unit(benchmark::kMillisecond);

// Keeps the time per iteration of every run for the ratio lines.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Prints the usual table, then records plain runs only, leaving out aggregates such as the
    // mean. With repetitions under one name the last one stays.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.iterations > 0 && r.run_type == Run::RT_Iteration)
                perIteration[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    std::map<std::string, double> perIteration;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Comes after the argument check, so a mistyped option ends the program before the scratch
    // directory is made.
    Setup();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.perIteration;
    auto base = t.find("BM_ReadPixelsOnly");
    // A benchmark filter can leave the baseline out, and then no ratio is printed. With 4 ms for
    // the baseline and 30 ms for a side, the line shows 7.5.
    if (base != t.end() && base->second > 0) {
        for (const char* name : {"BM_ColourSide", "BM_BlackSide"}) {
            auto it = t.find(name);
            if (it != t.end())
                std::printf("%s / BM_ReadPixelsOnly = %.1f\n", name, it->second / base->second);
        }
    }
    Cleanup();
    benchmark::Shutdown();
    return 0;
}
