// The one file that talks to libusb.
#include "DvUsb.h"

#include <libusb.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace DvUsb {

namespace {

const int kDrainPiece = 4096;
const int kDrainRounds = 64;
const unsigned kDrainWaitMs = 2;
// A control request outside an open (a stall cleared after a failed
// transfer, the pipes cleared on close): the kernel's own bound.
const unsigned kControlMs = 5000;

int FromLibusb(int r)
{
    switch (r) {
    case LIBUSB_ERROR_TIMEOUT:
        return kTimeout;
    case LIBUSB_ERROR_NO_DEVICE:
        return kNoDevice;
    case LIBUSB_ERROR_ACCESS:
        return kNoAccess;
    case LIBUSB_ERROR_BUSY:
        return kBusy;
    default:
        return kError;
    }
}

class LibusbDevice : public Device {
public:
    LibusbDevice(libusb_device* dev, const libusb_device_descriptor& desc)
        : m_dev(libusb_ref_device(dev)), m_desc(desc)
    {
    }

    ~LibusbDevice() override
    {
        CloseInterface();
        Close();
        libusb_unref_device(m_dev);
    }

    uint8_t SerialNumberStringIndex() override { return m_desc.iSerialNumber; }
    uint8_t ProductStringIndex() override { return m_desc.iProduct; }

    int ControlRequestIn(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
        unsigned char* data, uint16_t length, unsigned timeoutMs) override
    {
        if (!EnsureHandle())
            return m_openResult;
        // libusb takes 0 for no time-out at all.
        if (timeoutMs == 0)
            return kTimeout;
        int r = libusb_control_transfer(m_handle, requestType | LIBUSB_ENDPOINT_IN, request, value, index, data, length,
            timeoutMs);
        return r < 0 ? FromLibusb(r) : r;
    }

    int Open() override { return EnsureHandle() ? kOk : m_openResult; }

    int ConfigurationValue(int index) override
    {
        libusb_config_descriptor* config = nullptr;
        if (index < 0 || index > 255 || libusb_get_config_descriptor(m_dev, static_cast<uint8_t>(index), &config) != 0)
            return kError;
        int value = config->bConfigurationValue;
        libusb_free_config_descriptor(config);
        return value;
    }

    int SetConfiguration(uint8_t value) override
    {
        if (!EnsureHandle())
            return kError;
        // Selecting the configuration already in use would only fail while a
        // kernel driver holds an interface.
        int current = -1;
        if (libusb_get_configuration(m_handle, &current) == 0 && current == value)
            return kOk;
        return libusb_set_configuration(m_handle, value) == 0 ? kOk : kError;
    }

    int OpenFirstInterface() override
    {
        if (!EnsureHandle() || m_claimed)
            return m_claimed ? kOk : kError;
        libusb_config_descriptor* config = nullptr;
        if (libusb_get_active_config_descriptor(m_dev, &config) != 0)
            return kError;
        if (config->bNumInterfaces < 1 || config->interface[0].num_altsetting < 1) {
            libusb_free_config_descriptor(config);
            return kError;
        }
        m_interface = config->interface[0].altsetting[0].bInterfaceNumber;
        libusb_free_config_descriptor(config);

        if (libusb_kernel_driver_active(m_handle, m_interface) == 1) {
            // A driver that will not let go holds the printer for another program.
            int r = libusb_detach_kernel_driver(m_handle, m_interface);
            if (r != 0)
                return r == LIBUSB_ERROR_NO_DEVICE ? kNoDevice : kBusy;
            m_detached = true;
        }
        int claimed = libusb_claim_interface(m_handle, m_interface);
        if (claimed != 0) {
            ReattachKernelDriver();
            return FromLibusb(claimed);
        }
        m_claimed = true;
        m_altSetting = 0;
        // The printer may still hold an answer meant for an earlier user.
        m_readSinceWrite = true;
        return kOk;
    }

    int AlternateSetting(unsigned timeoutMs) override
    {
        if (!m_claimed)
            return kError;
        if (timeoutMs == 0)
            return kTimeout;
        unsigned char setting = 0;
        // GET_INTERFACE; devices with a single setting may stall it.
        int r = libusb_control_transfer(m_handle, LIBUSB_ENDPOINT_IN | LIBUSB_RECIPIENT_INTERFACE,
            LIBUSB_REQUEST_GET_INTERFACE, 0, m_interface, &setting, 1, timeoutMs);
        if (r == LIBUSB_ERROR_TIMEOUT || r == LIBUSB_ERROR_NO_DEVICE)
            return FromLibusb(r);
        return r == 1 ? setting : m_altSetting;
    }

    int SetAlternateSetting(uint8_t setting) override
    {
        if (!m_claimed || libusb_set_interface_alt_setting(m_handle, m_interface, setting) != 0)
            return kError;
        m_altSetting = setting;
        return kOk;
    }

