// The built rastertoDv run as CUPS runs it, without a scheduler: standard
// output goes to the printer stand-in and its answers come back on descriptor
// 3 through a relay that acts as the backend; the PPD comes from the
// environment, the raster stream from a file or standard input.
// What the printer received is taken apart into card jobs (start, data, end
// actions) and their records.

#include "Files.h"
#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DialogPeer.h"
#include "FilterChild.h"
#include "PeerProcess.h"
#include "PrinterPeer.h"
#include "RasterWriter.h"
#include "StripeSegment.h"
#include "SwitchUser.h"

namespace {

const char* const kFilter = DV_BINARY_DIR "/filter/rastertoDv";
const char* const kBasePpd = DV_FIXTURES "/filter/card.ppd";
const char* const kReadyPrinter = DV_FIXTURES "/filter/ready_printer.json";

// Printer commands as they appear on the wire.
const int kStartAction = 0xA0;
const int kActionData = 0xA1;
const int kEndAction = 0xA2;
const int kCancelJob = 0xA3;
const int kClearError = 0xB9;
const int kGetStatus = 0xA8;
const int kJobStatusSub = 2;

using dvtest::ReadFile;

void Replace(std::string& text, const std::string& from, const std::string& to)
{
    size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

uint32_t Le32(const std::string& s, size_t at)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(s[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}

uint16_t Le16(const std::string& s, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) |
                                 static_cast<unsigned char>(s[at + 1]) << 8);
}

// ---------------------------------------------------------------------------
// Card jobs as the printer received them
// ---------------------------------------------------------------------------

struct Bitmap {
    int number = 0;
    std::string bytes;

    int Width() const { return static_cast<int>(Le32(bytes, 18)); }
    int Height() const { return static_cast<int>(Le32(bytes, 22)); }
    int Depth() const { return Le16(bytes, 28); }
    // The colour (R, G, B) of the middle pixel of a 24-bit bitmap.
    std::vector<int> MiddleRgb() const
    {
        const int w = Width(), h = Height();
        const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~static_cast<size_t>(3);
        const size_t at = Le32(bytes, 10) + stride * static_cast<size_t>(h / 2) + 3 * static_cast<size_t>(w / 2);
        return {static_cast<unsigned char>(bytes[at + 2]), static_cast<unsigned char>(bytes[at + 1]),
                static_cast<unsigned char>(bytes[at])};
    }
};

struct CardJob {
    std::string stream;
    bool wellFormed = false;
    std::string xml;
    std::vector<Bitmap> bitmaps;

    // 'R', 'G', 'B' by the strongest channel of the first panel; '?' otherwise.
    char Colour() const
    {
        if (bitmaps.empty() || bitmaps[0].Depth() != 24)
            return '?';
        std::vector<int> rgb = bitmaps[0].MiddleRgb();
        const char names[] = {'R', 'G', 'B'};
        for (int i = 0; i < 3; ++i) {
            if (rgb[i] > 150 && rgb[(i + 1) % 3] < 100 && rgb[(i + 2) % 3] < 100)
                return names[i];
        }
        return '?';
    }
};

// Splits the stream into its "HVO1" records.
void ParseStream(CardJob& job)
{
    const std::string& s = job.stream;
    size_t at = 0;
    bool begun = false;
    int expectNumber = 1;
    while (at + 16 <= s.size()) {
        if (s.compare(at, 4, "HVO1") != 0)
            return;
        const std::string tag = s.substr(at + 4, 4);
        const uint16_t value = Le16(s, at + 10);
        const uint32_t length = Le32(s, at + 12);
        at += 16;
        if (length > s.size() - at)
            return;
        if (tag == "BGJB") {
            if (begun || value != 1)
                return;
            begun = true;
            job.xml = s.substr(at, length);
        } else if (tag == "BTMP") {
            if (!begun || value != expectNumber++)
                return;
            job.bitmaps.push_back(Bitmap{value, s.substr(at, length)});
        } else if (tag == "ENJB") {
            job.wellFormed = begun && length == 0 && value == 0 && at == s.size();
            return;
        } else {
            return;
        }
        at += length;
    }
}

// One card job per start action: its data frames up to the end action.
std::vector<CardJob> CardJobs(const std::vector<PrinterPeer::Frame>& frames)
{
    std::vector<CardJob> jobs;
    bool open = false;
    for (const PrinterPeer::Frame& f : frames) {
        if (f.command == kStartAction) {
            jobs.emplace_back();
            open = true;
        } else if (f.command == kActionData && open) {
            jobs.back().stream += f.payload;
        } else if (f.command == kEndAction) {
            open = false;
        }
    }
    for (CardJob& job : jobs)
        ParseStream(job);
    return jobs;
}

std::string Colours(const std::vector<CardJob>& jobs)
{
    std::string out;
    for (const CardJob& job : jobs)
        out += job.Colour();
    return out;
}

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// ---------------------------------------------------------------------------
// The magnetic-data segment
// ---------------------------------------------------------------------------

const size_t kSegmentSize = 102400;
const size_t kRecordSize = 772;

// Every run gets a segment key of its own (DV_MAGWRITER_KEY), so runs side by
// side, here and in other test programs, never take or remove each other's.
key_t NextSegmentKey()
{
    static int run = 0;
    return static_cast<key_t>(0x20000000 | ((getpid() & 0x3FFFFF) << 4) | (run++ & 0xF));
}

// Writes the tracks of some pages the way the writer does: record N at
// N x 772, the page number, then three 256-byte texts each led by a marker.
bool WriteSegment(key_t key, const std::map<int, std::vector<std::string>>& pages)
{
    int id = shmget(key, 0, 0);
    if (id >= 0)
        shmctl(id, IPC_RMID, nullptr);
    id = shmget(key, kSegmentSize, IPC_CREAT | IPC_EXCL | 0600);
    if (id < 0)
        return false;
    void* at = shmat(id, nullptr, 0);
    if (at == reinterpret_cast<void*>(-1))
        return false;
    char* base = static_cast<char*>(at);
    std::memset(base, 0, kSegmentSize);
    for (const auto& page : pages) {
        char* rec = base + static_cast<size_t>(page.first) * kRecordSize;
        int32_t number = page.first;
        std::memcpy(rec, &number, 4);
        for (size_t t = 0; t < page.second.size() && t < 3; ++t) {
            if (!page.second[t].empty()) {
                std::string text = "%" + page.second[t];
                std::memcpy(rec + 4 + 256 * t, text.data(), text.size());
            }
        }
    }
    shmdt(at);
    return true;
}

void RemoveSegment(key_t key)
{
    stripe_segment::Remove(key);
}

// ---------------------------------------------------------------------------
// Running the filter
// ---------------------------------------------------------------------------

struct FilterRun {
    bool finished = false;
    int status = -1;
    std::string err;
    std::string log;
    std::vector<PrinterPeer::Frame> frames;
    std::vector<CardJob> jobs;
};

// A port on which nothing listens: the error-dialog service stays absent.
int QuietPort()
{
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(a);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

// Stands where the CUPS backend stands: what the filter writes goes to the
// printer, what the printer answers comes back on the filter's descriptor 3.
// Once the filter's output ends, the printer side is shut for writing and its
// last answers are drained, so nothing the filter sent is lost to a reset.
// When the printer side ends, the filter's two descriptors are closed, as
// the backend's end closes them: the filter sees its connection gone.
void RelayOnce(int filterOut, int filterBack, int printer, int seconds, int throttleMs,
               std::atomic<long long>* forwarded)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool outputOpen = true;
    char buf[65536];
    while (std::chrono::steady_clock::now() < until) {
        pollfd p[2] = {{outputOpen ? filterOut : -1, POLLIN, 0}, {printer, POLLIN, 0}};
        if (poll(p, 2, 100) <= 0)
            continue;
        if (p[0].revents != 0) {
            ssize_t n = read(filterOut, buf, sizeof(buf));
            if (n <= 0) {
                outputOpen = false;
                shutdown(printer, SHUT_WR);
            } else {
                for (ssize_t done = 0; done < n;) {
                    ssize_t w = send(printer, buf + done, static_cast<size_t>(n - done), MSG_NOSIGNAL);
                    if (w <= 0)
                        return;
                    done += w;
                }
                *forwarded += n;
                // A slow printer: the filter's writes wait on it.
                if (throttleMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(throttleMs));
            }
        }
        if (p[1].revents != 0) {
            ssize_t n = recv(printer, buf, sizeof(buf), 0);
            if (n <= 0)
                return;
            // Answers the filter no longer reads are dropped.
            for (ssize_t done = 0; done < n;) {
                ssize_t w = write(filterBack, buf + done, static_cast<size_t>(n - done));
                if (w <= 0)
                    break;
                done += w;
            }
        }
    }
}

void Relay(int filterOut, int filterBack, int printer, int seconds, int throttleMs,
           std::atomic<long long>* forwarded)
{
    RelayOnce(filterOut, filterBack, printer, seconds, throttleMs, forwarded);
    close(filterOut);
    close(filterBack);
}

class FilterTest : public ::testing::Test {
protected:
    // Card settings: PPD lines "*Key: value" / "*Key:value" replaced by key.
    void WritePpd(const std::map<std::string, std::string>& defaults,
                  const std::map<std::string, std::string>& attributes = {})
    {
        std::string text = ReadFile(kBasePpd);
        ASSERT_FALSE(text.empty());
        for (const auto& d : defaults) {
            const std::string key = "*Default" + d.first + ": ";
            size_t at = text.find(key);
            ASSERT_NE(at, std::string::npos) << d.first;
            size_t end = text.find('\n', at);
            text.replace(at, end - at, key + d.second);
        }
        for (const auto& a : attributes) {
            const std::string key = "\n*" + a.first + ":";
            size_t at = text.find(key);
            ASSERT_NE(at, std::string::npos) << a.first;
            size_t end = text.find('\n', at + 1);
            text.replace(at + 1, end - at - 1, "*" + a.first + ":" + a.second);
        }
        m_ppd = m_cache.File("card.ppd");
        std::ofstream(m_ppd) << text;
    }

