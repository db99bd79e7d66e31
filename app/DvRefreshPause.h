#ifndef DVREFRESHPAUSE_H
#define DVREFRESHPAUSE_H

#include <QElapsedTimer>

// A periodic printer read that paused after a read that ran out of time: the
// GUI thread stood frozen that long, so the ticks read no more until the
// retry is due, every kRetrySeconds (DvWaitMs). While paused the refresh shows
// kDvNoAnswerText where its values are; a read that succeeds ends the pause.
class DvRefreshPause {
public:
    static const int kRetrySeconds = 30;

    // A read ran out of time: pause, or wait anew for the next retry.
    void Pause();
    // A read succeeded: every tick reads again.
    void Resume() { m_paused = false; }
    bool Paused() const { return m_paused; }
    // The user chose the page again: its next tick reads at once.
    void RetryNow() { m_retryNow = true; }
    // Whether a tick of a refresh ticking every tickMs reads: always while
    // not paused, else once the retry is due (within half a tick, so a timer
    // whose tick lands just short of it does not wait a whole tick more).
    bool TickReads(int tickMs);

private:
    bool m_paused = false;
    bool m_retryNow = false;
    QElapsedTimer m_since;
};

#endif
