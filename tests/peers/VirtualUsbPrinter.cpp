/*
 * Plays a USB printer on a umockdev testbed by answering the usbdevfs ioctls that clients make on
 * its device node. Bytes written to the out pipe collect in m_inbound, Parse cuts them into
 * frames, and AnswerFrame turns a frame into packets in m_packets. Pump copies those packets into
 * waiting reads, and finished URBs sit in m_done until the file that submitted them reaps them.
 * Test code steers answers, stalls, claims and unplugging through the public setters and reads
 * back frames and events. One non-recursive mutex guards this state: the public calls and ioctl
 * entry points take it, and the internal helpers expect it to be held already.
 */
#include "VirtualUsbPrinter.h"

#include <linux/types.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <umockdev.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace usbpeer {

namespace {

const int kPacket = 512; // bulk packets at high speed
// Inclusive limit on a frame's payload, 67108864 bytes. Without it a corrupt length field would
// leave Parse waiting for data that does not come.
const size_t kLongestFrame = 64u << 20;

// Reads a little-endian value: the bytes 10 02 00 00 give 0x210, which is 528. The caller must
// make sure that four bytes exist at the offset.
uint32_t U32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
    return v;
}

// Writes the low byte first, so 0x1234 is stored as 34 12. The string must already be long enough,
// since nothing is appended.
void Put16(std::string& s, size_t at, uint16_t v)
{
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}

void Put32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string Hex(int v)
{
    char b[16];
    snprintf(b, sizeof b, "0x%02x", v);
    return b;
}

gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self);
void OnVanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self);

} // namespace

// One submitted transfer, shared between the queues through shared_ptr. It owns a reference to
// both umockdev data blocks and drops them in the destructor, so it must not be copied by value.
struct Printer::Urb {
    UMockdevIoctlClient* client = nullptr; // the open file that submitted it
    UMockdevIoctlData* urb = nullptr;
    UMockdevIoctlData* buf = nullptr;
    // The URB's address in the client's own memory, which is how a later discard request
    // identifies it.
    gulong clientAddr = 0;
    uint8_t type = 0;
    uint8_t endpoint = 0;
    int length = 0;
    int actual = 0;
    // Zero or a negative errno value, handed to the client by Reap.
    int status = 0;

    // Null for a transfer of length zero, because Submit resolves no buffer for it.
    unsigned char* Data() { return buf ? buf->data : nullptr; }
    ~Urb()
    {
        if (buf)
            g_object_unref(buf);
        if (urb)
            g_object_unref(urb);
    }
};

// Describes the device to the testbed, then connects this object to the ioctls on its node. The
// signal handlers keep a raw pointer to the printer, so it must stay at one address until the
// handler is detached.
Printer::Printer(Bus& bus, const Identity& id, int devnum)
    : m_id(id)
{
    char node[64];
    snprintf(node, sizeof node, "bus/usb/001/%03d", devnum);
    m_devNode = std::string("/dev/") + node;
    std::string hex;
    // The sysfs descriptors attribute is binary, so the record carries it as hex digits, two for
    // each byte.
    for (uint8_t b : Descriptors()) {
        char h[3];
        snprintf(h, sizeof h, "%02x", b);
        hex += h;
    }
    char text[4096];
    snprintf(text, sizeof text,
        "P: /devices/pci0000:00/0000:00:14.0/usb1/1-%d\n"
        "N: %s\n"
        "E: SUBSYSTEM=usb\n"
        "E: DEVTYPE=usb_device\n"
        "E: DEVNAME=%s\n"
        "E: BUSNUM=001\n"
        "E: DEVNUM=%03d\n"
        "A: idVendor=%04x\n"
        "A: idProduct=%04x\n"
        "A: busnum=1\n"
        "A: devnum=%d\n"
        "A: speed=480\n"
        "A: bConfigurationValue=1\n"
        "A: bNumConfigurations=1\n"
        "A: manufacturer=%s\n"
        "A: product=%s\n"
        "A: serial=%s\n"
        "H: descriptors=%s\n",
        devnum, node, m_devNode.c_str(), devnum, id.vendorId, id.productId, devnum,
        id.manufacturer.c_str(), id.product.c_str(), id.serial.c_str(), hex.c_str());
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(bus.m_testbed, text, &error)) {
        std::string why = error ? error->message : "?";
        g_clear_error(&error);
        throw std::runtime_error("virtual USB printer: " + why);
    }
    m_handler = umockdev_ioctl_base_new();
    g_signal_connect(m_handler, "handle-ioctl", G_CALLBACK(OnIoctl), this);
    g_signal_connect(m_handler, "client-vanished", G_CALLBACK(OnVanished), this);
    if (!umockdev_testbed_attach_ioctl(bus.m_testbed, m_devNode.c_str(), m_handler, &error)) {
        std::string why = error ? error->message : "?";
        g_clear_error(&error);
        throw std::runtime_error("virtual USB printer: " + why);
    }
    // A mode of zero keeps the permissions umockdev gave the node. The change has to follow the
    // add, which creates the file.
    if (id.nodeMode != 0) {
        gchar* root = umockdev_testbed_get_root_dir(bus.m_testbed);
        const std::string file = std::string(root) + m_devNode;
        g_free(root);
        if (chmod(file.c_str(), id.nodeMode) != 0)
            throw std::runtime_error("virtual USB printer: cannot set the mode of " + file);
    }
}

