#ifndef IPSYSTEM_H
#define IPSYSTEM_H

#include <QString>

// What the installer pane takes from the system, found in one place: the
// user's Documents folder, the installed driver's folder and the beep.
namespace IpSystem {

// The user's Documents folder: the first one the system lists; empty when
// it lists none.
QString DocumentsFolder();

// Folder of an installed driver, holding its "Version" file;
// "/Library/Printers/Halvo_Dorvel_Printer_Driver" unless set otherwise.
QString VersionFolder();
void SetVersionFolder(const QString& folder);

// The system's beep; BeepCount() says how many there were.
void Beep();
int BeepCount();

} // namespace IpSystem

#endif
