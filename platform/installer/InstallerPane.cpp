/*
 * Forwards a pane's button requests to its host, if any.
 */
#include "InstallerPane.h"

InstallerPane::InstallerPane(InstallerHost* host) : m_host(host)
{
}

InstallerPane::~InstallerPane()
{
    // Reads null once the host has deleted the widget.
    delete m_view.data();
}

void InstallerPane::setNextEnabled(bool enabled)
{
    if (m_host)
        m_host->setNextEnabled(enabled);
}

void InstallerPane::setPreviousEnabled(bool enabled)
{
    if (m_host)
        m_host->setPreviousEnabled(enabled);
}
