// The example stripe-data writer (scripts/dvmagwrite): one writer at a time,
// and no write while the scheduler says a job may start first.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "FilterChild.h"
#include "Files.h"
#include "PeerProcess.h"
#include "StripeSegment.h"
#include "TempDir.h"

namespace {

const char* const kWriter = DV_BINARY_DIR "/scripts/dvmagwrite";
const size_t kSegmentSize = 102400;
const size_t kRecordSize = 772;
// Where no scheduler listens.
const char* const kNoScheduler = "/nonexistent/cups.sock";

// A writer started in the background; its output goes to a file.
struct Writer {
    pid_t pid = -1;
    std::string out;
    int status = -1;  // exit status once ended

    bool Ended()
    {
        int wstatus = 0;
        if (pid > 0 && waitpid(pid, &wstatus, WNOHANG) == pid) {
            status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
            pid = -1;
        }
        return pid < 0;
    }
    // Waits for the end, at most seconds; kills it after.
    bool Wait(double seconds)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!Ended() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (Ended())
            return true;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
        return false;
    }
    std::string Said() const { return dvtest::ReadFile(out); }
};

Writer StartWriter(const std::vector<std::string>& args, const std::string& server, const std::string& out)
{
    Writer w;
    w.out = out;
    w.pid = fork();
    if (w.pid == 0) {
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        dup2(fd, 2);
        setenv("CUPS_SERVER", server.c_str(), 1);
        unsetenv("DV_MAGWRITER_KEY");
        std::vector<std::string> all = {"dvmagwrite"};
        all.insert(all.end(), args.begin(), args.end());
        filter_child::Exec(kWriter, all);
    }
    return w;
}

// The whole segment, or empty when there is none.
std::string Segment(key_t key)
{
    const int id = shmget(key, 0, 0);
    if (id < 0)
        return std::string();
    std::string bytes(kSegmentSize, '\0');
    void* at = shmat(id, nullptr, SHM_RDONLY);
    if (at == reinterpret_cast<void*>(-1))
        return std::string();
    std::memcpy(&bytes[0], at, bytes.size());
    shmdt(at);
    return bytes;
}

// A segment as a writer leaves it with track 1 of each page given.
std::string Expected(const std::vector<std::pair<int, std::string>>& pages)
{
    std::string bytes(kSegmentSize, '\0');
    for (const auto& page : pages) {
        const int32_t number = page.first;
        std::memcpy(&bytes[page.first * kRecordSize], &number, 4);
        const std::string text = "%" + page.second;
        bytes.replace(page.first * kRecordSize + 4, text.size(), text);
    }
    return bytes;
}

// Pages 1 to count, each with "<who>-<n>" on track 1.
std::vector<std::pair<int, std::string>> Pages(const std::string& who, int count)
{
    std::vector<std::pair<int, std::string>> pages;
    for (int n = 1; n <= count; ++n)
        pages.emplace_back(n, who + "-" + std::to_string(n));
    return pages;
}

std::vector<std::string> Arguments(const std::vector<std::pair<int, std::string>>& pages)
{
    std::vector<std::string> args;
    for (const auto& page : pages) {
        args.push_back(std::to_string(page.first));
        args.push_back(page.second);
        args.push_back("");
        args.push_back("");
    }
    return args;
}

class MagWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int run = 0;
        m_key = static_cast<key_t>(0x40000000 | ((getpid() & 0x3FFFFF) << 4) | (run++ & 0xF));
        ASSERT_LT(shmget(m_key, 0, 0), 0) << "key in use";
        ASSERT_FALSE(m_dir.Path().empty());
    }
    void TearDown() override
    {
        dvtest::StopPeer(m_scheduler);
        stripe_segment::Remove(m_key);
    }

    // The scheduler stand-in with these rules; its address for CUPS_SERVER.
    std::string StartScheduler(const std::string& rules, int lifetimeSeconds)
    {
        const std::string script = m_dir.File("scheduler.json");
        std::ofstream(script) << "{\"rules\": " << rules << "}";
        const int port = dvtest::StartPeer({"python3", std::string(DV_PEERS) + "/ipp_scheduler.py", "--script", script,
                                            "--record", Record(), "--lifetime", std::to_string(lifetimeSeconds)},
                                           m_scheduler);
        EXPECT_GT(port, 0) << "the scheduler stand-in did not start";
        return "127.0.0.1:" + std::to_string(port);
    }
    std::string Record() const { return m_dir.File("scheduler.rec"); }
    std::vector<std::string> WithKey(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"--key", std::to_string(m_key)});
        return args;
    }

    key_t m_key = 0;
    dvtest::TempDir m_dir{"dvmagwriter."};
    pid_t m_scheduler = -1;
};

