// The root copy client against the service stand-in (tests/peers/rootcopy.py).
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "DvRootCopy.h"
#include "Files.h"
#include "PeerProcess.h"
#include "TempDir.h"

namespace {

// Debug lines of the code under test, while the object lives.
class DebugLines {
public:
    // Qt's message handler is a plain function without a context pointer, so the captured lines
    // live in a static vector. It is emptied here to keep one test's output out of the next. A
    // second object alive at the same time would empty the first one's lines.
    DebugLines() { s_lines.clear(); m_old = qInstallMessageHandler(Handler); }
    ~DebugLines() { qInstallMessageHandler(m_old); }
    std::string All() const
    {
        // Each message ends in a newline, so a test can search for "text\n" and so prove that
        // nothing follows the text in that message.
        std::string all;
        for (const std::string& l : s_lines)
            all += l + "\n";
        return all;
    }

private:
    static void Handler(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        // Messages are kept here and not passed on to the previous handler. The vector has no
        // lock, so messages must not arrive from two threads at once.
        s_lines.push_back(message.toStdString());
    }
    static std::vector<std::string> s_lines;
    QtMessageHandler m_old;
};
std::vector<std::string> DebugLines::s_lines;

// Permission bits without the file type, so the result compares directly with values such as 0644.
// A path that cannot be examined gives 0.
mode_t ModeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A port nothing listens on.
int ClosedPort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The port is still 0 here, so the kernel picks a free one, which getsockname then reads back.
    // The socket is bound but does not listen, and is closed before the number is used, so a
    // connection attempt is refused.
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

// Gives each test a source file, an existing destination in the allowed folder and a client with
// reset settings. Tests that need a service start one themselves.
class RootCopy : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.Path().empty());
        mkdir(Allowed().c_str(), 0755);
        m_source = m_dir.File("Dv.ppd");
        std::ofstream(m_source) << "*PPD-Adobe: \"4.3\"\n*PCFileName: \"RK410.PPD\"\n";
        m_dest = Allowed() + "/RK410.ppd";
        // The old content and the narrow mode are markers: content still "old" means no copy was
        // made, and 0600 turning into 0644 means the client set the permissions. The temporary
        // stream closes at the end of its statement, so the text is on disk before chmod runs.
        std::ofstream(m_dest) << "old";
        chmod(m_dest.c_str(), 0600);
        // The service settings are static and outlive a test, so they are reset both before and
        // after each one.
        DvRootCopyService::Reset();
    }
    void TearDown() override
    {
        dvtest::StopPeer(m_pid);
        DvRootCopyService::Reset();
    }

    std::string Allowed() const { return m_dir.File("allowed"); }

    // Starts the stand-in with one rule for every request and points the client at it.
    void StartService(const std::string& rule)
    {
        const std::string script = m_dir.File("script.json");
        // The rule is pasted in as it stands, so it must be valid JSON.
        std::ofstream(script) << "{\"rules\": [], \"default\": " << rule << "}";
        const int port = dvtest::StartPeer({"python3", std::string(DV_PEERS) + "/rootcopy.py", "--folder", Allowed(),
                                            "--script", script, "--record", m_dir.File("record"), "--lifetime", "60"},
                                           m_pid);
        ASSERT_GT(port, 0);
        DvRootCopyService::SetAddress("127.0.0.1", port);
    }

    // The record lines, once one starting with want has arrived (or after 5 s).
    std::vector<std::string> RecordOnce(const std::string& want)
    {
        std::vector<std::string> lines;
        // The record is written by another process and can lag behind the client's return. It is
        // read again from the start every 20 ms, 250 times at most, which makes the 5 s. On
        // timeout the lines found so far are returned, so the caller's comparison fails and shows
        // them.
        for (int i = 0; i < 250; ++i) {
            lines.clear();
            std::istringstream in(dvtest::ReadFile(m_dir.File("record")));
            bool found = false;
            for (std::string l; std::getline(in, l);) {
                lines.push_back(l);
                // Searching backwards from position 0 can only match at the start, so this is a
                // prefix test.
                found = found || l.rfind(want, 0) == 0;
            }
            if (found)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return lines;
    }

    dvtest::TempDir m_dir;
    pid_t m_pid = -1;
    std::string m_source;
    std::string m_dest;
};

