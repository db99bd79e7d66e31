// The root copy service's reader of the kernel's socket table, which names
// the asker. The first 12 bytes pick the two ends looked for (address and
// port of the peer, then of the service); the rest is the table.
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "RootCopyAsker.h"

namespace {

sockaddr_in End(const uint8_t* bytes)
{
    sockaddr_in end = {};
    end.sin_family = AF_INET;
    std::memcpy(&end.sin_addr.s_addr, bytes, 4);
    std::memcpy(&end.sin_port, bytes + 4, 2);
    return end;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 12 || size > (1 << 17))
        return -1;
    const sockaddr_in peer = End(data);
    const sockaddr_in service = End(data + 6);
    const std::string table(reinterpret_cast<const char*>(data + 12), size - 12);
    uid_t uid = 0;
    (void)DvFindPeerUid(table, peer, service, &uid);
    return 0;
}