struct InterleaveCase {
    const char* name;
    bool replace;        // both writers replace waiting records
    int secondStatus;    // the second writer's exit status
    bool secondWins;     // the segment ends as the second writer's, else the first's
};

void PrintTo(const InterleaveCase& c, std::ostream* os) { *os << c.name; }

class TwoWriters : public MagWriter, public ::testing::WithParamInterface<InterleaveCase> {};

// The first writer (131 pages) has looked at the segment and waits for the
// scheduler's answer when the second (page 1) starts. The second waits for
// the first to finish, then keeps the rule on waiting records: the segment
// ends as one writer's records, never a mix, and a writer that says it wrote
// finds its records there.
TEST_P(TwoWriters, NeverMixTheirRecords)
{
    const InterleaveCase& c = GetParam();
    const std::string answered = m_dir.File("answer");
    const std::string server = StartScheduler("[{\"op\": \"Get-Jobs\", \"until_file\": \"" + answered + "\"}]", 60);
    const auto first = Pages("FIRST", 131);
    const auto second = Pages("SECOND", 1);
    std::vector<std::string> firstArgs = WithKey(Arguments(first));
    std::vector<std::string> secondArgs = WithKey(Arguments(second));
    if (c.replace) {
        firstArgs.insert(firstArgs.begin(), "--replace");
        secondArgs.insert(secondArgs.begin(), "--replace");
    }

    Writer one = StartWriter(firstArgs, server, m_dir.File("first.out"));
    const auto asked = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (dvtest::ReadFile(Record()).find("REQUEST 1 Get-Jobs") == std::string::npos &&
           std::chrono::steady_clock::now() < asked && !one.Ended())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(dvtest::ReadFile(Record()).find("REQUEST 1 Get-Jobs"), std::string::npos)
        << "the first writer never asked the scheduler: " << one.Said();

    // No scheduler for the second: it would write at once.
    Writer two = StartWriter(secondArgs, kNoScheduler, m_dir.File("second.out"));
    const auto held = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!two.Ended() && std::chrono::steady_clock::now() < held)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool secondEndedWhileFirstHeld = two.Ended();

    std::ofstream(answered).close();
    ASSERT_TRUE(one.Wait(40)) << "the first writer did not end";
    ASSERT_TRUE(two.Wait(40)) << "the second writer did not end";
    EXPECT_FALSE(secondEndedWhileFirstHeld) << two.Said() << "\nfirst: " << one.Said();
    EXPECT_EQ(one.status, 0) << one.Said();
    EXPECT_EQ(two.status, c.secondStatus) << two.Said();
    const std::string segment = Segment(m_key);
    EXPECT_TRUE(segment == Expected(c.secondWins ? second : first))
        << "record 1: " << segment.substr(kRecordSize + 4, 20) << ", record 2: " << segment.substr(2 * kRecordSize + 4, 20);
}

INSTANTIATE_TEST_SUITE_P(Writer, TwoWriters,
                         ::testing::Values(
                             // The first one's records wait for a job: the second refuses.
                             InterleaveCase{"keepWaitingRecords", false, 3, false},
                             // The second replaces them, whole, after the first is done.
                             InterleaveCase{"replace", true, 0, true}),
                         [](const ::testing::TestParamInfo<InterleaveCase>& i) { return std::string(i.param.name); });

struct SchedulerCase {
    const char* name;
    const char* rules;    // the stand-in's; nullptr: no scheduler listens
    bool ignoreJobs;
    int status;
    bool written;
    const char* said;
    bool asked;           // the stand-in got the writer's Get-Jobs
};

void PrintTo(const SchedulerCase& c, std::ostream* os) { *os << c.name; }

