/*
 * Turns calls into printer requests over one DeviceCommunication link and turns the answers back
 * into records. A text read asks with a command and sub-code, collects the answer in a zero-filled
 * area, measures it up to its first zero and hands it, widened where the parser wants that, to a
 * parser. A write goes the other way: a composer fills an area, which is narrowed if wide and then
 * sent. Configuration writes also pass the gate in SendConfiguration. Print actions run start,
 * data and end in that order. m_jobStatusUnderstood and m_unsentSections hold only the latest
 * verdict, so read them before the next such call.
 */
#include "SKCProtocol.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "HArray.h"
#include "DvDebug.h"
#include "SKDCapsParser.h"
#include "SKDConfigParser.h"
#include "SKDDeviceControl.h"
#include "SKDMessage.h"
#include "SKDPrinterIDParser.h"
#include "SKDSensorParser.h"
#include "SKDSetConfig.h"
#include "SKDSetPrinterInfo.h"

using namespace Serak;

const char* const SKCProtocol::kFilterName = "filter";

namespace {

// Length of the text at the start of a zero-filled area of `cap` bytes.
int TextLength(const char* area, int cap)
{
    // Stops at `cap` when the area holds no zero, so the result never exceeds the area.
    return static_cast<int>(strnlen(area, static_cast<size_t>(cap)));
}

// Hands a narrow answer of `len` bytes to a parser of wide text. The wide
// copy holds the text and a terminating zero; `extra` = 1 counts that zero
// in the length the parser is given.
template <typename Parse>
bool WithWideText(const char* text, int len, int extra, Parse parse)
{
    // One element more than the text, so that even an empty answer (len 0) has a first character
    // to refer to. The copy dies on return: a parser must take what it needs during the call.
    HArray<wchar_t> wide(len + 1);
    BytesToWide(text, static_cast<size_t>(len), wide.Ptr(), static_cast<size_t>(len) + 1);
    return parse(*wide.Ptr(), len + extra);
}

// A child of `parent` named `name` whose text is a whole decimal number.
bool HasNumber(const TiXmlElement* parent, const char* name)
{
    const TiXmlElement* child = parent->FirstChildElement(name);
    const char* text = child != nullptr ? child->GetText() : nullptr;
    if (text == nullptr)
        return false;
    char* end = nullptr;
    // Only the stop position matters, the value is dropped. "250" stops at its terminating zero
    // and passes; "250 m" stops at the space and fails; a text without digits leaves end at its
    // start and fails.
    std::strtol(text, &end, 10);
    return end != text && *end == '\0';
}

} // namespace

// The name alone decides whether this is the filter's link. m_filter then turns Reconnect and
// Reopen into no-ops and selects which debug lines are printed.
SKCProtocol::SKCProtocol(std::string name, bool tcp)
    : m_dev(new DeviceCommunication(name, tcp)), m_tcp(tcp), m_filter(name == kFilterName)
{
}

SKCProtocol::SKCProtocol(std::string name)
    : SKCProtocol(std::move(name), true)
{
}

// m_dev is declared before m_uri and so is initialised first: the link is built while `uri` still
// holds its text, and only then is the text moved away. Swapping the two members in the class
// would hand the link an emptied string.
SKCProtocol::SKCProtocol(DeviceCommunication::FromDeviceURI tag, std::string uri)
    : m_dev(new DeviceCommunication(tag, uri)), m_uri(std::move(uri)), m_fromUri(true)
{
}

SKCProtocol::~SKCProtocol()
{
    delete m_dev;
    m_dev = nullptr;
}

int SKCProtocol::Reconnect()
{
    if (m_filter)
        return 1;
    // Copied now because the link that knows the name is deleted on the next line.
    const std::string queue = m_dev->GetQueueName();
    delete m_dev;
    // If building the new link throws, the destructor then deletes a null pointer instead of the
    // old link a second time, and the inline getters that test m_dev see that there is none.
    m_dev = nullptr;
    m_dev = m_fromUri ? new DeviceCommunication(DeviceCommunication::FromDeviceURI(), m_uri)
                      : new DeviceCommunication(queue, m_tcp);
    return 1;
}