Printer::~Printer()
{
    {
        // The flag is set under the mutex so that the delayed thread cannot miss it between
        // testing its condition and going to sleep. The lock must be gone before the join, because
        // that thread needs it to wake up.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_later.joinable())
        m_later.join();
}

// Chooses control requests, by their request number, that get no reply. Held consults the set for
// control URBs, and ClearHaltUnanswered looks for request 1.
void Printer::IgnoreControl(uint8_t request, bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (on)
        m_ignoredControl.insert(request);
    else
        m_ignoredControl.erase(request);
}

// Parks a transfer that is to stay unanswered. On true the URB belongs to m_held and the caller
// must not queue it anywhere else; it ends through a discard or an unplug.
bool Printer::Held(const std::shared_ptr<Urb>& u)
{
    if (u->type == USBDEVFS_URB_TYPE_CONTROL) {
        const unsigned char* b = u->Data();
        // The request number is the second byte of the 8-byte setup packet. A control URB too
        // short to hold one is left for Control to reject.
        if (!b || u->length < 8 || !m_ignoredControl.count(b[1]))
            return false;
        Event("unanswered control " + std::to_string(b[1]));
    } else if (!(m_id.secondInPipe && u->endpoint == 0x82)) {
        return false;
    }
    // A read on the in pipe the printer does not answer on waits, as on a
    // real printer, for ever.
    m_held.push_back(u);
    return true;
}

bool Printer::DiscardHeld(unsigned long addr, UMockdevIoctlClient* client)
{
    for (const std::shared_ptr<Urb>& u : m_held) {
        if (u->clientAddr == addr) {
            Event("discard " + (u->type == USBDEVFS_URB_TYPE_CONTROL ? std::string("control") : Hex(u->endpoint)));
            // The loop variable refers to an element of m_held, so erasing it would leave that
            // reference dangling. The copy keeps the URB alive, and returning straight away avoids
            // using the invalid iterators.
            std::shared_ptr<Urb> held = u;
            m_held.erase(std::find(m_held.begin(), m_held.end(), held));
            // The status usbfs reports for a URB that was cancelled; the client still has to reap
            // it.
            held->status = -ENOENT;
            m_done.push_back(held);
            umockdev_ioctl_client_complete(client, 0, 0);
            return true;
        }
    }
    return false;
}

// Must run before HandleIoctl takes the mutex, which is locked here too. False means the request
// should get its normal handling. The lock is released before the sleep so that test code can go
// on using the printer meanwhile.
bool Printer::ClearHaltUnanswered(UMockdevIoctlClient* client)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_unplugged || !m_ignoredControl.count(1))
            return false;
        Event("unanswered clear_halt");
    }
    // The kernel sends CLEAR_FEATURE itself and waits its own 5 s for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(5000));
    umockdev_ioctl_client_complete(client, -1, ETIMEDOUT);
    return true;
}

// Starts a thread that queues the bytes after the pause. The caller must hold the mutex; it is
// held again on return, but may have been released in between.
void Printer::SendLater(const std::string& bytes, int ms)
{
    // One pause at a time: an earlier one ends first.
    if (m_later.joinable()) {
        // The earlier thread takes the mutex to send its bytes, so joining it with the mutex held
        // would deadlock.
        m_mutex.unlock();
        m_later.join();
        m_mutex.lock();
    }
    // Taken after the join, so the pause counts from the end of any earlier one.
    const auto at = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    m_later = std::thread([this, bytes, at] {
        std::unique_lock<std::mutex> lock(m_mutex);
        // True means the printer is being destroyed and the bytes are dropped; false means the
        // time has passed. The predicate keeps a spurious wake-up from sending early.
        if (m_wake.wait_until(lock, at, [this] { return m_stopping; }))
            return;
        if (m_unplugged)
            return;
        Event("rest sent");
        QueueTransfer(bytes);
        Pump();
    });
}

