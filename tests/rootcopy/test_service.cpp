// dvrootcopyd as a plain process: bitmaps into a scratch images folder, and
// PPDs through a private CUPS scheduler. Root only (the scheduler, and
// asking as another user).
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "BmpFile.h"
#include "DvRootCopy.h"
#include "ModelPPDs.h"
#include "PrivateCups.h"
#include "RootCopyHarness.h"
#include "RootCopyService.h"

namespace {

using dvtest::Ask;
using dvtest::MakeBmpFile;
using dvtest::RootCopyDaemon;
using dvtest::Slurp;
using dvtest::Snapshot;
using dvtest::Spit;

const std::vector<std::string> kQuick = {"--request-timeout", "1", "--source-timeout", "2", "--max-bytes", "65536"};
// The quiet gap that ends a request, for clients that send it in one piece.
const char kQuickQuietMs[] = "20";

mode_t Mode(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

class BitmapServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "the service's tests run as root";
        dvtest::EnvOverride quiet("DV_ROOTCOPY_QUIET_MS", kQuickQuietMs);
        m_service.reset(new RootCopyDaemon(kQuick));
        ASSERT_GT(m_service->Port(), 0) << "dvrootcopyd did not start";
    }
    RootCopyDaemon& Service() { return *m_service; }
    std::string Request(const std::string& source, const std::string& name)
    {
        return Service().Sources() + source + "|" + Service().Images() + name;
    }

    std::unique_ptr<RootCopyDaemon> m_service;
};

TEST_F(BitmapServiceTest, OneAndTwentyFourBitsCopiedByteForByte)
{
    const std::string mono = MakeBmpFile(230, 130, 1);
    const std::string colour = MakeBmpFile(33, 7, 24);
    Spit(Service().Sources() + "mono.bmp", mono, 0600);
    Spit(Service().Sources() + "colour.bmp", colour, 0600);
    EXPECT_EQ(Ask(Service().Port(), Request("mono.bmp", "Mono Logo.bmp")), "OK");
    EXPECT_EQ(Ask(Service().Port(), Request("colour.bmp", "colour.BMP")), "OK");

    EXPECT_EQ(Slurp(Service().Images() + "Mono Logo.bmp"), mono);
    EXPECT_EQ(Slurp(Service().Images() + "colour.BMP"), colour);
    EXPECT_EQ(Mode(Service().Images() + "Mono Logo.bmp"), S_IFREG | 0644);
    EXPECT_EQ(Mode(Service().Images() + "colour.BMP"), S_IFREG | 0644);
    // Nothing else: no temporary file left.
    EXPECT_EQ(Snapshot(Service().Images()).size(), 2u);

    // Replacing keeps one file.
    Spit(Service().Sources() + "mono.bmp", MakeBmpFile(8, 8, 1));
    EXPECT_EQ(Ask(Service().Port(), Request("mono.bmp", "Mono Logo.bmp")), "OK");
    EXPECT_EQ(Slurp(Service().Images() + "Mono Logo.bmp"), MakeBmpFile(8, 8, 1));
    EXPECT_EQ(Snapshot(Service().Images()).size(), 2u);
}

