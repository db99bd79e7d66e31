// The two image optimisation pages on the real form, wired as the properties
// window wires them: a forwarder passes each widget signal with its sender.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QPixmap>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "CardSetupTab.h"
#include "DvPaths.h"
#include "OptimizationPage.h"
#include "PanelDialogTest.h"
#include "TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QObject>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include <memory>
#include <vector>

#include "CardSetup.h"
#include "ImageManip.h"
#include "KoptimizationTab.h"
#include "SKConfiguration.h"
#include "YMCoptimizationTab.h"
#include "ui_DvPrinterProperties.h"

// The window's forwarding slots of both pages.
class PageForwarder : public QObject {
    Q_OBJECT
public:
    // Connects by signal name, which selects the int form of valueChanged for spin boxes and
    // sliders alike. Both widgets of a pair go to one slot, and the page learns from sender()
    // which one moved so it can update the other. The three references are kept, so the pages and
    // the setup must outlive this object.
    PageForwarder(Ui::DvPrinterProperties& ui, KoptimizationTab& k, YMCoptimizationTab& ymc, __CardSetup& setup)
        : m_k(k), m_ymc(ymc), m_setup(setup)
    {
        for (QObject* w : {static_cast<QObject*>(ui.spinIntensityK), static_cast<QObject*>(ui.sliderIntensityK)})
            connect(w, SIGNAL(valueChanged(int)), this, SLOT(SetKIntensity(int)));
        for (QObject* w : {static_cast<QObject*>(ui.spinThresholdK), static_cast<QObject*>(ui.sliderThresholdK)})
            connect(w, SIGNAL(valueChanged(int)), this, SLOT(SetKThreshold(int)));
        for (QObject* w : {static_cast<QObject*>(ui.spinContrastK), static_cast<QObject*>(ui.sliderContrastK)})
            connect(w, SIGNAL(valueChanged(int)), this, SLOT(SetKContrast(int)));
        for (QObject* w : {static_cast<QObject*>(ui.spinPreheatK), static_cast<QObject*>(ui.sliderPreheatK)})
            connect(w, SIGNAL(valueChanged(int)), this, SLOT(SetKPreheat(int)));
        for (QObject* w : {static_cast<QObject*>(ui.spinBrightnessK), static_cast<QObject*>(ui.sliderBrightnessK)})
            connect(w, SIGNAL(valueChanged(int)), this, SLOT(SetKBrightness(int)));
        connect(ui.btnRestoreDefautlsKopt, SIGNAL(clicked()), this, SLOT(SetKDefaultValues()));
        connect(ui.cmboMonoConversion, SIGNAL(currentTextChanged(QString)), this, SLOT(MonoConversionChanged(QString)));
        // clicked is sent for a user's click or click(), but not when a load checks a radio with
        // setChecked. It is also sent when the radio was already checked, which is how a repeated
        // click rebuilds the conversion list.
        for (QObject* w : {ui.rdoText, ui.rdoBarcode, ui.rdoMixed})
            connect(w, SIGNAL(clicked(bool)), this, SLOT(SetDefaultMonoOption()));
        connect(ui.cmboKPanelFrontorBack, SIGNAL(currentIndexChanged(int)), this, SLOT(ShowFrontBackKOptimization(int)));

        for (QObject* w : {static_cast<QObject*>(ui.sliderYellow), static_cast<QObject*>(ui.sliderMagenta),
                           static_cast<QObject*>(ui.sliderCyan), static_cast<QObject*>(ui.sliderKDye),
                           static_cast<QObject*>(ui.spinYellow), static_cast<QObject*>(ui.spinMagenta),
                           static_cast<QObject*>(ui.spinCyan), static_cast<QObject*>(ui.spinKDye)})
            connect(w, SIGNAL(valueChanged(int)), this, SLOT(SetColor(int)));
        for (QObject* w : {static_cast<QObject*>(ui.sliderBrightnessYMC), static_cast<QObject*>(ui.spinBrightnessYMC)})
            connect(w, SIGNAL(valueChanged(int)), this, SLOT(SetBrightness(int)));
        for (QObject* w : {static_cast<QObject*>(ui.sliderContrastYMC), static_cast<QObject*>(ui.spinContrastYMC)})
            connect(w, SIGNAL(valueChanged(int)), this, SLOT(SetContrast(int)));
        for (QObject* w : {static_cast<QObject*>(ui.sliderPreheatYMC), static_cast<QObject*>(ui.spinPreheatYMC)})
            connect(w, SIGNAL(valueChanged(int)), this, SLOT(SetPreheat(int)));
        // stateChanged fires on checking and on unchecking, so SetDefaultIntensity is called in
        // both cases and has to look at the box itself.
        connect(ui.chkYMCRatio, SIGNAL(stateChanged(int)), this, SLOT(SetDefaultIntensity()));
        connect(ui.btnImgOptRestoreDefaultYMC, SIGNAL(clicked()), this, SLOT(SetDefaultValues()));
    }

public slots:
    void SetKIntensity(int) { m_k.SetIntensity(sender()); }
    void SetKThreshold(int) { m_k.SetThreshold(sender()); }
    void SetKContrast(int) { m_k.SetContrast(sender()); }
    void SetKPreheat(int) { m_k.SetPreheat(sender()); }
    void SetKBrightness(int) { m_k.SetBrightness(sender()); }
    void SetKDefaultValues() { m_k.SetDefaultValues(); }
    void MonoConversionChanged(QString text) { m_k.MonoConversionChanged(text); }
    void SetDefaultMonoOption() { m_k.SetDefaultMonoOption(); }
    void ShowFrontBackKOptimization(int index)
    {
        // Saving has to come before m_bBackSide changes, because the page uses that flag to choose
        // the record it writes. With the order reversed, the values on screen would land in the
        // other side's record.
        m_k.SaveKOptimizationValue(m_setup);
        // An index of -1, which a combo box reports when nothing is selected, still saves the
        // shown side but leaves the side and the widgets as they are.
        if (index == 0 || index == 1) {
            m_k.m_bBackSide = index == 1;
            m_k.LoadSettings(m_setup);
        }
    }

    // Unlike its neighbours, this slot hands on the new value together with the sender, since one
    // colour's value may have to spread to the other colours.
    void SetColor(int value) { m_ymc.SetColor(sender(), value); }
    void SetBrightness(int) { m_ymc.SetBrightness(sender()); }
    void SetContrast(int) { m_ymc.SetContrast(sender()); }
    void SetPreheat(int) { m_ymc.SetPreheat(sender()); }
    void SetDefaultIntensity() { m_ymc.SetDefaultIntensity(); }
    void SetDefaultValues() { m_ymc.SetDefaultValues(); }

private:
    KoptimizationTab& m_k;
    YMCoptimizationTab& m_ymc;
    __CardSetup& m_setup;
};

