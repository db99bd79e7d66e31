// The Card Setup page of the properties window. The ribbon-combination model:
// which combinations the page offers for the installed ribbon, under which
// labels, and which one is the default when both sides are printed; the
// page's loading from the PPD record, and the test card. The page and its
// combination maps are class-wide; the window builds one instance.
#ifndef DV_CARDSETUPTAB_H
#define DV_CARDSETUPTAB_H

#include <QMap>
#include <QString>
#include <QStringList>

#include <string>

#include "DvCups.h"

struct __CardSetup;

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
    // The test card goes to CUPS through cups (kept, not owned).
    CardSetupTab(Ui::DvPrinterProperties& form, QString printerName, DvCups& cups = DvCups::System());
    // Forgets its seam, so a later test print never reaches a seam gone with
    // its window.
    ~CardSetupTab();

    // Shows the card settings read from the PPD. Changing the sides choices
    // lets the window rebuild the combination and rotation lists before the
    // stored rotation and combination are looked up in them.
    void LoadSettings(__CardSetup& settings);

    // Draws the test card for the installed ribbon into a PDF of one or two
    // 85 x 55 mm pages and submits it to the queue. jobId becomes the CUPS
    // job id, 0 when nothing was submitted or CUPS refused the job. Returns
    // after the message box that reports it is closed.
    static void ProcessTestCard(int& jobId);
    // Front and back picture (resource paths) for the installed ribbon and
    // the chosen orientation; sets dmRibbonType.
    static QStringList GetTestImageFileName();
    // The test card's file, "TestCard.pdf" in a folder of this program run
    // that only this user can write (made on first use under the scratch
    // folder, removed at exit); empty when no such folder could be made.
    static std::string TestCardPath();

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
    static DvCups* m_cups;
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
