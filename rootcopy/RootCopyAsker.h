// Who is asking: the uid behind a loopback connection, read from the
// kernel's socket table, and whether that user may use the service.
#ifndef ROOTCOPYASKER_H
#define ROOTCOPYASKER_H

#include <netinet/in.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// The uid of the connection whose local end is `peer` and whose remote end is
// `service`, from the text of /proc/net/tcp. Only an ESTABLISHED entry
// counts: the service's own end of the same connection is listed too (with
// the service's uid), and an entry whose socket was closed reads uid 0.
// False when no entry, or more than one, matches.
bool DvFindPeerUid(const std::string& table, const sockaddr_in& peer, const sockaddr_in& service, uid_t* uid);

// The text of /proc/net/tcp.
std::string DvReadSocketTable();

// What the kernel says of one TCP end asked for by its four numbers
// (sock_diag): cheap however many sockets exist, where the table costs
// milliseconds per thousand of them.
enum class DvKernelAnswer { Found, NotFound, Unavailable };

// The uid of the ESTABLISHED socket whose local end is `peer` and whose
// remote end is `service`, from the kernel directly.
DvKernelAnswer DvAskKernelForPeerUid(const sockaddr_in& peer, const sockaddr_in& service, uid_t* uid);

// The same for an accepted connection. The kernel's direct answer counts;
// only where the kernel cannot answer that way is the table read. The kernel
// hands the table out in pieces, and an entry can be missed (or listed twice)
// while other sockets come and go, so a miss reads the table again, a few
// times. False when the peer is not 127.0.0.1 or its entry is not found.
// readTable and askKernel: where the answers come from (tests hand in their
// own; an empty askKernel reads the table alone).
bool DvLookUpPeerUid(int connection, uid_t* uid,
                     const std::function<std::string()>& readTable = DvReadSocketTable,
                     const std::function<DvKernelAnswer(const sockaddr_in&, const sockaddr_in&, uid_t*)>& askKernel =
                         DvAskKernelForPeerUid);

// A user as the source is read with: uid, primary gid and every group.
struct DvAsker {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
    bool known = false; // has an account
};

// The account behind uid, with its groups; known is false without one.
DvAsker DvAskerFor(uid_t uid);

// Whether the asker may use the service: root or a member of adminGroup when
// the service runs as root; only the service's own uid otherwise.
bool DvAskerAllowed(const DvAsker& asker, const std::string& adminGroup);

#endif
