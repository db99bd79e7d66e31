/*
 * Checks the job log: its date and time texts, the two ways a line is built, and the file that
 * jobs are appended to, with its name, modes and refusals. FormatJobLogString works from a filled
 * record, whereas CreateJobLogFile takes switches and texts from the file named in the PPD
 * variable and writes into the job log folder. Tests of the writer therefore write a PPD first,
 * run the job, and then read the log file or the debug log. The clock, the folder and the
 * environment are process-wide, so the fixture replaces them for each test and puts them back
 * afterwards.
 */
#include "Files.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "DvJobLog.h"
#include "DvUtil.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// FixedClock returns this value, so a test moves the clock by assigning to it.
std::time_t g_now = 0;
std::time_t FixedClock() { return g_now; }

// struct tm counts years from 1900 and months from 0, so 7 March 2024 is stored as 124, 2, 7.
// timegm reads the fields as UTC whatever TZ says.
std::time_t Utc(int year, int month, int day, int hour, int minute, int second)
{
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return timegm(&t);
}

using dvtest::ReadFile;

// lstat does not follow links, so a link whose target is missing still counts as existing.
bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Hidden entries are included, as only "." and ".." are left out. A folder that cannot be opened
// gives the same empty set as an empty one.
std::set<std::string> Names(const std::string& dir)
{
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..")
                names.insert(n);
        }
        closedir(d);
    }
    return names;
}

