// The properties window: construction on both paths (printer answered or
// not), the pages it owns, OK, Cancel, close, the tab switch, and the slots
// that only hand over to a page.
#include "DvPrinterProperties.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QMessageBox>
#include <QSemaphore>
#include <QTimer>
#include <QtDebug>

#include <cstring>

#include "AboutTab.h"
#include "CardSetupTab.h"
#include "DeviceInfoTab.h"
#include "DvCommon.h"
#include "DvCups.h"
#include "DvOfflineText.h"
#include "DvPPDHelper.h"
#include "EncodingTab.h"
#include "KoptimizationTab.h"
#include "PrinterContext.h"
#include "SKCProtocol.h"
#include "ToolsDlg.h"
#include "WindowPlacement.h"
#include "YMCoptimizationTab.h"
#include "ui_DvPrinterProperties.h"

std::string strPrinterName;

namespace {

const char* const kWindowIcon = ":/Images/images/Halvo_Logo_Stacked_K.png";
const char* const kOfflineTitle = "Halvo RK Card Printer Properties";

} // namespace

DvPrinterProperties::DvPrinterProperties(QString queueName, QWidget* parent, DvCups* cups)
    : QMainWindow(parent, Qt::WindowFlags())
    , m_cups(cups != nullptr ? *cups : DvCups::System())
{
    ui = new Ui::DvPrinterProperties;
    std::memset(&m_cardSetup, 0, sizeof m_cardSetup);
    std::memset(&m_printerInfo, 0, sizeof m_printerInfo);
    std::memset(&m_intensityConfig, 0, sizeof m_intensityConfig);
    std::memset(&m_printerConfig, 0, sizeof m_printerConfig);

    m_strPrinterName = queueName;
    strPrinterName = queueName.toUtf8().toStdString();
    qDebug().noquote() << "Printer Name:" << m_strPrinterName;

    ui->setupUi(this);

    m_pStatusTimer = nullptr;
    jobTimer = nullptr;
    m_nYIntensityValue = m_nMIntensityValue = m_nCIntensityValue = m_nKDyeIntensityValue = 0;
    m_nKFrontIntensityValue = m_nKBackIntensityValue = 0;
    m_pKoptimizationTab = nullptr;
    m_pYMCoptimizationTab = nullptr;
    m_pEncodingTab = nullptr;
    m_pCardSetupTab = nullptr;

    g_CurrentToolsTab = -1;
    std::memset(&m_workingCardSetup, 0, sizeof m_workingCardSetup);

    setWindowIcon(QIcon(QString::fromLatin1(kWindowIcon)));
    m_busy = 0;

    setWindowFlags(windowFlags() | Qt::CustomizeWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);

    // Only a name that cannot change the path gives one; the file itself is
    // read through CUPS (the scheduler keeps it from other users).
    m_strPPDFileName = QString::fromStdString(QueuePPDPath(strPrinterName));
    SetPPDFileName(m_strPPDFileName.toUtf8().toStdString());
    SetPrinterName(strPrinterName);
    SetManualFeed(false); // no read of this printer's feeder mode yet

    setWindowTitle(m_strPrinterName + " Printer Properties");

    m_pSKCProtocol = new SKCProtocol(strPrinterName);

    ConstructHelpButtonMenuevents();

    ui->cmboImageSize->clear();
    ui->cmboImageSize->addItem("Default size (1006 * 640 Pixels)");

    if (m_pSKCProtocol->GetDeviceStatus() < 1) {
        // ---- the printer did not answer: About only -----------------------
        m_bOffline = true;
        { AboutTab about(*ui); }

        QMessageBox* box = new QMessageBox();
        box->setWindowTitle(QString::fromLatin1(kOfflineTitle));
        // The words name the cause the link found (no access, held by
        // another program, gone), not only the cable.
        box->setText(QString::fromLatin1(OfflineText(m_pSKCProtocol->OpenFailure())));
        box->setIcon(QMessageBox::Information);
        box->setWindowIcon(QIcon(QString::fromLatin1(kWindowIcon)));
        box->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::CustomizeWindowHint);
        box->show();
        box->exec();
        delete box;

        for (int i = 0; i < 4; ++i)
            ui->tabWidget->removeTab(0);
        ui->btnApply->setEnabled(false);
        ui->imgHalvoLogo->hide();
        connect(ui->btnOK, SIGNAL(clicked()), this, SLOT(OkBtnClicked()));
        connect(ui->btnCancel, SIGNAL(clicked()), this, SLOT(close()));

        delete m_pSKCProtocol;
        m_pSKCProtocol = nullptr;
    } else {
        // ---- the printer answered -----------------------------------------
        m_bOffline = false;
        { AboutTab about(*ui); }
        m_pCardSetupTab = new CardSetupTab(*ui, m_strPrinterName, m_cups);
        DeviceInfoTab deviceInfo(ui);
        m_pEncodingTab = new EncodingTab(*ui);
        m_pYMCoptimizationTab = new YMCoptimizationTab(*ui);
        m_pKoptimizationTab = new KoptimizationTab(*ui);

        AdjustWidthHeight();
        ConstructPPDStringList();
        m_pYMCoptimizationTab->SetDefaultValues();
        ui->btnApply->setEnabled(false);

        ConstructGUIevents();

        // The printer's ribbon is only what this window reads.
        CardSetupTab::m_RibbonNameFromPrinter.clear();
        deviceInfo.FillDeviceInfo(m_pSKCProtocol);
        // The open's status read counts as the refresh's first.
        ShowStatusRead(deviceInfo.m_statusRead);
        m_printerInfo = deviceInfo.m_printerInfo;
        m_nPrinterFeederMode = deviceInfo.m_lastFeederMode;


        int cleaningCount = 0;
        m_pSKCProtocol->PxGetConfig(m_printerConfig);
        // Only a whole answer gives ranges and values; a part of one, or
        // none, would read as zeros.
        m_bIntensityKnown = ReadImaging(*m_pSKCProtocol, m_intensityConfig);
        if (!m_bIntensityKnown)
            std::memset(&m_intensityConfig, 0, sizeof m_intensityConfig);
        if (!m_pSKCProtocol->PxGetCleaningCardCount(cleaningCount))
            cleaningCount = -1;
        m_nCleaningCardCount = cleaningCount;

        const Serak::_PowerAdjustments& power = m_intensityConfig.imaging_parameters.user_power_adjustments;
        m_nYIntensityValue = power.yellow.val;
        m_nMIntensityValue = power.magenta.val;
        m_nCIntensityValue = power.cyan.val;
        m_nKDyeIntensityValue = power.k_dye.val;
        m_nOverlayIntensityValue = power.overlay.val;
        m_nXIntensityValue = power.x_resin.val;
        m_nKFrontIntensityValue = power.k_resin_front.val;
        m_nKBackIntensityValue = power.k_resin_back.val;

        // The label may say the printer did not answer; that is no serial.
        SetPrinterSerialNumber((m_printerInfo.given & Serak::PRINTERID_GIVEN_SERIAL) != 0
                                   ? SKCProtocol::SerialNumberToString(m_printerInfo.printer_serial)
                                   : std::string());

        {
            // The scheduler's file is not ours to read: CUPS hands a copy (or
            // a link we may follow), removed when `ppd` goes.
            QueuePPD ppd = m_cups.FetchPPD(strPrinterName);
            if (ppd.Path().empty())
                qDebug() << "No PPD of" << m_strPrinterName << "from CUPS; its settings read as absent";
            DvPPDHelper helper(ppd.Path());

            helper.GetCardSetupValues(m_cardSetup);

            m_pCardSetupTab->LoadSettings(m_cardSetup);
            m_pEncodingTab->LoadSettings(m_cardSetup);

            if (m_bIntensityKnown) {
                m_pYMCoptimizationTab->SetYMCMinMaxValues(m_intensityConfig);
                m_pYMCoptimizationTab->LoadSettings(m_cardSetup);
                m_pYMCoptimizationTab->m_bLoaded = true;
                m_pKoptimizationTab->SetKMinMaxValues(m_intensityConfig);
                m_pKoptimizationTab->LoadSettings(m_cardSetup);
            } else {
                KeepStoredIntensities();
            }

            // Without the printer's feeder mode the card source is the PPD's.
            if (deviceInfo.m_lastFeederMode < 0)
                ShowStoredCardSource(m_cardSetup.CardSource);


            m_workingCardSetup = m_cardSetup;

            ui->btnApply->setEnabled(false);
            ui->tabWidget->setCurrentIndex(0);
            ui->OptimzationsTab->setCurrentIndex(0);
            ui->radioKOptimize->setChecked(true);
            ui->btnFrontPextract->hide();
            ui->btnBackPextract->hide();

            EnableDisableButtons();
            DisableYMCOptimizationTab();

            ui->TracktabWidget->setCurrentIndex(0);

            if (IsRibbonTypeChanged()) {
                qDebug("IsRibbonTypeChangedIsRibbonTypeChanged");
                SetCardSettingDefault();
                ui->btnApply->setEnabled(true);
            }

            if (IsMagEncodingAvailable()) {
                MagTypeChanged(m_cardSetup.magInfo.MagEncodingType - 1);
            } else {
                ui->chkBoxDisableMagEncoding->setChecked(true);
                ui->chkBoxDisableMagEncoding->setEnabled(false);
                ui->MagEncodeGroupBox->setEnabled(false);
                ui->btnEncodingRestoreDefault->setEnabled(false);
            }

            if (IsSingleSidePrinter()) {
                AddSingleSidePrinterDestinations();
                // Two entries: "Output hopper" (choice 0) and "Leave in printer" (choice 2).
                ui->cmboCardDestination->setCurrentIndex(m_cardSetup.CardDestination == 2 ? 1 : 0);
                ui->cmboPrintOnBothSide->setCurrentIndex(0);
                ui->cmboPrintOnBothSide->setEnabled(false);
                ui->lblBacktxtCaption->hide();
            }

            if (ui->cmboPrintOnBothSide->currentIndex() == 1)
                ui->cmboPrintnEncodeSameSide->setEnabled(false);
            else
                ui->cmboPrintnEncodeSameSide->setEnabled(IsMagEncodingAvailable());

            CreateStatusUpdateEvent();
            ui->btnApply->hide();
            ui->btnMediaInfo->setEnabled(!(IsMonochromeRibbon() || IsHologramRibbon()));
            m_nCardSourceIndexAtOpen = ui->cmboCardSource->currentIndex();
        }
    }

    setMinimumSize(size());
    setMaximumSize(size());
}

