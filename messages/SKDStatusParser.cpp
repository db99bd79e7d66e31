/*
 * Turns the printer's wide-character XML answers into status records. Each public operation goes
 * through ParseRoot, which parses the text into a local document, asks for the root by name and
 * passes it to the reader for that answer. Flat groups are read by Walk with a table pairing
 * element names with field readers; nested groups use EachChild and branch on the name. State
 * words become codes through word tables with an UNKNOWN fallback. Results go straight into the
 * caller's record, which ParseRoot does not reset beforehand.
 */
#include "SKDStatusParser.h"

#include <cstring>

#include <tinyxml.h>

#include "SKDFieldReaders.h"
#include "SKDHelper.h"
#include "SKDMessage.h"

namespace Serak {

using namespace FieldReaders;

namespace {

// ---- word tables ---------------------------------------------------------

const WordCode kPrinterStates[] = {
    {"initializing", PRINTER_STATE_INITIALIZING},
    {"idle", PRINTER_STATE_IDLE},
    {"xfer_rollers_heating", PRINTER_STATE_HEATING},
    {"printing_heating", PRINTER_STATE_HEATING},
    {"standby", PRINTER_STATE_STANDBY},
    {"printing", PRINTER_STATE_PRINTING},
    {"alarm_handling", PRINTER_STATE_ALARM_HANDLING},
    {"offline", PRINTER_STATE_OFFLINE},
    {"canceling", PRINTER_STATE_CANCELING},
    {"temp_out_of_range", PRINTER_STATE_TEMP_OUT_OF_RANGE},
    {"mag_ops", PRINTER_STATE_MAG_OPS},
    {"contact_ops", PRINTER_STATE_CONTACT_OPS},
    {"contactless_ops", PRINTER_STATE_CONTACTLESS_OPS},
    {"config_data", PRINTER_STATE_CONFIG_DATA},
    {"job_data", PRINTER_STATE_JOB_DATA},
    {"diagnostic_mode", PRINTER_STATE_DIAGNOSTIC_MODE},
    {"xfer_rollers_cooling", PRINTER_STATE_COOLING},
    {"printing_cooling", PRINTER_STATE_COOLING},
    {"laminating_cooling", PRINTER_STATE_COOLING},
    {"insert_card", PRINTER_STATE_INSERT_CARD},
    {"laminating", PRINTER_STATE_LAMINATING},
    {"laminating_heating", PRINTER_STATE_LAMINATING_HEATING},
    {"cleaning", PRINTER_STATE_CLEANING},
    {"card_ready", PRINTER_STATE_CARD_READY},
};

// Used for the laminator state in both the general and the job status, so a new word here affects
// both answers.
const WordCode kLaminatorStates[] = {
    {"uninitialized", LAMINATOR_STATE_UNINITIALIZED},
    {"initializing", LAMINATOR_STATE_INITIALIZING},
    {"ready", LAMINATOR_STATE_READY},
    {"standby", LAMINATOR_STATE_STANDBY},
    {"laminating", LAMINATOR_STATE_LAMINATING},
    {"not_ready", LAMINATOR_STATE_NOT_READY},
    {"not_used", LAMINATOR_STATE_NOT_USED},
    {"init_error", LAMINATOR_STATE_INIT_ERROR},
    {"comm_error", LAMINATOR_STATE_COMM_ERROR},
    {"fault_error", LAMINATOR_STATE_FAULT_ERROR},
    {"door_open", LAMINATOR_STATE_DOOR_OPEN},
};

// One table serves print_state, position_in_transport and the three encoding station states, which
// is why progress words, colours, card positions and yes/no stand side by side. "reading" and
// "mag_read" share one code. A word added for one of these elements is accepted for the others
// too.
const WordCode kJobStates[] = {
    {"initializing", JOB_STATE_INITIALIZING},
    {"receiving", JOB_STATE_RECEIVING},
    {"receive_ok", JOB_STATE_RECEIVE_OK},
    {"receive_error", JOB_STATE_RECEIVE_ERROR},
    {"receive_offline", JOB_STATE_RECEIVE_OFFLINE},
    {"parsed", JOB_STATE_PARSED},
    {"in_progress", JOB_STATE_IN_PROGRESS},
    {"done_ok", JOB_STATE_DONE_OK},
    {"done_error", JOB_STATE_DONE_ERROR},
    {"cancelled_by_user", JOB_STATE_CANCELLED_BY_USER},
    {"cancelled_by_error", JOB_STATE_CANCELLED_BY_ERROR},
    {"yes", JOB_STATE_YES},
    {"no", JOB_STATE_NO},
    {"yellow", JOB_STATE_YELLOW},
    {"magenta", JOB_STATE_MAGENTA},
    {"cyan", JOB_STATE_CYAN},
    {"black", JOB_STATE_BLACK},
    {"clear", JOB_STATE_CLEAR},
    {"cleaning_up", JOB_STATE_CLEANING_UP},
    {"encoding", JOB_STATE_ENCODING},
    {"verifying", JOB_STATE_VERIFYING},
    {"reading", JOB_STATE_READING},
    {"mag_read", JOB_STATE_READING},
    {"read_error", JOB_STATE_READ_ERROR},
    {"read_ein_error", JOB_STATE_READ_EIN_ERROR},
    {"write_error", JOB_STATE_WRITE_ERROR},
    {"retrace_error", JOB_STATE_RETRACE_ERROR},
    {"at_station", JOB_STATE_AT_STATION},
    {"smart_encode_error", JOB_STATE_SMART_ENCODE_ERROR},
    {"contact_error", JOB_STATE_CONTACT_ERROR},
    {"contactless_error", JOB_STATE_CONTACTLESS_ERROR},
    {"not_in_printer", JOB_STATE_NOT_IN_PRINTER},
    {"feeding", JOB_STATE_FEEDING},
    {"in_process", JOB_STATE_IN_PROCESS},
    {"ejecting_eject", JOB_STATE_EJECTING_EJECT},
    {"ejecting_reject", JOB_STATE_EJECTING_REJECT},
    {"ejecting_feeder", JOB_STATE_EJECTING_FEEDER},
    {"held", JOB_STATE_HELD},
    {"transfer_wait", JOB_STATE_TRANSFER_WAIT},
    {"transferring", JOB_STATE_TRANSFERRING},
    {"laminate", JOB_STATE_LAMINATE},
    {"laminate_insert", JOB_STATE_LAMINATE_INSERT},
    {"laminating", JOB_STATE_LAMINATING},
    {"waiting_printer", JOB_STATE_WAITING_PRINTER},
    {"printing", JOB_STATE_PRINTING},
};

// "cleaning_not_in_progress" is a listed word with its own code, so it stays distinct from
// CLEANING_STATE_UNKNOWN, which stands for a word the table lacks.
const WordCode kCleaningStates[] = {
    {"cleaning", CLEANING_STATE_CLEANING},
    {"start_cleaning", CLEANING_STATE_START_CLEANING},
    {"remove_ribbon", CLEANING_STATE_REMOVE_RIBBON},
    {"remove_cards", CLEANING_STATE_REMOVE_CARDS},
    {"remove_ribbon_and_cards", CLEANING_STATE_REMOVE_RIBBON_AND_CARDS},
    {"insert_cleaning_card", CLEANING_STATE_INSERT_CLEANING_CARD},
    {"reload_ribbon", CLEANING_STATE_RELOAD_RIBBON},
    {"reload_ribbon_and_cards", CLEANING_STATE_RELOAD_RIBBON_AND_CARDS},
    {"cleaning_aborted", CLEANING_STATE_CLEANING_ABORTED},
    {"cleaning_not_in_progress", CLEANING_STATE_NOT_IN_PROGRESS},
};

// ---- field readers -------------------------------------------------------

// 64-bit counters go through the reader's own type, whatever uint64_t is.
bool ReadU64(const TiXmlElement* e, uint64_t& value)
{
    // The number is read into a local first, so `value` keeps its old content when the read fails.
    // The range is that of unsigned long on the platform.
    unsigned long v = 0;
    if (!SKDHelper::GetNumber(e, v))
        return false;
    value = v;
    return true;
}

// Gives GetNumber a plain int and copies the result only on success, so a failed read leaves the
// field as it was.
bool ReadInt(const TiXmlElement* e, int32_t& value)
{
    int v = 0;
    if (!SKDHelper::GetNumber(e, v))
        return false;
    value = v;
    return true;
}

// Same pattern as ReadInt for unsigned fields: the field changes only after a successful read.
bool ReadU32(const TiXmlElement* e, uint32_t& value)
{
    unsigned int v = 0;
    if (!SKDHelper::GetNumber(e, v))
        return false;
    value = v;
    return true;
}

// Unlike the integer readers there is no local in between; the field itself is handed to
// GetNumber.
bool ReadFloat(const TiXmlElement* e, float& value)
{
    return SKDHelper::GetNumber(e, value);
}

// The array size is deduced and passed on as the capacity, so changing a field's length in its
// record needs no change here. The field must be a real array; a pointer does not compile.
template <size_t N>
bool ReadText(const TiXmlElement* e, char (&field)[N])
{
    return SKDHelper::GetString(e, field, static_cast<int>(N));
}

// ---- general status -------------------------------------------------------

bool ReadPrinterState(const TiXmlElement* e, SKGeneralStatus& s)
{
    // The word is needed twice: ReadWord yields the code, and the text is fetched again below
    // because the code alone does not tell whether the word was listed. A word outside the table
    // still returns true and stores its fallback code, but leaves SKSTATUS_GIVEN_STATE unset. For
    // "idle" the state becomes PRINTER_STATE_IDLE and the bit is set.
    int32_t code = 0;
    if (!ReadWord(e, &SKDStatusParser::printerStateToInt, code))
        return false;
    s.printer_state = static_cast<PRINTER_STATE>(code);
    // A state word not in the table says no state the window could show.
    char word[kWordSize] = {};
    SKDHelper::GetString(e, word, sizeof word);
    if (IsListedWord(word, kPrinterStates))
        s.given |= SKSTATUS_GIVEN_STATE;
    return true;
}

// Each row ties a child's name to the reader that fills one member, so supporting another flat
// element means adding a row. The readers are not interchangeable: "alarms" is read as hexadecimal
// while "error" and "warning" are plain integers, and printer_lock becomes true for the word
// "locked".
const Field<SKGeneralStatus> kGeneralStatusFields[] = {
    {"printer_state", ReadPrinterState},
    {"alarms", [](const TiXmlElement* e, SKGeneralStatus& s) { return ReadPrefixedHex(e, 0, s.alarms); }},
    {"error", [](const TiXmlElement* e, SKGeneralStatus& s) { return ReadInt(e, s.error); }},
    {"printer_lock", [](const TiXmlElement* e, SKGeneralStatus& s) { return ReadWordIs(e, "locked", true, s.printer_lock); }},
    {"num_jobs_receiving_or_pending", [](const TiXmlElement* e, SKGeneralStatus& s) { return ReadInt(e, s.num_jobs_receiving_or_pending); }},
    {"num_jobs_inprogress", [](const TiXmlElement* e, SKGeneralStatus& s) { return ReadInt(e, s.num_jobs_inprogress); }},
    {"num_jobs_done_ok", [](const TiXmlElement* e, SKGeneralStatus& s) { return ReadInt(e, s.num_jobs_done_ok); }},
    {"num_jobs_done_error", [](const TiXmlElement* e, SKGeneralStatus& s) { return ReadInt(e, s.num_jobs_done_error); }},
    {"num_jobs_total", [](const TiXmlElement* e, SKGeneralStatus& s) { return ReadInt(e, s.num_jobs_total); }},
    {"action_id_next", [](const TiXmlElement* e, SKGeneralStatus& s) { return ReadInt(e, s.action_id_next); }},
    {"warning", [](const TiXmlElement* e, SKGeneralStatus& s) { return ReadInt(e, s.warning); }},
    {"laminator_state", [](const TiXmlElement* e, SKGeneralStatus& s) { return ReadWord(e, &SKDStatusParser::lamStateToInt, s.laminator_state); }},
    {"param_chg_counter", [](const TiXmlElement* e, SKGeneralStatus& s) { return ReadU64(e, s.param_chg_counter); }},
};

// ---- job status -----------------------------------------------------------

const Field<SKJobStatus> kJobPrintingFields[] = {
    {"copies_done", [](const TiXmlElement* e, SKJobStatus& s) { return ReadInt(e, s.copies_done); }},
    {"copies_total_specified", [](const TiXmlElement* e, SKJobStatus& s) { return ReadInt(e, s.copies_total_specified); }},
    {"error_code", [](const TiXmlElement* e, SKJobStatus& s) {
         // Read through an unsigned short, so the GetNumber form for that type applies, and
         // error_code is assigned only if it succeeds.
         unsigned short v = 0;
         if (!SKDHelper::GetNumber(e, v))
             return false;
         s.error_code = v;
         return true;
     }},
    {"print_state", [](const TiXmlElement* e, SKJobStatus& s) { return ReadWord(e, &SKDStatusParser::jobStatusToInt, s.print_state); }},
    {"laminator_state", [](const TiXmlElement* e, SKJobStatus& s) { return ReadWord(e, &SKDStatusParser::lamStateToInt, s.laminator_state); }},
    {"position_in_transport", [](const TiXmlElement* e, SKJobStatus& s) { return ReadWord(e, &SKDStatusParser::jobStatusToInt, s.position_in_transport); }},
};

// Any of the three encoding groups may carry any of the three station states.
const Field<SKJobStatus> kEncodingStateFields[] = {
    {"mag_state", [](const TiXmlElement* e, SKJobStatus& s) { return ReadWord(e, &SKDStatusParser::jobStatusToInt, s.mag_state); }},
    {"contact_state", [](const TiXmlElement* e, SKJobStatus& s) { return ReadWord(e, &SKDStatusParser::jobStatusToInt, s.contact_state); }},
    {"contactless_state", [](const TiXmlElement* e, SKJobStatus& s) { return ReadWord(e, &SKDStatusParser::jobStatusToInt, s.contactless_state); }},
};

// ---- media status ---------------------------------------------------------

// "description" of the ribbon and the film also sets the ribbon code.
bool ReadDescriptionWithCode(const TiXmlElement* e, _MediaStatusInfo& m)
{
    // The text has to be stored first, because the code is looked up from the stored field and not
    // from the element. If the read fails, the code keeps its earlier value.
    if (!ReadText(e, m.description))
        return false;
    m.code = SKDHelper::RibbonNameToInt(m.description);
    return true;
}

// These small readers are named functions rather than lambdas because several media groups share
// them: the film and laminate tables list them, and getRibbonStatus calls them directly.
bool ReadType(const TiXmlElement* e, _MediaStatusInfo& m) { return ReadInt(e, m.type); }
bool ReadOemCountry(const TiXmlElement* e, _MediaStatusInfo& m) { return ReadText(e, m.oem_country); }
bool ReadInitialSize(const TiXmlElement* e, _MediaStatusInfo& m) { return ReadInt(e, m.initial_size); }
bool ReadPanelsRemaining(const TiXmlElement* e, _MediaStatusInfo& m) { return ReadInt(e, m.panels_remaining); }
bool ReadPayout(const TiXmlElement* e, _MediaStatusInfo& m) { return ReadFloat(e, m.diam_ribbon_payout); }
bool ReadTakeup(const TiXmlElement* e, _MediaStatusInfo& m) { return ReadFloat(e, m.diam_ribbon_takeup); }

// The film uses ReadDescriptionWithCode, so reading its description also fills `code`, just as for
// the ribbon. Walk applies this table in getInTMStatus.
const Field<_MediaStatusInfo> kFilmFields[] = {
    {"type", ReadType},
    {"description", ReadDescriptionWithCode},
    {"oem_country", ReadOemCountry},
    {"initial_size", ReadInitialSize},
    {"panels_remaining", ReadPanelsRemaining},
    {"diam_ribbon_payout", ReadPayout},
    {"diam_ribbon_takeup", ReadTakeup},
};

// The description is read as plain text here, so `code` is not set for a laminate. The two roll
// diameters have no row either; those members keep what the record held before.
const Field<_MediaStatusInfo> kLaminateFields[] = {
    {"type", ReadType},
    {"description", [](const TiXmlElement* e, _MediaStatusInfo& m) { return ReadText(e, m.description); }},
    {"oem_country", ReadOemCountry},
    {"initial_size", ReadInitialSize},
    {"panels_remaining", ReadPanelsRemaining},
};

// ---- counters and memory --------------------------------------------------

const Field<SKCardCount> kCardCountFields[] = {
    {"total_cards_done", [](const TiXmlElement* e, SKCardCount& c) { return ReadU64(e, c.total_cards_done); }},
    {"laminator_cards_laminated", [](const TiXmlElement* e, SKCardCount& c) { return ReadU64(e, c.laminator_cards_laminated); }},
    {"laminator_cards_processed", [](const TiXmlElement* e, SKCardCount& c) { return ReadU64(e, c.laminator_cards_processed); }},
};

// The record type is a bare int, since this answer yields a single number; the reader writes
// directly into the caller's variable.
const Field<int> kCleanLogFields[] = {
    {"total_cards_until_next_cleaning", [](const TiXmlElement* e, int& count) { return SKDHelper::GetNumber(e, count); }},
};

// Shared by the flash and the RAM answer, which both report their amount in "bytes_free".
const Field<__MEMORY> kMemoryFields[] = {
    {"bytes_free", [](const TiXmlElement* e, __MEMORY& m) { return ReadU32(e, m.bytes_free); }},
};

const Field<SKCleaningStatus> kCleaningFields[] = {
    {"cleaning_status", [](const TiXmlElement* e, SKCleaningStatus& c) { return ReadWord(e, &SKDStatusParser::cleaningStateToInt, c.cleaning_status); }},
};

// ---- sensor switches and measurements --------------------------------------

// A switch is off only for the word `offWord` (in any letter case).
bool ReadSwitch(const TiXmlElement* e, const char* offWord, bool& value)
{
    // ReadWordIs stores false on a match and true otherwise. With offWord "no", the word "NO"
    // gives false, while "yes" gives true, and so does a word nobody foresaw.
    return ReadWordIs(e, offWord, false, value);
}

// Stringizing `name` makes the element name and the member name one token: DV_SWITCH(door_open,
// "no") yields the row {"door_open", reader of s.door_open}. Renaming such a member in _SENSOR
// therefore also changes the element looked for. Elements whose name differs from the member need
// a written-out row.
#define DV_SWITCH(name, off) \
    {#name, [](const TiXmlElement* e, _SENSOR& s) { return ReadSwitch(e, off, s.name); }}
// For members that ReadInt can fill, that is int32_t ones. Float and text members are written out
// as full rows.
#define DV_MEASURE(name) \
    {#name, [](const TiXmlElement* e, _SENSOR& s) { return ReadInt(e, s.name); }}

// The off word differs by row: the door, card and cam switches use "no", printhead_fan uses "off".
// With the wrong off word a switch would read as on even while the printer reports it off.
// tricolor_error is a number although it stands among the states.
const Field<_SENSOR> kSensorStateFields[] = {
    {"ribbon_takeup_encoder", [](const TiXmlElement* e, _SENSOR& s) { return ReadText(e, s.ribbon_takeup_encoder); }},
    DV_SWITCH(door_open, "no"),
    DV_SWITCH(flipoptions_door_open, "no"),
    DV_SWITCH(flipper_card_blocked, "no"),
    DV_SWITCH(flipper_rotation_blocked, "no"),
    DV_SWITCH(cardout_sensor_set, "no"),
    DV_SWITCH(option_mag_blocked, "no"),
    DV_SWITCH(option_cam_blocked, "no"),
    DV_SWITCH(card_exit_blocked, "no"),
    DV_SWITCH(card_edge_blocked, "no"),
    {"tricolor_state", [](const TiXmlElement* e, _SENSOR& s) { return ReadText(e, s.tricolor_state); }},
    DV_SWITCH(head_cam_blocked, "no"),
    DV_MEASURE(tricolor_error),
    DV_SWITCH(printhead_fan, "off"),
};

// Integer measurements except voltage_24, which is read as a float and so cannot use DV_MEASURE.
// The upper-case names are matched as written, because the macro turns the member name into the
// element name unchanged.
const Field<_SENSOR> kSensorValueFields[] = {
    {"voltage_24", [](const TiXmlElement* e, _SENSOR& s) { return ReadFloat(e, s.voltage_24); }},
    DV_MEASURE(voltage_raw),
    DV_MEASURE(mag_track_1),
    DV_MEASURE(mag_track_2),
    DV_MEASURE(mag_track_3),
    DV_MEASURE(print_head_temp),
    DV_MEASURE(mag_head_type),
    DV_MEASURE(ribbon_bemf),
    DV_MEASURE(tricolor_any),
    DV_MEASURE(tricolor_red),
    DV_MEASURE(tricolor_green),
    DV_MEASURE(tricolor_blue),
    DV_MEASURE(platen_temp128),
    DV_MEASURE(RLEC),
    DV_MEASURE(RSEC),
    DV_MEASURE(RLDC),
    DV_MEASURE(RSDC),
    DV_MEASURE(RGSU),
    DV_MEASURE(RGSD),
};

#undef DV_SWITCH
#undef DV_MEASURE

// Takes the wide answer apart and hands its root to `read`.
template <class Record, class Reader>
bool ParseRoot(const wchar_t& text, int length, const char* rootName, Record& record, Reader read)
{
    // The document is local, so its elements are gone when this function returns; a reader must
    // copy what it needs into the record and keep no element pointer.
    TiXmlDocument doc;
    // `text` is a reference to the first character of the answer. Its address gives back the
    // buffer, which must hold `length` wide characters, so passing a single stray wchar_t with a
    // larger length would read past it.
    TiXmlElement* root = ParseWideAnswer(doc, &text, length, rootName);
    // Without a usable root the reader is not run, and the record stays exactly as the caller
    // passed it.
    if (root == nullptr)
        return false;
    return read(root, record);
}

// Compares the whole name with letter case, unlike the off words of the switches. The null test is
// needed because strcmp must not be given a null pointer.
bool Is(const TiXmlElement* e, const char* name)
{
    return e->Value() != nullptr && std::strcmp(e->Value(), name) == 0;
}

} // namespace

// ---- entry operations -------------------------------------------------------

bool SKDStatusParser::ParseStatus(const wchar_t& text, int length, SKGeneralStatus& status)
{
    // ReadPrinterState only ever sets its bit, so `given` is cleared before the walk. Otherwise a
    // record reused after an "idle" answer would still claim a state when the next answer has no
    // printer_state. The reset sits inside the reader, so an answer refused by ParseRoot leaves
    // the old bits and the old fields together.
    return ParseRoot(text, length, "get_general_status", status,
                     [this](TiXmlElement* r, SKGeneralStatus& s) {
                         s.given = 0;
                         return parseStatus(r, s);
                     });
}

bool SKDStatusParser::ParseJobStatus(const wchar_t& text, int length, SKJobStatus& status)
{
    return ParseRoot(text, length, "get_job_status", status,
                     [this](TiXmlElement* r, SKJobStatus& s) { return parseJobStatus(r, s); });
}

// Fills up to four sub-records of one MediaStatus. A group missing from the answer leaves its
// sub-record as it came in.
bool SKDStatusParser::ParseMediaStatus(const wchar_t& text, int length, MediaStatus& status)
{
    return ParseRoot(text, length, "get_media_status", status,
                     [this](TiXmlElement* r, MediaStatus& s) { return parseMediaStatus(r, s); });
}

bool SKDStatusParser::ParseCleaningStatus(const wchar_t& text, int length, SKCleaningStatus& status)
{
    // One flat table is enough here, so the lambda calls Walk itself and needs no `this`.
    return ParseRoot(text, length, "get_cleaning_status", status,
                     [](TiXmlElement* r, SKCleaningStatus& s) { return Walk(r, s, kCleaningFields); });
}

bool SKDStatusParser::ParseCardCount(const wchar_t& text, int length, SKCardCount& count)
{
    // The root name is the same as in ParseCleanLogCount; only the children read differ. This one
    // takes the card totals, the other the cards left until cleaning.
    return ParseRoot(text, length, "get_count", count,
                     [this](TiXmlElement* r, SKCardCount& c) { return parseCardCount(r, c); });
}

bool SKDStatusParser::ParseCleanLogCount(const wchar_t& text, int length, int& cardsUntilCleaning)
{
    // The root name cannot tell this answer from the card totals, so the caller has to choose the
    // operation that suits its request.
    return ParseRoot(text, length, "get_count", cardsUntilCleaning,
                     [this](TiXmlElement* r, int& c) { return parseCleanLog(r, c); });
}

bool SKDStatusParser::GetFlashFreeSpace(const wchar_t& text, int length, __MEMORY& memory)
{
    // Differs from GetPrinterFreeSpace only in the root name it asks for; getFreeSpace reads both
    // answers the same way.
    return ParseRoot(text, length, "get_free_flash", memory,
                     [this](TiXmlElement* r, __MEMORY& m) { return getFreeSpace(r, m); });
}

bool SKDStatusParser::GetPrinterFreeSpace(const wchar_t& text, int length, __MEMORY& memory)
{
    return ParseRoot(text, length, "get_free_ram", memory,
                     [this](TiXmlElement* r, __MEMORY& m) { return getFreeSpace(r, m); });
}

bool SKDStatusParser::ParseSensorStatus(const wchar_t& text, int length, _SENSOR& sensor)
{
    // The root holds no values of its own for this reader; parseSensorStatus goes one level down
    // into two groups.
    return ParseRoot(text, length, "get_sensor_status", sensor,
                     [this](TiXmlElement* r, _SENSOR& s) { return parseSensorStatus(r, s); });
}

// ---- element readers ----------------------------------------------------------

bool SKDStatusParser::parseStatus(TiXmlElement* element, SKGeneralStatus& status)
{
    // Does not clear `given`; ParseStatus does that before calling, and another caller would have
    // to do the same.
    return Walk(element, status, kGeneralStatusFields);
}

bool SKDStatusParser::parseJobStatus(TiXmlElement* element, SKJobStatus& status)
{
    // Branches by hand because the root mixes plain values with nested groups. A child that
    // matches no branch leaves `result` as EachChild handed it in. The three encoding groups all
    // go to getStatus.
    return EachChild(element, [&](TiXmlElement* child, bool& result) {
        if (Is(child, "action_id"))
            result = ReadU64(child, status.action_id);
        else if (Is(child, "uuid"))
            result = ReadText(child, status.uuid);
        else if (Is(child, "ready_for_next_job"))
            result = ReadWordIs(child, "yes", true, status.ready_for_next_job);
        else if (Is(child, "status_printing"))
            result = parseJobPrinting(child, status);
        else if (Is(child, "status_mag") || Is(child, "status_contact") || Is(child, "status_contactless"))
            result = getStatus(child, status);
    });
}

bool SKDStatusParser::parseJobPrinting(TiXmlElement* element, SKJobStatus& status)
{
    // print_state and position_in_transport share the job word table, while laminator_state uses
    // the laminator's own.
    return Walk(element, status, kJobPrintingFields);
}

bool SKDStatusParser::getStatus(TiXmlElement* element, SKJobStatus& status)
{
    // Fields are filled by the state's name, not by the group it came in: a mag_state inside
    // "status_contact" still lands in status.mag_state. When two groups carry the same state, both
    // write to the same field.
    return Walk(element, status, kEncodingStateFields);
}

bool SKDStatusParser::parseMediaStatus(TiXmlElement* element, MediaStatus& status)
{
    // The two laminates share one reader and differ only in the sub-record passed, so a change to
    // kLaminateFields affects both.
    return EachChild(element, [&](TiXmlElement* child, bool& result) {
        if (Is(child, "ribbon"))
            result = getRibbonStatus(child, status.ribbon);
        else if (Is(child, "film"))
            result = getInTMStatus(child, status.film);
        else if (Is(child, "top_laminate"))
            result = getLaminateStatus(child, status.top_laminate);
        else if (Is(child, "bottom_laminate"))
            result = getLaminateStatus(child, status.bottom_laminate);
    });
}

bool SKDStatusParser::getRibbonStatus(TiXmlElement* element, _MediaStatusInfo& ribbon)
{
    // Written as branches because "sequence" has children of its own and needs
    // getRibbonDescription. Both "panels_remaining" and "ribbon_remaining" fill panels_remaining.
    // The code can come from "description" by name or from "sequence" by its panels; when an
    // answer has both, whichever is read last decides.
    return EachChild(element, [&](TiXmlElement* child, bool& result) {
        if (Is(child, "type"))
            result = ReadType(child, ribbon);
        else if (Is(child, "description"))
            result = ReadDescriptionWithCode(child, ribbon);
        else if (Is(child, "sequence"))
            result = getRibbonDescription(child, ribbon);
        else if (Is(child, "part_number"))
            result = ReadText(child, ribbon.part_number);
        else if (Is(child, "oem_country"))
            result = ReadOemCountry(child, ribbon);
        else if (Is(child, "initial_size"))
            result = ReadInitialSize(child, ribbon);
        else if (Is(child, "panels_remaining") || Is(child, "ribbon_remaining"))
            result = ReadPanelsRemaining(child, ribbon);
        else if (Is(child, "diam_ribbon_payout"))
            result = ReadPayout(child, ribbon);
        else if (Is(child, "diam_ribbon_takeup"))
            result = ReadTakeup(child, ribbon);
    });
}

bool SKDStatusParser::getInTMStatus(TiXmlElement* element, _MediaStatusInfo& film)
{
    return Walk(element, film, kFilmFields);
}

bool SKDStatusParser::getLaminateStatus(TiXmlElement* element, _MediaStatusInfo& laminate)
{
    return Walk(element, laminate, kLaminateFields);
}

bool SKDStatusParser::getRibbonDescription(TiXmlElement* element, _MediaStatusInfo& ribbon)
{
    // Restricted to "panel" children. The buffer is cleared for each of them, so a short panel
    // name carries no rest of the previous one, and a panel that cannot be read is not appended.
    // Appending is bounded by the size of the description field and starts after whatever the
    // field already holds.
    bool result = EachChild(element, "panel", [&](TiXmlElement* child, bool& read) {
        char panel[kWordSize] = {};
        read = SKDHelper::GetString(child, panel, sizeof panel);
        if (read)
            AppendBounded(ribbon.description, sizeof ribbon.description, panel);
    });
    // The code is derived once, after the loop, because the lookup needs the full panel list;
    // after a failed walk the previous code is kept.
    if (result)
        ribbon.code = SKDHelper::RibbonDescriptionToInt(ribbon.description);
    return result;
}

bool SKDStatusParser::parseCardCount(TiXmlElement* element, SKCardCount& count)
{
    return Walk(element, count, kCardCountFields);
}

bool SKDStatusParser::parseCleanLog(TiXmlElement* element, int& cardsUntilCleaning)
{
    // The int behind `cardsUntilCleaning` is itself the record that Walk fills.
    return Walk(element, cardsUntilCleaning, kCleanLogFields);
}

bool SKDStatusParser::getFreeSpace(TiXmlElement* element, __MEMORY& memory)
{
    return Walk(element, memory, kMemoryFields);
}

bool SKDStatusParser::parseSensorStatus(TiXmlElement* element, _SENSOR& sensor)
{
    // States and values live in separate child elements and have separate tables, so an element
    // listed under one group is not looked up in the other. Both fill the same _SENSOR.
    return EachChild(element, [&](TiXmlElement* child, bool& result) {
        if (Is(child, "sensor_states"))
            result = parseSensorState(child, sensor);
        else if (Is(child, "sensor_values"))
            result = parseSensorValue(child, sensor);
    });
}

bool SKDStatusParser::parseSensorState(TiXmlElement* element, _SENSOR& sensor)
{
    return Walk(element, sensor, kSensorStateFields);
}

bool SKDStatusParser::parseSensorValue(TiXmlElement* element, _SENSOR& sensor)
{
    return Walk(element, sensor, kSensorValueFields);
}

// ---- word tables ----------------------------------------------------------------

int SKDStatusParser::printerStateToInt(const char* word)
{
    // Several words can share a code: "xfer_rollers_cooling", "printing_cooling" and
    // "laminating_cooling" all give PRINTER_STATE_COOLING, so a code cannot be turned back into
    // its word. Heating is split differently: "laminating_heating" has its own code, while the
    // other two heating words share PRINTER_STATE_HEATING.
    return LookUpWord(word, kPrinterStates, PRINTER_STATE_UNKNOWN);
}

int SKDStatusParser::lamStateToInt(const char* word)
{
    // The fallback is a code of its own, so an unlisted word does not pass for
    // LAMINATOR_STATE_UNINITIALIZED or "not_used".
    return LookUpWord(word, kLaminatorStates, LAMINATOR_STATE_UNKNOWN);
}

int SKDStatusParser::jobStatusToInt(const char* word)
{
    // Passed to ReadWord for five different elements, so the result alone does not say which of
    // them it describes; the field it is stored in does.
    return LookUpWord(word, kJobStates, JOB_STATE_UNKNOWN);
}

int SKDStatusParser::cleaningStateToInt(const char* word)
{
    // Reached through kCleaningFields, so the cleaning status holds CLEANING_STATE_UNKNOWN when
    // the printer sends a word not listed above.
    return LookUpWord(word, kCleaningStates, CLEANING_STATE_UNKNOWN);
}

} // namespace Serak
