/*
 * Shows the print head serial, its resistance and four smart-card offsets, and writes the user's
 * edits back to the printer. FillCalibrationInfo loads the fields from the dialog's records, and
 * PageEdits tracks which ones were changed since. SaveCalibrationConfig reads the affected
 * sections afresh, checks the edits, and only then sends the serial, the imaging section and the
 * mechanical section, in that order. The caller's records are updated only with what the printer
 * accepted or reported. The ribbon calibration is separate and runs in its own modal dialog.
 */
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
#include "WindowPlacement.h"
#include "ui_ToolsDlg.h"

const char* const CalibrationTab::kSaveFailed = PageEdits::kSaveFailed;

namespace {

// The check of one edited number against its printer range, both ends
// included.
struct RangeCheck {
    // The range refers into the freshly read record instead of copying it, so that record must
    // outlive the table. Its val member is also used later, to compare an edit with the printer's
    // present value.
    const QLineEdit* edit;
    const Serak::_MinMaxVal& range;
    const char* message; // takes the minimum and the maximum
};

bool Given(const Serak::_SKConfiguration& configuration, uint32_t part)
{
    // Each bit of the part must be set, not just one: with part binary 11 and given binary 01 the
    // result is false.
    return (configuration.given & part) == part;
}

// The print head serial as the page shows it: the text up to its zero.
QString SerialText(const Serak::SKPrinterInfo& identity)
{
    const char* serial = identity.printhead_serial;
    // strnlen keeps the read inside the array when the serial fills it without a closing zero.
    return QString::fromUtf8(serial, static_cast<int>(strnlen(serial, sizeof identity.printhead_serial)));
}

} // namespace

CalibrationTab::CalibrationTab(Ui::ToolsDlg& form)
    : ui(form)
{
    for (QLineEdit* edit : {ui.printheadSerialLineEdit, ui.ResistanceLineEdit, ui.ContactOffsetLineEdit,
                            ui.LFOffsetLineEdit, ui.HFOffsetLineEdit, ui.UHFOffsetLineEdit})
        m_edits.Watch(edit);
}

void CalibrationTab::ShowImaging(const Serak::_SKConfiguration& configuration)
{
    if (Given(configuration, Serak::SKCONFIG_GIVEN_IMAGING))
        m_edits.Show(ui.ResistanceLineEdit,
                     QString::number(configuration.imaging_parameters.printhead_resistance.val));
    else
        m_edits.ShowUnknown(ui.ResistanceLineEdit);
}

void CalibrationTab::ShowOffsets(const Serak::_SKConfiguration& configuration)
{
    const Serak::_MechanicalAdjustments& mech = configuration.mech_adjustments;
    // One flag covers the four offsets, so they are shown together or blanked together.
    const bool given = Given(configuration, Serak::SKCONFIG_GIVEN_MECH_ADJUSTMENTS);
    const struct {
        QLineEdit* edit;
        int value;
    } offsets[] = {
        {ui.ContactOffsetLineEdit, mech.card_smart_card_x_offset.val},
        {ui.LFOffsetLineEdit, mech.card_smart_card_lf_x_offset.val},
        {ui.HFOffsetLineEdit, mech.card_smart_card_hf_x_offset.val},
        {ui.UHFOffsetLineEdit, mech.card_smart_card_uhf_x_offset.val},
    };
    for (const auto& offset : offsets) {
        if (given)
            m_edits.Show(offset.edit, QString::number(offset.value));
        else
            m_edits.ShowUnknown(offset.edit);
    }
}

void CalibrationTab::FillCalibrationInfo(Serak::_SKConfiguration* configuration, Serak::SKPrinterInfo* identity)
{
    const QString serial = SerialText(*identity);
    // The serial has no flag in the configuration; an empty text is what marks it as not reported.
    if (!serial.isEmpty())
        m_edits.Show(ui.printheadSerialLineEdit, serial);
    else
        m_edits.ShowUnknown(ui.printheadSerialLineEdit);
    ShowImaging(*configuration);
    ShowOffsets(*configuration);
}

void CalibrationTab::RestoreDefaultValues()
{
    for (QLineEdit* edit :
         {ui.ResistanceLineEdit, ui.ContactOffsetLineEdit, ui.LFOffsetLineEdit, ui.HFOffsetLineEdit, ui.UHFOffsetLineEdit})
        m_edits.SetShown(edit);
}

