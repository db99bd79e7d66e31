// Ends the properties window's panel dialogs from the event loop, for the
// tests that run them modally.
#ifndef DV_TEST_DIALOGCLOSER_H
#define DV_TEST_DIALOGCLOSER_H

#include <QApplication>
#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "KPanelDialog.h"

// Ends the next modal dialog from the event loop: records it, lets `edit`
// change it, then clicks the named button.
class DialogCloser {
public:
    struct Seen {
        std::string type;
        QString title;
        int min = 0, max = 0; // range of the intensity spin box, when there is one
        bool ribbonTypeChanged = false;
    };

    DialogCloser(const char* button, const char* spin = nullptr, std::function<void(QDialog&)> edit = {})
        : m_button(button), m_spin(spin), m_edit(std::move(edit))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
        m_timer.start();
        // A dialog the button did not end (a box of its own in the way) fails
        // the test instead of hanging it.
        m_guard.setInterval(10000);
        QObject::connect(&m_guard, &QTimer::timeout, [] {
            if (QDialog* stuck = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "dialog left open: " << stuck->windowTitle().toStdString();
                stuck->reject();
            }
        });
        m_guard.start();
    }
    const std::vector<Seen>& Dialogs() const { return m_seen; }

private:
    void Look()
    {
        QDialog* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Message boxes are a MessageBoxCatcher's.
        if (dialog == nullptr || !dialog->isVisible() || m_handled.contains(dialog) ||
            qobject_cast<QMessageBox*>(dialog) != nullptr)
            return;
        m_handled.append(dialog);
        Seen seen;
        seen.type = dialog->metaObject()->className();
        seen.title = dialog->windowTitle();
        if (QSpinBox* spin = m_spin ? dialog->findChild<QSpinBox*>(m_spin) : nullptr) {
            seen.min = spin->minimum();
            seen.max = spin->maximum();
        }
        if (KPanelDialog* k = qobject_cast<KPanelDialog*>(dialog))
            seen.ribbonTypeChanged = k->ribbonTypeChanged;
        m_seen.push_back(seen);
        if (m_edit)
            m_edit(*dialog);
        QPushButton* button = dialog->findChild<QPushButton*>(m_button);
        if (button != nullptr)
            button->click();
        else
            dialog->reject();
    }

    const char* m_button;
    const char* m_spin;
    std::function<void(QDialog&)> m_edit;
    QTimer m_timer;
    QTimer m_guard;
    QList<QPointer<QDialog>> m_handled;
    std::vector<Seen> m_seen;
};

#endif
