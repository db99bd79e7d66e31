// Reader of a card job document (root "skd_job", as the print filter writes
// it) into a plain record. Part of the settings program; nothing calls it.
#ifndef DV_JOBPARSER_H
#define DV_JOBPARSER_H

#include <cstdint>

class TiXmlElement;

// Size of every text field of the record: at most 31 characters and the
// terminator; longer values are cut.
constexpr int PRN_TEXT_LEN = 32;

struct _PRNCardInfo {
    int32_t CardType;
    int32_t CopyCount;
    int32_t Thickness;
    char FrontOrientation[PRN_TEXT_LEN];
    char BackOrientation[PRN_TEXT_LEN];
    char FrontSharpness[PRN_TEXT_LEN];
    char BackSharpness[PRN_TEXT_LEN];
    int32_t FrontColor;        // 1 colour print, 0 monochrome print
    int32_t BackColor;
    char Delete[PRN_TEXT_LEN];
    bool FrontRotate;          // rotation value not 0
    bool BackRotate;
    bool LastSideFront;        // the latest named side was "front"
    int32_t Source;
    char Destination[PRN_TEXT_LEN];
    int32_t GraphicWidth;
    int32_t GraphicHeight;
    bool BackColorFrontMono;   // set once the back printed colour over a mono front; never cleared
};

// The side the reader is on: 1 front, 0 back. Program-wide: it outlives a
// document and a reader, so two readers must not run at once.
extern int bFront;

class JobParser {
public:
    // Zero-fills the record.
    JobParser();

    // Reads `xml` into the record and copies the whole record into `info`.
    // The record is never cleared between documents: fields a document
    // does not set keep their earlier values.
    void GetPrnJobInfo(const char* xml, _PRNCardInfo& info);

    // Reads the zero-terminated text into the record; a null text reads
    // nothing.
    void ParseJob(const char* xml);

    void GetCardAttrib(TiXmlElement* element);
    void GetCardElement(TiXmlElement* card);
    void GetSideAttrib(TiXmlElement* side);
    void GetPrintElement(TiXmlElement* side);
    void GetPrintAttrib(TiXmlElement* print);
    void GetGraphicAttrib(TiXmlElement* element);

private:
    _PRNCardInfo m_info;
};

#endif