void SKCProtocol::Reopen()
{
    if (!m_filter)
        m_dev->Reopen();
}

int SKCProtocol::GetDeviceStatus() const
{
    return m_dev->GetDeviceStatusInfo();
}

// A failed exchange and an empty answer both give 0, so callers go on to parse an empty text
// rather than stop. Those that must tell the two apart look at the parsed content or use
// SendCmdInOutData directly.
int SKCProtocol::OutRead(uint8_t command, uint8_t subCode, char* area)
{
    _SKCResponseHdr hdr = {};
    if (!m_dev->SendCmdOutData(&hdr, command, area, kAnswerCapacity, 0, 0, subCode))
        return 0;
    // The exchange copies at most kAnswerCapacity bytes; the area's last byte
    // stays zero.
    return TextLength(area, kAnswerCapacity);
}

// Sends the characters without their terminating zero. The result says only whether the exchange
// worked: error codes in the answer header are dropped here, unlike in SendConfiguration.
bool SKCProtocol::SendText(uint8_t command, const char* text)
{
    _SKCResponseHdr hdr = {};
    return m_dev->SendCmdInData(&hdr, command, text, static_cast<int>(strlen(text)), 0, 0, 0, 0);
}

// ---- reads ------------------------------------------------------------------

int SKCProtocol::GetDeviceInfo(int command, char* buf, int capacity, int subCode)
{
    // The upper limit keeps capacity plus header size, computed as an int below, from overflowing.
    // A refused call returns 1 like any other and leaves buf as it was.
    if (!buf || capacity < 0 || capacity > INT_MAX - SKC_RESPONSE_HEADER_SIZE)
        return 1;
    HArray<char> area(capacity + SKC_RESPONSE_HEADER_SIZE);
    _SKCResponseHdr hdr = {};
    if (m_dev->SendCmdOutData(&hdr, static_cast<uint8_t>(command), area.Ptr(), capacity, 0, 0,
            static_cast<uint8_t>(subCode))) {
        // The length comes from the answer header, so it is cut to the caller's buffer: with a
        // capacity of 100, a length of 300 copies 100 bytes and a length of 40 copies 40. No
        // terminating zero is added, and after a failed exchange buf is not touched.
        uint32_t take = hdr.payloadLength;
        if (take > static_cast<uint32_t>(capacity))
            take = static_cast<uint32_t>(capacity);
        memcpy(buf, area.Ptr(), take);
    }
    return 1;
}

int SKCProtocol::PxGetPrinterID(SKPrinterInfo& info)
{
    HArray<char> area(kAnswerCapacity + 1);
    // The length is 0 after a failed read; the parser still runs, and info is not cleared
    // beforehand.
    int len = OutRead(SKC_GET_PRINTER_ID, 0, area.Ptr());
    SKDPrinterIDParser parser;
    parser.ParsePrinterInfo(area.Ptr(), len, info);
    return 1;
}

SKCardCount SKCProtocol::PxGetCardCount()
{
    SKCardCount count;
    memset(&count, 0, sizeof count);
    HArray<char> area(kAnswerCapacity + 1);
    int len = OutRead(SKC_GET_STATUS, SKC_STATUS_COUNTERS, area.Ptr());
    WithWideText(area.Ptr(), len, 0, [&](const wchar_t& text, int n) {
        return m_statusParser.ParseCardCount(text, n, count);
    });
    return count;
}

std::string SKCProtocol::PxGetExtnalFreeMemory()
{
    __MEMORY memory;
    memset(&memory, 0, sizeof memory);
    HArray<char> area(kAnswerCapacity + 1);
    int len = OutRead(SKC_GET_STATUS, SKC_STATUS_FREE_FLASH, area.Ptr());
    WithWideText(area.Ptr(), len, 0, [&](const wchar_t& text, int n) {
        return m_statusParser.GetFlashFreeSpace(text, n, memory);
    });
    char out[32];
    // The shift divides by 1024 and rounds down: 2097152 bytes give "2048 KB", 1023 bytes give "0
    // KB".
    snprintf(out, sizeof out, "%d KB", static_cast<int>(memory.bytes_free >> 10));
    return out;
}