// Builds the 18-byte device descriptor followed by the configuration block. Control splits the
// result at byte 18, so that order and size must stay.
std::vector<uint8_t> Printer::Descriptors() const
{
    const int endpoints = m_id.secondInPipe ? 3 : 2;
    // Configuration, interface and endpoint descriptors: 9 + 9 + 14 = 32 bytes with two endpoints,
    // 39 with three. It must equal the bytes that follow, because a host uses it to size its
    // second read.
    const int total = 9 + 9 + 7 * endpoints;
    std::vector<uint8_t> d = {
        18, 1, 0x00, 0x02, 0, 0, 0, 64,
        static_cast<uint8_t>(m_id.vendorId & 0xFF), static_cast<uint8_t>(m_id.vendorId >> 8),
        static_cast<uint8_t>(m_id.productId & 0xFF), static_cast<uint8_t>(m_id.productId >> 8),
        0x00, 0x01, 1, 2, 3, 1,
        9, 2, static_cast<uint8_t>(total), 0, 1, 1, 0, 0xC0, 1,
        // Printer class, printer subclass, bidirectional.
        9, 4, 0, 0, static_cast<uint8_t>(endpoints),
        static_cast<uint8_t>(m_id.notAPrinter ? 0xFF : 7), static_cast<uint8_t>(m_id.notAPrinter ? 0 : 1),
        static_cast<uint8_t>(m_id.notAPrinter ? 0 : 2), 0,
        7, 5, 0x01, 2, 0x00, 0x02, 0,
        7, 5, 0x82, 2, 0x00, 0x02, 0,
    };
    if (m_id.secondInPipe) {
        const uint8_t more[] = {7, 5, 0x83, 2, 0x00, 0x02, 0};
        d.insert(d.end(), more, more + sizeof more);
    }
    return d;
}

// Returns an empty string for an unknown index, which Control turns into a stall.
std::string Printer::StringDescriptor(int index) const
{
    std::string text;
    // Index 0 lists the supported languages, here only 0x0409, US English. The explicit length
    // belongs to the 4-byte descriptor.
    if (index == 0)
        return std::string("\x04\x03\x09\x04", 4);
    if (index == 1)
        text = m_id.manufacturer;
    else if (index == 2)
        text = m_id.product;
    else if (index == 3)
        text = m_id.serial;
    else
        return std::string();
    std::string d(2, '\0');
    // Widens each byte to a UTF-16LE unit, so "AB" becomes 06 03 41 00 42 00. The length is a
    // single byte, so a text can have at most 126 characters.
    for (char c : text) {
        d += c;
        d += '\0';
    }
    d[0] = static_cast<char>(d.size());
    d[1] = 3;
    return d;
}

// New rules go to the front, so a later call overrides an earlier one for the same command. A
// negative sub code matches any.
void Printer::SetAnswer(uint8_t command, int subCode, const Answer& a)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rules.insert(m_rules.begin(), Rule{command, subCode, a});
}

// Each queued delivery shapes one answered frame, in order. When the queue is empty, a default
// Delivery is used.
void Printer::Next(const Delivery& d)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_next.push_back(d);
}

// The next write to the out pipe uses up this flag, but the halt it causes lasts until the client
// clears it.
void Printer::StallOutOnce()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stallOutOnce = true;
}

// While a driver is bound, claims and non-control transfers fail with EBUSY until a client
// disconnects it.
void Printer::BindKernelDriver()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_driver = "usblp";
}

// Acts as a claim by another program: claims and transfers are refused, and the driver query
// reports usbfs.
void Printer::ClaimedElsewhere(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_elsewhere = on;
}

void Printer::Unplug()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    UnplugLocked();
}

// Puts bytes on the in pipe with no frame to prompt them. They reach a waiting read at once or
// stay queued for the next one.
void Printer::SendUnasked(const std::string& bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QueueTransfer(bytes);
    Pump();
}

// Returns a copy, so the caller can examine it while ioctls go on adding frames.
std::vector<Frame> Printer::Frames()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames;
}

std::vector<std::string> Printer::Events()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}

bool Printer::Claimed()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_claimed;
}

std::string Printer::Driver()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_driver;
}

bool Printer::InHalted()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_inHalted;
}

// Counts what no read has taken yet. A zero-length packet adds nothing, so 0 does not prove that
// the queue is empty.
int Printer::PendingInBytes()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (const std::string& p : m_packets)
        n += static_cast<int>(p.size());
    return n;
}