// A printer configuration with the intensity ranges the pages read.
inline std::unique_ptr<Serak::_SKConfiguration> IntensityConfig()
{
    // The first two numbers of each range are the limits the widgets must take. The third differs
    // from 100 throughout, so tests that expect a default of 100 also show that this number is not
    // what the default is taken from.
    std::unique_ptr<Serak::_SKConfiguration> config(new Serak::_SKConfiguration());
    Serak::_PowerAdjustments& p = config->imaging_parameters.user_power_adjustments;
    p.k_resin_front = {60, 140, 110};
    p.yellow = {50, 150, 90};
    p.magenta = {50, 150, 95};
    p.cyan = {50, 150, 105};
    p.k_dye = {40, 160, 120};
    return config;
}

// The form on a window and both pages, built, connected and loaded in the
// window's order.
struct OptimizationPages {
    // The form is set up first because both pages are built on its widgets. The colour defaults go
    // in before the forwarder exists, so those changes reach no slot. Passing false stops before
    // ranges, records and m_bLoaded are set, for tests that need the state before loading.
    explicit OptimizationPages(bool load = true)
        : setup(new __CardSetup())
    {
        form.setupUi(&window);
        ymc.reset(new YMCoptimizationTab(form));
        ymc->SetDefaultValues();
        k.reset(new KoptimizationTab(form));
        forwarder.reset(new PageForwarder(form, *k, *ymc, *setup));
        if (load)
            Load();
    }

    void Load()
    {
        auto config = IntensityConfig();
        // Ranges come before the records: a slider clamps to its current limits, so a stored value
        // loaded first could be cut to the form's own range.
        ymc->SetYMCMinMaxValues(*config);
        ymc->LoadSettings(*setup);
        // Raised after the colour record is in. From here on a changed colour intensity no longer
        // redraws the preview by itself; brightness or contrast has to change.
        ymc->m_bLoaded = true;
        k->SetKMinMaxValues(*config);
        k->LoadSettings(*setup);
    }

    // Members are destroyed from the bottom up, so the forwarder and its connections go first,
    // then the pages, and the window with its widgets last. Moving the forwarder up would let
    // widget signals reach pages that are already gone.
    QMainWindow window;
    Ui::DvPrinterProperties form;
    std::unique_ptr<__CardSetup> setup;
    std::unique_ptr<YMCoptimizationTab> ymc;
    std::unique_ptr<KoptimizationTab> k;
    std::unique_ptr<PageForwarder> forwarder;
};

// A picture as 24-bit rows of the adjustment's row length.
inline std::vector<unsigned char> Rows24(const QImage& picture, int& stride)
{
    // RGB888 fixes the byte order to red, green, blue, whatever format the picture came in.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    // Rounds the row up to a multiple of 4 bytes. A width of 37 needs 111 bytes and gets 112; a
    // width of 168 needs 504 and gets exactly that.
    stride = (3 * rgb.width() + 3) & ~3;
    // Rows are copied one by one into a zeroed buffer, so padding bytes are 0 and do not depend on
    // how QImage lays out its own lines.
    std::vector<unsigned char> rows(static_cast<size_t>(stride) * rgb.height(), 0);
    for (int y = 0; y < rgb.height(); ++y)
        std::copy(rgb.constScanLine(y), rgb.constScanLine(y) + 3 * rgb.width(), rows.data() + y * stride);
    return rows;
}

// The 1-bit conversion of a picture, by ImageManip directly.
inline QImage MonoOf(const QImage& picture, unsigned short method, int brightness, int contrast, int threshold)
{
    int stride = 0;
    std::vector<unsigned char> rows = Rows24(picture, stride);
    const int w = picture.width(), h = picture.height();
    // One bit per pixel, rounded up to whole 32-bit words: 33 pixels take two words, 8 bytes, and
    // 168 pixels take six words, 24 bytes.
    const int monoStride = ((w + 31) / 32) * 4;
    std::vector<unsigned char> mono(static_cast<size_t>(monoStride) * h, 0);
    Serak::_tagIPParams params = {};
    // Brightness and contrast are signed bytes, but threshold is unsigned because it can exceed
    // 127. Values are passed on unscaled, unlike those of the colour page.
    params.brightness = static_cast<signed char>(brightness);
    params.contrast = static_cast<signed char>(contrast);
    params.threshold = static_cast<unsigned char>(threshold);
    Serak::ImageManip manip(w, h, stride, params, true);
    manip.Init();
    manip.AdjustMono(rows.data(), mono.data(), method, false);
    // This image only borrows the buffer, which ends with the function. The conversion to RGB32 in
    // the return statement gives the result pixels of its own. The colour table makes a 0 bit
    // black and a 1 bit white.
    QImage image(mono.data(), w, h, monoStride, QImage::Format_Mono);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    return image.convertToFormat(QImage::Format_RGB32);
}

// The colour adjustment of a picture, by ImageManip directly.
inline QImage ColourOf(const QImage& picture, const Serak::_tagIPParams& given)
{
    int stride = 0;
    std::vector<unsigned char> rows = Rows24(picture, stride);
    Serak::_tagIPParams params = given;
    // The last argument is the counterpart of the true passed for the mono conversion. The five
    // steps then work in place on the same rows, so each one starts from the result of the one
    // before and their order affects the outcome.
    Serak::ImageManip manip(picture.width(), picture.height(), stride, params, false);
    manip.Init();
    manip.AdjustBrightness(rows.data());
    manip.AdjustContrast(rows.data());
    manip.AdjustGamma(rows.data());
    manip.AdjustSaturation(rows.data());
    manip.AdjustRGB(rows.data());
    // As with the mono picture, converting to another format copies the pixels out of the local
    // buffer before it is freed.
    return QImage(rows.data(), picture.width(), picture.height(), stride, QImage::Format_RGB888)
        .convertToFormat(QImage::Format_RGB32);
}

inline QImage Shown(const QLabel* label)
{
    // Both sides of a comparison are brought to RGB32, so a difference in storage format is not
    // taken for a difference in the picture.
    return label->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_RGB32);
}

// The key identifies the pixmap, not its pixels. It changes when a new pixmap is set, even one
// that looks the same, so comparing keys tells whether a redraw took place.
inline qint64 ShownKey(const QLabel* label)
{
    return label->pixmap(Qt::ReturnByValue).cacheKey();
}

// GoogleTest finds this printer through the argument's namespace, so it has to stand in the global
// one, where QString lives. Failed comparisons then show the text.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

const char* const kKSample = ":/Images/images/k_preview.bmp";
const char* const kColourSample = ":/Images/images/preview.bmp";

// Each test has its own scratch folder for the preview copy.
class PagesTest : public ::testing::Test {
protected:
    PagesTest()
    {
        // This base constructor runs before the pages of the derived fixtures are built, so the
        // preview copy they write while loading already goes to the scratch folder.
        DvPaths::SetTmpDir(m_scratch.Path());
    }

    std::string ConvPath() const { return m_scratch.File("conv.bmp"); }

    dvtest::TempDir m_scratch{"dvoptpages."};
};

// ---------------------------------------------------------------------------
// Black/mono page

class KPage : public PagesTest {
protected:
    // The front record the window would load first.
    void Store(__ImageSettings& side, int conversion, int threshold, int brightness, int contrast, int preheat,
               int intensity, int opt)
    {
        // The numbers are the stored codes. For conversion, 0 is Threshold, 1 Diffusion and 2
        // Halftone; for OptK, 0 is text, 1 barcode and 2 mixed.
        side.MonochromeConversion = conversion;
        side.ThresholdK = threshold;
        side.BrightnessK = brightness;
        side.ContrastK = contrast;
        side.PreheatK = preheat;
        side.IntensityK = intensity;
        side.OptK = opt;
    }