// The record is not zeroed here, and the parser's verdict is the only sign of a failed read. The
// `given` bits of this record later decide which sections SKWSetConfig may send back.
bool SKCProtocol::PxGetConfig(_SKConfiguration& config)
{
    HArray<char> area(kAnswerCapacity + 1);
    int len = OutRead(SKC_GET_CONFIGURATION, 0, area.Ptr());
    SKDConfigParser parser;
    return parser.GetConfiguration(area.Ptr(), len, config);
}

int SKCProtocol::PxGetMediaStatus(MediaStatus& status)
{
    PxReadMediaStatus(status);
    return 1;
}

bool SKCProtocol::PxReadMediaStatus(MediaStatus& status)
{
    memset(&status, 0, sizeof status);
    HArray<char> area(kAnswerCapacity + 1);
    int len = OutRead(SKC_GET_STATUS, SKC_STATUS_MEDIA, area.Ptr());
    bool answered = false;
    WithWideText(area.Ptr(), len, 0, [&](const wchar_t& text, int n) {
        // The answer is parsed twice: here as a document, to judge whether it is a real media
        // status, and below into the record. The caller gets the first verdict; the status
        // parser's own result is dropped, so the record may be partly filled when this returns
        // false.
        TiXmlDocument doc;
        const TiXmlElement* root = ParseWideAnswer(doc, &text, n, "get_media_status");
        // What the media dialog shows of the ribbon: without its two counts
        // it would show "0 of 0".
        const TiXmlElement* ribbon = root != nullptr ? root->FirstChildElement("ribbon") : nullptr;
        answered = ribbon != nullptr && HasNumber(ribbon, "initial_size") && HasNumber(ribbon, "panels_remaining");
        return m_statusParser.ParseMediaStatus(text, n, status);
    });
    return answered;
}

bool SKCProtocol::PxGetGeneralStatus(SKGeneralStatus& status)
{
    memset(&status, 0, sizeof status);
    HArray<char> area(kAnswerCapacity + 1);
    int len = OutRead(SKC_GET_STATUS, SKC_STATUS_GENERAL, area.Ptr());
    return WithWideText(area.Ptr(), len, 0, [&](const wchar_t& text, int n) {
        return m_statusParser.ParseStatus(text, n, status);
    });
}

bool SKCProtocol::PxGetCapabilities(_Capabilities& caps, int selector)
{
    memset(&caps, 0, sizeof caps);
    HArray<char> area(kAnswerCapacity + 1);
    // Only the low 8 bits of the selector go out: 256 would ask for 0.
    int len = OutRead(SKC_GET_CAPABILITIES, static_cast<uint8_t>(selector), area.Ptr());
    SKDCapsParser parser;
    return WithWideText(area.Ptr(), len, 0, [&](const wchar_t& text, int n) {
        return parser.GetCapabilities(text, n, caps);
    });
}

bool SKCProtocol::PxGetCleaningCardCount(int& count)
{
    count = 100;
    HArray<char> area(kAnswerCapacity + 1);
    int len = OutRead(SKC_GET_STATUS, SKC_STATUS_COUNTERS, area.Ptr());
    // This parser is given the terminating zero as part of the length: a 200-character answer is
    // passed as 201. PxGetCardCount reads the same counters but passes 200.
    return WithWideText(area.Ptr(), len, 1, [&](const wchar_t& text, int n) {
        return m_statusParser.ParseCleanLogCount(text, n, count);
    });
}

