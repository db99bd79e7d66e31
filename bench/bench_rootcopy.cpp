// The root copy service under local users' floods, as a person runs it (as
// root, with the user nobody as the stranger):
//
// - RootBesideTrickle: several processes of nobody each hold thousands of
//   connections and send each one byte every 40 ms, opening a new one
//   whenever the service ends one. Each iteration is one request of root's
//   (a bitmap copy), timed from its connect to the reply; its bound is the
//   service's 5 s request time-out.
// - RefusalLogUnderFlood: several processes of nobody open short
//   connections as fast as they can for 10 s, each read to the service's
//   refusal; then the service's log, in bytes and lines.
//
// The service is the built dvrootcopyd on a free loopback port, its log (its
// standard error) kept in a file. Counters: root_max_s (slowest request of
// root's), strangers_connected (connections the strangers made), log_bytes,
// log_lines, refused.
#include <fcntl.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BmpFile.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Stranger {
    uid_t uid = 0;
    gid_t gid = 0;
    bool found = false;
};

Stranger Nobody()
{
    Stranger who;
    if (const passwd* pw = getpwnam("nobody")) {
        who.uid = pw->pw_uid;
        who.gid = pw->pw_gid;
        who.found = true;
    }
    return who;
}

int Connect(int port, bool wait)
{
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (wait ? 0 : SOCK_NONBLOCK), 0);
    if (s < 0)
        return -1;
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
        close(s);
        return -1;
    }
    return s;
}

// dvrootcopyd on a free loopback port with its folders in a scratch tree and
// its standard error in log.
class Service {
public:
    Service()
    {
        char dir[] = "/tmp/dvrootcopy-bench.XXXXXX";
        if (mkdtemp(dir) == nullptr)
            return;
        m_dir = dir;
        chmod(m_dir.c_str(), 0755);
        for (const char* sub : {"/driver", "/driver/images", "/src"})
            mkdir((m_dir + sub).c_str(), 0755);
        std::ofstream(m_dir + "/src/a.bmp", std::ios::binary) << dvtest::MakeBmpFile(3, 3, 24);
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return;
        fflush(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], 1);
            const int log = open(Log().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(log, 2);
            // The descriptor limits systemd gives a service by default.
            const rlimit files = {1024, 524288};
            setrlimit(RLIMIT_NOFILE, &files);
            setenv("DV_DRIVER_DIR", (m_dir + "/driver/").c_str(), 1);
            setenv("CUPS_SERVER", "127.0.0.1:9", 1);
            execl(DV_ROOTCOPYD, DV_ROOTCOPYD, "--port", "0", "--private-dir", (m_dir + "/private").c_str(),
                  nullptr);
            _exit(127);
        }
        close(out[1]);
        char line[64] = {};
        size_t got = 0;
        pollfd p = {out[0], POLLIN, 0};
        while (got < sizeof line - 1 && poll(&p, 1, 10000) > 0) {
            const ssize_t n = read(out[0], line + got, 1);
            if (n <= 0 || line[got] == '\n')
                break;
            ++got;
        }
        close(out[0]);
        std::sscanf(line, "PORT %d", &m_port);
    }
    ~Service()
    {
        Stop();
        if (!m_dir.empty())
            std::system(("rm -rf '" + m_dir + "'").c_str());
    }
    // Stops it (its counts are written on the way out).
    void Stop()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }
    int Port() const { return m_port; }
    std::string Log() const { return m_dir + "/service.log"; }
    std::string Request() const { return m_dir + "/src/a.bmp|" + m_dir + "/driver/images/a.bmp"; }

private:
    std::string m_dir;
    pid_t m_pid = -1;
    int m_port = 0;
};

// Processes of the stranger, each running body(port, stop) until the stop
// pipe closes (60 s at most) and writing back one count.
class Strangers {
public:
    Strangers(int processes, int port, long (*body)(int port, int stop, long arg), long arg)
    {
        const Stranger nobody = Nobody();
        int stop[2];
        if (!nobody.found || pipe2(stop, O_CLOEXEC) != 0)
            return;
        for (int i = 0; i < processes; ++i) {
            int report[2];
            if (pipe2(report, O_CLOEXEC) != 0)
                break;
            fflush(nullptr);
            const pid_t pid = fork();
            if (pid == 0) {
                close(stop[1]);
                close(report[0]);
                if (setgroups(0, nullptr) != 0 || setgid(nobody.gid) != 0 || setuid(nobody.uid) != 0)
                    _exit(3);
                const long count = body(port, stop[0], arg);
                (void)!write(report[1], &count, sizeof count);
                _exit(0);
            }
            close(report[1]);
            m_children.push_back({pid, report[0]});
        }
        close(stop[0]);
        m_stop = stop[1];
    }
    // Stops them and returns the sum of their counts.
    long Stop()
    {
        if (m_stop >= 0)
            close(m_stop);
        m_stop = -1;
        long sum = 0;
        for (const Child& c : m_children) {
            long count = 0;
            if (read(c.report, &count, sizeof count) == static_cast<ssize_t>(sizeof count))
                sum += count;
            close(c.report);
            waitpid(c.pid, nullptr, 0);
        }
        m_children.clear();
        return sum;
    }
    ~Strangers() { Stop(); }
    size_t Count() const { return m_children.size(); }

private:
    struct Child {
        pid_t pid;
        int report;
    };
    std::vector<Child> m_children;
    int m_stop = -1;
};

