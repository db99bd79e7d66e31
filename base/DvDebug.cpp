#include "DvDebug.h"

#include <atomic>
#include <cstdio>

namespace {

void StandardError(const char* fmt, va_list args)
{
    std::vfprintf(stderr, fmt, args);
}

// Detached threads log too, so the sink is read and written atomically.
std::atomic<DebugSink> g_sink{ StandardError };

} // namespace

void SetDebugSink(DebugSink sink)
{
    g_sink.store(sink != nullptr ? sink : StandardError);
}

void hDebugPrint(const char* fmt, ...)
{
    if (fmt == nullptr)
        return;
    va_list args;
    va_start(args, fmt);
    g_sink.load()(fmt, args);
    va_end(args);
}
