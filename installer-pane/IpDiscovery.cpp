// Network printer discovery: an SNMP probe to the all-hosts group from every
// local IPv4 address, then a device-id request to every host that answered.
// Supported printers become entries of g_PrinterList.
#include "IpPicker.h"
#include "IpDeviceId.h"
#include "IpDiscovery.h"
#include "IpReceive.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int Timeout = 1000;
QStringList g_PrinterList;

namespace {

const char* const kSupportedModels[] = {
    "HLV RK410", "HLV RK410N", "RK410", "RK410N",
    "HLV RK460", "HLV RK460N", "RK460", "RK460N",
    "HLV RK710", "HLV RK710N", "RK710", "RK710N",
    "HLV RK760", "HLV RK760N", "RK760", "RK760N",
};

const char kDefaultCommunity[] = "gossam";
const char kDefaultProbeTarget[] = "224.0.0.1";
const int kSnmpPort = 161;
const size_t kMaxResponders = 256;
// The device-id wait, in seconds of the run.
const int kDeviceIdSeconds = 1;
// A run's bound unless DV_SNMP_DISCOVERY_TIMEOUT says otherwise.
const long kDefaultRunSeconds = 4;

// Probe: GetNextRequest, request-id 1, on the Printer MIB (1.3.6.1.2.1.43).
const unsigned char kProbePdu[] = {
    0xA1, 0x17, 0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00,
    0x30, 0x0C, 0x30, 0x0A, 0x06, 0x06, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x2B,
    0x05, 0x00,
};

// Device id: GetRequest, request-id 2, on 1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1.
const unsigned char kDeviceIdPdu[] = {
    0xA0, 0x20, 0x02, 0x01, 0x02, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00,
    0x30, 0x15, 0x30, 0x13, 0x06, 0x0F, 0x2B, 0x06, 0x01, 0x04, 0x01, 0x95, 0x0B,
    0x01, 0x02, 0x01, 0x02, 0x01, 0x01, 0x03, 0x01,
    0x05, 0x00,
};

// The read community: DV_SNMP_COMMUNITY when it holds 1 to 64 bytes. Within
// that bound every length of both requests fits one BER byte.
std::string Community()
{
    const char* env = getenv("DV_SNMP_COMMUNITY");
    return (env && *env && strlen(env) <= 64) ? std::string(env) : std::string(kDefaultCommunity);
}

// A whole number from the environment variable within low..high, else
// fallback.
long Setting(const char* name, long low, long high, long fallback)
{
    const char* env = getenv(name);
    if (env && *env) {
        char* end = nullptr;
        const long v = strtol(env, &end, 10);
        if (end != env && *end == '\0' && v >= low && v <= high)
            return v;
    }
    return fallback;
}

int SnmpPort()
{
    return static_cast<int>(Setting("DV_SNMP_PORT", 1, 65535, kSnmpPort));
}

in_addr ProbeTarget()
{
    in_addr target{};
    const char* env = getenv("DV_SNMP_PROBE_TARGET");
    if (!(env && *env && inet_pton(AF_INET, env, &target) == 1))
        inet_pton(AF_INET, kDefaultProbeTarget, &target);
    return target;
}

// SNMPv1 message: SEQUENCE { version 0, community, pdu }.
std::vector<unsigned char> SnmpMessage(const std::string& community, const unsigned char* pdu, size_t pduSize)
{
    const size_t body = 3 + 2 + community.size() + pduSize;
    const unsigned char head[] = {0x30, static_cast<unsigned char>(body), 0x02, 0x01, 0x00,
                                  0x04, static_cast<unsigned char>(community.size())};
    // One allocation of the whole size, filled in order (growing the vector
    // by inserts made GCC's -Warray-bounds misfire on the release build).
    std::vector<unsigned char> m(sizeof head + community.size() + pduSize);
    unsigned char* at = m.data();
    at = std::copy(head, head + sizeof head, at);
    at = std::copy(community.begin(), community.end(), at);
    std::copy(pdu, pdu + pduSize, at);
    return m;
}

std::string Dotted(const in_addr& a)
{
    char text[INET_ADDRSTRLEN] = {0};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

// IPv4 addresses to probe from: DV_SNMP_LOCAL_ADDRESSES (comma or space
// separated) when set, else those of the interfaces that are up and not
// loopback, in the system's order. The host name would resolve to loopback.
std::vector<in_addr> LocalAddresses()
{
    std::vector<in_addr> found;
    const char* env = getenv("DV_SNMP_LOCAL_ADDRESSES");
    if (env && *env) {
        std::string list(env);
        std::replace(list.begin(), list.end(), ',', ' ');
        size_t pos = 0;
        while (pos < list.size()) {
            size_t end = list.find(' ', pos);
            if (end == std::string::npos)
                end = list.size();
            const std::string word = list.substr(pos, end - pos);
            in_addr a{};
            if (!word.empty() && inet_pton(AF_INET, word.c_str(), &a) == 1)
                found.push_back(a);
            pos = end + 1;
        }
        return found;
    }
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0)
        return found;
    for (ifaddrs* i = all; i != nullptr; i = i->ifa_next) {
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET)
            continue;
        if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK))
            continue;
        found.push_back(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr);
    }
    freeifaddrs(all);
    return found;
}

