#ifndef DVPRINTERCONDITION_H
#define DVPRINTERCONDITION_H

// What the queue shows in CUPS while a card waits on the printer: the state
// message names the printer's error or warning in words ("INFO:") and
// printer-state-reasons carry its keyword ("STATE: +media-jam-error"). The
// job control shows a condition together with the printer's message and
// takes it down with it; the program takes down whatever is left when it
// ends. Lines go to standard error, only when the condition changes.
namespace DvPrinterCondition {

struct Condition {
    const char* reason; // printer-state-reasons keyword
    const char* words;
    int printerCode;    // the printer's code, 0 for a state of its own
};

// The condition of a code the job control shows: a printer code, or one of
// its own for the insert-card state, the laminator door and the acknowledged
// job errors. Its other codes (job cancelled or aborted, prompts, notices)
// have none: false.
bool Describe(int code, Condition& condition);

// Shows the code's condition in place of the one shown; a code without one
// clears it.
void Show(int code);
// Takes down what was shown; nothing when nothing was.
void Clear();

// Writes a line to the scheduler's log alone ("DEBUG:"), from any thread.
// Any "WARNING:" line would become the job's message and stay it, over the
// printer's words of the lines above, until the job ends.
void LogOnly(const char* text);

} // namespace DvPrinterCondition

#endif
