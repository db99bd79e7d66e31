// Reading a device-id answer: any host on the network sends it, so nothing
// in it is trusted. Plain C++, no Qt, so the fuzz target builds it alone.
#ifndef IPDEVICEID_H
#define IPDEVICEID_H

#include <cstddef>

// The parsed IEEE 1284 device id of one printer; every field is terminated.
struct PrinterInfo {
    char szManufacturer[30];
    char szCommandSet[20];
    char szModel[20];
    char szClass[20];
    char szDescription[50];
    char szSerial[66];
};

// Zero-fills info, then reads the text from the first "MFG:" among the size
// bytes of answer (at most 255 characters, ended by the first zero byte or
// the end of the answer) into it. False when the answer holds no "MFG:".
bool IpReadDeviceId(const unsigned char* answer, size_t size, PrinterInfo* info);

// "RK410", "RK460", "RK710" or "RK760": the first of 410, 460, 710, 760 the
// model holds; "" for none.
const char* IpShortModelName(const char* model);

#endif