// Restores one environment variable when the test ends.
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name)
    {
        const char* v = std::getenv(name);
        // Tells a variable that was unset from one set to an empty value, so the destructor can
        // restore either state. The value is copied into old_ because a later setenv may
        // invalidate the pointer from getenv.
        had_ = v != nullptr;
        if (had_)
            old_ = v;
    }
    ~EnvGuard()
    {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; the string literals used below
    // do.
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// A scratch folder holding the debug log, the queue's PPD and the job log
// folder; the clock is fixed at 7 March 2024 09:05:03 in UTC.
class JobLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DvUtil::InstallDebugLog();
        // mkdtemp replaces the six X characters in place, so the template has to be a writable
        // array.
        char tmpl[] = "/tmp/dvjoblogXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        // Only named here, not created: the writer makes the folder, or a test does so with mkdir.
        logDir_ = root_ + "/DvLog";
        setenv("CUPS_CACHEDIR", root_.c_str(), 1);
        setenv("TZ", "UTC0", 1);
        // Makes the C library take up the new TZ now; not every time function rereads it by
        // itself.
        tzset();
        g_now = Utc(2024, 3, 7, 9, 5, 3);
        SetJobLogClock(FixedClock);
        // Read before the override, so TearDown can put it back; the test of the installed folder
        // depends on that when it runs after a fixture test.
        oldDir_ = JobLogDir();
        SetJobLogDir(logDir_);
    }
    void TearDown() override
    {
        SetJobLogClock(nullptr);
        SetJobLogDir(oldDir_);
        std::string cmd = "rm -rf '" + root_ + "'";
        if (std::system(cmd.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << root_;
    }

    // Writes a PPD with the given attributes (values as written after the
    // colon) and names it in PPD.
    void WritePpd(const std::map<std::string, std::string>& attrs)
    {
        // Each call truncates and rewrites the same file, so attributes from an earlier call do
        // not linger.
        std::string path = root_ + "/queue.ppd";
        std::ofstream out(path);
        out << "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
               "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n"
               "*PCFileName: \"RK410.PPD\"\n*Manufacturer: \"Halvo\"\n*Product: \"(RK410)\"\n"
               "*ModelName: \"Halvo RK410\"\n*ShortNickName: \"Halvo RK410\"\n"
               "*NickName: \"Halvo RK410\"\n";
        // Values go in unchanged, so texts must bring their own quotes: Time with 1 gives *Time:1,
        // and PrinterSerialNo gives *PrinterSerialNo:"SN123".
        for (const auto& kv : attrs)
            out << "*" << kv.first << ":" << kv.second << "\n";
        // Closing flushes the text to disk before the job opens the file.
        out.close();
        setenv("PPD", path.c_str(), 1);
    }

    // Baseline that tests copy and then change entry by entry. EachDayLogFile is the one switch
    // left at 0, which keeps the file name fixed at DvDriver.log.
    static std::map<std::string, std::string> AllOn()
    {
        return { { "EnableLog", "1" },    { "EachDayLogFile", "0" }, { "Time", "1" },
                 { "Date", "1" },         { "SerialNumber", "1" },   { "IPAddress", "1" },
                 { "UserName", "1" },     { "JobID", "1" },          { "MTrack1", "1" },
                 { "MTrack2", "1" },      { "MTrack3", "1" },        { "Separator", "\"\"" },
                 { "FileName", "\"DvDriver\"" }, { "StaticText", "\"Card job\"" },
                 { "PrinterSerialNo", "\"SN123\"" }, { "PrinterIPAddress", "\"10.0.0.5\"" } };
    }

    static void Job()
    {
        // The second argument appears in none of the expected lines; the final one, "last", ends
        // the line.
        CreateJobLogFile("alice", "never written", "42", "T1", "T2", "T3", "last");
    }

    // SetUp points CUPS_CACHEDIR at root_, and the debug log is read back from there.
    std::string DebugLog() const { return ReadFile(root_ + "/DvFilter.log"); }

    // The guards are built with the fixture, before SetUp changes the variables, and restore them
    // when it is destroyed, after TearDown.
    EnvGuard cache_{ "CUPS_CACHEDIR" };
    EnvGuard tz_{ "TZ" };
    EnvGuard ppd_{ "PPD" };
    std::string root_;
    std::string logDir_;
    std::string oldDir_;
};

TEST(JobLogDefaults, FolderIsTheInstalledOne)
{
    EXPECT_EQ(JobLogDir(), "/var/log/DvLog");
}

// The day has no leading zero while hours, minutes and seconds have two digits, so the first row
// gives 7-MAR-2024 and 09:05:03.
TEST_F(JobLogTest, DateAndTimeTexts)
{
    struct Case {
        std::time_t when;
        const char* date;
        const char* time;
    };
    const Case cases[] = {
        { Utc(2024, 3, 7, 9, 5, 3), "7-MAR-2024", "09:05:03" },
        { Utc(1999, 12, 31, 23, 59, 59), "31-DEC-1999", "23:59:59" },
        { Utc(2025, 1, 1, 0, 0, 0), "1-JAN-2025", "00:00:00" },
        { Utc(2023, 8, 15, 12, 30, 9), "15-AUG-2023", "12:30:09" },
    };
    for (const Case& c : cases) {
        g_now = c.when;
        EXPECT_EQ(GetDate(), c.date);
        EXPECT_EQ(GetTime(), c.time);
    }
    const char* const names[] = { "JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                  "JUL", "AUG", "SEP", "OCT", "NOV", "DEC" };
    // Walks the clock through all twelve months: m = 0 sets 2 January 2020 and expects
    // "2-JAN-2020".
    for (int m = 0; m < 12; ++m) {
        g_now = Utc(2020, m + 1, 2, 0, 0, 0);
        EXPECT_EQ(GetDate(), std::string("2-") + names[m] + "-2020");
    }
}

TEST(ReplaceAll, Cases)
{
    struct Case {
        const char* text;
        const char* pattern;
        const char* replacement;
        const char* result;
    };
    const Case cases[] = {
        { "aaa", "a", "aa", "aaaaaa" },          // replacements are not scanned again
        { "aaa", "", "x", "aaa" },               // empty pattern: unchanged
        { "abc", "x", "y", "abc" },              // no occurrence
        { "a\nb\n", "\n", " ", "a b " },         // occurrence at the end
        { "\n\n", "\n", " ", "  " },
        { "aaaa", "aa", "b", "bb" },             // scan goes on behind each occurrence
        { "aaa", "aa", "b", "ba" },
        { "one, two, three", ", ", "", "onetwothree" },
        { "abab", "ab", "abab", "abababab" },
        { "", "a", "b", "" },
    };
    for (const Case& c : cases) {
        // replaceAll changes its argument in place, so each row works on a copy and the failure
        // message can still show the input. For "aaa" with "aa" to "b", the first two letters
        // become "b" and the third stays, giving "ba".
        std::string text = c.text;
        replaceAll(text, c.pattern, c.replacement);
        EXPECT_EQ(text, c.result) << "text '" << c.text << "' pattern '" << c.pattern << "'";
    }
}

TEST(InitJobLog, SetsDefaultsAndKeepsTheUnnamedFields)
{
    __JOB_LOG__ log;
    // The fields start with values that differ from the defaults, so one that InitJobLog failed to
    // set would show up.
    log.EnableLog = log.EachDayLogFile = log.Time = log.Date = 7;
    log.ShowStaticText = log.ShowExtraText = log.MTrack1 = log.MTrack2 = log.MTrack3 = 7;
    log.UserName = log.SerialNumber = log.IPAddress = 7;
    // JobID here and ExtraText2 below are not touched by InitJobLog, so a caller has to set them
    // itself.
    log.JobID = 5;
    log.StaticText = log.Separator = log.ExtraText1 = log.IPAddressText = "x";
    log.Track1Text = log.Track2Text = log.Track3Text = log.UserNameText = "x";
    log.SerialNumberText = "x";
    log.ExtraText2 = "kept";
    log.FileName = "other";

    InitJobLog(&log);

    const int switches[] = { log.EnableLog, log.EachDayLogFile, log.Time, log.Date,
                             log.ShowStaticText, log.ShowExtraText, log.MTrack1, log.MTrack2,
                             log.MTrack3, log.UserName, log.SerialNumber, log.IPAddress };
    for (int s : switches)
        EXPECT_EQ(s, 0);
    EXPECT_EQ(log.JobID, 5);
    const std::string texts[] = { log.StaticText, log.Separator, log.ExtraText1, log.IPAddressText,
                                  log.Track1Text, log.Track2Text, log.Track3Text,
                                  log.UserNameText, log.SerialNumberText };
    for (const std::string& t : texts)
        EXPECT_EQ(t, "");
    EXPECT_EQ(log.ExtraText2, "kept");
    EXPECT_EQ(log.FileName, "DvDriver");
}

// Builds a record with the line switches at onValue and a short, distinct text in each field, so
// the order of items can be read off the result. JobID and ExtraText2 are set by hand because
// InitJobLog leaves them alone.
__JOB_LOG__ FilledRecord(int onValue)
{
    __JOB_LOG__ log;
    InitJobLog(&log);
    log.JobID = 0;
    log.EnableLog = log.Time = log.Date = log.ShowStaticText = log.ShowExtraText = onValue;
    log.MTrack1 = log.MTrack2 = log.MTrack3 = log.UserName = onValue;
    log.SerialNumber = log.IPAddress = onValue;
    log.StaticText = "static";
    log.ExtraText1 = "x1";
    log.IPAddressText = "ip";
    log.Track1Text = "t1";
    log.Track2Text = "t2";
    log.Track3Text = "t3";
    log.UserNameText = "bob";
    log.SerialNumberText = "sn";
    log.ExtraText2 = "x2";
    return log;
}

TEST_F(JobLogTest, FormatterLines)
{
    struct Case {
        const char* name;
        void (*edit)(__JOB_LOG__&);
        const char* line;
    };
    // Items come out as date, time, serial, static text, address, tracks 1 to 3, first extra text,
    // user, second extra text. The separator follows each item, the last included, which is why
    // expected lines end with it.
    const Case cases[] = {
        { "every item, date before time",
          [](__JOB_LOG__& l) { l.Separator = "|"; },
          "7-MAR-2024|09:05:03|sn|static|ip|t1|t2|t3|x1|bob|x2|" },
        { "empty separator joins the items",
          [](__JOB_LOG__&) {},
          "7-MAR-202409:05:03snstaticipt1t2t3x1bobx2" },
        { "log off gives nothing",
          [](__JOB_LOG__& l) { l.EnableLog = 0; l.Separator = ","; },
          "" },
        { "log on, every switch off",
          [](__JOB_LOG__& l) {
              // Clears the switches set by FilledRecord. ExtraText2 keeps "x2" through this, but
              // ShowExtraText is now 0, so it is not printed.
              InitJobLog(&l);
              l.EnableLog = 1;
          },
          "" },
        { "date alone with a comma",
          [](__JOB_LOG__& l) {
              InitJobLog(&l);
              l.EnableLog = 1;
              l.Date = 1;
              l.Separator = ",";
          },
          "7-MAR-2024," },
        { "extra switch governs both extra texts",
          [](__JOB_LOG__& l) {
              // EnableLog and ShowExtraText stay on, so x1 and x2 are both printed under the one
              // switch.
              l.Time = l.Date = l.SerialNumber = l.ShowStaticText = l.IPAddress = 0;
              l.MTrack1 = l.MTrack2 = l.MTrack3 = l.UserName = 0;
              l.Separator = ";";
          },
          "x1;x2;" },
        { "line feeds become blanks, in texts and separator",
          [](__JOB_LOG__& l) {
              InitJobLog(&l);
              l.EnableLog = l.UserName = l.MTrack2 = 1;
              // Track 2 comes before the user: "a\n\nb" becomes "a  b" and "bo\nb" becomes "bo b".
              // The separator turns into a blank after each, giving "a  b bo b ".
              l.UserNameText = "bo\nb";
              l.Track2Text = "a\n\nb";
              l.Separator = "\n";
          },
          "a  b bo b " },
        { "multi-character separator after every item",
          [](__JOB_LOG__& l) {
              InitJobLog(&l);
              l.EnableLog = l.Time = l.IPAddress = 1;
              l.IPAddressText = "10.1.2.3";
              l.Separator = " | ";
          },
          "09:05:03 | 10.1.2.3 | " },
    };
    for (const Case& c : cases) {
        // Each row edits a fresh record, so changes from one case do not reach the next.
        __JOB_LOG__ log = FilledRecord(1);
        c.edit(log);
        EXPECT_EQ(FormatJobLogString(&log), c.line) << c.name;
    }
}

TEST_F(JobLogTest, FormatterTakesAnyNonZeroSwitchAsOn)
{
    // -1 is non-zero but neither equal to 1 nor positive, so a formatter testing for either would
    // drop items here.
    __JOB_LOG__ log = FilledRecord(-1);
    log.Separator = "/";
    EXPECT_EQ(FormatJobLogString(&log), "7-MAR-2024/09:05:03/sn/static/ip/t1/t2/t3/x1/bob/x2/");
}

TEST_F(JobLogTest, WriterLineWithEveryFieldAndDefaultSeparator)
{
    WritePpd(AllOn());
    Job();
    // The writer puts time before date, the reverse of FormatJobLogString. It sets blanks around
    // each separator and ends with a line feed rather than a separator.
    EXPECT_EQ(ReadFile(logDir_ + "/DvDriver.log"),
              "09:05:03 | 7-MAR-2024 | SN123 | Card job | 10.0.0.5 | alice | 42 | T1 | T2 | T3 | last\n");
    EXPECT_THAT(DebugLog(), HasSubstr("Return from CreateJobLogFile\n"));
}

TEST_F(JobLogTest, WriterSwitchesAndSeparator)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> changes;
        const char* line;
    };
    // A switched-off field is left empty but its separators stay, so a line always has eleven
    // columns: with MTrack2 at 0 the tracks read "T1 ,  , T3".
    const Case cases[] = {
        { "every switch off keeps the blanks of empty fields",
          { { "Time", "0" }, { "Date", "0" }, { "SerialNumber", "0" }, { "IPAddress", "0" },
            { "UserName", "0" }, { "JobID", "0" }, { "MTrack1", "0" }, { "MTrack2", "0" },
            { "MTrack3", "0" } },
          " |  |  | Card job |  |  |  |  |  |  | last\n" },
        { "own separator",
          { { "Separator", "\",\"" }, { "MTrack2", "0" } },
          "09:05:03 , 7-MAR-2024 , SN123 , Card job , 10.0.0.5 , alice , 42 , T1 ,  , T3 , last\n" },
        { "missing switches count as on",
          { { "Time", "" }, { "JobID", "" } },
          "09:05:03 | 7-MAR-2024 | SN123 | Card job | 10.0.0.5 | alice | 42 | T1 | T2 | T3 | last\n" },
        { "static text is always written",
          { { "StaticText", "\"\"" }, { "UserName", "0" } },
          "09:05:03 | 7-MAR-2024 | SN123 |  | 10.0.0.5 |  | 42 | T1 | T2 | T3 | last\n" },
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> attrs = AllOn();
        for (const auto& kv : c.changes) {
            // An empty value in a row means that the attribute is removed from the PPD, not
            // written without a value.
            if (kv.second.empty())
                attrs.erase(kv.first);
            else
                attrs[kv.first] = kv.second;
        }
        WritePpd(attrs);
        // The writer appends, so the previous row's line has to go before the whole file is
        // compared. On the first row there is nothing to remove, and the result is ignored.
        std::remove((logDir_ + "/DvDriver.log").c_str());
        Job();
        EXPECT_EQ(ReadFile(logDir_ + "/DvDriver.log"), c.line) << c.name;
    }
}

