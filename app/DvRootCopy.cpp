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

// Every byte, without SIGPIPE when the service has gone.
bool SendAll(int sock, const char* data, size_t length)
{
    while (length > 0) {
        const ssize_t n = send(sock, data, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// One read of at most size bytes within the reply time-out; -1 with errno set
// on failure (ETIMEDOUT when nothing came in time).
ssize_t ReadReply(int sock, char* buffer, size_t size)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(DvRootCopyService::ReplyTimeout()));
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            errno = ETIMEDOUT;
            return -1;
        }
        struct pollfd p = {sock, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left > 60000 ? 60000 : left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return -1;
        if (ready == 0)
            continue;
        const ssize_t n = recv(sock, buffer, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

} // namespace

void ChangeFilePermission(const char* path)
{
    qDebug("ChangeFilePermission for file %s", path);
    QFile file(QString::fromUtf8(path));
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                             QFileDevice::ReadOther))
        qDebug("ChangeFilePermission::Something wrong!");
}

int SavePPDFileAsRoot(const char* source, const char* destination)
{
    if (source == nullptr || destination == nullptr)
        return -1;
    // The service splits the request at the bar.
    if (std::strchr(source, '|') != nullptr || std::strchr(destination, '|') != nullptr) {
        qDebug("SavePPDFileAsRoot: a path holds '|'; nothing sent");
        return -1;
    }
    char buffer[DvRootCopyService::kRequestSize];
    std::memset(buffer, 0, sizeof buffer);
    const int length = std::snprintf(buffer, sizeof buffer, "%s|%s", source, destination);
    // A cut request would name another destination.
    if (length < 0 || length >= DvRootCopyService::kRequestSize) {
        qDebug("SavePPDFileAsRoot: request of %d bytes is too long; nothing sent", length);
        return -1;
    }

    const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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
    if (connect(sock, reinterpret_cast<const struct sockaddr*>(&addr), sizeof addr) != 0) {
        qDebug("Error connecting socket :: %s", strerror(errno));
        close(sock);
        return -1;
    }
    if (!SendAll(sock, buffer, static_cast<size_t>(length))) {
        qDebug("Error writing socket :: %s", strerror(errno));
        close(sock);
        return -1;
    }

    std::memset(buffer, 0, sizeof buffer);
    const ssize_t got = ReadReply(sock, buffer, DvRootCopyService::kReplySize);
    const int readError = errno;
    ChangeFilePermission(destination);
    int result = 1;
    if (got < 0) {
        qDebug("Error reading socket :: %s", strerror(readError));
        result = -1;
    } else {
        qDebug().noquote().nospace() << "Data received is "
                                    << QString::fromUtf8(buffer, static_cast<int>(got));
    }
    close(sock);
    return result;
}
