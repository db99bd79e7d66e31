/*
 * Takes one card through the printer and settles how it ended. PrintJob clears the card's state,
 * and SendAndFollow waits for a ready general status, starts the action, writes the data, sends
 * the end and then polls the job status until the card is finished or given up. The bool result
 * says whether the card was printed, and m_end holds the reason. Printer codes go to the user
 * through m_errorHandler, while the queue is reached through the replaceable functions of
 * DvJobSystem. Canceled is shared by all the steps: it is tested again after blocking calls, and
 * once set it leads to EndCancelled, which leaves the program.
 */
#include "DvPrintJob.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "BackChannelCommunication.h"
#include "DvPrinterCondition.h"
#include "DvUtil.h"

// The type allows a signal handler to write it. CheckIfJobCancelled sets it too, so a cancel found
// in the queue ends the card the same way as a signal.
volatile sig_atomic_t Canceled = 0;

namespace {

// Printer codes.
const int kCodeCancelJob = 3003;
// Also a pass code: before sending it does not hold the card, but as a job status it ends the card
// in step 11.
const int kCodeCancelJob2 = 3024;
const int kCodeIgnoredAtStart = 3018;
// As warnings, this code and the next raise the low-ribbon dialog. As an error, kCodeCleaningDue
// holds the card without a dialog, and kCodeCleaningRequired makes the ready loop want a second
// clear status.
const int kCodeCleaningSoon = 7046;
const int kCodeCleaningDue = 7047;
const int kCodeCleaningRequired = 7048;
const int kCodeJobError1 = 7008;
const int kCodeJobError2 = 7028;
const int kCodeJobError3 = 7039;

// Printer and job states.
const int kInsertCard = Serak::PRINTER_STATE_INSERT_CARD;
// Compared with laminator_state, whereas kInsertCard is compared with printer_state; the two are
// not interchangeable.
const int kDoorOpen = Serak::LAMINATOR_STATE_DOOR_OPEN;
// This state alone makes PrintJob return true. It and the three below all mean that the printer
// has closed the action, so no cancel is owed to it afterwards.
const int kDone = Serak::JOB_STATE_DONE_OK;
const int kDoneError = Serak::JOB_STATE_DONE_ERROR;
const int kCancelledByUser = Serak::JOB_STATE_CANCELLED_BY_USER;
const int kCancelledByError = Serak::JOB_STATE_CANCELLED_BY_ERROR;

// Held while g_system is filled or tested for completeness. It is not recursive, so Get has to
// release it before calling Set.
std::mutex g_systemLock;
DvJobSystem g_system;

// Null when PRINTER is not set. cupsGetJobs takes a null name as all queues, so the job can still
// be found by its id. The string belongs to the environment and must not be freed.
const char* QueueOrNull()
{
    return getenv("PRINTER");
}

// For log lines, since passing null to %s is undefined.
const char* QueueText()
{
    const char* queue = QueueOrNull();
    return queue ? queue : "";
}

// kCodeJobError3 is left out on purpose of the callers' logic: it gets an acknowledge code, but
// does not set off the abort handling of steps 6 and 13.
bool IsJobError(int code)
{
    return code == kCodeJobError1 || code == kCodeJobError2;
}

// Job-status answers that cannot be read end the card once they have gone on
// this many of the filter's seconds.
const int kUnreadableSeconds = 30;

} // namespace

DvJobSystem DvJobSystem::Cups()
{
    DvJobSystem s;
    s.listJobs = [](const char* queue) {
        std::vector<std::pair<int, int>> list;
        cups_job_t* jobs = nullptr;
        // The 0 asks for the jobs of all users, and CUPS_WHICHJOBS_ALL includes finished ones.
        // Without the latter a cancelled job would be missing from the list, and
        // CheckIfJobCancelled would take it for completed.
        int count = cupsGetJobs(&jobs, queue, 0, CUPS_WHICHJOBS_ALL);
        for (int i = 0; i < count && jobs; ++i)
            list.emplace_back(jobs[i].id, static_cast<int>(jobs[i].state));
        // The count is 0 for no jobs and -1 on failure. Both give an empty list, so a failed query
        // reads as "not cancelled".
        if (jobs && count > 0)
            cupsFreeJobs(count, jobs);
        return list;
    };
    s.cancelJob = [](const char* queue, int jobId) { cupsCancelJob(queue, jobId); };
    // exit does not unwind the stack: destructors of the caller's local objects do not run.
    s.exitProgram = [](int status) { exit(status); };
    return s;
}

