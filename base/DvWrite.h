#ifndef DVWRITE_H
#define DVWRITE_H

#include <cstddef>

// Writes all n bytes to the descriptor, going on after short writes and
// interruptions; false when the descriptor refuses the rest.
bool DvWriteAll(int fd, const void* data, size_t n);

#endif
