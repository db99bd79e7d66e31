/*
 * Turns the reason a printer link did not open into the fixed text of the offline message, one
 * text per known cause and a general one after the switch.
 */
#include "DvOfflineText.h"

// The result points to a string literal, so nobody frees it; the properties window decodes it as
// Latin-1, so plain ASCII wording is needed.
const char* OfflineText(LinkOpenFailure why)
{
    switch (why) {
    case LinkOpenFailure::kNoAccess:
        return "The printer is connected by USB, but this user may not use it. Only the user at the computer's "
               "screen and keyboard (once the driver's USB rule has taken effect) and members of the group lp may "
               "use a USB printer. See \"USB access\" in the driver's README for how to give access.";
    case LinkOpenFailure::kBusy:
        return "The printer is connected by USB, but another program is using it (a print job, or another window "
               "of these settings). Try again when that program has finished with the printer.";
    case LinkOpenFailure::kNotFound:
        return "No printer with this queue's serial number is connected by USB. Check the USB cable connection to "
               "the printer, that it is powered on, and that it is online";
    case LinkOpenFailure::kTimedOut:
        return "The printer is connected by USB but did not answer in time. Check that it is powered on and "
               "online; switch it off and on again if it still does not answer";
    case LinkOpenFailure::kNone:
        // Leaves the switch for the general text, as a value without a case would, so the result
        // is never null.
        break;
    }
    return "The printer is offline. Check the network / USB cable connection to the printer, "
           "that is powered on, and that it is online";
}
