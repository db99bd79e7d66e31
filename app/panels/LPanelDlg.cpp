/*
 * Edits the laminate of one card side: type, bitmap, rotation, inversion and intensity, with a
 * preview drawn by a BitmapPanel. The opener sets the window title and calls
 * SetOverlayMinMaxValues before LoadSettings, which picks the side from the title and fills the
 * controls. From then on LTypeChanged decides which controls are enabled and what the preview
 * shows, and the check box slots pass changes to the panel. OK builds one record and stores it in
 * both laminate slots of the side; Cancel writes nothing.
 */
#include "LPanelDlg.h"

#include <QDebug>

#include <cstring>

#include "PanelWindow.h"
#include "ui_LPanelDlg.h"

namespace {

// The values serve both as combo box index and as stored lType, so the order of the list entries
// must match them.
enum LaminateType { L_DISABLED = 0, L_FULL = 1, L_BITMAP = 2, L_SMARTCARD = 3, L_MAGSTRIPE = 4 };

const BitmapPanel::Style kStyle = {true, true, false, kDepthWarning};

void LogFields(const _LAMINATE_& l)
{
    // The length is capped because a name that fills the field may have no zero byte at its end.
    qDebug().noquote().nospace() << "L.lBmpFileName = " << QString::fromUtf8(l.lBmpFileName, static_cast<int>(qstrnlen(l.lBmpFileName, CARDSETUP_PATH_LEN)));
    qDebug().nospace() << "L.lType = " << l.lType;
    qDebug().nospace() << "L.lRotate = " << l.lRotate;
    qDebug().nospace() << "L.lInvert = " << l.lInvert;
    qDebug().nospace() << "L.lIntensity = " << l.lIntensity;
}

}  // namespace

LPanelDlg::LPanelDlg(QWidget* parent)
    : QDialog(parent), ui(new Ui_LPanelDlg), cardSetup(nullptr), isBack(false), flatPreview(false),
      intensityMin(0), intensityMax(0), intensityValue(0), okClicked(false),
      panel(this, nullptr, nullptr, nullptr, nullptr, kStyle)
{
    ui->setupUi(this);
    // The widgets exist only after setupUi, so the panel starts with null pointers and is replaced
    // here, before the slots that use it are connected.
    panel = BitmapPanel(this, ui->previewBox, ui->txtLBMPFileName, ui->chkLRotate, ui->chkLInvert, kStyle);

    connect(ui->btnLOk, &QPushButton::clicked, this, &LPanelDlg::OkBtnClicked);
    connect(ui->btnLCancel, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->cboLtype, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &LPanelDlg::LTypeChanged);
    connect(ui->btnLBrowse, &QPushButton::clicked, this, &LPanelDlg::BrowseBtnClicked);
    connect(ui->btnLDefault, &QPushButton::clicked, this, &LPanelDlg::RestoreDefaults);
    ui->chkLRotate->setEnabled(false);
    ui->chkLInvert->setEnabled(false);
    connect(ui->chkLRotate, &QCheckBox::stateChanged, this, &LPanelDlg::RotateImageClicked);
    connect(ui->chkLInvert, &QCheckBox::stateChanged, this, &LPanelDlg::InvertImageClicked);
    connect(ui->sliderLamIntensity, &QSlider::valueChanged, this, &LPanelDlg::SetLamIntensityValues);
    connect(ui->spinLamIntensity, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &LPanelDlg::SetLamIntensityValues);

    flatPreview = true;
    FixPanelDialogWindow(*this);
    isBack = false;
    okClicked = false;
    MakeSpinTextReadOnly(ui->spinLamIntensity);
}

LPanelDlg::~LPanelDlg()
{
    delete ui;
}

// Has to run before LoadSettings, which puts intensityValue into the slider: without the printer's
// range in place, the value would be clamped to the old limits.
void LPanelDlg::SetOverlayMinMaxValues(Serak::_SKConfiguration config)
{
    const Serak::_MinMaxVal range = config.imaging_parameters.user_power_adjustments.overlay;
    SetSliderRange(ui->sliderLamIntensity, range);
    SetSpinRange(ui->spinLamIntensity, range);
    intensityMin = range.min;
    intensityMax = range.max;
    intensityValue = range.val;
    qDebug().nospace() << "nIntensityDefault " << intensityValue;
    SetRangeCaptions(ui->LamIntensityMinCaption, ui->LamIntensityMaxCaption, range);
}

