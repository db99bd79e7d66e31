#include "CalibrationTab.h"

#include <QRegExp>

#include <algorithm>
#include <cstring>
#include <memory>

#include "DeviceCommand.h"
#include "DvCommon.h"
#include "DiagnosticsStatusDlg.h"
#include "SKCProtocol.h"
#include "SKDSetConfig.h"
#include "ui_ToolsDlg.h"

const char* const CalibrationTab::kSaveFailed = "Failed to save settings to printer.";

namespace {

// A number field; a text that is no number reads 0.
int Number(const QLineEdit* edit)
{
    return edit->text().toInt();
}

// The check of one number against its printer range, both ends included.
struct RangeCheck {
    bool due; // the value's section is sent
    int value;
    const Serak::_MinMaxVal& range;
    const char* message; // takes the minimum and the maximum
};

} // namespace

CalibrationTab::CalibrationTab(Ui::ToolsDlg& form)
    : ui(form)
{
}

void CalibrationTab::FillCalibrationInfo(Serak::_SKConfiguration* configuration, Serak::SKPrinterInfo* identity)
{
    const char* serial = identity->printhead_serial;
    m_PrintheadSerial = QString::fromUtf8(serial, static_cast<int>(strnlen(serial, sizeof identity->printhead_serial)));
    const Serak::_MechanicalAdjustments& mech = configuration->mech_adjustments;
    m_nPrintheadResistance = configuration->imaging_parameters.printhead_resistance.val;
    m_nContactOffset = mech.card_smart_card_x_offset.val;
    m_nLFOffset = mech.card_smart_card_lf_x_offset.val;
    m_nHFOffset = mech.card_smart_card_hf_x_offset.val;
    m_nUHFOffset = mech.card_smart_card_uhf_x_offset.val;

    ui.printheadSerialLineEdit->setText(m_PrintheadSerial);
    RestoreDefaultValues();
}

void CalibrationTab::RestoreDefaultValues()
{
    ui.ResistanceLineEdit->setText(QString::number(m_nPrintheadResistance));
    ui.ContactOffsetLineEdit->setText(QString::number(m_nContactOffset));
    ui.LFOffsetLineEdit->setText(QString::number(m_nLFOffset));
    ui.HFOffsetLineEdit->setText(QString::number(m_nHFOffset));
    ui.UHFOffsetLineEdit->setText(QString::number(m_nUHFOffset));
}

