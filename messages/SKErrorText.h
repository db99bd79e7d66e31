// The printer's error and warning codes in words, with the CUPS
// printer-state-reasons keyword that fits each. One table for the settings
// program (Device Info status) and the print filter (the queue's state while
// a card waits on the printer).
#ifndef SKERRORTEXT_H
#define SKERRORTEXT_H

namespace Serak {

// Words for a code of the general status' error or warning field (or of a
// job status); "Alarm" for a code not listed.
const char* PrinterErrorText(int code);

// The printer-state-reasons keyword for the code, severity suffix included
// ("media-jam-error", "marker-supply-low-warning"): a standard keyword where
// one fits, else kVendorReasonError / kVendorReasonWarning.
const char* PrinterErrorReason(int code);

// The one vendor keyword of the codes no standard keyword fits.
extern const char* const kVendorReasonError;
extern const char* const kVendorReasonWarning;

} // namespace Serak

#endif