void Printer::Event(const std::string& e)
{
    m_events.push_back(e);
}

// Needs the mutex held, and does nothing the second time. Ended transfers move to m_done, where
// clients can still reap them after the unplug.
void Printer::UnplugLocked()
{
    if (m_unplugged)
        return;
    m_unplugged = true;
    m_claimed = false;
    m_claimOwner = nullptr;
    Event("unplugged");
    // What was under way ends as the host controller ends it.
    std::vector<std::shared_ptr<Urb>> pending = m_pendingIn;
    for (const std::shared_ptr<Urb>& u : pending)
        Complete(u, -ESHUTDOWN);
    for (const std::shared_ptr<Urb>& u : m_held) {
        u->status = -ESHUTDOWN;
        m_done.push_back(u);
    }
    m_held.clear();
    m_packets.clear();
}

// Moves a URB from the waiting reads to the finished ones. It is passed by value because callers
// may hand over an element of m_pendingIn itself, which the erase would destroy.
void Printer::Complete(std::shared_ptr<Urb> u, int status)
{
    m_pendingIn.erase(std::remove(m_pendingIn.begin(), m_pendingIn.end(), u), m_pendingIn.end());
    u->status = status;
    m_done.push_back(u);
}

namespace {

gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self)
{
    return Printer::Dispatch(self, client) ? TRUE : FALSE;
}

void OnVanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self)
{
    Printer::Vanished(self, client);
}

// Fetches the memory that the ioctl's pointer argument refers to. The caller owns the returned
// reference and must release it.
UMockdevIoctlData* Resolve(UMockdevIoctlClient* client, size_t len)
{
    return umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, len, nullptr);
}

} // namespace

bool Printer::Dispatch(void* self, UMockdevIoctlClient* client)
{
    return static_cast<Printer*>(self)->HandleIoctl(client);
}

// Runs when a client's open file goes away. Its claim ends as on a real close, and its waiting
// reads and unreaped results are dropped.
void Printer::Vanished(void* self, UMockdevIoctlClient* client)
{
    Printer& p = *static_cast<Printer*>(self);
    std::lock_guard<std::mutex> lock(p.m_mutex);
    if (p.m_claimOwner == client) {
        p.m_claimed = false;
        p.m_claimOwner = nullptr;
        p.Event("closed with claim");
    }
    auto mine = [client](const std::shared_ptr<Urb>& u) { return u->client == client; };
    p.m_pendingIn.erase(std::remove_if(p.m_pendingIn.begin(), p.m_pendingIn.end(), mine), p.m_pendingIn.end());
    p.m_done.erase(std::remove_if(p.m_done.begin(), p.m_done.end(), mine), p.m_done.end());
}

