/*
 * Finds out which local user holds the other end of a loopback TCP connection and decides whether
 * that user may go on. DvLookUpPeerUid takes both addresses from the accepted socket, asks the
 * kernel over sock_diag, and parses the text table only when that query gives no verdict. Both
 * ways search for the client's own entry, so the peer address is the local end there and the
 * service address the remote one. DvAskerFor turns a uid into an account with its groups, which is
 * what DvAskerAllowed judges. Nothing is kept between calls.
 */
#include "RootCopyAsker.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <poll.h>
#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// A client may end its side once its request is sent and still wait for the
// reply: its end is then in FIN_WAIT1 or FIN_WAIT2, not established.
const unsigned kTcpEstablished = 1;
const unsigned kTcpFinWait1 = 4;
const unsigned kTcpFinWait2 = 5;
// The three states above as the table prints them, in two hex digits; the two lists must change
// together.
const char* const kOpenStates[] = {"01", "04", "05"};
// Reads of the socket table before a connection counts as not found.
const int kTableReads = 5;
// When this runs out the kernel query stays Unavailable, and the caller turns to the table.
const int kKernelWaitMs = 1000;
// Fields of a line up to the inode.
const size_t kFields = 10;

bool OpenState(unsigned state)
{
    return state == kTcpEstablished || state == kTcpFinWait1 || state == kTcpFinWait2;
}

bool OpenState(const std::string& state)
{
    return std::find(std::begin(kOpenStates), std::end(kOpenStates), state) != std::end(kOpenStates);
}

// The separators istream would skip.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// "0100007F:CC37" as the kernel prints it: the address as a host-order
// number of its network-order bytes, the port in host order.
bool ParseEnd(const std::string& text, uint32_t* address, uint16_t* port)
{
    // Eight digits, a colon and four digits make 13 characters; the longer IPv6 form fails here.
    const size_t colon = text.find(':');
    if (colon != 8 || text.size() != 13)
        return false;
    const std::string addressText = text.substr(0, 8);
    const std::string portText = text.substr(9);
    char* end = nullptr;
    const unsigned long a = std::strtoul(addressText.c_str(), &end, 16);
    // strtoul accepts a sign and wraps negative numbers, so signs are refused by hand. A character
    // that is not a hex digit leaves end short of the terminator.
    if (*end != '\0' || addressText[0] == '-' || addressText[0] == '+')
        return false;
    const unsigned long p = std::strtoul(portText.c_str(), &end, 16);
    if (*end != '\0' || portText[0] == '-' || portText[0] == '+' || p > 0xFFFF)
        return false;
    *address = static_cast<uint32_t>(a);
    *port = static_cast<uint16_t>(p);
    return true;
}

bool SameEnd(uint32_t address, uint16_t port, const sockaddr_in& end)
{
    // The address is compared as the raw s_addr, without swapping, because the table prints that
    // very number. The port is printed in host order (CC37 is 52279), so the socket's port is
    // converted first.
    return address == end.sin_addr.s_addr && port == ntohs(end.sin_port);
}

} // namespace

