// Within the plug-in: the one place where discovery waits for and reads
// datagrams, for both of its phases.
#ifndef IPRECEIVE_H
#define IPRECEIVE_H

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

// How often a wait looks whether the run was stopped.
const long long kIpReceiveSliceMs = 50;
// The receive buffer of each phase.
const size_t kIpReceiveBuffer = 1024;

enum class IpGot {
    Read,    // one datagram of each readable socket handed over
    Nothing, // nothing queued, and no wait asked for
    Over,    // `until` has come, or the run was stopped
    Failed,  // the wait failed (errno set)
};

// One look at a phase's sockets: waits until one is readable (until `until`
// when `wait`, else not at all), then hands one datagram of each readable
// socket to take(index, size or -1 with errno, sender, bytes); at most
// kIpReceiveBuffer - 1 bytes, zero-filled behind. The stop and `until` are
// looked at before the sockets on every call, so no number of queued
// datagrams holds a wait past its end; one datagram a socket a look keeps a
// flooded socket from hiding the others.
template <typename Take>
IpGot IpReceive(std::vector<pollfd>& sockets, std::chrono::steady_clock::time_point until, bool wait,
                const std::atomic<bool>& stop, Take take)
{
    using namespace std::chrono;
    for (;;) {
        if (stop.load())
            return IpGot::Over;
        const steady_clock::duration left = until - steady_clock::now();
        if (left <= steady_clock::duration::zero())
            return IpGot::Over;
        const long long ms = wait ? std::min<long long>(ceil<milliseconds>(left).count(), kIpReceiveSliceMs) : 0;
        const int r = poll(sockets.data(), sockets.size(), static_cast<int>(ms));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return IpGot::Failed;
        if (r == 0) {
            if (!wait)
                return IpGot::Nothing;
            continue;
        }
        for (size_t i = 0; i < sockets.size(); ++i) {
            if (sockets[i].revents == 0)
                continue;
            unsigned char buffer[kIpReceiveBuffer];
            memset(buffer, 0, sizeof buffer);
            sockaddr_in from{};
            socklen_t fromSize = sizeof from;
            const ssize_t n = recvfrom(sockets[i].fd, buffer, sizeof buffer - 1, MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr*>(&from), &fromSize);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                continue;
            take(i, n, from, static_cast<const unsigned char*>(buffer));
        }
        return IpGot::Read;
    }
}

#endif
