// Requests of the command set against the printer stand-in: the frames it
// receives and the records filled from its answers, and what each request
// leaves when the printer does not answer.

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <functional>

#include "StandInPrinter.h"

using namespace Serak;

namespace {

::testing::Environment* const g_scratch = ::testing::AddGlobalTestEnvironment(new ScratchFolder);

// The second number of a rule or shape picks the status record for this command: 8 the counters, 6
// the media, 7 the sensors, 10 the general status.
const int kStatus = 0xA8;

// One request with the answer scripted for it. The lambda makes the call and checks the record
// itself, because each request fills a different type; the shared test body checks only the frame.
struct ReadCase {
    const char* name;
    std::string rule;
    std::function<void(SKCProtocol&)> run; // runs the request, checks the record
    // Each shape reads command, selector, a third number and payload size. For these reads the
    // third number is the room offered for the answer, 65536 in most cases.
    std::vector<Shape> frames;
};

// googletest finds this overload by the parameter's type and prints the case name in failure
// messages, where it would otherwise dump the bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class Reads : public ::testing::TestWithParam<ReadCase> {};

TEST_P(Reads, SendsItsFrameAndFillsTheRecord)
{
    const ReadCase& c = GetParam();
    StandIn printer(Script({c.rule}));
    ASSERT_TRUE(printer.Started());
    std::unique_ptr<SKCProtocol> p = printer.Connect();
    // At least 1 means a printer was reached. The expected frame lists have no entry for this
    // call, so it must not put a frame of its own before the request's.
    ASSERT_GE(p->GetDeviceStatus(), 1);
    c.run(*p);
    // The lambda's checks are non-fatal, so the frame is compared even when the record came out
    // wrong. The expected list also supplies the number of frames asked for.
    EXPECT_EQ(ShapesOf(printer.Frames(c.frames.size())), c.frames);
}

// The case names become part of the test names through the generator at the end, so they must be
// unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Requests, Reads, ::testing::Values(
    ReadCase{"PrinterId", Rule(0xAB, 0, FileAnswer("messages/status/printer_id.xml")),
        [](SKCProtocol& p) {
            SKPrinterInfo info;
            memset(&info, 0, sizeof info);
            EXPECT_EQ(p.PxGetPrinterID(info), 1);
            EXPECT_STREQ(info.printer_model, "RK760");
            // Above 2147483647, the largest signed 32-bit value, so a serial parsed or stored as a
            // signed int would not compare equal.
            EXPECT_EQ(info.printer_serial, 3456789012u);
            EXPECT_STREQ(info.firmware_version, "V7.1.3");
        },
        {{0xAB, 0, 65536, 0}}},
    ReadCase{"CardCount", Rule(kStatus, 8, FileAnswer("DorvelCommunication/counters.xml")),
        [](SKCProtocol& p) {
            SKCardCount count = p.PxGetCardCount();
            EXPECT_EQ(count.total_cards_done, 500u);
            EXPECT_EQ(count.laminator_cards_laminated, 12u);
            EXPECT_EQ(count.laminator_cards_processed, 14u);
        },
        {{kStatus, 8, 65536, 0}}},
    ReadCase{"FreeMemoryInWholeKilobytes", Rule(kStatus, 5, FileAnswer("DorvelCommunication/free_flash.xml")),
        [](SKCProtocol& p) { EXPECT_EQ(p.PxGetExtnalFreeMemory(), "5120 KB"); },
        {{kStatus, 5, 65536, 0}}},
    ReadCase{"Configuration", Rule(0xA6, 0, FileAnswer("messages/config/full_answer.xml")),
        [](SKCProtocol& p) {
            _SKConfiguration cfg;
            memset(&cfg, 0, sizeof cfg);
            EXPECT_TRUE(p.PxGetConfig(cfg));
            EXPECT_EQ(cfg.standby_timeout, 600);
            EXPECT_EQ(cfg.feeder_mode, FEED_MODE_ALREADY_IN_PRINTER);
            EXPECT_EQ(cfg.imaging_parameters.user_power_adjustments.k_resin_front.val, 4);
        },
        {{0xA6, 0, 65536, 0}}},
    ReadCase{"MediaStatusZeroFillsWhatTheAnswerOmits", Rule(kStatus, 6, FileAnswer("messages/status/media_status.xml")),
        [](SKCProtocol& p) {
            MediaStatus st;
            // Every byte starts as 0x5A, so a member the parser skips without clearing shows up as
            // junk. The empty part_number and the 0.0f below can then only come from the request
            // zeroing the record.
            memset(&st, 0x5A, sizeof st);
            EXPECT_EQ(p.PxGetMediaStatus(st), 1);
            EXPECT_STREQ(st.ribbon.description, "YMCKO");
            EXPECT_EQ(st.film.initial_size, 1000);
            EXPECT_EQ(st.bottom_laminate.panels_remaining, 17);
            EXPECT_STREQ(st.bottom_laminate.part_number, "");
            EXPECT_EQ(st.top_laminate.diam_ribbon_takeup, 0.0f);
        },
        {{kStatus, 6, 65536, 0}}},
    ReadCase{"GeneralStatus", Rule(kStatus, 10, FileAnswer("messages/status/general_status.xml")),
        [](SKCProtocol& p) {
            SKGeneralStatus st;
            // Prefilled with junk so that no expected value can be there by chance before the
            // answer is parsed.
            memset(&st, 0x5A, sizeof st);
            EXPECT_TRUE(p.PxGetGeneralStatus(st));
            EXPECT_EQ(st.printer_state, PRINTER_STATE_ALARM_HANDLING);
            EXPECT_EQ(st.error, 4001);
            EXPECT_EQ(st.action_id_next, 1205);
            EXPECT_EQ(st.laminator_state, LAMINATOR_STATE_DOOR_OPEN);
        },
        {{kStatus, 10, 65536, 0}}},
    ReadCase{"CapabilitiesWithTheirSelector", Rule(0xA5, 3, FileAnswer("messages/caps/answer_full.xml")),
        [](SKCProtocol& p) {
            _Capabilities caps;
            memset(&caps, 0, sizeof caps);
            // A value the answer does not hold: the check for 100 below shows the member was
            // overwritten and not merely left alone.
            caps.magazine_capacity = -7;
            // The 3 passed here must come out as the second number of the frame, {0xA5, 3, 65536,
            // 0}.
            EXPECT_TRUE(p.PxGetCapabilities(caps, 3));
            EXPECT_EQ(caps.print_system, 1);
            EXPECT_EQ(caps.print_type, 2);
            EXPECT_EQ(caps.ram, 65536);
            EXPECT_EQ(caps.magazine_capacity, 100);
            EXPECT_TRUE(caps.laminator);
        },
        {{0xA5, 3, 65536, 0}}},
    ReadCase{"CleaningCardCount", Rule(kStatus, 8, FileAnswer("DorvelCommunication/counters.xml")),
        [](SKCProtocol& p) {
            // The count is read from the same counters record, status 8, as PxGetCardCount, but
            // only this one number is handed back.
            int count = -1;
            EXPECT_TRUE(p.PxGetCleaningCardCount(count));
            EXPECT_EQ(count, 900);
        },
        {{kStatus, 8, 65536, 0}}},
    ReadCase{"CleaningCardCountMissingStaysAtOneHundred",
        Rule(kStatus, 8, FileAnswer("DorvelCommunication/counters_without_cleaning.xml")),
        [](SKCProtocol& p) {
            // Starts at 5 so that the 100 below is seen to be written by the call: when the answer
            // lacks the count, the result is false and the caller's value is still replaced.
            int count = 5;
            EXPECT_FALSE(p.PxGetCleaningCardCount(count));
            EXPECT_EQ(count, 100);
        },
        {{kStatus, 8, 65536, 0}}},
    ReadCase{"ResponseHeader", Rule(kStatus, 0, "\"error\":77,\"printer_error\":0,\"flags\":144,\"action_id\":55"),
        [](SKCProtocol& p) {
            // The flags value 144 is 128 + 16, two bits set, and two of the three flag getters
            // below are expected to be true.
            _SKCResponseHdr hdr;
            memset(&hdr, 0x5A, sizeof hdr);
            // This read needs only the header, so it offers room for 32 bytes where the record
            // reads offer 65536.
            EXPECT_EQ(p.PxGetResponseHeader(&hdr), 1);
            // EXPECT_EQ takes its operands by reference; the unary plus hands it a promoted copy
            // instead, which also works for a packed or narrow member and prints as a number.
            EXPECT_EQ(+hdr.ErrorCode, 77);
            EXPECT_EQ(+hdr.PrinterError, 0);
            EXPECT_EQ(+hdr.actionId, 55u);
            EXPECT_TRUE(hdr.HostAuthActive());
            EXPECT_TRUE(hdr.PrinterPassKeyActive());
            EXPECT_FALSE(hdr.DataEncryptionActive());
        },
        {{kStatus, 0, 32, 0}}},
    ReadCase{"IntensityValues", Rule(0xA6, 0, FileAnswer("messages/config/full_answer.xml")),
        [](SKCProtocol& p) {
            _SKConfiguration cfg;
            memset(&cfg, 0, sizeof cfg);
            // Sends the same 0xA6 request as PxGetConfig and fills the same record type; the
            // checks look only at the imaging values.
            EXPECT_TRUE(p.GetIntensityValues(cfg));
            EXPECT_EQ(cfg.imaging_parameters.user_power_adjustments.k_resin_front.val, 4);
            EXPECT_EQ(cfg.imaging_parameters.printhead_resistance.val, 2900);
        },
        {{0xA6, 0, 65536, 0}}},
    ReadCase{"SensorStates", Rule(kStatus, 7, FileAnswer("messages/status/sensor_states.xml")),
        [](SKCProtocol& p) {
            _SKPrinterSensorInfo info;
            memset(&info, 0, sizeof info);
            EXPECT_TRUE(p.GetSensorInfo(info));
            EXPECT_STREQ(info.door_open, "yes");
            EXPECT_STREQ(info.ribbon_takeup_encoder, "moving");
            EXPECT_STREQ(info.printhead_fan, "on");
        },
        {{kStatus, 7, 65536, 0}}},
    ReadCase{"SensorAnswerLargerThanItsArea", Rule(kStatus, 7, "\"payload_size\":20000"),
        [](SKCProtocol& p) {
            _SKPrinterSensorInfo info;
            memset(&info, 0, sizeof info);
            // A marker for the check below. The answer declares a payload of 20000, and the
            // request is expected to return true while leaving the record as it was, so true alone
            // does not mean that the record was filled.
            strcpy(info.door_open, "no");
            EXPECT_TRUE(p.GetSensorInfo(info));
            EXPECT_STREQ(info.door_open, "no");
        },
        {{kStatus, 7, 65536, 0}}},
    ReadCase{"CleaningStatus", Rule(kStatus, 17, FileAnswer("DorvelCommunication/cleaning_status.xml")),
        [](SKCProtocol& p) {
            // Starts in a state other than the expected one, so the check fails if the call
            // returns true without storing anything.
            SKCleaningStatus st = {CLEANING_STATE_NOT_IN_PROGRESS};
            EXPECT_TRUE(p.GetCleaningStatus(st));
            EXPECT_EQ(st.cleaning_status, CLEANING_STATE_INSERT_CLEANING_CARD);
        },
        {{kStatus, 17, 65536, 0}}},
    ReadCase{"DeviceInfoWithItsCapacity", Rule(kStatus, 10, TextAnswer("<abc/>")),
        [](SKCProtocol& p) {
            char buf[100];
            // Zeroed first, so the string comparison finds a terminator after the six characters
            // of the answer whether or not the call writes one.
            memset(buf, 0, sizeof buf);
            // The caller's buffer size travels in the frame: 100 here gives the shape {kStatus,
            // 10, 100, 0}. The last argument, 10, is the selector.
            EXPECT_EQ(p.GetDeviceInfo(kStatus, buf, sizeof buf, 10), 1);
            EXPECT_STREQ(buf, "<abc/>");
        },
        {{kStatus, 10, 100, 0}}}),
    [](const ::testing::TestParamInfo<ReadCase>& i) { return std::string(i.param.name); });

