// The print filter end to end: one two-sided YMCKO card (two raster pages)
// from the raster stream to the printer, against a printer that answers every
// request at once. The filter program itself is run, as CUPS runs it, with
// standard output and descriptor 3 on one socket. The job control's status
// polling waits whole "seconds"; DV_SLEEP_UNIT_MS makes a second last one
// millisecond, so the figure is the filter's own work.
//
// Next to it run the floor (bench_filter_floor: the same raster read, the
// same panel and job allocations filled, the same cache files written, the
// same printer exchange, no pixel converted) and a child that only reads the
// raster stream. At the end the filter's time is printed against both, with
// the filter's peak resident memory above its resident memory at start,
// noted inside the filter process by a preloaded probe.
#include <cups/raster.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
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
    std::string filterCache;  // CUPS_CACHEDIR of the filter's runs
    std::string floorCache;   // CUPS_CACHEDIR of the floor's runs
    std::string floorFiles;   // "name size" of every file the filter left there
    std::string probe;        // what the resident memory probe writes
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
        f.filterCache = f.dir + "/filter";
        f.floorCache = f.dir + "/floor";
        f.floorFiles = f.dir + "/floor.files";
        f.probe = f.dir + "/rss";
        if (ppd.empty() || !WriteRaster(f.raster) || mkdir(f.filterCache.c_str(), 0700) != 0
            || mkdir(f.floorCache.c_str(), 0700) != 0)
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

