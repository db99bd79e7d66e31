// Reader of a queue's PPD: single lookups, the card settings, the job-log
// settings, and the ribbon description to ribbon type map.
#ifndef DV_DVPPDCONFIG_H
#define DV_DVPPDCONFIG_H

#include <map>
#include <string>

#include "CardSetup.h"

struct ppd_file_s;

class DvPPDConfig {
public:
    // Opens the PPD named by the environment variable PPD and fills the
    // ribbon type map.
    DvPPDConfig();
    // Opens the PPD at path; the ribbon type map stays empty.
    explicit DvPPDConfig(std::string path);
    ~DvPPDConfig();

    DvPPDConfig(const DvPPDConfig&) = delete;
    DvPPDConfig& operator=(const DvPPDConfig&) = delete;

    // Value of the first attribute with that keyword; empty when the keyword
    // is null or empty, the attribute is missing or no PPD is open.
    std::string GetPPDAttributeStr(const char* keyword);
    // The number the value begins with (0 without digits); -1 when missing.
    int GetPPDAttributeInt(const char* keyword);
    // First character of the value ('\0' for an empty value); ' ' when missing.
    char GetPPDAttributeChr(const char* keyword);
    // The number the option's stored default choice begins with; -1 when the
    // option is missing.
    int GetPPDAttributeDefault(const char* optionKeyword);

    // Zero-fills the record and reads every PPD-backed field into it.
    void GetCardSetupSettings(__CardSetup& setup);
    // Reads the PPD-backed switches and texts; the other fields are kept.
    void GetPPDJobLogDefaultValues(__JOB_LOG__& log);

    // Ribbon type (DMMEDIA_*) of an upper-cased ribbon description; 0 when
    // the description is unknown or the map is empty.
    int RibbonNameToRibbonInt(std::string ribbonName);

private:
    const char* FindAttrValue(const char* keyword);

    std::map<std::string, int> m_ribbonTypes;
    ppd_file_s* m_ppd;
};

// 1 to 4 for the driver's PCFileName values "RK410.PPD", "RK460.PPD",
// "RK710.PPD" and "RK760.PPD" (exactly, case included); -1 for any other
// value or none.
int DvDriverModelFromPCFileName(const char* value);

#endif
