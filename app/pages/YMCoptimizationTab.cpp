/*
 * Drives the colour page: it fills the widgets from the printer's ranges or from a card record,
 * keeps sliders and spin boxes equal, and redraws the preview. The widgets themselves hold the
 * current values, and the preview reads the sliders only. A change made in code comes back through
 * the forwarded signals with the changed widget as sender, which is how a partner that was not set
 * directly follows. SetYMCMinMaxValues has to run before intensities are shown, since the other
 * methods set intensity values without touching their ranges.
 */
#include "YMCoptimizationTab.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include <memory>

#include "CardSetup.h"
#include "ImageManip.h"
#include "OptimizationPage.h"
#include "SKConfiguration.h"
#include "ui_DvPrinterProperties.h"

using DvOptimization::LowByte;
using DvOptimization::SetPair;
using DvOptimization::SyncPair;

namespace {

// A slider value of -25..25 scaled to the adjustment's -127..127; an
// intensity (around 100) keeps only its low byte.
signed char Scaled(const QSlider* slider)
{
    // Multiplying first keeps the end of the scale exact: 25 * 127 / 25 is 127, while 127 / 25
    // taken first would give 5 and end at 125.
    return LowByte(static_cast<long long>(slider->value()) * 127 / 25);
}

void SetCaption(QLabel* label, int value)
{
    label->setText(QString::asprintf("%d", value));
}

} // namespace

YMCoptimizationTab::YMCoptimizationTab(Ui::DvPrinterProperties& form)
    : ui(form)
    , m_bLoaded(false)
    , m_nYellowDefault(100)
    , m_nMagentaDefault(100)
    , m_nCyanDefault(100)
    , m_nKDyeDefault(100)
{
}

void YMCoptimizationTab::SetDefaultValues()
{
    SetPair(ui.sliderBrightnessYMC, ui.spinBrightnessYMC, -25, 25, 0);
    SetPair(ui.sliderContrastYMC, ui.spinContrastYMC, -25, 25, 0);
    // The state of the ratio box picks the group to reset: with the box disabled only the K-dye
    // pair returns to its default, otherwise the three colours do and the coupling is switched on.
    if (!ui.chkYMCRatio->isEnabled()) {
        ui.sliderKDye->setValue(m_nKDyeDefault);
        ui.spinKDye->setValue(m_nKDyeDefault);
    } else {
        ui.sliderYellow->setValue(m_nYellowDefault);
        ui.sliderMagenta->setValue(m_nMagentaDefault);
        ui.sliderCyan->setValue(m_nCyanDefault);
        ui.spinYellow->setValue(m_nYellowDefault);
        ui.spinMagenta->setValue(m_nMagentaDefault);
        ui.spinCyan->setValue(m_nCyanDefault);
        ui.chkYMCRatio->setChecked(true);
    }
    SetPair(ui.sliderPreheatYMC, ui.spinPreheatYMC, -50, 50, 0);
    ui.rdoFilterNormal->setChecked(true);
    ui.rdoFilterLow->setChecked(false);
    ui.rdoFilterNone->setChecked(false);
    ui.rdoFilterHigh->setChecked(false);
    // Draws once more at the end, so the preview matches the defaults even if no slider moved and
    // no signal came.
    AdjustBCGSRGB();
}

void YMCoptimizationTab::SetYMCMinMaxValues(Serak::_SKConfiguration config)
{
    const Serak::_PowerAdjustments& power = config.imaging_parameters.user_power_adjustments;
    const struct {
        // These references point into config, the method's own copy, so they stay valid until it
        // returns.
        const Serak::_MinMaxVal& range;
        QSpinBox* spin;
        QSlider* slider;
        QLabel* minimum;
        QLabel* maximum;
    } pairs[] = {
        {power.yellow, ui.spinYellow, ui.sliderYellow, ui.lblYMin, ui.lblYMax},
        {power.magenta, ui.spinMagenta, ui.sliderMagenta, ui.lblMMin, ui.lblMMax},
        {power.cyan, ui.spinCyan, ui.sliderCyan, ui.lblCMin, ui.lblCMax},
        {power.k_dye, ui.spinKDye, ui.sliderKDye, ui.lblKdMin, ui.lblKdMax},
    };
    for (const auto& p : pairs) {
        // The range must be set before the value, or Qt would cut the value to the previous range.
        p.spin->setRange(p.range.min, p.range.max);
        p.spin->setValue(p.range.val);
    }
    for (const auto& p : pairs) {
        p.slider->setRange(p.range.min, p.range.max);
        p.slider->setValue(p.range.val);
    }
    m_nYellowDefault = m_nMagentaDefault = m_nCyanDefault = m_nKDyeDefault = 100;
    for (const auto& p : pairs) {
        SetCaption(p.minimum, p.range.min);
        SetCaption(p.maximum, p.range.max);
    }
}