TEST_F(JobLogTest, EnableLogDecidesWhetherALineIsWritten)
{
    auto attrs = AllOn();
    attrs["EnableLog"] = "0";
    WritePpd(attrs);
    Job();
    EXPECT_FALSE(Exists(logDir_ + "/DvDriver.log"));
    EXPECT_THAT(DebugLog(), HasSubstr("CreateJobLogFile :: Job Log Disabled\n"));

    // With the attribute missing, logging counts as on.
    attrs.erase("EnableLog");
    WritePpd(attrs);
    Job();
    // The second job must add a line rather than replace the first, hence line + line below.
    Job();
    std::string text = ReadFile(logDir_ + "/DvDriver.log");
    std::string line = "09:05:03 | 7-MAR-2024 | SN123 | Card job | 10.0.0.5 | alice | 42 | T1 | T2 | T3 | last\n";
    EXPECT_EQ(text, line + line);
}

TEST_F(JobLogTest, FileNames)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> changes;
        const char* file;
    };
    // The daily form joins name, date and serial with underscores: "Cards" on the fixed day gives
    // Cards_7-MAR-2024_SN123.log.
    const Case cases[] = {
        { "one file", {}, "DvDriver.log" },
        { "empty name", { { "FileName", "\"\"" } }, ".log" },
        { "one file a day", { { "EachDayLogFile", "1" }, { "FileName", "\"Cards\"" } },
          "Cards_7-MAR-2024_SN123.log" },
        { "serial in the daily name whatever its switch",
          { { "EachDayLogFile", "1" }, { "SerialNumber", "0" } },
          "DvDriver_7-MAR-2024_SN123.log" },
        { "a dot inside the name is fine", { { "FileName", "\"job.v2\"" } }, "job.v2.log" },
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> attrs = AllOn();
        for (const auto& kv : c.changes)
            attrs[kv.first] = kv.second;
        WritePpd(attrs);
        // The file name differs between rows, so the whole folder is removed. The listing must
        // then hold just the expected file, which also rules out extra ones.
        std::string cmd = "rm -rf '" + logDir_ + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        Job();
        EXPECT_EQ(Names(logDir_), std::set<std::string>{ c.file }) << c.name;
    }
}