// ---- job status ------------------------------------------------------------

struct JobCase {
    const char* name;
    // The two codes in the answer's header, kept apart from the error inside the job record so
    // that each case can set all three independently.
    int printerError;
    int headerError;
    std::string answer; // the answer's payload member
    // What PxGetJobStatus returns, which may differ from the error left in the record: with
    // printer error 7001 and record error 3018 the call returns 7001 and the record keeps 3018.
    int expected;
    int recordError;
    // False only for answers without a readable job status. It has a default so that the ordinary
    // cases can leave it out.
    bool understood = true;
};

void PrintTo(const JobCase& c, std::ostream* os) { *os << c.name; }

class JobStatus : public ::testing::TestWithParam<JobCase> {};

// The first nonzero code wins, in the order printer, record, header. With 0, 3018 and 9 the result
// is 3018; with 0, 0 and 9 it is 9. If the answer holds no job status, the result is 0 whatever
// the header says.
TEST_P(JobStatus, PrefersThePrinterErrorThenTheRecordThenTheHeader)
{
    const JobCase& c = GetParam();
    StandIn printer(Script({Rule(kStatus, 2,
        c.answer + ",\"printer_error\":" + std::to_string(c.printerError) +
            ",\"error\":" + std::to_string(c.headerError))}));
    ASSERT_TRUE(printer.Started());
    std::unique_ptr<SKCProtocol> p = printer.Connect();

    SKJobStatus st;
    // Junk in every byte, so the zeros expected below prove that the request cleared the record
    // before parsing.
    memset(&st, 0x5A, sizeof st);
    EXPECT_EQ(p->PxGetJobStatus(st, 4242), c.expected);
    // Has to be asked after the read. It separates the two meanings of a result of 0: a job
    // without an error, and an answer from which no job status could be taken.
    EXPECT_EQ(p->JobStatusUnderstood(), c.understood);
    EXPECT_EQ(st.error_code, c.recordError);
    // An answer that was not understood leaves the record zeroed, so the id of the asked job does
    // not appear in it.
    EXPECT_EQ(st.action_id, c.understood ? 4242u : 0u);
    EXPECT_EQ(st.laminator_state, 0) << "the record is zero-filled before parsing";

    std::vector<PrinterPeer::Frame> frames = printer.Frames(1);
    // Fatal, because the next line indexes the first frame. The 4 is the size of the payload,
    // which carries the action id.
    ASSERT_EQ(ShapesOf(frames), (std::vector<Shape>{{kStatus, 2, 65536, 4}}));
    // 4242 is 0x1092, sent low byte first as 92 10 00 00. The explicit length 4 is needed because
    // the string would otherwise end at the first zero byte.
    EXPECT_EQ(frames[0].payload, std::string("\x92\x10\x00\x00", 4)) << "the action id, little-endian";
}

