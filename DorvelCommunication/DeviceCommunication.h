#ifndef DEVICECOMMUNICATION_H
#define DEVICECOMMUNICATION_H

#include <functional>
#include <string>

#include "DorvelCommunication.h"
#include "SKCHeader.h"

// The text after the first "=" of a device URI (all of it without one),
// ending before an "&" that follows, so a Linux usb URI's "&interface=N"
// stays out of the serial number.
std::string GetSerialNumberFromURI(std::string uri);
// Host and port of a socket:// or rksocket:// device URI, from one
// httpSeparateURI parse: the host without brackets or user, whatever path
// or query follows; the port the URI writes (1 to 65535), 0 when it writes
// none or one that is no port. Both empty for any other URI or one whose
// host does not parse.
struct SocketURI {
    std::string host;
    int port = 0;
};
SocketURI SocketURIParts(const std::string& uri);
std::string GetIPAddressFromURI(const std::string& uri);
int GetPortFromURI(const std::string& uri);

// One link to one printer: owns its transport, frames every command and reads
// every answer, trying each exchange that expects an answer twice.
class DeviceCommunication {
public:
    // What a transport builder hands back: the transport (owned by the link
    // from then on, or null) and whether answers come whole, as on TCP.
    struct TransportChoice {
        DorvelCommunication* transport;
        bool network;
    };
    typedef std::function<TransportChoice(const std::string& queueName, bool tcp)> TransportBuilder;
    typedef std::function<std::string(const std::string& queueName)> DeviceURILookup;

    // Picks the transport for the queue. By default from its device URI:
    // USB for "usb"/"rkusb", TCP for "socket"/"rksocket", none otherwise.
    // A program that reaches its printer another way installs its own
    // builder (SetTransportBuilder). An empty name gives no transport.
    DeviceCommunication(std::string queueName, bool tcp);

    // Takes the transport as it is (owned from now on); network tells how
    // answers are read.
    DeviceCommunication(std::string queueName, DorvelCommunication* transport, bool network);

    // Builds a USB link from a device URI text itself; any URI that does not
    // name USB gives no transport.
    struct FromDeviceURI {};
    DeviceCommunication(FromDeviceURI, std::string uri);

    ~DeviceCommunication();

    DeviceCommunication(const DeviceCommunication&) = delete;
    DeviceCommunication& operator=(const DeviceCommunication&) = delete;

    // The process's transport choice for the (name, tcp) constructor; an
    // empty builder restores the device-URI choice.
    static void SetTransportBuilder(TransportBuilder builder);
    // Where the device-URI choice reads a queue's device URI; an empty
    // lookup restores the CUPS one (GetURIFromPrinterName).
    static void SetDeviceURILookup(DeviceURILookup lookup);
    // The queue's "device-uri" from CUPS; empty when it has no destination.
    static std::string GetURIFromPrinterName(const std::string& queueName);

    int GetDeviceStatusInfo() const { return m_state; }
    bool isEthernetPrinter() const { return m_network; }
    DorvelCommunication* GetTransport() const { return m_transport; }
    const std::string& GetQueueName() const { return m_queueName; }
    // Why the transport did not open (kNone without one).
    LinkOpenFailure OpenFailure() const
    {
        return m_transport ? m_transport->OpenFailure() : LinkOpenFailure::kNone;
    }

    int WriteToPrinter(const char* data, int len);
    int ReadFromPrinter(char* buf, int len);
    std::string ReadFromPrinter();

    bool SendCommand(const char* frame, int len);
    bool SendBuff(const char* buf, int len);
    // Reads one answer into answer (capacity *len, at least a header). True
    // only when its whole 32-byte header came (on a byte link, with the whole
    // payload it announces); the header is then at the start of answer and
    // *len the bytes read. Every exchange that hands a header to its caller
    // takes it from here, so no header of an answer cut short or dropped
    // reaches a caller.
    bool ReceiveResponse(char* answer, int* len);
    bool Transceive(const char* frame, int len, char* answer, int* answerLen);

    bool SendCmdOutData(_SKCResponseHdr* hdr, uint8_t command, char* answer, int capacity,
        uint8_t option1, uint8_t option2, uint8_t subCode);
    bool SendCmdInData(_SKCResponseHdr* hdr, uint8_t command, const char* request, int requestLen,
        uint8_t b1, uint8_t b2, uint8_t b3, uint8_t subCode);
    bool SendCmdInOutData(_SKCResponseHdr* hdr, uint8_t command, const char* request, int requestLen,
        char* answer, int capacity, uint8_t b1, uint8_t b2, uint8_t subCode);
    bool SendCmdHdr(_SKCResponseHdr* hdr, unsigned long actionType, unsigned long dataLength);
    bool EndAction(_SKCResponseHdr* hdr);
    bool WriteData(_SKCResponseHdr* hdr, const unsigned char* data, unsigned long size);
    bool CancelJob(int actionId);
    bool ClearError(_SKCResponseHdr* hdr);