// Members left empty are filled with the CUPS versions, so one function can be replaced alone, and
// Set(DvJobSystem()) restores all three.
void DvJobSystem::Set(const DvJobSystem& system)
{
    DvJobSystem real = Cups();
    std::lock_guard<std::mutex> hold(g_systemLock);
    g_system.listJobs = system.listJobs ? system.listJobs : real.listJobs;
    g_system.cancelJob = system.cancelJob ? system.cancelJob : real.cancelJob;
    g_system.exitProgram = system.exitProgram ? system.exitProgram : real.exitProgram;
}

// Fills the table on first use. The reference is to the shared object, so a later Set changes what
// its holder calls.
const DvJobSystem& DvJobSystem::Get()
{
    {
        std::lock_guard<std::mutex> hold(g_systemLock);
        if (g_system.listJobs && g_system.cancelJob && g_system.exitProgram)
            return g_system;
    }
    Set(DvJobSystem());
    return g_system;
}

// Codes that do not stop a card: the ready loop sends the job in spite of them, and StartJob,
// EndJob and step 12 raise no message for them.
bool DvPrintJob::IsPassCode(int code)
{
    switch (code) {
    case 4016:
    case 19002:
    case 19003:
    case 19004:
    case 19006:
    case kCodeCancelJob2:
        return true;
    default:
        return false;
    }
}

// Wider than IsPassCode: 3018 and 7047 are passed over around the start and the end of the job,
// yet in the ready loop both hold the card.
bool DvPrintJob::IsStartEndIgnored(int code)
{
    return code == 0 || code == kCodeIgnoredAtStart || code == kCodeCleaningDue || IsPassCode(code);
}

// Gives the code to display once the user has to acknowledge the error, for example 221283 for
// 7008. The result is for showing only: comparisons with last need the printer's own code.
int DvPrintJob::AcknowledgeCode(int code)
{
    switch (code) {
    case kCodeJobError1:
        return 221283;
    case kCodeJobError2:
        return 221284;
    case kCodeJobError3:
        return 221285;
    default:
        return code;
    }
}

// A null protocol is tolerated: StartJob then returns false, m_jobSent stays false, and the status
// loop, which uses the pointer unchecked, is never entered.
DvPrintJob::DvPrintJob(SKCProtocol* protocol)
    : m_protocol(protocol), m_actionId(-1), m_jobSent(false), m_ribbonCount(0), m_cleanCount(0),
      m_preWarningShown(false), m_end(DvJobEnd::NotFinished), m_actionKnown(false), m_cancelSent(false),
      m_endSent(false), m_printerEnded(false)
{
    memset(&m_jobStatus, 0, sizeof m_jobStatus);
}

// The queue's state in CUPS follows the printer's message: shown and taken
// down with it.
void DvPrintJob::CloseMessage()
{
    m_errorHandler.CloseErrorDialog();
    DvPrinterCondition::Clear();
}

void DvPrintJob::Show(int code)
{
    // Before the request thread starts: the warning it may write for CUPS
    // comes after the condition.
    DvPrinterCondition::Show(code);
    g_ErrorCode = code;
    m_errorHandler.ShowErrorDialog(code, true);
}

// Unlike Show, this reports no printer condition to CUPS. StartJob uses it for its prompts, which
// are questions rather than faults.
void DvPrintJob::Ask(int code)
{
    g_ErrorCode = code;
    m_errorHandler.ShowErrorDialog(code, false);
}

bool DvPrintJob::CancelAsked()
{
    return m_errorHandler.IsDialogBoxCanceled();
}

// Goes out at most once per card, so the paths that cancel need not know whether another has done
// so. PrintJob clears the flag for the next card.
void DvPrintJob::CancelAtPrinter()
{
    if (!m_protocol || m_cancelSent)
        return;
    m_protocol->PxCancelJob(m_actionId);
    m_cancelSent = true;
}

// Tells PrintJob that nothing is left to cancel, either because a final job state was read or
// because m_end says the printer ended the job itself.
bool DvPrintJob::PrinterEndedAction() const
{
    return m_printerEnded || m_end == DvJobEnd::CancelledAtPrinter || m_end == DvJobEnd::AbortedAtPrinter;
}

