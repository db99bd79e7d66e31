/*
 * Runs a helper program as a child process and learns its port from the "PORT n" line it prints.
 * SpawnPeer returns the read end of the child's output, WaitPeerPort reads that line and closes
 * the descriptor, and StartPeer does both. A port of 0 means failure, but pid may still name a
 * running child, so StopPeer is needed even then.
 */
#include "PeerProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace dvtest {

int StartPeer(std::vector<std::string> args, pid_t& pid)
{
    return WaitPeerPort(SpawnPeer(std::move(args), pid));
}

int SpawnPeer(std::vector<std::string> args, pid_t& pid)
{
    pid = -1;
    if (args.empty())
        return -1;
    // The stand-ins use only the standard library: no site start-up hooks.
    if (args[0] == "python3") {
        args[0] = DV_PYTHON;
        args.insert(args.begin() + 1, "-S");
    }
    int out[2];
    // Both ends close on exec, but the copy that dup2 puts on standard output does not, so the
    // peer can still write.
    if (pipe2(out, O_CLOEXEC) != 0)
        return -1;
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    if (child < 0) {
        close(out[0]);
        close(out[1]);
        return -1;
    }
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // Without this the parent would hold a write end itself, and read would never report the end
    // of output when the child dies.
    close(out[1]);
    pid = child;
    return out[0];
}

int WaitPeerPort(int output)
{
    if (output < 0)
        return 0;
    std::string line;
    // A Python start takes seconds on a loaded machine; the bound only keeps
    // a peer that never starts from hanging the test.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
        struct pollfd p = {output, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buf[64];
        ssize_t n = read(output, buf, sizeof buf);
        if (n <= 0)
            break;
        line.append(buf, static_cast<size_t>(n));
    }
    close(output);
    int port = 0;
    if (sscanf(line.c_str(), "PORT %d", &port) != 1 || port <= 0)
        port = 0;
    return port;
}

void StopPeer(pid_t& pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    // Allows about two seconds, 100 waits of 20 ms, before SIGKILL.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

int ConnectToPeer(int port)
{
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    // Sends small writes at once instead of gathering them.
    int on = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return s;
}

} // namespace dvtest
