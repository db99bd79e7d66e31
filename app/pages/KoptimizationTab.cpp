/*
 * Edits how black (K) is printed on one card side and previews the result. LoadSettings copies the
 * side chosen by m_bBackSide from the record into the widgets, and SaveKOptimizationValue writes
 * the widgets back to that side. The content type (text, barcode or mixed) decides which
 * conversions the list offers, and the conversion decides which sliders can be used. Changes to
 * the conversion, threshold, brightness or contrast end in AdjustGrayScale, which redraws the
 * preview from the widgets' current values.
 */
#include "KoptimizationTab.h"

#include <QBuffer>
#include <QByteArray>
#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include <memory>
#include <vector>

#include "CardSetup.h"
#include "ImageManip.h"
#include "OptimizationPage.h"
#include "SKConfiguration.h"
#include "SKDMessage.h"
#include "ui_DvPrinterProperties.h"

using DvOptimization::SetPair;
using DvOptimization::SyncPair;

namespace {

// Conversion methods by list text; the stored code and the preview method.
const struct {
    // The text is the key that joins the combo box, the record and the preview. It must match the
    // strings added in SetDefaultMonoOption and compared in MonoConversionChanged, or the lookups
    // fall back to their defaults.
    const char* text;
    int code;
    unsigned short method;
} kConversions[] = {
    {"Threshold", 0, Serak::ImageManip::METHOD_LINE_ART},
    {"Diffusion", 1, Serak::ImageManip::METHOD_ERROR_DIFFUSION},
    {"Halftone", 2, Serak::ImageManip::METHOD_HALFTONE_6X6},
};

// Text that is not in the table, such as the empty text of a list without a selection, gives 0,
// the code of Threshold.
int ConversionCode(const QString& text)
{
    for (const auto& row : kConversions)
        if (text == QLatin1String(row.text))
            return row.code;
    return 0;
}

// Unlike ConversionCode, this falls back to error diffusion, so a list without a selection
// previews as Diffusion although it is saved as 0.
unsigned short PreviewMethod(const QString& text)
{
    for (const auto& row : kConversions)
        if (text == QLatin1String(row.text))
            return row.method;
    return Serak::ImageManip::METHOD_ERROR_DIFFUSION;
}

// The comparison is exact, so callers must pass upper-case text; LoadSettings converts the ribbon
// type for that reason.
bool IsOneOf(const QString& text, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (text == QLatin1String(name))
            return true;
    return false;
}

} // namespace

// The form's widgets must already exist, because the constructor writes to them through
// SetDefaultValues. The intensity limits are initialised first, as that call reads them. No record
// is attached until LoadSettings runs.
KoptimizationTab::KoptimizationTab(Ui::DvPrinterProperties& form)
    : ui(form)
    , m_nKIntensityMin(80)
    , m_nKIntensityMax(120)
    , m_nKIntensityDefault(100)
    , m_pCardSetup(nullptr)
    , m_bBackSide(false)
    , m_bSingleColorRibbon(false)
{
    SetDefaultValues();
}

KoptimizationTab::~KoptimizationTab() = default;

void KoptimizationTab::SetDefaultValues()
{
    SetPair(ui.sliderThresholdK, ui.spinThresholdK, 0, 255, 128);
    SetPair(ui.sliderBrightnessK, ui.spinBrightnessK, -100, 100, 0);
    SetPair(ui.sliderContrastK, ui.spinContrastK, -100, 100, 0);
    SetPair(ui.sliderPreheatK, ui.spinPreheatK, -50, 50, 0);
    // Takes the limits from the members and not from constants, so a range read from the printer
    // survives a return to the defaults.
    SetPair(ui.sliderIntensityK, ui.spinIntensityK, m_nKIntensityMin, m_nKIntensityMax, m_nKIntensityDefault);
    // The order matters from here on: SetDefaultMonoOption builds its list from the checked radio
    // button, and AdjustGrayScale reads the conversion selected in that list.
    ui.rdoMixed->setChecked(true);
    SetDefaultMonoOption();
    AdjustGrayScale();
}

