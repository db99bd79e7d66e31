/*
 * Turns the two forms of a sensor answer into records: narrow text fills the state words of an
 * _SKPrinterSensorInfo, wide text fills the numbers of an SKSensorInfo. Both entry points parse
 * into a local document, stop when no root comes back, and hand the root to element readers that
 * pick children by tag. Groups of plain values are driven by tables whose rows pair a tag with a
 * function that stores one member; groups that hold other groups are dispatched by hand. No step
 * resets a record, so values of an earlier answer stay unless the caller resets them.
 */
#include "SKDSensorParser.h"

#include <cstring>

#include <tinyxml.h>

#include "SKDFieldReaders.h"
#include "SKDHelper.h"
#include "SKDMessage.h"

namespace Serak {

using namespace FieldReaders;

namespace {

const char kRoot[] = "get_sensor_status";

bool Is(const TiXmlElement* e, const char* name)
{
    // strcmp needs two real strings, so a missing value is tested first and counts as no match.
    return e->Value() != nullptr && std::strcmp(e->Value(), name) == 0;
}

// ---- state words ---------------------------------------------------------

#define DV_STATE(name) \
    {#name, [](const TiXmlElement* e, _SKPrinterSensorInfo& i) { \
         return SKDHelper::GetString(e, i.name, static_cast<int>(sizeof i.name)); }}

// The macro makes the tag and the member from one token, so renaming a member of the record also
// changes the tag that is looked for. The size handed on is sizeof the member, which is right only
// while these members are char arrays and not pointers.
const Field<_SKPrinterSensorInfo> kStateFields[] = {
    DV_STATE(ribbon_takeup_encoder),
    DV_STATE(ribbon_payout_encoder),
    DV_STATE(door_open),
    DV_STATE(feeder_door_open),
    DV_STATE(flipper_sensor_blocked),
    DV_STATE(card_in_flipper),
    DV_STATE(out_of_cards),
    DV_STATE(option_cam_state),
    DV_STATE(option_card_motion),
    DV_STATE(option_mag_blocked),
    DV_STATE(internal_encoder_present),
    DV_STATE(external_encoder_present),
    DV_STATE(uhf_encoder_present),
    DV_STATE(pusher_plate_blocked),
    DV_STATE(feeder_mode),
    DV_STATE(option_cam_blocked),
    DV_STATE(card_edge_blocked),
    DV_STATE(tricolor_state),
    DV_STATE(head_cam_blocked),
    DV_STATE(printhead_fan),
};

#undef DV_STATE

// ---- numeric readings ----------------------------------------------------

// A reading is an integer attribute of the child named like the field.
#define DV_READING(name, attr) \
    {#name, [](const TiXmlElement* e, SKSensorInfo& i) { \
         int v = 0; \
         if (!SKDHelper::GetInt(e, attr, v)) \
             return false; \
         i.name = v; \
         return true; }}

// Each row reads into a local first, so when GetInt fails the member keeps its old value. An
// "input_feeder" child whose "reading" is 512 stores 512 in input_feeder.
const Field<SKSensorInfo> kInputOutputFields[] = {
    DV_READING(atm_card_present, "reading"),
    DV_READING(input_feeder, "reading"),
    DV_READING(output_hopper, "reading"),
};

const Field<SKSensorInfo> kCardPathFields[] = {
    DV_READING(synchro_card, "reading"),
    DV_READING(synchro_mag, "reading"),
    DV_READING(synchro_contact, "reading"),
    DV_READING(synchro_contactless, "reading"),
    DV_READING(flipper_card_present, "reading"),
};

const Field<SKSensorInfo> kDoorFields[] = {
    DV_READING(head_open, "reading"),
    DV_READING(input_media_open, "reading"),
    DV_READING(output_media_open, "reading"),
};

const Field<SKSensorInfo> kPositioningFields[] = {
    DV_READING(head_down, "reading"),
    DV_READING(flipper_ready_in, "reading"),
    DV_READING(flipper_ready_out, "reading"),
};

const Field<SKSensorInfo> kRibbonColorFields[] = {
    DV_READING(led_1, "reading"),
    DV_READING(led_2, "reading"),
    DV_READING(led_3, "reading"),
};

// The two pulse counters carry their number in "count", the film sensor in "reading".
const Field<SKSensorInfo> kInTMFields[] = {
    DV_READING(film_sensor, "reading"),
    DV_READING(supply_motor_pulses, "count"),
    DV_READING(takeup_encoder_pulses, "count"),
};