// In the unreadable case 11589 is 0x2D45, the characters "E" (0x45) and "-" (0x2D) taken as a
// little-endian number; it must not be reported as an error code.
INSTANTIATE_TEST_SUITE_P(Results, JobStatus, ::testing::Values(
    JobCase{"PrinterErrorOverRecordError", 7001, 9, FileAnswer("DorvelCommunication/job_status.xml"), 7001, 3018},
    JobCase{"RecordErrorOverHeaderError", 0, 9, FileAnswer("DorvelCommunication/job_status.xml"), 3018, 3018},
    JobCase{"HeaderErrorWhenTheRecordHasNone", 0, 9, FileAnswer("DorvelCommunication/job_status_ok.xml"), 9, 0},
    JobCase{"NoErrorAnywhere", 0, 0, FileAnswer("DorvelCommunication/job_status_ok.xml"), 0, 0},
    // An answer whole on the wire that holds no job status names no code:
    // the header's are noise ("E-" is 11589), or at least not this job's.
    JobCase{"UnreadableAnswerNamesNoCode", 11589, 17735, TextAnswer("junk-junk-junk-junk"), 0, 0, false},
    JobCase{"HeaderWithoutAJobStatusNamesNoCode", 7001, 9, TextAnswer(""), 0, 0, false}),
    [](const ::testing::TestParamInfo<JobCase>& i) { return std::string(i.param.name); });

