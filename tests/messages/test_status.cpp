/*
 * Feeds XML answers to SKDStatusParser and checks the records it fills for general, job, media and
 * cleaning status, card counts and free memory. Small helpers wrap a snippet in its root element,
 * and ParseWide hands the text, a parser method and the record over together. Records are preset
 * with known values, so a field that was kept can be told from one that was written. The return
 * value and the fields are checked separately, because a call can return false after it has
 * already stored some fields.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SKDStatusParser.h"
#include "status_answers.h"

using namespace Serak;
using status_answers::Fixture;
using status_answers::ParseWide;

namespace {

// Not zero, so a field that the parser cleared differs from one it left alone.
const unsigned char kSentinel = 0x5A;

// Sets the bytes of the record directly, which is valid only for plain data. A record that gains a
// std::string or another class member can no longer be filled this way.
template <class Record>
Record Filled(unsigned char byte)
{
    Record r;
    std::memset(&r, byte, sizeof r);
    return r;
}

// Compares bytes and not fields, so a field added to the record later is covered without a change
// here.
template <class Record>
bool Untouched(const Record& r, unsigned char byte)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&r);
    for (size_t i = 0; i < sizeof r; ++i)
        if (p[i] != byte)
            return false;
    return true;
}

// Puts the children under the root that ParseStatus looks for. They are inserted as they are, so
// the caller supplies finished XML.
std::string General(const std::string& children)
{
    return "<get_general_status>" + children + "</get_general_status>";
}

// The same for ParseJobStatus. Most state words need a further group such as status_printing
// inside the children.
std::string Job(const std::string& children)
{
    return "<get_job_status>" + children + "</get_job_status>";
}

// Adds two levels, since ParseMediaStatus expects one element per medium below the root and the
// values below that.
std::string Ribbon(const std::string& children)
{
    return "<get_media_status><ribbon>" + children + "</ribbon></get_media_status>";
}

// ---- state words through the answers that carry them ------------------------

struct WordCase {
    const char* word;
    int code;
};

// Makes a failing row readable, for example "idle" -> 2.
void PrintTo(const WordCase& c, std::ostream* os) { *os << '"' << c.word << "\" -> " << c.code; }

class PrinterStateWords : public ::testing::TestWithParam<WordCase> {};

TEST_P(PrinterStateWords, MapToPrinterStateCode)
{
    // The record starts at zero and no row expects 0, so a match proves that the state was stored.
    SKGeneralStatus s{};
    std::string answer = General(std::string("<printer_state>") + GetParam().word + "</printer_state>");
    ASSERT_TRUE(ParseWide(&SKDStatusParser::ParseStatus, answer, s));
    EXPECT_EQ(s.printer_state, GetParam().code);
}

// Several words may share a code: xfer_rollers_heating and printing_heating both give 3, and the
// three cooling words give 16. Letter case does not matter. A word that is not in this table gives
// 38, even one such as done_ok that is known as a job state.
INSTANTIATE_TEST_SUITE_P(
    Table, PrinterStateWords,
    ::testing::Values(WordCase{"initializing", 1}, WordCase{"idle", 2}, WordCase{"xfer_rollers_heating", 3},
                      WordCase{"printing_heating", 3}, WordCase{"standby", 4}, WordCase{"printing", 5},
                      WordCase{"alarm_handling", 6}, WordCase{"offline", 7}, WordCase{"canceling", 8},
                      WordCase{"temp_out_of_range", 9}, WordCase{"mag_ops", 10}, WordCase{"contact_ops", 11},
                      WordCase{"contactless_ops", 12}, WordCase{"config_data", 13}, WordCase{"job_data", 14},
                      WordCase{"diagnostic_mode", 15}, WordCase{"xfer_rollers_cooling", 16},
                      WordCase{"printing_cooling", 16}, WordCase{"laminating_cooling", 16},
                      WordCase{"insert_card", 17}, WordCase{"laminating", 18}, WordCase{"laminating_heating", 19},
                      WordCase{"cleaning", 26}, WordCase{"card_ready", 35},
                      // unknown words, other letter cases and near misses
                      WordCase{"Idle", 2}, WordCase{"IDLE", 2}, WordCase{"done_ok", 38},
                      WordCase{"sleeping", 38}));

class LaminatorStateWords : public ::testing::TestWithParam<WordCase> {};

TEST_P(LaminatorStateWords, MapToLaminatorCodeInBothAnswers)
{
    // The same element sits directly under the root in the general answer but inside
    // status_printing in the job answer. Both paths must lead to the same table.
    std::string element = std::string("<laminator_state>") + GetParam().word + "</laminator_state>";

    SKGeneralStatus g{};
    ASSERT_TRUE(ParseWide(&SKDStatusParser::ParseStatus, General(element), g));
    EXPECT_EQ(g.laminator_state, GetParam().code);

    SKJobStatus j{};
    ASSERT_TRUE(ParseWide(&SKDStatusParser::ParseJobStatus, Job("<status_printing>" + element + "</status_printing>"), j));
    EXPECT_EQ(j.laminator_state, GetParam().code);
}

// An unknown word gives 0 here, not 38 as for the printer state. idle and laminating_heating are
// printer state words, so they count as unknown in this table.
INSTANTIATE_TEST_SUITE_P(
    Table, LaminatorStateWords,
    ::testing::Values(WordCase{"uninitialized", 1}, WordCase{"initializing", 2}, WordCase{"ready", 3},
                      WordCase{"standby", 4}, WordCase{"laminating", 5}, WordCase{"not_ready", 6},
                      WordCase{"not_used", 7}, WordCase{"init_error", 8}, WordCase{"comm_error", 9},
                      WordCase{"fault_error", 10}, WordCase{"door_open", 11},
                      WordCase{"Door_Open", 11}, WordCase{"idle", 0}, WordCase{"laminating_heating", 0}));

class JobStateWords : public ::testing::TestWithParam<WordCase> {};

TEST_P(JobStateWords, MapToJobStateCode)
{
    SKJobStatus s{};
    // print_state is read only inside a group, hence the status_printing wrapper.
    std::string answer = Job(std::string("<status_printing><print_state>") + GetParam().word +
                             "</print_state></status_printing>");
    ASSERT_TRUE(ParseWide(&SKDStatusParser::ParseJobStatus, answer, s));
    EXPECT_EQ(s.print_state, GetParam().code);
}

// Here 0 is a real code, initializing, so an unknown word gives -1. "cancelled" alone gives -1
// too, which shows that the beginning of a known word is not enough. reading and mag_read share
// 21.
INSTANTIATE_TEST_SUITE_P(
    Table, JobStateWords,
    ::testing::Values(
        WordCase{"initializing", 0}, WordCase{"receiving", 1}, WordCase{"receive_ok", 2},
        WordCase{"receive_error", 3}, WordCase{"receive_offline", 4}, WordCase{"parsed", 5},
        WordCase{"in_progress", 6}, WordCase{"done_ok", 7}, WordCase{"done_error", 8},
        WordCase{"cancelled_by_user", 9}, WordCase{"cancelled_by_error", 10}, WordCase{"yes", 11},
        WordCase{"no", 12}, WordCase{"yellow", 13}, WordCase{"magenta", 14}, WordCase{"cyan", 15},
        WordCase{"black", 16}, WordCase{"clear", 17}, WordCase{"cleaning_up", 18}, WordCase{"encoding", 19},
        WordCase{"verifying", 20}, WordCase{"reading", 21}, WordCase{"mag_read", 21}, WordCase{"read_error", 22},
        WordCase{"read_ein_error", 23}, WordCase{"write_error", 24}, WordCase{"retrace_error", 25},
        WordCase{"at_station", 26}, WordCase{"smart_encode_error", 27}, WordCase{"contact_error", 28},
        WordCase{"contactless_error", 29}, WordCase{"not_in_printer", 30}, WordCase{"feeding", 31},
        WordCase{"in_process", 32}, WordCase{"ejecting_eject", 33}, WordCase{"ejecting_reject", 34},
        WordCase{"ejecting_feeder", 35}, WordCase{"held", 36}, WordCase{"transfer_wait", 37},
        WordCase{"transferring", 38}, WordCase{"laminate", 39}, WordCase{"laminate_insert", 40},
        WordCase{"laminating", 41}, WordCase{"waiting_printer", 42}, WordCase{"printing", 43},
        WordCase{"Done_OK", 7}, WordCase{"cancelled", -1}, WordCase{"idle", -1}));

class CleaningStateWords : public ::testing::TestWithParam<WordCase> {};

TEST_P(CleaningStateWords, MapToCleaningCode)
{
    // The preset -7 is outside the table. Without it, the code 0 for "cleaning" could not be told
    // from a field that was never written.
    SKCleaningStatus s{-7};
    std::string answer = std::string("<get_cleaning_status><cleaning_status>") + GetParam().word +
                         "</cleaning_status></get_cleaning_status>";
    ASSERT_TRUE(ParseWide(&SKDStatusParser::ParseCleaningStatus, answer, s));
    EXPECT_EQ(s.cleaning_status, GetParam().code);
}

// Known words take 0 to 9 and an unknown one gives 10, so callers must not read 10 as a cleaning
// step.
INSTANTIATE_TEST_SUITE_P(
    Table, CleaningStateWords,
    ::testing::Values(WordCase{"cleaning", 0}, WordCase{"start_cleaning", 1}, WordCase{"remove_ribbon", 2},
                      WordCase{"remove_cards", 3}, WordCase{"remove_ribbon_and_cards", 4},
                      WordCase{"insert_cleaning_card", 5}, WordCase{"reload_ribbon", 6},
                      WordCase{"reload_ribbon_and_cards", 7}, WordCase{"cleaning_aborted", 8},
                      WordCase{"cleaning_not_in_progress", 9}, WordCase{"CLEANING", 0},
                      WordCase{"done", 10}));

// A word longer than the 31 characters kept is cut before the lookup, so a
// known word with a long tail does not match.
TEST(StatusWords, OverLongWordIsCutBeforeLookup)
{
    SKCleaningStatus s{-7};
    // The word has 38 characters. The 31 that are kept read "cleaning_not_in_progress_and_mo",
    // which is not in the table. The result is therefore 10 for an unknown word, and not the 9 of
    // cleaning_not_in_progress.
    std::string answer = "<get_cleaning_status><cleaning_status>cleaning_not_in_progress_and_more_text"
                         "</cleaning_status></get_cleaning_status>";
    ASSERT_TRUE(ParseWide(&SKDStatusParser::ParseCleaningStatus, answer, s));
    EXPECT_EQ(s.cleaning_status, 10);
}

TEST(StatusWords, OneWordMapsByTheTableOfItsField)
{
    // The mapping functions are called directly here. Both words occur in all three tables with
    // different codes, so a lookup in the wrong table shows at once.
    EXPECT_EQ(SKDStatusParser::printerStateToInt("laminating"), 18);
    EXPECT_EQ(SKDStatusParser::lamStateToInt("laminating"), 5);
    EXPECT_EQ(SKDStatusParser::jobStatusToInt("laminating"), 41);
    EXPECT_EQ(SKDStatusParser::printerStateToInt("initializing"), 1);
    EXPECT_EQ(SKDStatusParser::lamStateToInt("initializing"), 2);
    EXPECT_EQ(SKDStatusParser::jobStatusToInt("initializing"), 0);
}

// ---- general status ------------------------------------------------------------

TEST(GeneralStatus, ReadsEveryField)
{
    SKGeneralStatus s{};
    ASSERT_TRUE(ParseWide(&SKDStatusParser::ParseStatus, Fixture("general_status.xml"), s));
    // The expected values differ from field to field, so a number stored in the wrong field is
    // noticed.
    EXPECT_EQ(s.printer_state, PRINTER_STATE_ALARM_HANDLING);
    EXPECT_EQ(s.alarms, 0x1Fu);
    EXPECT_EQ(s.error, 4001);
    EXPECT_TRUE(s.printer_lock);
    EXPECT_EQ(s.num_jobs_receiving_or_pending, 1);
    EXPECT_EQ(s.num_jobs_inprogress, 2);
    EXPECT_EQ(s.num_jobs_done_ok, 30);
    EXPECT_EQ(s.num_jobs_done_error, 4);
    EXPECT_EQ(s.num_jobs_total, 37);
    EXPECT_EQ(s.action_id_next, 1205);
    EXPECT_EQ(s.warning, 5012);
    EXPECT_EQ(s.laminator_state, LAMINATOR_STATE_DOOR_OPEN);
    // 70000 does not fit in 16 bits, so this counter must not be narrowed on the way.
    EXPECT_EQ(s.param_chg_counter, 70000u);
}

TEST(GeneralStatus, FieldsTheAnswerOmitsKeepTheirValues)
{
    SKGeneralStatus s{};
    // Preset to values that the answer does not contain. The parser must not clear the record
    // first, because callers may pass one that already holds data.
    s.warning = 77;
    s.num_jobs_total = 9;
    ASSERT_TRUE(ParseWide(&SKDStatusParser::ParseStatus,
                          General("<printer_state>alarm_handling</printer_state><error>4001</error>"), s));
    EXPECT_EQ(s.printer_state, 6);
    EXPECT_EQ(s.error, 4001);
    EXPECT_EQ(s.warning, 77);
    EXPECT_EQ(s.num_jobs_total, 9);
    EXPECT_EQ(s.alarms, 0u);
}

struct GeneralCase {
    // Becomes part of the test name, so it must be unique in the list and hold only letters,
    // digits and underscores.
    const char* name;
    std::string children;
    // The expected return value. False does not mean that the record is unchanged:
    // EmptyTrailingElementFails returns false with error already set to 4001.
    bool result;
    uint32_t alarms;
    bool lock;
    int32_t error;
    int32_t warning;
};

void PrintTo(const GeneralCase& c, std::ostream* os) { *os << c.name; }

class GeneralStatusCases : public ::testing::TestWithParam<GeneralCase> {};

TEST_P(GeneralStatusCases, ReadAsTheAnswerSays)
{
    const GeneralCase& c = GetParam();
    SKGeneralStatus s{};
    // These presets are 5, true, 1 and 2. A row that repeats one of them says that the field was
    // kept, or, for the lock, kept or set again.
    s.alarms = 5;
    s.printer_lock = true;
    s.error = 1;
    s.warning = 2;
    // The result is that of the last child the parser knows. An empty warning after a good error
    // gives false, while the reverse order gives true. Unknown children do not change the result,
    // and with no known child it is false.
    EXPECT_EQ(ParseWide(&SKDStatusParser::ParseStatus, General(c.children), s), c.result);
    EXPECT_EQ(s.alarms, c.alarms);
    EXPECT_EQ(s.printer_lock, c.lock);
    EXPECT_EQ(s.error, c.error);
    EXPECT_EQ(s.warning, c.warning);
}

// Alarms need the prefix 0x. "31" without it leaves 5 in place but still counts as read. Behind
// the prefix the hex scan accepts a space, a sign or a second 0x, so all three forms of 1F give
// 31. Decimal fields take leading digits, "42abc" giving 42, and read 0 when there are none.
// Element names, unlike state words, must match in letter case.
INSTANTIATE_TEST_SUITE_P(
    Cases, GeneralStatusCases,
    ::testing::Values(
        GeneralCase{"HexAlarms", "<alarms>0x1F</alarms>", true, 31, true, 1, 2},
        GeneralCase{"LowerCaseHexAlarms", "<alarms>0xdeadbeef</alarms>", true, 0xdeadbeefu, true, 1, 2},
        GeneralCase{"AlarmsWithoutPrefixKeepValueButCount", "<alarms>31</alarms>", true, 5, true, 1, 2},
        GeneralCase{"AlarmsPrefixWithoutDigits", "<alarms>0x</alarms>", true, 5, true, 1, 2},
        GeneralCase{"AlarmsScanSkipsSpaceBehindPrefix", "<alarms>0x 1F</alarms>", true, 31, true, 1, 2},
        GeneralCase{"AlarmsScanTakesASign", "<alarms>0x+1F</alarms>", true, 31, true, 1, 2},
        GeneralCase{"AlarmsScanTakesASecondPrefix", "<alarms>0x0x1F</alarms>", true, 31, true, 1, 2},
        GeneralCase{"LockedExactly", "<printer_lock>locked</printer_lock>", true, 5, true, 1, 2},
        GeneralCase{"LockedInCapitals", "<printer_lock>Locked</printer_lock>", true, 5, true, 1, 2},
        GeneralCase{"UnlockedWord", "<printer_lock>unlocked</printer_lock>", true, 5, false, 1, 2},
        GeneralCase{"EmptyLockKeepsValue", "<printer_lock/>", false, 5, true, 1, 2},
        GeneralCase{"NumberWithoutDigitsReadsZero", "<error>none</error>", true, 5, true, 0, 2},
        GeneralCase{"LeadingDigitsCount", "<error>42abc</error>", true, 5, true, 42, 2},
        GeneralCase{"NegativeWarning", "<warning>-12</warning>", true, 5, true, 1, -12},
        GeneralCase{"LaterChildWins", "<error>10</error><error>20</error>", true, 5, true, 20, 2},
        GeneralCase{"EmptyTrailingElementFails", "<error>4001</error><warning></warning>", false, 5, true, 4001, 2},
        GeneralCase{"EmptyElementThenGoodOne", "<warning/><error>8</error>", true, 5, true, 8, 2},
        GeneralCase{"UnknownTrailingChildIsSkipped", "<error>3</error><extra/>", true, 5, true, 3, 2},
        GeneralCase{"NamesCompareWithCase", "<Error>3</Error>", false, 5, true, 1, 2},
        GeneralCase{"NoListedChild", "<something>1</something>", false, 5, true, 1, 2},
        GeneralCase{"NoChildAtAll", "", false, 5, true, 1, 2}),
    [](const ::testing::TestParamInfo<GeneralCase>& i) { return std::string(i.param.name); });

// Holds a whole answer and not just children, because the root itself is what varies here.
struct RootCase {
    const char* name;
    std::string answer;
};

void PrintTo(const RootCase& c, std::ostream* os) { *os << c.name; }

class GeneralStatusWithoutRoot : public ::testing::TestWithParam<RootCase> {};

TEST_P(GeneralStatusWithoutRoot, FailsAndLeavesRecord)
{
    // Every byte is preset, so the check covers the whole record and not only selected fields.
    SKGeneralStatus s = Filled<SKGeneralStatus>(kSentinel);
    EXPECT_FALSE(ParseWide(&SKDStatusParser::ParseStatus, GetParam().answer, s));
    EXPECT_TRUE(Untouched(s, kSentinel));
}

// The root must be the outermost element and match in letter case. The nested row contains a
// correct general status but fails because reply stands around it.
INSTANTIATE_TEST_SUITE_P(
    Cases, GeneralStatusWithoutRoot,
    ::testing::Values(RootCase{"Empty", ""},
                      RootCase{"OtherRoot", "<get_job_status><error>1</error></get_job_status>"},
                      RootCase{"RootNameWithOtherCase", "<Get_General_Status><error>1</error></Get_General_Status>"},
                      RootCase{"NotXml", "printer busy"},
                      RootCase{"RootOnlyNested", "<reply><get_general_status><error>1</error></get_general_status></reply>"}),
    [](const ::testing::TestParamInfo<RootCase>& i) { return std::string(i.param.name); });

// The length in characters bounds what is read, even when more text follows.
TEST(GeneralStatus, ReadsOnlyTheGivenLength)
{
    std::string answer = General("<error>7</error>");
    // A second, complete status with error 9 follows the first. If the parser ran on to the
    // terminator, it would meet this text as well.
    std::wstring wide = status_answers::Wide(answer + "<get_general_status><error>9</error></get_general_status>");
    SKDStatusParser parser;
    SKGeneralStatus s{};
    // The parser takes a reference to the first character and finds the rest from the length, so
    // wide must stay alive and unchanged during the call. The answer is plain ASCII, so its byte
    // count is also its count of wide characters.
    ASSERT_TRUE(parser.ParseStatus(*wide.c_str(), static_cast<int>(answer.size()), s));
    EXPECT_EQ(s.error, 7);

    SKGeneralStatus untouched = Filled<SKGeneralStatus>(kSentinel);
    // Length 0 counts as an empty answer, although readable text stands at that address.
    EXPECT_FALSE(parser.ParseStatus(*wide.c_str(), 0, untouched));
    EXPECT_TRUE(Untouched(untouched, kSentinel));
}

// ---- job status -------------------------------------------------------------------

TEST(JobStatus, ReadsEveryField)
{
    SKJobStatus s{};
    ASSERT_TRUE(ParseWide(&SKDStatusParser::ParseJobStatus, Fixture("job_status.xml"), s));
    EXPECT_EQ(s.action_id, 4242u);
    EXPECT_STREQ(s.uuid, "0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_TRUE(s.ready_for_next_job);
    EXPECT_EQ(s.copies_done, 2);
    EXPECT_EQ(s.copies_total_specified, 5);
    // The field has 16 bits, so 70000 is stored as 70000 - 65536 = 4464.
    EXPECT_EQ(s.error_code, 70000 % 65536);
    // The print, transport, magnetic, contact and contactless states all use the job state codes.
    // Only the laminator state has a table of its own.
    EXPECT_EQ(s.print_state, JOB_STATE_CANCELLED_BY_ERROR);
    EXPECT_EQ(s.laminator_state, LAMINATOR_STATE_LAMINATING);
    EXPECT_EQ(s.position_in_transport, JOB_STATE_AT_STATION);
    EXPECT_EQ(s.mag_state, JOB_STATE_READING);
    EXPECT_EQ(s.contact_state, JOB_STATE_CONTACT_ERROR);
    EXPECT_EQ(s.contactless_state, JOB_STATE_ENCODING);
}

struct JobCase {
    // Used as the test name, so the same limits on characters apply as for the other case lists.
    const char* name;
    std::string children;
    bool result;
    bool ready;
    // This and the next two fields use 100 for a state that was not written, since job state codes
    // run from -1 to 43.
    int32_t print_state;
    int32_t mag_state;
    int32_t contact_state;
    uint16_t error_code;
    const char* uuid;
};

void PrintTo(const JobCase& c, std::ostream* os) { *os << c.name; }

class JobStatusCases : public ::testing::TestWithParam<JobCase> {};

TEST_P(JobStatusCases, ReadAsTheAnswerSays)
{
    const JobCase& c = GetParam();
    SKJobStatus s{};
    // Presets that the rows refer back to: true, 100, 9 and "old" in the expected columns mean
    // that the field kept its value.
    s.ready_for_next_job = true;
    s.print_state = 100;
    s.mag_state = 100;
    s.contact_state = 100;
    s.error_code = 9;
    // The uuid array holds at least 39 characters and a terminator, so this short text fits.
    std::strcpy(s.uuid, "old");
    // A group counts as one child whose result comes from its own last known element. An empty
    // element at the end of a group therefore makes the group, and here the whole call, fail.
    EXPECT_EQ(ParseWide(&SKDStatusParser::ParseJobStatus, Job(c.children), s), c.result);
    EXPECT_EQ(s.ready_for_next_job, c.ready);
    EXPECT_EQ(s.print_state, c.print_state);
    EXPECT_EQ(s.mag_state, c.mag_state);
    EXPECT_EQ(s.contact_state, c.contact_state);
    EXPECT_EQ(s.error_code, c.error_code);
    EXPECT_STREQ(s.uuid, c.uuid);
}

// Only the word yes sets ready; "enabled" clears it. State elements are recognised by their own
// name and not by the group, so mag_state inside status_contact fills mag_state. Directly under
// the root, print_state is skipped. EmptyGroupFails returns false but has already stored the "no".
// The long uuid has 46 characters, of which the first 39 are kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, JobStatusCases,
    ::testing::Values(
        JobCase{"ReadyNo", "<ready_for_next_job>no</ready_for_next_job>", true, false, 100, 100, 100, 9, "old"},
        JobCase{"ReadyYes", "<ready_for_next_job>yes</ready_for_next_job>", true, true, 100, 100, 100, 9, "old"},
        JobCase{"ReadyEnabledIsNotYes", "<ready_for_next_job>enabled</ready_for_next_job>", true, false, 100, 100,
                100, 9, "old"},
        JobCase{"ReadyEmptyKeepsValue", "<ready_for_next_job/>", false, true, 100, 100, 100, 9, "old"},
        JobCase{"MagReadIsReading", "<status_printing><print_state>mag_read</print_state></status_printing>", true,
                true, 21, 100, 100, 9, "old"},
        JobCase{"DoneOkInCapitals", "<status_printing><print_state>Done_OK</print_state></status_printing>",
                true, true, 7, 100, 100, 9, "old"},
        JobCase{"UnknownStateWord", "<status_printing><print_state>finished</print_state></status_printing>",
                true, true, -1, 100, 100, 9, "old"},
        JobCase{"PrintStateOutsideGroupSkipped", "<print_state>done_ok</print_state>", false, true, 100, 100, 100, 9,
                "old"},
        JobCase{"MagStateInContactGroup", "<status_contact><mag_state>verifying</mag_state></status_contact>", true,
                true, 100, 20, 100, 9, "old"},
        JobCase{"ContactStateInMagGroup", "<status_mag><contact_state>at_station</contact_state></status_mag>", true,
                true, 100, 100, 26, 9, "old"},
        JobCase{"ErrorCodeModulo", "<status_printing><error_code>70000</error_code></status_printing>", true, true,
                100, 100, 100, 4464, "old"},
        JobCase{"GroupEndingEmptyFails",
                "<status_printing><print_state>done_ok</print_state><error_code/></status_printing>", false, true, 7,
                100, 100, 9, "old"},
        JobCase{"EmptyGroupFails", "<ready_for_next_job>no</ready_for_next_job><status_mag/>", false, false, 100, 100,
                100, 9, "old"},
        JobCase{"UuidCutAt39",
                "<uuid>0123456789012345678901234567890123456789ABCDEF</uuid>", true, true, 100, 100, 100, 9,
                "012345678901234567890123456789012345678"},
        JobCase{"EmptyUuidKeepsValue", "<uuid></uuid>", false, true, 100, 100, 100, 9, "old"}),
    [](const ::testing::TestParamInfo<JobCase>& i) { return std::string(i.param.name); });

// ---- media status -------------------------------------------------------------------

TEST(MediaStatus, ReadsEachEntryWithItsOwnChildren)
{
    // Starts at zero, so fields that an entry does not read can be checked for 0 or an empty
    // string further down.
    MediaStatus m{};
    ASSERT_TRUE(ParseWide(&SKDStatusParser::ParseMediaStatus, Fixture("media_status.xml"), m));

    EXPECT_EQ(m.ribbon.type, 3);
    EXPECT_STREQ(m.ribbon.description, "YMCKO");
    // Derived from the description: the name YMCKO stands for 256 in the ribbon table.
    EXPECT_EQ(m.ribbon.code, 256);
    EXPECT_STREQ(m.ribbon.part_number, "800300-350");
    EXPECT_STREQ(m.ribbon.oem_country, "0001");
    EXPECT_EQ(m.ribbon.initial_size, 500);
    EXPECT_EQ(m.ribbon.panels_remaining, 80) << "ribbon_remaining comes later and wins";
    EXPECT_FLOAT_EQ(m.ribbon.diam_ribbon_payout, 31.5f);
    EXPECT_FLOAT_EQ(m.ribbon.diam_ribbon_takeup, 22.25f);

    EXPECT_EQ(m.film.type, 7);
    EXPECT_STREQ(m.film.description, "Hologram");
    // The film's description also sets a code. The top laminate below has the same description,
    // Hologram, and gets none.
    EXPECT_EQ(m.film.code, 271);
    EXPECT_STREQ(m.film.part_number, "") << "the film's part number is not read";
    EXPECT_STREQ(m.film.oem_country, "0002");
    EXPECT_EQ(m.film.initial_size, 1000);
    EXPECT_EQ(m.film.panels_remaining, 640);
    EXPECT_FLOAT_EQ(m.film.diam_ribbon_payout, 40.5f);
    EXPECT_FLOAT_EQ(m.film.diam_ribbon_takeup, 18.0f);

    // The laminates read fewer children than ribbon and film: type, description, country and the
    // two counts are filled, but no code and no spool sizes.
    EXPECT_EQ(m.top_laminate.type, 9);
    EXPECT_STREQ(m.top_laminate.description, "Hologram");
    EXPECT_EQ(m.top_laminate.code, 0) << "a laminate's description sets no code";
    EXPECT_STREQ(m.top_laminate.part_number, "");
    EXPECT_STREQ(m.top_laminate.oem_country, "0003");
    EXPECT_EQ(m.top_laminate.initial_size, 300);
    EXPECT_EQ(m.top_laminate.panels_remaining, 299);
    EXPECT_FLOAT_EQ(m.top_laminate.diam_ribbon_payout, 0.0f) << "a laminate's spool sizes are not read";

    EXPECT_EQ(m.bottom_laminate.type, 10);
    EXPECT_STREQ(m.bottom_laminate.description, "clear patch");
    EXPECT_STREQ(m.bottom_laminate.oem_country, "0004");
    EXPECT_EQ(m.bottom_laminate.initial_size, 250);
    EXPECT_EQ(m.bottom_laminate.panels_remaining, 17);
}

struct RibbonCase {
    const char* name;
    std::string children;
    bool result;
    const char* description;
    // The value -5 means that the code was not written, as the rows use it only where no
    // description was completed.
    int32_t code;
    const char* oem_country;
};

void PrintTo(const RibbonCase& c, std::ostream* os) { *os << c.name; }

class RibbonCases : public ::testing::TestWithParam<RibbonCase> {};

TEST_P(RibbonCases, DescriptionAndCode)
{
    const RibbonCase& c = GetParam();
    MediaStatus m{};
    // Zero would look like a real result, so the code starts at a value that no lookup in these
    // rows returns.
    m.ribbon.code = -5;
    EXPECT_EQ(ParseWide(&SKDStatusParser::ParseMediaStatus, Ribbon(c.children), m), c.result);
    EXPECT_STREQ(m.ribbon.description, c.description);
    EXPECT_EQ(m.ribbon.code, c.code);
    EXPECT_STREQ(m.ribbon.oem_country, c.oem_country);
}

// The panel texts are joined in order, here to YMCKO, and the result is then looked up like a
// description.
const char kPanels[] = "<sequence><panel>Y</panel><panel>M</panel><panel>C</panel><panel>K</panel>"
                       "<panel>O</panel></sequence>";

// Names match in any letter case but are stored as written, and one that is not in the table gives
// 263. Panels are appended to a description already present, so YMCKO twice becomes YMCKOYMCKO and
// 263. The text is cut at 31 characters: 25 from the first panel, 6 from the second, none from the
// third. A sequence that ends in an empty panel fails and leaves the code alone, although "K" is
// already stored. The country keeps 7 characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, RibbonCases,
    ::testing::Values(
        RibbonCase{"NameInTable", "<description>YMCKO</description>", true, "YMCKO", 256, ""},
        RibbonCase{"NameAnyCase", "<description>ymckok</description>", true, "ymckok", 257, ""},
        RibbonCase{"NameNotInTable", "<description>Monochrome</description>", true, "Monochrome", 263, ""},
        RibbonCase{"SequenceOnly", kPanels, true, "YMCKO", 256, ""},
        RibbonCase{"DescriptionThenSequenceJoin", std::string("<description>YMCKO</description>") + kPanels, true,
                   "YMCKOYMCKO", 263, ""},
        RibbonCase{"SequenceUsesDescriptionTable",
                   "<sequence><panel>Y</panel><panel>M</panel><panel>C</panel><panel>K</panel><panel>O</panel>"
                   "<panel>O</panel></sequence>",
                   true, "YMCKOO", 272, ""},
        RibbonCase{"SequenceWithoutPanelFailsKeepsCode", "<sequence><layer>Y</layer></sequence>", false, "", -5, ""},
        RibbonCase{"SequenceEndingEmptyPanel", "<sequence><panel>K</panel><panel/></sequence>", false, "K", -5, ""},
        RibbonCase{"SequenceCutAt31",
                   "<sequence><panel>0123456789012345678901234</panel><panel>ABCDEFGHIJ</panel>"
                   "<panel>more</panel></sequence>",
                   true, "0123456789012345678901234ABCDEF", 263, ""},
        RibbonCase{"LongDescriptionCutAt31", "<description>0123456789012345678901234567890123456789</description>",
                   true, "0123456789012345678901234567890", 263, ""},
        RibbonCase{"LongOemCountryCutAt7", "<oem_country>0001-EU-extra</oem_country>", true, "", -5, "0001-EU"},
        RibbonCase{"EmptyDescriptionKeepsCode", "<description/>", false, "", -5, ""}),
    [](const ::testing::TestParamInfo<RibbonCase>& i) { return std::string(i.param.name); });

TEST(MediaStatus, RemainingCountsLastOneWins)
{
    // Both element names write the same field, so document order decides. The second call reuses
    // the record with the order reversed, and 120 must replace the 80 left by the first.
    MediaStatus m{};
    ASSERT_TRUE(ParseWide(&SKDStatusParser::ParseMediaStatus,
                          Ribbon("<panels_remaining>120</panels_remaining><ribbon_remaining>80</ribbon_remaining>"), m));
    EXPECT_EQ(m.ribbon.panels_remaining, 80);
    ASSERT_TRUE(ParseWide(&SKDStatusParser::ParseMediaStatus,
                          Ribbon("<ribbon_remaining>80</ribbon_remaining><panels_remaining>120</panels_remaining>"), m));
    EXPECT_EQ(m.ribbon.panels_remaining, 120);
}

TEST(MediaStatus, FilmSkipsRibbonOnlyChildren)
{
    MediaStatus m{};
    // All three children are read for a ribbon but are not listed for a film. Nothing is stored,
    // and the call returns false because no known child was found.
    std::string answer = "<get_media_status><film><part_number>X1</part_number><ribbon_remaining>5</ribbon_remaining>"
                         "<sequence><panel>Y</panel></sequence></film></get_media_status>";
    EXPECT_FALSE(ParseWide(&SKDStatusParser::ParseMediaStatus, answer, m));
    EXPECT_STREQ(m.film.part_number, "");
    EXPECT_EQ(m.film.panels_remaining, 0);
    EXPECT_STREQ(m.film.description, "");
}

TEST(MediaStatus, ResultIsThatOfTheLastEntry)
{
    // The ribbon is read without trouble, but the laminate that follows has only a child it does
    // not read. The last entry decides, so the call returns false while ribbon.type is already 1.
    // Callers must not take false as a sign that the record is untouched.
    MediaStatus m{};
    std::string answer = "<get_media_status><ribbon><type>1</type></ribbon>"
                         "<bottom_laminate><diam_ribbon_payout>3</diam_ribbon_payout></bottom_laminate>"
                         "</get_media_status>";
    EXPECT_FALSE(ParseWide(&SKDStatusParser::ParseMediaStatus, answer, m));
    EXPECT_EQ(m.ribbon.type, 1);
}

// ---- cleaning, counters and memory --------------------------------------------------

TEST(CleaningStatus, EmptyOrMissingStatusKeepsCallersValue)
{
    // One record goes through all three failing calls, so a value lost in any of them would show
    // in the check that follows.
    SKCleaningStatus s{4};
    EXPECT_FALSE(ParseWide(&SKDStatusParser::ParseCleaningStatus,
                           "<get_cleaning_status><cleaning_status/></get_cleaning_status>", s));
    EXPECT_EQ(s.cleaning_status, 4);
    EXPECT_FALSE(ParseWide(&SKDStatusParser::ParseCleaningStatus,
                           "<get_cleaning_status><state>cleaning</state></get_cleaning_status>", s));
    EXPECT_EQ(s.cleaning_status, 4);
    // The element itself is correct but stands under another root, so it must not be read.
    EXPECT_FALSE(ParseWide(&SKDStatusParser::ParseCleaningStatus,
                           "<get_general_status><cleaning_status>cleaning</cleaning_status></get_general_status>", s));
    EXPECT_EQ(s.cleaning_status, 4);
}

TEST(CardCount, OneAnswerServesCountersAndCleaningCount)
{
    // Both readers look for the root get_count, so one answer from the printer can be passed to
    // each of them in turn.
    std::string answer = "<get_count><total_cards_done>500</total_cards_done>"
                         "<laminator_cards_laminated>12</laminator_cards_laminated>"
                         "<laminator_cards_processed>14</laminator_cards_processed>"
                         "<total_cards_until_next_cleaning>900</total_cards_until_next_cleaning></get_count>";
    SKCardCount c{};
    EXPECT_TRUE(ParseWide(&SKDStatusParser::ParseCardCount, answer, c));
    EXPECT_EQ(c.total_cards_done, 500u);
    EXPECT_EQ(c.laminator_cards_laminated, 12u);
    EXPECT_EQ(c.laminator_cards_processed, 14u);

    // This reader fills a plain int and not a record. The preset 100 differs from the 900 in the
    // answer.
    int untilCleaning = 100;
    EXPECT_TRUE(ParseWide(&SKDStatusParser::ParseCleanLogCount, answer, untilCleaning));
    EXPECT_EQ(untilCleaning, 900);
}

TEST(CardCount, EachReaderIgnoresTheOthersChildren)
{
    // A reader that finds none of its own children returns false and keeps the caller's value,
    // even though the root is the right one.
    int untilCleaning = 100;
    EXPECT_FALSE(ParseWide(&SKDStatusParser::ParseCleanLogCount,
                           "<get_count><total_cards_done>500</total_cards_done></get_count>", untilCleaning));
    EXPECT_EQ(untilCleaning, 100) << "the caller's preset stays";

    SKCardCount c{};
    c.total_cards_done = 3;
    EXPECT_FALSE(ParseWide(&SKDStatusParser::ParseCardCount,
                           "<get_count><total_cards_until_next_cleaning>9</total_cards_until_next_cleaning></get_count>",
                           c));
    EXPECT_EQ(c.total_cards_done, 3u);
}

TEST(CardCount, LastCleaningCountWins)
{
    // The count is signed, so -2 is taken as it stands and neither rejected nor set to 0. As with
    // other repeated elements, the later one replaces the 5.
    int untilCleaning = 100;
    EXPECT_TRUE(ParseWide(&SKDStatusParser::ParseCleanLogCount,
                          "<get_count><total_cards_until_next_cleaning>5</total_cards_until_next_cleaning>"
                          "<total_cards_until_next_cleaning>-2</total_cards_until_next_cleaning></get_count>",
                          untilCleaning));
    EXPECT_EQ(untilCleaning, -2);
}

TEST(FreeMemory, EachOperationReadsOnlyItsOwnRoot)
{
    SKDStatusParser parser;
    // Both answers name their value bytes_free, so only the root tells flash from RAM. The strings
    // are kept in variables because the parser gets a reference into them.
    std::wstring flash = status_answers::Wide("<get_free_flash><bytes_free>1048576</bytes_free></get_free_flash>");
    std::wstring ram = status_answers::Wide("<get_free_ram><bytes_free>2048</bytes_free></get_free_ram>");

    __MEMORY m{};
    EXPECT_TRUE(parser.GetFlashFreeSpace(*flash.c_str(), static_cast<int>(flash.size()), m));
    EXPECT_EQ(m.bytes_free, 1048576u);

    // The preset 7 must survive the flash reader being given the RAM answer. The matching reader
    // then replaces it with 2048.
    __MEMORY other{7};
    EXPECT_FALSE(parser.GetFlashFreeSpace(*ram.c_str(), static_cast<int>(ram.size()), other));
    EXPECT_EQ(other.bytes_free, 7u);
    EXPECT_TRUE(parser.GetPrinterFreeSpace(*ram.c_str(), static_cast<int>(ram.size()), other));
    EXPECT_EQ(other.bytes_free, 2048u);
    // The reverse mix-up: the RAM reader gets the flash answer, fails, and leaves the 2048 from
    // the call before.
    EXPECT_FALSE(parser.GetPrinterFreeSpace(*flash.c_str(), static_cast<int>(flash.size()), other));
    EXPECT_EQ(other.bytes_free, 2048u);
}

} // namespace
