#include "SensorsTab.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QTimer>

#include <cstring>
#include <memory>

#include "DvCommon.h"
#include "DvDebug.h"
#include "DvWaitUnit.h"
#include "PrinterContext.h"
#include "SKCProtocol.h"
#include "ToolsDlg.h"
#include "ui_ToolsDlg.h"

namespace {

const int kRefreshSeconds = 2;

// The form's word for a state the printer did not report.
const char kNotKnown[] = "NA";

// A state word within its field: the printer's words need not end inside it.
template <size_t N>
QByteArray Word(const char (&field)[N])
{
    return QByteArray(field, static_cast<int>(strnlen(field, N)));
}

// One label: the word, the word that selects the first text, the two texts.
struct SensorRule {
    QLabel* label;
    QByteArray word;
    const char* match;
    const char* whenMatching;
    const char* otherwise;
};

} // namespace

bool SlowReadClock::Slow(const SKCProtocol& link) const
{
    return link.LinkTimedOut() || m_clock.elapsed() > DvWaitMs(kRefreshSeconds);
}

SensorsTab::SensorsTab(Ui::ToolsDlg& form, bool paused)
    : QObject(nullptr)
    , ui(form)
{
    // Never the form's sample words: until a read gives a state it is not
    // known.
    ShowSensors(nullptr);
    ui.lblSensorsNote->clear();
    if (paused) {
        // This page read nothing: no words of its own, only no ticks.
        m_pause.Rest();
    } else {
        FillSensorsFields();
    }
    CreateSensorUpdateEvent();
}

SensorsTab::~SensorsTab()
{
    if (m_pSensorTimer)
        m_pSensorTimer->stop();
    delete m_pSensorTimer;
    delete m_pSensorSemaphore;
}

void SensorsTab::FillSensorsFields()
{
    Serak::_SKPrinterSensorInfo info;
    memset(&info, 0, sizeof info);
    bool read = false;
    bool slow = false;
    {
        const SlowReadClock clock;
        std::unique_ptr<SKCProtocol> link(new SKCProtocol(GetPrinterName(), true));
        if (link->GetDeviceStatus() > 0)
            read = link->GetSensorInfo(info);
        slow = clock.Slow(*link);
    }
    // A link that did not open, an exchange that failed and an answer that
    // holds no state word of the page are all failed reads.
    const bool state = ShowSensors(read ? &info : nullptr);
    m_pause.After(state ? DvStatusRead::State : DvStatusRead::Failed);
    // An answer that came late is shown all the same; the ticks then rest
    // so that the page does not freeze at each of them.
    if (state && slow)
        m_pause.Rest();
    ui.lblSensorsNote->setText(m_pause.Note());
}

bool SensorsTab::ShowSensors(const Serak::_SKPrinterSensorInfo* read)
{
    Serak::_SKPrinterSensorInfo none;
    memset(&none, 0, sizeof none);
    const Serak::_SKPrinterSensorInfo& info = read ? *read : none;
    const SensorRule rules[] = {
        {ui.lblFeederCover, Word(info.feeder_door_open), "no", "Closed", "Open"},
        {ui.lblCardPresent, Word(info.out_of_cards), "yes", "Not Present", "Present"},
        {ui.lblPusherPlate, Word(info.pusher_plate_blocked), "yes", "Up", "Down"},
        {ui.lblCardSync, Word(info.card_edge_blocked), "yes", "Blocked", "Unblocked"},
        {ui.lblRibbonColorDetect, Word(info.tricolor_state), nullptr, nullptr, nullptr},
        {ui.lblPrintCover, Word(info.door_open), "yes", "Open", "Closed"},
        {ui.lblPrintheadCam, Word(info.head_cam_blocked), "yes", "Blocked", "Unblocked"},
        {ui.lblRibbonTakeup, Word(info.ribbon_takeup_encoder), "moving", "Moving", "Not Moving"},
        {ui.lblRibbonPayout, Word(info.ribbon_payout_encoder), "moving", "Moving", "Not Moving"},
        // These two read "yes" the other way round.
        {ui.lblFlipper, Word(info.flipper_sensor_blocked), "yes", "Unblocked", "Blocked"},
        {ui.lblMagSmartCardCam, Word(info.option_cam_blocked), "yes", "Blocked", "Unblocked"},
        {ui.lblMagEncoder, Word(info.option_mag_blocked), "yes", "Unblocked", "Blocked"},
    };
    bool any = false;
    for (const SensorRule& rule : rules) {
        // A word the answer did not hold (or no answer) is no state.
        if (rule.word.isEmpty()) {
            rule.label->setText(QString::fromLatin1(kNotKnown));
            continue;
        }
        any = true;
        if (!rule.match) {
            QByteArray word = rule.word; // a copy that ends in a zero
            rule.label->setText(TitleCaseString(word.data()));
            continue;
        }
        rule.label->setText(QString::fromLatin1(rule.word == rule.match ? rule.whenMatching : rule.otherwise));
    }
    // The flag is the printer's feeder mode only once a read gave that mode.
    if (!ManualFeedRead())
        ui.lblManualFeed->setText(QString::fromLatin1(kNotKnown));
    else
        ui.lblManualFeed->setText(IsManualFeed() ? QStringLiteral("Active") : QStringLiteral("Not Active"));
    return any;
}

void SensorsTab::CreateSensorUpdateEvent()
{
    m_pSensorSemaphore = new QSemaphore(1);
    m_pSensorTimer = new QTimer();
    connect(m_pSensorTimer, SIGNAL(timeout()), this, SLOT(UpdateSensorEvent()));
    m_pSensorTimer->start(DvWaitMs(kRefreshSeconds));
}

void SensorsTab::UpdateSensorEvent()
{
    // The dialog reads again when it opens this page while it is built; the
    // window deletes it once closed, so no hidden dialog is left to tick. A
    // slow read pauses the ticks until the retry or the page is chosen again.
    if (g_CurrentToolsTab != 0 || ui.CentralWidget->currentIndex() != 0)
        return;
    if (!m_pause.TickReads())
        return;
    if (m_pSensorSemaphore->available() < 1) {
        hDebugPrint("Sem4 not available\n");
        return;
    }
    if (!m_pSensorSemaphore->tryAcquire(1))
        return;
    FillSensorsFields();
    QCoreApplication::processEvents();
    m_pSensorSemaphore->release();
}

QString SensorsTab::TitleCaseString(char* word)
{
    QString text = QString::fromLatin1(word);
    if (text.isEmpty())
        return text;
    const int i = text.indexOf(QLatin1Char('_'));
    QString result = text.left(1).toUpper();
    if (i < 1)
        return result + text.mid(1);
    result += text.mid(1, i);
    result += text.mid(i + 1, 1).toUpper();
    result += text.mid(i + 2);
    return result;
}