// Replaces the built-in 80 to 120 intensity range with the one in the printer's configuration. It
// also hands the pair the printer's own value, so a stored intensity has to be loaded after this
// call or it is lost.
void KoptimizationTab::SetKMinMaxValues(Serak::_SKConfiguration config)
{
    const Serak::_MinMaxVal& k = config.imaging_parameters.user_power_adjustments.k_resin_front;
    SetPair(ui.sliderIntensityK, ui.spinIntensityK, k.min, k.max, k.val);
    m_nKIntensityMin = k.min;
    m_nKIntensityMax = k.max;
    // The default stays 100 whatever value the printer holds now; SetDefaultValues goes back to
    // 100 and not to k.val.
    m_nKIntensityDefault = 100;
    ui.lblKMin->setText(QString::asprintf(" %d", k.min));
    ui.lblKMax->setText(QString::asprintf("%d", k.max));
}

// Rebuilds the conversion list for the checked content type and selects its first entry. Text and
// barcode offer Threshold alone; mixed offers Diffusion at index 0 and Halftone at index 1. With
// no button checked the list is left as it was.
void KoptimizationTab::SetDefaultMonoOption()
{
    if (ui.rdoText->isChecked() || ui.rdoBarcode->isChecked()) {
        ui.cmboMonoConversion->clear();
        ui.cmboMonoConversion->addItem(QStringLiteral("Threshold"));
    } else if (ui.rdoMixed->isChecked()) {
        ui.cmboMonoConversion->clear();
        ui.cmboMonoConversion->addItem(QStringLiteral("Diffusion"));
        ui.cmboMonoConversion->addItem(QStringLiteral("Halftone"));
    } else {
        return;
    }
    ui.cmboMonoConversion->setCurrentIndex(0);
}

void KoptimizationTab::LoadSettings(__CardSetup& setup)
{
    qDebug().nospace() << "LoadSettings Set Side " << (m_bBackSide ? "true" : "false");
    // The address is kept for ChangeMonoOptions, so the record must stay alive as long as that
    // method can be called.
    m_pCardSetup = &setup;
    // Read from the label on the form, which therefore has to show the ribbon before the settings
    // are loaded.
    m_RibbonType = ui.lblRibbonType->text().toUpper();

    const __ImageSettings side = m_bBackSide ? setup.BackImageSettings : setup.FrontImageSettings;

    // Any code other than 1 and 2 counts as text. The button must be set before
    // SetDefaultMonoOption, and the list rebuilt before an index is chosen in it.
    if (side.OptK == 1)
        ui.rdoBarcode->setChecked(true);
    else if (side.OptK == 2)
        ui.rdoMixed->setChecked(true);
    else
        ui.rdoText->setChecked(true);
    SetDefaultMonoOption();

    if (IsOneOf(m_RibbonType, {"RED", "BLUE", "GREEN", "GOLD", "SILVER"}))
        m_bSingleColorRibbon = true;

    // The mixed list has no Threshold entry, so the stored code is one above the index: 1 selects
    // Diffusion at 0, and 2 selects Halftone at 1. A stored 0 gives -1, an empty selection, which
    // ConversionCode turns into 0 again on a save.
    if (ui.rdoText->isChecked() || ui.rdoBarcode->isChecked())
        ui.cmboMonoConversion->setCurrentIndex(0);
    else if (ui.rdoMixed->isChecked())
        ui.cmboMonoConversion->setCurrentIndex(side.MonochromeConversion > 0 ? side.MonochromeConversion - 1 : -1);

    // A stored 0 is shown as 128, the threshold SetDefaultValues uses. A slider limits a value to
    // its range, so the ranges must be in place before these lines.
    ui.sliderThresholdK->setValue(side.ThresholdK == 0 ? 128 : side.ThresholdK);
    ui.sliderBrightnessK->setValue(side.BrightnessK);
    ui.sliderContrastK->setValue(side.ContrastK);
    ui.sliderPreheatK->setValue(side.PreheatK);
    ui.sliderIntensityK->setValue(side.IntensityK);

    // Runs after the values are loaded, because for the overlay ribbon types it replaces them with
    // the defaults.
    DisableForOverlay();
    // Called directly because a combo box sends no change signal when its text stays the same, and
    // the sliders and the preview must match the loaded side in that case too.
    MonoConversionChanged(ui.cmboMonoConversion->currentText());
}

