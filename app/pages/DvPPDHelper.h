// The settings program's bridge to a queue's PPD: reads the card settings
// through the settings reader, and reads ribbon-combination labels
// ("YMCO Front / K Back") as the sides that carry each kind of panel.
#ifndef DV_DVPPDHELPER_H
#define DV_DVPPDHELPER_H

#include <QString>

#include <string>

#include "CardSetup.h"

class DvPPDConfig;

class DvPPDHelper {
public:
    // Opens the PPD at ppdPath; a file that does not open is not reported.
    explicit DvPPDHelper(std::string ppdPath);
    ~DvPPDHelper();

    DvPPDHelper(const DvPPDHelper&) = delete;
    DvPPDHelper& operator=(const DvPPDHelper&) = delete;

    // Zero-fills the record and reads the PPD's driver settings into it.
    void GetCardSetupValues(__CardSetup& setup);

    // Panel side codes of a combination label: 0 front only, 1 back only,
    // 2 both sides, 3 neither. With swap set (print and encode on the same
    // side) a one-part label is the back side and the first of two parts
    // is the back.
    static int IsHalfPanelPresent(QString label, bool swap);
    static int IsOvPanelPresent(QString label, bool swap);
    static int IsSrPanelPresent(QString label, bool swap);
    static int IsPPanelPresent(QString label, bool swap);
    // Sides with K extraction; 3 for the monochrome ribbon types.
    static int IsKPanelPresent(QString ribbonType, QString label, bool swap);
    // Sides that print a K panel; 2 for the "WrKr" ribbon type.
    static int IsBlackSide(QString ribbonType, QString label, bool swap);

    // The choice number at the head of a ribbon-type or combination value
    // ("14SRDYMCKO" gives 14); 0 when there is none or it is not an int.
    static int ExtractRibbonNoFromRibbonString(QString value);

private:
    DvPPDConfig* m_pPPDConfig;
};

#endif
