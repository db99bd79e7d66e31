// Secure-action documents: reading nonces, Diffie-Hellman values,
// directives, requests and keys, and composing every outgoing document.

#include "Files.h"
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SKDSecAction.h"
#include "SKDSetSecActions.h"

using namespace Serak;

namespace {

// Widens byte by byte without decoding, so it suits ASCII text only; a two-byte UTF-8 character
// would become two wide characters.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

std::wstring WideFixture(const std::string& name)
{
    return dvtest::Widen(dvtest::ReadFixture("messages/docs/" + name));
}

// Copying stops at the first NUL, so '#' fill or the tail of a longer earlier document is not
// compared. If no NUL was written, the fill becomes part of the result and an exact comparison
// fails.
std::string Narrow(const std::vector<wchar_t>& out)
{
    std::string text;
    for (wchar_t c : out) {
        if (c == L'\0')
            break;
        text += static_cast<char>(c);
    }
    return text;
}

const char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";

// ---- nonce ----------------------------------------------------------------

TEST(SecureNonce, ReadsTheRootText)
{
    const std::wstring doc = L"<nonce>0011aabbccdd</nonce>";
    char nonce[SEC_NONCE_SIZE] = "untouched";
    SKDSecAction reader;
    EXPECT_TRUE(reader.GetNonceValue(doc[0], static_cast<int>(doc.size()), nonce));
    EXPECT_STREQ("0011aabbccdd", nonce);

    const std::wstring other = L"<passkey>0011</passkey>";
    std::strcpy(nonce, "untouched");
    // The root's name decides, not its content: under passkey the call fails and nothing is
    // copied.
    EXPECT_FALSE(reader.GetNonceValue(other[0], static_cast<int>(other.size()), nonce));
    EXPECT_STREQ("untouched", nonce);
}

TEST(SecureNonce, LongNonceStaysInsideTheBuffer)
{
    const std::wstring doc = Wide("<nonce>" + std::string(40, 'n') + "</nonce>");
    // The four spare bytes are a guard. Of the 40 characters 31 are kept and a terminator follows,
    // while the byte at index SEC_NONCE_SIZE, the first one out of bounds, has to stay 'x'.
    char buffer[SEC_NONCE_SIZE + 4];
    std::memset(buffer, 'x', sizeof buffer);
    SKDSecAction reader;
    EXPECT_TRUE(reader.GetNonceValue(doc[0], static_cast<int>(doc.size()), buffer));
    EXPECT_EQ(std::string(31, 'n'), buffer);
    EXPECT_EQ('x', buffer[SEC_NONCE_SIZE]);
}

// ---- Diffie-Hellman values ------------------------------------------------

struct DHCase {
    const char* text;
    uint64_t value;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// DHCase. With it a failure shows the text tried instead of raw bytes.
void PrintTo(const DHCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class DHNumbers : public ::testing::TestWithParam<DHCase> {};

// Reading stops at the first character that does not fit the base. A text without usable digits
// yields 0 and still counts as read, so the call returns true even for "key".
TEST_P(DHNumbers, ReadHexAfterLowerCase0xElseDecimal)
{
    const DHCase& c = GetParam();
    const std::wstring doc = Wide(std::string("<diffie_hellman><modulus>") + c.text +
                                  "</modulus></diffie_hellman>");
    // Non-zero presets make both outcomes visible: a result of 0 must have been written over the
    // 7, and base must keep its 8 because the document has no such element.
    _tagHostDHKeys keys = {7, 8, 9};
    SKDSecAction reader;
    EXPECT_TRUE(reader.ParseHostDHKeyValues(doc[0], doc.size(), keys));
    EXPECT_EQ(c.value, keys.modulus);
    EXPECT_EQ(8u, keys.base);
}

// "0X1f" gives 0 because the capital X leaves it decimal and only the leading 0 is read; "0x1fzz"
// gives 1 * 16 + 15 = 31 and drops the rest. The two largest texts both equal 2^64 - 1, the top of
// the range.
INSTANTIATE_TEST_SUITE_P(
    Texts, DHNumbers,
    ::testing::Values(DHCase{"0x1f", 31}, DHCase{"31", 31}, DHCase{"0X1f", 0},
                      DHCase{"0xFFFFFFFFFFFFFFFF", 0xFFFFFFFFFFFFFFFFull},
                      DHCase{"18446744073709551615", 0xFFFFFFFFFFFFFFFFull},
                      DHCase{"123abc", 123}, DHCase{"key", 0}, DHCase{"0x", 0},
                      DHCase{"0x1fzz", 31}));

TEST(SecureDH, HostAndPrinterValues)
{
    // One document serves both readers, and each picks out its own elements. Hexadecimal and
    // decimal texts may be mixed: 0x10 becomes 16 while 77 stays 77. The unknown element at the
    // end does not turn the result into false.
    const std::wstring doc =
        L"<diffie_hellman><modulus>0xfffffffb</modulus><base>5</base>"
        L"<host_interim_key>0x10</host_interim_key><printer_interim_key>77</printer_interim_key>"
        L"<extra>1</extra></diffie_hellman>";
    SKDSecAction reader;
    _tagHostDHKeys keys = {};
    EXPECT_TRUE(reader.ParseHostDHKeyValues(doc[0], doc.size(), keys));
    EXPECT_EQ(0xfffffffbu, keys.modulus);
    EXPECT_EQ(5u, keys.base);
    EXPECT_EQ(16u, keys.host_interim_key);

    long printerKey = -1;
    EXPECT_TRUE(reader.ParsePrinterDHKeyValues(doc[0], doc.size(), printerKey));
    EXPECT_EQ(77, printerKey);
}

// ParseHostDHKeyValues returns true here although it stores nothing, so true is no proof that
// modulus, base or host_interim_key were filled. Presetting the fields, as done here with 1, 2 and
// 3, shows the difference. The printer key is 2 * 16 + 10 = 42.
TEST(SecureDH, OnlyThePrinterKey)
{
    const std::wstring doc = L"<diffie_hellman><printer_interim_key>0x2a</printer_interim_key></diffie_hellman>";
    SKDSecAction reader;
    _tagHostDHKeys keys = {1, 2, 3};
    EXPECT_TRUE(reader.ParseHostDHKeyValues(doc[0], doc.size(), keys));
    EXPECT_EQ(1u, keys.modulus);
    EXPECT_EQ(2u, keys.base);
    EXPECT_EQ(3u, keys.host_interim_key);
    long printerKey = 0;
    EXPECT_TRUE(reader.ParsePrinterDHKeyValues(doc[0], doc.size(), printerKey));
    EXPECT_EQ(42, printerKey);
}

TEST(SecureDH, NothingReadGivesFalse)
{
    SKDSecAction reader;
    _tagHostDHKeys keys = {1, 2, 3};
    long printerKey = 5;
    // The first document has the right root but an empty modulus and an unknown element; the
    // second has a readable modulus under another root. The presets are not renewed between
    // rounds, so the checks after the loop cover both.
    for (const wchar_t* text : {L"<diffie_hellman><modulus/><other>4</other></diffie_hellman>",
                                L"<dh><modulus>4</modulus></dh>"}) {
        const std::wstring doc = text;
        EXPECT_FALSE(reader.ParseHostDHKeyValues(doc[0], doc.size(), keys));
        EXPECT_FALSE(reader.ParsePrinterDHKeyValues(doc[0], doc.size(), printerKey));
    }
    EXPECT_EQ(1u, keys.modulus);
    EXPECT_EQ(5, printerKey);
}

TEST(SecureDH, LongTextIsCutTo63CharactersBeforeReading)
{
    // 70 digits: the value is read from the first 63 only, which overflow to
    // the largest value instead of wrapping.
    const std::wstring doc = Wide("<diffie_hellman><base>" + std::string(70, '9') + "</base></diffie_hellman>");
    _tagHostDHKeys keys = {};
    SKDSecAction reader;
    EXPECT_TRUE(reader.ParseHostDHKeyValues(doc[0], doc.size(), keys));
    EXPECT_EQ(0xFFFFFFFFFFFFFFFFull, keys.base);
}

// ---- action names ---------------------------------------------------------

struct NameCase {
    const char* text;
    const char* normalised;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ActionNames : public ::testing::TestWithParam<NameCase> {};

// GetActionName works in place: the field is both the input and the place for the result. A text
// without a known name, the empty one included, is left as it was.
TEST_P(ActionNames, NormaliseToTheFirstKnownName)
{
    char field[SEC_FIELD_SIZE] = {};
    std::strcpy(field, GetParam().text);
    SKDSecAction::GetActionName(field);
    EXPECT_STREQ(GetParam().normalised, field);
}

// Names are found as case-sensitive substrings, and the order in which they are tried outranks
// their position in the text. cancel_printer_passkey wins over the reset_oem that stands before
// it, and unlock_printer has to be tried before lock_printer, which it contains; otherwise an
// unlock would be turned into a lock.
INSTANTIATE_TEST_SUITE_P(
    Texts, ActionNames,
    ::testing::Values(
        NameCase{"please reset_oem now", "reset_oem"},
        NameCase{"unlock_printer", "unlock_printer"},
        NameCase{"xlock_printer", "lock_printer"},
        NameCase{"reset_oem_and_cancel_printer_passkey", "cancel_printer_passkey"},
        NameCase{"clear_service_log", "clear_service_log"},
        NameCase{"reset_media_auth_cfg", "reset_media_auth_cfg"},
        NameCase{"reset_cards_laminated!", "reset_cards_laminated"},
        NameCase{"RESET_OEM", "RESET_OEM"},
        NameCase{"format_disk", "format_disk"},
        NameCase{"", ""}));

// ---- directive and request ------------------------------------------------

TEST(SecureDirective, ReadsNormalisedNameAttributesAndHmac)
{
    const std::wstring doc = WideFixture("secure_directive.xml");
    _tagSecDirecXML directive;
    // The reader leaves a field alone when its attribute is absent, so clearing the struct first
    // guarantees a terminator for the string comparisons.
    std::memset(&directive, 0, sizeof directive);
    SKDSecAction reader;
    EXPECT_TRUE(reader.ParseSecureDirectiveValues(doc[0], doc.size(), directive));
    EXPECT_STREQ("reset_oem", directive.action_name);
    EXPECT_STREQ("RK760", directive.printer_model);
    EXPECT_STREQ("B7600123", directive.printer_serial);
    EXPECT_STREQ("9f8e7d6c", directive.nonce);
    EXPECT_STREQ("3a5f0c1e77d2", directive.hmac);
}

TEST(SecureDirective, MissingAttributesKeepTheirFields)
{
    const std::wstring doc = L"<action>unlock_printer<printer model=\"RK410\"/></action>";
    _tagSecDirecXML directive;
    std::memset(&directive, 0, sizeof directive);
    std::strcpy(directive.printer_serial, "S1");
    std::strcpy(directive.nonce, "N1");
    SKDSecAction reader;
    // The last child is "printer" without "nonce".
    EXPECT_FALSE(reader.ParseSecureDirectiveValues(doc[0], doc.size(), directive));
    // A false result does not mean an untouched struct: the name and model are stored although the
    // missing nonce fails the call, while the serial and nonce keep what the caller had there.
    EXPECT_STREQ("unlock_printer", directive.action_name);
    EXPECT_STREQ("RK410", directive.printer_model);
    EXPECT_STREQ("S1", directive.printer_serial);
    EXPECT_STREQ("N1", directive.nonce);
}

// The request reader looks one level below the root. In the nested document the printer belongs to
// the action, so its attributes are passed over, yet the call succeeds on the action name alone.
// The flat document puts both elements under the root, and all four fields are filled.
TEST(SecureRequest, ReadsOnlyDirectChildren)
{
    const std::wstring nested =
        L"<secure_action_request><action name=\"lock_printer\">"
        L"<printer model=\"RK460\" serial=\"X\" nonce=\"Y\"/></action></secure_action_request>";
    _tagSecReqXML request;
    std::memset(&request, 0, sizeof request);
    SKDSecAction reader;
    EXPECT_TRUE(reader.ParseSecureRequestValues(nested.c_str(), nested.size(), request));
    EXPECT_STREQ("lock_printer", request.action_name);
    EXPECT_STREQ("", request.printer_model);
    EXPECT_STREQ("", request.nonce);

    const std::wstring flat =
        L"<secure_action_request><action name=\"please unlock_printer\"/>"
        L"<printer model=\"RK460\" serial=\"X\" nonce=\"Y\"/></secure_action_request>";
    EXPECT_TRUE(reader.ParseSecureRequestValues(flat.c_str(), flat.size(), request));
    // Unlike the directive reader, this one stores the name as it stands; reducing it to a known
    // name takes a separate GetActionName call.
    EXPECT_STREQ("please unlock_printer", request.action_name);   // not normalised
    EXPECT_STREQ("RK460", request.printer_model);
    EXPECT_STREQ("X", request.printer_serial);
    EXPECT_STREQ("Y", request.nonce);

    const std::wstring wrong = L"<action name=\"x\"/>";
    EXPECT_FALSE(reader.ParseSecureRequestValues(wrong.c_str(), wrong.size(), request));
    EXPECT_STREQ("please unlock_printer", request.action_name);
}

// ---- keys -----------------------------------------------------------------

TEST(SecureKeys, ReadsTheThreeKeys)
{
    const std::wstring doc =
        L"<keys><host_authentication_key>HK</host_authentication_key>"
        L"<data_encryption_key>DK</data_encryption_key><printer_lock_key>LK</printer_lock_key></keys>";
    _tagSecKeys keys;
    std::memset(&keys, 0, sizeof keys);
    SKDSecAction reader;
    EXPECT_TRUE(reader.ParseSecurityKeys(doc[0], doc.size(), keys));
    EXPECT_STREQ("HK", keys.host_authentication_key);
    EXPECT_STREQ("DK", keys.data_encryption_key);
    EXPECT_STREQ("LK", keys.printer_lock_key);
}

TEST(SecureKeys, LaterSetOverwritesFieldByField)
{
    const std::wstring doc = WideFixture("secure_set_keys.xml");
    _tagSecSetKeys keys;
    std::memset(&keys, 0, sizeof keys);
    SKDSecAction reader;
    EXPECT_TRUE(reader.ParseSetSecurityKeys(doc[0], doc.size(), keys));
    EXPECT_STREQ("old-pass", keys.current_passkey);
    // A later set replaces only the fields it carries, so the result can mix texts from several
    // sets: this one is from the later set, the others remain from before.
    EXPECT_STREQ("second-new", keys.new_passkey);
    EXPECT_STREQ("h-cur", keys.current_host_authentication_key);
    EXPECT_STREQ("h-new", keys.new_host_authentication_key);
    EXPECT_STREQ("d-cur", keys.current_data_encryption_key);
    EXPECT_STREQ("d-new", keys.new_data_encryption_key);
    EXPECT_STREQ("l-cur", keys.current_printer_lock_key);
    EXPECT_STREQ("l-new", keys.new_printer_lock_key);
}

TEST(SecureKeys, LongKeyIsCutTo63)
{
    const std::wstring doc = Wide("<keys><set><new_passkey>" + std::string(80, 'k') +
                                  "</new_passkey></set></keys>");
    _tagSecSetKeys keys;
    // Filling with 'x' instead of zeros shows that the reader writes the terminator itself; over
    // zeros a missing one would go unnoticed.
    std::memset(&keys, 'x', sizeof keys);
    SKDSecAction reader;
    EXPECT_TRUE(reader.ParseSetSecurityKeys(doc[0], doc.size(), keys));
    EXPECT_EQ(std::string(63, 'k'), keys.new_passkey);
    EXPECT_EQ('x', keys.current_passkey[0]);   // the next field is not overrun
}

// The text lands in current_passkey of the struct that key changes also use. An empty passkey
// element counts as a failure and does not clear the value from the earlier call.
TEST(SecureKeys, PasskeyRequest)
{
    const std::wstring doc = L"<passkey>1234</passkey>";
    _tagSecSetKeys keys;
    std::memset(&keys, 0, sizeof keys);
    SKDSecAction reader;
    EXPECT_TRUE(reader.ParseGetSecureActionRequest(doc[0], doc.size(), keys));
    EXPECT_STREQ("1234", keys.current_passkey);
    const std::wstring empty = L"<passkey/>";
    EXPECT_FALSE(reader.ParseGetSecureActionRequest(empty[0], empty.size(), keys));
    EXPECT_STREQ("1234", keys.current_passkey);
}

// ---- composing ------------------------------------------------------------

class SecureComposer : public ::testing::Test {
protected:
    // '#' marks places the composer has not written. 4096 wide characters hold every document
    // composed here, so the size limit matters only in OutputBufferProblems, which brings its own
    // small buffer.
    std::vector<wchar_t> out = std::vector<wchar_t>(4096, L'#');
    SKDSetSecActions composer;
    // Filled by position: action name, model, serial, nonce, hmac. The struct holds pointers, so a
    // test can set a text to nullptr to mean absent.
    _tagSecActionXMLValues values = {"reset_card_count", "RK710", "C7100042", "a1b2c3", "ffee0011"};
    int cap() const { return static_cast<int>(out.size()); }
};

TEST_F(SecureComposer, Nonce)
{
    EXPECT_TRUE(composer.GetNonceXML("a1b2c3", out.data(), cap()));
    EXPECT_EQ(std::string(kDecl) + "<nonce>a1b2c3</nonce>\n", Narrow(out));
    // A null text makes this call fail, whereas the request composer just leaves null texts out.
    EXPECT_FALSE(composer.GetNonceXML(nullptr, out.data(), cap()));
}

// The hmac in values is not written into a request; the directive composer does write it.
TEST_F(SecureComposer, Request)
{
    EXPECT_TRUE(composer.SecureActionRequestXML(values, out.data(), cap()));
    EXPECT_EQ(std::string(kDecl) +
                  "<secure_action_request>\n"
                  "    <action name=\"reset_card_count\">\n"
                  "        <printer model=\"RK710\" serial=\"C7100042\" nonce=\"a1b2c3\" />\n"
                  "    </action>\n"
                  "</secure_action_request>\n",
              Narrow(out));
}

// A null text drops its attribute altogether instead of writing an empty one. The action element
// stays even without a name, since it holds the printer.
TEST_F(SecureComposer, RequestLeavesNullTextsOut)
{
    values.printer_serial = nullptr;
    values.action_name = nullptr;
    EXPECT_TRUE(composer.SecureActionRequestXML(values, out.data(), cap()));
    EXPECT_EQ(std::string(kDecl) +
                  "<secure_action_request>\n"
                  "    <action>\n"
                  "        <printer model=\"RK710\" nonce=\"a1b2c3\" />\n"
                  "    </action>\n"
                  "</secure_action_request>\n",
              Narrow(out));
}

// The directive has the same root as the request but omits the action name, even though values
// contains one, and adds the hmac after the printer. A timeout of 0 means no timeout element at
// all; 30 is written after the hmac.
TEST_F(SecureComposer, DirectiveWithAndWithoutTimeout)
{
    const std::string head = std::string(kDecl) +
                             "<secure_action_request>\n"
                             "    <action>\n"
                             "        <printer model=\"RK710\" serial=\"C7100042\" nonce=\"a1b2c3\" />\n"
                             "        <hmac>ffee0011</hmac>\n";
    const std::string tail = "    </action>\n</secure_action_request>\n";
    EXPECT_TRUE(composer.SecureActionDirectiveXML(values, out.data(), cap(), 0));
    EXPECT_EQ(head + tail, Narrow(out));
    EXPECT_TRUE(composer.SecureActionDirectiveXML(values, out.data(), cap(), 30));
    EXPECT_EQ(head + "        <timeout>30</timeout>\n" + tail, Narrow(out));
}

TEST_F(SecureComposer, Passkey)
{
    EXPECT_TRUE(composer.GetPasskeyXML("old", "new", out.data(), cap()));
    EXPECT_EQ(std::string(kDecl) +
                  "<keys>\n"
                  "    <set>\n"
                  "        <current_passkey>old</current_passkey>\n"
                  "        <new_passkey>new</new_passkey>\n"
                  "    </set>\n"
                  "</keys>\n",
              Narrow(out));
    EXPECT_TRUE(composer.GetSecureActionXML("1234", out.data(), cap()));
    EXPECT_EQ(std::string(kDecl) + "<passkey>1234</passkey>\n", Narrow(out));
    EXPECT_FALSE(composer.GetSecureActionXML(nullptr, out.data(), cap()));
}

// The order of the elements belongs to the composer: filling the data key first here changes
// nothing in the output.
TEST_F(SecureComposer, KeysInTheirOrder)
{
    _tagSecKeys keys;
    std::memset(&keys, 0, sizeof keys);
    std::strcpy(keys.data_encryption_key, "DK");
    std::strcpy(keys.host_authentication_key, "HK");
    std::strcpy(keys.printer_lock_key, "LK");
    EXPECT_TRUE(composer.SetSecureActionXML(keys, out.data(), cap()));
    EXPECT_EQ(std::string(kDecl) +
                  "<keys>\n"
                  "    <host_authentication_key>HK</host_authentication_key>\n"
                  "    <data_encryption_key>DK</data_encryption_key>\n"
                  "    <printer_lock_key>LK</printer_lock_key>\n"
                  "</keys>\n",
              Narrow(out));
}

struct SwitchCase {
    // Becomes the last part of the test name, so GoogleTest needs it unique within the table and
    // made of letters, digits and underscores.
    const char* name;
    bool host, data, lock;
    const char* children;
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class KeyChangeSwitches : public ::testing::TestWithParam<SwitchCase> {};

// All six key texts are passed in every case, so the three switches alone decide which pairs
// appear. A pair is written as a whole, current before new, and the current passkey is there even
// when all switches are off.
TEST_P(KeyChangeSwitches, WriteOnlyTheChosenPairs)
{
    const SwitchCase& c = GetParam();
    std::vector<wchar_t> out(4096, L'#');
    SKDSetSecActions composer;
    EXPECT_TRUE(composer.SetHostAndEncryptXML(out.data(), static_cast<int>(out.size()), "pk", "hc", "hn",
                                              "dc", "dn", "lc", "ln", c.host, c.data, c.lock));
    EXPECT_EQ(std::string(kDecl) + "<keys>\n    <set>\n" +
                  "        <current_passkey>pk</current_passkey>\n" + c.children +
                  "    </set>\n</keys>\n",
              Narrow(out));
}

INSTANTIATE_TEST_SUITE_P(
    Switches, KeyChangeSwitches,
    ::testing::Values(
        SwitchCase{"None", false, false, false, ""},
        SwitchCase{"DataOnly", false, true, false,
                   "        <current_data_encryption_key>dc</current_data_encryption_key>\n"
                   "        <new_data_encryption_key>dn</new_data_encryption_key>\n"},
        SwitchCase{"All", true, true, true,
                   "        <current_host_authentication_key>hc</current_host_authentication_key>\n"
                   "        <new_host_authentication_key>hn</new_host_authentication_key>\n"
                   "        <current_data_encryption_key>dc</current_data_encryption_key>\n"
                   "        <new_data_encryption_key>dn</new_data_encryption_key>\n"
                   "        <current_printer_lock_key>lc</current_printer_lock_key>\n"
                   "        <new_printer_lock_key>ln</new_printer_lock_key>\n"},
        SwitchCase{"HostAndLock", true, false, true,
                   "        <current_host_authentication_key>hc</current_host_authentication_key>\n"
                   "        <new_host_authentication_key>hn</new_host_authentication_key>\n"
                   "        <current_printer_lock_key>lc</current_printer_lock_key>\n"
                   "        <new_printer_lock_key>ln</new_printer_lock_key>\n"}),
    [](const ::testing::TestParamInfo<SwitchCase>& i) { return std::string(i.param.name); });

// Markup characters in a key have to come out as entities, or a passkey such as a<b&c would break
// the document. Double quotes are escaped too, though XML would allow them in element text.
TEST_F(SecureComposer, TextsAreEscapedNotInterpreted)
{
    EXPECT_TRUE(composer.GetPasskeyXML("a<b&c", "\"q\"", out.data(), cap()));
    const std::string doc = Narrow(out);
    EXPECT_NE(std::string::npos, doc.find("<current_passkey>a&lt;b&amp;c</current_passkey>"));
    EXPECT_NE(std::string::npos, doc.find("<new_passkey>&quot;q&quot;</new_passkey>"));
}

// Each call starts a new document. If the second were added to the first, the nonce element would
// show up in this exact comparison.
TEST_F(SecureComposer, OneObjectComposesSeparateDocuments)
{
    EXPECT_TRUE(composer.GetNonceXML("n1", out.data(), cap()));
    EXPECT_TRUE(composer.GetSecureActionXML("p2", out.data(), cap()));
    EXPECT_EQ(std::string(kDecl) + "<passkey>p2</passkey>\n", Narrow(out));
}

TEST_F(SecureComposer, OutputBufferProblems)
{
    EXPECT_FALSE(composer.GetNonceXML("n1", nullptr, 100));
    // The composer is told 10 while the vector has 20 places, so a write beyond the limit hits a
    // '#' instead of foreign memory. The document does not fit and the call fails, yet index 9,
    // the last allowed place, holds a terminator, so the buffer can still be read as a string.
    std::vector<wchar_t> small(20, L'#');
    EXPECT_FALSE(composer.GetNonceXML("n1", small.data(), 10));
    EXPECT_EQ(L'\0', small[9]);
    EXPECT_EQ(L'#', small[10]);
}

TEST_F(SecureComposer, SavedCopyIsReadableByItsOwnerOnly)
{
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char dir[] = "/tmp/dvsecXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    const std::string path = std::string(dir) + "/keys.xml";
    ASSERT_TRUE(composer.GetPasskeyXML("old", "new", out.data(), cap()));
    // With the mask at 0 the file's mode comes from saveJob alone; an inherited mask of 077 would
    // turn even 0666 into 0600 and hide a loose mode. The mask applies to the whole process, so it
    // is put back before the ASSERT, which could leave the test early.
    const mode_t old = umask(0);
    const bool saved = composer.saveJob(path.c_str());
    umask(old);
    ASSERT_TRUE(saved);
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777u);
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    // saveJob takes no text: it writes the document this composer made last, as narrow characters
    // without the terminator.
    EXPECT_EQ(Narrow(out), text.str());
    EXPECT_FALSE(composer.saveJob(static_cast<const char*>(nullptr)));
    unlink(path.c_str());
    rmdir(dir);
}

} // namespace
