#include "ToolsDlg.h"

#include "PrinterContext.h"
#include "SKCProtocol.h"

int g_CurrentToolsTab = -1;

std::unique_ptr<SKCProtocol> OpenToolsLink(QString& printerName)
{
    printerName = QString::fromStdString(GetPrinterName());
    return std::unique_ptr<SKCProtocol>(new SKCProtocol(printerName.toUtf8().toStdString(), true));
}
