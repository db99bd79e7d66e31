// The properties window's rules: ribbon predicates, the ribbon-table
// mapping, the combination, panel-button and optimisation-page rules, the
// panel launchers and intensity exchanges, and the card-setup and encoding
// widget rules.
#include "DvPrinterProperties.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QtDebug>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "CardSetupTab.h"
#include "DvPPDConfig.h"
#include "DvCommon.h"
#include "DvPPDHelper.h"
#include "EncodingTab.h"
#include "HalfPanelDlg.h"
#include "KPanelDialog.h"
#include "KoptimizationTab.h"
#include "LPanelDlg.h"
#include "OvPanelDlg.h"
#include "PPanelDlg.h"
#include "PrinterContext.h"
#include "SKCProtocol.h"
#include "SrDPanelDlg.h"
#include "WindowPlacement.h"
#include "YMCoptimizationTab.h"
#include "ui_DvPrinterProperties.h"

namespace {

// Every ribbon predicate reads the Card Setup tab's ribbon label upper-cased.
QString RibbonLabel(const Ui::DvPrinterProperties* ui)
{
    return ui->lblRibbonType->text().toUpper();
}

// Print and encode on the same side: the combination labels name the back
// side first.
bool SwapFlag(const Ui::DvPrinterProperties* ui)
{
    return ui->cmboPrintnEncodeSameSide->currentIndex() != 0;
}

// A front/back button pair by a panel side code: 0 front only, 1 back only,
// 2 both. Code 3 is the caller's; other codes leave the pair alone.
void EnablePair(QWidget* front, QWidget* back, int code)
{
    switch (code) {
    case 0:
        front->setEnabled(true);
        back->setEnabled(false);
        break;
    case 1:
        front->setEnabled(false);
        back->setEnabled(true);
        break;
    case 2:
        front->setEnabled(true);
        back->setEnabled(true);
        break;
    default:
        break;
    }
}

void ShowPair(QWidget* front, QWidget* back, bool show)
{
    front->setVisible(show);
    back->setVisible(show);
}

bool IsSideCode(int code)
{
    return code >= 0 && code <= 2;
}

// The width of the Card Setup frames in the form.
const int kFrameWidth = 611;

// The black/mono page's card side by the black-side code: a side of its own
// is fixed, both sides leave the choice open (when mayEnable), neither locks it.
void ChooseKSide(QComboBox* side, int blackSide, bool mayEnable)
{
    switch (blackSide) {
    case 0:
    case 1:
        side->setCurrentIndex(blackSide);
        side->setEnabled(false);
        break;
    case 2:
        side->setCurrentIndex(0);
        if (mayEnable)
            side->setEnabled(true);
        break;
    case 3:
        side->setEnabled(false);
        break;
    default:
        break;
    }
}

// Rotation entries for the sides choices: both sides, the back side alone
// (printed where it is encoded), or the front side alone.
QStringList RotationList(const Ui::DvPrinterProperties* ui)
{
    if (ui->cmboPrintOnBothSide->currentIndex() == 1)
        return {QStringLiteral("None"), QStringLiteral("Front"), QStringLiteral("Back"), QStringLiteral("Both")};
    if (ui->cmboPrintnEncodeSameSide->currentIndex() == 1)
        return {QStringLiteral("None"), QStringLiteral("Back")};
    return {QStringLiteral("None"), QStringLiteral("Front")};
}

void FillRotation(Ui::DvPrinterProperties* ui, const QStringList& entries)
{
    ui->cmboRotateImage->clear();
    ui->cmboRotateImage->addItems(entries);
    ui->cmboRotateImage->setCurrentIndex(0);
}

// Preview pictures of the front and back place, unturned and turned.
struct Previews {
    QString front, back, front180, back180;
};

// By print-and-encode (P), both sides (S) and orientation (O); a side that is
// not printed, or an index outside the choices, has no picture.
Previews PreviewsFor(int p, int s, int o)
{
    if (p < 0 || p > 1 || s < 0 || s > 1 || o < 0 || o > 1)
        return Previews();
    const QString dir = QStringLiteral(":/Images/images/");
    const QString front = dir + (o == 0 ? "front.bmp" : "frontportrait.bmp");
    const QString back = dir + (o == 0 ? "back.bmp" : "backPortrait.bmp");
    const QString front180 = dir + (o == 0 ? "front180.bmp" : "front180portrait.bmp");
    const QString back180 = dir + (o == 0 ? "back180.bmp" : "back180portrait.bmp");
    if (s == 1)
        return p == 0 ? Previews{front, back, front180, back180} : Previews{back, front, back180, front180};
    // One side: printed on the front, or on the back where it is encoded.
    return p == 0 ? Previews{front, QString(), front180, QString()} : Previews{QString(), front, QString(), front180};
}

QPixmap Picture(const QString& path)
{
    return path.isEmpty() ? QPixmap() : QPixmap(path);
}

// One track's fields by its type: ISO takes the standard format (density
// open for BINARY, type open for CUSTOM), Custom opens every field, Binary
// the type and density. Apply is enabled whatever the type.
void ApplyTrackType(Ui::DvPrinterProperties* ui, EncodingTab* page, const __CardSetup& working, int track, int type)
{
    const EncodingTrackWidgets w = EncodingTrackWidgetsOf(*ui, track);
    const __MagTrack& stored = track == 1 ? working.magInfo.Track1
                             : track == 2 ? working.magInfo.Track2
                                          : working.magInfo.Track3;
    const int magType = ui->cmboMagType->currentIndex();
    switch (type) {
    case 0:
        // The standard format; setting its type to ISO runs this rule again.
        if (track == 1)
            page->SetTrack1CustomEncodingDefault();
        else if (track == 2)
            page->SetTrack2CustomEncodingDefault();
        else
            page->SetTrack3CustomEncodingDefault();
        w.type->setEnabled(magType == 3);
        if (magType == 2) {
            w.density->setEnabled(true);
            w.density->setCurrentIndex(stored.Density);
            w.lrc->setCurrentIndex(1);
        } else {
            w.density->setEnabled(false);
        }
        w.chrSize->setEnabled(false);
        w.lrc->setEnabled(false);
        w.start->setEnabled(false);
        w.offset->setEnabled(false);
        w.end->setEnabled(false);
        break;
    case 1:
    case 2: {
        const bool custom = type == 1;
        w.type->setEnabled(true);
        w.density->setEnabled(true);
        w.chrSize->setEnabled(custom);
        w.lrc->setEnabled(custom);
        w.start->setEnabled(custom);
        w.offset->setEnabled(custom);
        w.end->setEnabled(custom);
        break;
    }
    default:
        break;
    }
    ui->btnApply->setEnabled(true);
}

// A launcher's dialog for one card side: the side's title (the dialog tells
// the side from it), `setUp` before the record is shown, then the modal run.
// The dialog writes into the record on OK.
template <class Dialog, class SetUp>
void RunPanelDialog(Dialog& dialog, bool front, const char* frontTitle, const char* backTitle, __CardSetup& record,
                    SetUp setUp)
{
    dialog.setWindowTitle(QString::fromLatin1(front ? frontTitle : backTitle));
    setUp(dialog);
    dialog.LoadSettings(record);
    PlaceWindow(dialog);
    dialog.exec();
}

// The overlay, laminate and silver dialogs: only OK makes the side's
// intensity the user's, remembered, marked set and sent. A cancelled dialog
// leaves all three as they were, so a later save sends the printer's own.
template <class Dialog, class SetRange, class Send>
void RunIntensityDialog(Dialog& dialog, bool front, const char* frontTitle, const char* backTitle, __CardSetup& record,
                        const int& intensity, int& remembered, bool& set, SetRange setRange, Send send)
{
    RunPanelDialog(dialog, front, frontTitle, backTitle, record, setRange);
    if (dialog.okClicked) {
        remembered = intensity;
        set = true;
        send();
    }
}

// A range for intensity widgets the printer gave none for: the form's 80 to
// 120, widened to hold every stored value, so showing one changes nothing.
Serak::_MinMaxVal RangeHolding(std::initializer_list<int> stored, int value)
{
    Serak::_MinMaxVal range = {80, 120, value};
    for (int v : stored) {
        range.min = std::min(range.min, v);
        range.max = std::max(range.max, v);
    }
    return range;
}

} // namespace