using Clock = std::chrono::steady_clock;

std::atomic<bool> g_stopDiscovery{false};

// Whole seconds a run may take, probes and device ids together:
// DV_SNMP_DISCOVERY_TIMEOUT when it holds 1 to 3600.
Clock::duration RunBound(Clock::duration second)
{
    return second * Setting("DV_SNMP_DISCOVERY_TIMEOUT", 1, 3600, kDefaultRunSeconds);
}

// The end of the run kept for the device-id requests: one device-id wait, or
// half the run when that is shorter.
Clock::duration DeviceIdShare(Clock::duration second, Clock::duration bound)
{
    return std::min(second * kDeviceIdSeconds, bound / 2);
}

Clock::duration ProbeWait(Clock::duration second)
{
    return second * (std::max(0, Timeout) / 1000);
}

Clock::time_point Sooner(Clock::time_point a, Clock::time_point b) { return a < b ? a : b; }

void SetReceiveTimeout(int fd)
{
    timeval tv = {1, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

sockaddr_in Endpoint(const in_addr& a, int port)
{
    sockaddr_in s{};
    s.sin_family = AF_INET;
    s.sin_addr = a;
    s.sin_port = htons(static_cast<uint16_t>(port));
    return s;
}

// One probe socket: when its wait ends, whether a receive failure was
// logged.
struct Probing {
    Clock::time_point until;
    bool failureLogged;
};

// Probes from every local address at once and notes each new sender. An
// address's wait ends a full wait after its probe or its last new sender,
// or at `end` (the end of the probes' share of the run). A host already
// noted neither counts again, nor stretches a wait, nor writes to the log.
// A full responder table ends every probe.
void Probe(const std::vector<in_addr>& locals, const in_addr& target, int port,
           const std::vector<unsigned char>& probe, std::vector<in_addr>& responders, Clock::duration second,
           Clock::time_point end)
{
    const Clock::duration wait = ProbeWait(second);
    std::vector<pollfd> sockets;
    std::vector<Probing> probing;
    for (const in_addr& local : locals) {
        const std::string dotted = Dotted(local);
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        if (fd < 0) {
            hDebugPrint("No socket for %s: %s\n", dotted.c_str(), strerror(errno));
            continue;
        }
        hDebugPrint("**** %s\n", dotted.c_str());
        sockaddr_in me = Endpoint(local, 0);
        (void)bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me);
        SetReceiveTimeout(fd);
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &local, sizeof local);
        sockaddr_in to = Endpoint(target, port);
        (void)sendto(fd, probe.data(), probe.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        sockets.push_back({fd, POLLIN, 0});
        probing.push_back({Sooner(Clock::now() + wait, end), false});
    }

    const auto done = [&](size_t i) {
        hDebugPrint("Out of While loop\n");
        close(sockets[i].fd);
        sockets.erase(sockets.begin() + static_cast<std::ptrdiff_t>(i));
        probing.erase(probing.begin() + static_cast<std::ptrdiff_t>(i));
    };
    bool full = false;
    const auto take = [&](size_t i, ssize_t n, const sockaddr_in& from, const unsigned char*) {
        if (full)
            return;
        if (n < 0) {
            const int err = errno;
            if (!probing[i].failureLogged) {
                perror("recev");
                hDebugPrint("Cant able to receive anything %s\n", strerror(err));
            }
            probing[i].failureLogged = true;
            return;
        }
        const auto same = [&](const in_addr& a) { return a.s_addr == from.sin_addr.s_addr; };
        if (std::any_of(responders.begin(), responders.end(), same))
            return;
        hDebugPrint("Waiting for Recevfrom\n");
        responders.push_back(from.sin_addr);
        probing[i].until = Sooner(Clock::now() + wait, end);
        if (responders.size() >= kMaxResponders) {
            hDebugPrint("Responder table full at %zu hosts\n", responders.size());
            full = true;
        }
    };
    while (!sockets.empty() && !full) {
        const Clock::time_point now = Clock::now();
        for (size_t i = sockets.size(); i-- > 0;) {
            if (probing[i].until <= now)
                done(i);
        }
        if (sockets.empty())
            break;
        Clock::time_point next = probing[0].until;
        for (const Probing& p : probing)
            next = Sooner(next, p.until);
        const IpGot got = IpReceive(sockets, next, true, g_stopDiscovery, take);
        if (got == IpGot::Failed) {
            hDebugPrint("Select return -1 %s\n", strerror(errno));
            break;
        }
        if (got == IpGot::Over && g_stopDiscovery.load())
            break;
    }
    while (!sockets.empty())
        done(sockets.size() - 1);
}

// Lists a responder whose device-id answer names a supported model.
void ListIfSupported(const in_addr& host, const std::vector<unsigned char>& answer)
{
    PrinterInfo info;
    if (!IpReadDeviceId(answer.data(), answer.size(), &info))
        return;
    if (!IsDorvel(info.szModel))
        return;

    char entry[256];
    snprintf(entry, sizeof entry, "Halvo %s @%s\n", IpShortModelName(info.szModel), Dotted(host).c_str());
    hDebugPrint("Response is %s\n", info.szModel);
    g_PrinterList.append(QString::fromLatin1(entry));
    hDebugPrint("Count Inside Is %d\n", static_cast<int>(g_PrinterList.count()));
    hDebugPrint("Printer manufacture is %s\n", info.szManufacturer);
    hDebugPrint("Printer modal is %s\n", info.szModel);
}

// Asks every responder for its device id at once, then keeps each one's first
// answer (from its own address and the SNMP port) until a device-id wait
// after the last request, or the run's end. Asked together, no number of
// silent or slow hosts ahead of it keeps a printer from being asked. The
// supported ones are listed in the order they answered the probe.
void AskDeviceIds(const std::vector<in_addr>& hosts, int port, const std::vector<unsigned char>& request,
                  Clock::duration second, Clock::time_point runEnd)
{
    if (hosts.empty())
        return;
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        hDebugPrint("No socket for the device-id requests: %s\n", strerror(errno));
        return;
    }
    SetReceiveTimeout(fd);
    std::vector<pollfd> sockets = {{fd, POLLIN, 0}};
    std::vector<std::vector<unsigned char>> answers(hosts.size());
    std::vector<bool> answered(hosts.size(), false);
    size_t waiting = hosts.size();
    const auto take = [&](size_t, ssize_t n, const sockaddr_in& from, const unsigned char* bytes) {
        if (n < 0 || from.sin_port != htons(static_cast<uint16_t>(port)))
            return;
        for (size_t i = 0; i < hosts.size(); ++i) {
            if (!answered[i] && hosts[i].s_addr == from.sin_addr.s_addr) {
                answers[i].assign(bytes, bytes + n);
                answered[i] = true;
                --waiting;
                break;
            }
        }
    };
    // One request, then a look at what came back, until every host is
    // asked: the answers cannot pile up past the socket's buffer.
    size_t asked = 0;
    Clock::time_point until = runEnd;
    for (;;) {
        const bool sending = asked < hosts.size();
        if (sending) {
            if (g_stopDiscovery.load() || Clock::now() >= runEnd) {
                hDebugPrint("Discovery ended before every host was asked\n");
                break;
            }
            const sockaddr_in to = Endpoint(hosts[asked], port);
            (void)sendto(fd, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            hDebugPrint("Waiting for receive from 2@@@ \n");
            hDebugPrint("IP address is: %s\n", Dotted(hosts[asked]).c_str());
            if (++asked == hosts.size())
                until = Sooner(Clock::now() + second * kDeviceIdSeconds, runEnd);
        } else if (waiting == 0) {
            break;
        }
        const IpGot got = IpReceive(sockets, until, !sending, g_stopDiscovery, take);
        if (got == IpGot::Failed)
            hDebugPrint("Select return -1 %s\n", strerror(errno));
        if (got == IpGot::Failed || (got == IpGot::Over && !sending))
            break;
    }
    close(fd);
    for (size_t i = 0; i < asked; ++i) {
        if (!answered[i]) {
            errno = EAGAIN;
            perror("recev");
            hDebugPrint("Cant able to receive anything %s\n", strerror(EAGAIN));
            continue;
        }
        ListIfSupported(hosts[i], answers[i]);
    }
}

std::string AddressList(const std::vector<in_addr>& addresses)
{
    std::string text;
    for (const in_addr& a : addresses)
        text += (text.empty() ? "" : " ") + Dotted(a);
    return text.empty() ? "none" : text;
}

} // namespace

