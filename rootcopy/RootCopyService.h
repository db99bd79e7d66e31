// The root copy service: one connection at a time on a loopback socket. The
// asker is looked up and judged before anything is read; an allowed asker's
// request is "<source>|<destination>" with no terminator, ended by 255 bytes,
// a short quiet gap or the end of its side; the reply, one line after the
// work, is "OK" or "ERROR <reason>", then the connection is closed.
#ifndef ROOTCOPYSERVICE_H
#define ROOTCOPYSERVICE_H

#include <poll.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <string>
#include <vector>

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

    // One deadline for a whole request, from its acceptance: every stage
    // waits at most its own bound and never past it. The defaults give
    // 5 + 3 + 20 = 28 s, inside the settings program's 30 s.
    double WholeSeconds() const { return requestSeconds + sourceSeconds + schedulerSeconds; }
    // The three stage bounds in units of `unit` seconds; the quiet gap is how
    // clients write, not a bound, and stays.
    void ScaleStages(double unit)
    {
        requestSeconds *= unit;
        sourceSeconds *= unit;
        schedulerSeconds *= unit;
    }
};

// Seconds one second of the stage bounds lasts: DV_ROOTCOPY_UNIT_MS (1 to
// 1000 milliseconds) / 1000, else 1. Tests shorten the bounds together with
// it and keep their proportions.
double DvRootCopyTimeUnit();

// The quiet gap that ends a request: DV_ROOTCOPY_QUIET_MS (1 to 1000
// milliseconds), else 0.2 s. Tests whose clients write at once shorten it.
double DvRootCopyQuietSeconds();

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

// The reply to one allowed asker's request: "OK" or "ERROR <reason>", with
// every wait ending by the deadline.
std::string DvAnswerRequest(const DvAsker& asker, const std::string& request, const DvRootCopySettings& settings,
                            std::chrono::steady_clock::time_point deadline);

// Answered connections on their way out. Closing a socket with unread bytes
// resets it and can destroy the reply before the client reads it, so each
// is drained for a moment (at most `seconds`, and only while the service
// waits for the next connection) until the client closes; the oldest goes
// at once when `most` are held. Each is read at most its byte budget in
// all and a few milliseconds a pass: one that sends more is reset. A pass
// costs time in proportion to the connections held.
class DvClosingConnections {
public:
    explicit DvClosingConnections(double seconds, size_t most = 256);
    ~DvClosingConnections();
    DvClosingConnections(const DvClosingConnections&) = delete;
    DvClosingConnections& operator=(const DvClosingConnections&) = delete;

    // budget: bytes it may still send before it is reset.
    void Add(int connection, size_t budget);
    // Appends a readiness entry per held connection, in the order they are
    // held, and returns the index of the first.
    size_t PollSet(std::vector<pollfd>* set) const;
    // Milliseconds until the next one is due, at most `most`.
    int NextMs(int most) const;
    // Reads what the poll found ready (the entries PollSet appended, from
    // `first` on, nothing added or closed since); closes those ended or due.
    void Drain(const std::vector<pollfd>& polled, size_t first);

private:
    struct Entry {
        int fd;
        std::chrono::steady_clock::time_point until;
        size_t budget;
    };
    double m_seconds;
    size_t m_most;
    std::vector<Entry> m_entries; // oldest first, so also soonest due first
};

// Refusals on standard error, summed: the first of an asker and reason is
// written at once, the ones after it within `seconds` are counted and
// written as one line with their number when that time has passed. Askers
// past the first `most` are summed together as "other askers".
class DvRefusalLog {
public:
    explicit DvRefusalLog(double seconds = 5, size_t most = 64);
    ~DvRefusalLog(); // writes what is still counted
    DvRefusalLog(const DvRefusalLog&) = delete;
    DvRefusalLog& operator=(const DvRefusalLog&) = delete;

    // who: "uid N" or "unknown asker"; reply: the reply it was sent.
    void Note(const std::string& who, const std::string& reply);
    // Writes the counts whose time has passed (all of them when `all`).
    void Flush(bool all = false);

private:
    struct Sum {
        std::string who;
        std::string reply;
        std::chrono::steady_clock::time_point until; // end of the counting
        unsigned long count;                         // refused since the last line
    };
    double m_seconds;
    size_t m_most;
    std::vector<Sum> m_sums;
};

// Uids refused a moment ago: one user's flood of connections costs its user
// and group look-ups once per period, not once per connection. Only
// refusals are kept, so a user taken out of the admin group is refused at
// once; one put into it is let in within the period.
class DvRefusedAskers {
public:
    explicit DvRefusedAskers(double seconds = 1, size_t most = 64);
    bool Refused(uid_t uid);
    void Add(uid_t uid);

private:
    struct Kept {
        uid_t uid;
        std::chrono::steady_clock::time_point until;
    };
    double m_seconds;
    size_t m_most;
    std::vector<Kept> m_kept;
};

// Serves one accepted connection: a stranger is answered at once, an allowed
// asker after the work; the connection then goes to `closing` (closed at
// once when null). Refusals go to `refusals` (each on a line of its own when
// null); every request read is logged on a line of its own. `refused`, when
// not null, spares the look-ups of a uid refused a moment ago.
void DvServeConnection(int connection, const DvRootCopySettings& settings, DvClosingConnections* closing,
                       DvRefusalLog* refusals, DvRefusedAskers* refused = nullptr);

// The listening socket systemd handed over (LISTEN_FDS), or -1.
int DvInheritedSocket();

// A new listening socket on 127.0.0.1:port (0: a free one); -1 on failure.
// *bound receives the port.
int DvListenLoopback(int port, int* bound);

// Accepts and serves connections until *stop is set: each wake takes every
// queued connection and serves root and admins among them first.
void DvServe(int listener, const DvRootCopySettings& settings, const volatile std::sig_atomic_t* stop);

#endif
