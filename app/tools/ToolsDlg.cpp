/*
 * Drives one form of six stacked pages. A page slot records its number in g_CurrentToolsTab,
 * fetches what the page shows where that is needed, and lets ShowPage set the title, the stack
 * index and the bottom buttons. Actions such as motor on or ribbon calibration open a printer link
 * for that one click and drop it afterwards. Apply hands a new link to the save routine of the
 * page on top; a save reports through a message string, empty meaning success. Page numbers and
 * stack indexes differ and must not be mixed.
 */
#include "ToolsDlg.h"

#include <QCommandLinkButton>
#include <QLabel>
#include <QMessageBox>
#include <QRegExp>
#include <QRegExpValidator>

#include <cstring>

#include "CalibrationTab.h"
#include "CleaningTab.h"
#include "DiagnosticsTab.h"
#include "DvCommon.h"
#include "FirmwareDownloadTab.h"
#include "PageEdits.h"
#include "PrinterContext.h"
#include "SKDSetConfig.h"
#include "SKCProtocol.h"
#include "SensorsTab.h"
#include "WiredNetworkTab.h"
#include "ui_ToolsDlg.h"

int g_CurrentToolsTab = -1;

std::unique_ptr<SKCProtocol> OpenToolsLink(QString& printerName)
{
    printerName = QString::fromStdString(GetPrinterName());
    return std::unique_ptr<SKCProtocol>(new SKCProtocol(printerName.toUtf8().toStdString(), true));
}

namespace {

const char kSavedText[] = "<p align='justify'><font size='3'>Printer Settings saved successfully.</font></p>";
const char kNotSavedText[] = "Failed to save settings to printer.";
const char kNoLinkText[] = "Nothing was sent to the printer: the printer did not answer.";
const char kWiredTitle[] = "Wired Network Setting";

const char kDiagnosticsWarning[] =
    "<p align='justify'><font size='3'>The Diagnostic Setting is for advanced users only with training in the "
    "proper use of advanced printer diagnostics utilities and commands. Improper use of these commands may result "
    "in permanent damage to your printer and void your Halvo printer warranty. Please refer to your Quick Start "
    "Guide or contact your reseller or Halvo Customer Care for support.</font></p>";

// Octets 0..255 separated by dots; the mask on the fields keeps the shape.
const char kAddressExpression[] =
    "((1{0,1}[0-9]{0,2}|2[0-4]{1,1}[0-9]{1,1}|25[0-5]{1,1})\\.){3,3}"
    "(1{0,1}[0-9]{0,2}|2[0-4]{1,1}[0-9]{1,1}|25[0-5]{1,1})";
const char kAddressMask[] = "000.000.000.000";

// Stack indexes of the pages that Apply saves.
enum { kStackCalibration = 2, kStackCleaning = 4, kStackWired = 5 };

void ShowDiagnosticsWarning()
{
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("Diagnostics"));
    box.setIcon(QMessageBox::Information);
    box.setText(QString::fromLatin1(kDiagnosticsWarning));
    // Blocks until the box is closed. The result is not used, so the diagnostics page opens
    // whichever way the user closes it.
    box.exec();
}

// How each page leaves the dialog, by page number.
struct PageLook {
    const char* title;
    // Index in CentralWidget, not the page number: calibration is page 1 but stack 2, diagnostics
    // is page 2 but stack 1.
    int stack;
    // A pointer to member, so the table can be constant and exist before any form does; ShowPage
    // applies it to the dialog's own ui.
    QCommandLinkButton* Ui_ToolsDlg::*link;
    bool restoreDefaults;
    bool apply;
    bool cancel;
};

// Indexed by the page numbers of g_CurrentToolsTab, 0 to 5, so the order of the rows matters and a
// new page goes at the end.
const PageLook kPages[] = {
    {"SENSORS", 0, &Ui_ToolsDlg::btnSensors, false, false, false},
    {"CALIBRATION AND OFFSETS", 2, &Ui_ToolsDlg::btnOffsets, false, true, true},
    {"DIAGNOSTICS", 1, &Ui_ToolsDlg::btnDiagnostics, false, false, false},
    {"CLEANING", 4, &Ui_ToolsDlg::btnCleaning, true, true, true},
    {"FIRMWARE UPDATE", 3, &Ui_ToolsDlg::btnFirmwareDownload, false, false, false},
    // The wired page finishes its buttons itself.
    {"WIRED NETWORK SETTINGS", 5, &Ui_ToolsDlg::btnSensors, false, true, false},
};

} // namespace

