#ifndef PRINTERCONTEXT_H
#define PRINTERCONTEXT_H

// The settings program's note of how the current printer is reached: set by
// each printer link that builds a USB (false) or network (true) transport.
void SetNetworkPrinter(bool network);
bool IsNetworkPrinter();

#endif