// Changes the side selected by m_bBackSide and leaves the other one alone. The values come from
// the sliders, so each slider must agree with its spin box by then.
void KoptimizationTab::SaveKOptimizationValue(__CardSetup& setup)
{
    __ImageSettings& side = m_bBackSide ? setup.BackImageSettings : setup.FrontImageSettings;
    side.MonochromeConversion = ConversionCode(ui.cmboMonoConversion->currentText());
    side.ThresholdK = ui.sliderThresholdK->value();
    side.BrightnessK = ui.sliderBrightnessK->value();
    side.ContrastK = ui.sliderContrastK->value();
    side.PreheatK = ui.sliderPreheatK->value();
    side.IntensityK = ui.sliderIntensityK->value();
    if (ui.rdoText->isChecked())
        side.OptK = 0;
    else if (ui.rdoBarcode->isChecked())
        side.OptK = 1;
    else if (ui.rdoMixed->isChecked())
        side.OptK = 2;
    else
        side.OptK = 0;
}

// Intensity and preheat are not inputs of the preview, so their two methods do not redraw it; the
// other three do.
void KoptimizationTab::SetIntensity(QObject* sender)
{
    SyncPair(sender, ui.spinIntensityK, ui.sliderIntensityK);
}

void KoptimizationTab::SetPreheat(QObject* sender)
{
    SyncPair(sender, ui.spinPreheatK, ui.sliderPreheatK);
}

void KoptimizationTab::SetThreshold(QObject* sender)
{
    SyncPair(sender, ui.spinThresholdK, ui.sliderThresholdK);
    AdjustGrayScale();
}

void KoptimizationTab::SetContrast(QObject* sender)
{
    SyncPair(sender, ui.spinContrastK, ui.sliderContrastK);
    AdjustGrayScale();
}

void KoptimizationTab::SetBrightness(QObject* sender)
{
    SyncPair(sender, ui.spinBrightnessK, ui.sliderBrightnessK);
    AdjustGrayScale();
}

// Enables the controls that belong to the conversion: the threshold for Threshold, brightness and
// contrast for Diffusion, and contrast for Halftone unless the ribbon has a single colour. Any
// other text, including an empty one, leaves them as they are. The redraw at the end takes its
// method from the combo box and not from the argument.
void KoptimizationTab::MonoConversionChanged(QString text)
{
    qDebug().noquote().nospace() << "conversion:" << text;
    auto enable = [](QSpinBox* spin, QSlider* slider, bool on) {
        spin->setEnabled(on);
        slider->setEnabled(on);
    };
    if (text == QLatin1String("Threshold")) {
        enable(ui.spinThresholdK, ui.sliderThresholdK, true);
        enable(ui.spinBrightnessK, ui.sliderBrightnessK, false);
        enable(ui.spinContrastK, ui.sliderContrastK, false);
    } else if (text == QLatin1String("Diffusion")) {
        enable(ui.spinThresholdK, ui.sliderThresholdK, false);
        enable(ui.spinBrightnessK, ui.sliderBrightnessK, true);
        enable(ui.spinContrastK, ui.sliderContrastK, true);
    } else if (text == QLatin1String("Halftone")) {
        enable(ui.spinThresholdK, ui.sliderThresholdK, false);
        enable(ui.spinBrightnessK, ui.sliderBrightnessK, false);
        enable(ui.spinContrastK, ui.sliderContrastK, !m_bSingleColorRibbon);
    }
    AdjustGrayScale();
}

