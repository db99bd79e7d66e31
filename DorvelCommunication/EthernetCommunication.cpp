/*
 * Carries command and answer bytes to a printer over IPv4, either on one TCP connection or as
 * datagrams; the constructor fixes which. Both modes keep their descriptor in m_fd:
 * GetPrinterHandle replaces it, ClosePrinterHandle sets it back to -1, and sends and reads return
 * -1 while it is negative. A request leaves through SendDataToPrinter, and the buffer form of
 * GetDataFromPrinter then gathers pieces until the length given in the response header is reached.
 * The waits of that exchange are cut to the deadline kept by the base class.
 */
#include "EthernetCommunication.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DeviceCommunication.h"
#include "DvDebug.h"
#include "SKCHeader.h"

namespace {

int g_portOverride = 0;
// 0 means no override, so ReadTimeoutMs falls back to kReadTimeoutMs.
std::atomic<int> g_readTimeoutOverrideMs{0};

const int kTcpSendBuffer = 65536;
const int kUdpSendBuffer = 65500;
const int kConnectRetries = 5;

// The caller must hold at least 32 header bytes. The length is copied out because the header may
// start at an unaligned address; no byte swap is needed, as SKCHeader.h admits only little-endian
// hosts.
uint32_t PayloadLengthOf(const char* header)
{
    uint32_t p;
    memcpy(&p, header + offsetof(_SKCResponseHdr, payloadLength), sizeof p);
    return p;
}

// Waits until fd is ready for events: 1, 0 on time-out, -1 on error.
int WaitFor(int fd, short events, int timeoutMs)
{
    struct pollfd p;
    p.fd = fd;
    p.events = events;
    p.revents = 0;
    int r;
    do {
        // poll also returns 1 for an error or a hang-up that was not asked for, so "ready" does
        // not mean success: the following recv, send or SO_ERROR query tells which it was.
        r = poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    return r;
}

int WaitReadable(int fd, int timeoutMs)
{
    return WaitFor(fd, POLLIN, timeoutMs);
}

ssize_t ReadSome(int fd, char* buf, size_t len)
{
    ssize_t n;
    do {
        n = recv(fd, buf, len, 0);
    } while (n < 0 && errno == EINTR);
    return n;
}

// IPv4 address of host for the given port; false when it does not resolve.
bool Resolve(const std::string& host, int port, int socktype, sockaddr_in* out)
{
    addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = socktype;
    addrinfo* res = nullptr;
    // res is freed only on the success path, since a failed getaddrinfo leaves nothing to free.
    // The first address found is the one used.
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res)
        return false;
    memcpy(out, res->ai_addr, sizeof *out);
    freeaddrinfo(res);
    // No service name was given to getaddrinfo, so the port has to be filled in here, in network
    // byte order.
    out->sin_port = htons(static_cast<uint16_t>(port));
    return true;
}

// A BER length in short form; the probe's fields are all short.
void PutTlv(std::vector<unsigned char>& out, unsigned char tag, const std::vector<unsigned char>& body)
{
    out.push_back(tag);
    out.push_back(static_cast<unsigned char>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

} // namespace

// The first usable source wins: override, queue's port, environment, default. With no override,
// named 0 and DV_PRINTER_PORT=9101 the result is 9101; a value such as "9101x" fails the end check
// and gives 9100.
int EthernetCommunication::PrinterPort(int named)
{
    if (g_portOverride > 0)
        return g_portOverride;
    if (named > 0 && named < 65536)
        return named;
    const char* env = getenv("DV_PRINTER_PORT");
    if (env && *env) {
        char* end = nullptr;
        long v = strtol(env, &end, 10);
        if (end != env && *end == '\0' && v > 0 && v < 65536)
            return static_cast<int>(v);
    }
    return kPrinterPort;
}

void EthernetCommunication::SetPrinterPort(int port)
{
    g_portOverride = (port > 0 && port < 65536) ? port : 0;
}

int EthernetCommunication::ReadTimeoutMs()
{
    const int ms = g_readTimeoutOverrideMs;
    return ms > 0 ? ms : kReadTimeoutMs;
}

// The override can only shorten the wait: 200 is taken as it is, while 5000, being above
// kReadTimeoutMs, clears the override just as 0 does.
void EthernetCommunication::SetReadTimeoutMs(int ms)
{
    g_readTimeoutOverrideMs = ms > 0 && ms <= kReadTimeoutMs ? ms : 0;
}

// The 64-character cap keeps the probe within PutTlv's one-byte lengths, which end at 127: with 64
// characters the message body is 3 + 66 + 28 = 97 bytes. A longer or empty value falls back to the
// default.
std::string EthernetCommunication::SnmpCommunity()
{
    const char* env = getenv("DV_SNMP_COMMUNITY");
    return (env && *env && strlen(env) <= 64) ? std::string(env) : std::string("gossam");
}

EthernetCommunication::EthernetCommunication()
{
}

EthernetCommunication::EthernetCommunication(std::string host, bool tcp, int port)
    : m_host(std::move(host)), m_namedPort(port), m_tcp(tcp)
{
    if (m_tcp) {
        m_fd = GetPrinterHandleTCP();
        return;
    }
    // The datagram variant first checks that the printer takes connections.
    int probe = GetPrinterHandleTCP();
    // The probe connection only shows that the port accepts. It is closed before the datagram
    // socket is opened, and when it fails the object stays without a link.
    if (probe >= 0) {
        shutdown(probe, SHUT_RDWR);
        close(probe);
        GetPrinterHandle();
    }
}

EthernetCommunication::EthernetCommunication(std::string host)
    : m_tcp(false)
{
    // m_host is set only after an answer, so a host that stays silent leaves the object with an
    // empty name and no descriptor.
    if (CheckAvailability(host.c_str())) {
        m_host = std::move(host);
        GetPrinterHandle();
    }
}

EthernetCommunication::~EthernetCommunication()
{
    ClosePrinterHandle();
}

// Returns a connected, blocking descriptor or -1 and does not touch m_fd: the caller stores or
// closes it. The socket is non-blocking only during the connect, so that the wait can be bounded.
int EthernetCommunication::GetPrinterHandleTCP()
{
    sockaddr_in addr;
    if (!Resolve(m_host, PrinterPort(m_namedPort), SOCK_STREAM, &addr))
        return -1;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        perror("TcpSoocket");
        return -1;
    }
    int sndbuf = kTcpSendBuffer;
    if (setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf) < 0)
        perror("setsockopt");
    int retries = kConnectRetries;
    if (setsockopt(fd, IPPROTO_TCP, TCP_SYNCNT, &retries, sizeof retries) < 0)
        perror("setsockopt retry times");
    // A host that drops the connection request would hold a blocking
    // connect for over a minute: it gets the time of one exchange.
    m_connectTimedOut = false;
    const int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int r = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // An interrupted connect goes on in the background like one in progress, so both are waited
    // for in the same way instead of calling connect again.
    if (r < 0 && (errno == EINPROGRESS || errno == EINTR)) {
        const int waitMs = static_cast<int>(DeviceCommunication::ExchangeSeconds() * 1000);
        if (WaitFor(fd, POLLOUT, waitMs) <= 0) {
            m_connectTimedOut = true;
            errno = ETIMEDOUT;
        } else {
            int error = 0;
            socklen_t size = sizeof error;
            // Writable only means that the attempt has ended. SO_ERROR holds its outcome, and a
            // refused connection shows up here as a non-zero error.
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
                r = 0;
            else
                errno = error;
        }
    }
    if (r < 0) {
        perror("connect");
        close(fd);
        return -1;
    }
    // Blocking mode comes back here because the plain reads and the sends without a deadline rely
    // on it to wait.
    fcntl(fd, F_SETFL, flags);
    return fd;
}

