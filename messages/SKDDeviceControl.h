// Writer of "device_control" documents: single mechanisms of the printer
// (motors, cam, fans, sensors, clutches, laminator, radio, calibration,
// RFID, cleaning).
#ifndef SKDDEVICECONTROL_H
#define SKDDEVICECONTROL_H

#include <tinyxml.h>

#include "SKDHelper.h"

namespace Serak {

// Name of the debug copy of the last composed command, in
// DvPaths::TmpDir().
extern const char* const kDeviceControlCopyName;  // "composedXML"

// Motors of RunMotorCommand, by number.
enum SKDMotor {
    SKD_MOTOR_CARD_FEED = 0,  // "card_feed"
    SKD_MOTOR_CARD_X = 1,     // "card_x"
    SKD_MOTOR_RIBBON = 2,     // "ribbon"
    SKD_MOTOR_HEAD_LIFT = 3,  // "head_lift"
    SKD_MOTOR_OPTIONS = 4,    // "options"
    SKD_MOTOR_FLIPPER = 5,    // "flipper"
};

// One command document: the declaration, the root "device_control" and one
// child named after the device. Every composing call starts the document
// afresh, so an object may be reused. Each call prints the document into
// `out` (at most outLen - 1 characters and a terminator) and returns true;
// false for a null `out` or outLen below 1, and when the document would
// not be complete (a null element name). A document longer than the buffer
// is cut and still gives true.
class SKDDeviceControl : public TiXmlDocument {
public:
    SKDDeviceControl();
    ~SKDDeviceControl();

    // "motor": state on/off, direction, distance (motors 1 and 3), speed
    // (all but motor 2); the text names the motor.
    bool RunMotorCommand(int on, int reverse, int speed, int motor, char* out, int outLen);
    // "cam" with attribute "state" and the given text.
    bool RunCamCommand(char* text, char* state, char* out, int outLen);
    // An element named `device`; fan/sensor/clutch take "state", advance
    // "panel", laminator "spool", radio "iterations".
    bool RunOtherCommands(char* device, char* text, char* arg, bool on, char* out, int outLen);
    // "motor" by mode: 0 off, 1 on with direction and speed, 2 warm-up.
    bool RunMotorCommand(char* name, int mode, int period, float rpm, int speed, bool forward,
                         char* out, int outLen);
    // "calibrate" by type 1..6.
    bool RunCalibrateCommand(char* name, int type, float torque, float rpm, char* out, int outLen);
    // An element named `name` ("rfid" gets "antenna"); text off/on/modulate.
    bool RunRFIDCommands(char* name, int state, int antenna, char* out, int outLen);

    // Writes the debug copy and prints the current document into `out`.
    bool saveJob(char* out, int outLen);
    // Saves the current document to `path`; false for a null path.
    bool saveJob(char* path);

private:
    SKDDeviceControl(const SKDDeviceControl&) = delete;
    SKDDeviceControl& operator=(const SKDDeviceControl&) = delete;

    // Clears the document and adds the declaration, the root and the child
    // `device`; null when the name is missing.
    TiXmlElement* StartCommand(const char* device);
    bool Finish(TiXmlElement* device, char* out, int outLen);

    TiXmlElement* m_root;
};

}  // namespace Serak

#endif  // SKDDEVICECONTROL_H
