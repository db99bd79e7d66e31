// Whether a print queue of this driver for the chosen model and address
// exists already: a queue named g_ModelName whose PPD is one of ours.
#include "IpPicker.h"

// The queue's PPD is read through CUPS's PPD calls, deprecated but the
// only reader of its PCFileName; keep the warning local to this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/cups.h>
#include <cups/ppd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

const char* const kDriverPpds[] = {"RK410.PPD", "RK460.PPD", "RK710.PPD", "RK760.PPD"};

bool IsDriverPpd(const char* value)
{
    for (const char* ppd : kDriverPpds) {
        if (value != nullptr && strcmp(value, ppd) == 0)
            return true;
    }
    return false;
}

// Looks through one queue's PPD; true when it is ours and the name matches.
bool QueueMatches(const char* name, ppd_file_t* ppd)
{
    for (ppd_attr_t* attr = ppdFindAttr(ppd, "PCFileName", nullptr); attr != nullptr;
         attr = ppdFindNextAttr(ppd, "PCFileName", nullptr)) {
        if (IsDriverPpd(attr->value)) {
            hDebugPrint("String str Value is %s\n", name);
            if (g_ModelName == name) {
                hDebugPrint("ModelName String was found\n");
                return true;
            }
            hDebugPrint("ModelName string was not found\n");
        }
        hDebugPrint("Attr  value is %s\n", attr->value ? attr->value : "");
    }
    return false;
}

} // namespace

void GetInstalledPrinterList()
{
    hDebugPrint("GetInstalledPrinterList\n");
    g_PrinterAlreadyInstalled = 0;
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    hDebugPrint("Number of printers found in the system is %d\n", count);
    hDebugPrint("Model Name *** Is %s\n", g_ModelName.c_str());
    for (int i = 0; i < count; ++i) {
        const char* name = dests[i].name;
        hDebugPrint("Printer name is %s\n", name);
        // CUPS hands a link to the scheduler's file when we may read it, else
        // a downloaded copy; either way the returned file is ours to remove.
        const char* got = cupsGetPPD2(CUPS_HTTP_DEFAULT, name);
        const std::string returned = got ? got : "";
        char target[1024];
        memset(target, 0, sizeof target);
        const char* open = nullptr;
        if (!returned.empty()) {
            const ssize_t n = readlink(returned.c_str(), target, sizeof target - 1);
            if (n >= 0 && static_cast<size_t>(n) < sizeof target - 1)
                open = target;
            else if (n < 0 && errno == EINVAL)
                open = returned.c_str();
        }
        hDebugPrint("PPD name is %s\n", open ? open : target);
        errno = 0;
        ppd_file_t* ppd = open ? ppdOpenFile(open) : nullptr;
        if (ppd == nullptr) {
            hDebugPrint("PPD open failed %d\n", errno);
        } else {
            if (QueueMatches(name, ppd))
                g_PrinterAlreadyInstalled = 1;
            ppdClose(ppd);
        }
        if (!returned.empty())
            unlink(returned.c_str());
    }
    cupsFreeDests(count, dests);
    hDebugPrint("Return from CUPS Printer List\n");
}

#pragma GCC diagnostic pop