DvPrinterProperties::~DvPrinterProperties()
{
    if (m_pStatusTimer != nullptr && m_pStatusTimer->isActive()) {
        m_pStatusTimer->stop();
        delete m_pStatusTimer;
        m_pStatusTimer = nullptr;
    }
    // The job timer has no parent: freed whether or not it still runs.
    if (jobTimer != nullptr) {
        jobTimer->stop();
        delete jobTimer;
        jobTimer = nullptr;
    }
    delete m_pKoptimizationTab;
    delete m_pYMCoptimizationTab;
    delete m_pEncodingTab;
    delete m_pCardSetupTab;
    delete m_pStatusSemaphore;
    delete ui;
}

void DvPrinterProperties::closeEvent(QCloseEvent* event)
{
    close();
    QCoreApplication::exit(0);
    event->accept();
}

void DvPrinterProperties::MakeApplicationCenterToTheScreen()
{
    PlaceWindow(*this);
}

void DvPrinterProperties::AdjustWidthHeight()
{
    // Heights only: the ribbon frame's row shares its width among the
    // buttons, and the buttons under it take the width of their column.
    for (QWidget* button : {static_cast<QWidget*>(ui->btnBackSrExtract), static_cast<QWidget*>(ui->btnBackPextract),
                            static_cast<QWidget*>(ui->btnFrontOv), static_cast<QWidget*>(ui->btnBackOv),
                            static_cast<QWidget*>(ui->btnFrontKextract), static_cast<QWidget*>(ui->btnBackKextract)})
        button->setFixedHeight(32);
}