// A client may end its side once its request is sent and read the reply. A
// silent connection first holds the service, so the end has come before the
// service looks at who asks.
TEST_F(BitmapServiceTest, ClientThatEndsItsSideIsServed)
{
    Spit(Service().Sources() + "mono.bmp", MakeBmpFile(8, 8, 1), 0600);
    const int holder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(Service().Port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(holder, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(Ask(Service().Port(), Request("mono.bmp", "ended.bmp"), nullptr, false, 10, 0, true), "OK");
    close(holder);
    EXPECT_EQ(Slurp(Service().Images() + "ended.bmp"), MakeBmpFile(8, 8, 1));
}

TEST_F(BitmapServiceTest, RefusedFilesAndNames)
{
    Spit(Service().Sources() + "png.bmp", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(64, '\0'));
    Spit(Service().Sources() + "sixteen.bmp", MakeBmpFile(10, 10, 16));
    Spit(Service().Sources() + "ok.bmp", MakeBmpFile(10, 10, 24));
    Spit(Service().Images() + "dv_full.bmp", "built-in shape");
    const auto before = Snapshot(Service().Images());
    const std::string notAllowed = "ERROR destination not allowed";
    const struct {
        const char* name;
        std::string request;
        std::string reply;
    } cases[] = {
        {"PNG named .bmp", Request("png.bmp", "png.bmp"), "ERROR not a BMP file the driver reads (no BM signature)"},
        {"16 bits", Request("sixteen.bmp", "sixteen.bmp"), "ERROR not a 1-bit or 24-bit bitmap"},
        {"shape name", Request("ok.bmp", "dv_full.bmp"), notAllowed},
        {"shape name, other case", Request("ok.bmp", "DV_Full.bmp"), notAllowed},
        {"bar in the name", Request("ok.bmp", "a|b.bmp"), "ERROR request must be one source, '|' and one destination"},
        {"quote in the name", Request("ok.bmp", "a\"b.bmp"), notAllowed},
        {"not .bmp", Request("ok.bmp", "ok.png"), notAllowed},
        {"hidden name", Request("ok.bmp", ".ok.bmp"), notAllowed},
        {"subfolder", Request("ok.bmp", "sub/ok.bmp"), notAllowed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Ask(Service().Port(), c.request), c.reply) << c.name;
        EXPECT_EQ(Snapshot(Service().Images()), before) << c.name;
    }
}

TEST_F(BitmapServiceTest, LinkAtTheDestinationIsReplacedNotFollowed)
{
    const std::string outside = Service().Sources() + "outside.bmp";
    Spit(outside, "not to be overwritten");
    ASSERT_EQ(symlink(outside.c_str(), (Service().Images() + "logo.bmp").c_str()), 0);
    Spit(Service().Sources() + "new.bmp", MakeBmpFile(4, 4, 24));

    EXPECT_EQ(Ask(Service().Port(), Request("new.bmp", "logo.bmp")), "OK");
    EXPECT_EQ(Mode(Service().Images() + "logo.bmp"), S_IFREG | 0644);
    EXPECT_EQ(Slurp(Service().Images() + "logo.bmp"), MakeBmpFile(4, 4, 24));
    EXPECT_EQ(Slurp(outside), "not to be overwritten");
}

TEST_F(BitmapServiceTest, SourceAndDestinationOneFile)
{
    const std::string path = Service().Images() + "same.bmp";
    Spit(path, MakeBmpFile(4, 4, 1));
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    EXPECT_EQ(Ask(Service().Port(), path + "|" + path), "OK");
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(Snapshot(Service().Images()).size(), 1u);
}

TEST_F(BitmapServiceTest, OtherUserOnlyAsAdminGroupMemberAndWithItsOwnRights)
{
    const dvtest::OtherUser nobody = dvtest::Nobody();
    if (!nobody.found)
        GTEST_SKIP() << "needs the user nobody";
    Spit(Service().Sources() + "open.bmp", MakeBmpFile(6, 6, 24), 0644);
    Spit(Service().Sources() + "root-only.bmp", MakeBmpFile(6, 6, 1), 0600);

    // Default group lpadmin: nobody is not in it.
    const std::string refused = Ask(Service().Port(), Request("open.bmp", "open.bmp"), &nobody);
    EXPECT_EQ(refused, "ERROR not allowed");
    EXPECT_TRUE(Snapshot(Service().Images()).empty());

    RootCopyDaemon members({"--admin-group", nobody.group, "--source-timeout", "2"});
    ASSERT_GT(members.Port(), 0);
    Spit(members.Sources() + "open.bmp", MakeBmpFile(6, 6, 24), 0644);
    Spit(members.Sources() + "root-only.bmp", MakeBmpFile(6, 6, 1), 0600);
    EXPECT_EQ(Ask(members.Port(), members.Sources() + "open.bmp|" + members.Images() + "open.bmp", &nobody), "OK");
    EXPECT_EQ(Slurp(members.Images() + "open.bmp"), MakeBmpFile(6, 6, 24));
    const std::string secret =
        Ask(members.Port(), members.Sources() + "root-only.bmp|" + members.Images() + "secret.bmp", &nobody);
    EXPECT_EQ(secret, "ERROR source is not readable by the asking user");
    EXPECT_EQ(Snapshot(members.Images()).size(), 1u);
}

TEST(RootCopySilence, SilentStrangerRefusedAtOnceThenAdminServed)
{
    const dvtest::OtherUser nobody = dvtest::Nobody();
    if (geteuid() != 0 || !nobody.found)
        GTEST_SKIP() << "needs root and the user nobody";
    // A service that waited for the request first would hold the stranger
    // for 30 s, far beyond the 5 s the stranger waits here.
    RootCopyDaemon service({"--request-timeout", "30"});
    ASSERT_GT(service.Port(), 0);
    EXPECT_EQ(Ask(service.Port(), "", &nobody, true, 5), "ERROR not allowed");
    Spit(service.Sources() + "a.bmp", MakeBmpFile(3, 3, 24));
    EXPECT_EQ(Ask(service.Port(), service.Sources() + "a.bmp|" + service.Images() + "a.bmp", nullptr, false, 5), "OK");
}

// The service, the source of root's request, and the user nobody as the
// stranger who tries to hold that request up.
class RootCopyFlood : public testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0 || !nobody.found)
            GTEST_SKIP() << "needs root and the user nobody";
        m_service.reset(new RootCopyDaemon({"--request-timeout", "30"}));
        ASSERT_GT(m_service->Port(), 0);
        Spit(m_service->Sources() + "a.bmp", MakeBmpFile(3, 3, 24));
    }
    int Port() const { return m_service->Port(); }
    std::string Request() const { return m_service->Sources() + "a.bmp|" + m_service->Images() + "a.bmp"; }
    // Root's request is answered "OK" within 5 s, with the copy made.
    void ExpectRootServedInTime()
    {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Ask(Port(), Request(), nullptr, false, 5), "OK");
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(took, 5.0);
        EXPECT_EQ(Slurp(m_service->Images() + "a.bmp"), MakeBmpFile(3, 3, 24));
    }

    const dvtest::OtherUser nobody = dvtest::Nobody();

private:
    std::unique_ptr<RootCopyDaemon> m_service;
};

