/*
 * Shows one card side's K type as three radio buttons and writes the chosen code back on OK. The
 * opener sets the window title, then calls LoadSettings, which takes the side from that title and
 * keeps the record's address for OkBtnClicked. Restoring defaults changes only the buttons, so the
 * record stays as it was until OK.
 */
#include "KPanelDialog.h"

#include <QDebug>

#include <cstring>

#include "PanelWindow.h"
#include "ui_KPanelDialog.h"

namespace {

// One side's K extraction fields of the card settings.
struct KSide {
    int& type;
    int& rExtract;
    int& gExtract;
    int& bExtract;
    // A reference to the whole array, so sizeof in OkBtnClicked gives 16 and not the size of a
    // pointer.
    unsigned char (&reserved)[16];
};

KSide SideOf(__CardSetup& setup, bool back)
{
    if (back)
        return {setup.BackKType, setup.BackRextract, setup.BackGextract, setup.BackBextract,
                setup.BackKReserved};
    return {setup.FrontKType, setup.FrontRextract, setup.FrontGextract, setup.FrontBextract,
            setup.FrontKReserved};
}

}  // namespace

KPanelDialog::KPanelDialog(QWidget* parent)
    : QDialog(parent), ribbonTypeChanged(false), ui(new Ui_KPanelDialog), cardSetup(nullptr),
      isBack(false)
{
    ui->setupUi(this);
    connect(ui->btnOK, &QPushButton::clicked, this, &KPanelDialog::OkBtnClicked);
    connect(ui->btnRestoreDefaults, &QPushButton::clicked, this, &KPanelDialog::SetDefaults);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::close);
    FixPanelDialogWindow(*this);
}

KPanelDialog::~KPanelDialog()
{
    delete ui;
}

void KPanelDialog::LoadSettings(__CardSetup& setup)
{
    cardSetup = &setup;
    qDebug().noquote() << windowTitle();
    isBack = PanelTitleNamesBack(windowTitle());

    switch (SideOf(setup, isBack).type) {
    case KTYPE_DISABLE_BLACK_EXTRACTION:
        ui->rdoDisableBlkExtract->setChecked(true);
        break;
    case KTYPE_YMC_COMPOSITE_AND_K:
        ui->rdoPrintYMC->setChecked(true);
        break;
    default:  // 9, and anything the list does not know
        ui->rdoPrintAll->setChecked(true);
        break;
    }
}

void KPanelDialog::OkBtnClicked()
{
    // Used as it is when no radio button is checked.
    int code = KTYPE_DISABLE_BLACK_EXTRACTION;
    if (ui->rdoDisableBlkExtract->isChecked())
        code = KTYPE_DISABLE_BLACK_EXTRACTION;
    else if (ui->rdoPrintAll->isChecked())
        code = KTYPE_PRINT_ALL_BLACK;
    else if (ui->rdoPrintYMC->isChecked())
        code = KTYPE_YMC_COMPOSITE_AND_K;

    // Opened without LoadSettings there is no record to write.
    if (cardSetup != nullptr) {
        KSide side = SideOf(*cardSetup, isBack);
        // A stored type the list does not know, say 3, was shown as Print All, so OK turns it into
        // 9.
        side.type = code;
        // These values and the reserved bytes have no control in the dialog; saving clears them
        // whatever they held.
        side.rExtract = 0;
        side.gExtract = 0;
        side.bExtract = 0;
        std::memset(side.reserved, 0, sizeof side.reserved);
    }
    close();
}

void KPanelDialog::SetDefaults()
{
    ui->rdoPrintAll->setChecked(true);
}