// True for doubtful endings only. A connection lost after the end went out gives true; one lost
// during WriteData gives false, as the printer never got the end. Printed gives false because its
// outcome is known.
bool DvPrintJob::MayHaveBeenPrinted() const
{
    if (!m_endSent)
        return false;
    // A cancel from a message goes out after the end: the printer may have
    // printed the card before it came.
    switch (m_end) {
    case DvJobEnd::NotAnswering:
    case DvJobEnd::NotUnderstood:
    case DvJobEnd::ConnectionLost:
    case DvJobEnd::CancelledFromMessage:
    case DvJobEnd::NotFinished:
        return true;
    default:
        return false;
    }
}

void DvPrintJob::Wait(int seconds)
{
    DvSleepSeconds(seconds, &Canceled);
}

// Holds a final message until the user has answered it. The callers then cancel the CUPS job
// whatever the answer was.
void DvPrintJob::WaitForCancelAnswer()
{
    // Another answer ends the wait as "no cancel". Without a service (absent,
    // or gone: it closed the connection or the read failed) nobody can
    // answer: the message went to CUPS instead.
    while (!CancelAsked() && !DvErrorDialogService::IsAnswered() && !DvErrorDialogService::IsAbsent()) {
        if (Canceled)
            EndCancelled();
        Wait(1);
    }
}

// When true, m_end is already set and the caller must stop using the link for this card. A lost
// connection takes precedence; otherwise a time-out inside an answer gives NotUnderstood and one
// without an answer gives NotAnswering.
bool DvPrintJob::LinkGivenUp()
{
    if (!m_protocol || !m_protocol->LinkTimedOut())
        return false;
    // A late answer would be taken for the next one: the link sends nothing
    // more but the card's cancel, and the card ends here.
    hDebugPrint("The printer link ran out of time\n");
    if (BackChannelLost())
        m_end = DvJobEnd::ConnectionLost;
    else
        m_end = m_protocol->LinkTimedOutMidAnswer() ? DvJobEnd::NotUnderstood : DvJobEnd::NotAnswering;
    return true;
}

// Callers rely on this not returning: after most of the Canceled tests the next statement would
// carry on with the card. The cancel to the printer has to precede the exit, as nothing can send
// it later.
void DvPrintJob::EndCancelled()
{
    CloseMessage();
    // Before the printer named an action, nothing of this card is there.
    if (m_actionKnown)
        CancelAtPrinter();
    CancelCUPSJob();
    fflush(stdout);
    // CUPS takes a nonzero status as a failed filter, so a cancelled job leaves with 0.
    DvJobSystem::Get().exitProgram(0);
}

int DvPrintJob::GetPrinterErrorCode(_SKCResponseHdr hdr)
{
    // PrinterError wins when both are set: 7008 with 3018 gives 7008, while 0 with 3018 gives
    // 3018. The result is 0 only if both are 0.
    int code = hdr.PrinterError != 0 ? hdr.PrinterError : hdr.ErrorCode;
    hDebugPrint("GETPRINTERERRORCODE:: The error code is %d\n", code);
    return code;
}

// Does not leave the program, whatever the log line says. The return value is 0 in every case and
// tells nothing about the cancel.
int DvPrintJob::CancelCUPSJob()
{
    int jobId = DvUtil::GetJobId();
    hDebugPrint("Cancelling CUPS JOB with JobID %d\n", jobId);
    DvJobSystem::Get().cancelJob(QueueOrNull(), jobId);
    hDebugPrint("Exiting....\n");
    return 0;
}

// Writes the state to the log and nothing more; the 0 it returns is not a state.
int DvPrintJob::GetJobState(ipp_jstate_t state)
{
    switch (state) {
    case IPP_JSTATE_PENDING:
        hDebugPrint("Job State is waiting to be printed\n");
        break;
    case IPP_JSTATE_HELD:
        hDebugPrint("Job State is held for printing\n");
        break;
    case IPP_JSTATE_PROCESSING:
        hDebugPrint("Job State is currently printing\n");
        break;
    case IPP_JSTATE_STOPPED:
        hDebugPrint("Job State is stopped\n");
        break;
    case IPP_JSTATE_CANCELED:
        hDebugPrint("Job State is canceled\n");
        break;
    case IPP_JSTATE_ABORTED:
        hDebugPrint("Job State is aborted due to an error\n");
        break;
    case IPP_JSTATE_COMPLETED:
        hDebugPrint("Job State is completed\n");
        break;
    default:
        hDebugPrint("Job State is %d\n", static_cast<int>(state));
        break;
    }
    return 0;
}

