#ifndef DORVELCOMMUNICATION_H
#define DORVELCOMMUNICATION_H

#include <chrono>

// Why a link did not open, so the user can be told the cause and not only
// that the printer is offline.
enum class LinkOpenFailure {
    kNone,     // open, or no cause known
    kNotFound, // no such printer: not connected, switched off or pulled out
    kNoAccess, // the printer is there, but this user may not open it
    kBusy,     // another program holds the printer
    kTimedOut, // the printer did not answer within the open's deadline
};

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

    // The end of the exchange under way, set by the link around each
    // exchange: no wait of a transport (for an answer or for room to write)
    // lasts beyond it, whatever the printer sends meanwhile.
    typedef std::chrono::steady_clock Clock;
    void SetExchangeDeadline(Clock::time_point end)
    {
        m_deadline = end;
        m_hasDeadline = true;
    }
    void ClearExchangeDeadline() { m_hasDeadline = false; }
    bool HasExchangeDeadline() const { return m_hasDeadline; }
    bool ExchangeDeadlinePassed() const { return m_hasDeadline && Clock::now() >= m_deadline; }
    // How long a wait may last: capMs (below 0: no cap of its own) cut to the
    // time left of the exchange; 0 once it has passed; -1 with neither.
    int WaitBoundMs(int capMs) const
    {
        if (!m_hasDeadline)
            return capMs;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now()).count();
        if (left <= 0)
            return 0;
        if (capMs >= 0 && left > capMs)
            return capMs;
        return left > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(left);
    }

    // A stop was asked (the filter's job cancelled): the link then starts
    // no request but a cancel, and a wait for an answer may give up early.
    virtual bool StopAsked() const { return false; }
    // While set, a stop does not cut short the wait for the answer under
    // way: the start of an action names the action the stop must cancel.
    void SetAnswerOutlastsStop(bool on) { m_answerOutlastsStop = on; }
    bool AnswerOutlastsStop() const { return m_answerOutlastsStop; }
    // Whether a write that failed may still have sent part of its bytes (a
    // bulk transfer that timed out), so the frame it carried may have
    // reached the printer cut short. Transports whose failed writes send
    // nothing, or whose writes are whole, say false.
    virtual bool FailedWriteMaySendPart() const { return true; }
    // Links of the process that share one device take turns, one exchange
    // at a time: true once this link's turn came, before `end`. A transport
    // that no other link shares has its turn at once.
    virtual bool TakeTurn(Clock::time_point end)
    {
        (void)end;
        return true;
    }
    // After a TakeTurn that gave the turn.
    virtual void EndTurn() {}
    // Why the link is not open; kNone while it is, or when the transport
    // cannot tell.
    virtual LinkOpenFailure OpenFailure() const { return LinkOpenFailure::kNone; }

    DorvelCommunication(const DorvelCommunication&) = delete;
    DorvelCommunication& operator=(const DorvelCommunication&) = delete;

private:
    Clock::time_point m_deadline;
    bool m_hasDeadline = false;
    bool m_answerOutlastsStop = false;
};

#endif
