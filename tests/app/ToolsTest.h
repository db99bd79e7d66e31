// Helpers for the Tools tests: the printer stand-in with general-status
// answers, and a driver for the modal progress dialog.
#ifndef DV_TEST_TOOLSTEST_H
#define DV_TEST_TOOLSTEST_H

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CleaningStatusDlg.h"
#include "DiagnosticsStatusDlg.h"
#include "SKCHeader.h"
#include "StandInPrinter.h"
#include "StatusThread.h"

// A general-status answer with this printer state word.
inline std::string StatusRule(const std::string& state, int times = -1, int delayMs = 0)
{
    std::string more = TextAnswer("<get_general_status><printer_state>" + state + "</printer_state></get_general_status>");
    if (times >= 0)
        more += ",\"times\":" + std::to_string(times);
    if (delayMs > 0)
        more += ",\"delay_ms\":" + std::to_string(delayMs);
    return Rule(SKC_GET_STATUS, SKC_STATUS_GENERAL, more);
}

// Device-control documents of the newest connection, in order.
inline std::vector<std::string> DeviceDocuments(const std::vector<PrinterPeer::Frame>& frames)
{
    std::vector<std::string> docs;
    for (const PrinterPeer::Frame& f : frames)
        if (f.command == SKC_DEVICE_CONTROL)
            docs.push_back(f.payload);
    return docs;
}

inline int StatusReads(const std::vector<PrinterPeer::Frame>& frames)
{
    int n = 0;
    for (const PrinterPeer::Frame& f : frames)
        n += f.command == SKC_GET_STATUS && f.sub == SKC_STATUS_GENERAL;
    return n;
}

// Views of the progress dialog's widgets.
struct ProgressView {
    explicit ProgressView(QDialog& d)
        : dialog(d)
        , status(d.findChild<QLabel*>("lblStatus"))
        , ok(d.findChild<QPushButton*>("btnOK"))
        , close(d.findChild<QPushButton*>("btnCancel"))
        , bar(d.findChild<QProgressBar*>("progressBar"))
    {
    }
    QString Text() const { return status->text(); }
    QDialog& dialog;
    QLabel* status;
    QPushButton* ok;
    QPushButton* close;
    QProgressBar* bar;
};

// Works through steps while a dialog runs modally: each step waits for its
// condition on the active dialog (seen through View), then acts. A dialog
// still open at the deadline is ended and the test fails.
template <class View>
class BasicModalScript {
public:
    struct Step {
        std::function<bool(View&)> when;
        std::function<void(View&)> then;
    };
    explicit BasicModalScript(std::vector<Step> steps, int deadlineMs = 15000)
        : m_steps(std::move(steps))
        , m_deadline(deadlineMs)
    {
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_timer.start(5);
    }
    bool Finished() const { return m_next == m_steps.size(); }

private:
    void Tick()
    {
        QDialog* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        View view(*dialog);
        if (m_clock.elapsed() > m_deadline) {
            ADD_FAILURE() << "dialog still open at step " << m_next << ": " << view.Text().toStdString();
            dialog->done(0);
            return;
        }
        if (m_next < m_steps.size() && m_steps[m_next].when(view)) {
            Step& step = m_steps[m_next++];
            step.then(view);
        }
    }
    std::vector<Step> m_steps;
    size_t m_next = 0;
    int m_deadline;
    QElapsedTimer m_clock;
    QTimer m_timer;
};

typedef BasicModalScript<ProgressView> ModalScript;

// Views of the cleaning dialog's widgets.
struct CleaningView {
    explicit CleaningView(QDialog& d)
        : dialog(d)
        , title(d.findChild<QLabel*>("lblTitle"))
        , status(d.findChild<QLabel*>("lblStatus"))
        , button(d.findChild<QPushButton*>("btnCancel"))
    {
    }
    bool IsCleaningDialog() const { return title && status && button && qobject_cast<CleaningStatusDlg*>(&dialog); }
    QString Text() const
    {
        return IsCleaningDialog() ? title->text() + " / " + status->text() + " / " + button->text() : QString("Tools");
    }
    QDialog& dialog;
    QLabel* title;
    QLabel* status;
    QPushButton* button;
};

typedef BasicModalScript<CleaningView> CleaningScript;

inline bool Always(ProgressView&)
{
    return true;
}

inline std::function<bool(ProgressView&)> TextIs(const QString& text)
{
    return [text](ProgressView& v) { return v.Text() == text; };
}

inline void PressClose(ProgressView& v)
{
    v.close->click();
}

// Each value the dialog's bar takes from the call on, led by the one it shows
// when that is not 0.
inline void RecordBar(ProgressView& v, std::vector<int>& values)
{
    if (v.bar->value() != 0)
        values.push_back(v.bar->value());
    QObject::connect(v.bar, &QProgressBar::valueChanged, [&values](int value) { values.push_back(value); });
}

// Short polling for the tests; the real interval comes back afterwards.
class FastPolling {
public:
    explicit FastPolling(int ms = 20)
        : m_saved(StatusThread::PollIntervalMs())
    {
        StatusThread::SetPollIntervalMs(ms);
    }
    ~FastPolling() { StatusThread::SetPollIntervalMs(m_saved); }

private:
    int m_saved;
};

#endif