    // The ready printer, with another installed ribbon when one is named.
    std::string PrinterScript(const std::string& ribbon = "YMCKO")
    {
        std::string script = ReadFile(kReadyPrinter);
        if (ribbon != "YMCKO") {
            const std::string from = "<description>YMCKO</description>";
            for (size_t at = script.find(from); at != std::string::npos; at = script.find(from, at + 1))
                script.replace(at, from.size(), "<description>" + ribbon + "</description>");
        }
        return script;
    }

    std::string RasterFile(const std::vector<dvtest::RasterPage>& pages, const std::string& name = "job.ras")
    {
        std::string path = m_cache.File(name);
        EXPECT_TRUE(dvtest::WriteRasterFile(path, pages));
        return path;
    }

    struct Options {
        std::vector<std::string> args;      // after the program name
        std::string stdinPath;              // raster on standard input; empty: /dev/null
        std::string script;                 // printer answers; empty: the ready printer
        // Magnetic tracks by page, written to the segment before the run.
        std::map<int, std::vector<std::string>> magPages;
        // SIGTERM once this many jobs were started and the last one's
        // status was asked: the job is in its status loop.
        int sigtermAfterStarts = 0;
        // SIGTERM once this many bytes of the filter's output went on to the
        // printer (the filter is then at most a pipe's worth ahead).
        long long sigtermAfterOutputBytes = 0;
        // The backend takes the filter's output this many ms a read slower.
        int throttleMs = 0;
        bool outputGone = false;            // standard output's reader has gone before the start
        int timeoutSeconds = 120;
        std::map<std::string, std::string> env; // further settings of the filter
        // The filter runs as this user (as the scheduler runs it); empty: as
        // this program. The scratch folder becomes the user's.
        std::string user;
        // The segment key of a test that writes and removes the segment
        // itself; 0: a fresh key, written from magPages and removed after.
        key_t segmentKey = 0;
        // Answers of the error-dialog service stand-in; empty: no service.
        std::string dialog;
    };

    FilterRun RunFilter(Options options)
    {
        FilterRun run;
        const key_t key = options.segmentKey != 0 ? options.segmentKey : NextSegmentKey();
        const std::string keyText = std::to_string(key);
        if (!options.magPages.empty() && !WriteSegment(key, options.magPages)) {
            ADD_FAILURE() << "magnetic-data segment not written";
            return run;
        }
        switch_user::Account account;
        if (!options.user.empty()) {
            if (!switch_user::Find(options.user, account) || !GiveScratchTo(account)) {
                ADD_FAILURE() << "the filter cannot run as " << options.user;
                return run;
            }
        }
        std::unique_ptr<DialogPeer> dialog;
        if (!options.dialog.empty())
            dialog.reset(new DialogPeer(options.dialog, options.timeoutSeconds + 30, false));
        PrinterPeer::Options peerOptions;
        peerOptions.scriptJson = options.script.empty() ? PrinterScript() : options.script;
        peerOptions.lifetimeSeconds = options.timeoutSeconds + 30;
        PrinterPeer peer(peerOptions);
        if (!peer.Started()) {
            ADD_FAILURE() << "printer stand-in did not start";
            return run;
        }
        int sock = dvtest::ConnectToPeer(peer.Port());
        int out[2], back[2];
        if (sock < 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(back, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no connection to the printer stand-in";
            return run;
        }
        const std::string errPath = m_cache.File("stderr.txt");
        const std::string errdlgPort = std::to_string(dialog ? dialog->Port() : QuietPort());

        pid_t pid = fork();
        if (pid == 0) {
            // Nothing but 0 to 3 reaches the filter: an open descriptor 4
            // would pass for the CUPS side channel.
            int in = open(options.stdinPath.empty() ? "/dev/null" : options.stdinPath.c_str(), O_RDONLY | O_CLOEXEC);
            int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            dup2(in, 0);
            dup2(out[1], 1);
            int gone[2];
            if (options.outputGone && pipe(gone) == 0) {
                close(gone[0]);
                dup2(gone[1], 1);
            }
            dup2(err, 2);
            dup2(back[0], 3);
            setenv("PPD", m_ppd.c_str(), 1);
            setenv("PRINTER", "filter-test", 1);
            setenv("DEVICE_URI", "socket://127.0.0.1:9100", 1);
            setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
            setenv("DV_ERRDLG_PORT", errdlgPort.c_str(), 1);
            setenv("DV_MAGWRITER_KEY", keyText.c_str(), 1);
            // No test here is about the length of a wait.
            setenv("DV_SLEEP_UNIT_MS", "10", 1);
            for (const auto& e : options.env)
                setenv(e.first.c_str(), e.second.c_str(), 1);
            // As the scheduler starts it: this program ignores SIGPIPE, the
            // filter must do so itself.
            signal(SIGPIPE, SIG_DFL);
            if (!options.user.empty() && !switch_user::Become(account))
                _exit(126);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>("rastertoDv"));
            for (std::string& a : options.args)
                argv.push_back(&a[0]);
            argv.push_back(nullptr);
            execv(kFilter, argv.data());
            _exit(127);
        }
        close(out[1]);
        close(back[0]);
        std::atomic<long long> forwarded{0};
        std::thread relay(Relay, out[0], back[1], sock, options.timeoutSeconds + 10, options.throttleMs, &forwarded);

        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
        bool signalled = false;
        int wstatus = 0;
        while (std::chrono::steady_clock::now() < until) {
            if (waitpid(pid, &wstatus, WNOHANG) == pid) {
                run.finished = true;
                break;
            }
            if (options.sigtermAfterStarts > 0 && !signalled) {
                int starts = 0, polls = 0;
                for (const PrinterPeer::Frame& f : peer.Frames()) {
                    if (f.command == kStartAction) {
                        ++starts;
                        polls = 0;
                    }
                    polls += f.command == kGetStatus && f.sub == kJobStatusSub;
                }
                if (starts >= options.sigtermAfterStarts && polls > 0) {
                    kill(pid, SIGTERM);
                    signalled = true;
                }
            }
            if (options.sigtermAfterOutputBytes > 0 && !signalled && forwarded >= options.sigtermAfterOutputBytes) {
                kill(pid, SIGTERM);
                signalled = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!run.finished) {
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            ADD_FAILURE() << "rastertoDv did not end within " << options.timeoutSeconds << " s";
        }
        run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
        relay.join();
        close(sock);
        peer.WaitClosed(1, 5000);
        run.frames = peer.Frames();
        run.jobs = CardJobs(run.frames);
        if (options.segmentKey == 0)
            RemoveSegment(key);  // left over only when the filter never took it
        run.err = ReadFile(errPath);
        run.log = ReadFile(m_cache.File("DvFilter.log"));
        return run;
    }

    // The scratch folder and all in it become the account's, as the
    // scheduler's cache folder is its user's.
    bool GiveScratchTo(const switch_user::Account& account)
    {
        if (chown(m_cache.Path().c_str(), account.uid, account.gid) != 0)
            return false;
        std::error_code ec;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_cache.Path(), ec)) {
            if (lchown(entry.path().c_str(), account.uid, account.gid) != 0)
                return false;
        }
        return !ec;
    }

