#ifndef CALIBRATIONTAB_H
#define CALIBRATIONTAB_H

#include <QString>

#include "SKConfiguration.h"
#include "SKPrinterInfo.h"

class SKCProtocol;

namespace Ui {
class ToolsDlg;
}

// The calibration and offsets page of the Tools dialog: print-head serial
// and resistance, the four smart-card x offsets, and the ribbon sensor
// calibration.
class CalibrationTab {
public:
    explicit CalibrationTab(Ui::ToolsDlg& form);

    // Members and edits from the Tools dialog's records.
    void FillCalibrationInfo(Serak::_SKConfiguration* configuration, Serak::SKPrinterInfo* identity);
    // Writes what changed: the serial, and the imaging and mechanical
    // sections as read afresh on `link` with this page's fields changed,
    // each checked against the printer's current range. "" on success, else
    // the message for the user; while a changed section was not read whole
    // nothing is sent and the message names it. Members and records take a
    // new value only once the printer accepted it, so a refused write is
    // sent again next time.
    QString SaveCalibrationConfig(SKCProtocol* link, Serak::_SKConfiguration* configuration,
        Serak::SKPrinterInfo* identity);
    // The remembered numbers back into the edits; the serial stays.
    void RestoreDefaultValues();
    // Runs the tricolor calibration through the progress dialog; returns when
    // that dialog is closed.
    void RibbonCalibrate(SKCProtocol* link);

    static const char* const kSaveFailed;

private:
    Ui::ToolsDlg& ui;
    QString m_PrintheadSerial;
    int m_nPrintheadResistance = 0;
    int m_nContactOffset = 0;
    int m_nLFOffset = 0;
    int m_nHFOffset = 0;
    int m_nUHFOffset = 0;
};

#endif
