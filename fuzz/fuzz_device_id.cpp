// Discovery's reader of a device-id answer, which any host on the network
// sends: at most 1023 bytes, as one receive takes them. Every field must come
// out terminated within its size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "IpDeviceId.h"

namespace {

template <size_t N>
void MustEnd(const char (&field)[N])
{
    if (memchr(field, '\0', N) == nullptr)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1023)
        return -1;
    // Exactly the answer's bytes, so a read past them shows.
    const std::vector<unsigned char> answer(data, data + size);
    PrinterInfo info;
    if (!IpReadDeviceId(answer.data(), answer.size(), &info))
        return 0;
    MustEnd(info.szManufacturer);
    MustEnd(info.szCommandSet);
    MustEnd(info.szModel);
    MustEnd(info.szClass);
    MustEnd(info.szDescription);
    MustEnd(info.szSerial);
    (void)IpShortModelName(info.szModel);
    return 0;
}
