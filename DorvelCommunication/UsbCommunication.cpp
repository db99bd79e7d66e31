#include "UsbCommunication.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "DeviceCommunication.h"
#include "DvDebug.h"

std::string PrinterSerial;

// The open device of one printer, held by every link of the process to it.
struct USBCommunication::Share {
    DvUsb::Host* host;
    uint16_t vendorId;
    std::string serial;
    std::shared_ptr<DvUsb::Device> device;
    uint8_t inPipe;
    uint8_t outPipe;
    int holders; // links that hold the device
    bool gone;   // unplugged: a new link searches the bus again
    // One exchange at a time; recursive, so a call inside this thread's
    // own exchange goes on.
    std::recursive_timed_mutex turn;
};

namespace {
// Guards the table, every open of a USB printer and the close of the last
// holder: a claim made while another file of the process still holds the
// interface would fail.
std::recursive_mutex& ShareMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

std::vector<std::weak_ptr<USBCommunication::Share>>& Shares()
{
    static std::vector<std::weak_ptr<USBCommunication::Share>> shares;
    return shares;
}

// A transport call outside an exchange still waits for the turn of another
// link's exchange.
class TurnForCall {
public:
    explicit TurnForCall(std::shared_ptr<USBCommunication::Share> share)
        : m_share(std::move(share))
    {
        if (m_share)
            m_share->turn.lock();
    }
    ~TurnForCall()
    {
        if (m_share)
            m_share->turn.unlock();
    }
    TurnForCall(const TurnForCall&) = delete;
    TurnForCall& operator=(const TurnForCall&) = delete;

private:
    std::shared_ptr<USBCommunication::Share> m_share;
};

const int kDescriptorBufferSize = 128;
const uint8_t kRequestTypeStandardDeviceIn = 0x80;
const uint8_t kRequestGetDescriptor = 6;
const uint16_t kStringDescriptor = 0x0300;
const uint16_t kLanguageUSEnglish = 0x0409;
}

USBCommunication::USBCommunication(std::string serial)
    : USBCommunication(std::move(serial), DvUsb::DefaultHost(), DvUsb::MakerVendorId())
{
}

USBCommunication::USBCommunication(std::string serial, DvUsb::Host& host, uint16_t vendorId)
    : m_host(host), m_vendorId(vendorId), m_serial(serial)
{
    PrinterSerial = serial;
    GetPrinterHandle();
}

USBCommunication::~USBCommunication()
{
    ClosePrinterHandle();
}

namespace {

LinkOpenFailure FailureOf(int result)
{
    switch (result) {
    case DvUsb::kNoAccess:
        return LinkOpenFailure::kNoAccess;
    case DvUsb::kBusy:
        return LinkOpenFailure::kBusy;
    case DvUsb::kNoDevice:
        return LinkOpenFailure::kNotFound;
    case DvUsb::kTimeout:
        return LinkOpenFailure::kTimedOut;
    default:
        return LinkOpenFailure::kNone;
    }
}

} // namespace