// Connections from a user who may not use the service, as fast as one
// process can open them, every second one sending a request; they stay open
// until the test ends. A refusal that waits on the stranger at all, one
// connection at a time, pushes the admin's turn far past its 5 s.
TEST_F(RootCopyFlood, StrangersCannotHoldAnAdminsRequest)
{
    const std::string request = Request();
    const int kStrangers = 500;
    int opened[2], hold[2];
    ASSERT_EQ(pipe2(opened, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(hold, O_CLOEXEC), 0);
    fflush(nullptr);
    const pid_t flood = fork();
    if (flood == 0) {
        close(opened[0]);
        close(hold[1]);
        if (!dvtest::BecomeUser(nobody))
            _exit(3);
        int count = 0;
        for (int i = 0; i < kStrangers; ++i) {
            const int s = dvtest::ConnectLoopback(Port());
            if (s < 0)
                continue;
            ++count;
            if (i % 2 == 1)
                (void)send(s, request.data(), request.size(), MSG_NOSIGNAL);
        }
        (void)!write(opened[1], &count, sizeof count);
        char c;
        (void)!read(hold[0], &c, 1);
        _exit(0);
    }
    ASSERT_GT(flood, 0);
    close(opened[1]);
    close(hold[0]);
    int count = 0;
    EXPECT_EQ(read(opened[0], &count, sizeof count), static_cast<ssize_t>(sizeof count));
    EXPECT_EQ(count, kStrangers) << "the strangers could not all connect";

    ExpectRootServedInTime();

    close(hold[1]);
    close(opened[0]);
    int status = 0;
    waitpid(flood, &status, 0);
}

// Connections from a user who may not use the service that send without
// pause, two writers each, each coming back at once when the service closes
// it, until the test ends. A service that reads a refused or answered
// connection until it is empty keeps reading one of them, and the admin's
// request waits in the queue far past its 5 s.
TEST_F(RootCopyFlood, StrangersSendingWithoutPauseCannotHoldAnAdminsRequest)
{
    const int kStreams = 4;
    struct Stream {
        pid_t pid = -1;
        int report = -1; // connections made, written when it stops
    };
    std::vector<Stream> streams(kStreams);
    int started[2], stop[2];
    ASSERT_EQ(pipe2(started, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(stop, O_CLOEXEC), 0);
    for (Stream& stream : streams) {
        int report[2];
        ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
        fflush(nullptr);
        stream.pid = fork();
        if (stream.pid == 0) {
            close(started[0]);
            close(stop[1]);
            close(report[0]);
            if (!dvtest::BecomeUser(nobody))
                _exit(3);
            const std::string block(1 << 20, 'x');
            const timeval slice = {0, 100000};
            // Stops when the test closes its end, after 30 s or 100000
            // connections in any case.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            int connections = 0;
            pollfd ended = {stop[0], POLLIN, 0};
            while (poll(&ended, 1, 0) == 0 && connections < 100000 && std::chrono::steady_clock::now() < until) {
                const int s = dvtest::ConnectLoopback(Port(), &slice);
                if (s < 0) {
                    usleep(10000);
                    continue;
                }
                // Back once: the service has cut it off.
                if (++connections == 2)
                    (void)!write(started[1], "s", 1);
                // Two writers, so the connection has bytes waiting even
                // while one of them waits for the processor.
                std::atomic<bool> over{false};
                const auto pump = [&] {
                    while (!over) {
                        const ssize_t n = send(s, block.data(), block.size(), MSG_NOSIGNAL);
                        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                            over = true; // closed by the service: come back
                        pollfd stopped = {stop[0], POLLIN, 0};
                        if (poll(&stopped, 1, 0) != 0 || std::chrono::steady_clock::now() >= until)
                            over = true;
                    }
                };
                std::thread second(pump);
                pump();
                second.join();
                close(s);
            }
            (void)!write(report[1], &connections, sizeof connections);
            _exit(0);
        }
        ASSERT_GT(stream.pid, 0);
        close(report[1]);
        stream.report = report[0];
    }
    close(started[1]);
    close(stop[0]);
    // Every stream cut off once and back in full flow before the admin asks
    // (10 s at most: a service that never cuts one off is stuck in it).
    int back = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    pollfd cut = {started[0], POLLIN, 0};
    while (back < kStreams && std::chrono::steady_clock::now() < until) {
        char c;
        if (poll(&cut, 1, 100) > 0 && read(started[0], &c, 1) == 1)
            ++back;
    }
    EXPECT_EQ(back, kStreams) << "a stream was never cut off";
    usleep(500000);

    ExpectRootServedInTime();

    close(stop[1]);
    close(started[0]);
    for (Stream& stream : streams) {
        int connections = 0;
        EXPECT_EQ(read(stream.report, &connections, sizeof connections), static_cast<ssize_t>(sizeof connections));
        // Cut off and back again at least once: the service closed it.
        EXPECT_GT(connections, 1);
        close(stream.report);
        int status = 0;
        waitpid(stream.pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

// The service holding answered connections a whole second, and the user
// nobody as the stranger who sends too much.
class RootCopyExcess : public testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0 || !nobody.found)
            GTEST_SKIP() << "needs root and the user nobody";
        dvtest::EnvOverride quiet("DV_ROOTCOPY_QUIET_MS", "1000");
        m_service.reset(new RootCopyDaemon(kQuick));
        ASSERT_GT(m_service->Port(), 0);
    }
    RootCopyDaemon& Service() { return *m_service; }

    const dvtest::OtherUser nobody = dvtest::Nobody();

private:
    std::unique_ptr<RootCopyDaemon> m_service;
};

// A stranger that sends 16 MiB in one go, far more than the socket buffers
// between it and the service hold: the service reads at most 64 KiB of it and
// resets the connection, so the send is cut off. One that read on to the end
// would take it all in the second it is held.
TEST_F(RootCopyExcess, StrangerSendingMoreThanTheBoundIsCutOff)
{
    RootCopyDaemon& service = Service();
    const std::string block(16 << 20, 'x');
    const std::string end = dvtest::InChildAs(nobody, [&] {
        const timeval most = {10, 0};
        const int s = dvtest::ConnectLoopback(service.Port(), &most);
        if (s < 0)
            return std::string("<no connection>");
        size_t sent = 0;
        ssize_t n = 0;
        while (sent < block.size() && (n = send(s, block.data() + sent, block.size() - sent, MSG_NOSIGNAL)) > 0)
            sent += static_cast<size_t>(n);
        return std::string(sent == block.size() ? "all sent"
                           : (errno == ECONNRESET || errno == EPIPE) ? "cut off"
                                                                      : "send failed otherwise");
    });
    EXPECT_EQ(end, "cut off");
}

// One stranger's connection is read at most 64 KiB over its whole life, the
// bytes before the reply and those after it together, and one that has
// used the budget is reset, not closed: a plain close leaves the service's
// end waiting on the stranger for a minute. A silent request of root's
// holds the service first, so the bytes before the reply are all there when
// the stranger is answered.
TEST_F(RootCopyExcess, OneBudgetPerConnectionThenAReset)
{
    RootCopyDaemon& service = Service();
    const size_t kib = 1024;
    const struct {
        const char* name;
        size_t before; // sent at once, answered after root's silence
        size_t after;  // sent once the reply is read
        const char* end;
    } cases[] = {
        {"within the budget", 16 * kib, 8 * kib, "ERROR not allowed; not reset"},
        {"the whole budget across the reply", 48 * kib, 16 * kib, "ERROR not allowed; reset"},
        {"past the budget after the reply", 48 * kib, 48 * kib, "ERROR not allowed; reset"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int holder = dvtest::ConnectLoopback(service.Port());
        ASSERT_GE(holder, 0);
        const std::string end = dvtest::InChildAs(nobody, [&] {
            const timeval most = {5, 0};
            const int s = dvtest::ConnectLoopback(service.Port(), &most);
            const std::string before(c.before, 'b');
            const std::string after(c.after, 'a');
            if (s < 0 || send(s, before.data(), before.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(before.size()))
                return std::string("<no connection>");
            std::string reply;
            char buf[64];
            ssize_t n;
            const timeval wait = {5, 0};
            setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            while ((n = recv(s, buf, sizeof buf, 0)) > 0)
                reply.append(buf, static_cast<size_t>(n));
            if (!after.empty() && send(s, after.data(), after.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(after.size()))
                return reply + "; <send after the reply failed>";
            // Past the service's hold, with room: reset or not by then.
            int error = 0;
            for (int i = 0; i < 100 && error == 0; ++i) {
                usleep(20000);
                socklen_t length = sizeof error;
                getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length);
            }
            return reply + (error != 0 ? "; reset" : "; not reset");
        });
        close(holder);
        EXPECT_EQ(end, c.end);
    }
}

// Refused connections' lines: "dvrootcopyd: <who>: <reply>" for the first,
// then the refusals since summed ("..., N more since the last line").
// Returns the refusals they count; *lines: how many there were.
long CountRefusals(const std::string& log, const std::string& line, int* lines)
{
    long count = 0;
    *lines = 0;
    size_t at = 0;
    while ((at = log.find(line, at)) != std::string::npos) {
        at += line.size();
        ++*lines;
        long more = 0;
        if (std::sscanf(log.c_str() + at, ", %ld more since the last line\n", &more) == 1)
            count += more;
        else
            count += log[at] == '\n' ? 1 : 0;
    }
    return count;
}

// Strangers refused many times over write a few lines, which still count
// every refusal; an admitted request keeps its own line: the asker's uid,
// both paths, the reply.
TEST(RootCopyRefusalLog, RefusalsAreSummedAdmittedRequestsEachLogged)
{
    const dvtest::OtherUser nobody = dvtest::Nobody();
    if (geteuid() != 0 || !nobody.found)
        GTEST_SKIP() << "needs root and the user nobody";
    dvtest::TempDir dir("dvrootcopylog.");
    const std::string logPath = dir.File("service.log");
    std::unique_ptr<RootCopyDaemon> service;
    {
        dvtest::StderrInto log(logPath);
        dvtest::EnvOverride quiet("DV_ROOTCOPY_QUIET_MS", kQuickQuietMs);
        service.reset(new RootCopyDaemon(kQuick));
    }
    ASSERT_GT(service->Port(), 0);
    const int kProcesses = 4;
    const int kEach = 300;
    std::vector<std::pair<pid_t, int>> strangers;
    for (int p = 0; p < kProcesses; ++p) {
        int report[2];
        ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
        fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            close(report[0]);
            if (!dvtest::BecomeUser(nobody))
                _exit(3);
            long refused = 0;
            for (int i = 0; i < kEach; ++i) {
                const int s = dvtest::ConnectLoopback(service->Port());
                if (s >= 0)
                    refused += dvtest::ReadToEnd(s) == "ERROR not allowed";
            }
            (void)!write(report[1], &refused, sizeof refused);
            _exit(0);
        }
        ASSERT_GT(pid, 0);
        close(report[1]);
        strangers.emplace_back(pid, report[0]);
    }
    Spit(service->Sources() + "a.bmp", MakeBmpFile(3, 3, 24));
    const std::string source = service->Sources() + "a.bmp";
    const std::string destination = service->Images() + "a.bmp";
    EXPECT_EQ(Ask(service->Port(), source + "|" + destination), "OK");
    long refused = 0;
    for (const auto& s : strangers) {
        long count = 0;
        EXPECT_EQ(read(s.second, &count, sizeof count), static_cast<ssize_t>(sizeof count));
        refused += count;
        close(s.second);
        int status = 0;
        waitpid(s.first, &status, 0);
    }
    EXPECT_EQ(refused, kProcesses * kEach);
    // Stopped, it writes what it still counts.
    service.reset();
    const std::string log = Slurp(logPath);
    int lines = 0;
    EXPECT_EQ(CountRefusals(log, "dvrootcopyd: uid " + std::to_string(nobody.uid) + ": ERROR not allowed", &lines),
              refused)
        << log;
    EXPECT_GE(lines, 1);
    EXPECT_LE(lines, 10) << log;
    EXPECT_LT(log.size(), 2048u) << log;
    EXPECT_NE(log.find("dvrootcopyd: uid 0 \"" + source + "\" -> \"" + destination + "\": OK\n"), std::string::npos)
        << log;
}

// The askers past the ones the log keeps counts for are summed together.
TEST(RootCopyRefusalLog, AskersPastTheMostAreSummedTogether)
{
    dvtest::TempDir dir("dvrootcopylog.");
    const std::string logPath = dir.File("refusals.log");
    {
        dvtest::StderrInto log(logPath);
        DvRefusalLog refusals(60, 2);
        for (int round = 0; round < 3; ++round)
            for (const char* who : {"uid 1001", "uid 1002", "uid 1003", "uid 1004", "unknown asker"})
                refusals.Note(who, "ERROR not allowed");
    }
    const std::string log = Slurp(logPath);
    const struct {
        const char* who;
        long refusals;
    } cases[] = {{"uid 1001", 3}, {"uid 1002", 3}, {"other askers", 9}};
    int all = 0;
    for (const auto& c : cases) {
        int lines = 0;
        EXPECT_EQ(CountRefusals(log, std::string("dvrootcopyd: ") + c.who + ": ERROR not allowed", &lines), c.refusals)
            << c.who << "\n" << log;
        EXPECT_EQ(lines, 2) << c.who;
        all += lines;
    }
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), all) << log;
}

// Root's connection queued behind hundreds of strangers' (the service
// stopped while they connect): with descriptors to spare, root is served
// before the first stranger is answered; with fewer than the connections,
// those past its budget wait in the kernel's queue. Either way root is
// served and every stranger gets its refusal.
TEST(RootCopyOrder, AdminQueuedBehindStrangersServedFirst)
{
    const dvtest::OtherUser nobody = dvtest::Nobody();
    if (geteuid() != 0 || !nobody.found)
        GTEST_SKIP() << "needs root and the user nobody";
    const struct {
        unsigned files; // the service's descriptor limit; 0: as inherited
        int strangers;
        bool rootFirst;
    } cases[] = {{0, 300, true}, {512, 600, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files);
        dvtest::TempDir dir("dvrootcopyorder.");
        const std::string logPath = dir.File("service.log");
        std::unique_ptr<RootCopyDaemon> service;
        {
            dvtest::StderrInto log(logPath);
            dvtest::EnvOverride quiet("DV_ROOTCOPY_QUIET_MS", kQuickQuietMs);
            service.reset(new RootCopyDaemon(kQuick, "", "", nullptr, c.files));
        }
        ASSERT_GT(service->Port(), 0);
        Spit(service->Sources() + "a.bmp", MakeBmpFile(3, 3, 24));
        ASSERT_EQ(kill(service->Pid(), SIGSTOP), 0);
        // The strangers connect and wait for the word to read their replies.
        int ready[2], go[2];
        ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(go, O_CLOEXEC), 0);
        fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            close(ready[0]);
            close(go[1]);
            if (!dvtest::BecomeUser(nobody))
                _exit(3);
            std::vector<int> fds;
            for (int i = 0; i < c.strangers; ++i)
                fds.push_back(dvtest::ConnectLoopback(service->Port()));
            (void)!write(ready[1], "r", 1);
            char word;
            (void)!read(go[0], &word, 1);
            const timeval wait = {10, 0};
            long refused = 0;
            for (int fd : fds) {
                if (fd < 0)
                    continue;
                setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
                refused += dvtest::ReadToEnd(fd) == "ERROR not allowed";
            }
            (void)!write(ready[1], &refused, sizeof refused);
            _exit(0);
        }
        ASSERT_GT(pid, 0);
        close(ready[1]);
        close(go[0]);
        char word = 0;
        EXPECT_EQ(read(ready[0], &word, 1), 1);
        const std::string source = service->Sources() + "a.bmp";
        const std::string destination = service->Images() + "a.bmp";
        const std::string request = source + "|" + destination;
        const int root = dvtest::ConnectLoopback(service->Port());
        ASSERT_GE(root, 0);
        EXPECT_EQ(send(root, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
        shutdown(root, SHUT_WR);
        const timeval wait = {10, 0};
        setsockopt(root, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        kill(service->Pid(), SIGCONT);
        EXPECT_EQ(dvtest::ReadToEnd(root), "OK");
        close(go[1]);
        long refused = 0;
        EXPECT_EQ(read(ready[0], &refused, sizeof refused), static_cast<ssize_t>(sizeof refused));
        close(ready[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_EQ(refused, c.strangers);
        service.reset();
        const std::string log = Slurp(logPath);
        const size_t served = log.find("dvrootcopyd: uid 0 \"" + source + "\" -> \"" + destination + "\": OK\n");
        const size_t stranger = log.find("dvrootcopyd: uid " + std::to_string(nobody.uid) + ": ERROR not allowed");
        ASSERT_NE(served, std::string::npos) << log;
        ASSERT_NE(stranger, std::string::npos) << log;
        if (c.rootFirst) {
            EXPECT_LT(served, stranger) << log;
        }
    }
}

// A refused uid is kept for its period only, and the oldest goes when the
// most are kept; a uid never refused is never taken for one.
TEST(RootCopyRefusedAskers, KeptForTheirPeriodAndUpToTheMost)
{
    DvRefusedAskers refused(1, 2);
    refused.Add(1001);
    refused.Add(1002);
    EXPECT_TRUE(refused.Refused(1001));
    EXPECT_TRUE(refused.Refused(1002));
    EXPECT_FALSE(refused.Refused(0));
    refused.Add(1003);
    EXPECT_FALSE(refused.Refused(1001)) << "the oldest goes past the most";
    EXPECT_TRUE(refused.Refused(1003));
    usleep(1200000);
    EXPECT_FALSE(refused.Refused(1002)) << "kept past its period";
    EXPECT_FALSE(refused.Refused(1003)) << "kept past its period";
}

// Not running as root, the service can only read as itself: it serves its own
// uid and no one else, root included.
TEST(RootCopyPlainUser, ServesOnlyItsOwnUid)
{
    const dvtest::OtherUser nobody = dvtest::Nobody();
    if (geteuid() != 0 || !nobody.found)
        GTEST_SKIP() << "needs root and the user nobody";
    RootCopyDaemon service(kQuick, "", "", &nobody);
    ASSERT_GT(service.Port(), 0);
    Spit(service.Sources() + "a.bmp", MakeBmpFile(5, 5, 24), 0644);
    const std::string request = service.Sources() + "a.bmp|" + service.Images() + "a.bmp";
    EXPECT_EQ(Ask(service.Port(), request), "ERROR not allowed");
    EXPECT_TRUE(Snapshot(service.Images()).empty());
    EXPECT_EQ(Ask(service.Port(), request, &nobody), "OK");
    EXPECT_EQ(Slurp(service.Images() + "a.bmp"), MakeBmpFile(5, 5, 24));
}

// The listening socket handed over as systemd does (LISTEN_FDS), by its
// stand-alone activator.
TEST(RootCopyActivation, ServesTheSocketItIsHanded)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the service's tests run as root";
    if (dvtest::RunProgram({"systemd-socket-activate", "--help"}) != 0)
        GTEST_SKIP() << "systemd-socket-activate is not installed";
    dvtest::TempDir dir("dvrootcopy.");
    ASSERT_EQ(mkdir(dir.File("images").c_str(), 0755), 0);
    Spit(dir.File("a.bmp"), MakeBmpFile(3, 3, 1));
    int port = 0;
    {
        // A free port: bound and released again.
        int bound = 0;
        const int probe = DvListenLoopback(0, &bound);
        ASSERT_GE(probe, 0);
        close(probe);
        port = bound;
    }
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        setenv("DV_DRIVER_DIR", dir.Path().c_str(), 1);
        execlp("systemd-socket-activate", "systemd-socket-activate", "-l",
               ("127.0.0.1:" + std::to_string(port)).c_str(), "-E", "DV_DRIVER_DIR",
               (std::string(DV_BINARY_DIR) + "/rootcopy/dvrootcopyd").c_str(), "--private-dir",
               dir.File("private").c_str(), nullptr);
        _exit(127);
    }
    ASSERT_GT(child, 0);
    std::string reply;
    for (int i = 0; i < 100; ++i) {
        reply = Ask(port, dir.File("a.bmp") + "|" + dir.File("images/a.bmp"));
        if (reply.compare(0, 8, "<client ") != 0)
            break;
        usleep(100000);
    }
    EXPECT_EQ(reply, "OK");
    EXPECT_EQ(Slurp(dir.File("images/a.bmp")), MakeBmpFile(3, 3, 1));
    pid_t pid = child;
    dvtest::StopPeer(pid);
}

// The service against a scheduler stand-in that stalls at some step: the
// reply comes by the whole request's deadline, whatever the stall, and says
// what became of the PPD.
class StallingSchedulerTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "the service's tests run as root";
    }
    void TearDown() override { dvtest::StopPeer(m_scheduler); }

    // Starts the stand-in with these rules and a service on it whose second
    // of time-outs lasts unitMs, with a quiet gap of quietMs; the queue "rk"
    // has a driver PPD in the service's PPD folder.
    void Start(const std::string& rules, const std::vector<std::string>& options, int unitMs, int quietMs)
    {
        const std::string script = m_dir.File("script.json");
        m_service.reset();
        std::ofstream(script) << "{\"rules\": " << rules << ", \"ppd_dir\": \"" << m_dir.File("ppd") << "\"}";
        mkdir(m_dir.File("ppd").c_str(), 0755);
        dvtest::StopPeer(m_scheduler);
        const int port = dvtest::StartPeer({"python3", std::string(DV_PEERS) + "/ipp_scheduler.py", "--script", script,
                                            "--lifetime", "90"},
                                           m_scheduler);
        ASSERT_GT(port, 0) << "the scheduler stand-in did not start";
        dvtest::EnvOverride unit("DV_ROOTCOPY_UNIT_MS", std::to_string(unitMs));
        dvtest::EnvOverride quiet("DV_ROOTCOPY_QUIET_MS", std::to_string(quietMs));
        m_service.reset(new RootCopyDaemon(options, m_dir.File("ppd") + "/", "127.0.0.1:" + std::to_string(port)));
        ASSERT_GT(m_service->Port(), 0) << "dvrootcopyd did not start";
        Spit(Destination(), Slurp(dvtest::ModelPPD("RK410")));
        Spit(m_service->Sources() + "new.ppd", NewPPD());
    }
    std::string Destination() { return m_dir.File("ppd") + "/rk.ppd"; }
    static std::string NewPPD()
    {
        std::string text = Slurp(dvtest::ModelPPD("RK410"));
        const std::string line = "*DefaultOrientation: 0Landscape";
        const size_t at = text.find(line);
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos)
            text.replace(at, line.size(), "*DefaultOrientation: 1Portrait");
        return text;
    }
    // The reply and the seconds it took from the connection.
    std::string Ask(double* took, double spreadSeconds = 0)
    {
        const auto start = std::chrono::steady_clock::now();
        const std::string reply = dvtest::Ask(m_service->Port(), m_service->Sources() + "new.ppd|" + Destination(),
                                              nullptr, false, 60, spreadSeconds);
        *took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return reply;
    }

    dvtest::TempDir m_dir{"dvstall."};
    pid_t m_scheduler = -1;
    std::unique_ptr<RootCopyDaemon> m_service;
};

