#ifndef PEERPROCESS_H
#define PEERPROCESS_H

#include <sys/types.h>

#include <string>
#include <vector>

namespace dvtest {

// Starts a loopback stand-in: runs args (args[0] is the program) with its
// standard output on a pipe (args[0] "python3" is the interpreter the build
// found, without its site start-up) and waits, at most 10 s, for its first line
// "PORT <n>". Returns n, or 0 when no such line came. pid is the child's id
// (-1 when it could not start); the caller stops it with StopPeer.
int StartPeer(std::vector<std::string> args, pid_t& pid);

// StartPeer in two halves, so that stand-ins start side by side: SpawnPeer
// runs the program and returns the read end of its output pipe (-1, with pid
// -1, when it could not start); WaitPeerPort waits for the "PORT <n>" line as
// StartPeer does, closes the pipe and returns n or 0.
int SpawnPeer(std::vector<std::string> args, pid_t& pid);
int WaitPeerPort(int output);

// A loopback connection to a stand-in's port, -1 when refused. Small writes
// go at once, as through the backend's pipe to the filter: none waits for the
// stand-in's delayed acknowledgement (40 ms an exchange).
int ConnectToPeer(int port);

// SIGTERM, then SIGKILL when the peer is not gone after 2 s; pid becomes -1.
void StopPeer(pid_t& pid);

} // namespace dvtest

#endif
