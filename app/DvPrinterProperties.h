// The properties window of one printer queue: the printer's identity and
// status, the card settings of the queue's PPD, the panel and optimisation
// pages, the help menu and the Media Info and Tools dialogs.
//
// The window's members are spread over several files by what they do:
//   DvPrinterProperties.cpp        construction, pages, OK/Cancel/close, tabs
//   DvPrinterPropertiesEvents.cpp  connections, status refresh, test-print
//                                  watch, help menu, dialog launchers
//   DvPrinterPropertiesRules.cpp   ribbon, panel-button, card-setup and
//                                  encoding rules
//   DvPrinterPropertiesSave.cpp    saving into the PPD and the printer
#ifndef DV_DVPRINTERPROPERTIES_H
#define DV_DVPRINTERPROPERTIES_H

#include <QAction>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

#include "DvRefreshPause.h"
#include "CardSetup.h"
#include "DvPPDStrings.h"
#include "SKConfiguration.h"
#include "SKPrinterInfo.h"

class QCloseEvent;
class QMenu;
class QSemaphore;
class QTimer;

class CardSetupTab;
class DvCups;
class EncodingTab;
class KoptimizationTab;
class SKCProtocol;
class YMCoptimizationTab;

namespace Ui {
class DvPrinterProperties;
}

// The window's queue name as UTF-8; every printer link of the window is
// opened on it.
extern std::string strPrinterName;

// Whether every user power adjustment's value lies within its range.
bool DvPowerWithinRanges(const Serak::_PowerAdjustments& power);

class DvPrinterProperties : public QMainWindow {
    Q_OBJECT

public:
    // Reads the printer and the queue's PPD (through cups; the process's
    // CUPS when null) and builds the pages. When the printer does not answer
    // it shows the offline message first and keeps only the About tab.
    explicit DvPrinterProperties(QString queueName, QWidget* parent = nullptr, DvCups* cups = nullptr);
    ~DvPrinterProperties() override;

    // What keeps the status refresh, Media Info and Tools back. Each activity
    // sets and clears only its own part, so one ending never frees another.
    enum BusyPart {
        BusySave = 1,
        BusyMediaInfo = 2,
        BusyWatch = 4,
    };
    bool IsBusy() const { return m_busy != 0; }

    // Centres the window on the screen it will show on, as the selection
    // window does just before it shows this one.
    void MakeApplicationCenterToTheScreen();
    // The six special-panel buttons at 130 x 32, as the constructor sets
    // them; nothing calls it.
    void AdjustWidthHeight();

    // ---- connections, status refresh, watch, launchers --------------------
    void ConstructHelpButtonMenuevents();
    void ConstructGUIevents();
    void CreateStatusUpdateEvent();
    // What a status read brought, through the refresh's one rule: a failed
    // read puts the words on the status line and pauses the refresh.
    void ShowStatusRead(DvStatusRead read);
    void CreateJobStatusEvent();
    // btnMediaInfo enabled unless the ribbon is monochrome or holographic;
    // nothing calls it.
    void DisableMediaInfoButton();
    // Help launched through a script of its own; nothing calls these.
    // WriteLauncherScript keeps the target and writes the script into a
    // private folder; LaunchHelp starts it; ExtractFileFromQtResource copies
    // the help document out of the resources into that folder.
    bool WriteLauncherScript(QString target);
    bool LaunchHelp();
    QString ExtractFileFromQtResource();

    // ---- choice lines -----------------------------------------------------
    void ConstructPPDStringList();

    // ---- ribbon predicates and panel rules --------------------------------
    bool IsMonochromeRibbon();
    bool IsHologramRibbon();
    bool IsHalfPanelRibbon();
    bool IsLPanelRibbon();
    bool IsPpanelRibbon();
    bool IsSilverPanelRibbon();
    QString RibbonTypeToPpdRibbonType(QString ribbonName);
    bool IsRibbonTypeChanged();
    int GetPPDRibbonCombinationIndex();
    void DisableYMCOptimizationTab();
    void GetMonoOptTabValues();
    void ReadIntensityValues();
    void WriteOverlayValues();
    void WriteXResinValues();
    void WriteAllIntensityValues();