bool DvPowerWithinRanges(const Serak::_PowerAdjustments& power)
{
    for (const Serak::_MinMaxVal* t : {&power.yellow, &power.magenta, &power.cyan, &power.k_resin_front,
                                       &power.k_resin_back, &power.k_dye, &power.overlay, &power.uv_front,
                                       &power.uv_back, &power.inhibit, &power.helper, &power.x_resin})
        if (t->val < t->min || t->val > t->max)
            return false;
    return true;
}

namespace {

// One printer exchange on a link of its own, held in the window's link member
// while it runs and released on every path; nothing is asked of a printer
// that does not answer.
template <class Exchange>
void OnOwnLink(SKCProtocol*& link, Exchange exchange)
{
    link = new SKCProtocol(strPrinterName, true);
    if (link->GetDeviceStatus() > 0)
        exchange(*link);
    delete link;
    link = nullptr;
}

} // namespace

// ---- ribbon predicates and panel rules ----------------------------------------

bool DvPrinterProperties::IsMonochromeRibbon()
{
    const QString label = RibbonLabel(ui);
    for (const char* name : {"BLACK", "WHITE", "RED", "BLUE", "GOLD", "SILVER", "HOLOGRAM"})
        if (label == QLatin1String(name))
            return true;
    return label.contains(QLatin1String("MONOCHROME"));
}

