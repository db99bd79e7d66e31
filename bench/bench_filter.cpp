// The print filter end to end: one two-sided YMCKO card (two raster pages)
// from the raster stream to the printer, against a printer that answers every
// request at once. Each run is a forked child that calls the filter's entry
// with standard output and descriptor 3 on one socket, as CUPS connects them.
// The job control's status polling waits whole "seconds"; the child makes a
// second last one millisecond, so the figure is the filter's own work.
//
// The baseline forks a child that only reads the same raster stream. The
// ratio of the two is printed at the end.

#include <cups/raster.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DvErrorHandler.h"

int RasterToDvMain(int argc, char* argv[]);

namespace {

const unsigned kWidth = 1006;
const unsigned kHeight = 640;

// ---------------------------------------------------------------------------
// Job files: a two-sided YMCKO card and its queue settings
// ---------------------------------------------------------------------------

struct JobFiles {
    std::string dir;
    std::string ppd;
    std::string raster;
};

void SetDefault(std::string& ppd, const std::string& key, const std::string& choice)
{
    const std::string line = "*Default" + key + ": ";
    size_t at = ppd.find(line);
    if (at == std::string::npos)
        return;
    ppd.replace(at, ppd.find('\n', at) - at, line + choice);
}

bool WriteRaster(const std::string& path)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    cups_raster_t* ras = cupsRasterOpen(fd, CUPS_RASTER_WRITE);
    bool ok = ras != nullptr;
    std::vector<unsigned char> row(kWidth * 3);
    for (int side = 0; ok && side < 2; ++side) {
        cups_page_header2_t h;
        std::memset(&h, 0, sizeof(h));
        h.HWResolution[0] = h.HWResolution[1] = 300;
        h.NumCopies = 1;
        h.cupsWidth = kWidth;
        h.cupsHeight = kHeight;
        h.cupsBitsPerColor = 8;
        h.cupsBitsPerPixel = 24;
        h.cupsBytesPerLine = kWidth * 3;
        h.cupsColorOrder = CUPS_ORDER_CHUNKED;
        h.cupsColorSpace = CUPS_CSPACE_RGB;
        h.cupsNumColors = 3;
        ok = cupsRasterWriteHeader2(ras, &h) != 0;
        for (unsigned y = 0; ok && y < kHeight; ++y) {
            for (unsigned x = 0; x < kWidth; ++x) {
                unsigned char* p = &row[3 * x];
                // Gradients with hard edges and some black, so every panel
                // of the side has work to do.
                const bool text = (y / 40) % 4 == 1 && x > 500 && x < 950;
                p[0] = text ? 0 : static_cast<unsigned char>(side ? 255 - x % 256 : x % 256);
                p[1] = text ? 0 : static_cast<unsigned char>((x + y) % 256);
                p[2] = text ? 0 : static_cast<unsigned char>(side ? y % 256 : 255 - y % 256);
            }
            ok = cupsRasterWritePixels(ras, row.data(), static_cast<unsigned>(row.size())) == row.size();
        }
    }
    if (ras != nullptr)
        cupsRasterClose(ras);
    close(fd);
    return ok;
}

const JobFiles& Files()
{
    static JobFiles files = [] {
        JobFiles f;
        char tmpl[] = "/tmp/dvbench.XXXXXX";
        if (mkdtemp(tmpl) == nullptr)
            return f;
        f.dir = tmpl;
        std::ifstream in(DV_SOURCE_DIR "/tests/fixtures/filter/card.ppd");
        std::stringstream ss;
        ss << in.rdbuf();
        std::string ppd = ss.str();
        SetDefault(ppd, "DualSidePrinting", "1true");
        SetDefault(ppd, "RibbonCombination", "1FrontYmckoBackYmcko");
        f.ppd = f.dir + "/card.ppd";
        std::ofstream(f.ppd) << ppd;
        f.raster = f.dir + "/card.ras";
        if (ppd.empty() || !WriteRaster(f.raster))
            f.dir.clear();
        return f;
    }();
    return files;
}