    void LoadFront()
    {
        // The side is chosen before loading because LoadSettings reads the record that this flag
        // points to.
        p.k->m_bBackSide = false;
        p.k->LoadSettings(*p.setup);
    }

    OptimizationPages p;
    // A reference into p, so it must stay declared after it.
    Ui::DvPrinterProperties& ui = p.form;
};

// Pointers to members let the table name widgets without a form at hand; each test applies them to
// its own form. The value must leave room for one more step, since the slider is then set to value
// + 1, as in 131 and 132 within 60 to 140.
struct KPair {
    const char* name;
    QSpinBox* Ui::DvPrinterProperties::*spin;
    QSlider* Ui::DvPrinterProperties::*slider;
    int value;
};

TEST_F(KPage, DebugLinesNameTheSideAndTheConversion)
{
    // The capture has to exist before the calls whose debug output it collects.
    DebugCapture capture;
    p.k->m_bBackSide = true;
    p.k->LoadSettings(*p.setup);
    p.k->MonoConversionChanged(QStringLiteral("Threshold"));
    EXPECT_TRUE(capture.lines().contains("LoadSettings Set Side true")) << capture.lines().join('\n').toStdString();
    EXPECT_TRUE(capture.lines().contains("conversion:Threshold")) << capture.lines().join('\n').toStdString();
}

TEST_F(KPage, PairsStayEqualWhicheverSideMoves)
{
    const KPair pairs[] = {
        {"threshold", &Ui::DvPrinterProperties::spinThresholdK, &Ui::DvPrinterProperties::sliderThresholdK, 200},
        {"brightness", &Ui::DvPrinterProperties::spinBrightnessK, &Ui::DvPrinterProperties::sliderBrightnessK, -40},
        {"contrast", &Ui::DvPrinterProperties::spinContrastK, &Ui::DvPrinterProperties::sliderContrastK, 33},
        {"preheat", &Ui::DvPrinterProperties::spinPreheatK, &Ui::DvPrinterProperties::sliderPreheatK, -12},
        {"intensity", &Ui::DvPrinterProperties::spinIntensityK, &Ui::DvPrinterProperties::sliderIntensityK, 131},
    };
    for (const KPair& pair : pairs) {
        QSpinBox* spin = ui.*pair.spin;
        QSlider* slider = ui.*pair.slider;
        spin->setValue(pair.value);
        EXPECT_EQ(pair.value, slider->value()) << pair.name;
        // Starting from a new number on the slider proves the other direction; setting the same
        // value again would send no signal.
        slider->setValue(pair.value + 1);
        EXPECT_EQ(pair.value + 1, spin->value()) << pair.name;
    }
}

TEST_F(KPage, LoadShowsTheSideRecordAndSaveWritesOnlyItsSevenValues)
{
    // None of these values is a default, so a field that was not loaded shows up as a difference.
    Store(p.setup->FrontImageSettings, 2, 77, -20, 15, 9, 120, 2);
    LoadFront();
    EXPECT_EQ("Halftone", ui.cmboMonoConversion->currentText());
    EXPECT_TRUE(ui.rdoMixed->isChecked());
    const struct {
        QSpinBox* spin;
        QSlider* slider;
        int value;
    } shown[] = {{ui.spinThresholdK, ui.sliderThresholdK, 77},   {ui.spinBrightnessK, ui.sliderBrightnessK, -20},
                 {ui.spinContrastK, ui.sliderContrastK, 15},     {ui.spinPreheatK, ui.sliderPreheatK, 9},
                 {ui.spinIntensityK, ui.sliderIntensityK, 120}};
    for (const auto& s : shown) {
        EXPECT_EQ(s.value, s.slider->value()) << s.slider->objectName().toStdString();
        EXPECT_EQ(s.value, s.spin->value()) << s.spin->objectName().toStdString();
    }

    // Edit through the widgets, then save: the seven values and nothing else.
    ui.spinPreheatK->setValue(-30);
    // Barcode replaces the list with the single entry Threshold. The save therefore writes
    // conversion 0 and OptK 1 in place of the stored 2 and 2.
    ui.rdoBarcode->click();
    std::unique_ptr<__CardSetup> before(new __CardSetup());
    // A byte copy also carries over padding, which memcmp compares later; copying member by member
    // might not.
    std::memcpy(before.get(), p.setup.get(), sizeof(__CardSetup));
    p.k->SaveKOptimizationValue(*p.setup);
    const __ImageSettings& front = p.setup->FrontImageSettings;
    EXPECT_EQ(0, front.MonochromeConversion);
    EXPECT_EQ(77, front.ThresholdK);
    EXPECT_EQ(-20, front.BrightnessK);
    EXPECT_EQ(15, front.ContrastK);
    EXPECT_EQ(-30, front.PreheatK);
    EXPECT_EQ(120, front.IntensityK);
    EXPECT_EQ(1, front.OptK);
    // The front record was checked by field above. Copying it into the earlier picture takes it
    // out of the comparison, so what is compared is the rest of the setup, the back side included.
    std::memcpy(&before->FrontImageSettings, &front, sizeof front);
    EXPECT_EQ(0, std::memcmp(before.get(), p.setup.get(), sizeof(__CardSetup)));
}

TEST_F(KPage, StoredValueEdgeCases)
{
    // In mixed mode the stored conversion less 1 is the list index: 1 gives 0, while 0 and 5 fall
    // outside the two entries and leave -1. An empty selection is saved as conversion 0. A stored
    // threshold of 0 becomes 128, but -1 ends as 0, so the replacement looks at the stored number,
    // not at the clamped one. INT_MIN is there because subtracting 1 from it would overflow.
    const struct {
        const char* what;
        int conversion, threshold, opt;
        const char* radio;
        int index;
        int savedConversion, savedThreshold, savedOpt;
    } cases[] = {
        {"threshold 0 shows and saves 128", 3, 0, 0, "rdoText", 0, 0, 128, 0},
        {"mixed with conversion 0 selects nothing", 0, 50, 2, "rdoMixed", -1, 0, 50, 2},
        {"mixed with diffusion", 1, 50, 2, "rdoMixed", 0, 1, 50, 2},
        {"mixed beyond the list", 5, 50, 2, "rdoMixed", -1, 0, 50, 2},
        {"text always thresholds", 2, 60, 0, "rdoText", 0, 0, 60, 0},
        {"barcode always thresholds", 1, 60, 1, "rdoBarcode", 0, 0, 60, 1},
        {"optimise-for above the list", 2, 60, 3, "rdoText", 0, 0, 60, 0},
        {"optimise-for missing", -1, -1, -1, "rdoText", 0, 0, 0, 0},
        {"lowest conversion number", INT_MIN, 50, 2, "rdoMixed", -1, 0, 50, 2},
    };
    for (const auto& c : cases) {
        Store(p.setup->FrontImageSettings, c.conversion, c.threshold, 0, 0, 0, 100, c.opt);
        // One page serves all the cases, so each load also has to undo what the previous case left
        // in the list and radios.
        LoadFront();
        EXPECT_TRUE(p.window.findChild<QRadioButton*>(c.radio)->isChecked()) << c.what;
        EXPECT_EQ(c.index, ui.cmboMonoConversion->currentIndex()) << c.what;
        p.k->SaveKOptimizationValue(*p.setup);
        EXPECT_EQ(c.savedConversion, p.setup->FrontImageSettings.MonochromeConversion) << c.what;
        EXPECT_EQ(c.savedThreshold, p.setup->FrontImageSettings.ThresholdK) << c.what;
        EXPECT_EQ(c.savedOpt, p.setup->FrontImageSettings.OptK) << c.what;
    }
}

