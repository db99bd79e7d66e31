// Reader of the secure-action documents: nonces, Diffie-Hellman values,
// action directives and requests, keys and passkey changes. The documents
// carry secrets: nothing here logs or stores them. No key is computed or
// checked; the texts are taken as the printer sends them.
#ifndef SKDSECACTION_H
#define SKDSECACTION_H

#include <cstddef>
#include <cstdint>

class TiXmlElement;

namespace Serak {

const size_t SEC_FIELD_SIZE = 260;     // texts of directives, requests and keys
const size_t SEC_SET_KEY_SIZE = 64;    // texts of a passkey or key change
const size_t SEC_NONCE_SIZE = 32;      // caller's nonce buffer

// Values of a Diffie-Hellman exchange as the host holds them.
struct _tagHostDHKeys {
    uint64_t modulus;
    uint64_t base;
    uint64_t host_interim_key;
};

// A secure-action directive.
struct _tagSecDirecXML {
    char printer_model[SEC_FIELD_SIZE];
    char printer_serial[SEC_FIELD_SIZE];
    char action_name[SEC_FIELD_SIZE];
    char nonce[SEC_FIELD_SIZE];
    char hmac[SEC_FIELD_SIZE];
};

// A secure-action request.
struct _tagSecReqXML {
    char printer_model[SEC_FIELD_SIZE];
    char printer_serial[SEC_FIELD_SIZE];
    char action_name[SEC_FIELD_SIZE];
    char nonce[SEC_FIELD_SIZE];
};

struct _tagSecKeys {
    char data_encryption_key[SEC_FIELD_SIZE];
    char host_authentication_key[SEC_FIELD_SIZE];
    char printer_lock_key[SEC_FIELD_SIZE];
};

struct _tagSecSetKeys {
    char current_data_encryption_key[SEC_SET_KEY_SIZE];
    char new_data_encryption_key[SEC_SET_KEY_SIZE];
    char current_host_authentication_key[SEC_SET_KEY_SIZE];
    char new_host_authentication_key[SEC_SET_KEY_SIZE];
    char current_printer_lock_key[SEC_SET_KEY_SIZE];
    char new_printer_lock_key[SEC_SET_KEY_SIZE];
    char current_passkey[SEC_SET_KEY_SIZE];
    char new_passkey[SEC_SET_KEY_SIZE];
};

// Input of the secure-action composers: terminated texts owned by the
// caller; a null text leaves its element or attribute out.
struct _tagSecActionXMLValues {
    const char* action_name;
    const char* printer_model;
    const char* printer_serial;
    const char* nonce;
    const char* hmac;
};

class SKDSecAction {
public:
    SKDSecAction() {}
    ~SKDSecAction() {}

    // Each entry operation takes the first of `length` wide characters.
    // Without its root it returns false and leaves the record untouched.

    // "nonce": the root's text into `nonce` (SEC_NONCE_SIZE bytes).
    bool GetNonceValue(const wchar_t& text, int length, char* nonce);
    // "diffie_hellman": modulus, base and host interim key.
    bool ParseHostDHKeyValues(const wchar_t& text, unsigned long length, _tagHostDHKeys& keys);
    // "diffie_hellman": the printer's interim key.
    bool ParsePrinterDHKeyValues(const wchar_t& text, unsigned long length, long& printerInterimKey);
    // "action": the normalised action name, printer attributes and hmac.
    bool ParseSecureDirectiveValues(const wchar_t& text, unsigned long length, _tagSecDirecXML& directive);
    // "secure_action_request": action name and printer attributes.
    bool ParseSecureRequestValues(const wchar_t* text, unsigned long length, _tagSecReqXML& request);
    // "keys": the three keys.
    bool ParseSecurityKeys(const wchar_t& text, unsigned long length, _tagSecKeys& keys);
    // "keys": every "set" child.
    bool ParseSetSecurityKeys(const wchar_t& text, unsigned long length, _tagSecSetKeys& keys);
    // "passkey": the root's text into `current_passkey`.
    bool ParseGetSecureActionRequest(const wchar_t& text, unsigned long length, _tagSecSetKeys& keys);

    // Element readers.
    // The four values; true once any of them was read.
    bool ParseDHKeys(const TiXmlElement* element, _tagHostDHKeys& keys, long& printerInterimKey);
    bool ParseDirectiveValues(const TiXmlElement* element, _tagSecDirecXML& directive);
    bool ParseReqValues(const TiXmlElement* element, _tagSecReqXML& request);
    bool ParseHostNEncryptKey(const TiXmlElement* element, _tagSecKeys& keys);
    bool ParsePassKey(const TiXmlElement* element, _tagSecSetKeys& keys);
    bool ParsePassKey1(const TiXmlElement* set, _tagSecSetKeys& keys);

    // Replaces a terminated name (a SEC_FIELD_SIZE field) by the first known
    // action name it contains; unchanged when it holds none.
    static void GetActionName(char* name);
};

} // namespace Serak

#endif // SKDSECACTION_H
