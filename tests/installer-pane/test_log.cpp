// The plug-in's log, seen from processes of their own: record form, a fresh
// file per process, where it goes, what a discovery leaves in it.
#include "SnmpAgent.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

using dvtest::Agent;
using dvtest::ReadFile;
using dvtest::SnmpAgent;
using dvtest::TempDir;

namespace {

// status is the raw value from waitpid, so 0 means a normal exit with code 0. It stays -1 when the
// process could not be started, and a check for 0 then fails as well.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the driver with the current environment plus overrides; its output
// is collected in files of the scratch folder.
RunResult Driver(const TempDir& scratch, const std::vector<std::string>& args,
           const std::map<std::string, std::string>& env)
{
    std::vector<std::string> envText;
    // Inherited entries whose name is overridden are left out, so the child does not get two
    // values for one name. The name is the text before the first '=': "HOME=/x" is looked up as
    // "HOME".
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (env.count(entry.substr(0, entry.find('='))) == 0)
            envText.push_back(entry);
    }
    for (const auto& [name, value] : env)
        envText.push_back(name + "=" + value);
    // The pointers lead into the strings of envText, so they are taken only once that vector is
    // complete; a later push_back could move the strings. The same order holds for argText and
    // argv, and both arrays must end in a null pointer.
    std::vector<char*> envp;
    for (std::string& e : envText)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);

    std::vector<std::string> argText = {IPPICKER_DRIVER};
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argText)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);

    const std::string outPath = scratch.File("driver.out");
    const std::string errPath = scratch.File("driver.err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // O_TRUNC empties the files for each run, so a test that runs the driver twice reads the
    // second run's output alone. With files instead of pipes the child cannot block on a full pipe
    // while waitpid waits for it.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    RunResult run;
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0)
        waitpid(pid, &run.status, 0);
    posix_spawn_file_actions_destroy(&actions);
    // Read after waitpid has returned, when the child has written its last output.
    run.out = ReadFile(outPath);
    run.err = ReadFile(errPath);
    return run;
}

// home is what the plug-in sees as the user's folder. The driver's output goes to scratch, a
// folder apart, so that home.Files() shows what the plug-in itself created.
class InstallerLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(home.Path().empty());
        ASSERT_EQ(mkdir(home.File("Documents").c_str(), 0700), 0);
        env = {{"HOME", home.Path()}, {"XDG_CONFIG_HOME", home.File(".config")}};
    }

    std::string Log() const { return ReadFile(home.File("Documents/DvInstall.log")); }

    // The records of the log without their date and tab; fails on a record
    // that does not begin with an 11-character "Mmm dd yyyy" date and a tab.
    std::vector<std::string> Records() const
    {
        // A one-digit day is padded with a space, which keeps the date at 11 characters. A record
        // holds no line break in its text and must end with one, so a cut-off last line counts as
        // a failure.
        static const std::regex record("([A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4})\t([^\n]*)\n");
        std::vector<std::string> texts;
        // A named copy, because the iterators and the match results point into it throughout the
        // loop.
        const std::string log = Log();
        auto it = log.cbegin();
        std::smatch m;
        while (it != log.cend()) {
            // match_continuous ties the match to the current position; without it the search would
            // skip stray text between two records. After a mismatch there is no next position to
            // go on from, so the loop stops.
            if (!std::regex_search(it, log.cend(), m, record, std::regex_constants::match_continuous)) {
                ADD_FAILURE() << "not a record: " << std::string(it, log.cend());
                break;
            }
            texts.push_back(m[2]);
            it = m[0].second;
        }
        return texts;
    }

    TempDir home{"dvhome."};
    TempDir scratch{"dvrun."};
    std::map<std::string, std::string> env;
};

// True when wanted occurs in records in this order, with other records allowed between. Wanted {a,
// b} is found in {a, x, b}; in {b, a} next stops at 1 and the result is false. A line wanted twice
// needs two records.
bool InOrder(const std::vector<std::string>& records, const std::vector<std::string>& wanted)
{
    size_t next = 0;
    for (const std::string& r : records) {
        if (next < wanted.size() && r == wanted[next])
            ++next;
    }
    return next == wanted.size();
}

} // namespace

