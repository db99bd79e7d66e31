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
    void FillSensorsFields();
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
};

#endif