// ---- a printer that does not answer ----------------------------------------

struct SilentCase {
    const char* name;
    std::function<void(SKCProtocol&)> run; // runs the request, checks result and record
};

void PrintTo(const SilentCase& c, std::ostream* os) { *os << c.name; }

// Each request meets a printer that takes its frame and closes the link
// without an answer, and a queue that reaches no printer at all.
enum class Gone { ClosesTheLink, NoPrinter };

void PrintTo(Gone g, std::ostream* os) { *os << (g == Gone::ClosesTheLink ? "closes the link" : "no printer"); }

// Each silent case runs once per kind of missing printer, so one lambda states a result that has
// to hold for both.
class NoAnswer : public ::testing::TestWithParam<std::tuple<Gone, SilentCase>> {};

TEST_P(NoAnswer, ResultAndRecord)
{
    const Gone gone = std::get<0>(GetParam());
    const SilentCase& c = std::get<1>(GetParam());
    StandIn printer(Script({}, "{\"close\":true}"));
    ASSERT_TRUE(printer.Started());
    if (gone == Gone::NoPrinter)
        DeviceCommunication::SetDeviceURILookup([](const std::string&) { return std::string(); });
    std::unique_ptr<SKCProtocol> p = printer.Connect();
    // One comparison covers both kinds: the status must be at least 1 when the link opens and
    // closes later, and below 1 when there is no printer.
    EXPECT_EQ(p->GetDeviceStatus() >= 1, gone == Gone::ClosesTheLink);
    c.run(*p);
}

