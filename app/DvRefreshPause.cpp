/*
 * Decides on each tick whether a printer state is read. The owner asks TickReads, does the read
 * and reports it to After, which pauses or frees the next ticks. Each pause copies its clock when
 * built, so SetDefaultClock leaves existing ones alone.
 */
#include "DvRefreshPause.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>

#include <chrono>
#include <mutex>

#include "DvCommon.h"
#include "DvWaitUnit.h"

namespace {

qint64 SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::mutex g_clockLock;
DvRefreshPause::Clock g_clock;

DvRefreshPause::Clock DefaultClock()
{
    std::lock_guard<std::mutex> hold(g_clockLock);
    return g_clock ? g_clock : DvRefreshPause::Clock(SteadyMs);
}

} // namespace

void DvRefreshPause::SetDefaultClock(Clock clock)
{
    std::lock_guard<std::mutex> hold(g_clockLock);
    g_clock = std::move(clock);
}

DvRefreshPause::DvRefreshPause()
    : m_clock(DefaultClock())
{
}

DvRefreshPause::DvRefreshPause(Clock clock)
    : m_clock(clock ? std::move(clock) : DefaultClock())
{
}

void DvRefreshPause::After(DvStatusRead read)
{
    switch (read) {
    case DvStatusRead::Failed:
        m_noAnswer = true;
        PauseFromNow();
        break;
    case DvStatusRead::State:
        m_noAnswer = false;
        m_paused = false;
        break;
    case DvStatusRead::NoState:
        break;
    }
}

QString DvRefreshPause::Note() const
{
    return m_noAnswer ? QString::fromUtf8(kDvNoAnswerText) : QString();
}

void DvRefreshPause::Rest()
{
    PauseFromNow();
}

void DvRefreshPause::PauseFromNow()
{
    m_paused = true;
    // Drops a page choice made before this pause, which would otherwise end it at once.
    m_retryNow = false;
    // With a unit of 1000 ms, a failure at 5000 is due at 35000: a tick at 34999 rests, one at
    // 35000 reads.
    m_dueMs = m_clock() + DvWaitMs(kRetrySeconds);
}

bool DvRefreshPause::TickReads()
{
    if (!m_paused)
        return true;
    if (!m_retryNow && m_clock() < m_dueMs)
        return false;
    // The read decides again: a failure pauses anew from its end.
    m_retryNow = false;
    // m_paused stays set until After gets a State. Past the due time each tick therefore reads;
    // after an early retry that brought NoState, ticks rest until the old due time.
    return true;
}

void DvRefreshPause::ReserveRoom(QGridLayout& grid, int column, const QLabel& label)
{
    const int words = QFontMetrics(label.font()).horizontalAdvance(QString::fromUtf8(kDvNoAnswerText));
    // The label's own margins and indent count into its width as well.
    const QMargins margins = label.contentsMargins();
    const int room = words + margins.left() + margins.right() + 2 * qMax(0, label.margin());
    grid.setColumnMinimumWidth(column, qMax(grid.columnMinimumWidth(column), room));
}
