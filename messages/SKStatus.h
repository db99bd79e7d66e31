// Status records of the printer data model: general, job, media and cleaning
// status, card counters and free memory. Plain records, owned by the caller
// and filled by SKDStatusParser; the parser never clears them.
#ifndef SKSTATUS_H
#define SKSTATUS_H

#include <cstdint>

namespace Serak {

// Printer state codes ("printer_state" of the general status).
enum PRINTER_STATE : int32_t {
    PRINTER_STATE_NONE = 0,
    PRINTER_STATE_INITIALIZING = 1,
    PRINTER_STATE_IDLE = 2,
    PRINTER_STATE_HEATING = 3,           // xfer_rollers_heating, printing_heating
    PRINTER_STATE_STANDBY = 4,
    PRINTER_STATE_PRINTING = 5,
    PRINTER_STATE_ALARM_HANDLING = 6,
    PRINTER_STATE_OFFLINE = 7,
    PRINTER_STATE_CANCELING = 8,
    PRINTER_STATE_TEMP_OUT_OF_RANGE = 9,
    PRINTER_STATE_MAG_OPS = 10,
    PRINTER_STATE_CONTACT_OPS = 11,
    PRINTER_STATE_CONTACTLESS_OPS = 12,
    PRINTER_STATE_CONFIG_DATA = 13,
    PRINTER_STATE_JOB_DATA = 14,
    PRINTER_STATE_DIAGNOSTIC_MODE = 15,
    PRINTER_STATE_COOLING = 16,          // xfer_rollers_, printing_, laminating_cooling
    PRINTER_STATE_INSERT_CARD = 17,
    PRINTER_STATE_LAMINATING = 18,
    PRINTER_STATE_LAMINATING_HEATING = 19,
    PRINTER_STATE_CLEANING = 26,
    PRINTER_STATE_CARD_READY = 35,
    PRINTER_STATE_UNKNOWN = 38           // any word the printer may add later
};

// Laminator state codes (general status and job status).
enum LAMINATOR_STATE : int32_t {
    LAMINATOR_STATE_UNKNOWN = 0,
    LAMINATOR_STATE_UNINITIALIZED = 1,
    LAMINATOR_STATE_INITIALIZING = 2,
    LAMINATOR_STATE_READY = 3,
    LAMINATOR_STATE_STANDBY = 4,
    LAMINATOR_STATE_LAMINATING = 5,
    LAMINATOR_STATE_NOT_READY = 6,
    LAMINATOR_STATE_NOT_USED = 7,
    LAMINATOR_STATE_INIT_ERROR = 8,
    LAMINATOR_STATE_COMM_ERROR = 9,
    LAMINATOR_STATE_FAULT_ERROR = 10,
    LAMINATOR_STATE_DOOR_OPEN = 11
};

// Job state codes: job progress, colour panels, encoding stations and card
// positions share one table.
enum JOB_STATE : int32_t {
    JOB_STATE_UNKNOWN = -1,
    JOB_STATE_INITIALIZING = 0,
    JOB_STATE_RECEIVING = 1,
    JOB_STATE_RECEIVE_OK = 2,
    JOB_STATE_RECEIVE_ERROR = 3,
    JOB_STATE_RECEIVE_OFFLINE = 4,
    JOB_STATE_PARSED = 5,
    JOB_STATE_IN_PROGRESS = 6,
    JOB_STATE_DONE_OK = 7,
    JOB_STATE_DONE_ERROR = 8,
    JOB_STATE_CANCELLED_BY_USER = 9,
    JOB_STATE_CANCELLED_BY_ERROR = 10,
    JOB_STATE_YES = 11,
    JOB_STATE_NO = 12,
    JOB_STATE_YELLOW = 13,
    JOB_STATE_MAGENTA = 14,
    JOB_STATE_CYAN = 15,
    JOB_STATE_BLACK = 16,
    JOB_STATE_CLEAR = 17,
    JOB_STATE_CLEANING_UP = 18,
    JOB_STATE_ENCODING = 19,
    JOB_STATE_VERIFYING = 20,
    JOB_STATE_READING = 21,              // reading, mag_read
    JOB_STATE_READ_ERROR = 22,
    JOB_STATE_READ_EIN_ERROR = 23,
    JOB_STATE_WRITE_ERROR = 24,
    JOB_STATE_RETRACE_ERROR = 25,
    JOB_STATE_AT_STATION = 26,
    JOB_STATE_SMART_ENCODE_ERROR = 27,
    JOB_STATE_CONTACT_ERROR = 28,
    JOB_STATE_CONTACTLESS_ERROR = 29,
    JOB_STATE_NOT_IN_PRINTER = 30,
    JOB_STATE_FEEDING = 31,
    JOB_STATE_IN_PROCESS = 32,
    JOB_STATE_EJECTING_EJECT = 33,
    JOB_STATE_EJECTING_REJECT = 34,
    JOB_STATE_EJECTING_FEEDER = 35,
    JOB_STATE_HELD = 36,
    JOB_STATE_TRANSFER_WAIT = 37,
    JOB_STATE_TRANSFERRING = 38,
    JOB_STATE_LAMINATE = 39,
    JOB_STATE_LAMINATE_INSERT = 40,
    JOB_STATE_LAMINATING = 41,
    JOB_STATE_WAITING_PRINTER = 42,
    JOB_STATE_PRINTING = 43
};

// Cleaning state codes ("cleaning_status").
enum CLEANING_STATE : int32_t {
    CLEANING_STATE_CLEANING = 0,
    CLEANING_STATE_START_CLEANING = 1,
    CLEANING_STATE_REMOVE_RIBBON = 2,
    CLEANING_STATE_REMOVE_CARDS = 3,
    CLEANING_STATE_REMOVE_RIBBON_AND_CARDS = 4,
    CLEANING_STATE_INSERT_CLEANING_CARD = 5,
    CLEANING_STATE_RELOAD_RIBBON = 6,
    CLEANING_STATE_RELOAD_RIBBON_AND_CARDS = 7,
    CLEANING_STATE_CLEANING_ABORTED = 8,
    CLEANING_STATE_NOT_IN_PROGRESS = 9,
    CLEANING_STATE_UNKNOWN = 10
};

// Answer "get_general_status".
struct SKGeneralStatus {
    PRINTER_STATE printer_state;
    uint32_t alarms;
    int32_t error;
    bool printer_lock;
    int32_t num_jobs_receiving_or_pending;
    int32_t num_jobs_inprogress;
    int32_t num_jobs_done_ok;
    int32_t num_jobs_done_error;
    int32_t num_jobs_total;
    int32_t action_id_next;
    int32_t warning;
    int32_t laminator_state;
    uint64_t param_chg_counter;
    // What the last answer held (SKSTATUS_GIVEN_* bits); set by the parser.
    // A state not given reads as 0 and is no data.
    uint32_t given;
};

// "printer_state" with one of its words, in any letter case.
constexpr uint32_t SKSTATUS_GIVEN_STATE = 1u << 0;

// Answer "get_job_status".
struct SKJobStatus {
    uint64_t action_id;
    char uuid[40];
    bool ready_for_next_job;
    int32_t copies_done;
    int32_t copies_total_specified;
    uint16_t error_code;
    int32_t print_state;
    int32_t mag_state;
    int32_t contact_state;
    int32_t contactless_state;
    int32_t position_in_transport;
    int32_t laminator_state;
};

// Answer "get_cleaning_status".
struct SKCleaningStatus {
    int32_t cleaning_status;   // CLEANING_STATE code
};

// Answer "get_count".
struct SKCardCount {
    uint64_t total_cards_done;
    uint64_t laminator_cards_laminated;
    uint64_t laminator_cards_processed;
};

// Answers "get_free_flash" and "get_free_ram".
struct __MEMORY {
    uint32_t bytes_free;
};

} // namespace Serak

// One installed medium of the answer "get_media_status".
struct _MediaStatusInfo {
    int32_t type;              // media type number as the printer sends it
    int32_t code;              // ribbon code, 256..272
    char description[32];
    char part_number[32];
    char oem_country[8];
    int32_t initial_size;      // panels on a new roll
    int32_t panels_remaining;
    float diam_ribbon_payout;
    float diam_ribbon_takeup;
};

// Answer "get_media_status".
struct MediaStatus {
    _MediaStatusInfo ribbon;
    _MediaStatusInfo film;
    _MediaStatusInfo top_laminate;
    _MediaStatusInfo bottom_laminate;
};

#endif // SKSTATUS_H
