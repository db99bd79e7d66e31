// Reader of the printer's identity answer "printer_id" (command 0xAB).
#ifndef SKDPRINTERIDPARSER_H
#define SKDPRINTERIDPARSER_H

#include <tinyxml.h>

#include "SKPrinterInfo.h"

namespace Serak {

class SKDPrinterIDParser {
public:
    SKDPrinterIDParser() {}
    ~SKDPrinterIDParser() {}

    // Narrow, terminated answer; `length` is not used. False when there is no
    // "printer_id" root (record untouched), else the result of the last
    // listed child read. The document is empty again afterwards.
    bool ParsePrinterInfo(const char* text, int length, SKPrinterInfo& info);
    bool parsePrinterInfo(TiXmlElement* element, SKPrinterInfo& info);

private:
    TiXmlDocument m_doc;
};

} // namespace Serak

#endif // SKDPRINTERIDPARSER_H