int EthernetCommunication::GetPrinterHandle()
{
    // A reopen must not leave the old descriptor behind.
    ClosePrinterHandle();
    m_fd = m_tcp ? GetPrinterHandleTCP() : OpenDatagramSocket();
    return m_fd;
}

int EthernetCommunication::OpenDatagramSocket()
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int sndbuf = kUdpSendBuffer;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf);
    // Non-blocking, so a recv after poll returns at once even if the datagram is gone by then.
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    return fd;
}

void EthernetCommunication::ClosePrinterHandle()
{
    if (m_fd >= 0) {
        shutdown(m_fd, SHUT_RDWR);
        close(m_fd);
        // The reset makes a second close do nothing, which the destructor and a reopen depend on;
        // otherwise they could close a descriptor number already reused elsewhere.
        m_fd = -1;
    }
}

int EthernetCommunication::GetDeviceStatus()
{
    if (m_fd < 0)
        return -1;
    // Descriptor 0 is valid but would break the rule that an open link reports more than 0, so it
    // is reported as 1.
    return m_fd > 0 ? m_fd : 1;
}

void EthernetCommunication::FlushPrinterEndPoint()
{
}

int EthernetCommunication::GetDataFromPrinter(char** out)
{
    if (!out || m_fd < 0)
        return -1;
    const int size = 1024;
    // The buffer is handed over before the read, so the caller must free it even when the result
    // is -1 or 0. Only the argument check above returns without allocating.
    char* buf = new char[size]();
    *out = buf;
    ssize_t n = ReadSome(m_fd, buf, size);
    // The datagram socket does not block, so a read with nothing waiting fails as a matter of
    // course and is not printed.
    if (n < 0 && m_tcp)
        perror("read");
    return static_cast<int>(n);
}

