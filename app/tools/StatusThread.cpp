/*
 * Polls a printer link from a worker thread, emitting false before each wait and true once the
 * state read counts as resting. The link is borrowed and must outlive the run. The interval and
 * the sleep count are atomics shared by the whole process.
 */
#include "StatusThread.h"

#include "DvWaitUnit.h"
#include "SKCProtocol.h"

namespace {
// -1: one second of the program's waits.
std::atomic<int> g_pollIntervalMs{-1};
std::atomic<int> g_sleeps{0};
}

StatusThread::StatusThread(SKCProtocol* link)
    : m_link(link)
{
}

void StatusThread::SetPollIntervalMs(int ms)
{
    g_pollIntervalMs = ms < 0 ? -1 : ms;
}

int StatusThread::PollIntervalMs()
{
    const int ms = g_pollIntervalMs;
    return ms < 0 ? DvWaitMs(1) : ms;
}

int StatusThread::SleepCount()
{
    return g_sleeps;
}

void StatusThread::PollSleep()
{
    ++g_sleeps;
    QThread::msleep(static_cast<unsigned long>(PollIntervalMs()));
}

bool StatusThread::GetPrinterStatus()
{
    Serak::SKGeneralStatus status;
    m_link->PxGetGeneralStatus(status);
    m_lastState = status.printer_state;
    return status.printer_state == Serak::PRINTER_STATE_IDLE || status.printer_state == Serak::PRINTER_STATE_STANDBY
        || status.printer_state == Serak::PRINTER_STATE_ALARM_HANDLING;
}

void StatusThread::run()
{
    while (!m_stop) {
        emit processStatus(false);
        PollSleep();
        // Stop may arrive during the sleep; testing again here spares one more read.
        if (m_stop)
            break;
        if (GetPrinterStatus()) {
            emit processStatus(true);
            break;
        }
    }
    // Cleared on exit so that a later start polls again.
    m_stop = false;
}