bool DvPrinterProperties::IsHologramRibbon()
{
    return RibbonLabel(ui) == QLatin1String("O");
}

bool DvPrinterProperties::IsHalfPanelRibbon()
{
    return RibbonLabel(ui).contains(QLatin1String("1/2"));
}

bool DvPrinterProperties::IsLPanelRibbon()
{
    return RibbonLabel(ui) == QLatin1String("YMCKLL");
}

bool DvPrinterProperties::IsPpanelRibbon()
{
    return RibbonLabel(ui) == QLatin1String("YMCPKO");
}

bool DvPrinterProperties::IsSilverPanelRibbon()
{
    const QString label = RibbonLabel(ui);
    return label == QLatin1String("SDYMCKO") || label == QLatin1String("SRDYMCKO");
}

QString DvPrinterProperties::RibbonTypeToPpdRibbonType(QString ribbonName)
{
    // An empty name is contained in every entry; it names no ribbon.
    if (ribbonName.isEmpty())
        return QString();
    if (ribbonName.toUpper() == QLatin1String("KO"))
        ribbonName = QStringLiteral("KrO");
    const QString name = ribbonName.toUpper();
    qDebug() << PPDRibbonType.size();
    for (const QString& entry : PPDRibbonType) {
        const QString upper = entry.toUpper();
        if (upper.contains(name))
            return upper;
    }
    // The printer's own spelling of a ribbon the table names otherwise
    // ("SDYMCKO" for "14SRDYMCKO", "HOLO OVERLAY" for "15Hologram").
    const int type = DvPPDConfig().RibbonNameToRibbonInt(name.toStdString());
    if (type != 0)
        return PPDLineAt(PPDRibbonType, type).toUpper();
    return QString();
}

bool DvPrinterProperties::IsRibbonTypeChanged()
{
    // Without the printer's ribbon, or with a stored type the table does not
    // hold, nothing says the ribbon changed.
    const QString printerRibbon = CardSetupTab::m_RibbonNameFromPrinter;
    if (printerRibbon.isEmpty())
        return false;
    const QString stored = PPDLineAt(PPDRibbonType, m_cardSetup.RibbonInfo.RibbonName);
    if (stored.isNull())
        return false;
    const int printerType = DvPPDHelper::ExtractRibbonNoFromRibbonString(RibbonTypeToPpdRibbonType(printerRibbon));
    return printerType != DvPPDHelper::ExtractRibbonNoFromRibbonString(stored);
}

int DvPrinterProperties::GetPPDRibbonCombinationIndex()
{
    return DvPPDHelper::ExtractRibbonNoFromRibbonString(ui->cmboRibbonCombination->currentData().toString());
}

void DvPrinterProperties::RibbonCombinationChanged()
{
    const QString combination = ui->cmboRibbonCombination->currentText();
    const QString ribbon = ui->lblRibbonType->text();
    const bool swap = SwapFlag(ui);
    const int kCode = DvPPDHelper::IsKPanelPresent(ribbon, combination, swap);
    const int blackSide = DvPPDHelper::IsBlackSide(ribbon, combination, swap);

    // The colour page has no card side to choose.
    ChooseKSide(ui->cmboKPanelFrontorBack, blackSide, !ui->radioYMCoptimize->isChecked());

    if (kCode == 3) {
        ui->btnFrontKextract->setEnabled(false);
        ui->btnBackKextract->setEnabled(false);
    } else {
        EnablePair(ui->btnFrontKextract, ui->btnBackKextract, kCode);
    }

    EnableDisableButtons();
}

