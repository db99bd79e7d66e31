#ifndef PRINTERCONTEXT_H
#define PRINTERCONTEXT_H

#include <string>

// The settings program's current printer: the queue whose properties window
// is open, its PPD, its serial number, whether cards are fed by hand and
// whether the printer is reached over the network. Plain process-wide values,
// touched on the GUI thread only (the link sets the network flag each time it
// builds a USB (false) or network (true) transport).

void SetPrinterName(std::string name);
std::string GetPrinterName();

void SetPPDFileName(std::string path);
std::string GetPPDFileName();

void SetPrinterSerialNumber(std::string serial);
std::string GetPrinterSerialNumber();

// The manual-feed flag and its read mark are written together: the flag is
// the printer's feeder mode only when the last write was a read's. Any other
// write (the PPD's card source, the user's choice, a save) clears the mark.
void SetManualFeed(bool manual);     // not from a read
void SetManualFeedRead(bool manual); // a printer read gave the feeder mode
bool IsManualFeed();
bool ManualFeedRead();

void SetNetworkPrinter(bool network);
bool IsNetworkPrinter();

// Whether a queue name may go into a file path and into a root copy request:
// not empty, no "/", no "|" and no control character. CUPS itself accepts "|"
// and a remote server may send anything.
bool IsUsableQueueName(const std::string& name);

// The scheduler's PPD file of a queue: DvPaths::CupsPPDDir() + name + ".ppd";
// empty for a name IsUsableQueueName refuses.
std::string QueuePPDPath(const std::string& name);

#endif
