// Magnetic track reads, the laminator's reply and the log histories.

#include "Files.h"
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "SKDGetEIN.h"
#include "SKDLogParser.h"
#include "SKDNDC.h"

using namespace Serak;

namespace {

// Prefixes the folder of the sample messages, so the tests name a document by its bare file name.
std::string ReadFixture(const std::string& name)
{
    return dvtest::ReadFixture(std::string("messages/docs/") + name);
}

// Turns each byte into one wide character. That is right for plain ASCII only: a multi-byte UTF-8
// character would come out as several wrong ones.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// ---- magnetic tracks ------------------------------------------------------

TEST(MagneticTracks, FillsNamedTracksAndLeavesTheOthers)
{
    __GETTRACK tracks;
    std::memset(&tracks, 0, sizeof tracks);
    // No track2 is expected from the document, so this text must survive. It shows that an absent
    // track is left alone and not blanked.
    std::strcpy(tracks.track2, "earlier");
    const std::string doc = ReadFixture("tracks.xml");

    SKDGetEIN reader;
    // The text is handed over as a reference to its first character plus a length. The reader
    // reaches the rest through that address, so doc has to outlive the call.
    EXPECT_TRUE(reader.GetMagneticTracks(doc[0], static_cast<int>(doc.size()), tracks));
    EXPECT_STREQ("%B4000123412341234^DOE/JANE^2512101?", tracks.track1);
    EXPECT_STREQ("earlier", tracks.track2);
    EXPECT_STREQ(";0123456789?", tracks.track3);
}

// One document with the expected result. track1 and track2 are the contents after the call; "old1"
// and "old2" are the presets, so seeing them there means the track was not written.
struct TrackCase {
    const char* name;
    const char* doc;
    bool result;
    const char* track1;
    const char* track2;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TrackCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const TrackCase& c, std::ostream* os) { *os << c.name; }

class MagneticTrackCases : public ::testing::TestWithParam<TrackCase> {};

TEST_P(MagneticTrackCases, ReadsAsDocumented)
{
    const TrackCase& c = GetParam();
    __GETTRACK tracks;
    std::memset(&tracks, 0, sizeof tracks);
    std::strcpy(tracks.track1, "old1");
    std::strcpy(tracks.track2, "old2");
    SKDGetEIN reader;
    // The length is 0 here, yet one row still expects its tracks to be read. These rows therefore
    // rely on the null that ends the text, not on the length.
    EXPECT_EQ(c.result, reader.GetMagneticTracks(*c.doc, 0, tracks));
    EXPECT_STREQ(c.track1, tracks.track1);
    EXPECT_STREQ(c.track2, tracks.track2);
}

// In the row with two mag elements, the second holds only track2: B becomes C while A stays. In
// the last row the result is false although track1 already became A, so false does not promise an
// unchanged record. The lambda supplies the test names, which must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Docs, MagneticTrackCases,
    ::testing::Values(
        TrackCase{"RootMagWithoutData", "<mag><track1>A</track1></mag>", false, "old1", "old2"},
        TrackCase{"EmptyText", "", false, "old1", "old2"},
        TrackCase{"DataWithoutMag", "<data><track1>A</track1></data>", false, "old1", "old2"},
        TrackCase{"LaterMagReplacesTrackByTrack",
                  "<data><mag><track1>A</track1><track2>B</track2></mag>"
                  "<mag><track2>C</track2></mag></data>",
                  true, "A", "C"},
        TrackCase{"LastTrackEmptyFails", "<data><mag><track1>A</track1><track2/></mag></data>",
                  false, "A", "old2"}),
    [](const ::testing::TestParamInfo<TrackCase>& i) { return std::string(i.param.name); });

TEST(MagneticTracks, LongTrackIsCutTo255Characters)
{
    const std::string track(280, '7');
    const std::string doc = "<data><mag><track2>" + track + "</track2></mag></data>";
    __GETTRACK tracks;
    // Filled with 'x', not zeros, so that the comparison of track2 below also proves the
    // terminating null: without one the string would run on past 255 characters.
    std::memset(&tracks, 'x', sizeof tracks);
    SKDGetEIN reader;
    EXPECT_TRUE(reader.GetMagneticTracks(doc[0], 0, tracks));
    EXPECT_EQ(track.substr(0, 255), std::string(tracks.track2));
    EXPECT_EQ('x', tracks.track3[0]);   // the neighbour is not overrun
}

// ---- laminator reply ------------------------------------------------------

TEST(LaminatorReply, CopiesTheRootText)
{
    const std::wstring doc = L"<lam_ndc_rsp>OK</lam_ndc_rsp>";
    char reply[LAMINATOR_REPLY_SIZE] = "untouched";
    SKDNDC reader;
    // The document is wide text but the reply is a char buffer, so the reader also narrows the
    // characters.
    EXPECT_TRUE(reader.GetLaminatorResponse(doc[0], static_cast<int>(doc.size()), reply));
    EXPECT_STREQ("OK", reply);
}

