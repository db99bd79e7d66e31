// Within the plug-in: stopping a discovery run from the pane.
#ifndef IPDISCOVERY_H
#define IPDISCOVERY_H

// stop true: a running GetHalvoDorvelPrinters ends within a tenth of a
// second, keeping what it found, and so does any run started until it is
// set false again.
void IpStopDiscovery(bool stop);

#endif