// Submit, Discard and Reap complete the ioctl themselves and return early. The other cases set
// result and error and share the single completion at the end, so a request is not answered twice.
bool Printer::HandleIoctl(UMockdevIoctlClient* client)
{
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    if (request == USBDEVFS_CLEAR_HALT && ClearHaltUnanswered(client))
        return true;
    std::lock_guard<std::mutex> lock(m_mutex);
    int result = 0;
    int error = 0;
    UMockdevIoctlData* arg = nullptr;

    // Comes before the unplug test so that results stay reapable after a disconnect, as the
    // reported capabilities promise.
    if (request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY) {
        Reap(client);
        return true;
    }
    if (m_unplugged) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return true;
    }
    switch (request) {
    case USBDEVFS_GET_CAPABILITIES:
        arg = Resolve(client, sizeof(__u32));
        *reinterpret_cast<__u32*>(arg->data) = USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                                               USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
        break;
    case USBDEVFS_SUBMITURB:
        Submit(client);
        return true;
    case USBDEVFS_DISCARDURB:
        Discard(client);
        return true;
    case USBDEVFS_GETDRIVER: {
        arg = Resolve(client, sizeof(usbdevfs_getdriver));
        auto* g = reinterpret_cast<usbdevfs_getdriver*>(arg->data);
        Event("getdriver " + std::to_string(g->interface));
        // usbfs counts as the driver of a claimed interface, so a client sees that name for its
        // own claim as well.
        const std::string name = m_elsewhere || m_claimed ? "usbfs" : m_driver;
        if (g->interface != 0 || name.empty()) {
            result = -1;
            error = ENODATA;
        } else {
            snprintf(g->driver, sizeof g->driver, "%s", name.c_str());
        }
        break;
    }
    case USBDEVFS_IOCTL: {
        arg = Resolve(client, sizeof(usbdevfs_ioctl));
        auto* c = reinterpret_cast<usbdevfs_ioctl*>(arg->data);
        if (c->ioctl_code == static_cast<int>(USBDEVFS_DISCONNECT)) {
            Event("disconnect " + std::to_string(c->ifno));
            if (m_driver.empty() || c->ifno != 0) {
                result = -1;
                error = ENODATA;
            } else {
                m_driver.clear();
                // Remembers that a driver was removed, so a later connect brings one back only if
                // there was one before.
                m_unbound = true;
            }
        } else if (c->ioctl_code == static_cast<int>(USBDEVFS_CONNECT)) {
            Event("connect " + std::to_string(c->ifno));
            if (m_claimed || m_elsewhere) {
                result = -1;
                error = EBUSY;
            } else if (m_unbound) {
                // The printer driver probes the interface again.
                m_driver = "usblp";
                m_unbound = false;
            }
        } else {
            result = -1;
            error = ENOTTY;
        }
        break;
    }
    case USBDEVFS_CLAIMINTERFACE: {
        arg = Resolve(client, sizeof(unsigned int));
        const unsigned itf = *reinterpret_cast<unsigned int*>(arg->data);
        Event("claim " + std::to_string(itf));
        if (itf != 0) {
            result = -1;
            error = ENOENT;
        } else if (m_elsewhere || !m_driver.empty() || (m_claimed && m_claimOwner != client)) {
            Event("claim refused");
            result = -1;
            error = EBUSY;
        } else {
            m_claimed = true;
            m_claimOwner = client;
        }
        break;
    }
    case USBDEVFS_RELEASEINTERFACE: {
        arg = Resolve(client, sizeof(unsigned int));
        const unsigned itf = *reinterpret_cast<unsigned int*>(arg->data);
        Event("release " + std::to_string(itf));
        if (itf != 0 || !m_claimed || m_claimOwner != client) {
            result = -1;
            error = EINVAL;
        } else {
            m_claimed = false;
            m_claimOwner = nullptr;
        }
        break;
    }
    case USBDEVFS_SETCONFIGURATION: {
        arg = Resolve(client, sizeof(unsigned int));
        const int value = *reinterpret_cast<int*>(arg->data);
        Event("setconfig " + std::to_string(value));
        // Even the client's own claim blocks this, so an interface must be released before the
        // configuration is set.
        if (m_claimed || !m_driver.empty() || m_elsewhere) {
            result = -1;
            error = EBUSY;
        } else if (value != 1) {
            result = -1;
            error = EINVAL;
        }
        break;
    }
    case USBDEVFS_SETINTERFACE: {
        arg = Resolve(client, sizeof(usbdevfs_setinterface));
        auto* s = reinterpret_cast<usbdevfs_setinterface*>(arg->data);
        Event("setinterface " + std::to_string(s->interface) + " " + std::to_string(s->altsetting));
        if (!m_claimed || m_claimOwner != client || s->interface != 0 || s->altsetting != 0) {
            result = -1;
            error = EINVAL;
        }
        break;
    }
    case USBDEVFS_CLEAR_HALT: {
        arg = Resolve(client, sizeof(unsigned int));
        const unsigned ep = *reinterpret_cast<unsigned int*>(arg->data);
        Event("clear_halt " + Hex(static_cast<int>(ep)));
        // No Pump is needed after lifting the in halt: the stall ended the waiting reads, and
        // reads submitted during it fail at once. Packets still queued go out with the next read.
        if (ep == InPipe())
            m_inHalted = false;
        else if (ep == OutPipe())
            m_outHalted = false;
        else if (ep != 0x82 && ep != 0x83) {
            result = -1;
            error = EINVAL;
        }
        break;
    }
    // Only recorded; claims, halts and queued packets stay as they are.
    case USBDEVFS_RESET:
        Event("reset");
        break;
    default:
        result = -1;
        error = ENOTTY;
        break;
    }
    if (arg)
        g_object_unref(arg);
    umockdev_ioctl_client_complete(client, result, error);
    return true;
}

