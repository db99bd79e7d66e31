/*
 * Fills the wired network page from a read of the printer and later turns the user's edits back
 * into settings. m_edits links the two halves: FillWiredNetworkInfo has it watch the fields, and
 * LayEdits copies only the edited ones into settings the caller has just read and will send.
 * Addresses stay in network byte order throughout.
 */
#include "WiredNetworkTab.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSemaphore>
#include <QStringList>

#include <cstring>
#include <memory>

#include "PrinterContext.h"
#include "SKCProtocol.h"
#include "SKDSetConfig.h"
#include "ui_ToolsDlg.h"

WiredNetworkTab::WiredNetworkTab(Ui::ToolsDlg& form)
    : QObject(nullptr)
    , ui(form)
    , m_pNetworkSemaphore(new QSemaphore(1))
{
}

WiredNetworkTab::~WiredNetworkTab()
{
    delete m_pNetworkSemaphore;
}

QString WiredNetworkTab::AddressText(uint64_t address)
{
    const uint32_t value = static_cast<uint32_t>(address);
    unsigned char b[4];
    std::memcpy(b, &value, sizeof b);
    return QString::asprintf("%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
}

QString WiredNetworkTab::MacText(const unsigned char* m)
{
    return QString::asprintf("%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
}

// `address` is written only once all four parts have passed, so a false return leaves it
// unchanged. 010 is read as 10, while 256 fails the range test.
bool WiredNetworkTab::ParseAddress(const QString& text, uint64_t& address)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    unsigned char b[4];
    for (int i = 0; i < 4; ++i) {
        const QString& part = parts[i];
        // split keeps empty parts: 1..2.3 gives four, the second empty, and is refused here. At
        // most three digits means at most 999, so value cannot overflow.
        if (part.isEmpty() || part.size() > 3)
            return false;
        int value = 0;
        for (QChar c : part) {
            // Compared with 0 and 9 because QChar::isDigit also accepts the digits of other
            // scripts.
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
            value = value * 10 + (c.unicode() - '0');
        }
        if (value > 255)
            return false;
        b[i] = static_cast<unsigned char>(value);
    }
    uint32_t value;
    std::memcpy(&value, b, sizeof value);
    address = value;
    return true;
}

void WiredNetworkTab::FillWiredNetworkInfo()
{
    Serak::SKPrinterInfo info;
    Serak::_SKConfiguration config;
    std::memset(&info, 0, sizeof info);
    std::memset(&config, 0, sizeof config);
    const std::string name = GetPrinterName();
    // Does not wait: a second fill returns at once, and m_bConfigurationRead keeps its former
    // value.
    if (!m_pNetworkSemaphore->tryAcquire(1))
        return;
    if (!m_bWatching) {
        // The form may be built after the page object: watched from the
        // first fill on, before which nothing can be edited.
        for (QLineEdit* edit : {ui.txtWiredIP, ui.txtWiredSubnetMask, ui.txtWiredGateway})
            m_edits.Watch(edit);
        m_edits.Watch(ui.cmboWiredDHCP);
        m_edits.Watch(ui.cmboWiredSNMP);
        m_bWatching = true;
    }
    std::unique_ptr<SKCProtocol> link(new SKCProtocol(name, true));
    link->PxGetPrinterID(info);
    // While this is false, SaveWiredNetwork refuses to send.
    m_bConfigurationRead =
        link->PxGetConfig(config) && Serak::SKConfigUngiven(config.given, Serak::SKCONFIG_ETHERNET) == 0;

    // Judged by the identity's own bit, so the MAC address can appear even when the configuration
    // read failed.
    const bool macGiven = (info.given & Serak::PRINTERID_GIVEN_PHYSICAL_ADDRESS) != 0;
    ui.lblWiredMacAddress->setText(macGiven ? MacText(info.physical_address) : QString());
    ui.lblWiredMacAddress->setEnabled(macGiven);
    if (m_bConfigurationRead) {
        ShowWired(config.ethernet);
    } else {
        ui.lblWiredIPAddress->setText(QString());
        ui.lblWiredIPAddress->setEnabled(false);
        for (QLineEdit* edit : {ui.txtWiredIP, ui.txtWiredSubnetMask, ui.txtWiredGateway})
            m_edits.ShowUnknown(edit);
        m_edits.ShowUnknown(ui.cmboWiredDHCP);
        m_edits.ShowUnknown(ui.cmboWiredSNMP);
    }

    // The link ends before the permit is returned, so two fills of this page do not hold links
    // together.
    link.reset();
    m_pNetworkSemaphore->release(1);
}

void WiredNetworkTab::ShowWired(const Serak::_NetworkParams& wired)
{
    ui.lblWiredIPAddress->setText(AddressText(wired.ip_address));
    ui.lblWiredIPAddress->setEnabled(true);
    m_edits.Show(ui.txtWiredIP, AddressText(wired.ip_address));
    m_edits.Show(ui.txtWiredSubnetMask, AddressText(wired.subnet_mask));
    m_edits.Show(ui.txtWiredGateway, AddressText(wired.gateway));
    // Index 1 means on for both combo boxes; LayEdits tests for the same index.
    m_edits.Show(ui.cmboWiredDHCP, wired.dhcp ? 1 : 0);
    m_edits.Show(ui.cmboWiredSNMP, wired.snmp ? 1 : 0);
}

QString WiredNetworkTab::LayEdits(Serak::_NetworkParams& wired) const
{
    const struct {
        QLineEdit* edit;
        const char* name;
        Serak::SKIPv4Slot* address;
    } fields[] = {
        {ui.txtWiredIP, "IP Address", &wired.ip_address},
        {ui.txtWiredSubnetMask, "Subnet Mask", &wired.subnet_mask},
        {ui.txtWiredGateway, "Gateway", &wired.gateway},
    };
    // Fields before a bad one are already written into `wired`, so the caller must discard it when
    // a message comes back. Unedited fields are not parsed.
    for (const auto& field : fields) {
        if (m_edits.Edited(field.edit) && !ParseAddress(m_edits.Text(field.edit), *field.address))
            return QStringLiteral("The %1 must be four numbers from 0 to 255 separated by dots, "
                                  "for example 192.168.1.10.\nNothing was sent to the printer.")
                .arg(QString::fromLatin1(field.name));
    }
    if (m_edits.Edited(ui.cmboWiredDHCP))
        wired.dhcp = m_edits.Index(ui.cmboWiredDHCP) == 1;
    if (m_edits.Edited(ui.cmboWiredSNMP))
        wired.snmp = m_edits.Index(ui.cmboWiredSNMP) == 1;
    return QString();
}