// Sets up the form first, because the page objects are handed a reference to it, then connects the
// signals, limits the input fields and opens the sensors page. The opener's pointers stay null
// until the opener sets them.
ToolsDlg::ToolsDlg(QWidget* parent, bool afterSlowRead)
    : QDialog(parent)
    , ui(new Ui::ToolsDlg)
    , m_FirmwareDownloadTab(nullptr)
    , m_CleaningTab(nullptr)
    , m_SensorsTab(nullptr)
    , m_DiagnosticsTab(nullptr)
    , m_CalibrationTab(nullptr)
    , m_pPrinterInfo(nullptr)
    , m_nCleaningCardCount(0)
    , m_bCalibrationVisited(false)
    , m_bCleaningVisited(false)
    , m_bDiagnosticsVisited(false)
    , m_bShowCleaningMessages(true)
    , m_pStatusLabel(nullptr)
    , m_WiredNetworkTab(nullptr)
{
    // With its given bits at zero, m_shown claims to know no section until the opener or ReadShown
    // fills it.
    std::memset(&m_shown, 0, sizeof m_shown);
    ui->setupUi(this);

    // At most one slow read on the open: after one, the sensors page starts
    // paused and the page choice below reads nothing.
    m_SensorsTab = new SensorsTab(*ui, afterSlowRead);
    m_CalibrationTab = new CalibrationTab(*ui);
    m_DiagnosticsTab = new DiagnosticsTab(*ui);
    m_CleaningTab = new CleaningTab(*ui);
    m_FirmwareDownloadTab = new FirmwareDownloadTab(*ui);
    m_WiredNetworkTab = new WiredNetworkTab(*ui);

    setStyleSheet(QStringLiteral("QGroupBox {  border: 0px solid gray;}"));

    // These string-based connections are checked only at run time: a slot renamed without its text
    // here still compiles, and its button stops answering. They come after setupUi, so the form's
    // initial values do not reach the slots.
    connect(ui->btnSensors, SIGNAL(clicked()), this, SLOT(btnSensorsClicked()));
    connect(ui->btnOffsets, SIGNAL(clicked()), this, SLOT(btnOffsetsClicked()));
    connect(ui->btnDiagnostics, SIGNAL(clicked()), this, SLOT(btnDiagnosticsClicked()));
    connect(ui->btnCleaning, SIGNAL(clicked()), this, SLOT(btnCleaningClicked()));
    connect(ui->btnFirmwareDownload, SIGNAL(clicked()), this, SLOT(btnFirmwareDownloadClicked()));
    connect(ui->toolBox, SIGNAL(currentChanged(int)), this, SLOT(ToolBoxTabClicked(int)));
    connect(ui->btnOk, SIGNAL(clicked()), this, SLOT(btnOKClicked()));
    connect(ui->btnRestoreDefaults, SIGNAL(clicked()), this, SLOT(btnDefaultClicked()));
    connect(ui->btnCancel, SIGNAL(clicked()), this, SLOT(close()));
    connect(ui->btnCalibrate, SIGNAL(clicked()), this, SLOT(RibbonCalibrateClicked()));
    connect(ui->btnMotorON, SIGNAL(clicked()), this, SLOT(btnMotorOnClicked()));
    connect(ui->btnMotorOff, SIGNAL(clicked()), this, SLOT(btnMotorOffClicked()));
    connect(ui->btnCamMove, SIGNAL(clicked()), this, SLOT(btnCamMoveClicked()));
    connect(ui->cmboMotor, SIGNAL(currentIndexChanged(int)), this, SLOT(cmboMotorcurrentIndexChanged(int)));
    connect(ui->cmboCamOptions, SIGNAL(currentIndexChanged(int)), this, SLOT(cmboCamOptionscurrentIndexChanged()));
    connect(ui->btnFWFileBrowse, SIGNAL(clicked()), this, SLOT(BrowseFWClicked()));
    connect(ui->btnDownloadFirmware, SIGNAL(clicked()), this, SLOT(FirmwareDownloadClicked()));
    connect(ui->btnStartClean, SIGNAL(clicked()), this, SLOT(StartCleaningClicked()));
    connect(ui->btnTransportRun, SIGNAL(clicked()), this, SLOT(btnTransportRunClicked()));
    connect(ui->btnSensorOn, SIGNAL(clicked()), this, SLOT(btnSensorOnClicked()));
    connect(ui->btnSensorOff, SIGNAL(clicked()), this, SLOT(btnSensorOffClicked()));
    connect(ui->btnRotate, SIGNAL(clicked()), this, SLOT(btnFlipperRotateClicked()));
    connect(ui->btnPanelMove, SIGNAL(clicked()), this, SLOT(btnPanelMoveClicked()));
    connect(ui->btnFanON, SIGNAL(clicked()), this, SLOT(btnFanOnClicked()));
    connect(ui->btnFanOff, SIGNAL(clicked()), this, SLOT(btnFanOffClicked()));
    connect(ui->btnWiredNetwork, SIGNAL(clicked()), this, SLOT(btnWiredNetworkClicked()));
    // textChanged fires for text set by the program as well as for typing, so filling a page with
    // new values enables Apply too.
    for (QLineEdit* edit : {ui->txtCleanInterval, ui->txtPreCleanCount, ui->ContactOffsetLineEdit,
                            ui->LFOffsetLineEdit, ui->UHFOffsetLineEdit, ui->HFOffsetLineEdit,
                            ui->ResistanceLineEdit})
        connect(edit, SIGNAL(textChanged(const QString&)), this, SLOT(EnableApplyButton()));
    connect(ui->cmboCleanErrorMode, SIGNAL(currentIndexChanged(int)), this, SLOT(EnableApplyButton()));
    connect(ui->cmboWiredDHCP, SIGNAL(currentIndexChanged(int)), this, SLOT(WiredDHCPOptionChanged(int)));

    ui->btnRestoreDefaults->hide();
    setFixedSize(size());
    m_bCalibrationVisited = false;
    m_bCleaningVisited = false;
    m_bDiagnosticsVisited = false;
    setWindowFlags(windowFlags() | Qt::CustomizeWindowHint);

    ui->lblMagCamCaption->hide();
    ui->lblMagSmartCardCam->hide();
    ui->lblMagEncoderCaption->hide();
    ui->lblMagEncoder->hide();

    // Exactly four digits are a complete entry: 250 is a partial match that can still be typed on,
    // 0250 is accepted.
    const QRegExp interval(QStringLiteral("^[0-9]{4}$"), Qt::CaseSensitive, QRegExp::RegExp);
    ui->txtCleanInterval->setValidator(new QRegExpValidator(interval, this));
    ui->txtPreCleanCount->setValidator(new QRegExpValidator(interval, this));
    // An optional minus and exactly three digits: -012 is complete, -12 only partial.
    const QRegExp offset(QStringLiteral("-?[0-9]{3}"), Qt::CaseSensitive, QRegExp::RegExp);
    for (QLineEdit* edit :
         {ui->ContactOffsetLineEdit, ui->LFOffsetLineEdit, ui->UHFOffsetLineEdit, ui->HFOffsetLineEdit})
        edit->setValidator(new QRegExpValidator(offset, edit));
    ui->ResistanceLineEdit->setInputMask(QStringLiteral("9999"));
    ui->printheadSerialLineEdit->setValidator(new QRegExpValidator(
        QRegExp(QStringLiteral(".{8}"), Qt::CaseSensitive, QRegExp::RegExp), ui->printheadSerialLineEdit));
    // One validator serves all three address fields. setValidator does not take ownership, so the
    // dialog is its parent and keeps it alive as long as the fields.
    QRegExpValidator* address = new QRegExpValidator(this);
    address->setRegExp(QRegExp(QString::fromLatin1(kAddressExpression), Qt::CaseSensitive, QRegExp::RegExp));
    for (QLineEdit* edit : {ui->txtWiredIP, ui->txtWiredSubnetMask, ui->txtWiredGateway}) {
        edit->setValidator(address);
        edit->setInputMask(QString::fromLatin1(kAddressMask));
    }

    m_bShowCleaningMessages = true;
    // The dialog is not visible yet, so this call skips Resume, and a sensors page that was
    // created paused stays paused.
    btnSensorsClicked();
}

