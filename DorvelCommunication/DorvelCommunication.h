#ifndef DORVELCOMMUNICATION_H
#define DORVELCOMMUNICATION_H

// A byte link to one printer: USB, TCP or the filter's back channel.
// The virtual operations keep this order in every implementation.
class DorvelCommunication {
public:
    DorvelCommunication() {}
    virtual ~DorvelCommunication() {}

    // Reads into a new zero-filled 1,024-byte buffer handed to the caller,
    // who frees it with delete[]; the byte count or -1.
    virtual int GetDataFromPrinter(char** out) = 0;
    // The number of bytes written or -1.
    virtual int SendDataToPrinter(const char* data, int len) = 0;
    virtual void FlushPrinterEndPoint() = 0;
    virtual void ClosePrinterHandle() = 0;
    // Opens the link.
    virtual int GetPrinterHandle() = 0;
    // Greater than 0 while the link is open.
    virtual int GetDeviceStatus() = 0;
    // Reads at most len bytes into buf; the byte count or -1.
    virtual int GetDataFromPrinter(char* buf, int len) = 0;

    DorvelCommunication(const DorvelCommunication&) = delete;
    DorvelCommunication& operator=(const DorvelCommunication&) = delete;
};

#endif
