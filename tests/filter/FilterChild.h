// Runs a piece of filter code in a forked child with chosen descriptors 1, 3
// and 4, as CUPS would give them to the filter.
#ifndef FILTERCHILD_H
#define FILTERCHILD_H

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace filter_child {

// Descriptor to put in place; -1 closes it, -2 leaves it as it is.
struct Descriptors {
    int out = -2;
    int backChannel = -2;
    int sideChannel = -2;
    int err = -2;
};

inline void Place(int from, int to)
{
    if (from == -1)
        close(to);
    else if (from >= 0 && from != to)
        dup2(from, to);
}

// Starts body in a child; the child ends with body's result. The child
// never returns into the test program.
inline pid_t Start(const Descriptors& fds, const std::function<int()>& body)
{
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    Place(fds.out, STDOUT_FILENO);
    Place(fds.backChannel, 3);
    Place(fds.sideChannel, 4);
    Place(fds.err, STDERR_FILENO);
    int rc = body();
    fflush(stdout);
    _exit(rc);
}

// In a child: runs the program at path with args (args[0] is its name);
// never returns.
[[noreturn]] inline void Exec(const char* path, std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    execv(path, argv.data());
    _exit(127);
}

// The child's exit status; -1 when it had to be killed after timeoutMs,
// -2 when a signal ended it.
inline int Wait(pid_t pid, int timeoutMs = 20000)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        if (r < 0)
            return -2;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// The number of lines of a child's standard error (CUPS reads it line by
// line) that start with prefix.
inline int LinesStartingWith(const std::string& text, const std::string& prefix)
{
    int n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

} // namespace filter_child

#endif