TEST(LaminatorReply, EmptyOrMissingRootLeavesTheBuffer)
{
    // Two spellings of an empty root, a root with another name, and no text at all. All four must
    // fail without touching the buffer.
    for (const wchar_t* text : {L"<lam_ndc_rsp/>", L"<lam_ndc_rsp></lam_ndc_rsp>",
                                L"<other>OK</other>", L""}) {
        const std::wstring doc = text;
        char reply[LAMINATOR_REPLY_SIZE] = "untouched";
        SKDNDC reader;
        EXPECT_FALSE(reader.GetLaminatorResponse(*text, static_cast<int>(doc.size()), reply));
        EXPECT_STREQ("untouched", reply);
    }
}

TEST(LaminatorReply, LongReplyKeeps511Characters)
{
    const std::string text(600, 'r');
    const std::wstring doc = Wide("<lam_ndc_rsp>" + text + "</lam_ndc_rsp>");
    // Eight spare bytes follow the size the reader may use. A write past the limit lands in them
    // and not in foreign memory, and the first of them is checked at the end.
    char reply[LAMINATOR_REPLY_SIZE + 8];
    std::memset(reply, 'x', sizeof reply);
    SKDNDC reader;
    EXPECT_TRUE(reader.GetLaminatorResponse(doc[0], static_cast<int>(doc.size()), reply));
    EXPECT_EQ(text.substr(0, 511), std::string(reply));
    EXPECT_EQ('x', reply[LAMINATOR_REPLY_SIZE]);
}

TEST(LaminatorReply, ReadsOnlyTheGivenLength)
{
    // The text past the length is not part of the answer.
    const std::wstring doc = L"<lam_ndc_rsp>OK</lam_ndc_rsp>";
    char reply[LAMINATOR_REPLY_SIZE] = "untouched";
    SKDNDC reader;
    // Twelve characters cover "<lam_ndc_rsp" and stop just before the ">", so the root tag is
    // never closed and the read must fail, although the whole reply is there in memory.
    EXPECT_FALSE(reader.GetLaminatorResponse(doc[0], 12, reply));
    EXPECT_STREQ("untouched", reply);
}

// ---- service history ------------------------------------------------------

TEST(ServiceHistory, WithoutArrayReportsTheNumberOfChildren)
{
    const std::wstring doc = Wide(ReadFixture("service_history.xml"));
    // A null array asks for the count only. The 99 is no capacity here; it is there to be
    // overwritten.
    _tagLogServiceXML log = {99, nullptr};
    SKDLogParser parser;
    EXPECT_TRUE(parser.ParseLogServiceXML(doc[0], doc.size(), log));
    EXPECT_EQ(5, log.count);
}

TEST(ServiceHistory, FillsNoMoreEntriesThanTheCapacity)
{
    const std::wstring doc = Wide(ReadFixture("service_history.xml"));
    // The array is larger than the capacity of 2 given below, so an extra write stays inside it
    // and shows as a changed 0x5A pattern.
    _tagLogServiceValues values[4];
    std::memset(values, 0x5A, sizeof values);
    _tagLogServiceXML log = {2, values};
    SKDLogParser parser;
    EXPECT_TRUE(parser.ParseLogServiceXML(doc[0], doc.size(), log));
    EXPECT_EQ(2, log.count);
    EXPECT_EQ(1, values[0].number);
    EXPECT_EQ(4001, values[0].code);
    EXPECT_EQ(2023, values[0].year);
    EXPECT_EQ(4, values[0].month);
    EXPECT_EQ(1200, values[0].card_count);
    EXPECT_EQ(2, values[1].number);
    EXPECT_EQ(5300, values[1].card_count);
    EXPECT_EQ(0x5A5A5A5A, values[2].number);   // beyond the capacity
}

TEST(ServiceHistory, FullArrayTakesEveryServiceInOrder)
{
    const std::wstring doc = Wide(ReadFixture("service_history.xml"));
    _tagLogServiceValues values[5] = {};
    _tagLogServiceXML log = {5, values};
    SKDLogParser parser;
    EXPECT_TRUE(parser.ParseLogServiceXML(doc[0], doc.size(), log));
    // The count is 5, yet the fifth number is expected to be 0, its starting value. So count is
    // not proof that each entry up to it was filled.
    EXPECT_EQ(5, log.count);
    EXPECT_EQ(3, values[2].number);
    EXPECT_EQ(4, values[3].number);
    EXPECT_EQ(14000, values[3].card_count);
    EXPECT_EQ(0, values[4].number);
}