TEST_F(KPage, ConversionListFollowsTheOptimiseForChoice)
{
    // Reads the list afresh at each call, since a click on a radio replaces its entries.
    auto items = [this] {
        QStringList list;
        for (int i = 0; i < ui.cmboMonoConversion->count(); ++i)
            list << ui.cmboMonoConversion->itemText(i);
        return list;
    };
    ui.rdoText->click();
    EXPECT_EQ(QStringList{"Threshold"}, items());
    ui.rdoMixed->click();
    EXPECT_EQ((QStringList{"Diffusion", "Halftone"}), items());
    // Moves away from the first entry, so that index 0 after the next click can only come from the
    // rebuild.
    ui.cmboMonoConversion->setCurrentIndex(1);
    // Clicking the radio already checked rebuilds the list.
    ui.rdoMixed->click();
    EXPECT_EQ(0, ui.cmboMonoConversion->currentIndex());
    EXPECT_EQ("Diffusion", ui.cmboMonoConversion->currentText());
}

TEST_F(KPage, EnablingByConversionMethod)
{
    // Each method enables what it uses: Threshold the threshold alone, Diffusion brightness and
    // contrast, Halftone contrast alone.
    const struct {
        int opt, conversion;
        bool threshold, brightness, contrast;
    } cases[] = {
        {0, 0, true, false, false},
        {2, 1, false, true, true},
        {2, 2, false, false, true},
    };
    for (const auto& c : cases) {
        Store(p.setup->FrontImageSettings, c.conversion, 128, 0, 0, 0, 100, c.opt);
        LoadFront();
        const std::string what = ui.cmboMonoConversion->currentText().toStdString();
        EXPECT_EQ(c.threshold, ui.spinThresholdK->isEnabled()) << what;
        EXPECT_EQ(c.threshold, ui.sliderThresholdK->isEnabled()) << what;
        EXPECT_EQ(c.brightness, ui.spinBrightnessK->isEnabled()) << what;
        EXPECT_EQ(c.brightness, ui.sliderBrightnessK->isEnabled()) << what;
        EXPECT_EQ(c.contrast, ui.spinContrastK->isEnabled()) << what;
        EXPECT_EQ(c.contrast, ui.sliderContrastK->isEnabled()) << what;
    }
    // A text outside the three leaves the enabling as it was.
    ui.cmboMonoConversion->addItem("Other");
    // Halftone was loaded last, so threshold off and contrast on is the state that must survive
    // this unknown text.
    ui.cmboMonoConversion->setCurrentText("Other");
    EXPECT_FALSE(ui.spinThresholdK->isEnabled());
    EXPECT_TRUE(ui.spinContrastK->isEnabled());
}

// Ribbon names as the printer reports them, through the Card Setup page's
// label, and what the black page makes of that label.
struct RibbonCase {
    const char* label;
    bool overlay;      // list fixed to "Halftone", only intensity and contrast editable
    bool singleColour; // contrast stays off under "Halftone"
};

// Without this, GoogleTest would print a failing parameter as raw bytes.
void PrintTo(const RibbonCase& c, std::ostream* out)
{
    *out << c.label;
}

class KPageRibbon : public KPage, public ::testing::WithParamInterface<RibbonCase> {};

TEST_P(KPageRibbon, LabelDecidesTheEnabling)
{
    const RibbonCase& c = GetParam();
    // The label is set before the load because LoadSettings reads the ribbon from it; changing it
    // afterwards would have no effect on this test's widgets.
    ui.lblRibbonType->setText(c.label);
    // The stored brightness 10 and threshold 90 are not the defaults, so 0 and 128 in the overlay
    // branch below can only come from a reset.
    Store(p.setup->FrontImageSettings, 2, 90, 10, 10, 10, 100, 2);
    LoadFront();
    EXPECT_EQ(!c.overlay, ui.cmboMonoConversion->isEnabled());
    EXPECT_EQ("Halftone", ui.cmboMonoConversion->currentText());
    EXPECT_FALSE(ui.spinThresholdK->isEnabled());
    EXPECT_FALSE(ui.spinBrightnessK->isEnabled());
    EXPECT_EQ(!c.overlay, ui.spinPreheatK->isEnabled());
    EXPECT_EQ(!c.singleColour, ui.spinContrastK->isEnabled());
    EXPECT_EQ(!c.singleColour, ui.sliderContrastK->isEnabled());
    EXPECT_TRUE(ui.spinIntensityK->isEnabled());
    EXPECT_EQ(c.singleColour, p.k->m_bSingleColorRibbon);
    if (c.overlay) {
        // The defaults replace the stored values.
        EXPECT_EQ(0, ui.sliderBrightnessK->value());
        EXPECT_EQ(128, ui.sliderThresholdK->value());
    }
}

