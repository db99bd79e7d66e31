#ifndef DVPATHS_H
#define DVPATHS_H

#include <string>

// The fixed folders of the driver. Each defaults to the installed location;
// DV_TMP_DIR / DV_DRIVER_DIR / DV_CUPS_PPD_DIR (read once, on first use) or the setters move
// them, so tests never touch the real ones.
namespace DvPaths {

// Folder of the scratch and debug copies; "/tmp" by default (no trailing '/').
const std::string& TmpDir();

// Driver folder; "/Library/Printers/HalvoDorvelPrinterDriver/" by default
// (with its trailing '/').
const std::string& DriverDir();

// The scheduler's folder of queue PPDs; "/etc/cups/ppd/" by default (with
// its trailing '/').
const std::string& CupsPPDDir();

// Folder of the filter's job log files; "/var/log/DvLog" (no trailing '/'),
// moved only by its setter (tests).
const std::string& JobLogDir();

void SetTmpDir(std::string dir);
void SetDriverDir(std::string dir);
void SetCupsPPDDir(std::string dir);
void SetJobLogDir(std::string dir);

// Joins a folder and a file name with exactly one '/' between them.
std::string Join(const std::string& dir, const std::string& name);

} // namespace DvPaths

#endif