class WriterAndScheduler : public MagWriter, public ::testing::WithParamInterface<SchedulerCase> {};

// Jobs pending, processing or held at a real scheduler: tests/e2e (stripe_data).
TEST_P(WriterAndScheduler, WritesOnlyWhenNoJobMayStart)
{
    const SchedulerCase& c = GetParam();
    const std::string server = c.rules != nullptr ? StartScheduler(c.rules, 4) : kNoScheduler;
    std::vector<std::string> args = WithKey({"1", "ONE", "", "", "2", "TWO", "", ""});
    if (c.ignoreJobs)
        args.insert(args.begin(), "--ignore-jobs");
    const auto started = std::chrono::steady_clock::now();
    Writer w = StartWriter(args, server, m_dir.File("writer.out"));
    ASSERT_TRUE(w.Wait(40));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(35)) << "beyond the writer's bound";
    EXPECT_EQ(w.status, c.status) << w.Said();
    EXPECT_NE(w.Said().find(c.said), std::string::npos) << w.Said();
    const std::string segment = Segment(m_key);
    if (c.written)
        EXPECT_TRUE(segment == Expected({{1, "ONE"}, {2, "TWO"}}));
    else
        EXPECT_EQ(segment.find_first_not_of('\0'), std::string::npos) << "written though a job might start";
    EXPECT_EQ(dvtest::ReadFile(Record()).find("REQUEST 1 Get-Jobs") != std::string::npos, c.asked);
}

INSTANTIATE_TEST_SUITE_P(
    Writer, WriterAndScheduler,
    ::testing::Values(
        SchedulerCase{"noScheduler", nullptr, false, 0, true, "no scheduler answers at /nonexistent/cups.sock", false},
        SchedulerCase{"noJobs", "[]", false, 0, true, "2 page(s) written", true},
        // The answer breaks off: the scheduler did not say, nothing is written.
        SchedulerCase{"answerBrokenOff", "[{\"op\": \"Get-Jobs\", \"stall\": \"half\"}]", false, 4, false,
                      "did not list its jobs", true},
        // No answer; the stand-in closes the connection after its life of 4 s.
        SchedulerCase{"noAnswerThenClosed", "[{\"op\": \"Get-Jobs\", \"stall\": \"answer\"}]", false, 4, false,
                      "did not list its jobs", true},
        SchedulerCase{"ignoreJobs", "[{\"op\": \"Get-Jobs\", \"stall\": \"answer\"}]", true, 0, true,
                      "2 page(s) written", false}),
    [](const ::testing::TestParamInfo<SchedulerCase>& i) { return std::string(i.param.name); });

// A job at the scheduler, as its Get-Jobs answer lists it. "ME" stands for
// the user the writer runs as.
struct ListedJob {
    int id;
    int state; // 3 pending, 4 held, 5 processing, 6 stopped
    const char* queue;
    const char* user;
};

struct JobsCase {
    const char* name;
    std::vector<ListedJob> jobs;
    int status;
    std::vector<std::string> said;
    std::vector<std::string> notSaid;
};

void PrintTo(const JobsCase& c, std::ostream* os) { *os << c.name; }

class WriterAndJobs : public MagWriter, public ::testing::WithParamInterface<JobsCase> {};

