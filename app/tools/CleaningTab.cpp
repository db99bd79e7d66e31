/*
 * Fills, checks and saves the cleaning fields of the Tools form and starts a cleaning cycle.
 * Filling stores the printer's values in members, and the count label and bar are drawn from
 * those; typed changes stay in m_edits until a save. A save reads the section afresh, lays the
 * edited fields over it and sends it only when an edit differs from what the printer holds.
 * Starting a cleaning sends the command on a link that then moves into the status dialog.
 */
#include "CleaningTab.h"

#include <cstring>
#include <memory>

#include "CleaningStatusDlg.h"
#include "DvCommon.h"
#include "SKCProtocol.h"
#include "SKDSetConfig.h"
#include "ToolsDlg.h"
#include "WindowPlacement.h"
#include "ui_ToolsDlg.h"

const char* const CleaningTab::kSaveFailed = PageEdits::kSaveFailed;

namespace {

const int kCleaningPage = 3;
const int kSavingCleaning = 255;

const char* const kBlueBar =
    "QProgressBar{border:1px solid grey;}QProgressBar::chunk{background-color:rgb(55,160,227);}";
// The form's word for a value the printer did not give.
const char kNotKnown[] = "NA";

const char* const kRedBar = "QProgressBar{border:1px solid grey;}QProgressBar::chunk{background-color:rgb(255,0,0);}";

bool InRange(int value, const Serak::_MinMaxVal& range)
{
    return value >= range.min && value <= range.max;
}

// The soft-deadline word within its field.
bool IsSoftDeadline(const Serak::_CleaningParams& cleaning)
{
    // strnlen stops at the field's end, so a word without a terminator is not read past it.
    // Anything but exactly "enabled", another letter case included, counts as not soft.
    const char* word = cleaning.cleaning_deadline_is_soft;
    const size_t n = strnlen(word, sizeof cleaning.cleaning_deadline_is_soft);
    return n == 7 && memcmp(word, "enabled", 7) == 0;
}

// Clears the whole field first, so no letters of a longer earlier word remain, and copies at most
// 11 characters, so the last byte stays a terminator.
void SetWord(char (&field)[12], const char* word)
{
    memset(field, 0, sizeof field);
    strncpy(field, word, sizeof field - 1);
}

} // namespace

CleaningTab::CleaningTab(Ui::ToolsDlg& form)
    : ui(form)
{
    ui.gridLayout->setColumnMinimumWidth(0, 300);
    m_edits.Watch(ui.txtCleanInterval);
    m_edits.Watch(ui.txtPreCleanCount);
    m_edits.Watch(ui.cmboCleanErrorMode);
}

void CleaningTab::ShowCleaning(const Serak::_SKConfiguration& config)
{
    // When the section was not given, the early return leaves the interval and count members as
    // they were; UpdateCardCleaningInterval looks at m_bKnown before it uses them.
    m_bKnown = (config.given & Serak::SKCONFIG_GIVEN_CLEANING) != 0;
    if (!m_bKnown) {
        m_edits.ShowUnknown(ui.txtCleanInterval, QString::fromLatin1(kNotKnown));
        m_edits.ShowUnknown(ui.txtPreCleanCount, QString::fromLatin1(kNotKnown));
        m_edits.ShowUnknown(ui.cmboCleanErrorMode);
        return;
    }
    m_nCleaningInterval = config.cleaning.alcohol_card_cleaning.val;
    m_nPreCleanCount = config.cleaning.pre_warning.val;
    m_edits.Show(ui.txtCleanInterval, QString::number(m_nCleaningInterval));
    m_edits.Show(ui.txtPreCleanCount, QString::number(m_nPreCleanCount));
    // Index 1 stands for "enabled" and index 0 for any other word; SaveCleaningConfig maps the
    // index back the same way.
    m_edits.Show(ui.cmboCleanErrorMode, IsSoftDeadline(config.cleaning) ? 1 : 0);
}

void CleaningTab::FillCleaningParams(Serak::_SKConfiguration* config, int cardsUntilCleaning)
{
    m_nCardsUntilCleaning = cardsUntilCleaning;
    m_nDefaultInterval = 1000;
    m_nDefaultPreCleanCount = 20;
    // Must run before the bar is drawn: it sets m_bKnown and the two numbers the bar needs.
    ShowCleaning(*config);
    UpdateCardCleaningInterval();
}

void CleaningTab::UpdateCardCleaningInterval()
{
    // A negative count shows the no-answer text whatever else is known; 120 cards without the
    // section give "120 out of NA".
    if (m_nCardsUntilCleaning < 0 || !m_bKnown) {
        ui.label_CleanNumber->setText(m_nCardsUntilCleaning < 0
                                          ? QString::fromUtf8(kDvNoAnswerText)
                                          : QStringLiteral("%1 out of %2").arg(m_nCardsUntilCleaning).arg(kNotKnown));
        // Value 0 in a range of 0 to 1 draws an empty bar; with 0 to 0 Qt would show a busy
        // indicator.
        ui.progressBar_Clean->setRange(0, 1);
        ui.progressBar_Clean->setValue(0);
        ui.progressBar_Clean->setTextVisible(false);
        return;
    }
    ui.label_CleanNumber->setText(QString::asprintf("%d out of %d", m_nCardsUntilCleaning, m_nCleaningInterval));
    // With a pre-cleaning count of 20 the bar is blue at 21 cards left and red at 20.
    ui.progressBar_Clean->setStyleSheet(
        QString::fromLatin1(m_nPreCleanCount < m_nCardsUntilCleaning ? kBlueBar : kRedBar));
    // The range goes in before the value, because QProgressBar ignores a value outside its current
    // range: after the 0 to 1 of the unknown case, 400 would be dropped.
    ui.progressBar_Clean->setRange(0, m_nCleaningInterval);
    ui.progressBar_Clean->setValue(m_nCardsUntilCleaning);
    ui.progressBar_Clean->setTextVisible(false);
}

