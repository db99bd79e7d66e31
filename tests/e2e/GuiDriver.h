// Drives the settings program's real windows from inside its own event loop:
// bounded waits, clicks and typing as QTest events, modal dialogs handled
// from a timer in the order a scenario expects them, message boxes answered
// and recorded, and screenshots taken from the X server.
#ifndef DV_E2E_GUIDRIVER_H
#define DV_E2E_GUIDRIVER_H

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

struct SeenBox {
    QString title;
    QString text;
};

// The state of one run of the program. Once a step has failed everything
// stops: waits return at once, and a closer ends every dialog and window so
// that the program's entry returns.
class Run {
public:
    static Run& Current()
    {
        static Run run;
        return run;
    }

    bool Stopped() const { return m_stopped; }

    void Fail(const std::string& why)
    {
        ADD_FAILURE() << why;
        Stop();
    }

    void Stop()
    {
        if (m_stopped)
            return;
        m_stopped = true;
        // Closes whatever is open, the innermost dialog first, until the
        // event loop ends.
        QTimer* closer = new QTimer(qApp);
        QObject::connect(closer, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                if (QDialog* dialog = qobject_cast<QDialog*>(modal)) {
                    dialog->done(0);
                    return;
                }
                modal->close();
                return;
            }
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    w->close();
            QCoreApplication::exit(1);
        });
        closer->start(50);
    }

    // Starts anew for a new run of the program.
    void Reset()
    {
        m_stopped = false;
        m_boxes.clear();
    }

    std::vector<SeenBox>& Boxes() { return m_boxes; }

private:
    bool m_stopped = false;
    std::vector<SeenBox> m_boxes;
};

inline bool Stopped()
{
    return Run::Current().Stopped();
}