void DvPrinterProperties::ConstructPPDStringList()
{
    m_PPDChoiceLines = BuildPPDChoiceLists();
}

// ---- OK, Cancel, tabs ------------------------------------------------------

void DvPrinterProperties::CancelBtnClicked()
{
    close();
}

void DvPrinterProperties::OkBtnClicked()
{
    if (m_bOffline) {
        close();
        return;
    }
    // A save stopped at its check or failed keeps the window and its edits.
    if (SaveSettings(false))
        close();
}

void DvPrinterProperties::SaveSettings()
{
    SaveSettings(true);
}

void DvPrinterProperties::tabSelected()
{
    const int tab = ui->tabWidget->currentIndex();
    // Choosing the Device Info tab asks for the status again.
    if (tab == 0)
        m_statusPause.RetryNow();
    if (tab != 0 && tab != 4) {
        ui->btnApply->show();
        ui->imgHalvoLogo->show();
    } else {
        ui->btnApply->hide();
        ui->imgHalvoLogo->show();
    }
    if (tab == 4)
        ui->imgHalvoLogo->hide();
}

// ---- slots that hand over to a page ------------------------------------------

void DvPrinterProperties::DisabledMagEncoding(int state)
{
    m_pEncodingTab->DisabledMagEncoding(state);
    EnableApplyBtn();
}

