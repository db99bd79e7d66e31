#ifndef ETHERNETCOMMUNICATION_H
#define ETHERNETCOMMUNICATION_H

#include <string>

#include "DorvelCommunication.h"

// The printer reached over the network: a TCP connection to its raw port.
class EthernetCommunication : public DorvelCommunication {
public:
    // An object with an empty host and no link.
    EthernetCommunication();
    // Opens the link at once when tcp is true; otherwise the datagram variant.
    // port: the one the queue names, 0 for none (see PrinterPort).
    EthernetCommunication(std::string host, bool tcp, int port = 0);
    // Probes the host by SNMP and, when it answers, opens the datagram variant.
    explicit EthernetCommunication(std::string host);
    ~EthernetCommunication() override;

    int GetDataFromPrinter(char** out) override;
    int SendDataToPrinter(const char* data, int len) override;
    void FlushPrinterEndPoint() override;
    void ClosePrinterHandle() override;
    // (Re)opens the link: a TCP connection on a TCP link, the datagram
    // socket on the datagram variant. Any previous descriptor is closed; the
    // new one (or -1) is kept and returned.
    int GetPrinterHandle() override;
    int GetDeviceStatus() override;
    // Reads one whole answer (response header and payload) into buf.
    int GetDataFromPrinter(char* buf, int len) override;
    // A send that fails has sent nothing; one that sends part says so.
    bool FailedWriteMaySendPart() const override { return false; }

    int GetPrinterHandleTCP();
    int ReadTcpData(char* buf, int size);
    int SendTcpData(char* data, int len);
    bool CheckAvailability(const char* host);

    const std::string& Host() const { return m_host; }
    // The last connect got no answer within the time of one exchange.
    bool ConnectTimedOut() const { return m_connectTimedOut; }
    bool IsTcp() const { return m_tcp; }

    // The printer's raw port: the one the queue's device URI names (named,
    // 0 for none), else DV_PRINTER_PORT, else 9100. Tests move it with
    // SetPrinterPort, which goes before all of them.
    static const int kPrinterPort = 9100;
    static int PrinterPort(int named = 0);
    static void SetPrinterPort(int port); // 0 goes back to the default

    // How long a read waits for each piece of an answer; the exchange's
    // deadline (DeviceCommunication) bounds the whole answer. Tests shorten
    // it with SetReadTimeoutMs (0 goes back to kReadTimeoutMs).
    static const int kReadTimeoutMs = 3000;
    static int ReadTimeoutMs();
    static void SetReadTimeoutMs(int ms);
    // Largest piece taken by one read.
    static const int kPieceSize = 65500;

    // Read community of the availability probe.
    static std::string SnmpCommunity();

private:
    int ReadDatagramAnswer(char* buf, int len);
    // A non-blocking UDP socket with the datagram send buffer, or -1.
    int OpenDatagramSocket();

    int m_fd = -1;
    std::string m_host;
    int m_namedPort = 0;
    bool m_tcp = true;
    bool m_connectTimedOut = false;
};

#endif
