/*
 * Runs a three-step wizard whose middle step is a pane created by a plug-in library. The index of
 * the stacked widget is the only record of the current step: Next and Previous read it, ask the
 * pane whether it may be left, and move on through Show. The pane acts back on the window by
 * enabling or disabling the two buttons.
 */
#include "IpPickerHost.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
enum Step { Intro = 0, PaneStep = 1, Last = 2 };
using CreatePane = InstallerPane* (*)(InstallerHost*);
} // namespace

IpPickerHost::IpPickerHost(const QString& pluginPath) : m_plugin(pluginPath)
{
    setWindowTitle(QStringLiteral("Card Printer Driver Installer"));
    m_title = new QLabel;
    m_steps = new QStackedWidget;
    // Pages are added in the order of Step, because Show uses the step number as the page index.
    m_steps->addWidget(new QLabel(QStringLiteral("This installs the card printer driver.")));
    m_previous = new QPushButton(QStringLiteral("Previous"));
    m_next = new QPushButton(QStringLiteral("Next"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_previous);
    buttons->addWidget(m_next);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_steps, 1);
    layout->addLayout(buttons);
    connect(m_next, &QPushButton::clicked, this, &IpPickerHost::Next);
    connect(m_previous, &QPushButton::clicked, this, &IpPickerHost::Previous);

    // resolve() loads the library on first use, so a null result covers both a failed load and a
    // missing function. The buttons already exist here, as the pane may call setNextEnabled or
    // setPreviousEnabled from now on.
    const auto create = reinterpret_cast<CreatePane>(m_plugin.resolve("IpPickerCreatePane"));
    if (create == nullptr) {
        m_error = m_plugin.errorString();
    } else {
        m_pane = create(this);
        m_steps->addWidget(m_pane->widget());
        m_pane->awakeFromNib();
    }
    m_steps->addWidget(new QLabel(QStringLiteral("The printer choice is recorded.")));
    Show(Intro);
}

IpPickerHost::~IpPickerHost()
{
    // The pane and its widget go before the plug-in's code does.
    delete m_pane;
}

void IpPickerHost::setNextEnabled(bool enabled)
{
    m_next->setEnabled(enabled);
}

void IpPickerHost::setPreviousEnabled(bool enabled)
{
    m_previous->setEnabled(enabled);
}

void IpPickerHost::Show(int step)
{
    m_steps->setCurrentIndex(step);
    const bool pane = step == PaneStep && m_pane != nullptr;
    m_title->setText(pane ? m_pane->title() : QStringLiteral("Card Printer Driver"));
    m_previous->setEnabled(step != Intro);
    // Without a pane the middle step is a dead end forwards; only Previous works there.
    m_next->setEnabled(step != PaneStep || m_pane != nullptr);
    m_next->setText(step == Last ? QStringLiteral("Close") : QStringLiteral("Next"));
}

void IpPickerHost::Next()
{
    const int step = m_steps->currentIndex();
    if (step == Intro) {
        // Show comes before didEnterPane because it sets both buttons and would otherwise
        // overwrite the states the pane chooses on entry.
        Show(PaneStep);
        if (m_pane)
            m_pane->didEnterPane(InstallerDirectionForward);
    } else if (step == PaneStep) {
        // A pane that answers false keeps the user on this step, with nothing changed by the host.
        if (m_pane && m_pane->shouldExitPane(InstallerDirectionForward))
            Show(Last);
    } else {
        emit finished(0);
    }
}

void IpPickerHost::Previous()
{
    const int step = m_steps->currentIndex();
    if (step == PaneStep) {
        if (m_pane == nullptr || m_pane->shouldExitPane(InstallerDirectionBackward))
            Show(Intro);
    } else if (step == Last) {
        Show(PaneStep);
        if (m_pane)
            m_pane->didEnterPane(InstallerDirectionBackward);
    }
}