int USBCommunication::GetPrinterHandle()
{
    std::lock_guard<std::recursive_mutex> shares(ShareMutex());
    if (m_share)
        ClosePrinterHandle();
    if (JoinShare()) {
        m_failure = LinkOpenFailure::kNone;
        return 1;
    }
    // The open is bounded like an exchange: every control request gets what
    // is left of one deadline for the whole search and open (the deadline of
    // the exchange under way, when it reopens within one).
    const bool ownDeadline = !HasExchangeDeadline();
    if (ownDeadline)
        SetExchangeDeadline(Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                               std::chrono::duration<double>(DeviceCommunication::ExchangeSeconds())));
    m_failure = LinkOpenFailure::kNotFound;
    // Why no device matched, strongest first: ours (by the serial number
    // the system read) may not be opened, one did not answer in time, one
    // whose serial number is unknown may not be opened.
    bool oursDenied = false, silent = false, unknownDenied = false;
    bool opened = false;
    std::vector<std::unique_ptr<DvUsb::Device>> devices = m_host.FindDevices(m_vendorId);
    // Every device is examined; a later match replaces an earlier one.
    for (std::unique_ptr<DvUsb::Device>& device : devices) {
        if (ExchangeDeadlinePassed()) {
            silent = true;
            break;
        }
        usleep(500);
        int result = DvUsb::kOk;
        std::string serialNo = getUSBDeviceSerialInfo(*device, &result);
        hDebugPrint("serialNo %s\n", serialNo.c_str());
        if (serialNo.empty() && result != DvUsb::kNoAccess && result != DvUsb::kTimeout)
            serialNo = getUSBDeviceSerialInfo(*device, &result);
        hDebugPrint("PrinterSerial %s\n", m_serial.c_str());
        if (serialNo.empty() && result < 0) {
            const std::string known = result == DvUsb::kNoAccess ? device->SystemSerial() : std::string();
            hDebugPrint("USB device %s: serial number not read (%s); the system's: %s\n", device->Node().c_str(),
                DvUsb::ResultName(result), known.empty() ? "unknown" : known.c_str());
            if (result == DvUsb::kNoAccess) {
                if (known == m_serial)
                    oursDenied = true;
                else if (known.empty())
                    unknownDenied = true;
            } else if (result == DvUsb::kTimeout) {
                silent = true;
            }
        }
        if (serialNo == m_serial) {
            OpenDevice(std::move(device));
            opened = true;
        } else {
            hDebugPrint("Unable to open device %s\n", m_serial.c_str());
        }
    }
    if (ownDeadline)
        ClearExchangeDeadline();
    // A device that matched keeps the cause of the step that failed.
    if (m_state == 1)
        m_failure = LinkOpenFailure::kNone;
    else if (!opened)
        m_failure = oursDenied      ? LinkOpenFailure::kNoAccess
                    : silent        ? LinkOpenFailure::kTimedOut
                    : unknownDenied ? LinkOpenFailure::kNoAccess
                                    : LinkOpenFailure::kNotFound;
    OfferShare();
    return 1;
}

bool USBCommunication::JoinShare()
{
    std::lock_guard<std::recursive_mutex> shares(ShareMutex());
    for (const std::weak_ptr<Share>& weak : Shares()) {
        std::shared_ptr<Share> share = weak.lock();
        if (!share || share->gone || share->host != &m_host || share->vendorId != m_vendorId
            || share->serial != m_serial)
            continue;
        ++share->holders;
        m_share = share;
        m_device = share->device;
        m_inPipe = share->inPipe;
        m_outPipe = share->outPipe;
        m_interfaceOpen = true;
        m_lastResult = DvUsb::kOk;
        m_state = 1;
        hDebugPrint("USB printer %s: the link shares the open device\n", m_serial.c_str());
        return true;
    }
    return false;
}

void USBCommunication::OfferShare()
{
    if (!m_device || !m_interfaceOpen || m_share)
        return;
    std::lock_guard<std::recursive_mutex> shares(ShareMutex());
    std::shared_ptr<Share> share = std::make_shared<Share>();
    share->host = &m_host;
    share->vendorId = m_vendorId;
    share->serial = m_serial;
    share->device = m_device;
    share->inPipe = m_inPipe;
    share->outPipe = m_outPipe;
    share->holders = 1;
    share->gone = false;
    std::vector<std::weak_ptr<Share>>& all = Shares();
    for (size_t i = 0; i < all.size();) {
        if (all[i].expired())
            all.erase(all.begin() + static_cast<long>(i));
        else
            ++i;
    }
    all.push_back(share);
    m_share = share;
}

bool USBCommunication::LeaveShare()
{
    if (!m_share)
        return false;
    std::shared_ptr<Share> share = std::move(m_share);
    m_share.reset();
    if (--share->holders > 0)
        return true;
    std::vector<std::weak_ptr<Share>>& all = Shares();
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].lock() == share) {
            all.erase(all.begin() + static_cast<long>(i));
            break;
        }
    }
    return false;
}

bool USBCommunication::SharesDevice() const
{
    std::lock_guard<std::recursive_mutex> shares(ShareMutex());
    return m_share && m_share->holders > 1;
}

bool USBCommunication::TakeTurn(Clock::time_point end)
{
    std::shared_ptr<Share> share = m_share;
    if (!share || m_turn)
        return true;
    if (!share->turn.try_lock_until(end))
        return false;
    m_turn = share;
    return true;
}

void USBCommunication::EndTurn()
{
    if (!m_turn)
        return;
    m_turn->turn.unlock();
    m_turn.reset();
}

