#ifndef DATAGRAMPEER_H
#define DATAGRAMPEER_H

#include <cstdio>
#include <string>

// Starts tests/peers/datagram_printer.py with the given arguments; the pipe
// of its output (pclose waits for it to end) and its port, or null.
inline FILE* StartDatagramPeer(const std::string& args, int* port)
{
    const std::string command = std::string(DV_PYTHON) + " -S " + DV_PEERS + "/datagram_printer.py " + args;
    FILE* peer = popen(command.c_str(), "r");
    if (peer == nullptr)
        return nullptr;
    char line[64] = {};
    if (fgets(line, sizeof line, peer) == nullptr || sscanf(line, "PORT %d", port) != 1) {
        pclose(peer);
        return nullptr;
    }
    return peer;
}

#endif
