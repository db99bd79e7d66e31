#ifndef TOOLSDLG_H
#define TOOLSDLG_H

#include <QString>

#include <memory>

class SKCProtocol;

// The Tools page in use: -1 while the Tools dialog is closed, 0 sensors,
// 1 calibration and offsets, 2 diagnostics, 3 cleaning, 4 firmware update,
// 5 wired network, 255 while the cleaning settings are written. GUI thread only.
extern int g_CurrentToolsTab;

// A new link to the current printer for one Tools action: the queue name of
// the current-printer context (copied into printerName), as UTF-8. The caller
// deletes the link when the action has ended; whether the printer answers is
// left to the action (GetDeviceStatus).
std::unique_ptr<SKCProtocol> OpenToolsLink(QString& printerName);

#endif
