/*
 * Forks a short-lived child that takes on the asker's identity, opens the file itself and sends
 * device, inode and bytes through a pipe, so the kernel checks access against the asker's rights.
 * The parent gathers the output under one deadline and a size cap, then reaps the child. Failures
 * inside the child travel as its exit code, which the parent turns into error text. Output counts
 * only after a clean end of the pipe and exit code 0.
 */
#include "RootCopySource.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// Exit codes of the reading child.
enum : int {
    kRead = 0,
    kNoSwitch = 10,
    kNoOpen = 11,
    kNotRegular = 12,
    kTooLarge = 13,
    kReadFailed = 14,
    kLink = 15,
    kDenied = 16,
    kMissing = 17,
};

const size_t kIdentity = 16; // device and inode, 8 bytes each, before the bytes

// Returns 1 when the child was reaped, 0 when it still runs at the deadline, -1 when waitpid
// fails. The clock is read after waitpid, so a child that has already ended is collected even at
// the deadline.
int ReapWithin(pid_t child, Clock::time_point deadline, int* status)
{
    for (;;) {
        const pid_t r = waitpid(child, status, WNOHANG);
        if (r == child)
            return 1;
        if (r < 0 && errno != EINTR)
            return -1;
        if (Clock::now() >= deadline)
            return 0;
        usleep(2000);
    }
}

void KillAndReap(pid_t child)
{
    kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

// Becomes the asker; the service's own uid needs no switch.
bool SwitchTo(const DvAsker& asker)
{
    // Without root no switch is possible, so only a request from the process's own user can go on.
    if (geteuid() != 0)
        return asker.uid == geteuid();
    // The order matters: setuid gives up the root rights that setgroups and setgid need, so it
    // comes last.
    if (setgroups(asker.groups.size(), asker.groups.data()) != 0 || setgid(asker.gid) != 0
        || setuid(asker.uid) != 0)
        return false;
    return getuid() == asker.uid && geteuid() == asker.uid && getegid() == asker.gid;
}

int ReadInChild(int out, const DvAsker& asker, const std::string& path, size_t maxBytes)
{
    if (!SwitchTo(asker))
        return kNoSwitch;
    // Non-blocking, so a FIFO in place of a file cannot hold the child.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP)
            return kLink;
        if (errno == EACCES || errno == EPERM)
            return kDenied;
        if (errno == ENOENT || errno == ENOTDIR)
            return kMissing;
        return kNoOpen;
    }
    struct stat st;
    // Type, size and identity are taken from the open descriptor, so they describe the very file
    // being read even if the path is renamed meanwhile.
    if (fstat(fd, &st) != 0)
        return kNoOpen;
    if (!S_ISREG(st.st_mode))
        return kNotRegular;
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxBytes)
        return kTooLarge;
    unsigned char identity[kIdentity];
    const uint64_t device = st.st_dev;
    const uint64_t inode = st.st_ino;
    std::memcpy(identity, &device, 8);
    std::memcpy(identity + 8, &inode, 8);
    // Sent before any content, so an empty file still yields 16 bytes.
    if (!DvWriteAll(out, identity, sizeof identity))
        return kReadFailed;
    std::vector<char> buffer(65536);
    size_t total = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return kReadFailed;
        if (n == 0)
            return kRead;
        total += static_cast<size_t>(n);
        // The file grew while it was read.
        if (total > maxBytes)
            return kTooLarge;
        if (!DvWriteAll(out, buffer.data(), static_cast<size_t>(n)))
            return kReadFailed;
    }
}

const char* ChildError(int code)
{
    // Open and read failures without a case of their own share the default text.
    switch (code) {
    case kNoSwitch: return "cannot read the source as the asking user";
    case kNotRegular: return "source is not a regular file";
    case kTooLarge: return "source is too large";
    case kLink: return "source is a symbolic link";
    case kDenied: return "source is not readable by the asking user";
    case kMissing: return "source does not exist";
    default: return "cannot read the source";
    }
}

} // namespace

DvChildResult DvRunChild(const std::function<int(int)>& work, size_t maxOutput, double seconds)
{
    DvChildResult result;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return result;
    // One deadline covers both draining the pipe and waiting for the exit.
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return result;
    }
    if (child == 0) {
        close(fds[0]);
        // An ignored SIGPIPE would be inherited through fork; with the default action, writing
        // after the parent has closed its end terminates the child.
        signal(SIGPIPE, SIG_DFL);
        const int code = work(fds[1]);
        // _exit skips the exit handlers and stdio buffers copied from the parent.
        _exit(code);
    }
    // While the parent held its own write end, read would never report end of file.
    close(fds[1]);
    const int in = fds[0];
    std::vector<unsigned char> buffer(65536);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            result.end = DvChildEnd::TimedOut;
            break;
        }
        pollfd p = {in, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        // On a poll timeout the loop goes back to the deadline check, which ends it.
        if (ready <= 0)
            continue;
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            result.end = DvChildEnd::Done;
            break;
        }
        if (result.output.size() + static_cast<size_t>(n) > maxOutput) {
            result.end = DvChildEnd::TooMuch;
            break;
        }
        result.output.insert(result.output.end(), buffer.begin(), buffer.begin() + n);
    }
    close(in);
    // End of file only shows that the write end is closed; the child may still be running, so its
    // exit is awaited too.
    if (result.end == DvChildEnd::Done) {
        int status = 0;
        const int reaped = ReapWithin(child, deadline, &status);
        if (reaped == 1) {
            if (WIFEXITED(status)) {
                result.status = WEXITSTATUS(status);
            } else {
                result.end = DvChildEnd::Killed;
            }
            return result;
        }
        result.end = reaped == 0 ? DvChildEnd::TimedOut : DvChildEnd::NoChild;
    }
    KillAndReap(child);
    result.output.clear();
    return result;
}

DvSourceFile DvReadSourceAs(const DvAsker& asker, const std::string& path, size_t maxBytes, double seconds)
{
    DvSourceFile source;
    // The cap includes the identity: with maxBytes 100 it is 116, exactly what a 100-byte file
    // produces.
    const DvChildResult run = DvRunChild(
        [&](int out) { return ReadInChild(out, asker, path, maxBytes); }, kIdentity + maxBytes, seconds);
    switch (run.end) {
    case DvChildEnd::Done:
        break;
    case DvChildEnd::TimedOut:
        source.error = "source not read within the time limit";
        return source;
    case DvChildEnd::TooMuch:
        source.error = ChildError(kTooLarge);
        return source;
    default:
        source.error = ChildError(kNoOpen);
        return source;
    }
    // Exit code 0 with fewer than 16 bytes is treated as a failed read, which also keeps the
    // copies below within the output.
    if (run.status != kRead || run.output.size() < kIdentity) {
        source.error = ChildError(run.status == kRead ? kReadFailed : run.status);
        return source;
    }
    uint64_t device = 0;
    uint64_t inode = 0;
    std::memcpy(&device, run.output.data(), 8);
    std::memcpy(&inode, run.output.data() + 8, 8);
    source.device = static_cast<dev_t>(device);
    source.inode = static_cast<ino_t>(inode);
    source.bytes.assign(run.output.begin() + kIdentity, run.output.end());
    source.ok = true;
    return source;
}
