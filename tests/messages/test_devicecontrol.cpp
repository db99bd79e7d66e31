// Composing "device_control" commands.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "DvPaths.h"
#include "SKDDeviceControl.h"
#include "scratch_tmp_dir.h"

using namespace Serak;

namespace {

// Must exceed every complete document expected here and also the largest outLen in CutCase,
// because the cut test reads the byte at index outLen, at most 117.
const int kOutLen = 1024;

// Builds the full expected text around one child line: XML declaration, root element, the child
// indented by four spaces, and a newline after the closing root tag. Comparisons are byte for
// byte, so a change in indentation or in the final newline fails every test that uses it.
std::string Doc(const std::string& child)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
           "<device_control>\n"
           "    " + child + "\n"
           "</device_control>\n";
}

// GoogleTest constructs fixtures without arguments, so the name handed to the base is fixed here.
// The inherited CopyPath and ReadCopy give the tests access to the copy on disk that a command
// leaves besides filling the caller's buffer.
class DeviceControl : public ScratchTmpDir {
protected:
    DeviceControl() : ScratchTmpDir("composedXML") {}
};

// Mutable texts for the char* parameters.
struct Words {
    // For fan, sensor and clutch the bool argument becomes the state attribute, independently of
    // the element text: the text "on" with false gives state="off" around "on". Each array size
    // counts the terminator, so a longer word needs a larger array.
    char fan[4] = "fan";
    char sensor[7] = "sensor";
    char clutch[7] = "clutch";
    // Here the third argument becomes the panel attribute, which is left out when that argument is
    // null. The bool does not show in the result.
    char advance[8] = "advance";
    // The spool attribute is derived from the text, not from the bool: "scal" gives both, "scal 1"
    // gives top and "scal 2" gives bottom, with the digit dropped from the element text. Another
    // text such as "home" is written unchanged and without spool.
    char laminator[10] = "laminator";
    // Only the text "scan" is expected to bring iterations="1"; the text "on" gives a plain
    // element.
    char radio[6] = "radio";
    char clean[6] = "clean";
    // RunRFIDCommands uses the name as the element tag, but the antenna attribute is expected for
    // "rfid" alone. State 1 gives the text "on", 2 gives "modulate", and 3 leaves the element
    // empty while keeping the attribute.
    char rfid[5] = "rfid";
    char antenna[8] = "antenna";
    char scal[5] = "scal";
    char scal1[7] = "scal 1";
    char scal2[7] = "scal 2";
    char scan[5] = "scan";
    char on[3] = "on";
    char open[5] = "open";
    char home[5] = "home";
    char panel[6] = "panel";
    char k[2] = "K";
    char alcohol[14] = "clean_alcohol";
    // First argument of RunCalibrateCommand and of the longer RunMotorCommand overload. The
    // expected documents never contain it, so the element tag there does not come from this name.
    char name[2] = "x";
};

