#include "PrinterContext.h"

namespace {
bool bNetworkPrinter = false;
}

void SetNetworkPrinter(bool network)
{
    bNetworkPrinter = network;
}

bool IsNetworkPrinter()
{
    return bNetworkPrinter;
}