// The page objects go before the form structure they refer to. Deleting ui frees only that
// structure of pointers; the widgets are children of the dialog and go with its base class. What
// the opener lent is left alone.
ToolsDlg::~ToolsDlg()
{
    delete m_FirmwareDownloadTab;
    delete m_CleaningTab;
    delete m_SensorsTab;
    delete m_DiagnosticsTab;
    delete m_CalibrationTab;
    delete m_WiredNetworkTab;
    delete ui;
}

// `tab` must be 0 to 5, since it indexes kPages directly. Callers that need other buttons than the
// row gives, as the wired page does, must change them after this call.
void ToolsDlg::ShowPage(int tab)
{
    const PageLook& look = kPages[tab];
    ui->lblWidgetTitle->setText(QString::fromLatin1(look.title));
    ui->CentralWidget->setCurrentIndex(look.stack);
    (ui->*look.link)->setDefault(true);
    ui->btnRestoreDefaults->setVisible(look.restoreDefaults);
    if (look.restoreDefaults)
        ui->btnRestoreDefaults->setEnabled(true);
    if (look.apply)
        ui->btnOk->setText(QStringLiteral("Apply"));
    ui->btnOk->setVisible(look.apply);
    ui->btnCancel->setVisible(look.cancel);
}

// The link is destroyed when this returns, so the operation must finish its work before returning
// and must not keep the pointer. The template is defined in this source file, so it can be used
// only here.
template <class Operation>
void ToolsDlg::RunOnNewLink(Operation operation)
{
    std::unique_ptr<SKCProtocol> link = OpenToolsLink(m_PrinterName);
    operation(link.get());
}