// Accepts a transfer and either finishes it, parks it or leaves it waiting for packets. Arguments
// are checked before the claim, so a malformed request does not claim the interface.
void Printer::Submit(UMockdevIoctlClient* client)
{
    auto u = std::make_shared<Urb>();
    u->client = client;
    u->urb = Resolve(client, sizeof(usbdevfs_urb));
    auto* urb = reinterpret_cast<usbdevfs_urb*>(u->urb->data);
    u->clientAddr = u->urb->client_addr;
    u->type = urb->type;
    u->endpoint = urb->endpoint;
    u->length = urb->buffer_length;
    if (u->length < 0 || (u->length > 0 && !urb->buffer)) {
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return;
    }
    if (u->type != USBDEVFS_URB_TYPE_CONTROL) {
        // A transfer on the interface claims it for this file when free,
        // as usbfs does; another file's claim refuses it.
        if (m_elsewhere || !m_driver.empty() || (m_claimed && m_claimOwner != client)) {
            Event("urb refused");
            umockdev_ioctl_client_complete(client, -1, EBUSY);
            return;
        }
        m_claimed = true;
        m_claimOwner = client;
    }
    if (u->length > 0)
        u->buf = umockdev_ioctl_data_resolve(u->urb, offsetof(usbdevfs_urb, buffer), static_cast<gsize>(u->length), nullptr);
    // The submit call itself has succeeded from here on. Later failures, such as a stall or an
    // unknown endpoint, show only in the status the client reaps.
    umockdev_ioctl_client_complete(client, 0, 0);

    if (Held(u))
        return;
    if (u->type == USBDEVFS_URB_TYPE_CONTROL) {
        Control(*u);
    } else if (!(u->endpoint & 0x80)) {
        TakeOut(*u);
    } else if (u->endpoint != InPipe()) {
        u->status = -ENOENT;
    } else if (m_inHalted) {
        u->status = -EPIPE;
    } else {
        // Waits for the printer's packets.
        m_pendingIn.push_back(u);
        // Packets may already be queued, so the read can finish right here. Complete then puts it
        // in m_done, hence the return before the push below.
        Pump();
        return;
    }
    // TakeOut may already have pumped an answer, so a waiting read can stand ahead of this write
    // in m_done.
    m_done.push_back(u);
}

// Hands back the file's oldest finished URB. Failure comes only when none is left, so after an
// unplug the client gets its remaining results first and ENODEV afterwards.
void Printer::Reap(UMockdevIoctlClient* client)
{
    // Each file reaps only its own URBs.
    auto it = std::find_if(m_done.begin(), m_done.end(),
        [client](const std::shared_ptr<Urb>& d) { return d->client == client; });
    if (it == m_done.end()) {
        umockdev_ioctl_client_complete(client, -1, m_unplugged ? ENODEV : EAGAIN);
        return;
    }
    std::shared_ptr<Urb> u = *it;
    m_done.erase(it);
    auto* urb = reinterpret_cast<usbdevfs_urb*>(u->urb->data);
    urb->status = u->status;
    urb->actual_length = u->actual;
    UMockdevIoctlData* slot = Resolve(client, sizeof(void*));
    // Stores the URB's client-side address in the caller's slot, so the client gets back the
    // pointer it submitted.
    umockdev_ioctl_data_set_ptr(slot, 0, u->urb);
    g_object_unref(slot);
    umockdev_ioctl_client_complete(client, 0, 0);
}

void Printer::Discard(UMockdevIoctlClient* client)
{
    // The argument is the URB's address itself, not a pointer to a structure, so its raw bytes are
    // copied without resolving anything.
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    gulong addr = 0;
    memcpy(&addr, arg->data, std::min(sizeof addr, static_cast<size_t>(arg->data_len)));
    if (DiscardHeld(addr, client))
        return;
    for (const std::shared_ptr<Urb>& u : m_pendingIn) {
        if (u->client == client && u->clientAddr == addr) {
            Event("discard " + Hex(u->endpoint));
            Complete(u, -ENOENT);
            umockdev_ioctl_client_complete(client, 0, 0);
            return;
        }
    }
    // A URB that has already finished is no longer waiting, so discarding it fails here and it
    // remains to be reaped.
    umockdev_ioctl_client_complete(client, -1, EINVAL);
}

