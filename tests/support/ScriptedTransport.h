#ifndef SCRIPTEDTRANSPORT_H
#define SCRIPTEDTRANSPORT_H

// A printer link for tests of code above the transport: records every byte
// written and serves reads from a script. Header-only, so it needs only the
// transport interface of the program under test.

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "DorvelCommunication.h"
#include "Files.h"

class ScriptedTransport : public DorvelCommunication {
public:
    struct Step {
        std::string bytes; // served to reads, as many reads as it takes
        int error = 0;     // non-zero: one read fails with this errno
    };

    // Bytes written so far and the size of each write.
    std::string written;
    std::vector<int> writeSizes;
    // Sizes asked for by each read.
    std::vector<int> readSizes;
    std::deque<Step> reads;
    int state = 1;
    int maxWrite = 0;     // > 0: writes take at most this many bytes
    bool failWrites = false;
    // >= 0: once this many bytes are written, writes fail with ETIMEDOUT (a
    // write that reaches the limit takes the bytes up to it).
    long long failWritesAfter = -1;
    // What the transport says of its failed writes (FailedWriteMaySendPart).
    bool failedWriteMaySendPart = true;
    // >= 0: a stop is asked once this many writes were made.
    int stopAfterWrites = -1;
    int closes = 0;

    void Answer(const std::string& bytes) { reads.push_back(Step{bytes, 0}); }
    void FailRead(int err) { reads.push_back(Step{std::string(), err}); }

    int GetDataFromPrinter(char** out) override
    {
        *out = new char[1024]();
        return GetDataFromPrinter(*out, 1024);
    }
    int SendDataToPrinter(const char* data, int len) override
    {
        if (failWrites) {
            errno = EPIPE;
            return -1;
        }
        int n = (maxWrite > 0 && len > maxWrite) ? maxWrite : len;
        if (failWritesAfter >= 0) {
            const long long room = failWritesAfter - static_cast<long long>(written.size());
            if (room <= 0) {
                errno = ETIMEDOUT;
                return -1;
            }
            if (n > room)
                n = static_cast<int>(room);
        }
        written.append(data, static_cast<size_t>(n));
        writeSizes.push_back(n);
        return n;
    }
    void FlushPrinterEndPoint() override {}
    void ClosePrinterHandle() override { ++closes; }
    int GetPrinterHandle() override { return 1; }
    int GetDeviceStatus() override { return state; }
    bool StopAsked() const override
    {
        return stopAfterWrites >= 0 && static_cast<int>(writeSizes.size()) >= stopAfterWrites;
    }
    bool FailedWriteMaySendPart() const override { return failedWriteMaySendPart; }
    int GetDataFromPrinter(char* buf, int len) override
    {
        readSizes.push_back(len);
        if (reads.empty()) {
            errno = ETIMEDOUT; // a silent printer
            return -1;
        }
        Step& step = reads.front();
        if (step.error != 0) {
            errno = step.error;
            reads.pop_front();
            return -1;
        }
        size_t n = step.bytes.size() < static_cast<size_t>(len) ? step.bytes.size() : static_cast<size_t>(len);
        memcpy(buf, step.bytes.data(), n);
        step.bytes.erase(0, n);
        if (step.bytes.empty())
            reads.pop_front();
        return static_cast<int>(n);
    }
};

// A response header and payload built byte by byte from the wire layout:
// flags at 12, error code at 13, printer error at 22, action id at 24,
// payload length at 28, all little-endian.
struct WireAnswer {
    int flags = 0;
    int error = 0;
    int printerError = 0;
    uint32_t actionId = 0;
    std::string payload;
    long long declaredLength = -1; // -1: the payload's size

    std::string Bytes() const
    {
        std::string h(32, '\0');
        auto put = [&h](size_t at, uint64_t v, int width) {
            for (int i = 0; i < width; ++i)
                h[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
        };
        put(12, static_cast<uint64_t>(flags), 1);
        put(13, static_cast<uint64_t>(error), 2);
        put(22, static_cast<uint64_t>(printerError), 2);
        put(24, actionId, 4);
        put(28, static_cast<uint64_t>(declaredLength >= 0 ? declaredLength : static_cast<long long>(payload.size())), 4);
        return h + payload;
    }
};

using dvtest::ToHex;

#endif