void ToolsDlg::btnSensorsClicked()
{
    g_CurrentToolsTab = 0;
    ShowPage(0);
    // Chosen by the user (not by the dialog opening on it): ask again.
    if (isVisible())
        m_SensorsTab->Resume();
    m_SensorsTab->UpdateSensorEvent();
}

void ToolsDlg::btnFirmwareDownloadClicked()
{
    g_CurrentToolsTab = 4;
    ShowPage(4);
}

// Chooses what to save by the stack index on top, not by g_CurrentToolsTab. The link is tested
// once and then passed down, so the test and the save share one connection. btnDefaultClicked also
// calls this, with the cleaning messages switched off.
void ToolsDlg::btnOKClicked()
{
    const int stack = ui->CentralWidget->currentIndex();
    const QString title = stack == kStackCalibration ? QStringLiteral("Calibration & Offsets")
                          : stack == kStackCleaning  ? QStringLiteral("Cleaning")
                                                     : QString::fromLatin1(kWiredTitle);
    std::unique_ptr<SKCProtocol> link = OpenToolsLink(m_PrinterName);
    // A status below 1 counts as no answer. The return leaves Apply enabled, so the user can try
    // again without another edit.
    if (link->GetDeviceStatus() < 1) {
        // Silence would pass for success.
        if (stack == kStackCalibration || stack == kStackCleaning || stack == kStackWired)
            ShowMessageBox(QString::fromLatin1(kNoLinkText), title, QMessageBox::Critical);
        return;
    }
    if (stack == kStackCalibration) {
        const QString message = m_CalibrationTab->SaveCalibrationConfig(link.get(), &m_shown, m_pPrinterInfo);
        // Apply is disabled only after a save without a message; after a failure it stays enabled
        // and the same edits can be sent again.
        if (!message.isEmpty()) {
            ShowMessageBox(message, title, QMessageBox::Critical);
        } else {
            ShowMessageBox(QString::fromLatin1(kSavedText), title, QMessageBox::Information);
            DisableApplyButton();
        }
    }
    if (stack == kStackCleaning) {
        const QString message = m_CleaningTab->SaveCleaningConfig(link.get(), &m_shown);
        // Restore Defaults passes success in silence, never a failure.
        if (!message.isEmpty()) {
            ShowMessageBox(message, title, QMessageBox::Critical);
        } else if (m_bShowCleaningMessages) {
            ShowMessageBox(QString::fromLatin1(kSavedText), title, QMessageBox::Information);
            DisableApplyButton();
        }
    }
    if (stack == kStackWired)
        SaveWiredNetwork(link.get());
}