// Gives a record with 0x5A in every byte, padding included. T must be plain data, since memset
// would wreck a member such as std::string.
template <typename T>
T Filled()
{
    T record;
    memset(&record, 0x5A, sizeof record);
    return record;
}

// Compares raw bytes, padding included. A request that cleared a filled record member by member
// could leave 0x5A in the gaps and fail here, so the whole record has to be cleared at once.
template <typename T>
bool IsZero(const T& record)
{
    T zero;
    memset(&zero, 0, sizeof zero);
    return memcmp(&zero, &record, sizeof record) == 0;
}

// The counterpart for requests that must not touch the record: a single byte changed from 0x5A
// makes it false.
template <typename T>
bool IsFilled(const T& record)
{
    T filled = Filled<T>();
    return memcmp(&filled, &record, sizeof record) == 0;
}

// Without an answer the requests fall into two groups, those that clear the record and those that
// leave it alone. Callers can depend on either, so a change that moves a request from one group to
// the other breaks a case here.
INSTANTIATE_TEST_SUITE_P(Requests, NoAnswer, ::testing::Combine(
    ::testing::Values(Gone::ClosesTheLink, Gone::NoPrinter),
    ::testing::Values(
    SilentCase{"GeneralStatusFalseAndZeroed", [](SKCProtocol& p) {
        SKGeneralStatus st = Filled<SKGeneralStatus>();
        EXPECT_FALSE(p.PxGetGeneralStatus(st));
        EXPECT_TRUE(IsZero(st));
    }},
    SilentCase{"MediaStatusOneAndZeroed", [](SKCProtocol& p) {
        MediaStatus st = Filled<MediaStatus>();
        // The result is 1, the same as for an answered read, so a caller can tell the difference
        // only by the zeroed record.
        EXPECT_EQ(p.PxGetMediaStatus(st), 1);
        EXPECT_TRUE(IsZero(st));
    }},
    SilentCase{"CleaningCardCountFalseAndOneHundred", [](SKCProtocol& p) {
        // The 3 must be replaced by 100, the same fallback as for an answer that lacks the count.
        int count = 3;
        EXPECT_FALSE(p.PxGetCleaningCardCount(count));
        EXPECT_EQ(count, 100);
    }},
    SilentCase{"FreeMemoryZero", [](SKCProtocol& p) { EXPECT_EQ(p.PxGetExtnalFreeMemory(), "0 KB"); }},
    SilentCase{"CardCountZero", [](SKCProtocol& p) { EXPECT_TRUE(IsZero(p.PxGetCardCount())); }},
    SilentCase{"PrinterIdOneAndUntouched", [](SKCProtocol& p) {
        SKPrinterInfo info = Filled<SKPrinterInfo>();
        // Also 1 as on success, but here the record stays as the caller left it. A caller has to
        // prepare the record first to notice that nothing was read.
        EXPECT_EQ(p.PxGetPrinterID(info), 1);
        EXPECT_TRUE(IsFilled(info));
    }},
    SilentCase{"ConfigFalseAndUntouched", [](SKCProtocol& p) {
        _SKConfiguration cfg = Filled<_SKConfiguration>();
        EXPECT_FALSE(p.PxGetConfig(cfg));
        EXPECT_TRUE(IsFilled(cfg));
    }},
    SilentCase{"IntensityValuesFalseAndUntouched", [](SKCProtocol& p) {
        _SKConfiguration cfg = Filled<_SKConfiguration>();
        EXPECT_FALSE(p.GetIntensityValues(cfg));
        EXPECT_TRUE(IsFilled(cfg));
    }},
    SilentCase{"CapabilitiesFalseAndZeroed", [](SKCProtocol& p) {
        _Capabilities caps = Filled<_Capabilities>();
        // Unlike the configuration read above, a failed capabilities read wipes what the record
        // held before.
        EXPECT_FALSE(p.PxGetCapabilities(caps, 0));
        EXPECT_TRUE(IsZero(caps));
    }},
    SilentCase{"ResponseHeaderZeroAndZeroed", [](SKCProtocol& p) {
        _SKCResponseHdr hdr = Filled<_SKCResponseHdr>();
        // Here the result does tell: 0 without an answer against 1 with one.
        EXPECT_EQ(p.PxGetResponseHeader(&hdr), 0);
        EXPECT_TRUE(IsZero(hdr));
    }},
    SilentCase{"JobStatusZeroAndUntouched", [](SKCProtocol& p) {
        SKJobStatus st = Filled<SKJobStatus>();
        // A result of 0 is also what a job without errors gives. The untouched record differs from
        // the unreadable-answer case, where the record is zeroed.
        EXPECT_EQ(p.PxGetJobStatus(st, 12), 0);
        EXPECT_TRUE(IsFilled(st));
    }},
    SilentCase{"SensorsFalseAndUntouched", [](SKCProtocol& p) {
        _SKPrinterSensorInfo info = Filled<_SKPrinterSensorInfo>();
        EXPECT_FALSE(p.GetSensorInfo(info));
        EXPECT_TRUE(IsFilled(info));
    }},
    SilentCase{"CleaningStatusFalseAndUntouched", [](SKCProtocol& p) {
        SKCleaningStatus st = {CLEANING_STATE_REMOVE_CARDS};
        EXPECT_FALSE(p.GetCleaningStatus(st));
        EXPECT_EQ(st.cleaning_status, CLEANING_STATE_REMOVE_CARDS);
    }},
    SilentCase{"DeviceInfoOneAndUntouched", [](SKCProtocol& p) {
        char buf[16];
        memset(buf, 'q', sizeof buf);
        EXPECT_EQ(p.GetDeviceInfo(kStatus, buf, sizeof buf, 10), 1);
        // Built with an explicit length because the buffer has no terminator; all 16 bytes must
        // still be there.
        EXPECT_EQ(std::string(buf, sizeof buf), std::string(sizeof buf, 'q'));
    }},
    SilentCase{"ConfigurationWritesFail", [](SKCProtocol& p) {
        _SKConfiguration cfg;
        memset(&cfg, 0, sizeof cfg);
        cfg.given = SKCONFIG_GIVEN_IMAGING | SKCONFIG_GIVEN_ETHERNET; // past the gate, to the silent printer
        // The flags set above matter: with none given, the result would be false as well, but from
        // the gate, and the missing answer would not be tested. SetFeederMode below takes no
        // record and needs no flag.
        EXPECT_FALSE(p.SKWSetConfig(cfg, 0x80));
        EXPECT_FALSE(p.SendYMCIntensityValueToPrinter(cfg));
        EXPECT_FALSE(p.SetNetworkParams(cfg));
        EXPECT_FALSE(p.SetFeederMode(FEED_MODE_HOPPER));
    }},
    SilentCase{"PrinterIdWriteFails", [](SKCProtocol& p) {
        SKPrinterInfo info;
        memset(&info, 0, sizeof info);
        strcpy(info.printer_model, "RK460");
        EXPECT_FALSE(p.SetPrinterId(info, 0x1));
    }},
    SilentCase{"DeviceControlFails", [](SKCProtocol& p) {
        // Writable arrays, because string literals are const in C++.
        char cam[] = "home", on[] = "on";
        EXPECT_FALSE(p.SKWSendDeviceControlMotorCmd(1, 0, 50, 0));
        EXPECT_FALSE(p.SKWSendDeviceControlCamCmd(cam, on));
    }},
    SilentCase{"ActionsThatWaitForAnAnswerFail", [](SKCProtocol& p) {
        _SKCResponseHdr hdr = {};
        EXPECT_FALSE(p.StartAction(&hdr, 1, 10));
        EXPECT_FALSE(p.EndAction(&hdr));
        EXPECT_FALSE(p.PxClearPrinterError(&hdr));
    }},
    SilentCase{"ActionsWithoutAnAnswerSucceed", [](SKCProtocol& p) {
        // These calls do not wait for an answer, so they return true even when no printer is
        // reached. Their result says nothing about delivery.
        _SKCResponseHdr hdr = {};
        unsigned char data[10] = {};
        EXPECT_TRUE(p.PxWriteData(&hdr, data, sizeof data));
        EXPECT_TRUE(p.PxCancelJob(5));
    }},
    SilentCase{"FirmwareUpgradeFails", [](SKCProtocol& p) {
        unsigned char image[64] = {};
        // A failure is -1 and not 0; a completed upgrade returns 1.
        EXPECT_EQ(p.UpgradeFirmware(image, sizeof image, 9), -1);
    }})),
    [](const ::testing::TestParamInfo<std::tuple<Gone, SilentCase>>& i) {
        // The prefix keeps the names unique, since each case occurs twice, for example as
        // Closes_CardCountZero and NoPrinter_CardCountZero.
        return std::string(std::get<0>(i.param) == Gone::ClosesTheLink ? "Closes_" : "NoPrinter_") +
            std::get<1>(i.param).name;
    });

