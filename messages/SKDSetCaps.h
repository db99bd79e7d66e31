// Composer of a "capabilities" document from a capabilities record.
//
// The object keeps one document for its whole life and never empties it, so
// it composes one message: SetCapabilities once, then destruction.
#ifndef SKDSETCAPS_H
#define SKDSETCAPS_H

#include <cstddef>

#include <tinyxml.h>

#include "SKCapabilities.h"

namespace Serak {

// What SetCapabilities composes.
enum : int {
    CAPS_SELECT_ALL = 0,               // the whole document
    CAPS_SELECT_MAG_ENCODER = 1,       // "mag_encoder" only
    CAPS_SELECT_INTERNAL_ENCODER = 2,  // "contact_station" and "internal_encoder" only
};

class SKDSetCaps {
public:
    SKDSetCaps();
    ~SKDSetCaps();

    // It keeps a pointer into its own document: a copy would point into the
    // original's.
    SKDSetCaps(const SKDSetCaps&) = delete;
    SKDSetCaps& operator=(const SKDSetCaps&) = delete;

    // Composes the part of `caps` that `selector` names (any other selector:
    // an empty root) and prints it into `out`, at most `capacity` wide
    // characters. "print_system" follows `direct` alone. False for a null
    // buffer or a document that cannot be printed into it. Lists are read up
    // to their counts; a list without an array writes no entries.
    bool SetCapabilities(const _Capabilities& caps, wchar_t* out, int capacity, int selector,
                         bool direct);

    // The children of the root for `selector`; result of the last one added.
    bool addCapabilities(TiXmlElement* root, const _Capabilities& caps, int selector);

    // Prints the document into `out` (at most `capacity` wide characters).
    bool saveJob(wchar_t* out, int capacity);
    // Writes the document to `path`; false for a null path.
    bool saveJob(const char* path);

    // Group writers. Each returns the result of the last element it wrote,
    // false when it wrote none.
    bool addHostPorts(TiXmlElement* root, const _Capabilities& caps);
    bool addDevicePorts(TiXmlElement* root, const _Capabilities& caps);
    // Port entries named `entryName` under `parent`.
    bool addPorts(TiXmlElement* parent, const _PortCaps* ports, int count, const char* entryName);
    bool addSWInterfaces(TiXmlElement* root, const _Capabilities& caps);
    bool addOcpLanguages(TiXmlElement* root, const _Capabilities& caps);
    bool addImageSharpeningLevels(TiXmlElement* root, const _Capabilities& caps);
    bool addSecurityCaps(TiXmlElement* root, const _SecurityCaps& security);
    bool addMemoryCaps(TiXmlElement* root, const _Capabilities& caps);
    bool addGraphicFormatsCaps(TiXmlElement* root, const _Capabilities& caps);
    bool addFontsCaps(TiXmlElement* root, const _Capabilities& caps);
    bool addTemplateCaps(TiXmlElement* root, const _Capabilities& caps);
    bool addGraphicsCaps(TiXmlElement* root, const _Capabilities& caps);
    bool addMediaPathCaps(TiXmlElement* root, const _Capabilities& caps);
    bool addImageCaps(TiXmlElement* root, const _Capabilities& caps);
    bool addInternalEncoder(TiXmlElement* root, const _InternalEncoderInfo& encoder);
    bool addInternalEncoderOnly(TiXmlElement* root, const _InternalEncoderInfo& encoder);
    bool addBarCodes(TiXmlElement* root, const _Capabilities& caps);

    // Converters: each writes the name of `code` into `out` (`size` bytes,
    // cut and terminated) and reports whether the code is known. A null
    // buffer or a size of 0 gets nothing and gives false.
    bool printSystemTypeToString(int code, char* out, size_t size);  // follows the direct switch
    bool printTypeToString(int code, char* out, size_t size);
    bool LaminatorToString(int code, char* out, size_t size);
    bool LamTypeToString(int code, char* out, size_t size);  // unknown code: buffer left as it was
    bool MagHeadTypeToString(int code, char* out, size_t size);
    bool magStripeLocationToString(int code, char* out, size_t size);
    bool portTypeToString(int code, char* out, size_t size);
    bool protocolToString(int code, char* out, size_t size);
    bool transportToString(int code, char* out, size_t size);
    bool encAlgToString(int code, char* out, size_t size);
    bool graphicFormatToString(int code, char* out, size_t size);
    bool CommsChannelFromInt(int code, char* out, size_t size);
    bool ContactlessEncFromInt(int code, char* out, size_t size);
    bool ribbonTypeToString(int code, char* out, size_t size);
    bool feederTypeToString(int code, char* out, size_t size);
    bool feederSmartToString(int code, char* out, size_t size);

private:
    TiXmlDocument m_doc;
    TiXmlElement* m_root;
    bool m_direct;
};

} // namespace Serak

#endif // SKDSETCAPS_H