TEST_F(StallingSchedulerTest, EveryStallEndsByTheDeadline)
{
    // 3 + 3 + 5 seconds of 0.3 s: 3.3 s for a whole request. (At 0.1 s a
    // loaded machine does not read the source within its 0.3 s.)
    const std::vector<std::string> quick = {"--request-timeout", "3", "--source-timeout", "3", "--scheduler-timeout",
                                            "5"};
    const int unitMs = 300;
    const double whole = 3.3;
    const std::string late = "ERROR scheduler did not answer in time";
    const std::string mayStill = late + "; it may still install the new PPD";
    const struct {
        const char* name;
        const char* rules;
        std::string reply;
        bool taken;
    } cases[] = {
        {"nothing past the first request's headers", R"([{"stall": "headers"}])", late, false},
        {"queue question never answered", R"([{"op": "Get-Printer-Attributes", "stall": "answer"}])", late, false},
        {"half an answer to the queue question", R"([{"op": "Get-Printer-Attributes", "stall": "half"}])", late,
         false},
        {"PPD never answered", R"([{"op": "CUPS-Add-Modify-Printer", "stall": "answer"}])", mayStill, false},
        {"half an answer to the PPD", R"([{"op": "CUPS-Add-Modify-Printer", "stall": "half"}])", mayStill, false},
        {"queue answered late, PPD never",
         R"([{"op": "Get-Printer-Attributes", "delay_ms": 200}, {"op": "CUPS-Add-Modify-Printer", "stall": "answer"}])",
         mayStill, false},
        {"PPD taken, its answer never sent",
         R"([{"op": "CUPS-Add-Modify-Printer", "stall": "answer", "take_ppd": true}])", "OK", true},
        {"all answered", "[]", "OK", false},
    };
    for (const auto& c : cases) {
        Start(c.rules, quick, unitMs, std::stoi(kQuickQuietMs));
        if (HasFatalFailure())
            return;
        double took = 0;
        EXPECT_EQ(Ask(&took), c.reply) << c.name;
        // The work beside the waits takes up to a second or two on a loaded
        // machine; a stall the deadline missed would hold the client's 60 s.
        EXPECT_LT(took, whole + 1.5) << c.name;
        EXPECT_EQ(Slurp(Destination()), c.taken ? NewPPD() : Slurp(dvtest::ModelPPD("RK410"))) << c.name;
    }
}

