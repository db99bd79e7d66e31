#include "CleaningStatusDlg.h"

#include "DvCommon.h"
#include "DvDebug.h"
#include "SKCProtocol.h"
#include "ui_CleaningStatusDlg.h"

namespace {

const char* const kCancel = "Cancel";
const char* const kClose = "Close";

// What one cleaning state shows; null leaves that part as it is.
struct StateView {
    int enable;        // 1 enable, 0 disable, -1 leave
    const char* button;
    const char* title;
    const char* status;
};

const StateView kStateViews[] = {
    /* 0 */ {0, nullptr, "Cleaning", "Cleaning in progress..."},
    /* 1 */ {0, nullptr, "Cleaning", "Start cleaning"},
    /* 2 */ {-1, nullptr, nullptr, "Remove ribbon."},
    /* 3 */ {-1, nullptr, nullptr, "Remove cards."},
    /* 4 */ {-1, nullptr, nullptr, "Remove ribbon and cards."},
    /* 5 */ {-1, nullptr, "Ready to clean", "Insert cleaning card in manual feed slot."},
    /* 6 */ {1, kClose, "Cleaning completed", "Reload ribbon."},
    /* 7 */ {1, kClose, "Cleaning completed", "Reload ribbon and cards."},
    /* 8 */ {1, kClose, "Cleaning cancelled", ""},
};

// An answer that came but named no cleaning state.
const char* const kNoStateWord = "The printer answered without a cleaning state.";

const char* const kNotReady = "The printer is not ready for cleaning.\nThe cleaning process will start automatically "
                              "after all errors\nhave been resolved.";
const char* const kJammed = "The cleaning card is jammed in the printer.  Open the print cover, \nclear the jam "
                            "using the yellow wheel, and close the print cover.\nThe cleaning card will be ejected.  "
                            "Initiate cleaning again with a\nnew cleaning card.";

} // namespace

CleaningStatusDlg::CleaningStatusDlg(QWidget* parent, std::unique_ptr<SKCProtocol> link)
    : QDialog(parent)
    , ui(new Ui_CleaningStatusDlg)
{
    setupUi();
    ui->lblTitle->setText(QStringLiteral("Preparing to clean"));
    ui->lblStatus->setText(QStringLiteral("Preparing to clean"));

    m_thread = new CleaningThread(std::move(link));
    m_thread->setParent(this);
    setFixedSize(size());
    connect(ui->btnCancel, SIGNAL(clicked()), this, SLOT(btnCancelClicked()));
    connect(m_thread, SIGNAL(processStatus(int)), this, SLOT(refreshDlg(int)));
    connect(m_thread, SIGNAL(generalError(int)), this, SLOT(takeGeneralError(int)));
    connect(m_thread, SIGNAL(abortTaken()), this, SLOT(showAbortTaken()));
    m_thread->start();
}

CleaningStatusDlg::~CleaningStatusDlg()
{
    ReleaseThread();
    delete ui;
}

void CleaningStatusDlg::setupUi()
{
    resize(450, 190);
    setWindowTitle(QStringLiteral("Cleaning"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint
        | Qt::WindowCloseButtonHint);
    ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
}

void CleaningStatusDlg::ShowState(int state)
{
    const StateView& view = kStateViews[state];
    if (view.enable >= 0)
        ui->btnCancel->setEnabled(view.enable == 1);
    if (view.button)
        ui->btnCancel->setText(QString::fromLatin1(view.button));
    if (view.title)
        ui->lblTitle->setText(QString::fromLatin1(view.title));
    if (view.status)
        ui->lblStatus->setText(QString::fromLatin1(view.status));
}

void CleaningStatusDlg::refreshDlg(int state)
{
    // A report still queued when the run ended belongs to no open dialog.
    if (m_bEnded)
        return;
    hDebugPrint("Cleaning Status %d\n", state);
    // No answer is no state: not progress, not the start of the cleaning,
    // not the cancel's end.
    if (state == CleaningThread::kNoAnswer || state == CleaningThread::kNoStateWord) {
        ShowNoAnswer(state == CleaningThread::kNoAnswer ? kDvNoAnswerText : kNoStateWord);
        return;
    }
    EndNoAnswer();
    // After "Cancel" only the printer's answer to the abort shows the end;
    // a state read before the abort went out is not the cleaning's state.
    if (m_bCancelled)
        return;

    if (state >= Serak::CLEANING_STATE_CLEANING && state <= Serak::CLEANING_STATE_CLEANING_ABORTED)
        ShowState(state);
    switch (state) {
    case Serak::CLEANING_STATE_CLEANING:
        m_bStarted = true;
        break;
    case Serak::CLEANING_STATE_NOT_IN_PROGRESS: {
        hDebugPrint("CLEANING_STATUS_NOT_IN_PROGRESS\n");
        if (!m_bStarted) {
            ui->lblTitle->setText(QStringLiteral("Preparing to clean."));
            ui->lblStatus->setText(QString::fromLatin1(kNotReady));
            ui->btnCancel->setEnabled(true);
            break;
        }
        // The thread read the general status just before this 9.
        const int error = m_generalError;
        m_generalError = -1;
        if (error >= 1) {
            if (m_thread)
                m_thread->Stop();
            ui->lblTitle->setText(QStringLiteral("Cleaning failed."));
            ui->lblStatus->setText(QString::fromLatin1(kJammed));
            ui->btnCancel->setEnabled(true);
            ui->btnCancel->setText(QString::fromLatin1(kClose));
        }
        break;
    }
    default:
        break;
    }
}

void CleaningStatusDlg::ShowNoAnswer(const char* words)
{
    if (!m_bSilent) {
        m_beforeSilence = {ui->lblTitle->text(), ui->lblStatus->text(), ui->btnCancel->text(),
                           ui->btnCancel->isEnabled()};
        m_bSilent = true;
    }
    ui->lblStatus->setText(QString::fromUtf8(words));
    ui->btnCancel->setText(QString::fromLatin1(kClose));
    ui->btnCancel->setEnabled(true);
}

void CleaningStatusDlg::EndNoAnswer()
{
    if (!m_bSilent)
        return;
    m_bSilent = false;
    ui->lblTitle->setText(m_beforeSilence.title);
    ui->lblStatus->setText(m_beforeSilence.status);
    ui->btnCancel->setText(m_beforeSilence.button);
    ui->btnCancel->setEnabled(m_beforeSilence.enabled);
}

void CleaningStatusDlg::takeGeneralError(int error)
{
    m_generalError = error;
}

void CleaningStatusDlg::showAbortTaken()
{
    if (m_bEnded)
        return;
    EndNoAnswer();
    ShowState(Serak::CLEANING_STATE_CLEANING_ABORTED);
}

void CleaningStatusDlg::btnCancelClicked()
{
    if (ui->btnCancel->text() != QLatin1String(kCancel)) {
        close();
        return;
    }
    // The thread sends the abort once its exchange under way has ended.
    ui->btnCancel->setEnabled(false);
    m_bCancelled = true;
    if (m_thread)
        m_thread->AskAbort();
}

void CleaningStatusDlg::ReleaseThread()
{
    if (!m_thread)
        return;
    disconnect(m_thread, nullptr, this, nullptr);
    CleaningThread::Release(m_thread);
    m_thread = nullptr;
}

// "Close", the window's close button and Escape all end here; Escape does not
// pass closeEvent. Nothing here waits for the printer.
void CleaningStatusDlg::done(int result)
{
    m_bEnded = true;
    ReleaseThread();
    QDialog::done(result);
}
