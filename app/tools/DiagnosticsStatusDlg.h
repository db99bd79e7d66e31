#ifndef DIAGNOSTICSSTATUSDLG_H
#define DIAGNOSTICSSTATUSDLG_H

#include <QDialog>
#include <QString>

class QCloseEvent;
class SKCProtocol;
class StatusThread;
struct DeviceCommand;

namespace Ui {
class DiagnosticsStatusDlg;
}

// Progress of one printer operation that takes time. Confirm first: a prompt
// with "Ok", which sends the command and starts polling. Start at once: the
// caller has sent its command; polling starts here and "Ok" is hidden.
// The link is the caller's; every way out of the dialog stops and joins the
// polling thread before the modal run ends, so the caller may delete the link
// right afterwards.
class DiagnosticsStatusDlg : public QDialog {
    Q_OBJECT
public:
    DiagnosticsStatusDlg(QWidget* parent, SKCProtocol* link, QString title, QString prompt, bool confirm);
    ~DiagnosticsStatusDlg() override;

    // Kind 2 the running text, kind 3 the done text, each shown whole (the
    // status label wraps at its own width). Other kinds store nothing.
    void SetInfo(int kind, QString text);

    void SetProgressValue(int value) { m_progressValue = value; }
    void SetProgressStep(int step) { m_progressStep = step; }
    void SetCommand(DeviceCommand* command) { m_command = command; }

    // Shown when the printer has not come to rest in time, and after an alarm.
    static const char* const kErrorText;

public slots:
    void btnOKClicked();
    void btnCancelClicked();
    void progressBarUpdate(bool done);
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void StopThread();

    Ui::DiagnosticsStatusDlg* ui;
    StatusThread* m_thread;
    SKCProtocol* m_link;
    DeviceCommand* m_command = nullptr;
    QString m_runningText;
    QString m_doneText;
    int m_progressValue = 0;
    int m_progressStep = 0;
};

#endif