// "Red" is labelled "Red Monochrome" and "HOLO OVERLAY" "O": neither list
// of the page names those labels.
INSTANTIATE_TEST_SUITE_P(Labels, KPageRibbon,
                         ::testing::Values(RibbonCase{"YMCKO", false, false}, RibbonCase{"Hologram", true, false},
                                           RibbonCase{"overlay", true, false}, RibbonCase{"Scratch-Off", true, false},
                                           RibbonCase{"O", false, false}, RibbonCase{"Red Monochrome", false, false},
                                           RibbonCase{"Metallic Monochrome", false, false},
                                           RibbonCase{"red", false, true}, RibbonCase{"GREEN", false, true},
                                           RibbonCase{"Silver", false, true}),
                         [](const ::testing::TestParamInfo<RibbonCase>& i) {
                             // Test names may hold letters, digits and underscores, so other
                             // characters are replaced: "Scratch-Off" becomes Scratch_Off. The
                             // cast keeps isalnum defined for negative char values.
                             std::string name;
                             for (const char* c = i.param.label; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// The same through the Card Setup page's labels of printer ribbon names.
TEST_F(KPage, RibbonNamesAsTheCardSetupPageLabelsThem)
{
    const struct {
        const char* description;
        const char* label;
        bool overlay;
        bool singleColour;
    } cases[] = {
        {"Red", "Red Monochrome", false, false},
        {"HOLO OVERLAY", "O", false, false},
        {"Hologram", "Hologram", true, false},
        {"GOLD", "GOLD", false, true},
    };
    for (const auto& c : cases) {
        // New pages for each case, because the single-colour mark stays set once a ribbon has
        // raised it and would leak from one case into the next.
        OptimizationPages pages;
        CardSetupTab cardSetup(pages.form, QStringLiteral("RK_queue"));
        std::unique_ptr<Serak::_SKConfiguration> config(new Serak::_SKConfiguration());
        std::strncpy(config->ribbon.description, c.description, sizeof config->ribbon.description - 1);
        // A static call, yet it fills the form that was given to the tab built above, so that tab
        // has to exist first. The assertion on the label checks this link before the black page is
        // asked about it.
        CardSetupTab::FillRibbonInfo(*config);
        ASSERT_EQ(c.label, pages.form.lblRibbonType->text()) << c.description;
        Store(pages.setup->FrontImageSettings, 2, 90, 0, 0, 0, 100, 2);
        pages.k->LoadSettings(*pages.setup);
        EXPECT_EQ(!c.overlay, pages.form.cmboMonoConversion->isEnabled()) << c.description;
        EXPECT_EQ(c.singleColour, pages.k->m_bSingleColorRibbon) << c.description;
    }
}

TEST_F(KPage, SingleColourMarkOutlivesTheRibbon)
{
    ui.lblRibbonType->setText("GOLD");
    Store(p.setup->FrontImageSettings, 2, 90, 0, 0, 0, 100, 2);
    LoadFront();
    // Loading with GOLD raised the mark. Loading again with a ribbon that is not single-colour
    // does not lower it, so contrast stays off under Halftone.
    ui.lblRibbonType->setText("YMCKO");
    LoadFront();
    EXPECT_TRUE(p.k->m_bSingleColorRibbon);
    EXPECT_FALSE(ui.spinContrastK->isEnabled());
}

TEST_F(KPage, IntensityRangeAndCaptionsFromThePrinter)
{
    EXPECT_EQ(60, ui.sliderIntensityK->minimum());
    EXPECT_EQ(140, ui.sliderIntensityK->maximum());
    EXPECT_EQ(60, ui.spinIntensityK->minimum());
    EXPECT_EQ(140, ui.spinIntensityK->maximum());
    // The caption is padded to three characters, hence the leading space; the captions of the
    // colour page are plain numbers.
    EXPECT_EQ(" 60", ui.lblKMin->text());
    EXPECT_EQ("140", ui.lblKMax->text());
    // The configuration gives 110 as its third number for K resin, but the page keeps 100 as the
    // default and restores to it.
    EXPECT_EQ(100, p.k->m_nKIntensityDefault);
    ui.spinIntensityK->setValue(70);
    ui.btnRestoreDefautlsKopt->click();
    EXPECT_EQ(100, ui.sliderIntensityK->value());
    EXPECT_EQ(100, ui.spinIntensityK->value());
    EXPECT_TRUE(ui.rdoMixed->isChecked());
    EXPECT_EQ("Diffusion", ui.cmboMonoConversion->currentText());
}

TEST_F(KPage, SideSwitchSavesTheShownSideAndLoadsTheOther)
{
    // The two records differ in conversion, preheat and intensity, so a value from the wrong side
    // is noticed after a switch.
    Store(p.setup->FrontImageSettings, 1, 128, 5, 6, 7, 100, 2);
    Store(p.setup->BackImageSettings, 0, 140, 0, 0, -8, 90, 0);
    LoadFront();
    // An unsaved edit. The switch to the back must store it in the front record, and the switch
    // back must show it again.
    ui.spinBrightnessK->setValue(44);

    ui.cmboKPanelFrontorBack->setCurrentIndex(1);
    EXPECT_TRUE(p.k->m_bBackSide);
    EXPECT_EQ(44, p.setup->FrontImageSettings.BrightnessK);
    EXPECT_EQ("Threshold", ui.cmboMonoConversion->currentText());
    EXPECT_EQ(140, ui.spinThresholdK->value());
    EXPECT_EQ(-8, ui.spinPreheatK->value());
    EXPECT_EQ(90, ui.spinIntensityK->value());
    // The same check the other way round: 10 replaces 140 in the back record when the front is
    // selected again.
    ui.spinThresholdK->setValue(10);

    ui.cmboKPanelFrontorBack->setCurrentIndex(0);
    EXPECT_FALSE(p.k->m_bBackSide);
    EXPECT_EQ(10, p.setup->BackImageSettings.ThresholdK);
    EXPECT_EQ(44, ui.spinBrightnessK->value());
    EXPECT_EQ("Diffusion", ui.cmboMonoConversion->currentText());
    EXPECT_EQ(7, ui.spinPreheatK->value());
}

TEST_F(KPage, PreviewIsTheConversionOfTheSampleForEachMethod)
{
    const QImage sample(kKSample);
    // Confirms that the resource was found and has the expected size; otherwise two empty pictures
    // could compare as equal.
    ASSERT_EQ(QSize(168, 183), sample.size());
    const struct {
        int opt, conversion;
        unsigned short method;
    } cases[] = {
        {0, 0, Serak::ImageManip::METHOD_LINE_ART},
        {2, 1, Serak::ImageManip::METHOD_ERROR_DIFFUSION},
        {2, 2, Serak::ImageManip::METHOD_HALFTONE_6X6},
        {2, 0, Serak::ImageManip::METHOD_ERROR_DIFFUSION},  // nothing selected
    };
    for (const auto& c : cases) {
        Store(p.setup->FrontImageSettings, c.conversion, 90, 30, -25, 0, 100, c.opt);
        LoadFront();
        // The expected picture is worked out apart from the page, with the same numbers on each
        // method, including those whose widgets the method disables.
        const QImage expected = MonoOf(sample, c.method, 30, -25, 90);
        EXPECT_TRUE(Shown(ui.lblPreviewK) == expected) << c.method;
        // The file is a second result of the same redraw: a 1-bit BMP with the same picture,
        // readable and writable by its owner alone.
        const QImage written(QString::fromStdString(ConvPath()), "BMP");
        EXPECT_EQ(QImage::Format_Mono, written.format()) << c.method;
        EXPECT_TRUE(written.convertToFormat(QImage::Format_RGB32) == expected) << c.method;
        struct stat st;
        ASSERT_EQ(0, ::stat(ConvPath().c_str(), &st));
        EXPECT_EQ(0600u, st.st_mode & 0777u);
    }
    // A list text outside the three previews with error diffusion.
    ui.cmboMonoConversion->addItem("Other");
    ui.cmboMonoConversion->setCurrentText("Other");
    EXPECT_TRUE(Shown(ui.lblPreviewK) == MonoOf(sample, Serak::ImageManip::METHOD_ERROR_DIFFUSION, 30, -25, 90));
    // The unknown text is saved as conversion 0, although its preview used error diffusion.
    p.k->SaveKOptimizationValue(*p.setup);
    EXPECT_EQ(0, p.setup->FrontImageSettings.MonochromeConversion);
}

TEST_F(KPage, OnlyThresholdBrightnessAndContrastRedrawThePreview)
{
    Store(p.setup->FrontImageSettings, 1, 90, 0, 0, 0, 100, 2);
    LoadFront();
    // Diffusion disables the threshold widgets, but setValue from code still changes them and
    // sends the signal, so their redraw can be tested here too. A step of 3 stays inside the
    // ranges, for example 100 to 103 for intensity.
    const struct {
        QWidget* widget;
        bool redraws;
    } cases[] = {
        {ui.spinPreheatK, false}, {ui.sliderIntensityK, false}, {ui.spinThresholdK, true},
        {ui.sliderBrightnessK, true}, {ui.spinContrastK, true},
    };
    for (const auto& c : cases) {
        const qint64 before = ShownKey(ui.lblPreviewK);
        if (auto* spin = qobject_cast<QSpinBox*>(c.widget))
            spin->setValue(spin->value() + 3);
        else
            qobject_cast<QSlider*>(c.widget)->setValue(qobject_cast<QSlider*>(c.widget)->value() + 3);
        EXPECT_EQ(c.redraws, before != ShownKey(ui.lblPreviewK)) << c.widget->objectName().toStdString();
    }
}

TEST_F(KPage, PreviewCopyFollowsNoLinkPlantedInTheScratchFolder)
{
    const std::string target = m_scratch.File("target");
    {
        // The inner block closes the file, so its text is on disk before the link to it is made.
        std::ofstream out(target);
        out << "keep";
    }
    ::unlink(ConvPath().c_str());
    // The copy from the first load was removed just before, since symlink fails on an existing
    // name. The page must neither write through the link nor replace it, so the target keeps its
    // text and the name is still a link.
    ASSERT_EQ(0, ::symlink(target.c_str(), ConvPath().c_str()));
    ui.spinThresholdK->setValue(ui.spinThresholdK->value() + 1);
    std::ifstream in(target);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ("keep", content);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(ConvPath())).isSymLink());
    // The preview itself is still updated.
    EXPECT_FALSE(ui.lblPreviewK->pixmap(Qt::ReturnByValue).isNull());
}

TEST_F(KPage, PicturesOfOtherSizesConvertWithinTheirBuffers)
{
    ui.rdoMixed->click();
    // Widths that do not fill their rows: 37 gives 112-byte colour rows and 8-byte mono rows, 1
    // gives 4 and 4, 33 gives 100 and 8, 170 gives 512 and 24. An error in either rounding shifts
    // the lines or leaves the buffer.
    for (const QSize size : {QSize(37, 5), QSize(1, 1), QSize(33, 2), QSize(170, 3)}) {
        QImage picture(size, QImage::Format_RGB32);
        // Each channel follows its own pattern, so swapped channels or shifted rows change the
        // result. The mask wraps values into a byte: x = 7 gives 259, stored as 3.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                picture.setPixel(x, y, qRgb((x * 37) & 0xFF, (y * 91) & 0xFF, (x * y) & 0xFF));
        // The page takes its source from this label, so replacing the pixmap is enough to feed it
        // another picture.
        ui.lblOriginalK->setPixmap(QPixmap::fromImage(picture));
        for (const char* text : {"Diffusion", "Halftone"}) {
            ui.cmboMonoConversion->setCurrentText(text);
            // Called directly because choosing the entry that is already selected sends no signal
            // and would leave the old preview standing.
            p.k->AdjustGrayScale();
            const unsigned short method = QString(text) == "Diffusion" ? Serak::ImageManip::METHOD_ERROR_DIFFUSION
                                                                       : Serak::ImageManip::METHOD_HALFTONE_6X6;
            EXPECT_TRUE(Shown(ui.lblPreviewK) ==
                        MonoOf(picture, method, ui.sliderBrightnessK->value(), ui.sliderContrastK->value(),
                               ui.sliderThresholdK->value()))
                << size.width() << "x" << size.height() << " " << text;
        }
    }
}

TEST_F(KPage, NoSamplePictureGivesAnEmptyPreview)
{
    // The file written during loading is removed as well, so its absence at the end proves that
    // the redraw wrote none.
    ui.lblOriginalK->setPixmap(QPixmap());
    ::unlink(ConvPath().c_str());
    ui.spinContrastK->setValue(ui.spinContrastK->value() + 1);
    EXPECT_TRUE(ui.lblPreviewK->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(ConvPath())));
}

