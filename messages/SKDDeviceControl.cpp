/*
 * Composes one printer command as an XML document and hands it back as text. Each Run method takes
 * the same path: StartCommand empties the document and puts a fresh child under the root, the
 * method adds attributes and text to that child, and Finish prints the result through saveJob. The
 * helpers in between accept a null element, so a missing device name turns into a failure only at
 * Finish.
 */
#include "SKDDeviceControl.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "SKDMessage.h"

namespace Serak {

const char* const kDeviceControlCopyName = "composedXML";

namespace {

// Indexed by SKDMotor, so the order must follow that enum.
const char* const kMotorNames[] = {"card_feed", "card_x", "ribbon", "head_lift", "options", "flipper"};

void SetText(TiXmlElement* elem, const char* text)
{
    if (elem != nullptr && text != nullptr)
        elem->LinkEndChild(new TiXmlText(text));
}

// One decimal, so 12.34 becomes "12.3"; 64 bytes hold even the largest float written out in full.
std::string Decimal1(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
    return text;
}

bool Is(const char* text, const char* word)
{
    return text != nullptr && std::strcmp(text, word) == 0;
}

}  // namespace

SKDDeviceControl::SKDDeviceControl() : m_root(nullptr) {}

SKDDeviceControl::~SKDDeviceControl() {}

TiXmlElement* SKDDeviceControl::StartCommand(const char* device)
{
    // The object may still hold the last command. Clearing deletes the nodes m_root pointed to, so
    // m_root has to be set again right after.
    Clear();
    m_root = StartDocument(*this, "device_control");
    return SKDHelper::AddTag(m_root, device);
}

bool SKDDeviceControl::Finish(TiXmlElement* device, char* out, int outLen)
{
    if (device == nullptr)
        return false;
    return saveJob(out, outLen);
}

bool SKDDeviceControl::RunMotorCommand(int on, int reverse, int speed, int motor, char* out, int outLen)
{
    TiXmlElement* elem = StartCommand("motor");
    // Only exactly 1 switches on; 0, 2 or -1 all send "off", which carries neither direction nor
    // speed.
    if (on != 1) {
        SKDHelper::AddTagAttrib(elem, "state", "off");
    } else {
        // With reverse 0, speed 50 and motor 3 this gives state "on", direction "forward",
        // distance "0", speed 50 and the text "head_lift".
        SKDHelper::AddTagAttrib(elem, "state", "on");
        SKDHelper::AddTagAttrib(elem, "direction", reverse != 0 ? "reverse" : "forward");
        if (motor == SKD_MOTOR_CARD_X || motor == SKD_MOTOR_HEAD_LIFT)
            SKDHelper::AddTagAttrib(elem, "distance", "0");
        if (motor != SKD_MOTOR_RIBBON)
            SKDHelper::AddTagAttrib(elem, "speed", speed);
    }
    // A number outside 0 to 5 must not index the table; the element then goes out without a motor
    // name.
    if (motor >= 0 && motor <= SKD_MOTOR_FLIPPER)
        SetText(elem, kMotorNames[motor]);
    return Finish(elem, out, outLen);
}

bool SKDDeviceControl::RunCamCommand(char* text, char* state, char* out, int outLen)
{
    TiXmlElement* elem = StartCommand("cam");
    SKDHelper::AddTagAttrib(elem, "state", state);
    SetText(elem, text);
    return Finish(elem, out, outLen);
}

bool SKDDeviceControl::RunOtherCommands(char* device, char* text, char* arg, bool on, char* out, int outLen)
{
    TiXmlElement* elem = StartCommand(device);
    // Sent as it is unless a laminator calibration below replaces it: "scal 2" becomes spool
    // "bottom" with the text "scal".
    const char* body = text;
    if (Is(device, "fan") || Is(device, "sensor") || Is(device, "clutch")) {
        SKDHelper::AddTagAttrib(elem, "state", on ? "on" : "off");
    } else if (Is(device, "advance")) {
        SKDHelper::AddTagAttrib(elem, "panel", arg);
    } else if (Is(device, "laminator")) {
        // "scal", "scal 1" and "scal 2" calibrate both, the top or the
        // bottom spool; the printer takes the bare word "scal".
        const char* spool = Is(text, "scal") ? "both" : Is(text, "scal 1") ? "top" : Is(text, "scal 2") ? "bottom" : nullptr;
        if (spool != nullptr) {
            SKDHelper::AddTagAttrib(elem, "spool", spool);
            body = "scal";
        }
    } else if (Is(device, "radio")) {
        if (Is(text, "scan"))
            SKDHelper::AddTagAttrib(elem, "iterations", "1");
    }
    SetText(elem, body);
    return Finish(elem, out, outLen);
}

bool SKDDeviceControl::RunMotorCommand(char* /*name*/, int mode, int period, float rpm, int speed, bool forward,
                                       char* out, int outLen)
{
    TiXmlElement* elem = StartCommand("motor");
    // This form does not name the motor, and a mode other than 0, 1 or 2 leaves a bare element.
    if (mode == 0) {
        SKDHelper::AddTagAttrib(elem, "state", "off");
    } else if (mode == 1) {
        SKDHelper::AddTagAttrib(elem, "state", "on");
        SKDHelper::AddTagAttrib(elem, "direction", forward ? "forward" : "reverse");
        SKDHelper::AddTagAttrib(elem, "speed", speed);
    } else if (mode == 2) {
        SKDHelper::AddTagAttrib(elem, "state", "warm_up");
        SKDHelper::AddTagAttrib(elem, "rpm", Decimal1(rpm).c_str());
        SKDHelper::AddTagAttrib(elem, "period", period);
    }
    return Finish(elem, out, outLen);
}

bool SKDDeviceControl::RunCalibrateCommand(char* /*name*/, int type, float torque, float rpm, char* out, int outLen)
{
    // Slot 0 is a filler so that type indexes the table directly.
    static const char* const kTypes[] = {nullptr, "low", "high", "calc", "mot_cur_off", "mot_cur_on", "save_cal"};
    TiXmlElement* elem = StartCommand("calibrate");
    if (type >= 1 && type <= 6) {
        SKDHelper::AddTagAttrib(elem, "type", kTypes[type]);
        if (type == 1 || type == 2) {
            SKDHelper::AddTagAttrib(elem, "torque", Decimal1(torque).c_str());
            SKDHelper::AddTagAttrib(elem, "rpm", Decimal1(rpm).c_str());
        }
    }
    return Finish(elem, out, outLen);
}

bool SKDDeviceControl::RunRFIDCommands(char* name, int state, int antenna, char* out, int outLen)
{
    static const char* const kStates[] = {"off", "on", "modulate"};
    TiXmlElement* elem = StartCommand(name);
    if (Is(name, "rfid"))
        SKDHelper::AddTagAttrib(elem, "antenna", antenna);
    if (state >= 0 && state <= 2)
        SetText(elem, kStates[state]);
    return Finish(elem, out, outLen);
}

bool SKDDeviceControl::saveJob(char* out, int outLen)
{
    if (out == nullptr || outLen < 1)
        return false;
    WriteDocumentCopy(*this, kDeviceControlCopyName);
    const std::string text = PrintDocument(*this);
    size_t n = text.size();
    // Cut by bytes to leave room for the terminator: with outLen 10 at most 9 are copied and
    // out[9] ends the text. The test for outLen below 1 keeps this subtraction from wrapping.
    if (n > static_cast<size_t>(outLen) - 1)
        n = static_cast<size_t>(outLen) - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return true;
}

bool SKDDeviceControl::saveJob(char* path)
{
    return SaveDocument(*this, path);
}

}  // namespace Serak