int SKCProtocol::PxGetResponseHeader(_SKCResponseHdr* hdr)
{
    if (!hdr)
        return 1;
    memset(hdr, 0, sizeof *hdr);
    // Room for the exchange's answer bytes, which are dropped on return; the caller reads the
    // result from hdr.
    char answer[SKC_RESPONSE_HEADER_SIZE] = {};
    // A header that did not come stays zero: no flag is then known.
    return m_dev->SendCmdInOutData(hdr, SKC_GET_STATUS, nullptr, 0, answer, sizeof answer, 0, 0,
        SKC_STATUS_RESPONSE_HEADER) ? 1 : 0;
}

int SKCProtocol::PxGetJobStatus(SKJobStatus& status, int actionId)
{
    HArray<char> area(kAnswerCapacity + 1);
    _SKCResponseHdr hdr = {};
    // The action id travels as four raw bytes in the machine's own byte order, not as text.
    const uint32_t id = static_cast<uint32_t>(actionId);
    // Cleared before the exchange, so that a failed one cannot leave the verdict of an earlier job
    // read standing.
    m_jobStatusUnderstood = false;
    if (!m_dev->SendCmdInOutData(&hdr, SKC_GET_STATUS, reinterpret_cast<const char*>(&id), sizeof id,
            area.Ptr(), kAnswerCapacity, 0, 0, SKC_STATUS_JOB))
        return 0;
    int len = TextLength(area.Ptr(), kAnswerCapacity);
    // Zeroed only after the exchange succeeded: a caller that polls keeps its last record when one
    // request fails.
    memset(&status, 0, sizeof status);
    m_jobStatusUnderstood = WithWideText(area.Ptr(), len, 0, [&](const wchar_t& text, int n) {
        return m_statusParser.ParseJobStatus(text, n, status);
    });
    if (m_filter) {
        hDebugPrint("Action ID %d\n", actionId);
        hDebugPrint("PxGetJobStatus %s\n", area.Ptr());
        hDebugPrint("PrinterError %d\n", hdr.PrinterError);
        hDebugPrint("ErrorCode %d\n", hdr.ErrorCode);
        hDebugPrint("error_code %d\n", status.error_code);
    }
    // Bytes that did not make a job status are no answer: its header's codes
    // are as likely noise as the printer's, and would be shown as its error.
    if (!m_jobStatusUnderstood)
        return 0;
    // The first non-zero code wins. With PrinterError 0, error_code 0 and ErrorCode 5 the result
    // is 5. A result of 0 can mean no error or no usable answer; JobStatusUnderstood tells which.
    if (hdr.PrinterError != 0)
        return hdr.PrinterError;
    if (status.error_code != 0)
        return status.error_code;
    return hdr.ErrorCode;
}

bool SKCProtocol::GetIntensityValues(_SKConfiguration& config)
{
    HArray<char> area(kAnswerCapacity + 1);
    _SKCResponseHdr hdr = {};
    // The exchange's result is not looked at; the parser's verdict on the text in the area is what
    // the caller gets.
    m_dev->SendCmdInOutData(&hdr, SKC_GET_CONFIGURATION, nullptr, 0, area.Ptr(), kAnswerCapacity, 0, 0, 0);
    int len = TextLength(area.Ptr(), kAnswerCapacity);
    SKDConfigParser parser;
    return parser.GetConfiguration(area.Ptr(), len, config);
}

bool SKCProtocol::GetSensorInfo(_SKPrinterSensorInfo& info)
{
    // The request announces the common capacity; only what fits the sensor
    // area (and its terminating zero) is kept.
    HArray<char> answer(kAnswerCapacity + 1);
    _SKCResponseHdr hdr = {};
    if (!m_dev->SendCmdInOutData(&hdr, SKC_GET_STATUS, nullptr, 0, answer.Ptr(), kAnswerCapacity, 0, 0,
            SKC_STATUS_SENSORS))
        return false;
    HArray<char> area(kSensorArea);
    // At most 4095 characters are taken, which leaves the last byte of the zero-filled area as the
    // terminator: an answer of 5000 characters is cut to 4095.
    int len = TextLength(answer.Ptr(), kSensorArea - 1);
    memcpy(area.Ptr(), answer.Ptr(), static_cast<size_t>(len));
    SKDSensorParser parser;
    parser.ParseSensorStates(area.Ptr(), len, info);
    return true;
}