QString CalibrationTab::SaveCalibrationConfig(SKCProtocol* link, Serak::_SKConfiguration* configuration,
    Serak::SKPrinterInfo* identity)
{
    const QString serial = ui.printheadSerialLineEdit->text();
    if (!QRegExp(QStringLiteral(".{2}-.{5}"), Qt::CaseSensitive, QRegExp::RegExp).exactMatch(serial))
        return QStringLiteral("Invalid print head serial number");

    const int resistance = Number(ui.ResistanceLineEdit);
    const int contact = Number(ui.ContactOffsetLineEdit);
    const int lf = Number(ui.LFOffsetLineEdit);
    const int hf = Number(ui.HFOffsetLineEdit);
    const int uhf = Number(ui.UHFOffsetLineEdit);
    const bool resistanceChanged = resistance != m_nPrintheadResistance;
    const bool offsetsChanged =
        contact != m_nContactOffset || lf != m_nLFOffset || hf != m_nHFOffset || uhf != m_nUHFOffset;

    // The two sections carry more than this page's fields (power adjustments,
    // the other offsets, USB time-outs): they go back as the printer holds
    // them now, read on this link, with only this page's fields changed.
    std::unique_ptr<Serak::_SKConfiguration> current(new Serak::_SKConfiguration());
    std::memset(current.get(), 0, sizeof *current);
    long sections = 0;
    if (resistanceChanged)
        sections |= Serak::SKCONFIG_IMAGING;
    if (offsetsChanged)
        sections |= Serak::SKCONFIG_MECH_ADJUSTMENTS;
    if (sections != 0) {
        link->PxGetConfig(*current);
        // Nothing goes out, the serial included, while a changed section
        // cannot.
        const long unread = Serak::SKConfigUngiven(current->given, sections);
        if (unread != 0)
            return DvNotReportedText(unread);
    }
    const Serak::_MechanicalAdjustments& mech = current->mech_adjustments;
    const RangeCheck checks[] = {
        {resistanceChanged, resistance, current->imaging_parameters.printhead_resistance,
            "Please enter printhead resistance value between %d to %d"},
        {offsetsChanged, contact, mech.card_smart_card_x_offset,
            "Please enter smartcard contact value between %d to %d"},
        {offsetsChanged, lf, mech.card_smart_card_lf_x_offset,
            "Please enter smartcard lf contactless between %d to %d"},
        {offsetsChanged, uhf, mech.card_smart_card_uhf_x_offset,
            "Please enter smartcard uhf contactless value between %d to %d"},
        {offsetsChanged, hf, mech.card_smart_card_hf_x_offset,
            "Please enter smartcard hf contactless value between %d to %d"},
    };
    for (const RangeCheck& check : checks)
        if (check.due && (check.value < check.range.min || check.value > check.range.max))
            return QString::asprintf(check.message, check.range.min, check.range.max);

    if (serial != m_PrintheadSerial) {
        Serak::SKPrinterInfo sent = *identity;
        const QByteArray latin = serial.toLatin1();
        memset(sent.printhead_serial, 0, sizeof sent.printhead_serial);
        memcpy(sent.printhead_serial, latin.constData(),
            std::min(static_cast<size_t>(latin.size()), sizeof sent.printhead_serial - 1));
        if (!link->SetPrinterId(sent, Serak::PRINTERINFO_PRINTHEAD_SERIAL))
            return QString::fromLatin1(kSaveFailed);
        memcpy(identity->printhead_serial, sent.printhead_serial, sizeof sent.printhead_serial);
        m_PrintheadSerial = serial;
    }

    auto refused = [link]() {
        return link->UnsentSections() != 0 ? DvNotReportedText(link->UnsentSections())
                                           : QString::fromLatin1(kSaveFailed);
    };
    if (resistanceChanged) {
        std::unique_ptr<Serak::_SKConfiguration> sent(new Serak::_SKConfiguration(*current));
        sent->imaging_parameters.printhead_resistance.val = resistance;
        if (!link->SKWSetConfig(*sent, Serak::SKCONFIG_IMAGING))
            return refused();
        m_nPrintheadResistance = resistance;
        configuration->imaging_parameters = sent->imaging_parameters;
    }
    if (offsetsChanged) {
        std::unique_ptr<Serak::_SKConfiguration> sent(new Serak::_SKConfiguration(*current));
        sent->mech_adjustments.card_smart_card_x_offset.val = contact;
        sent->mech_adjustments.card_smart_card_lf_x_offset.val = lf;
        sent->mech_adjustments.card_smart_card_hf_x_offset.val = hf;
        sent->mech_adjustments.card_smart_card_uhf_x_offset.val = uhf;
        if (!link->SKWSetConfig(*sent, Serak::SKCONFIG_MECH_ADJUSTMENTS))
            return refused();
        m_nContactOffset = contact;
        m_nLFOffset = lf;
        m_nHFOffset = hf;
        m_nUHFOffset = uhf;
        configuration->mech_adjustments = sent->mech_adjustments;
        configuration->usb_timeout = sent->usb_timeout;
    }
    return QString();
}

void CalibrationTab::RibbonCalibrate(SKCProtocol* link)
{
    DiagnosticsStatusDlg dialog(nullptr, link, QStringLiteral("Diagnostic"),
        QStringLiteral("Open the lid, remove the ribbon, and close the lid then click OK."), true);
    dialog.SetInfo(2, QStringLiteral("Running ribbon sensor calibration..."));
    dialog.SetInfo(3,
        QStringLiteral("Tricolor calibration completed successfully. Open the lid, reinsert your ribbon cartridge, "
                       "and close the lid."));
    dialog.SetProgressValue(30);
    dialog.SetProgressStep(5);
    DeviceCommand command;
    command.elementName = QStringLiteral("calibrate");
    command.elementText = QStringLiteral("tricolor");
    command.on = 0;
    dialog.SetCommand(&command);
    dialog.exec();
}
