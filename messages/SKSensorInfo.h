// Sensor records of the printer data model, filled from "get_sensor_status".
// Plain records owned by the caller; no reader clears them.
#ifndef SKSENSORINFO_H
#define SKSENSORINFO_H

#include <cstdint>

namespace Serak {

// State words of the "sensor_states" groups, kept as the printer sends them.
struct _SKPrinterSensorInfo {
    char ribbon_takeup_encoder[8];
    char ribbon_payout_encoder[8];
    char door_open[4];
    char feeder_door_open[4];
    char flipper_sensor_blocked[4];
    char card_in_flipper[4];
    char out_of_cards[4];
    char option_cam_state[8];
    char option_card_motion[4];
    char option_mag_blocked[4];
    char internal_encoder_present[4];
    char external_encoder_present[4];
    char uhf_encoder_present[4];
    char pusher_plate_blocked[4];
    char feeder_mode[8];
    char option_cam_blocked[4];
    char card_edge_blocked[4];
    char tricolor_state[16];
    char head_cam_blocked[4];
    char printhead_fan[4];
};

// Numeric sensor readings, grouped as the printer groups them.
struct SKSensorInfo {
    // "input_output"
    int32_t atm_card_present;
    int32_t input_feeder;
    int32_t output_hopper;
    // "card_path"
    int32_t synchro_card;
    int32_t synchro_mag;
    int32_t synchro_contact;
    int32_t synchro_contactless;
    int32_t flipper_card_present;
    // "doors"
    int32_t head_open;
    int32_t input_media_open;
    int32_t output_media_open;
    // "positioning"
    int32_t head_down;
    int32_t flipper_ready_in;
    int32_t flipper_ready_out;
    // "web_media" / "ribbon"
    int32_t encoder;
    int32_t ribbon_sync_detection;
    // "web_media" / "ribbon" / "color"
    int32_t led_1;
    int32_t led_2;
    int32_t led_3;
    // "web_media" / "intm"
    int32_t film_sensor;
    int32_t supply_motor_pulses;
    int32_t takeup_encoder_pulses;
};

// Switches ("sensor_states") and measurements ("sensor_values").
struct _SENSOR {
    char ribbon_takeup_encoder[32];
    bool door_open;
    bool flipoptions_door_open;
    bool flipper_card_blocked;
    bool flipper_rotation_blocked;
    bool cardout_sensor_set;
    bool option_mag_blocked;
    bool option_cam_blocked;
    bool card_exit_blocked;
    bool card_edge_blocked;
    char tricolor_state[32];
    bool head_cam_blocked;
    int32_t tricolor_error;
    bool printhead_fan;
    float voltage_24;
    int32_t voltage_raw;
    int32_t mag_track_1;
    int32_t mag_track_2;
    int32_t mag_track_3;
    int32_t print_head_temp;
    int32_t mag_head_type;
    int32_t ribbon_bemf;
    int32_t tricolor_any;
    int32_t tricolor_red;
    int32_t tricolor_green;
    int32_t tricolor_blue;
    int32_t platen_temp128;
    int32_t RLEC;
    int32_t RSEC;
    int32_t RLDC;
    int32_t RSDC;
    int32_t RGSU;
    int32_t RGSD;
};

} // namespace Serak

#endif // SKSENSORINFO_H