// One row of the table: a call to make and the document it must produce. A new command needs only
// a new row, since the test body is shared.
struct CommandCase {
    const char* name;
    // Receives the command object, the words, the buffer and its length from the test body, so the
    // lambdas capture nothing and share no state between cases.
    std::function<bool(SKDDeviceControl&, Words&, char*, int)> run;
    // Compared literally, including attribute order and number format. Floats carry one decimal:
    // 1.25 becomes 1.2 and 2.25 becomes 2.2, both exact ties going to the even digit, and 0.04
    // becomes 0.0.
    const char* child;  // the one line under the root
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// CommandCase. Failures then show the case name instead of raw bytes.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

// The parameter is added in a subclass, which leaves DeviceControl usable by the plain TEST_F
// tests below.
class Commands : public DeviceControl, public testing::WithParamInterface<CommandCase> {};

TEST_P(Commands, ComposeTheirDocument)
{
    const CommandCase& c = GetParam();
    Words w;
    char out[kOutLen];
    SKDDeviceControl command;
    // Stops the test on failure, because out is uninitialized and may hold no terminator for the
    // comparison below.
    ASSERT_TRUE(c.run(command, w, out, kOutLen));
    EXPECT_EQ(std::string(out), Doc(c.child));
    // The copy on disk must equal the returned text, so both outputs are checked for each case.
    EXPECT_EQ(ReadCopy(), Doc(c.child));
}

using D = SKDDeviceControl;

// In the shorter motor overload the last number before the buffer picks the element text: 0
// card_feed, 1 card_x, 2 ribbon, 3 head_lift, 4 options, 5 flipper; 6 and -1 give an empty
// element. Only a first argument of 1 means on, so 2 yields off, and off drops all other
// attributes. Direction 0 is forward, while 1 and 7 are both reverse. The case names become test
// names, so they must be unique and limited to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Commands,
    testing::Values(
        CommandCase{"motor_card_x_on", [](D& d, Words&, char* o, int n) { return d.RunMotorCommand(1, 0, 5, 1, o, n); },
                    "<motor state=\"on\" direction=\"forward\" distance=\"0\" speed=\"5\">card_x</motor>"},
        CommandCase{"motor_ribbon_reverse", [](D& d, Words&, char* o, int n) { return d.RunMotorCommand(1, 1, 5, 2, o, n); },
                    "<motor state=\"on\" direction=\"reverse\">ribbon</motor>"},
        CommandCase{"motor_head_lift", [](D& d, Words&, char* o, int n) { return d.RunMotorCommand(1, 7, 3, 3, o, n); },
                    "<motor state=\"on\" direction=\"reverse\" distance=\"0\" speed=\"3\">head_lift</motor>"},
        CommandCase{"motor_card_feed", [](D& d, Words&, char* o, int n) { return d.RunMotorCommand(1, 0, -2, 0, o, n); },
                    "<motor state=\"on\" direction=\"forward\" speed=\"-2\">card_feed</motor>"},
        CommandCase{"motor_off", [](D& d, Words&, char* o, int n) { return d.RunMotorCommand(0, 1, 9, 5, o, n); },
                    "<motor state=\"off\">flipper</motor>"},
        CommandCase{"motor_on_2_is_off", [](D& d, Words&, char* o, int n) { return d.RunMotorCommand(2, 0, 9, 4, o, n); },
                    "<motor state=\"off\">options</motor>"},
        CommandCase{"motor_unknown", [](D& d, Words&, char* o, int n) { return d.RunMotorCommand(1, 0, 9, 6, o, n); },
                    "<motor state=\"on\" direction=\"forward\" speed=\"9\" />"},
        CommandCase{"motor_negative", [](D& d, Words&, char* o, int n) { return d.RunMotorCommand(0, 0, 0, -1, o, n); },
                    "<motor state=\"off\" />"},
        CommandCase{"cam", [](D& d, Words& w, char* o, int n) { return d.RunCamCommand(w.home, w.open, o, n); },
                    "<cam state=\"open\">home</cam>"},
        CommandCase{"cam_without_state", [](D& d, Words& w, char* o, int n) { return d.RunCamCommand(w.home, nullptr, o, n); },
                    "<cam>home</cam>"},
        CommandCase{"fan_off", [](D& d, Words& w, char* o, int n) { return d.RunOtherCommands(w.fan, w.on, nullptr, false, o, n); },
                    "<fan state=\"off\">on</fan>"},
        CommandCase{"sensor_on", [](D& d, Words& w, char* o, int n) { return d.RunOtherCommands(w.sensor, w.k, w.panel, true, o, n); },
                    "<sensor state=\"on\">K</sensor>"},
        CommandCase{"clutch_on", [](D& d, Words& w, char* o, int n) { return d.RunOtherCommands(w.clutch, w.home, nullptr, true, o, n); },
                    "<clutch state=\"on\">home</clutch>"},
        CommandCase{"advance_panel", [](D& d, Words& w, char* o, int n) { return d.RunOtherCommands(w.advance, w.panel, w.k, true, o, n); },
                    "<advance panel=\"K\">panel</advance>"},
        CommandCase{"advance_no_arg", [](D& d, Words& w, char* o, int n) { return d.RunOtherCommands(w.advance, w.panel, nullptr, true, o, n); },
                    "<advance>panel</advance>"},
        CommandCase{"laminator_both", [](D& d, Words& w, char* o, int n) { return d.RunOtherCommands(w.laminator, w.scal, nullptr, true, o, n); },
                    "<laminator spool=\"both\">scal</laminator>"},
        CommandCase{"laminator_top", [](D& d, Words& w, char* o, int n) { return d.RunOtherCommands(w.laminator, w.scal1, nullptr, true, o, n); },
                    "<laminator spool=\"top\">scal</laminator>"},
        CommandCase{"laminator_bottom", [](D& d, Words& w, char* o, int n) { return d.RunOtherCommands(w.laminator, w.scal2, nullptr, false, o, n); },
                    "<laminator spool=\"bottom\">scal</laminator>"},
        CommandCase{"laminator_other", [](D& d, Words& w, char* o, int n) { return d.RunOtherCommands(w.laminator, w.home, w.k, true, o, n); },
                    "<laminator>home</laminator>"},
        CommandCase{"radio_scan", [](D& d, Words& w, char* o, int n) { return d.RunOtherCommands(w.radio, w.scan, nullptr, true, o, n); },
                    "<radio iterations=\"1\">scan</radio>"},
        CommandCase{"radio_other", [](D& d, Words& w, char* o, int n) { return d.RunOtherCommands(w.radio, w.on, nullptr, true, o, n); },
                    "<radio>on</radio>"},
        CommandCase{"clean", [](D& d, Words& w, char* o, int n) { return d.RunOtherCommands(w.clean, w.alcohol, w.k, true, o, n); },
                    "<clean>clean_alcohol</clean>"},
        CommandCase{"device_without_text", [](D& d, Words& w, char* o, int n) { return d.RunOtherCommands(w.fan, nullptr, nullptr, true, o, n); },
                    "<fan state=\"on\" />"},
        CommandCase{"motor2_off", [](D& d, Words& w, char* o, int n) { return d.RunMotorCommand(w.name, 0, 5, 1.5f, 7, true, o, n); },
                    "<motor state=\"off\" />"},
        CommandCase{"motor2_on", [](D& d, Words& w, char* o, int n) { return d.RunMotorCommand(w.name, 1, 5, 1.5f, 7, false, o, n); },
                    "<motor state=\"on\" direction=\"reverse\" speed=\"7\" />"},
        CommandCase{"motor2_warm_up", [](D& d, Words& w, char* o, int n) { return d.RunMotorCommand(w.name, 2, 5, 1.25f, 7, true, o, n); },
                    "<motor state=\"warm_up\" rpm=\"1.2\" period=\"5\" />"},
        CommandCase{"motor2_other", [](D& d, Words& w, char* o, int n) { return d.RunMotorCommand(w.name, 3, 5, 1.5f, 7, true, o, n); },
                    "<motor />"},
        CommandCase{"calibrate_low", [](D& d, Words& w, char* o, int n) { return d.RunCalibrateCommand(w.name, 1, 2.25f, 60.0f, o, n); },
                    "<calibrate type=\"low\" torque=\"2.2\" rpm=\"60.0\" />"},
        CommandCase{"calibrate_high", [](D& d, Words& w, char* o, int n) { return d.RunCalibrateCommand(w.name, 2, 3.5f, 0.04f, o, n); },
                    "<calibrate type=\"high\" torque=\"3.5\" rpm=\"0.0\" />"},
        CommandCase{"calibrate_calc", [](D& d, Words& w, char* o, int n) { return d.RunCalibrateCommand(w.name, 3, 1, 1, o, n); },
                    "<calibrate type=\"calc\" />"},
        CommandCase{"calibrate_save", [](D& d, Words& w, char* o, int n) { return d.RunCalibrateCommand(w.name, 6, 1, 1, o, n); },
                    "<calibrate type=\"save_cal\" />"},
        CommandCase{"calibrate_current_off", [](D& d, Words& w, char* o, int n) { return d.RunCalibrateCommand(w.name, 4, 1, 1, o, n); },
                    "<calibrate type=\"mot_cur_off\" />"},
        CommandCase{"calibrate_current_on", [](D& d, Words& w, char* o, int n) { return d.RunCalibrateCommand(w.name, 5, 1, 1, o, n); },
                    "<calibrate type=\"mot_cur_on\" />"},
        CommandCase{"calibrate_unknown", [](D& d, Words& w, char* o, int n) { return d.RunCalibrateCommand(w.name, 7, 1, 1, o, n); },
                    "<calibrate />"},
        CommandCase{"rfid_modulate", [](D& d, Words& w, char* o, int n) { return d.RunRFIDCommands(w.rfid, 2, 3, o, n); },
                    "<rfid antenna=\"3\">modulate</rfid>"},
        CommandCase{"rfid_other_name", [](D& d, Words& w, char* o, int n) { return d.RunRFIDCommands(w.antenna, 1, 3, o, n); },
                    "<antenna>on</antenna>"},
        CommandCase{"rfid_unknown_state", [](D& d, Words& w, char* o, int n) { return d.RunRFIDCommands(w.rfid, 3, 0, o, n); },
                    "<rfid antenna=\"0\" />"}),
    [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

TEST_F(DeviceControl, OneObjectComposesEachCommandAfresh)
{
    Words w;
    char out[kOutLen];
    SKDDeviceControl command;
    ASSERT_TRUE(command.RunMotorCommand(1, 0, 5, 1, out, kOutLen));
    // Reuses the object and the buffer after a motor command. A motor element kept from the first
    // call would appear beside clean and break the comparison.
    ASSERT_TRUE(command.RunOtherCommands(w.clean, w.alcohol, nullptr, true, out, kOutLen));
    EXPECT_EQ(std::string(out), Doc("<clean>clean_alcohol</clean>"));
}

TEST_F(DeviceControl, TextsAreEscaped)
{
    char device[] = "advance";
    // Element text needs < and & replaced, so a<b&c is expected as a&lt;b&amp;c.
    char text[] = "a<b&c";
    char arg[] = "\"q\"";
    char out[kOutLen];
    SKDDeviceControl command;
    ASSERT_TRUE(command.RunOtherCommands(device, text, arg, true, out, kOutLen));
    // A value holding a double quote is written in single quotes.
    EXPECT_EQ(std::string(out), Doc("<advance panel='&quot;q&quot;'>a&lt;b&amp;c</advance>"));
}

TEST_F(DeviceControl, NullOutputComposesNothingAndWritesNoCopy)
{
    SKDDeviceControl command;
    EXPECT_FALSE(command.RunMotorCommand(1, 0, 5, 1, nullptr, kOutLen));
    struct stat st;
    // A nonzero result means that no entry exists at the path. Unlike stat, lstat would also
    // notice a dangling symbolic link.
    EXPECT_NE(lstat(CopyPath().c_str(), &st), 0);
}

TEST_F(DeviceControl, NullDeviceNameIsRefused)
{
    char out[kOutLen];
    // Fills the buffer with a marker so that an untouched buffer can be recognized. It has no
    // terminator, which is why only the first byte is checked and never the whole string.
    std::memset(out, '#', sizeof out);
    SKDDeviceControl command;
    EXPECT_FALSE(command.RunOtherCommands(nullptr, nullptr, nullptr, true, out, kOutLen));
    EXPECT_FALSE(command.RunRFIDCommands(nullptr, 1, 1, out, kOutLen));
    EXPECT_EQ(out[0], '#');
}

// A positive outLen keeps at most outLen - 1 characters. Cutting the text still counts as success;
// only a length of zero or less returns false, and kept is then not used.
struct CutCase {
    int outLen;
    size_t kept;  // characters before the terminator
    bool result;
};

// This suite has no name generator, so its tests are numbered, and the printed outLen tells which
// case failed.
void PrintTo(const CutCase& c, std::ostream* os) { *os << "outLen " << c.outLen; }

class CutOutput : public DeviceControl, public testing::WithParamInterface<CutCase> {};

TEST_P(CutOutput, KeepsOutLenMinusOneCharacters)
{
    const CutCase& c = GetParam();
    const std::string whole = Doc("<motor state=\"off\">card_feed</motor>");
    char out[kOutLen];
    std::memset(out, '#', sizeof out);
    SKDDeviceControl command;
    EXPECT_EQ(command.RunMotorCommand(0, 0, 0, 0, out, c.outLen), c.result);
    if (c.outLen > 0) {
        // Reading out as a string also proves that a terminator was written within the buffer,
        // since the marker bytes after it would otherwise join the text.
        EXPECT_EQ(std::string(out), whole.substr(0, c.kept));
        EXPECT_EQ(out[c.outLen], '#');  // nothing written past the buffer
    } else {
        // With no room even for a terminator, the buffer must stay untouched.
        EXPECT_EQ(out[0], '#');
    }
}

// The whole document has 116 characters, so 117 is the smallest length that holds it with its
// terminator, and 116 loses just the final newline. Length 20 keeps 19 characters, up to the
// closing quote of version="1.0", and length 1 leaves an empty string. A change to the document's
// layout shifts these limits.
INSTANTIATE_TEST_SUITE_P(Cases, CutOutput,
                         testing::Values(CutCase{20, 19, true},
                                         CutCase{1, 0, true},
                                         CutCase{116, 115, true},
                                         CutCase{117, 116, true},
                                         CutCase{0, 0, false},
                                         CutCase{-5, 0, false}));

}  // namespace
