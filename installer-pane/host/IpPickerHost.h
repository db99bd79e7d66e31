#ifndef IPPICKERHOST_H
#define IPPICKERHOST_H

#include "InstallerPane.h"

#include <QLibrary>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;

// A small installer: an intro step, the plug-in's pane and a last step, with
// Previous and Next; it calls the pane as a package installer would.
class IpPickerHost : public QWidget, public InstallerHost {
    Q_OBJECT
public:
    explicit IpPickerHost(const QString& pluginPath);
    ~IpPickerHost() override;

    // The pane could not be loaded; the reason is in Error().
    bool Failed() const { return m_pane == nullptr; }
    QString Error() const { return m_error; }
    InstallerPane* Pane() const { return m_pane; }

    void setNextEnabled(bool enabled) override;
    void setPreviousEnabled(bool enabled) override;

signals:
    // The user went past the last step (0).
    void finished(int code);

private slots:
    void Next();
    void Previous();

private:
    void Show(int step);

    QLibrary m_plugin;
    InstallerPane* m_pane = nullptr;
    QString m_error;
    QStackedWidget* m_steps = nullptr;
    QLabel* m_title = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
};

#endif