bool Stopped(int stop, Clock::time_point start)
{
    pollfd p = {stop, POLLIN, 0};
    return poll(&p, 1, 0) != 0 || Since(start) > 60;
}

// `connections` connections at once, one byte each every 40 ms; one the
// service ended is opened again. Returns the connections made.
long Trickle(int port, int stop, long connections)
{
    const auto start = Clock::now();
    std::vector<int> fds(static_cast<size_t>(connections), -1);
    long made = 0;
    while (!Stopped(stop, start)) {
        const auto tick = Clock::now();
        for (int& fd : fds) {
            if (fd < 0) {
                fd = Connect(port, false);
                made += fd >= 0;
                continue;
            }
            char sink[64];
            while (recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
            }
            if (send(fd, "x", 1, MSG_DONTWAIT | MSG_NOSIGNAL) < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                close(fd);
                fd = -1;
            }
        }
        const double left = 0.04 - Since(tick);
        if (left > 0)
            usleep(static_cast<useconds_t>(left * 1e6));
    }
    for (int fd : fds)
        if (fd >= 0)
            close(fd);
    return made;
}

// Short connections one after another, each read to its end. Returns those
// refused.
long Knock(int port, int stop, long)
{
    const auto start = Clock::now();
    long refused = 0;
    while (!Stopped(stop, start) && Since(start) < 10) {
        const int fd = Connect(port, true);
        if (fd < 0) {
            usleep(1000);
            continue;
        }
        std::string reply;
        char buf[64];
        ssize_t n;
        while ((n = recv(fd, buf, sizeof buf, 0)) > 0)
            reply.append(buf, static_cast<size_t>(n));
        refused += reply == "ERROR not allowed";
        close(fd);
    }
    return refused;
}

// Root's request: seconds from the connect to the reply's end; -1 when the
// reply was not "OK".
double AskAsRoot(const Service& service)
{
    const auto start = Clock::now();
    const int fd = Connect(service.Port(), true);
    if (fd < 0)
        return -1;
    const std::string request = service.Request();
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        close(fd);
        return -1;
    }
    shutdown(fd, SHUT_WR);
    std::string reply;
    char buf[256];
    pollfd p = {fd, POLLIN, 0};
    while (Since(start) < 30 && poll(&p, 1, 1000) >= 0) {
        if (p.revents == 0)
            continue;
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        reply.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return reply == "OK" ? Since(start) : -1;
}

bool Ready(benchmark::State& state)
{
    if (geteuid() != 0 || !Nobody().found) {
        state.SkipWithError("needs root and the user nobody");
        return false;
    }
    rlimit files;
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    return true;
}

void LogCounters(benchmark::State& state, const std::string& log)
{
    const std::string text = Slurp(log);
    state.counters["log_bytes"] = static_cast<double>(text.size());
    state.counters["log_lines"] = static_cast<double>(std::count(text.begin(), text.end(), '\n'));
}

void RootBesideTrickle(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const int processes = static_cast<int>(state.range(0));
    const long connections = state.range(1);
    rlimit files;
    getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < static_cast<rlim_t>(connections) + 64) {
        state.SkipWithError("too few file descriptors for the connections");
        return;
    }
    Service service;
    if (service.Port() <= 0) {
        state.SkipWithError("dvrootcopyd did not start");
        return;
    }
    Strangers strangers(processes, service.Port(), Trickle, connections);
    // In full flow before root asks.
    sleep(3);
    double most = 0;
    long failed = 0;
    for (auto _ : state) {
        const double took = AskAsRoot(service);
        failed += took < 0;
        most = std::max(most, took);
        state.SetIterationTime(took < 0 ? 30 : took);
        usleep(300000);
    }
    state.counters["strangers_connected"] = static_cast<double>(strangers.Stop());
    service.Stop();
    state.counters["root_max_s"] = most;
    state.counters["root_failed"] = static_cast<double>(failed);
    LogCounters(state, service.Log());
}

void RefusalLogUnderFlood(benchmark::State& state)
{
    if (!Ready(state))
        return;
    for (auto _ : state) {
        Service service;
        if (service.Port() <= 0) {
            state.SkipWithError("dvrootcopyd did not start");
            return;
        }
        Strangers strangers(static_cast<int>(state.range(0)), service.Port(), Knock, 0);
        sleep(10);
        state.counters["refused"] = static_cast<double>(strangers.Stop());
        service.Stop();
        LogCounters(state, service.Log());
    }
}

} // namespace

BENCHMARK(RootBesideTrickle)
    ->ArgNames({"processes", "connections"})
    ->Args({4, 3000})
    ->Args({8, 3000})
    ->Iterations(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(RefusalLogUnderFlood)->ArgName("processes")->Arg(4)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
