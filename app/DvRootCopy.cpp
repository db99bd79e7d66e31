/*
 * Sends one copy request per TCP connection to a loopback service and takes one read as its reply.
 * SavePPDFileAsRoot checks the paths, fixes a single deadline and hands it to ConnectBy, SendAll
 * and ReadReply, which wait through WaitUntil, so a slow step leaves less time for the next.
 * Address and time limit live in one Settings object, filled at first use from the defaults and
 * the environment and changed by the setters.
 */
#include "DvRootCopy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QByteArray>
#include <QFile>
#include <QtDebug>

namespace DvRootCopyService {
namespace {

struct Settings {
    bool loaded = false;
    std::string host;
    int port = 0;
    double replyTimeout = 0;
};

bool IsLoopback(const std::string& host)
{
    struct in_addr a;
    if (inet_pton(AF_INET, host.c_str(), &a) != 1)
        return false;
    return (ntohl(a.s_addr) >> 24) == 127;
}

bool ValidPort(long port) { return port > 0 && port < 65536; }
// NaN fails both comparisons, so "nan", which strtod accepts, is refused, as is infinity.
bool ValidTimeout(double seconds) { return seconds > 0 && seconds <= 86400; }

Settings& Current()
{
    static Settings s;
    if (s.loaded)
        return s;
    s.loaded = true;
    s.host = kDefaultHost;
    s.port = kDefaultPort;
    s.replyTimeout = kDefaultReplyTimeout;
    if (const char* host = getenv("DV_ROOTCOPY_HOST")) {
        if (IsLoopback(host))
            s.host = host;
    }
    if (const char* port = getenv("DV_ROOTCOPY_PORT")) {
        char* end = nullptr;
        const long p = strtol(port, &end, 10);
        // The first test refuses an empty value, the second leftover text: "80x" stops at x. A
        // number too large for long comes back as the limit of long, which ValidPort refuses.
        if (end != port && *end == '\0' && ValidPort(p))
            s.port = static_cast<int>(p);
    }
    if (const char* timeout = getenv("DV_ROOTCOPY_TIMEOUT")) {
        char* end = nullptr;
        const double t = strtod(timeout, &end);
        if (end != timeout && *end == '\0' && ValidTimeout(t))
            s.replyTimeout = t;
    }
    return s;
}

} // namespace

std::string Host() { return Current().host; }
int Port() { return Current().port; }
double ReplyTimeout() { return Current().replyTimeout; }

void SetAddress(const std::string& host, int port)
{
    Settings& s = Current();
    if (IsLoopback(host))
        s.host = host;
    if (ValidPort(port))
        s.port = port;
}

void SetReplyTimeout(double seconds)
{
    if (ValidTimeout(seconds))
        Current().replyTimeout = seconds;
}

void Reset()
{
    Current().loaded = false;
    Current();
}

} // namespace DvRootCopyService

