// Reader of the printer's status answers (command 0xA8): general, job,
// media and cleaning status, counters, free memory and the switch form of
// the sensor answer.
//
// The class holds no state: every call builds its own temporary document,
// so one object serves any number of calls from any thread. Records are
// filled, never cleared: a field whose element is absent keeps its value.
// Each operation's result is that of the last recognised child it read.
// The wireless, job-list and up-time readers come from SKDWirelessParser.
#ifndef SKDSTATUSPARSER_H
#define SKDSTATUSPARSER_H

#include "SKSensorInfo.h"
#include "SKDWirelessParser.h"
#include "SKStatus.h"

class TiXmlElement;

namespace Serak {

class SKDStatusParser : public SKDWirelessParser {
public:
    SKDStatusParser() = default;
    ~SKDStatusParser() = default;

    // Entry operations: the answer as wide text (its first character and its
    // length in characters) and the record to fill.
    bool ParseStatus(const wchar_t& text, int length, SKGeneralStatus& status);        // "get_general_status"
    bool ParseJobStatus(const wchar_t& text, int length, SKJobStatus& status);         // "get_job_status"
    bool ParseMediaStatus(const wchar_t& text, int length, MediaStatus& status);       // "get_media_status"
    bool ParseCleaningStatus(const wchar_t& text, int length, SKCleaningStatus& status); // "get_cleaning_status"
    bool ParseCardCount(const wchar_t& text, int length, SKCardCount& count);          // "get_count"
    bool ParseCleanLogCount(const wchar_t& text, int length, int& cardsUntilCleaning); // "get_count"
    bool GetFlashFreeSpace(const wchar_t& text, int length, __MEMORY& memory);         // "get_free_flash"
    bool GetPrinterFreeSpace(const wchar_t& text, int length, __MEMORY& memory);       // "get_free_ram"
    bool ParseSensorStatus(const wchar_t& text, int length, _SENSOR& sensor);          // "get_sensor_status"

    // Element readers: each walks the children of `element` and returns the
    // result of the last listed child it read (false when there is none).
    bool parseStatus(TiXmlElement* element, SKGeneralStatus& status);
    bool parseJobStatus(TiXmlElement* element, SKJobStatus& status);
    bool parseJobPrinting(TiXmlElement* element, SKJobStatus& status);   // "status_printing"
    bool getStatus(TiXmlElement* element, SKJobStatus& status);          // "status_mag", "status_contact", "status_contactless"
    bool parseMediaStatus(TiXmlElement* element, MediaStatus& status);
    bool getRibbonStatus(TiXmlElement* element, _MediaStatusInfo& ribbon);
    bool getInTMStatus(TiXmlElement* element, _MediaStatusInfo& film);
    bool getLaminateStatus(TiXmlElement* element, _MediaStatusInfo& laminate);
    bool getRibbonDescription(TiXmlElement* element, _MediaStatusInfo& ribbon); // "sequence"
    bool parseCardCount(TiXmlElement* element, SKCardCount& count);
    bool parseCleanLog(TiXmlElement* element, int& cardsUntilCleaning);
    bool getFreeSpace(TiXmlElement* element, __MEMORY& memory);
    bool parseSensorStatus(TiXmlElement* element, _SENSOR& sensor);
    bool parseSensorState(TiXmlElement* element, _SENSOR& sensor);       // "sensor_states"
    bool parseSensorValue(TiXmlElement* element, _SENSOR& sensor);       // "sensor_values"

    // Word tables: a terminated word to its code; unknown words give the
    // table's default (38, 0, -1 and 10).
    static int printerStateToInt(const char* word);
    static int lamStateToInt(const char* word);
    static int jobStatusToInt(const char* word);
    static int cleaningStateToInt(const char* word);
};

} // namespace Serak

#endif // SKDSTATUSPARSER_H