// Returns true when the job is NOT cancelled, so callers negate it. With the list (12,
// processing), (13, canceled) and job id 13 it sets Canceled and returns false. An aborted job
// counts as not cancelled.
bool DvPrintJob::CheckIfJobCancelled()
{
    int jobId = DvUtil::GetJobId();
    hDebugPrint("CheckIfJobCancelled::Job id is %d -- %s\n", jobId, QueueText());
    std::vector<std::pair<int, int>> jobs = DvJobSystem::Get().listJobs(QueueOrNull());
    hDebugPrint("CheckIfJobCancelled::Number of Jobs found %d\n", static_cast<int>(jobs.size()));
    // A job that is no longer listed has ended.
    int state = IPP_JSTATE_COMPLETED;
    for (const auto& job : jobs) {
        if (job.first == jobId) {
            state = job.second;
            break;
        }
    }
    GetJobState(static_cast<ipp_jstate_t>(state));
    if (state != IPP_JSTATE_CANCELED) {
        hDebugPrint("CheckIfJobCancelled::Job NOT Cancelled by user\n");
        return true;
    }
    hDebugPrint("CheckIfJobCancelled::Job Cancelled by user\n");
    Canceled = 1;
    return false;
}

// m_preWarningShown is not reset here, so the cleaning warning does not come up again for each
// card.
bool DvPrintJob::PrintJob(unsigned char* job, int size)
{
    m_jobSent = false;
    m_end = DvJobEnd::NotFinished;
    m_actionKnown = false;
    m_cancelSent = false;
    m_endSent = false;
    m_printerEnded = false;
    const bool printed = SendAndFollow(job, size);
    // Given up without the printer's word on how it ended: the printer may
    // hold the whole card and print it. The link lets the cancel out even
    // after a time-out, unless it is gone.
    if (!printed && m_actionKnown && !PrinterEndedAction()) {
        hDebugPrint("Cancelling the action given up\n");
        CancelAtPrinter();
    }
    return printed;
}