void YMCoptimizationTab::LoadSettings(__CardSetup& setup)
{
    // Works from a copy, so the values stay as loaded while the widget changes below send their
    // signals.
    const __ImageSettings values = setup.FrontImageSettings;
    QRadioButton* const filters[] = {ui.rdoFilterNone, ui.rdoFilterLow, ui.rdoFilterNormal, ui.rdoFilterHigh};
    // The stored number is the index into the list: 0 none, 1 low, 2 normal, 3 high. Any other
    // number leaves the chosen filter as it is and keeps the index inside the array.
    if (values.SharpFilter >= 0 && values.SharpFilter <= 3)
        filters[values.SharpFilter]->setChecked(true);
    // Set before the intensities because SetColor looks at this box: when it is off, a yellow of
    // 90 and a cyan of 110 can stand side by side.
    ui.chkYMCRatio->setChecked(values.YMCRatio != 0);
    ui.sliderBrightnessYMC->setValue(values.Brightness);
    ui.sliderContrastYMC->setValue(values.Contrast);
    ui.sliderPreheatYMC->setValue(values.PreHeat);
    ui.sliderYellow->setValue(values.IntensityYellow);
    ui.sliderMagenta->setValue(values.IntensityMagenta);
    ui.sliderCyan->setValue(values.IntensityCyan);
    ui.sliderKDye->setValue(values.IntensityKDye);
}

void YMCoptimizationTab::SetColor(QObject* sender, int value)
{
    QSlider* const sliders[] = {ui.sliderYellow, ui.sliderMagenta, ui.sliderCyan};
    QSpinBox* const spins[] = {ui.spinYellow, ui.spinMagenta, ui.spinCyan};
    // If the yellow slider moves to 110, all three spin boxes are set to 110, and each of their
    // signals sets the sliders. The exchange ends by itself, because Qt sends no valueChanged when
    // setValue brings the value already held.
    if (ui.chkYMCRatio->isChecked()) {
        // One colour moves all three; the round trips bring the rest along.
        for (QSlider* slider : sliders) {
            if (sender == slider)
                for (QSpinBox* spin : spins)
                    spin->setValue(value);
        }
        for (QSpinBox* spin : spins) {
            if (sender == spin)
                for (QSlider* slider : sliders)
                    slider->setValue(value);
        }
    } else {
        for (int i = 0; i < 3; ++i) {
            if (sender == sliders[i])
                spins[i]->setValue(value);
            else if (sender == spins[i])
                sliders[i]->setValue(value);
        }
    }
    if (!m_bLoaded)
        AdjustBCGSRGB();
    // K-dye stands outside the coupling, so its pair is kept equal whether the ratio box is
    // checked or not.
    if (sender == ui.sliderKDye)
        ui.spinKDye->setValue(value);
    else if (sender == ui.spinKDye)
        ui.sliderKDye->setValue(value);
}

void YMCoptimizationTab::SetBrightness(QObject* sender)
{
    // The pair is made equal first, because the preview reads the slider and would otherwise miss
    // a change made in the spin box.
    SyncPair(sender, ui.spinBrightnessYMC, ui.sliderBrightnessYMC);
    AdjustBCGSRGB();
}

void YMCoptimizationTab::SetContrast(QObject* sender)
{
    SyncPair(sender, ui.spinContrastYMC, ui.sliderContrastYMC);
    AdjustBCGSRGB();
}

void YMCoptimizationTab::SetPreheat(QObject* sender)
{
    // No redraw here, since preheat is not among the values the preview uses.
    SyncPair(sender, ui.spinPreheatYMC, ui.sliderPreheatYMC);
}

void YMCoptimizationTab::SetDefaultIntensity()
{
    // Switching the coupling off keeps the intensities; switching it on brings them back to a
    // common starting point. Only the sliders are set, and the spin boxes follow through SetColor.
    if (!ui.chkYMCRatio->isChecked())
        return;
    ui.sliderYellow->setValue(m_nYellowDefault);
    ui.sliderMagenta->setValue(m_nMagentaDefault);
    ui.sliderCyan->setValue(m_nCyanDefault);
    ui.sliderKDye->setValue(m_nKDyeDefault);
}

void YMCoptimizationTab::AdjustBCGSRGB()
{
    // Each run starts from the untouched original label, never from the preview, so adjustments do
    // not add up from one redraw to the next.
    DvOptimization::Rgb24 rows = DvOptimization::RowsOfLabelPicture(ui.lblOriginalYMC);
    if (rows.Empty())
        return;

    // Zeroed first, so the fields not set below are zero.
    Serak::_tagIPParams params = {};
    params.brightness = Scaled(ui.sliderBrightnessYMC);
    params.contrast = Scaled(ui.sliderContrastYMC);
    // Each ink drives the light it absorbs: cyan goes to red, magenta to green and yellow to blue.
    params.red = Scaled(ui.sliderCyan);
    params.green = Scaled(ui.sliderMagenta);
    params.blue = Scaled(ui.sliderYellow);

    std::unique_ptr<Serak::ImageManip> manip(
        new Serak::ImageManip(rows.width, rows.height, rows.stride, params, false));
    manip->Init();
    // The five adjustments change this one buffer in place, each working on the result of the one
    // before.
    unsigned char* pixels = rows.pixels.data();
    manip->AdjustBrightness(pixels);
    manip->AdjustContrast(pixels);
    manip->AdjustGamma(pixels);
    manip->AdjustSaturation(pixels);
    manip->AdjustRGB(pixels);

    // This image only borrows the row buffer, which is gone when the method returns; copy() gives
    // the pixmap source pixels of its own. The stride is passed because the rows are padded.
    const QImage adjusted(pixels, rows.width, rows.height, rows.stride, QImage::Format_RGB888);
    ui.lblPreviewYMC->setPixmap(QPixmap::fromImage(adjusted.copy()));
    ui.lblPreviewYMC->show();
}
