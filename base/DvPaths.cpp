/*
 * Keeps each folder in a function-local static string that its getter and setter share. The first
 * call of either fills the slot, so a later change of the environment has no effect, while a
 * setter replaces the value at once, also for holders of the returned reference.
 */
#include "DvPaths.h"

#include <cstdlib>

namespace DvPaths {
namespace {

std::string FromEnv(const char* var, const char* fallback)
{
    const char* v = std::getenv(var);
    // A variable set to nothing counts as unset.
    if (v != nullptr && v[0] != '\0')
        return v;
    return fallback;
}

std::string& TmpSlot()
{
    static std::string dir = FromEnv("DV_TMP_DIR", "/tmp");
    return dir;
}

std::string& DriverSlot()
{
    static std::string dir = FromEnv("DV_DRIVER_DIR", "/Library/Printers/HalvoDorvelPrinterDriver/");
    return dir;
}

std::string& CupsPPDSlot()
{
    static std::string dir = FromEnv("DV_CUPS_PPD_DIR", "/etc/cups/ppd/");
    return dir;
}

std::string& JobLogSlot()
{
    static std::string dir = "/var/log/DvLog";
    return dir;
}

} // namespace

const std::string& TmpDir() { return TmpSlot(); }
const std::string& DriverDir() { return DriverSlot(); }
const std::string& CupsPPDDir() { return CupsPPDSlot(); }
const std::string& JobLogDir() { return JobLogSlot(); }

void SetTmpDir(std::string dir) { TmpSlot() = std::move(dir); }
void SetDriverDir(std::string dir) { DriverSlot() = std::move(dir); }
void SetCupsPPDDir(std::string dir) { CupsPPDSlot() = std::move(dir); }
void SetJobLogDir(std::string dir) { JobLogSlot() = std::move(dir); }

std::string Join(const std::string& dir, const std::string& name)
{
    // An empty folder gives the bare name; adding the slash would turn it into a path from the
    // root.
    if (dir.empty())
        return name;
    if (dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

} // namespace DvPaths
