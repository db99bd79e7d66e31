#ifndef DVOFFLINETEXT_H
#define DVOFFLINETEXT_H

#include "DorvelCommunication.h"

// What the properties window says when the printer's link did not open:
// the cause the link found, and what the user can do about it.
const char* OfflineText(LinkOpenFailure why);

#endif
