/*
 * Builds the driver banner, with the version constant in its second line, and writes it to the
 * form when the tab object is constructed.
 */
#include "AboutTab.h"

#include <QFrame>
#include <QLabel>

#include "ui_DvPrinterProperties.h"

const char kDvDriverVersion[] = "1.0.0.0";

AboutTab::AboutTab(Ui::DvPrinterProperties& form)
    : ui(&form)
{
    ui->lblAbout->setText(Banner());
    // Nothing fills the system-information labels.
    ui->frame_12->hide();
}

QString AboutTab::Banner()
{
    return QStringLiteral("   Halvo RK Card Printer Driver \n")
        + QStringLiteral("       Version KWVTR%1 \n").arg(QLatin1String(kDvDriverVersion))
        + QStringLiteral("      for Mac OS X 10.13 (High Sierra)\n")
        + QStringLiteral("   This driver is provided for RK card printers\n")
        + QStringLiteral("   as it is, without warranty of any kind.\n")
        + QStringLiteral("   Names and marks belong to their owners.\n");
}
