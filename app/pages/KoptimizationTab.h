// The "Black/Mono Panel" page of the properties window's Image Optimization
// tab: how the black panel of one card side is made (conversion method,
// threshold, brightness, contrast, preheat, intensity, optimise-for), with a
// preview of the conversion on a sample picture. The page works on the
// window's form and on the window's working card settings; the window
// forwards the widgets' signals to it with their sender.
#ifndef DV_KOPTIMIZATIONTAB_H
#define DV_KOPTIMIZATIONTAB_H

#include <QString>

class QObject;
struct __CardSetup;

namespace Ui {
class DvPrinterProperties;
}

namespace Serak {
struct _SKConfiguration;
}

class KoptimizationTab {
public:
    // Keeps the form (not owned), shows the front side and sets the defaults.
    explicit KoptimizationTab(Ui::DvPrinterProperties& form);
    ~KoptimizationTab();

    KoptimizationTab(const KoptimizationTab&) = delete;
    KoptimizationTab& operator=(const KoptimizationTab&) = delete;

    void SetDefaultValues();
    // Intensity range, value and captions from the k-resin front power.
    void SetKMinMaxValues(Serak::_SKConfiguration config);
    // Shows the side record m_bBackSide selects and keeps the record.
    void LoadSettings(__CardSetup& setup);
    // Writes the seven shown values into the side record m_bBackSide selects.
    void SaveKOptimizationValue(__CardSetup& setup);

    // Keep spin box and slider equal; the sender says which one moved.
    void SetIntensity(QObject* sender);
    void SetThreshold(QObject* sender);
    void SetContrast(QObject* sender);
    void SetPreheat(QObject* sender);
    void SetBrightness(QObject* sender);

    void MonoConversionChanged(QString text);
    // Refills the conversion list for the optimise-for choice.
    void SetDefaultMonoOption();
    // Selects the list entry given by the shown side's OptK of the record
    // last loaded (the window keeps a slot for it that nothing connects).
    void ChangeMonoOptions();

    // The conversion preview of the sample picture.
    void AdjustGrayScale();
    // Overlay-only ribbons: defaults, halftone, only the intensity editable.
    void DisableForOverlay();

    Ui::DvPrinterProperties& ui;
    // Upper-cased ribbon-type label at the last LoadSettings.
    QString m_RibbonType;
    int m_nKIntensityMin;
    int m_nKIntensityMax;
    int m_nKIntensityDefault;
    __CardSetup* m_pCardSetup;
    // Set by the window before LoadSettings: the page shows the back side.
    bool m_bBackSide;
    // A single-colour ribbon was loaded once; nothing clears it.
    bool m_bSingleColorRibbon;
};

#endif
