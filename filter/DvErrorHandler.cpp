/*
 * Passes printer messages to a dialog service on the loopback network over TCP and keeps the
 * user's answer in process-wide atomics. A show call copies the current code and count under the
 * mutex, clears the previous answer, then runs the request on the caller's thread or a detached
 * one. The request connects, publishes its socket as the newest message connection, sends one text
 * line and waits for a reply, a job cancel or the time-out. A cancel reply becomes 256 in
 * nErrDlgRetVal, which IsDialogBoxCanceled reads; a service that cannot be reached sends the
 * message to the CUPS log instead.
 */
#include "DvErrorHandler.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "DvEnv.h"
#include "DvPrintJob.h"
#include "DvPrinterCondition.h"
#include "DvUtil.h"

// Set these two before a show call: the dialog methods ignore their own int argument and send
// these values.
int g_ErrorCode = 0;
int g_RibCount = 0;
std::atomic<int> nErrDlgRetVal(0);
// Socket of the newest message, or -1 when there is none. Request threads compare their own socket
// with it to see whether a later message has replaced theirs.
std::atomic<int> ErrSockFd(-1);
pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;

namespace {

const int kRequestSize = 256;
const int kReplySize = 256;
const int kCloseSize = 16;
const int kNoticeSeconds = 10;
// Waits for an answer wake up this often to look at the job's cancel flag.
const int kPollSliceMs = 100;

// Milliseconds that one "second" of DvSleepSeconds lasts. At 1000 it is real time; at 10, the
// 10-second notice is over after 100 ms.
std::atomic<int> g_sleepUnitMs(1000);
// Both flags are cleared by each show call and stay false while a reply is pending. A cancel reply
// or a cancelled job sets neither.
std::atomic<bool> g_absent(false);
std::atomic<bool> g_answered(false);

// Filled from the defaults and the environment at first use. Every access holds the lock, as
// request threads read the settings too.
struct ServiceSettings {
    std::mutex lock;
    bool loaded = false;
    std::string host;
    int port = 0;
    double replyTimeout = 0;
} g_service;

bool IsLoopbackText(const std::string& host)
{
    struct in_addr a;
    if (inet_pton(AF_INET, host.c_str(), &a) != 1)
        return false;
    return (ntohl(a.s_addr) >> 24) == 127;
}

// Under g_service.lock.
void LoadSettings()
{
    if (g_service.loaded)
        return;
    g_service.loaded = true;
    g_service.host = DvErrorDialogService::kDefaultHost;
    g_service.port = DvErrorDialogService::kDefaultPort;
    g_service.replyTimeout = DvErrorDialogService::kDefaultReplyTimeout;
    const char* host = getenv("DV_ERRDLG_HOST");
    if (host && IsLoopbackText(host))
        g_service.host = host;
    const char* port = getenv("DV_ERRDLG_PORT");
    if (port) {
        char* end = nullptr;
        long p = strtol(port, &end, 10);
        // An empty value leaves end at the start and "80x" leaves it on the x, so both keep the
        // default port. A number too large for long is clamped by strtol and then fails the range
        // test.
        if (end != port && *end == '\0' && p > 0 && p < 65536)
            g_service.port = static_cast<int>(p);
    }
    const char* timeout = getenv("DV_ERRDLG_REPLY_TIMEOUT");
    if (timeout) {
        char* end = nullptr;
        double t = strtod(timeout, &end);
        // NaN and infinity parse as numbers but fail these comparisons, so the later conversion to
        // milliseconds stays in range.
        if (end != timeout && *end == '\0' && t > 0 && t <= 86400)
            g_service.replyTimeout = t;
    }
}

std::string QueueName()
{
    const char* printer = getenv("PRINTER");
    return printer ? printer : "";
}

// A message nobody can show goes to the scheduler's log. The job's message
// keeps the printer's words (the condition's lines) and the reason a card
// was not printed (the one "ERROR:" line); the code alone says nothing there.
void ReportToCups(int code, int count, bool notice)
{
    char text[64];
    if (notice)
        snprintf(text, sizeof text, "Printer message %d (count %d)", code, count);
    else
        snprintf(text, sizeof text, "Printer message %d", code);
    DvPrinterCondition::LogOnly(text);
}

// Connects sock within the connect time-out.
bool ConnectWithin(int sock, const struct sockaddr_in& addr)
{
    int flags = fcntl(sock, F_GETFL);
    if (flags < 0 || fcntl(sock, F_SETFL, flags | O_NONBLOCK) < 0)
        return connect(sock, reinterpret_cast<const struct sockaddr*>(&addr), sizeof addr) == 0;
    // On a non-blocking socket connect returns at once with EINPROGRESS, which lets poll bound the
    // wait.
    int rc = connect(sock, reinterpret_cast<const struct sockaddr*>(&addr), sizeof addr);
    if (rc != 0 && errno == EINPROGRESS) {
        struct pollfd p = {sock, POLLOUT, 0};
        int ready = poll(&p, 1, static_cast<int>(DvErrorDialogService::kConnectTimeout * 1000));
        if (ready == 1) {
            int err = 0;
            socklen_t len = sizeof err;
            // The socket also becomes writable when the connect has failed; SO_ERROR tells the two
            // apart.
            if (getsockopt(sock, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0)
                rc = 0;
            else
                errno = err ? err : ECONNREFUSED;
        } else {
            errno = ready == 0 ? ETIMEDOUT : errno;
        }
    }
    // The flags go back so that later sends block as usual, and errno is kept across fcntl because
    // the caller logs it.
    int saved = errno;
    fcntl(sock, F_SETFL, flags);
    errno = saved;
    return rc == 0;
}

// CreateErrorSocketPort that also tells whether the connect worked.
int OpenMessageConnection(bool* connected)
{
    *connected = false;
    int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0) {
        hDebugPrint("CreateErrorSocketPort::Error opening socket :: %s\n", strerror(errno));
        return -1;
    }
    struct sockaddr_in addr;
    memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(DvErrorDialogService::Port()));
    if (inet_pton(AF_INET, DvErrorDialogService::Host().c_str(), &addr.sin_addr) != 1) {
        hDebugPrint("CreateErrorSocketPort::ERROR, no such host\n");
        // The open socket is returned even without a connection, so the caller must look at
        // connected and still close it.
        return sock;
    }
    if (ConnectWithin(sock, addr))
        *connected = true;
    else
        hDebugPrint("CreateErrorSocketPort::Error connecting socket :: %s\n", strerror(errno));
    hDebugPrint("return from CreateErrorSocketPort\n");
    return sock;
}