unsigned USBCommunication::ControlBoundMs() const
{
    const int bound = WaitBoundMs(static_cast<int>(kControlMs));
    return bound < 0 ? kControlMs : static_cast<unsigned>(bound);
}

std::string USBCommunication::getUSBDeviceSerialInfo(DvUsb::Device& device, int* result)
{
    return getUSBStringDescriptor(device, device.SerialNumberStringIndex(), ControlBoundMs(), result);
}

std::string USBCommunication::getUSBDeviceProductInfo(DvUsb::Device& device)
{
    return getUSBStringDescriptor(device, device.ProductStringIndex(), ControlBoundMs());
}

std::string USBCommunication::getUSBStringDescriptor(DvUsb::Device& device, unsigned char index,
    unsigned timeoutMs, int* result)
{
    unsigned char buf[kDescriptorBufferSize];
    memset(buf, 0, sizeof buf);
    int n = device.ControlRequestIn(kRequestTypeStandardDeviceIn, kRequestGetDescriptor,
        static_cast<uint16_t>(kStringDescriptor | index), kLanguageUSEnglish, buf, sizeof buf, timeoutMs);
    if (result)
        *result = n < 0 ? n : DvUsb::kOk;
    if (n < 3)
        return std::string();
    if (n > kDescriptorBufferSize)
        n = kDescriptorBufferSize;
    // UTF-16LE behind the 2-byte descriptor header; the low byte of each.
    std::string text;
    int count = (n - 1) / 2;
    for (int i = 0; i < count; ++i)
        text += static_cast<char>(buf[2 + 2 * i]);
    return text;
}

void USBCommunication::OpenFailed(const char* step, DvUsb::Device& device, int result)
{
    hDebugPrint("USB printer %s at %s: %s failed (%s, %d)\n", m_serial.c_str(), device.Node().c_str(), step,
        DvUsb::ResultName(result), result);
    m_failure = FailureOf(result);
    m_state = -1;
}

void USBCommunication::OpenDevice(std::unique_ptr<DvUsb::Device> device)
{
    // A second match replaces the first link.
    ClosePrinterHandle();

    int result = device->Open();
    m_lastResult = result;
    if (result != DvUsb::kOk && result != DvUsb::kExclusiveAccess) {
        hDebugPrint("Could not open device (error:) << %d\n", result);
        OpenFailed("open", *device, result);
        return;
    }
    m_device = std::move(device);
    if (result == DvUsb::kOk) {
        m_state = 1;
        int value = m_device->ConfigurationValue(0);
        hDebugPrint("config->bConfigurationValue %d\n", value);
        if (value >= 0)
            m_device->SetConfiguration(static_cast<uint8_t>(value));
    }

    result = m_device->OpenFirstInterface();
    m_lastResult = result;
    if (result == DvUsb::kOk) {
        m_interfaceOpen = true;
        m_state = 1;
        m_failure = LinkOpenFailure::kNone;
        result = SetUsbEndPoints();
        if (result != DvUsb::kOk) {
            // Past the deadline (or gone): the link is not half open.
            std::shared_ptr<DvUsb::Device> held = std::move(m_device);
            m_interfaceOpen = false;
            held->CloseInterface();
            held->Close();
            OpenFailed("clearing the pipes", *held, result);
        }
    } else {
        hDebugPrint("Could not open interface (error: ) %d\n", result);
        OpenFailed("claiming the interface", *m_device, result);
    }
}

int USBCommunication::SetUsbEndPoints()
{
    int alt = m_device->AlternateSetting(ControlBoundMs());
    if (alt == DvUsb::kTimeout || alt == DvUsb::kNoDevice)
        return alt;
    if (alt >= 0)
        m_device->SetAlternateSetting(static_cast<uint8_t>(alt));
    // A later pipe of the same direction replaces an earlier one.
    for (const DvUsb::Pipe& pipe : m_device->Pipes()) {
        if (pipe.direction == DvUsb::kOut)
            m_outPipe = pipe.address;
        else
            m_inPipe = pipe.address;
    }
    for (uint8_t pipe : {m_inPipe, m_outPipe}) {
        int r = m_device->ClearPipeStall(pipe, ControlBoundMs());
        if (r == DvUsb::kTimeout || r == DvUsb::kNoDevice)
            return r;
    }
    return DvUsb::kOk;
}

