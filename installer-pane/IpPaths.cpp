/*
 * Asks Qt for the Documents locations and takes the first as the user's folder.
 */
#include "IpPaths.h"

#include <QStandardPaths>

namespace IpPaths {

QString DocumentsFolder()
{
    const QStringList found = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    return found.isEmpty() ? QString() : found.first();
}

} // namespace IpPaths
