/*
 * Edits the silver record of one card side together with the intensity that the printer reports.
 * The opener sets the window title, then calls SetSrIntensityMinMaxValues and after it
 * LoadSettings, which puts the remembered printer value into the slider and the spin box. Widget
 * changes run the slots that switch the controls and redraw the preview. OK collects the widgets
 * into a new record, writes it through the pointer kept by LoadSettings and raises okClicked;
 * Cancel leaves both alone.
 */
#include "SrDPanelDlg.h"

#include <QApplication>
#include <QDebug>
#include <QFont>
#include <QMessageBox>

#include <cstring>

#include "PanelWindow.h"
#include "ui_SrDPanelDlg.h"

namespace {

// List indexes; the bitmap entry stores 2 with a file and 5 without one.
enum SilverIndex { SR_DISABLED = 0, SR_FULL = 1, SR_BITMAP = 2 };
const int kSilverDriverImage = 5;

const BitmapPanel::Style kStyle = {true, false, false, "Please choose 24 bit or 1bit bitmap image.\n"};

__SilverPanel& SideOf(__CardSetup& setup, bool back)
{
    return back ? setup.BackSilver : setup.FrontSilver;
}

}  // namespace

SrDPanelDlg::SrDPanelDlg(QWidget* parent)
    : QDialog(parent), ui(new Ui_SrDPanelDlg), cardSetup(nullptr), isBack(false), intensityMin(0),
      intensityMax(0), intensityValue(0), okClicked(false), panel(this, nullptr, nullptr, nullptr, nullptr, kStyle)
{
    ui->setupUi(this);
    // The form's widgets exist only after setupUi, so the panel built with nulls in the
    // initializer list is replaced here. The two remaining nulls stand where the pearlescent
    // dialog passes its rotate and invert boxes.
    panel = BitmapPanel(this, ui->previewBox, ui->txtSDBMPFileName, nullptr, nullptr, kStyle);
    // The heading is bold at the program's default size; the form gives every
    // other widget 10 points, which the heading would otherwise take over.
    QFont heading = QApplication::font();
    // pointSizeF is -1 for a font sized in pixels, which must not be set as a point size. Setting
    // the size to its own value looks idle, but marks it as chosen explicitly, so the parent's
    // size does not replace it.
    if (heading.pointSizeF() > 0)
        heading.setPointSizeF(heading.pointSizeF());
    heading.setBold(true);
    ui->label_7->setFont(heading);

    connect(ui->btnSDOk, &QPushButton::clicked, this, &SrDPanelDlg::OkBtnClicked);
    connect(ui->btnSDCancel, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->btnSDBrowse, &QPushButton::clicked, this, &SrDPanelDlg::BrowseBtnClicked);
    connect(ui->cboSDtype, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SrDPanelDlg::SrDTypeChanged);
    connect(ui->btnSDDefault, &QPushButton::clicked, this, &SrDPanelDlg::DefaultBtnClicked);
    connect(ui->sliderSrIntensity, &QSlider::valueChanged, this, &SrDPanelDlg::SetSrIntensityValues);
    connect(ui->spinSrIntensity, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &SrDPanelDlg::SetSrIntensityValues);

    FixPanelDialogWindow(*this);
    isBack = false;
    okClicked = false;
    MakeSpinTextReadOnly(ui->spinSrIntensity);
}

SrDPanelDlg::~SrDPanelDlg()
{
    delete ui;
}

void SrDPanelDlg::SetSrIntensityMinMaxValues(Serak::_SKConfiguration config)
{
    const Serak::_MinMaxVal range = config.imaging_parameters.user_power_adjustments.x_resin;
    SetSliderRange(ui->sliderSrIntensity, range);
    qDebug().nospace() << "p.XResin.val " << range.val;
    SetSpinRange(ui->spinSrIntensity, range);
    intensityMin = range.min;
    intensityMax = range.max;
    // LoadSettings shows this value, so this method has to run first; otherwise the 0 from the
    // constructor would be used.
    intensityValue = range.val;
    qDebug().nospace() << "nIntensityDefault " << intensityValue;
    SetRangeCaptions(ui->SrIntensityMinCaption, ui->SrIntensityMaxCaption, range);
}

