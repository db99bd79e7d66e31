#ifndef DVPRINTJOB_H
#define DVPRINTJOB_H

#include <cups/cups.h>

#include <csignal>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "DvErrorHandler.h"
#include "SKCProtocol.h"
#include "SKCHeader.h"
#include "SKStatus.h"

// Set by the SIGTERM handler of the filter (and by the job control when it
// finds the CUPS job cancelled); every wait of the job control looks at it.
extern volatile sig_atomic_t Canceled;

// The CUPS scheduler calls of the job control and the end of the program,
// in one place so tests can run without a scheduler.
struct DvJobSystem {
    // (job id, ipp_jstate_t) of every job of the queue, all users, all states.
    std::function<std::vector<std::pair<int, int>>(const char* queue)> listJobs;
    std::function<void(const char* queue, int jobId)> cancelJob;
    std::function<void(int status)> exitProgram;

    // The real ones: cupsGetJobs, cupsCancelJob, exit.
    static DvJobSystem Cups();
    // Members left empty fall back to the real ones.
    static void Set(const DvJobSystem& system);
    static const DvJobSystem& Get();
};

// How a card job ended; anything but Printed means the printer did not
// confirm the card printed (see DvPrintJob::MayHaveBeenPrinted).
enum class DvJobEnd {
    Printed,
    NotAnswering,          // the printer never answered the start of the card
    NotUnderstood,         // it answered, but not in a way that could be read
    ConnectionLost,        // the connection to the printer is gone
    CancelledAtPrinter,    // cancelled at the printer (13006, or its cancel codes)
    AbortedAtPrinter,      // aborted at the printer (13007, done with error)
    CancelledFromMessage,  // the user cancelled it from a printer message
    NotFinished,           // the printer never reported it done
};

// Sends one composed card job to the printer as one action and follows it
// to its end, showing printer conditions through the error-dialog service.
class DvPrintJob {
public:
    explicit DvPrintJob(SKCProtocol* protocol);
    ~DvPrintJob() {}

    DvPrintJob(const DvPrintJob&) = delete;
    DvPrintJob& operator=(const DvPrintJob&) = delete;

    void SetRibbonCount(int count) { m_ribbonCount = count; }
    void SetCleanLogCount(int count) { m_cleanCount = count; }

    // Waits for the printer, sends the job, follows it; true when it ended
    // done. Ends the program (status 0) when the job is cancelled in CUPS or
    // by SIGTERM: the frame in hand is finished, and then only the cancel
    // goes out. Once the printer has named the card's action, every other
    // way of giving the card up without the printer's word on how it ended
    // (a time-out, an error) also sends the cancel for it.
    bool PrintJob(unsigned char* job, int size);
    // Starts the action; true when the job may go on.
    bool StartJob(int size);
    bool WriteData(unsigned char* job, unsigned long size);
    // Ends the action; false only when the user cancelled.
    bool EndJob();
    // The status loop; true when the job ended done.
    bool GetJobStatusAndDisplayError();
    // PrinterError when non-zero, else ErrorCode.
    int GetPrinterErrorCode(_SKCResponseHdr hdr);
    // Cancels the CUPS job; the program goes on. 0.
    int CancelCUPSJob();
    // False when the CUPS job has been cancelled (and sets Canceled).
    bool CheckIfJobCancelled();
    // Logs the state's name; 0.
    int GetJobState(ipp_jstate_t state);

    int ActionId() const { return m_actionId; }
    // How the last PrintJob ended.
    DvJobEnd End() const { return m_end; }
    bool JobSent() const { return m_jobSent; }
    // The card's end went out, but the printer did not confirm how the card
    // ended (it stopped answering, could not be understood or was lost, or
    // the user cancelled it from a message): it holds the whole card and may
    // have printed it.
    bool MayHaveBeenPrinted() const;

    // Codes that never raise a message and let the ready wait end.
    static bool IsPassCode(int code);
    // Codes a start or end reply may carry without a message.
    static bool IsStartEndIgnored(int code);
    // The code shown for a job-ending error that only needs an
    // acknowledgement: 7008, 7028, 7039 become 221283, 221284, 221285.
    static int AcknowledgeCode(int code);

private:
    void CloseMessage();
    void Show(int code);
    void Ask(int code);
    bool CancelAsked();
    void CancelAtPrinter();
    void Wait(int seconds);
    // Checks once a second until cancel is asked, the service answers
    // otherwise, or nobody can answer.
    void WaitForCancelAnswer();
    // The link ran out of time: sets how the card ended (not answering, not
    // understood, connection lost) and tells so.
    bool LinkGivenUp();
    // The job is cancelled in CUPS or by SIGTERM: cancels it everywhere and
    // ends the program.
    void EndCancelled();
    // PrintJob but for the cancel of an action given up.
    bool SendAndFollow(unsigned char* job, int size);
    // The printer reported the action done, failed, cancelled or aborted.
    bool PrinterEndedAction() const;

    SKCProtocol* m_protocol;
    int m_actionId;
    Serak::SKJobStatus m_jobStatus;
    DvErrorHandler m_errorHandler;
    bool m_jobSent;
    int m_ribbonCount;
    int m_cleanCount;
    bool m_preWarningShown;
    DvJobEnd m_end;
    bool m_actionKnown;  // the printer named the action (m_actionId)
    bool m_cancelSent;   // the cancel went to the link for this action
    bool m_endSent;      // the end of the action went out whole
    bool m_printerEnded; // a job state of an end was read
};

// Codes of the job control.
enum : int {
    DV_CODE_CANCELLED_AT_PRINTER = 13006,
    DV_CODE_JOB_ABORTED = 13007,
    DV_CODE_LAMINATOR_DOOR_OPEN = 17038,
    DV_CODE_LOW_RIBBON = 221278,
    DV_CODE_HOST_AUTH = 221279,
    DV_CODE_DATA_ENCRYPTION = 221280,
    DV_CODE_PRINTER_PASS_KEY = 221281,
    DV_CODE_INSERT_CARD = 221282,
};

#endif
