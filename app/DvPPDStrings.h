// The PPD default lines the properties window swaps on a save, and the two
// ribbon tables. A save never composes a default line: it replaces the line
// of the old choice by the line of the new one, both picked by choice number.
#ifndef DV_DVPPDSTRINGS_H
#define DV_DVPPDSTRINGS_H

#include <QString>
#include <QStringList>

#include <array>

// The 48 choice words of the option "RibbonCombination", entry n beginning
// with n ("0FrontYmcko" .. "47BackOFrontO"). Filled before main runs.
extern const QStringList PPDRibbonCombinations;

// The 16 ribbon types: n followed by the printer's name of ribbon type n
// ("0YMCKO" .. "15Hologram"); a blank parts the number from a name that
// starts with a digit ("2 1/2 YMCKO"). Filled before main runs.
extern const QStringList PPDRibbonType;

// The options whose default line the window swaps, in the window's order.
enum PPDChoiceOption {
    PPD_DualSidePrinting,
    PPD_Orientation,
    PPD_Rotation,
    PPD_RibbonName,
    PPD_RibbonCombination,
    PPD_CardSource,
    PPD_CardDestination,
    PPD_DisableMagEncoding,
    PPD_EncodingType,
    PPD_EncodingOnly,
    PPD_Coercivity,
    PPD_ImageSize,
    PPD_PrintAndEncodeOnSameSide,
    PPD_CHOICE_OPTION_COUNT
};

// One list per option: element n is the complete default line of choice n
// ("*DefaultRotation: 2Back"), no line end.
using PPDChoiceLists = std::array<QStringList, PPD_CHOICE_OPTION_COUNT>;

// Every default line of the thirteen options.
PPDChoiceLists BuildPPDChoiceLists();

// Element `index` of a choice-line list or ribbon table; a null text when
// the index lies outside it (a missing option reads -1, a hand-edited PPD
// may hold any number).
QString PPDLineAt(const QStringList& list, int index);

#endif
