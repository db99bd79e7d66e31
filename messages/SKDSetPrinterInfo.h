// Composer of the "printer_id" document that writes the model name and the
// printhead serial number back to the printer (command 0xB7). One object
// composes one message and is then destroyed.
#ifndef SKDSETPRINTERINFO_H
#define SKDSETPRINTERINFO_H

#include <tinyxml.h>

#include "SKPrinterInfo.h"

namespace Serak {

class SKDSetPrinterInfo {
public:
    SKDSetPrinterInfo();
    ~SKDSetPrinterInfo();

    // Composes the children that `mask` names (PRINTERINFO_MODEL,
    // PRINTERINFO_PRINTHEAD_SERIAL) into `out`, at most `capacity` wide
    // characters. Writes the copy "printidsettings" in the scratch folder
    // even when `out` is null; false for a null buffer.
    bool SetPrinterInfo(const SKPrinterInfo& info, wchar_t* out, int capacity, long mask);

    // The masked children; result of the last child added, true for none.
    bool addPrinterInfo(TiXmlElement* root, const SKPrinterInfo& info, long mask);
    // The full identity, without the laminator and board firmware versions.
    bool addPrinterInfo(TiXmlElement* root, const SKPrinterInfo& info);

    // Writes the copy file, then prints the document into `out`.
    bool saveJob(wchar_t* out, int capacity);
    // Writes the document to `path`; false for a null path.
    bool saveJob(const char* path);

private:
    TiXmlDocument m_doc;
};

} // namespace Serak

#endif // SKDSETPRINTERINFO_H