// Runs in the order read, lay edits, send, show. The link comes from btnOKClicked, which has
// already seen the printer answer and still owns it.
void ToolsDlg::SaveWiredNetwork(SKCProtocol* link)
{
    const QString title = QString::fromLatin1(kWiredTitle);
    // A page that showed nothing of the printer's settings has nothing the
    // user could have meant to change.
    if (!m_WiredNetworkTab->ConfigurationRead()) {
        ShowMessageBox(DvNotReportedText(Serak::SKCONFIG_ETHERNET), title, QMessageBox::Critical);
        return;
    }
    if (m_WiredNetworkTab->Edited()) {
        // The edits go out within the settings read afresh on this link, as
        // every write.
        std::unique_ptr<Serak::_SKConfiguration> config(new Serak::_SKConfiguration());
        // Each later step runs only while the message is empty, so the user sees the first failure
        // and nothing after it happens. An address that does not parse, for example, stops the
        // chain before Send.
        QString message = PageEdits::ReadFresh(link, Serak::SKCONFIG_ETHERNET, *config);
        if (message.isEmpty())
            message = m_WiredNetworkTab->LayEdits(config->ethernet);
        if (message.isEmpty())
            message = PageEdits::Send(link, *config, Serak::SKCONFIG_ETHERNET);
        if (!message.isEmpty()) {
            ShowMessageBox(message, title, QMessageBox::Critical);
            return;
        }
        m_WiredNetworkTab->ShowWired(config->ethernet);
        // Called by hand because a combo box signals only a real change of index; the address
        // fields must match the DHCP choice even when the index stayed the same.
        WiredDHCPOptionChanged(ui->cmboWiredDHCP->currentIndex());
    }
    ShowMessageBox(QString::fromLatin1(kSavedText), title, QMessageBox::Information);
    // Has to come last: WiredDHCPOptionChanged above enables Apply again.
    DisableApplyButton();
}

// Refreshes only the sections named in `parts` and leaves the others as they stand. If the
// cleaning page's read fails, for example, the cleaning bit is cleared while an imaging bit from
// an earlier read remains.
void ToolsDlg::ReadShown(uint32_t parts, bool serial, bool cardCount)
{
    // The printer may have changed since the last read (the front panel,
    // another program): a page chosen shows its sections as read now.
    std::unique_ptr<SKCProtocol> link = OpenToolsLink(m_PrinterName);
    std::unique_ptr<Serak::_SKConfiguration> fresh(new Serak::_SKConfiguration());
    std::memset(fresh.get(), 0, sizeof *fresh);
    // Whatever a failed read left in the structure is disregarded: with given at 0, none of the
    // copies below takes place.
    if (!link->PxGetConfig(*fresh))
        fresh->given = 0;
    // What this read did not give is not known: never the last read's value.
    const uint32_t given = fresh->given & parts;
    m_shown.given &= ~parts;
    if (given & Serak::SKCONFIG_GIVEN_IMAGING)
        m_shown.imaging_parameters = fresh->imaging_parameters;
    // The USB timeout is taken under the bit of the mechanical adjustments, so the two are
    // refreshed together or not at all.
    if (given & Serak::SKCONFIG_GIVEN_MECH_ADJUSTMENTS) {
        m_shown.mech_adjustments = fresh->mech_adjustments;
        m_shown.usb_timeout = fresh->usb_timeout;
    }
    if (given & Serak::SKCONFIG_GIVEN_CLEANING)
        m_shown.cleaning = fresh->cleaning;
    m_shown.given |= given;
    if (serial && m_pPrinterInfo != nullptr) {
        // Zeroed before the call, so that if the printer sends no serial, zeros replace the one
        // shown before instead of the old one passing for current.
        std::unique_ptr<Serak::SKPrinterInfo> identity(new Serak::SKPrinterInfo());
        std::memset(identity.get(), 0, sizeof *identity);
        link->PxGetPrinterID(*identity);
        std::memcpy(m_pPrinterInfo->printhead_serial, identity->printhead_serial,
                    sizeof identity->printhead_serial);
    }
    // A count of -1 means the read failed, which keeps it apart from a true count of 0 cards.
    if (cardCount && !link->PxGetCleaningCardCount(m_nCleaningCardCount))
        m_nCleaningCardCount = -1;
}

