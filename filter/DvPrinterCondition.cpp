#include "DvPrinterCondition.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "DvPrintJob.h"
#include "SKErrorText.h"

namespace {

// The job control's own codes that stand for a printer condition.
struct OwnCondition {
    int code;
    int printerCode;     // the printer's code it stands for; 0: reason and words below
    const char* reason;
    const char* words;
};

const OwnCondition kOwn[] = {
    {DV_CODE_INSERT_CARD, 0, "media-needed-warning", "Insert Card"},
    {DV_CODE_LAMINATOR_DOOR_OPEN, 0, "door-open-error", "Laminator door open"},
    // Job errors shown for an acknowledgement.
    {221283, 7008, nullptr, nullptr},
    {221284, 7028, nullptr, nullptr},
    {221285, 7039, nullptr, nullptr},
};

// Every other code of the job control's own (job ended, prompts, notices).
bool IsOwnCode(int code)
{
    return code == DV_CODE_CANCELLED_AT_PRINTER || code == DV_CODE_JOB_ABORTED || code >= DV_CODE_LOW_RIBBON;
}

// Taken by Show and Clear on the main thread and by LogOnly on the
// error-dialog request threads, so their lines never interleave.
// Never destroyed: a request thread may still log while the program exits.
struct State {
    std::mutex lock;
    std::string reason;   // the keyword shown, empty for none
    std::string message;  // the state message shown with it
    bool clearAtExit = false;
};

State& Shown()
{
    static State* state = new State;
    return *state;
}

const char* const kClearedMessage = "INFO: The printer is ready.\n";

void ClearLocked(State& s)
{
    if (s.reason.empty())
        return;
    fprintf(stderr, "STATE: -%s\n", s.reason.c_str());
    fputs(kClearedMessage, stderr);
    s.reason.clear();
    s.message.clear();
}

void ClearAtExit()
{
    DvPrinterCondition::Clear();
}

} // namespace

namespace DvPrinterCondition {

bool Describe(int code, Condition& condition)
{
    for (const OwnCondition& own : kOwn) {
        if (own.code != code)
            continue;
        if (own.printerCode == 0) {
            condition = {own.reason, own.words, 0};
            return true;
        }
        code = own.printerCode;
        break;
    }
    if (code <= 0 || IsOwnCode(code))
        return false;
    condition = {Serak::PrinterErrorReason(code), Serak::PrinterErrorText(code), code};
    return true;
}

void Show(int code)
{
    Condition c;
    State& s = Shown();
    std::lock_guard<std::mutex> hold(s.lock);
    if (!Describe(code, c)) {
        ClearLocked(s);
        return;
    }
    std::string message = std::string("The printer reports: ") + c.words;
    if (c.printerCode != 0)
        message += " (" + std::to_string(c.printerCode) + ")";
    message += ". The card waits at the printer until this is dealt with.";
    if (s.reason == c.reason && s.message == message)
        return;
    if (s.reason != c.reason) {
        if (!s.reason.empty())
            fprintf(stderr, "STATE: -%s\n", s.reason.c_str());
        fprintf(stderr, "STATE: +%s\n", c.reason);
    }
    fprintf(stderr, "INFO: %s\n", message.c_str());
    s.reason = c.reason;
    s.message = message;
    // Every way out of the program takes the condition down, the exits of
    // a cancelled job included.
    if (!s.clearAtExit) {
        s.clearAtExit = true;
        atexit(ClearAtExit);
    }
}

void Clear()
{
    State& s = Shown();
    std::lock_guard<std::mutex> hold(s.lock);
    ClearLocked(s);
}

void LogOnly(const char* text)
{
    State& s = Shown();
    std::lock_guard<std::mutex> hold(s.lock);
    fprintf(stderr, "DEBUG: %s\n", text);
}

} // namespace DvPrinterCondition
