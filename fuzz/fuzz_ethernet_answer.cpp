// Answer assembly of the network link over a loopback connection: the input
// is what the printer sends before it closes the connection, except for the
// trailing bytes, which pick the room the caller gives.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "DvDebug.h"
#include "EthernetCommunication.h"
#include "SKCHeader.h"

namespace {

// Small enough to sit in the socket buffers before anyone reads.
const size_t kMaxInput = 60000;

int Listener()
{
    static int fd = [] {
        int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (s < 0)
            abort();
        int buffer = 1 << 18;
        setsockopt(s, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0 || listen(s, 4) < 0 ||
            getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) < 0)
            abort();
        EthernetCommunication::SetPrinterPort(ntohs(addr.sin_port));
        SetDebugSink([](const char*, va_list) {});
        return s;
    }();
    return fd;
}

// Closes with a reset, so a million connections leave no TIME_WAIT behind.
void Abort(int fd)
{
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close(fd);
}

long long PayloadOf(const char* header)
{
    uint32_t n;
    memcpy(&n, header + offsetof(_SKCResponseHdr, payloadLength), sizeof n);
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return -1;
    const int listener = Listener();
    FuzzedDataProvider in(data, size);
    const int room = in.ConsumeIntegralInRange<int>(0, 1 << 16);
    std::vector<uint8_t> sent = in.ConsumeRemainingBytes<uint8_t>();

    EthernetCommunication link("127.0.0.1", true);
    if (link.GetDeviceStatus() < 0)
        abort();
    int peer = accept(listener, nullptr, nullptr);
    if (peer < 0)
        abort();
    size_t done = 0;
    while (done < sent.size()) {
        ssize_t n = send(peer, sent.data() + done, sent.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            abort();
        done += static_cast<size_t>(n);
    }
    shutdown(peer, SHUT_WR);

    std::vector<char> buf(room > 0 ? static_cast<size_t>(room) : 1);
    int got = link.GetDataFromPrinter(buf.data(), room);
    // Only a whole answer that fits counts: never more than the room, never
    // a header whose payload is not all there.
    if (got > room || (got >= SKC_RESPONSE_HEADER_SIZE && got < SKC_RESPONSE_HEADER_SIZE + PayloadOf(buf.data())))
        __builtin_trap();
    Abort(peer);
    return 0;
}