bool SKCProtocol::GetCleaningStatus(SKCleaningStatus& status)
{
    HArray<char> area(kAnswerCapacity + 1);
    _SKCResponseHdr hdr = {};
    if (!m_dev->SendCmdInOutData(&hdr, SKC_GET_STATUS, nullptr, 0, area.Ptr(), kAnswerCapacity, 0, 0,
            SKC_STATUS_CLEANING))
        return false;
    int len = TextLength(area.Ptr(), kAnswerCapacity);
    // As in PxGetCleaningCardCount, the length counts the terminating zero. The parser's verdict
    // is dropped, so true means that the printer answered, not that the record was filled.
    WithWideText(area.Ptr(), len, 1, [&](const wchar_t& text, int n) {
        return m_statusParser.ParseCleaningStatus(text, n, status);
    });
    return true;
}

// ---- writes -----------------------------------------------------------------

std::string SKCProtocol::WithoutWirelessKey(const std::string& text)
{
    // Left without its '>' so that a tag with attributes is found too; the check further down
    // sorts out longer names that merely begin the same way.
    static const std::string open = "<key";
    static const std::string close = "</key>";
    std::string out;
    size_t at = 0;
    for (;;) {
        size_t tag = text.find(open, at);
        if (tag == std::string::npos) {
            out.append(text, at, std::string::npos);
            return out;
        }
        size_t end = text.find('>', tag);
        if (end == std::string::npos) {
            // The tag never ends, so what follows cannot be judged: everything from it on is left
            // out.
            out.append(text, at, tag - at);
            return out;
        }
        out.append(text, at, end + 1 - at);
        // "<key/>" or "<keyboard>...": nothing of a key to hide.
        const bool keyElement = end > tag && text[end - 1] != '/' &&
            (end == tag + open.size() || text[tag + open.size()] == ' ');
        at = end + 1;
        if (!keyElement)
            continue;
        size_t stop = text.find(close, at);
        out += "***";
        if (stop == std::string::npos)
            return out; // an unterminated key: drop the rest
        // Continues at the closing tag itself, which the next round copies; it does not match
        // "<key" because of its slash.
        at = stop;
    }
}

bool SKCProtocol::SKWSetConfig(_SKConfiguration config, long mask)
{
    // No section is exempt: each one in the mask must have come from a read.
    return SendConfiguration(config, mask, UserChosen{0});
}

bool SKCProtocol::SendConfiguration(const _SKConfiguration& config, long mask, UserChosen chosen)
{
    // What was not read is unknown, not zero: it never goes back.
    m_unsentSections = SKConfigUngiven(config.given, mask & ~chosen.sections);
    // A refusal leaves its sections in m_unsentSections. The later failures, in composing or in
    // the exchange, leave it at 0, which is how a caller tells them apart.
    if (m_unsentSections != 0) {
        if (!m_filter)
            hDebugPrint("SKWSetConfig not sent, not read whole: %s\n",
                        SKConfigSectionNames(m_unsentSections).c_str());
        return false;
    }
    HArray<wchar_t> wide(kConfigChars);
    HArray<char> narrow(kConfigChars);
    {
        SKDSetConfig composer;
        if (!composer.SetConfiguration(config, wide.Ptr(), kConfigChars, mask, 0, false))
            return false;
    }
    WideToBytes(wide.Ptr(), wcsnlen(wide.Ptr(), kConfigChars), narrow.Ptr(), kConfigChars);
    // The composed text can carry the wireless key, so it is logged only with the key's content
    // blanked.
    if (!m_filter)
        hDebugPrint("SKWSetConfig %s\n", WithoutWirelessKey(narrow.Ptr()).c_str());

    _SKCResponseHdr hdr = {};
    const bool answered = m_dev->SendCmdInData(&hdr, SKC_SET_CONFIGURATION, narrow.Ptr(),
        TextLength(narrow.Ptr(), kConfigChars), 0, 0, 0, 0);
    if (!m_filter)
        hDebugPrint("SKWSetConfig ErrorCode %d\n", hdr.ErrorCode);
    // Both tests are needed: hdr starts zeroed, so without an answer its ErrorCode could read 0
    // and pass for success.
    return answered && hdr.ErrorCode == 0;
}

