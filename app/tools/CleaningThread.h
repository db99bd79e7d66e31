#ifndef CLEANINGTHREAD_H
#define CLEANINGTHREAD_H

#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>

class SKCProtocol;

// The lock of a printer link that the cleaning thread and its dialog share:
// one exchange (request and answer) at a time. The thread's reads follow each
// other back to back, so it lets a waiting GUI request go first.
class SharedLinkLock {
public:
    explicit SharedLinkLock(SKCProtocol* link = nullptr);
    ~SharedLinkLock();
    std::unique_lock<std::mutex> ForGui();
    std::unique_lock<std::mutex> ForWorker();

    // The link to use, with the lock held: the caller's until Renew.
    SKCProtocol* Link();
    // With the lock held, after an exchange failed: a new link to the
    // current printer takes over. A link that ran out of time or lost its
    // connection fails every later exchange at once, so a printer that
    // answers again would never be heard on it.
    void Renew();

private:
    std::mutex m_mutex;
    std::atomic<int> m_guiWaiting{0};
    SKCProtocol* m_link;
    std::unique_ptr<SKCProtocol> m_renewed;
};

// Reads the cleaning status over and over until the cleaning has ended or
// the dialog stops it. Each state reaches the GUI thread only through the
// queued signal processStatus; a read that failed, or whose answer named no
// state, is reported as kNoAnswer, never as a state.
class CleaningThread : public QThread {
    Q_OBJECT
public:
    static const int kNoAnswer = -1;

    explicit CleaningThread(SharedLinkLock& lock);

    // Looked at after each report.
    void Stop() { m_stop = true; }
    bool Stopping() const { return m_stop; }

signals:
    void processStatus(int state);

protected:
    void run() override;

private:
    SharedLinkLock& m_lock;
    std::atomic<bool> m_stop{false};
};

#endif
