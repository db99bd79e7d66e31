#ifndef CLEANINGTAB_H
#define CLEANINGTAB_H

#include <QString>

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

    void FillCleaningParams(Serak::_SKConfiguration* config, int cardsUntilCleaning);
    // Count label and bar: red once the cards left are at or below the
    // pre-cleaning count, blue before.
    void UpdateCardCleaningInterval();
    // When a field changed: reads the configuration afresh on `link`, checks
    // the fields against the printer's current ranges and writes the
    // cleaning section as read with this page's fields changed. "" on
    // success or when nothing changed, else the message for the user (a
    // section the read did not give whole is named and not sent). Page
    // values and `shown` take the new values only once the printer accepted
    // them.
    QString SaveCleaningConfig(SKCProtocol* link, Serak::_SKConfiguration* shown);
    // 1000, 20 and "Allow Printing" into the widgets; nothing is sent here.
    void RestoreDefaultValues();
    // Sends the start of a cleaning and follows it in the cleaning status
    // dialog; returns when that dialog is closed.
    void StartCleaningClicked(SKCProtocol* link);

    static const char* const kSaveFailed;

private:
    Ui::ToolsDlg& ui;
    int m_nCleaningInterval = 0;
    int m_nPreCleanCount = 0;
    int m_nCleanErrorMode = 0;
    int m_nCardsUntilCleaning = 0;
    int m_nDefaultInterval = 0;
    int m_nDefaultPreCleanCount = 0;
};

#endif
