#ifndef DEVICECOMMAND_H
#define DEVICECOMMAND_H

#include <QString>

class SKCProtocol;

// A device-control command that waits for the user's "Ok" in the progress
// dialog. The page that builds it keeps it alive until the dialog's modal run
// has ended.
struct DeviceCommand {
    QString elementName; // "transport", "calibrate", ...
    QString elementText; // the route, "tricolor", ...
    QString argument;    // attribute value (empty for the routes)
    int on = 0;          // non-zero: sent with the on flag set
};

// Sends the command as a device-control document, its texts as Latin-1.
// The exchange's result.
bool SendDeviceCommand(SKCProtocol* link, const DeviceCommand& command);

#endif
