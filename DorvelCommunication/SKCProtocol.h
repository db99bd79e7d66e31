#ifndef SKCPROTOCOL_H
#define SKCPROTOCOL_H

#include <string>

#include "DeviceCommunication.h"
#include "SKCHeader.h"
#include "SKCapabilities.h"
#include "SKConfiguration.h"
#include "SKDStatusParser.h"
#include "SKPrinterInfo.h"
#include "SKSensorInfo.h"
#include "SKStatus.h"

// The printer's command set: every request, read and write that the filter
// and the settings program make, one object per link. It owns its
// DeviceCommunication; deleting the object closes the link.
//
// There is no lock in here: an object serves one thread at a time. A caller
// that shares one object between threads (a status or cleaning thread and the
// buttons of its dialog) serialises its requests itself, or one request's
// frames and answer interleave with another's.
//
// Records: the general-status, job-status, media-status, counter and
// free-memory records (and the capabilities record) are zero-filled before
// their request, so a field the answer leaves out reads as zero or empty.
// The cleaning-status and sensor-state records keep what the caller put in
// them unless the answer names the field.
class SKCProtocol {
public:
    // Queue name of the print filter's link: the CUPS back channel, which
    // the filter program installs as DeviceCommunication's transport builder
    // before it builds its SKCProtocol("filter"). Without that builder,
    // "filter" is looked up like any other queue.
    static const char* const kFilterName; // "filter"

    // Link to the queue's printer, transport chosen from its device URI
    // (every caller of the settings program passes tcp = true).
    SKCProtocol(std::string name, bool tcp);
    // The same with tcp = true; the filter uses it with kFilterName.
    explicit SKCProtocol(std::string name);
    // A USB link built from a device URI text itself; the text is kept for
    // Reconnect.
    SKCProtocol(DeviceCommunication::FromDeviceURI, std::string uri);
    ~SKCProtocol();

    SKCProtocol(const SKCProtocol&) = delete;
    SKCProtocol& operator=(const SKCProtocol&) = delete;

    // Filter: does nothing and returns 1. Otherwise replaces the link with a
    // new one, built as this one was (from the kept URI text or the queue
    // name), and returns 1. The old link is closed first: a USB printer
    // takes one claim at a time.
    int Reconnect();
    // Closes the link and opens it again in place (DeviceCommunication::
    // Reopen): the way back after a failed exchange.
    void Reopen();
    // The link state; below 1 means offline.
    int GetDeviceStatus() const;
    // Why the link is offline, for the words the user is shown.
    LinkOpenFailure OpenFailure() const { return m_dev ? m_dev->OpenFailure() : LinkOpenFailure::kNone; }
    bool IsFilterLink() const { return m_filter; }
    // An exchange of the link ran out of time: every later one fails at once
    // (DeviceCommunication::TimedOut) until Reconnect.
    bool LinkTimedOut() const { return m_dev && m_dev->TimedOut(); }
    // The last PxGetJobStatus got an answer that held a job status.
    bool JobStatusUnderstood() const { return m_jobStatusUnderstood; }
    bool LinkTimedOutMidAnswer() const { return m_dev && m_dev->TimedOutMidAnswer(); }
    // The last exchange's request reached the link whole: the printer may
    // have acted on it even when no answer came.
    bool LastRequestWentOut() const { return m_dev && m_dev->RequestWentOut(); }
    // Exchanges of the link that failed so far (those of earlier links of
    // this object not counted).
    int FailedExchanges() const { return m_dev ? m_dev->FailedExchanges() : 0; }

    // ---- reads --------------------------------------------------------
    // Out read of `command`/`subCode` with the given answer capacity; copies
    // the payload (at most `capacity` bytes) into buf. Always 1.
    int GetDeviceInfo(int command, char* buf, int capacity, int subCode);
    // Fields missing from the answer keep their values. Always 1.
    int PxGetPrinterID(Serak::SKPrinterInfo& info);
    Serak::SKCardCount PxGetCardCount();
    // "%d KB" of the free flash memory; "0 KB" when nothing came back.
    std::string PxGetExtnalFreeMemory();
    bool PxGetConfig(Serak::_SKConfiguration& config);
    // Always 1; the record reads zero when nothing came back.
    int PxGetMediaStatus(MediaStatus& status);
    // The same read; true only when the answer was a media-status document
    // whose ribbon holds its initial size and its panels remaining, each a
    // number, so a caller can tell an answer from no answer.
    bool PxReadMediaStatus(MediaStatus& status);
    bool PxGetGeneralStatus(Serak::SKGeneralStatus& status);
    bool PxGetCapabilities(Serak::_Capabilities& caps, int selector);
    // Cards until the next cleaning; 100 when the answer lacks the count.
    bool PxGetCleaningCardCount(int& count);
    // The printer's bare response header into hdr (zeroed first); 1 when it
    // came, 0 when not (or hdr is null: 1).
    int PxGetResponseHeader(_SKCResponseHdr* hdr);
    // 0 when the exchange failed (record untouched) or its answer held no
    // job status (JobStatusUnderstood false): no code of it counts. Otherwise
    // the answer header's PrinterError when non-zero, else the record's
    // error_code when non-zero, else the answer header's ErrorCode.
    int PxGetJobStatus(Serak::SKJobStatus& status, int actionId);
    bool GetIntensityValues(Serak::_SKConfiguration& config);
    // The exchange's result; the record is untouched when it is false.
    bool GetSensorInfo(Serak::_SKPrinterSensorInfo& info);
    // The exchange's result; the record is untouched when it is false.
    bool GetCleaningStatus(Serak::SKCleaningStatus& status);

