/*
 * Lets the user choose the half-panel type, offset and colour threshold of one card side and
 * writes them into the card settings on OK. LoadSettings has to run first, with the window title
 * already set, because the title decides the side and the record's address is kept until OK. Each
 * slider and spin box pair keeps itself equal through a shared slot, while the type option
 * enables, disables or resets the pairs. Cancel closes without touching the record.
 */
#include "HalfPanelDlg.h"

#include <QDebug>

#include "PanelWindow.h"
#include "ui_HalfPanelDlg.h"

namespace {

// One side's half-panel fields of the card settings.
struct HalfSide {
    int& type;
    int& offset;
    int& threshold;
};

// The members are references, so assigning to them in OkBtnClicked writes straight into the card
// settings. The result must not outlive the setup.
HalfSide SideOf(__CardSetup& setup, bool back)
{
    if (back)
        return {setup.BackHalfType, setup.BackOffset, setup.BackColorThreshold};
    return {setup.FrontHalfType, setup.FrontOffset, setup.FrontColorThreshold};
}

}  // namespace

HalfPanelDlg::HalfPanelDlg(QWidget* parent)
    : QDialog(parent), ui(new Ui_HalfPanelDlg), cardSetup(nullptr), isBack(false),
      autoThreshold(HALF_THRESHOLD_DEFAULT)
{
    ui->setupUi(this);

    connect(ui->btnOK, &QPushButton::clicked, this, &HalfPanelDlg::OkBtnClicked);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->sliderHalfOffset, &QSlider::valueChanged, this, &HalfPanelDlg::SetHalfOffset);
    connect(ui->spinHalfOffset, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &HalfPanelDlg::SetHalfOffset);
    connect(ui->sliderHalfThreshold, &QSlider::valueChanged, this, &HalfPanelDlg::SetHalfThreshold);
    connect(ui->spinHalfThreshold, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &HalfPanelDlg::SetHalfThreshold);
    connect(ui->cmboHalfOffset, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &HalfPanelDlg::HalfOffsetOptionChanged);
    connect(ui->btnHalfResotreDefaults, &QPushButton::clicked, this,
            &HalfPanelDlg::HalfResotreDefaultsClicked);

    ui->sliderHalfOffset->setMaximum(HALF_OFFSET_MAX);
    ui->spinHalfOffset->setMaximum(HALF_OFFSET_MAX);
    ui->sliderHalfOffset->setValue(0);
    ui->spinHalfOffset->setValue(0);
    ui->sliderHalfThreshold->setMaximum(HALF_THRESHOLD_MAX);
    ui->spinHalfThreshold->setMaximum(HALF_THRESHOLD_MAX);
    // The slots are already connected, so the calls above can run SetHalfThreshold and overwrite
    // autoThreshold. It gets its default again before it is used.
    autoThreshold = HALF_THRESHOLD_DEFAULT;
    ui->sliderHalfThreshold->setValue(autoThreshold);
    ui->spinHalfThreshold->setValue(autoThreshold);

    FixPanelDialogWindow(*this);
}

HalfPanelDlg::~HalfPanelDlg()
{
    // Frees only the holder of the widget pointers; the widgets are children of the dialog and go
    // with it.
    delete ui;
}

void HalfPanelDlg::LoadSettings(__CardSetup& setup)
{
    cardSetup = &setup;
    qDebug().noquote() << windowTitle();
    isBack = PanelTitleNamesBack(windowTitle());

    const HalfSide side = SideOf(setup, isBack);
    const int halfType = side.type;
    const int offset = side.offset;
    const int threshold = side.threshold;

    // A type outside the list leaves no option selected. The handler runs a
    // second time so the controls match also when the index did not change.
    ui->cmboHalfOffset->setCurrentIndex(halfType);
    HalfOffsetOptionChanged(halfType);

    // The stored values win over the 0 that an option sets; under Auto the
    // stored threshold becomes the Auto threshold.
    ui->sliderHalfOffset->setValue(offset);
    // Both controls clamp to HALF_OFFSET_MAX: a stored 600 shows as 554, and OK then saves 554.
    ui->spinHalfOffset->setValue(offset);
    ui->sliderHalfThreshold->setValue(threshold);
    ui->spinHalfThreshold->setValue(threshold);
}