    void SetUp() override
    {
        // The relay writes answers to a filter that may have ended.
        signal(SIGPIPE, SIG_IGN);
        ASSERT_FALSE(m_cache.Path().empty());
        ASSERT_EQ(access(kFilter, X_OK), 0) << kFilter;
    }

    dvtest::ScratchCacheDir m_cache;
    std::string m_ppd;
};

dvtest::RasterPage Page(char colour, unsigned copies = 1)
{
    dvtest::RasterPage page;
    switch (colour) {
    case 'R': page = dvtest::SolidPage(1006, 640, 255, 0, 0); break;
    case 'G': page = dvtest::SolidPage(1006, 640, 0, 255, 0); break;
    case 'B': page = dvtest::SolidPage(1006, 640, 0, 0, 255); break;
    default: page = dvtest::SolidPage(1006, 640, 255, 255, 255); break;
    }
    page.copies = copies;
    return page;
}

std::vector<dvtest::RasterPage> Pages(const std::string& colours, unsigned copies = 1)
{
    std::vector<dvtest::RasterPage> pages;
    for (char c : colours)
        pages.push_back(Page(c, copies));
    return pages;
}

// Every line CUPS reads from standard error carries a message prefix.
void ExpectPrefixedLines(const std::string& err)
{
    std::istringstream in(err);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        bool prefixed = false;
        for (const char* p : {"DEBUG:", "DEBUG2:", "INFO:", "WARNING:", "ERROR:", "PAGE:", "STATE:", "ATTR:"})
            prefixed = prefixed || line.rfind(p, 0) == 0;
        EXPECT_TRUE(prefixed) << "unprefixed line on standard error: " << line;
    }
}

// The "PAGE:" lines CUPS counts cards by: one a card printed, numbered from 1.
std::string PageLines(const std::string& err)
{
    std::istringstream in(err);
    std::string line, out;
    while (std::getline(in, line))
        if (line.rfind("PAGE:", 0) == 0)
            out += line + "\n";
    return out;
}

std::string ExpectedPageLines(size_t cards)
{
    std::string out;
    for (size_t i = 1; i <= cards; ++i)
        out += "PAGE: " + std::to_string(i) + " 1\n";
    return out;
}

const std::vector<std::string> kSingleSided = {"1", "user", "title", "1", ""};

// ---------------------------------------------------------------------------
// Command line
// ---------------------------------------------------------------------------

struct CommandLineCase {
    const char* name;
    std::vector<std::string> args;
    const char* errText;   // expected on standard error
    const char* logText;   // expected in the debug log
};

void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

class CommandLine : public FilterTest, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(CommandLine, RefusesWithStatusOneAndSendsNothing)
{
    WritePpd({});
    const CommandLineCase& c = GetParam();
    Options options;
    options.args = c.args;
    for (std::string& a : options.args) {
        if (a == "@missing")
            a = m_cache.File("no-such.ras");
    }
    FilterRun run = RunFilter(options);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.errText), std::string::npos) << run.err;
    EXPECT_NE(run.log.find(c.logText), std::string::npos) << run.log;
    EXPECT_TRUE(run.frames.empty());
    ExpectPrefixedLines(run.err);
}

INSTANTIATE_TEST_SUITE_P(
    Filter, CommandLine,
    ::testing::Values(
        CommandLineCase{"four", {"1", "user", "title", "1"},
                        "rastertoDv job-id user title copies options [file]\n", ""},
        CommandLineCase{"seven", {"1", "user", "title", "1", "", "a.ras", "extra"},
                        "rastertoDv job-id user title copies options [file]\n", ""},
        CommandLineCase{"missingFile", {"1", "user", "title", "1", "", "@missing"}, "",
                        "File : No such file or directory\n"}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.name); });

TEST_F(FilterTest, StreamWithoutPagesEndsCleanWithoutAskingThePrinter)
{
    WritePpd({});
    std::string empty = m_cache.File("empty.ras");
    std::ofstream(empty).close();
    Options options;
    options.args = kSingleSided;
    options.stdinPath = empty;
    FilterRun run = RunFilter(options);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.frames.empty());
    EXPECT_NE(run.log.find("DoPrinting::Can't open CUPS raster file."), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("Main::Returning from Filter\n"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Cards and copies
// ---------------------------------------------------------------------------

TEST_F(FilterTest, SingleSidedPagesBecomeOneCardEachInPageOrder)
{
    WritePpd({{"DualSidePrinting", "0false"}});
    Options options;
    options.args = kSingleSided;
    options.stdinPath = RasterFile(Pages("RGB"));
    FilterRun run = RunFilter(options);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Colours(run.jobs), "RGB");
    for (const CardJob& job : run.jobs) {
        EXPECT_TRUE(job.wellFormed);
        EXPECT_NE(job.xml.find("skd_job"), std::string::npos);
        EXPECT_EQ(job.stream.size(), Le32(job.stream, 12) + 32 + [&] {
            size_t n = 0;
            for (const Bitmap& b : job.bitmaps)
                n += 16 + b.bytes.size();
            return n;
        }());
    }
    // The printer is asked for media, configuration and cleaning count, in
    // that order, before the first card.
    ASSERT_GE(run.frames.size(), 3u);
    EXPECT_EQ(run.frames[0].command, 0xA8);
    EXPECT_EQ(run.frames[0].sub, 6);
    EXPECT_EQ(run.frames[1].command, 0xA6);
    EXPECT_EQ(run.frames[2].command, 0xA8);
    EXPECT_EQ(run.frames[2].sub, 8);
    EXPECT_NE(run.log.find("Ribbon Name is YMCKO\n"), std::string::npos);
    EXPECT_NE(run.log.find("Remaining Ribbon Length is 480\n"), std::string::npos);
    EXPECT_NE(run.log.find("Total Number of Pages 3\n"), std::string::npos);
    ExpectPrefixedLines(run.err);
}

// Card settings are the queue's: the same options given with the job change
// nothing.
TEST_F(FilterTest, OptionsGivenWithTheJobAreNotUsed)
{
    WritePpd({{"DualSidePrinting", "0false"}});
    Options options;
    options.args = {"1", "user", "title", "1", "DualSidePrinting=1true ImageSize=1Wide"};
    options.stdinPath = RasterFile(Pages("RG"));
    FilterRun run = RunFilter(options);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0) << run.err;
    // Two single-sided cards of the standard size, not one two-sided card.
    ASSERT_EQ(Colours(run.jobs), "RG");
    for (const CardJob& job : run.jobs) {
        ASSERT_FALSE(job.bitmaps.empty());
        EXPECT_EQ(job.bitmaps[0].Width(), 1006);
    }
}

struct CopiesCase {
    const char* name;
    std::string copiesArg;
    std::string options;
    unsigned headerCopies;
    std::string expected;  // card colours in the order the printer got them
};

void PrintTo(const CopiesCase& c, std::ostream* os) { *os << c.name; }

class Copies : public FilterTest, public ::testing::WithParamInterface<CopiesCase> {};

