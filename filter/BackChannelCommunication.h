#ifndef BACKCHANNELCOMMUNICATION_H
#define BACKCHANNELCOMMUNICATION_H

#include <csignal>

#include "DorvelCommunication.h"

// The filter's printer link: frames go to standard output, which CUPS
// carries to the printer through the queue's backend; answers come back on
// the CUPS back channel (descriptor 3). Nothing to open or close.
class BackChannelCommunication : public DorvelCommunication {
public:
    // Seconds a read waits for the printer.
    static constexpr double kReadTimeout = 5.0;
    static const int kBackChannelFd = 3;
    static const int kSideChannelFd = 4;
    // Standard output's buffer.
    static const int kOutputBuffer = 65536;

    // stop: while it points at a non-zero value, reads give up at once (the
    // job's cancel flag), so a cancelled job never waits out a silent printer;
    // only the answer to the start of an action is still awaited
    // (AnswerOutlastsStop), within its time, as it names what to cancel.
    explicit BackChannelCommunication(const volatile sig_atomic_t* stop = nullptr,
        double readTimeout = kReadTimeout);
    ~BackChannelCommunication() override;

    // Reads at most 8 bytes into a new zero-filled 1,024-byte buffer.
    int GetDataFromPrinter(char** out) override;
    // Writes all of data to standard output and drains it; the bytes the
    // stream accepted. -1 once the connection is gone.
    int SendDataToPrinter(const char* data, int len) override;
    void FlushPrinterEndPoint() override {}
    void ClosePrinterHandle() override {}
    int GetPrinterHandle() override { return 1; }
    // 0 once the connection is gone (BackChannelLost).
    int GetDeviceStatus() override;
    // Gathers up to len bytes within the read time-out: a short first read
    // is followed by further reads until len bytes are there. The byte
    // count; 0 when the printer side closed (then and from then on); -1
    // when nothing came in time (errno ETIMEDOUT), the job was cancelled,
    // or the back channel is missing or failed.
    int GetDataFromPrinter(char* buf, int len) override;
    bool StopAsked() const override { return Stopped(); }
    // Writes are whole: they block, with the signals held, until every byte
    // is out or the connection is gone.
    bool FailedWriteMaySendPart() const override { return false; }

    // Flushes standard output and asks the backend (side channel) to drain
    // it, waiting at most one second.
    void DrainToPrinter();

    // Full buffering of standard output; done once, before the first write.
    static void SetUpStandardOutput();

private:
    // A read of at most len bytes before deadline (monotonic seconds).
    int ReadOnce(char* buf, int len, double deadline);
    bool Stopped() const { return m_stop && *m_stop; }

    int m_state;
    const volatile sig_atomic_t* m_stop;
    double m_timeout;
    // Whether descriptors 3 and 4 were open when the link was built; a
    // descriptor opened later (a message socket) is never taken for them.
    bool m_backChannel;
    bool m_sideChannel;
};

// What the back channel has seen of the printer connection in this process:
// every answer byte read, and whether the connection is gone (the back
// channel at end of file, or a write to the printer failed). Once gone,
// reads and writes fail at once.
unsigned long long BackChannelBytesReceived();
bool BackChannelLost();

// Makes the filter's links use the back channel: a queue name containing
// "filter" gets a BackChannelCommunication (answers read header first), any
// other name no transport. Also sets up standard output. The links' reads
// give up once Canceled is set.
void InstallBackChannelTransport(double readTimeout = BackChannelCommunication::kReadTimeout);

#endif