// A printer that keeps the link open and never answers: the reads time out
// (after a shortened wait for the answer's first piece).
// The media dialog's read counts only an answer whose ribbon holds both of
// its counts as numbers; anything less is no answer.
TEST(MediaRead, CountsOnlyARibbonWithBothCounts)
{
    const struct {
        const char* name;
        std::string answer; // rest of the rule
        // A remaining count of 0 still counts as answered, as an empty ribbon is a valid reading;
        // what disqualifies an answer is a count that is absent or not a number.
        bool answered;
    } cases[] = {
        {"whole", FileAnswer("messages/status/media_status.xml"), true},
        {"counts only",
         TextAnswer("<get_media_status><ribbon><initial_size>500</initial_size><panels_remaining>0</panels_remaining>"
                    "</ribbon></get_media_status>"),
         true},
        {"no remaining count",
         TextAnswer("<get_media_status><ribbon><initial_size>500</initial_size></ribbon></get_media_status>"), false},
        {"no initial size",
         TextAnswer("<get_media_status><ribbon><panels_remaining>9</panels_remaining></ribbon></get_media_status>"),
         false},
        {"count not a number",
         TextAnswer("<get_media_status><ribbon><initial_size>500</initial_size><panels_remaining>many"
                    "</panels_remaining></ribbon></get_media_status>"),
         false},
        {"empty ribbon", TextAnswer("<get_media_status><ribbon/></get_media_status>"), false},
        {"film only",
         TextAnswer("<get_media_status><film><initial_size>5</initial_size><panels_remaining>4</panels_remaining>"
                    "</film></get_media_status>"),
         false},
        {"not XML", TextAnswer("busy"), false},
    };
    for (const auto& c : cases) {
        // All cases fail at the same line, so the trace is what names the one at fault.
        SCOPED_TRACE(c.name);
        StandIn printer(Script({Rule(kStatus, SKC_STATUS_MEDIA, c.answer)}));
        ASSERT_TRUE(printer.Started());
        std::unique_ptr<SKCProtocol> p = printer.Connect();
        MediaStatus status;
        EXPECT_EQ(p->PxReadMediaStatus(status), c.answered);
    }
}

// The parameterized tests run under the suite name Requests/NoAnswer, so this plain test can use
// NoAnswer without a clash.
TEST(NoAnswer, SilentPrinterGivesAZeroedStatusAfterOneTry)
{
    StandIn printer(Script({}, "{\"silent\":true}"));
    ASSERT_TRUE(printer.Started());
    std::unique_ptr<SKCProtocol> p = printer.Connect();
    SKGeneralStatus st = Filled<SKGeneralStatus>();
    // Shortens the wait to 300 ms for this one read. The setting is not tied to the connection, so
    // it is put back to 0 right after the call and does not reach later tests.
    EthernetCommunication::SetReadTimeoutMs(300);
    EXPECT_FALSE(p->PxGetGeneralStatus(st));
    EthernetCommunication::SetReadTimeoutMs(0);
    EXPECT_TRUE(IsZero(st));
    // A time-out is not tried again.
    p.reset();
    EXPECT_TRUE(printer.WaitClosed(1));
    EXPECT_EQ(ShapesOf(printer.AllFrames()), (std::vector<Shape>{{kStatus, 10, 65536, 0}}));
}

} // namespace