QString CleaningTab::SaveCleaningConfig(SKCProtocol* link, Serak::_SKConfiguration* shown)
{
    // Stays at 255 when the save ends with a message; the paths that return an empty string put
    // the page number back.
    g_CurrentToolsTab = kSavingCleaning;

    if (!m_edits.Any()) {
        // Nothing to send; a page that shows nothing of the printer's says so.
        if (!m_bKnown)
            return DvNotReportedText(Serak::SKCONFIG_CLEANING);
        g_CurrentToolsTab = kCleaningPage;
        return QString();
    }
    const bool intervalEdited = m_edits.Edited(ui.txtCleanInterval);
    const bool countEdited = m_edits.Edited(ui.txtPreCleanCount);
    const QString intervalText = m_edits.Text(ui.txtCleanInterval);
    const QString countText = m_edits.Text(ui.txtPreCleanCount);
    // An emptied field is refused here, before the link is used at all.
    if (intervalEdited && intervalText.isEmpty())
        return QStringLiteral("Please enter a valid cleaning interval.");
    if (countEdited && countText.isEmpty())
        return QStringLiteral("Please enter a valid pre clean count.");

    // The section goes back as the printer holds it now, with only the
    // edited fields changed; the ranges are the printer's current ones.
    std::unique_ptr<Serak::_SKConfiguration> sent(new Serak::_SKConfiguration());
    const QString unread = PageEdits::ReadFresh(link, Serak::SKCONFIG_CLEANING, *sent);
    if (!unread.isEmpty())
        return unread;
    Serak::_CleaningParams& cleaning = sent->cleaning;
    // Each typed value is weighed against what the printer holds now.
    const bool softNow = IsSoftDeadline(cleaning);
    // Has to be worked out before the edits are written into `cleaning` below; afterwards each
    // field would be compared with itself.
    const bool differs = m_edits.Differs(ui.txtCleanInterval, cleaning.alcohol_card_cleaning.val)
        || m_edits.Differs(ui.txtPreCleanCount, cleaning.pre_warning.val)
        || m_edits.Differs(ui.cmboCleanErrorMode, softNow ? 1 : 0);
    // Only an edited field is checked against the range; one left alone goes back as read. Text
    // that is no number gets the same message as a number out of range.
    if (intervalEdited) {
        int interval = 0;
        if (!m_edits.Number(ui.txtCleanInterval, interval) || !InRange(interval, cleaning.alcohol_card_cleaning))
            return QString::asprintf("Please enter cleaning interval between %d to %d",
                                     cleaning.alcohol_card_cleaning.min, cleaning.alcohol_card_cleaning.max);
        cleaning.alcohol_card_cleaning.val = interval;
    }
    if (countEdited) {
        int count = 0;
        if (!m_edits.Number(ui.txtPreCleanCount, count) || !InRange(count, cleaning.pre_warning))
            return QString::asprintf("Please enter pre-cleaning count between %d to %d", cleaning.pre_warning.min,
                                     cleaning.pre_warning.max);
        cleaning.pre_warning.val = count;
    }
    if (m_edits.Edited(ui.cmboCleanErrorMode))
        SetWord(cleaning.cleaning_deadline_is_soft,
                m_edits.Index(ui.cmboCleanErrorMode) == 1 ? "enabled" : "disabled");
    if (!differs) {
        // The printer holds every typed value already: nothing to send.
        shown->cleaning = sent->cleaning;
        shown->given |= Serak::SKCONFIG_GIVEN_CLEANING;
        ShowCleaning(*sent);
        UpdateCardCleaningInterval();
        g_CurrentToolsTab = kCleaningPage;
        return QString();
    }
    const QString refused = PageEdits::Send(link, *sent, Serak::SKCONFIG_CLEANING);
    if (!refused.isEmpty())
        return refused;

    // The flag is set too, since the dialog's first read may not have given this section.
    shown->cleaning = sent->cleaning;
    shown->given |= Serak::SKCONFIG_GIVEN_CLEANING;
    ShowCleaning(*sent);
    // A failed count read does not undo the save: -1 only makes the label say that there was no
    // answer.
    if (!link->PxGetCleaningCardCount(m_nCardsUntilCleaning))
        m_nCardsUntilCleaning = -1;
    UpdateCardCleaningInterval();
    g_CurrentToolsTab = kCleaningPage;
    return QString();
}

void CleaningTab::RestoreDefaultValues()
{
    m_edits.Set(ui.txtCleanInterval, QString::number(m_nDefaultInterval));
    m_edits.Set(ui.txtPreCleanCount, QString::number(m_nDefaultPreCleanCount));
    // Index 1 is sent as "enabled" by the next save.
    m_edits.Set(ui.cmboCleanErrorMode, 1);
}

void CleaningTab::StartCleaningClicked(std::unique_ptr<SKCProtocol> link)
{
    char element[] = "clean";
    char text[] = "clean_alcohol";
    char argument[] = "";
    // Sent before the dialog is built, because `link` is empty once it has been moved. From then
    // on the dialog owns the link, and exec returns when it is closed.
    link->SKWSendDeviceControlCommands(element, text, argument, false);
    CleaningStatusDlg dialog(nullptr, std::move(link));
    PlaceWindow(dialog);
    dialog.exec();
}
