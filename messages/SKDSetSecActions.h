// Composer of the secure-action documents. Each operation empties the
// object's document first, so one object composes any number of messages.
// The documents carry secrets: they are handed to the caller only, never
// logged, and no copy is kept on disk.
#ifndef SKDSETSECACTIONS_H
#define SKDSETSECACTIONS_H

#include <tinyxml.h>

#include "SKDSecAction.h"

namespace Serak {

class SKDSetSecActions {
public:
    SKDSetSecActions();
    ~SKDSetSecActions();

    // Every operation prints its document into `out` (`outLength` wide
    // characters, terminator included) and returns whether that succeeded.
    // A null text leaves its element or attribute out; the texts of the
    // "nonce" and "passkey" roots are required.
    bool GetNonceXML(const char* nonce, wchar_t* out, int outLength);
    bool SecureActionRequestXML(_tagSecActionXMLValues& values, wchar_t* out, int outLength);
    // "timeout" is written only when `timeout` is not 0.
    bool SecureActionDirectiveXML(_tagSecActionXMLValues& values, wchar_t* out, int outLength,
                                  int timeout);
    bool GetPasskeyXML(const char* currentPasskey, const char* newPasskey, wchar_t* out,
                       int outLength);
    bool GetSecureActionXML(const char* passkey, wchar_t* out, int outLength);
    bool SetSecureActionXML(_tagSecKeys& keys, wchar_t* out, int outLength);
    bool SetHostAndEncryptXML(wchar_t* out, int outLength, const char* currentPasskey,
                              const char* currentHostKey, const char* newHostKey,
                              const char* currentDataKey, const char* newDataKey,
                              const char* currentLockKey, const char* newLockKey,
                              bool host, bool data, bool lock);

    bool saveJob(wchar_t* out, int outLength);
    // Writes the document to `path`, readable by its owner only.
    bool saveJob(const char* path);

private:
    TiXmlDocument m_doc;
    TiXmlElement* m_root;

    // Empties the document and starts a new one with root `rootName`.
    TiXmlElement* start(const char* rootName);

    SKDSetSecActions(const SKDSetSecActions&) = delete;
    SKDSetSecActions& operator=(const SKDSetSecActions&) = delete;
};

} // namespace Serak

#endif // SKDSETSECACTIONS_H