void DvPrinterProperties::EnableDisableButtons()
{
    const QString combination = ui->cmboRibbonCombination->currentText();
    const bool swap = SwapFlag(ui);
    const int overlay = DvPPDHelper::IsOvPanelPresent(combination, swap);
    QFrame* frame = ui->frameRibbonInfo;
    frame->resize(kFrameWidth, 131);

    const bool halfPanelRibbon = IsHalfPanelRibbon();
    if (halfPanelRibbon) {
        ShowPair(ui->btnFrontHalfPanel, ui->btnBackHalfPanel, true);
        frame->resize(kFrameWidth, 155);
        const int half = DvPPDHelper::IsHalfPanelPresent(combination, swap);
        if (half == 3)
            ShowPair(ui->btnFrontHalfPanel, ui->btnBackHalfPanel, false);
        else
            EnablePair(ui->btnFrontHalfPanel, ui->btnBackHalfPanel, half);
    } else {
        ShowPair(ui->btnFrontHalfPanel, ui->btnBackHalfPanel, false);
        ui->btnFrontHalfPanel->setEnabled(false);
        ui->btnBackHalfPanel->setEnabled(false);
    }

    if (IsSideCode(overlay)) {
        EnablePair(ui->btnFrontOv, ui->btnBackOv, overlay);
        ShowPair(ui->btnFrontOv, ui->btnBackOv, true);
    } else if (overlay == 3 && !halfPanelRibbon) {
        ShowPair(ui->btnFrontOv, ui->btnBackOv, false);
    }

    if (IsLPanelRibbon()) {
        ui->btnFrontOv->setText(QStringLiteral("Front L Panel"));
        ui->btnBackOv->setText(QStringLiteral("Back L Panel"));
    } else {
        ui->btnFrontOv->setText(QStringLiteral("Front Overlay"));
        ui->btnBackOv->setText(QStringLiteral("Back Overlay"));
    }

    if (IsSilverPanelRibbon()) {
        const int silver = DvPPDHelper::IsSrPanelPresent(combination, swap);
        if (IsSideCode(silver)) {
            EnablePair(ui->btnFrontSrExtract, ui->btnBackSrExtract, silver);
            ShowPair(ui->btnFrontSrExtract, ui->btnBackSrExtract, true);
            frame->resize(kFrameWidth, 155);
        } else if (silver == 3) {
            ShowPair(ui->btnFrontSrExtract, ui->btnBackSrExtract, false);
        }
    } else {
        ShowPair(ui->btnFrontSrExtract, ui->btnBackSrExtract, false);
    }

    if (IsPpanelRibbon()) {
        const int pearl = DvPPDHelper::IsPPanelPresent(combination, swap);
        if (IsSideCode(pearl)) {
            EnablePair(ui->btnFrontPextract, ui->btnBackPextract, pearl);
            ShowPair(ui->btnFrontPextract, ui->btnBackPextract, true);
            ShowPair(ui->btnFrontSrExtract, ui->btnBackSrExtract, false);
            frame->resize(kFrameWidth, 155);
        } else if (pearl == 3) {
            ShowPair(ui->btnFrontPextract, ui->btnBackPextract, false);
            ShowPair(ui->btnFrontSrExtract, ui->btnBackSrExtract, false);
        }
    } else {
        ShowPair(ui->btnFrontPextract, ui->btnBackPextract, false);
    }

    // Nothing here ever shows the K extraction pair.
    if (IsMonochromeRibbon() || IsHologramRibbon()) {
        ShowPair(ui->btnFrontKextract, ui->btnBackKextract, false);
        // The overlay pair (a KdO ribbon's) keeps its row.
        const bool overlayRow = ui->btnFrontOv->isVisibleTo(frame) || ui->btnBackOv->isVisibleTo(frame);
        frame->resize(kFrameWidth, overlayRow ? 131 : 91);
    }
}

void DvPrinterProperties::DisableYMCOptimizationTab()
{
    const QString label = ui->lblRibbonType->text();
    bool listed = label.contains(QLatin1String("Monochrome")) || label.contains(QLatin1String("Metallic"));
    for (const char* name : {"KdO", "KO", "KrO", "Black", "White", "Red", "Blue", "Gold", "Silver", "Hologram"})
        listed = listed || label.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    if (!listed)
        return;

    ui->radioYMCoptimize->setEnabled(false);
    ui->radioKOptimize->setEnabled(true);

    if (label.compare(QLatin1String("KdO"), Qt::CaseInsensitive) == 0) {
        // A dye K ribbon: its black is optimised on the colour page.
        ui->OptimzationsTab->setCurrentIndex(1);
        ui->radioKOptimize->setEnabled(false);
        ui->radioYMCoptimize->setEnabled(true);
        ui->radioYMCoptimize->setChecked(true);
        ui->cmboKPanelFrontorBack->hide();
        ui->frameSelectCardSide->hide();
        ui->chkYMCRatio->setEnabled(true);
        ui->tabWidget->setTabText(3, QStringLiteral("K-Dye") + QStringLiteral(" Optimization"));
        return;
    }

    if (label.compare(QLatin1String("KrO"), Qt::CaseInsensitive) == 0 ||
        label.compare(QLatin1String("KO"), Qt::CaseInsensitive) == 0) {
        ui->OptimzationsTab->setCurrentIndex(0);
        ui->radioYMCoptimize->setEnabled(false);
        ui->radioKOptimize->setChecked(true);
    }
    ui->tabWidget->setTabText(3, QStringLiteral("Optimization"));
    ui->radioKOptimize->setText(QStringLiteral("Black/Mono Panel"));
}