void USBCommunication::ClosePrinterHandle()
{
    if (!m_device)
        return;
    std::lock_guard<std::recursive_mutex> shares(ShareMutex());
    if (LeaveShare()) {
        // Another link holds the device: it stays open for that link.
        m_device.reset();
        m_interfaceOpen = false;
        m_state = -1;
        return;
    }
    if (m_interfaceOpen) {
        m_device->ClearPipeStall(m_inPipe, kControlMs);
        m_device->ClearPipeStall(m_outPipe, kControlMs);
        m_device->CloseInterface();
        m_interfaceOpen = false;
    }
    m_device->Close();
    m_device.reset();
    m_state = -1;
}

int USBCommunication::GetDeviceStatus()
{
    return m_state;
}

void USBCommunication::FlushPrinterEndPoint()
{
}

int USBCommunication::GetDataFromPrinter(char** out)
{
    if (!out || !m_interfaceOpen)
        return -1;
    TurnForCall turn(m_turn ? nullptr : m_share);
    const int size = 1024;
    char* buf = new char[size]();
    *out = buf;
    int n = m_device->ReadPipe(m_inPipe, reinterpret_cast<unsigned char*>(buf), size, kReadTimeoutMs, kReadTimeoutMs);
    if (n < 0)
        NoteGone(n);
    return n < 0 ? -1 : n;
}

int USBCommunication::GetDataFromPrinter(char* buf, int len)
{
    if (!buf || len < 0)
        return -1;
    memset(buf, 0, static_cast<size_t>(len));
    if (!m_interfaceOpen)
        return -1;
    TurnForCall turn(m_turn ? nullptr : m_share);
    // The read waits 6 s at most, and never past the exchange's deadline.
    const int bound = WaitBoundMs(static_cast<int>(kReadTimeoutMs));
    int n = bound > 0 ? m_device->ReadPipe(m_inPipe, reinterpret_cast<unsigned char*>(buf), len,
                                           static_cast<unsigned>(bound), static_cast<unsigned>(bound))
                      : DvUsb::kTimeout;
    m_lastResult = n;
    if (n < 0) {
        hDebugPrint("Read Failed %d\n", n);
        NoteGone(n);
        errno = n == DvUsb::kTimeout ? ETIMEDOUT : (n == DvUsb::kNoDevice ? ENODEV : EIO);
        return -1;
    }
    hDebugPrint("Read Bytes : %d\n", n);
    return n;
}

int USBCommunication::SendDataToPrinter(const char* data, int len)
{
    hDebugPrint("SendDataToPrinter Writing Length %d\n", len);
    if (!data || len < 0 || !m_interfaceOpen)
        return -1;
    TurnForCall turn(m_turn ? nullptr : m_share);
    // Without an exchange under way a write waits as long as the printer
    // takes; within one, until its deadline.
    const int bound = WaitBoundMs(-1);
    int n = bound == 0 ? DvUsb::kTimeout
                       : m_device->WritePipe(m_outPipe, reinterpret_cast<const unsigned char*>(data), len,
                                             bound < 0 ? 0u : static_cast<unsigned>(bound));
    m_lastResult = n;
    if (n < 0) {
        hDebugPrint("Write failed (error: %x)\n", static_cast<unsigned>(n));
        NoteGone(n);
        errno = n == DvUsb::kTimeout ? ETIMEDOUT : (n == DvUsb::kNoDevice ? ENODEV : EIO);
        return -1;
    }
    return n;
}

void USBCommunication::NoteGone(int result)
{
    // An unplugged printer does not come back on this link: it is closed,
    // and the exchanges after this one fail at once.
    if (result == DvUsb::kNoDevice) {
        hDebugPrint("USB printer %s is gone\n", m_serial.c_str());
        {
            std::lock_guard<std::recursive_mutex> shares(ShareMutex());
            if (m_share)
                m_share->gone = true;
        }
        ClosePrinterHandle();
        m_failure = LinkOpenFailure::kNotFound;
    }
}

std::string USBCommunication::stringFromError(int code)
{
    printf("Ret Value is %d\n", code & 0x3FFF);
    return (code & 0x3FFF) == 0 ? "success" : "";
}
