#include "Files.h"
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BackChannelCommunication.h"
#include "DialogPeer.h"
#include "DvErrorHandler.h"
#include "DvPrintJob.h"
#include "DvUtil.h"
#include "FilterChild.h"
#include "PeerProcess.h"
#include "PrinterPeer.h"
#include "SKCProtocol.h"

namespace {

const int kStart = 0xA0, kData = 0xA1, kEnd = 0xA2, kCancel = 0xA3, kStatus = 0xA8, kClear = 0xB9;
const int kGeneral = 10, kJob = 2;
const uint32_t kActionId = 77;
const uint32_t kNoAction = 0xFFFFFFFFu;
const int kJobId = 42;

// Exit statuses of the child: PrintJob's result, or 0 when the job control
// ended the program itself.
const int kReturnedTrue = 11, kReturnedFalse = 10, kEndedProgram = 0;

std::string JsonText(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string General(const char* state = "idle", int error = 0, int warning = 0, const char* laminator = "ready")
{
    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<get_general_status>\n"
      << "    <printer_state>" << state << "</printer_state>\n"
      << "    <error>" << error << "</error>\n"
      << "    <warning>" << warning << "</warning>\n"
      << "    <laminator_state>" << laminator << "</laminator_state>\n"
      << "</get_general_status>\n";
    return x.str();
}

std::string Job(const char* state, int error = 0)
{
    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<get_job_status>\n"
      << "    <action_id>" << kActionId << "</action_id>\n"
      << "    <status_printing>\n"
      << "        <error_code>" << error << "</error_code>\n"
      << "        <print_state>" << state << "</print_state>\n"
      << "    </status_printing>\n"
      << "</get_job_status>\n";
    return x.str();
}

// One answer rule of the printer stand-in; times 0 answers for ever.
std::string Rule(int command, int sub, int times, const std::string& payload, const std::string& extra = "")
{
    std::ostringstream r;
    r << "{\"command\": " << command;
    if (sub >= 0)
        r << ", \"sub\": " << sub;
    if (times > 0)
        r << ", \"times\": " << times;
    if (!payload.empty())
        r << ", \"payload\": " << JsonText(payload);
    if (!extra.empty())
        r << ", " << extra;
    return r.str() + "}";
}

std::string StartRule(const std::string& extra = "")
{
    return Rule(kStart, -1, 0, "", "\"action_id\": " + std::to_string(kActionId) + (extra.empty() ? "" : ", " + extra));
}

std::string Script(const std::vector<std::string>& rules)
{
    std::string s = "{\"rules\": [";
    for (size_t i = 0; i < rules.size(); ++i)
        s += (i ? ", " : "") + rules[i];
    return s + "]}";
}

// A printer that is ready, takes the job and finishes it after two polls.
std::vector<std::string> Ready(std::vector<std::string> before = {})
{
    before.push_back(Rule(kStatus, kGeneral, 0, General()));
    before.push_back(StartRule());
    before.push_back(Rule(kStatus, kJob, 2, Job("in_progress")));
    before.push_back(Rule(kStatus, kJob, 0, Job("done_ok")));
    return before;
}

std::string JobBytes()
{
    std::string s(70000, '\0');
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return s;
}

struct JobRun {
    std::string printer;
    bool dialog = true;
    std::string dialogScript;
    int ribbon = 50;
    int clean = 100;
    double readTimeout = 1.0;
    double replyTimeout = 5.0;
    bool cupsCancelled = false;
    // Called while the child runs: its pid and the two stand-ins.
    std::function<void(pid_t, const PrinterPeer&, const DialogPeer*)> during;
};

struct Outcome {
    int exit = -3;
    int end = -1;  // the job's DvJobEnd, when PrintJob returned
    std::vector<PrinterPeer::Frame> frames;
    std::vector<DialogPeer::Event> dialog;
    std::vector<int> shown;
    std::string cups;
    std::string log;
    std::string err;

    std::vector<PrinterPeer::Frame> Of(int command, int sub = -1) const
    {
        std::vector<PrinterPeer::Frame> out;
        for (const auto& f : frames)
            if (f.command == command && (sub < 0 || f.sub == sub))
                out.push_back(f);
        return out;
    }
    // Index of the first frame with this command, -1 when none.
    int First(int command) const
    {
        for (size_t i = 0; i < frames.size(); ++i)
            if (frames[i].command == command)
                return static_cast<int>(i);
        return -1;
    }
    int Count(const std::string& kind) const
    {
        int n = 0;
        for (const auto& e : dialog)
            n += e.kind == kind;
        return n;
    }
};

using dvtest::ReadFile;

uint32_t U32(const std::string& bytes)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4 && i < bytes.size(); ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return v;
}

void OnTerm(int)
{
    Canceled = 1;
}

// Runs one card job in a child whose standard output and descriptor 3 are
// one connection to the printer stand-in, as in a filter run by CUPS.
Outcome RunJob(const JobRun& run)
{
    Outcome out;
    PrinterPeer::Options po;
    po.scriptJson = run.printer;
    po.lifetimeSeconds = 60;
    // The dialog stand-in starts while the printer stand-in does.
    std::unique_ptr<DialogPeer> dialog;
    if (run.dialog)
        dialog.reset(new DialogPeer(run.dialogScript, 60, false));
    PrinterPeer printer(po);
    EXPECT_TRUE(printer.Started());
    if (!printer.Started())
        return out;
    if (dialog) {
        EXPECT_GT(dialog->Port(), 0);
    }
    char tmpl[] = "/tmp/dvjob.XXXXXX";
    if (!mkdtemp(tmpl))
        return out;
    const std::string dir = tmpl;
    if (run.cupsCancelled)
        std::ofstream(dir + "/cupsstate") << "7";

    int link = dvtest::ConnectToPeer(printer.Port());
    int devnull = open("/dev/null", O_RDWR);
    int err = open((dir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int dialogPort = dialog ? dialog->Port() : DialogPeer::ClosedPort();
    const std::string job = JobBytes();

    filter_child::Descriptors fds;
    fds.out = link;
    fds.backChannel = link;
    fds.sideChannel = devnull;
    fds.err = err;
    pid_t pid = filter_child::Start(fds, [&]() -> int {
        setenv("PRINTER", "CardQueue", 1);
        setenv("CUPS_CACHEDIR", dir.c_str(), 1);
        DvUtil::InstallDebugLog();
        DvUtil::SetJobId(kJobId);
        struct sigaction sa = {};
        sa.sa_handler = OnTerm;
        sigaction(SIGTERM, &sa, nullptr);
        DvSetSleepUnit(10);
        DvErrorDialogService::SetAddress("127.0.0.1", dialogPort);
        DvErrorDialogService::SetReplyTimeout(run.replyTimeout);
        DvJobSystem system;
        system.listJobs = [dir](const char*) {
            int state = ReadFile(dir + "/cupsstate") == "7" ? IPP_JSTATE_CANCELED : IPP_JSTATE_PROCESSING;
            return std::vector<std::pair<int, int>>{{kJobId - 1, IPP_JSTATE_COMPLETED}, {kJobId, state}};
        };
        system.cancelJob = [dir](const char* queue, int id) {
            std::ofstream(dir + "/cups.txt", std::ios::app) << "cancel " << (queue ? queue : "-") << " " << id << "\n";
        };
        system.exitProgram = [](int status) {
            fflush(stdout);
            _exit(status);
        };
        DvJobSystem::Set(system);
        InstallBackChannelTransport(run.readTimeout);
        SKCProtocol protocol("filter");
        DvPrintJob printJob(&protocol);
        printJob.SetRibbonCount(run.ribbon);
        printJob.SetCleanLogCount(run.clean);
        std::string bytes = job;
        bool done = printJob.PrintJob(reinterpret_cast<unsigned char*>(&bytes[0]), static_cast<int>(bytes.size()));
        std::ofstream(dir + "/end") << static_cast<int>(printJob.End());
        return done ? kReturnedTrue : kReturnedFalse;
    });
    close(devnull);
    close(err);
    if (run.during)
        run.during(pid, printer, dialog.get());
    out.exit = filter_child::Wait(pid, 60000);
    // The link outlives the filter, as the backend's link to the printer
    // does: a filter that ends with answers still unread (a poll cut short by
    // a cancel) must not reset it under frames the printer has yet to read.
    shutdown(link, SHUT_WR);
    // The printer stand-in has recorded every frame once it saw the link close.
    EXPECT_TRUE(printer.WaitClosed(1, 10000));
    close(link);
    // The dialog stand-in has recorded all that reached it.
    if (dialog) {
        EXPECT_TRUE(dialog->Settle());
    }
    out.frames = printer.Frames();
    if (dialog) {
        out.dialog = dialog->Events();
        out.shown = dialog->ShownCodes();
    }
    out.cups = ReadFile(dir + "/cups.txt");
    const std::string end = ReadFile(dir + "/end");
    if (!end.empty())
        out.end = std::stoi(end);
    out.log = ReadFile(dir + "/DvFilter.log");
    out.err = ReadFile(dir + "/stderr.txt");
    std::error_code removing;
    std::filesystem::remove_all(dir, removing);
    return out;
}

const std::string kCupsCancel = "cancel CardQueue 42\n";

// Waits (bounded) until the stand-in has n frames of the kind.
bool WaitForFrames(const PrinterPeer& printer, int command, int sub, size_t n, int timeoutMs = 30000)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
        size_t count = 0;
        for (const auto& f : printer.Frames())
            count += f.command == command && f.sub == sub;
        if (count >= n)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(PrintJob, SendsTheJobAsOneActionAndFollowsItToTheEnd)
{
    JobRun run;
    // Answers come in pieces, as the back channel may hand them over.
    run.printer = Script({Rule(kStatus, kGeneral, 0, General(), "\"chunks\": [5, 20]"),
        StartRule("\"chunks\": [7, 9]"), Rule(kStatus, kJob, 2, Job("in_progress")),
        Rule(kStatus, kJob, 0, Job("done_ok"))});
    Outcome o = RunJob(run);

    EXPECT_EQ(o.exit, kReturnedTrue) << o.log;
    ASSERT_GE(o.First(kStart), 1);
    EXPECT_EQ(o.frames[0].command, kStatus);
    EXPECT_EQ(o.frames[0].sub, kGeneral);
    const auto& start = o.frames[static_cast<size_t>(o.First(kStart))];
    EXPECT_EQ(start.parameter, 0u);
    EXPECT_EQ(U32(start.payload), JobBytes().size());
    std::string sent;
    for (const auto& f : o.Of(kData))
        sent += f.payload;
    EXPECT_TRUE(sent == JobBytes()) << sent.size();
    EXPECT_GT(o.First(kEnd), o.First(kData));
    auto polls = o.Of(kStatus, kJob);
    ASSERT_EQ(polls.size(), 3u);
    for (const auto& f : polls)
        EXPECT_EQ(U32(f.payload), kActionId);
    EXPECT_TRUE(o.Of(kCancel).empty());
    EXPECT_TRUE(o.shown.empty());
    EXPECT_EQ(o.cups, "");
}

struct ReadyCase {
    const char* name;
    std::string general;   // answered twice before the printer is ready
    std::vector<int> shown;
    size_t generalBeforeStart;
};

// Names the case in test listings (the default prints raw bytes, pointers
// included, which differ from run to run).
void PrintTo(const ReadyCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadyWait : public ::testing::TestWithParam<ReadyCase> {};

TEST_P(ReadyWait, ShowsAPrinterConditionOnceAndClosesItWhenCleared)
{
    const ReadyCase& c = GetParam();
    JobRun run;
    run.printer = Script(Ready({Rule(kStatus, kGeneral, 2, c.general)}));
    Outcome o = RunJob(run);

    EXPECT_EQ(o.exit, kReturnedTrue) << o.log;
    EXPECT_EQ(o.shown, c.shown);
    size_t before = 0;
    for (size_t i = 0; i < static_cast<size_t>(o.First(kStart)); ++i)
        before += o.frames[i].command == kStatus && o.frames[i].sub == kGeneral;
    EXPECT_EQ(before, c.generalBeforeStart);
    if (!c.shown.empty()) {
        // The message shown is taken down on its own connection.
        int conn = 0, kills = 0;
        for (const auto& e : o.dialog) {
            if (e.kind == "SHOW")
                conn = e.connection;
            if (e.kind == "KILL" && e.connection == conn)
                ++kills;
        }
        EXPECT_GE(kills, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Conditions, ReadyWait,
    ::testing::Values(ReadyCase{"PrinterError", General("idle", 4001), {4001}, 3},
        ReadyCase{"InsertCard", General("insert_card"), {221282}, 3},
        ReadyCase{"LaminatorDoor", General("idle", 0, 0, "door_open"), {17038}, 3},
        ReadyCase{"IgnoredCode", General("idle", 4016), {}, 1},
        ReadyCase{"IgnoredCode19002", General("idle", 19002), {}, 1},
        ReadyCase{"IgnoredCode3024", General("idle", 3024), {}, 1},
        // Cleaning due: no message, but the wait goes on until it clears.
        ReadyCase{"CleaningDueKeepsWaiting", General("idle", 7047), {}, 3},
        // After cleaning the printer is looked at once more before sending.
        ReadyCase{"CleaningRequired", General("idle", 7048), {7048}, 4}),
    [](const ::testing::TestParamInfo<ReadyCase>& info) { return std::string(info.param.name); });

struct NoticeCase {
    const char* name;
    int ribbon;
    int warning;
    int code; // 0: no notice
    int count;
};

void PrintTo(const NoticeCase& c, std::ostream* os)
{
    *os << c.name;
}

class Notices : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(Notices, TimedNoticeIsShownAndClosedOnItsOwnConnection)
{
    const NoticeCase& c = GetParam();
    JobRun run;
    run.ribbon = c.ribbon;
    run.clean = 25;
    // Long enough for the notice to close itself before the job ends.
    run.printer = Script({Rule(kStatus, kGeneral, 0, General("idle", 0, c.warning)), StartRule(),
        Rule(kStatus, kJob, 6, Job("in_progress")), Rule(kStatus, kJob, 0, Job("done_ok"))});
    Outcome o = RunJob(run);

    EXPECT_EQ(o.exit, kReturnedTrue);
    std::vector<DialogPeer::Event> shows;
    for (const auto& e : o.dialog)
        if (e.kind == "SHOW")
            shows.push_back(e);
    if (c.code == 0) {
        EXPECT_TRUE(shows.empty());
        return;
    }
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_EQ(shows[0].code, c.code);
    EXPECT_EQ(shows[0].count, c.count);
    bool closed = false;
    for (const auto& e : o.dialog)
        closed |= e.kind == "KILL" && e.connection == shows[0].connection;
    EXPECT_TRUE(closed);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Notices,
    ::testing::Values(NoticeCase{"RibbonTen", 10, 0, 221278, 10}, NoticeCase{"RibbonOne", 1, 0, 221278, 1},
        NoticeCase{"RibbonEleven", 11, 0, 0, 0}, NoticeCase{"RibbonZero", 0, 0, 0, 0},
        NoticeCase{"CleaningSoon", 50, 7046, 7046, 25}),
    [](const ::testing::TestParamInfo<NoticeCase>& info) { return std::string(info.param.name); });

// The "STATE:" lines and the state messages ("INFO:") of standard error, in
// order; a line the same as the one before counts once.
std::vector<std::string> QueueStateLines(const std::string& err)
{
    std::vector<std::string> lines;
    std::istringstream in(err);
    std::string line;
    while (std::getline(in, line))
        if ((line.rfind("STATE: ", 0) == 0 || line.rfind("INFO: ", 0) == 0) && (lines.empty() || lines.back() != line))
            lines.push_back(line);
    return lines;
}

// The texts of the lines that set the queue's state message: CUPS takes
// every message line, whatever its level, except an empty one.
std::vector<std::string> StateMessages(const std::string& err)
{
    std::vector<std::string> texts;
    std::istringstream in(err);
    std::string line;
    while (std::getline(in, line)) {
        for (const char* prefix : {"INFO: ", "NOTICE: ", "WARNING: ", "ERROR: "}) {
            if (line.rfind(prefix, 0) == 0 && line.size() > strlen(prefix))
                texts.push_back(line.substr(strlen(prefix)));
        }
    }
    return texts;
}

// The texts the job takes as its message (job-printer-state-message), in
// order, as the scheduler (CUPS 2.4) takes them, measured: "INFO:" and
// "NOTICE:" lines until the first "WARNING:", then only "WARNING:" lines,
// and the first "ERROR:" line for good; an empty text never.
std::vector<std::string> JobMessages(const std::string& err)
{
    struct Level {
        const char* prefix;
        int level;
    };
    const Level levels[] = {{"ERROR: ", 3}, {"WARNING: ", 4}, {"NOTICE: ", 5}, {"INFO: ", 6}};
    std::vector<std::string> texts;
    int taken = 6;
    std::istringstream in(err);
    std::string line;
    while (std::getline(in, line) && taken > 3) {
        for (const Level& l : levels) {
            if (line.rfind(l.prefix, 0) != 0 || line.size() == strlen(l.prefix) || l.level > taken)
                continue;
            texts.push_back(line.substr(strlen(l.prefix)));
            if (l.level != 5)
                taken = l.level;
        }
    }
    return texts;
}

struct ConditionCase {
    const char* name;
    std::vector<std::string> printer;
    std::vector<std::string> state; // the queue's state lines, in order
    bool sigterm;                   // cancelled while the condition lasts
};

void PrintTo(const ConditionCase& c, std::ostream* os)
{
    *os << c.name;
}

class QueueState : public ::testing::TestWithParam<ConditionCase> {};

// While the card waits on the printer the queue's state in CUPS names the
// condition in words with its keyword; both go once the printer recovers or
// the job ends.
TEST_P(QueueState, ShowsThePrintersConditionWhileItLasts)
{
    const ConditionCase& c = GetParam();
    JobRun run;
    run.dialog = false;
    run.printer = Script(c.printer);
    if (c.sigterm) {
        run.during = [](pid_t pid, const PrinterPeer& printer, const DialogPeer*) {
            ASSERT_TRUE(WaitForFrames(printer, kStatus, kGeneral, 3));
            kill(pid, SIGTERM);
        };
    }
    Outcome o = RunJob(run);

    EXPECT_EQ(o.exit, c.sigterm ? kEndedProgram : kReturnedTrue) << o.log;
    EXPECT_EQ(QueueStateLines(o.err), c.state) << o.err;
    // The printer's messages that nobody can show (no error-dialog service
    // here) go to the scheduler's log alone: the queue's and the job's
    // messages hold the condition's words, each as the queue shows them, and
    // end with the printer ready.
    const std::vector<std::string> queue = StateMessages(o.err);
    EXPECT_EQ(JobMessages(o.err), queue) << o.err;
    ASSERT_FALSE(queue.empty());
    EXPECT_EQ(queue.back(), "The printer is ready.") << o.err;
}

const char* const kWaits = ". The card waits at the printer until this is dealt with.";
const char* const kReady = "INFO: The printer is ready.";

std::string Reports(const std::string& words)
{
    return "INFO: The printer reports: " + words + kWaits;
}

INSTANTIATE_TEST_SUITE_P(Conditions, QueueState,
    ::testing::Values(
        ConditionCase{"OutOfCardsBeforeTheCard", Ready({Rule(kStatus, kGeneral, 2, General("idle", 4001))}),
            {"STATE: +media-empty-error", Reports("Out of Cards (4001)"), "STATE: -media-empty-error", kReady},
            false},
        ConditionCase{"CardJamDuringTheCard",
            {Rule(kStatus, kGeneral, 0, General()), StartRule(), Rule(kStatus, kJob, 2, Job("in_progress", 4003)),
                Rule(kStatus, kJob, 0, Job("done_ok"))},
            {"STATE: +media-jam-error", Reports("Card Jam (4003)"), "STATE: -media-jam-error", kReady}, false},
        // A code no standard keyword fits, in the answer's header.
        ConditionCase{"UnknownCodeDuringTheCard",
            {Rule(kStatus, kGeneral, 0, General()), StartRule(),
                Rule(kStatus, kJob, 2, Job("in_progress"), "\"printer_error\": 13"),
                Rule(kStatus, kJob, 0, Job("done_ok"))},
            {"STATE: +com.halvo-printer-alarm-error", Reports("Alarm (13)"), "STATE: -com.halvo-printer-alarm-error",
                kReady},
            false},
        ConditionCase{"OneConditionAfterAnother",
            Ready({Rule(kStatus, kGeneral, 2, General("idle", 4001)), Rule(kStatus, kGeneral, 2, General("idle", 5001))}),
            {"STATE: +media-empty-error", Reports("Out of Cards (4001)"), "STATE: -media-empty-error", kReady,
                "STATE: +marker-supply-empty-error", Reports("Out of ribbon (5001)"),
                "STATE: -marker-supply-empty-error", kReady},
            false},
        // One condition replaced by another without being taken down first:
        // the first one's keyword goes as the second one's comes.
        ConditionCase{"OneConditionReplacedByAnother",
            Ready({Rule(kStatus, kGeneral, 2, General("idle", 4001)), Rule(kStatus, kGeneral, 2, General("idle", 7047))}),
            {"STATE: +media-empty-error", Reports("Out of Cards (4001)"), "STATE: -media-empty-error",
                "STATE: +com.halvo-printer-alarm-warning", Reports("Clean Printer (7047)"),
                "STATE: -com.halvo-printer-alarm-warning", kReady},
            false},
        ConditionCase{"InsertCard", Ready({Rule(kStatus, kGeneral, 2, General("insert_card"))}),
            {"STATE: +media-needed-warning", Reports("Insert Card"), "STATE: -media-needed-warning", kReady}, false},
        ConditionCase{"LaminatorDoor", Ready({Rule(kStatus, kGeneral, 2, General("idle", 0, 0, "door_open"))}),
            {"STATE: +door-open-error", Reports("Laminator door open"), "STATE: -door-open-error", kReady}, false},
        // Cleaning due raises no message, but the card waits on it all the same.
        ConditionCase{"CleaningDue", Ready({Rule(kStatus, kGeneral, 2, General("idle", 7047))}),
            {"STATE: +com.halvo-printer-alarm-warning", Reports("Clean Printer (7047)"),
                "STATE: -com.halvo-printer-alarm-warning", kReady},
            false},
        // Cancelled while the printer is out of cards: taken down on the way out.
        ConditionCase{"CancelledWhileItLasts", {Rule(kStatus, kGeneral, 0, General("idle", 4001))},
            {"STATE: +media-empty-error", Reports("Out of Cards (4001)"), "STATE: -media-empty-error", kReady}, true}),
    [](const ::testing::TestParamInfo<ConditionCase>& info) { return std::string(info.param.name); });

// The ways through the job control, each against the printer stand-in and
// the error-dialog stand-in.
struct LoopCase {
    const char* name;
    std::vector<std::string> printer;
    std::string dialog;      // answers of the error-dialog stand-in
    int exit;
    std::vector<int> shown;  // codes of the messages, in order
    size_t cancels;          // cancel frames to the printer
    int clears;              // clear-error frames; -1: either way
    bool cupsCancel;
    DvJobEnd end;            // how the card job ended, as the job's message tells it
};

void PrintTo(const LoopCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string Answers(const std::vector<std::pair<int, const char*>>& replies)
{
    std::string s = "{\"rules\": [";
    for (size_t i = 0; i < replies.size(); ++i)
        s += std::string(i ? ", " : "") + "{\"code\": " + std::to_string(replies[i].first) + ", \"reply\": \""
            + replies[i].second + "\"}";
    return s + "]}";
}

class JobControl : public ::testing::TestWithParam<LoopCase> {};

TEST_P(JobControl, FollowsTheJobToItsEnd)
{
    const LoopCase& c = GetParam();
    JobRun run;
    run.printer = Script(c.printer);
    run.dialogScript = c.dialog;
    Outcome o = RunJob(run);

    EXPECT_EQ(o.exit, c.exit) << o.log;
    EXPECT_EQ(o.shown, c.shown);
    EXPECT_EQ(o.Of(kCancel).size(), c.cancels);
    if (c.clears >= 0) {
        EXPECT_EQ(o.Of(kClear).size(), static_cast<size_t>(c.clears));
    }
    EXPECT_EQ(o.cups, c.cupsCancel ? kCupsCancel : "");
    EXPECT_EQ(o.end, static_cast<int>(c.end));
}

const std::string kIdle = General();

INSTANTIATE_TEST_SUITE_P(Paths, JobControl,
    ::testing::Values(
        // A job reported aborted while it is neither done with an error nor
        // cancelled by one is not aborted.
        LoopCase{"AbortedWhileRunningIsIgnored",
            {Rule(kStatus, kGeneral, 0, kIdle), StartRule(),
                Rule(kStatus, kJob, 2, Job("in_progress"), "\"printer_error\": 13007"),
                Rule(kStatus, kJob, 0, Job("done_ok"))},
            "", kReturnedTrue, {}, 0, 0, false, DvJobEnd::Printed},
        // Job errors that only need an acknowledgement show their own codes;
        // the acknowledgement with a cancel ends the job as aborted.
        LoopCase{"DoneWithError7008",
            {Rule(kStatus, kGeneral, 1, kIdle), StartRule(), Rule(kStatus, kGeneral, 0, General("idle", 7008)),
                Rule(kStatus, kJob, 0, Job("done_error", 7008))},
            Answers({{221283, "cancel"}, {13007, "cancel"}}), kReturnedFalse, {221283, 13007}, 1, 1, true, DvJobEnd::AbortedAtPrinter},
        LoopCase{"DoneWithError7028",
            {Rule(kStatus, kGeneral, 1, kIdle), StartRule(), Rule(kStatus, kGeneral, 0, General("idle", 7028)),
                Rule(kStatus, kJob, 0, Job("done_error", 7028))},
            Answers({{221284, "cancel"}, {13007, "cancel"}}), kReturnedFalse, {221284, 13007}, 1, 1, true, DvJobEnd::AbortedAtPrinter},
        LoopCase{"Error7039",
            {Rule(kStatus, kGeneral, 0, kIdle), StartRule(), Rule(kStatus, kJob, 0, Job("done_error", 7039))},
            Answers({{221285, "cancel"}}), kReturnedFalse, {221285}, 1, 1, true, DvJobEnd::AbortedAtPrinter},
        // A job error while the printer itself reports none: shown as aborted.
        LoopCase{"JobErrorWithClearPrinter",
            {Rule(kStatus, kGeneral, 0, kIdle), StartRule(), Rule(kStatus, kJob, 0, Job("in_progress", 7008))},
            Answers({{13007, "cancel"}}), kReturnedFalse, {13007}, 0, 0, true, DvJobEnd::AbortedAtPrinter},
        LoopCase{"Code3024CancelsTheCupsJob",
            {Rule(kStatus, kGeneral, 0, kIdle), StartRule(),
                Rule(kStatus, kJob, 0, Job("in_progress"), "\"printer_error\": 3024")},
            "", kReturnedFalse, {}, 0, 0, true, DvJobEnd::CancelledAtPrinter},
        // The start reply's codes: shown, or passed over.
        LoopCase{"StartCodeShown", Ready({Rule(kStart, -1, 0, "", "\"action_id\": 77, \"printer_error\": 5001")}),
            Answers({{5001, "ok"}}), kReturnedTrue, {5001}, 0, 0, false, DvJobEnd::Printed},
        LoopCase{"StartCodeIgnored", Ready({Rule(kStart, -1, 0, "", "\"action_id\": 77, \"error\": 3018")}), "",
            kReturnedTrue, {}, 0, 0, false, DvJobEnd::Printed},
        LoopCase{"StartCleaningDueIgnored",
            Ready({Rule(kStart, -1, 0, "", "\"action_id\": 77, \"printer_error\": 7047")}), "", kReturnedTrue, {},
            0, 0, false, DvJobEnd::Printed},
        // The end reply's error, answered with a cancel: cancelled at the
        // printer and in CUPS, however soon the answer came.
        LoopCase{"EndErrorCancelled",
            {Rule(kStatus, kGeneral, 0, kIdle), StartRule(), Rule(kEnd, -1, 0, "", "\"printer_error\": 5002"),
                Rule(kStatus, kJob, 0, Job("in_progress"))},
            Answers({{5002, "cancel"}}), kReturnedFalse, {5002}, 1, -1, true, DvJobEnd::CancelledFromMessage},
        LoopCase{"EndErrorAcknowledged", Ready({Rule(kEnd, -1, 0, "", "\"printer_error\": 5002")}),
            Answers({{5002, "ok"}}), kReturnedTrue, {5002}, 0, 0, false, DvJobEnd::Printed},
        // Security prompts answered without a cancel let the job go.
        LoopCase{"DataEncryptionPrompt", Ready({Rule(kStart, -1, 0, "", "\"action_id\": 77, \"flags\": 64")}),
            Answers({{221280, "ok"}}), kReturnedTrue, {221280}, 0, 0, false, DvJobEnd::Printed},
        LoopCase{"PassKeyPrompt", Ready({Rule(kStart, -1, 0, "", "\"action_id\": 77, \"flags\": 16")}),
            Answers({{221281, "ok"}}), kReturnedTrue, {221281}, 0, 0, false, DvJobEnd::Printed},
        LoopCase{"PassKeyPromptCancelled", Ready({Rule(kStart, -1, 0, "", "\"action_id\": 77, \"flags\": 16")}),
            Answers({{221281, "cancel"}}), kReturnedFalse, {221281}, 1, 0, false, DvJobEnd::CancelledFromMessage}),
    [](const ::testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

TEST(PrintJobCancel, CancelAnsweredDuringTheReadyWait)
{
    JobRun run;
    run.printer = Script(Ready({Rule(kStatus, kGeneral, 0, General("idle", 4001))}));
    run.dialogScript = "{\"rules\": [{\"code\": 4001, \"reply\": \"cancel\"}]}";
    Outcome o = RunJob(run);

    EXPECT_EQ(o.exit, kReturnedFalse);
    ASSERT_EQ(o.Of(kCancel).size(), 1u);
    EXPECT_EQ(o.Of(kCancel)[0].parameter, kNoAction);
    EXPECT_EQ(o.First(kStart), -1);
    EXPECT_EQ(o.cups, kCupsCancel);
}

TEST(PrintJobCancel, CancelFromASecurityPromptNamesTheJob)
{
    JobRun run;
    run.printer = Script(Ready({Rule(kStart, -1, 0, "", "\"action_id\": 77, \"flags\": 128")}));
    run.dialogScript = "{\"rules\": [{\"code\": 221279, \"reply\": \"cancel\"}]}";
    Outcome o = RunJob(run);

    EXPECT_EQ(o.exit, kReturnedFalse);
    EXPECT_EQ(o.shown, std::vector<int>{221279});
    ASSERT_EQ(o.Of(kCancel).size(), 1u);
    EXPECT_EQ(o.Of(kCancel)[0].parameter, kActionId);
    EXPECT_TRUE(o.Of(kData).empty());
    EXPECT_EQ(o.cups, "");
}

TEST(PrintJobCancel, CancelAnsweredWhileTheJobRuns)
{
    JobRun run;
    run.printer = Script({Rule(kStatus, kGeneral, 0, General()), StartRule(),
        Rule(kStatus, kJob, 0, Job("in_progress", 5123))});
    run.dialogScript = "{\"rules\": [{\"code\": 5123, \"reply\": \"cancel\"}]}";
    Outcome o = RunJob(run);

    EXPECT_EQ(o.exit, kReturnedFalse);
    EXPECT_EQ(o.shown, std::vector<int>{5123});
    ASSERT_EQ(o.Of(kCancel).size(), 1u);
    EXPECT_EQ(o.Of(kCancel)[0].parameter, kActionId);
    EXPECT_EQ(o.Of(kClear).size(), 1u);
    EXPECT_EQ(o.cups, kCupsCancel);
}

TEST(PrintJobCancel, PrinterCode3003CancelsTheCupsJob)
{
    JobRun run;
    run.printer = Script({Rule(kStatus, kGeneral, 0, General()), StartRule(),
        Rule(kStatus, kJob, 0, Job("in_progress"), "\"printer_error\": 3003")});
    Outcome o = RunJob(run);

    EXPECT_EQ(o.exit, kReturnedFalse);
    EXPECT_TRUE(o.Of(kCancel).empty());
    EXPECT_EQ(o.cups, kCupsCancel);
}

struct TermCase {
    const char* name;
    std::vector<std::string> printer;
    // SIGTERM goes once the printer saw this many frames of the kind.
    int waitCommand;
    int waitSub;
    size_t waitCount;
    bool cancelled;         // a cancel went out, as the last frame, for the action
    bool started;
    bool dataSent;
};

void PrintTo(const TermCase& c, std::ostream* os)
{
    *os << c.name;
}

class Sigterm : public ::testing::TestWithParam<TermCase> {};

TEST_P(Sigterm, EndsTheProgramAndCancelsEverywhere)
{
    const TermCase& c = GetParam();
    JobRun run;
    // Longer than any wait for SIGTERM: only the cancel cuts a read short.
    run.readTimeout = 5.0;
    run.printer = Script(c.printer);
    run.during = [&c](pid_t pid, const PrinterPeer& printer, const DialogPeer*) {
        ASSERT_TRUE(WaitForFrames(printer, c.waitCommand, c.waitSub, c.waitCount));
        kill(pid, SIGTERM);
    };
    Outcome o = RunJob(run);

    EXPECT_EQ(o.exit, kEndedProgram) << o.log;
    // Before the printer named an action nothing is cancelled there; after,
    // the cancel is the one frame that follows the signal.
    if (c.cancelled) {
        ASSERT_EQ(o.Of(kCancel).size(), 1u);
        EXPECT_EQ(o.Of(kCancel)[0].parameter, kActionId);
        ASSERT_FALSE(o.frames.empty());
        EXPECT_EQ(o.frames.back().command, kCancel);
    } else {
        EXPECT_TRUE(o.Of(kCancel).empty());
    }
    EXPECT_EQ(o.Of(kStart).size(), c.started ? 1u : 0u);
    EXPECT_EQ(o.Of(kData).empty(), !c.dataSent);
    // A request cut short by the signal is not sent again.
    EXPECT_LE(o.Of(kEnd).size(), 1u);
    EXPECT_EQ(o.cups, kCupsCancel);
}

INSTANTIATE_TEST_SUITE_P(Waits, Sigterm,
    ::testing::Values(TermCase{"StatusPoll",
                          {Rule(kStatus, kGeneral, 0, General()), StartRule(), Rule(kStatus, kJob, 0, Job("in_progress"))},
                          kStatus, kJob, 2, true, true, true},
        TermCase{"ReadyWait", {Rule(kStatus, kGeneral, 0, General("idle", 4001))}, kStatus, kGeneral, 3, false,
            false, false},
        // A status cut short must not pass for a ready printer.
        TermCase{"ReadyAnswer",
            {Rule(kStatus, kGeneral, 1, "", "\"silent\": true"), Rule(kStatus, kGeneral, 0, General()), StartRule()},
            kStatus, kGeneral, 1, false, false, false},
        // The start's answer is still read, within its time: it names the
        // action to cancel, and no data follows.
        TermCase{"StartAnswer",
            {Rule(kStatus, kGeneral, 0, General()), StartRule("\"delay_ms\": 1500")}, kStart, 0, 1, true, true, false},
        // One that never comes leaves nothing to cancel, and the start is
        // not sent again.
        TermCase{"StartNeverAnswered",
            {Rule(kStatus, kGeneral, 0, General()), Rule(kStart, -1, 1, "", "\"silent\": true"), StartRule()},
            kStart, 0, 1, false, true, false},
        // The end's answer is awaited: the end is not sent again, the cancel
        // follows.
        TermCase{"EndAnswer",
            {Rule(kStatus, kGeneral, 0, General()), StartRule(), Rule(kEnd, -1, 0, "", "\"silent\": true")}, kEnd, 0,
            1, true, true, true}),
    [](const ::testing::TestParamInfo<TermCase>& info) { return std::string(info.param.name); });

struct GivenUpCase {
    const char* name;
    std::vector<std::string> printer;
    DvJobEnd end;
    bool cancelled; // the cancel for the action went out, as the last frame
};

void PrintTo(const GivenUpCase& c, std::ostream* os)
{
    *os << c.name;
}

class GivenUp : public ::testing::TestWithParam<GivenUpCase> {};

// The card's end went out and the printer never said how the card ended: the
// filter gives it up, and cancels the action the printer may still hold,
// unless the printer is gone.
TEST_P(GivenUp, CancelsTheActionThePrinterMayHold)
{
    const GivenUpCase& c = GetParam();
    JobRun run;
    run.printer = Script(c.printer);
    Outcome o = RunJob(run);

    EXPECT_EQ(o.exit, kReturnedFalse) << o.log;
    EXPECT_EQ(o.end, static_cast<int>(c.end));
    EXPECT_EQ(o.Of(kEnd).size(), 1u);
    if (c.cancelled) {
        ASSERT_EQ(o.Of(kCancel).size(), 1u);
        EXPECT_EQ(o.Of(kCancel)[0].parameter, kActionId);
        EXPECT_EQ(o.frames.back().command, kCancel);
    } else {
        EXPECT_TRUE(o.Of(kCancel).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, GivenUp,
    ::testing::Values(
        GivenUpCase{"EndUnanswered",
            {Rule(kStatus, kGeneral, 0, General()), StartRule(), Rule(kEnd, -1, 0, "", "\"silent\": true")},
            DvJobEnd::NotAnswering, true},
        GivenUpCase{"GeneralStatusUnanswered",
            {Rule(kStatus, kGeneral, 1, General()), StartRule(), Rule(kStatus, kGeneral, 0, "", "\"silent\": true")},
            DvJobEnd::NotAnswering, true},
        GivenUpCase{"JobStatusUnanswered",
            {Rule(kStatus, kGeneral, 0, General()), StartRule(), Rule(kStatus, kJob, 0, "", "\"silent\": true")},
            DvJobEnd::NotAnswering, true},
        // Answers that never hold a job status, for 30 of the filter's seconds.
        GivenUpCase{"JobStatusUnreadable",
            {Rule(kStatus, kGeneral, 0, General()), StartRule(), Rule(kStatus, kJob, 0, "#?!")},
            DvJobEnd::NotUnderstood, true},
        // Nothing goes to a printer that has gone.
        GivenUpCase{"PrinterGone",
            {Rule(kStatus, kGeneral, 0, General()), StartRule(), Rule(kStatus, kJob, 0, "", "\"close\": true")},
            DvJobEnd::ConnectionLost, false}),
    [](const ::testing::TestParamInfo<GivenUpCase>& info) { return std::string(info.param.name); });

TEST(PrintJobCancel, JobCancelledInCupsEndsTheProgram)
{
    JobRun run;
    run.cupsCancelled = true;
    run.printer = Script({Rule(kStatus, kGeneral, 0, General()), StartRule(), Rule(kStatus, kJob, 0, Job("in_progress"))});
    Outcome o = RunJob(run);

    EXPECT_EQ(o.exit, kEndedProgram);
    ASSERT_EQ(o.Of(kCancel).size(), 1u);
    EXPECT_EQ(o.Of(kCancel)[0].parameter, kActionId);
    EXPECT_EQ(o.cups, kCupsCancel);
    EXPECT_NE(o.log.find("CheckIfJobCancelled::Job Cancelled by user"), std::string::npos);
}

struct AtPrinterCase {
    const char* name;
    const char* state;
    int code;
    bool dialog;
};

void PrintTo(const AtPrinterCase& c, std::ostream* os)
{
    *os << c.name;
}

class CancelledAtPrinter : public ::testing::TestWithParam<AtPrinterCase> {};

TEST_P(CancelledAtPrinter, ShowsTheCodeAndCancelsTheCupsJobOnceAnswered)
{
    const AtPrinterCase& c = GetParam();
    JobRun run;
    run.dialog = c.dialog;
    run.dialogScript = "{\"rules\": [{\"code\": " + std::to_string(c.code) + ", \"reply\": \"cancel\", \"delay_ms\": 300}]}";
    run.printer = Script({Rule(kStatus, kGeneral, 0, General()), StartRule(), Rule(kStatus, kJob, 0, Job(c.state))});
    Outcome o = RunJob(run);

    EXPECT_EQ(o.exit, kReturnedFalse);
    EXPECT_EQ(o.cups, kCupsCancel);
    EXPECT_TRUE(o.Of(kCancel).empty());
    if (c.dialog) {
        EXPECT_EQ(o.shown, std::vector<int>{c.code});
        // The job control waited for the user's answer.
        EXPECT_EQ(o.Count("REPLY"), 1);
        EXPECT_EQ(o.err.find("ERROR:"), std::string::npos);
    } else {
        EXPECT_NE(o.err.find("DEBUG: Printer message " + std::to_string(c.code)), std::string::npos) << o.err;
    }
}

INSTANTIATE_TEST_SUITE_P(States, CancelledAtPrinter,
    ::testing::Values(AtPrinterCase{"ByUserWithDialog", "cancelled_by_user", 13006, true},
        AtPrinterCase{"ByUserNoDialog", "cancelled_by_user", 13006, false},
        AtPrinterCase{"ByErrorWithDialog", "cancelled_by_error", 13007, true},
        AtPrinterCase{"ByErrorNoDialog", "cancelled_by_error", 13007, false}),
    [](const ::testing::TestParamInfo<AtPrinterCase>& info) { return std::string(info.param.name); });

struct OtherAnswerCase {
    const char* name;
    const char* reply;
    bool serviceGone; // the message then goes to CUPS
};

void PrintTo(const OtherAnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class OtherAnswer : public ::testing::TestWithParam<OtherAnswerCase> {};

// Only a cancel answer was awaited before: a service that answered anything
// else, or went away, kept the filter waiting until the job was cancelled.
TEST_P(OtherAnswer, EndsTheWaitForTheCancelAnswerAtOnce)
{
    const OtherAnswerCase& c = GetParam();
    JobRun run;
    // Far longer than the job may take: only the answer can end the wait.
    run.replyTimeout = 120;
    run.dialogScript = std::string("{\"default\": {\"reply\": \"") + c.reply + "\"}}";
    run.printer = Script({Rule(kStatus, kGeneral, 0, General()), StartRule(), Rule(kStatus, kJob, 0, Job("cancelled_by_user"))});
    auto started = std::chrono::steady_clock::now();
    Outcome o = RunJob(run);
    auto took = std::chrono::steady_clock::now() - started;

    EXPECT_EQ(o.exit, kReturnedFalse) << o.log;
    EXPECT_EQ(o.shown, std::vector<int>{13006});
    EXPECT_EQ(o.cups, kCupsCancel);
    EXPECT_TRUE(o.Of(kCancel).empty());
    EXPECT_EQ(o.err.find("DEBUG: Printer message 13006") != std::string::npos, c.serviceGone) << o.err;
    // Generous for a loaded machine, far below the reply time-out.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(took).count(), 45);
}

INSTANTIATE_TEST_SUITE_P(Replies, OtherAnswer,
    ::testing::Values(OtherAnswerCase{"NotACancel", "ok", false}, OtherAnswerCase{"ConnectionClosed", "close", true}),
    [](const ::testing::TestParamInfo<OtherAnswerCase>& info) { return std::string(info.param.name); });

TEST(PrintJobCancel, UnansweredMessageEndsTheWaitAfterTheReplyTimeout)
{
    JobRun run;
    run.replyTimeout = 0.5;
    run.dialogScript = "{\"default\": {\"reply\": \"none\"}}";
    run.printer = Script({Rule(kStatus, kGeneral, 0, General()), StartRule(), Rule(kStatus, kJob, 0, Job("cancelled_by_user"))});
    Outcome o = RunJob(run);

    EXPECT_EQ(o.exit, kReturnedFalse);
    EXPECT_EQ(o.shown, std::vector<int>{13006});
    EXPECT_EQ(o.cups, kCupsCancel);
    EXPECT_NE(o.err.find("DEBUG: Printer message 13006"), std::string::npos) << o.err;
}

// A card waiting to be inserted is looked at once a (10 ms) second, not as
// fast as the link allows; SIGTERM still ends the wait at once.
TEST(PrintJobInsertCard, PausesBetweenPassesAndSigtermEndsItAtOnce)
{
    JobRun run;
    run.printer = Script({Rule(kStatus, kGeneral, 1, General()), StartRule(),
        Rule(kStatus, kGeneral, 0, General("insert_card")), Rule(kStatus, kJob, 0, Job("in_progress"))});
    size_t passes = 0;
    std::chrono::steady_clock::time_point termAt;
    run.during = [&](pid_t pid, const PrinterPeer& printer, const DialogPeer*) {
        ASSERT_TRUE(WaitForFrames(printer, kStatus, kGeneral, 2));
        size_t first = 0;
        for (const auto& f : printer.Frames())
            first += f.command == kStatus && f.sub == kGeneral;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        size_t now = 0;
        for (const auto& f : printer.Frames())
            now += f.command == kStatus && f.sub == kGeneral;
        passes = now - first;
        termAt = std::chrono::steady_clock::now();
        kill(pid, SIGTERM);
    };
    Outcome o = RunJob(run);
    auto took = std::chrono::steady_clock::now() - termAt;

    EXPECT_EQ(o.exit, kEndedProgram) << o.log;
    // At most 50 one-second pauses fit; without them it was hundreds.
    EXPECT_GE(passes, 1u);
    EXPECT_LE(passes, 55u);
    EXPECT_EQ(o.shown, std::vector<int>{221282});
    EXPECT_TRUE(o.Of(kStatus, kJob).empty());
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 2500);
    ASSERT_EQ(o.Of(kCancel).size(), 1u);
    EXPECT_EQ(o.cups, kCupsCancel);
}

TEST(PrintJobSilentPrinter, SigtermDuringTheUnansweredReadEndsItAtOnce)
{
    JobRun run;
    run.readTimeout = 3.0;
    // Ready, takes the job, answers one poll, then falls silent. Its read
    // would end the card after 3 s; SIGTERM comes first.
    run.printer = Script({Rule(kStatus, kGeneral, 2, General()), StartRule(), Rule(kEnd, -1, 0, ""),
        Rule(kStatus, kJob, 1, Job("in_progress")), Rule(kStatus, -1, 0, "", "\"silent\": true")});
    std::chrono::steady_clock::time_point termAt;
    run.during = [&](pid_t pid, const PrinterPeer& printer, const DialogPeer*) {
        // The third general read is the first one left unanswered.
        ASSERT_TRUE(WaitForFrames(printer, kStatus, kGeneral, 3, 40000));
        // Well inside the 3 s read.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        termAt = std::chrono::steady_clock::now();
        kill(pid, SIGTERM);
    };
    Outcome o = RunJob(run);
    auto took = std::chrono::steady_clock::now() - termAt;

    EXPECT_EQ(o.exit, kEndedProgram);
    // Well under one read time-out: the read gave up when the flag was set.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 2500);
    ASSERT_EQ(o.Of(kCancel).size(), 1u);
    EXPECT_EQ(o.Of(kCancel)[0].parameter, kActionId);
    EXPECT_EQ(o.cups, kCupsCancel);
}

} // namespace
