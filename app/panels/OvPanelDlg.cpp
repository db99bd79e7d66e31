/*
 * Edits the overlay of one card side: type, bitmap, rotation, inversion and intensity, with a
 * preview drawn by a BitmapPanel. The window title must be set and SetOverlayMinMaxValues called
 * before LoadSettings, which finds the side from the title and the intensity from the printer's
 * range. A change of type goes through OVTypeChanged, which enables the fitting controls and
 * redraws the preview. OK replaces the side's whole overlay record and sets okClicked; Cancel
 * leaves both alone.
 */
#include "OvPanelDlg.h"

#include <QDebug>

#include <cstring>

#include "PanelWindow.h"
#include "ui_OvPanelDlg.h"

namespace {

// Doubles as combo box index and stored ovType, so reordering the list would change what saved
// records mean.
enum OverlayType { OV_DISABLED = 0, OV_FULL = 1, OV_BITMAP = 2, OV_SMARTCARD = 3, OV_MAGSTRIPE = 4 };

const BitmapPanel::Style kStyle = {false, true, true, kDepthWarning};

// Returns the record itself, not a copy, so OkBtnClicked can replace it whole by assignment.
__Overlay& SideOf(__CardSetup& setup, bool back)
{
    return back ? setup.BackOverlay : setup.FrontOverlay;
}

}  // namespace

OvPanelDlg::OvPanelDlg(QWidget* parent)
    : QDialog(parent), ui(new Ui_OvPanelDlg), cardSetup(nullptr), isBack(false), flatPreview(false),
      intensityMin(0), intensityMax(0), intensityValue(0), okClicked(false),
      panel(this, nullptr, nullptr, nullptr, nullptr, kStyle)
{
    ui->setupUi(this);
    // Replaces the placeholder built with null widgets. It has to follow setupUi, which creates
    // the widgets, and precede the connections whose slots use the panel.
    panel = BitmapPanel(this, ui->previewBox, ui->txtOvBMPFileName, ui->chkOvRotate, ui->chkOvInvert, kStyle);

    connect(ui->btnOvOk, &QPushButton::clicked, this, &OvPanelDlg::OkBtnClicked);
    connect(ui->btnOvCancel, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->cboOvtype, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &OvPanelDlg::OVTypeChanged);
    connect(ui->btnOvBrowse, &QPushButton::clicked, this, &OvPanelDlg::BrowseBtnClicked);
    connect(ui->btnOvDefault, &QPushButton::clicked, this, &OvPanelDlg::RestoreDefaults);
    ui->chkOvRotate->setEnabled(false);
    ui->chkOvInvert->setEnabled(false);
    connect(ui->chkOvRotate, &QCheckBox::stateChanged, this, &OvPanelDlg::RotateImageClicked);
    connect(ui->chkOvInvert, &QCheckBox::stateChanged, this, &OvPanelDlg::InvertImageClicked);
    connect(ui->sliderOvIntensity, &QSlider::valueChanged, this, &OvPanelDlg::SetIntensityValues);
    connect(ui->spinOvIntensity, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &OvPanelDlg::SetIntensityValues);

    flatPreview = true;
    FixPanelDialogWindow(*this);
    isBack = false;
    okClicked = false;
    MakeSpinTextReadOnly(ui->spinOvIntensity);
}

OvPanelDlg::~OvPanelDlg()
{
    delete ui;
}

void OvPanelDlg::SetOverlayMinMaxValues(Serak::_SKConfiguration config)
{
    const Serak::_MinMaxVal range = config.imaging_parameters.user_power_adjustments.overlay;
    // The ranges must be in place before LoadSettings sets intensityValue, or the controls would
    // clamp it to their old limits.
    SetSliderRange(ui->sliderOvIntensity, range);
    SetSpinRange(ui->spinOvIntensity, range);
    intensityMin = range.min;
    intensityMax = range.max;
    intensityValue = range.val;
    SetRangeCaptions(ui->IntensityMinCaption, ui->IntensityMaxCaption, range);
    ui->sliderOvIntensity->setSingleStep(1);
    ui->spinOvIntensity->setSingleStep(1);
    // A typed number is reported when editing ends, by Enter or loss of focus, so typing 85 does
    // not pass through 8.
    ui->spinOvIntensity->setKeyboardTracking(false);
}

