#include "RootCopyService.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <deque>

#include "DvEnv.h"
#include "RootCopyJobs.h"
#include "RootCopySource.h"

namespace {

using Clock = std::chrono::steady_clock;

Clock::duration Seconds(double seconds)
{
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

Clock::time_point After(double seconds) { return Clock::now() + Seconds(seconds); }

// Outside text in the log: printable ASCII as it is, the rest as \xNN.
std::string Printable(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
            out += static_cast<char>(c);
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            out += esc;
        }
    }
    return out;
}

void Log(const char* who, const std::string& source, const std::string& destination, const std::string& verdict)
{
    std::fprintf(stderr, "dvrootcopyd: %s \"%s\" -> \"%s\": %s\n", who, Printable(source).c_str(),
                 Printable(destination).c_str(), Printable(verdict).c_str());
    std::fflush(stderr);
}

// A refusal, with the number of the same refusals since its last line.
void LogRefusal(const std::string& who, const std::string& reply, unsigned long more)
{
    char count[64] = "";
    if (more > 0)
        std::snprintf(count, sizeof count, ", %lu more since the last line", more);
    std::fprintf(stderr, "dvrootcopyd: %s: %s%s\n", Printable(who).c_str(), Printable(reply).c_str(), count);
    std::fflush(stderr);
}

std::string Error(const std::string& reason) { return "ERROR " + reason; }

// Up to 256 bytes (one more than a request may hold), ended by a quiet gap
// after the first byte, the end of the client's side or the bound.
std::string ReadRequest(int connection, const DvRootCopySettings& settings, Clock::time_point whole)
{
    const auto deadline = std::min(After(settings.requestSeconds), whole);
    std::string request;
    char buffer[kDvRootCopyMaxRequest + 1];
    while (request.size() <= kDvRootCopyMaxRequest) {
        auto wait = deadline - Clock::now();
        if (wait <= Clock::duration::zero())
            break;
        if (!request.empty()) {
            const auto quiet = Seconds(settings.quietSeconds);
            if (quiet < wait)
                wait = quiet;
        }
        pollfd p = {connection, POLLIN, 0};
        const int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(wait).count()) + 1;
        const int ready = poll(&p, 1, ms);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            break;
        if (ready == 0) {
            if (!request.empty())
                break;
            continue;
        }
        const ssize_t n = recv(connection, buffer, sizeof buffer - request.size(), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        request.append(buffer, static_cast<size_t>(n));
    }
    return request;
}

// What a refused or answered connection is still read, in all and per
// pass: a client that sends more, or for longer, is closed instead, so one
// that never stops cannot keep the single-threaded service reading it.
const size_t kDrainBytes = 64 * 1024;
const double kDrainPassSeconds = 0.05;

// Whatever the client has already sent, taken without waiting, out of
// *budget bytes and for at most one pass's time: Drained when its side is
// empty for now, Ended when it closed it (or the socket failed), Excess
// when it sent past the budget or was still sending when the time ran out.
enum class DrainOutcome { Drained, Ended, Excess };

