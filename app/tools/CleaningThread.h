#ifndef CLEANINGTHREAD_H
#define CLEANINGTHREAD_H

#include <QThread>

#include <atomic>
#include <memory>

class SKCProtocol;

// Reads the cleaning status over and over until the cleaning has ended or
// the dialog stops it, on the link that started the cleaning. Each state
// reaches the GUI thread only through the queued signal processStatus; a
// read that got no answer is reported as kNoAnswer, an answer that named no
// state as kNoStateWord, never as a state. The GUI thread never waits for
// the link: the abort and the general-status read of a 9 go from here too.
class CleaningThread : public QThread {
    Q_OBJECT
public:
    static const int kNoAnswer = -1;
    static const int kNoStateWord = -2;

    // Takes the link over: a second link to the printer could find it held.
    explicit CleaningThread(std::unique_ptr<SKCProtocol> link);
    ~CleaningThread() override;

    // Looked at after each report: the polling ends (the failure shown).
    // A read already under way is still reported.
    void Stop() { m_stop = true; }
    // "Cancel": the abort goes out next, and again after each failure, until
    // the printer answers it (abortTaken); no state is read after that.
    void AskAbort() { m_abortAsked = true; }

    // The dialog lets go: the thread stops and deletes itself once its
    // exchange under way has ended by its own deadline.
    static void Release(CleaningThread* thread);
    // Waits until every released thread has ended and deletes it (program
    // end, tests).
    static void WaitForReleased();

signals:
    void processStatus(int state);
    // The printer's error count, read after a 9 that follows the start;
    // emitted just before that 9.
    void generalError(int error);
    void abortTaken();

protected:
    void run() override;

private:
    // After a failed exchange: the link is opened again in place.
    void Recover();

    std::unique_ptr<SKCProtocol> m_link;
    std::atomic<bool> m_stop{false};
    // The dialog let go: nothing read after it is reported, nothing more sent.
    std::atomic<bool> m_released{false};
    std::atomic<bool> m_abortAsked{false};
};

#endif
