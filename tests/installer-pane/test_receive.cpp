// Discovery's one wait-and-read over its sockets, on loopback: the end and
// the stop come before whatever is queued, and each look takes one
// datagram a socket.
#include "IpReceive.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The port stays zero in the value-initialised address, so the kernel picks a free one for each
// socket. The caller owns the descriptor and has to close it.
int BoundSocket()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in me{};
    me.sin_family = AF_INET;
    me.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me), 0);
    return fd;
}

// Two receiving sockets and a sender on loopback.
class Sockets {
public:
    Sockets() : m_sender(BoundSocket())
    {
        for (int i = 0; i < 2; ++i)
            polled.push_back({BoundSocket(), POLLIN, 0});
    }
    ~Sockets()
    {
        for (const pollfd& p : polled)
            close(p.fd);
        close(m_sender);
    }
    // A copy would hold the same descriptors, and its destructor would close them a second time.
    Sockets(const Sockets&) = delete;
    Sockets& operator=(const Sockets&) = delete;

    void Send(size_t to, const std::string& text)
    {
        sockaddr_in address{};
        socklen_t size = sizeof address;
        // The kernel chose the port at bind time, so the destination has to be asked of the
        // receiving socket.
        getsockname(polled[to].fd, reinterpret_cast<sockaddr*>(&address), &size);
        ASSERT_EQ(sendto(m_sender, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&address), size),
                  static_cast<ssize_t>(text.size()));
    }

    // Datagrams still queued on one socket.
    int Queued(size_t at)
    {
        int n = 0;
        char buffer[64];
        while (recv(polled[at].fd, buffer, sizeof buffer, MSG_DONTWAIT) >= 0)
            ++n;
        return n;
    }

    // The index in this vector is the socket number passed to Send and Queued, and the one the
    // receive callback reports.
    std::vector<pollfd> polled;

private:
    int m_sender;
};

struct Taken {
    size_t socket;
    std::string text;
};

struct Look {
    IpGot got;
    std::vector<Taken> taken;
    double seconds;
};

// Makes a single IpReceive call and keeps its result, the datagrams it handed over and the time it
// took. The callback copies the bytes at their given length; a negative length is recorded as
// "error" without touching the bytes.
Look LookOnce(Sockets& s, Clock::time_point until, bool wait, const std::atomic<bool>& stop)
{
    Look look{IpGot::Failed, {}, 0.0};
    const auto start = Clock::now();
    look.got = IpReceive(s.polled, until, wait, stop, [&](size_t i, ssize_t n, const sockaddr_in&, const unsigned char* bytes) {
        look.taken.push_back({i, n < 0 ? std::string("error") : std::string(reinterpret_cast<const char*>(bytes), n)});
    });
    look.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return look;
}

} // namespace

TEST(Receive, EndAndStopComeBeforeWhatIsQueued)
{
    struct Case {
        const char* name;
        milliseconds untilFromNow;
        bool wait;
        bool stopped;
    };
    // A deadline of -1 ms has already passed, while 10000 ms is far off, so in the last two rows
    // only the stop flag can lead to Over.
    const Case table[] = {
        {"time up, waiting", milliseconds(-1), true, false},
        {"time up, only looking", milliseconds(-1), false, false},
        {"stopped, time left", milliseconds(10000), true, true},
        {"stopped, only looking", milliseconds(10000), false, true},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        Sockets s;
        for (int i = 0; i < 3; ++i)
            s.Send(0, "flood");
        s.Send(1, "answer");
        const std::atomic<bool> stop{c.stopped};

        const Look look = LookOnce(s, Clock::now() + c.untilFromNow, c.wait, stop);
        EXPECT_EQ(look.got, IpGot::Over);
        EXPECT_TRUE(look.taken.empty());
        EXPECT_LT(look.seconds, 0.5);
        // Three and one were sent, so these counts show that nothing was read and dropped on the
        // way out.
        EXPECT_EQ(s.Queued(0), 3);
        EXPECT_EQ(s.Queued(1), 1);
    }
}

// However many datagrams one socket holds, a look takes one from it and one
// from every other readable socket.
TEST(Receive, OneDatagramASocketALook)
{
    for (const bool wait : {true, false}) {
        SCOPED_TRACE(wait ? "waiting" : "only looking");
        Sockets s;
        for (const char* text : {"first", "second", "third"})
            s.Send(0, text);
        s.Send(1, "answer");
        const std::atomic<bool> stop{false};

        const Look look = LookOnce(s, Clock::now() + milliseconds(10000), wait, stop);
        EXPECT_EQ(look.got, IpGot::Read);
        ASSERT_EQ(look.taken.size(), 2u);
        EXPECT_EQ(look.taken[0].socket, 0u);
        EXPECT_EQ(look.taken[0].text, "first");
        EXPECT_EQ(look.taken[1].socket, 1u);
        EXPECT_EQ(look.taken[1].text, "answer");
        // Of the three datagrams sent here one was taken, so two stay queued for later looks.
        EXPECT_EQ(s.Queued(0), 2);
    }
}

TEST(Receive, NothingQueued)
{
    Sockets s;
    const std::atomic<bool> stop{false};

    // An empty look that does not wait ends at once with Nothing; one that waits until its
    // deadline ends with Over.
    const Look looking = LookOnce(s, Clock::now() + milliseconds(10000), false, stop);
    EXPECT_EQ(looking.got, IpGot::Nothing);
    EXPECT_LT(looking.seconds, 0.5);

    const Look waiting = LookOnce(s, Clock::now() + milliseconds(200), true, stop);
    EXPECT_EQ(waiting.got, IpGot::Over);
    // The deadline is computed before LookOnce starts its own clock, so the measured wait can fall
    // slightly short of 200 ms.
    EXPECT_GE(waiting.seconds, 0.19);
    EXPECT_LT(waiting.seconds, 1.0);
}

// The pane's stop ends a wait that has long to run within a slice or so.
TEST(Receive, StopEndsAWait)
{
    Sockets s;
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        std::this_thread::sleep_for(milliseconds(100));
        stop.store(true);
    });
    const Look look = LookOnce(s, Clock::now() + milliseconds(10000), true, stop);
    // The thread writes to stop by reference, so it has to finish before this frame goes away.
    stopper.join();
    EXPECT_EQ(look.got, IpGot::Over);
    EXPECT_LT(look.seconds, 1.0);
}