bool DvFindPeerUid(const std::string& table, const sockaddr_in& peer, const sockaddr_in& service, uid_t* uid)
{
    // A busy table holds thousands of lines and is read for every
    // connection, so each line is split in place, and only an open entry is
    // looked at further. An entry with inode 0 belongs to no process any
    // more (closed, or kept for time-wait) and its uid reads 0: never root.
    int found = 0;
    uid_t owner = 0;
    size_t start = 0;
    while (start < table.size()) {
        size_t stop = table.find('\n', start);
        if (stop == std::string::npos)
            stop = table.size();
        // sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...
        std::string fields[kFields];
        size_t count = 0;
        size_t at = start;
        // Stops after the tenth field, the inode. Counting from 0, the ends are fields 1 and 2,
        // the state 3, the uid 7 and the inode 9.
        while (count < kFields) {
            while (at < stop && IsBlank(table[at]))
                ++at;
            if (at >= stop)
                break;
            const size_t from = at;
            while (at < stop && !IsBlank(table[at]))
                ++at;
            fields[count++].assign(table, from, at - from);
        }
        start = stop + 1;
        // The heading line drops out here as well: its fourth word is "st", which is no open
        // state.
        if (count < kFields || !OpenState(fields[3]) || fields[9] == "0")
            continue;
        const std::string& local = fields[1];
        const std::string& remote = fields[2];
        const std::string& user = fields[7];
        uint32_t localAddress = 0, remoteAddress = 0;
        uint16_t localPort = 0, remotePort = 0;
        if (!ParseEnd(local, &localAddress, &localPort) || !ParseEnd(remote, &remoteAddress, &remotePort))
            continue;
        // The service's own entry for this connection has the two ends swapped and fails here;
        // taking it would report the service's uid as the client's.
        if (!SameEnd(localAddress, localPort, peer) || !SameEnd(remoteAddress, remotePort, service))
            continue;
        char* end = nullptr;
        const unsigned long value = std::strtoul(user.c_str(), &end, 10);
        // The upper bound keeps a wide number from being cut down to another user's uid: with a
        // 64-bit long, 4294967296 would become 0.
        if (*end != '\0' || user[0] == '-' || user[0] == '+'
            || value > static_cast<unsigned long>(static_cast<uid_t>(-1)))
            continue;
        owner = static_cast<uid_t>(value);
        ++found;
    }
    // The scan runs on after a match so that a second one is noticed. Two matches leave the owner
    // open and are refused like none, with *uid untouched.
    if (found != 1)
        return false;
    *uid = owner;
    return true;
}

std::string DvReadSocketTable()
{
    std::ifstream in("/proc/net/tcp");
    // An empty text holds no entry, so DvFindPeerUid simply reports a miss.
    if (!in)
        return std::string();
    std::ostringstream table;
    table << in.rdbuf();
    return table.str();
}

DvKernelAnswer DvAskKernelForPeerUid(const sockaddr_in& peer, const sockaddr_in& service, uid_t* uid)
{
    const int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0)
        return DvKernelAnswer::Unavailable;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } ask = {};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    // Without a dump flag the request asks for one socket, so a single recv is enough.
    ask.header.nlmsg_flags = NLM_F_REQUEST;
    ask.header.nlmsg_seq = 1;
    ask.request.sdiag_family = AF_INET;
    ask.request.sdiag_protocol = IPPROTO_TCP;
    // One bit per state: 2 + 16 + 32 = 50. The state in the reply is tested again below.
    ask.request.idiag_states = (1u << kTcpEstablished) | (1u << kTcpFinWait1) | (1u << kTcpFinWait2);
    // Ports and addresses travel in network order, just as sockaddr_in holds them. The source is
    // the client's end.
    ask.request.id.idiag_sport = peer.sin_port;
    ask.request.id.idiag_dport = service.sin_port;
    ask.request.id.idiag_src[0] = peer.sin_addr.s_addr;
    ask.request.id.idiag_dst[0] = service.sin_addr.s_addr;
    // No cookie from an earlier reply is at hand, so the socket is matched by its addresses alone.
    ask.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    ask.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel = {};
    kernel.nl_family = AF_NETLINK;
    DvKernelAnswer answer = DvKernelAnswer::Unavailable;
    alignas(nlmsghdr) char reply[8192];
    if (sendto(fd, &ask, sizeof ask, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) == sizeof ask) {
        pollfd p = {fd, POLLIN, 0};
        ssize_t n = -1;
        if (poll(&p, 1, kKernelWaitMs) > 0)
            n = recv(fd, reply, sizeof reply, MSG_DONTWAIT);
        const nlmsghdr* h = reinterpret_cast<const nlmsghdr*>(reply);
        if (n > 0 && NLMSG_OK(h, static_cast<size_t>(n))) {
            if (h->nlmsg_type == NLMSG_ERROR && h->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr))) {
                // The kernel sends errno values negated. ENOENT is a firm "no such socket";
                // another error leaves the answer Unavailable.
                const int error = -static_cast<const nlmsgerr*>(NLMSG_DATA(h))->error;
                if (error == ENOENT)
                    answer = DvKernelAnswer::NotFound;
            } else if (h->nlmsg_type == SOCK_DIAG_BY_FAMILY && h->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
                const inet_diag_msg* m = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
                // The kernel has answered, so a reply that fails the test below is a final no. The
                // ends are compared once more so that an entry for another socket cannot lend its
                // uid.
                answer = DvKernelAnswer::NotFound;
                // Inode 0: no process holds the end (an orphan or a time-wait
                // entry, whose uid reads 0).
                if (m->idiag_family == AF_INET && OpenState(m->idiag_state) && m->idiag_inode != 0
                    && m->id.idiag_sport == peer.sin_port && m->id.idiag_dport == service.sin_port
                    && m->id.idiag_src[0] == peer.sin_addr.s_addr && m->id.idiag_dst[0] == service.sin_addr.s_addr) {
                    *uid = static_cast<uid_t>(m->idiag_uid);
                    answer = DvKernelAnswer::Found;
                }
            }
        }
    }
    close(fd);
    return answer;
}

