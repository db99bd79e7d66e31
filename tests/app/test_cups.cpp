// The settings program's way into CUPS, against a private scheduler.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DvCups.h"
#include "Files.h"
#include "ModelPPDs.h"
#include "PrivateCups.h"
#include "TempDir.h"

namespace {

// Tests the CUPS layer in two parts. ReadLinkTarget is called directly on a plain file, on links
// whose targets are about as long as the buffer, and on a missing path. The fixture tests add
// queues to a private scheduler through Cups() and then ask DvCups::System() for destinations,
// PPDs and job counts. They talk to it by address until UseSocket() is called, and FetchPPD gives
// a temporary copy the first way and the scheduler's own file the second.
TEST(ReadLinkTarget, ATargetThatFillsTheBufferCountsAsUnresolved)
{
    dvtest::TempDir dir;
    const std::string plain = dir.File("plain.ppd");
    dvtest::WritePPDNamed(dir.Path(), "plain.ppd", "RK410.PPD");
    const size_t size = DvCups::kPPDPathSize;
    const struct {
        std::string target; // empty: the plain file itself
        LinkTarget result;
    } cases[] = {
        {"", LinkTarget::NotALink},
        {plain, LinkTarget::Resolved},
        {"/" + std::string(size - 3, 'a'), LinkTarget::Resolved},   // size - 2 bytes
        {"/" + std::string(size - 2, 'a'), LinkTarget::Unresolved}, // size - 1 bytes: may be cut
        {"/" + std::string(size - 1, 'a'), LinkTarget::Unresolved},
        {"/" + std::string(3000, 'a'), LinkTarget::Unresolved},
    };
    int n = 0;
    for (const auto& c : cases) {
        std::string path = plain;
        if (!c.target.empty()) {
            path = dir.File("link" + std::to_string(n++));
            // The long targets do not exist, which symlink accepts: it stores the text without
            // looking it up. The counter in the name matters because symlink fails on a name
            // already taken.
            ASSERT_EQ(symlink(c.target.c_str(), path.c_str()), 0);
        }
        // Exactly the buffer the seam uses, on the heap so ASan sees its end.
        std::vector<char> buffer(size, 'x');
        EXPECT_EQ(ReadLinkTarget(path.c_str(), buffer.data(), buffer.size()), c.result) << c.target.size();
        // Resolved leaves the whole target, ended by a zero; the other results leave an empty
        // string, so the 'x' filling must not show through.
        if (c.result == LinkTarget::Resolved)
            EXPECT_EQ(std::string(buffer.data()), c.target);
        else
            EXPECT_EQ(buffer[0], '\0');
    }
    std::vector<char> buffer(size, 'x');
    EXPECT_EQ(ReadLinkTarget(dir.File("missing").c_str(), buffer.data(), buffer.size()), LinkTarget::Unresolved);
    EXPECT_EQ(buffer[0], '\0');
}

using CupsSeam = dvtest::PrivateCupsTest;

TEST_F(CupsSeam, DestinationsCarryTheirDeviceURIs)
{
    ASSERT_TRUE(Cups().AddQueue("RK410", dvtest::ModelPPD("RK410"), "socket://127.0.0.1:9101/?snmp=false"));
    ASSERT_TRUE(Cups().AddQueue("RK710", dvtest::ModelPPD("RK710"), "socket://127.0.0.1:9710/?snmp=false"));
    std::vector<std::pair<std::string, std::string>> got;
    for (const DvCups::Destination& d : DvCups::System().Destinations())
        got.emplace_back(d.name, d.deviceUri);
    // Sorted because the order in which destinations are listed is not part of the check.
    std::sort(got.begin(), got.end());
    const std::vector<std::pair<std::string, std::string>> want = {
        {"RK410", "socket://127.0.0.1:9101/?snmp=false"}, {"RK710", "socket://127.0.0.1:9710/?snmp=false"}};
    EXPECT_EQ(got, want);
}

TEST_F(CupsSeam, ByAddressThePPDIsADownloadedCopyRemovedAfterUse)
{
    ASSERT_TRUE(Cups().AddQueue("RK460", dvtest::ModelPPD("RK460")));
    {
        // Lives only to the end of the inner block. Its destruction has to remove the temporary
        // file, which the check after the block looks for.
        const QueuePPD ppd = DvCups::System().FetchPPD("RK460");
        ASSERT_FALSE(ppd.Path().empty());
        // rfind from position 0 can match only at the very start, so this tests a prefix.
        EXPECT_EQ(ppd.Path().rfind(Cups().Dir() + "/clienttmp/", 0), 0u) << ppd.Path();
        EXPECT_EQ(dvtest::ReadFile(ppd.Path()), dvtest::ReadFile(SchedulerPPD("RK460")));
        EXPECT_EQ(ClientTmpFiles().size(), 1u);
    }
    EXPECT_TRUE(ClientTmpFiles().empty());
}

TEST_F(CupsSeam, ByTheSocketThePPDIsTheSchedulersOwnFileAndOnlyTheLinkGoes)
{
    ASSERT_TRUE(Cups().AddQueue("RK460", dvtest::ModelPPD("RK460")));
    UseSocket();
    {
        const QueuePPD ppd = DvCups::System().FetchPPD("RK460");
        EXPECT_EQ(ppd.Path(), SchedulerPPD("RK460"));
        // The one entry here is the link through which the scheduler's file was found.
        EXPECT_EQ(ClientTmpFiles().size(), 1u);
    }
    EXPECT_TRUE(ClientTmpFiles().empty());
    // Removing the link must not reach through to its target, which the queue still needs.
    struct stat st;
    EXPECT_EQ(stat(SchedulerPPD("RK460").c_str(), &st), 0);
}

TEST_F(CupsSeam, AnUnknownQueueHasNoPPDAndLeavesNothing)
{
    // By address first, since nothing in the loop switches back once the socket is in use.
    for (bool socket : {false, true}) {
        if (socket)
            UseSocket();
        EXPECT_TRUE(DvCups::System().FetchPPD("NoSuchQueue").Path().empty());
        EXPECT_TRUE(ClientTmpFiles().empty());
    }
}

TEST_F(CupsSeam, ActiveJobsCountHeldJobsOfTheQueueOnly)
{
    ASSERT_TRUE(Cups().AddQueue("RK410", dvtest::ModelPPD("RK410")));
    ASSERT_TRUE(Cups().AddQueue("RK760", dvtest::ModelPPD("RK760")));
    EXPECT_EQ(DvCups::System().ActiveJobCount("RK410"), 0);
    // A held job is not printed, so it is still active when the count is taken.
    ASSERT_TRUE(Cups().HoldJob("RK410"));
    EXPECT_EQ(DvCups::System().ActiveJobCount("RK410"), 1);
    EXPECT_EQ(DvCups::System().ActiveJobCount("RK760"), 0);
    // Zero or a negative number will do for an unknown queue; only a positive count is wrong.
    EXPECT_LE(DvCups::System().ActiveJobCount("NoSuchQueue"), 0);
}

} // namespace
