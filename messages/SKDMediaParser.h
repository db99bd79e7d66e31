// Reader of the media catalogue document ("media"). Appends the entries of a
// document to a catalogue made by GetSKMedia and BuildSKMedia; the lists are
// never cleared, so a second parse adds further entries.
#ifndef SKDMEDIAPARSER_H
#define SKDMEDIAPARSER_H

#include "SKMedia.h"

class TiXmlElement;

namespace Serak {

class SKDMediaParser {
public:
    SKDMediaParser() {}
    ~SKDMediaParser() {}

    // `text` is the first character of a terminated narrow document; the
    // length is not used. True when a "media" root was found and walked.
    // A catalogue without its four lists is left untouched (false).
    bool GetMedia(const char& text, int length, _SKMediaInfo& media);

    bool parseMedia(const TiXmlElement* root, _SKMediaInfo& media);
    bool getCardInfo(const TiXmlElement* card, _SKMediaInfo& media);
    bool getCardInformation(const TiXmlElement* information, _CardInfo& card);
    bool getTransferTemp(const TiXmlElement* element, _TransferTempInfo& temps);
    bool getTransferSpeed(const TiXmlElement* element, _TransferSpeedInfo& speeds);
    bool getLaminationAdjustments(const TiXmlElement* element, _LaminationAdjustmentsNew& adjust);
    bool getFilmInfo(const TiXmlElement* film, _SKMediaInfo& media);
    bool getRibbonInfo(const TiXmlElement* ribbon, _SKMediaInfo& media);
    bool getLaminateInfo(const TiXmlElement* laminate, _SKMediaInfo& media);

    // One group each ("cards", "films", "ribbons", "laminates").
    bool getCardsInfo(const TiXmlElement* group, _SKMediaInfo& media);
    bool getFilmsInfo(const TiXmlElement* group, _SKMediaInfo& media);
    bool getRibbonsInfo(const TiXmlElement* group, _SKMediaInfo& media);
    bool getLaminatesInfo(const TiXmlElement* group, _SKMediaInfo& media);
};

} // namespace Serak

#endif // SKDMEDIAPARSER_H