long IpDiscoverySecondMs()
{
    return Setting("DV_SNMP_DISCOVERY_UNIT_MS", 1, 1000, 1000);
}

void IpStopDiscovery(bool stop)
{
    g_stopDiscovery.store(stop);
}

bool IsDorvel(const char* model)
{
    printf("PrinterInfo.szModel %s\n", model);
    for (const char* supported : kSupportedModels) {
        if (strcmp(model, supported) == 0)
            return true;
    }
    return false;
}

void GetHalvoDorvelPrinters()
{
    hDebugPrint("GetHalvoDorvelPrinters\n");

    char hostName[256];
    memset(hostName, 0, sizeof hostName);
    errno = 0;
    gethostname(hostName, sizeof hostName - 1);
    perror("gethostname ");
    errno = 0;
    const std::vector<in_addr> locals = LocalAddresses();
    const int err = errno;
    fprintf(stderr, "getifaddrs : %s: %s\n", strerror(err), AddressList(locals).c_str());
    if (locals.empty())
        hDebugPrint("No local IPv4 address to probe from\n");

    g_PrinterList = QStringList{QStringLiteral("Enter IP Address Manually\n")};

    const std::string community = Community();
    const int port = SnmpPort();
    const in_addr target = ProbeTarget();
    const std::vector<unsigned char> probe = SnmpMessage(community, kProbePdu, sizeof kProbePdu);
    // One bound for the whole run: no host, however it answers, holds the
    // pane longer. The probes, from every local address at once, end in time
    // to leave the device-id requests their share.
    const Clock::duration second = std::chrono::milliseconds(IpDiscoverySecondMs());
    const Clock::duration bound = RunBound(second);
    const Clock::time_point runEnd = Clock::now() + bound;
    const Clock::time_point probesEnd = runEnd - DeviceIdShare(second, bound);
    std::vector<in_addr> responders;
    if (!g_stopDiscovery.load())
        Probe(locals, target, port, probe, responders, second, probesEnd);
    hDebugPrint("Total Printers avialable in the Network %d\n", static_cast<int>(responders.size()));

    const std::vector<unsigned char> request = SnmpMessage(community, kDeviceIdPdu, sizeof kDeviceIdPdu);
    AskDeviceIds(responders, port, request, second, runEnd);
    hDebugPrint("Returning to UI**\n");
}