// Answers standard requests from the setup packet and writes the data behind its 8 bytes. A
// request for 9 bytes of the configuration (value 0x0200) gets the first 9 of its 32 or 39 bytes,
// and actual becomes 9.
void Printer::Control(Urb& u)
{
    unsigned char* b = u.Data();
    if (!b || u.length < 8) {
        u.status = -EINVAL;
        return;
    }
    const uint8_t type = b[0];
    const uint8_t req = b[1];
    const int value = b[2] | (b[3] << 8);
    const int length = b[6] | (b[7] << 8);
    // Respects both the length asked for and the space after the setup packet.
    const int room = std::min(length, u.length - 8);
    std::string data;
    if (type == 0x80 && req == 6) {
        const int kind = value >> 8;
        if (kind == 3) {
            Event("string " + std::to_string(value & 0xFF));
            data = StringDescriptor(value & 0xFF);
        } else if (kind == 1 || kind == 2) {
            std::vector<uint8_t> d = Descriptors();
            data = kind == 1 ? std::string(d.begin(), d.begin() + 18) : std::string(d.begin() + 18, d.end());
        }
    } else if (type == 0x81 && req == 0x0A) {
        data = std::string(1, '\0');
    }
    // An empty answer marks an unsupported request, which a USB device signals with a stall.
    if (data.empty()) {
        u.status = -EPIPE;
        return;
    }
    const int n = std::min(room, static_cast<int>(data.size()));
    memcpy(b + 8, data.data(), static_cast<size_t>(n));
    u.actual = n;
    u.status = 0;
}

// Takes a write whole or refuses it whole; bytes of a stalled write do not reach m_inbound. Parse
// runs before Pump so that new answers can go straight to waiting reads.
void Printer::TakeOut(Urb& u)
{
    if (u.endpoint != OutPipe()) {
        u.status = -ENOENT;
        return;
    }
    if (m_stallOutOnce) {
        m_stallOutOnce = false;
        m_outHalted = true;
    }
    if (m_outHalted) {
        u.status = -EPIPE;
        return;
    }
    if (u.length > 0)
        m_inbound.append(reinterpret_cast<const char*>(u.Data()), static_cast<size_t>(u.length));
    u.actual = u.length;
    u.status = 0;
    Parse();
    Pump();
}

// A frame has a 16-byte header: the mark, command at 4, sub code at 5, parameter at 8, payload
// length at 12. Frames may span several writes or share one, so an incomplete one stays buffered.
// The unplug test matters inside the loop because answering a frame can unplug the printer.
void Printer::Parse()
{
    while (m_inbound.size() >= 16 && !m_unplugged) {
        if (m_inbound.compare(0, 4, "SKC1") != 0) {
            // Not a frame start: look for the next one.
            Event("garbage");
            // Moves on by a single byte, so a mark right after the garbage is found; three stray
            // bytes give three events.
            m_inbound.erase(0, 1);
            continue;
        }
        const size_t length = U32(m_inbound, 12);
        if (length > kLongestFrame) {
            Event("oversized frame");
            m_inbound.clear();
            return;
        }
        // A length of 100 needs 116 buffered bytes; until then the frame waits for the next write.
        if (m_inbound.size() < 16 + length)
            return;
        Frame f;
        f.command = static_cast<uint8_t>(m_inbound[4]);
        f.subCode = static_cast<uint8_t>(m_inbound[5]);
        f.parameter = U32(m_inbound, 8);
        f.payload = m_inbound.substr(16, length);
        m_inbound.erase(0, 16 + length);
        m_frames.push_back(f);
        AnswerFrame(f);
    }
}

// Builds the answer from the first matching rule, or from a default Answer if none matches, and
// sends it the way the next Delivery says.
void Printer::AnswerFrame(const Frame& f)
{
    // These commands get no reply and leave the queued deliveries untouched.
    if (f.command == 0xA1 || f.command == 0xA3)
        return;
    Answer a;
    for (const Rule& r : m_rules) {
        if (r.command == f.command && (r.subCode < 0 || r.subCode == f.subCode)) {
            a = r.answer;
            break;
        }
    }
    // The answer header has 32 bytes, zero where nothing is set, with the payload size in its last
    // four. Numbers are little-endian.
    std::string bytes(32, '\0');
    bytes[12] = static_cast<char>(a.flags);
    Put16(bytes, 13, a.error);
    Put16(bytes, 22, a.printerError);
    Put32(bytes, 24, a.actionId);
    Put32(bytes, 28, static_cast<uint32_t>(a.payload.size()));
    bytes += a.payload;

    Delivery d;
    if (!m_next.empty()) {
        d = m_next.front();
        m_next.pop_front();
    }
    switch (d.kind) {
    case Delivery::kWhole:
        QueueTransfer(bytes);
        break;
    // Sends each piece as a transfer of its own. A 40-byte answer with pieces 10 and 5 goes out as
    // 10, 5 and 25 bytes; a zero or negative size gives an empty transfer.
    case Delivery::kPieces: {
        size_t at = 0;
        for (int n : d.pieces) {
            const size_t take = std::min(bytes.size() - at, static_cast<size_t>(std::max(n, 0)));
            QueueTransfer(bytes.substr(at, take));
            at += take;
        }
        if (at < bytes.size())
            QueueTransfer(bytes.substr(at));
        break;
    }
    case Delivery::kTwice:
        // Both copies form one transfer, so a single read can return two answers.
        QueueTransfer(bytes + bytes);
        break;
    case Delivery::kShort:
        // The limit of 511 bytes keeps this to one short packet, which ends the transfer before
        // the answer is complete.
        QueueTransfer(bytes.substr(0, static_cast<size_t>(std::max(0, std::min(d.cut, kPacket - 1)))));
        break;
    case Delivery::kSilent:
        break;
    case Delivery::kStallIn: {
        // The answer itself is dropped. Waiting reads end now, and later ones fail until the
        // client clears the halt.
        m_inHalted = true;
        std::vector<std::shared_ptr<Urb>> pending = m_pendingIn;
        for (const std::shared_ptr<Urb>& u : pending)
            Complete(u, -EPIPE);
        break;
    }
    case Delivery::kUnplug:
        UnplugLocked();
        break;
    case Delivery::kPartThenPause: {
        // Whole packets only: a short one would end the transfer.
        const size_t cut = std::min(bytes.size(), static_cast<size_t>(std::max(d.cut, 0))) / kPacket * kPacket;
        for (size_t at = 0; at < cut; at += kPacket)
            m_packets.push_back(bytes.substr(at, kPacket));
        SendLater(bytes.substr(cut), d.pauseMs);
        break;
    }
    }
}