void LPanelDlg::LoadSettings(__CardSetup& setup)
{
    cardSetup = &setup;
    qDebug().noquote() << windowTitle();
    isBack = PanelTitleNamesBack(windowTitle());
    qDebug() << (isBack ? "Back*****************" : "Front*****************");
    const _LAMINATE_ l = isBack ? setup.BackLaminate1 : setup.FrontLaminate1;
    qDebug() << " ******************* Start Loading ***********";
    LogFields(l);
    qDebug() << " ******************* End of Loading ***********";

    // The path goes in first because selecting Bitmap runs LTypeChanged, which reads this text to
    // decide between drawing and erasing the preview.
    ui->txtLBMPFileName->setText(
        QString::fromUtf8(l.lBmpFileName, static_cast<int>(qstrnlen(l.lBmpFileName, CARDSETUP_PATH_LEN))));
    ui->cboLtype->setCurrentIndex(l.lType);
    ui->chkLRotate->setChecked(l.lRotate != 0);
    ui->chkLInvert->setChecked(l.lInvert != 0);
    // The value from SetOverlayMinMaxValues is shown, not the lIntensity stored in the record.
    ui->sliderLamIntensity->setValue(intensityValue);
    // Runs again now that the boxes are set. A Full record with lRotate 1, for example, was ticked
    // two steps earlier and loses the tick here.
    LTypeChanged(l.lType);
}

// Builds a fresh record from the controls and stores it only once it is complete. Ending in
// close() gives exec() the result Rejected, the same as Cancel, so okClicked is what tells the two
// apart.
void LPanelDlg::OkBtnClicked()
{
    _LAMINATE_ first;
    // Zeroing gives type Disabled and an empty path. A name still in the text field is therefore
    // saved only for Bitmap.
    std::memset(&first, 0, sizeof first);
    const int index = ui->cboLtype->currentIndex();
    switch (index) {
    case L_DISABLED:
    case L_FULL:
    case L_SMARTCARD:
    case L_MAGSTRIPE:
        first.lType = index;
        break;
    case L_BITMAP:
        if (ui->txtLBMPFileName->text().isEmpty()) {
            ShowPanelNotice(QStringLiteral("Please choose monochrome (1bit) or (24bit) bitmap image."));
            // Leaves the dialog open and the record untouched.
            return;
        }
        first.lType = L_BITMAP;
        CopyPanelPath(first.lBmpFileName, ui->txtLBMPFileName->text());
        break;
    default:
        break;  // stays disabled
    }
    first.lRotate = ui->chkLRotate->isChecked() ? 1 : 0;
    first.lInvert = ui->chkLInvert->isChecked() ? 1 : 0;
    first.lIntensity = ui->sliderLamIntensity->value();
    const _LAMINATE_ second = first;

    qDebug() << " ******************* Before Close ***********";
    LogFields(first);
    qDebug() << " ******************* End of Before Close ***********";
    qDebug() << (isBack ? "Back Side....." : "Front Side.....");
    if (cardSetup != nullptr) {
        (isBack ? cardSetup->BackLaminate1 : cardSetup->FrontLaminate1) = first;
        (isBack ? cardSetup->BackLaminate2 : cardSetup->FrontLaminate2) = second;
        okClicked = true;
        qDebug() << " ******************* Start Close ***********";
        LogFields(isBack ? cardSetup->BackLaminate1 : cardSetup->FrontLaminate1);
        qDebug() << " ******************* End of Close ***********";
    }
    close();
}

