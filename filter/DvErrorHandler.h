#ifndef DVERRORHANDLER_H
#define DVERRORHANDLER_H

#include <pthread.h>

#include <atomic>
#include <csignal>
#include <string>

// The filter's side of the error-dialog service: a local program that shows
// the message for a code and answers when the user wants the job cancelled.
// Each message goes on a connection of its own; a close request on the last
// connection takes the current message down.

// Code and count of the next message; set by the job control before each
// request. A request thread takes both when it starts.
extern int g_ErrorCode;
extern int g_RibCount;
// The last answer: 0 none or not cancel, 256 cancel, -1 the last timed
// notice could not open its connection.
extern std::atomic<int> nErrDlgRetVal;
// Socket of the last message connection, -1 before the first.
extern std::atomic<int> ErrSockFd;
// Held while a request is started, and for a whole synchronous request.
extern pthread_mutex_t mutex;

// Where the service listens and how long it may take. Defaults 127.0.0.1,
// port 25354; the environment (DV_ERRDLG_HOST, DV_ERRDLG_PORT,
// DV_ERRDLG_REPLY_TIMEOUT) or the setters may change them. Only loopback
// addresses are taken.
namespace DvErrorDialogService {
const char* const kDefaultHost = "127.0.0.1";
const int kDefaultPort = 25354;
// Seconds an answer may take before the service counts as absent.
const double kDefaultReplyTimeout = 600.0;
const double kConnectTimeout = 2.0;

std::string Host();
int Port();
double ReplyTimeout();
// An empty or non-loopback host keeps the current one; port <= 0 likewise.
void SetAddress(const std::string& host, int port);
void SetReplyTimeout(double seconds);
// Back to the defaults and the environment.
void Reset();

// True when the last request could not reach the service, or the service
// closed it, failed it or left it unanswered past the reply time-out.
// Cleared when a request starts.
bool IsAbsent();
// True when the service answered the last request with something other
// than a cancel. Cleared when a request starts.
bool IsAnswered();
} // namespace DvErrorDialogService

// Every wait of the job control and of the timed notices: whole seconds,
// cut short once *stop is non-zero.
void DvSleepSeconds(int seconds, const volatile sig_atomic_t* stop = nullptr);
// Milliseconds one waited second takes (1000; tests make it shorter).
void DvSetSleepUnit(int milliseconds);
int DvSleepUnit();
// The same from the environment variable DV_SLEEP_UNIT_MS (1 to 1000);
// anything else keeps whole seconds.
void DvSetSleepUnitFromEnvironment();

class DvErrorHandler {
public:
    DvErrorHandler() {}

    // Shows the message for g_ErrorCode with g_RibCount (the code argument
    // is not used); nothing at all when g_ErrorCode is 0. async: in a
    // detached thread, returning at once; otherwise waits for the answer.
    // Returns nErrDlgRetVal.
    int ShowErrorDialog(int code, bool async);
    // Timed notice for g_ErrorCode and g_RibCount (the argument is not
    // used): shown, then closed on its own connection 10 seconds later, in
    // a detached thread. Returns nErrDlgRetVal (0 at that moment).
    int ShowLowRibbonDialog(int count);
    // Sends the close request on the last message connection.
    void CloseErrorDialog();
    // Whether the last answer asked to cancel the job.
    bool IsDialogBoxCanceled();
};

// Opens a message connection; the socket (connected or not) or -1.
int CreateErrorSocketPort();
// Sends text without its terminator; the byte count.
int SendToErrorDialogSocket(int sock, char* text);
// One receive into the zeroed buf, waiting at most the reply time-out (then
// -1 with errno ETIMEDOUT); the byte count.
int RecvFromErrorDialogSocket(int sock, char* buf, int len);

#endif
