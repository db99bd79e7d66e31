#include "DvUtil.h"

#include "DvPaths.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// Opened and closed for every message, so the log is whole on disk even
// when the filter is killed.
void FilterLog(const char* fmt, va_list args)
{
    char path[kPathSize];
    FILE* log = nullptr;
    if (CachePath("DvFilter.log", path))
        log = std::fopen(path, "ab+");
    if (log != nullptr) {
        std::vfprintf(log, fmt, args);
        std::fclose(log);
    } else {
        std::vfprintf(stderr, fmt, args);
    }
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
