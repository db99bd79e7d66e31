// Composer of the media catalogue document ("media"): writes the card types
// of a catalogue. One object composes one message.
#ifndef SKDSETMEDIA_H
#define SKDSETMEDIA_H

#include <tinyxml.h>

#include "SKMedia.h"

namespace Serak {

class SKDSetMedia {
public:
    SKDSetMedia();
    ~SKDSetMedia();

    // Composes the cards of `media` into `out` (`outLength` wide characters,
    // terminator included). Selector 1 writes every card, any other value
    // only cards of type 0 and 1. With `direct` set, cards carry no transfer
    // temperatures and speeds.
    bool SetMedia(_SKMediaInfo& media, wchar_t* out, int outLength, char selector, bool direct);

    bool addMedia(_SKMediaInfo& media, char selector);
    bool addCardInfo(TiXmlElement* parent, _CardInfo card);
    bool addCardInformation(TiXmlElement* parent, const _CardInfo& card);
    bool addTransferTemps(TiXmlElement* parent, const _TransferTempInfo& temps);
    bool addTransferSpeeds(TiXmlElement* parent, const _TransferSpeedInfo& speeds);
    bool addLaminationAdjustments(TiXmlElement* parent, const _LaminationAdjustmentsNew& adjust);

    bool saveJob(wchar_t* out, int outLength);
    bool saveJob(const char* path);

private:
    TiXmlDocument m_doc;
    TiXmlElement* m_root;
    bool m_direct;

    SKDSetMedia(const SKDSetMedia&) = delete;
    SKDSetMedia& operator=(const SKDSetMedia&) = delete;
};

} // namespace Serak

#endif // SKDSETMEDIA_H
