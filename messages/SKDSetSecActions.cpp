/*
 * Composes the XML documents that carry nonces, passkeys, keys and secure actions. Each operation
 * calls start(), which drops the previous document and opens a new root, then adds its elements
 * and ends in the wide saveJob. All of them share m_doc, so the path form of saveJob writes the
 * document of the latest operation and has to be called before the next one begins.
 */
#include "SKDSetSecActions.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "SKDFieldReaders.h"
#include "SKDHelper.h"
#include "SKDMessage.h"

namespace Serak {

namespace {

using FieldReaders::FieldText;

// The root's own text; false for a missing text.
bool SetRootText(TiXmlElement* root, const char* text)
{
    // Tested before the text node is allocated, so a refused call leaves nothing to free.
    if (root == nullptr || text == nullptr)
        return false;
    // LinkEndChild takes ownership of the node, and the document deletes it later.
    root->LinkEndChild(new TiXmlText(text));
    return true;
}

} // namespace

SKDSetSecActions::SKDSetSecActions() : m_doc(), m_root(nullptr) {}

SKDSetSecActions::~SKDSetSecActions()
{
    m_doc.Clear();
}

TiXmlElement* SKDSetSecActions::start(const char* rootName)
{
    // Clear deletes the old nodes, so element pointers from an earlier operation are invalid from
    // here on; m_root is replaced at once.
    m_doc.Clear();
    m_root = StartDocument(m_doc, rootName);
    return m_root;
}

bool SKDSetSecActions::GetNonceXML(const char* nonce, wchar_t* out, int outLength)
{
    // Refused before start(), so the document of the previous operation is still intact after a
    // null nonce.
    if (nonce == nullptr)
        return false;
    SetRootText(start("nonce"), nonce);
    return saveJob(out, outLength);
}

bool SKDSetSecActions::SecureActionRequestXML(_tagSecActionXMLValues& values, wchar_t* out,
                                              int outLength)
{
    TiXmlElement* action = SKDHelper::AddTag(start("secure_action_request"), "action");
    SKDHelper::AddTagAttrib(action, "name", values.action_name);
    TiXmlElement* printer = SKDHelper::AddTag(action, "printer");
    SKDHelper::AddTagAttrib(printer, "model", values.printer_model);
    SKDHelper::AddTagAttrib(printer, "serial", values.printer_serial);
    SKDHelper::AddTagAttrib(printer, "nonce", values.nonce);
    return saveJob(out, outLength);
}

bool SKDSetSecActions::SecureActionDirectiveXML(_tagSecActionXMLValues& values, wchar_t* out,
                                                int outLength, int timeout)
{
    // Uses the same root name as the request, but the action has no name attribute and gains an
    // "hmac" child beside the printer.
    TiXmlElement* action = SKDHelper::AddTag(start("secure_action_request"), "action");
    TiXmlElement* printer = SKDHelper::AddTag(action, "printer");
    SKDHelper::AddTagAttrib(printer, "model", values.printer_model);
    SKDHelper::AddTagAttrib(printer, "serial", values.printer_serial);
    SKDHelper::AddTagAttrib(printer, "nonce", values.nonce);
    SKDHelper::AddTagString(action, "hmac", values.hmac);
    // Only 0 suppresses the element; a negative timeout would be written as well.
    if (timeout != 0)
        SKDHelper::AddTagNumber(action, "timeout", timeout);
    return saveJob(out, outLength);
}

bool SKDSetSecActions::GetPasskeyXML(const char* currentPasskey, const char* newPasskey,
                                     wchar_t* out, int outLength)
{
    TiXmlElement* set = SKDHelper::AddTag(start("keys"), "set");
    SKDHelper::AddTagString(set, "current_passkey", currentPasskey);
    SKDHelper::AddTagString(set, "new_passkey", newPasskey);
    return saveJob(out, outLength);
}

bool SKDSetSecActions::GetSecureActionXML(const char* passkey, wchar_t* out, int outLength)
{
    if (passkey == nullptr)
        return false;
    SetRootText(start("passkey"), passkey);
    return saveJob(out, outLength);
}

bool SKDSetSecActions::SetSecureActionXML(_tagSecKeys& keys, wchar_t* out, int outLength)
{
    TiXmlElement* root = start("keys");
    // Named strings keep the c_str() pointers valid for the AddTagString calls below. The sizeof
    // arguments rely on the key members being arrays.
    const std::string host = FieldText(keys.host_authentication_key, sizeof keys.host_authentication_key);
    const std::string data = FieldText(keys.data_encryption_key, sizeof keys.data_encryption_key);
    const std::string lock = FieldText(keys.printer_lock_key, sizeof keys.printer_lock_key);
    SKDHelper::AddTagString(root, "host_authentication_key", host.c_str());
    SKDHelper::AddTagString(root, "data_encryption_key", data.c_str());
    SKDHelper::AddTagString(root, "printer_lock_key", lock.c_str());
    return saveJob(out, outLength);
}

bool SKDSetSecActions::SetHostAndEncryptXML(wchar_t* out, int outLength, const char* currentPasskey,
                                            const char* currentHostKey, const char* newHostKey,
                                            const char* currentDataKey, const char* newDataKey,
                                            const char* currentLockKey, const char* newLockKey,
                                            bool host, bool data, bool lock)
{
    TiXmlElement* set = SKDHelper::AddTag(start("keys"), "set");
    SKDHelper::AddTagString(set, "current_passkey", currentPasskey);
    // The flag alone selects a pair: with `host` false both host keys are ignored even if the
    // caller passed them. The same holds for `data` and `lock`.
    if (host) {
        SKDHelper::AddTagString(set, "current_host_authentication_key", currentHostKey);
        SKDHelper::AddTagString(set, "new_host_authentication_key", newHostKey);
    }
    if (data) {
        SKDHelper::AddTagString(set, "current_data_encryption_key", currentDataKey);
        SKDHelper::AddTagString(set, "new_data_encryption_key", newDataKey);
    }
    if (lock) {
        SKDHelper::AddTagString(set, "current_printer_lock_key", currentLockKey);
        SKDHelper::AddTagString(set, "new_printer_lock_key", newLockKey);
    }
    return saveJob(out, outLength);
}

bool SKDSetSecActions::saveJob(wchar_t* out, int outLength)
{
    return HandOverWide(m_doc, out, outLength);
}

bool SKDSetSecActions::saveJob(const char* path)
{
    if (path == nullptr)
        return false;
    // Keys travel in the clear inside the document: the file is created for
    // its owner only.
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::string text = PrintDocument(m_doc);
    size_t done = 0;
    // write may accept fewer bytes than asked. Of 1000 bytes a first call may take 600; done is
    // then 600 and the next call offers the remaining 400.
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        // A signal arrived before anything was written, so the same range is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 also ends the loop, which could otherwise spin without progress.
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    // close comes first in the condition so that the descriptor is released even after a short
    // write. On false, the file may hold only part of the document.
    return close(fd) == 0 && done == text.size();
}

} // namespace Serak
