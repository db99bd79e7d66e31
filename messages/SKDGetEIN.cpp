/*
 * Reads the magnetic tracks out of the printer's answer. GetMagneticTracks parses the text,
 * parseMag visits the "mag" elements under the root and parseTrack copies their tracks into the
 * caller's record, which is not cleared first.
 */
#include "SKDGetEIN.h"

#include <cstring>

#include "SKDHelper.h"
#include "SKDMessage.h"

namespace Serak {

bool SKDGetEIN::GetMagneticTracks(const char& text, int /*length*/, __GETTRACK& tracks)
{
    TiXmlDocument doc;
    const TiXmlElement* root = ParseAnswer(doc, &text, "data");
    if (!root)
        return false;
    bool result = parseMag(root, tracks);
    doc.Clear();
    return result;
}

bool SKDGetEIN::parseTrack(const TiXmlElement* mag, __GETTRACK& tracks)
{
    struct Field { const char* name; char* dst; };
    const Field fields[] = {
        {"track1", tracks.track1},
        {"track2", tracks.track2},
        {"track3", tracks.track3},
    };
    bool result = false;
    if (!mag)
        return false;
    for (const TiXmlElement* child = mag->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        for (const Field& f : fields) {
            if (strcmp(child->Value(), f.name) == 0) {
                // All three fields are 256 bytes wide, so the size of track1 fits each. A later
                // track overwrites the result: text in track1 followed by an empty track3 gives
                // false with track1 filled.
                result = SKDHelper::GetString(child, f.dst, sizeof(tracks.track1));
                break;
            }
        }
    }
    return result;
}

bool SKDGetEIN::parseMag(const TiXmlElement* parent, __GETTRACK& tracks)
{
    bool result = false;
    if (!parent)
        return false;
    for (const TiXmlElement* mag = parent->FirstChildElement("mag"); mag;
         mag = mag->NextSiblingElement("mag"))
        result = parseTrack(mag, tracks);
    return result;
}

} // namespace Serak