namespace {

using Clock = std::chrono::steady_clock;

// Waits until sock is ready for events before deadline: true, or false with
// errno set (ETIMEDOUT when the time ran out).
bool WaitUntil(int sock, short events, Clock::time_point deadline)
{
    for (;;) {
        // Worked out anew on each round, so an interrupted poll does not lengthen the wait. The
        // cast drops fractions: less than one millisecond left counts as timed out.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            errno = ETIMEDOUT;
            return false;
        }
        struct pollfd p = {sock, events, 0};
        // Waits in slices of at most a minute; a slice that ends with nothing goes round again. An
        // error or hang-up also makes poll return above 0, and the caller's next socket call then
        // reports it.
        const int ready = poll(&p, 1, static_cast<int>(left > 60000 ? 60000 : left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return false;
        if (ready > 0)
            return true;
    }
}

// Connects the non-blocking sock before deadline. A listener whose queue is
// full leaves a blocking connect waiting for minutes.
bool ConnectBy(int sock, const struct sockaddr_in& addr, Clock::time_point deadline)
{
    if (connect(sock, reinterpret_cast<const struct sockaddr*>(&addr), sizeof addr) == 0)
        return true;
    // After EINTR the connect goes on in the background, as with EINPROGRESS, and is awaited the
    // same way.
    if (errno != EINPROGRESS && errno != EINTR)
        return false;
    if (!WaitUntil(sock, POLLOUT, deadline))
        return false;
    int error = 0;
    socklen_t size = sizeof error;
    // A failed connect makes the socket writable too; SO_ERROR tells the two apart. Its value goes
    // into errno for the caller's log.
    if (getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        return false;
    errno = error;
    return error == 0;
}

// Every byte before deadline, without SIGPIPE when the service has gone.
bool SendAll(int sock, const char* data, size_t length, Clock::time_point deadline)
{
    while (length > 0) {
        // Tries first and waits only when the socket buffer is full; after a partial send the loop
        // goes on with the rest.
        const ssize_t n = send(sock, data, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitUntil(sock, POLLOUT, deadline))
                return false;
            continue;
        }
        if (n <= 0)
            return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// One read of at most size bytes before deadline; -1 with errno set on
// failure (ETIMEDOUT when nothing came in time).
ssize_t ReadReply(int sock, char* buffer, size_t size, Clock::time_point deadline)
{
    for (;;) {
        if (!WaitUntil(sock, POLLIN, deadline))
            return -1;
        const ssize_t n = recv(sock, buffer, size, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        return n;
    }
}

} // namespace

std::string RootCopyRefusal(const std::string& reply)
{
    static const std::string kError = "ERROR ";
    if (reply.compare(0, kError.size(), kError) != 0)
        return std::string();
    // Whoever listens on the port wrote it: shown as plain words only (a
    // message box takes text with markup as rich text).
    std::string reason;
    // The limit of 200 counts kept characters, not dropped ones: "ERROR a&b" gives "ab". A line
    // end after the first kept character or before it ends the reason.
    for (size_t i = kError.size(); i < reply.size() && reason.size() < 200; ++i) {
        const char c = reply[i];
        if (c >= 0x20 && c < 0x7f && c != '<' && c != '>' && c != '&')
            reason += c;
        else if (c == '\n' || c == '\r')
            break;
    }
    while (!reason.empty() && reason.back() == ' ')
        reason.pop_back();
    return reason;
}

void ChangeFilePermission(const char* path)
{
    qDebug("ChangeFilePermission for file %s", path);
    QFile file(QString::fromUtf8(path));
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                             QFileDevice::ReadOther))
        qDebug("ChangeFilePermission::Something wrong!");
}

int SavePPDFileAsRoot(const char* source, const char* destination, std::string* reply)
{
    if (reply != nullptr)
        reply->clear();
    if (source == nullptr || destination == nullptr)
        return -1;
    // The service splits the request at the bar.
    if (std::strchr(source, '|') != nullptr || std::strchr(destination, '|') != nullptr) {
        qDebug("SavePPDFileAsRoot: a path holds '|'; nothing sent");
        return -1;
    }
    char buffer[DvRootCopyService::kRequestSize];
    std::memset(buffer, 0, sizeof buffer);
    // snprintf returns the length the whole text needs, without the NUL: 255 still fits the 256
    // bytes, 256 does not.
    const int length = std::snprintf(buffer, sizeof buffer, "%s|%s", source, destination);
    // A cut request would name another destination.
    if (length < 0 || length >= DvRootCopyService::kRequestSize) {
        qDebug("SavePPDFileAsRoot: request of %d bytes is too long; nothing sent", length);
        return -1;
    }

    // One time limit for the whole request: connecting, sending, the reply.
    const Clock::time_point deadline =
        Clock::now() +
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(DvRootCopyService::ReplyTimeout()));
    // Non-blocking, since a blocking connect or send could outlast the deadline.
    const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (sock < 0) {
        qDebug("Error opening socket :: %s", strerror(errno));
        return -1;
    }
    struct sockaddr_in addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(DvRootCopyService::Port()));
    if (inet_pton(AF_INET, DvRootCopyService::Host().c_str(), &addr.sin_addr) != 1) {
        qDebug("ERROR, no such host\n");
        close(sock);
        return -1;
    }
    if (!ConnectBy(sock, addr, deadline)) {
        qDebug("Error connecting socket :: %s", strerror(errno));
        close(sock);
        return -1;
    }
    if (!SendAll(sock, buffer, static_cast<size_t>(length), deadline)) {
        qDebug("Error writing socket :: %s", strerror(errno));
        close(sock);
        return -1;
    }

    std::memset(buffer, 0, sizeof buffer);
    const ssize_t got = ReadReply(sock, buffer, DvRootCopyService::kReplySize, deadline);
    // Saved at once, as the permission change and its logging may overwrite errno.
    const int readError = errno;
    // Done even when the read failed: the whole request has gone out by then, so the copy may have
    // been made.
    ChangeFilePermission(destination);
    // Stays 1 for a refusal as well; a caller tells one by passing the reply to RootCopyRefusal.
    int result = 1;
    if (got < 0) {
        qDebug("Error reading socket :: %s", strerror(readError));
        result = -1;
    } else {
        qDebug().noquote().nospace() << "Data received is "
                                    << QString::fromUtf8(buffer, static_cast<int>(got));
        if (reply != nullptr)
            reply->assign(buffer, static_cast<size_t>(got));
    }
    close(sock);
    return result;
}