// ---------------------------------------------------------------------------
// Colour page

class ColourPage : public PagesTest {
protected:
    // Filter codes 0 to 3 stand for none, low, normal and high; ratio 1 checks the box that
    // couples yellow, magenta and cyan.
    void StoreColours(int yellow, int magenta, int cyan, int kdye, int ratio, int filter)
    {
        __ImageSettings& s = p.setup->FrontImageSettings;
        s.IntensityYellow = yellow;
        s.IntensityMagenta = magenta;
        s.IntensityCyan = cyan;
        s.IntensityKDye = kdye;
        s.YMCRatio = ratio;
        s.SharpFilter = filter;
    }

    // Slider before spin box for yellow, magenta, cyan and K dye, so one comparison of eight
    // numbers checks the pairs and the coupling together.
    std::vector<int> Intensities() const
    {
        return {ui.sliderYellow->value(), ui.spinYellow->value(),  ui.sliderMagenta->value(), ui.spinMagenta->value(),
                ui.sliderCyan->value(),   ui.spinCyan->value(),    ui.sliderKDye->value(),    ui.spinKDye->value()};
    }

    OptimizationPages p;
    Ui::DvPrinterProperties& ui = p.form;
};

TEST_F(ColourPage, RangesAndCaptionsFromThePrinter)
{
    const struct {
        QSpinBox* spin;
        QSlider* slider;
        QLabel* minimum;
        QLabel* maximum;
        int lo, hi;
    } cases[] = {
        {ui.spinYellow, ui.sliderYellow, ui.lblYMin, ui.lblYMax, 50, 150},
        {ui.spinMagenta, ui.sliderMagenta, ui.lblMMin, ui.lblMMax, 50, 150},
        {ui.spinCyan, ui.sliderCyan, ui.lblCMin, ui.lblCMax, 50, 150},
        {ui.spinKDye, ui.sliderKDye, ui.lblKdMin, ui.lblKdMax, 40, 160},
    };
    // The same limits have to reach both widgets of a pair; with different limits one would clamp
    // a value the other accepts and the pair would drift apart.
    for (const auto& c : cases) {
        EXPECT_EQ(c.lo, c.spin->minimum());
        EXPECT_EQ(c.hi, c.spin->maximum());
        EXPECT_EQ(c.lo, c.slider->minimum());
        EXPECT_EQ(c.hi, c.slider->maximum());
        EXPECT_EQ(QString::number(c.lo), c.minimum->text());
        EXPECT_EQ(QString::number(c.hi), c.maximum->text());
    }
    // The third numbers in the configuration are 90 for yellow and 120 for K dye, so 100 is the
    // page's own default here too.
    EXPECT_EQ(100, p.ymc->m_nYellowDefault);
    EXPECT_EQ(100, p.ymc->m_nKDyeDefault);
}

