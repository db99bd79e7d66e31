// A card job document as it may go into a debug log: every text of a
// "track" under "magdata" is replaced, so no stripe data reaches a log.
// Shared by the print filter and the settings program.
#ifndef SKDJOBLOGTEXT_H
#define SKDJOBLOGTEXT_H

#include <string>

#include <tinyxml.h>

// The printed document with every magnetic track text blanked; the
// document itself is left as it is.
std::string SKDJobLogText(const TiXmlDocument& doc);

#endif // SKDJOBLOGTEXT_H
