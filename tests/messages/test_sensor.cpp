/*
 * Checks how sensor answers are read into three kinds of target: words kept as text, numeric
 * readings, and on/off switches with measurements. Each case hands an answer to a parser, directly
 * or through ParseWide, and compares the return value as well as the fields. The table tests
 * preset their fields, because the parsers leave a field alone when its element is missing, empty
 * or outside its group. A false result does not undo what was stored earlier from the same answer,
 * so the two are checked separately.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SKDSensorParser.h"
#include "SKDStatusParser.h"
#include "status_answers.h"

using namespace Serak;
using status_answers::Fixture;
using status_answers::ParseWide;

namespace {

// Supplies the root and group the parsers look for, so a case can list just the children it is
// about.
std::string States(const std::string& children)
{
    return "<get_sensor_status><sensor_states>" + children + "</sensor_states></get_sensor_status>";
}

// ---- state words (_SKPrinterSensorInfo) ------------------------------------------

TEST(SensorStates, ReadsEveryWordCutToItsField)
{
    _SKPrinterSensorInfo i{};
    SKDSensorParser parser;
    std::string answer = Fixture("sensor_states.xml");
    ASSERT_TRUE(parser.ParseSensorStates(answer.c_str(), 0, i));
    EXPECT_STREQ(i.ribbon_takeup_encoder, "moving");
    EXPECT_STREQ(i.ribbon_payout_encoder, "stopped");
    EXPECT_STREQ(i.door_open, "yes");
    EXPECT_STREQ(i.feeder_door_open, "no");
    EXPECT_STREQ(i.flipper_sensor_blocked, "no");
    EXPECT_STREQ(i.card_in_flipper, "yes");
    EXPECT_STREQ(i.out_of_cards, "no");
    EXPECT_STREQ(i.option_cam_state, "home");
    EXPECT_STREQ(i.option_card_motion, "no");
    EXPECT_STREQ(i.option_mag_blocked, "yes");
    EXPECT_STREQ(i.internal_encoder_present, "yes");
    EXPECT_STREQ(i.external_encoder_present, "no");
    EXPECT_STREQ(i.uhf_encoder_present, "no");
    EXPECT_STREQ(i.pusher_plate_blocked, "no");
    EXPECT_STREQ(i.feeder_mode, "autofee") << "16 characters keep the first 7";
    EXPECT_STREQ(i.option_cam_blocked, "no");
    EXPECT_STREQ(i.card_edge_blocked, "yes");
    EXPECT_STREQ(i.tricolor_state, "red_green_blue_") << "at most 15 characters";
    EXPECT_STREQ(i.head_cam_blocked, "no");
    EXPECT_STREQ(i.printhead_fan, "on");
}

struct StateCase {
    const char* name;
    std::string answer;
    bool result;
    // The words expected afterwards; "old" means that the parser must not have written the field.
    const char* door_open;
    const char* printhead_fan;
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class SensorStateCases : public ::testing::TestWithParam<StateCase> {};

TEST_P(SensorStateCases, ReadAsTheAnswerSays)
{
    const StateCase& c = GetParam();
    _SKPrinterSensorInfo i{};
    // The preset has to fit the field itself: door_open keeps only three characters and a
    // terminator, and "old" is exactly that long.
    std::strcpy(i.door_open, "old");
    std::strcpy(i.printhead_fan, "old");
    SKDSensorParser parser;
    EXPECT_EQ(parser.ParseSensorStates(c.answer.c_str(), 0, i), c.result);
    EXPECT_STREQ(i.door_open, c.door_open);
    EXPECT_STREQ(i.printhead_fan, c.printhead_fan);
}

// A false result can come with stored words: in EmptyTrailingWordFails the door's "no" is kept
// although the empty fan word after it fails the call. An unknown element such as lid has no say
// in the result. When a group is repeated, the later value replaces the earlier one.
INSTANTIATE_TEST_SUITE_P(
    Cases, SensorStateCases,
    ::testing::Values(
        StateCase{"DoorAndFan", States("<door_open>yes</door_open><printhead_fan>on</printhead_fan>"), true, "yes",
                  "on"},
        StateCase{"LaterGroupWins",
                  "<get_sensor_status><sensor_states><door_open>yes</door_open></sensor_states>"
                  "<sensor_states><door_open>no</door_open></sensor_states></get_sensor_status>",
                  true, "no", "old"},
        StateCase{"LongWordCutToThree", States("<door_open>closed</door_open>"), true, "clo", "old"},
        StateCase{"EmptyTrailingWordFails", States("<door_open>no</door_open><printhead_fan/>"), false, "no", "old"},
        StateCase{"UnknownChildSkipped", States("<door_open>no</door_open><lid>up</lid>"), true, "no", "old"},
        StateCase{"EmptyGroup", "<get_sensor_status><sensor_states/></get_sensor_status>", false, "old", "old"},
        StateCase{"WordsOutsideGroupSkipped", "<get_sensor_status><door_open>yes</door_open></get_sensor_status>",
                  false, "old", "old"},
        StateCase{"OtherRoot", "<get_general_status><sensor_states><door_open>no</door_open></sensor_states>"
                               "</get_general_status>",
                  false, "old", "old"},
        StateCase{"Empty", "", false, "old", "old"}),
    [](const ::testing::TestParamInfo<StateCase>& i) { return std::string(i.param.name); });

// Null is accepted as input and reported as a failure, just like the empty text in the table.
TEST(SensorStates, NullTextFails)
{
    _SKPrinterSensorInfo i{};
    SKDSensorParser parser;
    EXPECT_FALSE(parser.ParseSensorStates(nullptr, 0, i));
}

// ---- numeric readings (SKSensorInfo) ---------------------------------------------------

TEST(SensorReadings, ReadsEveryGroupAndAttribute)
{
    SKSensorInfo i{};
    ASSERT_TRUE(ParseWide(&SKDSensorParser::ParseSensorInfo, Fixture("sensor_readings.xml"), i));
    // Each reading has its own number, so two fields swapped in the parser show up as wrong values
    // at known indexes. The negative last one checks that the sign survives.
    const int32_t expect[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, -22};
    const int32_t got[] = {i.atm_card_present, i.input_feeder, i.output_hopper, i.synchro_card, i.synchro_mag,
                           i.synchro_contact, i.synchro_contactless, i.flipper_card_present, i.head_open,
                           i.input_media_open, i.output_media_open, i.head_down, i.flipper_ready_in,
                           i.flipper_ready_out, i.encoder, i.ribbon_sync_detection, i.led_1, i.led_2, i.led_3,
                           i.film_sensor, i.supply_motor_pulses, i.takeup_encoder_pulses};
    // Adding a field to SKSensorInfo stops the build here until it is listed in got. Its expected
    // value must then go at the same position in expect, as the loop pairs the two by index.
    static_assert(sizeof got == sizeof(SKSensorInfo), "every reading is checked");
    for (size_t k = 0; k < sizeof expect / sizeof expect[0]; ++k)
        EXPECT_EQ(got[k], expect[k]) << "reading " << k;
}

struct ReadingCase {
    const char* name;
    // Goes inside the root element, unlike StateCase::answer, which is the whole document.
    std::string body;
    bool result;
    int32_t head_open;
    int32_t encoder;
    int32_t led_1;
};

void PrintTo(const ReadingCase& c, std::ostream* os) { *os << c.name; }

class SensorReadingCases : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(SensorReadingCases, ReadAsTheAnswerSays)
{
    const ReadingCase& c = GetParam();
    SKSensorInfo i{};
    // No reading in the table is -1, so finding it afterwards means the field was not written.
    i.head_open = -1;
    i.encoder = -1;
    i.led_1 = -1;
    EXPECT_EQ(ParseWide(&SKDSensorParser::ParseSensorInfo, "<get_sensor_status>" + c.body + "</get_sensor_status>", i),
              c.result);
    EXPECT_EQ(i.head_open, c.head_open);
    EXPECT_EQ(i.encoder, c.encoder);
    EXPECT_EQ(i.led_1, c.led_1);
}

// The result follows what was tried last, not the answer as a whole: a good reading after a bad
// one gives true, and LastGroupDecides ends in false although head_open was set to 2. Place
// matters too: ribbon counts only under web_media and color only inside ribbon, so
// ColorOnlyInsideRibbon stores the 4 and passes over the 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, SensorReadingCases,
    ::testing::Values(
        ReadingCase{"HeadOpen", "<doors><head_open reading=\"1\"/></doors>", true, 1, -1, -1},
        ReadingCase{"NotANumberKeepsValueAndFails", "<doors><head_open reading=\"x\"/></doors>", false, -1, -1, -1},
        ReadingCase{"MissingAttributeFails", "<doors><head_open count=\"4\"/></doors>", false, -1, -1, -1},
        ReadingCase{"ReadingAfterBadOneCounts",
                    "<doors><head_open reading=\"x\"/><input_media_open reading=\"0\"/></doors>", true, -1, -1, -1},
        ReadingCase{"RibbonUnderRootSkipped", "<ribbon><encoder reading=\"5\"/></ribbon>", false, -1, -1, -1},
        ReadingCase{"RibbonUnderWebMedia", "<web_media><ribbon><encoder reading=\"5\"/></ribbon></web_media>", true,
                    -1, 5, -1},
        ReadingCase{"ColorOnlyInsideRibbon",
                    "<web_media><color><led_1 reading=\"3\"/></color>"
                    "<ribbon><color><led_1 reading=\"4\"/></color></ribbon></web_media>",
                    true, -1, -1, 4},
        ReadingCase{"FieldOutsideItsGroupSkipped", "<card_path><head_open reading=\"1\"/></card_path>", false, -1, -1,
                    -1},
        ReadingCase{"LastGroupDecides",
                    "<doors><head_open reading=\"2\"/></doors><web_media><intm/></web_media>", false, 2, -1, -1}),
    [](const ::testing::TestParamInfo<ReadingCase>& i) { return std::string(i.param.name); });

// An answer of another kind, or none, reads nothing.
TEST(SensorReadings, OtherRootOrEmptyTextReadsNothing)
{
    // The right group is not enough: it is not read under another root, nor when it is the root
    // itself.
    for (const char* text : {"<get_general_status><doors><head_open reading=\"1\"/></doors></get_general_status>",
                             "<doors><head_open reading=\"1\"/></doors>", ""}) {
        SKSensorInfo i{};
        i.head_open = -1;
        EXPECT_FALSE(ParseWide(&SKDSensorParser::ParseSensorInfo, text, i)) << '"' << text << '"';
        EXPECT_EQ(i.head_open, -1) << '"' << text << '"';
    }
}

// ---- switches and measurements (_SENSOR) --------------------------------------------------

TEST(SensorSwitches, ReadsEverySwitchAndMeasurement)
{
    _SENSOR s{};
    ASSERT_TRUE(ParseWide(&SKDStatusParser::ParseSensorStatus, Fixture("sensor_switches.xml"), s));
    EXPECT_STREQ(s.ribbon_takeup_encoder, "moving");
    EXPECT_TRUE(s.door_open) << "open is not no";
    EXPECT_FALSE(s.flipoptions_door_open);
    EXPECT_TRUE(s.flipper_card_blocked);
    EXPECT_TRUE(s.flipper_rotation_blocked) << "only the word no is off";
    EXPECT_FALSE(s.cardout_sensor_set);
    EXPECT_TRUE(s.option_mag_blocked);
    EXPECT_FALSE(s.option_cam_blocked);
    EXPECT_TRUE(s.card_exit_blocked);
    EXPECT_FALSE(s.card_edge_blocked);
    EXPECT_STREQ(s.tricolor_state, "green");
    EXPECT_FALSE(s.head_cam_blocked);
    EXPECT_EQ(s.tricolor_error, -3);
    EXPECT_TRUE(s.printhead_fan) << "only off turns the fan switch off";
    EXPECT_FLOAT_EQ(s.voltage_24, 24.5f);
    const int32_t got[] = {s.voltage_raw, s.mag_track_1, s.mag_track_2, s.mag_track_3, s.print_head_temp,
                           s.mag_head_type, s.ribbon_bemf, s.tricolor_any, s.tricolor_red, s.tricolor_green,
                           s.tricolor_blue, s.platen_temp128, s.RLEC, s.RSEC, s.RLDC, s.RSDC, s.RGSU, s.RGSD};
    // The first 17 measurements are expected to equal their position counted from 1; the
    // eighteenth, RGSD, is expected to be 12.
    for (int k = 0; k < 18; ++k)
        EXPECT_EQ(got[k], k + 1 == 18 ? 12 : k + 1) << "measurement " << k;
}

// The struct of the same name in test_secure.cpp does not clash with this one, since both are in
// unnamed namespaces.
struct SwitchCase {
    const char* name;
    std::string answer;
    bool result;
    bool door_open;
    bool printhead_fan;
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class SensorSwitchCases : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SensorSwitchCases, ReadAsTheAnswerSays)
{
    const SwitchCase& c = GetParam();
    _SENSOR s{};
    // Starting from true makes a stored off state visible. A stored "yes" and an untouched field
    // look the same, so there the return value tells them apart: true for DoorYes, false for
    // EmptySwitchKeepsValue.
    s.door_open = true;
    s.printhead_fan = true;
    EXPECT_EQ(ParseWide(&SKDStatusParser::ParseSensorStatus, c.answer, s), c.result);
    EXPECT_EQ(s.door_open, c.door_open);
    EXPECT_EQ(s.printhead_fan, c.printhead_fan);
}

// Each switch has one word for off: "no" for the door and "off" for the fan, so a fan answering
// "no" counts as on. In ValuesGroupDecides the door is stored as false, but the empty RGSD in the
// group after it makes the call fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, SensorSwitchCases,
    ::testing::Values(
        SwitchCase{"DoorNo", States("<door_open>no</door_open>"), true, false, true},
        SwitchCase{"DoorYes", States("<door_open>yes</door_open>"), true, true, true},
        SwitchCase{"FanOff", States("<printhead_fan>off</printhead_fan>"), true, true, false},
        SwitchCase{"FanNoIsOn", States("<printhead_fan>no</printhead_fan>"), true, true, true},
        SwitchCase{"EmptySwitchKeepsValue", States("<door_open/>"), false, true, true},
        SwitchCase{"OtherRoot", "<get_general_status><sensor_states><door_open>no</door_open></sensor_states>"
                                "</get_general_status>",
                   false, true, true},
        SwitchCase{"ValuesGroupDecides",
                   "<get_sensor_status><sensor_states><door_open>no</door_open></sensor_states>"
                   "<sensor_values><RGSD/></sensor_values></get_sensor_status>",
                   false, false, true}),
    [](const ::testing::TestParamInfo<SwitchCase>& i) { return std::string(i.param.name); });

// Both fields keep 31 characters and a terminator. ParseSensorStates cuts the same tricolor_state
// element to 15 for its own struct, so the two targets can hold different texts for one answer.
TEST(SensorSwitches, LongTextsAreCut)
{
    _SENSOR s{};
    std::string longText(40, 'r');
    ASSERT_TRUE(ParseWide(&SKDStatusParser::ParseSensorStatus,
                          States("<ribbon_takeup_encoder>" + longText + "</ribbon_takeup_encoder><tricolor_state>" +
                                 longText + "</tricolor_state>"),
                          s));
    EXPECT_EQ(std::string(s.ribbon_takeup_encoder), std::string(31, 'r'));
    EXPECT_EQ(std::string(s.tricolor_state), std::string(31, 'r'));
}

} // namespace
