#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "RootCopyAsker.h"
#include "RootCopyHarness.h"

namespace {

sockaddr_in End(const char* address, int port)
{
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, address, &a.sin_addr);
    a.sin_port = htons(static_cast<uint16_t>(port));
    return a;
}

const char kHeader[] =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
// Service 127.0.0.1:52279 (CC37), peer 127.0.0.1:40000 (9C40), as a
// little-endian kernel prints them.
const char kListen[] =
    "   0: 0100007F:CC37 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 1000 1 0 100 0 0 10 0\n";
const char kServiceEnd[] =
    "   1: 0100007F:CC37 0100007F:9C40 01 00000000:00000000 00:00000000 00000000     0        0 1001 1 0 20 4 30 10 -1\n";
const char kPeerEnd[] =
    "   2: 0100007F:9C40 0100007F:CC37 01 00000000:00000000 00:00000000 00000000  1000        0 1002 1 0 20 4 30 10 -1\n";
const char kPeerClosed[] =
    "   2: 0100007F:9C40 0100007F:CC37 05 00000000:00000000 00:00000000 00000000     0        0 0 1 0 20 4 30 10 -1\n";
// The peer ended its side after its request and waits for the reply.
const char kPeerHalfClosed[] =
    "   2: 0100007F:9C40 0100007F:CC37 05 00000000:00000000 00:00000000 00000000  1000        0 1002 1 0 20 4 30 10 -1\n";
const char kPeerEnding[] =
    "   2: 0100007F:9C40 0100007F:CC37 04 00000000:00000000 00:00000000 00000000  1000        0 1002 1 0 20 4 30 10 -1\n";
const char kPeerTimeWait[] =
    "   2: 0100007F:9C40 0100007F:CC37 06 00000000:00000000 00:00000000 00000000     0        0 0 1 0 20 4 30 10 -1\n";
const char kPeerInOtherState[] =
    "   2: 0100007F:9C40 0100007F:CC37 08 00000000:00000000 00:00000000 00000000  1000        0 1002 1 0 20 4 30 10 -1\n";
const char kOtherPeer[] =
    "   3: 0100007F:9C41 0100007F:CC37 01 00000000:00000000 00:00000000 00000000  1001        0 1003 1 0 20 4 30 10 -1\n";
const char kOtherAddress[] =
    "   4: 0200007F:9C40 0100007F:CC37 01 00000000:00000000 00:00000000 00000000  1002        0 1004 1 0 20 4 30 10 -1\n";
const char kOtherService[] =
    "   5: 0100007F:9C40 0100007F:0277 01 00000000:00000000 00:00000000 00000000  1003        0 1005 1 0 20 4 30 10 -1\n";

struct TableCase {
    const char* name;
    std::string table;
    bool found;
    uid_t uid;
};

TEST(SocketTable, OnlyThePeersEstablishedEndGivesTheUid)
{
    const std::string base = std::string(kHeader) + kListen;
    const TableCase cases[] = {
        {"both ends", base + kServiceEnd + kPeerEnd, true, 1000},
        {"peer end first", base + kPeerEnd + kServiceEnd, true, 1000},
        {"neighbours around it", base + kOtherPeer + kServiceEnd + kOtherAddress + kPeerEnd + kOtherService, true,
         1000},
        {"peer ended its side, still its own", base + kServiceEnd + kPeerHalfClosed, true, 1000},
        {"peer ending its side", base + kServiceEnd + kPeerEnding, true, 1000},
        {"peer closed, service end left", base + kServiceEnd + kPeerClosed, false, 0},
        {"peer kept for time-wait", base + kServiceEnd + kPeerTimeWait, false, 0},
        {"peer in another state", base + kServiceEnd + kPeerInOtherState, false, 0},
        {"only the service's end", base + kServiceEnd, false, 0},
        {"other port, address, service only", base + kServiceEnd + kOtherPeer + kOtherAddress + kOtherService, false,
         0},
        {"same entry twice", base + kPeerEnd + kPeerEnd, false, 0},
        {"header only", kHeader, false, 0},
        {"cut line", base + std::string(kPeerEnd).substr(0, 60), false, 0},
        {"uid not a number",
         base + "   2: 0100007F:9C40 0100007F:CC37 01 00000000:00000000 00:00000000 00000000  10x0 0 1002\n", false, 0},
    };
    for (const TableCase& c : cases) {
        uid_t uid = 4242;
        EXPECT_EQ(DvFindPeerUid(c.table, End("127.0.0.1", 40000), End("127.0.0.1", 52279), &uid), c.found) << c.name;
        if (c.found)
            EXPECT_EQ(uid, c.uid) << c.name;
        else
            EXPECT_EQ(uid, 4242u) << c.name;
    }
}

// The live table: a connection made by another user reads that user's uid.
// A socket listening on a free loopback port, whose address goes to `a`; -1
// when it could not be made.
int LoopbackListener(sockaddr_in* a)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    *a = End("127.0.0.1", 0);
    socklen_t length = sizeof *a;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(a), sizeof *a) != 0 || listen(listener, 1) != 0
        || getsockname(listener, reinterpret_cast<sockaddr*>(a), &length) != 0) {
        if (listener >= 0)
            close(listener);
        return -1;
    }
    return listener;
}

