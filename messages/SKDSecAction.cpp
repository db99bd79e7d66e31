/*
 * Turns wide secure-action answers into plain records. An entry operation gives ParseRoot its
 * text, the expected root name and a reader; ParseRoot parses into a local document, runs the
 * reader on the root and drops the tree. Most readers pass a table of child names to Walk, while
 * ParseDHKeys goes through the children itself because its values become numbers. The class keeps
 * nothing between calls. No record is cleared here before it is filled, so a caller that needs
 * blank fields for absent elements has to zero it beforehand.
 */
#include "SKDSecAction.h"

#include <cstdlib>
#include <cstring>

#include <tinyxml.h>

#include "SKDFieldReaders.h"
#include "SKDHelper.h"
#include "SKDMessage.h"

namespace Serak {

using FieldReaders::Field;
using FieldReaders::Walk;

namespace {

// Checked in this order: a name that contains another comes first.
const char* const kActionNames[] = {
    "cancel_printer_passkey",
    "set_single_sided",
    "set_double_sided",
    "reset_physical_address",
    "reset_oem",
    "reset_printer_serial_number",
    "reset_laminator_serial_number",
    "clear_error_log",
    "clear_card_cleaning_log",
    "clear_service_log",
    "reset_card_count",
    "reset_impression_count",
    "reset_system_defaults",
    "reset_cards_laminated",
    "unlock_printer",
    "lock_printer",
    "reset_media_auth_cfg",
};

const size_t kDHTextSize = 64;

// A Diffie-Hellman value: hexadecimal after a leading "0x", else decimal;
// reading stops at the first character outside the number.
bool ReadDHValue(const TiXmlElement* element, uint64_t& value)
{
    char text[kDHTextSize] = {};
    if (!SKDHelper::GetString(element, text, sizeof text))
        return false;
    // Both "0x1F" and "31" give 31. A number beyond 64 bits comes back as the largest uint64_t and
    // a text without digits as 0; both still count as read.
    if (text[0] == '0' && text[1] == 'x')
        value = std::strtoull(text + 2, nullptr, 16);
    else
        value = std::strtoull(text, nullptr, 10);
    return true;
}

// A text of the element or attribute into a fixed field.
#define DV_TEXT(Record, name) \
    { #name, [](const TiXmlElement* e, Record& r) { return SKDHelper::GetString(e, r.name, sizeof r.name); } }

// The printer's attributes into the model, serial and nonce fields; the
// result is whether "nonce" was there.
template <class Record>
bool ReadPrinterAttributes(const TiXmlElement* printer, Record& r)
{
    // The results for model and serial are dropped: a printer element with both but no nonce has
    // them stored and still reports false.
    SKDHelper::GetString(printer, "model", r.printer_model, sizeof r.printer_model);
    SKDHelper::GetString(printer, "serial", r.printer_serial, sizeof r.printer_serial);
    return SKDHelper::GetString(printer, "nonce", r.nonce, sizeof r.nonce);
}

// The action name is not in this table, because ParseSecureDirectiveValues takes it from the
// root's own text before the walk.
const Field<_tagSecDirecXML> kDirectiveFields[] = {
    {"printer", [](const TiXmlElement* e, _tagSecDirecXML& r) { return ReadPrinterAttributes(e, r); }},
    DV_TEXT(_tagSecDirecXML, hmac),
};

// Here the action name is an attribute of an "action" child, and it is stored without going
// through GetActionName.
const Field<_tagSecReqXML> kRequestFields[] = {
    {"action", [](const TiXmlElement* e, _tagSecReqXML& r) {
         return SKDHelper::GetString(e, "name", r.action_name, sizeof r.action_name);
     }},
    {"printer", [](const TiXmlElement* e, _tagSecReqXML& r) { return ReadPrinterAttributes(e, r); }},
};

const Field<_tagSecKeys> kKeyFields[] = {
    DV_TEXT(_tagSecKeys, host_authentication_key),
    DV_TEXT(_tagSecKeys, data_encryption_key),
    DV_TEXT(_tagSecKeys, printer_lock_key),
};

const Field<_tagSecSetKeys> kSetKeyFields[] = {
    DV_TEXT(_tagSecSetKeys, current_passkey),
    DV_TEXT(_tagSecSetKeys, new_passkey),
    DV_TEXT(_tagSecSetKeys, current_host_authentication_key),
    DV_TEXT(_tagSecSetKeys, new_host_authentication_key),
    DV_TEXT(_tagSecSetKeys, current_data_encryption_key),
    DV_TEXT(_tagSecSetKeys, new_data_encryption_key),
    DV_TEXT(_tagSecSetKeys, current_printer_lock_key),
    DV_TEXT(_tagSecSetKeys, new_printer_lock_key),
};

#undef DV_TEXT

// Intake shared by the entry operations: the root, read by `reader`.
template <class Reader>
bool ParseRoot(const wchar_t* text, unsigned long length, const char* rootName, Reader reader)
{
    TiXmlDocument doc;
    // On the usual platforms a length beyond the range of long turns negative in the cast.
    // AnswerText then gives an empty text, no root is found and the result is false.
    const TiXmlElement* root = ParseWideAnswer(doc, text, static_cast<long>(length), rootName);
    if (root == nullptr)
        return false;
    // The reader has to copy what it needs: the root and its texts belong to `doc` and are gone
    // after Clear.
    bool result = reader(root);
    doc.Clear();
    return result;
}

} // namespace

bool SKDSecAction::GetNonceValue(const wchar_t& text, int length, char* nonce)
{
    if (nonce == nullptr)
        return false;
    // A negative length becomes 0, which gives an empty text and fails for want of a root.
    return ParseRoot(&text, length < 0 ? 0ul : static_cast<unsigned long>(length), "nonce",
                     [nonce](const TiXmlElement* root) {
                         return SKDHelper::GetString(root, nonce, static_cast<int>(SEC_NONCE_SIZE));
                     });
}

bool SKDSecAction::ParseHostDHKeyValues(const wchar_t& text, unsigned long length,
                                        _tagHostDHKeys& keys)
{
    return ParseRoot(&text, length, "diffie_hellman", [this, &keys](const TiXmlElement* root) {
        long printerInterimKey = 0;   // not wanted here
        return ParseDHKeys(root, keys, printerInterimKey);
    });
}

bool SKDSecAction::ParsePrinterDHKeyValues(const wchar_t& text, unsigned long length,
                                           long& printerInterimKey)
{
    return ParseRoot(&text, length, "diffie_hellman",
                     [this, &printerInterimKey](const TiXmlElement* root) {
                         _tagHostDHKeys keys = {};   // not wanted here
                         return ParseDHKeys(root, keys, printerInterimKey);
                     });
}

bool SKDSecAction::ParseDHKeys(const TiXmlElement* element, _tagHostDHKeys& keys,
                               long& printerInterimKey)
{
    bool result = false;
    if (element == nullptr)
        return false;
    for (const TiXmlElement* child = element->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        const char* name = child->Value();
        uint64_t* dst = nullptr;
        // Takes the printer's key as 64 bits, so that it shares the reading path of the other
        // values; its address also marks the case for the conversion below.
        uint64_t printerKey = 0;
        if (std::strcmp(name, "modulus") == 0)
            dst = &keys.modulus;
        else if (std::strcmp(name, "base") == 0)
            dst = &keys.base;
        else if (std::strcmp(name, "host_interim_key") == 0)
            dst = &keys.host_interim_key;
        else if (std::strcmp(name, "printer_interim_key") == 0)
            dst = &printerKey;
        else
            continue;
        // A value that cannot be read leaves its target and `result` as they were, so it does not
        // undo an earlier success. A repeated name overwrites the earlier value.
        if (!ReadDHValue(child, *dst))
            continue;
        if (dst == &printerKey)
            printerInterimKey = static_cast<long>(printerKey);
        result = true;
    }
    return result;
}

bool SKDSecAction::ParseSecureDirectiveValues(const wchar_t& text, unsigned long length,
                                              _tagSecDirecXML& directive)
{
    return ParseRoot(&text, length, "action", [this, &directive](const TiXmlElement* root) {
        // The name is the root's own text, reduced in place to a known name where it holds one. It
        // has no say in the result, which comes from the children alone, so a name may be stored
        // even when false is returned.
        if (SKDHelper::GetString(root, directive.action_name, sizeof directive.action_name))
            GetActionName(directive.action_name);
        return ParseDirectiveValues(root, directive);
    });
}

bool SKDSecAction::ParseDirectiveValues(const TiXmlElement* element, _tagSecDirecXML& directive)
{
    return Walk(element, directive, kDirectiveFields);
}

bool SKDSecAction::ParseSecureRequestValues(const wchar_t* text, unsigned long length,
                                            _tagSecReqXML& request)
{
    return ParseRoot(text, length, "secure_action_request",
                     [this, &request](const TiXmlElement* root) { return ParseReqValues(root, request); });
}

bool SKDSecAction::ParseReqValues(const TiXmlElement* element, _tagSecReqXML& request)
{
    return Walk(element, request, kRequestFields);
}

bool SKDSecAction::ParseSecurityKeys(const wchar_t& text, unsigned long length, _tagSecKeys& keys)
{
    // ParseSetSecurityKeys expects the same root name, "keys", so the root cannot tell the two
    // documents apart. The caller has to choose: this one reads the keys directly under the root,
    // the other inside "set" children.
    return ParseRoot(&text, length, "keys",
                     [this, &keys](const TiXmlElement* root) { return ParseHostNEncryptKey(root, keys); });
}

bool SKDSecAction::ParseHostNEncryptKey(const TiXmlElement* element, _tagSecKeys& keys)
{
    return Walk(element, keys, kKeyFields);
}

bool SKDSecAction::ParseSetSecurityKeys(const wchar_t& text, unsigned long length,
                                        _tagSecSetKeys& keys)
{
    return ParseRoot(&text, length, "keys",
                     [this, &keys](const TiXmlElement* root) { return ParsePassKey(root, keys); });
}

bool SKDSecAction::ParsePassKey(const TiXmlElement* element, _tagSecSetKeys& keys)
{
    bool result = false;
    if (element == nullptr)
        return false;
    // The sets write into one shared record, so one may carry the passkeys and the next the lock
    // keys. The result is that of the last set, even if an earlier one was read; without a set it
    // is false.
    for (const TiXmlElement* set = element->FirstChildElement("set"); set;
         set = set->NextSiblingElement("set"))
        result = ParsePassKey1(set, keys);
    return result;
}

bool SKDSecAction::ParsePassKey1(const TiXmlElement* set, _tagSecSetKeys& keys)
{
    return Walk(set, keys, kSetKeyFields);
}

bool SKDSecAction::ParseGetSecureActionRequest(const wchar_t& text, unsigned long length,
                                               _tagSecSetKeys& keys)
{
    // Only current_passkey is written; the other fields of the record are left alone.
    return ParseRoot(&text, length, "passkey", [&keys](const TiXmlElement* root) {
        return SKDHelper::GetString(root, keys.current_passkey, sizeof keys.current_passkey);
    });
}

void SKDSecAction::GetActionName(char* name)
{
    if (name == nullptr)
        return;
    // Table order decides, not the position in the text. "unlock_printer" also contains
    // "lock_printer" but is caught by its own, earlier entry; a text with both "lock_printer" and
    // "clear_error_log" becomes "clear_error_log".
    for (const char* known : kActionNames) {
        if (std::strstr(name, known) != nullptr) {
            // The known name is never longer than the text that holds it.
            std::memmove(name, known, std::strlen(known) + 1);
            return;
        }
    }
}

} // namespace Serak
