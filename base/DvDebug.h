#ifndef DVDEBUG_H
#define DVDEBUG_H

#include <cstdarg>

// The debug log every library writes through. A program installs its sink
// once at start (the filter its "DvFilter.log"); until then, or after
// SetDebugSink(nullptr), messages go to standard error. No line ending is
// added: each caller ends its own format with "\n" where it wants one.
typedef void (*DebugSink)(const char* fmt, va_list args);

void SetDebugSink(DebugSink sink);

void hDebugPrint(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

#endif