bool DvLookUpPeerUid(int connection, uid_t* uid, const std::function<std::string()>& readTable,
                     const std::function<DvKernelAnswer(const sockaddr_in&, const sockaddr_in&, uid_t*)>& askKernel)
{
    sockaddr_in peer = {};
    sockaddr_in service = {};
    socklen_t length = sizeof peer;
    if (getpeername(connection, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || length != sizeof peer
        || peer.sin_family != AF_INET || peer.sin_addr.s_addr != htonl(INADDR_LOOPBACK))
        return false;
    length = sizeof service;
    if (getsockname(connection, reinterpret_cast<sockaddr*>(&service), &length) != 0 || length != sizeof service
        || service.sin_family != AF_INET)
        return false;
    if (askKernel) {
        const DvKernelAnswer answer = askKernel(peer, service, uid);
        // Found and NotFound both end the search; the table is not asked for a second opinion.
        if (answer != DvKernelAnswer::Unavailable)
            return answer == DvKernelAnswer::Found;
    }
    for (int read = 0; read < kTableReads; ++read)
        if (DvFindPeerUid(readTable(), peer, service, uid))
            return true;
    return false;
}

DvAsker DvAskerFor(uid_t uid)
{
    DvAsker asker;
    asker.uid = uid;
    // Holds the strings that entry points to, so it must live until getgrouplist has read
    // entry.pw_name.
    std::vector<char> buffer(16384);
    passwd entry;
    passwd* found = nullptr;
    // A missing account returns 0 with a null result, hence both tests. The asker then has gid 0
    // but known false, so known must be checked before gid is trusted.
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return asker;
    asker.gid = entry.pw_gid;
    int count = 64;
    for (int tries = 0; tries < 4; ++tries) {
        asker.groups.assign(static_cast<size_t>(count), 0);
        const int wanted = count;
        // When the list is too small the call fails and puts the needed size in count: with 100
        // groups the first round offers 64, the second 100. If count did not grow, it is doubled
        // below.
        if (getgrouplist(entry.pw_name, entry.pw_gid, asker.groups.data(), &count) >= 0) {
            asker.groups.resize(static_cast<size_t>(count));
            asker.known = true;
            return asker;
        }
        if (count <= wanted)
            count = wanted * 2;
    }
    asker.groups.clear();
    return asker;
}

bool DvAskerAllowed(const DvAsker& asker, const std::string& adminGroup)
{
    // Without root the group plays no part, and even uid 0 is refused by such a service.
    if (geteuid() != 0)
        return asker.uid == geteuid();
    if (asker.uid == 0)
        return true;
    // Root has passed already, so it needs no account entry; others without one are refused before
    // their gid is read.
    if (!asker.known || adminGroup.empty())
        return false;
    std::vector<char> buffer(65536);
    group entry;
    group* found = nullptr;
    if (getgrnam_r(adminGroup.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return false;
    // The primary gid counts as membership too. The comparison is by number against the gathered
    // groups, not by the names listed in the group entry.
    return asker.gid == entry.gr_gid
           || std::find(asker.groups.begin(), asker.groups.end(), entry.gr_gid) != asker.groups.end();
}