int EthernetCommunication::SendDataToPrinter(const char* data, int len)
{
    if (m_fd < 0 || !data || len < 0)
        return -1;
    if (!m_tcp) {
        sockaddr_in addr;
        // The datagram socket is never connected, so the host is resolved again for each send.
        if (!Resolve(m_host, PrinterPort(m_namedPort), SOCK_DGRAM, &addr)) {
            printf("SendDataToPrinter::Transceive Failed to acquire port ip address\n");
            return -1;
        }
        ssize_t n = sendto(m_fd, data, static_cast<size_t>(len), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        return n < 0 ? -1 : static_cast<int>(n);
    }
    // A printer that closed the connection gives EPIPE here, not a signal.
    // A printer that takes no more bytes holds the write only until the
    // exchange's deadline.
    ssize_t n;
    for (;;) {
        if (ExchangeDeadlinePassed() || (HasExchangeDeadline() && WaitFor(m_fd, POLLOUT, WaitBoundMs(-1)) == 0)) {
            hDebugPrint("SendDataToPrinter: no room within the exchange's time\n");
            errno = ETIMEDOUT;
            return -1;
        }
        // With a deadline the send must not block, or the deadline could pass unnoticed inside the
        // call. A full socket buffer gives EAGAIN instead and the loop returns to the bounded
        // wait. The count returned may be less than len.
        n = send(m_fd, data, static_cast<size_t>(len), MSG_NOSIGNAL | (HasExchangeDeadline() ? MSG_DONTWAIT : 0));
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        break;
    }
    if (n < 0) {
        // Saved first because the two prints may change errno, which the caller is meant to find
        // as send left it.
        int err = errno;
        perror("write");
        printf("SendDataToPrinter::Error Sending datalen %d %d\n", len, err);
        errno = err;
        return -1;
    }
    return static_cast<int>(n);
}

int EthernetCommunication::GetDataFromPrinter(char* buf, int len)
{
    if (m_fd < 0 || !buf || len < 0)
        return -1;
    if (!m_tcp)
        return ReadDatagramAnswer(buf, len);

    // The answer is a response header and its payload, in as many pieces as
    // the network makes of it. Only a whole answer counts: anything short of
    // that is -1, so the exchange layer never takes a cut payload for data.
    std::vector<char> piece(kPieceSize);
    long long received = 0; // bytes of this answer taken off the socket
    long long expected = -1;
    ssize_t last = 0;
    // Kept apart from buf, which may be shorter than a header. The copy goes by position in the
    // answer, so a header split into 20 and 12 bytes is still put together.
    char header[SKC_RESPONSE_HEADER_SIZE];
    for (;;) {
        // The exchange's deadline holds however the answer trickles in.
        int ready = ExchangeDeadlinePassed() ? 0 : WaitReadable(m_fd, WaitBoundMs(ReadTimeoutMs()));
        if (ready <= 0) {
            hDebugPrint("Timeout %d\n", static_cast<int>(last));
            perror("read");
            errno = ETIMEDOUT;
            return -1;
        }
        hDebugPrint("TCP\n");
        // Never read past this answer: the next one stays on the socket.
        size_t want = kPieceSize;
        if (expected >= 0 && expected - received < static_cast<long long>(want))
            want = static_cast<size_t>(expected - received);
        ssize_t n = ReadSome(m_fd, piece.data(), want);
        if (n < 0) {
            perror("read");
            return -1;
        }
        if (n == 0) {
            // recv reports an orderly close as 0 without setting errno, so a cause is set here for
            // the caller.
            errno = ECONNRESET;
            return -1;
        }
        last = n;
        // Copy what fits the caller's buffer; the rest of an oversized
        // answer is read and dropped.
        for (ssize_t i = 0; i < n; ++i) {
            long long at = received + i;
            if (at < SKC_RESPONSE_HEADER_SIZE)
                header[at] = piece[static_cast<size_t>(i)];
        }
        if (received < len) {
            long long room = len - received;
            size_t copy = static_cast<size_t>(n < room ? n : room);
            memcpy(buf + received, piece.data(), copy);
            if (static_cast<long long>(copy) < n)
                hDebugPrint("Panic! nRcvd is too high %d\n", static_cast<int>(n));
        }
        received += n;
        // The length is known only once all 32 header bytes are in. A payloadLength of 100 makes
        // expected 132; if 52 bytes have arrived by then, the next read asks for at most 80.
        if (expected < 0 && received >= SKC_RESPONSE_HEADER_SIZE)
            expected = SKC_RESPONSE_HEADER_SIZE + static_cast<long long>(PayloadLengthOf(header));
        if (expected >= 0 && received >= expected)
            break;
    }
    // An answer larger than buf was still read to its end, so its remainder is not left on the
    // socket to be taken for the next answer's header.
    if (received > len) {
        errno = EMSGSIZE;
        return -1;
    }
    return static_cast<int>(received);
}

int EthernetCommunication::ReadDatagramAnswer(char* buf, int len)
{
    // Each datagram: "Sequence: n" and "Content-Length: l" header lines, a
    // blank line, then l body bytes. Sequence 1 starts with the response
    // header; the bodies are joined until its payload is complete.
    std::vector<char> dgram(65536);
    long long received = 0;
    long long expected = -1;
    for (;;) {
        if (ExchangeDeadlinePassed() || WaitReadable(m_fd, WaitBoundMs(ReadTimeoutMs())) <= 0) {
            errno = ETIMEDOUT;
            // Bytes too few to make up a response header are returned as a short count; once the
            // length is known, an incomplete answer is -1.
            return received > 0 && expected < 0 ? static_cast<int>(received) : -1;
        }
        // One byte is held back for the terminator below, which strstr and strtol need to stop
        // inside the buffer.
        ssize_t n = recv(m_fd, dgram.data(), dgram.size() - 1, 0);
        if (n <= 0)
            return -1;
        dgram[static_cast<size_t>(n)] = '\0';
        const char* text = dgram.data();
        const char* blank = strstr(text, "\r\n\r\n");
        size_t sep = 4;
        if (!blank) {
            blank = strstr(text, "\n\n");
            sep = 2;
        }
        if (!blank)
            continue;
        const char* seq = strstr(text, "Sequence: ");
        const char* cl = strstr(text, "Content-Length: ");
        // Both fields must stand before the blank line; a match behind it is body data. A datagram
        // that fails this is skipped and the wait goes on.
        if (!seq || !cl || seq > blank || cl > blank)
            continue;
        // 10 and 16 are the lengths of "Sequence: " and "Content-Length: ", so the parse starts at
        // the digit.
        long sequence = strtol(seq + 10, nullptr, 10);
        long body = strtol(cl + 16, nullptr, 10);
        const char* start = blank + sep;
        long avail = static_cast<long>(dgram.data() + n - start);
        // A body cut short on the way is dropped whole. With 35 bytes up to and including the
        // blank line and a Content-Length of 40, n must be at least 75.
        if (body < 0 || body > avail)
            continue;
        // Sequence 1 starts the answer over: its own header sets the length.
        if (sequence == 1) {
            received = 0;
            expected = -1;
        }
        // Checked before the copy, so buf is never overrun. It also means the 32 bytes read by
        // PayloadLengthOf below lie inside buf.
        if (received + body > len) {
            errno = EMSGSIZE;
            return -1;
        }
        memcpy(buf + received, start, static_cast<size_t>(body));
        received += body;
        if (expected < 0 && received >= SKC_RESPONSE_HEADER_SIZE)
            expected = SKC_RESPONSE_HEADER_SIZE + static_cast<long long>(PayloadLengthOf(buf));
        if (expected >= 0 && received >= expected)
            return static_cast<int>(received);
    }
}

// One plain read with no deadline and no framing: the result may be part of an answer, and 0 means
// that the peer closed the connection.
int EthernetCommunication::ReadTcpData(char* buf, int size)
{
    if (m_fd < 0 || !buf || size < 0)
        return -1;
    ssize_t n = ReadSome(m_fd, buf, static_cast<size_t>(size));
    if (n < 0)
        perror("read");
    return static_cast<int>(n);
}

int EthernetCommunication::SendTcpData(char* data, int len)
{
    if (m_fd < 0 || !data || len < 0)
        return -1;
    ssize_t n = send(m_fd, data, static_cast<size_t>(len), MSG_NOSIGNAL);
    if (n < 0)
        perror("write");
    return static_cast<int>(n);
}

bool EthernetCommunication::CheckAvailability(const char* host)
{
    if (!host)
        return false;
    // Takes a numeric IPv4 address only; a host name gives INADDR_NONE and counts as not
    // available.
    in_addr_t ip = inet_addr(host);
    if (ip == INADDR_NONE)
        return false;

    // SNMPv1 GetRequest for sysDescr.0.
    const std::string community = SnmpCommunity();
    std::vector<unsigned char> oid = {0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x01, 0x00};
    std::vector<unsigned char> varbind, varbinds, pdu, message, packet;
    // Built from the inside out, because each enclosing field needs the finished size of its body:
    // OID and null value, then varbind, list, PDU, message and packet.
    PutTlv(varbind, 0x06, oid);
    PutTlv(varbind, 0x05, {});
    PutTlv(varbinds, 0x30, varbind);
    PutTlv(pdu, 0x02, {0x1D, 0xAA});
    PutTlv(pdu, 0x02, {0x00});
    PutTlv(pdu, 0x02, {0x00});
    PutTlv(pdu, 0x30, varbinds);
    PutTlv(message, 0x02, {0x00});
    PutTlv(message, 0x04, std::vector<unsigned char>(community.begin(), community.end()));
    PutTlv(message, 0xA0, pdu);
    PutTlv(packet, 0x30, message);

    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr;
    memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(161);
    addr.sin_addr.s_addr = ip;

    bool answered = false;
    char reply[4096];
    // At most two requests. The socket does not block, so the one-second sleep is the time given
    // for an answer, and a silent host costs about two seconds.
    for (int attempt = 0; attempt < 2 && !answered; ++attempt) {
        sendto(fd, packet.data(), packet.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        if (recv(fd, reply, sizeof reply, 0) > 0) {
            answered = true;
            break;
        }
        sleep(1);
        if (recv(fd, reply, sizeof reply, 0) > 0)
            answered = true;
    }
    shutdown(fd, SHUT_RDWR);
    close(fd);
    return answered;
}