// The default bounds, 5 + 3 + 20 = 28 s for a whole request, stay inside the
// settings program's default wait of 30 s. Then the same at a second of
// 0.5 s (at 0.1 s the work of a loaded machine outgrows the margin of 0.2 s):
// a request spread over most of its stage, a scheduler that answers the
// queue question late and never the PPD. Stage by stage that is up to
// 1.5 + 8.5 + 10 s; the reply still comes inside the client's 15 s.
TEST_F(StallingSchedulerTest, DefaultBoundsStayInsideTheClientsWait)
{
    {
        dvtest::EnvOverride unset("DV_ROOTCOPY_TIMEOUT", "");
        unsetenv("DV_ROOTCOPY_TIMEOUT");
        DvRootCopyService::Reset();
        const DvRootCopySettings defaults;
        EXPECT_EQ(defaults.WholeSeconds(), 28.0);
        EXPECT_EQ(DvRootCopyService::ReplyTimeout(), 30.0);
        EXPECT_LT(defaults.WholeSeconds(), DvRootCopyService::ReplyTimeout());
    }
    DvRootCopyService::Reset();

    Start(R"([{"op": "Get-Printer-Attributes", "delay_ms": 8500}, {"op": "CUPS-Add-Modify-Printer", "stall": "answer"}])",
          {}, 500, 1000);
    if (HasFatalFailure())
        return;
    double took = 0;
    EXPECT_EQ(Ask(&took, 1.5), "ERROR scheduler did not answer in time; it may still install the new PPD");
    EXPECT_LT(took, 30.0 * 0.5);
}