// Acts on the pages visited since the dialog was built, not just on the one in front. Their flags
// are set by the page slots and are not cleared on leaving a page.
void ToolsDlg::btnDefaultClicked()
{
    if (m_bCalibrationVisited)
        m_CalibrationTab->RestoreDefaultValues();
    if (m_bDiagnosticsVisited)
        m_DiagnosticsTab->RestoreDefaultValues();
    if (m_bCleaningVisited) {
        // The cleaning defaults go to the printer at once, without a box
        // unless they could not be sent.
        m_bShowCleaningMessages = false;
        m_CleaningTab->RestoreDefaultValues();
        // Restore Defaults is visible on the cleaning page alone, so btnOKClicked finds the
        // cleaning stack on top and saves that page. The call returns only after the save and any
        // error box, so the flag can be set back right after it.
        btnOKClicked();
        m_bShowCleaningMessages = true;
    }
}

// Reads, fills and then shows, so a user coming from another page does not watch old values being
// replaced. The read blocks the GUI thread until the printer has answered or the calls give up.
void ToolsDlg::btnCleaningClicked()
{
    g_CurrentToolsTab = 3;
    ReadShown(Serak::SKCONFIG_GIVEN_CLEANING, false, true);
    m_CleaningTab->FillCleaningParams(&m_shown, m_nCleaningCardCount);
    m_bCleaningVisited = true;
    ShowPage(3);
}

// The tool box has its own order: index 2 is firmware, page 4, and index 3 is the wired network,
// page 5. Calibration and diagnostics have no index here and open through their own links. Other
// values, such as the -1 of an empty tool box, change nothing.
void ToolsDlg::ToolBoxTabClicked(int index)
{
    switch (index) {
    case 0:
        btnSensorsClicked();
        break;
    case 1:
        btnCleaningClicked();
        break;
    case 2:
        btnFirmwareDownloadClicked();
        break;
    case 3:
        btnWiredNetworkClicked();
        break;
    default:
        break;
    }
}

void ToolsDlg::btnOffsetsClicked()
{
    g_CurrentToolsTab = 1;
    // Asks for two configuration sections and the print-head serial, and leaves the cleaning card
    // count as it was. The serial goes into the opener's m_pPrinterInfo; ReadShown skips it when
    // that pointer is null.
    ReadShown(Serak::SKCONFIG_GIVEN_IMAGING | Serak::SKCONFIG_GIVEN_MECH_ADJUSTMENTS, true, false);
    m_CalibrationTab->FillCalibrationInfo(&m_shown, m_pPrinterInfo);
    m_bCalibrationVisited = true;
    ShowPage(1);
}

void ToolsDlg::btnDiagnosticsClicked()
{
    // Set before the warning box, whose own event loop keeps timers running: code that looks at
    // the page number meanwhile already finds 2.
    g_CurrentToolsTab = 2;
    ShowDiagnosticsWarning();
    m_DiagnosticsTab->MotorcurrentIndexChanged(0);
    EnableApplyButton();
    m_bDiagnosticsVisited = true;
    m_DiagnosticsTab->FillPanels(m_RibbonType);
    ShowPage(2);
}

void ToolsDlg::btnMotorOnClicked()
{
    // RunOnNewLink runs the lambda before it returns, so the captured dialog and the raw link
    // pointer are still valid inside it. The other diagnostics actions follow the same pattern.
    RunOnNewLink([this](SKCProtocol* link) { m_DiagnosticsTab->MotorOnClicked(link); });
}

void ToolsDlg::btnMotorOffClicked()
{
    RunOnNewLink([this](SKCProtocol* link) { m_DiagnosticsTab->MotorOffClicked(link); });
}

void ToolsDlg::btnCamMoveClicked()
{
    RunOnNewLink([this](SKCProtocol* link) { m_DiagnosticsTab->CamMoveClicked(link); });
}

// The signal carries an index that this slot leaves out; Qt allows a slot to take fewer arguments
// than its signal.
void ToolsDlg::cmboCamOptionscurrentIndexChanged()
{
    m_DiagnosticsTab->CamOptionscurrentIndexChanged();
    EnableApplyButton();
}

void ToolsDlg::cmboMotorcurrentIndexChanged(int index)
{
    m_DiagnosticsTab->MotorcurrentIndexChanged(index);
    EnableApplyButton();
}

