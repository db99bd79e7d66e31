// The stripe-data segment of a key and the example writer's lock of the same
// key, removed once a test is done with them.
#ifndef STRIPESEGMENT_H
#define STRIPESEGMENT_H

#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>

namespace stripe_segment {

inline void Remove(key_t key)
{
    int id = shmget(key, 0, 0);
    if (id >= 0)
        shmctl(id, IPC_RMID, nullptr);
    id = semget(key, 0, 0);
    if (id >= 0)
        semctl(id, 0, IPC_RMID);
}

} // namespace stripe_segment

#endif
