#include "DvRefreshPause.h"

#include "DvWaitUnit.h"

void DvRefreshPause::Pause()
{
    m_paused = true;
    m_retryNow = false;
    m_since.start();
}

bool DvRefreshPause::TickReads(int tickMs)
{
    if (!m_paused)
        return true;
    if (m_retryNow || m_since.elapsed() + tickMs / 2 >= DvWaitMs(kRetrySeconds)) {
        // A retry that runs out of time again pauses anew (Pause).
        m_retryNow = false;
        m_since.start();
        return true;
    }
    return false;
}
