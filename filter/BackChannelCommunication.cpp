#include "BackChannelCommunication.h"

#include <cups/sidechannel.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "DeviceCommunication.h"
#include "DvPrintJob.h"
#include "DvUtil.h"

namespace {

// Reads wake up this often to look at the cancel flag: the signal may land
// on another thread and leave the main thread's wait running.
const double kReadSlice = 0.1;

std::atomic<unsigned long long> g_received{0};
std::atomic<bool> g_lost{false};

double Now()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

bool DescriptorOpen(int fd)
{
    return fcntl(fd, F_GETFD) != -1;
}

// A handled signal (SIGTERM) that lands while a write to standard output
// blocks ends that write with EINTR, and stdio then drops every byte it still
// held. The frame in hand arrives cut short and the printer takes the frames
// after it, the cancel among them, as its payload. Writes therefore run with
// the asynchronous signals held back on this thread; they are delivered (and
// the cancel flag set) as soon as the write is through.
class HoldSignals {
public:
    HoldSignals()
    {
        sigset_t set;
        sigfillset(&set);
        for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT})
            sigdelset(&set, fault);
        m_held = pthread_sigmask(SIG_BLOCK, &set, &m_saved) == 0;
    }
    ~HoldSignals()
    {
        if (m_held)
            pthread_sigmask(SIG_SETMASK, &m_saved, nullptr);
    }
    HoldSignals(const HoldSignals&) = delete;
    HoldSignals& operator=(const HoldSignals&) = delete;

private:
    sigset_t m_saved;
    bool m_held;
};

} // namespace

unsigned long long BackChannelBytesReceived()
{
    return g_received.load();
}

bool BackChannelLost()
{
    return g_lost.load();
}

void BackChannelCommunication::SetUpStandardOutput()
{
    static std::once_flag once;
    static char buffer[kOutputBuffer];
    std::call_once(once, [] { setvbuf(stdout, buffer, _IOFBF, sizeof buffer); });
}

BackChannelCommunication::BackChannelCommunication(const volatile sig_atomic_t* stop, double readTimeout)
    : m_state(0), m_stop(stop), m_timeout(readTimeout > 0 ? readTimeout : kReadTimeout),
      m_backChannel(DescriptorOpen(kBackChannelFd)), m_sideChannel(DescriptorOpen(kSideChannelFd))
{
    SetUpStandardOutput();
    m_state = GetPrinterHandle();
}

BackChannelCommunication::~BackChannelCommunication()
{
    ClosePrinterHandle();
}

int BackChannelCommunication::ReadOnce(char* buf, int len, double deadline)
{
    // With descriptor 3 closed the CUPS read would wait for ever.
    if (!m_backChannel || !DescriptorOpen(kBackChannelFd)) {
        errno = EBADF;
        return -1;
    }
    for (;;) {
        if (Stopped() && !AnswerOutlastsStop()) {
            errno = EINTR;
            return -1;
        }
        double left = deadline - Now();
        if (left <= 0) {
            errno = ETIMEDOUT;
            return -1;
        }
        // CUPS's read goes on to a blocking read() when its own wait times
        // out, so it is called only once the descriptor has something.
        double wait = left < kReadSlice ? left : kReadSlice;
        struct pollfd p = {kBackChannelFd, POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(wait * 1000) + 1);
        if (ready < 0 && errno != EINTR && errno != EAGAIN)
            return -1;
        if (ready <= 0)
            continue;
        if (p.revents & POLLNVAL) {
            errno = EBADF;
            return -1;
        }
        ssize_t n = cupsBackChannelRead(buf, static_cast<size_t>(len), wait);
        if (n >= 0)
            return static_cast<int>(n);
        if (errno != EINTR && errno != EAGAIN)
            return -1;
    }
}

int BackChannelCommunication::GetDeviceStatus()
{
    return g_lost ? 0 : m_state;
}

int BackChannelCommunication::GetDataFromPrinter(char* buf, int len)
{
    if (m_state == 0)
        return -1;
    if (!buf || len <= 0)
        return -1;
    if (g_lost)
        return 0;
    // The link's exchange deadline cuts the read's own time-out short.
    const int bound = WaitBoundMs(static_cast<int>(m_timeout * 1000));
    const double deadline = Now() + static_cast<double>(bound) / 1000.0;
    int got = 0;
    int last = 0;
    while (got < len) {
        last = ReadOnce(buf + got, len - got, deadline);
        if (last <= 0)
            break;
        got += last;
    }
    // End of file: the backend has gone, and the printer with it.
    if (last == 0 && got < len)
        g_lost = true;
    g_received += static_cast<unsigned long long>(got);
    if (got > 0)
        return got;
    int error = errno;
    hDebugPrint("DEBUG: No Data Received %d\n", error);
    errno = error;
    return last;
}

int BackChannelCommunication::GetDataFromPrinter(char** out)
{
    if (!out)
        return -1;
    if (m_state == 0)
        return -1;
    *out = new char[1024]();
    return GetDataFromPrinter(*out, 8);
}

int BackChannelCommunication::SendDataToPrinter(const char* data, int len)
{
    if (!data || len < 0)
        return -1;
    if (g_lost)
        return -1;
    size_t written = 0;
    bool flushed = false;
    {
        HoldSignals hold;
        written = fwrite(data, 1, static_cast<size_t>(len), stdout);
        flushed = fflush(stdout) == 0;
    }
    // SIGPIPE is ignored: a backend that has gone shows here as EPIPE.
    if (written < static_cast<size_t>(len) || !flushed) {
        int error = errno;
        hDebugPrint("DEBUG: Write to the printer failed %d\n", error);
        g_lost = true;
        return -1;
    }
    DrainToPrinter();
    return static_cast<int>(written);
}

void BackChannelCommunication::DrainToPrinter()
{
    {
        HoldSignals hold;
        fflush(stdout);
    }
    // Without a side channel (a filter run by hand) there is nobody to ask.
    if (!m_sideChannel || !DescriptorOpen(kSideChannelFd))
        return;
    char answer[8192];
    int length = 1;
    cups_sc_status_t status = cupsSideChannelDoRequest(CUPS_SC_CMD_DRAIN_OUTPUT, answer, &length, 1.0);
    (void)status;
}

void InstallBackChannelTransport(double readTimeout)
{
    BackChannelCommunication::SetUpStandardOutput();
    DeviceCommunication::SetTransportBuilder([readTimeout](const std::string& name, bool) {
        DeviceCommunication::TransportChoice choice = {nullptr, false};
        if (name.find("filter") != std::string::npos)
            choice.transport = new BackChannelCommunication(&Canceled, readTimeout);
        return choice;
    });
}