// Queue "card1", job 42, code 7 and count 0 give "SHOWERROR|card1|42|7|0". Longer text is cut to
// 255 characters, so the buffer stays terminated.
void FormatRequest(char (&text)[kRequestSize], int code, int count)
{
    memset(text, 0, sizeof text);
    snprintf(text, sizeof text, "%s|%s|%d|%d|%d", "SHOWERROR", QueueName().c_str(), DvUtil::GetJobId(), code,
        count);
}

int SendClose(int sock)
{
    char text[kCloseSize];
    memset(text, 0, sizeof text);
    snprintf(text, sizeof text, "%s", "KILLERROR");
    // MSG_NOSIGNAL turns a connection closed by the service into a -1 result; otherwise SIGPIPE
    // could end the process.
    return static_cast<int>(send(sock, text, strlen(text), MSG_NOSIGNAL));
}

// Opens a message connection and sends the show request on it. A connection
// that could not be made is closed at once and never becomes the last
// message connection (its number may soon belong to another descriptor);
// the service then counts as absent and the message goes to CUPS. Returns
// the connected socket, else -1.
int SendShowRequest(int code, int count, bool timed)
{
    hDebugPrint("Inside Mac ShowErrorDialog :: Error Code is %d \n", code);
    bool connected = false;
    int sock = OpenMessageConnection(&connected);
    if (sock < 0)
        return -1;
    if (!connected) {
        close(sock);
        ErrSockFd = -1;
        g_absent = true;
        ReportToCups(code, count, timed);
        return -1;
    }
    // Published before the request is sent, so CloseErrorDialog can already reach this message.
    ErrSockFd = sock;
    char text[kRequestSize];
    FormatRequest(text, code, count);
    SendToErrorDialogSocket(sock, text);
    return sock;
}

// A show request; runs on the caller's thread or as a request thread. A
// reply that is not a cancel ends the message as "no cancel"; a closed
// connection, a failed read or no reply in time means the service is gone.
void RunShowRequest(int code, int count)
{
    if (code == 0)
        return;
    int sock = SendShowRequest(code, count, false);
    if (sock >= 0) {
        char reply[kReplySize];
        int n = RecvFromErrorDialogSocket(sock, reply, kReplySize);
        // The length alone carries the answer: exactly one byte means cancel, whatever its value.
        if (n == 1) {
            hDebugPrint("ShowErrorDialog::Needs to cancel the job and return from the function;\n");
            nErrDlgRetVal = 256;
        } else {
            // RecvFromErrorDialogSocket reports a cancelled job as EINTR. That says nothing about
            // the service, so it must not count as absent.
            const bool cancelled = n < 0 && errno == EINTR && Canceled;
            // Only the newest message decides whether the service is there.
            if (ErrSockFd == sock && !cancelled) {
                if (n > 1) {
                    g_answered = true;
                } else {
                    g_absent = true;
                    ReportToCups(code, count, false);
                }
            }
            hDebugPrint("ShowErrorDialog::Data received is %s \n", reply);
        }
    } else {
        hDebugPrint("ShowErrorDialog::Error opening socket :: %s\n", strerror(errno));
    }
    hDebugPrint("return from ShowErrorDialog\n");
}

