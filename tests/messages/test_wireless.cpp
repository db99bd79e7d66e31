// Wireless status, radio counters, access points, job list and laminator
// up-times.

#include "Files.h"
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "SKDWirelessParser.h"

using namespace Serak;

namespace {

std::wstring WideFixture(const std::string& name)
{
    return dvtest::Widen(dvtest::ReadFixture("messages/docs/" + name));
}

// One wide character per byte, so for ASCII text only.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// ---- wireless status ------------------------------------------------------

TEST(WirelessStatus, ReadsEveryField)
{
    const std::wstring doc = WideFixture("wireless_status.xml");
    _tagWirelessStatus status;
    // The zeros matter for more than tidiness: the security code is OR-ed into its field, so
    // leftover bits would mix with the expected 4.
    std::memset(&status, 0, sizeof status);
    // A marker in a counter that the document gives for "out" but not for "in". It would change if
    // the two groups were mixed up or if absent counters were reset.
    status.in.upkts = 77;
    SKDWirelessParser parser;
    EXPECT_TRUE(parser.ParseWirelessStatusXML(doc[0], static_cast<int>(doc.size()), status));
    // Words arrive as codes. By the table further down, 7 is "connected", security 4 is "wpa2" and
    // crypto 4 is "ccmp_tkip".
    EXPECT_EQ(7u, status.state);
    EXPECT_STREQ("CardRoom-5G", status.ssid);
    EXPECT_EQ(36, status.channel);
    EXPECT_EQ(-61, status.rssi);
    EXPECT_EQ(29, status.snr);
    EXPECT_EQ(-90, status.nf);
    EXPECT_EQ(4u, status.security);
    EXPECT_EQ(4u, status.crypto);
    EXPECT_EQ(54, status.rate);
    EXPECT_EQ(1000, status.in.octets);
    EXPECT_EQ(2, status.in.errors);
    EXPECT_EQ(77, status.in.upkts);     // not in "in"
    EXPECT_EQ(640, status.out.octets);
    EXPECT_EQ(12, status.out.upkts);
    EXPECT_EQ(3, status.out.nupkts);
    EXPECT_EQ(1, status.out.discards);
    EXPECT_EQ(4, status.link_lost);
}

// One word of one element. "before" is put in the field ahead of the call and "after" is expected
// there afterwards, which shows whether a word replaces, adds to or leaves the old value.
struct WordCase {
    const char* element;
    const char* text;
    uint32_t before;
    uint32_t after;
    bool result;
};

// Found by GoogleTest through the namespace of WordCase, so a failure shows "state=linked" and not
// raw bytes.
void PrintTo(const WordCase& c, std::ostream* os) { *os << c.element << "=" << c.text; }

class WirelessWords : public ::testing::TestWithParam<WordCase> {};

TEST_P(WirelessWords, MapToTheirCodes)
{
    const WordCase& c = GetParam();
    const std::wstring doc = Wide(std::string("<get_wireless_status><") + c.element + ">" + c.text +
                                  "</" + c.element + "></get_wireless_status>");
    _tagWirelessStatus status;
    std::memset(&status, 0, sizeof status);
    // All three fields get the preset, so the test need not know yet which one the element will
    // change.
    status.state = status.security = status.crypto = c.before;
    SKDWirelessParser parser;
    EXPECT_EQ(c.result, parser.ParseWirelessStatusXML(doc[0], static_cast<int>(doc.size()), status));
    // Picks the field the element belongs to. Any element other than state and security falls
    // through to crypto, so a row for a fourth element would need its own branch.
    const uint32_t got = std::strcmp(c.element, "state") == 0      ? status.state
                         : std::strcmp(c.element, "security") == 0 ? status.security
                                                                   : status.crypto;
    EXPECT_EQ(c.after, got);
}

// An unknown word counts as read: "linked" turns state 3 into 0 and gives true. An empty element
// keeps the old value and gives false. State is replaced, but security is OR-ed: "none" leaves
// 0x100 as it is, and "wpa" on 0x104 gives 0x107, with the old bits kept. A caller who wants the
// plain code must clear security first.
INSTANTIATE_TEST_SUITE_P(
    Tables, WirelessWords,
    ::testing::Values(
        WordCase{"state", "connected", 3, 7, true},
        WordCase{"state", "Connected", 3, 7, true},
        WordCase{"state", "linked", 3, 0, true},
        WordCase{"state", "scanning", 0, 3, true},
        WordCase{"state", "handshake", 0, 6, true},
        WordCase{"state", "", 3, 3, false},
        WordCase{"security", "wpa2", 0, 4, true},
        WordCase{"security", "WEP40", 0, 1, true},
        WordCase{"security", "wep104", 0, 2, true},
        WordCase{"security", "WPA2_WPA", 0, 5, true},
        WordCase{"security", "WPA-PSK", 0, 0, true},
        WordCase{"security", "none", 0x100, 0x100, true},
        WordCase{"security", "wpa", 0x104, 0x107, true},   // OR-ed into the field
        WordCase{"crypto", "ccmp_tkip", 0, 4, true},
        WordCase{"crypto", "TKIP", 0, 2, true},
        WordCase{"crypto", "rc4", 0, 1, true},
        WordCase{"crypto", "aes", 0, 0, true},
        WordCase{"crypto", "", 2, 2, false}));

TEST(WirelessStatus, LongSsidIsCut)
{
    const std::wstring doc = Wide("<get_wireless_status><ssid>" + std::string(40, 's') +
                                  "</ssid></get_wireless_status>");
    _tagWirelessStatus status;
    std::memset(&status, 0, sizeof status);
    // The document has no channel, so a change of this 11 would mean that the long name spilled
    // out of its field or that absent elements were reset.
    status.channel = 11;
    SKDWirelessParser parser;
    EXPECT_TRUE(parser.ParseWirelessStatusXML(doc[0], static_cast<int>(doc.size()), status));
    // 31 characters are kept of the 40.
    EXPECT_EQ(std::string(31, 's'), status.ssid);
    EXPECT_EQ(11, status.channel);
}

TEST(WirelessStatus, WrongRootLeavesTheRecord)
{
    // The channel element is one the status reader knows, so only the root name can keep it from
    // being stored.
    const std::wstring doc = L"<get_wireless_radio_status><channel>1</channel></get_wireless_radio_status>";
    _tagWirelessStatus status;
    std::memset(&status, 0x11, sizeof status);
    // Comparing against a full copy covers every field at once, including any added later.
    _tagWirelessStatus before = status;
    SKDWirelessParser parser;
    EXPECT_FALSE(parser.ParseWirelessStatusXML(doc[0], static_cast<int>(doc.size()), status));
    EXPECT_EQ(0, std::memcmp(&before, &status, sizeof status));
}

// ---- radio counters -------------------------------------------------------

TEST(WirelessRadio, ReadsAllSeventeenCountersInOrder)
{
    // The order must match the order of the fields in the record, because the check below walks
    // through memory and does not use the field names.
    static const char* const names[] = {
        "mcasttxframe", "failed", "retry", "multiretry", "framedup", "rtssuccess",
        "rtsfailure", "ackfailure", "rxfrag", "mcastrxframe", "fcserror", "txframe",
        "tx_success", "tx_retry", "rx_success", "rx_duplicate", "rts_success"};
    std::string text = "<get_wireless_radio_status>";
    // Each counter gets its own value, 100 to 116, so two swapped fields are noticed.
    for (int i = 0; i < 17; ++i)
        text += std::string("<") + names[i] + ">" + std::to_string(100 + i) + "</" + names[i] + ">";
    text += "<unknown>5</unknown></get_wireless_radio_status>";
    const std::wstring doc = Wide(text);

    _tagWirelessRadioStatus radio;
    std::memset(&radio, 0, sizeof radio);
    SKDWirelessParser parser;
    // The last child is not a counter: the result is that of rts_success.
    EXPECT_TRUE(parser.ParseWirlessRadioXML(doc[0], static_cast<int>(doc.size()), radio));
    // Treats the record as a run of 17 int32_t values starting at mcasttxframe. Inserting,
    // reordering or resizing a counter in the record breaks this loop.
    const int32_t* counters = &radio.mcasttxframe;
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(100 + i, counters[i]) << names[i];
}

TEST(WirelessRadio, EmptyLastCounterGivesFalse)
{
    // The order of the elements matters: the good counter comes first and the empty one last, and
    // the last one decides the result.
    const std::wstring doc = L"<get_wireless_radio_status><retry>4</retry><failed/></get_wireless_radio_status>";
    _tagWirelessRadioStatus radio;
    std::memset(&radio, 0, sizeof radio);
    radio.failed = 9;
    SKDWirelessParser parser;
    EXPECT_FALSE(parser.ParseWirlessRadioXML(doc[0], static_cast<int>(doc.size()), radio));
    // The value read before the empty element is kept, so false does not mean that nothing was
    // stored.
    EXPECT_EQ(4, radio.retry);
    EXPECT_EQ(9, radio.failed);
}

// ---- access points --------------------------------------------------------

TEST(AccessPoints, CountThenFill)
{
    const std::wstring doc = WideFixture("access_points.xml");
    SKDWirelessParser parser;

    // First pass of two: with a null array the reader only sets count, whatever capacity stood
    // there.
    _tagAccessPoints points = {nullptr, 0};
    EXPECT_TRUE(parser.ParseAccessPoints(doc[0], static_cast<int>(doc.size()), points));
    // ASSERT and not EXPECT, because count is passed back as the capacity of the four-entry array
    // below. Going on with a larger number could write past its end.
    ASSERT_EQ(4u, points.count);

    _tagAccessPoint entries[4];
    std::memset(entries, 0, sizeof entries);
    entries[3].Channel = -5;
    // Second pass: only the pointer is set, as count still holds 4 from the first pass and now
    // serves as the capacity.
    points.points = entries;
    EXPECT_TRUE(parser.ParseAccessPoints(doc[0], static_cast<int>(doc.size()), points));
    // The count stays 4 though only three entries are filled, so a caller must not take it for the
    // number of valid entries.
    EXPECT_EQ(4u, points.count);

    EXPECT_STREQ("CardRoom", entries[0].SSID);
    // The address is stored as six raw bytes. It starts with 0x00, so a string comparison would
    // stop at once; memcmp is needed.
    const unsigned char bssid[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0xFF};
    EXPECT_EQ(0, std::memcmp(bssid, entries[0].BSSID, 6));
    EXPECT_TRUE(entries[0].Selected);
    EXPECT_EQ(6, entries[0].Channel);
    EXPECT_EQ(1, entries[0].Privacy);
    EXPECT_EQ(-48, entries[0].SignalStrength);
    EXPECT_TRUE(entries[0].Infrastructure);
    EXPECT_EQ(4u, entries[0].Security);
    EXPECT_EQ(3u, entries[0].Encryption);
    EXPECT_EQ(54, entries[0].MaxDataRate);

    EXPECT_STREQ("Lobby", entries[1].SSID);
    EXPECT_TRUE(entries[1].Selected);       // "True": words in any letter case
    EXPECT_FALSE(entries[1].Infrastructure);
    EXPECT_EQ(2u, entries[1].Security);
    EXPECT_EQ(1u, entries[1].Encryption);

    EXPECT_STREQ("Guest", entries[2].SSID);
    EXPECT_EQ(0u, entries[2].Security);
    EXPECT_EQ(-5, entries[3].Channel);      // three access points only
}

TEST(AccessPoints, NeverWritesPastTheCapacity)
{
    const std::wstring doc = WideFixture("access_points.xml");
    // The guard sits right behind the two entries, so a third one written would replace its name.
    struct Guarded {
        _tagAccessPoint entries[2];
        _tagAccessPoint after;
    } g;
    std::memset(&g, 0, sizeof g);
    std::strcpy(g.after.SSID, "guard");
    _tagAccessPoints points = {g.entries, 2};
    SKDWirelessParser parser;
    EXPECT_TRUE(parser.ParseAccessPoints(doc[0], static_cast<int>(doc.size()), points));
    EXPECT_STREQ("CardRoom", g.entries[0].SSID);
    EXPECT_STREQ("Lobby", g.entries[1].SSID);
    EXPECT_STREQ("guard", g.after.SSID);
    // The count becomes the 4 found, not the 2 stored. It is now larger than the array, so the
    // caller has to set it back before using the same record for another fill.
    EXPECT_EQ(4u, points.count);
}

TEST(AccessPoints, ZeroCapacityWritesNothing)
{
    const std::wstring doc = WideFixture("access_points.xml");
    _tagAccessPoint entry;
    std::memset(&entry, 0, sizeof entry);
    // A real pointer with no room, unlike the null pointer that asks for a count. The call fails
    // and leaves the entry alone, but still reports 4.
    _tagAccessPoints points = {&entry, 0};
    SKDWirelessParser parser;
    EXPECT_FALSE(parser.ParseAccessPoints(doc[0], static_cast<int>(doc.size()), points));
    EXPECT_EQ('\0', entry.SSID[0]);
    EXPECT_EQ(4u, points.count);
}

TEST(AccessPoints, EmptyListAndMissingRoot)
{
    SKDWirelessParser parser;
    _tagAccessPoint entry = {};
    {
        // An empty list is a failure, yet count is updated from 3 to 0, which tells it apart from
        // a wrong root.
        const std::wstring doc = L"<AccessPoints/>";
        _tagAccessPoints points = {&entry, 3};
        EXPECT_FALSE(parser.ParseAccessPoints(doc[0], static_cast<int>(doc.size()), points));
        EXPECT_EQ(0u, points.count);
    }
    {
        // Letter case counts in the root name, unlike in the values. Here the root is not
        // recognised and count keeps its 3.
        const std::wstring doc = L"<accesspoints><AccessPoint/></accesspoints>";
        _tagAccessPoints points = {nullptr, 3};
        EXPECT_FALSE(parser.ParseAccessPoints(doc[0], static_cast<int>(doc.size()), points));
        EXPECT_EQ(3u, points.count);
    }
}

// ---- job list -------------------------------------------------------------

struct JobListCase {
    const char* name;
    int32_t countIn;
    int32_t countOut;
};

void PrintTo(const JobListCase& c, std::ostream* os) { *os << c.name; }

class JobListCounts : public ::testing::TestWithParam<JobListCase> {};

TEST_P(JobListCounts, FillUpToTheCount)
{
    const JobListCase& c = GetParam();
    const std::wstring doc = WideFixture("job_list.xml");
    SKJobList list;
    std::memset(&list, 0, sizeof list);
    list.count = c.countIn;
    // Marks the fourth job. It must survive when the limit is 1 or 3 and be overwritten by the
    // job's own id, 4, when all five are read.
    list.jobs[3].action_id = 99;
    SKDWirelessParser parser;
    parser.ParseJobList(doc[0], static_cast<int>(doc.size()), list);
    EXPECT_EQ(c.countOut, list.count);
    EXPECT_EQ(2000000007ull, list.jobs[0].action_id);
    EXPECT_EQ(c.countOut >= 4 ? 4ull : 99ull, list.jobs[3].action_id);
}

// 1 and 3 limit the jobs read. 0, -1 and 33 do not: each of them gives all five jobs of the
// document. Zero thus means something else here than in the access point list, where it leaves no
// room.
INSTANTIATE_TEST_SUITE_P(
    Counts, JobListCounts,
    ::testing::Values(JobListCase{"Three", 3, 3}, JobListCase{"Zero", 0, 5},
                      JobListCase{"Negative", -1, 5}, JobListCase{"Above32", 33, 5},
                      JobListCase{"One", 1, 1}),
    [](const ::testing::TestParamInfo<JobListCase>& i) { return std::string(i.param.name); });

TEST(JobList, ReadsEachJob)
{
    const std::wstring doc = WideFixture("job_list.xml");
    SKJobList list;
    // Clearing the list also sets count to 0, which lets all the jobs through.
    std::memset(&list, 0, sizeof list);
    list.jobs[3].print_state = 55;
    SKDWirelessParser parser;
    EXPECT_TRUE(parser.ParseJobList(doc[0], static_cast<int>(doc.size()), list));
    EXPECT_STREQ("3f1c2a9e-6b1d-4c55-9a51-0e0c3b7d2f10", list.jobs[0].uuid);
    EXPECT_EQ(7, list.jobs[0].print_state);
    EXPECT_EQ(43, list.jobs[1].print_state);
    EXPECT_EQ(7, list.jobs[2].print_state);    // "Done_OK": words in any letter case
    EXPECT_EQ(55, list.jobs[3].print_state);   // no "print_state" in that job
    EXPECT_EQ(9, list.jobs[4].print_state);
}

TEST(JobList, RootWithoutJobsOrWithoutRoot)
{
    SKDWirelessParser parser;
    // Both blocks share this list. The first one stores no job, so the id checked at the end is
    // still the zero set here.
    SKJobList list;
    std::memset(&list, 0, sizeof list);
    {
        // The right root without a job gives false but does reset count from 7 to 0.
        const std::wstring doc = L"<get_job_list/>";
        list.count = 7;
        EXPECT_FALSE(parser.ParseJobList(doc[0], static_cast<int>(doc.size()), list));
        EXPECT_EQ(0, list.count);
    }
    {
        // A complete job under another root: neither the count nor the first job may change.
        const std::wstring doc = L"<get_job_status><job><action_id>1</action_id></job></get_job_status>";
        list.count = 7;
        EXPECT_FALSE(parser.ParseJobList(doc[0], static_cast<int>(doc.size()), list));
        EXPECT_EQ(7, list.count);
        EXPECT_EQ(0u, list.jobs[0].action_id);
    }
}

TEST(JobList, ReadsAtMost32Jobs)
{
    std::string text = "<get_job_list>";
    // Ids start at 1, so a stored job differs from a zeroed one, and the last one kept, at index
    // 31, has id 32.
    for (int i = 0; i < 40; ++i)
        text += "<job><action_id>" + std::to_string(i + 1) + "</action_id></job>";
    text += "</get_job_list>";
    const std::wstring doc = Wide(text);
    SKJobList list;
    std::memset(&list, 0, sizeof list);
    // The count is 0 from the memset, so the stop at 32 comes from the reader's own limit and not
    // from the caller.
    SKDWirelessParser parser;
    EXPECT_TRUE(parser.ParseJobList(doc[0], static_cast<int>(doc.size()), list));
    EXPECT_EQ(32, list.count);
    EXPECT_EQ(32u, list.jobs[31].action_id);
}

// ---- up-times -------------------------------------------------------------

TEST(UpTimes, FillsOnlyTheNamedCounters)
{
    const std::wstring doc =
        L"<get_laminator_up_times><laminator_top_bulb_on_time>3600</laminator_top_bulb_on_time>"
        L"</get_laminator_up_times>";
    // Three different values, so the test shows which counters were left alone and that none was
    // mistaken for its neighbour.
    SKUpTimes upTimes = {11, 22, 33};
    SKDWirelessParser parser;
    EXPECT_TRUE(parser.ParseUpTime(doc[0], static_cast<int>(doc.size()), upTimes));
    EXPECT_EQ(11u, upTimes.laminator_total_up_time);
    EXPECT_EQ(3600u, upTimes.laminator_top_bulb_on_time);
    EXPECT_EQ(33u, upTimes.laminator_bottom_bulb_on_time);
}

TEST(UpTimes, ReadsAllThreeAndRefusesOtherRoots)
{
    const std::wstring doc =
        L"<get_laminator_up_times><laminator_total_up_time>90000</laminator_total_up_time>"
        L"<laminator_top_bulb_on_time>1</laminator_top_bulb_on_time>"
        L"<laminator_bottom_bulb_on_time>2</laminator_bottom_bulb_on_time></get_laminator_up_times>";
    SKUpTimes upTimes = {};
    SKDWirelessParser parser;
    EXPECT_TRUE(parser.ParseUpTime(doc[0], static_cast<int>(doc.size()), upTimes));
    // 90000 does not fit in 16 bits; a counter cut to that width would read 24464.
    EXPECT_EQ(90000u, upTimes.laminator_total_up_time);
    EXPECT_EQ(2u, upTimes.laminator_bottom_bulb_on_time);

    // A known counter under a foreign root. The record still holds the values of the first call,
    // so the 90000 must not turn into 5.
    const std::wstring other = L"<get_count><laminator_total_up_time>5</laminator_total_up_time></get_count>";
    EXPECT_FALSE(parser.ParseUpTime(other[0], static_cast<int>(other.size()), upTimes));
    EXPECT_EQ(90000u, upTimes.laminator_total_up_time);
}

} // namespace
