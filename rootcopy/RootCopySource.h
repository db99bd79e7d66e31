// Reading a source file with the asker's rights, never the service's: a
// child process that runs as the asker opens and reads it, hands the bytes
// back through a pipe and is killed when it takes too long.
#ifndef ROOTCOPYSOURCE_H
#define ROOTCOPYSOURCE_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "DvWrite.h"
#include "RootCopyAsker.h"

enum class DvChildEnd {
    Done,     // exited, status holds its exit code
    Killed,   // ended by a signal
    TimedOut, // still running at the time limit: killed
    TooMuch,  // wrote more than allowed: killed
    NoChild,  // could not be started
};

struct DvChildResult {
    DvChildEnd end = DvChildEnd::NoChild;
    int status = -1;
    std::vector<unsigned char> output;
};

// Runs work(writeFd) in a forked child and collects what it writes, at most
// maxOutput bytes, within seconds. The child ends with work's result as its
// exit code; it is killed and reaped on every other way out.
DvChildResult DvRunChild(const std::function<int(int)>& work, size_t maxOutput, double seconds);

struct DvSourceFile {
    bool ok = false;
    std::string error; // why not, for the reply
    std::vector<unsigned char> bytes;
    dev_t device = 0;
    ino_t inode = 0;
};

// The regular file at path (a final link is not followed), at most maxBytes,
// read as the asker within seconds.
DvSourceFile DvReadSourceAs(const DvAsker& asker, const std::string& path, size_t maxBytes, double seconds);

#endif