// Queue Card has one of the driver's PPDs, Other another driver's, Raw none.
// What the writer advises for each job never costs a card: a pending job may
// be held, a processing one never (held mid-job, its release prints it again
// from its first card); the user's own held job waits for the records and is
// named apart from the jobs that block.
TEST_P(WriterAndJobs, AdvisesByTheJobsState)
{
    const JobsCase& c = GetParam();
    const std::string me = getpwuid(geteuid())->pw_name;
    std::ofstream(m_dir.File("Card.ppd")) << "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n"
                                              "*PCFileName: \"RK460.PPD\"\n*ModelName: \"RK460\"\n";
    std::ofstream(m_dir.File("Other.ppd")) << "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n"
                                               "*PCFileName: \"OTHER.PPD\"\n*ModelName: \"Other\"\n";
    std::string jobs;
    for (const ListedJob& j : c.jobs) {
        jobs += std::string(jobs.empty() ? "" : ", ") + "{\"id\": " + std::to_string(j.id) +
                ", \"state\": " + std::to_string(j.state) + ", \"queue\": \"" + j.queue + "\", \"user\": \"" +
                (std::string(j.user) == "ME" ? me : std::string(j.user)) + "\"}";
    }
    const std::string script = m_dir.File("scheduler.json");
    std::ofstream(script) << "{\"ppd_dir\": \"" << m_dir.Path() << "\", \"rules\": [{\"op\": \"Get-Jobs\", \"jobs\": ["
                          << jobs << "]}]}";
    const int port = dvtest::StartPeer({"python3", std::string(DV_PEERS) + "/ipp_scheduler.py", "--script", script,
                                        "--record", Record(), "--lifetime", "20"},
                                       m_scheduler);
    ASSERT_GT(port, 0);

    // Three cards' tracks, as for a job of several cards.
    Writer w = StartWriter(WithKey(Arguments(Pages("CARD", 3))), "127.0.0.1:" + std::to_string(port),
                           m_dir.File("writer.out"));
    ASSERT_TRUE(w.Wait(40));
    const std::string said = w.Said();
    EXPECT_EQ(w.status, c.status) << said;
    for (const std::string& words : c.said)
        EXPECT_NE(said.find(words), std::string::npos) << "missing \"" << words << "\" in:\n" << said;
    for (const std::string& words : c.notSaid)
        EXPECT_EQ(said.find(words), std::string::npos) << "\"" << words << "\" in:\n" << said;
    const std::string segment = Segment(m_key);
    if (c.status == 0)
        EXPECT_TRUE(segment == Expected(Pages("CARD", 3)));
    else
        EXPECT_EQ(segment.find_first_not_of('\0'), std::string::npos) << "written though a job might start";
}

const ListedJob kPending{7, 3, "Card", "someone"};
const ListedJob kProcessing{5, 5, "Card", "someone"};
const ListedJob kOwnHeld{9, 4, "Card", "ME"};

INSTANTIATE_TEST_SUITE_P(
    Writer, WriterAndJobs,
    ::testing::Values(
        JobsCase{"pendingMayBeHeld", {kPending}, 4,
                 {"job Card-7 is pending", "hold it (lp -i Card-7 -H hold) and write again",
                  "once the 1 pending or processing job(s) named above have ended or been held"},
                 {"is processing"}},
        JobsCase{"processingIsNeverHeld", {kProcessing}, 4,
                 {"job Card-5 is processing", "cancel it (cancel Card-5)", "send it again held (lp -d Card -H hold",
                  "do not hold it now"},
                 {"lp -i Card-5 -H hold", "is pending"}},
        // Both shown with their own advice; the user's held job is not among
        // the jobs to wait for.
        JobsCase{"ownHeldJobNamedApart", {kOwnHeld, kProcessing, kPending}, 4,
                 {"job Card-5 is processing", "job Card-7 is pending", "your job Card-9 is held",
                  "release it after writing (lp -i Card-9 -H resume)",
                  "once the 2 pending or processing job(s) named above", "(your held jobs do not count)"},
                 {"job Card-9 is pending", "job Card-9 is processing", "cancel Card-9", "lp -i Card-9 -H hold"}},
        JobsCase{"ownHeldJobAlone", {kOwnHeld}, 0,
                 {"your job Card-9 is held", "release it after writing (lp -i Card-9 -H resume)",
                  "3 page(s) written"},
                 {"nothing written"}},
        // Another user's held job is theirs to release: not named.
        JobsCase{"othersHeldJob", {{11, 4, "Card", "someone"}}, 0, {"3 page(s) written"}, {"Card-11"}},
        // Stopped jobs start only when restarted; other drivers' queues and
        // queues without a PPD never take the records.
        JobsCase{"stoppedAndOtherQueues", {{12, 6, "Card", "ME"}, {13, 3, "Other", "ME"}, {14, 5, "Raw", "ME"}}, 0,
                 {"3 page(s) written"}, {"Card-12", "Other-13", "Raw-14"}}),
    [](const ::testing::TestParamInfo<JobsCase>& i) { return std::string(i.param.name); });

} // namespace
