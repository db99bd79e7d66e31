/*
 * Tests a wrapper around named POSIX semaphores and one around FIFOs by their return values, by
 * the text they add to the debug log and by what the kernel holds afterwards. A shared fixture
 * installs the log and owns the scratch folder; the semaphore fixture adds a fresh name per test
 * and the pipe fixture a way to make FIFOs there. State is mostly checked around the object under
 * test, with separate handles, stat, access and fcntl, so a wrapper that merely reports success
 * does not pass.
 */
#include "Files.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "DvSemaphore.h"
#include "DvUtil.h"
#include "TRVQ2Pipe.h"
#include "TempDir.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using dvtest::ReadFile;

// A scratch folder that receives the debug log (CUPS_CACHEDIR) and the FIFOs.
class ScratchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DvUtil::InstallDebugLog();
        // A fatal failure here makes GoogleTest skip the test body, but TearDown still runs.
        ASSERT_FALSE(cache_.Path().empty());
        dir_ = cache_.Path();
    }
    void TearDown() override
    {
        if (!cache_.Remove())
            ADD_FAILURE() << "could not remove " << dir_;
    }
    // Reads the file afresh on each call; a string kept from an earlier call does not see later
    // lines.
    std::string DebugLog() const { return ReadFile(dir_ + "/DvFilter.log"); }

    dvtest::ScratchCacheDir cache_{ "dvsem" };
    std::string dir_;
};

// Each test gets its own semaphore name, removed at the end.
class SemaphoreTest : public ScratchTest {
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        static int serial = 0;
        // The process id keeps parallel runs apart and the static counter keeps tests of one
        // process apart, since each test gets a new fixture object. Process 4711 starts with
        // /dvsemtest_4711_1.
        name_ = "/dvsemtest_" + std::to_string(getpid()) + "_" + std::to_string(++serial);
        // A named semaphore outlives its process, so a leftover of the same name would bring its
        // old count along. Failure is the normal case and is ignored.
        sem_unlink(name_.c_str());
    }
    void TearDown() override
    {
        sem_unlink(name_.c_str());
        ScratchTest::TearDown();
    }
    // Count of the named semaphore, seen through a handle of our own.
    int Count() const
    {
        // Without O_CREAT a missing name fails instead of being created, and -100 cannot be
        // mistaken for a real count.
        sem_t* s = sem_open(name_.c_str(), 0);
        if (s == SEM_FAILED)
            return -100;
        int value = -100;
        sem_getvalue(s, &value);
        sem_close(s);
        return value;
    }
    // Adds n posts to the present count rather than assigning it, so the result is n only when the
    // count starts at zero.
    void SetCount(int n) const
    {
        sem_t* s = sem_open(name_.c_str(), 0);
        ASSERT_NE(s, SEM_FAILED);
        for (int i = 0; i < n; ++i)
            sem_post(s);
        sem_close(s);
    }

    std::string name_;
};

TEST_F(SemaphoreTest, NullNameIsRefused)
{
    DvSemaphore sem;
    EXPECT_FALSE(sem.Sem4Open(nullptr));
    EXPECT_THAT(DebugLog(), HasSubstr("Invalid semaphore name\n"));
    // After a refused open these calls must simply return; a wait that blocked would hang the
    // test.
    sem.Sem4Post();
    sem.Sem4Wait();
    sem.Sem4Close();
}