void HalfPanelDlg::OkBtnClicked()
{
    // Opened without LoadSettings there is no record to write.
    if (cardSetup != nullptr) {
        HalfSide side = SideOf(*cardSetup, isBack);
        side.type = ui->cmboHalfOffset->currentIndex();
        side.offset = ui->spinHalfOffset->value();
        side.threshold = ui->spinHalfThreshold->value();
    }
    close();
}

// Copies the moved control's value to its partner. The partner's own signal comes back here, finds
// both equal and ends the exchange, since valueChanged fires only on a change.
void HalfPanelDlg::SetHalfOffset(int /*value*/)
{
    if (sender() == ui->spinHalfOffset)
        ui->sliderHalfOffset->setValue(ui->spinHalfOffset->value());
    else if (sender() == ui->sliderHalfOffset)
        ui->spinHalfOffset->setValue(ui->sliderHalfOffset->value());
}

void HalfPanelDlg::SetHalfThreshold(int value)
{
    if (sender() == ui->spinHalfThreshold)
        ui->sliderHalfThreshold->setValue(ui->spinHalfThreshold->value());
    else if (sender() == ui->sliderHalfThreshold)
        ui->spinHalfThreshold->setValue(ui->sliderHalfThreshold->value());

    // A threshold loaded under Custom is not remembered: with 4 stored and autoThreshold still 10,
    // choosing Auto brings back 10.
    if (ui->cmboHalfOffset->currentIndex() == HALF_AUTO)
        autoThreshold = value;
}

void HalfPanelDlg::HalfOffsetOptionChanged(int index)
{
    auto setOffsetControls = [this](bool enabled) {
        ui->lblOffsetValue->setEnabled(enabled);
        ui->spinHalfOffset->setEnabled(enabled);
        ui->sliderHalfOffset->setEnabled(enabled);
    };
    auto setThresholdControls = [this](bool enabled) {
        ui->lblHalfThreshold->setEnabled(enabled);
        ui->spinHalfThreshold->setEnabled(enabled);
        ui->sliderHalfThreshold->setEnabled(enabled);
    };

    switch (index) {
    case HALF_AUTO:
        setThresholdControls(true);
        ui->spinHalfThreshold->setValue(autoThreshold);
        ui->spinHalfOffset->setValue(0);
        setOffsetControls(false);
        break;
    case HALF_CUSTOM:
        setOffsetControls(true);
        // Custom starts from 0; LoadSettings puts the stored offset back after this handler has
        // run.
        ui->spinHalfOffset->setValue(0);
        // The label stays readable; only the threshold value is out of play.
        ui->lblHalfThreshold->setEnabled(true);
        ui->spinHalfThreshold->setEnabled(false);
        ui->sliderHalfThreshold->setEnabled(false);
        break;
    case HALF_LEFT_SIDE:
    case HALF_RIGHT_SIDE:
        setOffsetControls(false);
        setThresholdControls(false);
        ui->spinHalfOffset->setValue(0);
        break;
    default:  // no option selected
        // The values stay as they are here; only the controls are disabled.
        setOffsetControls(false);
        setThresholdControls(false);
        break;
    }
}

void HalfPanelDlg::HalfResotreDefaultsClicked()
{
    // Auto has to come first: SetHalfThreshold records the default in autoThreshold only while
    // Auto is selected.
    ui->cmboHalfOffset->setCurrentIndex(HALF_AUTO);
    ui->spinHalfThreshold->setValue(HALF_THRESHOLD_DEFAULT);
    ui->sliderHalfOffset->setValue(0);
}
