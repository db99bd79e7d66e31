#include "WiredNetworkTab.h"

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

bool WiredNetworkTab::ParseAddress(const QString& text, uint64_t& address)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    unsigned char b[4];
    for (int i = 0; i < 4; ++i) {
        const QString& part = parts[i];
        if (part.isEmpty() || part.size() > 3)
            return false;
        int value = 0;
        for (QChar c : part) {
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
    if (!m_pNetworkSemaphore->tryAcquire(1))
        return;
    std::unique_ptr<SKCProtocol> link(new SKCProtocol(name, true));
    link->PxGetPrinterID(info);
    m_bConfigurationRead =
        link->PxGetConfig(config) && Serak::SKConfigUngiven(config.given, Serak::SKCONFIG_ETHERNET) == 0;

    const Serak::_NetworkParams& wired = config.ethernet;
    ui.lblWiredIPAddress->setText(AddressText(wired.ip_address));
    ui.lblWiredMacAddress->setText(MacText(info.physical_address));
    ui.txtWiredIP->setText(AddressText(wired.ip_address));
    ui.txtWiredSubnetMask->setText(AddressText(wired.subnet_mask));
    ui.txtWiredGateway->setText(AddressText(wired.gateway));
    ui.cmboWiredDHCP->setCurrentIndex(wired.dhcp ? 1 : 0);
    ui.cmboWiredSNMP->setCurrentIndex(wired.snmp ? 1 : 0);

    link.reset();
    m_pNetworkSemaphore->release(1);
}