TEST_F(RootCopy, RequestIsSourceBarDestinationAndNothingElse)
{
    StartService("{\"reply\": \"bytes\", \"data\": \"copied\"}");
    DebugLines debug;
    EXPECT_EQ(SavePPDFileAsRoot(m_source.c_str(), m_dest.c_str()), 1);
    // CLOSE is the last event expected, so waiting for it makes the whole record available.
    // Comparing the full list also rules out a second connection or extra bytes in the request.
    const auto lines = RecordOnce("CLOSE");
    const std::vector<std::string> want = {"OPEN 1", "REQUEST 1 " + dvtest::ToHex(m_source + "|" + m_dest), "COPY 1 done",
                                           "REPLY 1 " + dvtest::ToHex("copied"), "CLOSE 1"};
    EXPECT_EQ(lines, want);
    EXPECT_EQ(dvtest::ReadFile(m_dest), dvtest::ReadFile(m_source));
    EXPECT_EQ(ModeOf(m_dest), 0644u);
    EXPECT_NE(debug.All().find("Data received is copied\n"), std::string::npos) << debug.All();
}

TEST_F(RootCopy, NoServiceFailsAndLeavesPermissionsAlone)
{
    DvRootCopyService::SetAddress("127.0.0.1", ClosedPort());
    DebugLines debug;
    EXPECT_EQ(SavePPDFileAsRoot(m_source.c_str(), m_dest.c_str()), -1);
    EXPECT_NE(debug.All().find("Error connecting socket :: Connection refused"), std::string::npos) << debug.All();
    EXPECT_EQ(ModeOf(m_dest), 0600u);
    EXPECT_EQ(dvtest::ReadFile(m_dest), "old");
}

TEST_F(RootCopy, ALongReplyIsReadUpTo256BytesAndCounts)
{
    StartService("{\"reply\": \"long\"}");
    DebugLines debug;
    EXPECT_EQ(SavePPDFileAsRoot(m_source.c_str(), m_dest.c_str()), 1);
    // The expected text repeats A to Z and stops at 256 bytes: the last index is 255, and 255 % 26
    // is 21, so it ends in V. The newline in the search below proves that no 257th byte was
    // logged.
    std::string first256;
    for (int i = 0; i < 256; ++i)
        first256 += static_cast<char>('A' + i % 26);
    EXPECT_NE(debug.All().find("Data received is " + first256 + "\n"), std::string::npos) << debug.All();
    EXPECT_EQ(ModeOf(m_dest), 0644u);
}

TEST_F(RootCopy, AServiceThatClosesWithoutReplyCounts)
{
    StartService("{\"reply\": \"close\"}");
    DebugLines debug;
    // An end of the connection before any data counts as success with an empty reply, unlike the
    // silent service, which ends in -1.
    EXPECT_EQ(SavePPDFileAsRoot(m_source.c_str(), m_dest.c_str()), 1);
    EXPECT_EQ(ModeOf(m_dest), 0644u);
    EXPECT_NE(debug.All().find("Data received is \n"), std::string::npos) << debug.All();
}

TEST_F(RootCopy, ASilentServiceFailsWithinTheBound)
{
    StartService("{\"reply\": \"silence\"}");
    DvRootCopyService::SetReplyTimeout(0.5);
    DebugLines debug;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SavePPDFileAsRoot(m_source.c_str(), m_dest.c_str()), -1);
    const auto took = std::chrono::steady_clock::now() - start;
    // The lower bound shows that the client really waited for its 0.5 s, with 50 ms of slack. The
    // upper one leaves room for a busy machine.
    EXPECT_GE(took, std::chrono::milliseconds(450));
    EXPECT_LT(took, std::chrono::milliseconds(2500));
    EXPECT_NE(debug.All().find("Error reading socket :: Connection timed out"), std::string::npos) << debug.All();
    // The copy may have been made; the permissions are set as after any read.
    EXPECT_EQ(ModeOf(m_dest), 0644u);
}

