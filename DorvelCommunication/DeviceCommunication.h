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
// The text after the last "/" of a device URI, cut before its last ":":
// the host of socket://host:port.
std::string GetIPAddressFromURI(std::string uri);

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

    int WriteToPrinter(const char* data, int len);
    int ReadFromPrinter(char* buf, int len);
    std::string ReadFromPrinter();

    bool SendCommand(const char* frame, int len);
    bool SendBuff(const char* buf, int len);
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
    static void EnablePrinter(const std::string& queueName);

    // Payload bytes in one data frame.
    static const int kDataFrameLimit = 65500;
    // Answer payloads are read in pieces of at most this many bytes.
    static const int kAnswerPiece = 4096;
    static const int kTries = 2;

private:
    void TakeTransport(DorvelCommunication* transport, bool network);
    bool WriteAll(const char* buf, int len);
    bool ExchangeHeaderOnly(_SKCResponseHdr* hdr, const char* frame, int len);
    // Reads and drops n bytes of a payload that has no room.
    void DropPayload(long long n);

    std::string m_queueName;
    int m_state = 0;
    bool m_network = false;
    DorvelCommunication* m_transport = nullptr;
};

#endif
