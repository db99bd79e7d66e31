#ifndef VIRTUALUSBPRINTER_H
#define VIRTUALUSBPRINTER_H

// Card printer stand-in on a virtual USB bus, for tests of the USB link
// through libusb itself. The bus is a umockdev test bed: the printers appear
// in its sysfs (device, configuration, one printer-class interface, a bulk
// out and a bulk in pipe) and their device nodes answer the usbdevfs ioctls
// of the calling process from here. A test program must run with umockdev's
// preload library (umockdev-wrapper); without it Available() is false.
//
// The printer speaks the command framing on its bulk pipes: it takes
// 16-byte command frames ("SKC1", command, sub-code, option bytes, u32
// parameter, u32 payload length, payload) from the out pipe and answers
// every command but 0xA1 (action data) and 0xA3 (cancel job) on the in pipe
// with a 32-byte response header (flags at 12, u16 error at 13, u16 printer
// error at 22, u32 action id at 24, u32 payload length at 28) and the
// payload, sent as 512-byte packets ending in a short one (a zero-length
// one when the answer fills its last packet).

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;
typedef struct _UMockdevIoctlData UMockdevIoctlData;

namespace usbpeer {

struct Identity {
    uint16_t vendorId = 0x1A2B;
    uint16_t productId = 0x0460;
    std::string manufacturer = "Maker";
    std::string product = "RK460";
    std::string serial = "K9000001";
    // A second bulk in pipe behind the first: the printer answers on it.
    bool secondInPipe = false;
    // Not a printer: a vendor-specific interface with one pipe each way.
    bool notAPrinter = false;
    // The device node's mode bits (0: as the test bed makes it); 0444 keeps
    // a user who is not root from opening it, as a node of group lp does.
    unsigned nodeMode = 0;
};

struct Answer {
    std::string payload;
    uint8_t flags = 0;
    uint16_t error = 0;
    uint16_t printerError = 0;
    uint32_t actionId = 0;
};

// How one answer goes out (one-shot, in the order queued).
struct Delivery {
    enum Kind {
        kWhole,      // as it is
        kPieces,     // in separate transfers of these sizes, the rest last
        kTwice,      // the answer twice, back to back in one transfer
        kShort,      // only the first `cut` bytes, as one short packet
        kSilent,     // nothing: a read waits for ever
        kStallIn,    // the in pipe halts instead of answering
        kUnplug,     // the printer is pulled out instead of answering
        kPartThenPause, // the first `cut` bytes in whole packets, the rest `pauseMs` later
    };
    Kind kind = kWhole;
    std::vector<int> pieces;
    int cut = 0;
    int pauseMs = 0;
};

struct Frame {
    uint8_t command = 0;
    uint8_t subCode = 0;
    uint32_t parameter = 0;
    std::string payload;
};

class Bus;

class Printer {
public:
    const Identity& Id() const { return m_id; }
    std::string DevNode() const { return m_devNode; }
    uint8_t OutPipe() const { return 0x01; }
    uint8_t InPipe() const { return m_id.secondInPipe ? 0x83 : 0x82; }

    // The answer to a command (and sub-code, -1 for any); without one a
    // command gets a bare response header.
    void SetAnswer(uint8_t command, int subCode, const Answer& a);
    // The next answers go out this way, one delivery each.
    void Next(const Delivery& d);
    // The next bulk out transfer halts the out pipe instead of taking data.
    void StallOutOnce();
    // The kernel's printer driver holds the interface, as after plugging in.
    void BindKernelDriver();
    // Another process has claimed the interface through usbdevfs.
    void ClaimedElsewhere(bool on);
    // Pulled out now: transfers under way end with ESHUTDOWN, every later
    // call fails with ENODEV.
    void Unplug();
    // Bytes the printer puts on its in pipe unasked (a late answer).
    void SendUnasked(const std::string& bytes);
    // Control requests with this request code (6 GET_DESCRIPTOR, 10
    // GET_INTERFACE, 1 CLEAR_FEATURE) go unanswered until the host gives up.
    void IgnoreControl(uint8_t request, bool on = true);

