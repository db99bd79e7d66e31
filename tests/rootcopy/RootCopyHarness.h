#ifndef DV_TEST_ROOTCOPYHARNESS_H
#define DV_TEST_ROOTCOPYHARNESS_H

// dvrootcopyd as a plain process on a free loopback port, with its folders in
// a scratch tree, and a client that asks it as root or as another user.
// Header only: it needs DV_BINARY_DIR of the test program.

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "PeerProcess.h"
#include "TempDir.h"

namespace dvtest {

// A user other than root: uid, gid and the name of the primary group.
struct OtherUser {
    uid_t uid = 0;
    gid_t gid = 0;
    std::string group;
    bool found = false;
};

inline OtherUser Nobody()
{
    OtherUser who;
    const passwd* pw = getpwnam("nobody");
    if (pw == nullptr)
        return who;
    who.uid = pw->pw_uid;
    who.gid = pw->pw_gid;
    const group* gr = getgrgid(pw->pw_gid);
    who.group = gr != nullptr ? gr->gr_name : "";
    who.found = !who.group.empty();
    return who;
}

// Switches this (child) process to the user; false when it cannot.
inline bool BecomeUser(const OtherUser& as)
{
    return setgroups(0, nullptr) == 0 && setgid(as.gid) == 0 && setuid(as.uid) == 0;
}

// A new connection to 127.0.0.1:port, its sends given up after sendTimeout
// when one is given; -1 when it cannot be made.
inline int ConnectLoopback(int port, const timeval* sendTimeout = nullptr)
{
    const int s = dvtest::ConnectToPeer(port);
    if (s >= 0 && sendTimeout != nullptr)
        setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, sendTimeout, sizeof *sendTimeout);
    return s;
}

// Standard error goes into a file while it lives: a process started
// meanwhile keeps writing there.
class StderrInto {
public:
    explicit StderrInto(const std::string& path) : m_saved(fcntl(2, F_DUPFD_CLOEXEC, 0))
    {
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        fflush(stderr);
        if (file >= 0) {
            dup2(file, 2);
            close(file);
        }
    }
    ~StderrInto()
    {
        fflush(stderr);
        dup2(m_saved, 2);
        close(m_saved);
    }
    StderrInto(const StderrInto&) = delete;
    StderrInto& operator=(const StderrInto&) = delete;

private:
    int m_saved;
};

// Every byte from fd up to its end; fd is closed.
inline std::string ReadToEnd(int fd)
{
    std::string bytes;
    char buf[512];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        bytes.append(buf, static_cast<size_t>(n));
    close(fd);
    return bytes;
}

