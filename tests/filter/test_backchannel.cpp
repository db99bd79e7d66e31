/*
 * Runs the back channel transport in a forked child whose descriptors 1, 3 and 4 are socket or
 * pipe ends, while the parent plays the other side: it reads the print data, answers drain
 * requests, feeds or withholds answers and sends signals. The child judges its own calls and
 * reports by exit status, because a gtest failure noted there would not reach the parent. The
 * parent checks which bytes arrive and when. Only the test of queue names works without a child.
 */
#include <gtest/gtest.h>

#include <cups/sidechannel.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "BackChannelCommunication.h"
#include "DeviceCommunication.h"
#include "FilterChild.h"
#include "SKCProtocol.h"

namespace {

using filter_child::Descriptors;

// A connected socket pair, closed at the end of its scope. It must not be copied, since both
// copies would close the same descriptors.
struct Pair {
    int fd[2] = {-1, -1};
    Pair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd), 0); }
    ~Pair()
    {
        for (int f : fd)
            if (f >= 0)
                close(f);
    }
    void CloseEnd(int i)
    {
        // The -1 keeps the destructor from closing a number that may belong to another descriptor
        // by then.
        close(fd[i]);
        fd[i] = -1;
    }
};

// Byte i is i * 31 + seed cut to eight bits, so seed 1 gives 1, 32, 63. As 31 is odd, the bytes
// repeat only after 256.
std::string Pattern(size_t n, int seed)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 31 + static_cast<size_t>(seed)) & 0xFF);
    return s;
}

// The lower-case word filter selects the back channel wherever it stands in the name. The
// transport builder is shared by the whole program, so it is cleared at the end for later tests.
TEST(BackChannelChoice, QueueNameSelectsTheTransport)
{
    InstallBackChannelTransport();
    struct Case {
        const char* name;
        bool backChannel;
    } cases[] = {
        {"filter", true},
        {"card-filter-queue", true},
        {"Filter", false},
        {"RK710", false},
        {"", false},
    };
    for (const Case& c : cases) {
        DeviceCommunication link(c.name, true);
        DorvelCommunication* t = link.GetTransport();
        EXPECT_EQ(dynamic_cast<BackChannelCommunication*>(t) != nullptr, c.backChannel) << c.name;
        EXPECT_EQ(link.GetDeviceStatusInfo(), c.backChannel ? 1 : 0) << c.name;
        EXPECT_FALSE(link.isEthernetPrinter()) << c.name;
    }
    SKCProtocol protocol("filter");
    EXPECT_EQ(protocol.GetDeviceStatus(), 1);
    DeviceCommunication::SetTransportBuilder(nullptr);
}

// The parent notes how many bytes have arrived at each drain request and only then answers it. A
// request sent ahead of its data would give a count below 16 or 65516.
TEST(BackChannelWrite, EachWriteArrivesWholeBeforeItsDrainRequest)
{
    Pair data, side;
    const std::string header = Pattern(16, 1);
    const std::string payload = Pattern(65500, 7);
    Descriptors fds;
    fds.out = data.fd[1];
    fds.sideChannel = side.fd[1];
    pid_t pid = filter_child::Start(fds, [&] {
        BackChannelCommunication link;
        int a = link.SendDataToPrinter(header.data(), static_cast<int>(header.size()));
        int b = link.SendDataToPrinter(payload.data(), static_cast<int>(payload.size()));
        return a == 16 && b == 65500 ? 0 : 1;
    });
    data.CloseEnd(1);
    side.CloseEnd(1);
    // Lets drainData() stop at an empty socket instead of waiting for more.
    fcntl(data.fd[0], F_SETFL, O_NONBLOCK);

    std::string received;
    std::vector<size_t> atDrain;
    auto drainData = [&] {
        char buf[8192];
        ssize_t n;
        while ((n = read(data.fd[0], buf, sizeof buf)) > 0)
            received.append(buf, static_cast<size_t>(n));
    };
    for (int rounds = 0; rounds < 1000 && atDrain.size() < 2; ++rounds) {
        struct pollfd p[2] = {{data.fd[0], POLLIN, 0}, {side.fd[0], POLLIN, 0}};
        poll(p, 2, 10);
        drainData();
        if (p[1].revents & POLLIN) {
            unsigned char request[4];
            if (read(side.fd[0], request, sizeof request) != 4)
                break;
            EXPECT_EQ(request[0], CUPS_SC_CMD_DRAIN_OUTPUT);
            // Bytes may have come in since the first drainData(); whatever was written before the
            // request is readable now and must be counted.
            drainData();
            atDrain.push_back(received.size());
            unsigned char answer[4] = {CUPS_SC_CMD_DRAIN_OUTPUT, CUPS_SC_STATUS_OK, 0, 0};
            ASSERT_EQ(write(side.fd[0], answer, sizeof answer), 4);
        }
    }
    EXPECT_EQ(filter_child::Wait(pid), 0);
    drainData();
    EXPECT_TRUE(received == header + payload) << received.size();
    EXPECT_EQ(atDrain, (std::vector<size_t>{16, 16 + 65500}));
}

// Set in the child, where the handler runs; the parent's copy stays 0.
volatile sig_atomic_t g_terminated = 0;

void NoteTerm(int)
{
    g_terminated = 1;
}

