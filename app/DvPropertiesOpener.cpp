/*
 * Opens a queue's properties window through one replaceable function, a DvPrinterProperties
 * builder until SetPropertiesOpener swaps it for later calls of OpenPropertiesWindow.
 */
#include "DvPropertiesOpener.h"

#include "DvPrinterProperties.h"

namespace {

QWidget* DefaultOpener(const QString& queue)
{
    return new DvPrinterProperties(queue, nullptr);
}

PropertiesOpener& Opener()
{
    static PropertiesOpener opener = DefaultOpener;
    return opener;
}

} // namespace

QWidget* OpenPropertiesWindow(const QString& queue)
{
    return Opener()(queue);
}

void SetPropertiesOpener(PropertiesOpener opener)
{
    Opener() = opener ? std::move(opener) : PropertiesOpener(DefaultOpener);
}