void DvPrinterProperties::EnableKWidget(bool on)
{
    if (!on)
        return;
    DisableYMCOptimizationTab();
    ui->OptimzationsTab->setCurrentIndex(0);
    const int blackSide = DvPPDHelper::IsBlackSide(ui->lblRibbonType->text(), ui->cmboRibbonCombination->currentText(),
                                                   SwapFlag(ui));
    ChooseKSide(ui->cmboKPanelFrontorBack, blackSide, true);
}

void DvPrinterProperties::EnableYMCWidget(bool on)
{
    if (!on)
        return;
    DisableYMCOptimizationTab();
    ui->cmboKPanelFrontorBack->setEnabled(false);
    ui->OptimzationsTab->setCurrentIndex(1);
}

void DvPrinterProperties::EnableOvWidget(bool on)
{
    // The stack holds pages 0 and 1 only; asking for page 2 changes nothing.
    if (on)
        ui->OptimzationsTab->setCurrentIndex(2);
}

void DvPrinterProperties::EnableHalfPanelWidget(bool on)
{
    if (on)
        ui->OptimzationsTab->setCurrentIndex(3);
}

void DvPrinterProperties::ShowFrontBackKOptimization(int side)
{
    // The side shown so far keeps its edits before the page changes side.
    m_pKoptimizationTab->SaveKOptimizationValue(m_workingCardSetup);
    if (side == 1)
        m_pKoptimizationTab->m_bBackSide = true;
    else if (side == 0)
        m_pKoptimizationTab->m_bBackSide = false;
    else
        return;
    m_pKoptimizationTab->LoadSettings(m_workingCardSetup);
}

void DvPrinterProperties::MonoChromeOptionChanged(bool on)
{
    m_bMonoChromeOption = on;
}

void DvPrinterProperties::GetMonoOptTabValues()
{
    // The front record, whichever side the page shows.
    const bool back = m_pKoptimizationTab->m_bBackSide;
    m_pKoptimizationTab->m_bBackSide = false;
    m_pKoptimizationTab->SaveKOptimizationValue(m_workingCardSetup);
    m_pKoptimizationTab->m_bBackSide = back;
}

void DvPrinterProperties::ShowHalfPanelOptions()
{
    const bool front = sender() == ui->btnFrontHalfPanel;
    HalfPanelDlg dialog;
    RunPanelDialog(dialog, front, "Front Half panel options", "Back Half panel options", m_workingCardSetup,
                   [](HalfPanelDlg&) {});
    ui->btnApply->setEnabled(true);
}

void DvPrinterProperties::ExtractPpanelClicked()
{
    const bool front = sender() == ui->btnFrontPextract;
    PPanelDlg dialog;
    RunPanelDialog(dialog, front, "Front Pearlescent panel options", "Back Pearlescent panel options",
                   m_workingCardSetup, [](PPanelDlg&) {});
    ui->btnApply->setEnabled(true);
}

void DvPrinterProperties::ExtractKPanelClicked()
{
    const bool front = sender() == ui->btnFrontKextract;
    KPanelDialog dialog;
    const bool changed = IsRibbonTypeChanged();
    RunPanelDialog(dialog, front, "Front K panel extraction", "Back K panel extraction", m_workingCardSetup,
                   [changed](KPanelDialog& d) { d.ribbonTypeChanged = changed; });
    ui->btnApply->setEnabled(true);
}

void DvPrinterProperties::ExtractSrClicked()
{
    const bool front = sender() == ui->btnFrontSrExtract;
    SrDPanelDlg dialog;
    ReadIntensityValues();
    RunIntensityDialog(dialog, front, "Front Silver Dye panel options", "Back Silver Dye panel options",
                       m_workingCardSetup,
                       front ? m_workingCardSetup.FrontSilver.SrIntensity : m_workingCardSetup.BackSilver.SrIntensity,
                       m_nXIntensityValue, m_bXIntensitySet, [this, front](SrDPanelDlg& d) {
                           d.SetSrIntensityMinMaxValues(DialogIntensityRanges(
                               front ? m_workingCardSetup.FrontSilver.SrIntensity : m_workingCardSetup.BackSilver.SrIntensity));
                       },
                       [this] { WriteXResinValues(); });
    ui->btnApply->setEnabled(true);
}