    std::vector<Pipe> Pipes() override
    {
        std::vector<Pipe> pipes;
        if (!m_claimed)
            return pipes;
        libusb_config_descriptor* config = nullptr;
        if (libusb_get_active_config_descriptor(m_dev, &config) != 0)
            return pipes;
        for (int i = 0; i < config->bNumInterfaces; ++i) {
            const libusb_interface& itf = config->interface[i];
            for (int a = 0; a < itf.num_altsetting; ++a) {
                const libusb_interface_descriptor& alt = itf.altsetting[a];
                if (alt.bInterfaceNumber != m_interface || alt.bAlternateSetting != m_altSetting)
                    continue;
                for (int e = 0; e < alt.bNumEndpoints; ++e) {
                    const libusb_endpoint_descriptor& ep = alt.endpoint[e];
                    Pipe p;
                    p.address = ep.bEndpointAddress;
                    p.direction = (ep.bEndpointAddress & LIBUSB_ENDPOINT_IN) ? kIn : kOut;
                    p.transferType = ep.bmAttributes & 0x03;
                    pipes.push_back(p);
                }
            }
        }
        libusb_free_config_descriptor(config);
        m_pipes = pipes;
        return pipes;
    }

    int ReadPipe(uint8_t pipe, unsigned char* buf, int len, unsigned noDataMs, unsigned completionMs) override
    {
        if (m_gone)
            return kNoDevice;
        if (!m_claimed || !buf || len < 0)
            return kError;
        m_readSinceWrite = true;
        // A packet longer than the request would overflow it: read whole
        // packets into the stash and hand them out in the sizes asked for.
        if (m_stash.empty()) {
            int packet = libusb_get_max_packet_size(m_dev, pipe);
            if (packet <= 0)
                packet = 512;
            int want = std::max(len, 1);
            want = ((want + packet - 1) / packet) * packet;
            std::vector<unsigned char> tmp(static_cast<size_t>(want));
            int got = 0;
            int r = Transfer(pipe, tmp.data(), want, &got, std::max(noDataMs, completionMs));
            if (r == LIBUSB_ERROR_TIMEOUT && got == 0)
                return kTimeout;
            if (r != 0 && !(r == LIBUSB_ERROR_TIMEOUT && got > 0))
                return Failed(pipe, r);
            m_stash.assign(tmp.begin(), tmp.begin() + got);
        }
        int n = std::min(len, static_cast<int>(m_stash.size()));
        if (n > 0)
            memcpy(buf, m_stash.data(), static_cast<size_t>(n));
        m_stash.erase(m_stash.begin(), m_stash.begin() + n);
        return n;
    }

    int WritePipe(uint8_t pipe, const unsigned char* data, int len, unsigned timeoutMs) override
    {
        if (m_gone)
            return kNoDevice;
        if (!m_claimed || !data || len < 0)
            return kError;
        DropStaleAnswers();
        if (m_gone)
            return kNoDevice;
        int done = 0;
        int r = Transfer(pipe, const_cast<unsigned char*>(data), len, &done, timeoutMs);
        if (r == LIBUSB_ERROR_TIMEOUT)
            return done > 0 ? done : kTimeout;
        return r == 0 ? done : Failed(pipe, r);
    }

    int ClearPipeStall(uint8_t pipe, unsigned timeoutMs) override
    {
        if (m_gone)
            return kNoDevice;
        if (!m_handle)
            return kError;
        if (pipe & LIBUSB_ENDPOINT_IN)
            m_stash.clear();
        if (timeoutMs == 0)
            return kTimeout;
        // libusb_clear_halt waits as long as the kernel lets it (5 s a
        // request). The device's half goes first as a request of our own,
        // bounded: a device that does not answer it costs no more than the
        // time given, and one that does answers the kernel's at once.
        int probe = libusb_control_transfer(m_handle, LIBUSB_RECIPIENT_ENDPOINT, LIBUSB_REQUEST_CLEAR_FEATURE,
            0 /* ENDPOINT_HALT */, pipe, nullptr, 0, timeoutMs);
        if (probe == LIBUSB_ERROR_NO_DEVICE)
            m_gone = true;
        if (probe == LIBUSB_ERROR_TIMEOUT || probe == LIBUSB_ERROR_NO_DEVICE)
            return FromLibusb(probe);
        int r = libusb_clear_halt(m_handle, pipe);
        if (r == LIBUSB_ERROR_NO_DEVICE)
            m_gone = true;
        return r == 0 ? kOk : (m_gone ? kNoDevice : kError);
    }

    void CloseInterface() override
    {
        if (m_claimed) {
            libusb_release_interface(m_handle, m_interface);
            m_claimed = false;
        }
        ReattachKernelDriver();
        m_stash.clear();
    }

    void Close() override
    {
        if (m_handle) {
            libusb_close(m_handle);
            m_handle = nullptr;
        }
    }

    std::string Node() override
    {
        char node[32];
        snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", libusb_get_bus_number(m_dev),
            libusb_get_device_address(m_dev));
        return node;
    }