bool SKCProtocol::SendYMCIntensityValueToPrinter(_SKConfiguration config)
{
    return SKWSetConfig(config, SKCONFIG_IMAGING);
}

bool SKCProtocol::SetFeederMode(_eFeedMode mode)
{
    _SKConfiguration config;
    memset(&config, 0, sizeof config);
    config.feeder_mode = mode;
    // The zeroed record has no `given` bits, so the gate would refuse it. Naming the section as
    // chosen takes it out of the check: 0x400000 & ~0x400000 leaves 0 to be asked for.
    return SendConfiguration(config, SKCONFIG_FEEDER_MODE, UserChosen{SKCONFIG_FEEDER_MODE});
}

bool SKCProtocol::SetNetworkParams(_SKConfiguration config)
{
    return SKWSetConfig(config, SKCONFIG_ETHERNET);
}

int SKCProtocol::SendKIntensityValueToPrinter(int, int value)
{
    _SKConfiguration config;
    memset(&config, 0, sizeof config);
    config.imaging_parameters.user_power_adjustments.k_resin_front.val = value;
    // The result is dropped, so the refusal shows only in UnsentSections, which this call
    // overwrites.
    SKWSetConfig(config, SKCONFIG_IMAGING); // refused: the record was not read
    return 0;
}

bool SKCProtocol::SetPrinterId(SKPrinterInfo& info, long mask)
{
    HArray<wchar_t> wide(kPrinterIdChars);
    HArray<char> narrow(kPrinterIdChars);
    {
        SKDSetPrinterInfo composer;
        // When composing fails nothing is sent. There is no gate on what was read here, as there
        // is for configurations.
        if (!composer.SetPrinterInfo(info, wide.Ptr(), kPrinterIdChars, mask))
            return false;
    }
    WideToBytes(wide.Ptr(), wcsnlen(wide.Ptr(), kPrinterIdChars), narrow.Ptr(), kPrinterIdChars);
    return SendText(SKC_SET_PRINTER_ID, narrow.Ptr());
}

// ---- device control ---------------------------------------------------------

// The composer's result is not looked at: whatever stands in the area, possibly
// nothing, is sent.
bool SKCProtocol::SKWSendDeviceControlCommands(char* device, char* text, char* arg, bool on)
{
    HArray<char> area(kDeviceControlOther);
    {
        SKDDeviceControl composer;
        composer.RunOtherCommands(device, text, arg, on, area.Ptr(), kDeviceControlOther);
    }
    // SendText measures with strlen, so the area must end in a zero even if the composer filled it
    // to the last byte. The motor and cam commands do the same with their larger area.
    area.Ptr()[kDeviceControlOther - 1] = '\0';
    return SendText(SKC_DEVICE_CONTROL, area.Ptr());
}

bool SKCProtocol::SKWSendDeviceControlMotorCmd(int on, int reverse, int speed, int motor)
{
    HArray<char> area(kDeviceControlMotorCam);
    {
        SKDDeviceControl composer;
        composer.RunMotorCommand(on, reverse, speed, motor, area.Ptr(), kDeviceControlMotorCam);
    }
    area.Ptr()[kDeviceControlMotorCam - 1] = '\0';
    return SendText(SKC_DEVICE_CONTROL, area.Ptr());
}

bool SKCProtocol::SKWSendDeviceControlCamCmd(char* text, char* state)
{
    HArray<char> area(kDeviceControlMotorCam);
    {
        SKDDeviceControl composer;
        composer.RunCamCommand(text, state, area.Ptr(), kDeviceControlMotorCam);
    }
    area.Ptr()[kDeviceControlMotorCam - 1] = '\0';
    return SendText(SKC_DEVICE_CONTROL, area.Ptr());
}

