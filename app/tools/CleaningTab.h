#ifndef CLEANINGTAB_H
#define CLEANINGTAB_H

#include <QString>

#include <memory>

#include "PageEdits.h"
#include "SKConfiguration.h"

class SKCProtocol;

namespace Ui {
class ToolsDlg;
}

// The cleaning page of the Tools dialog: cards left until the next cleaning,
// the cleaning interval, the pre-cleaning count and the clean-error mode,
// and the start of a cleaning cycle.
class CleaningTab {
public:
    explicit CleaningTab(Ui::ToolsDlg& form);

    // The three fields from the Tools dialog's record, "NA" (disabled) when
    // its read did not give the cleaning section; cardsUntilCleaning below 0
    // is not known. Forgets earlier edits.
    void FillCleaningParams(Serak::_SKConfiguration* config, int cardsUntilCleaning);
    // Count label and bar: red once the cards left are at or below the
    // pre-cleaning count, blue before; empty while either is not known.
    void UpdateCardCleaningInterval();
    // When a field was edited: reads the configuration afresh on `link`,
    // checks the edits against the printer's current ranges and writes the
    // cleaning section as read with only the edited fields changed. "" on
    // success or when nothing was edited, else the message for the user (a
    // section the read did not give whole is named and not sent). The page
    // and `shown` take the values once the printer accepted them.
    QString SaveCleaningConfig(SKCProtocol* link, Serak::_SKConfiguration* shown);
    // 1000, 20 and "Allow Printing" into the fields as edits; nothing is sent
    // here.
    void RestoreDefaultValues();
    // Sends the start of a cleaning and follows it in the cleaning status
    // dialog; returns when that dialog is closed.
    // The cleaning dialog takes the link over.
    void StartCleaningClicked(std::unique_ptr<SKCProtocol> link);

    static const char* const kSaveFailed;

private:
    void ShowCleaning(const Serak::_SKConfiguration& config);

    Ui::ToolsDlg& ui;
    PageEdits m_edits;
    // What the count label and bar show of the printer's record.
    bool m_bKnown = false;
    int m_nCleaningInterval = 0;
    int m_nPreCleanCount = 0;
    int m_nCardsUntilCleaning = -1;
    int m_nDefaultInterval = 1000;
    int m_nDefaultPreCleanCount = 20;
};

#endif