void DvPrinterProperties::ExtractOverlayClicked()
{
    if (IsLPanelRibbon()) {
        ExtractLClicked();
        ui->btnApply->setEnabled(true);
        return;
    }
    const bool front = sender() == ui->btnFrontOv;
    OvPanelDlg dialog;
    ReadIntensityValues();
    RunIntensityDialog(dialog, front, "Front Overlay panel extraction", "Back Overlay panel extraction",
                       m_workingCardSetup,
                       front ? m_workingCardSetup.FrontOverlay.ovIntensity : m_workingCardSetup.BackOverlay.ovIntensity,
                       m_nOverlayIntensityValue, m_bOverlayIntensitySet, [this, front](OvPanelDlg& d) {
                           d.SetOverlayMinMaxValues(DialogIntensityRanges(
                               front ? m_workingCardSetup.FrontOverlay.ovIntensity : m_workingCardSetup.BackOverlay.ovIntensity));
                       },
                       [this] { WriteOverlayValues(); });
    ui->btnApply->setEnabled(true);
}

void DvPrinterProperties::ExtractLClicked()
{
    // Reached from the overlay slot: the clicked button is that slot's sender.
    const bool front = sender() == ui->btnFrontOv;
    LPanelDlg dialog;
    ReadIntensityValues();
    RunIntensityDialog(dialog, front, "Front L panel options", "Back L panel options", m_workingCardSetup,
                       front ? m_workingCardSetup.FrontLaminate1.lIntensity : m_workingCardSetup.BackLaminate1.lIntensity,
                       m_nOverlayIntensityValue, m_bOverlayIntensitySet, [this, front](LPanelDlg& d) {
                           d.SetOverlayMinMaxValues(DialogIntensityRanges(
                               front ? m_workingCardSetup.FrontLaminate1.lIntensity : m_workingCardSetup.BackLaminate1.lIntensity));
                       },
                       [this] { WriteOverlayValues(); });
    ui->btnApply->setEnabled(true);
}

bool DvPrinterProperties::ReadImaging(SKCProtocol& link, Serak::_SKConfiguration& config)
{
    return link.GetIntensityValues(config) && (config.given & Serak::SKCONFIG_GIVEN_IMAGING) != 0;
}

void DvPrinterProperties::ReadIntensityValues()
{
    // A read that is not whole leaves the ranges of the last one that was.
    std::unique_ptr<Serak::_SKConfiguration> fresh(new Serak::_SKConfiguration());
    OnOwnLink(m_pSKCProtocol, [&](SKCProtocol& link) {
        if (ReadImaging(link, *fresh)) {
            m_intensityConfig = *fresh;
            m_bIntensityKnown = true;
        }
    });
}

bool DvPrinterProperties::SendIntensities(const char* what, const std::function<void(Serak::_PowerAdjustments&)>& set)
{
    bool sent = false;
    QString why = QStringLiteral("the printer did not answer");
    std::unique_ptr<Serak::_SKConfiguration> fresh(new Serak::_SKConfiguration());
    std::memset(fresh.get(), 0, sizeof *fresh);
    OnOwnLink(m_pSKCProtocol, [&](SKCProtocol& link) {
        // Every value but the ones set goes back as the printer holds it now.
        if (ReadImaging(link, *fresh)) {
            m_intensityConfig = *fresh;
            m_bIntensityKnown = true;
            set(fresh->imaging_parameters.user_power_adjustments);
            // A value from ranges of our own may lie outside the printer's.
            if (!DvPowerWithinRanges(fresh->imaging_parameters.user_power_adjustments)) {
                why = QStringLiteral("outside the printer's range");
                return;
            }
        }
        sent = link.SendYMCIntensityValueToPrinter(*fresh);
        if (sent)
            m_intensityConfig = *fresh;
        else if (link.UnsentSections() != 0)
            why = QStringLiteral("the printer did not report its current ones");
        else
            why = QStringLiteral("the printer did not take it");
    });
    if (!sent) {
        qDebug() << "Intensity not sent:" << what << "-" << why;
        ShowMessageBox(QStringLiteral("Not sent to the printer: %1 (%2).").arg(QString::fromLatin1(what), why),
                       QMessageBox::Warning);
    }
    return sent;
}

Serak::_SKConfiguration DvPrinterProperties::DialogIntensityRanges(int stored) const
{
    if (m_bIntensityKnown)
        return m_intensityConfig;
    Serak::_SKConfiguration ranges;
    std::memset(&ranges, 0, sizeof ranges);
    Serak::_PowerAdjustments& power = ranges.imaging_parameters.user_power_adjustments;
    power.overlay = power.x_resin = RangeHolding({stored}, stored);
    return ranges;
}

