// The Card Setup page of the properties window. The ribbon-combination model:
// which combinations the page offers for the installed ribbon, under which
// labels, and which one is the default when both sides are printed. The page
// and its combination maps are class-wide; the window builds one instance.
#ifndef DV_CARDSETUPTAB_H
#define DV_CARDSETUPTAB_H

#include <QMap>
#include <QString>
#include <QStringList>

namespace Ui {
class DvPrinterProperties;
}

namespace Serak {
struct _SKConfiguration;
}

class CardSetupTab {
public:
    // Keeps the form (not owned) and the queue name, and builds the
    // combination maps; every construction builds the same maps.
    CardSetupTab(Ui::DvPrinterProperties& form, QString printerName);

    // Takes the installed ribbon's description from a configuration just
    // read, and relabels and refills the page when the ribbon changed.
    static void FillRibbonInfo(Serak::_SKConfiguration& config);
    // Refills the combination choice for the current ribbon and the current
    // sides choices.
    static void ChangeRibbonCombination();
    // Refills the combination choice for that ribbon: each entry shows the
    // label and carries the PPD choice keyword as Qt::UserRole data. The
    // selected position is kept when it still exists, else the first entry.
    static void FillRibbonCombination(QString ribbonName);
    // Entry to select by default when both sides are printed; 0 for a ribbon
    // without one.
    static int GetDefaultRibbonCombination();

    static Ui::DvPrinterProperties* ui;
    static QString m_PrinterName;
    // Installed ribbon after normalisation; the window compares it with the
    // PPD's ribbon and writes it back.
    static QString m_RibbonNameFromPrinter;
    // Ribbon the combination choice was last filled for.
    static QString m_RibbonName;
    // Ribbon type of the last test-card picture choice.
    static int dmRibbonType;

    // Ribbon name (upper-cased) -> value, label, value, label, ...
    static QMap<QString, QStringList> m_RibbonCombinationSS;
    static QMap<QString, QStringList> m_RibbonCombinationDS;
    // One side, printed on the back because printing and encoding share it.
    static QMap<QString, QStringList> m_SwapRibbonCombinationSS;
    // Ribbon name (exact) -> default entry of m_RibbonCombinationDS.
    static QMap<QString, int> m_drc;
};

#endif