// A timed notice: shown, then closed on its own connection. A notice that
// never connected has nothing to close.
void RunTimedNotice(int code, int count)
{
    nErrDlgRetVal = 0;
    int sock = SendShowRequest(code, count, true);
    if (sock >= 0) {
        DvSleepSeconds(kNoticeSeconds);
        int sent = SendClose(sock);
        hDebugPrint("Send KILL CloseErrorDialog Data %d\n", sent);
        hDebugPrint("ShowErrorDialog::Data received is %s \n", "");
    } else {
        hDebugPrint("ShowErrorDialog::Error opening socket :: %s\n", strerror(errno));
    }
    hDebugPrint("return from ShowErrorDialog\n");
}

// Starts body(code, count) in a detached thread.
void StartThread(void (*body)(int, int), int code, int count)
{
    // Without this catch, a failure to create the thread would leave the show call as an exception
    // with the mutex still locked.
    try {
        std::thread(body, code, count).detach();
    } catch (const std::system_error& e) {
        hDebugPrint("ShowErrorDialog::Error starting thread :: %s\n", e.what());
    }
}

} // namespace

namespace DvErrorDialogService {

std::string Host()
{
    // std::mutex is not recursive, so LoadSettings relies on its caller's lock. The host is
    // returned as a copy, usable after the lock is released.
    std::lock_guard<std::mutex> hold(g_service.lock);
    LoadSettings();
    return g_service.host;
}

int Port()
{
    std::lock_guard<std::mutex> hold(g_service.lock);
    LoadSettings();
    return g_service.port;
}

double ReplyTimeout()
{
    std::lock_guard<std::mutex> hold(g_service.lock);
    LoadSettings();
    return g_service.replyTimeout;
}

void SetAddress(const std::string& host, int port)
{
    std::lock_guard<std::mutex> hold(g_service.lock);
    // Loading first matters: a later first load would overwrite the values set here. Host and port
    // are checked separately, so a bad one leaves only its own setting unchanged.
    LoadSettings();
    if (!host.empty() && IsLoopbackText(host))
        g_service.host = host;
    if (port > 0 && port < 65536)
        g_service.port = port;
}

void SetReplyTimeout(double seconds)
{
    std::lock_guard<std::mutex> hold(g_service.lock);
    LoadSettings();
    if (seconds > 0)
        g_service.replyTimeout = seconds;
}

// Drops values set by SetAddress and SetReplyTimeout and reads the environment again.
void Reset()
{
    std::lock_guard<std::mutex> hold(g_service.lock);
    g_service.loaded = false;
    LoadSettings();
}

bool IsAbsent()
{
    return g_absent;
}

bool IsAnswered()
{
    return g_answered;
}

} // namespace DvErrorDialogService

void DvSetSleepUnit(int milliseconds)
{
    g_sleepUnitMs = milliseconds > 0 ? milliseconds : 1000;
}

int DvSleepUnit()
{
    return g_sleepUnitMs;
}

void DvSetSleepUnitFromEnvironment()
{
    DvSetSleepUnit(static_cast<int>(DvEnvWhole("DV_SLEEP_UNIT_MS", 1, 1000, 1000)));
}

// Works towards a fixed deadline on the monotonic clock, so neither the short pieces nor a change
// of the system time alters the total. With a null stop the full time is slept.
void DvSleepSeconds(int seconds, const volatile sig_atomic_t* stop)
{
    if (seconds <= 0)
        return;
    struct timespec end;
    clock_gettime(CLOCK_MONOTONIC, &end);
    // Widened before multiplying: 3 seconds at unit 1000 are already 3,000,000,000 ns, too much
    // for a 32-bit int.
    long long ns = static_cast<long long>(seconds) * g_sleepUnitMs * 1000000LL;
    end.tv_sec += static_cast<time_t>(ns / 1000000000LL);
    end.tv_nsec += static_cast<long>(ns % 1000000000LL);
    // Carries into the seconds: 900,000,000 plus 250,000,000 ns becomes one second and 150,000,000
    // ns.
    if (end.tv_nsec >= 1000000000L) {
        end.tv_sec += 1;
        end.tv_nsec -= 1000000000L;
    }
    // Short pieces, so a cancel flag set on another thread is seen quickly.
    for (;;) {
        if (stop && *stop)
            return;
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        long long left = (static_cast<long long>(end.tv_sec) - now.tv_sec) * 1000000000LL + (end.tv_nsec - now.tv_nsec);
        if (left <= 0)
            return;
        long long piece = left < 50000000LL ? left : 50000000LL;
        struct timespec req = {static_cast<time_t>(piece / 1000000000LL), static_cast<long>(piece % 1000000000LL)};
        // A signal may end this early; the loop then recomputes what is left.
        nanosleep(&req, nullptr);
    }
}

