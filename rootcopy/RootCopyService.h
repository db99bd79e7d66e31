// The root copy service: one connection at a time on a loopback socket. The
// asker is looked up and judged before anything is read; an allowed asker's
// request is "<source>|<destination>" with no terminator, ended by 255 bytes,
// a short quiet gap or the end of its side; the reply, one line after the
// work, is "OK" or "ERROR <reason>", then the connection is closed.
#ifndef ROOTCOPYSERVICE_H
#define ROOTCOPYSERVICE_H

#include <csignal>
#include <cstddef>
#include <string>

#include "RootCopyAsker.h"
#include "RootCopyJobs.h"

struct DvRootCopySettings {
    std::string adminGroup = "lpadmin";
    size_t maxBytes = 32u * 1024u * 1024u; // largest source
    std::string privateDir = "/run/dvrootcopyd";
    double requestSeconds = 5;   // whole request
    double quietSeconds = 0.2;   // gap that ends a request
    double sourceSeconds = 3;    // reading the source
    double schedulerSeconds = 20;
};

// Longest request: the client's 256-byte buffer with its terminator.
const size_t kDvRootCopyMaxRequest = 255;
const size_t kDvRootCopyMaxReply = 255;

// A request judged before anything is read for it: the source path and where
// it goes, or why it is refused.
struct DvRequest {
    std::string refusal; // empty when the request may go on
    std::string source;
    DvDestination destination;
    DvRequest& Refuse(const char* why)
    {
        refusal = why;
        return *this;
    }
};

// Form, source path and destination of a request; the asker's rights and the
// source itself are not looked at.
DvRequest DvJudgeRequest(const std::string& request);

// The reply to one allowed asker's request: "OK" or "ERROR <reason>".
std::string DvAnswerRequest(const DvAsker& asker, const std::string& request, const DvRootCopySettings& settings);

// Serves one accepted connection to its end and closes it.
void DvServeConnection(int connection, const DvRootCopySettings& settings);

// The listening socket systemd handed over (LISTEN_FDS), or -1.
int DvInheritedSocket();

// A new listening socket on 127.0.0.1:port (0: a free one); -1 on failure.
// *bound receives the port.
int DvListenLoopback(int port, int* bound);

// Accepts and serves connections one after another until *stop is set.
void DvServe(int listener, const DvRootCopySettings& settings, const volatile std::sig_atomic_t* stop);

#endif
