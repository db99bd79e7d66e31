#ifndef SENSORSTAB_H
#define SENSORSTAB_H

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include "DvRefreshPause.h"
#include "SKSensorInfo.h"

class QSemaphore;
class QTimer;
class SKCProtocol;

namespace Ui {
class ToolsDlg;
}

// Times one read of the printer on the GUI thread, from construction. A read
// that ran out of time or took longer than the sensors refresh's tick is slow:
// the window stood frozen that long, so no further read follows on its own.
class SlowReadClock {
public:
    SlowReadClock() { m_clock.start(); }
    bool Slow(const SKCProtocol& link) const;

private:
    QElapsedTimer m_clock;
};

// The sensors page of the Tools dialog: the printer's sensor states, read
// once when the page object is built and then every 2000 ms while the page
// is the one shown.
class SensorsTab : public QObject {
    Q_OBJECT
public:
    // Paused: a slow read came just before, so the page starts without its
    // read (every state "NA", no words: it asked nothing) and its ticks rest
    // until the retry or the page is chosen.
    explicit SensorsTab(Ui::ToolsDlg& form, bool paused = false);
    ~SensorsTab() override;

    // Reads the states over a new link and sets the thirteen labels; a state
    // the answer did not hold, or every state of an unreachable printer or a
    // failed read, shows "NA". The refresh follows DvRefreshPause's rule: a
    // failed read (no state word at all among them) says "The printer did
    // not answer." and pauses; an answer with a state clears the words. One
    // that came slowly (SlowReadClock) is shown, and the ticks rest until
    // the retry.
    void FillSensorsFields();
    // The page is shown again (or the user asks): its next refresh reads.
    void Resume() { m_pause.RetryNow(); }
    bool Paused() const { return m_pause.Paused(); }
    const DvRefreshPause& Pause() const { return m_pause; }
    void CreateSensorUpdateEvent();
    // The word with its first character and the one after its first "_"
    // upper-cased, as Latin-1 text.
    static QString TitleCaseString(char* word);

public slots:
    // A refresh while the sensors page is shown; a tick that arrives while a
    // refresh processes events is skipped.
    void UpdateSensorEvent();

private:
    // The labels from a read, or all "NA" without one (nullptr); the manual
    // feed is the queue's and always shown. Whether a state word came.
    bool ShowSensors(const Serak::_SKPrinterSensorInfo* read);

    Ui::ToolsDlg& ui;
    QSemaphore* m_pSensorSemaphore = nullptr;
    QTimer* m_pSensorTimer = nullptr;
    // The last read failed or was slow: reads only at the retries, so a
    // silent or slow printer does not freeze the dialog at every tick.
    DvRefreshPause m_pause;
};

#endif