void SrDPanelDlg::LoadSettings(__CardSetup& setup)
{
    cardSetup = &setup;
    isBack = PanelTitleNamesBack(windowTitle());
    const __SilverPanel silver = SideOf(setup, isBack);

    // The scan is bounded by CARDSETUP_PATH_LEN in case the array holds no zero, and a single
    // character counts as no path. The field is filled before the index changes, since
    // SrDTypeChanged draws whatever file it names.
    const int length = static_cast<int>(qstrnlen(silver.SrBmpFileName, CARDSETUP_PATH_LEN));
    if (length > 1)
        ui->txtSDBMPFileName->setText(QString::fromUtf8(silver.SrBmpFileName, length));
    const bool bitmap = silver.SrType == SR_BITMAP || silver.SrType == kSilverDriverImage;
    // Types 2 and 5 both select entry 2; other types are used as the index directly, so 1 selects
    // the whole card.
    ui->cboSDtype->setCurrentIndex(bitmap ? SR_BITMAP : silver.SrType);
    // The intensity shown is the printer's, not the SrIntensity stored in the record.
    ui->sliderSrIntensity->setValue(intensityValue);
    ui->spinSrIntensity->setValue(intensityValue);
}

void SrDPanelDlg::OkBtnClicked()
{
    __SilverPanel silver;
    // Zeroing first leaves the path empty for the types that use no file.
    std::memset(&silver, 0, sizeof silver);
    const int index = ui->cboSDtype->currentIndex();
    if (index == SR_BITMAP) {
        if (!ui->txtSDBMPFileName->text().isEmpty()) {
            CopyPanelPath(silver.SrBmpFileName, ui->txtSDBMPFileName->text());
            silver.SrType = SR_BITMAP;
        } else {
            QMessageBox::warning(this, QString::fromLatin1(kPanelBoxTitle),
                                 QStringLiteral("No Silver Dye Bitmap file name is specified.\n"
                                                "If Bitmap filename is empty then the driver image will be used."),
                                 QMessageBox::Ok);
            silver.SrType = kSilverDriverImage;
        }
    } else {
        silver.SrType = index;
    }
    // Stored for each type, disabled included.
    silver.SrIntensity = ui->spinSrIntensity->value();
    // If LoadSettings never ran, nothing is written and okClicked stays false, so the opener does
    // not take this for an accepted edit.
    if (cardSetup != nullptr) {
        SideOf(*cardSetup, isBack) = silver;
        okClicked = true;
    }
    close();
}

void SrDPanelDlg::BrowseBtnClicked()
{
    panel.Browse();
}

void SrDPanelDlg::SrDTypeChanged(int index)
{
    switch (index) {
    case SR_BITMAP:
        ui->gboxSDBmpPanel->setEnabled(true);
        ui->btnSDBrowse->setEnabled(true);
        ui->previewBox->setEnabled(true);
        ui->frameSrIntensity->setEnabled(true);
        if (ui->txtSDBMPFileName->text().isEmpty())
            ErasePreview();
        else
            ShowBitmapPreview(ui->txtSDBMPFileName->text());
        break;
    case SR_FULL:
        // Clearing the path here means that a later switch to the bitmap entry starts with an
        // empty preview, and OK would then store type 5 unless a file is chosen.
        ui->txtSDBMPFileName->clear();
        ui->gboxSDBmpPanel->setEnabled(false);
        FillPreviewBlack();
        ui->frameSrIntensity->setEnabled(true);
        break;
    // Also reached with index -1, which QComboBox reports when no item is selected.
    default:  // disabled, or no item
        ui->gboxSDBmpPanel->setEnabled(false);
        ui->previewBox->setEnabled(false);
        ui->frameSrIntensity->setEnabled(false);
        ui->txtSDBMPFileName->clear();
        ErasePreview();
        break;
    }
}

void SrDPanelDlg::DefaultBtnClicked()
{
    ui->cboSDtype->setCurrentIndex(SR_BITMAP);
    ui->txtSDBMPFileName->clear();
    // A fixed 100, not the printer's value in intensityValue; QSlider limits it to its own range.
    // The change signal then runs SetSrIntensityValues, which involves the spin box.
    ui->sliderSrIntensity->setValue(100);
    ErasePreview();
}

void SrDPanelDlg::SetSrIntensityValues(int)
{
    // The slider and the spin box share this slot, so sender() is what tells which of them the
    // user moved. It is valid only while a signal is being delivered; do not call this method
    // directly.
    FollowIntensity(sender(), ui->sliderSrIntensity, ui->spinSrIntensity);
}

void SrDPanelDlg::FillPreviewBlack()
{
    panel.FillBlack();
}

void SrDPanelDlg::FillPreviewTransparant()
{
    panel.FillTransparent();
}

void SrDPanelDlg::ErasePreview()
{
    panel.Erase();
}

bool SrDPanelDlg::ShowBitmapPreview(QString path)
{
    return panel.ShowBitmap(path);
}
