#include "DvUtil.h"

#include "DvPaths.h"
#include "DvWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

int DvUtil::m_JobId = 0;

namespace {

const size_t kPathSize = 256;

// "dir/name" into a zero-filled buffer of kPathSize bytes. False when the
// cache folder is unset or the path would be cut.
bool CachePath(const char* name, char (&path)[kPathSize])
{
    std::memset(path, 0, sizeof(path));
    const char* dir = std::getenv("CUPS_CACHEDIR");
    if (dir == nullptr)
        return false;
    int n = std::snprintf(path, sizeof(path), "%s/%s", dir, name);
    return n > 0 && static_cast<size_t>(n) < sizeof(path);
}

// The log stays open between messages: opening and closing it cost more
// than most messages. Each message is formatted first and goes out in one
// write() on the append-mode descriptor, so it is whole on disk when the
// call returns (also when the filter is killed right after) and messages of
// two threads do not mix. The descriptor follows the cache folder and is
// opened anew once its file has been removed (a run's clean-up at start).
struct OpenLog {
    std::mutex lock;
    int fd = -1;
    char path[kPathSize] = {};
};

// Never destroyed: detached threads may log while the program ends.
OpenLog& TheLog()
{
    static OpenLog* log = new OpenLog;
    return *log;
}

int LogDescriptor(OpenLog& log, const char (&path)[kPathSize])
{
    if (log.fd >= 0 && std::strcmp(log.path, path) == 0) {
        struct stat st;
        if (::fstat(log.fd, &st) == 0 && st.st_nlink > 0)
            return log.fd;
    }
    if (log.fd >= 0)
        ::close(log.fd);
    // The mode of fopen's "ab+".
    log.fd = ::open(path, O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    std::memcpy(log.path, path, sizeof log.path);
    return log.fd;
}

void FilterLog(const char* fmt, va_list args)
{
    char small[1024];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0)
        return;
    std::unique_ptr<char[]> large;
    const char* text = small;
    if (static_cast<size_t>(n) >= sizeof small) {
        large.reset(new char[static_cast<size_t>(n) + 1]);
        std::vsnprintf(large.get(), static_cast<size_t>(n) + 1, fmt, args);
        text = large.get();
    }

    char path[kPathSize];
    if (CachePath("DvFilter.log", path)) {
        OpenLog& log = TheLog();
        std::lock_guard<std::mutex> hold(log.lock);
        const int fd = LogDescriptor(log, path);
        if (fd >= 0) {
            DvWriteAll(fd, text, static_cast<size_t>(n));
            return;
        }
    }
    std::fwrite(text, 1, static_cast<size_t>(n), stderr);
}

} // namespace

void DvUtil::InstallDebugLog() { SetDebugSink(FilterLog); }

void DvUtil::SetJobId(int jobId) { m_JobId = jobId; }

int DvUtil::GetJobId() { return m_JobId; }

int DvUtil::DeleteLogFiles()
{
    int result = -1;
    static const char* const names[] = { "DvUSB.log", "raster_data.bin", "DvFilter.log" };
    for (const char* name : names) {
        char path[kPathSize];
        if (CachePath(name, path))
            result = std::remove(path);
    }
    result = std::remove(DvPaths::JobLogDir().c_str());
    return result;
}

bool DvUtil::IsFileExists(const char* path)
{
    struct stat st;
    return path != nullptr && stat(path, &st) == 0;
}

std::string DvUtil::GetPrinterSerial(const char* uri)
{
    std::string result;
    if (uri == nullptr)
        return result;
    const std::string u(uri);
    if (u.rfind("rksocket", 0) == 0 || u.rfind("socket", 0) == 0) {
        size_t slash = u.rfind('/');
        std::string tail = slash == std::string::npos ? u : u.substr(slash + 1);
        size_t colon = tail.find(':');
        result = colon == std::string::npos ? tail : tail.substr(0, colon);
    } else if (u.rfind("rkusb", 0) == 0 || u.rfind("usb", 0) == 0) {
        size_t eq = u.find('=');
        result = eq == std::string::npos ? u : u.substr(eq + 1);
    }
    return result;
}

std::string DvUtil::GetSerialNumberFromURI(std::string uri)
{
    if (uri.empty())
        return std::string();
    size_t eq = uri.find('=');
    std::string serial = eq == std::string::npos ? uri : uri.substr(eq + 1);
    hDebugPrint("Serial Number is %s\n", serial.c_str());
    return serial;
}

bool DvUtil::IsNetworkPrinter()
{
    hDebugPrint("Sending Print Job from Filter. So set it as 1\n");
    return true;
}

int InitMutex(pthread_mutex_t* mutex) { return pthread_mutex_init(mutex, nullptr); }
int LockMutex(pthread_mutex_t* mutex) { return pthread_mutex_lock(mutex); }
int UnLockMutex(pthread_mutex_t* mutex) { return pthread_mutex_unlock(mutex); }
int DestroyMutex(pthread_mutex_t* mutex) { return pthread_mutex_destroy(mutex); }