void KoptimizationTab::ChangeMonoOptions()
{
    qDebug("ChangeMonoOptions ChangeMonoOptions\n");
    // Before the first LoadSettings there is no record to read.
    if (m_pCardSetup == nullptr)
        return;
    const __ImageSettings& side = m_bBackSide ? m_pCardSetup->BackImageSettings : m_pCardSetup->FrontImageSettings;
    ui.cmboMonoConversion->setCurrentIndex(side.OptK);
}

void KoptimizationTab::DisableForOverlay()
{
    if (!IsOneOf(m_RibbonType, {"HOLOGRAM", "OVERLAY", "SCRATCH-OFF"}))
        return;
    // The defaults check Mixed and rebuild the list, so index 1 below means Halftone. With the
    // one-entry text or barcode list, that index would not exist.
    SetDefaultValues();
    ui.cmboMonoConversion->setCurrentIndex(1);
    ui.cmboMonoConversion->setEnabled(false);
    for (QWidget* w : {static_cast<QWidget*>(ui.spinThresholdK), static_cast<QWidget*>(ui.sliderThresholdK),
                       static_cast<QWidget*>(ui.spinBrightnessK), static_cast<QWidget*>(ui.sliderBrightnessK),
                       static_cast<QWidget*>(ui.spinContrastK), static_cast<QWidget*>(ui.sliderContrastK),
                       static_cast<QWidget*>(ui.spinPreheatK), static_cast<QWidget*>(ui.sliderPreheatK)})
        w->setEnabled(false);
    ui.spinIntensityK->setEnabled(true);
    ui.sliderIntensityK->setEnabled(true);
}

// Converts the picture in lblOriginalK to one bit per pixel with the current settings and shows it
// in lblPreviewK. The source label is not changed, so each redraw starts from the full picture and
// repeated slider moves do not add up.
void KoptimizationTab::AdjustGrayScale()
{
    DvOptimization::Rgb24 rows = DvOptimization::RowsOfLabelPicture(ui.lblOriginalK);
    QImage preview;
    if (!rows.Empty()) {
        const unsigned short method = PreviewMethod(ui.cmboMonoConversion->currentText());
        const int monoStride = DvOptimization::MonoStride(rows.width);
        // Both factors are widened before the multiplication, so a large picture does not overflow
        // an int.
        std::vector<unsigned char> mono(static_cast<size_t>(monoStride) * static_cast<size_t>(rows.height), 0);

        Serak::_tagIPParams params = {};
        params.brightness = DvOptimization::LowByte(ui.sliderBrightnessK->value());
        params.contrast = DvOptimization::LowByte(ui.sliderContrastK->value());
        // The threshold pair runs from 0 to 255, so the mask drops nothing.
        params.threshold = static_cast<unsigned char>(ui.sliderThresholdK->value() & 0xFF);
        std::unique_ptr<Serak::ImageManip> manip(
            new Serak::ImageManip(rows.width, rows.height, rows.stride, params, true));
        manip->Init();
        manip->AdjustMono(rows.pixels.data(), mono.data(), method, false);

        // Bit set = white, leftmost pixel in the top bit.
        QImage wrapped(mono.data(), rows.width, rows.height, monoStride, QImage::Format_Mono);
        wrapped.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        // The wrapped image only borrows the memory of mono, which is freed at the end of this
        // block. The copy owns its pixels and can be shown afterwards.
        preview = wrapped.copy();

        // A debug copy of the last preview; a skipped write changes nothing.
        QByteArray bmp;
        // The picture is encoded in memory first, so the debug copy is written only when the
        // encoding worked.
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        if (preview.save(&buffer, "BMP"))
            Serak::WriteDebugCopy("conv.bmp", bmp.constData(), static_cast<size_t>(bmp.size()));
    }
    // Without a source picture the preview is still a null image here, and setting it clears
    // whatever the label showed before.
    ui.lblPreviewK->setPixmap(QPixmap::fromImage(preview));
    ui.lblPreviewK->show();
}
