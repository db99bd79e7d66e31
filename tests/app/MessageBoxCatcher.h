#ifndef DV_TEST_MESSAGEBOXCATCHER_H
#define DV_TEST_MESSAGEBOXCATCHER_H

// Records every message box that appears while it lives and closes each with
// a chosen button, so code that shows a modal box can run in a test.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <vector>

namespace dvtest {

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QWidget* parent = nullptr;
    Qt::WindowFlags flags;
    bool windowIcon = false; // the box carries an icon of its own
};

class MessageBoxCatcher {
public:
    // press: the button that closes each box; NoButton closes it with the
    // box's escape route.
    explicit MessageBoxCatcher(QMessageBox::StandardButton press = QMessageBox::NoButton) : m_press(press)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
        m_timer.start();
    }

    const std::vector<SeenBox>& Seen() const { return m_seen; }

private:
    void Look()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            QMessageBox* box = qobject_cast<QMessageBox*>(w);
            if (box == nullptr || !box->isVisible() || m_handled.contains(box))
                continue;
            m_handled.append(box);
            SeenBox seen;
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.icon = box->icon();
            seen.buttons = box->standardButtons();
            seen.parent = box->parentWidget();
            seen.flags = box->windowFlags();
            seen.windowIcon = !box->windowIcon().isNull();
            m_seen.push_back(seen);
            QAbstractButton* button = m_press != QMessageBox::NoButton ? box->button(m_press) : nullptr;
            if (button != nullptr)
                button->click();
            else
                box->reject();
        }
    }

    QMessageBox::StandardButton m_press;
    QTimer m_timer;
    QList<QPointer<QMessageBox>> m_handled;
    std::vector<SeenBox> m_seen;
};

} // namespace dvtest

#endif
