#ifndef CLEANINGSTATUSDLG_H
#define CLEANINGSTATUSDLG_H

#include <QDialog>

#include "CleaningThread.h"

class SKCProtocol;
class Ui_CleaningStatusDlg;

// Follows one cleaning cycle: its thread reads the cleaning status and the
// dialog shows each state; "Cancel" aborts the cleaning while it can, "Close"
// ends the dialog once it has ended. The link is the caller's; every way out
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

    SKCProtocol* m_link;
    CleaningThread* m_thread = nullptr;
    bool m_bCancelled = false;
    bool m_bStarted = false;
    Ui_CleaningStatusDlg* ui;
    // Serialises the link's exchanges between the thread and the buttons.
    SharedLinkLock m_linkLock;
    bool m_bCancelShown = false;
    bool m_bEnded = false;
};

#endif