    std::string SystemSerial() override
    {
        // sysfs names a device by its bus and its ports: 1-2, 3-1.4, ...
        uint8_t ports[8];
        int n = libusb_get_port_numbers(m_dev, ports, sizeof ports);
        if (n <= 0)
            return std::string();
        std::string path = "/sys/bus/usb/devices/" + std::to_string(libusb_get_bus_number(m_dev)) + "-";
        for (int i = 0; i < n; ++i)
            path += (i ? "." : "") + std::to_string(ports[i]);
        std::ifstream in(path + "/serial");
        std::string serial;
        if (in.is_open())
            std::getline(in, serial);
        return serial;
    }

private:
    bool EnsureHandle()
    {
        if (m_handle)
            return true;
        int r = libusb_open(m_dev, &m_handle);
        if (r != 0) {
            m_handle = nullptr;
            m_openResult = FromLibusb(r);
        }
        return m_handle != nullptr;
    }

    // Before a request goes out: bytes of earlier answers, read ahead into
    // the stash or still waiting on an in pipe (a printer that said more
    // than it announced, or answered after the reader gave up), would be
    // taken for the start of the next answer. The in pipes are emptied
    // only after a read, so a stream of data frames costs no waits.
    void DropStaleAnswers()
    {
        m_stash.clear();
        if (!m_readSinceWrite)
            return;
        m_readSinceWrite = false;
        for (const Pipe& p : m_pipes) {
            if (p.direction != kIn)
                continue;
            std::vector<unsigned char> buf(kDrainPiece);
            // A printer that never stops talking is not waited out.
            for (int round = 0; round < kDrainRounds; ++round) {
                int got = 0;
                int r = Transfer(p.address, buf.data(), kDrainPiece, &got, kDrainWaitMs);
                if (r != 0 && r != LIBUSB_ERROR_TIMEOUT) {
                    Failed(p.address, r);
                    break;
                }
                if (got <= 0)
                    break;
            }
            if (m_gone)
                return;
        }
    }

    // A failed transfer: a halted pipe stays halted until cleared, so it is
    // cleared here and only this transfer fails; an unplugged device fails
    // every later call at once.
    int Failed(uint8_t pipe, int r)
    {
        if (r == LIBUSB_ERROR_NO_DEVICE) {
            m_gone = true;
            m_stash.clear();
            return kNoDevice;
        }
        if (r == LIBUSB_ERROR_PIPE && ClearPipeStall(pipe, kControlMs) == kNoDevice)
            return kNoDevice;
        return kError;
    }

    void ReattachKernelDriver()
    {
        if (m_detached && m_handle) {
            libusb_attach_kernel_driver(m_handle, m_interface);
            m_detached = false;
        }
    }

    int Transfer(uint8_t pipe, unsigned char* data, int len, int* done, unsigned timeoutMs)
    {
        uint8_t type = LIBUSB_TRANSFER_TYPE_BULK;
        for (const Pipe& p : m_pipes)
            if (p.address == pipe)
                type = p.transferType;
        if (type == LIBUSB_TRANSFER_TYPE_INTERRUPT)
            return libusb_interrupt_transfer(m_handle, pipe, data, len, done, timeoutMs);
        return libusb_bulk_transfer(m_handle, pipe, data, len, done, timeoutMs);
    }

    libusb_device* m_dev;
    libusb_device_descriptor m_desc;
    libusb_device_handle* m_handle = nullptr;
    int m_interface = 0;
    int m_altSetting = 0;
    bool m_claimed = false;
    bool m_detached = false;
    bool m_gone = false;
    bool m_readSinceWrite = false;
    int m_openResult = kError; // why the last open of the node failed
    std::vector<Pipe> m_pipes;
    std::vector<unsigned char> m_stash;
};

class LibusbHost : public Host {
public:
    ~LibusbHost() override
    {
        if (m_ctx)
            libusb_exit(m_ctx);
    }

    std::vector<std::unique_ptr<Device>> FindDevices(uint16_t vendorId) override
    {
        std::vector<std::unique_ptr<Device>> found;
        if (!m_ctx && libusb_init(&m_ctx) != 0) {
            m_ctx = nullptr;
            return found;
        }
        libusb_device** list = nullptr;
        ssize_t n = libusb_get_device_list(m_ctx, &list);
        if (n < 0)
            return found;
        for (ssize_t i = 0; i < n; ++i) {
            libusb_device_descriptor desc;
            if (libusb_get_device_descriptor(list[i], &desc) == 0 && desc.idVendor == vendorId)
                found.push_back(std::unique_ptr<Device>(new LibusbDevice(list[i], desc)));
        }
        libusb_free_device_list(list, 1);
        return found;
    }

private:
    libusb_context* m_ctx = nullptr;
};

} // namespace

std::unique_ptr<Host> MakeLibusbHost()
{
    return std::unique_ptr<Host>(new LibusbHost());
}

} // namespace DvUsb