TEST_F(JobLogTest, RefusesFileNamesThatLeaveThePlainName)
{
    struct Case {
        const char* fileName;
        const char* serial;
        const char* eachDay;
    };
    // With EachDayLogFile at 1 the serial becomes part of the name and is checked too. ".x" is
    // refused although the joined name would begin with "Cards", so a leading dot counts in each
    // part; a dot further in, as in "job.v2", is accepted above.
    const Case cases[] = {
        { "\"../escape\"", "\"SN1\"", "0" },
        { "\"sub/name\"", "\"SN1\"", "0" },
        { "\".hidden\"", "\"SN1\"", "0" },
        { "\"..\"", "\"SN1\"", "0" },
        { "\"Cards\"", "\"../../escape\"", "1" },
        { "\"Cards\"", "\".x\"", "1" },
        { "\"/abs\"", "\"SN1\"", "1" },
    };
    // Made up front, so that the listing of root_ below finds DvLog even though every job in the
    // table is refused.
    ASSERT_EQ(mkdir(logDir_.c_str(), 0775), 0);
    for (const Case& c : cases) {
        auto attrs = AllOn();
        attrs["FileName"] = c.fileName;
        attrs["PrinterSerialNo"] = c.serial;
        attrs["EachDayLogFile"] = c.eachDay;
        WritePpd(attrs);
        Job();
        EXPECT_EQ(Names(logDir_), std::set<std::string>{}) << c.fileName << " " << c.serial;
    }
    // Looks one level up as well, where a name like "../escape" would have put its file.
    EXPECT_EQ(Names(root_), (std::set<std::string>{ "DvFilter.log", "DvLog", "queue.ppd" }));
    EXPECT_THAT(DebugLog(), HasSubstr("Refused job log file name"));

    // A serial that only shows in the line does not touch the file name.
    auto attrs = AllOn();
    // EachDayLogFile is 0 in this set, so the serial is only text in the line and the job is
    // logged as usual.
    attrs["PrinterSerialNo"] = "\"../odd\"";
    WritePpd(attrs);
    Job();
    EXPECT_THAT(ReadFile(logDir_ + "/DvDriver.log"), HasSubstr(" | ../odd | "));
}