TEST_F(ColourPage, LoadWithRatioDragsAllThreeColoursToCyan)
{
    // With the ratio set, the three stored colours 80, 90 and 110 all end at cyan's 110. K dye is
    // not coupled and keeps 130.
    StoreColours(80, 90, 110, 130, 1, 1);
    p.ymc->LoadSettings(*p.setup);
    EXPECT_TRUE(ui.chkYMCRatio->isChecked());
    EXPECT_EQ((std::vector<int>{110, 110, 110, 110, 110, 110, 130, 130}), Intensities());
    EXPECT_TRUE(ui.rdoFilterLow->isChecked());

    // The box is cleared before the second load, so the coupling left over from the first cannot
    // affect the separate values.
    ui.chkYMCRatio->setChecked(false);
    StoreColours(80, 90, 110, 130, 0, 3);
    p.ymc->LoadSettings(*p.setup);
    EXPECT_EQ((std::vector<int>{80, 80, 90, 90, 110, 110, 130, 130}), Intensities());
    EXPECT_TRUE(ui.rdoFilterHigh->isChecked());
}

TEST_F(ColourPage, FilterOutsideTheFourKeepsTheCheckedRadio)
{
    for (int filter : {0, 2}) {
        // A known filter is loaded first to check a radio; the 7 that follows matches none of them
        // and must leave it checked.
        StoreColours(100, 100, 100, 100, 1, filter);
        p.ymc->LoadSettings(*p.setup);
        StoreColours(100, 100, 100, 100, 1, 7);
        p.ymc->LoadSettings(*p.setup);
        QRadioButton* expected = filter == 0 ? ui.rdoFilterNone : ui.rdoFilterNormal;
        EXPECT_TRUE(expected->isChecked()) << filter;
    }
}

TEST_F(ColourPage, CouplingSpreadsToTheSixColourWidgetsOnly)
{
    ui.chkYMCRatio->setChecked(false);
    StoreColours(80, 90, 110, 130, 0, 2);
    p.ymc->LoadSettings(*p.setup);
    ui.chkYMCRatio->setChecked(true);  // all four to their defaults
    EXPECT_EQ((std::vector<int>{100, 100, 100, 100, 100, 100, 100, 100}), Intensities());

    // K dye gets a value none of the colours will take, so being drawn into the coupling would
    // show at once.
    ui.sliderKDye->setValue(140);
    // Each widget takes the next value, 60, 67, 74, 81, 88 and 95, so each step is a real change
    // that sends a signal. The last one, 95, is what the colours still hold once the box is
    // cleared.
    int value = 60;
    for (QWidget* w : {static_cast<QWidget*>(ui.sliderYellow), static_cast<QWidget*>(ui.spinMagenta),
                       static_cast<QWidget*>(ui.sliderCyan), static_cast<QWidget*>(ui.spinYellow),
                       static_cast<QWidget*>(ui.sliderMagenta), static_cast<QWidget*>(ui.spinCyan)}) {
        if (auto* spin = qobject_cast<QSpinBox*>(w))
            spin->setValue(value);
        else
            qobject_cast<QSlider*>(w)->setValue(value);
        EXPECT_EQ((std::vector<int>{value, value, value, value, value, value, 140, 140}), Intensities())
            << w->objectName().toStdString();
        value += 7;
    }

    // Unchecking changes nothing; each pair then moves alone.
    ui.chkYMCRatio->setChecked(false);
    EXPECT_EQ(95, ui.spinCyan->value());
    ui.spinMagenta->setValue(120);
    EXPECT_EQ((std::vector<int>{95, 95, 120, 120, 95, 95, 140, 140}), Intensities());
    ui.spinKDye->setValue(50);
    EXPECT_EQ(50, ui.sliderKDye->value());
}

TEST_F(ColourPage, OtherPairsStayEqual)
{
    const struct {
        QSpinBox* spin;
        QSlider* slider;
        int value;
    } cases[] = {{ui.spinBrightnessYMC, ui.sliderBrightnessYMC, -7},
                 {ui.spinContrastYMC, ui.sliderContrastYMC, 12},
                 {ui.spinPreheatYMC, ui.sliderPreheatYMC, -44}};
    for (const auto& c : cases) {
        c.spin->setValue(c.value);
        EXPECT_EQ(c.value, c.slider->value()) << c.spin->objectName().toStdString();
        // The second value differs from the first by 2, so the slider sends its own signal and the
        // way back to the spin box is tested.
        c.slider->setValue(c.value + 2);
        EXPECT_EQ(c.value + 2, c.spin->value()) << c.spin->objectName().toStdString();
    }
}

TEST_F(ColourPage, RestoreDefaultsDependsOnTheRatioBox)
{
    ui.chkYMCRatio->setChecked(false);
    StoreColours(80, 90, 110, 130, 0, 0);
    p.setup->FrontImageSettings.Brightness = 9;
    p.setup->FrontImageSettings.PreHeat = -20;
    p.ymc->LoadSettings(*p.setup);

    ui.chkYMCRatio->setEnabled(false);
    // With the box disabled and unchecked, yellow, magenta and cyan keep 80, 90 and 110 while K
    // dye returns to 100. Brightness, preheat and filter are reset as well.
    ui.btnImgOptRestoreDefaultYMC->click();
    EXPECT_EQ((std::vector<int>{80, 80, 90, 90, 110, 110, 100, 100}), Intensities());
    EXPECT_FALSE(ui.chkYMCRatio->isChecked());
    EXPECT_EQ(0, ui.spinBrightnessYMC->value());
    EXPECT_EQ(0, ui.spinPreheatYMC->value());
    EXPECT_TRUE(ui.rdoFilterNormal->isChecked());
    EXPECT_FALSE(ui.rdoFilterNone->isChecked());

    // With the box enabled and checked.
    ui.chkYMCRatio->setEnabled(true);
    // Checking the box sets all four intensities to 100, so K dye and the colours are moved away
    // from it again before the next restore.
    ui.chkYMCRatio->setChecked(true);
    ui.sliderKDye->setValue(130);
    ui.sliderYellow->setValue(70);
    ASSERT_EQ((std::vector<int>{70, 70, 70, 70, 70, 70, 130, 130}), Intensities());
    ui.btnImgOptRestoreDefaultYMC->click();
    EXPECT_TRUE(ui.chkYMCRatio->isChecked());
    // The outcome is now the reverse: the three coupled colours return to 100 and K dye keeps its
    // 130.
    EXPECT_EQ((std::vector<int>{100, 100, 100, 100, 100, 100, 130, 130}), Intensities());
}

// Slider values and the adjustment parameters they must give.
struct ColourCase {
    int brightness, contrast, yellow, magenta, cyan;
    // Cyan determines red, magenta green and yellow blue, so these columns run in the opposite
    // order to the colours above.
    signed char pBrightness, pContrast, pRed, pGreen, pBlue;
};

