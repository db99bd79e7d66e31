#ifndef IPPATHS_H
#define IPPATHS_H

#include <QString>

// Folders the installer pane uses, found in one place.
namespace IpPaths {

// The user's Documents folder: the first one the system lists; empty when
// it lists none.
QString DocumentsFolder();

} // namespace IpPaths

#endif
