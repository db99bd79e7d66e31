/*
 * Shows one printer operation as a progress bar moved by the reports of a StatusThread. With
 * confirm, Ok sends the command and starts the polling; without it the constructor starts the
 * polling. Each report that is not done adds one step, a done report fills the bar, and a bar that
 * fills up by steps alone shows the error text.
 */
#include "DiagnosticsStatusDlg.h"

#include <QCloseEvent>

#include "DeviceCommand.h"
#include "SKCProtocol.h"
#include "StatusThread.h"
#include "ui_DiagnosticsStatusDlg.h"

const char* const DiagnosticsStatusDlg::kErrorText = "Some error occurs, please check the printer manually.";

DiagnosticsStatusDlg::DiagnosticsStatusDlg(QWidget* parent, SKCProtocol* link, QString title, QString prompt,
    bool confirm)
    : QDialog(parent)
    , ui(new Ui::DiagnosticsStatusDlg)
    , m_thread(nullptr)
    , m_link(link)
{
    ui->setupUi(this);
    setWindowTitle(title);
    ui->lblStatus->setText(prompt);
    ui->progressBar->setValue(0);

    m_thread = new StatusThread(link);
    m_thread->setParent(this);

    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
        | Qt::CustomizeWindowHint);
    setFixedSize(size());

    connect(ui->btnCancel, SIGNAL(clicked()), this, SLOT(btnCancelClicked()));
    connect(m_thread, SIGNAL(processStatus(bool)), this, SLOT(progressBarUpdate(bool)));

    if (confirm) {
        connect(ui->btnOK, SIGNAL(clicked()), this, SLOT(btnOKClicked()));
    } else {
        ui->btnOK->hide();
        ui->btnCancel->setEnabled(false);
        // Still 0 here: the caller can set its start value only after the constructor, so that
        // value first counts at the next report.
        ui->progressBar->setValue(m_progressValue);
        m_thread->start();
    }
}

DiagnosticsStatusDlg::~DiagnosticsStatusDlg()
{
    // Joined before the delete, because destroying a QThread that still runs ends the program.
    StopThread();
    delete m_thread;
    delete ui;
}

void DiagnosticsStatusDlg::SetInfo(int kind, QString text)
{
    if (kind == 2)
        m_runningText = text;
    else if (kind == 3)
        m_doneText = text;
}

void DiagnosticsStatusDlg::btnOKClicked()
{
    ui->btnOK->setEnabled(false);
    ui->btnCancel->setEnabled(false);
    ui->lblStatus->setText(m_runningText);
    ui->progressBar->setValue(m_progressValue);
    // The command's exchange is over before the thread starts, so the two do not use the link at
    // the same time.
    if (m_command)
        SendDeviceCommand(m_link, *m_command);
    m_thread->start();
}

void DiagnosticsStatusDlg::progressBarUpdate(bool done)
{
    if (done) {
        // An alarm also brings the printer to rest, but it is no success.
        const bool alarm = m_thread->LastState() == Serak::PRINTER_STATE_ALARM_HANDLING;
        ui->lblStatus->setText(alarm ? QString::fromLatin1(kErrorText) : m_doneText);
        ui->btnCancel->setEnabled(true);
        ui->progressBar->setValue(100);
        return;
    }
    m_progressValue += m_progressStep;
    // From 30 in steps of 10 the seventh report gets here. Polling goes on, so a later done report
    // can still replace the error text.
    if (m_progressValue > 99) {
        m_progressValue = 100;
        ui->btnCancel->setEnabled(true);
        ui->lblStatus->setText(QString::fromLatin1(kErrorText));
    }
    ui->progressBar->setValue(m_progressValue);
}

void DiagnosticsStatusDlg::StopThread()
{
    // Closing can come through here more than once; after the first join the thread no longer runs
    // and the call does nothing.
    if (m_thread && m_thread->isRunning()) {
        m_thread->Stop();
        m_thread->quit();
        m_thread->wait();
    }
}

void DiagnosticsStatusDlg::btnCancelClicked()
{
    close();
}

void DiagnosticsStatusDlg::closeEvent(QCloseEvent* event)
{
    StopThread();
    QDialog::closeEvent(event);
}

// "Close", the window's close button and Escape all end here; Escape does not
// pass closeEvent.
void DiagnosticsStatusDlg::done(int result)
{
    StopThread();
    QDialog::done(result);
}
