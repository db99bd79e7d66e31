// The printer's error and warning codes in words, with their CUPS state
// reasons: one table for the settings program and the filter.
#include <gtest/gtest.h>

#include <string>

#include "SKErrorText.h"

namespace {

// A reason of nullptr would not do for an unlisted code: the table expects the vendor's error
// keyword there.
struct ErrorCase {
    int code;
    const char* text;
    const char* reason;
};

TEST(PrinterErrorText, WordsAndStateReasonOfEachCode)
{
    // The table keeps the c_str() pointers of these two strings, so they must be declared before
    // it and stay unchanged while it is in use.
    const std::string vendorError = Serak::kVendorReasonError;
    const std::string vendorWarning = Serak::kVendorReasonWarning;
    const ErrorCase cases[] = {
        {4001, "Out of Cards", "media-empty-error"},
        {4003, "Card Jam", "media-jam-error"},
        {4014, "Card not detected", "media-needed-error"},
        {5001, "Out of ribbon", "marker-supply-empty-error"},
        {4010, "Out of transfer film", "marker-supply-empty-error"},
        {5009, "Ribbon Low", "marker-supply-low-warning"},
        {7008, "Cover open", "cover-open-error"},
        {7028, "Options Cover Open", "cover-open-error"},
        {7039, "Card Jam in Printer", "media-jam-error"},
        {7034, "Reject bin full", "output-area-full-error"},
        // No standard keyword fits: the vendor's.
        {5003, "Ribbon Jam", vendorError.c_str()},
        {7046, "Clean Printer", vendorWarning.c_str()},
        {7047, "Clean Printer", vendorWarning.c_str()},
        {7048, "Clean Printer", vendorError.c_str()},
        // Not listed.
        {13, "Alarm", vendorError.c_str()},
        {4004, "Alarm", vendorError.c_str()},
        {0, "Alarm", vendorError.c_str()},
        {-1, "Alarm", vendorError.c_str()},
    };
    for (const ErrorCase& c : cases) {
        // Compares characters, not addresses. EXPECT lets the loop go on after a mismatch, and the
        // streamed code tells which row failed.
        EXPECT_STREQ(Serak::PrinterErrorText(c.code), c.text) << c.code;
        EXPECT_STREQ(Serak::PrinterErrorReason(c.code), c.reason) << c.code;
    }
    // The vendor rows above compare against the same constants, so a changed keyword would pass
    // there. Spelling both out here pins the literal text.
    EXPECT_EQ(vendorError, "com.halvo-printer-alarm-error");
    EXPECT_EQ(vendorWarning, "com.halvo-printer-alarm-warning");
}

} // namespace