TEST_F(JobLogTest, DoesNotWriteThroughALink)
{
    WritePpd(AllOn());
    ASSERT_EQ(mkdir(logDir_.c_str(), 0775), 0);
    std::string target = root_ + "/target";
    // The temporary stream closes at the end of this statement, so "keep" is on disk before the
    // job runs.
    std::ofstream(target) << "keep";
    // The link sits at the exact path the writer will open.
    ASSERT_EQ(symlink(target.c_str(), (logDir_ + "/DvDriver.log").c_str()), 0);
    Job();
    EXPECT_EQ(ReadFile(target), "keep");
    EXPECT_THAT(DebugLog(), HasSubstr("Failed to create job Log file"));
    EXPECT_THAT(DebugLog(), Not(HasSubstr("File Opened")));
}

TEST_F(JobLogTest, FolderAndFileModesDoNotDependOnTheUmask)
{
    WritePpd(AllOn());
    // A umask of 077 would normally cut 0775 down to 0700, so finding 0775 shows that the mode
    // does not depend on it.
    mode_t old = umask(077);
    Job();
    // umask can only be read by setting it, so this one call restores the old mask and returns the
    // one the job left behind.
    mode_t after = umask(old);
    EXPECT_EQ(after, 077u) << "the process umask changed";
    struct stat st;
    ASSERT_EQ(stat(logDir_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0775u);
    EXPECT_THAT(DebugLog(), HasSubstr("Making log directory\n"));

    // Removed so that the next job creates the file anew. Under umask 0 no permission bits are
    // masked out, so 0640 must come from the writer itself.
    std::remove((logDir_ + "/DvDriver.log").c_str());
    old = umask(0);
    Job();
    umask(old);
    ASSERT_EQ(stat((logDir_ + "/DvDriver.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_THAT(DebugLog(), HasSubstr("log directory already exist\n"));
}

TEST_F(JobLogTest, FolderThatCannotBeMadeIsLoggedAndTheJobGoesOn)
{
    WritePpd(AllOn());
    // The parent folder "missing" does not exist and is not created along the way, so making DvLog
    // fails.
    SetJobLogDir(root_ + "/missing/DvLog");
    Job();
    std::string log = DebugLog();
    EXPECT_THAT(log, HasSubstr("Unable to create the log file directory\n"));
    EXPECT_THAT(log, HasSubstr("Failed to create job Log file"));
}

TEST_F(JobLogTest, LongTextsAreCutAndTheLineStillEnds)
{
    WritePpd(AllOn());
    std::string longUser(300, 'u');
    CreateJobLogFile(longUser, "", "42", "T1", "T2", "T3", "last");
    std::string text = ReadFile(logDir_ + "/DvDriver.log");
    // The 300 characters are cut to 255, and the next field still follows in its place; the check
    // after this one rules out a run of 256.
    EXPECT_THAT(text, HasSubstr(" | " + std::string(255, 'u') + " | 42 | "));
    EXPECT_THAT(text, Not(HasSubstr(std::string(256, 'u'))));

    // Long separators make the line longer than its buffer.
    auto attrs = AllOn();
    attrs["Separator"] = "\"" + std::string(200, '-') + "\"";
    WritePpd(attrs);
    std::remove((logDir_ + "/DvDriver.log").c_str());
    std::string big(300, 'z');
    // Six fields of up to 255 characters come to 1530, and ten separators of 200 push the line
    // well past its limit.
    CreateJobLogFile(big, "", big, big, big, big, big);
    CreateJobLogFile("second", "", "", "", "", "", "");
    text = ReadFile(logDir_ + "/DvDriver.log");
    size_t first = text.find('\n');
    ASSERT_NE(first, std::string::npos);
    // The cut line is 2047 characters long with its line feed: find gives index 2046, and adding 1
    // gives the length.
    EXPECT_EQ(first + 1, 2047u);
    // The second job starts right behind the first line feed, so a cut line does not run into the
    // next one.
    EXPECT_EQ(text.substr(first + 1, 9), "09:05:03 ");
    EXPECT_EQ(text.back(), '\n');
}

} // namespace
