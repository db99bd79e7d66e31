#ifndef CLEANINGTHREAD_H
#define CLEANINGTHREAD_H

#include <QThread>

#include <atomic>
#include <mutex>

class SKCProtocol;

// The lock of a printer link that the cleaning thread and its dialog share:
// one exchange (request and answer) at a time. The thread's reads follow each
// other back to back, so it lets a waiting GUI request go first.
class SharedLinkLock {
public:
    std::unique_lock<std::mutex> ForGui();
    std::unique_lock<std::mutex> ForWorker();

private:
    std::mutex m_mutex;
    std::atomic<int> m_guiWaiting{0};
};

// Reads the cleaning status over and over until the cleaning has ended or
// the dialog stops it. Each state reaches the GUI thread only through the
// queued signal processStatus.
class CleaningThread : public QThread {
    Q_OBJECT
public:
    CleaningThread(SKCProtocol* link, SharedLinkLock& lock);

    // Looked at after each report.
    void Stop() { m_stop = true; }
    bool Stopping() const { return m_stop; }

signals:
    void processStatus(int state);

protected:
    void run() override;

private:
    SKCProtocol* m_link;
    SharedLinkLock& m_lock;
    std::atomic<bool> m_stop{false};
};

#endif