TEST_P(Copies, EachCardIsSentAllItsCopiesBeforeTheNext)
{
    const CopiesCase& c = GetParam();
    WritePpd({{"DualSidePrinting", "0false"}});
    Options options;
    options.args = {"7", "user", "title", c.copiesArg, c.options};
    options.stdinPath = RasterFile(Pages("RG", c.headerCopies));
    FilterRun run = RunFilter(options);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Colours(run.jobs), c.expected);
    // Every copy is a card of its own to count.
    EXPECT_EQ(PageLines(run.err), ExpectedPageLines(c.expected.size()));
    EXPECT_NE(run.log.find(c.options.find("collate=true") == 0 ? "Collate is enabled\n" : "Collate is disabled\n"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Filter, Copies,
    ::testing::Values(
        // Collation takes the copies argument, ...
        CopiesCase{"collateTakesArgument", "2", "collate=true", 1, "RRGG"},
        // ... also when other options follow it in the sorted list ...
        CopiesCase{"collateFirstOfSeveral", "2", "collate=true copies=2 noop=1", 1, "RRGG"},
        // ... but only when it is the first option; otherwise the page
        // headers decide.
        CopiesCase{"collateNotFirst", "2", "brightness=10 collate=true", 1, "RG"},
        CopiesCase{"headerCopies", "1", "", 2, "RRGG"},
        CopiesCase{"collateFalse", "3", "collate=false", 1, "RG"},
        CopiesCase{"zeroCopies", "0", "collate=true", 1, ""}),
    [](const ::testing::TestParamInfo<CopiesCase>& info) { return std::string(info.param.name); });

TEST_F(FilterTest, DoubleSidedJobWithOddPageCountSendsTheLastHalfCardAtTheEnd)
{
    WritePpd({{"DualSidePrinting", "1true"}, {"RibbonCombination", "1FrontYmckoBackYmcko"}});
    Options options;
    options.args = kSingleSided;
    options.stdinPath = RasterFile(Pages("RGB"));
    FilterRun run = RunFilter(options);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.jobs.size(), 2u);
    // Card 1: front from page 1, back from page 2.
    EXPECT_EQ(run.jobs[0].Colour(), 'R');
    ASSERT_GE(run.jobs[0].bitmaps.size(), 2u);
    bool greenBack = false;
    for (const Bitmap& b : run.jobs[0].bitmaps) {
        if (b.Depth() == 24 && b.MiddleRgb()[1] > 150 && b.MiddleRgb()[0] < 100)
            greenBack = true;
    }
    EXPECT_TRUE(greenBack);
    // Card 2 has only page 3, sent once the stream ended.
    EXPECT_EQ(run.jobs[1].Colour(), 'B');
    EXPECT_LT(run.jobs[1].bitmaps.size(), run.jobs[0].bitmaps.size());
    EXPECT_EQ(Count(run.log, "@Printing Copies Loop Start"), 1);
    EXPECT_EQ(Count(run.log, "\nPrinting Copies Loop Start"), 1);
    EXPECT_NE(run.log.find("Total Number of Pages 3\n"), std::string::npos);
}

struct SizeCase {
    const char* name;
    const char* imageSize;  // PPD default choice; null: key left out
    int width;
    int height;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class ImageSize : public FilterTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ImageSize, PanelsHaveTheTargetSize)
{
    const SizeCase& c = GetParam();
    if (c.imageSize != nullptr) {
        WritePpd({{"DualSidePrinting", "0false"}, {"ImageSize", c.imageSize}});
    } else {
        WritePpd({{"DualSidePrinting", "0false"}});
        std::string text = ReadFile(m_ppd);
        size_t open = text.find("*OpenUI *ImageSize");
        size_t close = text.find("*CloseUI: *ImageSize");
        ASSERT_NE(open, std::string::npos);
        text.erase(open, close + std::strlen("*CloseUI: *ImageSize") - open);
        std::ofstream(m_ppd) << text;
    }
    Options options;
    options.args = kSingleSided;
    options.stdinPath = RasterFile(Pages("R"));
    FilterRun run = RunFilter(options);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.jobs.size(), 1u);
    ASSERT_FALSE(run.jobs[0].bitmaps.empty());
    EXPECT_EQ(run.jobs[0].bitmaps[0].Width(), c.width);
    EXPECT_EQ(run.jobs[0].bitmaps[0].Height(), c.height);
}

