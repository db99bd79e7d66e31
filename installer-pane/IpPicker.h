#ifndef IPPICKER_H
#define IPPICKER_H

#include "InstallerPane.h"

#include <QStringList>

#include <string>

// What the network-printer pane plug-in exports under plain names.
#define IP_EXPORT __attribute__((visibility("default")))

extern "C" {

// Wait for further probe answers in milliseconds; whole seconds are used.
IP_EXPORT extern int Timeout;

// The last discovery's choices: "Enter IP Address Manually\n", then one
// "Halvo <model> @<address>\n" per supported printer. Each run replaces it.
IP_EXPORT extern QStringList g_PrinterList;

// One discovery run; blocks until it is over.
IP_EXPORT void GetHalvoDorvelPrinters();

// True when the device id's model is one of the supported model strings.
IP_EXPORT bool IsDorvel(const char* model);

// printf-style record in "DvInstall.log" of the user's Documents folder.
IP_EXPORT void hDebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The log file's path (the existing file is removed); empty when the user
// has no Documents folder.
IP_EXPORT std::string GetDocumentPath();

// Name of the print queue the chosen printer would get, and whether such a
// queue of this driver exists (1) or not (0), as GetInstalledPrinterList found.
IP_EXPORT extern std::string g_ModelName;
IP_EXPORT extern int g_PrinterAlreadyInstalled;
IP_EXPORT void GetInstalledPrinterList();

// The pane, for an installer host; the host deletes it.
IP_EXPORT InstallerPane* IpPickerCreatePane(InstallerHost* host);
}

#endif