void DvPrinterProperties::KeepStoredIntensities()
{
    const __ImageSettings& colour = m_cardSetup.FrontImageSettings;
    const int front = m_cardSetup.FrontImageSettings.IntensityK;
    const int back = m_cardSetup.BackImageSettings.IntensityK;
    Serak::_SKConfiguration ranges;
    std::memset(&ranges, 0, sizeof ranges);
    Serak::_PowerAdjustments& power = ranges.imaging_parameters.user_power_adjustments;
    power.yellow = RangeHolding({colour.IntensityYellow}, colour.IntensityYellow);
    power.magenta = RangeHolding({colour.IntensityMagenta}, colour.IntensityMagenta);
    power.cyan = RangeHolding({colour.IntensityCyan}, colour.IntensityCyan);
    power.k_dye = RangeHolding({colour.IntensityKDye}, colour.IntensityKDye);
    power.k_resin_front = RangeHolding({front, back}, front);

    m_pYMCoptimizationTab->SetYMCMinMaxValues(ranges);
    m_pYMCoptimizationTab->LoadSettings(m_cardSetup);
    m_pYMCoptimizationTab->m_bLoaded = true;
    m_pKoptimizationTab->SetKMinMaxValues(ranges);
    m_pKoptimizationTab->LoadSettings(m_cardSetup);

    m_nYIntensityValue = ui->sliderYellow->value();
    m_nMIntensityValue = ui->sliderMagenta->value();
    m_nCIntensityValue = ui->sliderCyan->value();
    m_nKDyeIntensityValue = ui->sliderKDye->value();
    m_nKFrontIntensityValue = front;
    m_nKBackIntensityValue = back;
    m_nOverlayIntensityValue = m_cardSetup.FrontOverlay.ovIntensity;
    m_nXIntensityValue = m_cardSetup.FrontSilver.SrIntensity;
}

void DvPrinterProperties::WriteOverlayValues()
{
    SendIntensities("the overlay intensity",
                    [this](Serak::_PowerAdjustments& power) { power.overlay.val = m_nOverlayIntensityValue; });
}

void DvPrinterProperties::WriteXResinValues()
{
    SendIntensities("the silver intensity",
                    [this](Serak::_PowerAdjustments& power) { power.x_resin.val = m_nXIntensityValue; });
}

void DvPrinterProperties::WriteAllIntensityValues()
{
    m_nYIntensityValue = ui->sliderYellow->value();
    m_nMIntensityValue = ui->sliderMagenta->value();
    m_nCIntensityValue = ui->sliderCyan->value();
    m_nKDyeIntensityValue = ui->sliderKDye->value();
    SendIntensities("the print intensities", [this](Serak::_PowerAdjustments& power) {
        power.yellow.val = m_nYIntensityValue;
        power.magenta.val = m_nMIntensityValue;
        power.cyan.val = m_nCIntensityValue;
        power.k_dye.val = m_nKDyeIntensityValue;
        if (m_bOverlayIntensitySet)
            power.overlay.val = m_nOverlayIntensityValue;
        if (m_bXIntensitySet)
            power.x_resin.val = m_nXIntensityValue;
    });
}

// ---- card setup and encoding rules ----------------------------------------------

bool DvPrinterProperties::IsSingleSidePrinter()
{
    return ui->PrinterTypeLabel->text().contains(QLatin1String("Single"), Qt::CaseSensitive);
}

// Only an encoder the printer reported absent ("NO") is: one it did not
// report leaves the encoding settings as the PPD holds them.
bool DvPrinterProperties::IsMagEncodingAvailable()
{
    return ui->lblMagEncoder->text().toUpper() != QLatin1String("NO");
}

void DvPrinterProperties::AddSingleSidePrinterDestinations()
{
    // "Output hopper" stands for choice 0, "Leave in printer" for choice 2.
    ui->cmboCardDestination->clear();
    ui->cmboCardDestination->addItem(QStringLiteral("Output hopper"));
    ui->cmboCardDestination->addItem(QStringLiteral("Leave in printer"));
}

void DvPrinterProperties::DisableDualSideOption()
{
    AddSingleSidePrinterDestinations();
    ui->cmboPrintOnBothSide->setCurrentIndex(0);
    ui->cmboPrintOnBothSide->setEnabled(false);
    ui->lblBacktxtCaption->hide();
}

void DvPrinterProperties::SetCardSettingDefault()
{
    ui->cmboCardDestination->setCurrentIndex(0);
    ui->cmboImageSize->setCurrentIndex(0);
    ui->cmboOrientation->setCurrentIndex(0);
    const bool single = IsSingleSidePrinter();
    if (!single)
        ui->cmboPrintOnBothSide->setCurrentIndex(1);
    ui->cmboRotateImage->setCurrentIndex(0);
    ui->cmboPrintnEncodeSameSide->setCurrentIndex(0);
    if (!single)
        ui->cmboRibbonCombination->setCurrentIndex(CardSetupTab::GetDefaultRibbonCombination());
    ui->btnApply->setEnabled(true);
}

