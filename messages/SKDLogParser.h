#ifndef SKDLOGPARSER_H
#define SKDLOGPARSER_H

// Readers of the printer's service history and cleaning history.

#include <cstdint>

#include <tinyxml.h>

namespace Serak {

// One service-history entry ("service").
struct _tagLogServiceValues {
    int32_t number;
    int32_t code;
    int32_t year;
    int32_t month;
    int32_t card_count;
};

// The service history: with a null `values` the parse reports the number of
// entries in `count`; otherwise `count` is the capacity of `values`.
struct _tagLogServiceXML {
    int32_t count;
    _tagLogServiceValues* values;
};

// One cleaning-history entry ("cleaning").
struct _tagCleaningLogEntry {
    int32_t number;
    int32_t cards;
    int32_t type;
};

// Entries of a cleaning history the caller's array holds.
const int CLEANING_LOG_ENTRIES = 32;

class SKDLogParser {
public:
    SKDLogParser() {}
    ~SKDLogParser() {}

    // "get_log_service_history". Without an array: the number of child
    // elements into `log.count`, true. With one: at most `log.count`
    // "service" entries, in document order; the count stays as it was.
    bool ParseLogServiceXML(const wchar_t& text, unsigned long length, _tagLogServiceXML& log);

    // "get_log_cleaning_history": the first 32 "cleaning" entries into
    // `entries`; entries past the last one read keep their contents.
    bool ParseCleaningLog(const wchar_t& text, unsigned long length,
                          _tagCleaningLogEntry (&entries)[CLEANING_LOG_ENTRIES]);

    bool parseServiceHistoryValues(const TiXmlElement* root, _tagLogServiceXML& log);
    bool getServiceValues(const TiXmlElement* service, _tagLogServiceValues& entry);
    bool getCleaningLogValues(const TiXmlElement* root,
                              _tagCleaningLogEntry (&entries)[CLEANING_LOG_ENTRIES]);
    bool getCleaningLogEntry(const TiXmlElement* cleaning, _tagCleaningLogEntry& entry);
};

} // namespace Serak

#endif