void LPanelDlg::LTypeChanged(int index)
{
    auto setIntensity = [this](bool enabled) { ui->frameLamIntensity->setEnabled(enabled); };
    // Unchecking a ticked box runs RotateImageClicked or InvertImageClicked, so the cases below
    // fill the preview after this, not before.
    auto clearBoxes = [this] {
        ui->chkLRotate->setChecked(false);
        ui->chkLInvert->setChecked(false);
    };
    switch (index) {
    case L_DISABLED:
        setIntensity(false);
        ui->gboxLBmpPanel->setEnabled(false);
        ui->chkLRotate->setEnabled(false);
        ui->chkLInvert->setEnabled(false);
        clearBoxes();
        ui->previewBox->setEnabled(false);
        FillPreviewTransparant();
        break;
    case L_FULL:
        setIntensity(true);
        ui->gboxLBmpPanel->setEnabled(false);
        ui->chkLRotate->setEnabled(false);
        ui->chkLInvert->setEnabled(false);
        clearBoxes();
        FillPreviewBlack();
        break;
    case L_BITMAP:
        setIntensity(true);
        ui->gboxLBmpPanel->setEnabled(true);
        // RestoreDefaults turns this button off by itself, so choosing Bitmap has to turn it on by
        // name.
        ui->btnLBrowse->setEnabled(true);
        ui->chkLRotate->setEnabled(true);
        ui->chkLInvert->setEnabled(true);
        ui->previewBox->setEnabled(true);
        if (ui->txtLBMPFileName->text().isEmpty())
            ErasePreview();
        else
            ShowBitmapPreview(ui->txtLBMPFileName->text());
        break;
    case L_SMARTCARD:
    case L_MAGSTRIPE:
        setIntensity(true);
        ui->gboxLBmpPanel->setEnabled(false);
        ui->chkLRotate->setEnabled(true);
        ui->chkLInvert->setEnabled(false);
        // A mask can be rotated but not inverted, so a tick left over from Bitmap is removed.
        ui->chkLInvert->setChecked(false);
        FillPreviewBlack();
        UpdateOverlayPreview(index);
        break;
    default:  // no type selected
        setIntensity(false);
        ui->gboxLBmpPanel->setEnabled(false);
        ui->chkLRotate->setEnabled(false);
        ui->chkLInvert->setEnabled(false);
        ui->previewBox->setEnabled(false);
        break;
    }
}

void LPanelDlg::BrowseBtnClicked()
{
    panel.Browse();
}

void LPanelDlg::RestoreDefaults()
{
    ui->txtLBMPFileName->clear();
    // No signal comes if Full is already selected, so the steps below repeat part of what
    // LTypeChanged does for Full.
    ui->cboLtype->setCurrentIndex(L_FULL);
    ui->chkLRotate->setChecked(false);
    ui->chkLInvert->setEnabled(false);
    ui->btnLBrowse->setEnabled(false);
    // The slider clamps this to the printer's range: with a maximum of 80 it lands on 80.
    ui->sliderLamIntensity->setValue(100);
    FillPreviewBlack();
}

void LPanelDlg::UpdateOverlayPreview(int)
{
    // The argument is ignored; the combo box already holds the new index when its signal arrives.
    const int index = ui->cboLtype->currentIndex();
    if (index == L_SMARTCARD || index == L_MAGSTRIPE) {
        panel.ShowMask(index == L_SMARTCARD ? kSmartcardMask : kMagstripeMask);
        // Called from code, not by the check box: 10 is none of Qt's check states 0, 1 and 2.
        RotateImageClicked(10);
    } else if (index == L_DISABLED) {
        ui->previewBox->setEnabled(false);
    } else if (flatPreview) {
        if (index == L_FULL) {
            ui->chkLRotate->setEnabled(false);
            ui->gboxLBmpPanel->setEnabled(false);
            ui->txtLBMPFileName->clear();
            FillPreviewBlack();
        } else {
            FillPreviewTransparant();
        }
    }
}

void LPanelDlg::RotateImageClicked(int state)
{
    panel.Rotate(state);
}

void LPanelDlg::InvertImageClicked(int)
{
    panel.Invert();
}

void LPanelDlg::SetLamIntensityValues(int)
{
    // sender() tells which of the two controls moved; it is valid only while a signal is running
    // this slot.
    FollowIntensity(sender(), ui->sliderLamIntensity, ui->spinLamIntensity);
}

void LPanelDlg::FillPreviewBlack()
{
    panel.FillBlack();
}

void LPanelDlg::FillPreviewTransparant()
{
    panel.FillTransparent();
}

void LPanelDlg::ErasePreview()
{
    panel.Erase();
}

bool LPanelDlg::ShowBitmapPreview(QString path)
{
    return panel.ShowBitmap(path);
}
