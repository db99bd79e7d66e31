/*
 * Holds one named POSIX semaphore handle in m_sem, which is null while nothing is open. Wait, post
 * and close return at once on null, so waiting after a failed sem_open does not block.
 */
#include "DvSemaphore.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "DvUtil.h"

namespace {
// Only the user that runs the filter may use the semaphore.
const mode_t kSemMode = 0600;
} // namespace

bool DvSemaphore::Sem4Open(const char* name)
{
    hDebugPrint("Inside the EnterCriticalSection\n");
    // Checked before the close below, so a null name leaves an already open handle in place.
    if (name == nullptr) {
        hDebugPrint("Invalid semaphore name\n");
        return false;
    }
    // A second open must not lose the handle of the first.
    Sem4Close();
    hDebugPrint("Semaphore name is %s\n", name);
    errno = 0;
    std::time_t now = std::time(nullptr);
    char when[64] = "";
    if (ctime_r(&now, when) == nullptr)
        when[0] = '\0';
    hDebugPrint("sem_open time is %s\n", when);
    // The mode and the count 0 count only when this call creates the semaphore; an existing one
    // keeps its current count.
    sem_t* sem = sem_open(name, O_CREAT, kSemMode, 0u);
    if (sem == SEM_FAILED) {
        hDebugPrint("sem_open failed %s\n", std::strerror(errno));
        return false;
    }
    m_sem = sem;
    hDebugPrint("sem_open successs\n");
    return true;
}

void DvSemaphore::Sem4Wait()
{
    if (m_sem == nullptr)
        return;
    if (sem_wait(m_sem) != 0)
        hDebugPrint("sem_wait failed %d", errno);
}

void DvSemaphore::Sem4Post()
{
    if (m_sem == nullptr)
        return;
    hDebugPrint("sem_post -----------\n");
    sem_post(m_sem);
}

void DvSemaphore::Sem4Close()
{
    if (m_sem == nullptr)
        return;
    sem_close(m_sem);
    m_sem = nullptr;
}
