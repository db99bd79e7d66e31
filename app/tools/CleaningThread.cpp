#include "CleaningThread.h"

#include <thread>

#include "SKCProtocol.h"
#include "StatusThread.h"

std::unique_lock<std::mutex> SharedLinkLock::ForGui()
{
    ++m_guiWaiting;
    std::unique_lock<std::mutex> held(m_mutex);
    --m_guiWaiting;
    return held;
}

std::unique_lock<std::mutex> SharedLinkLock::ForWorker()
{
    for (;;) {
        // The GUI takes the mutex the moment the worker lets it go; this
        // wait lasts no longer than that hand-over.
        while (m_guiWaiting > 0)
            std::this_thread::yield();
        std::unique_lock<std::mutex> held(m_mutex);
        if (m_guiWaiting == 0)
            return held;
    }
}

CleaningThread::CleaningThread(SKCProtocol* link, SharedLinkLock& lock)
    : m_link(link)
    , m_lock(lock)
{
}

void CleaningThread::run()
{
    StatusThread::PollSleep();
    bool afterReload = false; // the state before was 7
    do {
        Serak::SKCleaningStatus status;
        status.cleaning_status = Serak::CLEANING_STATE_CLEANING;
        bool answered;
        {
            std::unique_lock<std::mutex> held = m_lock.ForWorker();
            answered = m_link->GetCleaningStatus(status);
        }
        const int state = status.cleaning_status;
        emit processStatus(state);
        if (state == Serak::CLEANING_STATE_CLEANING_ABORTED
            || (state == Serak::CLEANING_STATE_NOT_IN_PROGRESS && afterReload))
            break;
        afterReload = state == Serak::CLEANING_STATE_RELOAD_RIBBON_AND_CARDS;
        // A printer that does not answer fails at once: without a pause the
        // reads would spin and flood the dialog with reports.
        if (!answered && !m_stop)
            StatusThread::PollSleep();
    } while (!m_stop);
    StatusThread::PollSleep();
}