TEST(BackChannelWrite, SigtermDuringABlockedWriteLosesNoBytes)
{
    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    // A small pipe, so the child's write blocks at once.
    fcntl(pipeFds[1], F_SETPIPE_SZ, 4096);
    const int capacity = fcntl(pipeFds[1], F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    const std::string data = Pattern(100000, 3);
    const std::string cancel = Pattern(16, 9);
    Descriptors fds;
    fds.out = pipeFds[1];
    fds.sideChannel = -1;
    pid_t pid = filter_child::Start(fds, [&] {
        // As the filter does it: no SA_RESTART.
        struct sigaction sa = {};
        sa.sa_handler = NoteTerm;
        sigaction(SIGTERM, &sa, nullptr);
        BackChannelCommunication link;
        int a = link.SendDataToPrinter(data.data(), static_cast<int>(data.size()));
        int b = link.SendDataToPrinter(cancel.data(), static_cast<int>(cancel.size()));
        // The signal is not lost either.
        return a == 100000 && b == 16 && g_terminated ? 0 : 1;
    });
    // With the parent's write end closed, the read loop below sees end of file once the child
    // exits.
    close(pipeFds[1]);

    // A full pipe: the child waits in its write.
    int queued = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until && ioctl(pipeFds[0], FIONREAD, &queued) == 0 && queued < capacity)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(queued, capacity);
    // The pauses keep the signals apart, as pending ones of the same kind merge into one. A write
    // that has moved bytes comes back short, one that has moved none fails with EINTR; after both,
    // the transport must go on at the right byte.
    for (int i = 0; i < 3; ++i) {
        kill(pid, SIGTERM);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    std::string received;
    char buf[8192];
    ssize_t n;
    while ((n = read(pipeFds[0], buf, sizeof buf)) > 0)
        received.append(buf, static_cast<size_t>(n));
    close(pipeFds[0]);
    EXPECT_EQ(filter_child::Wait(pid), 0);
    EXPECT_EQ(received.size(), data.size() + cancel.size());
    EXPECT_TRUE(received == data + cancel);
}

// The 10, 12 and 10 bytes come 60 ms apart, so a single read would give only the first piece. The
// call must go on until it holds all 32.
TEST(BackChannelRead, PiecesAreGatheredIntoOneHeader)
{
    Pair channel;
    const std::string answer = Pattern(32, 3);
    Descriptors fds;
    fds.backChannel = channel.fd[1];
    pid_t pid = filter_child::Start(fds, [&] {
        BackChannelCommunication link(nullptr, 5.0);
        char buf[32];
        int n = link.GetDataFromPrinter(buf, 32);
        return n == 32 && memcmp(buf, answer.data(), 32) == 0 ? 0 : 1;
    });
    channel.CloseEnd(1);
    size_t at = 0;
    for (size_t piece : {10u, 12u, 10u}) {
        ASSERT_EQ(write(channel.fd[0], answer.data() + at, piece), static_cast<ssize_t>(piece));
        at += piece;
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    EXPECT_EQ(filter_child::Wait(pid), 0);
}

// How a read ends when the printer gives nothing. Every case must end on its
// own: CUPS's own read waits for ever on a missing descriptor 3.
enum class Setup { PeerClosed, Silent, NoDescriptor, Cancelled, DescriptorAfterBuild };

struct EndCase {
    const char* name;
    Setup setup;
    int result;
    int error;
};

// Names the case in test listings instead of its raw bytes.
void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

class BackChannelReadEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(BackChannelReadEnd, NeverWaitsOnAMissingPrinter)
{
    const EndCase& c = GetParam();
    Pair channel;
    Descriptors fds;
    fds.backChannel = c.setup == Setup::NoDescriptor || c.setup == Setup::DescriptorAfterBuild ? -1 : channel.fd[1];
    const int late = channel.fd[1];
    // Closed before the fork, because a copy of this end inherited by the child would keep the
    // connection open and hide the end of file.
    if (c.setup == Setup::PeerClosed)
        channel.CloseEnd(0);
    // With data waiting, a transport that took up the new descriptor 3 would return 4 bytes. One
    // that found it missing when built must go on failing with EBADF.
    if (c.setup == Setup::DescriptorAfterBuild) {
        ASSERT_EQ(write(channel.fd[0], "late", 4), 4);
    }
    pid_t pid = filter_child::Start(fds, [&] {
        static volatile sig_atomic_t stop = 0;
        stop = c.setup == Setup::Cancelled ? 1 : 0;
        // Only the silent printer gets a short limit; the other cases must end for their own
        // reason and not with ETIMEDOUT.
        BackChannelCommunication link(&stop, c.setup == Setup::Silent ? 0.3 : 60.0);
        if (c.setup == Setup::DescriptorAfterBuild)
            dup2(late, 3);
        char buf[32];
        errno = 0;
        int n = link.GetDataFromPrinter(buf, 32);
        int error = errno;
        if (n != c.result || error != c.error)
            fprintf(stderr, "read gave %d, errno %d\n", n, error);
        return n == c.result && error == c.error ? 0 : 1;
    });
    EXPECT_EQ(filter_child::Wait(pid, 10000), 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Ends, BackChannelReadEnd,
    ::testing::Values(EndCase{"PeerClosed", Setup::PeerClosed, 0, 0},
        EndCase{"Silent", Setup::Silent, -1, ETIMEDOUT},
        EndCase{"NoDescriptor", Setup::NoDescriptor, -1, EBADF},
        EndCase{"Cancelled", Setup::Cancelled, -1, EINTR},
        EndCase{"DescriptorAfterBuild", Setup::DescriptorAfterBuild, -1, EBADF}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

} // namespace