// Runs body in a child process that is `as` and returns what it returns;
// "<child failed N>" when the child could not become the user or ended
// otherwise.
inline std::string InChildAs(const OtherUser& as, const std::function<std::string()>& body)
{
    int result[2];
    if (pipe2(result, O_CLOEXEC) != 0)
        return "<no pipe>";
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(result[0]);
        if (!BecomeUser(as))
            _exit(3);
        const std::string out = body();
        (void)!write(result[1], out.data(), out.size());
        _exit(0);
    }
    close(result[1]);
    const std::string out = ReadToEnd(result[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "<child failed " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ">";
    return out;
}

// Sends request in one piece (nothing when silent; spread over spreadSeconds
// in pieces 0.1 s apart when given) from a child process that runs as `as`
// when given, and returns every byte of the reply up to the service's close;
// "<no reply>" when nothing came within waitSeconds. endSide: the client ends
// its side once the request is sent.
inline std::string Ask(int port, const std::string& request, const OtherUser* as = nullptr, bool silent = false,
                       int waitSeconds = 10, double spreadSeconds = 0, bool endSide = false)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return "<no pipe>";
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        if (as != nullptr && !BecomeUser(*as))
            _exit(3);
        // Made after the switch: the kernel gives the socket its maker's uid.
        const int s = ConnectLoopback(port);
        if (s < 0)
            _exit(4);
        const size_t pieces = spreadSeconds > 0 ? static_cast<size_t>(spreadSeconds * 10) + 1 : 1;
        const size_t step = (request.size() + pieces - 1) / pieces;
        for (size_t at = 0; !silent && at < request.size(); at += step) {
            if (at > 0)
                usleep(100000);
            const size_t n = std::min(step, request.size() - at);
            if (send(s, request.data() + at, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n))
                _exit(5);
        }
        if (endSide && shutdown(s, SHUT_WR) != 0)
            _exit(6);
        std::string reply;
        char buf[512];
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
        bool closed = false;
        while (!closed && std::chrono::steady_clock::now() < until) {
            pollfd p = {s, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            const ssize_t n = recv(s, buf, sizeof buf, 0);
            if (n <= 0)
                closed = true;
            else
                reply.append(buf, static_cast<size_t>(n));
        }
        if (!closed)
            reply = "<no reply>";
        (void)!write(fds[1], reply.data(), reply.size());
        _exit(0);
    }
    close(fds[1]);
    const std::string reply = ReadToEnd(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "<client failed " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ">";
    return reply;
}

// The service with its folders below one scratch tree (traversable by every
// user, so other users' sources can live in Sources()).
class RootCopyDaemon {
public:
    // ppdDir: the scheduler's PPD folder (a scratch one when empty); server:
    // CUPS_SERVER for the service (unset when empty); runAs: the user the
    // service runs as (root when null), who then owns the images folder;
    // files: its descriptor limit, soft and hard (as inherited when 0).
    RootCopyDaemon(std::vector<std::string> options, const std::string& ppdDir = "",
                   const std::string& server = "", const OtherUser* runAs = nullptr, unsigned files = 0)
        : m_dir("dvrootcopy.")
    {
        chmod(m_dir.Path().c_str(), 0755);
        for (const char* sub : {"driver", "driver/images", "src", "ppd"}) {
            mkdir(m_dir.File(sub).c_str(), 0755);
        }
        m_ppdDir = ppdDir.empty() ? m_dir.File("ppd") + "/" : ppdDir;
        EnvOverride driver("DV_DRIVER_DIR", m_dir.File("driver") + "/");
        EnvOverride ppd("DV_CUPS_PPD_DIR", m_ppdDir);
        EnvOverride cups("CUPS_SERVER", server.empty() ? "127.0.0.1:9" : server);
        std::vector<std::string> args;
        if (runAs != nullptr) {
            mkdir(m_dir.File("private").c_str(), 0700);
            for (const char* sub : {"private", "driver/images"})
                (void)!chown(m_dir.File(sub).c_str(), runAs->uid, runAs->gid);
            args = {"setpriv", "--reuid=" + std::to_string(runAs->uid), "--regid=" + std::to_string(runAs->gid),
                    "--clear-groups"};
        }
        if (files != 0)
            args.insert(args.begin(), {"prlimit", "--nofile=" + std::to_string(files) + ":" + std::to_string(files), "--"});
        for (const std::string& a : {std::string(DV_BINARY_DIR) + "/rootcopy/dvrootcopyd", std::string("--port"),
                                     std::string("0"), std::string("--private-dir"), m_dir.File("private")})
            args.push_back(a);
        args.insert(args.end(), options.begin(), options.end());
        m_port = StartPeer(args, m_pid);
    }
    ~RootCopyDaemon() { StopPeer(m_pid); }
    RootCopyDaemon(const RootCopyDaemon&) = delete;
    RootCopyDaemon& operator=(const RootCopyDaemon&) = delete;

    int Port() const { return m_port; }
    pid_t Pid() const { return m_pid; }
    std::string Images() const { return m_dir.File("driver/images") + "/"; }
    std::string PPDDir() const { return m_ppdDir; }
    // A folder for sources, readable by everyone.
    std::string Sources() const { return m_dir.File("src") + "/"; }
    std::string Private() const { return m_dir.File("private"); }

private:
    TempDir m_dir;
    std::string m_ppdDir;
    pid_t m_pid = -1;
    int m_port = 0;
};

inline std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void Spit(const std::string& path, const std::string& bytes, mode_t mode = 0644)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    chmod(path.c_str(), mode);
}

// Every entry of a folder with its bytes (links as "-> target").
inline std::map<std::string, std::string> Snapshot(const std::string& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string path = e.path().string();
        if (e.is_symlink())
            files[e.path().filename().string()] = "-> " + std::filesystem::read_symlink(e.path()).string();
        else
            files[e.path().filename().string()] = e.is_regular_file() ? Slurp(path) : "<not a file>";
    }
    return files;
}

} // namespace dvtest

#endif