    // ---- card setup and encoding rules ------------------------------------
    bool IsSingleSidePrinter();
    bool IsMagEncodingAvailable();
    void AddSingleSidePrinterDestinations();
    void DisableDualSideOption();

    // ---- save -------------------------------------------------------------
    bool ValidateCustomEncoding();
    void LoadPPDSettings();
    int GetCardSource();
    // Sends the card source and the intensities that changed; what was due
    // but not sent, as words for the user (empty when all went).
    QStringList SendPrinterSettings();

public slots:
    // Meta-object order; the slot numbering of the window.
    void ShowHelp(QAction* action);                   // 0
    void tabSelected();                               // 1
    void CancelBtnClicked();                          // 2
    void OkBtnClicked();                              // 3
    void DisabledMagEncoding(int state);              // 4
    void EnableKWidget(bool on);                      // 5
    void EnableYMCWidget(bool on);                    // 6
    void SetColor(int value);                         // 7
    void SetBrightness(int value);                    // 8
    void SetContrast(int value);                      // 9
    void SetPreheat(int value);                       // 10
    // True when the save went through; false when it stopped at its check
    // or failed (the window keeps its edits). OK closes only on true.
    bool SaveSettings(bool showMessage);              // 11
    void SaveSettings();                              // 12
    void SetDefaultValues();                          // 13
    void EnableApplyBtn();                            // 14
    void DualSideSettingsChanged();                   // 15
    void PrintFrontImgOnBackSideSettingsChanged();    // 16
    void RotateSettingsChanged();                     // 17
    void OrientationSettingsChanged();                // 18
    void RibbonCombinationChanged();                  // 19
    void TestPrintClicked();                          // 20
    void SetCardSettingDefault();                     // 21
    void SetEncodingDefault();                        // 22
    void ExtractKPanelClicked();                      // 23
    void ExtractOverlayClicked();                     // 24
    void EnableDisableButtons();                      // 25
    void ExtractLClicked();                           // 26
    void RadioBtnFilterClicked(bool on);              // 27
    void UpdateStatusEvent();                         // 28
    void GetPrinterStatus();                          // 29
    void SavePrinterLog();                            // 30
    void MediaInfoClicked();                          // 31
    void MonoChromeOptionChanged(bool on);            // 32
    void ExtractSrClicked();                          // 33
    void ExtractPpanelClicked();                      // 34
    void SetKIntensity(int value);                    // 35
    void SetKThreshold(int value);                    // 36
    void SetKContrast(int value);                     // 37
    void SetKPreheat(int value);                      // 38
    void SetKBrightness(int value);                   // 39
    void SetKDefaultValues();                         // 40
    void MonoConversionChanged(QString text);         // 41
    void EnableOvWidget(bool on);                     // 42
    void EnableHalfPanelWidget(bool on);              // 43
    void ToolsClicked();                              // 44
    void ShowHalfPanelOptions();                      // 45
    void ChangeMonoConversionOption();                // 46
    void ShowFrontBackKOptimization(int side);        // 47
    void MagTypeChanged(int index);                   // 48
    void GetCustomMagEncodingSettings();              // 49
    void Track1TypeChanged(int index);                // 50
    void Track2TypeChanged(int index);                // 51
    void Track3TypeChanged(int index);                // 52
    void ChangeMonoOptions();                         // 53
    void SetDefaultMonoOption();                      // 54
    void SetDefaultIntensity();                       // 55
    void RestoreCardSettingsClicked();                // 56
    void CheckJobStatus();                            // 57

protected:
    void closeEvent(QCloseEvent* event) override;