    bool StartAction(_SKCResponseHdr* hdr, unsigned long actionType, unsigned long dataLength);
    void ResetHandle();
    // Closes the transport and opens it again, in this order (a USB printer
    // takes one claim at a time), and starts in step with the printer: the
    // way back after a failed exchange, without ResetHandle's CUPS request.
    void Reopen();
    static void EnablePrinter(const std::string& queueName);

    // Whether an exchange of this link ran out of time (or found the printer
    // taking no more bytes). Such a link answers every later exchange at
    // once with the same failure, sending nothing, until ResetHandle opens
    // it again: a late answer would otherwise be taken for the next one.
    // The one exception is CancelJob for a known action (not -1): a cancel
    // reads no answer, so it still goes out unless the link is gone or a
    // frame may have reached the printer cut short, when the printer would
    // take the cancel for the rest of that frame.
    bool TimedOut() const { return m_timedOut; }
    // A frame of this link may have reached the printer cut short.
    bool FrameCut() const { return m_frameCut; }
    // The last exchange sent its request whole (at least once).
    bool RequestWentOut() const { return m_requestOut; }
    // The exchange that ran out of time had taken part of an answer: the
    // printer spoke, too slowly or not in a way that could be read.
    bool TimedOutMidAnswer() const { return m_timedOut && m_midAnswer; }
    // Exchanges of this link that ended without success so far.
    int FailedExchanges() const { return m_failedExchanges; }

    // Seconds one exchange (request sent, whole answer read, both tries)
    // may take: the setting DV_PRINTER_TIMEOUT (above 0, at most
    // kLongestExchangeSeconds), read once, else kDefaultExchangeSeconds.
    static double ExchangeSeconds();
    // Tests shorten it; 0 goes back to the setting.
    static void SetExchangeSeconds(double seconds);
    // The time an exchange that carries bytes (request and answer) may take:
    // one more second for every kBytesPerExtraSecond, kLongestExchangeSeconds
    // at the most.
    static double ExchangeBudgetSeconds(unsigned long long bytes);
    static constexpr double kDefaultExchangeSeconds = 10.0;
    static constexpr double kLongestExchangeSeconds = 600.0;
    static const unsigned long kBytesPerExtraSecond = 256 * 1024;

    // Payload bytes in one data frame.
    static const int kDataFrameLimit = 65500;
    // Answer payloads are read in pieces of at most this many bytes.
    static const int kAnswerPiece = 4096;
    static const int kTries = 2;

private:
    // One exchange: sets the transport's deadline (an exchange inside another
    // keeps the outer one), counts a failure, and marks the link timed out
    // when the deadline passed.
    class Exchange {
    public:
        Exchange(DeviceCommunication& link, unsigned long long bytes);
        ~Exchange();
        Exchange(const Exchange&) = delete;
        Exchange& operator=(const Exchange&) = delete;
        // The link timed out before, or another link of the device kept
        // it past the deadline: nothing may be sent.
        bool Refused() const { return m_link.m_timedOut || !m_turn; }
        bool HasTurn() const { return m_turn; }
        bool End(bool ok)
        {
            m_ok = ok;
            return ok;
        }

    private:
        DeviceCommunication& m_link;
        bool m_outer = false;
        bool m_ok = false;
        bool m_turn = true;
    };

    // After a failed read or write: a time-out (the transport's or the
    // exchange's) leaves the link timed out.
    void NoteFailure();
    void MarkTimedOut();
    // After the transport was opened again: nothing of the old link holds.
    void StartInStep();
    // A transport read that counts the answer bytes of the exchange.
    int ReadAnswer(char* buf, int len);
    void TakeTransport(DorvelCommunication* transport, bool network);
    bool WriteAll(const char* buf, int len);
    // Whether the frame may go out now: nothing on a timed-out or stopped
    // link but a cancel (see TimedOut), nothing at all on a link that is gone.
    bool MaySend(const char* frame, int len) const;
    bool StopAsked() const { return m_transport && m_transport->StopAsked(); }
    bool ExchangeHeaderOnly(_SKCResponseHdr* hdr, const char* frame, int len);
    // Reads and drops n bytes of a payload that has no room.
    void DropPayload(long long n);

    std::string m_queueName;
    int m_state = 0;
    bool m_network = false;
    DorvelCommunication* m_transport = nullptr;
    bool m_timedOut = false;
    bool m_midAnswer = false;
    long long m_answerBytes = 0; // bytes read in the exchange under way
    int m_failedExchanges = 0;
    bool m_frameCut = false;
    bool m_requestOut = false; // of the exchange under way or last ended
    long long m_frameBytes = 0; // bytes of the frame being written
    bool m_frameFailed = false; // a write of the frame being written failed
    bool m_cancelling = false; // a cancel is being written
};

#endif
