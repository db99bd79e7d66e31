// The properties window after construction: its connections, the status
// refresh of the Device Info tab, the watch over a test print, the help menu,
// and the Media Info and Tools launchers.
#include "DvPrinterProperties.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QSemaphore>
#include <QTimer>
#include <QtDebug>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "CardSetupTab.h"
#include "DvCommon.h"
#include "DvCups.h"
#include "DeviceInfoTab.h"
#include "DvPaths.h"
#include "DvWaitUnit.h"
#include "MediaInfoDlg.h"
#include "SKCProtocol.h"
#include "SensorsTab.h"
#include "ToolsDlg.h"
#include "WindowPlacement.h"
#include "ui_DvPrinterProperties.h"

namespace {

// The Device Info status refresh's tick.
const int kStatusSeconds = 3;

const char* const kBusyText = "\nPrinter is busy at the moment. Please try again later.";

// The maker's web site; a setting, never a fixed address of ours.
QString HelpSite()
{
    // An unset variable and an empty one count the same: both give the built-in address. The
    // variable is read on each call, so nothing is cached here.
    const char* site = std::getenv("DV_HELP_SITE");
    QString text = QString::fromUtf8(site != nullptr && site[0] != '\0' ? site : "https://www.printer.example");
    // ShowHelp() appends paths that begin with a slash, so a setting that ends in one or more
    // slashes would otherwise give a doubled slash in the address.
    while (text.endsWith('/'))
        text.chop(1);
    return text;
}

// The help program: a desktop's opener, found on PATH, started without a shell.
const char* const kHelpProgram = "xdg-open";

// Copies at most size - 1 bytes of text and a NUL into field, never cutting
// a UTF-8 character in two.
void CopyCut(char* field, size_t size, const QByteArray& text)
{
    // Filling the whole field first supplies the closing NUL for any length copied below and
    // leaves no old bytes after the text. The size must be at least 1, because size - 1 is
    // computed on an unsigned type.
    std::memset(field, 0, size);
    size_t length = static_cast<size_t>(text.size());
    // A text exactly as long as the field is cut too, since its last byte belongs to the NUL: 8
    // bytes into a field of 8 keep at most 7.
    if (length >= size) {
        // text[length] is the first byte left out. While it is a UTF-8 continuation byte
        // (10xxxxxx), its character began earlier, so the cut moves back to that character's lead
        // byte. With size 4 and the bytes 'a' 'b' C3 A9, length starts at 3 and meets A9, goes to
        // 2, meets C3 and stops, so "ab" is copied.
        length = size - 1;
        while (length > 0 && (static_cast<unsigned char>(text[static_cast<int>(length)]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(field, text.constData(), length);
}

// One row of the connection table: sender (object name), signal, slot.
struct Wire {
    // Matched against the widget's object name in the form at run time. A renamed widget still
    // compiles; it shows up only as a logged warning and a control that does nothing.
    const char* sender;
    const char* signal;
    const char* slot;
};

// In the order they are made; where one signal feeds two slots, that order
// is the order they run in.
const Wire kWires[] = {
    {"tabWidget", SIGNAL(currentChanged(int)), SLOT(tabSelected())},
    {"chkBoxDisableMagEncoding", SIGNAL(stateChanged(int)), SLOT(DisabledMagEncoding(int))},
    {"radioKOptimize", SIGNAL(toggled(bool)), SLOT(EnableKWidget(bool))},
    {"radioYMCoptimize", SIGNAL(toggled(bool)), SLOT(EnableYMCWidget(bool))},
    {"btnOK", SIGNAL(clicked()), SLOT(OkBtnClicked())},
    {"btnApply", SIGNAL(clicked()), SLOT(SaveSettings())},
    {"btnCancel", SIGNAL(clicked()), SLOT(CancelBtnClicked())},
    {"sliderYellow", SIGNAL(valueChanged(int)), SLOT(SetColor(int))},
    {"sliderMagenta", SIGNAL(valueChanged(int)), SLOT(SetColor(int))},
    {"sliderCyan", SIGNAL(valueChanged(int)), SLOT(SetColor(int))},
    {"sliderKDye", SIGNAL(valueChanged(int)), SLOT(SetColor(int))},
    {"spinYellow", SIGNAL(valueChanged(int)), SLOT(SetColor(int))},
    {"spinMagenta", SIGNAL(valueChanged(int)), SLOT(SetColor(int))},
    {"spinCyan", SIGNAL(valueChanged(int)), SLOT(SetColor(int))},
    {"spinKDye", SIGNAL(valueChanged(int)), SLOT(SetColor(int))},
    {"sliderBrightnessYMC", SIGNAL(valueChanged(int)), SLOT(SetBrightness(int))},
    {"spinBrightnessYMC", SIGNAL(valueChanged(int)), SLOT(SetBrightness(int))},
    {"sliderContrastYMC", SIGNAL(valueChanged(int)), SLOT(SetContrast(int))},
    {"spinContrastYMC", SIGNAL(valueChanged(int)), SLOT(SetContrast(int))},
    {"sliderPreheatYMC", SIGNAL(valueChanged(int)), SLOT(SetPreheat(int))},
    {"spinPreheatYMC", SIGNAL(valueChanged(int)), SLOT(SetPreheat(int))},
    {"chkYMCRatio", SIGNAL(stateChanged(int)), SLOT(SetDefaultIntensity())},
    {"btnImgOptRestoreDefaultYMC", SIGNAL(clicked()), SLOT(SetDefaultValues())},
    {"cmboCardSource", SIGNAL(currentIndexChanged(int)), SLOT(EnableApplyBtn())},
    {"cmboCardDestination", SIGNAL(currentIndexChanged(int)), SLOT(EnableApplyBtn())},
    {"cmboImageSize", SIGNAL(currentIndexChanged(int)), SLOT(EnableApplyBtn())},
    {"cmboPrintOnBothSide", SIGNAL(currentIndexChanged(int)), SLOT(EnableApplyBtn())},
    {"cmboRotateImage", SIGNAL(currentIndexChanged(int)), SLOT(EnableApplyBtn())},
    {"cmboPrintnEncodeSameSide", SIGNAL(currentIndexChanged(int)), SLOT(EnableApplyBtn())},
    {"cmboRibbonCombination", SIGNAL(currentIndexChanged(int)), SLOT(EnableApplyBtn())},
    {"cmboMagType", SIGNAL(currentIndexChanged(int)), SLOT(EnableApplyBtn())},
    {"cmboMagType", SIGNAL(currentIndexChanged(int)), SLOT(MagTypeChanged(int))},
    {"cmboMagCoercivity", SIGNAL(currentIndexChanged(int)), SLOT(EnableApplyBtn())},
    {"cmboOrientation", SIGNAL(currentIndexChanged(int)), SLOT(EnableApplyBtn())},
    {"chkEncodeOnly", SIGNAL(stateChanged(int)), SLOT(EnableApplyBtn())},
    {"chkBoxDisableMagEncoding", SIGNAL(stateChanged(int)), SLOT(EnableApplyBtn())},
    {"chkMagEncoderVerification", SIGNAL(stateChanged(int)), SLOT(EnableApplyBtn())},
    {"chkUseHexEncodeTrack", SIGNAL(stateChanged(int)), SLOT(EnableApplyBtn())},
    {"cmboPrintOnBothSide", SIGNAL(currentIndexChanged(int)), SLOT(DualSideSettingsChanged())},
    {"cmboPrintnEncodeSameSide", SIGNAL(currentIndexChanged(int)), SLOT(PrintFrontImgOnBackSideSettingsChanged())},
    {"cmboRotateImage", SIGNAL(currentIndexChanged(int)), SLOT(RotateSettingsChanged())},
    {"cmboOrientation", SIGNAL(currentIndexChanged(int)), SLOT(OrientationSettingsChanged())},
    {"cmboRibbonCombination", SIGNAL(currentIndexChanged(int)), SLOT(RibbonCombinationChanged())},
    {"btnTestPrint", SIGNAL(clicked()), SLOT(TestPrintClicked())},
    {"btnCardSetupRestoreDefault", SIGNAL(clicked()), SLOT(RestoreCardSettingsClicked())},
    {"btnEncodingRestoreDefault", SIGNAL(clicked()), SLOT(SetEncodingDefault())},
    {"btnFrontKextract", SIGNAL(clicked()), SLOT(ExtractKPanelClicked())},
    {"btnBackKextract", SIGNAL(clicked()), SLOT(ExtractKPanelClicked())},
    {"btnFrontOv", SIGNAL(clicked()), SLOT(ExtractOverlayClicked())},
    {"btnBackOv", SIGNAL(clicked()), SLOT(ExtractOverlayClicked())},
    {"btnFrontSrExtract", SIGNAL(clicked()), SLOT(ExtractSrClicked())},
    {"btnBackSrExtract", SIGNAL(clicked()), SLOT(ExtractSrClicked())},
    {"rdoFilterNone", SIGNAL(toggled(bool)), SLOT(RadioBtnFilterClicked(bool))},
    {"rdoFilterNormal", SIGNAL(toggled(bool)), SLOT(RadioBtnFilterClicked(bool))},
    {"rdoFilterLow", SIGNAL(toggled(bool)), SLOT(RadioBtnFilterClicked(bool))},
    {"rdoFilterHigh", SIGNAL(toggled(bool)), SLOT(RadioBtnFilterClicked(bool))},
    {"rdoFilterLow", SIGNAL(toggled(bool)), SLOT(EnableApplyBtn())},
    {"rdoFilterNormal", SIGNAL(toggled(bool)), SLOT(EnableApplyBtn())},
    {"rdoFilterHigh", SIGNAL(toggled(bool)), SLOT(EnableApplyBtn())},
    {"rdoFilterNone", SIGNAL(toggled(bool)), SLOT(EnableApplyBtn())},
    {"btnMediaInfo", SIGNAL(clicked()), SLOT(MediaInfoClicked())},
    {"btnFrontPextract", SIGNAL(clicked()), SLOT(ExtractPpanelClicked())},
    {"btnBackPextract", SIGNAL(clicked()), SLOT(ExtractPpanelClicked())},
    {"cmboMonoConversion", SIGNAL(currentTextChanged(QString)), SLOT(MonoConversionChanged(QString))},
    {"btnRestoreDefautlsKopt", SIGNAL(clicked()), SLOT(SetKDefaultValues())},
    {"spinBrightnessK", SIGNAL(valueChanged(int)), SLOT(SetKBrightness(int))},
    {"sliderBrightnessK", SIGNAL(valueChanged(int)), SLOT(SetKBrightness(int))},
    {"spinContrastK", SIGNAL(valueChanged(int)), SLOT(SetKContrast(int))},
    {"sliderContrastK", SIGNAL(valueChanged(int)), SLOT(SetKContrast(int))},
    {"spinPreheatK", SIGNAL(valueChanged(int)), SLOT(SetKPreheat(int))},
    {"sliderPreheatK", SIGNAL(valueChanged(int)), SLOT(SetKPreheat(int))},
    {"spinThresholdK", SIGNAL(valueChanged(int)), SLOT(SetKThreshold(int))},
    {"sliderThresholdK", SIGNAL(valueChanged(int)), SLOT(SetKThreshold(int))},
    {"spinIntensityK", SIGNAL(valueChanged(int)), SLOT(SetKIntensity(int))},
    {"sliderIntensityK", SIGNAL(valueChanged(int)), SLOT(SetKIntensity(int))},
    {"rdoText", SIGNAL(clicked(bool)), SLOT(SetDefaultMonoOption())},
    {"rdoBarcode", SIGNAL(clicked(bool)), SLOT(SetDefaultMonoOption())},
    {"rdoMixed", SIGNAL(clicked(bool)), SLOT(SetDefaultMonoOption())},
    {"btnTools", SIGNAL(clicked()), SLOT(ToolsClicked())},
    {"btnFrontHalfPanel", SIGNAL(clicked()), SLOT(ShowHalfPanelOptions())},
    {"btnBackHalfPanel", SIGNAL(clicked()), SLOT(ShowHalfPanelOptions())},
    {"cmboKPanelFrontorBack", SIGNAL(currentIndexChanged(int)), SLOT(ShowFrontBackKOptimization(int))},
    {"Track1CmbType", SIGNAL(currentIndexChanged(int)), SLOT(Track1TypeChanged(int))},
    {"Track2CmbType", SIGNAL(currentIndexChanged(int)), SLOT(Track2TypeChanged(int))},
    {"Track3CmbType", SIGNAL(currentIndexChanged(int)), SLOT(Track3TypeChanged(int))},
    {"Track1BitDensity", SIGNAL(currentIndexChanged(int)), SLOT(EnableApplyBtn())},
    {"Track2BitDensity", SIGNAL(currentIndexChanged(int)), SLOT(EnableApplyBtn())},
    {"Track3BitDensity", SIGNAL(currentIndexChanged(int)), SLOT(EnableApplyBtn())},
    {"Track1ChrSize", SIGNAL(currentIndexChanged(int)), SLOT(EnableApplyBtn())},
    {"Track2ChrSize", SIGNAL(currentIndexChanged(int)), SLOT(EnableApplyBtn())},
    {"Track3ChrSize", SIGNAL(currentIndexChanged(int)), SLOT(EnableApplyBtn())},
    {"Track1LRCParity", SIGNAL(currentIndexChanged(int)), SLOT(EnableApplyBtn())},
    {"Track2LRCParity", SIGNAL(currentIndexChanged(int)), SLOT(EnableApplyBtn())},
    {"Track3LRCParity", SIGNAL(currentIndexChanged(int)), SLOT(EnableApplyBtn())},
    {"Track1StartSentinel", SIGNAL(textChanged(QString)), SLOT(EnableApplyBtn())},
    {"Track2StartSentinel", SIGNAL(textChanged(QString)), SLOT(EnableApplyBtn())},
    {"Track3StartSentinel", SIGNAL(textChanged(QString)), SLOT(EnableApplyBtn())},
    {"Track1SentinelOffset", SIGNAL(textChanged(QString)), SLOT(EnableApplyBtn())},
    {"Track2SentinelOffset", SIGNAL(textChanged(QString)), SLOT(EnableApplyBtn())},
    {"Track3SentinelOffset", SIGNAL(textChanged(QString)), SLOT(EnableApplyBtn())},
    {"Track1EndSentinel", SIGNAL(textChanged(QString)), SLOT(EnableApplyBtn())},
    {"Track2EndSentinel", SIGNAL(textChanged(QString)), SLOT(EnableApplyBtn())},
    {"Track3EndSentinel", SIGNAL(textChanged(QString)), SLOT(EnableApplyBtn())},
};
// A row added to or removed from the table must change this count as well, so a connection cannot
// vanish unnoticed in an edit.
static_assert(sizeof kWires / sizeof kWires[0] == 103, "the window makes 103 connections");

} // namespace

// ---- connections -------------------------------------------------------------

void DvPrinterProperties::ConstructGUIevents()
{
    // findChild() searches the whole tree below the window, so widgets deep inside the tabs are
    // found as well, but the form must already be built. Call this once only: Qt accepts duplicate
    // connections, and a second pass would make each slot run twice per signal. A row that fails
    // is logged and the others are still connected.
    for (const Wire& wire : kWires) {
        QObject* sender = findChild<QObject*>(QString::fromLatin1(wire.sender));
        if (sender == nullptr || !connect(sender, wire.signal, this, wire.slot))
            qWarning("No connection from %s", wire.sender);
    }
    // The mask character 9 takes one digit but does not require it, so an offset field holds a
    // single digit or stays empty.
    ui->Track1SentinelOffset->setInputMask("9");
    ui->Track2SentinelOffset->setInputMask("9");
    ui->Track3SentinelOffset->setInputMask("9");
}

// ---- help ---------------------------------------------------------------------

void DvPrinterProperties::ConstructHelpButtonMenuevents()
{
    // ShowHelp() tells the entries apart by object name, not by caption. Captions can be
    // translated freely, but the names set here must match the strings compared there.
    m_pProductAction = new QAction(tr("Product Manuals"), this);
    m_pProductAction->setObjectName("Product");
    m_pDriverAction = new QAction(tr("Driver Support"), this);
    m_pDriverAction->setObjectName("Driver");
    m_pTechnicalAction = new QAction(tr("Technical Support"), this);
    m_pTechnicalAction->setObjectName("Technical");
    m_pRepairAction = new QAction(tr("Request a Repair"), this);
    m_pRepairAction->setObjectName("Repair");

    // The menu belongs to the tool button and the actions to the window, because addAction() with
    // an existing action does not take ownership. Qt's parent links free them all, so they need no
    // delete.
    m_pHelpMenu = new QMenu(ui->toolButton);
    m_pHelpMenu->addAction(m_pProductAction);
    m_pHelpMenu->addAction(m_pDriverAction);
    m_pHelpMenu->addAction(m_pTechnicalAction);
    m_pHelpMenu->addAction(m_pRepairAction);
    // One connection on the menu serves all its entries, as triggered() carries the action that
    // was chosen.
    connect(m_pHelpMenu, SIGNAL(triggered(QAction*)), this, SLOT(ShowHelp(QAction*)));

    ui->toolButton->setPopupMode(QToolButton::InstantPopup);
    ui->toolButton->setMenu(m_pHelpMenu);
}

// Turns the chosen action's object name into one target, a web address or a local file, and hands
// it to the desktop's opener. An action without a target ends quietly.
void DvPrinterProperties::ShowHelp(QAction* action)
{
    if (action == nullptr)
        return;
    const QString name = action->objectName();
    QString target;
    if (name == "Product") {
        static const char* const kModels[] = {"410", "460", "710", "760"};
        for (const char* model : kModels) {
            // The first model number found anywhere in the printer's name wins, in table order; a
            // name containing 460 leads to the page "/rk460-info". A name with none of these
            // numbers leaves the target empty, and nothing is opened.
            if (m_strPrinterName.contains(QString::fromLatin1(model))) {
                target = HelpSite() + "/rk" + model + "-info";
                break;
            }
        }
    } else if (name == "Driver") {
        // This target is a file path rather than a web address; xdg-open accepts both.
        target = QString::fromStdString(DvPaths::DriverDir() + "help/Dorvel_Driver_Help.pdf");
    } else if (name == "Technical") {
        target = HelpSite() + "/support-contacts";
    } else if (name == "Repair") {
        target = HelpSite() + "/repair";
    }
    if (target.isEmpty())
        return;
    // The target is one argument of its own: nothing in it reaches a shell.
    if (!QProcess::startDetached(QString::fromLatin1(kHelpProgram), {target}))
        qDebug() << "Help could not be started:" << kHelpProgram << target;
}

// Prepares what LaunchHelp() needs: a private folder, a small script in it, and the remembered
// target. It returns false as soon as a step fails, and the target is then not replaced.
bool DvPrinterProperties::WriteLauncherScript(QString target)
{
    // The folder is made once and then reused. ExtractFileFromQtResource() shares it, and
    // whichever of the two runs first creates it.
    if (m_strHelpFolder.isEmpty()) {
        // mkdtemp() writes the final name over the six X characters in place, so it needs this
        // writable buffer, and the name is taken from the buffer afterwards. The folder it makes
        // is open to its owner only.
        QByteArray folder = QByteArray::fromStdString(DvPaths::Join(DvPaths::TmpDir(), "DvHelp.XXXXXX"));
        if (mkdtemp(folder.data()) == nullptr)
            return false;
        m_strHelpFolder = QString::fromLocal8Bit(folder);
    }
    // The target travels as the script's argument, never inside its text.
    const QByteArray path = QFile::encodeName(m_strHelpFolder + "/LaunchHelp.sh");
    // A script from an earlier call is emptied and rewritten. O_NOFOLLOW makes the open fail if
    // the name is a symbolic link. The mode includes execute permission because LaunchHelp()
    // starts the file directly; it applies only when the file is created.
    const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd < 0)
        return false;
    // The quotes around $1 keep a target with spaces as one argument, and exec replaces the shell
    // with the opener instead of leaving it waiting.
    static const char kScript[] = "#!/bin/sh\nexec xdg-open \"$1\"\n";
    // The size less one leaves the string's closing NUL out of the script. A short write counts as
    // a failure.
    const bool written = write(fd, kScript, sizeof kScript - 1) == static_cast<ssize_t>(sizeof kScript - 1);
    // The file is closed whether or not the write succeeded, and the result is checked because
    // some file systems report a write error only here. It must also be closed before it is
    // started, since Linux refuses to run a file that is open for writing.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed)
        return false;
    // Set last, once the script is complete: LaunchHelp() takes a filled target as the sign that
    // there is something to start.
    m_strHelpTarget = target;
    return true;
}

// Needs a successful WriteLauncherScript() first, and returns false without one. True means only
// that the script was started, not that the opener could show the target.
bool DvPrinterProperties::LaunchHelp()
{
    if (m_strHelpFolder.isEmpty() || m_strHelpTarget.isEmpty())
        return false;
    return QProcess::startDetached(m_strHelpFolder + "/LaunchHelp.sh", {m_strHelpTarget});
}

// Copies the manual from the program's resources to a real file, because other programs cannot
// open a ":/" path. Returns the file's path, or a null string if any step fails.
QString DvPrinterProperties::ExtractFileFromQtResource()
{
    QFile resource(":/Images/help/Dorvel_Driver_Help.pdf");
    if (!resource.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = resource.readAll();
    if (m_strHelpFolder.isEmpty()) {
        QByteArray folder = QByteArray::fromStdString(DvPaths::Join(DvPaths::TmpDir(), "DvHelp.XXXXXX"));
        if (mkdtemp(folder.data()) == nullptr)
            return QString();
        m_strHelpFolder = QString::fromLocal8Bit(folder);
    }
    const QString path = m_strHelpFolder + "/Dorvel_Driver_Help.pdf";
    // The mode gives the owner read and write but no execute permission, unlike the launcher
    // script in the same folder, as this file is only read.
    const int fd = open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                        0600);
    if (fd < 0)
        return QString();
    const bool written = write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
    const bool closed = ::close(fd) == 0;
    // The path is returned only when every byte was written and the close succeeded, so a caller
    // is not handed a truncated manual.
    return written && closed ? path : QString();
}

// ---- status refresh -------------------------------------------------------------

void DvPrinterProperties::CreateStatusUpdateEvent()
{
    // A single permit, taken by UpdateStatusEvent() so that one status read cannot start inside
    // another.
    m_pStatusSemaphore = new QSemaphore(1);
    m_pStatusTimer = new QTimer(this);
    connect(m_pStatusTimer, SIGNAL(timeout()), this, SLOT(UpdateStatusEvent()));
    m_pStatusTimer->start(DvWaitMs(kStatusSeconds));
    // The status line's words take no more room than the line keeps.
    DvRefreshPause::ReserveRoom(*ui->gridLayout_2, 1, *ui->PrinterStatusLabel);
    // Drops a link still held from before. GetPrinterStatus() opens one for each read, and
    // ToolsClicked() tests this pointer for null before it makes its own, so it must not be left
    // dangling.
    delete m_pSKCProtocol;
    m_pSKCProtocol = nullptr;
}

void DvPrinterProperties::ShowStatusRead(DvStatusRead read)
{
    // Must come first: NoAnswer() and Note() below are asked of the same object and have to
    // reflect this read.
    m_statusPause.After(read);
    if (read == DvStatusRead::Failed)
        qDebug() << "The printer did not answer; the status refresh tries again in"
                 << DvRefreshPause::kRetrySeconds << "s";
    // An answer with the state wrote the line itself; one without keeps it.
    if (m_statusPause.NoAnswer())
        ui->PrinterStatusLabel->setText(m_statusPause.Note());
}

// Runs on each tick of the status timer and reads the printer only if nothing else claims it: the
// first tab is showing, no busy state is set and no Tools page is current. TickReads() is asked
// after these checks, so ticks dropped here do not reach it.
void DvPrinterProperties::UpdateStatusEvent()
{
    if (ui->tabWidget->currentIndex() != 0 || IsBusy() || g_CurrentToolsTab != -1)
        return;
    if (!m_statusPause.TickReads())
        return;
    // tryAcquire() returns at once instead of waiting. Waiting would hang the window, because the
    // holder of the permit is an outer call on this same thread.
    if (m_pStatusSemaphore == nullptr || !m_pStatusSemaphore->tryAcquire())
        return;
    // Handles waiting paint and input events before the read occupies this thread. Another timer
    // tick may be delivered in here; that nested call finds no permit and returns.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    GetPrinterStatus();
    m_pStatusSemaphore->release();
}

void DvPrinterProperties::GetPrinterStatus()
{
    qDebug().noquote().nospace() << "Update... " << m_strPrinterName;
    // The pointer is overwritten without a delete, so it must be null on entry; the link is
    // deleted and the pointer cleared again at the end of this method.
    m_pSKCProtocol = new SKCProtocol(strPrinterName, true);
    // A link that did not open (refused, unplugged) is a failed read too.
    DvStatusRead read = DvStatusRead::Failed;
    if (m_pSKCProtocol->GetDeviceStatus() >= 1) {
        DeviceInfoTab deviceInfo(ui);
        deviceInfo.m_skipRibbonInfo = true;
        // The tab object lives for this one read only, so the feeder mode is lent to it from the
        // window and taken back afterwards. That carries the mode from one tick to the next.
        deviceInfo.m_lastFeederMode = m_nPrinterFeederMode;
        deviceInfo.RefreshStatus(m_pSKCProtocol);
        m_nPrinterFeederMode = deviceInfo.m_lastFeederMode;
        read = deviceInfo.m_statusRead;
    }
    // Reached on failure as well as success, so the pause learns the outcome of each read.
    ShowStatusRead(read);
    delete m_pSKCProtocol;
    m_pSKCProtocol = nullptr;
}

// ---- test print -----------------------------------------------------------------

void DvPrinterProperties::TestPrintClicked()
{
    // Set before the job is sent, so that a status tick does not read the printer while the test
    // card is prepared. EndJobWatch() clears it.
    SetBusy(BusyWatch);
    // Zero stands for no job. If the id is still not positive at the first CheckJobStatus(), the
    // watch ends there and the busy state is cleared.
    m_nTestJobId = 0;
    CardSetupTab::ProcessTestCard(m_nTestJobId);
    CreateJobStatusEvent();
}

// Starts the watch over the test job. A running timer is left alone so that its next tick is not
// put off, a stopped one is started again, and a missing one is created.
void DvPrinterProperties::CreateJobStatusEvent()
{
    if (jobTimer != nullptr) {
        qDebug("jobTimer is active");
        if (jobTimer->isActive())
            return;
    } else {
        qDebug("jobTimer is creating");
        // Created without a parent, so nothing but an explicit delete frees it; EndJobWatch() does
        // that.
        jobTimer = new QTimer();
        connect(jobTimer, SIGNAL(timeout()), this, SLOT(CheckJobStatus()));
    }
    jobTimer->start(DvWaitMs(3));
}

void DvPrinterProperties::EndJobWatch()
{
    if (jobTimer != nullptr) {
        jobTimer->stop();
        delete jobTimer;
        // The null pointer is what the other methods test: CheckJobStatus() returns on it, and
        // CreateJobStatusEvent() builds a new timer.
        jobTimer = nullptr;
    }
    ClearBusy(BusyWatch);
}

// One tick of the watch: looks up the test job in the queue's list and ends the watch when the job
// is done, has left the list, or can no longer be followed.
void DvPrinterProperties::CheckJobStatus()
{
    if (jobTimer == nullptr)
        return;
    SetBusy(BusyWatch);
    if (m_strPrinterName.isEmpty() || m_nTestJobId <= 0) {
        EndJobWatch();
        return;
    }
    std::vector<DvCups::Job> jobs;
    if (!m_cups.Jobs(m_strPrinterName.toUtf8().toStdString(), jobs)) {
        // Scheduler gone or queue deleted: nothing left to watch.
        qDebug() << "Job list of" << m_strPrinterName << "not read; watch ended";
        EndJobWatch();
        return;
    }
    // Placed after the list was read, so a failed read ends the watch without claiming that a
    // print is running.
    ui->PrinterStatusLabel->setText("Printing");
    bool listed = false;
    bool finished = false;
    for (const DvCups::Job& job : jobs) {
        if (job.id != m_nTestJobId)
            continue;
        listed = true;
        // In the IPP job states that CUPS uses, 4 is held, 6 stopped, 7 canceled, 8 aborted and 9
        // completed. Each of these ends the watch, while a pending (3) or processing (5) job is
        // looked at again on the next tick. A held or aborted job therefore also ends with
        // "Ready".
        finished = job.state == 4 || (job.state >= 6 && job.state <= 9);
        break;
    }
    // CUPS drops only finished jobs from its list.
    if (finished || !listed) {
        qDebug("Job Completed\n");
        EndJobWatch();
        // Replaces the "Printing" written earlier in this same call.
        ui->PrinterStatusLabel->setText("Ready");
    }
}

// ---- Media Info and Tools ---------------------------------------------------------

void DvPrinterProperties::MediaInfoClicked()
{
    if (IsBusy()) {
        ShowMessageBox(QString::fromLatin1(kBusyText), QString::fromUtf8(kDvAppTitle), QMessageBox::Information);
        return;
    }
    // Stays set until the dialog closes. exec() runs its own event loop in which the status timer
    // keeps ticking, and UpdateStatusEvent() turns back while the window is busy.
    SetBusy(BusyMediaInfo);
    MediaInfoDlg dialog(this);
    m_pSKCProtocol = new SKCProtocol(strPrinterName, true);
    MediaStatus status;
    // Cleared first, so that a field the read does not fill holds zeros rather than stray bytes.
    std::memset(&status, 0, sizeof status);
    // The media is asked for only after the device status came back positive; a silent printer and
    // a failed media read both lead to SetNoAnswer().
    if (m_pSKCProtocol->GetDeviceStatus() > 0 && m_pSKCProtocol->PxReadMediaStatus(status)) {
        // The dialog shows the ribbon name from the window's own label, cut to fit the field, in
        // place of the description the printer sent.
        CopyCut(status.ribbon.description, sizeof status.ribbon.description, ui->lblRibbonType->text().toUtf8());
        dialog.SetMediaInfo(&status);
    } else {
        dialog.SetNoAnswer();
    }
    // The link is released before the dialog opens, so it is not held for as long as the user
    // leaves the dialog up.
    delete m_pSKCProtocol;
    m_pSKCProtocol = nullptr;
    PlaceWindow(dialog);
    dialog.exec();
    ClearBusy(BusyMediaInfo);
}

// Reads the cleaning card count, then runs the Tools dialog on the window's data. Unlike the Media
// Info launcher it sets no busy state here; the status refresh is held off by g_CurrentToolsTab
// for as long as that is not -1.
void DvPrinterProperties::ToolsClicked()
{
    if (IsBusy()) {
        ShowMessageBox(QString::fromLatin1(kBusyText), QString::fromUtf8(kDvAppTitle), QMessageBox::Information);
        return;
    }
    // Started before a link is made, so the time to open one counts as well. Slow() is given the
    // link, so it has to be called before the delete.
    const SlowReadClock clock;
    if (m_pSKCProtocol == nullptr)
        m_pSKCProtocol = new SKCProtocol(strPrinterName, true);
    // -1: no count came, which the cleaning page shows as such.
    if (!m_pSKCProtocol->PxGetCleaningCardCount(m_nCleaningCardCount))
        m_nCleaningCardCount = -1;
    const bool slow = clock.Slow(*m_pSKCProtocol);
    delete m_pSKCProtocol;
    m_pSKCProtocol = nullptr;

    ToolsDlg* tools = new ToolsDlg(this, slow);
    // Shown only: each Tools write reads the configuration afresh.
    tools->m_shown = m_printerConfig;
    // A pointer to the window's own record, not a copy. The dialog is deleted before this method
    // returns, so the pointer does not outlive its use.
    tools->m_pPrinterInfo = &m_printerInfo;
    tools->m_nCleaningCardCount = m_nCleaningCardCount;
    tools->m_RibbonType = ui->lblRibbonType->text();
    tools->m_pStatusLabel = ui->PrinterStatusLabel;
    PlaceWindow(*tools);
    tools->exec();
    // Reset after the dialog closes, whichever page was open last; with any other value
    // UpdateStatusEvent() would skip every later tick.
    g_CurrentToolsTab = -1;
    // A dialog left alive would keep reading the printer.
    delete tools;
}

// ---- small slots ------------------------------------------------------------------

void DvPrinterProperties::EnableApplyBtn()
{
    ui->btnApply->setEnabled(true);
}

// toggled() fires both for the button switched off and for the one switched on, so one change of
// filter calls this twice. That does no harm, as it only enables Apply.
void DvPrinterProperties::RadioBtnFilterClicked(bool)
{
    ui->btnApply->setEnabled(true);
}

void DvPrinterProperties::SavePrinterLog()
{
    ShowMessageBox("Printer logs saved successfully.\t", QString::fromUtf8(kDvAppTitle), QMessageBox::Information);
    ui->btnApply->setEnabled(true);
}

// Works in both directions despite its name: a label such as "Black" disables the button, and a
// later one such as "YMCKO" enables it again. Call it after the ribbon label is set, because both
// predicates read that label.
void DvPrinterProperties::DisableMediaInfoButton()
{
    ui->btnMediaInfo->setEnabled(!(IsMonochromeRibbon() || IsHologramRibbon()));
}
