#ifndef SENSORSTAB_H
#define SENSORSTAB_H

#include <QObject>
#include <QString>

class QSemaphore;
class QTimer;

namespace Ui {
class ToolsDlg;
}

// The sensors page of the Tools dialog: the printer's sensor states, read
// once when the page object is built and then every 2000 ms while the page
// is the one shown.
class SensorsTab : public QObject {
    Q_OBJECT
public:
    explicit SensorsTab(Ui::ToolsDlg& form);
    ~SensorsTab() override;

    // Reads the states over a new link and sets the thirteen labels; an
    // unreachable printer or a failed read shows the texts of empty words.
    // A read that ran out of time pauses the refresh.
    void FillSensorsFields();
    // The page is shown again (or the user asks): the refresh goes on.
    void Resume() { m_paused = false; }
    bool Paused() const { return m_paused; }
    void CreateSensorUpdateEvent();
    // The word with its first character and the one after its first "_"
    // upper-cased, as Latin-1 text.
    static QString TitleCaseString(char* word);

public slots:
    // A refresh while the sensors page is shown; a tick that arrives while a
    // refresh processes events is skipped.
    void UpdateSensorEvent();

private:
    Ui::ToolsDlg& ui;
    QSemaphore* m_pSensorSemaphore = nullptr;
    QTimer* m_pSensorTimer = nullptr;
    // The last read ran out of time: no more reads until Resume, so a silent
    // printer freezes the dialog once, not every 2 s.
    bool m_paused = false;
};

#endif