// ---- print actions ----------------------------------------------------------

bool SKCProtocol::StartAction(_SKCResponseHdr* hdr, unsigned long type, unsigned long length)
{
    return m_dev->SendCmdHdr(hdr, type, length);
}

bool SKCProtocol::PxWriteData(_SKCResponseHdr* hdr, unsigned char* data, unsigned long size)
{
    // False only when the link ran out of time before every frame was out.
    return m_dev->WriteData(hdr, data, size);
}

bool SKCProtocol::EndAction(_SKCResponseHdr* hdr)
{
    return m_dev->EndAction(hdr);
}

bool SKCProtocol::PxCancelJob(int actionId)
{
    m_dev->CancelJob(actionId);
    return true;
}

bool SKCProtocol::PxClearPrinterError(_SKCResponseHdr* hdr)
{
    return m_dev->ClearError(hdr);
}

int SKCProtocol::UpgradeFirmware(unsigned char* data, int size, unsigned long type)
{
    // An empty image is accepted, even with a null pointer; a null pointer with a positive size is
    // not.
    if (size < 0 || (size > 0 && !data))
        return -1;
    _SKCResponseHdr hdr = {};
    if (!StartAction(&hdr, type, static_cast<unsigned long>(size)) ||
        IsFwUpgradeError(GetErrorCode(hdr), SKC_START_ACTION))
        return -1;
    // Clears the start answer's first 16 header bytes before hdr serves the next steps.
    memset(&hdr, 0, 16);
    // The result is not tested here: a link that ran out of time also fails the end step that
    // follows.
    PxWriteData(&hdr, data, static_cast<unsigned long>(size));
    // The end step has its own list of failures; a non-zero code outside that list does not stop
    // the upgrade from counting as done.
    if (!EndAction(&hdr) || IsFwUpgradeError(GetErrorCode(hdr), SKC_END_ACTION))
        return -1;
    return 1;
}

// ---- helpers ----------------------------------------------------------------

std::string SKCProtocol::SerialNumberToString(unsigned int value)
{
    static const char* const szPrefixes[] = {
        "000", "06A", "06C", "06J", "10A", "10C", "10J", "12A", "12C", "12J", "Z9J", "C1J", "C3J",
    };
    const unsigned int index = value >> 25;
    // Seven bits reach 127 but the table ends at index 12; from 13 on the placeholder prefix is
    // used.
    const char* prefix = index < sizeof szPrefixes / sizeof szPrefixes[0] ? szPrefixes[index] : "*{*";
    char out[32];
    snprintf(out, sizeof out, "%s%02d%02d%05d", prefix, static_cast<int>((value >> 19) & 0x3F),
        static_cast<int>((value >> 13) & 0x3F), static_cast<int>(value & 0x1FFF));
    return out;
}

bool SKCProtocol::IsFwUpgradeError(int code, int command)
{
    // Codes 6009 to 6014, both ends included, count for all three steps; the others depend on the
    // step. 13003, for example, is a failure at the end but not at the start.
    const bool common = code >= 6009 && code <= 6014;
    switch (command) {
    case SKC_START_ACTION:
        return common || code == 3018 || code == 3022 || code == 3023 || code == 13001 || code == 13002 ||
            code == 13004 || code == 13008 || code == 16003;
    case SKC_ACTION_DATA:
        return common || code == 3013 || code == 3017;
    case SKC_END_ACTION:
        return common || code == 7 || code == 3012 || code == 3013 || code == 3017 || code == 3019 ||
            code == 13003;
    // For a command that is not an action step even the common codes do not count.
    default:
        return false;
    }
}

int SKCProtocol::GetErrorCode(_SKCResponseHdr hdr)
{
    return hdr.PrinterError != 0 ? hdr.PrinterError : hdr.ErrorCode;
}

int SKCProtocol::PxGetCardInfo(char*, _CustomCardInfo&)
{
    SKDConfigParser parser;
    return 0;
}

int SKCProtocol::ClearPrinterErrors()
{
    return 0;
}
