/*
 * Turns the printer's wireless, job-list and up-time answers into caller-owned records. An entry
 * operation hands its text to ParseRoot, which builds a temporary document, finds the expected
 * root and passes it to the matching element reader. Most readers are a single Walk over a table
 * that pairs an element name with a small function storing that element in one field. Access
 * points and jobs fill arrays instead, so their readers loop over the entries themselves, stop at
 * the caller's capacity and walk a table for each entry. Nothing is shared between calls but the
 * constant tables.
 */
#include "SKDWirelessParser.h"

#include <tinyxml.h>

#include "SKDFieldReaders.h"
#include "SKDHelper.h"
#include "SKDMessage.h"
#include "SKDStatusParser.h"

namespace Serak {

using FieldReaders::Field;
using FieldReaders::Walk;
using FieldReaders::WordCode;

namespace {

// A word missing here comes back as WIRELESS_STATE_OFF, so callers cannot tell a state the table
// lacks from a link that is off. Add new state words here.
const WordCode kWirelessStates[] = {
    {"off", WIRELESS_STATE_OFF},
    {"disconnected", WIRELESS_STATE_DISCONNECTED},
    {"inactive", WIRELESS_STATE_INACTIVE},
    {"scanning", WIRELESS_STATE_SCANNING},
    {"associating", WIRELESS_STATE_ASSOCIATING},
    {"associated", WIRELESS_STATE_ASSOCIATED},
    {"handshake", WIRELESS_STATE_HANDSHAKE},
    {"connected", WIRELESS_STATE_CONNECTED},
};

// Several spellings share one code. Codes must stay within 0 to 255, because OrWordCode keeps just
// the low byte. The words for 0 match the lookup default and so leave the field as it was.
const WordCode kSecurityModes[] = {
    {"open", 0}, {"none", 0},
    {"WEP", 1}, {"wep", 1}, {"WEP40", 1}, {"wep40", 1},
    {"WEP104", 2}, {"wep104", 2},
    {"WPA", 3}, {"wpa", 3},
    {"WPA2", 4}, {"wpa2", 4},
    {"WPA_WPA2", 5}, {"WPA2_WPA", 5}, {"wpa_wpa2", 5}, {"wpa2_wpa", 5},
};

// The mixed mode needs its own code: OR-ing the codes of TKIP (2) and CCMP (3) would give 3, the
// same as CCMP alone.
const WordCode kCiphers[] = {
    {"none", 0},
    {"RC4", 1}, {"rc4", 1},
    {"TKIP", 2}, {"tkip", 2},
    {"CCMP", 3}, {"ccmp", 3},
    {"TKIP_CCMP", 4}, {"CCMP_TKIP", 4}, {"tkip_ccmp", 4}, {"ccmp_tkip", 4},
};

// The element's word looked up in `table` and OR-ed into the low byte.
template <size_t N>
bool OrWordCode(const TiXmlElement* element, const WordCode (&table)[N], uint32_t& field)
{
    // Without text the field is left untouched and the caller gets false.
    char word[FieldReaders::kWordSize] = {};
    if (!SKDHelper::GetString(element, word, sizeof word))
        return false;
    // The upper 24 bits survive: 0x100 with "wpa2" gives 0x104. The low byte has to be zero
    // beforehand, since codes merge rather than replace: 2 already there and "WPA2" (4) give 6.
    field |= static_cast<uint32_t>(FieldReaders::LookUpWord(word, table, 0)) & 0xFFu;
    return true;
}

// Goes through an int because that is what GetNumber is given here. The local starts as the
// current value, so whatever GetNumber leaves alone is written back unchanged.
bool ReadInt(const TiXmlElement* e, int32_t& v)
{
    int value = v;
    bool ok = SKDHelper::GetNumber(e, value);
    v = value;
    return ok;
}

// Same pattern as ReadInt. The full 64-bit range depends on unsigned long being that wide, as on
// 64-bit Linux and macOS.
bool ReadU64(const TiXmlElement* e, uint64_t& v)
{
    unsigned long value = static_cast<unsigned long>(v);
    bool ok = SKDHelper::GetNumber(e, value);
    v = value;
    return ok;
}

// The member name is also the element name: DV_INT_FIELD(_tagPackets, octets) yields a row for
// "octets". Renaming a record member therefore changes which element is read.
#define DV_INT_FIELD(Record, name) \
    { #name, [](const TiXmlElement* e, Record& r) { return ReadInt(e, r.name); } }

#define DV_U64_FIELD(Record, name) \
    { #name, [](const TiXmlElement* e, Record& r) { return ReadU64(e, r.name); } }

// Serves both directions of the link status and ParsePacketsInfo, so a counter added here is read
// for "in" and "out" alike.
const Field<_tagPackets> kPacketFields[] = {
    DV_INT_FIELD(_tagPackets, octets),
    DV_INT_FIELD(_tagPackets, upkts),
    DV_INT_FIELD(_tagPackets, nupkts),
    DV_INT_FIELD(_tagPackets, discards),
    DV_INT_FIELD(_tagPackets, errors),
};

const Field<_tagWirelessStatus> kWirelessStatusFields[] = {
    {"state", [](const TiXmlElement* e, _tagWirelessStatus& r) {
         // Read into a signed local first, since the record's state is unsigned. The record
         // changes only after a successful read.
         int32_t code = 0;
         if (!FieldReaders::ReadWord(e, SKDWirelessParser::GetWirelessState, code))
             return false;
         r.state = static_cast<uint32_t>(code);
         return true;
     }},
    {"ssid", [](const TiXmlElement* e, _tagWirelessStatus& r) {
         // The size limit comes from the member being an array; as a pointer it would give sizeof
         // the pointer instead.
         return SKDHelper::GetString(e, r.ssid, sizeof r.ssid);
     }},
    DV_INT_FIELD(_tagWirelessStatus, channel),
    DV_INT_FIELD(_tagWirelessStatus, rssi),
    DV_INT_FIELD(_tagWirelessStatus, snr),
    DV_INT_FIELD(_tagWirelessStatus, nf),
    {"security", [](const TiXmlElement* e, _tagWirelessStatus& r) {
         return SKDWirelessParser::GetSecurity(e, r.security);
     }},
    {"crypto", [](const TiXmlElement* e, _tagWirelessStatus& r) {
         return SKDWirelessParser::GetCrypto(e, r.crypto);
     }},
    DV_INT_FIELD(_tagWirelessStatus, rate),
    {"in", [](const TiXmlElement* e, _tagWirelessStatus& r) {
         // The nested walk's result becomes this row's result, so when "in" is the last recognised
         // child its last counter decides the whole answer.
         return Walk(e, r.in, kPacketFields);
     }},
    {"out", [](const TiXmlElement* e, _tagWirelessStatus& r) {
         return Walk(e, r.out, kPacketFields);
     }},
    DV_INT_FIELD(_tagWirelessStatus, link_lost),
};

const Field<_tagWirelessRadioStatus> kRadioFields[] = {
    DV_INT_FIELD(_tagWirelessRadioStatus, mcasttxframe),
    DV_INT_FIELD(_tagWirelessRadioStatus, failed),
    DV_INT_FIELD(_tagWirelessRadioStatus, retry),
    DV_INT_FIELD(_tagWirelessRadioStatus, multiretry),
    DV_INT_FIELD(_tagWirelessRadioStatus, framedup),
    DV_INT_FIELD(_tagWirelessRadioStatus, rtssuccess),
    DV_INT_FIELD(_tagWirelessRadioStatus, rtsfailure),
    DV_INT_FIELD(_tagWirelessRadioStatus, ackfailure),
    DV_INT_FIELD(_tagWirelessRadioStatus, rxfrag),
    DV_INT_FIELD(_tagWirelessRadioStatus, mcastrxframe),
    DV_INT_FIELD(_tagWirelessRadioStatus, fcserror),
    DV_INT_FIELD(_tagWirelessRadioStatus, txframe),
    DV_INT_FIELD(_tagWirelessRadioStatus, tx_success),
    DV_INT_FIELD(_tagWirelessRadioStatus, tx_retry),
    DV_INT_FIELD(_tagWirelessRadioStatus, rx_success),
    DV_INT_FIELD(_tagWirelessRadioStatus, rx_duplicate),
    DV_INT_FIELD(_tagWirelessRadioStatus, rts_success),
};

// These element names are capitalised, unlike those of the link status. Security and Encryption
// are OR-ed in, so a reused entry needs their low bytes zeroed first.
const Field<_tagAccessPoint> kAccessPointFields[] = {
    {"SSID", [](const TiXmlElement* e, _tagAccessPoint& r) {
         return SKDHelper::GetString(e, r.SSID, sizeof r.SSID);
     }},
    {"BSSID", [](const TiXmlElement* e, _tagAccessPoint& r) {
         return SKDHelper::GetPhysicalAddress(e, r.BSSID);
     }},
    {"Selected", [](const TiXmlElement* e, _tagAccessPoint& r) {
         return FieldReaders::ReadWordIs(e, "true", true, r.Selected);
     }},
    DV_INT_FIELD(_tagAccessPoint, Channel),
    DV_INT_FIELD(_tagAccessPoint, Privacy),
    DV_INT_FIELD(_tagAccessPoint, SignalStrength),
    {"Infrastructure", [](const TiXmlElement* e, _tagAccessPoint& r) {
         return FieldReaders::ReadWordIs(e, "true", true, r.Infrastructure);
     }},
    {"Security", [](const TiXmlElement* e, _tagAccessPoint& r) {
         return SKDWirelessParser::GetSecurity(e, r.Security);
     }},
    {"Encryption", [](const TiXmlElement* e, _tagAccessPoint& r) {
         return SKDWirelessParser::GetCrypto(e, r.Encryption);
     }},
    DV_INT_FIELD(_tagAccessPoint, MaxDataRate),
};

const Field<_SKJobInfo> kJobFields[] = {
    DV_U64_FIELD(_SKJobInfo, action_id),
    {"uuid", [](const TiXmlElement* e, _SKJobInfo& r) {
         return SKDHelper::GetString(e, r.uuid, sizeof r.uuid);
     }},
    {"print_state", [](const TiXmlElement* e, _SKJobInfo& r) {
         // The job words belong to the derived class. Its lookup is static, so this base class can
         // use it without an object.
         return FieldReaders::ReadWord(e, SKDStatusParser::jobStatusToInt, r.print_state);
     }},
};

const Field<SKUpTimes> kUpTimeFields[] = {
    DV_U64_FIELD(SKUpTimes, laminator_total_up_time),
    DV_U64_FIELD(SKUpTimes, laminator_top_bulb_on_time),
    DV_U64_FIELD(SKUpTimes, laminator_bottom_bulb_on_time),
};

#undef DV_INT_FIELD
#undef DV_U64_FIELD

// Counts children of every name, but not text or comments. The element must not be null.
uint32_t CountChildElements(const TiXmlElement* element)
{
    uint32_t n = 0;
    for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement())
        ++n;
    return n;
}

// Intake shared by the entry operations: the root, read by `reader`.
template <class Record, class Reader>
bool ParseRoot(const wchar_t& text, int length, const char* rootName, Record& record,
               Reader reader)
{
    // Owns every node the reader will see, so no element pointer may be kept in the record.
    TiXmlDocument doc;
    // The reference stands for the first character of a contiguous buffer; its address and the
    // length describe the whole text.
    TiXmlElement* root = ParseWideAnswer(doc, &text, length, rootName);
    // A rejected answer leaves the record exactly as the caller passed it.
    if (root == nullptr)
        return false;
    bool result = reader(root, record);
    doc.Clear();
    return result;
}

} // namespace

bool SKDWirelessParser::ParseWirelessStatusXML(const wchar_t& text, int length,
                                               _tagWirelessStatus& status)
{
    // The lambda lets ParseRoot, a free template, call a member reader on this object.
    return ParseRoot(text, length, "get_wireless_status", status,
                     [this](TiXmlElement* e, _tagWirelessStatus& r) { return parseWirelessStatus(e, r); });
}

bool SKDWirelessParser::ParseWirlessRadioXML(const wchar_t& text, int length,
                                             _tagWirelessRadioStatus& radio)
{
    return ParseRoot(text, length, "get_wireless_radio_status", radio,
                     [this](TiXmlElement* e, _tagWirelessRadioStatus& r) { return parseWirelessRadioStatus(e, r); });
}

// Meant to be called twice: first with a null array to learn the count, then with an array of that
// size. After the second call, read no more entries than the array holds, because the count may be
// larger.
bool SKDWirelessParser::ParseAccessPoints(const wchar_t& text, int length, _tagAccessPoints& points)
{
    return ParseRoot(text, length, "AccessPoints", points,
                     [this](TiXmlElement* e, _tagAccessPoints& r) { return parseAllWirelessAccessPoint(e, r); });
}

bool SKDWirelessParser::ParseJobList(const wchar_t& text, int length, SKJobList& list)
{
    return ParseRoot(text, length, "get_job_list", list,
                     [this](TiXmlElement* e, SKJobList& r) { return parseJobList(e, r); });
}

bool SKDWirelessParser::ParseUpTime(const wchar_t& text, int length, SKUpTimes& upTimes)
{
    return ParseRoot(text, length, "get_laminator_up_times", upTimes,
                     [this](TiXmlElement* e, SKUpTimes& r) { return parseUpTime(e, r); });
}

bool SKDWirelessParser::parseWirelessStatus(TiXmlElement* element, _tagWirelessStatus& status)
{
    return Walk(element, status, kWirelessStatusFields);
}

bool SKDWirelessParser::ParsePacketsInfo(TiXmlElement* element, _tagPackets& packets)
{
    return Walk(element, packets, kPacketFields);
}

bool SKDWirelessParser::parseWirelessRadioStatus(TiXmlElement* element, _tagWirelessRadioStatus& radio)
{
    return Walk(element, radio, kRadioFields);
}

bool SKDWirelessParser::parseAllWirelessAccessPoint(TiXmlElement* element, _tagAccessPoints& points)
{
    if (element == nullptr)
        return false;
    // On entry the count is the capacity of the caller's array.
    const uint32_t capacity = points.count;
    // Written before the null test so that both kinds of call report it. With room for 5 and 7
    // children, 5 entries are filled and the count becomes 7.
    points.count = CountChildElements(element);
    if (points.points == nullptr)
        return true;
    // Stays false when an array is given but has no room or the answer has no "AccessPoint",
    // although the count is already set.
    bool result = false;
    uint32_t filled = 0;
    // The capacity test comes before the index is used, so the array is never overrun.
    for (TiXmlElement* ap = element->FirstChildElement("AccessPoint"); ap && filled < capacity;
         ap = ap->NextSiblingElement("AccessPoint"))
        result = parseWirelessAccessPoints(ap, points.points[filled++]);
    return result;
}

bool SKDWirelessParser::parseWirelessAccessPoints(TiXmlElement* element, _tagAccessPoint& point)
{
    return Walk(element, point, kAccessPointFields);
}

bool SKDWirelessParser::parseJobList(TiXmlElement* element, SKJobList& list)
{
    if (element == nullptr)
        return false;
    // On entry the count is the number of jobs wanted; zero or an out-of-range value asks for the
    // maximum.
    if (list.count < 1 || list.count > JOB_LIST_ENTRIES)
        list.count = JOB_LIST_ENTRIES;
    // Each job overwrites this, so a failed earlier job is hidden by a later good one.
    bool result = false;
    int32_t filled = 0;
    for (TiXmlElement* job = element->FirstChildElement("job"); job && filled < list.count;
         job = job->NextSiblingElement("job"))
        result = parseJobInfo(job, list.jobs[filled++]);
    // Now the number of jobs stored. Set it again before reusing the record: left at 3, it would
    // limit the next call to 3 jobs.
    list.count = filled;
    return result;
}

bool SKDWirelessParser::parseJobInfo(TiXmlElement* element, _SKJobInfo& job)
{
    return Walk(element, job, kJobFields);
}

bool SKDWirelessParser::parseUpTime(TiXmlElement* element, SKUpTimes& upTimes)
{
    return Walk(element, upTimes, kUpTimeFields);
}

int SKDWirelessParser::GetWirelessState(const char* word)
{
    return FieldReaders::LookUpWord(word, kWirelessStates, WIRELESS_STATE_OFF);
}

// Static, so that the capture-free lambdas in the field tables can call it.
bool SKDWirelessParser::GetSecurity(const TiXmlElement* element, uint32_t& field)
{
    return OrWordCode(element, kSecurityModes, field);
}

bool SKDWirelessParser::GetCrypto(const TiXmlElement* element, uint32_t& field)
{
    return OrWordCode(element, kCiphers, field);
}

} // namespace Serak
