// The properties window's rules: ribbon predicates, the ribbon-table
// mapping, the combination, panel-button and optimisation-page rules, the
// panel launchers and intensity exchanges, and the card-setup and encoding
// widget rules.
#include "DvPrinterProperties.h"

#include "ui_DvPrinterProperties.h"

// ---- ribbon predicates and panel rules ----------------------------------------

bool DvPrinterProperties::IsMonochromeRibbon()
{
    return false;
}

bool DvPrinterProperties::IsHologramRibbon()
{
    return false;
}

bool DvPrinterProperties::IsHalfPanelRibbon()
{
    return false;
}

bool DvPrinterProperties::IsLPanelRibbon()
{
    return false;
}

bool DvPrinterProperties::IsPpanelRibbon()
{
    return false;
}

bool DvPrinterProperties::IsSilverPanelRibbon()
{
    return false;
}

QString DvPrinterProperties::RibbonTypeToPpdRibbonType(QString)
{
    return QString();
}

bool DvPrinterProperties::IsRibbonTypeChanged()
{
    return false;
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
    return false;
}

bool DvPrinterProperties::IsMagEncodingAvailable()
{
    return false;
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