// After a request the order of the tests matters: the user's cancel first, then the lost
// connection, then the time-out. Each of them must come before the answer is used.
bool DvPrintJob::SendAndFollow(unsigned char* job, int size)
{
    hDebugPrint("Buffer Size is %d\n", size);
    // The code already on display. It keeps the same message from being raised again every second.
    int previous = 0;
    int code = 0;

    // Wait until the printer is ready.
    for (;;) {
        if (Canceled)
            EndCancelled();
        Serak::SKGeneralStatus general;
        memset(&general, 0, sizeof general);
        if (m_protocol)
            m_protocol->PxGetGeneralStatus(general);
        // A read cut short by the cancel leaves a zeroed record, which would
        // pass for a ready printer and send the job.
        if (Canceled)
            EndCancelled();
        if (BackChannelLost()) {
            m_end = DvJobEnd::ConnectionLost;
            return false;
        }
        if (LinkGivenUp())
            return false;

        // The low-ribbon dialog serves for cleaning as well, with m_cleanCount as its number. It
        // does not hold the card: the pass goes on to the error code.
        if ((general.warning == kCodeCleaningSoon || general.warning == kCodeCleaningDue) && !m_preWarningShown) {
            CloseMessage();
            m_preWarningShown = true;
            g_ErrorCode = general.warning;
            g_RibCount = m_cleanCount;
            m_errorHandler.ShowLowRibbonDialog(m_cleanCount);
        }

        // One cause is shown at a time. With the door open and error 7048 pending, the door comes
        // first and 7048 follows once the door is closed.
        if (general.laminator_state == kDoorOpen)
            code = DV_CODE_LAMINATOR_DOOR_OPEN;
        else if (general.printer_state == kInsertCard)
            code = DV_CODE_INSERT_CARD;
        else
            code = general.error;

        if (code == 0) {
            // With the answers 7048, 0, 0 the first 0 does not release the card; it becomes
            // previous further down, and the second 0 leaves the loop.
            if (previous != kCodeCleaningRequired) {
                previous = 0;
                g_ErrorCode = 0;
                CloseMessage();
                break;
            }
            // Cleaning just finished: look once more before sending.
            Wait(1);
        }

        // Cleaning due raises no message, but the card waits on it.
        if (code == kCodeCleaningDue)
            DvPrinterCondition::Show(code);
        // A cancel is read only for a code shown on an earlier pass or one that raises no message.
        // A new 7048 is shown first, and the next pass, where it equals previous, looks for the
        // answer.
        if (code == previous || IsPassCode(code) || code == kCodeCleaningDue) {
            if (CancelAsked()) {
                CancelAtPrinter();
                CancelCUPSJob();
                m_end = DvJobEnd::CancelledFromMessage;
                return false;
            }
            if (IsPassCode(code)) {
                previous = code;
                g_ErrorCode = 0;
                CloseMessage();
                break;
            }
        } else {
            previous = code;
            CloseMessage();
            Show(code);
        }
        Wait(1);
    }

    hDebugPrint("Ribbon Count is %d\n", m_ribbonCount);
    // A count of 0, the value set by the constructor, stays silent, as does anything above 10. The
    // warning does not stop the job.
    if (m_ribbonCount >= 1 && m_ribbonCount <= 10) {
        g_ErrorCode = DV_CODE_LOW_RIBBON;
        g_RibCount = m_ribbonCount;
        m_errorHandler.ShowLowRibbonDialog(m_ribbonCount);
    }

    // Taken before the start to tell silence from an unreadable answer: if the count goes from 120
    // to 128 the printer said something, if it stays at 120 it did not answer.
    const unsigned long long heard = BackChannelBytesReceived();
    bool started = StartJob(size);
    // Cancelled while the start was under way: the printer may hold the
    // action (unnamed when its answer was cut off), and no data follows.
    if (Canceled)
        EndCancelled();
    if (!started) {
        hDebugPrint("StartJob Failed\n");
        // A start the user cancelled set its own end; otherwise the printer
        // gave no answer that could be read.
        if (m_end == DvJobEnd::NotFinished && !LinkGivenUp()) {
            if (BackChannelLost())
                m_end = DvJobEnd::ConnectionLost;
            else if (BackChannelBytesReceived() > heard)
                m_end = DvJobEnd::NotUnderstood;
            else
                m_end = DvJobEnd::NotAnswering;
        }
        // m_jobSent is still false here, so this returns false without polling.
        return GetJobStatusAndDisplayError();
    }
    hDebugPrint("StartJob Successes\n");
    // A size below zero counts as 0, just as in StartJob, so the length announced and the length
    // written agree.
    const bool written = WriteData(job, size > 0 ? static_cast<unsigned long>(size) : 0UL);
    // Cancelled while the data went out: the link stopped after the frame in
    // hand, and no end follows, only the cancel.
    if (Canceled)
        EndCancelled();
    if (written && !BackChannelLost()) {
        hDebugPrint("WriteData Successes\n");
        const bool ended = EndJob();
        if (Canceled)
            EndCancelled();
        if (ended) {
            hDebugPrint("EndJob Successes\n");
            m_jobSent = true;
        } else {
            hDebugPrint("EndJob Failed\n");
            // A null protocol was already refused by StartJob, so false from EndJob means that the
            // user cancelled from the message.
            m_end = DvJobEnd::CancelledFromMessage;
        }
    } else {
        hDebugPrint("WriteData Failed\n");
        // A write that failed without a time-out falls through. As m_jobSent is false the card
        // still ends as not printed, and PrintJob cancels the action.
        if (LinkGivenUp())
            return false;
    }
    if (BackChannelLost()) {
        m_end = DvJobEnd::ConnectionLost;
        return false;
    }
    return GetJobStatusAndDisplayError();
}