// A connection of this process to itself over loopback; closed when it goes.
struct LoopbackConnection {
    LoopbackConnection()
    {
        sockaddr_in a;
        listener = LoopbackListener(&a);
        client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener >= 0 && client >= 0 && connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
            connection = accept(listener, nullptr, nullptr);
    }
    ~LoopbackConnection()
    {
        for (int fd : {connection, client, listener}) {
            if (fd >= 0)
                close(fd);
        }
    }
    LoopbackConnection(const LoopbackConnection&) = delete;
    LoopbackConnection& operator=(const LoopbackConnection&) = delete;

    int listener = -1;
    int client = -1;
    int connection = -1;
};

// A table read that misses the entry (as a read can while other sockets come
// and go) is followed by another read; one that never lists it finds nothing.
TEST(SocketTable, ReadAgainWhenTheEntryIsMissed)
{
    LoopbackConnection link;
    ASSERT_GE(link.connection, 0);
    const int connection = link.connection;

    const struct {
        int missedReads;
        bool found;
    } cases[] = {{0, true}, {2, true}, {4, true}, {100, false}};
    for (const auto& c : cases) {
        int reads = 0;
        uid_t uid = 4242;
        const bool found = DvLookUpPeerUid(
            connection, &uid, [&] { return ++reads <= c.missedReads ? std::string() : DvReadSocketTable(); }, {});
        EXPECT_EQ(found, c.found) << c.missedReads << " reads missed the entry";
        if (c.found) {
            EXPECT_EQ(uid, geteuid());
        }
    }
}

// Once the kernel has said the peer's end is gone (the client closed), the
// table is not read: a client that connects and leaves costs one question.
TEST(SocketTable, KernelsAnswerIsFinal)
{
    LoopbackConnection link;
    ASSERT_GE(link.connection, 0);
    const int connection = link.connection;
    close(link.client);
    link.client = -1;
    int reads = 0;
    uid_t uid = 4242;
    EXPECT_FALSE(DvLookUpPeerUid(connection, &uid, [&] {
        ++reads;
        return DvReadSocketTable();
    }));
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(uid, 4242u);
}

// A client that ends its side after its request still waits for the reply
// and is still known; once it has closed, no process holds its end and
// neither the kernel nor the table gives a uid (an orphan's would read 0).
TEST(SocketTable, HalfClosedClientIsKnownClosedClientIsNot)
{
    LoopbackConnection link;
    ASSERT_GE(link.connection, 0);
    ASSERT_EQ(shutdown(link.client, SHUT_WR), 0);
    const std::function<std::string()> noTable = [] { return std::string(); };
    for (bool kernel : {true, false}) {
        uid_t uid = 4242;
        EXPECT_TRUE(kernel ? DvLookUpPeerUid(link.connection, &uid, noTable)
                           : DvLookUpPeerUid(link.connection, &uid, DvReadSocketTable, {}))
            << (kernel ? "kernel" : "table");
        EXPECT_EQ(uid, geteuid());
    }
    close(link.client);
    link.client = -1;
    for (bool kernel : {true, false}) {
        uid_t uid = 4242;
        EXPECT_FALSE(kernel ? DvLookUpPeerUid(link.connection, &uid, noTable)
                            : DvLookUpPeerUid(link.connection, &uid, DvReadSocketTable, {}))
            << (kernel ? "kernel" : "table");
        EXPECT_EQ(uid, 4242u);
    }
}

TEST(SocketTable, LiveConnectionOfAnotherUser)
{
    const dvtest::OtherUser nobody = dvtest::Nobody();
    if (geteuid() != 0 || !nobody.found)
        GTEST_SKIP() << "needs root and the user nobody";
    sockaddr_in a;
    const int listener = LoopbackListener(&a);
    ASSERT_GE(listener, 0);
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(nobody.gid) != 0 || setuid(nobody.uid) != 0)
            _exit(3);
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            _exit(4);
        char c;
        (void)!read(s, &c, 1); // until the parent closes
        _exit(0);
    }
    const int connection = accept(listener, nullptr, nullptr);
    ASSERT_GE(connection, 0);
    // The kernel's direct answer and the table, each alone.
    const std::function<std::string()> noTable = [] { return std::string(); };
    const struct {
        const char* name;
        bool kernel;
    } ways[] = {{"kernel", true}, {"table", false}};
    for (const auto& way : ways) {
        uid_t uid = 4242;
        EXPECT_TRUE(way.kernel ? DvLookUpPeerUid(connection, &uid, noTable)
                               : DvLookUpPeerUid(connection, &uid, DvReadSocketTable, {}))
            << way.name;
        EXPECT_EQ(uid, nobody.uid) << way.name;
    }
    close(connection);
    close(listener);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(Asker, RootOrAdminGroupMember)
{
    const dvtest::OtherUser nobody = dvtest::Nobody();
    if (geteuid() != 0 || !nobody.found)
        GTEST_SKIP() << "the group rule applies to a service running as root";
    const struct {
        uid_t uid;
        std::string group;
        bool allowed;
    } cases[] = {
        {0, "lpadmin", true},
        {0, "", true},
        {nobody.uid, "lpadmin", false},
        {nobody.uid, nobody.group, true},
        {nobody.uid, "no-such-group-here", false},
        {nobody.uid, "", false},
        {3999999, nobody.group, false}, // no account
    };
    for (const auto& c : cases)
        EXPECT_EQ(DvAskerAllowed(DvAskerFor(c.uid), c.group), c.allowed) << c.uid << " in " << c.group;
}

} // namespace
