// Readers of the wireless link status, the wireless radio counters, the list
// of wireless access points, the printer's job list and the laminator's
// up-times: the status reader's remaining operations, kept apart so that
// SKDStatusParser can offer them by deriving from this class.
//
// No state: every call builds its own temporary document. Records are
// filled, never cleared, except the counts of the job list and of the
// access points. Each operation's result is that of the last recognised
// child it read.
#ifndef SKDWIRELESSPARSER_H
#define SKDWIRELESSPARSER_H

#include <cstdint>

#include "SKWireless.h"

class TiXmlElement;

namespace Serak {

class SKDWirelessParser {
public:
    SKDWirelessParser() = default;
    ~SKDWirelessParser() = default;

    // Entry operations: the answer as wide text (its first character and its
    // length in characters) and the record to fill.
    bool ParseWirelessStatusXML(const wchar_t& text, int length, _tagWirelessStatus& status); // "get_wireless_status"
    bool ParseWirlessRadioXML(const wchar_t& text, int length, _tagWirelessRadioStatus& radio); // "get_wireless_radio_status"
    // Without an array: the number of child elements into `count`, true.
    // With one: at most `count` (its capacity) entries; `count` then holds
    // the number of child elements again.
    bool ParseAccessPoints(const wchar_t& text, int length, _tagAccessPoints& points);      // "AccessPoints"
    bool ParseJobList(const wchar_t& text, int length, SKJobList& list);                      // "get_job_list"
    bool ParseUpTime(const wchar_t& text, int length, SKUpTimes& upTimes);                    // "get_laminator_up_times"

    // Element readers.
    bool parseWirelessStatus(TiXmlElement* element, _tagWirelessStatus& status);
    bool ParsePacketsInfo(TiXmlElement* element, _tagPackets& packets);                       // "in", "out"
    bool parseWirelessRadioStatus(TiXmlElement* element, _tagWirelessRadioStatus& radio);
    bool parseAllWirelessAccessPoint(TiXmlElement* element, _tagAccessPoints& points);
    bool parseWirelessAccessPoints(TiXmlElement* element, _tagAccessPoint& point);            // one "AccessPoint"
    bool parseJobList(TiXmlElement* element, SKJobList& list);
    bool parseJobInfo(TiXmlElement* element, _SKJobInfo& job);                                // one "job"
    bool parseUpTime(TiXmlElement* element, SKUpTimes& upTimes);

    // Wireless-state word to its code; unknown words give 0 ("off").
    static int GetWirelessState(const char* word);
    // The element's word OR-ed into the low byte of `field` as a security or
    // cipher code; unknown words add nothing. False without text.
    static bool GetSecurity(const TiXmlElement* element, uint32_t& field);
    static bool GetCrypto(const TiXmlElement* element, uint32_t& field);
};

} // namespace Serak

#endif // SKDWIRELESSPARSER_H