void ToolsDlg::btnTransportRunClicked()
{
    RunOnNewLink([this](SKCProtocol* link) { m_DiagnosticsTab->TransportRunClicked(link); });
}

// RunOnNewLink would not do here: it destroys the link on return, while the cleaning goes on after
// this slot has ended. The status label is optional.
void ToolsDlg::StartCleaningClicked()
{
    if (m_pStatusLabel)
        m_pStatusLabel->setText(QStringLiteral("Cleaning"));
    // The cleaning dialog's thread takes the link over and ends with it.
    m_CleaningTab->StartCleaningClicked(OpenToolsLink(m_PrinterName));
}

void ToolsDlg::btnSensorOnClicked()
{
    RunOnNewLink([this](SKCProtocol* link) { m_DiagnosticsTab->SensorOnClicked(link); });
}

void ToolsDlg::btnSensorOffClicked()
{
    RunOnNewLink([this](SKCProtocol* link) { m_DiagnosticsTab->SensorOffClicked(link); });
}

void ToolsDlg::btnFlipperRotateClicked()
{
    RunOnNewLink([this](SKCProtocol* link) { m_DiagnosticsTab->FlipperRotateClicked(link); });
}

void ToolsDlg::btnPanelMoveClicked()
{
    RunOnNewLink([this](SKCProtocol* link) { m_DiagnosticsTab->PanelMoveClicked(link); });
}

void ToolsDlg::btnFanOnClicked()
{
    RunOnNewLink([this](SKCProtocol* link) { m_DiagnosticsTab->FanOnClicked(link); });
}

void ToolsDlg::btnFanOffClicked()
{
    RunOnNewLink([this](SKCProtocol* link) { m_DiagnosticsTab->FanOffClicked(link); });
}

void ToolsDlg::BrowseFWClicked()
{
    m_FirmwareDownloadTab->BrowseFWClicked();
}

// Passes no link, unlike the diagnostics actions, so opening one is not the dialog's task here.
void ToolsDlg::FirmwareDownloadClicked()
{
    m_FirmwareDownloadTab->FirmwareDownloadClicked();
}

void ToolsDlg::RibbonCalibrateClicked()
{
    RunOnNewLink([this](SKCProtocol* link) { m_CalibrationTab->RibbonCalibrate(link); });
}

// One button serves calibration, cleaning and wired network alike; its enabled state is not kept
// per page.
void ToolsDlg::EnableApplyButton()
{
    ui->btnOk->setEnabled(true);
}

void ToolsDlg::DisableApplyButton()
{
    ui->btnOk->setEnabled(false);
}

void ToolsDlg::btnWiredNetworkClicked()
{
    g_CurrentToolsTab = 5;
    // The wired page opens its link itself and not through OpenToolsLink, so the name is refreshed
    // here.
    m_PrinterName = QString::fromStdString(GetPrinterName());
    // Comes before the rest because the lines below override its buttons: row 5 of kPages shows
    // Apply and hides Cancel, while this page needs Cancel in both cases and hides Apply for a
    // network printer.
    ShowPage(5);
    m_WiredNetworkTab->FillWiredNetworkInfo();
    WiredDHCPOptionChanged(ui->cmboWiredDHCP->currentIndex());
    if (IsNetworkPrinter()) {
        // Disabling the frame also disables the widgets inside it, whatever WiredDHCPOptionChanged
        // has just set on each of them.
        ui->frmWiredNetworkSetting->setEnabled(false);
        ui->btnCancel->setText(QStringLiteral("Close"));
        ui->btnOk->hide();
    } else {
        ui->frmWiredNetworkSetting->setEnabled(true);
        ui->btnOk->setText(QStringLiteral("Apply"));
        ui->btnOk->show();
    }
    ui->btnCancel->show();
}

// Index 0 is manual addressing and 1 is DHCP, as ShowWired sets them. Any other index, such as the
// -1 of a combo box with nothing chosen, leaves the address fields as they are. Apply is enabled
// in every case, so a caller that wants it disabled must do that afterwards.
void ToolsDlg::WiredDHCPOptionChanged(int index)
{
    if (index == 0 || index == 1) {
        const bool editable = index == 0;
        ui->txtWiredIP->setEnabled(editable);
        ui->txtWiredSubnetMask->setEnabled(editable);
        ui->txtWiredGateway->setEnabled(editable);
    }
    EnableApplyButton();
}