TEST_F(ColourPage, PreviewParametersScaleAndKeepTheLowByte)
{
    const QImage sample(kColourSample);
    ASSERT_EQ(QSize(168, 183), sample.size());
    ui.chkYMCRatio->setChecked(false);
    auto config = IntensityConfig();
    Serak::_PowerAdjustments& power = config->imaging_parameters.user_power_adjustments;
    // The wider range lets the sliders reach 0, which the usual lower limit of 50 would clamp.
    power.yellow = power.magenta = power.cyan = {0, 200, 100};
    p.ymc->SetYMCMinMaxValues(*config);

    // Each parameter is value * 127 / 25, cut towards zero and narrowed to its low byte.
    // Brightness 1 gives 5. Yellow 80 gives 406, and 406 - 512 = -106 for blue. Magenta 120 gives
    // 609, which becomes 97 for green. Cyan 126 gives 640, which becomes -128 for red.
    const ColourCase cases[] = {
        {-25, 0, 100, 100, 100, -127, 0, -4, -4, -4},
        {1, -1, 80, 120, 100, 5, -5, -4, 97, -106},
        {25, 25, 120, 80, 101, 127, 127, 1, -106, 97},
        {0, 0, 0, 50, 126, 0, 0, -128, -2, 0},
    };
    for (const ColourCase& c : cases) {
        ui.sliderYellow->setValue(c.yellow);
        ui.sliderMagenta->setValue(c.magenta);
        ui.sliderCyan->setValue(c.cyan);
        ui.sliderContrastYMC->setValue(c.contrast);
        ui.sliderBrightnessYMC->setValue(c.brightness);
        // Called directly because a slider set to the value it already has sends no signal, and
        // intensities alone no longer redraw once the page is loaded.
        p.ymc->AdjustBCGSRGB();
        Serak::_tagIPParams params = {};
        params.brightness = c.pBrightness;
        params.contrast = c.pContrast;
        params.red = c.pRed;
        params.green = c.pGreen;
        params.blue = c.pBlue;
        EXPECT_TRUE(Shown(ui.lblPreviewYMC) == ColourOf(sample, params))
            << c.brightness << " " << c.contrast << " " << c.yellow << " " << c.magenta << " " << c.cyan;
    }
}

TEST_F(ColourPage, WidestPrinterRangeScalesWithoutOverflow)
{
    auto config = IntensityConfig();
    Serak::_PowerAdjustments& power = config->imaging_parameters.user_power_adjustments;
    power.yellow = power.magenta = power.cyan = {INT_MIN, INT_MAX, INT_MAX};
    ui.chkYMCRatio->setChecked(false);
    p.ymc->SetYMCMinMaxValues(*config);
    // Yellow goes to the lower end, while magenta and cyan are not touched and are expected at
    // INT_MAX, which is both the upper limit and the third number of the range.
    ui.sliderYellow->setValue(INT_MIN);
    // This change triggers the redraw that picks up the intensities; 2 * 127 / 25 gives the 10
    // expected below.
    ui.spinBrightnessYMC->setValue(2);
    Serak::_tagIPParams params = {};
    params.brightness = 10;
    // The LL suffix makes the product 64 bits wide, as INT_MAX * 127 does not fit an int. The
    // quotient 10909216926 has the low byte 158, read as -98; for INT_MIN the same steps give 93.
    params.red = DvOptimization::LowByte(INT_MAX * 127LL / 25);
    params.green = params.red;
    params.blue = DvOptimization::LowByte(INT_MIN * 127LL / 25);
    EXPECT_TRUE(Shown(ui.lblPreviewYMC) == ColourOf(QImage(kColourSample), params));
}

TEST(PreviewLowByte, NarrowsAsTheAdjustmentReadsIt)
{
    const struct {
        int value;
        int expected;
    } cases[] = {{-127, -127}, {127, 127}, {508, -4}, {406, -106}, {609, 97}, {128, -128}, {-129, 127}, {256, 0}};
    // The result is the value modulo 256, read as a signed byte: 508 - 512 = -4, 128 becomes -128,
    // and -129 + 256 = 127. Values already between -128 and 127 stay unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, DvOptimization::LowByte(c.value)) << c.value;
}

TEST_F(ColourPage, IntensitiesRedrawOnlyUntilLoadedThenWithTheNextBrightness)
{
    // Built without loading, so m_bLoaded is not yet raised and the state before the window
    // finishes loading can be observed.
    OptimizationPages fresh(false);
    Ui::DvPrinterProperties& f = fresh.form;
    auto config = IntensityConfig();
    fresh.ymc->SetYMCMinMaxValues(*config);
    fresh.ymc->LoadSettings(*fresh.setup);
    // Uncoupled, so that moving yellow or cyan leaves the other colours where they are and the
    // expected parameters can be read off each slider.
    f.chkYMCRatio->setChecked(false);
    qint64 before = ShownKey(f.lblPreviewYMC);
    f.sliderYellow->setValue(f.sliderYellow->value() + 5);
    EXPECT_NE(before, ShownKey(f.lblPreviewYMC));

    fresh.ymc->m_bLoaded = true;
    before = ShownKey(f.lblPreviewYMC);
    // Neither change redraws now, but the slider keeps its 130, and the next redraw uses it.
    f.sliderCyan->setValue(130);
    f.spinPreheatYMC->setValue(20);
    EXPECT_EQ(before, ShownKey(f.lblPreviewYMC));

    f.spinBrightnessYMC->setValue(3);
    EXPECT_NE(before, ShownKey(f.lblPreviewYMC));
    Serak::_tagIPParams params = {};
    params.brightness = 15;  // 3 * 127 / 25
    // 130 * 127 / 25 is 660, which narrows to -108. This proves that the cyan change made while
    // the preview stood still is included.
    params.red = DvOptimization::LowByte(130 * 127 / 25);
    params.green = DvOptimization::LowByte(f.sliderMagenta->value() * 127 / 25);
    params.blue = DvOptimization::LowByte(f.sliderYellow->value() * 127 / 25);
    EXPECT_TRUE(Shown(f.lblPreviewYMC) == ColourOf(QImage(kColourSample), params));
}

TEST_F(ColourPage, OddWidthPictureAndNoPicture)
{
    QImage picture(QSize(37, 4), QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 90));
    // The last pixel of the last row fills bytes 108 to 110 of a 112-byte row, just before the
    // padding. A wrong row length would misplace or lose it.
    picture.setPixel(36, 3, qRgb(250, 1, 7));
    ui.lblOriginalYMC->setPixmap(QPixmap::fromImage(picture));
    ui.spinContrastYMC->setValue(4);
    Serak::_tagIPParams params = {};
    // The new contrast of 4 scales to 4 * 127 / 25 = 20, and its change is also what draws the new
    // picture.
    params.contrast = 20;
    params.red = DvOptimization::LowByte(ui.sliderCyan->value() * 127 / 25);
    params.green = DvOptimization::LowByte(ui.sliderMagenta->value() * 127 / 25);
    params.blue = DvOptimization::LowByte(ui.sliderYellow->value() * 127 / 25);
    EXPECT_TRUE(Shown(ui.lblPreviewYMC) == ColourOf(picture, params));

    const qint64 before = ShownKey(ui.lblPreviewYMC);
    // Without a source picture the colour page leaves the last preview in place, while the black
    // page clears its own.
    ui.lblOriginalYMC->setPixmap(QPixmap());
    ui.spinContrastYMC->setValue(5);
    EXPECT_EQ(before, ShownKey(ui.lblPreviewYMC));
}

} // namespace

#include "test_optimization_pages.moc"