// ---------------------------------------------------------------------------
// A printer that answers at once
// ---------------------------------------------------------------------------
// Command: 16 bytes, "SKC1", command, sub-code, two option bytes, u32
// parameter, u32 payload length (little-endian), then the payload.
// Answer: 32 bytes (action id at 24, payload length at 28), then the payload.
// Action data (0xA1) and cancel (0xA3) get no answer.

const char* const kMedia =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<get_media_status>\n    <ribbon>\n"
    "        <description>YMCKO</description>\n        <panels_remaining>480</panels_remaining>\n"
    "    </ribbon>\n</get_media_status>\n";
const char* const kConfig =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<configuration>\n    <media_info>\n        <ribbon>\n"
    "            <description>YMCKO</description>\n            <panels_remaining>480</panels_remaining>\n"
    "        </ribbon>\n    </media_info>\n</configuration>\n";
const char* const kCounts =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<get_count>\n"
    "    <total_cards_until_next_cleaning>880</total_cards_until_next_cleaning>\n</get_count>\n";
const char* const kGeneral =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<get_general_status>\n"
    "    <printer_state>ready</printer_state>\n    <error>0</error>\n</get_general_status>\n";
const char* const kJobDone =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<get_job_status>\n    <action_id>7</action_id>\n"
    "    <status_printing>\n        <print_state>done_ok</print_state>\n    </status_printing>\n"
    "</get_job_status>\n";

