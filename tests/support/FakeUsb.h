/*
 * Stands in for the USB bus, so code written against DvUsb::Host and DvUsb::Device runs without
 * hardware. A test calls Add, adjusts the returned state record and hands the host to the code
 * under test. FindDevices then wraps each record in a new FakeUsbDevice that shares it. Transfers
 * and open or close steps are logged in that record in call order, so the test can still read them
 * after the device object is gone.
 */
#ifndef FAKEUSB_H
#define FAKEUSB_H

// An in-memory USB host for tests of the USB link. Header-only; needs the
// program's usb/DvUsb.h on the include path.

#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "usb/DvUsb.h"

// Script and log of one device in one place: the results are set by the test before the run, and
// the recorded calls, time-outs and data are read after it.
struct FakeUsbDeviceState {
    std::string serial;          // answered as a UTF-16LE string descriptor
    int emptySerialReads = 0;    // this many serial reads answer nothing first
    int controlResult = 0;       // < 0: control requests fail with it
    std::string systemSerial;    // what the system read at plug-in
    std::vector<unsigned> controlTimeouts; // the time-out of each control request
    uint8_t serialIndex = 3;
    int openResult = DvUsb::kOk;
    int interfaceResult = DvUsb::kOk;
    // SetConfiguration is logged but does not change this value.
    int configValue = 1;
    std::vector<DvUsb::Pipe> pipes;
    std::deque<std::string> inData; // each read takes from the front
    int readResult = 0;             // < 0: reads fail with it
    int writeResult = 0;            // < 0: writes fail with it
    std::vector<unsigned> writeTimeouts; // the time-out of each write
    std::string written;
    std::vector<std::string> calls; // "open", "read 82 32 6000 6000", ...
    // Last control request.
    int reqType = -1, request = -1, value = -1, index = -1, length = -1;
};

class FakeUsbDevice : public DvUsb::Device {
public:
    explicit FakeUsbDevice(std::shared_ptr<FakeUsbDeviceState> s) : m_s(std::move(s)) {}
    uint8_t SerialNumberStringIndex() override { return m_s->serialIndex; }
    uint8_t ProductStringIndex() override { return 2; }
    // Answers any request with the serial descriptor. The request is recorded before a failure or
    // an empty answer is chosen, so failed attempts count in the log too, and controlResult wins
    // over emptySerialReads.
    int ControlRequestIn(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
        unsigned char* data, uint16_t length, unsigned timeoutMs) override
    {
        m_s->controlTimeouts.push_back(timeoutMs);
        m_s->reqType = requestType;
        m_s->request = request;
        m_s->value = value;
        m_s->index = index;
        m_s->length = length;
        m_s->calls.push_back("serial");
        if (m_s->controlResult < 0)
            return m_s->controlResult;
        if (m_s->emptySerialReads > 0) {
            --m_s->emptySerialReads;
            return 0;
        }
        std::string d;
        // The first byte is the descriptor's whole length: 2 header bytes plus 2 for each
        // character, so "AB12" gives 10. One byte holds this for serials of up to 126 characters.
        d += static_cast<char>(2 + 2 * m_s->serial.size());
        d += '\x03';
        for (char c : m_s->serial) {
            d += c;
            d += '\0';
        }
        // A caller's buffer shorter than the descriptor gets only its beginning, and the count
        // returned is what was copied.
        size_t n = d.size() < length ? d.size() : length;
        memcpy(data, d.data(), n);
        return static_cast<int>(n);
    }
    int Open() override { return Call("open", m_s->openResult); }
    int ConfigurationValue(int) override { return m_s->configValue; }
    int SetConfiguration(uint8_t v) override { return Call("setconfig " + std::to_string(v), DvUsb::kOk); }
    int OpenFirstInterface() override { return Call("openif", m_s->interfaceResult); }
    int AlternateSetting(unsigned) override { return 0; }
    int SetAlternateSetting(uint8_t v) override { return Call("setalt " + std::to_string(v), DvUsb::kOk); }
    std::vector<DvUsb::Pipe> Pipes() override { return m_s->pipes; }
    int ReadPipe(uint8_t pipe, unsigned char* buf, int len, unsigned noDataMs, unsigned completionMs) override
    {
        char line[64];
        snprintf(line, sizeof line, "read %02x %d %u %u", pipe, len, noDataMs, completionMs);
        m_s->calls.push_back(line);
        if (m_s->readResult < 0)
            return m_s->readResult;
        // With nothing queued a read fails. To play a successful read of 0 bytes, queue an empty
        // string.
        if (m_s->inData.empty())
            return DvUsb::kError;
        std::string& front = m_s->inData.front();
        size_t n = front.size() < static_cast<size_t>(len) ? front.size() : static_cast<size_t>(len);
        memcpy(buf, front.data(), n);
        // What did not fit stays at the front for the next read: 100 queued bytes read 32 at a
        // time come as 32, 32, 32 and 4.
        front.erase(0, n);
        if (front.empty())
            m_s->inData.pop_front();
        return static_cast<int>(n);
    }
    int WritePipe(uint8_t pipe, const unsigned char* data, int len, unsigned timeoutMs) override
    {
        char line[48];
        snprintf(line, sizeof line, "write %02x %d", pipe, len);
        m_s->writeTimeouts.push_back(timeoutMs);
        m_s->calls.push_back(line);
        // A failed write is logged with its time-out but adds nothing to written. A successful one
        // takes the whole length, never a part.
        if (m_s->writeResult < 0)
            return m_s->writeResult;
        m_s->written.append(reinterpret_cast<const char*>(data), static_cast<size_t>(len));
        return len;
    }
    int ClearPipeStall(uint8_t pipe, unsigned) override
    {
        char line[16];
        snprintf(line, sizeof line, "clear %02x", pipe);
        return Call(line, DvUsb::kOk);
    }
    void CloseInterface() override { m_s->calls.push_back("closeif"); }
    void Close() override { m_s->calls.push_back("close"); }
    std::string Node() override { return "/dev/bus/usb/001/002"; }
    std::string SystemSerial() override { return m_s->systemSerial; }

private:
    // Logs a step and passes on its scripted result, so a failing step is logged as well.
    int Call(const std::string& name, int result)
    {
        m_s->calls.push_back(name);
        return result;
    }
    std::shared_ptr<FakeUsbDeviceState> m_s;
};

class FakeUsbHost : public DvUsb::Host {
public:
    std::vector<std::shared_ptr<FakeUsbDeviceState>> devices;
    int lastVendor = -1;

    // The new device has one output and one input pipe; change the returned record for other
    // layouts.
    std::shared_ptr<FakeUsbDeviceState> Add(const std::string& serial)
    {
        auto s = std::make_shared<FakeUsbDeviceState>();
        s->serial = serial;
        s->pipes = {{0x01, DvUsb::kOut, 2}, {0x81, DvUsb::kIn, 2}};
        devices.push_back(s);
        return s;
    }
    std::vector<std::unique_ptr<DvUsb::Device>> FindDevices(uint16_t vendorId) override
    {
        // The vendor is only noted, not used as a filter: every added device is returned, in the
        // order added. It stays -1 until the first search.
        lastVendor = vendorId;
        std::vector<std::unique_ptr<DvUsb::Device>> out;
        for (auto& s : devices)
            out.push_back(std::unique_ptr<DvUsb::Device>(new FakeUsbDevice(s)));
        return out;
    }
};

#endif