    // ---- writes -------------------------------------------------------
    // The one way a configuration reaches the printer. Sends the sections
    // of `mask` only when the read `config` came from gave each of them whole
    // (config.given, Serak::SKConfigGivenBit); a section not given, or one
    // the program never sends, refuses the whole write before a byte goes
    // out (UnsentSections names it). True when the printer answered with an
    // ErrorCode of 0; false when refused, composing failed, the printer did
    // not answer or it reported an error.
    bool SKWSetConfig(Serak::_SKConfiguration config, long mask);
    // The sections the last SKWSetConfig refused as not read; 0 after one
    // that was not refused.
    long UnsentSections() const { return m_unsentSections; }
    // SKWSetConfig with the imaging parameters (mask 0x80).
    bool SendYMCIntensityValueToPrinter(Serak::_SKConfiguration config);
    // Only the feeder mode (mask 0x400000) of an otherwise zero record: the
    // one write whose section is wholly the user's choice, so it needs no
    // read.
    bool SetFeederMode(Serak::_eFeedMode mode);
    // SKWSetConfig with the wired network group (mask 0x2).
    bool SetNetworkParams(Serak::_SKConfiguration config);
    // Writes the printer model (mask 0x1) and/or the printhead serial (0x2).
    // False when composing fails; otherwise the exchange's result.
    bool SetPrinterId(Serak::SKPrinterInfo& info, long mask);

    // ---- device control ------------------------------------------------
    bool SKWSendDeviceControlCommands(char* device, char* text, char* arg, bool on);
    bool SKWSendDeviceControlMotorCmd(int on, int reverse, int speed, int motor);
    bool SKWSendDeviceControlCamCmd(char* text, char* state);

    // ---- print actions ----------------------------------------------------
    // The answer header (action id, flags, errors) lands in hdr.
    bool StartAction(_SKCResponseHdr* hdr, unsigned long type, unsigned long length);
    // Data frames of at most 65,500 bytes; nothing is read. Always true.
    bool PxWriteData(_SKCResponseHdr* hdr, unsigned char* data, unsigned long size);
    bool EndAction(_SKCResponseHdr* hdr);
    // Sent once, no answer. Always true.
    bool PxCancelJob(int actionId);
    bool PxClearPrinterError(_SKCResponseHdr* hdr);
    // Start (action `type`, announced length `size`), data, end; stops at the
    // first step that fails (no answer, or an answer whose code
    // IsFwUpgradeError counts for that step). 1 when all three steps
    // succeeded, -1 otherwise.
    int UpgradeFirmware(unsigned char* data, int size, unsigned long type);

    // ---- helpers ----------------------------------------------------------
    // Packed printer serial number as text, e.g. "06A180501234".
    static std::string SerialNumberToString(unsigned int value);
    // Whether `code` is a firmware-upgrade failure of the action step
    // `command` (0xA0, 0xA1 or 0xA2).
    static bool IsFwUpgradeError(int code, int command);
    // PrinterError when non-zero, else ErrorCode.
    static int GetErrorCode(_SKCResponseHdr hdr);
    // The text with the content of every "key" element blanked out, for logs.
    static std::string WithoutWirelessKey(const std::string& text);

    // Sends nothing; 0.
    int PxGetCardInfo(char* name, Serak::_CustomCardInfo& card);
    // Sends nothing; 0.
    int ClearPrinterErrors();
    // Would set the k-resin front power to `value` on an otherwise zero
    // record (mask 0x80): the gate always refuses it, as nothing of it was
    // read. The first argument is not used. Returns 0.
    int SendKIntensityValueToPrinter(int unused, int value);

    // Answer area of the status and configuration reads.
    static const int kAnswerCapacity = 65536;
    // Answer area of the sensor read.
    static const int kSensorArea = 4096;
    // Composition areas.
    static const int kConfigChars = 4096;
    static const int kPrinterIdChars = 1024;
    static const int kDeviceControlOther = 256;
    static const int kDeviceControlMotorCam = 512;

private:
    // Out read into area (kAnswerCapacity + 1 bytes, zero-filled); the
    // answer text's length, 0 after a failed exchange.
    int OutRead(uint8_t command, uint8_t subCode, char* area);
    bool SendText(uint8_t command, const char* text);
    // A section the user chose whole, with no value of the printer's in it;
    // only SetFeederMode names one.
    struct UserChosen {
        long sections;
    };
    bool SendConfiguration(const Serak::_SKConfiguration& config, long mask, UserChosen chosen);

    DeviceCommunication* m_dev;
    bool m_jobStatusUnderstood = false;
    Serak::SKDStatusParser m_statusParser;
    std::string m_uri;
    bool m_fromUri = false;
    bool m_tcp = true;
    bool m_filter = false;
    long m_unsentSections = 0;
};

#endif
