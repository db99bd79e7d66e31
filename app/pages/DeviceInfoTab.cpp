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
#include "DvCommon.h"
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

const char* const kDvContactlessNotReported = "Not reported";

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
    , m_refreshing(false)
    , m_statusRead(DvStatusRead::Failed)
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
    m_refreshing = true;
    FillConfigInfo();
    FillMediaStatus();
}

void DeviceInfoTab::FillCapInfo()
{
    std::memset(&m_capabilities, 0, sizeof m_capabilities);
    m_protocol->PxGetCapabilities(m_capabilities, 0);

    if ((m_capabilities.given & SKCAPS_GIVEN_PRINT_TYPE) == 0)
        ShowUnread(ui->PrinterTypeLabel);
    else if (m_capabilities.print_type == 2)
        ui->PrinterTypeLabel->setText(QStringLiteral("Dual Sided"));
    else if (m_capabilities.print_type == 1)
        ui->PrinterTypeLabel->setText(QStringLiteral("Single Sided"));

    // An encoder the printer did not report is not known to be absent: the
    // Encoding tab stays as the PPD fills it.
    if ((m_capabilities.given & SKCAPS_GIVEN_MAG_ENCODER) == 0) {
        ShowUnread(ui->lblMagEncoder);
    } else if (m_capabilities.mag_encoder == 0) {
        ui->MagEncodeGroupBox->setEnabled(false);
        ui->lblMagEncoder->setText(QStringLiteral("NO"));
        ui->btnEncodingRestoreDefault->setEnabled(false);
    } else {
        // Every encoder the printer names (iso, aamva, jis, ...) is one: the
        // form's placeholder is no answer.
        ui->MagEncodeGroupBox->setEnabled(true);
        ui->lblMagEncoder->setText(QStringLiteral("Yes"));
    }
}

void DeviceInfoTab::FillPrinterInfo()
{
    std::memset(&m_printerInfo, 0, sizeof m_printerInfo);
    m_protocol->PxGetPrinterID(m_printerInfo);
    const uint32_t given = m_printerInfo.given;

    Show(ui->PrinterSernLabel, given & PRINTERID_GIVEN_SERIAL,
         QString::fromStdString(SKCProtocol::SerialNumberToString(m_printerInfo.printer_serial)));
    Show(ui->ModelNameLabel, given & PRINTERID_GIVEN_MODEL, FieldText(m_printerInfo.printer_model));
    const QString firmware = FieldText(m_printerInfo.firmware_version);
    Show(ui->MainBoardFWlABEL, given & PRINTERID_GIVEN_FIRMWARE, firmware.isEmpty() ? QStringLiteral("N/A") : firmware);
    ui->DriverVersionLabel->setText(QLatin1String(kDvDriverVersion));
    Show(ui->MACAddressLabel, given & PRINTERID_GIVEN_PHYSICAL_ADDRESS, MacText(m_printerInfo.physical_address));
    Show(ui->WirelessMACLabel, given & PRINTERID_GIVEN_WIRELESS_ADDRESS,
         MacText(m_printerInfo.wireless_physical_address));
}

