// Each image adjustment and each mono conversion on a 1006 x 640 card.

#include "ImageManip.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

const int kWidth = 1006;
const int kHeight = 640;
// Rows are padded to a multiple of 4 bytes: 3 * 1006 = 3018 becomes 3020.
const int kStride = (3 * kWidth + 3) & ~3;
// One bit per pixel, padded to whole 32-bit words: 1037 / 8 = 129, cut to 128 bytes, which hold
// 1024 bits.
const int kMonoStride = ((kWidth + 31) / 8) & ~3;

Serak::_tagIPParams Params()
{
    Serak::_tagIPParams p = {};
    p.brightness = 20;
    p.contrast = 15;
    p.saturation = 5;
    p.gamma = 4;
    p.red = 3;
    p.green = -4;
    p.blue = 5;
    p.threshold = 127;
    return p;
}

// A card with gradients and hard edges, so no path is trivially uniform.
std::vector<unsigned char> Card()
{
    std::vector<unsigned char> img(static_cast<size_t>(kStride) * kHeight, 0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            unsigned char* p = &img[static_cast<size_t>(y) * kStride + 3 * x];
            // A checkerboard of 64-pixel squares switches the formulas for bytes 0 and 2. On row
            // 0, going from x = 63 to x = 64 takes byte 0 from 63 to 255 and byte 2 from 200 to 0.
            const bool band = (x / 64 + y / 64) % 2 == 0;
            p[0] = static_cast<unsigned char>(band ? x % 256 : 255 - y % 256);
            p[1] = static_cast<unsigned char>((x + y) % 256);
            p[2] = static_cast<unsigned char>(band ? 200 : (x * y) % 256);
        }
    return img;
}

using Adjust = int (Serak::ImageManip::*)(unsigned char*);

// Times one adjustment, chosen by member pointer, so that all of them share the same image,
// parameters and loop.
void RunAdjust(benchmark::State& state, Adjust adjust, bool mono)
{
    const std::vector<unsigned char> card = Card();
    std::vector<unsigned char> img(card.size());
    Serak::_tagIPParams p = Params();
    Serak::ImageManip im(kWidth, kHeight, kStride, p, mono);
    // Done once before the loop, so its cost stays out of the adjustment's time; BM_Init measures
    // it.
    im.Init();
    for (auto _ : state) {
        // The adjustment gets a writable buffer, so each pass starts from a fresh copy of the
        // card, made with the clock stopped. Without it, later passes would work on already
        // adjusted pixels.
        state.PauseTiming();
        std::memcpy(img.data(), card.data(), card.size());
        state.ResumeTiming();
        benchmark::DoNotOptimize((im.*adjust)(img.data()));
        // Makes the compiler treat the pixels as read, so the writes to the image cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
    // Counts pixels, 643,840 per pass, so the report also shows pixels per second.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_Brightness(benchmark::State& s) { RunAdjust(s, &Serak::ImageManip::AdjustBrightness, false); }
void BM_Contrast(benchmark::State& s) { RunAdjust(s, &Serak::ImageManip::AdjustContrast, false); }
// Differs from BM_Contrast only in the mono flag given to the constructor.
void BM_MonoContrast(benchmark::State& s) { RunAdjust(s, &Serak::ImageManip::AdjustContrast, true); }
void BM_Gamma(benchmark::State& s) { RunAdjust(s, &Serak::ImageManip::AdjustGamma, false); }
void BM_RGB(benchmark::State& s) { RunAdjust(s, &Serak::ImageManip::AdjustRGB, false); }
void BM_Saturation(benchmark::State& s) { RunAdjust(s, &Serak::ImageManip::AdjustSaturation, false); }
void BM_Threshold(benchmark::State& s) { RunAdjust(s, &Serak::ImageManip::AdjustThreshold, false); }

void BM_Init(benchmark::State& state)
{
    Serak::_tagIPParams p = Params();
    for (auto _ : state) {
        // A new object in each pass puts construction, Init and destruction inside the measured
        // time.
        Serak::ImageManip im(kWidth, kHeight, kStride, p, true);
        im.Init();
        benchmark::ClobberMemory();
    }
}

// Method 0 error diffusion, 1 halftone 6x6, 2 halftone 8x8, 3 line art.
void BM_Mono(benchmark::State& state)
{
    const unsigned short method = static_cast<unsigned short>(state.range(0));
    const std::vector<unsigned char> card = Card();
    std::vector<unsigned char> img(card.size());
    std::vector<unsigned char> mono(static_cast<size_t>(kMonoStride) * kHeight);
    Serak::_tagIPParams p = Params();
    Serak::ImageManip im(kWidth, kHeight, kStride, p, true);
    im.Init();
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(img.data(), card.data(), card.size());
        // Clears the output outside the timed part, so no pass sees bits left by the one before.
        std::memset(mono.data(), 0, mono.size());
        state.ResumeTiming();
        benchmark::DoNotOptimize(im.AdjustMono(img.data(), mono.data(), method, false));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

} // namespace

BENCHMARK(BM_Brightness)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Contrast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonoContrast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gamma)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RGB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Saturation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Threshold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Init)->Unit(benchmark::kMicrosecond);
// Registers four runs, with arguments 0 to 3, which BM_Mono reads through state.range(0) as the
// method.
BENCHMARK(BM_Mono)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