TEST_F(RootCopy, AListenerThatTakesNoConnectionFailsWithinTheBound)
{
    // A listener that never accepts, its queue filled: further connection
    // attempts get no answer and a blocking connect waits for minutes.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        // Non-blocking, because the later fillers would otherwise hang in connect just as the
        // client is meant to. They stay open until the end, as closing them early could free the
        // queue.
        const int f = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(f, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(f);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    DvRootCopyService::SetAddress("127.0.0.1", ntohs(a.sin_port));
    // The reply timeout also bounds the connect, which is why a result is expected in under a
    // second.
    DvRootCopyService::SetReplyTimeout(0.5);
    DebugLines debug;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SavePPDFileAsRoot(m_source.c_str(), m_dest.c_str()), -1);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_NE(debug.All().find("Error connecting socket :: Connection timed out"), std::string::npos) << debug.All();
    EXPECT_EQ(ModeOf(m_dest), 0600u); // nothing was asked, nothing changed
    for (int f : fillers)
        close(f);
    close(listener);
}

TEST_F(RootCopy, RequestsTheServiceCannotSplitOrThatWouldBeCutAreNeverSent)
{
    StartService("{\"reply\": \"bytes\"}");
    const std::string dir = Allowed() + "/";
    // "<source>|<destination>" of exactly n bytes.
    auto destinationFor = [&](size_t n) { return dir + std::string(n - m_source.size() - 1 - dir.size(), 'd'); };
    const struct {
        std::string source;
        std::string destination;
    } refused[] = {
        {m_dir.File("a|b.ppd"), m_dest},
        {m_source, Allowed() + "/a|b.ppd"},
        {m_source, destinationFor(256)},
        {m_source, destinationFor(400)},
    };
    // The refused requests go first, so one that did reach the service would take connection
    // number 1 and push the valid request to a later number.
    for (const auto& c : refused)
        EXPECT_EQ(SavePPDFileAsRoot(c.source.c_str(), c.destination.c_str()), -1) << c.destination;

    // 255 bytes still fit; it is the only request that arrives.
    const std::string longest = destinationFor(255);
    EXPECT_EQ(SavePPDFileAsRoot(m_source.c_str(), longest.c_str()), 1);
    const auto lines = RecordOnce("CLOSE");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "OPEN 1");
    EXPECT_EQ(lines[1], "REQUEST 1 " + dvtest::ToHex(m_source + "|" + longest));
    // The second word of each record line is the connection number. A 2 anywhere would mean that
    // another call had connected as well.
    for (const std::string& l : lines) {
        std::string event, connection;
        std::istringstream(l) >> event >> connection;
        EXPECT_EQ(connection, "1") << event;
    }
}

TEST_F(RootCopy, TheServiceSettingsTakeOnlyLoopbackAndSaneValues)
{
    EXPECT_EQ(DvRootCopyService::Host(), "127.0.0.1");
    EXPECT_EQ(DvRootCopyService::Port(), 52279);
    EXPECT_EQ(DvRootCopyService::ReplyTimeout(), 30.0);
    // A host outside loopback, port 0 and a negative timeout are each ignored, and the values
    // already set stay.
    DvRootCopyService::SetAddress("192.168.1.5", 0);
    DvRootCopyService::SetReplyTimeout(-1);
    EXPECT_EQ(DvRootCopyService::Host(), "127.0.0.1");
    EXPECT_EQ(DvRootCopyService::Port(), 52279);
    EXPECT_EQ(DvRootCopyService::ReplyTimeout(), 30.0);
    DvRootCopyService::SetAddress("127.0.0.2", 4000);
    EXPECT_EQ(DvRootCopyService::Host(), "127.0.0.2");
    EXPECT_EQ(DvRootCopyService::Port(), 4000);

    dvtest::EnvOverride host("DV_ROOTCOPY_HOST", "10.0.0.1");
    dvtest::EnvOverride port("DV_ROOTCOPY_PORT", "5001");
    dvtest::EnvOverride timeout("DV_ROOTCOPY_TIMEOUT", "2.5");
    // Reset takes the variables set above and judges each by itself: the host is not loopback and
    // falls back to the default, while the port and the timeout are accepted.
    DvRootCopyService::Reset();
    EXPECT_EQ(DvRootCopyService::Host(), "127.0.0.1");
    EXPECT_EQ(DvRootCopyService::Port(), 5001);
    EXPECT_EQ(DvRootCopyService::ReplyTimeout(), 2.5);
}

} // namespace
