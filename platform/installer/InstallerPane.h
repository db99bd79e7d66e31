#ifndef INSTALLERPANE_H
#define INSTALLERPANE_H

// A small installer pane interface of our own: an installer host shows a
// pane's widget between its own steps, with Previous and Next, and calls the
// pane when the user moves into or out of it.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

enum InstallerSectionDirection {
    InstallerDirectionForward = 0,
    InstallerDirectionBackward = 1,
};

// What a pane may ask of the installer showing it.
class InstallerHost {
public:
    virtual ~InstallerHost() = default;
    virtual void setNextEnabled(bool enabled) = 0;
    virtual void setPreviousEnabled(bool enabled) = 0;
};

class InstallerPane : public QObject {
    Q_OBJECT
public:
    explicit InstallerPane(InstallerHost* host);
    ~InstallerPane() override;

    // Once, after the pane's widget and its controls exist.
    virtual void awakeFromNib() {}
    virtual QString title() const { return QString(); }
    // Each time the pane is shown; direction says how the user came.
    virtual void didEnterPane(int direction) { (void)direction; }
    // When the user presses Next (forward) or Previous; true lets them go.
    virtual bool shouldExitPane(int direction)
    {
        (void)direction;
        return true;
    }

    void setNextEnabled(bool enabled);
    void setPreviousEnabled(bool enabled);

    // The pane's content; the pane deletes it unless its host did first.
    QWidget* widget() const { return m_view; }

protected:
    void setWidget(QWidget* view) { m_view = view; }

private:
    InstallerHost* m_host;
    QPointer<QWidget> m_view;
};

#endif