    std::vector<Frame> Frames();
    // What the host did, in order: "getdriver", "disconnect 0", "connect 0",
    // "claim 0", "release 0", "setconfig 1", "setinterface 0 0",
    // "clear_halt 0x82", "string 3", ...
    std::vector<std::string> Events();
    bool Claimed();
    std::string Driver();
    bool InHalted();
    // Bytes on the in pipe that the host has not read yet.
    int PendingInBytes();

    // umockdev's worker thread hands every ioctl on the device node here.
    static bool Dispatch(void* self, UMockdevIoctlClient* client);
    // An open file of the node was closed: as the kernel does, its claim
    // is released and its URBs are dropped.
    static void Vanished(void* self, UMockdevIoctlClient* client);

    ~Printer();

private:
    friend class Bus;
    struct Urb;
    Printer(Bus& bus, const Identity& id, int devnum);
    std::vector<uint8_t> Descriptors() const;
    std::string StringDescriptor(int index) const;

    bool HandleIoctl(UMockdevIoctlClient* client);
    void Submit(UMockdevIoctlClient* client);
    void Reap(UMockdevIoctlClient* client);
    void Discard(UMockdevIoctlClient* client);
    void Control(Urb& u);
    void TakeOut(Urb& u);
    void Pump();
    void Parse();
    void AnswerFrame(const Frame& f);
    void QueueTransfer(const std::string& bytes);
    void Complete(std::shared_ptr<Urb> u, int status);
    void Event(const std::string& e);
    void UnplugLocked();
    // URBs that never complete: control requests left unanswered, reads on
    // an in pipe the printer does not answer on. Only the host's discard
    // (or an unplug) ends them.
    bool Held(const std::shared_ptr<Urb>& u);
    bool DiscardHeld(unsigned long addr, UMockdevIoctlClient* client);
    bool ClearHaltUnanswered(UMockdevIoctlClient* client);
    void SendLater(const std::string& bytes, int ms);

    Identity m_id;
    std::string m_devNode;
    UMockdevIoctlBase* m_handler = nullptr;

    std::mutex m_mutex;
    struct Rule {
        uint8_t command;
        int subCode;
        Answer answer;
    };
    std::vector<Rule> m_rules;
    std::deque<Delivery> m_next;
    bool m_stallOutOnce = false;
    bool m_inHalted = false;
    bool m_outHalted = false;
    bool m_unplugged = false;
    // As usbfs: the claim and each URB belong to the open file that made
    // them; another file's claim of the held interface gets EBUSY.
    bool m_claimed = false;
    UMockdevIoctlClient* m_claimOwner = nullptr;
    bool m_unbound = false; // the printer driver was detached by the host
    bool m_elsewhere = false;
    std::string m_driver;
    std::string m_inbound;
    std::deque<std::string> m_packets; // in pipe, oldest first
    std::vector<std::shared_ptr<Urb>> m_pendingIn;
    std::deque<std::shared_ptr<Urb>> m_done;
    std::vector<Frame> m_frames;
    std::vector<std::string> m_events;
    std::set<int> m_ignoredControl;
    std::vector<std::shared_ptr<Urb>> m_held;
    // The rest of an answer that pauses: sent by m_later at m_laterAt.
    std::thread m_later;
    std::condition_variable m_wake;
    bool m_stopping = false;
};

class Bus {
public:
    Bus();
    ~Bus();
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    // True when this process runs under umockdev's preload library.
    static bool Available();
    // True under run-on-virtual-usb (DV_VIRTUAL_USB set): a bus that is not
    // available there is a broken set-up, a failure and not a skip.
    static bool Required();

    Printer& Add(const Identity& id);

private:
    friend class Printer;
    UMockdevTestbed* m_testbed;
    std::vector<std::unique_ptr<Printer>> m_printers;
};

} // namespace usbpeer

#endif