void OvPanelDlg::LoadSettings(__CardSetup& setup)
{
    qDebug() << "LoadSettings.....";
    qDebug().noquote() << windowTitle();
    cardSetup = &setup;
    isBack = PanelTitleNamesBack(windowTitle());
    const __Overlay overlay = SideOf(setup, isBack);

    // Set before the index, since OVTypeChanged reads the path when Bitmap is selected. The length
    // cap covers a name that fills the field without a closing zero byte.
    ui->txtOvBMPFileName->setText(QString::fromUtf8(overlay.ovBmpFileName,
                                                    static_cast<int>(qstrnlen(overlay.ovBmpFileName, CARDSETUP_PATH_LEN))));
    ui->cboOvtype->setCurrentIndex(overlay.ovType);
    ui->chkOvRotate->setChecked(overlay.ovRotate != 0);
    ui->chkOvInvert->setChecked(overlay.ovInvert != 0);
    // The record's ovIntensity is not used; the value taken from the printer's range is shown
    // instead.
    ui->sliderOvIntensity->setValue(intensityValue);
    ui->spinOvIntensity->setValue(intensityValue);
    // Again, so the widgets match also when the index did not change, and the
    // bitmap is drawn with the boxes' final states.
    OVTypeChanged(overlay.ovType);
}

void OvPanelDlg::OkBtnClicked()
{
    __Overlay overlay;
    // Also empties the path, so a name still in the text field is saved only for Bitmap.
    std::memset(&overlay, 0, sizeof overlay);
    const int index = ui->cboOvtype->currentIndex();
    switch (index) {
    case OV_DISABLED:
    case OV_FULL:
    case OV_SMARTCARD:
    case OV_MAGSTRIPE:
        overlay.ovType = index;
        break;
    case OV_BITMAP:
        if (ui->txtOvBMPFileName->text().isEmpty()) {
            ShowPanelNotice(QStringLiteral("Bitmap Filename is empty.") + QString(13, QLatin1Char(' ')));
            // The dialog stays open and the old record is kept, since nothing has been written
            // yet.
            return;
        }
        overlay.ovType = OV_BITMAP;
        CopyPanelPath(overlay.ovBmpFileName, ui->txtOvBMPFileName->text());
        break;
    default:
        // With nothing selected the side is saved as Full, where the laminate dialog saves
        // Disabled.
        overlay.ovType = OV_FULL;
        break;
    }
    // Stored whatever the type: Disabled and Full grey the boxes out but do not clear them, so a
    // tick can be saved with either.
    overlay.ovRotate = ui->chkOvRotate->isChecked() ? 1 : 0;
    overlay.ovInvert = ui->chkOvInvert->isChecked() ? 1 : 0;
    overlay.ovIntensity = ui->spinOvIntensity->value();

    qDebug() << (isBack ? "Back Side" : "Front Side");
    if (cardSetup != nullptr) {
        SideOf(*cardSetup, isBack) = overlay;
        // close() makes exec() return Rejected for OK just as for Cancel, so the opener needs this
        // flag to know that a record was written.
        okClicked = true;
    }
    close();
}

