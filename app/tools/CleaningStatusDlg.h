#ifndef CLEANINGSTATUSDLG_H
#define CLEANINGSTATUSDLG_H

#include <QDialog>

#include "CleaningThread.h"

class SKCProtocol;
class Ui_CleaningStatusDlg;

// Follows one cleaning cycle: its thread reads the cleaning status and the
// dialog shows each state; "Cancel" aborts the cleaning while it can, "Close"
// ends the dialog once it has ended. While the reads fail it says "The
// printer did not answer." with "Close", which sends nothing; when the printer
// answers again the dialog is back where it was and shows the new state. The link is the caller's; every way out
// stops and joins the thread before the modal run ends, so the caller may
// delete the link right afterwards.
class CleaningStatusDlg : public QDialog {
    Q_OBJECT
public:
    CleaningStatusDlg(QWidget* parent, SKCProtocol* link);
    ~CleaningStatusDlg() override;

public slots:
    void btnCancelClicked();
    void refreshDlg(int state);
    void done(int result) override;

private slots:
    // A cancel that no later report showed is shown when the thread ends.
    void threadEnded();

private:
    void setupUi();
    void ShowState(int state);
    void StopThread();
    // A read that failed: the words and "Close", the view before kept.
    void ShowNoAnswer();
    // The printer answered again: the view before the silence comes back.
    void EndNoAnswer();

    SKCProtocol* m_link;
    CleaningThread* m_thread = nullptr;
    bool m_bCancelled = false;
    bool m_bStarted = false;
    Ui_CleaningStatusDlg* ui;
    // Serialises the link's exchanges between the thread and the buttons.
    SharedLinkLock m_linkLock;
    bool m_bCancelShown = false;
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
