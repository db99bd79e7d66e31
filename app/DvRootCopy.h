#ifndef DVROOTCOPY_H
#define DVROOTCOPY_H

#include <string>

// Client of the root copy service, a privileged local program that copies a
// file of ours over a file of the system (a queue's PPD, a bitmap in the
// driver's images folder). One request per connection: the source path, "|",
// the destination path, nothing else; any reply (or the service closing the
// connection) means the copy is over.

// Asks for source to be copied over destination and waits for the reply
// (connecting, sending and the reply together at most
// DvRootCopyService::ReplyTimeout() seconds), then sets the
// destination's permissions with ChangeFilePermission. 1 when the reply was
// read, also when the service closed without one; -1 when a path holds "|",
// the request would exceed 255 bytes (nothing is sent then), the service
// cannot be reached, the request could not be sent whole, or the read failed
// or timed out. reply, when given, receives the reply's bytes (empty when
// none came).
int SavePPDFileAsRoot(const char* source, const char* destination, std::string* reply = nullptr);

// The reason of a refusal ("ERROR <reason>"), fit to show: printable ASCII
// only, no markup characters, at most 200 characters. Empty for any other
// reply.
std::string RootCopyRefusal(const std::string& reply);

// Read and write for the owner, read for group and others; a failure is only
// logged.
void ChangeFilePermission(const char* path);

// Where the service listens and how long its reply may take. Defaults
// 127.0.0.1, port 52279, 30 s; DV_ROOTCOPY_HOST, DV_ROOTCOPY_PORT and
// DV_ROOTCOPY_TIMEOUT (read once) or the setters change them. Only loopback
// addresses are taken.
namespace DvRootCopyService {
const char* const kDefaultHost = "127.0.0.1";
const int kDefaultPort = 52279;
const double kDefaultReplyTimeout = 30.0;
// Bytes of the request buffer, its terminating NUL included.
const int kRequestSize = 256;
const int kReplySize = 256;

std::string Host();
int Port();
double ReplyTimeout();
// A non-loopback host or a port outside 1..65535 keeps the current value.
void SetAddress(const std::string& host, int port);
// Seconds above 0 and at most a day; anything else keeps the current value.
void SetReplyTimeout(double seconds);
// Back to the defaults and the environment.
void Reset();
} // namespace DvRootCopyService

#endif