int DvErrorHandler::ShowErrorDialog(int, bool async)
{
    LockMutex(&mutex);
    nErrDlgRetVal = 0;
    g_absent = false;
    g_answered = false;
    const int code = g_ErrorCode;
    const int count = g_RibCount;
    if (async) {
        if (code != 0)
            StartThread(RunShowRequest, code, count);
    } else {
        // The mutex stays held until the reply, a cancel or the time-out, so another show call
        // waits that long.
        RunShowRequest(code, count);
    }
    UnLockMutex(&mutex);
    // After an asynchronous start this is normally still 0; the answer arrives later and is read
    // through IsDialogBoxCanceled.
    return nErrDlgRetVal;
}

int DvErrorHandler::ShowLowRibbonDialog(int)
{
    LockMutex(&mutex);
    nErrDlgRetVal = 0;
    g_absent = false;
    g_answered = false;
    // The notice runs on its own thread, so the caller does not wait while it is displayed.
    StartThread(RunTimedNotice, g_ErrorCode, g_RibCount);
    UnLockMutex(&mutex);
    return nErrDlgRetVal;
}

void DvErrorHandler::CloseErrorDialog()
{
    hDebugPrint("Inside CloseErrorDialog\n");
    int sock = ErrSockFd;
    // After a failed connect the value is -1 and nothing is sent.
    if (sock > 0) {
        int sent = SendClose(sock);
        hDebugPrint("Send KILL CloseErrorDialog Data %d\n", sent);
    }
}

bool DvErrorHandler::IsDialogBoxCanceled()
{
    int value = nErrDlgRetVal;
    hDebugPrint("IsDialogBoxCanceled is %d\n", value);
    return value == 256 || value == 512 || value == 1024;
}

// Returns -1 only when no socket could be created; any other result may still be unconnected.
int CreateErrorSocketPort()
{
    bool connected = false;
    return OpenMessageConnection(&connected);
}

int SendToErrorDialogSocket(int sock, char* text)
{
    if (!text)
        return -1;
    hDebugPrint("SendToErrorDialogSocket::Error message to server is %s\n", text);
    int sent = static_cast<int>(send(sock, text, strlen(text), MSG_NOSIGNAL));
    hDebugPrint("SendToErrorDialogSocket::Bytes Sent is %d\n", sent);
    return sent;
}

// Returns the number of bytes read, 0 when the service closed the connection, or -1 with errno
// set: EINTR for a cancelled job, ETIMEDOUT when the reply time ran out.
int RecvFromErrorDialogSocket(int sock, char* buf, int len)
{
    if (!buf || len <= 0)
        return -1;
    memset(buf, 0, static_cast<size_t>(len));
    hDebugPrint("RecvFromErrorDialogSocket.......Waiting...\n");
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    const long long limitMs = static_cast<long long>(DvErrorDialogService::ReplyTimeout() * 1000);
    int n = -1;
    for (;;) {
        if (Canceled) {
            errno = EINTR;
            break;
        }
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        long long spent = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (spent >= limitMs) {
            errno = ETIMEDOUT;
            break;
        }
        long long left = limitMs - spent;
        struct pollfd p = {sock, POLLIN, 0};
        // With 250 ms allowed the waits are about 100, 100 and 50 ms, so a cancel is noticed
        // within a slice and the limit is not overrun by a whole one.
        int ready = poll(&p, 1, static_cast<int>(left < kPollSliceMs ? left : kPollSliceMs));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0) {
            // Leave room for the terminator: the reply is logged as text.
            n = static_cast<int>(recv(sock, buf, static_cast<size_t>(len - 1), 0));
            break;
        }
    }
    if (n < 0) {
        // Logging may change errno, and RunShowRequest still needs it to recognise a cancel.
        int saved = errno;
        hDebugPrint("ShowErrorDialog::Error reading socket :: %s\n", strerror(saved));
        errno = saved;
    }
    int saved = errno;
    hDebugPrint("RecvFromErrorDialogSocket::Bytes Received is %d :: Byte is %s\n", n, buf);
    errno = saved;
    return n;
}
