// The properties window's rules: ribbon predicates, the ribbon-table
// mapping, the combination, panel-button and optimisation-page rules, the
// panel launchers and intensity exchanges, and the card-setup and encoding
// widget rules.
#include "DvPrinterProperties.h"

#include <QtDebug>

#include <string>

#include "CardSetupTab.h"
#include "DvPPDConfig.h"
#include "DvPPDHelper.h"
#include "ui_DvPrinterProperties.h"

namespace {

// Every ribbon predicate reads the Card Setup tab's ribbon label upper-cased.
QString RibbonLabel(const Ui::DvPrinterProperties* ui)
{
    return ui->lblRibbonType->text().toUpper();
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
    return 0;
}

void DvPrinterProperties::RibbonCombinationChanged()
{
}

void DvPrinterProperties::EnableDisableButtons()
{
}

void DvPrinterProperties::DisableYMCOptimizationTab()
{
}

void DvPrinterProperties::EnableKWidget(bool)
{
}

void DvPrinterProperties::EnableYMCWidget(bool)
{
}

void DvPrinterProperties::EnableOvWidget(bool)
{
}

void DvPrinterProperties::EnableHalfPanelWidget(bool)
{
}

void DvPrinterProperties::ShowFrontBackKOptimization(int)
{
}

void DvPrinterProperties::MonoChromeOptionChanged(bool on)
{
    m_bMonoChromeOption = on;
}

void DvPrinterProperties::GetMonoOptTabValues()
{
}

void DvPrinterProperties::ShowHalfPanelOptions()
{
}

void DvPrinterProperties::ExtractPpanelClicked()
{
}

void DvPrinterProperties::ExtractKPanelClicked()
{
}

void DvPrinterProperties::ExtractSrClicked()
{
}

void DvPrinterProperties::ExtractOverlayClicked()
{
}

void DvPrinterProperties::ExtractLClicked()
{
}

void DvPrinterProperties::ReadIntensityValues()
{
}

void DvPrinterProperties::WriteOverlayValues()
{
}

void DvPrinterProperties::WriteXResinValues()
{
}

void DvPrinterProperties::WriteAllIntensityValues()
{
}

// ---- card setup and encoding rules ----------------------------------------------

bool DvPrinterProperties::IsSingleSidePrinter()
{
    return ui->PrinterTypeLabel->text().contains(QLatin1String("Single"), Qt::CaseSensitive);
}

bool DvPrinterProperties::IsMagEncodingAvailable()
{
    return ui->lblMagEncoder->text().toUpper() != QLatin1String("NO");
}

void DvPrinterProperties::AddSingleSidePrinterDestinations()
{
}

void DvPrinterProperties::DisableDualSideOption()
{
}

void DvPrinterProperties::SetCardSettingDefault()
{
}

void DvPrinterProperties::RestoreCardSettingsClicked()
{
}

void DvPrinterProperties::OrientationSettingsChanged()
{
}

void DvPrinterProperties::RotateSettingsChanged()
{
}

void DvPrinterProperties::DualSideSettingsChanged()
{
}

void DvPrinterProperties::PrintFrontImgOnBackSideSettingsChanged()
{
}

void DvPrinterProperties::MagTypeChanged(int)
{
}

void DvPrinterProperties::Track1TypeChanged(int)
{
}

void DvPrinterProperties::Track2TypeChanged(int)
{
}

void DvPrinterProperties::Track3TypeChanged(int)
{
}
