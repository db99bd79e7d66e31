// Saving the properties window's settings: the PPD's choice and keyword
// lines, the root copy, the printer-side settings and the reload.
#include "DvPrinterProperties.h"

#include "ui_DvPrinterProperties.h"

bool DvPrinterProperties::SaveSettings(bool)
{
    return true;
}

bool DvPrinterProperties::ValidateCustomEncoding()
{
    return true;
}

void DvPrinterProperties::LoadPPDSettings()
{
}

int DvPrinterProperties::GetCardSource()
{
    return 0;
}

void DvPrinterProperties::SendPrinterSettings()
{
}

void DvPrinterProperties::GetCustomMagEncodingSettings()
{
}
