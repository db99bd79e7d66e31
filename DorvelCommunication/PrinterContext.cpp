/*
 * Holds the settings of the current printer in file-level variables behind plain setters and
 * getters, without a lock, and turns a queue name into the path of its PPD file after checking the
 * name.
 */
#include "PrinterContext.h"

#include "DvPaths.h"

namespace {
std::string PrinterName;
std::string PPDFileName;
std::string PrinterSno;
bool bManualFeed = false;
bool bManualFeedRead = false;
bool bNetworkPrinter = false;
}

void SetPrinterName(std::string name) { PrinterName = std::move(name); }
std::string GetPrinterName() { return PrinterName; }

void SetPPDFileName(std::string path) { PPDFileName = std::move(path); }
std::string GetPPDFileName() { return PPDFileName; }

void SetPrinterSerialNumber(std::string serial) { PrinterSno = std::move(serial); }
std::string GetPrinterSerialNumber() { return PrinterSno; }

void SetManualFeed(bool manual)
{
    bManualFeed = manual;
    bManualFeedRead = false;
}
void SetManualFeedRead(bool manual)
{
    bManualFeed = manual;
    bManualFeedRead = true;
}
bool IsManualFeed() { return bManualFeed; }
bool ManualFeedRead() { return bManualFeedRead; }

void SetNetworkPrinter(bool network) { bNetworkPrinter = network; }
bool IsNetworkPrinter() { return bNetworkPrinter; }

bool IsUsableQueueName(const std::string& name)
{
    if (name.empty())
        return false;
    // Unsigned, so that UTF-8 bytes from 0x80 up are not negative, fall below 0x20 and get refused
    // as control characters.
    for (unsigned char c : name) {
        if (c == '/' || c == '|' || c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

std::string QueuePPDPath(const std::string& name)
{
    // The check comes before the join because a "/" in the name could lead out of the PPD
    // directory. Callers must be ready for an empty path.
    if (!IsUsableQueueName(name))
        return std::string();
    return DvPaths::Join(DvPaths::CupsPPDDir(), name + ".ppd");
}
