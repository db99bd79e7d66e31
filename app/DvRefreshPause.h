#ifndef DVREFRESHPAUSE_H
#define DVREFRESHPAUSE_H

#include <QString>
#include <QtGlobal>

#include <functional>

class QGridLayout;
class QLabel;

// What one read of a periodically refreshed printer state brought.
enum class DvStatusRead {
    // No answer: a link refused, reset or gone (a USB printer unplugged or
    // off), an error or garbled answer, a read that ran out of time.
    Failed,
    // An answer that did not carry the state.
    NoState,
    // An answer that carried the state, however late it came.
    State,
};

// The one rule of every printer state the window and the Tools dialog
// refresh (Device Info's status line, the Sensors page): a failed read shows
// kDvNoAnswerText at once and pauses the refresh, which then reads only when
// the retry is due, kRetrySeconds (DvWaitMs) after the failed read; only an
// answer that carries the state clears the words and lets every tick read
// again; an answer without the state changes nothing.
class DvRefreshPause {
public:
    static const int kRetrySeconds = 30;

    // Milliseconds of a clock that never goes back.
    using Clock = std::function<qint64()>;
    // The clock that pauses built from now on take: a steady clock, or the
    // one a test gives (an empty one: the steady clock again).
    static void SetDefaultClock(Clock clock);

    DvRefreshPause();
    explicit DvRefreshPause(Clock clock);

    // The rule above, after each read.
    void After(DvStatusRead read);
    // The words stand: the last read that decided failed.
    bool NoAnswer() const { return m_noAnswer; }
    // kDvNoAnswerText while the words stand, else empty.
    QString Note() const;

    // A read that held the GUI thread longer than a tick: the ticks rest
    // until the retry as after a failed read, the words as they are.
    void Rest();
    bool Paused() const { return m_paused; }
    // The clock's time at which the paused refresh reads again.
    qint64 RetryDueMs() const { return m_dueMs; }
    // The user chose the page again: its next tick reads at once.
    void RetryNow() { m_retryNow = true; }
    // Whether a tick reads: always while not paused, else once the retry is
    // due (never before it) or the page was chosen again.
    bool TickReads();

    // Keeps the room of the words in a column of values, so that nothing
    // moves when they come and go. The label gives the font.
    static void ReserveRoom(QGridLayout& grid, int column, const QLabel& label);

private:
    void PauseFromNow();

    Clock m_clock;
    bool m_noAnswer = false;
    bool m_paused = false;
    bool m_retryNow = false;
    qint64 m_dueMs = 0;
};

#endif
