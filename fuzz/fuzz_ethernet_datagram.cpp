// Answer assembly of the datagram variant of the network link. The input is
// cut into datagrams (the trailing bytes pick their sizes and the caller's
// room); a last datagram too big for the room always ends the read, so no
// input waits out the read time-out.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "DvDebug.h"
#include "EthernetCommunication.h"
#include "SKCHeader.h"

namespace {

const size_t kMaxInput = 24000;
const size_t kMaxDatagrams = 16;
const int kMaxRoom = 16000;

struct Link {
    EthernetCommunication* reader = nullptr;
    int printer = -1; // our end: a datagram socket connected to the reader
};

Link& Setup()
{
    static Link link = [] {
        SetDebugSink([](const char*, va_list) {});
        Link l;
        // The datagram variant first checks that the printer takes a
        // connection on the same port.
        int tcp = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (tcp < 0 || bind(tcp, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0 || listen(tcp, 4) < 0 ||
            getsockname(tcp, reinterpret_cast<sockaddr*>(&addr), &len) < 0)
            abort();
        l.printer = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (l.printer < 0 || bind(l.printer, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0)
            abort();
        EthernetCommunication::SetPrinterPort(ntohs(addr.sin_port));
        l.reader = new EthernetCommunication("127.0.0.1", false);
        int probe = accept(tcp, nullptr, nullptr);
        if (probe >= 0)
            close(probe);
        close(tcp);
        if (l.reader->GetDeviceStatus() < 0)
            abort();
        // The reader's first datagram tells the printer where to answer.
        if (l.reader->SendDataToPrinter("SKC1", 4) != 4)
            abort();
        char hello[16];
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        if (recvfrom(l.printer, hello, sizeof hello, 0, reinterpret_cast<sockaddr*>(&from), &fromLen) < 0 ||
            connect(l.printer, reinterpret_cast<sockaddr*>(&from), fromLen) < 0)
            abort();
        return l;
    }();
    return link;
}

void Send(int fd, const void* data, size_t size)
{
    if (send(fd, data, size, 0) != static_cast<ssize_t>(size))
        abort();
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
    Link& link = Setup();
    FuzzedDataProvider in(data, size);
    const int room = in.ConsumeIntegralInRange<int>(0, kMaxRoom);
    for (size_t i = 0; i < kMaxDatagrams && in.remaining_bytes() > 0; ++i) {
        size_t want = in.ConsumeIntegralInRange<size_t>(0, 1500);
        std::vector<uint8_t> dgram = in.ConsumeBytes<uint8_t>(want);
        Send(link.printer, dgram.data(), dgram.size());
    }
    std::string last = "Sequence: 2\r\nContent-Length: " + std::to_string(room + 1) + "\r\n\r\n";
    last.append(static_cast<size_t>(room + 1), 'x');
    Send(link.printer, last.data(), last.size());

    std::vector<char> buf(room > 0 ? static_cast<size_t>(room) : 1);
    int got = link.reader->GetDataFromPrinter(buf.data(), room);
    // Only a whole answer that fits counts: never more than the room, never
    // a header whose payload is not all there.
    if (got > room || (got >= SKC_RESPONSE_HEADER_SIZE && got < SKC_RESPONSE_HEADER_SIZE + PayloadOf(buf.data())))
        __builtin_trap();
    // Whatever the read left behind must not reach the next input.
    for (;;) {
        char* rest = nullptr;
        int n = link.reader->GetDataFromPrinter(&rest);
        delete[] rest;
        if (n < 0)
            break;
    }
    return 0;
}