void DvPrinterProperties::ShowStoredCardSource(int source)
{
    // Choice numbers 0 manual, 1 hopper, 2 in printer, 3 auto; the list
    // holds them in the order 0, 1, 3, 2.
    static const int kEntry[] = {0, 1, 3, 2};
    if (source < 0 || source > 3)
        return;
    ui->cmboCardSource->setCurrentIndex(kEntry[source]);
    SetManualFeed(source == 0 || source == 3);
}

void DvPrinterProperties::RestoreCardSettingsClicked()
{
    ui->cmboCardSource->setCurrentIndex(1);
    SetCardSettingDefault();
}

void DvPrinterProperties::OrientationSettingsChanged()
{
    RotateSettingsChanged();
}

void DvPrinterProperties::RotateSettingsChanged()
{
    ui->lblFronttxtCaption->show();
    ui->lblBacktxtCaption->show();

    const Previews p = PreviewsFor(ui->cmboPrintnEncodeSameSide->currentIndex(),
                                   ui->cmboPrintOnBothSide->currentIndex(), ui->cmboOrientation->currentIndex());
    const QPixmap front = Picture(p.front);
    const QPixmap back = Picture(p.back);
    const QPixmap front180 = Picture(p.front180);
    const QPixmap back180 = Picture(p.back180);
    ui->imgFrontSide->show();
    ui->imgBackSide->show();

    // Any other text (the list being rebuilt) keeps the pictures shown.
    const QString rotation = ui->cmboRotateImage->currentText();
    if (rotation == QLatin1String("None")) {
        ui->imgFrontSide->setPixmap(front);
        ui->imgBackSide->setPixmap(back);
    } else if (rotation == QLatin1String("Front")) {
        ui->imgFrontSide->setPixmap(front180);
        ui->imgBackSide->setPixmap(back);
    } else if (rotation == QLatin1String("Back")) {
        ui->imgFrontSide->setPixmap(front);
        ui->imgBackSide->setPixmap(back180);
    } else if (rotation == QLatin1String("Both")) {
        ui->imgFrontSide->setPixmap(front180);
        ui->imgBackSide->setPixmap(back180);
    }
}

void DvPrinterProperties::DualSideSettingsChanged()
{
    const bool both = ui->cmboPrintOnBothSide->currentIndex() == 1;
    if (both) {
        ui->cmboPrintnEncodeSameSide->setEnabled(false);
        ui->cmboPrintnEncodeSameSide->setCurrentIndex(0);
    } else {
        ui->cmboPrintnEncodeSameSide->setEnabled(IsMagEncodingAvailable());
    }
    FillRotation(ui, RotationList(ui));
    CardSetupTab::ChangeRibbonCombination();
    RotateSettingsChanged();
    if (ui->cmboPrintOnBothSide->currentIndex() == 1) {
        const int combination = CardSetupTab::GetDefaultRibbonCombination();
        qDebug().nospace() << "*************************** " << combination;
        ui->cmboRibbonCombination->setCurrentIndex(combination);
    }
}

void DvPrinterProperties::PrintFrontImgOnBackSideSettingsChanged()
{
    CardSetupTab::ChangeRibbonCombination();
    RotateSettingsChanged();
    EnableDisableButtons();
    if (ui->cmboPrintOnBothSide->currentIndex() != 1)
        qDebug().nospace() << "**** " << ui->cmboPrintnEncodeSameSide->currentIndex();
    FillRotation(ui, RotationList(ui));
}

void DvPrinterProperties::MagTypeChanged(int index)
{
    if (!ui->chkBoxDisableMagEncoding->isChecked())
        ui->frameCustomEncoding->setEnabled(true);
    // CUSTOM keeps each track's own type; every other type resets the tracks.
    const bool custom = index == 3;
    Track1TypeChanged(custom ? ui->Track1CmbType->currentIndex() : 0);
    Track2TypeChanged(custom ? ui->Track2CmbType->currentIndex() : 0);
    Track3TypeChanged(custom ? ui->Track3CmbType->currentIndex() : 0);
}

void DvPrinterProperties::Track1TypeChanged(int type)
{
    ApplyTrackType(ui, m_pEncodingTab, m_workingCardSetup, 1, type);
}

void DvPrinterProperties::Track2TypeChanged(int type)
{
    ApplyTrackType(ui, m_pEncodingTab, m_workingCardSetup, 2, type);
}

void DvPrinterProperties::Track3TypeChanged(int type)
{
    ApplyTrackType(ui, m_pEncodingTab, m_workingCardSetup, 3, type);
}

