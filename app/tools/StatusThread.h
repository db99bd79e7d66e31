#ifndef STATUSTHREAD_H
#define STATUSTHREAD_H

#include <QThread>

#include <atomic>

class SKCProtocol;

// Polls the printer's general status once a second until the printer rests
// (idle, standby or alarm handling). Reports reach the GUI thread only through
// the queued signal processStatus: false still busy, true over.
class StatusThread : public QThread {
    Q_OBJECT
public:
    explicit StatusThread(SKCProtocol* link);

    // True when the printer state is idle (2), standby (4) or alarm handling
    // (6). A failed read leaves state 0 and counts as busy.
    bool GetPrinterStatus();
    void Stop() { m_stop = true; }
    // The printer state of the last read (0 before the first).
    int LastState() const { return m_lastState; }

    // The wait between two reads: one second (DvWaitUnit.h) until set; a
    // negative value goes back to that. Tests shorten it.
    static void SetPollIntervalMs(int ms);
    static int PollIntervalMs();
    // One such wait. Every one-second wait of the Tools threads goes through
    // here; SleepCount tells how many were taken so far.
    static void PollSleep();
    static int SleepCount();

signals:
    void processStatus(bool done);

protected:
    void run() override;

private:
    SKCProtocol* m_link;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_lastState{0};
};

#endif
