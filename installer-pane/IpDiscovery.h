// Within the plug-in: stopping a discovery run from the pane.
#ifndef IPDISCOVERY_H
#define IPDISCOVERY_H

// stop true: a running GetHalvoDorvelPrinters ends within a tenth of a
// second, keeping what it found, and so does any run started until it is
// set false again.
void IpStopDiscovery(bool stop);

// Milliseconds one second of a run lasts, for its waits and its bound:
// DV_SNMP_DISCOVERY_UNIT_MS when it holds 1 to 1000, else 1000. Read at the
// start of every run; tests shorten a run with it.
long IpDiscoverySecondMs();

#endif
