#ifndef DVLINKLOG_H
#define DVLINKLOG_H

// Debug lines of the printer link. They go to standard error unless a program
// routes them elsewhere (the settings program to its own debug output).
typedef void (*LinkDebugSink)(const char* line);

void SetLinkDebugSink(LinkDebugSink sink);
void LinkDebug(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

#endif
