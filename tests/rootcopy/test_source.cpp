/*
 * Runs two helpers against real processes and files: one collects what a callback writes from a
 * child process, the other reads a file with the rights of a given user. Both take a size bound
 * and a time limit, and both answer with a result record that the tests inspect. The reader tests
 * build their cases in a temporary directory, then compare the answers with what they put there.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "RootCopyHarness.h"
#include "RootCopySource.h"

namespace {

TEST(ChildRun, EndsAndOutput)
{
    // The callback returns 7 only if the whole write went through, so a short write would show up
    // as status 1.
    DvChildResult done = DvRunChild([](int out) { return write(out, "abc", 3) == 3 ? 7 : 1; }, 10, 30);
    EXPECT_EQ(done.end, DvChildEnd::Done);
    EXPECT_EQ(done.status, 7);
    EXPECT_EQ(std::string(done.output.begin(), done.output.end()), "abc");

    // 100 bytes against a bound of 10: the output must come back empty, not cut to the first ten
    // bytes.
    DvChildResult much = DvRunChild([](int out) {
        const std::string text(100, 'x');
        return write(out, text.data(), text.size()) == 100 ? 0 : 1;
    }, 10, 30);
    EXPECT_EQ(much.end, DvChildEnd::TooMuch);
    EXPECT_TRUE(much.output.empty());

    // A child that never ends is killed at the limit and reaped.
    DvChildResult stuck = DvRunChild([](int) {
        // pause() returns once a signal handler has run, so the loop keeps the child from ending
        // early.
        for (;;)
            pause();
        return 0;
    }, 10, 0.3);
    EXPECT_EQ(stuck.end, DvChildEnd::TimedOut);
}

TEST(SourceReader, OnlyRegularFilesWithinTheBound)
{
    dvtest::TempDir dir("dvsource.");
    // Ten bytes lie exactly on the bound used below and must pass; eleven are one too many.
    dvtest::Spit(dir.File("ten"), "0123456789");
    dvtest::Spit(dir.File("eleven"), "0123456789a");
    // The link points to a file that is accepted by itself, so a refusal can only be due to the
    // link.
    ASSERT_EQ(symlink(dir.File("ten").c_str(), dir.File("link").c_str()), 0);
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkdir(dir.File("folder").c_str(), 0755), 0);
    const DvAsker self = DvAskerFor(geteuid());
    const struct {
        const char* name;
        bool ok;
        const char* error;
    } cases[] = {
        {"ten", true, ""},
        {"eleven", false, "source is too large"},
        {"link", false, "source is a symbolic link"},
        {"fifo", false, "source is not a regular file"},
        {"folder", false, "source is not a regular file"},
        {"missing", false, "source does not exist"},
    };
    for (const auto& c : cases) {
        const DvSourceFile f = DvReadSourceAs(self, dir.File(c.name), 10, 5);
        EXPECT_EQ(f.ok, c.ok) << c.name;
        EXPECT_EQ(f.error, c.error) << c.name;
        if (c.ok) {
            EXPECT_EQ(std::string(f.bytes.begin(), f.bytes.end()), "0123456789");
            struct stat st;
            ASSERT_EQ(stat(dir.File(c.name).c_str(), &st), 0);
            EXPECT_EQ(f.inode, st.st_ino);
            EXPECT_EQ(f.device, st.st_dev);
        }
    }
}

TEST(SourceReader, ReadsWithTheAskersRights)
{
    const dvtest::OtherUser nobody = dvtest::Nobody();
    if (geteuid() != 0 || !nobody.found)
        GTEST_SKIP() << "needs root and the user nobody";
    dvtest::TempDir dir("dvsource.");
    // The other user needs search permission on the directory, or even the open file would be
    // refused.
    chmod(dir.Path().c_str(), 0755);
    dvtest::Spit(dir.File("open"), "for all", 0644);
    dvtest::Spit(dir.File("root-only"), "secret", 0600);
    const DvAsker asker = DvAskerFor(nobody.uid);
    ASSERT_TRUE(asker.known);

    const DvSourceFile open = DvReadSourceAs(asker, dir.File("open"), 100, 5);
    EXPECT_TRUE(open.ok) << open.error;
    const DvSourceFile secret = DvReadSourceAs(asker, dir.File("root-only"), 100, 5);
    EXPECT_FALSE(secret.ok);
    EXPECT_EQ(secret.error, "source is not readable by the asking user");
    EXPECT_TRUE(secret.bytes.empty());
}

} // namespace