void OvPanelDlg::OVTypeChanged(int index)
{
    qDebug().nospace() << "OV Index " << index;
    auto setIntensity = [this](bool enabled) {
        ui->frameIntensity->setEnabled(enabled);
        ui->sliderOvIntensity->setEnabled(enabled);
        ui->spinOvIntensity->setEnabled(enabled);
    };
    switch (index) {
    case OV_DISABLED:
        setIntensity(false);
        ui->gboxOvBmpPanel->setEnabled(false);
        ui->chkOvRotate->setEnabled(false);
        ui->chkOvInvert->setEnabled(false);
        ui->previewBox->setEnabled(false);
        FillPreviewTransparant();
        break;
    case OV_FULL:
        setIntensity(true);
        ui->gboxOvBmpPanel->setEnabled(false);
        ui->chkOvRotate->setEnabled(false);
        ui->chkOvInvert->setEnabled(false);
        FillPreviewBlack();
        break;
    case OV_BITMAP:
        setIntensity(true);
        ui->gboxOvBmpPanel->setEnabled(true);
        // Needed besides the group box, because RestoreDefaults disables the button itself.
        ui->btnOvBrowse->setEnabled(true);
        ui->chkOvRotate->setEnabled(true);
        ui->chkOvInvert->setEnabled(true);
        ui->previewBox->setEnabled(true);
        if (ui->txtOvBMPFileName->text().isEmpty())
            ErasePreview();
        else
            ShowBitmapPreview(ui->txtOvBMPFileName->text());
        break;
    case OV_SMARTCARD:
    case OV_MAGSTRIPE:
        setIntensity(true);
        ui->gboxOvBmpPanel->setEnabled(false);
        ui->chkOvRotate->setEnabled(true);
        // Unchecking can run InvertImageClicked, so the fill and the mask are drawn after it.
        ui->chkOvInvert->setChecked(false);
        ui->chkOvInvert->setEnabled(false);
        FillPreviewBlack();
        UpdateOverlayPreview(index);
        break;
    default:  // no type selected
        // LoadSettings calls this handler last, so a record with an unknown type such as 7 ends up
        // showing 100, or the nearest value in range, in place of the printer's intensity.
        ui->spinOvIntensity->setValue(100);
        setIntensity(false);
        ui->gboxOvBmpPanel->setEnabled(false);
        ui->chkOvRotate->setEnabled(false);
        ui->chkOvInvert->setEnabled(false);
        ui->previewBox->setEnabled(false);
        break;
    }
}

void OvPanelDlg::BrowseBtnClicked()
{
    panel.Browse();
}

void OvPanelDlg::RestoreDefaults()
{
    ui->txtOvBMPFileName->clear();
    // If Full is already selected no signal is sent and OVTypeChanged does not run, hence the
    // explicit box, button and preview steps below.
    ui->cboOvtype->setCurrentIndex(OV_FULL);
    ui->chkOvRotate->setChecked(false);
    // Selecting Full does not clear the boxes, so both are unchecked here.
    ui->chkOvInvert->setChecked(false);
    ui->chkOvInvert->setEnabled(false);
    ui->btnOvBrowse->setEnabled(false);
    ui->sliderOvIntensity->setValue(100);
    FillPreviewBlack();
}

void OvPanelDlg::UpdateOverlayPreview(int)
{
    // The type comes from the combo box; the argument is ignored.
    switch (ui->cboOvtype->currentIndex()) {
    case OV_SMARTCARD:
        panel.ShowMask(kSmartcardMask);
        RotateImageClicked(10);
        break;
    case OV_MAGSTRIPE:
        panel.ShowMask(kMagstripeMask);
        RotateImageClicked(10);
        break;
    case OV_DISABLED:
        ui->previewBox->setEnabled(false);
        break;
    case OV_FULL:
        ui->chkOvRotate->setEnabled(false);
        ui->chkOvInvert->setEnabled(false);
        ui->gboxOvBmpPanel->setEnabled(false);
        ui->txtOvBMPFileName->clear();
        FillPreviewBlack();
        break;
    default:
        FillPreviewTransparant();
        break;
    }
}

void OvPanelDlg::RotateImageClicked(int state)
{
    panel.Rotate(state);
}

void OvPanelDlg::InvertImageClicked(int)
{
    // The state is not passed on; the panel was given the check box itself in the constructor.
    panel.Invert();
}

void OvPanelDlg::SetIntensityValues(int)
{
    // sender() names the control that moved, so this slot only makes sense when run by one of the
    // two signals.
    FollowIntensity(sender(), ui->sliderOvIntensity, ui->spinOvIntensity);
}

void OvPanelDlg::FillPreviewBlack()
{
    panel.FillBlack();
}

void OvPanelDlg::FillPreviewTransparant()
{
    panel.FillTransparent();
}

void OvPanelDlg::ErasePreview()
{
    panel.Erase();
}

bool OvPanelDlg::ShowBitmapPreview(QString path)
{
    return panel.ShowBitmap(path);
}
