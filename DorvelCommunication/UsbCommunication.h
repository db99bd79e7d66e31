#ifndef USBCOMMUNICATION_H
#define USBCOMMUNICATION_H

#include <memory>
#include <string>

#include "DorvelCommunication.h"
#include "usb/DvUsb.h"

// Serial number of the USB printer to open; every USBCommunication
// constructor overwrites it and the device search compares against it.
extern std::string PrinterSerial;

// The printer attached by USB: the device of the maker's vendor id whose
// serial-number string equals the queue's, over the last in and out pipes of
// its first interface.
//
// usbfs lets one open file claim the interface, so the process holds one
// open device per printer: a link made while another link of the process
// holds the printer shares that link's device, and the links take turns,
// one exchange at a time (TakeTurn). The device is closed with the last
// link that holds it.
class USBCommunication : public DorvelCommunication {
public:
    // Searches the process's USB host (DvUsb::DefaultHost()) and opens.
    explicit USBCommunication(std::string serial);
    // The same on the given host, which must outlive the object.
    USBCommunication(std::string serial, DvUsb::Host& host, uint16_t vendorId);
    ~USBCommunication() override;

    int GetDataFromPrinter(char** out) override;
    int SendDataToPrinter(const char* data, int len) override;
    void FlushPrinterEndPoint() override;
    void ClosePrinterHandle() override;
    int GetPrinterHandle() override;
    int GetDeviceStatus() override;
    int GetDataFromPrinter(char* buf, int len) override;
    bool TakeTurn(Clock::time_point end) override;
    void EndTurn() override;

    LinkOpenFailure OpenFailure() const override { return m_failure; }

    // The strings read within the open's time left (ControlBoundMs); *result
    // (when given) gets the request's result, so a device that may not be
    // opened or did not answer is told from one without a serial number.
    std::string getUSBDeviceSerialInfo(DvUsb::Device& device, int* result = nullptr);
    std::string getUSBDeviceProductInfo(DvUsb::Device& device);
    static std::string getUSBStringDescriptor(DvUsb::Device& device, unsigned char index,
        unsigned timeoutMs = kControlMs, int* result = nullptr);
    void OpenDevice(std::unique_ptr<DvUsb::Device> device);
    // Picks the pipes and clears them: DvUsb::kOk, or the error of a control
    // request that failed for want of time or of the device.
    int SetUsbEndPoints();
    static std::string stringFromError(int code);

    uint8_t InPipe() const { return m_inPipe; }
    uint8_t OutPipe() const { return m_outPipe; }

    // A read gives up after this long without data.
    static const unsigned kReadTimeoutMs = 6000;
    // A control request waits this long at most, and never past the open's
    // deadline.
    static const unsigned kControlMs = 5000;

    // The device of this link is also another link's.
    bool SharesDevice() const;

    struct Share;

private:
    void NoteGone(int result);
    // Joins the open device of another link to the same printer; false when
    // no link holds it.
    bool JoinShare();
    // After an open: other links of the printer may join this device.
    void OfferShare();
    // Leaves the share; true when other links still hold the device, which
    // then stays open.
    bool LeaveShare();
    unsigned ControlBoundMs() const;
    // The open failed at `step` with a Device result: logs the device node
    // and the error, and keeps the cause.
    void OpenFailed(const char* step, DvUsb::Device& device, int result);

    DvUsb::Host& m_host;
    uint16_t m_vendorId;
    std::string m_serial;
    int m_state = -1;
    std::shared_ptr<DvUsb::Device> m_device; // held once a device was opened
    std::shared_ptr<Share> m_share;          // while the device may be shared
    std::shared_ptr<Share> m_turn;           // the share whose turn this link has
    bool m_interfaceOpen = false;
    int m_lastResult = 0;
    LinkOpenFailure m_failure = LinkOpenFailure::kNotFound;
    uint8_t m_inPipe = 0;
    uint8_t m_outPipe = 0;
};

#endif
