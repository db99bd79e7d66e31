/*
 * Runs a Python printer program as a child process and reads back the frames it noted in a text
 * file inside a scratch folder. Both constructors go through Start, which writes the optional
 * script, builds the command line and keeps the child's port and pid; after a failed start the
 * port is 0. The readers open the record afresh on each call while the child may still be adding
 * to it, so waiting means polling that file.
 */
#include "PrinterPeer.h"

#include "PeerProcess.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Records hold megabytes of card data: decoded through a plain table, not
// through a string conversion per byte (seconds per card in a sanitizer
// build), and optimised even in a debug build where the compiler allows it.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("O2")))
#endif
std::string FromHex(const std::string& hex)
{
    std::string out;
    // The record is split at whitespace, so an empty field needs a word of its own: "-".
    if (hex == "-")
        return out;
    static signed char digits[256];
    // The static initialiser fills the table once, on the first call that gets here; characters
    // that are no hex digit hold -1.
    static const bool filled = [] {
        for (int c = 0; c < 256; ++c)
            digits[c] = static_cast<signed char>(HexDigit(static_cast<char>(c)));
        return true;
    }();
    (void)filled;
    // Two digits make one byte; an odd last digit is dropped, so "414" gives the single byte 0x41.
    out.resize(hex.size() / 2);
    const unsigned char* in = reinterpret_cast<const unsigned char*>(hex.data());
    char* to = &out[0];
    const size_t n = out.size();
    for (size_t i = 0; i < n; ++i, in += 2) {
        const int high = digits[in[0]], low = digits[in[1]];
        // The slow path is for pairs outside the table: std::stoi throws on "zz" but reads "4z" as
        // 4.
        if (high < 0 || low < 0)
            to[i] = static_cast<char>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
        else
            to[i] = static_cast<char>(high << 4 | low);
    }
    return out;
}

std::string FormatSeconds(double s)
{
    char buf[32];
    snprintf(buf, sizeof buf, "%.3f", s);
    return buf;
}

} // namespace

std::string PrinterPeer::DefaultPeersDir()
{
    std::string here = __FILE__;
    size_t slash = here.rfind('/');
    return (slash == std::string::npos ? std::string(".") : here.substr(0, slash)) + "/../peers";
}

PrinterPeer::PrinterPeer(const Options& options)
{
    Start(options);
}

PrinterPeer::PrinterPeer(const std::string& scriptJson)
{
    Options options;
    options.scriptJson = scriptJson;
    Start(options);
}

PrinterPeer::~PrinterPeer()
{
    Stop();
}

void PrinterPeer::Start(const Options& options)
{
    m_host = options.host;
    if (m_dir.Path().empty())
        return;
    m_record = m_dir.File("frames.txt");
    std::string script;
    if (!options.scriptJson.empty()) {
        script = m_dir.File("script.json");
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before the child starts.
        std::ofstream(script) << options.scriptJson;
    }
    std::string program = (options.peersDir.empty() ? DefaultPeersDir() : options.peersDir) + "/printer.py";

    // Port 0 leaves the choice to the child; StartPeer learns the number from its "PORT <n>" line.
    std::vector<std::string> args = {"python3", program, "--host", options.host, "--port", "0",
        "--record", m_record, "--lifetime", FormatSeconds(options.lifetimeSeconds)};
    if (options.quickAck)
        args.push_back("--quick-ack");
    if (!script.empty()) {
        args.push_back("--script");
        args.push_back(script);
    }
    m_port = dvtest::StartPeer(args, m_pid);
    // A child that never named its port may still be running, so it is ended here.
    if (m_port == 0)
        Stop();
}

// The folder stays until the object goes, so frames can still be read after a stop.
void PrinterPeer::Stop()
{
    dvtest::StopPeer(m_pid);
}

std::string PrinterPeer::ReadRecord() const
{
    std::ifstream in(m_record);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<PrinterPeer::Frame> PrinterPeer::Frames() const
{
    std::vector<Frame> frames;
    // Whole lines only: the stand-in may be writing the last one.
    std::string record = ReadRecord();
    // "FRAME a\nFRA" keeps only "FRAME a\n"; with no newline at all, everything goes.
    record.erase(record.rfind('\n') == std::string::npos ? 0 : record.rfind('\n') + 1);
    std::istringstream in(record);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind, magic, payload;
        Frame f;
        if (!(words >> kind) || kind != "FRAME")
            continue;
        // Numbers are read as decimal, in exactly this field order; a line with a missing or
        // unreadable field is skipped.
        if (!(words >> f.connection >> magic >> f.command >> f.sub >> f.option1 >> f.option2 >> f.parameter >> f.length >> payload))
            continue;
        f.magic = FromHex(magic);
        f.payload = FromHex(payload);
        frames.push_back(f);
    }
    return frames;
}

// On timeout this returns what has arrived, which may be fewer than count; a count of 0 returns at
// once.
std::vector<PrinterPeer::Frame> PrinterPeer::WaitFrames(size_t count, int timeoutMs) const
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<Frame> frames = Frames();
    while (frames.size() < count && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        frames = Frames();
    }
    return frames;
}

bool PrinterPeer::WaitClosed(int connection, int timeoutMs) const
{
    // The newline keeps connection 1 from matching "CLOSE 12" or a line only half written.
    const std::string want = "CLOSE " + std::to_string(connection) + "\n";
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (ReadRecord().find(want) != std::string::npos)
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