TEST(RootCopyWaits, EnvironmentShortensThemWithinOneToAThousandMilliseconds)
{
    const struct {
        const char* text; // DV_ROOTCOPY_UNIT_MS and DV_ROOTCOPY_QUIET_MS; null: unset
        double unit;
        double quiet;
    } cases[] = {
        {nullptr, 1.0, 0.2}, {"1000", 1.0, 1.0}, {"100", 0.1, 0.1}, {"1", 0.001, 0.001}, {"999", 0.999, 0.999},
        {"0", 1.0, 0.2},     {"1001", 1.0, 0.2}, {"-5", 1.0, 0.2},  {"", 1.0, 0.2},      {"100ms", 1.0, 0.2},
        {"0.5", 1.0, 0.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "unset");
        dvtest::EnvOverride unit("DV_ROOTCOPY_UNIT_MS", c.text ? c.text : "");
        dvtest::EnvOverride quiet("DV_ROOTCOPY_QUIET_MS", c.text ? c.text : "");
        if (!c.text) {
            unsetenv("DV_ROOTCOPY_UNIT_MS");
            unsetenv("DV_ROOTCOPY_QUIET_MS");
        }
        EXPECT_DOUBLE_EQ(DvRootCopyTimeUnit(), c.unit);
        EXPECT_DOUBLE_EQ(DvRootCopyQuietSeconds(), c.quiet);
    }
}