INSTANTIATE_TEST_SUITE_P(Filter, ImageSize,
                         ::testing::Values(SizeCase{"standard", "0Standard", 1006, 640},
                                           SizeCase{"wide", "1Wide", 1024, 640},
                                           SizeCase{"compatibility", "2Compatibility", 1024, 648},
                                           SizeCase{"missing", nullptr, 1006, 640}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Laminate panels
// ---------------------------------------------------------------------------

struct LaminateCase {
    const char* name;
    const char* combination;
    const char* duplex;
    int frontFirst;  // first laminate types the composers get (2 as read)
    int backFirst;
};

void PrintTo(const LaminateCase& c, std::ostream* os) { *os << c.name; }

class Laminate : public FilterTest, public ::testing::WithParamInterface<LaminateCase> {};

// Both laminates of a side are read from the side's one set of keys (type
// 2, a bitmap file); the laminating combinations turn the first into a full
// panel (type 1) on the sides they name, and leave the second as read.
TEST_P(Laminate, FileLaminateOfTheLaminatingCombinationsBecomesAFullPanel)
{
    const LaminateCase& c = GetParam();
    WritePpd({{"DualSidePrinting", c.duplex}, {"RibbonCombination", c.combination}},
             {{"FrontLType", "2"}, {"FrontLBMP", "\"" + m_cache.File("front-laminate.bmp") + "\""},
              {"BackLType", "2"}, {"BackLBMP", "\"" + m_cache.File("back-laminate.bmp") + "\""}});
    Options options;
    options.args = kSingleSided;
    options.stdinPath = RasterFile(Pages(std::string(c.duplex) == "1true" ? "RG" : "R"));
    options.script = PrinterScript("YMCKLL");
    FilterRun run = RunFilter(options);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.jobs.size(), 1u);
    const std::string& log = run.log;
    EXPECT_NE(log.find("FrontL1 LType=" + std::to_string(c.frontFirst) + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("BackL1 LType=" + std::to_string(c.backFirst) + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("FrontL2 LType=2\n"), std::string::npos) << log;
    EXPECT_NE(log.find("BackL2 LType=2\n"), std::string::npos) << log;
    const std::string& xml = run.jobs[0].xml;
    if (c.frontFirst == 1) {
        EXPECT_EQ(xml.find("front-laminate.bmp"), std::string::npos) << xml;
    }
    if (c.backFirst == 1) {
        EXPECT_EQ(xml.find("back-laminate.bmp"), std::string::npos) << xml;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Filter, Laminate,
    ::testing::Values(LaminateCase{"frontYmckll", "6FrontYmckll", "0false", 1, 2},
                      LaminateCase{"bothYmckll", "7FrontYmckllBackYmckll", "1true", 1, 1},
                      LaminateCase{"frontYmcllBackK", "18FrontYmcllBackK", "1true", 1, 2},
                      LaminateCase{"backYmckll", "30BackYmckll", "0false", 2, 1},
                      LaminateCase{"backYmckllFrontYmckll", "31BackYmckllFrontYmckll", "1true", 1, 1},
                      // Plans a first laminate on both sides, but keeps its bitmaps.
                      LaminateCase{"frontYmclBackKl", "8FrontYmclBackKl", "1true", 2, 2}),
    [](const ::testing::TestParamInfo<LaminateCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Failures and cancellation
// ---------------------------------------------------------------------------

TEST_F(FilterTest, PageThatCannotBeConvertedEndsTheJobWithAnError)
{
    WritePpd({{"DualSidePrinting", "0false"}});
    std::vector<dvtest::RasterPage> pages = Pages("RGB");
    pages[1].rowsToWrite = 100;  // the stream ends inside page 2
    pages.resize(2);
    Options options;
    options.args = {"1", "user", "title", "1", ""};
    options.args.push_back(RasterFile(pages));
    FilterRun run = RunFilter(options);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Colours(run.jobs), "R");
    EXPECT_NE(run.err.find("ERROR:"), std::string::npos) << run.err;
    EXPECT_NE(run.log.find("RasterToBitmap Returns False\n"), std::string::npos);
    // The stream is closed and the job's resources released on the way out.
    EXPECT_NE(run.log.find("DoPrinting::Closing Files 2\n"), std::string::npos);
    EXPECT_NE(run.log.find("Main::Closing fd \n"), std::string::npos);
    ExpectPrefixedLines(run.err);
}

TEST_F(FilterTest, SigtermCancelsTheJobAtThePrinterAndEndsTheFilter)
{
    WritePpd({{"DualSidePrinting", "0false"}});
    std::string script = PrinterScript();
    Replace(script, "<print_state>done_ok</print_state>", "<print_state>printing</print_state>");
    Options options;
    options.args = kSingleSided;
    options.stdinPath = RasterFile(Pages("RG"));
    options.script = script;
    options.sigtermAfterStarts = 1;
    options.timeoutSeconds = 60;
    FilterRun run = RunFilter(options);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.jobs.size(), 1u);
    bool cancelled = false;
    std::string commands;
    for (const PrinterPeer::Frame& f : run.frames) {
        cancelled = cancelled || f.command == kCancelJob;
        commands += std::to_string(f.command) + "/" + std::to_string(f.sub) + " ";
    }
    EXPECT_TRUE(cancelled) << commands;
    EXPECT_NE(run.log.find("JOB CANCELLED BY USER\n"), std::string::npos) << run.log;
}

// ---------------------------------------------------------------------------
// Cards that were not printed
// ---------------------------------------------------------------------------

// The ready printer's answers with rules put in front of them.
std::string WithRules(std::string script, const std::vector<std::string>& rules)
{
    const std::string open = "\"rules\": [";
    size_t at = script.find(open);
    EXPECT_NE(at, std::string::npos);
    std::string joined;
    for (const std::string& rule : rules)
        joined += "\n    " + rule + ",";
    script.insert(at + open.size(), joined);
    return script;
}

// 28 bytes of text, a payload length of 32 and 32 more bytes of text.
const std::string kGarbage = "GARBAGE-GARBAGE-GARBAGE-GARB \\u0000\\u0000\\u0000junk-junk-junk-junk-junk-junk-ju";

// A job-status answer for action 7 in the given print state, with the
// printer's error code when one is given.
std::string JobStateRule(const std::string& state, const std::string& times = "", int error = 0)
{
    return "{\"command\": \"0xA8\", \"sub\": 2, \"action_id\": 7" + (times.empty() ? "" : ", \"times\": " + times) +
           ", \"payload\": \"<?xml version=\\\"1.0\\\"?>\\n<get_job_status><action_id>7</action_id>"
           "<status_printing>" + (error != 0 ? "<error_code>" + std::to_string(error) + "</error_code>" : "") +
           "<print_state>" + state + "</print_state></status_printing></get_job_status>\\n\"}";
}

// The error-dialog service's answer to a message of the code: the user
// cancels.
std::string CancelFromMessage(int code)
{
    return "{\"rules\": [{\"code\": " + std::to_string(code) + ", \"reply\": \"cancel\"}]}";
}

struct NotPrintedCase {
    const char* name;
    std::vector<std::string> rules;
    std::string error;     // the job's last "ERROR:" line
    size_t cardsSent;      // card jobs whose data reached the printer
    bool outputGone = false;
    std::string dialog = "";  // the error-dialog service's answers; empty: none
};

void PrintTo(const NotPrintedCase& c, std::ostream* os) { *os << c.name; }

class NotPrinted : public FilterTest, public ::testing::WithParamInterface<NotPrintedCase> {};

// Status 1 (not a signal: a write to a printer that has gone does not kill
// it), the case's "ERROR:" line as the only one (the scheduler makes the first
// one the job's message) and the card jobs whose data reached the printer.
void ExpectCardNotPrinted(const FilterRun& run, const NotPrintedCase& c)
{
    // 1, not a signal: a write to a printer that has gone does not kill it.
    EXPECT_EQ(run.status, 1) << run.err;
    const size_t last = run.err.rfind("ERROR:");
    ASSERT_NE(last, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("ERROR:"), last) << run.err;
    EXPECT_EQ(run.err.substr(last, run.err.find('\n', last) - last), c.error) << run.err;
    size_t sent = 0;
    for (const CardJob& job : run.jobs)
        sent += job.stream.empty() ? 0 : 1;
    EXPECT_EQ(sent, c.cardsSent);
    // The cards printed before it are counted, and only those.
    const size_t printed = c.error.find("Cards printed: ");
    ASSERT_NE(printed, std::string::npos);
    EXPECT_EQ(PageLines(run.err), ExpectedPageLines(std::stoul(c.error.substr(printed + 15)))) << run.err;
}

// Two single-sided cards: the job stops at the first card not printed, says
// why in words and how many cards were printed, and ends with status 1.
TEST_P(NotPrinted, JobStopsAtTheCardWithAnErrorThatSaysWhy)
{
    const NotPrintedCase& c = GetParam();
    WritePpd({{"DualSidePrinting", "0false"}});
    Options options;
    options.args = kSingleSided;
    options.stdinPath = RasterFile(Pages("RG"));
    options.script = WithRules(PrinterScript(), c.rules);
    options.outputGone = c.outputGone;
    options.dialog = c.dialog;
    // The silent and garbled printers hold the card for one exchange.
    options.env["DV_PRINTER_TIMEOUT"] = "1";
    FilterRun run = RunFilter(options);
    ASSERT_TRUE(run.finished);
    ExpectCardNotPrinted(run, c);
    ExpectPrefixedLines(run.err);
}

INSTANTIATE_TEST_SUITE_P(
    Filter, NotPrinted,
    ::testing::Values(
        // Silent from the start of the card on (a printer silent from the
        // first request on ends the same way, only later).
        NotPrintedCase{"silentPrinter", {"{\"command\": \"0xA0\", \"silent\": true}"},
                       "ERROR: Card 1 (page 1) was not printed: the printer is not answering. Cards printed: 0.", 0},
        // Answers of 64 bytes whose header makes no sense: a start answer
        // announces 32 payload bytes it has no room for.
        NotPrintedCase{"garbagePrinter", {"{\"raw\": \"" + kGarbage + "\"}"},
                       "ERROR: Card 1 (page 1) was not printed: the printer's answer was not understood. "
                       "Cards printed: 0.", 0},
        NotPrintedCase{"cancelledAtPrinter", {JobStateRule("cancelled_by_user")},
                       "ERROR: Card 1 (page 1) was not printed: the job was cancelled at the printer. "
                       "Cards printed: 0.", 1},
        NotPrintedCase{"abortedAtPrinter", {JobStateRule("cancelled_by_error")},
                       "ERROR: Card 1 (page 1) was not printed: the job was aborted at the printer. "
                       "Cards printed: 0.", 1},
        NotPrintedCase{"secondCardCancelled", {JobStateRule("done_ok", "1"), JobStateRule("cancelled_by_user")},
                       "ERROR: Card 2 (page 2) was not printed: the job was cancelled at the printer. "
                       "Cards printed: 1.", 2},
        // The printer closes the connection when asked how the card does.
        // Its end went out: the card is whole at the printer.
        NotPrintedCase{"printerGone", {"{\"command\": \"0xA8\", \"sub\": 2, \"close\": true}"},
                       "ERROR: Card 1 (page 1) may have been printed: the connection to the printer was lost; "
                       "check the printer before printing it again. Cards printed: 0.", 1},
        // The backend has gone before the first write: the write fails
        // (EPIPE, not a SIGPIPE that kills the filter) and nothing is retried.
        NotPrintedCase{"outputGone", {},
                       "ERROR: Card 1 (page 1) was not printed: the connection to the printer was lost. "
                       "Cards printed: 0.", 0, true},
        // The printer named the card's action and asks for host
        // authentication; the user cancels the card from that message: its
        // end never went out.
        NotPrintedCase{"cancelledAtTheStart", {"{\"command\": \"0xA0\", \"action_id\": 7, \"flags\": 128}"},
                       "ERROR: Card 1 (page 1) was not printed: the job was cancelled from the printer's message. "
                       "Cards printed: 0.", 0, false, CancelFromMessage(221279)}),
    [](const ::testing::TestParamInfo<NotPrintedCase>& info) { return std::string(info.param.name); });

// A printer that is silent, trickles its answers, announces more than it
// sends or answers the job's status with nothing that can be read holds the
// card no longer than the exchange's deadline (the 30 s of unreadable job
// states pass in the filter's shortened seconds here); the job then ends as
// any card not printed does. The whole run is bounded: twice the deadline
// beside the work of a normal run, timed here first, since a loaded machine
// makes that work take seconds.
class SlowPrinter : public FilterTest, public ::testing::WithParamInterface<NotPrintedCase> {};

TEST_P(SlowPrinter, HoldsTheCardNoLongerThanTheDeadline)
{
    const double deadline = 1;
    const NotPrintedCase& c = GetParam();
    WritePpd({{"DualSidePrinting", "0false"}});
    Options options;
    options.args = kSingleSided;
    options.stdinPath = RasterFile(Pages("R"));
    options.env["DV_PRINTER_TIMEOUT"] = "1";
    options.timeoutSeconds = 60;
    auto start = std::chrono::steady_clock::now();
    const FilterRun normal = RunFilter(options);
    const double work = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(normal.finished);
    options.script = WithRules(PrinterScript(), c.rules);
    start = std::chrono::steady_clock::now();
    FilterRun run = RunFilter(options);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(run.finished);
    EXPECT_LT(took, 2 * deadline + work + 2) << "a normal run took " << work << " s\n" << run.log;
    ExpectCardNotPrinted(run, c);
    // What was not read whole and understood names no printer condition.
    EXPECT_EQ(run.err.find("STATE:"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("The printer reports"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Filter, SlowPrinter,
    ::testing::Values(
        NotPrintedCase{"silentFromTheStart", {"{\"silent\": true}"},
                       "ERROR: Card 1 (page 1) was not printed: the printer is not answering. Cards printed: 0.", 0},
        // A byte every 70 ms: the answer would take 2.5 s.
        NotPrintedCase{"trickling", {"{\"payload\": \"<a/>\", \"trickle_ms\": 70}"},
                       "ERROR: Card 1 (page 1) was not printed: the printer's answer was not understood. "
                       "Cards printed: 0.", 0},
        NotPrintedCase{"announcesMore", {"{\"payload\": \"<a/>\", \"declared_length\": 5000}"},
                       "ERROR: Card 1 (page 1) was not printed: the printer's answer was not understood. "
                       "Cards printed: 0.", 0},
        NotPrintedCase{"silentAfterTheData", {"{\"command\": \"0xA8\", \"sub\": 2, \"silent\": true}"},
                       "ERROR: Card 1 (page 1) may have been printed: the printer stopped answering, or the "
                       "connection to it dropped; check the printer before printing it again. Cards printed: 0.", 1},
        NotPrintedCase{"unreadableJobStatus", {"{\"command\": \"0xA8\", \"sub\": 2, \"payload\": \"#?!\"}"},
                       "ERROR: Card 1 (page 1) may have been printed: the printer's answer was not understood; "
                       "check the printer before printing it again. Cards printed: 0.", 1},
        // Whole on the wire, but text: a header whose error fields read
        // 17735 and 11589, and a payload that is no job status.
        NotPrintedCase{"garbledJobStatus", {"{\"command\": \"0xA8\", \"sub\": 2, \"raw\": \"" + kGarbage + "\"}"},
                       "ERROR: Card 1 (page 1) may have been printed: the printer's answer was not understood; "
                       "check the printer before printing it again. Cards printed: 0.", 1}),
    [](const ::testing::TestParamInfo<NotPrintedCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A card whole at the printer
// ---------------------------------------------------------------------------

// The frames after the last start: its card's.
std::vector<PrinterPeer::Frame> LastCardFrames(const std::vector<PrinterPeer::Frame>& frames)
{
    size_t at = frames.size();
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i].command == kStartAction)
            at = i;
    return at < frames.size() ? std::vector<PrinterPeer::Frame>(frames.begin() + static_cast<long>(at), frames.end())
                              : std::vector<PrinterPeer::Frame>();
}

std::string Commands(const std::vector<PrinterPeer::Frame>& frames)
{
    std::string out;
    for (const PrinterPeer::Frame& f : frames)
        out += std::to_string(f.command) + "/" + std::to_string(f.sub) + " ";
    return out;
}

struct AtThePrinterCase {
    const char* name;
    std::vector<std::string> rules;
    std::string error;
    // The cancel of card 2's action went out, followed by nothing but the
    // clear of the printer's error.
    bool cancelled;
    std::string dialog = "";  // the error-dialog service's answers
};

void PrintTo(const AtThePrinterCase& c, std::ostream* os) { *os << c.name; }

class CardAtThePrinter : public FilterTest, public ::testing::WithParamInterface<AtThePrinterCase> {};

// Card 2's end went out and the printer never said how the card ended (it
// fell silent or went, or the user cancelled the card from a message): the
// card is whole at the printer, so the job's message says it may have been
// printed, and the filter cancels it unless the printer has gone.
TEST_P(CardAtThePrinter, IsCancelledAndMayHaveBeenPrinted)
{
    const AtThePrinterCase& c = GetParam();
    WritePpd({{"DualSidePrinting", "0false"}});
    Options options;
    options.args = kSingleSided;
    options.stdinPath = RasterFile(Pages("RG"));
    options.script = WithRules(PrinterScript(), c.rules);
    // Room for card 1's exchanges on a busy machine.
    options.env["DV_PRINTER_TIMEOUT"] = "3";
    options.dialog = c.dialog;
    FilterRun run = RunFilter(options);
    ASSERT_TRUE(run.finished);
    ExpectCardNotPrinted(run, NotPrintedCase{c.name, c.rules, c.error, 2});
    const std::vector<PrinterPeer::Frame> card = LastCardFrames(run.frames);
    ASSERT_FALSE(card.empty());
    int ends = 0;
    size_t cancel = card.size();
    for (size_t i = 0; i < card.size(); ++i) {
        ends += card[i].command == kEndAction;
        if (card[i].command == kCancelJob)
            cancel = i;
    }
    EXPECT_EQ(ends, 1) << Commands(card);
    if (c.cancelled) {
        ASSERT_LT(cancel, card.size()) << Commands(card);
        EXPECT_EQ(card[cancel].parameter, 7u);
        for (size_t i = cancel + 1; i < card.size(); ++i)
            EXPECT_EQ(card[i].command, kClearError) << Commands(card);
    } else {
        EXPECT_EQ(cancel, card.size()) << Commands(card);
    }
    ExpectPrefixedLines(run.err);
}

INSTANTIATE_TEST_SUITE_P(
    Filter, CardAtThePrinter,
    ::testing::Values(
        AtThePrinterCase{"quietAfterTheEnd",
                         {"{\"command\": \"0xA2\", \"times\": 1}", "{\"command\": \"0xA2\", \"silent\": true}"},
                         "ERROR: Card 2 (page 2) may have been printed: the printer stopped answering, or the "
                         "connection to it dropped; check the printer before printing it again. Cards printed: 1.",
                         true},
        AtThePrinterCase{"closedAfterTheEnd",
                         {"{\"command\": \"0xA2\", \"times\": 1}", "{\"command\": \"0xA2\", \"close\": true}"},
                         "ERROR: Card 2 (page 2) may have been printed: the connection to the printer was lost; "
                         "check the printer before printing it again. Cards printed: 1.",
                         false},
        // The end's answer carries an error, and the user cancels the card
        // from its message (seen at once, or while the card is under way).
        AtThePrinterCase{"cancelledAtTheEnd",
                         {"{\"command\": \"0xA2\", \"times\": 1}", "{\"command\": \"0xA2\", \"printer_error\": 5002}",
                          JobStateRule("done_ok", "1"), JobStateRule("in_progress")},
                         "ERROR: Card 2 (page 2) may have been printed: the job was cancelled from the printer's "
                         "message; check the printer before printing it again. Cards printed: 1.",
                         true, CancelFromMessage(5002)},
        // The printer reports an error while the card is under way, and the
        // user cancels it from the message.
        AtThePrinterCase{"cancelledWhileUnderWay", {JobStateRule("done_ok", "1"), JobStateRule("in_progress", "", 5123)},
                         "ERROR: Card 2 (page 2) may have been printed: the job was cancelled from the printer's "
                         "message; check the printer before printing it again. Cards printed: 1.",
                         true, CancelFromMessage(5123)}),
    [](const ::testing::TestParamInfo<AtThePrinterCase>& info) { return std::string(info.param.name); });

// SIGTERM while a card's data goes out to a slow printer: the frame in hand
// is finished, then only the cancel goes; no further data and no end, which
// would commit the card to print.
TEST_F(FilterTest, SigtermDuringTheDataLeavesNoEndOnlyTheCancel)
{
    WritePpd({{"DualSidePrinting", "0false"}});
    Options options;
    options.args = kSingleSided;
    options.stdinPath = RasterFile(Pages("R"));
    options.throttleMs = 50;
    // Some 5 of the card's 30 data frames.
    options.sigtermAfterOutputBytes = 320 * 1024;
    options.timeoutSeconds = 60;
    FilterRun run = RunFilter(options);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<PrinterPeer::Frame> card = LastCardFrames(run.frames);
    ASSERT_FALSE(card.empty());
    ASSERT_EQ(card[0].payload.size(), 4u);
    const uint32_t bytes = Le32(card[0].payload, 0);
    const size_t allFrames = (bytes + 65499) / 65500;
    size_t data = 0, ends = 0, starts = 0;
    for (const PrinterPeer::Frame& f : run.frames) {
        starts += f.command == kStartAction;
        data += f.command == kActionData;
        ends += f.command == kEndAction;
    }
    EXPECT_EQ(starts, 1u) << Commands(run.frames);
    EXPECT_EQ(ends, 0u) << Commands(card);
    EXPECT_GE(data, 3u);
    EXPECT_LT(data, allFrames) << Commands(card);
    EXPECT_EQ(card.back().command, kCancelJob) << Commands(card);
    EXPECT_EQ(card.back().parameter, 7u);
    EXPECT_EQ(run.err.find("ERROR:"), std::string::npos) << run.err;
}

// A printer condition still shown when the job ends (the printer went away
// while it was out of cards) is taken down on the way out: the queue keeps
// no stale reason for the next job.
TEST_F(FilterTest, ConditionLeftWhenTheJobEndsIsTakenDownAtExit)
{
    WritePpd({{"DualSidePrinting", "0false"}});
    Options options;
    options.args = kSingleSided;
    options.stdinPath = RasterFile(Pages("R"));
    options.script = WithRules(PrinterScript(),
        {"{\"command\": \"0xA8\", \"sub\": 10, \"times\": 2, \"payload\": \"<?xml version=\\\"1.0\\\"?>\\n"
         "<get_general_status><printer_state>ready</printer_state><error>4001</error><warning>0</warning>"
         "</get_general_status>\\n\"}",
         "{\"command\": \"0xA8\", \"sub\": 10, \"close\": true}"});
    FilterRun run = RunFilter(options);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("ERROR: Card 1 (page 1) was not printed: the connection to the printer was lost."),
              std::string::npos) << run.err;
    std::istringstream in(run.err);
    std::string line;
    std::vector<std::string> state;
    while (std::getline(in, line))
        if (line.rfind("STATE:", 0) == 0)
            state.push_back(line);
    EXPECT_EQ(state, (std::vector<std::string>{"STATE: +media-empty-error", "STATE: -media-empty-error"})) << run.err;
}

// ---------------------------------------------------------------------------
// Magnetic data
// ---------------------------------------------------------------------------

using MagneticData = FilterTest;

struct EncodeOnlyCase {
    const char* name;
    const char* duplex;
    std::string colours;                // one raster page each
    std::string copies;
    std::vector<std::string> expected;  // track 1 of each card job, in order
};

void PrintTo(const EncodeOnlyCase& c, std::ostream* os) { *os << c.name; }

class EncodeOnly : public MagneticData, public ::testing::WithParamInterface<EncodeOnlyCase> {};

TEST_P(EncodeOnly, EveryCardCarriesOnlyItsDocumentWithThePagesTracks)
{
    const EncodeOnlyCase& c = GetParam();
    WritePpd({{"DualSidePrinting", c.duplex}, {"EncodingOnly", "1yes"}});
    Options options;
    options.args = {"1", "user", "title", c.copies, ""};
    options.stdinPath = RasterFile(Pages(c.colours));
    options.magPages = {{1, {"PAGEONE"}}, {2, {"PAGETWO"}}, {3, {"PAGETHREE"}}, {4, {"PAGEFOUR"}}};
    FilterRun run = RunFilter(options);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.jobs.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
        const CardJob& job = run.jobs[i];
        EXPECT_TRUE(job.wellFormed);
        EXPECT_TRUE(job.bitmaps.empty());
        EXPECT_EQ(job.stream.size(), job.xml.size() + 32);
        EXPECT_NE(job.xml.find(">" + c.expected[i] + "<"), std::string::npos) << i << ": " << job.xml;
    }
    EXPECT_NE(run.log.find("Total Number of Pages " + std::to_string(c.colours.size()) + "\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Filter, EncodeOnly,
    ::testing::Values(
        EncodeOnlyCase{"singleSided", "0false", "RG", "2", {"PAGEONE", "PAGEONE", "PAGETWO", "PAGETWO"}},
        EncodeOnlyCase{"doubleSided", "1true", "RGBR", "1", {"PAGEONE", "PAGETHREE"}}),
    [](const ::testing::TestParamInfo<EncodeOnlyCase>& info) { return std::string(info.param.name); });

struct CardTracksCase {
    const char* name;
    const char* sameSide;  // PrintAndEncodeOnSameSide: 0 front first, 1 back first
    std::string colours;   // one raster page each
    std::map<int, std::vector<std::string>> pages;
    std::vector<std::string> expected;  // track 1 of each card; "" none
};

void PrintTo(const CardTracksCase& c, std::ostream* os) { *os << c.name; }

class CardTracks : public MagneticData, public ::testing::WithParamInterface<CardTracksCase> {};

TEST_P(CardTracks, CardCarriesItsLastPagesTracksElseItsFrontPages)
{
    const CardTracksCase& c = GetParam();
    WritePpd({{"DualSidePrinting", "1true"}, {"RibbonCombination", "1FrontYmckoBackYmcko"}},
             {{"PrintAndEncodeOnSameSide", c.sameSide}});
    Options options;
    options.args = kSingleSided;
    options.stdinPath = RasterFile(Pages(c.colours));
    options.magPages = c.pages;
    FilterRun run = RunFilter(options);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.jobs.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
        const std::string& xml = run.jobs[i].xml;
        if (c.expected[i].empty()) {
            EXPECT_EQ(xml.find("magdata"), std::string::npos) << i << ": " << xml;
        } else {
            EXPECT_NE(xml.find(">" + c.expected[i] + "<"), std::string::npos) << i << ": " << xml;
        }
        for (const auto& page : c.pages) {
            if (page.second[0] != c.expected[i]) {
                EXPECT_EQ(xml.find(">" + page.second[0] + "<"), std::string::npos) << i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Filter, CardTracks,
    ::testing::Values(
        // Front page first: card 1 keeps its front page's tracks, card 2
        // takes its back page's.
        CardTracksCase{"frontFirst", "0", "RGBR", {{1, {"FRONTONE"}}, {4, {"BACKTWO"}}}, {"FRONTONE", "BACKTWO"}},
        // Back page first: the front page comes last and decides, also when
        // it has none.
        CardTracksCase{"backFirst", "1", "RGBR", {{1, {"BACKONE"}}, {4, {"FRONTTWO"}}}, {"", "FRONTTWO"}},
        // A card cut short before its front page has no front-page data, and
        // never the card before's.
        CardTracksCase{"backFirstCutShort", "1", "RGB", {{2, {"FRONTONE"}}}, {"FRONTONE", ""}}),
    [](const ::testing::TestParamInfo<CardTracksCase>& info) { return std::string(info.param.name); });

// The example writer (scripts/dvmagwrite) run as another user; its exit
// status, and what it said in out.
const char* const kMagWriter = DV_BINARY_DIR "/scripts/dvmagwrite";

int WriteStripeDataAs(const std::string& user, key_t key, const std::string& group,
                      const std::vector<std::string>& pages, std::string& out)
{
    switch_user::Account account;
    int pipeFds[2];
    if (!switch_user::Find(user, account) || pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    std::vector<std::string> args = {"dvmagwrite", "--key", std::to_string(key), "--group", group};
    args.insert(args.end(), pages.begin(), pages.end());
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 1);
        dup2(pipeFds[1], 2);
        // No scheduler answers: no job can start, the writer writes.
        setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
        if (!switch_user::Become(account))
            _exit(126);
        filter_child::Exec(kMagWriter, args);
    }
    close(pipeFds[1]);
    char buf[4096];
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof(buf))) > 0;)
        out.append(buf, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Tracks of every card job: its track-1 text, "" for a card without magdata.
std::vector<std::string> CardTrackTexts(const std::vector<CardJob>& jobs, const std::vector<std::string>& known)
{
    std::vector<std::string> texts;
    for (const CardJob& job : jobs) {
        std::string found;
        for (const std::string& track : known) {
            if (job.xml.find(">" + track + "<") != std::string::npos)
                found += found.empty() ? track : "+" + track;
        }
        if (found.empty() && job.xml.find("magdata") != std::string::npos)
            found = "magdata without known tracks";
        texts.push_back(found);
    }
    return texts;
}

struct OtherUserCase {
    const char* name;
    const char* group;                // the segment's group, as the writer sets it
    unsigned copies;                  // of every page
    bool sigterm;                     // the first job ends by SIGTERM at its first card
    bool pageFails;                   // the first job's page 2 cannot be converted
    int status;                       // the first job's exit status
    std::vector<std::string> cards;   // track 1 of each card job of the first job
    int warnings;                     // "WARNING:" lines about the segment in each job
};

void PrintTo(const OtherUserCase& c, std::ostream* os) { *os << c.name; }

class OtherUsersStripeData : public MagneticData, public ::testing::WithParamInterface<OtherUserCase> {};

// The writer (nobody) owns the segment and the filter runs as lp, as the
// scheduler runs it: the filter may not remove the segment. The first job's
// cards, every copy, carry their pages' tracks; the next job, for which
// nothing was written, carries none, however the first job ended.
TEST_P(OtherUsersStripeData, ReachOnlyTheJobTheyWereWrittenFor)
{
    SKIP_UNLESS_USERS_CAN_SWITCH();
    const OtherUserCase& c = GetParam();
    WritePpd({{"DualSidePrinting", "0false"}});
    const key_t key = NextSegmentKey();
    std::string said;
    ASSERT_EQ(WriteStripeDataAs("nobody", key, c.group, {"1", "ONE-T1", "ONE-T2", "", "2", "TWO-T1", "", "TWO-T3"}, said),
              0)
        << said;
    const std::vector<std::string> known = {"ONE-T1", "ONE-T2", "TWO-T1", "TWO-T3"};

    Options first;
    first.user = "lp";
    first.segmentKey = key;
    first.timeoutSeconds = 60;
    std::vector<dvtest::RasterPage> pages = Pages("RG", c.copies);
    if (c.pageFails) {
        pages[1].rowsToWrite = 100;  // the stream ends inside page 2
        first.args = {"1", "user", "title", "1", "", RasterFile(pages, "first.ras")};
    } else {
        first.args = kSingleSided;
        first.stdinPath = RasterFile(pages, "first.ras");
    }
    if (c.sigterm) {
        first.script = PrinterScript();
        Replace(first.script, "<print_state>done_ok</print_state>", "<print_state>printing</print_state>");
        first.sigtermAfterStarts = 1;
    }
    const FilterRun one = RunFilter(first);
    ASSERT_TRUE(one.finished);
    EXPECT_EQ(one.status, c.status) << one.err;
    EXPECT_EQ(CardTrackTexts(one.jobs, known), c.cards) << one.err;
    EXPECT_EQ(filter_child::LinesStartingWith(one.err, "WARNING: Stripe data"), c.warnings) << one.err;
    ExpectPrefixedLines(one.err);
    EXPECT_GE(shmget(key, 0, 0), 0) << "the filter removed the writer's segment: not the case under test";

    Options second;
    second.user = "lp";
    second.segmentKey = key;
    second.args = kSingleSided;
    second.stdinPath = RasterFile(Pages("RG"), "second.ras");
    const FilterRun two = RunFilter(second);
    RemoveSegment(key);
    ASSERT_TRUE(two.finished);
    EXPECT_EQ(two.status, 0) << two.err;
    EXPECT_EQ(CardTrackTexts(two.jobs, known), std::vector<std::string>({"", ""})) << two.err;
    EXPECT_EQ(filter_child::LinesStartingWith(two.err, "WARNING: Stripe data"), c.warnings) << two.err;
}

INSTANTIATE_TEST_SUITE_P(
    Filter, OtherUsersStripeData,
    ::testing::Values(
        OtherUserCase{"jobDone", "lp", 2, false, false, 0, {"ONE-T1+ONE-T2", "ONE-T1+ONE-T2", "TWO-T1+TWO-T3", "TWO-T1+TWO-T3"}, 0},
        OtherUserCase{"jobEndedBySigterm", "lp", 1, true, false, 0, {"ONE-T1+ONE-T2"}, 0},
        OtherUserCase{"pageNotConverted", "lp", 2, false, true, 1, {"ONE-T1+ONE-T2", "ONE-T1+ONE-T2"}, 0},
        // The filter's user may neither read nor clear the segment: nothing
        // is taken from it, in this job or any later one, and each job says so.
        OtherUserCase{"segmentNotTheFilters", "nogroup", 1, false, false, 0, {"", ""}, 1}),
    [](const ::testing::TestParamInfo<OtherUserCase>& info) { return std::string(info.param.name); });

// The example writer keeps the contract it shows: the segment is its user's,
// mode 0660 with the filter's group, record N at N x 772 with the page number
// and the marked tracks; it does not overwrite records no filter has taken,
// and writes into no other user's segment.
TEST_F(MagneticData, ExampleWriterKeepsTheContract)
{
    SKIP_UNLESS_USERS_CAN_SWITCH();
    switch_user::Account nobody, lp;
    ASSERT_TRUE(switch_user::Find("nobody", nobody));
    ASSERT_TRUE(switch_user::Find("lp", lp));
    const key_t key = NextSegmentKey();
    std::string said;
    ASSERT_EQ(WriteStripeDataAs("nobody", key, "lp", {"2", "", "TWO-T2", "", "131", "LAST", "", ""}, said), 0) << said;

    const int id = shmget(key, 0, 0);
    ASSERT_GE(id, 0);
    struct shmid_ds ds;
    ASSERT_EQ(shmctl(id, IPC_STAT, &ds), 0);
    EXPECT_EQ(ds.shm_perm.uid, nobody.uid);
    EXPECT_EQ(ds.shm_perm.gid, lp.gid);
    EXPECT_EQ(ds.shm_perm.mode & 0777, 0660u);
    EXPECT_EQ(ds.shm_segsz, kSegmentSize);
    const auto segment = [&] {
        std::string bytes(kSegmentSize, '\0');
        void* at = shmat(id, nullptr, SHM_RDONLY);
        if (at != reinterpret_cast<void*>(-1)) {
            std::memcpy(&bytes[0], at, bytes.size());
            shmdt(at);
        }
        return bytes;
    };
    std::string bytes = segment();
    std::string expected(kSegmentSize, '\0');
    const auto put = [&](int page, int track, const std::string& text) {
        const int32_t number = page;
        std::memcpy(&expected[page * kRecordSize], &number, 4);
        expected.replace(page * kRecordSize + 4 + 256 * (track - 1), text.size(), text);
    };
    put(2, 2, "%TWO-T2");
    put(131, 1, "%LAST");
    EXPECT_EQ(bytes, expected);

    said.clear();
    EXPECT_EQ(WriteStripeDataAs("nobody", key, "lp", {"1", "NEW", "", ""}, said), 3);
    EXPECT_NE(said.find("2 record(s) of an earlier job have not been taken"), std::string::npos) << said;
    EXPECT_EQ(segment(), expected);
    said.clear();
    EXPECT_EQ(WriteStripeDataAs("daemon", key, "lp", {"--replace", "1", "NEW", "", ""}, said), 2);
    EXPECT_NE(said.find("belongs to another user"), std::string::npos) << said;
    EXPECT_EQ(segment(), expected);

    said.clear();
    EXPECT_EQ(WriteStripeDataAs("nobody", key, "lp", {"--replace"}, said), 0) << said;
    bytes = segment();
    EXPECT_EQ(bytes.find_first_not_of('\0'), std::string::npos) << "records left after --replace without pages";
    RemoveSegment(key);
}

} // namespace