void DvPrinterProperties::SetColor(int value)
{
    m_pYMCoptimizationTab->SetColor(sender(), value);
    EnableApplyBtn();
}

void DvPrinterProperties::SetBrightness(int)
{
    m_pYMCoptimizationTab->SetBrightness(sender());
    EnableApplyBtn();
}

void DvPrinterProperties::SetContrast(int)
{
    m_pYMCoptimizationTab->SetContrast(sender());
    EnableApplyBtn();
}

void DvPrinterProperties::SetPreheat(int)
{
    m_pYMCoptimizationTab->SetPreheat(sender());
    EnableApplyBtn();
}

void DvPrinterProperties::SetDefaultValues()
{
    m_pYMCoptimizationTab->SetDefaultValues();
    EnableApplyBtn();
}

void DvPrinterProperties::SetEncodingDefault()
{
    m_pEncodingTab->SetEncodingDefault();
    EnableApplyBtn();
}

void DvPrinterProperties::SetKIntensity(int)
{
    m_pKoptimizationTab->SetIntensity(sender());
    EnableApplyBtn();
}

void DvPrinterProperties::SetKThreshold(int)
{
    m_pKoptimizationTab->SetThreshold(sender());
    EnableApplyBtn();
}

void DvPrinterProperties::SetKContrast(int)
{
    m_pKoptimizationTab->SetContrast(sender());
    EnableApplyBtn();
}

void DvPrinterProperties::SetKPreheat(int)
{
    m_pKoptimizationTab->SetPreheat(sender());
    EnableApplyBtn();
}

void DvPrinterProperties::SetKBrightness(int)
{
    m_pKoptimizationTab->SetBrightness(sender());
    EnableApplyBtn();
}

void DvPrinterProperties::SetKDefaultValues()
{
    m_pKoptimizationTab->SetDefaultValues();
    EnableApplyBtn();
}

void DvPrinterProperties::MonoConversionChanged(QString text)
{
    m_pKoptimizationTab->MonoConversionChanged(text);
    EnableApplyBtn();
}

void DvPrinterProperties::ChangeMonoConversionOption()
{
}

void DvPrinterProperties::ChangeMonoOptions()
{
    m_pKoptimizationTab->ChangeMonoOptions();
}

void DvPrinterProperties::SetDefaultMonoOption()
{
    m_pKoptimizationTab->SetDefaultMonoOption();
}

void DvPrinterProperties::SetDefaultIntensity()
{
    m_pYMCoptimizationTab->SetDefaultIntensity();
    EnableApplyBtn();
}
