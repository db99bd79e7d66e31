#ifndef SKDGETEIN_H
#define SKDGETEIN_H

// Reader of a card's magnetic tracks as the printer reports them ("data").

#include <tinyxml.h>

namespace Serak {

// The three tracks of a card as text.
struct __GETTRACK {
    char track1[256];
    char track2[256];
    char track3[256];
};

class SKDGetEIN {
public:
    SKDGetEIN() {}
    ~SKDGetEIN() {}

    // `text` is the first character of a terminated narrow document; the
    // length is not used. Fills the tracks named by every "mag" of "data";
    // the result is that of the last "mag" read, false without one.
    bool GetMagneticTracks(const char& text, int length, __GETTRACK& tracks);

    // One "mag" element: "track1".."track3" into the record.
    bool parseTrack(const TiXmlElement* mag, __GETTRACK& tracks);

    // Every "mag" child of `parent` through parseTrack.
    bool parseMag(const TiXmlElement* parent, __GETTRACK& tracks);
};

} // namespace Serak

#endif
