/*
 * Gives pane tests a host that stores button states, an alert responder, a fixture and a lookup
 * for child widgets. The fixture's members prepare directories and environment variables before
 * SetUp() runs, and SetUp() then redirects the driver folder. AlertCatcher is separate: a test
 * that expects message boxes creates one before triggering them.
 */
#ifndef PANEFIXTURE_H
#define PANEFIXTURE_H

// The network-printer pane on a recording installer host, offscreen: a
// scratch home with a Documents folder, a scratch driver folder, no CUPS
// scheduler, and alerts answered from a timer that records their texts.
#include "InstallerPane.h"
#include "IpSystem.h"
#include "SnmpAgent.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dvtest {

// Keeps just the latest state of each button; both start true, so a false value shows the pane
// made the call.
class RecordingHost : public InstallerHost {
public:
    void setNextEnabled(bool enabled) override { next = enabled; }
    void setPreviousEnabled(bool enabled) override { previous = enabled; }
    bool next = true;
    bool previous = true;
};

// Answers every alert that comes up and records (text, informative text).
class AlertCatcher {
public:
    AlertCatcher()
    {
        m_timer.setInterval(20);
        // A modal box runs its own event loop, so this timer still fires while the code that
        // opened the box is blocked.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            // Record before clicking, since the click may close the box.
            alerts.emplace_back(box->text().toStdString(), box->informativeText().toStdString());
            buttons.push_back(box->buttons().size());
            if (!box->buttons().isEmpty())
                box->buttons().first()->click();
        });
        m_timer.start();
    }
    std::vector<std::pair<std::string, std::string>> alerts;
    std::vector<int> buttons;

private:
    QTimer m_timer;
};

class PaneFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(mkdir(home.File("Documents").c_str(), 0700), 0);
        IpSystem::SetVersionFolder(QString::fromStdString(driver.File("Halvo_Dorvel_Printer_Driver")));
    }
    // The folder setting outlives the fixture, so the scratch path must not carry over into the
    // next test.
    void TearDown() override { IpSystem::SetVersionFolder(QStringLiteral("/Library/Printers/Halvo_Dorvel_Printer_Driver")); }

    std::string RkText() const { return ReadFile(home.File("Documents/RK.txt")); }
    bool RkTextExists() const { return access(home.File("Documents/RK.txt").c_str(), F_OK) == 0; }

    // Members are built in declaration order, so home must precede the overrides that use its
    // path.
    TempDir home{"dvhome."};
    TempDir driver{"dvdriver."};
    EnvOverride envHome{"HOME", home.Path()};
    EnvOverride envConfig{"XDG_CONFIG_HOME", home.File(".config")};
    EnvOverride envCups{"CUPS_SERVER", home.File("no-scheduler.sock")};
    RecordingHost host;
};

template <typename T>
T* Control(InstallerPane& pane, const char* name)
{
    // A child of that name but another type also yields null; EXPECT_NE doesn't stop the test, so
    // callers still receive the null.
    T* found = pane.widget()->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

} // namespace dvtest

#endif
