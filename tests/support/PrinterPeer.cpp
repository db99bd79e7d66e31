#include "PrinterPeer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

std::string FromHex(const std::string& hex)
{
    std::string out;
    if (hex == "-")
        return out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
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
    if (!m_dir.empty()) {
        unlink(m_record.c_str());
        unlink((m_dir + "/script.json").c_str());
        rmdir(m_dir.c_str());
    }
}

void PrinterPeer::Start(const Options& options)
{
    m_host = options.host;
    char tmpl[] = "/tmp/dvpeer.XXXXXX";
    if (!mkdtemp(tmpl))
        return;
    m_dir = tmpl;
    m_record = m_dir + "/frames.txt";
    std::string script;
    if (!options.scriptJson.empty()) {
        script = m_dir + "/script.json";
        std::ofstream(script) << options.scriptJson;
    }
    std::string program = (options.peersDir.empty() ? DefaultPeersDir() : options.peersDir) + "/printer.py";

    std::vector<std::string> args = {"python3", program, "--host", options.host, "--port", "0",
        "--record", m_record, "--lifetime", FormatSeconds(options.lifetimeSeconds)};
    if (!script.empty()) {
        args.push_back("--script");
        args.push_back(script);
    }

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return;
    pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        return;
    }
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execvp("python3", argv.data());
        _exit(127);
    }
    close(out[1]);
    m_pid = pid;

    // The first line is "PORT <n>".
    std::string line;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
        struct pollfd p = {out[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buf[64];
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0)
            break;
        line.append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    int port = 0;
    if (sscanf(line.c_str(), "PORT %d", &port) == 1 && port > 0)
        m_port = port;
    else
        Stop();
}

void PrinterPeer::Stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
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
    std::istringstream in(ReadRecord());
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind, magic, payload;
        Frame f;
        if (!(words >> kind) || kind != "FRAME")
            continue;
        if (!(words >> f.connection >> magic >> f.command >> f.sub >> f.option1 >> f.option2 >> f.parameter >> f.length >> payload))
            continue; // a line still being written
        f.magic = FromHex(magic);
        f.payload = FromHex(payload);
        frames.push_back(f);
    }
    return frames;
}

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