// The service with a private scheduler: queue "rk" (a driver PPD), "plain"
// (another PCFileName) and "busy" (a job printing to a printer that never
// answers).
class SchedulerServiceTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (geteuid() != 0)
            return;
        s_cups = new dvtest::PrivateCups;
        if (!s_cups->Ok())
            return;
        dvtest::EnvOverride quiet("DV_ROOTCOPY_QUIET_MS", kQuickQuietMs);
        s_service = new RootCopyDaemon(kQuick, s_cups->ServerRoot() + "/ppd/", s_cups->Address());
    }
    static void TearDownTestSuite()
    {
        delete s_service;
        s_service = nullptr;
        delete s_cups;
        s_cups = nullptr;
    }
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "a private CUPS scheduler needs root";
        ASSERT_TRUE(s_cups != nullptr && s_cups->Ok()) << "the private scheduler did not start";
        ASSERT_GT(s_service->Port(), 0) << "dvrootcopyd did not start";
        ASSERT_TRUE(s_cups->AddQueue("rk", dvtest::ModelPPD("RK410")));
    }
    void TearDown() override
    {
        if (s_cups != nullptr && s_cups->Ok())
            s_cups->RemoveAllQueues();
    }

    std::string QueuePPD(const std::string& queue) { return s_cups->ServerRoot() + "/ppd/" + queue + ".ppd"; }
    bool Listed(const std::string& queue)
    {
        return dvtest::RunProgram({"lpstat", "-h", s_cups->Address(), "-p", queue}) == 0;
    }
    // RK410's PPD with one line replaced.
    std::string Edited(const std::string& line, const std::string& with)
    {
        std::string text = Slurp(dvtest::ModelPPD("RK410"));
        const size_t at = text.find(line);
        EXPECT_NE(at, std::string::npos) << line;
        if (at != std::string::npos)
            text.replace(at, line.size(), with);
        return text;
    }
    // A queue printing a job to a port where nothing listens: the backend
    // keeps trying, so the job stays processing.
    void StartBusyQueue()
    {
        ASSERT_TRUE(s_cups->AddQueue("busy", dvtest::ModelPPD("RK410"),
                                     "socket://127.0.0.1:9/?snmp=false&contimeout=300"));
        std::string out;
        ASSERT_EQ(dvtest::RunProgram({"lp", "-h", s_cups->Address(), "-d", "busy", "-o", "raw",
                                      dvtest::ModelPPD("RK410")},
                                     &out),
                  0)
            << out;
        for (int i = 0; i < 600; ++i) {
            dvtest::RunProgram({"lpstat", "-h", s_cups->Address(), "-p", "busy"}, &out);
            if (out.find("now printing") != std::string::npos)
                return;
            usleep(100000);
        }
        FAIL() << "the job never started: " << out;
    }

    static dvtest::PrivateCups* s_cups;
    static RootCopyDaemon* s_service;
};

dvtest::PrivateCups* SchedulerServiceTest::s_cups = nullptr;
RootCopyDaemon* SchedulerServiceTest::s_service = nullptr;