// Moves exactly len bytes with io (read or write), going on after a signal;
// false on an error or an early end.
template <typename Io, typename Byte>
bool Whole(Io io, int fd, Byte* buf, size_t len)
{
    size_t done = 0;
    while (done < len) {
        ssize_t n = io(fd, buf + done, len - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, unsigned char* buf, size_t len)
{
    return Whole(::read, fd, buf, len);
}

bool WriteAll(int fd, const unsigned char* buf, size_t len)
{
    return Whole(::write, fd, buf, len);
}

uint32_t Le32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void PutLe32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Serves one connection until the filter closes it; the bytes of card data.
size_t ServePrinter(int fd)
{
    size_t data = 0;
    std::vector<unsigned char> payload;
    unsigned char header[16];
    while (ReadAll(fd, header, sizeof(header))) {
        const uint32_t length = Le32(header + 12);
        if (std::memcmp(header, "SKC1", 4) != 0 || length > (64u << 20))
            break;
        payload.resize(length);
        if (length > 0 && !ReadAll(fd, payload.data(), length))
            break;
        const int command = header[4];
        const int sub = header[5];
        if (command == 0xA1) {
            data += length;
            continue;
        }
        if (command == 0xA3)
            continue;
        const char* text = "";
        if (command == 0xA8 && sub == 6)
            text = kMedia;
        else if (command == 0xA6)
            text = kConfig;
        else if (command == 0xA8 && sub == 8)
            text = kCounts;
        else if (command == 0xA8 && sub == 10)
            text = kGeneral;
        else if (command == 0xA8 && sub == 2)
            text = kJobDone;
        std::vector<unsigned char> answer(32 + std::strlen(text), 0);
        PutLe32(&answer[24], 7);
        PutLe32(&answer[28], static_cast<uint32_t>(std::strlen(text)));
        std::memcpy(answer.data() + 32, text, std::strlen(text));
        if (!WriteAll(fd, answer.data(), answer.size()))
            break;
    }
    return data;
}

// ---------------------------------------------------------------------------
// Runs
// ---------------------------------------------------------------------------

// The filter as CUPS runs it, in a child; its exit status.
int RunFilterChild(int printerEnd, const JobFiles& files)
{
    int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int err = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(in, 0);
    dup2(printerEnd, 1);
    dup2(err, 2);
    dup2(printerEnd, 3);
    close(4);  // no side channel
    setenv("CUPS_CACHEDIR", files.dir.c_str(), 1);
    setenv("PPD", files.ppd.c_str(), 1);
    setenv("PRINTER", "bench", 1);
    setenv("DEVICE_URI", "socket://127.0.0.1:9100", 1);
    setenv("CUPS_SERVER", (files.dir + "/no-scheduler.sock").c_str(), 1);
    DvSetSleepUnit(1);
    std::string raster = files.raster;
    char* argv[] = {const_cast<char*>("rastertoDv"), const_cast<char*>("1"), const_cast<char*>("bench"),
                    const_cast<char*>("card"), const_cast<char*>("1"), const_cast<char*>(""), &raster[0],
                    nullptr};
    return RasterToDvMain(7, argv);
}

// Reads every page of the stream and nothing else.
int ReadRasterChild(const JobFiles& files)
{
    int fd = open(files.raster.c_str(), O_RDONLY | O_CLOEXEC);
    cups_raster_t* ras = fd >= 0 ? cupsRasterOpen(fd, CUPS_RASTER_READ) : nullptr;
    if (ras == nullptr)
        return 1;
    cups_page_header2_t h;
    int pages = 0;
    std::vector<unsigned char> row;
    while (cupsRasterReadHeader2(ras, &h)) {
        row.resize(h.cupsBytesPerLine);
        for (unsigned y = 0; y < h.cupsHeight; ++y) {
            if (cupsRasterReadPixels(ras, row.data(), h.cupsBytesPerLine) != h.cupsBytesPerLine)
                return 1;
        }
        ++pages;
    }
    cupsRasterClose(ras);
    close(fd);
    return pages == 2 ? 0 : 1;
}

void BM_WholeFilterTwoSidedCard(benchmark::State& state)
{
    const JobFiles& files = Files();
    if (files.dir.empty()) {
        state.SkipWithError("job files not written");
        return;
    }
    size_t cardBytes = 0;
    for (auto _ : state) {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
            state.SkipWithError("socketpair failed");
            return;
        }
        pid_t pid = fork();
        if (pid == 0) {
            close(sv[0]);
            std::exit(RunFilterChild(sv[1], files));
        }
        close(sv[1]);
        size_t data = 0;
        std::thread printer([&] { data = ServePrinter(sv[0]); });
        int status = 0;
        waitpid(pid, &status, 0);
        printer.join();
        close(sv[0]);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || data == 0) {
            state.SkipWithError("the filter failed or sent no card");
            return;
        }
        cardBytes = data;
    }
    state.counters["card_bytes"] = static_cast<double>(cardBytes);
}
BENCHMARK(BM_WholeFilterTwoSidedCard)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadRasterOnly(benchmark::State& state)
{
    const JobFiles& files = Files();
    if (files.dir.empty()) {
        state.SkipWithError("job files not written");
        return;
    }
    for (auto _ : state) {
        pid_t pid = fork();
        if (pid == 0)
            std::exit(ReadRasterChild(files));
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("raster stream not read");
            return;
        }
    }
}
BENCHMARK(BM_ReadRasterOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps the time per run of each benchmark for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (!run.error_occurred && run.iterations > 0 && run.run_type == Run::RT_Iteration)
                m_perRun[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatio() const
    {
        double filter = 0, read = 0;
        for (const auto& r : m_perRun) {
            if (r.first.find("BM_WholeFilterTwoSidedCard") == 0)
                filter = r.second;
            else if (r.first.find("BM_ReadRasterOnly") == 0)
                read = r.second;
        }
        if (filter > 0 && read > 0)
            std::printf("\nwhole filter / raster read only: %.1f (%.2f ms / %.2f ms per card)\n",
                        filter / read, filter, read);
    }

private:
    std::map<std::string, double> m_perRun;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio();
    benchmark::Shutdown();
    if (!Files().dir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(Files().dir, ignored);
    }
    return 0;
}