DrainOutcome DrainWaiting(int connection, size_t* budget)
{
    const auto until = After(kDrainPassSeconds);
    char sink[16384];
    for (;;) {
        if (*budget == 0 || Clock::now() >= until)
            return DrainOutcome::Excess;
        const ssize_t n = recv(connection, sink, std::min(sizeof sink, *budget), MSG_DONTWAIT);
        if (n > 0) {
            *budget -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return DrainOutcome::Drained;
        return DrainOutcome::Ended;
    }
}

// Closes a connection that sent past its bound with a reset, whatever is
// still queued: nothing of it is kept or read any more.
void Abort(int connection)
{
    const linger now = {1, 0};
    setsockopt(connection, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    close(connection);
}

void CloseAfter(int connection, DrainOutcome outcome)
{
    if (outcome == DrainOutcome::Excess)
        Abort(connection);
    else
        close(connection);
}

// One send of the whole line; the connection then goes to the closing set,
// never waited on here. One that keeps sending is reset at once, which may
// cost it the reply: only a client that never stops sending loses it.
void Reply(int connection, const std::string& line, DvClosingConnections* closing)
{
    const std::string text = line.size() > kDvRootCopyMaxReply ? line.substr(0, kDvRootCopyMaxReply) : line;
    size_t budget = kDrainBytes;
    if (DrainWaiting(connection, &budget) == DrainOutcome::Excess) {
        Abort(connection);
        return;
    }
    (void)send(connection, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    shutdown(connection, SHUT_WR);
    if (closing != nullptr) {
        closing->Add(connection, budget);
        return;
    }
    CloseAfter(connection, DrainWaiting(connection, &budget));
}

Clock::duration Left(Clock::time_point deadline)
{
    const auto left = deadline - Clock::now();
    return left > Clock::duration::zero() ? left : Clock::duration::zero();
}

double SecondsLeft(Clock::time_point deadline, double most)
{
    const double left = std::chrono::duration<double>(Left(deadline)).count();
    return left < most ? left : most;
}

bool SameFile(const DvSourceFile& source, const std::string& destination)
{
    struct stat st;
    return lstat(destination.c_str(), &st) == 0 && st.st_dev == source.device && st.st_ino == source.inode;
}

} // namespace

double DvRootCopyTimeUnit() { return DvEnvWhole("DV_ROOTCOPY_UNIT_MS", 1, 1000, 1000) / 1000.0; }

double DvRootCopyQuietSeconds()
{
    const long ms = DvEnvWhole("DV_ROOTCOPY_QUIET_MS", 1, 1000, 0);
    return ms > 0 ? ms / 1000.0 : DvRootCopySettings().quietSeconds;
}

DvRequest DvJudgeRequest(const std::string& request)
{
    DvRequest judged;
    if (request.empty())
        return judged.Refuse("no request");
    if (request.size() > kDvRootCopyMaxRequest)
        return judged.Refuse("request longer than 255 bytes");
    if (request.find('\0') != std::string::npos)
        return judged.Refuse("request holds a NUL byte");
    const size_t bar = request.find('|');
    if (bar == std::string::npos || request.find('|', bar + 1) != std::string::npos)
        return judged.Refuse("request must be one source, '|' and one destination");
    judged.source = request.substr(0, bar);
    if (judged.source.empty() || judged.source[0] != '/')
        return judged.Refuse("source must be an absolute path");
    judged.destination = DvClassifyDestination(request.substr(bar + 1));
    if (judged.destination.kind == DvDestinationKind::None)
        return judged.Refuse("destination not allowed");
    return judged;
}

std::string DvAnswerRequest(const DvAsker& asker, const std::string& request, const DvRootCopySettings& settings,
                            std::chrono::steady_clock::time_point deadline)
{
    const DvRequest judged = DvJudgeRequest(request);
    if (!judged.refusal.empty())
        return Error(judged.refusal);
    const std::string& source = judged.source;
    const DvDestination& destination = judged.destination;

    const DvSourceFile file = DvReadSourceAs(asker, source, settings.maxBytes, SecondsLeft(deadline, settings.sourceSeconds));
    if (!file.ok)
        return Error(file.error);
    // Nothing to copy.
    if (SameFile(file, destination.path))
        return "OK";

    std::string why;
    if (destination.kind == DvDestinationKind::PanelBitmap) {
        why = DvCheckPanelBitmap(file.bytes);
        if (why.empty())
            why = DvInstallPanelBitmap(destination, file.bytes);
    } else {
        DvSchedulerLimits limits;
        limits.privateDir = settings.privateDir;
        limits.seconds = SecondsLeft(deadline, settings.schedulerSeconds);
        why = DvInstallQueuePPD(destination, file.bytes, limits);
    }
    return why.empty() ? std::string("OK") : Error(why);
}

DvRefusedAskers::DvRefusedAskers(double seconds, size_t most) : m_seconds(seconds), m_most(most) {}

bool DvRefusedAskers::Refused(uid_t uid)
{
    const auto now = Clock::now();
    m_kept.erase(std::remove_if(m_kept.begin(), m_kept.end(), [&](const Kept& k) { return now >= k.until; }),
                 m_kept.end());
    return std::any_of(m_kept.begin(), m_kept.end(), [&](const Kept& k) { return k.uid == uid; });
}

void DvRefusedAskers::Add(uid_t uid)
{
    if (m_kept.size() >= m_most)
        m_kept.erase(m_kept.begin());
    m_kept.push_back({uid, After(m_seconds)});
}

namespace {

// An accepted connection, looked up: who asks and whether it may.
struct Asking {
    int connection = -1;
    bool found = false; // its uid
    uid_t uid = 0;
    bool allowed = false;
    DvAsker asker;
};

Asking LookUp(int connection, const DvRootCopySettings& settings, DvRefusedAskers* refused)
{
    Asking asking;
    asking.connection = connection;
    asking.found = DvLookUpPeerUid(connection, &asking.uid);
    if (!asking.found || (refused != nullptr && refused->Refused(asking.uid)))
        return asking;
    asking.asker = DvAskerFor(asking.uid);
    asking.allowed = DvAskerAllowed(asking.asker, settings.adminGroup);
    if (!asking.allowed && refused != nullptr)
        refused->Add(asking.uid);
    return asking;
}

void Serve(const Asking& asking, const DvRootCopySettings& settings, DvClosingConnections* closing,
           DvRefusalLog* refusals)
{
    const int connection = asking.connection;
    const auto refuse = [&](const std::string& who, const std::string& reply) {
        if (refusals != nullptr)
            refusals->Note(who, reply);
        else
            LogRefusal(who, reply, 0);
        Reply(connection, reply, closing);
    };
    const auto deadline = After(settings.WholeSeconds());
    if (!asking.found) {
        refuse("unknown asker", Error("asker not found"));
        return;
    }
    char who[48];
    std::snprintf(who, sizeof who, "uid %lu", static_cast<unsigned long>(asking.uid));
    // Judged before a byte is read and answered at once: a stranger, silent
    // or not, costs no more than the look-up.
    if (!asking.allowed) {
        refuse(who, Error("not allowed"));
        return;
    }
    const std::string request = ReadRequest(connection, settings, deadline);
    const std::string answer = DvAnswerRequest(asking.asker, request, settings, deadline);
    const size_t bar = request.find('|');
    Log(who, request.substr(0, bar), bar == std::string::npos ? "" : request.substr(bar + 1), answer);
    Reply(connection, answer, closing);
}

} // namespace

void DvServeConnection(int connection, const DvRootCopySettings& settings, DvClosingConnections* closing,
                       DvRefusalLog* refusals, DvRefusedAskers* refused)
{
    Serve(LookUp(connection, settings, refused), settings, closing, refusals);
}

DvClosingConnections::DvClosingConnections(double seconds, size_t most) : m_seconds(seconds), m_most(most) {}

DvClosingConnections::~DvClosingConnections()
{
    for (const Entry& e : m_entries)
        close(e.fd);
}

void DvClosingConnections::Add(int connection, size_t budget)
{
    if (m_entries.size() >= m_most) {
        Entry& oldest = m_entries.front();
        CloseAfter(oldest.fd, DrainWaiting(oldest.fd, &oldest.budget));
        m_entries.erase(m_entries.begin());
    }
    m_entries.push_back({connection, After(m_seconds), budget});
}

size_t DvClosingConnections::PollSet(std::vector<pollfd>* set) const
{
    const size_t first = set->size();
    for (const Entry& e : m_entries)
        set->push_back({e.fd, POLLIN, 0});
    return first;
}

void DvClosingConnections::Drain(const std::vector<pollfd>& polled, size_t first)
{
    const auto now = Clock::now();
    size_t kept = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        Entry e = m_entries[i];
        // The poll's entry for it sits at the same place.
        const size_t at = first + i;
        const bool ready = at < polled.size() && polled[at].fd == e.fd && polled[at].revents != 0;
        const bool due = now >= e.until;
        const DrainOutcome outcome = !due && ready ? DrainWaiting(e.fd, &e.budget) : DrainOutcome::Drained;
        if (!due && outcome == DrainOutcome::Drained)
            m_entries[kept++] = e;
        else
            CloseAfter(e.fd, outcome);
    }
    m_entries.resize(kept);
}

int DvClosingConnections::NextMs(int most) const
{
    if (m_entries.empty())
        return most;
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(Left(m_entries.front().until)).count() + 1;
    return ms < most ? static_cast<int>(ms) : most;
}

DvRefusalLog::DvRefusalLog(double seconds, size_t most) : m_seconds(seconds), m_most(most) {}

DvRefusalLog::~DvRefusalLog() { Flush(true); }

void DvRefusalLog::Note(const std::string& who, const std::string& reply)
{
    const auto find = [&](const std::string& asker) {
        return std::find_if(m_sums.begin(), m_sums.end(),
                            [&](const Sum& s) { return s.who == asker && s.reply == reply; });
    };
    auto sum = find(who);
    const bool known = sum != m_sums.end() || m_sums.size() < m_most;
    if (!known)
        sum = find("other askers");
    if (sum != m_sums.end()) {
        ++sum->count;
        return;
    }
    m_sums.push_back({known ? who : "other askers", reply, Clock::now() + Seconds(m_seconds), 0});
    LogRefusal(m_sums.back().who, reply, 0);
}

void DvRefusalLog::Flush(bool all)
{
    const auto now = Clock::now();
    size_t kept = 0;
    for (size_t i = 0; i < m_sums.size(); ++i) {
        Sum& sum = m_sums[i];
        if (all || now >= sum.until) {
            if (sum.count == 0)
                continue; // quiet for a whole period: its next refusal is written at once
            LogRefusal(sum.who, sum.reply, sum.count);
            sum.count = 0;
            sum.until = now + Seconds(m_seconds);
        }
        m_sums[kept++] = sum;
    }
    m_sums.resize(kept);
}

int DvInheritedSocket()
{
    const char* pid = std::getenv("LISTEN_PID");
    const char* fds = std::getenv("LISTEN_FDS");
    if (pid == nullptr || fds == nullptr || std::strtol(pid, nullptr, 10) != static_cast<long>(getpid())
        || std::strtol(fds, nullptr, 10) != 1)
        return -1;
    const int fd = 3; // SD_LISTEN_FDS_START
    struct stat st;
    int listening = 0;
    socklen_t length = sizeof listening;
    if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)
        || getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) != 0 || !listening)
        return -1;
    return fd;
}

