// The job's panel plan (which ribbon panels each card side gets) and the page
// sequence of one card (which raster pages make up a card, in which order).
// Both are made once per job, before the first page is read.
#ifndef DVPRINTINGDETAILS_H
#define DVPRINTINGDETAILS_H

#include <vector>

#include "CardSetup.h"
#include "DvImageTypes.h"

class DvPPDConfig;

// The filter object derives from this class (or holds one) and reads the
// sequence for every page. The settings reader supplies the ribbon type map;
// it is only used by the calls below, so it may be a member of the derived
// object that is built after this base.
class DvPrintingDetails {
public:
    explicit DvPrintingDetails(DvPPDConfig& config);

    // Writes the side ribbon codes, the panel switches and HalfPanelRibbon of
    // ribbon from its RibbonCombination and PrinterRibbonName and the duplex
    // flag (non-zero: both sides). Combination and texts stay unchanged.
    void GetPrintingDetails(__RibbonDetail* ribbon, int dualSide);

    // Append the card's page kinds to the sequence and set pages per card.
    // InitPages: front side first (PrintAndEncodeOnSameSide 0).
    // InitPagesUlta: back side first (PrintAndEncodeOnSameSide non-zero).
    bool InitPages(__CardSetup& setup, int dualSide);
    bool InitPagesUlta(__CardSetup& setup, int dualSide);

    // Ribbon type 0..15 (DMMEDIA_*) of the printer's ribbon description,
    // matched in upper case; 0 for an empty or unknown description.
    int InstalledRibbonType(const __RibbonDetail& ribbon) const;

    const std::vector<SKD_PAGE_TYPE>& PageSequence() const { return m_PageSequence; }
    int PagesPerCard() const { return m_PagesPerCard; }

protected:
    std::vector<SKD_PAGE_TYPE> m_PageSequence;
    int m_PagesPerCard = 0;

private:
    DvPPDConfig& m_config;
};

#endif
