/*
 * Drives the printer error dialog handler against a scripted peer on a loopback port and checks
 * both what the handler reports and which SHOW, KILL and REPLY events the peer recorded. A test
 * points the process-wide service address at the peer, sets g_ErrorCode and g_RibCount, and then
 * calls the handler. These globals, the service state and the sleep unit outlive a test, so the
 * fixture sets them before each of its tests. Tests of an absent service use a closed port and
 * read captured standard error instead.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "DialogPeer.h"
#include "DvErrorHandler.h"
#include "DvUtil.h"
#include "TempDir.h"

namespace {

class ErrorHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_cache.Path().empty());
        setenv("PRINTER", "CardQueue", 1);
        DvUtil::SetJobId(42);
        // At 20 ms per unit a wait of ten units lasts 200 ms instead of 10 s; TearDown puts 1000
        // back.
        DvSetSleepUnit(20);
        DvErrorDialogService::Reset();
        DvErrorDialogService::SetReplyTimeout(5);
        g_ErrorCode = 0;
        g_RibCount = 0;
    }
    void TearDown() override
    {
        DvErrorDialogService::Reset();
        DvSetSleepUnit(1000);
    }
    void Use(const DialogPeer& peer)
    {
        ASSERT_GT(peer.Port(), 0);
        DvErrorDialogService::SetAddress("127.0.0.1", peer.Port());
    }
    dvtest::ScratchCacheDir m_cache{ "dverrh." };
    // Constructed before SetUp runs, so the settings made there reach a handler that already
    // exists.
    DvErrorHandler m_handler;
};

// In the rows used below exactly one flag is true: "cancel" sets cancel, "ok" sets answered,
// "close" and "none" set absent.
struct ReplyCase {
    const char* reply;
    bool cancel;
    bool answered; // an answer that ends a wait as "no cancel"
    bool absent;   // the service is gone: the message goes to CUPS
};

// gtest finds this overload by argument-dependent lookup and prints the reply word in failures,
// not the raw bytes of the struct.
void PrintTo(const ReplyCase& c, std::ostream* os)
{
    *os << c.reply;
}

class ReplyTest : public ErrorHandlerTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ReplyTest, SynchronousRequestReadsTheAnswer)
{
    const ReplyCase& c = GetParam();
    DialogPeer peer(std::string("{\"default\": {\"reply\": \"") + c.reply + "\"}}");
    Use(peer);
    // A tenth of the fixture's value, because the "none" row gets no answer and has to run into
    // this limit.
    DvErrorDialogService::SetReplyTimeout(0.5);
    g_ErrorCode = 4001;
    g_RibCount = 3;
    ::testing::internal::CaptureStderr();
    int result = m_handler.ShowErrorDialog(0, false);
    std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(m_handler.IsDialogBoxCanceled(), c.cancel);
    // The return value and the flag must agree: "cancel" gives true and 256, "ok" gives false and
    // 0.
    EXPECT_EQ(result, c.cancel ? 256 : 0);
    EXPECT_EQ(DvErrorDialogService::IsAnswered(), c.answered);
    EXPECT_EQ(DvErrorDialogService::IsAbsent(), c.absent);
    // Compares two booleans, so the row also fails if the message is written although the service
    // was there.
    EXPECT_EQ(err.find("DEBUG: Printer message 4001") != std::string::npos, c.absent) << err;
    auto shows = peer.Of("SHOW");
    // Fatal, because shows[0] is read next.
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_EQ(shows[0].queue, "CardQueue");
    EXPECT_EQ(shows[0].job, 42);
    EXPECT_EQ(shows[0].code, 4001);
    EXPECT_EQ(shows[0].count, 3);
    EXPECT_TRUE(peer.Of("BAD").empty());
}

INSTANTIATE_TEST_SUITE_P(Replies, ReplyTest,
    ::testing::Values(ReplyCase{"cancel", true, false, false}, ReplyCase{"ok", false, true, false},
        ReplyCase{"close", false, false, true}, ReplyCase{"none", false, false, true}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.reply); });

TEST_F(ErrorHandlerTest, AsynchronousRequestReturnsBeforeTheAnswer)
{
    // The reply is held back for 400 ms, which leaves time to see the call return 0 with nothing
    // cancelled yet.
    DialogPeer peer("{\"default\": {\"reply\": \"cancel\", \"delay_ms\": 400}}");
    Use(peer);
    g_ErrorCode = 13006;
    EXPECT_EQ(m_handler.ShowErrorDialog(0, true), 0);
    EXPECT_FALSE(m_handler.IsDialogBoxCanceled());
    // The peer records its reply before the handler has necessarily taken it in, so the flag is
    // then polled for up to 100 x 20 ms = 2 s.
    ASSERT_TRUE(peer.WaitFor("REPLY", 1));
    bool canceled = false;
    for (int i = 0; i < 100 && !canceled; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        canceled = m_handler.IsDialogBoxCanceled();
    }
    EXPECT_TRUE(canceled);
}

TEST_F(ErrorHandlerTest, CodeZeroOpensNoConnection)
{
    DialogPeer peer("{\"default\": {\"reply\": \"cancel\"}}");
    Use(peer);
    g_ErrorCode = 0;
    m_handler.ShowErrorDialog(5, false);
    m_handler.ShowErrorDialog(5, true);
    // Silence cannot be waited for as an event, so a stray connection gets 200 ms to show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(peer.Events().empty());
    EXPECT_FALSE(m_handler.IsDialogBoxCanceled());
}

TEST_F(ErrorHandlerTest, CloseGoesToTheLastConnectionOnly)
{
    DialogPeer peer("{\"default\": {\"reply\": \"ok\"}}");
    Use(peer);
    g_ErrorCode = 4001;
    m_handler.ShowErrorDialog(0, false);
    g_ErrorCode = 4002;
    m_handler.ShowErrorDialog(0, false);
    m_handler.CloseErrorDialog();
    ASSERT_TRUE(peer.WaitFor("KILL", 1));
    // WaitFor is satisfied by the first KILL; the extra pause lets a second one arrive and fail
    // the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto kills = peer.Of("KILL");
    ASSERT_EQ(kills.size(), 1u);
    auto shows = peer.Of("SHOW");
    ASSERT_EQ(shows.size(), 2u);
    EXPECT_EQ(kills[0].connection, shows[1].connection);
}

TEST_F(ErrorHandlerTest, CloseBeforeAnyRequestSendsNothing)
{
    DialogPeer peer;
    Use(peer);
    // ErrSockFd is shared by the whole process and may hold a number from an earlier test; -1
    // means no connection.
    ErrSockFd = -1;
    m_handler.CloseErrorDialog();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(peer.Events().empty());
}

TEST_F(ErrorHandlerTest, TimedNoticeKeepsItsValuesAndClosesItsOwnMessage)
{
    DialogPeer peer("{\"rules\": [{\"code\": 4001, \"reply\": \"none\"}]}");
    Use(peer);
    g_ErrorCode = 221278;
    g_RibCount = 5;
    m_handler.ShowLowRibbonDialog(5);
    // Changes on the main thread after the start must not reach the notice.
    g_ErrorCode = 7;
    g_RibCount = 0;
    ASSERT_TRUE(peer.WaitFor("SHOW", 1));
    // Set only after the first SHOW has arrived, which fixes the order: shows[0] is the notice,
    // shows[1] the request below.
    g_ErrorCode = 4001;
    // This newer request becomes the last connection while the notice is still open, so the later
    // KILL must follow the notice's own connection, shows[0].
    m_handler.ShowErrorDialog(0, true);
    ASSERT_TRUE(peer.WaitFor("SHOW", 2));
    ASSERT_TRUE(peer.WaitFor("KILL", 1));

    auto shows = peer.Of("SHOW");
    EXPECT_EQ(shows[0].code, 221278);
    EXPECT_EQ(shows[0].count, 5);
    EXPECT_EQ(shows[1].code, 4001);
    auto kills = peer.Of("KILL");
    ASSERT_EQ(kills.size(), 1u);
    EXPECT_EQ(kills[0].connection, shows[0].connection);
}

TEST_F(ErrorHandlerTest, AbsentServiceGoesToStandardError)
{
    DvErrorDialogService::SetAddress("127.0.0.1", DialogPeer::ClosedPort());
    g_ErrorCode = 13006;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(m_handler.ShowErrorDialog(0, false), 0);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(m_handler.IsDialogBoxCanceled());
    EXPECT_TRUE(DvErrorDialogService::IsAbsent());
    EXPECT_NE(err.find("DEBUG: Printer message 13006"), std::string::npos) << err;
}

// Probes the numbers 0 to 4095; fcntl gives -1 for a closed one, and each open one adds 1.
// Descriptors from 4096 up are not counted.
int OpenDescriptors()
{
    int n = 0;
    for (int fd = 0; fd < 4096; ++fd)
        n += fcntl(fd, F_GETFD) != -1;
    return n;
}

TEST_F(ErrorHandlerTest, ConnectionsThatNeverConnectedAreClosedAndForgotten)
{
    DvErrorDialogService::SetAddress("127.0.0.1", DialogPeer::ClosedPort());
    // Both counts must be taken on the same side of the capture, since gtest's capture holds a
    // descriptor of its own. Here both lie outside it; in the timed notice test below both lie
    // inside.
    const int before = OpenDescriptors();
    ::testing::internal::CaptureStderr();
    // Eight failed requests turn a leak of one descriptor each into a difference of eight.
    for (int i = 0; i < 8; ++i) {
        g_ErrorCode = 4001 + i;
        m_handler.ShowErrorDialog(0, false);
    }
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_EQ(ErrSockFd.load(), -1);

    // The number the failed connection had now belongs to someone else,
    // who must never be sent a close request.
    int pair[2];
    // New descriptors take the lowest free numbers, so this pair is likely to get the number that
    // the failed connection had.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    m_handler.CloseErrorDialog();
    char byte;
    // A non-blocking read gives -1 when nothing is waiting; a close request written to pair[0]
    // would be read here.
    EXPECT_EQ(recv(pair[1], &byte, 1, MSG_DONTWAIT), -1);
    close(pair[0]);
    close(pair[1]);
}

TEST_F(ErrorHandlerTest, TimedNoticeThatNeverConnectedSendsNoCloseAndWarnsCups)
{
    DvErrorDialogService::SetAddress("127.0.0.1", DialogPeer::ClosedPort());
    g_ErrorCode = 221278;
    g_RibCount = 4;
    ::testing::internal::CaptureStderr();
    const int before = OpenDescriptors();
    m_handler.ShowLowRibbonDialog(4);
    // Once the notice has let its socket go, its number is taken again.
    for (int i = 0; i < 200 && !DvErrorDialogService::IsAbsent(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(DvErrorDialogService::IsAbsent());
    // The service can be marked absent before the socket is closed, so the count is polled as
    // well, for up to 2 s.
    for (int i = 0; i < 200 && OpenDescriptors() != before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(OpenDescriptors(), before);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // Past the notice's ten seconds (of 20 ms each here).
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    std::string err = ::testing::internal::GetCapturedStderr();
    char byte;
    // Either end may have taken the old number, so both are checked for stray bytes.
    EXPECT_EQ(recv(pair[1], &byte, 1, MSG_DONTWAIT), -1);
    EXPECT_EQ(recv(pair[0], &byte, 1, MSG_DONTWAIT), -1);
    close(pair[0]);
    close(pair[1]);
    // A notice does not stop the job: a warning, not an error.
    EXPECT_NE(err.find("DEBUG: Printer message 221278 (count 4)"), std::string::npos) << err;
    EXPECT_EQ(err.find("ERROR:"), std::string::npos) << err;
}

TEST_F(ErrorHandlerTest, ServiceSettingsTakeOnlyLoopback)
{
    // Reset reads the environment, so these defaults hold only while DV_ERRDLG_HOST and
    // DV_ERRDLG_PORT are unset.
    EXPECT_EQ(DvErrorDialogService::Host(), "127.0.0.1");
    EXPECT_EQ(DvErrorDialogService::Port(), 25354);

    DvErrorDialogService::SetAddress("10.1.2.3", 0);
    EXPECT_EQ(DvErrorDialogService::Host(), "127.0.0.1");
    DvErrorDialogService::SetAddress("127.0.0.2", 1234);
    EXPECT_EQ(DvErrorDialogService::Host(), "127.0.0.2");
    EXPECT_EQ(DvErrorDialogService::Port(), 1234);

    // Host and port fall back to the defaults when unusable: an address outside loopback, a name
    // such as "localhost", text for a port, or 70000, which is above 65535.
    struct EnvCase {
        const char* host;
        const char* port;
        std::string wantHost;
        int wantPort;
    } cases[] = {
        {"127.0.0.5", "4321", "127.0.0.5", 4321},
        {"192.168.1.1", "abc", "127.0.0.1", 25354},
        {"localhost", "70000", "127.0.0.1", 25354},
    };
    for (const EnvCase& c : cases) {
        setenv("DV_ERRDLG_HOST", c.host, 1);
        setenv("DV_ERRDLG_PORT", c.port, 1);
        DvErrorDialogService::Reset();
        EXPECT_EQ(DvErrorDialogService::Host(), c.wantHost) << c.host;
        EXPECT_EQ(DvErrorDialogService::Port(), c.wantPort) << c.port;
    }
    // Removed before TearDown calls Reset again, so that the next test starts from the defaults.
    unsetenv("DV_ERRDLG_HOST");
    unsetenv("DV_ERRDLG_PORT");
}

TEST(SleepUnit, TakenFromTheEnvironmentAtStart)
{
    const struct {
        const char* text; // null: unset
        int unit;
    } cases[] = {
        {nullptr, 1000}, {"20", 20}, {"1", 1}, {"1000", 1000}, {"0", 1000}, {"1001", 1000},
        {"-5", 1000}, {"20ms", 1000}, {"", 1000},
    };
    for (const auto& c : cases) {
        // No row expects 7, so a pass shows that the call below set the unit, even where it falls
        // back to 1000. Values from 1 to 1000 are taken; 0, 1001, -5 and "20ms" are not.
        DvSetSleepUnit(7);
        if (c.text)
            setenv("DV_SLEEP_UNIT_MS", c.text, 1);
        else
            unsetenv("DV_SLEEP_UNIT_MS");
        DvSetSleepUnitFromEnvironment();
        EXPECT_EQ(DvSleepUnit(), c.unit) << (c.text ? c.text : "unset");
    }
    unsetenv("DV_SLEEP_UNIT_MS");
    DvSetSleepUnit(1000);
}

} // namespace