TEST(ServiceHistory, NonPositiveCapacityWritesNothing)
{
    const std::wstring doc = Wide(ReadFixture("service_history.xml"));
    _tagLogServiceValues value = {7, 7, 7, 7, 7};
    // With an array present, 0 or less is a refused capacity and not a request to count. Only the
    // null pointer selects counting, and count keeps the value the caller gave.
    for (int capacity : {0, -3}) {
        _tagLogServiceXML log = {capacity, &value};
        SKDLogParser parser;
        EXPECT_FALSE(parser.ParseLogServiceXML(doc[0], doc.size(), log));
        EXPECT_EQ(capacity, log.count);
        EXPECT_EQ(7, value.number);
    }
}

TEST(ServiceHistory, RootProblems)
{
    SKDLogParser parser;
    _tagLogServiceValues value = {};
    {
        // The cleaning root is refused by the service reader, and count keeps its 42.
        const std::wstring doc = L"<get_log_cleaning_history/>";
        _tagLogServiceXML log = {42, nullptr};
        EXPECT_FALSE(parser.ParseLogServiceXML(doc[0], doc.size(), log));
        EXPECT_EQ(42, log.count);
    }
    {
        const std::wstring doc = L"<get_log_service_history/>";
        _tagLogServiceXML log = {42, nullptr};
        EXPECT_TRUE(parser.ParseLogServiceXML(doc[0], doc.size(), log));
        EXPECT_EQ(0, log.count);
        // The call before set count to 0, so the record is set up anew. With room for one entry,
        // the failure can only come from the root having no child.
        log = {1, &value};
        EXPECT_FALSE(parser.ParseLogServiceXML(doc[0], doc.size(), log));
    }
    {
        // The root has a child, but not a service, so filling still fails.
        const std::wstring doc = L"<get_log_service_history><total>4</total></get_log_service_history>";
        _tagLogServiceXML log = {1, &value};
        EXPECT_FALSE(parser.ParseLogServiceXML(doc[0], doc.size(), log));
    }
}

// ---- cleaning history -----------------------------------------------------

TEST(CleaningHistory, FillsEntriesInOrderAndLeavesTheRest)
{
    const std::wstring doc = Wide(ReadFixture("cleaning_history.xml"));
    _tagCleaningLogEntry entries[CLEANING_LOG_ENTRIES];
    // -1 marks a field as not written. The reader returns no number of entries, so such a preset
    // is how a caller can tell filled entries from unused ones.
    for (auto& e : entries)
        e = {-1, -1, -1};
    SKDLogParser parser;
    EXPECT_TRUE(parser.ParseCleaningLog(doc[0], doc.size(), entries));
    // The first entry has number 3: entries are stored by their place in the document, not at the
    // index given by their number.
    EXPECT_EQ(3, entries[0].number);
    EXPECT_EQ(250, entries[0].cards);
    EXPECT_EQ(1, entries[0].type);
    EXPECT_EQ(4, entries[1].number);
    EXPECT_EQ(610, entries[1].cards);
    EXPECT_EQ(-1, entries[1].type);     // not in the document
    EXPECT_EQ(-1, entries[2].number);
}

TEST(CleaningHistory, ReadsAtMost32Entries)
{
    std::string text = "<get_log_cleaning_history>";
    for (int i = 0; i < 40; ++i)
        text += "<cleaning><number>" + std::to_string(i) + "</number></cleaning>";
    text += "</get_log_cleaning_history>";
    const std::wstring doc = Wide(text);

    // "after" lies directly behind the array, so a 33rd entry would overwrite its -9. The numbers
    // run from 0, so the last one kept, at index 31, is 31.
    struct Guarded {
        _tagCleaningLogEntry entries[CLEANING_LOG_ENTRIES];
        _tagCleaningLogEntry after;
    } g;
    std::memset(&g, 0, sizeof g);
    g.after = {-9, -9, -9};
    SKDLogParser parser;
    EXPECT_TRUE(parser.ParseCleaningLog(doc[0], doc.size(), g.entries));
    EXPECT_EQ(0, g.entries[0].number);
    EXPECT_EQ(31, g.entries[31].number);
    EXPECT_EQ(-9, g.after.number);
}

TEST(CleaningHistory, NoEntryGivesFalse)
{
    const std::wstring doc = L"<get_log_cleaning_history><note>x</note></get_log_cleaning_history>";
    _tagCleaningLogEntry entries[CLEANING_LOG_ENTRIES] = {};
    SKDLogParser parser;
    EXPECT_FALSE(parser.ParseCleaningLog(doc[0], doc.size(), entries));
    // A well-formed cleaning element under the service root. The root decides, so nothing is read
    // from it.
    const std::wstring wrong = L"<get_log_service_history><cleaning><number>1</number></cleaning></get_log_service_history>";
    EXPECT_FALSE(parser.ParseCleaningLog(wrong[0], wrong.size(), entries));
    EXPECT_EQ(0, entries[0].number);
}

} // namespace
