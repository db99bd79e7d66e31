#include "CleaningTab.h"

#include <cstring>
#include <memory>

#include "CleaningStatusDlg.h"
#include "DvCommon.h"
#include "SKCProtocol.h"
#include "SKDSetConfig.h"
#include "ToolsDlg.h"
#include "ui_ToolsDlg.h"

const char* const CleaningTab::kSaveFailed = "Failed to save settings to printer.";

namespace {

const int kCleaningPage = 3;
const int kSavingCleaning = 255;

const char* const kBlueBar =
    "QProgressBar{border:1px solid grey;}QProgressBar::chunk{background-color:rgb(55,160,227);}";
const char* const kRedBar = "QProgressBar{border:1px solid grey;}QProgressBar::chunk{background-color:rgb(255,0,0);}";

bool InRange(int value, const Serak::_MinMaxVal& range)
{
    return value >= range.min && value <= range.max;
}

// The soft-deadline word within its field.
bool IsSoftDeadline(const Serak::_CleaningParams& cleaning)
{
    const char* word = cleaning.cleaning_deadline_is_soft;
    const size_t n = strnlen(word, sizeof cleaning.cleaning_deadline_is_soft);
    return n == 7 && memcmp(word, "enabled", 7) == 0;
}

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
}

void CleaningTab::FillCleaningParams(Serak::_SKConfiguration* config, int cardsUntilCleaning)
{
    m_nCardsUntilCleaning = cardsUntilCleaning;
    m_nCleaningInterval = config->cleaning.alcohol_card_cleaning.val;
    m_nPreCleanCount = config->cleaning.pre_warning.val;
    m_nDefaultInterval = 1000;
    m_nDefaultPreCleanCount = 20;

    ui.txtCleanInterval->setText(QString::number(m_nCleaningInterval));
    ui.txtPreCleanCount->setText(QString::number(m_nPreCleanCount));
    m_nCleanErrorMode = IsSoftDeadline(config->cleaning) ? 1 : 0;
    ui.cmboCleanErrorMode->setCurrentIndex(m_nCleanErrorMode);
    UpdateCardCleaningInterval();
}

void CleaningTab::UpdateCardCleaningInterval()
{
    if (m_nCardsUntilCleaning < 0) {
        ui.label_CleanNumber->setText(QString::fromUtf8(kDvNoAnswerText));
        ui.progressBar_Clean->setRange(0, 1);
        ui.progressBar_Clean->setValue(0);
        ui.progressBar_Clean->setTextVisible(false);
        return;
    }
    ui.label_CleanNumber->setText(QString::asprintf("%d out of %d", m_nCardsUntilCleaning, m_nCleaningInterval));
    ui.progressBar_Clean->setStyleSheet(
        QString::fromLatin1(m_nPreCleanCount < m_nCardsUntilCleaning ? kBlueBar : kRedBar));
    ui.progressBar_Clean->setRange(0, m_nCleaningInterval);
    ui.progressBar_Clean->setValue(m_nCardsUntilCleaning);
    ui.progressBar_Clean->setTextVisible(false);
}

QString CleaningTab::SaveCleaningConfig(SKCProtocol* link, Serak::_SKConfiguration* shown)
{
    g_CurrentToolsTab = kSavingCleaning;

    if (ui.txtCleanInterval->text().isEmpty())
        return QStringLiteral("Please enter a valid cleaning interval.");
    if (ui.txtPreCleanCount->text().isEmpty())
        return QStringLiteral("Please enter a valid pre clean count.");
    const int interval = ui.txtCleanInterval->text().toInt();
    const int count = ui.txtPreCleanCount->text().toInt();
    const int mode = ui.cmboCleanErrorMode->currentIndex();
    if (interval == m_nCleaningInterval && count == m_nPreCleanCount && mode == m_nCleanErrorMode) {
        g_CurrentToolsTab = kCleaningPage;
        return QString();
    }

    // The section goes back as the printer holds it now, with this page's
    // three fields changed; the ranges are the printer's current ones.
    std::unique_ptr<Serak::_SKConfiguration> sent(new Serak::_SKConfiguration());
    std::memset(sent.get(), 0, sizeof *sent);
    link->PxGetConfig(*sent);
    if (Serak::SKConfigUngiven(sent->given, Serak::SKCONFIG_CLEANING) == 0) {
        const Serak::_MinMaxVal& intervalRange = sent->cleaning.alcohol_card_cleaning;
        if (!InRange(interval, intervalRange))
            return QString::asprintf("Please enter cleaning interval between %d to %d", intervalRange.min,
                                     intervalRange.max);
        const Serak::_MinMaxVal& countRange = sent->cleaning.pre_warning;
        if (!InRange(count, countRange))
            return QString::asprintf("Please enter pre-cleaning count between %d to %d", countRange.min,
                                     countRange.max);
    }
    sent->cleaning.alcohol_card_cleaning.val = interval;
    sent->cleaning.pre_warning.val = count;
    if (mode != m_nCleanErrorMode)
        SetWord(sent->cleaning.cleaning_deadline_is_soft, mode == 1 ? "enabled" : "disabled");
    if (!link->SKWSetConfig(*sent, Serak::SKCONFIG_CLEANING)) {
        if (link->UnsentSections() != 0)
            return DvNotReportedText(link->UnsentSections());
        return QString::fromLatin1(kSaveFailed);
    }

    shown->cleaning = sent->cleaning;
    m_nCleaningInterval = interval;
    m_nPreCleanCount = count;
    // An unchanged mode went back as the printer's own word: show that.
    m_nCleanErrorMode = IsSoftDeadline(sent->cleaning) ? 1 : 0;
    ui.cmboCleanErrorMode->setCurrentIndex(m_nCleanErrorMode);
    if (!link->PxGetCleaningCardCount(m_nCardsUntilCleaning))
        m_nCardsUntilCleaning = -1;
    UpdateCardCleaningInterval();
    g_CurrentToolsTab = kCleaningPage;
    return QString();
}

void CleaningTab::RestoreDefaultValues()
{
    ui.txtCleanInterval->setText(QString::number(m_nDefaultInterval));
    ui.txtPreCleanCount->setText(QString::number(m_nDefaultPreCleanCount));
    ui.cmboCleanErrorMode->setCurrentIndex(1);
}

void CleaningTab::StartCleaningClicked(SKCProtocol* link)
{
    char element[] = "clean";
    char text[] = "clean_alcohol";
    char argument[] = "";
    link->SKWSendDeviceControlCommands(element, text, argument, false);
    CleaningStatusDlg dialog(nullptr, link);
    dialog.exec();
}