TEST_F(InstallerLog, RecordsAppendWithinAProcessAndANewProcessStartsAfresh)
{
    ASSERT_EQ(Driver(scratch, {"log", "first", "second"}, env).status, 0);
    EXPECT_EQ(Records(), (std::vector<std::string>{"first", "second"}));
    // The date takes positions 0 to 10, so the tab stands at 11.
    EXPECT_EQ(Log().substr(11, 1), "\t");

    ASSERT_EQ(Driver(scratch, {"log", "third"}, env).status, 0);
    // The whole list is compared: the two records of the process before must be gone.
    EXPECT_EQ(Records(), std::vector<std::string>{"third"});
}

TEST_F(InstallerLog, FollowsTheDocumentsFolderTheSystemNames)
{
    ASSERT_EQ(mkdir(home.File(".config").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(home.File("Papers").c_str(), 0700), 0);
    // The unnamed stream is closed at the end of the statement, so the file is complete before the
    // driver starts.
    std::ofstream(home.File(".config/user-dirs.dirs")) << "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";

    ASSERT_EQ(Driver(scratch, {"log", "here"}, env).status, 0);
    EXPECT_NE(ReadFile(home.File("Papers/DvInstall.log")).find("\there\n"), std::string::npos);
    // The ordinary Documents folder still exists, yet must get no log once the system names
    // another one.
    EXPECT_EQ(Log(), "");
}

TEST_F(InstallerLog, NoDocumentsFolderNoFile)
{
    ASSERT_EQ(rmdir(home.File("Documents").c_str()), 0);

    ASSERT_EQ(Driver(scratch, {"log", "lost"}, env).status, 0);
    // Logging without the folder must neither fail the process nor create the folder.
    EXPECT_TRUE(home.Files().empty());
}

TEST_F(InstallerLog, DiscoveryLeavesEveryStepAndNeverTheCommunity)
{
    const std::string community = "zq9secret";
    // The first host gives its device ID. The second is found by the probe but sends no ID, so the
    // run ends in a receive that times out, the source of the "Resource temporarily unavailable"
    // lines below.
    SnmpAgent agent({{"127.0.0.10", 1, std::string("MFG:Halvo;CMD:SKC;MDL:HLV RK460N;CLS:PRINTER;DES:Card;SERN:77")},
                     {"127.0.0.11", 1, std::nullopt}},
                    community);
    // The driver is a separate process, so the agent's port and group, the community and the
    // shortened time unit reach it through its environment.
    env["DV_SNMP_COMMUNITY"] = community;
    env["DV_SNMP_PORT"] = std::to_string(agent.Port());
    env["DV_SNMP_PROBE_TARGET"] = agent.Group();
    env["DV_SNMP_LOCAL_ADDRESSES"] = "127.0.0.1";
    env["DV_SNMP_DISCOVERY_UNIT_MS"] = std::to_string(dvtest::kQuickUnitMs);

    const RunResult run = Driver(scratch, {"discover"}, env);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("LIST\nEnter IP Address Manually\nHalvo RK460 @127.0.0.10\n"), std::string::npos)
        << run.out;

    const std::vector<std::string> records = Records();
    // The strings are compared letter for letter, spelling and trailing spaces included. The order
    // shows the two phases: addresses are gathered first, then the device IDs are received.
    EXPECT_TRUE(InOrder(records, {
        "GetHalvoDorvelPrinters",
        "**** 127.0.0.1",
        "Waiting for Recevfrom",
        "Waiting for Recevfrom",
        "Out of While loop",
        "Total Printers avialable in the Network 2",
        "Waiting for receive from 2@@@ ",
        "IP address is: 127.0.0.10",
        "Waiting for receive from 2@@@ ",
        "IP address is: 127.0.0.11",
        "Response is HLV RK460N",
        "Count Inside Is 2",
        "Printer manufacture is Halvo",
        "Printer modal is HLV RK460N",
        "Cant able to receive anything Resource temporarily unavailable",
        "Returning to UI**",
    })) << Log();
    EXPECT_NE(run.out.find("PrinterInfo.szModel HLV RK460N\n"), std::string::npos);
    EXPECT_NE(run.err.find("gethostname : Success\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("getifaddrs : Success: 127.0.0.1\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("recev: Resource temporarily unavailable\n"), std::string::npos) << run.err;

    // Standard output and error are searched along with the log, since the run reports its steps
    // in all three.
    for (const std::string& text : {Log(), run.out, run.err})
        EXPECT_EQ(text.find(community), std::string::npos) << text;
}
