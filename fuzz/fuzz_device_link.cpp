// Response header and answer assembly of the device link, over a transport
// that serves the input. The trailing bytes pick the exchange, the answer
// room, the read pieces and a failing read; the rest is what the printer
// sends.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "DeviceCommunication.h"
#include "FuzzTransport.h"

namespace {

const size_t kMaxInput = 1 << 18;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return -1;
    FuzzedDataProvider in(data, size);
    const uint8_t op = in.ConsumeIntegral<uint8_t>();
    const bool network = in.ConsumeBool();
    const int capacity = in.ConsumeIntegralInRange<int>(0, 1 << 17);
    std::vector<int> pieces(in.ConsumeIntegralInRange<size_t>(0, 4));
    for (int& p : pieces)
        p = in.ConsumeIntegralInRange<int>(1, 5000);
    const int failAt = in.ConsumeIntegralInRange<int>(0, 8);
    const int failErrno = in.ConsumeBool() ? EAGAIN : EIO;
    std::vector<uint8_t> stream = in.ConsumeRemainingBytes<uint8_t>();

    DeviceCommunication link("fuzz", new FuzzTransport(std::move(stream), pieces, failAt, failErrno), network);
    // Heap buffers of exactly the size each call is told, so any write or
    // read past them is caught.
    std::vector<char> answer(capacity > 0 ? static_cast<size_t>(capacity) : 1);
    char* room = answer.data();
    auto hdr = std::make_unique<_SKCResponseHdr>();
    const char request[] = "<get_configuration/>";

    switch (op % 10) {
    case 0: {
        int len = capacity;
        // A whole answer never claims more bytes than the room it was given.
        if (link.ReceiveResponse(room, &len) && (len < 0 || (capacity >= SKC_RESPONSE_HEADER_SIZE && len > capacity)))
            __builtin_trap();
        break;
    }
    case 1:
        link.SendCmdOutData(hdr.get(), SKC_GET_CONFIGURATION, room, capacity, 0, 0, 0);
        break;
    case 2:
        link.SendCmdInData(hdr.get(), SKC_SET_CONFIGURATION, request, sizeof request - 1, 0, 0, 0, 0);
        break;
    case 3:
        link.SendCmdInOutData(hdr.get(), SKC_DEVICE_CONTROL, request, sizeof request - 1, room, capacity, 0, 0, 0);
        break;
    case 4:
        link.SendCmdHdr(hdr.get(), 1, 1000);
        break;
    case 5:
        link.EndAction(hdr.get());
        break;
    case 6:
        link.ClearError(hdr.get());
        break;
    case 7:
        link.StartAction(hdr.get(), 1, 1000);
        break;
    case 8:
        link.ReadFromPrinter();
        break;
    default: {
        _tagSKCHdr cmd;
        InitSKCHeader(&cmd);
        cmd.command = SKC_GET_STATUS;
        cmd.subCode = SKC_STATUS_GENERAL;
        int len = capacity;
        link.Transceive(reinterpret_cast<const char*>(&cmd), SKC_HEADER_SIZE, room, &len);
        break;
    }
    }
    return 0;
}