int DvListenLoopback(int port, int* bound)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, SOMAXCONN) != 0
        || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        return -1;
    }
    *bound = ntohs(address.sin_port);
    return fd;
}

namespace {

// Descriptors for connections taken but not yet answered: the soft limit,
// raised to the hard one up to 65536, less the held connections and room
// for a request's own files.
size_t WaitingBudget(size_t held)
{
    const rlim_t most = 65536;
    rlimit files;
    if (getrlimit(RLIMIT_NOFILE, &files) != 0)
        return 64;
    if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < most
        && (files.rlim_max == RLIM_INFINITY || files.rlim_cur < files.rlim_max)) {
        files.rlim_cur = files.rlim_max == RLIM_INFINITY ? most : std::min(files.rlim_max, most);
        setrlimit(RLIMIT_NOFILE, &files);
        getrlimit(RLIMIT_NOFILE, &files);
    }
    const size_t limit = files.rlim_cur == RLIM_INFINITY ? most : static_cast<size_t>(std::min(files.rlim_cur, most));
    const size_t reserve = held + 64;
    return limit > reserve + 64 ? limit - reserve : 64;
}

} // namespace

void DvServe(int listener, const DvRootCopySettings& settings, const volatile std::sig_atomic_t* stop)
{
    // Each wake takes every queued connection and looks its asker up at
    // once: root and admins are served then, strangers wait in a list of
    // the service's own and are answered a batch a wake. Left in the
    // kernel's queue, strangers' connections would fill it, and an admin's
    // connection would be dropped and retried by its kernel seconds later.
    const size_t kHeld = 256;
    const size_t kBatch = 64;
    const size_t kTakeMost = 4096;
    fcntl(listener, F_SETFL, fcntl(listener, F_GETFL) | O_NONBLOCK);
    DvClosingConnections closing(settings.quietSeconds, kHeld);
    DvRefusalLog refusals;
    DvRefusedAskers refused;
    const size_t budget = WaitingBudget(kHeld);
    std::deque<Asking> strangers;
    std::vector<pollfd> set;
    while (!*stop) {
        set.assign(1, pollfd{strangers.size() < budget ? listener : -1, POLLIN, 0});
        const size_t held = closing.PollSet(&set);
        const int ready = poll(set.data(), set.size(), strangers.empty() ? closing.NextMs(500) : 0);
        refusals.Flush();
        if (ready < 0)
            continue;
        closing.Drain(set, held);
        for (size_t taken = 0; (set[0].revents & POLLIN) != 0 && taken < kTakeMost && strangers.size() < budget
                               && !*stop;
             ++taken) {
            const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                break;
            const Asking asking = LookUp(connection, settings, &refused);
            if (asking.allowed)
                Serve(asking, settings, &closing, &refusals);
            else
                strangers.push_back(asking);
        }
        for (size_t n = 0; n < kBatch && !strangers.empty() && !*stop; ++n) {
            Serve(strangers.front(), settings, &closing, &refusals);
            strangers.pop_front();
        }
    }
    for (const Asking& asking : strangers)
        close(asking.connection);
}