// 1100 bytes become packets of 512, 512 and 76; 1024 bytes become 512, 512 and 0. Empty input
// still queues one zero-length packet.
void Printer::QueueTransfer(const std::string& bytes)
{
    // Whole packets, then a short one; a zero-length packet ends a transfer
    // that fills its last packet.
    size_t at = 0;
    while (bytes.size() - at >= static_cast<size_t>(kPacket)) {
        m_packets.push_back(bytes.substr(at, kPacket));
        at += kPacket;
    }
    m_packets.push_back(bytes.substr(at));
}

// Fills the oldest read first. A read ends on a short packet or when full, and otherwise stays in
// front to collect more. A 1024-byte read of an 1100-byte transfer ends after two packets, leaving
// 76 bytes for the next read.
void Printer::Pump()
{
    while (!m_pendingIn.empty() && !m_packets.empty() && !m_inHalted) {
        std::shared_ptr<Urb> u = m_pendingIn.front();
        std::string& p = m_packets.front();
        const int room = u->length - u->actual;
        // A 700-byte read has 188 bytes of room after its first packet, so a second full packet
        // fills it, loses 324 bytes and ends with an overflow.
        if (static_cast<int>(p.size()) > room) {
            // A packet longer than the room left: the host controller
            // reports babble and the rest of the packet is lost.
            memcpy(u->Data() + u->actual, p.data(), static_cast<size_t>(room));
            u->actual += room;
            m_packets.pop_front();
            Event("overflow");
            Complete(u, -EOVERFLOW);
            continue;
        }
        if (!p.empty())
            memcpy(u->Data() + u->actual, p.data(), p.size());
        u->actual += static_cast<int>(p.size());
        // Worked out before the pop, which destroys the packet that p refers to.
        const bool shortPacket = p.size() < static_cast<size_t>(kPacket);
        m_packets.pop_front();
        if (shortPacket || u->actual == u->length)
            Complete(u, 0);
    }
}

Bus::Bus() : m_testbed(umockdev_testbed_new())
{
}

// Handlers are detached before the printers are destroyed, because they call into them through raw
// pointers. The testbed goes last, as detaching still needs it.
Bus::~Bus()
{
    for (std::unique_ptr<Printer>& p : m_printers) {
        umockdev_testbed_detach_ioctl(m_testbed, p->m_devNode.c_str(), nullptr);
        g_object_unref(p->m_handler);
    }
    m_printers.clear();
    g_object_unref(m_testbed);
}

// True only when the process runs with umockdev's preload library, without which the fake device
// nodes are not visible.
bool Bus::Available()
{
    return umockdev_in_mock_environment();
}

// Any non-empty value counts as yes, even "0".
bool Bus::Required()
{
    const char* on = getenv("DV_VIRTUAL_USB");
    return on && *on;
}

// Device numbers start at 2, so the first printer is /dev/bus/usb/001/002. Each printer has its
// own heap allocation, so the returned reference stays valid as more are added, until the bus is
// destroyed.
Printer& Bus::Add(const Identity& id)
{
    m_printers.emplace_back(new Printer(*this, id, 2 + static_cast<int>(m_printers.size())));
    return *m_printers.back();
}

} // namespace usbpeer
