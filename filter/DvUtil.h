#ifndef DVUTIL_H
#define DVUTIL_H

#include <pthread.h>

#include <string>

#include "DvDebug.h"

class DvUtil {
public:
    DvUtil() {}

    // Routes hDebugPrint to the filter's log: each message is appended to
    // "DvFilter.log" in CUPS_CACHEDIR, or goes to standard error when that
    // file cannot be used.
    static void InstallDebugLog();

    static void SetJobId(int jobId);
    static int GetJobId();

    // Removes the previous run's log files; the result of the last removal.
    static int DeleteLogFiles();

    static bool IsFileExists(const char* path);

    // The printer's identifier from a device URI: the host of a socket URI,
    // the serial-number value of a USB URI, empty otherwise.
    static std::string GetPrinterSerial(const char* uri);

    // The text after the first "=" of the URI (all of it without one).
    static std::string GetSerialNumberFromURI(std::string uri);

    static bool IsNetworkPrinter();

    static int m_JobId;
};

int InitMutex(pthread_mutex_t* mutex);
int LockMutex(pthread_mutex_t* mutex);
int UnLockMutex(pthread_mutex_t* mutex);
int DestroyMutex(pthread_mutex_t* mutex);

#endif
