// The "Color Panel" page of the properties window's Image Optimization tab:
// brightness, contrast, sharpening and preheat of the colour panels, the
// yellow, magenta, cyan and K-dye intensities with the "Maintain YMC Ratio"
// coupling, and a preview on a sample picture. The window saves the values
// from the widgets itself; it forwards the widgets' signals here with their
// sender.
#ifndef DV_YMCOPTIMIZATIONTAB_H
#define DV_YMCOPTIMIZATIONTAB_H

class QObject;
struct __CardSetup;

namespace Ui {
class DvPrinterProperties;
}

namespace Serak {
struct _SKConfiguration;
}

class YMCoptimizationTab {
public:
    explicit YMCoptimizationTab(Ui::DvPrinterProperties& form);

    YMCoptimizationTab(const YMCoptimizationTab&) = delete;
    YMCoptimizationTab& operator=(const YMCoptimizationTab&) = delete;

    void SetDefaultValues();
    // Intensity ranges, values and captions from the printer's power
    // adjustments; the defaults become 100.
    void SetYMCMinMaxValues(Serak::_SKConfiguration config);
    // Shows the colour values of the front record.
    void LoadSettings(__CardSetup& setup);

    void SetColor(QObject* sender, int value);
    void SetBrightness(QObject* sender);
    void SetContrast(QObject* sender);
    void SetPreheat(QObject* sender);
    // "Maintain YMC Ratio" was toggled.
    void SetDefaultIntensity();

    // The colour preview of the sample picture.
    void AdjustBCGSRGB();

    Ui::DvPrinterProperties& ui;
    // Set by the window after its first LoadSettings; until then intensity
    // changes redraw the preview.
    bool m_bLoaded;
    int m_nYellowDefault;
    int m_nMagentaDefault;
    int m_nCyanDefault;
    int m_nKDyeDefault;
};

#endif
