// Records of the wireless, access-point, job-list and laminator up-time
// answers. Plain records owned by the caller; the parser never clears them.
#ifndef SKWIRELESS_H
#define SKWIRELESS_H

#include <cstdint>

namespace Serak {

// Wireless link states ("state" of "get_wireless_status").
enum WIRELESS_STATE : uint32_t {
    WIRELESS_STATE_OFF = 0,
    WIRELESS_STATE_DISCONNECTED = 1,
    WIRELESS_STATE_INACTIVE = 2,
    WIRELESS_STATE_SCANNING = 3,
    WIRELESS_STATE_ASSOCIATING = 4,
    WIRELESS_STATE_ASSOCIATED = 5,
    WIRELESS_STATE_HANDSHAKE = 6,
    WIRELESS_STATE_CONNECTED = 7
};

// Packet counters of one direction ("in" or "out").
struct _tagPackets {
    int32_t octets;
    int32_t upkts;
    int32_t nupkts;
    int32_t discards;
    int32_t errors;
};

// Answer "get_wireless_status".
struct _tagWirelessStatus {
    uint32_t state;        // WIRELESS_STATE
    char ssid[32];
    int32_t channel;
    int32_t rssi;
    int32_t snr;
    int32_t nf;
    uint32_t security;     // security codes, OR-ed in
    uint32_t crypto;       // cipher codes, OR-ed in
    int32_t rate;
    _tagPackets in;
    _tagPackets out;
    int32_t link_lost;
};

// Answer "get_wireless_radio_status".
struct _tagWirelessRadioStatus {
    int32_t mcasttxframe;
    int32_t failed;
    int32_t retry;
    int32_t multiretry;
    int32_t framedup;
    int32_t rtssuccess;
    int32_t rtsfailure;
    int32_t ackfailure;
    int32_t rxfrag;
    int32_t mcastrxframe;
    int32_t fcserror;
    int32_t txframe;
    int32_t tx_success;
    int32_t tx_retry;
    int32_t rx_success;
    int32_t rx_duplicate;
    int32_t rts_success;
};

// One "AccessPoint".
struct _tagAccessPoint {
    char SSID[34];
    unsigned char BSSID[6];
    bool Selected;
    int32_t Channel;
    int32_t Privacy;
    int32_t SignalStrength;
    bool Infrastructure;
    uint32_t Security;     // security codes, OR-ed in
    uint32_t Encryption;   // cipher codes, OR-ed in
    int32_t MaxDataRate;
};

// Answer "AccessPoints". Called first without an array, the parse reports
// the number of entries in `count`; the caller then passes an array of that
// many entries with `count` as its capacity.
struct _tagAccessPoints {
    _tagAccessPoint* points;
    uint32_t count;
};

// One "job" of the job list.
struct _SKJobInfo {
    uint64_t action_id;
    char uuid[40];
    int32_t print_state;   // job-state code
};

const int JOB_LIST_ENTRIES = 32;

// Answer "get_job_list". `count` is the number of entries wanted on entry
// (1..32, anything else means 32) and the number filled on return.
struct SKJobList {
    int32_t count;
    _SKJobInfo jobs[JOB_LIST_ENTRIES];
};

// Answer "get_laminator_up_times".
struct SKUpTimes {
    uint64_t laminator_total_up_time;
    uint64_t laminator_top_bulb_on_time;
    uint64_t laminator_bottom_bulb_on_time;
};

} // namespace Serak

#endif // SKWIRELESS_H
