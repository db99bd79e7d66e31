#ifndef SKCHEADER_H
#define SKCHEADER_H

#include <cstddef>
#include <cstdint>

// Wire layout of the printer's command and response headers. Both are
// little-endian and packed; this code builds them in place, so it needs a
// little-endian host.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the command headers are laid out for a little-endian host");

// Byte 4 of the command header.
enum _eSKCCommand : uint8_t {
    SKC_START_ACTION = 0xA0,
    SKC_ACTION_DATA = 0xA1,
    SKC_END_ACTION = 0xA2,
    SKC_CANCEL_JOB = 0xA3,
    SKC_DEVICE_CONTROL = 0xA4,
    SKC_GET_CAPABILITIES = 0xA5,
    SKC_GET_CONFIGURATION = 0xA6,
    SKC_SET_CONFIGURATION = 0xA7,
    SKC_GET_STATUS = 0xA8,
    SKC_GET_PRINTER_ID = 0xAB,
    SKC_SET_PRINTER_ID = 0xB7,
    SKC_CLEAR_ERROR = 0xB9,
};

// Byte 5 of a get-status (0xA8) command header.
enum _eSKCStatusRequest : uint8_t {
    SKC_STATUS_RESPONSE_HEADER = 0,
    SKC_STATUS_JOB = 2,
    SKC_STATUS_FREE_FLASH = 5,
    SKC_STATUS_MEDIA = 6,
    SKC_STATUS_SENSORS = 7,
    SKC_STATUS_COUNTERS = 8,
    SKC_STATUS_GENERAL = 10,
    SKC_STATUS_CLEANING = 17,
};

#pragma pack(push, 1)

// Command header; the payload follows it in the same write stream.
struct _tagSKCHdr {
    char magic[4];          // "SKC1"
    uint8_t command;        // _eSKCCommand
    uint8_t subCode;        // status request, cancel marker or capability selector
    uint8_t option1;
    uint8_t option2;
    uint32_t parameter;     // answer capacity, action type or action id
    uint32_t payloadLength; // payload bytes behind the header
};

// Bits of _SKCResponseHdr::flags.
enum : uint8_t {
    SKC_FLAG_OUT_FAILED = 0x01,              // set by the host in its own copy
    SKC_FLAG_PRINTER_PASS_KEY_ACTIVE = 0x10,
    SKC_FLAG_DATA_ENCRYPTION_ACTIVE = 0x40,
    SKC_FLAG_HOST_AUTH_ACTIVE = 0x80,
};

// Response header; the payload follows it.
struct _SKCResponseHdr {
    uint8_t reserved1[12];
    uint8_t flags;
    uint16_t ErrorCode;
    uint8_t reserved2[7];
    uint16_t PrinterError;
    uint32_t actionId;
    uint32_t payloadLength;

    bool HostAuthActive() const { return (flags & SKC_FLAG_HOST_AUTH_ACTIVE) != 0; }
    bool DataEncryptionActive() const { return (flags & SKC_FLAG_DATA_ENCRYPTION_ACTIVE) != 0; }
    bool PrinterPassKeyActive() const { return (flags & SKC_FLAG_PRINTER_PASS_KEY_ACTIVE) != 0; }
};

#pragma pack(pop)

static_assert(sizeof(_tagSKCHdr) == 16, "command header is 16 bytes");
static_assert(offsetof(_tagSKCHdr, parameter) == 8, "command header layout");
static_assert(offsetof(_tagSKCHdr, payloadLength) == 12, "command header layout");
static_assert(sizeof(_SKCResponseHdr) == 32, "response header is 32 bytes");
static_assert(offsetof(_SKCResponseHdr, flags) == 12, "response header layout");
static_assert(offsetof(_SKCResponseHdr, ErrorCode) == 13, "response header layout");
static_assert(offsetof(_SKCResponseHdr, PrinterError) == 22, "response header layout");
static_assert(offsetof(_SKCResponseHdr, actionId) == 24, "response header layout");
static_assert(offsetof(_SKCResponseHdr, payloadLength) == 28, "response header layout");

const int SKC_HEADER_SIZE = 16;
const int SKC_RESPONSE_HEADER_SIZE = 32;

// Writes the magic and zeroes bytes 5 to 15; the caller sets the command byte
// and whatever else the exchange needs.
inline void InitSKCHeader(_tagSKCHdr* hdr)
{
    hdr->magic[0] = 'S';
    hdr->magic[1] = 'K';
    hdr->magic[2] = 'C';
    hdr->magic[3] = '1';
    hdr->command = 0;
    hdr->subCode = 0;
    hdr->option1 = 0;
    hdr->option2 = 0;
    hdr->parameter = 0;
    hdr->payloadLength = 0;
}

#endif