QString CalibrationTab::SaveCalibrationConfig(SKCProtocol* link, Serak::_SKConfiguration* configuration,
    Serak::SKPrinterInfo* identity)
{
    if (!m_edits.Any()) {
        // Nothing to send; a page that shows nothing of a section says so.
        long unknown = 0;
        if (!m_edits.Known(ui.ResistanceLineEdit))
            unknown |= Serak::SKCONFIG_IMAGING;
        // The contact offset stands for the four offsets, because ShowOffsets treats them alike.
        // If the resistance is unknown too, both bits are set and the message covers both
        // sections.
        if (!m_edits.Known(ui.ContactOffsetLineEdit))
            unknown |= Serak::SKCONFIG_MECH_ADJUSTMENTS;
        return unknown != 0 ? DvNotReportedText(unknown) : QString();
    }
    QLineEdit* const offsetEdits[] = {ui.ContactOffsetLineEdit, ui.LFOffsetLineEdit, ui.UHFOffsetLineEdit,
                                      ui.HFOffsetLineEdit};
    // A serial typed back to the one shown (the printer's, as last read or
    // written) is no change: it is neither checked nor sent.
    const QString serial = m_edits.Text(ui.printheadSerialLineEdit);
    // With a null identity the serial is treated as unedited, so the code that sends it can use
    // the pointer without a further test.
    const bool serialEdited =
        m_edits.Edited(ui.printheadSerialLineEdit) && identity != nullptr && serial != SerialText(*identity);
    const bool resistanceEdited = m_edits.Edited(ui.ResistanceLineEdit);
    bool offsetsEdited = false;
    for (const QLineEdit* edit : offsetEdits)
        offsetsEdited = offsetsEdited || m_edits.Edited(edit);

    // The whole text must match: two characters, a hyphen, five characters. "AB-12345" passes and
    // "A-12345" does not; the dot accepts characters of any kind, not only digits.
    if (serialEdited && !QRegExp(QStringLiteral(".{2}-.{5}"), Qt::CaseSensitive, QRegExp::RegExp).exactMatch(serial))
        return QStringLiteral("Invalid print head serial number");

    // The two sections carry more than this page's fields (power adjustments,
    // the other offsets, USB time-outs): they go back as the printer holds
    // them now, read on this link, with only the edited fields changed.
    std::unique_ptr<Serak::_SKConfiguration> current(new Serak::_SKConfiguration());
    // If only the serial was edited no read takes place and this record stays zero. Its zero
    // ranges do no harm then, because the check loop skips unedited fields and the method returns
    // before the sections are handled.
    std::memset(current.get(), 0, sizeof *current);
    long sections = 0;
    if (resistanceEdited)
        sections |= Serak::SKCONFIG_IMAGING;
    if (offsetsEdited)
        sections |= Serak::SKCONFIG_MECH_ADJUSTMENTS;
    if (sections != 0) {
        // Nothing goes out, the serial included, while an edited section
        // cannot.
        const QString unread = PageEdits::ReadFresh(link, sections, *current);
        if (!unread.isEmpty())
            return unread;
    }
    Serak::_MechanicalAdjustments& mech = current->mech_adjustments;
    const RangeCheck checks[] = {
        {ui.ResistanceLineEdit, current->imaging_parameters.printhead_resistance,
            "Please enter printhead resistance value between %d to %d"},
        {ui.ContactOffsetLineEdit, mech.card_smart_card_x_offset,
            "Please enter smartcard contact value between %d to %d"},
        {ui.LFOffsetLineEdit, mech.card_smart_card_lf_x_offset, "Please enter smartcard lf contactless between %d to %d"},
        {ui.UHFOffsetLineEdit, mech.card_smart_card_uhf_x_offset,
            "Please enter smartcard uhf contactless value between %d to %d"},
        {ui.HFOffsetLineEdit, mech.card_smart_card_hf_x_offset,
            "Please enter smartcard hf contactless value between %d to %d"},
    };
    // The whole set of edits is checked before the first send, so one bad number also holds back a
    // valid serial.
    for (const RangeCheck& check : checks) {
        if (!m_edits.Edited(check.edit))
            continue;
        // "-" or nothing is no value: never sent as 0.
        int value = 0;
        // Number must succeed before value is compared. With a printer range of -10 to 10, typing
        // 12 returns the message with -10 and 10 filled in, while 10 itself passes.
        if (!m_edits.Number(check.edit, value) || value < check.range.min || value > check.range.max)
            return QString::asprintf(check.message, check.range.min, check.range.max);
    }

    if (serialEdited) {
        // Works on a copy, so the caller's identity keeps the old serial if the printer refuses
        // the new one. The flag in the call names the serial as the field to set.
        Serak::SKPrinterInfo sent = *identity;
        const QByteArray latin = serial.toLatin1();
        // Clearing the array first removes the tail of a longer old serial, and copying at most
        // one byte less than its size keeps the closing zero.
        memset(sent.printhead_serial, 0, sizeof sent.printhead_serial);
        memcpy(sent.printhead_serial, latin.constData(),
            std::min(static_cast<size_t>(latin.size()), sizeof sent.printhead_serial - 1));
        if (!link->SetPrinterId(sent, Serak::PRINTERINFO_PRINTHEAD_SERIAL))
            return QString::fromLatin1(kSaveFailed);
        memcpy(identity->printhead_serial, sent.printhead_serial, sizeof sent.printhead_serial);
        m_edits.Show(ui.printheadSerialLineEdit, serial);
    }
    // Only the serial was edited, and it has been sent by now.
    if (sections == 0)
        return QString();
    // A section goes out when an edit differs from what the printer holds
    // now; the record then holds what the printer took.
    if (m_edits.Differs(ui.ResistanceLineEdit, current->imaging_parameters.printhead_resistance.val)) {
        // The edit goes into a copy, so current still describes the printer if the send is
        // refused. The copy is taken over only after Send returns an empty text.
        std::unique_ptr<Serak::_SKConfiguration> sent(new Serak::_SKConfiguration(*current));
        m_edits.Number(ui.ResistanceLineEdit, sent->imaging_parameters.printhead_resistance.val);
        const QString refused = PageEdits::Send(link, *sent, Serak::SKCONFIG_IMAGING);
        if (!refused.isEmpty())
            return refused;
        current->imaging_parameters = sent->imaging_parameters;
    }
    bool offsetsDiffer = false;
    // The resistance is left out because it belongs to the imaging section handled above.
    for (const RangeCheck& check : checks)
        offsetsDiffer = offsetsDiffer || (check.edit != ui.ResistanceLineEdit && m_edits.Differs(check.edit, check.range.val));
    if (offsetsDiffer) {
        std::unique_ptr<Serak::_SKConfiguration> sent(new Serak::_SKConfiguration(*current));
        Serak::_MechanicalAdjustments& to = sent->mech_adjustments;
        const struct {
            QLineEdit* edit;
            Serak::_MinMaxVal& field;
        } offsets[] = {
            {ui.ContactOffsetLineEdit, to.card_smart_card_x_offset},
            {ui.LFOffsetLineEdit, to.card_smart_card_lf_x_offset},
            {ui.HFOffsetLineEdit, to.card_smart_card_hf_x_offset},
            {ui.UHFOffsetLineEdit, to.card_smart_card_uhf_x_offset},
        };
        // Unedited offsets go back with the values just read, since the section is sent as a
        // whole.
        for (const auto& offset : offsets)
            if (m_edits.Edited(offset.edit))
                m_edits.Number(offset.edit, offset.field.val);
        const QString refused = PageEdits::Send(link, *sent, Serak::SKCONFIG_MECH_ADJUSTMENTS);
        // A refusal here comes after the serial and the resistance may have been accepted. The
        // caller's configuration is not yet updated, but the next save reads the printer again,
        // finds the resistance equal to the edit and does not send it twice.
        if (!refused.isEmpty())
            return refused;
        current->mech_adjustments = sent->mech_adjustments;
    }
    // The page shows all the fresh read gave of its sections, with what was
    // written: not only the part of the section that went out.
    if (Given(*current, Serak::SKCONFIG_GIVEN_IMAGING)) {
        // Reached even when nothing was sent because the edit already equalled the printer's
        // value; the record and the page still take the fresh section.
        configuration->imaging_parameters = current->imaging_parameters;
        // Adds the bit without disturbing those of other sections, which this read did not cover.
        configuration->given |= Serak::SKCONFIG_GIVEN_IMAGING;
        ShowImaging(*current);
    }
    if (Given(*current, Serak::SKCONFIG_GIVEN_MECH_ADJUSTMENTS)) {
        configuration->mech_adjustments = current->mech_adjustments;
        // The USB time-out is part of the mechanical section, so it is taken over along with the
        // offsets.
        configuration->usb_timeout = current->usb_timeout;
        configuration->given |= Serak::SKCONFIG_GIVEN_MECH_ADJUSTMENTS;
        ShowOffsets(*current);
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
    // The dialog is given the address of a local, which stays valid because exec() blocks in this
    // scope until the dialog closes. The texts, progress values and command are set before that
    // call.
    dialog.SetCommand(&command);
    PlaceWindow(dialog);
    dialog.exec();
}
