#include "DeviceInfoTab.h"

#include <QComboBox>
#include <QDebug>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <cstring>
#include <memory>

#include "CardSetupTab.h"
#include "AboutTab.h"
#include "PrinterContext.h"
#include "SKErrorText.h"
#include "ui_DvPrinterProperties.h"

using namespace Serak;

namespace {

struct CodeText {
    int code;
    const char* text;
};

const CodeText kStateTexts[] = {
    {1, "Initializing"},
    {2, "Ready"},
    {3, "Printer heating"},
    {4, "Standby"},
    {5, "Printing"},
    {6, "Alarm"},
    {7, "Offline"},
    {8, "Cancelling"},
    {9, "Temp Out Of Range"},
    {10, "Mag OPS"},
    {11, "Contact OPS"},
    {12, "Contactless OPS"},
    {13, "Config Data"},
    {14, "Job Data"},
    {15, "Diagnostic progress"},
    {16, "COOLING"},
    {17, "Insert Card"},
    {21, "Pausing"},
    {22, "Paused"},
    {26, "Cleaning"},
    {35, "Card ready"},
    {36, "Firmware upgrading"},
    {38, "Printer error"},
};

template <size_t N>
QString TextOf(const CodeText (&table)[N], int code)
{
    for (const CodeText& row : table)
        if (row.code == code)
            return QString::fromLatin1(row.text);
    return QStringLiteral("Alarm");
}

// Card-source choice of each feeder mode.
const struct {
    _eFeedMode mode;
    int index;
    bool manual;
} kFeedModes[] = {
    {FEED_MODE_MANUAL, 0, true},
    {FEED_MODE_HOPPER, 1, false},
    {FEED_MODE_ALREADY_IN_PRINTER, 3, false},
    {FEED_MODE_AUTO, 2, false},
};

const char* ContactlessName(int code)
{
    static const char* const names[] = {"Mifare", "Felica", "UHF", "HF", "LF"};
    if (code >= 1 && code <= 5)
        return names[code - 1];
    return "";
}

// A fixed-size text of the printer, which may fill its array without a
// terminator.
template <size_t N>
QString FieldText(const char (&field)[N])
{
    return QString::fromUtf8(field, static_cast<int>(strnlen(field, N)));
}

QString MacText(const unsigned char (&mac)[6])
{
    QString text = QString::asprintf("%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    if (text == QLatin1String("00:00:00:00:00:00"))
        return QStringLiteral("N/A");
    return text;
}

// The address keeps its first octet in the lowest byte.
QString AddressText(SKIPv4Slot slot)
{
    const uint32_t address = static_cast<uint32_t>(slot);
    if (address == 0)
        return QStringLiteral("N/A");
    return QString::asprintf("%d.%d.%d.%d", address & 0xFF, (address >> 8) & 0xFF, (address >> 16) & 0xFF,
                             (address >> 24) & 0xFF);
}

QString EnabledText(bool on)
{
    return on ? QStringLiteral("Enabled") : QStringLiteral("Disabled");
}

} // namespace

QString DvContactlessText(int first, int second)
{
    QString text = QLatin1String(ContactlessName(first));
    if (second > 0 && !text.isEmpty())
        text += QLatin1Char(',');
    text += QLatin1String(ContactlessName(second));
    return text;
}

DeviceInfoTab::DeviceInfoTab(Ui::DvPrinterProperties* form)
    : ui(form)
    , m_protocol(nullptr)
    , m_mediaStatus()
    , m_capabilities()
    , m_printerInfo()
    , m_cardCount(0)
    , m_skipRibbonInfo(false)
    , m_lastFeederMode(-1)
{
}

void DeviceInfoTab::FillDeviceInfo(SKCProtocol* link)
{
    m_protocol = link;
    FillCapInfo();
    FillPrinterInfo();
    FillConfigInfo();
    FillPassKeyInfo();
    FillMediaStatus();
}

void DeviceInfoTab::RefreshStatus(SKCProtocol* link)
{
    m_protocol = link;
    FillConfigInfo();
    FillMediaStatus();
}

void DeviceInfoTab::FillCapInfo()
{
    std::memset(&m_capabilities, 0, sizeof m_capabilities);
    m_protocol->PxGetCapabilities(m_capabilities, 0);

    if (m_capabilities.print_type == 2)
        ui->PrinterTypeLabel->setText(QStringLiteral("Dual Sided"));
    else if (m_capabilities.print_type == 1)
        ui->PrinterTypeLabel->setText(QStringLiteral("Single Sided"));

    if (m_capabilities.mag_encoder == 0) {
        ui->MagEncodeGroupBox->setEnabled(false);
        ui->lblMagEncoder->setText(QStringLiteral("NO"));
        ui->btnEncodingRestoreDefault->setEnabled(false);
    } else if (m_capabilities.mag_encoder == 1) {
        ui->MagEncodeGroupBox->setEnabled(true);
        ui->lblMagEncoder->setText(QStringLiteral("Yes"));
    } else {
        ui->MagEncodeGroupBox->setEnabled(true);
    }
}

void DeviceInfoTab::FillPrinterInfo()
{
    std::memset(&m_printerInfo, 0, sizeof m_printerInfo);
    m_protocol->PxGetPrinterID(m_printerInfo);

    ui->PrinterSernLabel->setText(
        QString::fromStdString(SKCProtocol::SerialNumberToString(m_printerInfo.printer_serial)));
    ui->ModelNameLabel->setText(FieldText(m_printerInfo.printer_model));
    const QString firmware = FieldText(m_printerInfo.firmware_version);
    ui->MainBoardFWlABEL->setText(firmware.isEmpty() ? QStringLiteral("N/A") : firmware);
    ui->DriverVersionLabel->setText(QLatin1String(kDvDriverVersion));
    ui->MACAddressLabel->setText(MacText(m_printerInfo.physical_address));
    ui->WirelessMACLabel->setText(MacText(m_printerInfo.wireless_physical_address));
}

void DeviceInfoTab::FillConfigInfo()
{
    // The record is large; keep it off the stack.
    std::unique_ptr<_SKConfiguration> config(new _SKConfiguration());
    // A configuration that did not come back is no data: the feeder mode and
    // the ribbon of a zero record would be taken for the printer's.
    const bool received = m_protocol->PxGetConfig(*config);
    // A refresh that got nothing leaves the tab as the last answer left it.
    if (!received && m_skipRibbonInfo)
        return;

    ui->IPAddressLabel->setText(AddressText(config->ethernet.ip_address));
    ui->WirelessIPLabel->setText(AddressText(config->wireless.ip_address));

    qDebug("======================objConfig.FeederMode %d", static_cast<int>(config->feeder_mode));
    // The choice follows the printer only when the printer's mode is new: a
    // choice the user made since the last answer is what Apply saves.
    if (received && (config->given & SKCONFIG_GIVEN_FEEDER_MODE) != 0) {
        const int mode = static_cast<int>(config->feeder_mode);
        if (mode != m_lastFeederMode) {
            for (const auto& row : kFeedModes) {
                if (row.mode == config->feeder_mode) {
                    ui->cmboCardSource->setCurrentIndex(row.index);
                    SetManualFeed(row.manual);
                }
            }
        }
        m_lastFeederMode = mode;
    }

    const QString contactless = DvContactlessText(config->internal_encoder.contactless_encoder[0],
                                                  config->internal_encoder.contactless_encoder[1]);
    ui->lblContactlessSmartCardType->setText(contactless.isEmpty() ? QStringLiteral("N/A") : contactless);
    ui->lblContactSmartCardType->setText(config->internal_encoder.contact_encoding ? QStringLiteral("Yes")
                                                                                    : QStringLiteral("N/A"));

    if (!m_skipRibbonInfo && received)
        CardSetupTab::FillRibbonInfo(*config);

    ui->NoOfCardsPrintedLabel->setText(QString::asprintf("%d ", config->num_cards_printed));
}

void DeviceInfoTab::FillPassKeyInfo()
{
    _SKCResponseHdr header;
    std::memset(&header, 0, sizeof header);
    m_protocol->PxGetResponseHeader(&header);
    ui->lblPasskeyProtection->setText(EnabledText(header.PrinterPassKeyActive()));
    ui->lblHostAuthantication->setText(EnabledText(header.HostAuthActive()));
    ui->DataSecurityPasswordLabel->setText(EnabledText(header.DataEncryptionActive()));
}

void DeviceInfoTab::FillMediaStatus()
{
    m_protocol->PxGetMediaStatus(m_mediaStatus);
    SKGeneralStatus status;
    std::memset(&status, 0, sizeof status);
    m_protocol->PxGetGeneralStatus(status);

    if (status.printer_state == PRINTER_STATE_ALARM_HANDLING) {
        ui->PrinterStatusLabel->setText(GetErrorString(status.error));
        qDebug() << "the error code is" << status.error;
    } else if (status.warning != 0) {
        ui->PrinterStatusLabel->setText(GetErrorString(status.warning));
    } else {
        SetPrinterStatusString(status.printer_state);
    }
}

QString DeviceInfoTab::GetErrorString(int code)
{
    return QString::fromLatin1(PrinterErrorText(code));
}

void DeviceInfoTab::SetPrinterStatusString(PRINTER_STATE state)
{
    qDebug("************ %d", static_cast<int>(state));
    ui->PrinterStatusLabel->setText(TextOf(kStateTexts, static_cast<int>(state)));
}
