/*
 * Exercises the DvUtil helpers: the job id, the debug log, file checks, serial lookup from a
 * device URI and the mutex wrappers. The log tests share a fixture with a scratch folder; they
 * trigger a message, then read DvFilter.log back from that folder, or capture standard error where
 * the log cannot be opened. Several compare the log as a whole, so a stray extra message fails
 * them too. The job id and CUPS_CACHEDIR belong to the process, so a value left behind by one test
 * is seen by the next one run in it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <vector>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>

#include "DvUtil.h"
#include "TempDir.h"

namespace {

using ::testing::HasSubstr;

TEST(DvUtilJobId, ZeroUntilSetThenKept)
{
    // Holds only while nothing earlier in the same process has set an id, since the value set
    // below outlives this test.
    EXPECT_EQ(DvUtil::GetJobId(), 0);
    DvUtil::SetJobId(4711);
    EXPECT_EQ(DvUtil::GetJobId(), 4711);
}

// A scratch CUPS_CACHEDIR for each test; the variable is restored after.
class CacheDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DvUtil::InstallDebugLog();
        // A fatal check: with an empty folder name, Path() would point at the root directory.
        ASSERT_FALSE(cache_.Path().empty());
        dir_ = cache_.Path();
    }
    void TearDown() override
    {
        if (!cache_.Remove())
            ADD_FAILURE() << "could not remove " << dir_;
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    // A file that cannot be opened reads as an empty string, so callers expecting text also prove
    // that the file exists.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
    // Leaves exactly one byte, "x", replacing earlier content. The temporary stream closes at the
    // end of the statement, so the byte is on disk when this returns.
    static void Touch(const std::string& path) { std::ofstream(path) << "x"; }

    dvtest::ScratchCacheDir cache_{ "dvutil" };
    std::string dir_;
};

TEST_F(CacheDirTest, LogAppendsMessagesAsFormatted)
{
    // The existing "x" must survive as the first byte of the log, which shows that it is appended
    // to and not truncated.
    Touch(Path("DvFilter.log"));
    ::testing::internal::CaptureStderr();
    hDebugPrint("page %d", 1);
    hDebugPrint(" of %s\n", "two");
    // Width 5 with zero padding and one decimal: 2.25 is an exact tie, rounds to the even digit
    // 2.2 and is padded to 002.2.
    hDebugPrint("%s=%05.1f\n", "gamma", 2.25);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Read(Path("DvFilter.log")), "xpage 1 of two\ngamma=002.2\n");
}

// The log is kept open between messages; a file removed or replaced in the
// meantime (a new run's clean-up, a rotated log) gets the next message, and
// a new log file has the mode an "ab+" open gives it.
TEST_F(CacheDirTest, LogFollowsItsFileWhenRemovedOrReplaced)
{
    const std::string log = Path("DvFilter.log");
    // umask() can only be read by setting it, so it is set to 0 and put back at once.
    const mode_t mask = umask(0);
    umask(mask);
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        { "removed", [&] { ASSERT_EQ(unlink(log.c_str()), 0); } },
        { "replaced", [&] {
              Touch(Path("other"));
              ASSERT_EQ(rename(Path("other").c_str(), log.c_str()), 0);
          } },
    };
    for (const Case& c : cases) {
        hDebugPrint("before\n");
        c.change();
        hDebugPrint("after %s\n", c.what);
        // After the removal a new log holds just the "after" line. The replacement file starts
        // with the "x" from Touch, giving "xafter replaced"; the "before" line went to the old
        // file in both cases.
        const std::string expected = std::string(c.what) == "removed" ? "" : "x";
        EXPECT_EQ(Read(log), expected + "after " + c.what + "\n") << c.what;
    }
    // The file in place was made by Touch, so it is removed first to let the logger create the one
    // whose mode is checked. With a mask of 022 that mode is 0644.
    ASSERT_EQ(unlink(log.c_str()), 0);
    hDebugPrint("new\n");
    struct stat st;
    ASSERT_EQ(stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

    // Another cache folder takes the next message.
    dvtest::ScratchCacheDir other{ "dvutil2" };
    hDebugPrint("elsewhere\n");
    EXPECT_EQ(Read(other.Path() + "/DvFilter.log"), "elsewhere\n");
    EXPECT_EQ(Read(log), "new\n");
    other.Remove();
}

// Messages of several threads, long ones too, each arrive whole.
TEST_F(CacheDirTest, LogMessagesOfThreadsStayWhole)
{
    // Used by messages 0, 50, 100 and 150 of each thread, so long and short writes compete.
    const std::string longText(3000, 'L');
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &longText] {
            for (int i = 0; i < 200; ++i)
                hDebugPrint("thread %d message %d %s\n", t, i, i % 50 == 0 ? longText.c_str() : "short");
        });
    for (std::thread& t : threads)
        t.join();
    std::istringstream lines(Read(Path("DvFilter.log")));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        int t = -1, i = -1;
        char tail[8] = {};
        // Recovers the thread and message numbers so that the full expected line can be rebuilt
        // below; %5s stores at most five characters and a terminator, which fits tail.
        ASSERT_EQ(std::sscanf(line.c_str(), "thread %d message %d %5s", &t, &i, tail), 3) << line.substr(0, 80);
        EXPECT_EQ(line, "thread " + std::to_string(t) + " message " + std::to_string(i) + " "
                            + (i % 50 == 0 ? longText : std::string("short")));
    }
    // 4 threads with 200 messages each; a lost or split message changes this count.
    EXPECT_EQ(count, 800);
}

TEST_F(CacheDirTest, LogFallsBackToStandardError)
{
    struct Case {
        const char* what;
        std::string cacheDir; // empty: unset
    };
    // A folder named like the log file cannot be opened as one.
    ASSERT_EQ(mkdir(Path("blocked").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(Path("blocked/DvFilter.log").c_str(), 0700), 0);
    const Case cases[] = {
        { "unset", "" },
        { "missing folder", Path("no/such/folder") },
        { "log is a folder", Path("blocked") },
    };
    for (const Case& c : cases) {
        if (c.cacheDir.empty())
            unsetenv("CUPS_CACHEDIR");
        else
            setenv("CUPS_CACHEDIR", c.cacheDir.c_str(), 1);
        ::testing::internal::CaptureStderr();
        hDebugPrint("job %d failed\n", 7);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "job 7 failed\n") << c.what;
    }
    // The fallback must not create the missing folders; "no" is the topmost of them.
    EXPECT_FALSE(Exists(Path("no")));
}

TEST_F(CacheDirTest, LogPathTooLongIsNotCut)
{
    // A folder whose log path exceeds the path buffer by a few bytes: a cut
    // path would name a file inside that folder.
    std::string deep = dir_ + "/";
    // Pads the folder path to 250 characters, so "/DvFilter.log" brings it to 263. The scratch
    // path must be shorter than 250, because the subtraction is unsigned.
    deep += std::string(250 - deep.size(), 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    setenv("CUPS_CACHEDIR", deep.c_str(), 1);

    ::testing::internal::CaptureStderr();
    hDebugPrint("kept\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "kept\n");
    // ls -A lists hidden names too, so the command exits with 0 only if nothing at all was listed.
    std::string cmd = "test -z \"$(ls -A '" + deep + "')\"";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "something was written under a cut path";
}

TEST_F(CacheDirTest, DeleteLogFilesRemovesOnlyThePreviousRunsFiles)
{
    for (const char* name : { "DvUSB.log", "raster_data.bin", "DvFilter.log", "printdata.xml" })
        Touch(Path(name));
    DvUtil::DeleteLogFiles();
    EXPECT_FALSE(Exists(Path("DvUSB.log")));
    EXPECT_FALSE(Exists(Path("raster_data.bin")));
    EXPECT_FALSE(Exists(Path("DvFilter.log")));
    EXPECT_TRUE(Exists(Path("printdata.xml")));

    // Nothing to remove is the usual case and changes nothing.
    DvUtil::DeleteLogFiles();
    EXPECT_TRUE(Exists(Path("printdata.xml")));
}

TEST_F(CacheDirTest, FileExistence)
{
    Touch(Path("here"));
    EXPECT_TRUE(DvUtil::IsFileExists(Path("here").c_str()));
    EXPECT_TRUE(DvUtil::IsFileExists(dir_.c_str()));
    EXPECT_FALSE(DvUtil::IsFileExists(Path("gone").c_str()));
    EXPECT_FALSE(DvUtil::IsFileExists(nullptr));
}

TEST_F(CacheDirTest, SerialFromUriIsLogged)
{
    struct Case {
        const char* uri;
        const char* serial;
    };
    // The serial is what follows the first equals sign, so "A=B" keeps its second one; without
    // such a sign the whole text comes back.
    const Case cases[] = {
        { "usb://Halvo/RK710?serial=ABC123", "ABC123" },
        { "rkusb://x?serial=A=B", "A=B" },
        { "no-equals-sign", "no-equals-sign" },
        { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(DvUtil::GetSerialNumberFromURI(c.uri), c.serial) << c.uri;
    EXPECT_THAT(Read(Path("DvFilter.log")), HasSubstr("Serial Number is ABC123\n"));
    // The empty URI in the last case must not add a log line with a blank serial.
    EXPECT_THAT(Read(Path("DvFilter.log")), ::testing::Not(HasSubstr("Serial Number is \n")));
}

TEST_F(CacheDirTest, NetworkPrinterIsAlwaysTrueAndLogged)
{
    EXPECT_TRUE(DvUtil::IsNetworkPrinter());
    EXPECT_EQ(Read(Path("DvFilter.log")), "Sending Print Job from Filter. So set it as 1\n");
}

struct SerialCase {
    const char* uri;
    const char* serial;
};

void PrintTo(const SerialCase& c, std::ostream* os)
{
    *os << c.uri;
}

class PrinterSerialTest : public ::testing::TestWithParam<SerialCase> {};

TEST_P(PrinterSerialTest, IdentifierFromDeviceUri)
{
    const SerialCase& c = GetParam();
    EXPECT_EQ(DvUtil::GetPrinterSerial(c.uri), c.serial) << (c.uri ? c.uri : "(null)");
}

// For the usb and rkusb schemes the result is the serial, or the whole URI if it has none. For
// socket and rksocket it is the host without the port, and "socket:printer", lacking the slashes,
// yields the text before the colon. The ipp case gives an empty string despite its serial
// parameter, as do empty and null input.
INSTANTIATE_TEST_SUITE_P(
    Uris, PrinterSerialTest,
    ::testing::Values(SerialCase{ "usb://Halvo/RK710?serial=ABC123", "ABC123" },
                      SerialCase{ "rkusb://Halvo/RK460?serial=S-99", "S-99" },
                      SerialCase{ "usb://Halvo/RK710", "usb://Halvo/RK710" },
                      SerialCase{ "socket://192.168.1.20:9100", "192.168.1.20" },
                      SerialCase{ "rksocket://10.0.0.5", "10.0.0.5" },
                      SerialCase{ "socket:printer", "socket" },
                      SerialCase{ "ipp://host/printers/rk?serial=1", "" },
                      SerialCase{ "", "" }, SerialCase{ nullptr, "" }));

TEST(DvUtilMutex, WrappersPassThePosixResults)
{
    pthread_mutex_t m;
    ASSERT_EQ(InitMutex(&m), 0);
    ASSERT_EQ(LockMutex(&m), 0);
    // Starts at -1, which is neither success nor EBUSY, so the check below proves that the other
    // thread really tried the lock. It is read only after the join.
    int other = -1;
    std::thread t([&] { other = pthread_mutex_trylock(&m); });
    t.join();
    EXPECT_EQ(other, EBUSY);
    // Unlocking comes before destroying, since POSIX leaves destroying a locked mutex undefined.
    EXPECT_EQ(UnLockMutex(&m), 0);
    EXPECT_EQ(DestroyMutex(&m), 0);
}

} // namespace
