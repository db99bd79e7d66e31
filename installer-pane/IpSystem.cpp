/*
 * Keeps the driver folder path and the beep count as process-wide state, and asks Qt for the
 * Documents folder on each call.
 */
#include "IpSystem.h"

#include <QApplication>
#include <QStandardPaths>

#include <atomic>

namespace IpSystem {

namespace {
QString g_versionFolder = QStringLiteral("/Library/Printers/Halvo_Dorvel_Printer_Driver");
std::atomic<int> g_beeps{0};
} // namespace

QString DocumentsFolder()
{
    const QStringList found = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    return found.isEmpty() ? QString() : found.first();
}

QString VersionFolder()
{
    return g_versionFolder;
}

void SetVersionFolder(const QString& folder)
{
    g_versionFolder = folder;
}

void Beep()
{
    // Counted before the call, so the count rises even where no sound is heard.
    ++g_beeps;
    QApplication::beep();
}

int BeepCount()
{
    return g_beeps;
}

} // namespace IpSystem
