// A named POSIX semaphore, opened (and created when missing) by name.
#ifndef DVSEMAPHORE_H
#define DVSEMAPHORE_H

#include <semaphore.h>

class DvSemaphore {
public:
    DvSemaphore() : m_sem(nullptr) {}
    // Leaves the semaphore open; Sem4Close closes it.
    ~DvSemaphore() {}

    DvSemaphore(const DvSemaphore&) = delete;
    DvSemaphore& operator=(const DvSemaphore&) = delete;

    // Opens the named semaphore, creating it with count 0 when missing.
    bool Sem4Open(const char* name);
    void Sem4Wait();
    void Sem4Post();
    // Closes the handle; the named semaphore itself stays.
    void Sem4Close();

private:
    sem_t* m_sem;
};

#endif
