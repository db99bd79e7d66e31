/*
 * Formats each debug line into a fixed buffer, cut at 1,023 characters, and passes it to one
 * process-wide sink, or to standard error.
 */
#include "DvLinkLog.h"

#include <cstdarg>
#include <cstdio>

namespace {
LinkDebugSink g_sink = nullptr;
}

void SetLinkDebugSink(LinkDebugSink sink)
{
    g_sink = sink;
}

void LinkDebug(const char* fmt, ...)
{
    char line[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    if (g_sink)
        g_sink(line);
    else
        fprintf(stderr, "%s\n", line);
}