// Lets events run until cond holds (true) or ms pass (false, the run fails).
inline bool WaitFor(const std::function<bool()>& cond, int ms, const std::string& what)
{
    QElapsedTimer clock;
    clock.start();
    while (!Stopped()) {
        if (cond())
            return true;
        if (clock.elapsed() > ms) {
            Run::Current().Fail("timed out after " + std::to_string(ms) + " ms waiting for " + what);
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return false;
}

// Lets events run for ms.
inline void Pause(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms && !Stopped()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// A named child of a window; the run fails when it is missing.
template <class T>
T* Child(QWidget* parent, const char* name)
{
    T* child = parent != nullptr ? parent->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    if (child == nullptr)
        Run::Current().Fail(std::string("no widget ") + name);
    return child;
}

// The visible top-level window of this class (nullptr while there is none).
template <class T>
T* TopLevel()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        T* t = qobject_cast<T*>(w);
        if (t != nullptr && t->isVisible())
            return t;
    }
    return nullptr;
}

template <class T>
T* WaitForTopLevel(const std::string& what, int ms = 20000)
{
    T* found = nullptr;
    WaitFor([&] { return (found = TopLevel<T>()) != nullptr; }, ms, what);
    return found;
}

inline void Click(QAbstractButton* button)
{
    if (button == nullptr || Stopped())
        return;
    if (!button->isVisible() || !button->isEnabled()) {
        Run::Current().Fail("cannot click " + button->objectName().toStdString() + " (hidden or disabled)");
        return;
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

inline void ClickTab(QTabWidget* tabs, int index)
{
    if (tabs == nullptr || Stopped())
        return;
    QTabBar* bar = tabs->findChild<QTabBar*>();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
    WaitFor([&] { return tabs->currentIndex() == index; }, 2000, "tab " + std::to_string(index));
}

inline void ClickRow(QTreeWidget* tree, QTreeWidgetItem* item)
{
    if (tree == nullptr || item == nullptr || Stopped())
        return;
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(item).center());
}

// Replaces a line edit's text as a user does: select all, type.
inline void Type(QLineEdit* edit, const QString& text)
{
    if (edit == nullptr || Stopped())
        return;
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Picks a combo box entry by its text with the keyboard.
inline void Choose(QComboBox* combo, const QString& text)
{
    if (combo == nullptr || Stopped())
        return;
    const int wanted = combo->findText(text);
    if (wanted < 0) {
        Run::Current().Fail("no entry " + text.toStdString() + " in " + combo->objectName().toStdString());
        return;
    }
    combo->setFocus(Qt::OtherFocusReason);
    while (combo->currentIndex() != wanted && !Stopped()) {
        const int before = combo->currentIndex();
        QTest::keyClick(combo, combo->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
        if (combo->currentIndex() == before) {
            Run::Current().Fail("the keyboard does not move " + combo->objectName().toStdString());
            return;
        }
    }
}

// Modal dialogs met while a scenario runs. Each expected one is handled by
// its step, in order, from a timer that fires inside the dialog's own modal
// loop; a message box that no step expects is recorded and answered with its
// default button (OK when it has none). Any other dialog fails the run.
class Modals {
public:
    struct Step {
        std::string what;
        std::function<bool(QDialog*)> match;
        std::function<void(QDialog*)> act;
    };

    Modals()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_timer.start(20);
    }

    void Expect(const std::string& what, std::function<bool(QDialog*)> match, std::function<void(QDialog*)> act)
    {
        m_steps.push_back({what, std::move(match), std::move(act)});
    }

    // Expected dialogs that never came.
    std::vector<std::string> Missed() const
    {
        std::vector<std::string> names;
        for (const Step& s : m_steps)
            names.push_back(s.what);
        return names;
    }

    // Clicks a button that opens an expected dialog; the run fails, and the
    // expectation goes, when the click returns with it unmet.
    void ClickOpening(QAbstractButton* button)
    {
        Click(button);
        if (m_steps.empty() || Stopped())
            return;
        const std::string what = m_steps.front().what;
        m_steps.clear();
        Run::Current().Fail(what + " did not open");
    }

private:
    void Tick()
    {
        QDialog* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible() || Handled(dialog))
            return;
        if (!m_steps.empty() && m_steps.front().match(dialog)) {
            Step step = m_steps.front();
            m_steps.pop_front();
            m_handled.append(dialog);
            if (Stopped()) {
                dialog->done(0);
                return;
            }
            // On a timer of its own: a timer does not fire again while its
            // slot runs, and the step's own dialogs need this one's ticks.
            // A step that leaves its dialog open would hold the run until its
            // bound: the dialog must close soon after the step.
            QPointer<QDialog> target(dialog);
            QTimer::singleShot(0, dialog, [step, target] {
                if (!target)
                    return;
                step.act(target.data());
                WaitFor([&] { return target.isNull() || !target->isVisible(); }, 10000, step.what + " to close");
            });
            return;
        }
        m_handled.append(dialog);
        if (QMessageBox* box = qobject_cast<QMessageBox*>(dialog)) {
            Run::Current().Boxes().push_back({box->windowTitle(), box->text()});
            QAbstractButton* answer = box->defaultButton();
            if (answer == nullptr)
                answer = box->button(QMessageBox::Ok);
            if (answer != nullptr)
                answer->click();
            else
                box->reject();
            return;
        }
        Run::Current().Fail("an unexpected dialog: " + dialog->objectName().toStdString() + " \"" +
                            dialog->windowTitle().toStdString() + "\"");
        dialog->done(0);
    }

    bool Handled(QDialog* dialog)
    {
        m_handled.removeAll(QPointer<QDialog>());
        return m_handled.contains(dialog);
    }

    std::deque<Step> m_steps;
    QList<QPointer<QDialog>> m_handled;
    QTimer m_timer;
};

// Screenshots of the windows, grabbed from the X server: what a person sees
// on the screen, taken only once no message box is left and the window has
// painted itself again (without a window manager an area that a closed box
// covered shows the box until its window repaints).
class Shots {
public:
    // dir: the scenario's own folder, emptied of an earlier run's pictures.
    explicit Shots(const QString& dir) : m_dir(dir)
    {
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
    }

    void Take(QWidget* window, const QString& name)
    {
        if (window == nullptr || Stopped())
            return;
        WaitFor(
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (qobject_cast<QMessageBox*>(w) != nullptr && w->isVisible())
                        return false;
                return window->windowHandle() != nullptr && window->windowHandle()->isExposed();
            },
            5000, "the screen to show " + name.toStdString() + " alone");
        // Round trips to the X server, not sleeps: after the first the window
        // is on top and its exposures are handled; after the second the
        // server holds the repainted pixels the grab then reads.
        window->raise();
        QGuiApplication::sync();
        window->repaint();
        QGuiApplication::sync();
        const QRect area = window->frameGeometry();
        QScreen* screen = QGuiApplication::primaryScreen();
        const QPixmap picture = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        const QString path = m_dir + "/" + QString("%1-%2.png").arg(++m_count, 2, 10, QChar('0')).arg(name);
        if (picture.isNull() || !picture.save(path, "PNG"))
            Run::Current().Fail("screenshot " + path.toStdString() + " not written");
        else
            m_written.push_back(path.toStdString());
    }

    const std::vector<std::string>& Written() const { return m_written; }

private:
    QString m_dir;
    int m_count = 0;
    std::vector<std::string> m_written;
};

} // namespace e2e

#endif
