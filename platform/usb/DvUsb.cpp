/*
 * Chooses the USB host in use, an override before the lazily built libusb one, and reads the
 * vendor id from the environment.
 */
#include "DvUsb.h"

#include <cerrno>
#include <cstdlib>

namespace DvUsb {

namespace {
Host* g_override = nullptr;
}

Host& DefaultHost()
{
    if (g_override)
        return *g_override;
    static std::unique_ptr<Host> backend = MakeLibusbHost();
    return *backend;
}

void SetDefaultHost(Host* host)
{
    // Not owned, so it must outlive its use here.
    g_override = host;
}

uint16_t ParseVendorId(const char* text)
{
    if (!text || !*text)
        return kDefaultMakerVendorId;
    char* end = nullptr;
    // strtoul sets errno on overflow but never resets it.
    errno = 0;
    unsigned long v = strtoul(text, &end, 16);
    // "12g" stops at the g and "10000" exceeds 16 bits, so both give the default.
    if (errno != 0 || end == text || *end != '\0' || v > 0xFFFF || text[0] == '-' || text[0] == '+')
        return kDefaultMakerVendorId;
    return static_cast<uint16_t>(v);
}

const char* ResultName(int result)
{
    switch (result) {
    case kOk:
        return "ok";
    case kExclusiveAccess:
        return "held open elsewhere";
    case kTimeout:
        return "timed out";
    case kNoDevice:
        return "no such device";
    case kNoAccess:
        return "access denied";
    case kBusy:
        return "busy";
    default:
        return "error";
    }
}

uint16_t MakerVendorId()
{
    return ParseVendorId(getenv("DV_USB_VENDOR_ID"));
}

} // namespace DvUsb
