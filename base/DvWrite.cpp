/*
 * Loops over write until nothing is left; an interrupted call is repeated unchanged, and a zero
 * result fails instead of looping forever.
 */
#include "DvWrite.h"

#include <unistd.h>

#include <cerrno>

bool DvWriteAll(int fd, const void* data, size_t n)
{
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t done = ::write(fd, p, n);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        p += done;
        n -= static_cast<size_t>(done);
    }
    return true;
}