// Searched by getRibbonSensorInfo itself and not through Walk, because these readings sit beside
// the "color" group.
const Field<SKSensorInfo> kRibbonReadingFields[] = {
    DV_READING(encoder, "reading"),
    DV_READING(ribbon_sync_detection, "adc_value"),
};

#undef DV_READING

} // namespace

bool SKDSensorParser::ParseSensorStates(const char* text, int /*length*/, _SKPrinterSensorInfo& info)
{
    if (text == nullptr)
        return false;
    TiXmlDocument doc;
    // The root belongs to `doc`, so it must not be kept beyond this call.
    TiXmlElement* root = ParseAnswer(doc, text, kRoot);
    if (root == nullptr || !Is(root, kRoot))
        return false;
    return getSensorStates(root, info);
}

bool SKDSensorParser::ParseSensorInfo(const wchar_t& text, int length, SKSensorInfo& info)
{
    TiXmlDocument doc;
    // The reference stands for the first character of a buffer, whose address is taken again here.
    // The caller must therefore pass the first element of an array that holds `length` characters.
    TiXmlElement* root = ParseWideAnswer(doc, &text, length, kRoot);
    if (root == nullptr)
        return false;
    return parseSensorInfo(root, info);
}

bool SKDSensorParser::getSensorState(TiXmlElement* element, _SKPrinterSensorInfo& info)
{
    return Walk(element, info, kStateFields);
}

// Later groups write over the same members as earlier ones, and the last group decides the result:
// a good first group followed by a failing second one gives false.
bool SKDSensorParser::getSensorStates(TiXmlElement* element, _SKPrinterSensorInfo& info)
{
    return EachChild(element, [&](TiXmlElement* child, bool& result) {
        if (Is(child, "sensor_states"))
            result = getSensorState(child, info);
    });
}

// A child with another tag leaves `result` alone, so an unlisted group does not fail the answer.
// Each match assigns it anew: "doors" failing before a good "positioning" still ends as true.
bool SKDSensorParser::parseSensorInfo(TiXmlElement* element, SKSensorInfo& info)
{
    return EachChild(element, [&](TiXmlElement* child, bool& result) {
        if (Is(child, "input_output"))
            result = getInputOutputSensorInfo(child, info);
        else if (Is(child, "card_path"))
            result = getCardPathSensorInfo(child, info);
        else if (Is(child, "doors"))
            result = getDoorSensorInfo(child, info);
        else if (Is(child, "positioning"))
            result = getPositioningSensorInfo(child, info);
        else if (Is(child, "web_media"))
            result = getWebMediaSensorInfo(child, info);
    });
}

bool SKDSensorParser::getInputOutputSensorInfo(TiXmlElement* element, SKSensorInfo& info)
{
    return Walk(element, info, kInputOutputFields);
}

bool SKDSensorParser::getCardPathSensorInfo(TiXmlElement* element, SKSensorInfo& info)
{
    return Walk(element, info, kCardPathFields);
}

bool SKDSensorParser::getDoorSensorInfo(TiXmlElement* element, SKSensorInfo& info)
{
    return Walk(element, info, kDoorFields);
}

bool SKDSensorParser::getPositioningSensorInfo(TiXmlElement* element, SKSensorInfo& info)
{
    return Walk(element, info, kPositioningFields);
}

bool SKDSensorParser::getWebMediaSensorInfo(TiXmlElement* element, SKSensorInfo& info)
{
    return EachChild(element, [&](TiXmlElement* child, bool& result) {
        if (Is(child, "ribbon"))
            result = getRibbonSensorInfo(child, info);
        else if (Is(child, "intm"))
            result = getInTMSensorInfo(child, info);
    });
}

bool SKDSensorParser::getRibbonSensorInfo(TiXmlElement* element, SKSensorInfo& info)
{
    return EachChild(element, [&](TiXmlElement* child, bool& result) {
        if (Is(child, "color")) {
            result = getRibbonColorSensorInfo(child, info);
            // Leaves only the lambda, so the walk goes on with the next child. "color" is a group
            // with its own table and has no row in the one searched below.
            return;
        }
        for (const Field<SKSensorInfo>& f : kRibbonReadingFields) {
            if (Is(child, f.name)) {
                result = f.read(child, info);
                break;
            }
        }
    });
}

bool SKDSensorParser::getInTMSensorInfo(TiXmlElement* element, SKSensorInfo& info)
{
    return Walk(element, info, kInTMFields);
}

bool SKDSensorParser::getRibbonColorSensorInfo(TiXmlElement* element, SKSensorInfo& info)
{
    return Walk(element, info, kRibbonColorFields);
}

} // namespace Serak