TEST_F(SchedulerServiceTest, RootReplacesTheQueuePPDThroughTheScheduler)
{
    const std::string source = s_service->Sources() + "Dv.ppd";
    const std::string text = Edited("*DefaultOrientation: 0Landscape", "*DefaultOrientation: 1Portrait");
    Spit(source, text, 0600);
    EXPECT_EQ(Ask(s_service->Port(), source + "|" + QueuePPD("rk")), "OK");

    EXPECT_EQ(Slurp(QueuePPD("rk")), text);
    struct stat st;
    ASSERT_EQ(stat(QueuePPD("rk").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    const group* lp = getgrnam("lp");
    ASSERT_NE(lp, nullptr);
    EXPECT_EQ(st.st_gid, lp->gr_gid);
    EXPECT_TRUE(Listed("rk"));
    // The private copy is gone.
    EXPECT_TRUE(Snapshot(s_service->Private()).empty());
}

TEST_F(SchedulerServiceTest, SettingsProgramClientSavesThroughTheService)
{
    const std::string source = s_service->Sources() + "client.ppd";
    const std::string text = Edited("*DefaultOrientation: 0Landscape", "*DefaultOrientation: 1Portrait");
    Spit(source, text, 0644);
    DvRootCopyService::SetAddress("127.0.0.1", s_service->Port());
    EXPECT_EQ(SavePPDFileAsRoot(source.c_str(), QueuePPD("rk").c_str()), 1);
    DvRootCopyService::Reset();
    EXPECT_EQ(Slurp(QueuePPD("rk")), text);
    // The client's own permission change, made as root.
    EXPECT_EQ(Mode(QueuePPD("rk")), S_IFREG | 0644);
    EXPECT_TRUE(Listed("rk"));
}

TEST_F(SchedulerServiceTest, RefusalsAreRepliedAndChangeNothing)
{
    ASSERT_TRUE(s_cups->AddQueue("plain", dvtest::WritePPDNamed(s_service->Sources(), "plain.ppd", "OTHER.PPD")));
    StartBusyQueue();
    const std::string src = s_service->Sources();
    const std::string good = src + "good.ppd";
    Spit(good, Edited("*DefaultOrientation: 0Landscape", "*DefaultOrientation: 1Portrait"));
    Spit(src + "rk460.ppd", Edited("*PCFileName: \"RK410.PPD\"", "*PCFileName: \"RK460.PPD\""));
    Spit(src + "true.ppd", Edited("*cupsFilter: \"application/vnd.cups-raster 0 rastertoDv\"",
                                  "*cupsFilter: \"application/vnd.cups-raster 0 /bin/true\""));
    Spit(src + "junk.ppd", "*PPD-Adobe: \"4.3\"\nnot a PPD at all\n\x01\x02");
    Spit(src + "text.ppd", "hello\n");
    ASSERT_EQ(mkfifo((src + "fifo.ppd").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((src + "folder.ppd").c_str(), 0755), 0);
    ASSERT_EQ(symlink(good.c_str(), (src + "link.ppd").c_str()), 0);
    {
        std::ofstream(src + "big.ppd");
        ASSERT_EQ(truncate((src + "big.ppd").c_str(), 65537), 0);
    }
    const std::string rk = QueuePPD("rk");
    const std::string ppdDir = s_cups->ServerRoot() + "/ppd";
    std::string longRequest = good + "|" + rk;
    longRequest.insert(1, std::string(256 - longRequest.size(), '/'));
    ASSERT_EQ(longRequest.size(), 256u);

    const std::string unknown = "ERROR unknown queue";
    const std::string notRegular = "ERROR source is not a regular file";
    const std::string oneBar = "ERROR request must be one source, '|' and one destination";
    const std::string notAllowed = "ERROR destination not allowed";
    const struct {
        const char* name;
        std::string request;
        std::string reply;
        bool silent;
    } cases[] = {
        {"unknown queue", good + "|" + QueuePPD("ghost"), unknown, false},
        {"queue name in other case", good + "|" + QueuePPD("RK"), unknown, false},
        {"non-driver queue", good + "|" + QueuePPD("plain"), "ERROR queue does not use this driver", false},
        {"other PCFileName", src + "rk460.ppd|" + rk, "ERROR source names another PCFileName", false},
        {"other filter line", src + "true.ppd|" + rk, "ERROR source names other filters", false},
        {"not a PPD", src + "text.ppd|" + rk, "ERROR source is not a PPD file", false},
        {"PPD header over junk", src + "junk.ppd|" + rk, "ERROR source is not a PPD file", false},
        {"processing job", good + "|" + QueuePPD("busy"), "ERROR queue is printing; try again when it is idle", false},
        {"FIFO source", src + "fifo.ppd|" + rk, notRegular, false},
        {"folder source", src + "folder.ppd|" + rk, notRegular, false},
        {"link source", src + "link.ppd|" + rk, "ERROR source is a symbolic link", false},
        {"missing source", src + "none.ppd|" + rk, "ERROR source does not exist", false},
        {"relative source", "good.ppd|" + rk, "ERROR source must be an absolute path", false},
        {"oversize source", src + "big.ppd|" + rk, "ERROR source is too large", false},
        {"256 bytes", longRequest, "ERROR request longer than 255 bytes", false},
        {"two bars", good + "|" + rk + "|", oneBar, false},
        {"no bar", good, oneBar, false},
        {"NUL", good + std::string(1, '\0') + "|" + rk, "ERROR request holds a NUL byte", false},
        {"silence", "", "ERROR no request", true},
        {"other folder", good + "|" + s_service->Sources() + "rk.ppd", notAllowed, false},
        {"..", good + "|" + ppdDir + "/../ppd/rk.ppd", notAllowed, false},
        {"doubled slash", good + "|" + ppdDir + "//rk.ppd", notAllowed, false},
        {"images folder, not a bitmap name", good + "|" + s_service->Images() + "rk.ppd", notAllowed, false},
    };
    const auto ppdsBefore = Snapshot(ppdDir);
    const auto imagesBefore = Snapshot(s_service->Images());
    for (const auto& c : cases) {
        EXPECT_EQ(Ask(s_service->Port(), c.request, nullptr, c.silent), c.reply) << c.name;
        EXPECT_EQ(Snapshot(ppdDir), ppdsBefore) << c.name;
        EXPECT_EQ(Snapshot(s_service->Images()), imagesBefore) << c.name;
    }
    EXPECT_FALSE(Listed("ghost"));
    EXPECT_TRUE(Snapshot(s_service->Private()).empty());
}

} // namespace
