/*
 * Lets the user edit the pearlescent record of one card side and writes it back only on OK.
 * LoadSettings must run after the window title is set, because the title decides the side. It
 * copies the record into the widgets, whose change signals then draw the preview through
 * BitmapPanel. OkBtnClicked builds a new record from the widgets and assigns it through the kept
 * pointer, so the card settings must still exist when OK is clicked. Cancel closes without
 * writing.
 */
#include "PPanelDlg.h"

#include <cstring>

#include "DvCommon.h"
#include "PanelWindow.h"
#include "ui_PPanelDlg.h"

namespace {

// List indexes; the bitmap entry stores 2 with a file and 5 without one.
enum PearlIndex { P_DISABLED = 0, P_BITMAP = 1 };
const int kPearlFile = 2;
const int kPearlDriverImage = 5;

const BitmapPanel::Style kStyle = {false, true, false, kDepthWarning};

// Returns a reference into the card settings, so assigning to the result in OkBtnClicked changes
// the caller's record, while LoadSettings takes a copy.
__PearlPanel& SideOf(__CardSetup& setup, bool back)
{
    return back ? setup.BackPearl : setup.FrontPearl;
}

}  // namespace

PPanelDlg::PPanelDlg(QWidget* parent)
    : QDialog(parent), ui(new Ui_PPanelDlg), cardSetup(nullptr), isBack(false),
      panel(this, nullptr, nullptr, nullptr, nullptr, kStyle)
{
    ui->setupUi(this);
    // BitmapPanel needs the form's widgets, which exist only after setupUi, so the member starts
    // with null widgets and is replaced here.
    panel = BitmapPanel(this, ui->previewBox, ui->txtPBMPFileName, ui->chkPRotate, ui->chkPInvert, kStyle);

    connect(ui->btnPOk, &QPushButton::clicked, this, &PPanelDlg::OkBtnClicked);
    connect(ui->btnPCancel, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->btnPBrowse, &QPushButton::clicked, this, &PPanelDlg::BrowseBtnClicked);
    connect(ui->cboPtype, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &PPanelDlg::PTypeChanged);
    connect(ui->btnPDefault, &QPushButton::clicked, this, &PPanelDlg::DefaultBtnClicked);
    ui->chkPRotate->setEnabled(false);
    ui->chkPInvert->setEnabled(false);
    connect(ui->chkPRotate, &QCheckBox::stateChanged, this, &PPanelDlg::RotateImageClicked);
    connect(ui->chkPInvert, &QCheckBox::stateChanged, this, &PPanelDlg::InvertImageClicked);

    FixPanelDialogWindow(*this);
    isBack = false;
}

PPanelDlg::~PPanelDlg()
{
    delete ui;
}

void PPanelDlg::LoadSettings(__CardSetup& setup)
{
    cardSetup = &setup;
    isBack = PanelTitleNamesBack(windowTitle());
    const __PearlPanel pearl = SideOf(setup, isBack);

    // The scan stops at CARDSETUP_PATH_LEN, so a path that fills the array without a zero stays
    // bounded. A length of 0 or 1 counts as no path. The text goes in before the list index
    // because PTypeChanged reads it to decide what to draw.
    const int length = static_cast<int>(qstrnlen(pearl.PBmpFileName, CARDSETUP_PATH_LEN));
    if (length > 1)
        ui->txtPBMPFileName->setText(QString::fromUtf8(pearl.PBmpFileName, length));
    // Stored types are not list indexes: 2 and 5 both select entry 1, and other values show as
    // disabled.
    const bool bitmap = pearl.PType == kPearlFile || pearl.PType == kPearlDriverImage;
    ui->cboPtype->setCurrentIndex(bitmap ? P_BITMAP : P_DISABLED);
    // Each change turns or inverts the shown picture, so it ends up as stored.
    ui->chkPRotate->setChecked(pearl.PRotate != 0);
    ui->chkPInvert->setChecked(pearl.PInvert != 0);
}

void PPanelDlg::OkBtnClicked()
{
    __PearlPanel pearl;
    // Starts from zeros, so with disabled chosen the path still standing in the field is not
    // stored.
    std::memset(&pearl, 0, sizeof pearl);
    const int index = ui->cboPtype->currentIndex();
    pearl.PType = index;
    if (index == 1 || index == 2) {
        if (!ui->txtPBMPFileName->text().isEmpty()) {
            CopyPanelPath(pearl.PBmpFileName, ui->txtPBMPFileName->text());
            pearl.PType = kPearlFile;
        } else {
            ShowMessageBox(QStringLiteral("No pearlescent Bitmap file name is specified.\n"
                                          "If Bitmap filename is empty then the driver image will be used."),
                           QString::fromLatin1(kPanelBoxTitle), QMessageBox::Information);
            pearl.PType = kPearlDriverImage;
        }
    }
    pearl.PRotate = ui->chkPRotate->isChecked() ? 1 : 0;
    pearl.PInvert = ui->chkPInvert->isChecked() ? 1 : 0;
    // Without an earlier LoadSettings there is no record to write, and OK only closes.
    if (cardSetup != nullptr)
        SideOf(*cardSetup, isBack) = pearl;
    close();
}

void PPanelDlg::BrowseBtnClicked()
{
    panel.Browse();
}

void PPanelDlg::PTypeChanged(int index)
{
    if (index != P_DISABLED) {
        ui->chkPRotate->setEnabled(true);
        ui->chkPInvert->setEnabled(true);
        ui->gboxPBmpPanel->setEnabled(true);
        ui->btnPBrowse->setEnabled(true);
        ui->previewBox->setEnabled(true);
        if (ui->txtPBMPFileName->text().isEmpty())
            ErasePreview();
        else
            ShowBitmapPreview(ui->txtPBMPFileName->text());
    } else {
        ui->gboxPBmpPanel->setEnabled(false);
        ui->chkPRotate->setEnabled(false);
        ui->chkPInvert->setEnabled(false);
        ui->previewBox->setEnabled(false);
        // The path field is kept, so choosing the bitmap entry again shows the same file.
        FillPreviewTransparant();
    }
}

void PPanelDlg::DefaultBtnClicked()
{
    ui->cboPtype->setCurrentIndex(P_BITMAP);
    ui->chkPRotate->setChecked(false);
    ui->chkPInvert->setChecked(false);
    ui->txtPBMPFileName->clear();
    // Erased last, because the index change above can run PTypeChanged and draw the file that was
    // still named.
    ErasePreview();
}

void PPanelDlg::RotateImageClicked(int state)
{
    panel.Rotate(state);
}

void PPanelDlg::InvertImageClicked(int)
{
    // Runs on each change, whichever way the box went, so the state is not needed.
    panel.Invert();
}

void PPanelDlg::FillPreviewTransparant()
{
    panel.FillTransparent();
}

void PPanelDlg::ErasePreview()
{
    panel.Erase();
}

bool PPanelDlg::ShowBitmapPreview(QString path)
{
    return panel.ShowBitmap(path);
}
