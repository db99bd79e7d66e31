#include "RootCopyService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "RootCopyJobs.h"
#include "RootCopySource.h"

namespace {

using Clock = std::chrono::steady_clock;

Clock::duration Seconds(double seconds)
{
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

Clock::time_point After(double seconds) { return Clock::now() + Seconds(seconds); }

// Outside text in the log: printable ASCII as it is, the rest as \xNN.
std::string Printable(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
            out += static_cast<char>(c);
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            out += esc;
        }
    }
    return out;
}

void Log(const char* who, const std::string& source, const std::string& destination, const std::string& verdict)
{
    std::fprintf(stderr, "dvrootcopyd: %s \"%s\" -> \"%s\": %s\n", who, Printable(source).c_str(),
                 Printable(destination).c_str(), Printable(verdict).c_str());
    std::fflush(stderr);
}

std::string Error(const std::string& reason) { return "ERROR " + reason; }

// Up to 256 bytes (one more than a request may hold), ended by a quiet gap
// after the first byte, the end of the client's side or the bound.
std::string ReadRequest(int connection, const DvRootCopySettings& settings)
{
    const auto deadline = After(settings.requestSeconds);
    std::string request;
    char buffer[kDvRootCopyMaxRequest + 1];
    while (request.size() <= kDvRootCopyMaxRequest) {
        auto wait = deadline - Clock::now();
        if (wait <= Clock::duration::zero())
            break;
        if (!request.empty()) {
            const auto quiet = Seconds(settings.quietSeconds);
            if (quiet < wait)
                wait = quiet;
        }
        pollfd p = {connection, POLLIN, 0};
        const int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(wait).count()) + 1;
        const int ready = poll(&p, 1, ms);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            break;
        if (ready == 0) {
            if (!request.empty())
                break;
            continue;
        }
        const ssize_t n = recv(connection, buffer, sizeof buffer - request.size(), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        request.append(buffer, static_cast<size_t>(n));
    }
    return request;
}

// One send of the whole line, then the client's leftovers are drained for a
// moment, so closing does not reset the connection before the line is read.
void Reply(int connection, const std::string& line, const DvRootCopySettings& settings)
{
    const std::string text = line.size() > kDvRootCopyMaxReply ? line.substr(0, kDvRootCopyMaxReply) : line;
    (void)send(connection, text.data(), text.size(), MSG_NOSIGNAL);
    shutdown(connection, SHUT_WR);
    const auto deadline = After(settings.quietSeconds);
    char sink[512];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd p = {connection, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || recv(connection, sink, sizeof sink, 0) <= 0)
            break;
    }
}

bool SameFile(const DvSourceFile& source, const std::string& destination)
{
    struct stat st;
    return lstat(destination.c_str(), &st) == 0 && st.st_dev == source.device && st.st_ino == source.inode;
}

} // namespace

DvRequest DvJudgeRequest(const std::string& request)
{
    DvRequest judged;
    if (request.empty())
        return judged.Refuse("no request");
    if (request.size() > kDvRootCopyMaxRequest)
        return judged.Refuse("request longer than 255 bytes");
    if (request.find('\0') != std::string::npos)
        return judged.Refuse("request holds a NUL byte");
    const size_t bar = request.find('|');
    if (bar == std::string::npos || request.find('|', bar + 1) != std::string::npos)
        return judged.Refuse("request must be one source, '|' and one destination");
    judged.source = request.substr(0, bar);
    if (judged.source.empty() || judged.source[0] != '/')
        return judged.Refuse("source must be an absolute path");
    judged.destination = DvClassifyDestination(request.substr(bar + 1));
    if (judged.destination.kind == DvDestinationKind::None)
        return judged.Refuse("destination not allowed");
    return judged;
}

std::string DvAnswerRequest(const DvAsker& asker, const std::string& request, const DvRootCopySettings& settings)
{
    const DvRequest judged = DvJudgeRequest(request);
    if (!judged.refusal.empty())
        return Error(judged.refusal);
    const std::string& source = judged.source;
    const DvDestination& destination = judged.destination;

    const DvSourceFile file = DvReadSourceAs(asker, source, settings.maxBytes, settings.sourceSeconds);
    if (!file.ok)
        return Error(file.error);
    // Nothing to copy.
    if (SameFile(file, destination.path))
        return "OK";

    std::string why;
    if (destination.kind == DvDestinationKind::PanelBitmap) {
        why = DvCheckPanelBitmap(file.bytes);
        if (why.empty())
            why = DvInstallPanelBitmap(destination, file.bytes);
    } else {
        DvSchedulerLimits limits;
        limits.privateDir = settings.privateDir;
        limits.seconds = settings.schedulerSeconds;
        why = DvInstallQueuePPD(destination, file.bytes, limits);
    }
    return why.empty() ? std::string("OK") : Error(why);
}

void DvServeConnection(int connection, const DvRootCopySettings& settings)
{
    uid_t uid = 0;
    char who[48];
    if (!DvLookUpPeerUid(connection, &uid)) {
        Log("unknown asker", "", "", "ERROR asker not found");
        Reply(connection, Error("asker not found"), settings);
        close(connection);
        return;
    }
    std::snprintf(who, sizeof who, "uid %lu", static_cast<unsigned long>(uid));
    const DvAsker asker = DvAskerFor(uid);
    // Judged before a byte is read: a silent stranger holds nothing up.
    if (!DvAskerAllowed(asker, settings.adminGroup)) {
        Log(who, "", "", "ERROR not allowed");
        Reply(connection, Error("not allowed"), settings);
        close(connection);
        return;
    }
    const std::string request = ReadRequest(connection, settings);
    const std::string answer = DvAnswerRequest(asker, request, settings);
    const size_t bar = request.find('|');
    Log(who, request.substr(0, bar), bar == std::string::npos ? "" : request.substr(bar + 1), answer);
    Reply(connection, answer, settings);
    close(connection);
}

int DvInheritedSocket()
{
    const char* pid = std::getenv("LISTEN_PID");
    const char* fds = std::getenv("LISTEN_FDS");
    if (pid == nullptr || fds == nullptr || std::strtol(pid, nullptr, 10) != static_cast<long>(getpid())
        || std::strtol(fds, nullptr, 10) != 1)
        return -1;
    const int fd = 3; // SD_LISTEN_FDS_START
    struct stat st;
    int listening = 0;
    socklen_t length = sizeof listening;
    if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)
        || getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) != 0 || !listening)
        return -1;
    return fd;
}

int DvListenLoopback(int port, int* bound)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0
        || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        return -1;
    }
    *bound = ntohs(address.sin_port);
    return fd;
}

void DvServe(int listener, const DvRootCopySettings& settings, const volatile std::sig_atomic_t* stop)
{
    while (!*stop) {
        pollfd p = {listener, POLLIN, 0};
        const int ready = poll(&p, 1, 500);
        if (ready <= 0)
            continue;
        const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        DvServeConnection(connection, settings);
    }
}
