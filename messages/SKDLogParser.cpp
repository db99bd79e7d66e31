/*
 * Turns the printer's wide-text history answers into records the caller owns. The two Parse
 * methods get a root element from ParseWideAnswer, walk the entries in document order and fill
 * each record through a small name-to-member table run by readIntFields. The service history takes
 * two calls: one with a null array to learn the count, then one with an array of that capacity. A
 * true result speaks for the last field matched in the last entry read, not for all of them.
 */
#include "SKDLogParser.h"

#include <cstring>

#include "SKDHelper.h"
#include "SKDMessage.h"

namespace Serak {

namespace {

// `dst` points straight into the record being filled, so a table must not outlive that record.
struct IntField {
    const char* name;
    int32_t* dst;
};

// Reads every child named in `fields`; the result is that of the last one.
template <size_t N>
bool readIntFields(const TiXmlElement* elem, const IntField (&fields)[N])
{
    bool result = false;
    if (!elem)
        return false;
    // Fields may come in any order, and one that occurs twice is read twice, the later one
    // winning. Names outside the table leave both the record and the result alone.
    for (const TiXmlElement* child = elem->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        for (const IntField& f : fields) {
            if (strcmp(child->Value(), f.name) == 0) {
                // Starts from the present content, so the copy back changes nothing where
                // GetNumber leaves `value` alone.
                int value = *f.dst;
                result = SKDHelper::GetNumber(child, value);
                *f.dst = value;
                break;
            }
        }
    }
    return result;
}

} // namespace

bool SKDLogParser::ParseLogServiceXML(const wchar_t& text, unsigned long length,
                                      _tagLogServiceXML& log)
{
    TiXmlDocument doc;
    const TiXmlElement* root = ParseWideAnswer(doc, &text, static_cast<long>(length),
                                               "get_log_service_history");
    if (!root)
        return false;
    bool result = parseServiceHistoryValues(root, log);
    // `root` points into `doc`, so all reading must be finished before this.
    doc.Clear();
    return result;
}

bool SKDLogParser::parseServiceHistoryValues(const TiXmlElement* root, _tagLogServiceXML& log)
{
    if (!root)
        return false;
    if (!log.values) {
        // Counts children of every name, while the filling pass takes only "service". The count is
        // thus an upper bound: with four services and one other child it is 5, and the fifth
        // record stays unwritten.
        int32_t children = 0;
        for (const TiXmlElement* child = root->FirstChildElement(); child;
             child = child->NextSiblingElement())
            ++children;
        log.count = children;
        return true;
    }
    // With an array the count is its capacity; never write past it.
    bool result = false;
    int32_t filled = 0;
    // A count of zero or less stores nothing and gives false.
    for (const TiXmlElement* service = root->FirstChildElement("service");
         service && filled < log.count; service = service->NextSiblingElement("service"))
        result = getServiceValues(service, log.values[filled++]);
    return result;
}

bool SKDLogParser::getServiceValues(const TiXmlElement* service, _tagLogServiceValues& entry)
{
    const IntField fields[] = {
        {"number", &entry.number},
        {"code", &entry.code},
        {"year", &entry.year},
        {"month", &entry.month},
        {"card_count", &entry.card_count},
    };
    return readIntFields(service, fields);
}

bool SKDLogParser::ParseCleaningLog(const wchar_t& text, unsigned long length,
                                    _tagCleaningLogEntry (&entries)[CLEANING_LOG_ENTRIES])
{
    TiXmlDocument doc;
    const TiXmlElement* root = ParseWideAnswer(doc, &text, static_cast<long>(length),
                                               "get_log_cleaning_history");
    if (!root)
        return false;
    bool result = getCleaningLogValues(root, entries);
    doc.Clear();
    return result;
}

bool SKDLogParser::getCleaningLogValues(const TiXmlElement* root,
                                        _tagCleaningLogEntry (&entries)[CLEANING_LOG_ENTRIES])
{
    bool result = false;
    int filled = 0;
    if (!root)
        return false;
    // A 33rd entry is not read; with no entry at all the array is untouched and the result is
    // false.
    for (const TiXmlElement* cleaning = root->FirstChildElement("cleaning");
         cleaning && filled < CLEANING_LOG_ENTRIES;
         cleaning = cleaning->NextSiblingElement("cleaning"))
        result = getCleaningLogEntry(cleaning, entries[filled++]);
    return result;
}

bool SKDLogParser::getCleaningLogEntry(const TiXmlElement* cleaning, _tagCleaningLogEntry& entry)
{
    const IntField fields[] = {
        {"number", &entry.number},
        {"cards", &entry.cards},
        {"type", &entry.type},
    };
    return readIntFields(cleaning, fields);
}

} // namespace Serak
