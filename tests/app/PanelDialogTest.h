// Helpers for the panel dialog tests: widgets by object name, a settings record
// whose every byte is known, the debug lines written meanwhile, and a modal run.
#ifndef DV_TEST_PANELDIALOGTEST_H
#define DV_TEST_PANELDIALOGTEST_H

#include <QAbstractButton>
#include <QDialog>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "CardSetup.h"

// The dialog's widget of that name and class; fails the test when missing.
template <class T>
T* Child(QWidget& parent, const char* name)
{
    T* widget = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// A record with every byte set (padding included), so that a write to any
// field other than the expected ones shows up in a byte comparison.
inline __CardSetup PatternedSetup()
{
    __CardSetup setup;
    std::memset(&setup, 0x5A, sizeof setup);
    return setup;
}

// A byte-exact copy, padding included.
inline __CardSetup CopyOf(const __CardSetup& setup)
{
    __CardSetup copy;
    std::memcpy(&copy, &setup, sizeof copy);
    return copy;
}

inline bool SameBytes(const __CardSetup& a, const __CardSetup& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A dialog titled as the properties window titles it and loaded with `setup`.
template <class Dialog>
struct Opened {
    Opened(__CardSetup& setup, const char* title)
    {
        dialog.setWindowTitle(QString::fromLatin1(title));
        dialog.LoadSettings(setup);
    }
    Dialog dialog;
};

inline void Click(QWidget& dialog, const char* button)
{
    Child<QAbstractButton>(dialog, button)->click();
}

// Leaves the dialog by its Cancel button or by the Escape key.
inline void LeaveWithoutOk(QDialog& dialog, bool escape)
{
    if (escape)
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else
        Click(dialog, "btnCancel");
}

// Collects the Qt debug lines written while it lives.
class DebugCapture {
public:
    DebugCapture() { previous_ = qInstallMessageHandler(&DebugCapture::Handle); Lines().clear(); }
    ~DebugCapture() { qInstallMessageHandler(previous_); }
    QStringList lines() const { return Lines(); }

private:
    static QStringList& Lines()
    {
        static QStringList lines;
        return lines;
    }
    static void Handle(QtMsgType, const QMessageLogContext&, const QString& text) { Lines() << text; }
    QtMessageHandler previous_;
};

// Runs the dialog modally and does `action` once the loop runs. False when the
// dialog had to be ended by the watchdog because the action left it open.
inline bool RunModal(QDialog& dialog, const std::function<void()>& action)
{
    bool watchdog = false;
    QTimer guard;  // goes with this call, so it never fires into a later test
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &dialog, [&] {
        watchdog = true;
        dialog.done(QDialog::Rejected);
    });
    guard.start(10000);
    QTimer::singleShot(0, &dialog, action);
    dialog.exec();
    return !watchdog;
}

#endif
