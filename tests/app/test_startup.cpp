// Start-up pieces the program keeps but does not use: the message handler and
// the signal handler.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

#include "DvPaths.h"
#include "DvStartup.h"
#include "Files.h"
#include "TempDir.h"

namespace {

// Checks the log handler and the signal handler by calling them directly. The fixture points
// DvPaths at a temporary directory, where the log file is expected, and puts the old path back
// afterwards because that setting is shared by the process.
class MessageOutput : public testing::Test {
protected:
    void SetUp() override
    {
        m_saved = DvPaths::TmpDir();
        DvPaths::SetTmpDir(m_dir.Path());
    }
    void TearDown() override { DvPaths::SetTmpDir(m_saved); }

    dvtest::TempDir m_dir;
    std::string m_saved;
};

TEST_F(MessageOutput, AppendsEachMessageAsALineToAPrivateFile)
{
    const QMessageLogContext context;
    myMessageOutput(QtDebugMsg, context, "first");
    myMessageOutput(QtWarningMsg, context, "second line");
    const std::string log = m_dir.File("DvPrinterProperties.log");
    EXPECT_EQ(dvtest::ReadFile(log), "first\nsecond line\n");
    // The mask keeps only the permission bits: 0600 lets the owner read and write and nobody else.
    struct stat st;
    ASSERT_EQ(stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(MessageOutput, ALinkInPlaceOfTheLogIsNotFollowed)
{
    const std::string victim = m_dir.File("victim");
    // The temporary stream closes at the end of this statement, so the text is on file before the
    // link is made.
    std::ofstream(victim) << "keep";
    ASSERT_EQ(symlink(victim.c_str(), m_dir.File("DvPrinterProperties.log").c_str()), 0);
    myMessageOutput(QtDebugMsg, QMessageLogContext(), "planted");
    EXPECT_EQ(dvtest::ReadFile(victim), "keep");
}

TEST(Signals, CatchUnixSignalsTakesTheCatchableOnesOnly)
{
    // Taken before the handlers change, both to compare SIGSEGV and to restore the four signals.
    // Numbering starts at 1, so element 0 stays unset.
    struct sigaction before[NSIG];
    for (int s = 1; s < NSIG; ++s)
        sigaction(s, nullptr, &before[s]);
    CatchUnixSignals();
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction now;
        sigaction(s, nullptr, &now);
        EXPECT_EQ(now.sa_handler, &signalhandler) << s;
    }
    struct sigaction segv;
    sigaction(SIGSEGV, nullptr, &segv);
    EXPECT_EQ(segv.sa_handler, before[SIGSEGV].sa_handler);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaction(s, &before[s], nullptr);

    // Nothing is attached, so the handler returns and the program goes on.
    EXPECT_FALSE(sharedMemory.isAttached());
    EXPECT_TRUE(sharedMemory.key().isEmpty());
    signalhandler(SIGTERM);
}

} // namespace
