/*
 * Maps a printer code to display words and to a CUPS state keyword through one constant table.
 * Both public lookups share Find and supply their own fallback, so callers get a usable string for
 * any code.
 */
#include "SKErrorText.h"

namespace Serak {

namespace {

constexpr char kVendorError[] = "com.halvo-printer-alarm-error";
constexpr char kVendorWarning[] = "com.halvo-printer-alarm-warning";

struct ErrorRow {
    int code;
    const char* text;
    const char* reason; // null: the vendor keyword of an error
};

// Warnings the printer reports while it still prints (low ribbon, cleaning
// due) carry a "-warning" keyword; everything else stops the card.
const ErrorRow kErrors[] = {
    {4001, "Out of Cards", "media-empty-error"},
    {4002, "Invalid Card", nullptr},
    {4003, "Card Jam", "media-jam-error"},
    {4010, "Out of transfer film", "marker-supply-empty-error"},
    {4011, "Invalid transfer film", nullptr},
    {4012, "Retransfer film Jam", nullptr},
    {4013, "Retransfer motion error", nullptr},
    {4014, "Card not detected", "media-needed-error"},
    {5001, "Out of ribbon", "marker-supply-empty-error"},
    {5002, "Invalid ribbon", nullptr},
    {5003, "Ribbon Jam", nullptr},
    {5004, "Ribbon motion error", nullptr},
    {5005, "A/D converter error", nullptr},
    {5006, "Ribbon back-EMF error", nullptr},
    {5007, "Ribbon color detect error", nullptr},
    {5009, "Ribbon Low", "marker-supply-low-warning"},
    {7002, "Card clean error", nullptr},
    {7008, "Cover open", "cover-open-error"},
    {7023, "Cam Init Error", nullptr},
    {7028, "Options Cover Open", "cover-open-error"},
    {7032, "Card Jam in ATM", "media-jam-error"},
    {7034, "Reject bin full", "output-area-full-error"},
    {7039, "Card Jam in Printer", "media-jam-error"},
    {7046, "Clean Printer", kVendorWarning},
    {7047, "Clean Printer", kVendorWarning},
    {7048, "Clean Printer", nullptr},
};

// A plain scan in table order, so the first row would win if a code were listed twice. The result
// points into the static table, or is null for an unlisted code.
const ErrorRow* Find(int code)
{
    for (const ErrorRow& row : kErrors)
        if (row.code == code)
            return &row;
    return nullptr;
}

} // namespace

// The header's extern declarations give these constants external linkage; without them, const
// pointers at namespace scope would stay private to this source.
const char* const kVendorReasonError = kVendorError;
const char* const kVendorReasonWarning = kVendorWarning;

// The text is static storage and must not be freed.
const char* PrinterErrorText(int code)
{
    const ErrorRow* row = Find(code);
    return row != nullptr ? row->text : "Alarm";
}

// Both a missing row and a null reason fall back to the error keyword. So 7046 gives the vendor
// warning, while 7048, with the same words, gives the vendor error.
const char* PrinterErrorReason(int code)
{
    const ErrorRow* row = Find(code);
    return row != nullptr && row->reason != nullptr ? row->reason : kVendorError;
}

} // namespace Serak
