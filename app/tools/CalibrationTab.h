#ifndef CALIBRATIONTAB_H
#define CALIBRATIONTAB_H

#include <QString>

#include "PageEdits.h"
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

    // The six edits from the Tools dialog's records: what they hold of a
    // read, and nothing (disabled) where the read did not give the section
    // (or the serial). Forgets earlier edits.
    void FillCalibrationInfo(Serak::_SKConfiguration* configuration, Serak::SKPrinterInfo* identity);
    // Writes the user's edits: the serial, and the imaging and mechanical
    // sections as read afresh on `link` with only the edited fields changed,
    // each edit checked against the printer's current range. "" on success
    // or when nothing was edited, else the message for the user; while a
    // section an edit needs was not read whole nothing is sent and the
    // message names it. The records and the edits take what the printer
    // accepted, so a refused edit is sent again next time.
    QString SaveCalibrationConfig(SKCProtocol* link, Serak::_SKConfiguration* configuration,
        Serak::SKPrinterInfo* identity);
    // The values the page shows of the printer's, as edits; the serial stays.
    void RestoreDefaultValues();
    // Runs the tricolor calibration through the progress dialog; returns when
    // that dialog is closed.
    void RibbonCalibrate(SKCProtocol* link);

    static const char* const kSaveFailed;

private:
    void ShowImaging(const Serak::_SKConfiguration& configuration);
    void ShowOffsets(const Serak::_SKConfiguration& configuration);

    Ui::ToolsDlg& ui;
    PageEdits m_edits;
};

#endif
