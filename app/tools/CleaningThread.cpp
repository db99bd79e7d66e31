#include "CleaningThread.h"

#include <thread>

#include "PrinterContext.h"
#include "SKCProtocol.h"
#include "StatusThread.h"

SharedLinkLock::SharedLinkLock(SKCProtocol* link)
    : m_link(link)
{
}

SharedLinkLock::~SharedLinkLock() = default;

SKCProtocol* SharedLinkLock::Link()
{
    return m_renewed ? m_renewed.get() : m_link;
}

void SharedLinkLock::Renew()
{
    m_renewed.reset(new SKCProtocol(GetPrinterName(), true));
}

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

CleaningThread::CleaningThread(SharedLinkLock& lock)
    : m_lock(lock)
{
}

void CleaningThread::run()
{
    StatusThread::PollSleep();
    bool afterReload = false; // the state before was 7
    do {
        // The record keeps what it held when the answer names no state.
        Serak::SKCleaningStatus status;
        status.cleaning_status = kNoAnswer;
        bool answered;
        {
            std::unique_lock<std::mutex> held = m_lock.ForWorker();
            answered = m_lock.Link()->GetCleaningStatus(status);
            if (!answered)
                m_lock.Renew();
        }
        answered = answered && status.cleaning_status != kNoAnswer;
        const int state = answered ? status.cleaning_status : kNoAnswer;
        emit processStatus(state);
        if (state == Serak::CLEANING_STATE_CLEANING_ABORTED
            || (state == Serak::CLEANING_STATE_NOT_IN_PROGRESS && afterReload))
            break;
        // The state before a 9 is the last one the printer named.
        if (answered)
            afterReload = state == Serak::CLEANING_STATE_RELOAD_RIBBON_AND_CARDS;
        // A printer that does not answer fails at once: without a pause the
        // reads would spin and flood the dialog with reports.
        if (!answered && !m_stop)
            StatusThread::PollSleep();
    } while (!m_stop);
    StatusThread::PollSleep();
}
