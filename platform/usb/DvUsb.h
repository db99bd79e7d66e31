#ifndef DVUSB_H
#define DVUSB_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A small USB interface with just what the printer's USB link needs: find
// devices by vendor id, read string descriptors, open a device and its first
// interface, list that interface's pipes, read with a time-out, write, clear
// a stalled pipe and close. The program uses the libusb backend; tests hand
// in a fake of their own.
namespace DvUsb {

// Results of Device calls: kOk, kExclusiveAccess from Open, or a negative error.
const int kOk = 0;
const int kExclusiveAccess = 1;
const int kError = -1;
// A read or write that ran out of time without moving a byte.
const int kTimeout = -2;
// The device is gone (unplugged): nothing more will reach it.
const int kNoDevice = -3;
// This user may not open the device node (EACCES).
const int kNoAccess = -4;
// Another program holds the device or its interface (EBUSY), or the
// kernel's driver would not let go of it.
const int kBusy = -5;

enum Direction { kOut = 0, kIn = 1 };

struct Pipe {
    uint8_t address;      // endpoint address, direction bit included
    Direction direction;
    uint8_t transferType; // 0 control, 1 isochronous, 2 bulk, 3 interrupt
};

class Device {
public:
    virtual ~Device() {}

    // String indexes from the device descriptor (0 = none).
    virtual uint8_t SerialNumberStringIndex() = 0;
    virtual uint8_t ProductStringIndex() = 0;

    // A device-to-host control request on the default pipe, given timeoutMs
    // at most: the number of bytes transferred or a negative error (kTimeout
    // when the device did not answer in time, kNoAccess when the device
    // cannot be opened for it).
    virtual int ControlRequestIn(uint8_t requestType, uint8_t request, uint16_t value,
        uint16_t index, unsigned char* data, uint16_t length, unsigned timeoutMs) = 0;

    // Opens the device for exclusive use: kOk, kExclusiveAccess when another
    // user holds it already, or an error (kNoAccess, kBusy, kNoDevice, kError).
    virtual int Open() = 0;
    // Configuration value of configuration descriptor `index`, or an error.
    virtual int ConfigurationValue(int index) = 0;
    virtual int SetConfiguration(uint8_t value) = 0;

    // Opens the first interface of the current configuration: kOk or an
    // error (kBusy when another program holds it).
    virtual int OpenFirstInterface() = 0;
    // The interface's current alternate setting, asked within timeoutMs, or
    // an error (kTimeout when the device did not answer).
    virtual int AlternateSetting(unsigned timeoutMs) = 0;
    virtual int SetAlternateSetting(uint8_t setting) = 0;
    // The pipes of the open interface in endpoint order.
    virtual std::vector<Pipe> Pipes() = 0;

    // Reads up to len bytes from an in pipe: the byte count or an error
    // (kTimeout when nothing came in time).
    // noDataMs bounds the wait for the first data, completionMs the whole read.
    virtual int ReadPipe(uint8_t pipe, unsigned char* buf, int len, unsigned noDataMs, unsigned completionMs) = 0;
    // Writes len bytes to an out pipe within timeoutMs (0: no time-out): the
    // count, or an error (kTimeout when nothing went out in time).
    virtual int WritePipe(uint8_t pipe, const unsigned char* data, int len, unsigned timeoutMs) = 0;
    // Clears a stall on both the host and the device side; a device that
    // does not answer within timeoutMs gives kTimeout.
    virtual int ClearPipeStall(uint8_t pipe, unsigned timeoutMs) = 0;

    virtual void CloseInterface() = 0;
    virtual void Close() = 0;

    // The device node, /dev/bus/usb/BBB/DDD, for the log; empty when unknown.
    virtual std::string Node() { return std::string(); }
    // The serial number the system read when the device was plugged in, got
    // without opening the device; empty when unknown.
    virtual std::string SystemSerial() { return std::string(); }
};

// A short name of a Device result for the log: "access denied", ...
const char* ResultName(int result);

class Host {
public:
    virtual ~Host() {}
    // Every attached device with this vendor id, any product; empty when the
    // bus cannot be read.
    virtual std::vector<std::unique_ptr<Device>> FindDevices(uint16_t vendorId) = 0;
};

// The host that USB links use: the libusb backend unless a test put another
// one in place (nullptr puts the backend back).
Host& DefaultHost();
void SetDefaultHost(Host* host);

// The printer maker's USB vendor id: the environment variable
// DV_USB_VENDOR_ID (hexadecimal, "0x" optional) when it holds one, else the
// id the build was configured with (cmake -DDV_USB_VENDOR_ID=...). Without
// either it is 0x0000, no vendor's id, so nothing matches.
#ifndef DV_CONFIGURED_USB_VENDOR_ID
#define DV_CONFIGURED_USB_VENDOR_ID 0x0000
#endif
const uint16_t kDefaultMakerVendorId = DV_CONFIGURED_USB_VENDOR_ID;
uint16_t MakerVendorId();
// The id for a DV_USB_VENDOR_ID text; the default for null or a malformed text.
uint16_t ParseVendorId(const char* text);

// The libusb backend. Its devices detach the kernel's printer driver from the
// interface while it is open and give it back on close.
std::unique_ptr<Host> MakeLibusbHost();

} // namespace DvUsb

#endif
