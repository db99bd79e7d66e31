#ifndef CLEANINGSTATUSDLG_H
#define CLEANINGSTATUSDLG_H

#include <QDialog>

#include "CleaningThread.h"

class SKCProtocol;
class Ui_CleaningStatusDlg;

// Follows one cleaning cycle: its thread reads the cleaning status and the
// dialog shows each state; "Cancel" asks the thread to
// abort the cleaning, and "Cleaning cancelled" shows once the printer took
// the abort; "Close" ends the dialog once it has ended. While the reads fail
// it says "The printer did not answer." with "Close", which sends nothing;
// when the printer answers again the dialog is back where it was and shows
// the new state. The GUI thread never waits for the printer: every way out
// returns at once, and the thread, let go, ends with its exchange under way
// and shows nothing more. The dialog takes the caller's link over and
// hands it to the thread, so the cleaning runs on that one link.
class CleaningStatusDlg : public QDialog {
    Q_OBJECT
public:
    CleaningStatusDlg(QWidget* parent, std::unique_ptr<SKCProtocol> link);
    ~CleaningStatusDlg() override;

public slots:
    void btnCancelClicked();
    void refreshDlg(int state);
    void done(int result) override;

private slots:
    void takeGeneralError(int error);
    void showAbortTaken();

private:
    void setupUi();
    void ShowState(int state);
    void ReleaseThread();
    // A read that failed, or an answer without a state: the words and
    // "Close", the view before kept.
    void ShowNoAnswer(const char* words);
    // The printer answered again: the view before the silence comes back.
    void EndNoAnswer();

    CleaningThread* m_thread = nullptr;
    bool m_bCancelled = false;
    bool m_bStarted = false;
    Ui_CleaningStatusDlg* ui;
    // The printer's error count read with the 9 that comes next; -1: none.
    int m_generalError = -1;
    bool m_bEnded = false;
    // The last report was no answer; the view it replaced.
    bool m_bSilent = false;
    struct View {
        QString title;
        QString status;
        QString button;
        bool enabled;
    } m_beforeSilence;
};

#endif
