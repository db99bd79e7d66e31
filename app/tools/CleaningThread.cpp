#include "CleaningThread.h"

#include <mutex>
#include <set>

#include "SKCProtocol.h"
#include "StatusThread.h"

namespace {

std::mutex g_releasedMutex;
std::set<CleaningThread*> g_released;

} // namespace

CleaningThread::CleaningThread(std::unique_ptr<SKCProtocol> link)
    : m_link(std::move(link))
{
}

CleaningThread::~CleaningThread()
{
    wait();
    std::lock_guard<std::mutex> held(g_releasedMutex);
    g_released.erase(this);
}

void CleaningThread::Release(CleaningThread* thread)
{
    if (!thread)
        return;
    thread->m_released = true;
    thread->Stop();
    thread->setParent(nullptr);
    {
        std::lock_guard<std::mutex> held(g_releasedMutex);
        g_released.insert(thread);
    }
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (thread->isFinished() || !thread->isRunning())
        thread->deleteLater();
}

void CleaningThread::WaitForReleased()
{
    std::set<CleaningThread*> released;
    {
        std::lock_guard<std::mutex> held(g_releasedMutex);
        released.swap(g_released);
    }
    for (CleaningThread* thread : released) {
        thread->wait();
        delete thread;
    }
}

void CleaningThread::Recover()
{
    if (!m_released && m_link)
        m_link->Reopen();
}

void CleaningThread::run()
{
    StatusThread::PollSleep();
    bool afterReload = false; // the state before was 7
    bool started = false;     // a 0 was read
    while (!m_stop) {
        if (m_abortAsked) {
            char element[] = "clean";
            char text[] = "abort";
            char argument[] = "";
            const bool taken = m_link->SKWSendDeviceControlCommands(element, text, argument, false);
            if (m_released)
                break;
            if (taken) {
                emit abortTaken();
                break;
            }
            emit processStatus(kNoAnswer);
            Recover();
            StatusThread::PollSleep();
            continue;
        }
        // The record keeps what it held when the answer names no state.
        Serak::SKCleaningStatus status;
        status.cleaning_status = kNoAnswer;
        const bool answered = m_link->GetCleaningStatus(status);
        if (m_released)
            break;
        const int state = !answered ? kNoAnswer : (status.cleaning_status == kNoAnswer ? kNoStateWord
                                                                                       : status.cleaning_status);
        if (!answered)
            Recover();
        if (state == Serak::CLEANING_STATE_NOT_IN_PROGRESS && started) {
            Serak::SKGeneralStatus general;
            if (m_link->PxGetGeneralStatus(general))
                emit generalError(general.error);
            else
                Recover();
            if (m_released)
                break;
        }
        if (state == Serak::CLEANING_STATE_CLEANING)
            started = true;
        emit processStatus(state);
        if (state == Serak::CLEANING_STATE_CLEANING_ABORTED)
            break;
        // The state the printer names after a 7 is the last one read: the
        // thread ends itself, so a dialog quicker than the next read cannot
        // stop it first.
        if (state >= 0) {
            if (afterReload)
                break;
            afterReload = state == Serak::CLEANING_STATE_RELOAD_RIBBON_AND_CARDS;
        }
        // A printer that does not answer fails at once: without a pause the
        // reads would spin and flood the dialog with reports.
        if (state < 0 && !m_stop)
            StatusThread::PollSleep();
    }
    StatusThread::PollSleep();
    // The printer is let go as soon as the thread is done with it.
    m_link.reset();
}
