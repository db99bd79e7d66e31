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

const char* const kNotReady = "The printer is not ready for cleaning.\nThe cleaning process will start automatically "
                              "after all errors\nhave been resolved.";
const char* const kJammed = "The cleaning card is jammed in the printer.  Open the print cover, \nclear the jam "
                            "using the yellow wheel, and close the print cover.\nThe cleaning card will be ejected.  "
                            "Initiate cleaning again with a\nnew cleaning card.";

} // namespace

CleaningStatusDlg::CleaningStatusDlg(QWidget* parent, SKCProtocol* link)
    : QDialog(parent)
    , m_link(link)
    , ui(new Ui_CleaningStatusDlg)
    , m_linkLock(link)
{
    setupUi();
    ui->lblTitle->setText(QStringLiteral("Preparing to clean"));
    ui->lblStatus->setText(QStringLiteral("Preparing to clean"));

    m_thread = new CleaningThread(m_linkLock);
    m_thread->setParent(this);
    setFixedSize(size());
    connect(ui->btnCancel, SIGNAL(clicked()), this, SLOT(btnCancelClicked()));
    connect(m_thread, SIGNAL(processStatus(int)), this, SLOT(refreshDlg(int)));
    connect(m_thread, SIGNAL(finished()), this, SLOT(threadEnded()));
    m_thread->start();
}

CleaningStatusDlg::~CleaningStatusDlg()
{
    StopThread();
    delete m_thread;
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
    if (state == CleaningThread::kNoAnswer) {
        ShowNoAnswer();
        return;
    }
    EndNoAnswer();
    if (m_bCancelled)
        state = Serak::CLEANING_STATE_CLEANING_ABORTED;

    if (state >= Serak::CLEANING_STATE_CLEANING && state <= Serak::CLEANING_STATE_CLEANING_ABORTED)
        ShowState(state);
    switch (state) {
    case Serak::CLEANING_STATE_CLEANING:
        m_bStarted = true;
        break;
    case Serak::CLEANING_STATE_RELOAD_RIBBON_AND_CARDS:
        m_thread->Stop();
        break;
    case Serak::CLEANING_STATE_CLEANING_ABORTED:
        m_bCancelShown = true;
        break;
    case Serak::CLEANING_STATE_NOT_IN_PROGRESS: {
        hDebugPrint("CLEANING_STATUS_NOT_IN_PROGRESS\n");
        if (!m_bStarted) {
            ui->lblTitle->setText(QStringLiteral("Preparing to clean."));
            ui->lblStatus->setText(QString::fromLatin1(kNotReady));
            ui->btnCancel->setEnabled(true);
            break;
        }
        Serak::SKGeneralStatus general;
        {
            std::unique_lock<std::mutex> held = m_linkLock.ForGui();
            m_linkLock.Link()->PxGetGeneralStatus(general);
        }
        if (general.error >= 1) {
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

void CleaningStatusDlg::ShowNoAnswer()
{
    if (!m_bSilent) {
        m_beforeSilence = {ui->lblTitle->text(), ui->lblStatus->text(), ui->btnCancel->text(),
                           ui->btnCancel->isEnabled()};
        m_bSilent = true;
    }
    ui->lblStatus->setText(QString::fromUtf8(kDvNoAnswerText));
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

void CleaningStatusDlg::threadEnded()
{
    // After a silence nothing says the printer took the abort.
    if (m_bEnded || !m_bCancelled || m_bCancelShown || m_bSilent)
        return;
    ShowState(Serak::CLEANING_STATE_CLEANING_ABORTED);
    m_bCancelShown = true;
}

void CleaningStatusDlg::btnCancelClicked()
{
    if (ui->btnCancel->text() != QLatin1String(kCancel)) {
        m_thread->Stop();
        close();
        return;
    }
    ui->btnCancel->setEnabled(false);
    m_thread->Stop();
    {
        char element[] = "clean";
        char text[] = "abort";
        char argument[] = "";
        std::unique_lock<std::mutex> held = m_linkLock.ForGui();
        m_linkLock.Link()->SKWSendDeviceControlCommands(element, text, argument, false);
    }
    m_bCancelled = true;
}

void CleaningStatusDlg::StopThread()
{
    if (m_thread) {
        m_thread->Stop();
        m_thread->wait();
    }
}

// "Close", the window's close button and Escape all end here; Escape does not
// pass closeEvent.
void CleaningStatusDlg::done(int result)
{
    StopThread();
    m_bEnded = true;
    QDialog::done(result);
}
