// The printer's media catalogue: card types, films, ribbons and laminates.
// The catalogue owns its four lists and each list owns its entries; all of
// them live on the heap and are freed by DestroySKMedia (or the catalogue's
// destructor). Lists keep document order.
#ifndef SKMEDIA_H
#define SKMEDIA_H

#include <cstdint>
#include <vector>

#include "SKConfiguration.h"  // _TransferTempInfo, _TransferSpeedInfo, _LaminationAdjustmentsNew

namespace Serak {

// One card type of the catalogue ("card"); zero-filled when created.
struct _CardInfo {
    int type;                      // "type" in "information"
    char halvo_part_number[16];    // "halvo_part_number" in "information"
    char description[64];          // "description" in "information"
    float thickness;               // "thickness" in "information"
    uint8_t coercivity;            // 0 none, 1 low, 2 high
    // One flag byte: bit 0 stripe, bit 1 contact, bit 2 contactless.
    uint8_t mag_stripe : 1;
    uint8_t contact_encode : 1;
    uint8_t non_contact_encode : 1;
    uint8_t : 5;
    _TransferTempInfo transfer_temps;                // "transfer_temps"
    _TransferSpeedInfo transfer_speeds;              // "transfer_speeds"
    _LaminationAdjustmentsNew laminator_adjustments; // "laminator_adjustments"
    int cal_table;                                   // "cal_table"
};

// One film, ribbon or laminate; zero-filled when created.
struct _MediaEntryInfo {
    char halvo_part_number[16];
    char description[64];
};

typedef std::vector<_CardInfo*> SKCardList;
typedef std::vector<_MediaEntryInfo*> SKMediaEntryList;

struct _SKMediaInfo {
    SKCardList* cards;
    SKMediaEntryList* films;
    SKMediaEntryList* ribbons;
    SKMediaEntryList* laminates;

    // Frees every list still attached, with its entries.
    ~_SKMediaInfo();

    // A copy would free the same lists twice.
    _SKMediaInfo() = default;
    _SKMediaInfo(const _SKMediaInfo&) = delete;
    _SKMediaInfo& operator=(const _SKMediaInfo&) = delete;
};

// A new zero-filled catalogue without lists.
_SKMediaInfo* GetSKMedia();

// Gives the catalogue its four empty lists (a list already there is kept).
void BuildSKMedia(_SKMediaInfo* media);

// Frees every entry and list, then the catalogue itself. Null is ignored.
void DestroySKMedia(_SKMediaInfo* media);

} // namespace Serak

#endif // SKMEDIA_H