// On false, m_end tells the caller why: CancelledFromMessage if the user refused a prompt, still
// NotFinished if the printer gave no usable answer.
bool DvPrintJob::StartJob(int size)
{
    if (!m_protocol)
        return false;
    _SKCResponseHdr hdr;
    memset(&hdr, 0, sizeof hdr);
    bool started = m_protocol->StartAction(&hdr, 0, size > 0 ? static_cast<unsigned long>(size) : 0UL);
    hDebugPrint("ResHdr.HostAuthActive  %d\n", hdr.HostAuthActive() ? 1 : 0);
    hDebugPrint("ResHdr.DataEncryptionActive  %d\n", hdr.DataEncryptionActive() ? 1 : 0);
    hDebugPrint("ResHdr.PrinterPassKeyActive  %d\n", hdr.PrinterPassKeyActive() ? 1 : 0);
    if (!started)
        return false;

    // Known before the prompts, so a cancel from one of them names this job.
    m_actionId = static_cast<int>(hdr.actionId);
    m_actionKnown = true;
    // Cancelled while the answer was awaited: no prompt, only the cancel.
    if (Canceled)
        EndCancelled();

    // Prompts come up in this order, and only for active features. With host authentication and
    // pass key active the user is asked twice, and encryption is skipped.
    const struct {
        bool active;
        int code;
    } prompts[] = {
        {hdr.HostAuthActive(), DV_CODE_HOST_AUTH},
        {hdr.DataEncryptionActive(), DV_CODE_DATA_ENCRYPTION},
        {hdr.PrinterPassKeyActive(), DV_CODE_PRINTER_PASS_KEY},
    };
    for (const auto& prompt : prompts) {
        if (!prompt.active)
            continue;
        CloseMessage();
        Ask(prompt.code);
        if (Canceled)
            EndCancelled();
        if (CancelAsked()) {
            CancelAtPrinter();
            m_end = DvJobEnd::CancelledFromMessage;
            return false;
        }
    }

    int code = GetPrinterErrorCode(hdr);
    // An error code does not fail the start: unless the user cancels, the message stays up and the
    // data follows.
    if (!IsStartEndIgnored(code)) {
        CloseMessage();
        Show(code);
        if (CancelAsked()) {
            CancelAtPrinter();
            m_end = DvJobEnd::CancelledFromMessage;
            return false;
        }
    }
    hDebugPrint("The Action ID is %d\n", m_actionId);
    hDebugPrint("The Error Code Before is %d\n", code);
    return true;
}

// The answer header is dropped. The caller finds out from Canceled and the state of the link why a
// write failed.
bool DvPrintJob::WriteData(unsigned char* job, unsigned long size)
{
    if (!m_protocol)
        return false;
    _SKCResponseHdr hdr;
    memset(&hdr, 0, sizeof hdr);
    return m_protocol->PxWriteData(&hdr, job, size);
}

// Printer errors still give true, because the card may be printing and the status loop has to
// follow it.
bool DvPrintJob::EndJob()
{
    if (!m_protocol)
        return false;
    _SKCResponseHdr hdr;
    memset(&hdr, 0, sizeof hdr);
    m_protocol->EndAction(&hdr);
    // Whatever the answer: once the end went out the printer may print.
    m_endSent = m_protocol->LastRequestWentOut();
    int code = GetPrinterErrorCode(hdr);
    if (!IsStartEndIgnored(code)) {
        CloseMessage();
        Show(code);
        if (CancelAsked()) {
            CancelAtPrinter();
            CancelCUPSJob();
            return false;
        }
    }
    return true;
}