TEST_F(SemaphoreTest, CreatesOwnerOnlySemaphoreAtZero)
{
    DvSemaphore sem;
    ASSERT_TRUE(sem.Sem4Open(name_.c_str()));
    EXPECT_EQ(Count(), 0);
    struct stat st;
    // glibc on Linux keeps a named semaphore as /dev/shm/sem.NAME, without the name's leading
    // slash, hence substr(1).
    ASSERT_EQ(stat(("/dev/shm/sem." + name_.substr(1)).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string log = DebugLog();
    EXPECT_THAT(log, HasSubstr("Inside the EnterCriticalSection\n"));
    EXPECT_THAT(log, HasSubstr("Semaphore name is " + name_ + "\n"));
    EXPECT_THAT(log, HasSubstr("sem_open time is "));
    EXPECT_THAT(log, HasSubstr("sem_open successs\n"));
    sem.Sem4Close();
}

TEST_F(SemaphoreTest, PostAndWaitMoveTheSharedCount)
{
    DvSemaphore first;
    ASSERT_TRUE(first.Sem4Open(name_.c_str()));
    SetCount(2);
    DvSemaphore second;  // an existing semaphore keeps its count
    ASSERT_TRUE(second.Sem4Open(name_.c_str()));
    EXPECT_EQ(Count(), 2);

    second.Sem4Post();
    EXPECT_EQ(Count(), 3);
    // The two waits take the count from 3 to 1 through different handles. It stays above zero
    // before each, so neither can block.
    first.Sem4Wait();
    second.Sem4Wait();
    EXPECT_EQ(Count(), 1);
    EXPECT_THAT(DebugLog(), HasSubstr("sem_post -----------\n"));
    first.Sem4Close();
    second.Sem4Close();
}

TEST_F(SemaphoreTest, CloseLeavesTheNamedSemaphoreAndMakesTheObjectInert)
{
    DvSemaphore sem;
    ASSERT_TRUE(sem.Sem4Open(name_.c_str()));
    sem.Sem4Close();
    sem.Sem4Close();
    EXPECT_EQ(Count(), 0) << "the named semaphore must survive the close";
    sem.Sem4Post();
    EXPECT_EQ(Count(), 0);
    // With the count at 1, a wait that still reached the semaphore would lower it to 0 and be
    // noticed; at 0 it would block instead.
    SetCount(1);
    sem.Sem4Wait();
    EXPECT_EQ(Count(), 1);
}

TEST_F(SemaphoreTest, FailedOpenLeavesNoSemaphore)
{
    DvSemaphore sem;
    ASSERT_TRUE(sem.Sem4Open(name_.c_str()));
    EXPECT_FALSE(sem.Sem4Open("/no/such/semaphore"));
    EXPECT_THAT(DebugLog(), HasSubstr("sem_open failed "));
    // The failed open must also have let go of the first semaphore: a post that still reached it
    // would make the count 1.
    sem.Sem4Post();
    EXPECT_EQ(Count(), 0);
    sem.Sem4Close();
}

class PipeTest : public ScratchTest {
protected:
    std::string Fifo(const char* name)
    {
        std::string path = dir_ + "/" + name;
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions need a function
        // returning void.
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        return path;
    }
    static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
};

TEST_F(PipeTest, OpenOfAMissingPathFailsAndCreatesNothing)
{
    std::string path = dir_ + "/absent";
    TRVQ2Pipe pipe;
    EXPECT_FALSE(pipe.OpenWritePipe(path.c_str()));
    EXPECT_FALSE(pipe.OpenReadPipe(path.c_str()));
    EXPECT_FALSE(Exists(path));
    std::string log = DebugLog();
    EXPECT_THAT(log, HasSubstr("OpenWritePipe with name " + path + "\n"));
    EXPECT_THAT(log, HasSubstr("pipeFd -1\n"));
    EXPECT_THAT(log, HasSubstr("pipe creation failed No such file or directory\n"));
    EXPECT_THAT(log, Not(HasSubstr("OpenWritePipe Success")));
    EXPECT_EQ(pipe.WriteToPipe("x"), -1);
}

TEST_F(PipeTest, TextGoesThroughWithoutItsTerminator)
{
    std::string path = Fifo("q");
    TRVQ2Pipe writer;
    ASSERT_TRUE(writer.OpenWritePipe(path.c_str()));  // no reader yet: must not wait
    TRVQ2Pipe reader;
    ASSERT_TRUE(reader.OpenReadPipe(path.c_str()));

    EXPECT_EQ(writer.WriteToPipe("hello"), 5);
    EXPECT_EQ(writer.WriteToPipe(""), 0);
    char buf[16] = {};
    EXPECT_EQ(reader.ReadFromPipe(buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "hel");
    // Asks for 16 bytes and gets the 2 left of "hello" after "hel". A terminator sent by either
    // write would make this larger.
    EXPECT_EQ(reader.ReadFromPipe(buf, sizeof buf), 2);
    EXPECT_EQ(std::string(buf, 2), "lo");

    std::string log = DebugLog();
    EXPECT_THAT(log, HasSubstr("OpenWritePipe Success\n"));
    EXPECT_THAT(log, HasSubstr("WriteToPipe :: hello\n"));
}

TEST_F(PipeTest, ReadAndWriteErrors)
{
    TRVQ2Pipe never;
    char buf[4];
    EXPECT_EQ(never.ReadFromPipe(buf, sizeof buf), -1);
    EXPECT_THAT(DebugLog(), HasSubstr("read FIFO failed "));
    EXPECT_EQ(never.WriteToPipe("abc"), -1);
    EXPECT_THAT(DebugLog(), HasSubstr("write failed "));

    std::string path = Fifo("q");
    TRVQ2Pipe pipe;
    ASSERT_TRUE(pipe.OpenWritePipe(path.c_str()));
    // The pipe is open here, so -1 has to come from the bad length or null pointer, not from a
    // missing descriptor.
    EXPECT_EQ(pipe.ReadFromPipe(buf, -1), -1);
    EXPECT_EQ(pipe.ReadFromPipe(nullptr, 4), -1);
    EXPECT_EQ(pipe.WriteToPipe(nullptr), -1);
}

TEST_F(PipeTest, CloseReleasesTheDescriptorOnlyOnce)
{
    TRVQ2Pipe pipe;
    pipe.ClosePipe();  // never opened

    std::string path = Fifo("q");
    ASSERT_TRUE(pipe.OpenWritePipe(path.c_str()));
    pipe.ClosePipe();
    EXPECT_EQ(pipe.WriteToPipe("x"), -1);

    // The number is free again; a second close must not take it from its new owner.
    int other = open(path.c_str(), O_RDWR);
    // open returns the lowest free number, normally the one ClosePipe has just released.
    ASSERT_GE(other, 0);
    pipe.ClosePipe();
    // F_GETFD gives -1 only if the descriptor has been closed.
    EXPECT_NE(fcntl(other, F_GETFD), -1);
    close(other);
}

TEST_F(PipeTest, WriterGoesAwayOnDestructionAndOnReopen)
{
    struct Case {
        const char* name;
        // The pointer is passed by reference so that the destructor case can null it, which makes
        // the delete at the end of the loop harmless.
        void (*drop)(TRVQ2Pipe*&, const std::string& other);
    };
    const Case cases[] = {
        { "destructor", [](TRVQ2Pipe*& w, const std::string&) { delete w; w = nullptr; } },
        { "reopen elsewhere",
          [](TRVQ2Pipe*& w, const std::string& other) { ASSERT_TRUE(w->OpenWritePipe(other.c_str())); } },
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string path = Fifo(("a" + std::to_string(n)).c_str());
        std::string other = Fifo(("b" + std::to_string(n)).c_str());
        ++n;
        TRVQ2Pipe* writer = new TRVQ2Pipe;
        ASSERT_TRUE(writer->OpenWritePipe(path.c_str()));
        TRVQ2Pipe reader;
        ASSERT_TRUE(reader.OpenReadPipe(path.c_str()));
        c.drop(writer, other);
        // With a writer left open the read would wait for ever; the alarm
        // cuts it short so the case fails instead.
        struct sigaction wake = {};
        // The flags stay zero, without SA_RESTART, so the signal interrupts a blocked read instead
        // of letting it resume. Ignoring SIGALRM would not interrupt it, and the default action
        // would end the process.
        wake.sa_handler = [](int) {};
        struct sigaction previous;
        sigaction(SIGALRM, &wake, &previous);
        alarm(5);
        char buf[4];
        // Zero means end of file, which an empty FIFO reports only once its last write end is
        // closed.
        EXPECT_EQ(reader.ReadFromPipe(buf, sizeof buf), 0) << c.name << ": the writer is still open";
        // Cancelled before the old handler returns, so a late alarm cannot reach it.
        alarm(0);
        sigaction(SIGALRM, &previous, nullptr);
        delete writer;
    }
}

TEST_F(PipeTest, DeleteRemovesThePath)
{
    std::string path = Fifo("q");
    TRVQ2Pipe pipe;
    // Deletion goes by path alone, as this object never opened the FIFO; the second call fails
    // because the path is gone.
    EXPECT_EQ(pipe.DeletePipe(path.c_str()), 0);
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(pipe.DeletePipe(path.c_str()), -1);
}

} // namespace
