#ifndef DV_HOMEFOLDER_H
#define DV_HOMEFOLDER_H

#include <QString>

// Where the program's file choosers start: "/home/<LOGNAME>/" when LOGNAME is
// set, holds no '/' and names an existing folder there; else the user's home.
QString DvStartFolder();

#endif