// Each pass reads the general status, then the job status, and works through the numbered steps.
// Their order is part of the logic: an earlier step often ends the pass before a later one could
// misread the same code.
bool DvPrintJob::GetJobStatusAndDisplayError()
{
    hDebugPrint("Checking General Stauts Completed. Process Error Messages\n");
    // Set only after EndJob succeeded, which also guarantees that m_protocol is not null in the
    // loop.
    if (!m_jobSent)
        return false;

    // code is the printer's latest code, while shown is the one displayed, possibly its
    // acknowledge form. last is the code already handled, kept in the printer's own form so that a
    // repeated code raises no second message.
    int code = -1;
    int shown = -1;
    int last = 0;
    int state = 0;
    bool insertShown = false;
    // Set once the end of the job has been put on display. From then on a changed code closes the
    // card instead of opening a fresh error.
    bool ended = false;
    // Keeps its value when a general status cannot be read, unlike general itself, which is zeroed
    // on each pass.
    bool generalClear = false;
    bool acknowledge = false;
    // acknowledge holds for one pass; this one remembers that it was ever set in step 4, for the
    // choice in step 6.
    bool acknowledgeSticky = false;
    // Since when no job status could be read (unset while they can).
    bool unreadable = false;
    // A steady clock, so setting the system time neither shortens nor stretches the limit.
    std::chrono::steady_clock::time_point unreadableSince;

    for (;;) {
        if (Canceled)
            EndCancelled();

        // 1: the general status.
        Serak::SKGeneralStatus general;
        memset(&general, 0, sizeof general);
        bool generalRead = m_protocol->PxGetGeneralStatus(general);
        // No further request goes out once the job is cancelled (the link
        // refuses any but the cancel).
        if (Canceled)
            EndCancelled();
        // Nobody is left to ask: the card ends here, unconfirmed.
        if (BackChannelLost()) {
            m_end = DvJobEnd::ConnectionLost;
            break;
        }
        if (LinkGivenUp())
            break;
        if (generalRead) {
            generalClear = general.error == 0;
            // While the printer waits for a card the job status is not asked for. last keeps the
            // message from being raised again on each pass.
            if (general.printer_state == kInsertCard) {
                code = DV_CODE_INSERT_CARD;
                if (last != DV_CODE_INSERT_CARD) {
                    CloseMessage();
                    last = code = shown = DV_CODE_INSERT_CARD;
                    insertShown = true;
                    Show(DV_CODE_INSERT_CARD);
                }
                if (!CancelAsked()) {
                    if (state == kDone)
                        break;
                    // A card may take minutes to arrive: look once a second.
                    Wait(1);
                    continue;
                }
                CancelCUPSJob();
                CancelAtPrinter();
                CancelCUPSJob();
                m_end = DvJobEnd::CancelledFromMessage;
                break;
            }
            if (insertShown) {
                CloseMessage();
                insertShown = false;
            }
        }

        // 2: the job status.
        Wait(1);
        code = m_protocol->PxGetJobStatus(m_jobStatus, m_actionId);
        state = m_jobStatus.print_state;
        acknowledge = false;
        if (Canceled)
            EndCancelled();
        // Recorded before the link is tested, so that PrintJob sends no cancel for a finished
        // action even if the loop stops right below.
        if (state == kDone || state == kDoneError || state == kCancelledByUser || state == kCancelledByError)
            m_printerEnded = true;
        if (BackChannelLost()) {
            m_end = DvJobEnd::ConnectionLost;
            break;
        }
        if (LinkGivenUp())
            break;
        // A printer that answers, but never with a job status that can be
        // read, would hold the card for ever.
        if (m_protocol->JobStatusUnderstood()) {
            unreadable = false;
        } else if (!unreadable) {
            unreadable = true;
            unreadableSince = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - unreadableSince >=
                   std::chrono::milliseconds(static_cast<long long>(kUnreadableSeconds) * DvSleepUnit())) {
            hDebugPrint("No job status could be read for %d seconds\n", kUnreadableSeconds);
            m_end = DvJobEnd::NotUnderstood;
            break;
        }

        // 3
        if (code == DV_CODE_JOB_ABORTED && state != kDoneError && state != kCancelledByError) {
            hDebugPrint("Ignoring JOB ABORTED since job status is neither done_error nor cancelled_by_error\n");
            code = 0;
            Wait(2);
            if (state == kDone)
                break;
            continue;
        }

        // 4
        if (IsJobError(general.error)) {
            acknowledge = m_jobStatus.error_code == DV_CODE_CANCELLED_AT_PRINTER
                || m_jobStatus.error_code == DV_CODE_JOB_ABORTED || state == kDoneError || state == kCancelledByError;
            if (acknowledge)
                acknowledgeSticky = true;
        }
        if (m_jobStatus.error_code == kCodeJobError3)
            acknowledge = true;

        // 5
        if (!CheckIfJobCancelled() || Canceled)
            EndCancelled();

        // 6
        if (generalClear && IsJobError(code)) {
            if (last != DV_CODE_JOB_ABORTED) {
                CloseMessage();
                code = g_ErrorCode = last = DV_CODE_JOB_ABORTED;
                ended = true;
                Show(DV_CODE_JOB_ABORTED);
                WaitForCancelAnswer();
                CancelCUPSJob();
                m_end = DvJobEnd::AbortedAtPrinter;
                break;
            }
            // The abort message is already up, raised by step 10, so only its answer or a finished
            // job is awaited.
            if (!CancelAsked()) {
                if (state == kDone)
                    break;
                continue;
            }
            m_end = DvJobEnd::AbortedAtPrinter;
            // If an earlier pass needed acknowledging, the abort message is shown once more and
            // must be answered; otherwise the cancel just given is enough.
            if (!acknowledgeSticky) {
                CloseMessage();
                CancelCUPSJob();
                break;
            }
            code = g_ErrorCode = last = DV_CODE_JOB_ABORTED;
            Show(DV_CODE_JOB_ABORTED);
            WaitForCancelAnswer();
            CancelCUPSJob();
            break;
        }

        // 7
        if (code == kCodeJobError1 || code == kCodeJobError2 || code == kCodeJobError3)
            shown = acknowledge ? AcknowledgeCode(code) : code;

        // 8, 9: cancelled at the printer, by its user or by an error.
        if ((state == kCancelledByUser || state == kCancelledByError) && !ended) {
            if (state == kCancelledByUser)
                hDebugPrint("User cancelled the job at OCP\n");
            const int endCode = state == kCancelledByUser ? DV_CODE_CANCELLED_AT_PRINTER : DV_CODE_JOB_ABORTED;
            last = 0;
            code = g_ErrorCode = endCode;
            ended = true;
            CloseMessage();
            Show(endCode);
            WaitForCancelAnswer();
            CancelCUPSJob();
            m_end = state == kCancelledByUser ? DvJobEnd::CancelledAtPrinter : DvJobEnd::AbortedAtPrinter;
            break;
        }

        // 10
        if (state == kDoneError && !ended && last != code) {
            last = 0;
            if (code == 0) {
                code = last = shown = g_ErrorCode = DV_CODE_JOB_ABORTED;
            } else if (code == kCodeJobError1 || code == kCodeJobError2 || code == kCodeJobError3) {
                last = code;
                shown = g_ErrorCode = AcknowledgeCode(code);
            } else {
                shown = g_ErrorCode = code;
            }
            ended = true;
            CloseMessage();
            Show(shown);
            continue;
        }

        // 11
        if (code == kCodeCancelJob) {
            hDebugPrint("Received Error Code 3003 Cancelling the Job\n");
            CancelCUPSJob();
            m_end = DvJobEnd::CancelledAtPrinter;
            break;
        }
        if (code == kCodeCancelJob2) {
            CancelCUPSJob();
            m_end = DvJobEnd::CancelledAtPrinter;
            break;
        }

        // 12
        if (code != last && !IsPassCode(code) && code != kCodeCleaningDue) {
            if (code == kCodeJobError1 || code == kCodeJobError2 || code == kCodeJobError3)
                shown = acknowledge ? AcknowledgeCode(code) : code;
            else
                shown = code;
            // The end was already shown and the code now differs from last. An answered message or
            // an abort message closes the card; after any other error the abort message is still
            // to be shown.
            if (ended) {
                m_end = DvJobEnd::AbortedAtPrinter;
                if (CancelAsked()) {
                    CloseMessage();
                    CancelCUPSJob();
                    break;
                }
                if (last == DV_CODE_JOB_ABORTED) {
                    CloseMessage();
                    CancelCUPSJob();
                    break;
                }
                code = g_ErrorCode = last = DV_CODE_JOB_ABORTED;
                CloseMessage();
                Show(DV_CODE_JOB_ABORTED);
                WaitForCancelAnswer();
                CancelCUPSJob();
                break;
            }
            last = code;
            CloseMessage();
            Show(shown);
        }

        // 13
        if (CancelAsked() || Canceled) {
            // After a job error the cancel acknowledges a job the printer
            // has already given up.
            m_end = ended || IsJobError(code) ? DvJobEnd::AbortedAtPrinter : DvJobEnd::CancelledFromMessage;
            CloseMessage();
            if (IsJobError(code)) {
                code = g_ErrorCode = last = DV_CODE_JOB_ABORTED;
                Show(DV_CODE_JOB_ABORTED);
                WaitForCancelAnswer();
            }
            // The cancel goes first and the printer's error is cleared after it; the answer to the
            // clearing is not examined.
            CancelAtPrinter();
            hDebugPrint("Clearing Printer Clear Error \n");
            _SKCResponseHdr hdr;
            memset(&hdr, 0, sizeof hdr);
            m_protocol->PxClearPrinterError(&hdr);
            CancelCUPSJob();
            break;
        }

        // 14
        Wait(2);
        // Tested last, so a cancel found in the queue or given from a message is still handled for
        // a job that has just finished.
        if (state == kDone)
            break;
    }

    CloseMessage();
    // The last state read overrides the reason set in the loop: if the connection is lost right
    // after a done state was read, the card still counts as printed.
    if (state == kDone) {
        m_end = DvJobEnd::Printed;
        hDebugPrint("PrintJob:: Returning TRUE :: status %d\n", state);
        return true;
    }
    hDebugPrint("PrintJob:: Returning FALSE:: status is %d\n", state);
    return false;
}
