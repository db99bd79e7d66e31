#ifndef TOOLSDLG_H
#define TOOLSDLG_H

#include <QDialog>
#include <QString>

#include <memory>

#include "SKConfiguration.h"
#include "SKPrinterInfo.h"

class QLabel;
class SKCProtocol;
class FirmwareDownloadTab;
class CleaningTab;
class SensorsTab;
class DiagnosticsTab;
class CalibrationTab;
class WiredNetworkTab;

namespace Ui {
class ToolsDlg;
}

// The Tools page in use: -1 while the Tools dialog is closed, 0 sensors,
// 1 calibration and offsets, 2 diagnostics, 3 cleaning, 4 firmware update,
// 5 wired network, 255 while the cleaning settings are written. GUI thread only.
extern int g_CurrentToolsTab;

// A new link to the current printer for one Tools action: the queue name of
// the current-printer context (copied into printerName), as UTF-8. The caller
// deletes the link when the action has ended; whether the printer answers is
// left to the action (GetDeviceStatus).
std::unique_ptr<SKCProtocol> OpenToolsLink(QString& printerName);

// The maintenance console of the settings program: a tool box of command
// links, six pages on one form, and Apply / Restore Defaults / Cancel. Every
// page button runs on a printer link of its own. The opener sets the five
// members marked below after construction and before exec().
class ToolsDlg : public QDialog {
    Q_OBJECT
public:
    // afterSlowRead: the opener's read just before was slow (SlowReadClock,
    // the sensors tick's measure). The open then waits out no further read:
    // the sensors page keeps what it shows until the user chooses it.
    explicit ToolsDlg(QWidget* parent = nullptr, bool afterSlowRead = false);
    ~ToolsDlg() override;

    Ui::ToolsDlg* ui;
    FirmwareDownloadTab* m_FirmwareDownloadTab;
    CleaningTab* m_CleaningTab;
    SensorsTab* m_SensorsTab;
    DiagnosticsTab* m_DiagnosticsTab;
    CalibrationTab* m_CalibrationTab;
    QString m_PrinterName;
    // What the pages show: the read made when a page was chosen, then what
    // each write left. Never written back: every write reads afresh and
    // sends only the user's edits.
    Serak::_SKConfiguration m_shown;           // set by the opener
    Serak::SKPrinterInfo* m_pPrinterInfo;      // set by the opener, not owned
    QString m_RibbonType;                      // set by the opener
    int m_nCleaningCardCount;                  // set by the opener
    bool m_bCalibrationVisited;
    bool m_bCleaningVisited;
    bool m_bDiagnosticsVisited;
    bool m_bShowCleaningMessages;
    QLabel* m_pStatusLabel;                    // set by the opener, not owned
    WiredNetworkTab* m_WiredNetworkTab;

public slots:
    void btnSensorsClicked();
    void btnFirmwareDownloadClicked();
    void btnOKClicked();
    void btnDefaultClicked();
    void btnCleaningClicked();
    void ToolBoxTabClicked(int index);
    void btnOffsetsClicked();
    void btnDiagnosticsClicked();
    void btnMotorOnClicked();
    void btnMotorOffClicked();
    void btnCamMoveClicked();
    void cmboCamOptionscurrentIndexChanged();
    void cmboMotorcurrentIndexChanged(int index);
    void btnTransportRunClicked();
    void StartCleaningClicked();
    void btnSensorOnClicked();
    void btnSensorOffClicked();
    void btnFlipperRotateClicked();
    void btnPanelMoveClicked();
    void btnFanOnClicked();
    void btnFanOffClicked();
    void BrowseFWClicked();
    void FirmwareDownloadClicked();
    void RibbonCalibrateClicked();
    void EnableApplyButton();
    void DisableApplyButton();
    void btnWiredNetworkClicked();
    void WiredDHCPOptionChanged(int index);

private:
    // Title, stack page, default link and bottom buttons of page `tab`.
    void ShowPage(int tab);
    void SaveWiredNetwork(SKCProtocol* link);
    // Reads, on a link of its own, what a page chosen now shows: the
    // configuration parts `parts` (SKCONFIG_GIVEN_*), the print-head serial,
    // the cards until cleaning. A part the read did not give is not known.
    void ReadShown(uint32_t parts, bool serial, bool cardCount);
    template <class Operation>
    void RunOnNewLink(Operation operation);
};

#endif
