#include "IpDeviceId.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

const size_t kDeviceIdText = 256;

struct ShortName {
    const char* number;
    const char* name;
};
const ShortName kShortNames[] = {
    {"410", "RK410"}, {"460", "RK460"}, {"710", "RK710"}, {"760", "RK760"},
};

// Copies the value at text into dest (at most size - 1 bytes, the rest
// skipped) and returns where it ends: up to ';' for the delimited keys, up to
// white space (after leading white space) for the last one. Null when empty.
const char* ReadValue(const char* text, char* dest, size_t size, bool toWhiteSpace)
{
    if (toWhiteSpace) {
        while (*text && isspace(static_cast<unsigned char>(*text)))
            ++text;
    }
    const char* end = text;
    while (*end && (toWhiteSpace ? !isspace(static_cast<unsigned char>(*end)) : *end != ';'))
        ++end;
    if (end == text)
        return nullptr;
    const size_t n = std::min(static_cast<size_t>(end - text), size - 1);
    memcpy(dest, text, n);
    dest[n] = '\0';
    return end;
}

// "MFG:%[^;];CMD:%[^;];MDL:%[^;];CLS:%[^;];DES:%[^;];SERN:%s", each value cut
// to its field: stops at the first key that does not follow or empty value.
void ParseDeviceId(const char* text, PrinterInfo& info)
{
    struct Field {
        const char* key;
        char* dest;
        size_t size;
    };
    const Field fields[] = {
        {"MFG:", info.szManufacturer, sizeof info.szManufacturer},
        {";CMD:", info.szCommandSet, sizeof info.szCommandSet},
        {";MDL:", info.szModel, sizeof info.szModel},
        {";CLS:", info.szClass, sizeof info.szClass},
        {";DES:", info.szDescription, sizeof info.szDescription},
        {";SERN:", info.szSerial, sizeof info.szSerial},
    };
    const size_t count = sizeof fields / sizeof fields[0];
    for (size_t i = 0; i < count; ++i) {
        const size_t keyLength = strlen(fields[i].key);
        if (strncmp(text, fields[i].key, keyLength) != 0)
            return;
        text = ReadValue(text + keyLength, fields[i].dest, fields[i].size, i + 1 == count);
        if (text == nullptr)
            return;
    }
}

} // namespace

bool IpReadDeviceId(const unsigned char* answer, size_t size, PrinterInfo* info)
{
    memset(info, 0, sizeof *info);
    const void* mfg = size >= 4 ? memmem(answer, size, "MFG:", 4) : nullptr;
    if (mfg == nullptr)
        return false;
    const unsigned char* from = static_cast<const unsigned char*>(mfg);
    const size_t available = size - static_cast<size_t>(from - answer);
    char deviceId[kDeviceIdText];
    memset(deviceId, 0, sizeof deviceId);
    const size_t length = strnlen(reinterpret_cast<const char*>(from), std::min(available, sizeof deviceId - 1));
    memcpy(deviceId, from, length);
    ParseDeviceId(deviceId, *info);
    return true;
}

const char* IpShortModelName(const char* model)
{
    for (const ShortName& s : kShortNames) {
        if (strstr(model, s.number) != nullptr)
            return s.name;
    }
    return "";
}