void DeviceInfoTab::FillConfigInfo()
{
    // The record is large; keep it off the stack.
    std::unique_ptr<_SKConfiguration> config(new _SKConfiguration());
    // A configuration that did not come back is no data: the feeder mode and
    // the ribbon of a zero record would be taken for the printer's.
    const bool received = m_protocol->PxGetConfig(*config);
    // Only what the answer held is shown; the parser cleared the rest.
    const uint32_t shown = received ? config->shown : 0;

    Show(ui->IPAddressLabel, shown & SKCONFIG_SHOWN_WIRED_ADDRESS, AddressText(config->ethernet.ip_address));
    Show(ui->WirelessIPLabel, shown & SKCONFIG_SHOWN_WIRELESS_ADDRESS, AddressText(config->wireless.ip_address));

    qDebug("======================objConfig.FeederMode %d", static_cast<int>(config->feeder_mode));
    // The choice follows the printer only when the printer's mode is new: a
    // choice the user made since the last answer is what Apply saves.
    // The manual-feed flag is the printer's at every read that gave it.
    if (received && (config->given & SKCONFIG_GIVEN_FEEDER_MODE) != 0) {
        const int mode = static_cast<int>(config->feeder_mode);
        for (const auto& row : kFeedModes) {
            if (row.mode == config->feeder_mode) {
                if (mode != m_lastFeederMode)
                    ui->cmboCardSource->setCurrentIndex(row.index);
                SetManualFeedRead(row.manual);
            }
        }
        m_lastFeederMode = mode;
    }

    const QString contactless = DvContactlessText(config->internal_encoder.contactless_encoder[0],
                                                  config->internal_encoder.contactless_encoder[1]);
    if (received && (shown & SKCONFIG_SHOWN_CONTACTLESS_ENCODER) == 0)
        ui->lblContactlessSmartCardType->setText(QString::fromLatin1(kDvContactlessNotReported));
    else
        Show(ui->lblContactlessSmartCardType, shown & SKCONFIG_SHOWN_CONTACTLESS_ENCODER,
             contactless.isEmpty() ? QStringLiteral("N/A") : contactless);
    Show(ui->lblContactSmartCardType, shown & SKCONFIG_SHOWN_CONTACT_ENCODER,
         config->internal_encoder.contact_encoding ? QStringLiteral("Yes") : QStringLiteral("N/A"));

    // An answer without the ribbon's description leaves the ribbon unknown:
    // an empty one would read as Black and reset the card settings.
    if (!m_skipRibbonInfo && (shown & SKCONFIG_SHOWN_RIBBON) != 0)
        CardSetupTab::FillRibbonInfo(*config);

    Show(ui->NoOfCardsPrintedLabel, shown & SKCONFIG_SHOWN_CARD_COUNT,
         QString::asprintf("%d ", config->num_cards_printed));
}

void DeviceInfoTab::FillPassKeyInfo()
{
    _SKCResponseHdr header;
    std::memset(&header, 0, sizeof header);
    const bool answered = m_protocol->PxGetResponseHeader(&header) == 1;
    Show(ui->lblPasskeyProtection, answered, EnabledText(header.PrinterPassKeyActive()));
    Show(ui->lblHostAuthantication, answered, EnabledText(header.HostAuthActive()));
    Show(ui->DataSecurityPasswordLabel, answered, EnabledText(header.DataEncryptionActive()));
}

void DeviceInfoTab::FillMediaStatus()
{
    m_protocol->PxGetMediaStatus(m_mediaStatus);
    SKGeneralStatus status;
    std::memset(&status, 0, sizeof status);
    const bool answered = m_protocol->PxGetGeneralStatus(status);
    if (!answered)
        m_statusRead = DvStatusRead::Failed;
    else
        m_statusRead = (status.given & SKSTATUS_GIVEN_STATE) != 0 ? DvStatusRead::State : DvStatusRead::NoState;

    // State 0 of a status not read would show as an alarm.
    if ((status.given & SKSTATUS_GIVEN_STATE) == 0) {
        ShowUnread(ui->PrinterStatusLabel);
    } else if (status.printer_state == PRINTER_STATE_ALARM_HANDLING) {
        ui->PrinterStatusLabel->setText(GetErrorString(status.error));
        qDebug() << "the error code is" << status.error;
    } else if (status.warning != 0) {
        ui->PrinterStatusLabel->setText(GetErrorString(status.warning));
    } else {
        SetPrinterStatusString(status.printer_state);
    }
}

void DeviceInfoTab::Show(QLabel* label, bool given, const QString& text)
{
    if (given)
        label->setText(text);
    else
        ShowUnread(label);
}

void DeviceInfoTab::ShowUnread(QLabel* label)
{
    // A refresh keeps what the last answer showed.
    if (!m_refreshing)
        label->setText(QString::fromLatin1(kDvNoAnswerText));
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