// Runs program as CUPS runs a filter, on the raster file, with the printer
// stand-in on standard output and descriptor 3; true when it ended with
// status 0 and the printer received card data (their byte count in data).
bool RunAsFilter(const char* program, const std::string& cache, const JobFiles& files,
                 size_t& data, double* cpuMs = nullptr)
{
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
        return false;
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        int err = open("/dev/null", O_WRONLY | O_CLOEXEC);
        dup2(in, 0);
        dup2(sv[1], 1);
        dup2(err, 2);
        dup2(sv[1], 3);
        close(4);  // no side channel
        setenv("CUPS_CACHEDIR", cache.c_str(), 1);
        setenv("PPD", files.ppd.c_str(), 1);
        setenv("PRINTER", "bench", 1);
        setenv("DEVICE_URI", "socket://127.0.0.1:9100", 1);
        setenv("CUPS_SERVER", (files.dir + "/no-scheduler.sock").c_str(), 1);
        setenv("DV_SLEEP_UNIT_MS", "1", 1);
        setenv("DV_FLOOR_FILES", files.floorFiles.c_str(), 1);
        setenv("DV_RSS_PROBE_FILE", files.probe.c_str(), 1);
        if (DV_RSS_PROBE[0] != '\0')
            setenv("LD_PRELOAD", DV_RSS_PROBE, 1);
        execl(program, "rastertoDv", "1", "bench", "card", "1", "", files.raster.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(sv[1]);
    data = 0;
    std::thread printer([&] { data = ServePrinter(sv[0]); });
    int status = 0;
    struct rusage usage;
    std::memset(&usage, 0, sizeof usage);
    wait4(pid, &status, 0, &usage);
    printer.join();
    close(sv[0]);
    // Processor time of the run itself: less shaken than real time on a
    // machine that others load.
    if (cpuMs != nullptr)
        *cpuMs += (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
                  + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && data > 0;
}

// Resident memory at start and at its peak (kB) of the last probed run.
bool LastProbe(const JobFiles& files, long& startKb, long& peakKb)
{
    std::ifstream in(files.probe);
    long s = -1, p = -1;
    bool any = false;
    while (in >> s >> p)
        any = true;
    startKb = s;
    peakKb = p;
    return any && s > 0 && p >= s;
}

// Runs the filter once and lists what it left in its cache folder, for the
// floor to write the same.
bool ListFilterFiles(const JobFiles& files)
{
    size_t data = 0;
    if (!RunAsFilter(DV_FILTER_PROGRAM, files.filterCache, files, data))
        return false;
    std::ofstream out(files.floorFiles);
    for (const auto& e : std::filesystem::directory_iterator(files.filterCache))
        if (e.is_regular_file())
            out << e.path().filename().string() << " " << e.file_size() << "\n";
    return static_cast<bool>(out);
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

struct Memory {
    long startKb = 0;
    long peakKb = 0;
};
Memory g_filterMemory;
// Processor time per run of the filter and of the floor (ms).
double g_filterCpuMs = 0;
double g_floorCpuMs = 0;

void BM_WholeFilterTwoSidedCard(benchmark::State& state)
{
    const JobFiles& files = Files();
    if (files.dir.empty() || !ListFilterFiles(files)) {
        state.SkipWithError("job files not written or the filter failed");
        return;
    }
    size_t cardBytes = 0;
    double cpu = 0;
    for (auto _ : state) {
        std::remove(files.probe.c_str());
        if (!RunAsFilter(DV_FILTER_PROGRAM, files.filterCache, files, cardBytes, &cpu)) {
            state.SkipWithError("the filter failed or sent no card");
            return;
        }
        long start = 0, peak = 0;
        if (LastProbe(files, start, peak) && peak - start > g_filterMemory.peakKb - g_filterMemory.startKb) {
            g_filterMemory.startKb = start;
            g_filterMemory.peakKb = peak;
        }
    }
    g_filterCpuMs = cpu / static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = g_filterCpuMs;
    state.counters["card_bytes"] = static_cast<double>(cardBytes);
    state.counters["rss_start_kB"] = static_cast<double>(g_filterMemory.startKb);
    state.counters["rss_peak_kB"] = static_cast<double>(g_filterMemory.peakKb);
}
BENCHMARK(BM_WholeFilterTwoSidedCard)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FloorTwoSidedCard(benchmark::State& state)
{
    const JobFiles& files = Files();
    if (files.dir.empty() || (!std::filesystem::exists(files.floorFiles) && !ListFilterFiles(files))) {
        state.SkipWithError("job files not written or the filter failed");
        return;
    }
    size_t cardBytes = 0;
    double cpu = 0;
    for (auto _ : state) {
        if (!RunAsFilter(DV_FLOOR_PROGRAM, files.floorCache, files, cardBytes, &cpu)) {
            state.SkipWithError("the floor run failed or sent no card");
            return;
        }
    }
    g_floorCpuMs = cpu / static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = g_floorCpuMs;
    state.counters["card_bytes"] = static_cast<double>(cardBytes);
}
BENCHMARK(BM_FloorTwoSidedCard)->Unit(benchmark::kMillisecond)->UseRealTime();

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

    void PrintFigures() const
    {
        const double filter = Time("BM_WholeFilterTwoSidedCard");
        const double floor = Time("BM_FloorTwoSidedCard");
        const double read = Time("BM_ReadRasterOnly");
        if (filter > 0 && floor > 0)
            std::printf("\nwhole filter / floor: %.2f (%.2f ms / %.2f ms per card)\n", filter / floor, filter,
                        floor);
        if (g_filterCpuMs > 0 && g_floorCpuMs > 0)
            std::printf("whole filter / floor in processor time: %.2f (%.2f ms / %.2f ms per card)\n",
                        g_filterCpuMs / g_floorCpuMs, g_filterCpuMs, g_floorCpuMs);
        if (filter > 0 && read > 0)
            std::printf("whole filter / raster read only: %.1f (%.2f ms / %.2f ms per card)\n", filter / read,
                        filter, read);
        if (g_filterMemory.peakKb > 0) {
            const double rasterKb = 2.0 * kWidth * kHeight * 3 / 1024.0;
            const double above = static_cast<double>(g_filterMemory.peakKb - g_filterMemory.startKb);
            std::printf("filter peak resident above start: %.1f MB = %.2f x the card's raster bytes "
                        "(%.1f MB; start %.1f MB, peak %.1f MB)\n",
                        above / 1024.0, above / rasterKb, rasterKb / 1024.0, g_filterMemory.startKb / 1024.0,
                        g_filterMemory.peakKb / 1024.0);
        }
    }

private:
    double Time(const char* prefix) const
    {
        for (const auto& r : m_perRun)
            if (r.first.find(prefix) == 0)
                return r.second;
        return 0;
    }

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
    reporter.PrintFigures();
    benchmark::Shutdown();
    if (!Files().dir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(Files().dir, ignored);
    }
    return 0;
}