    void SetBusy(BusyPart part) { m_busy |= part; }
    void ClearBusy(BusyPart part) { m_busy &= ~static_cast<unsigned>(part); }
    // Ends the test-print watch: timer stopped and freed, its busy part cleared.
    void EndJobWatch();
    // LoadPPDSettings on a copy of the queue's PPD already at hand.
    void LoadPPDSettingsFrom(const std::string& ppdPath);
    // Ends a save that changed nothing: the warning naming why, Apply
    // enabled, not busy; false.
    bool SaveFailed(const char* why);
    // Reads the configuration on link; true only when the answer held the
    // whole imaging parameters, which a write-back then carries.
    static bool ReadImaging(SKCProtocol& link, Serak::_SKConfiguration& config);
    // On a link of its own: reads the imaging parameters afresh, lets set
    // change the user power adjustments and sends them. Nothing is sent when
    // the read was not whole (the gate refuses it); true when the printer
    // took the send, else a box names `what` was not sent and why.
    bool SendIntensities(const char* what, const std::function<void(Serak::_PowerAdjustments&)>& set);
    // The intensity configuration for a panel dialog's range: the printer's
    // when known, else one whose overlay and x-resin ranges hold stored.
    Serak::_SKConfiguration DialogIntensityRanges(int stored) const;
    // Without the printer's ranges the intensity widgets keep the form's
    // ranges, widened to hold the PPD's values, and the remembered values
    // are the PPD's, so only an edit counts as a change.
    void KeepStoredIntensities();
    // The card-source choice and manual feed of a stored CardSource choice.
    void ShowStoredCardSource(int source);

    // Members in declaration order.
    QString m_strPrinterName;
    SKCProtocol* m_pSKCProtocol = nullptr;       // one action's link, else null
    QTimer* m_pStatusTimer = nullptr;            // child of the window
    QString m_strPPDFileName;                    // the scheduler's PPD of the queue
    PPDChoiceLists m_PPDChoiceLines;             // the 13 choice-line lists
    __CardSetup m_cardSetup;                     // loaded: what the PPD holds
    __CardSetup m_workingCardSetup;              // working: edited by the pages
    QSemaphore* m_pStatusSemaphore = nullptr;
    // A status read failed: the refresh says so on the status line and reads
    // only at its retries (or when the Device Info tab is chosen again), so a
    // silent printer does not freeze the window at every tick.
    DvRefreshPause m_statusPause;
    unsigned m_busy = 0;                         // BusyPart bits
    Serak::SKPrinterInfo m_printerInfo;          // identity read at open
    bool m_bOffline = false;
    Serak::_SKConfiguration m_intensityConfig;   // its power adjustments go back
    bool m_bIntensityKnown = false;              // m_intensityConfig holds a whole read
    int m_nYIntensityValue = 0;
    int m_nMIntensityValue = 0;
    int m_nCIntensityValue = 0;
    int m_nKDyeIntensityValue = 0;
    int m_nOverlayIntensityValue = 0;
    int m_nXIntensityValue = 0;
    int m_nKFrontIntensityValue = 0;
    int m_nKBackIntensityValue = 0;
    // Overlay and x-resin are the user's only once their panel dialog set
    // them; until then the printer's own value goes back.
    bool m_bOverlayIntensitySet = false;
    bool m_bXIntensitySet = false;
    int m_nCleaningCardCount = 0;
    Serak::_SKConfiguration m_printerConfig;     // configuration read at open
    QMenu* m_pHelpMenu = nullptr;
    QAction* m_pProductAction = nullptr;
    QAction* m_pDriverAction = nullptr;
    QAction* m_pTechnicalAction = nullptr;
    QAction* m_pRepairAction = nullptr;
    int m_nTestJobId = 0;
    QTimer* jobTimer = nullptr;                  // no parent; owned while watching
    int m_nCardSourceIndexAtOpen = 0;
    int m_nPrinterFeederMode = -1;               // last mode the printer reported; -1 none yet
    Ui::DvPrinterProperties* ui = nullptr;
    KoptimizationTab* m_pKoptimizationTab = nullptr;
    YMCoptimizationTab* m_pYMCoptimizationTab = nullptr;
    EncodingTab* m_pEncodingTab = nullptr;
    CardSetupTab* m_pCardSetupTab = nullptr;

    bool m_bMonoChromeOption = false;            // set, never read
    DvCups& m_cups;
    QString m_strHelpTarget;                     // of WriteLauncherScript
    QString m_strHelpFolder;                     // private folder of the script
};

#endif
