/*
 * Fills the form's ribbon fields from a printer status record, or puts a no-answer text in their
 * place. The constructor creates the widgets that both calls write to and fixes the window at the
 * form's size. A null record leaves the labels and the bar untouched.
 */
#include "MediaInfoDlg.h"

#include <cstring>

#include "DvCommon.h"
#include "ui_MediaInfoDlg.h"

namespace {

// A fixed text field of the printer's answer, up to its NUL or its end.
template <size_t N>
QString FieldText(const char (&field)[N])
{
    return QString::fromUtf8(field, static_cast<int>(strnlen(field, N)));
}

} // namespace

MediaInfoDlg::MediaInfoDlg(QWidget* parent)
    : QDialog(parent, Qt::WindowFlags())
    , ui(new Ui::MediaInfoDlg)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::CustomizeWindowHint);
    connect(ui->btnOK, SIGNAL(clicked()), this, SLOT(close()));
    setFixedSize(size());
}

MediaInfoDlg::~MediaInfoDlg()
{
    // Frees just the holder of the widget pointers; the widgets are children of the dialog, and Qt
    // deletes them.
    delete ui;
}

void MediaInfoDlg::SetMediaInfo(MediaStatus* status)
{
    m_pMediaStatus = status;
    if (status == nullptr)
        return;
    ui->progressBarRibbon->setRange(-1, 0);
    ui->progressBarRibbon->setValue(-1);
    ui->progressBarRibbon->setEnabled(false);
    ui->progressBarRibbon->setFormat(QString());

    const _MediaStatusInfo& ribbon = status->ribbon;
    ui->lblImgCount->setText(QString::asprintf("%s %d of %d", ui->lblImgCount->text().toUtf8().constData(),
                                               ribbon.panels_remaining, ribbon.initial_size));
    ui->lblRibbonPartNo->setText(FieldText(ribbon.part_number));
    ui->lblRibbonType->setText(FieldText(ribbon.description));

    // The range comes before the value because QProgressBar ignores a value outside its range: 40
    // panels of 100 fill 40 percent.
    ui->progressBarRibbon->setRange(0, ribbon.initial_size);
    ui->progressBarRibbon->setValue(ribbon.panels_remaining);
    ui->progressBarRibbon->setEnabled(true);
}

void MediaInfoDlg::SetNoAnswer()
{
    ui->lblImgCount->setText(QString::fromUtf8(kDvNoAnswerText));
    ui->lblRibbonPartNo->clear();
    ui->lblRibbonType->clear();
    // A range of 0 to 0 would make Qt show a moving busy bar; 0 to 1 with value 0 is an empty one.
    ui->progressBarRibbon->setRange(0, 1);
    ui->progressBarRibbon->setValue(0);
    ui->progressBarRibbon->setTextVisible(false);
    ui->progressBarRibbon->setEnabled(false);
}
