#ifndef WIREDNETWORKTAB_H
#define WIREDNETWORKTAB_H

#include <QObject>
#include <QString>

#include <cstdint>

#include "PageEdits.h"
#include "SKConfiguration.h"

class QSemaphore;

namespace Ui {
class ToolsDlg;
}

// The wired network page of the Tools dialog: the printer's addresses and
// wired settings, read afresh each time the page opens. Saving is the Tools
// dialog's Apply.
class WiredNetworkTab : public QObject {
    Q_OBJECT
public:
    explicit WiredNetworkTab(Ui::ToolsDlg& form);
    ~WiredNetworkTab() override;

    // Reads identity and configuration on a new link and shows them; what the
    // printer did not send is shown empty, and its fields cannot be edited.
    // Forgets earlier edits. Skipped while another fill runs.
    void FillWiredNetworkInfo();

    // Whether the last fill that ran got the printer's wired network settings
    // whole: only then do the fields hold them.
    bool ConfigurationRead() const { return m_bConfigurationRead; }
    // The settings as the page shows them after a write the printer took.
    void ShowWired(const Serak::_NetworkParams& wired);

    // The user's edits laid over `wired` (a fresh read); "" or the message
    // naming an address field whose text is no address.
    QString LayEdits(Serak::_NetworkParams& wired) const;
    bool Edited() const { return m_edits.Any(); }

    // "%d.%d.%d.%d" of an address stored in network byte order (low 32 bits).
    static QString AddressText(uint64_t address);
    // "%02x:..." of six bytes.
    static QString MacText(const unsigned char* bytes);
    // A dotted quad of four decimal numbers 0..255 (leading zeros are
    // decimal) into network byte order; false for anything else.
    static bool ParseAddress(const QString& text, uint64_t& address);

private:
    Ui::ToolsDlg& ui;
    QSemaphore* m_pNetworkSemaphore;
    PageEdits m_edits;
    bool m_bConfigurationRead = false;
    bool m_bWatching = false;
};

#endif
