// The Tools dialog with its sensors, calibration and cleaning pages: filled
// when opened, Apply and Restore Defaults on them, and the calibration and
// cleaning actions on links of their own, against the printer stand-in.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include "ConfigAnswer.h"
#include "Files.h"
#include "MessageBoxCatcher.h"
#include "ToolsDialogTest.h"
#include "ToolsDlg.h"
#include "ToolsTest.h"
#include "ui_ToolsDlg.h"

using dvtest::MessageBoxCatcher;
using dvtest::SeenBox;

namespace {

// The tests compare these texts with the box's whole text, markup included, so a change of wording
// or of a tag in the dialog has to be made here as well.
const char kSaved[] = "<p align='justify'><font size='3'>Printer Settings saved successfully.</font></p>";
const char kFailed[] = "Failed to save settings to printer.";

std::string ConfigAnswer()
{
    return Rule(SKC_GET_CONFIGURATION, -1, FileAnswer("app/tools_configuration.xml"));
}

std::string Counters()
{
    return Rule(SKC_GET_STATUS, SKC_STATUS_COUNTERS, FileAnswer("DorvelCommunication/counters.xml"));
}

// Only the door state is answered here. The sensors test checks the one label that depends on it,
// which must turn "yes" into "Open".
std::string SensorsDoorOpen()
{
    return Rule(SKC_GET_STATUS, SKC_STATUS_SENSORS,
                TextAnswer("<get_sensor_status><sensor_states><door_open>yes</door_open></sensor_states>"
                           "</get_sensor_status>"));
}

// The serial goes into the XML as it stands, without escaping, so pass plain text with no markup
// characters.
std::string HeadSerial(const std::string& serial)
{
    return Rule(SKC_GET_PRINTER_ID, -1,
                TextAnswer("<printer_id><printhead_serial>" + serial + "</printhead_serial></printer_id>"));
}

// A printer that answers every read and takes writes with this error code.
std::string Printer(int setError = 0)
{
    // With the default of 0 a write is accepted. Any other code makes the write fail while the
    // reads still work, so a page can be filled first and then refused on Apply.
    return Script({SetConfigRule(setError), ConfigAnswer(), Counters(), SensorsDoorOpen(), StatusRule("idle"),
                   HeadSerial("AB-12345")});
}

// A plain, case-sensitive substring search, so callers anchor their values with markup:
// ">9</card_smart_card_x_offset>" does not match a written 19, because the ">" must stand right
// before the 9.
bool Has(const std::string& doc, const std::string& part)
{
    return doc.find(part) != std::string::npos;
}

} // namespace

TEST(ToolsDialogPages, EachPageIsFilledWhenOpened)
{
    // The printer has to exist before the dialog, because building the dialog already reads the
    // sensors.
    CurrentPrinter printer(Printer(), Reach::Usb);
    ASSERT_TRUE(printer.Started());
    ToolsDlg dialog;
    // Read when the page is built and again when the dialog opens it.
    int sensorReads = 0;
    // The comparison gives 0 or 1, so the sum counts the sensor reads. It is taken before the
    // dialog is shown and before a page button is pressed, so reads from those steps cannot hide a
    // missing one.
    for (const PrinterPeer::Frame& f : printer.FramesBeforeMarker())
        sensorReads += f.command == SKC_GET_STATUS && f.sub == SKC_STATUS_SENSORS;
    EXPECT_EQ(sensorReads, 2);
    OpenerRecords records;
    records.Attach(dialog, 300);
    dialog.show();

    // Sensors: read at once, not only on the next timer tick.
    dialog.ui->lblPrintCover->setText("-");
    // The earlier reads may already have put "Open" on the label. With the text overwritten by "-"
    // just before, "Open" can only come back through a read made for this call.
    dialog.btnSensorsClicked();
    EXPECT_EQ(dialog.ui->lblPrintCover->text(), "Open");

    // This page joins two answers: the serial comes from the printer id, the resistance and the
    // offsets from the configuration fixture.
    dialog.btnOffsetsClicked();
    EXPECT_EQ(dialog.ui->printheadSerialLineEdit->text(), "AB-12345");
    EXPECT_EQ(dialog.ui->ResistanceLineEdit->text(), "2900");
    EXPECT_EQ(dialog.ui->ContactOffsetLineEdit->text(), "5");
    EXPECT_EQ(dialog.ui->LFOffsetLineEdit->text(), "-3");

    dialog.btnCleaningClicked();
    EXPECT_EQ(dialog.ui->txtCleanInterval->text(), "1000");
    EXPECT_EQ(dialog.ui->txtPreCleanCount->text(), "50");
    // The count as read when the page was chosen, not the opener's 300.
    EXPECT_EQ(dialog.ui->label_CleanNumber->text(), "900 out of 1000");
    // Locals are destroyed in reverse order, so the records go before the dialog they are attached
    // to. The dialog is hidden while both still exist.
    dialog.hide();
}

// The printer changed while the dialog was open (front panel, another
// program): a page chosen again shows it as read now, never what an earlier
// read gave; what the read now lacks is not known.
TEST(ToolsDialogPages, APageChosenAgainShowsThePrinterAsItIsNow)
{
    std::string later = dvtest::ReadFile(FixturePath("app/tools_configuration.xml"));
    // Each pattern runs from the end of the opening tag to the closing tag, so the value changes
    // in the named element and not in another that holds the same number. The contact offset, for
    // example, goes from 5 to 16.
    for (const auto& change : std::vector<std::pair<std::string, std::string>>{
             {"\"4000\">2900</printhead_resistance>", "\"4000\">3100</printhead_resistance>"},
             {"\"100\">5</card_smart_card_x_offset>", "\"100\">16</card_smart_card_x_offset>"},
             {"\"5000\">1000</alcohol_card_cleaning>", "\"5000\">1200</alcohol_card_cleaning>"}}) {
        const size_t at = later.find(change.first);
        // Stops the test when the fixture no longer holds the old value. Otherwise replace() would
        // throw on npos.
        ASSERT_NE(at, std::string::npos) << change.first;
        later.replace(at, change.first.size(), change.second);
    }
    // Each page's first choice reads the first answer; later ones the new
    // one, then nothing at all.
    CurrentPrinter printer(Script({Rule(SKC_GET_CONFIGURATION, -1, FileAnswer("app/tools_configuration.xml") +
                                                                        ",\"times\":2"),
                                   ConfigAnswerRule(later, 2), Rule(SKC_GET_CONFIGURATION, -1, "\"close\":true"),
                                   Counters(), SensorsDoorOpen(), HeadSerial("AB-12345")}),
                           Reach::Usb);
    ASSERT_TRUE(printer.Started());
    ToolsDlg dialog;
    OpenerRecords records;
    records.Attach(dialog, 300);
    dialog.show();
    // The index is the round: the fixture's value, the changed value, then what is shown when the
    // printer gives no answer. An unknown calibration value leaves its field empty, while an
    // unknown cleaning interval reads "NA".
    const char* const resistance[] = {"2900", "3100", ""};
    const char* const contact[] = {"5", "16", ""};
    const char* const interval[] = {"1000", "1200", "NA"};
    // Each round reads the configuration twice, once per page.
    for (int round = 0; round < 3; ++round) {
        // Each answer is good for two reads, so one extra configuration read anywhere would shift
        // the values of the later rounds. The test thereby also holds each page choice to a single
        // read.
        SCOPED_TRACE("round " + std::to_string(round));
        dialog.btnOffsetsClicked();
        EXPECT_EQ(dialog.ui->ResistanceLineEdit->text(), resistance[round]);
        EXPECT_EQ(dialog.ui->ContactOffsetLineEdit->text(), contact[round]);
        // An offset that could not be read also locks its field: it is enabled in rounds 0 and 1
        // and disabled in round 2.
        EXPECT_EQ(dialog.ui->ContactOffsetLineEdit->isEnabled(), round < 2);
        dialog.btnCleaningClicked();
        EXPECT_EQ(dialog.ui->txtCleanInterval->text(), interval[round]);
    }
    dialog.hide();
}

TEST(ToolsDialogPages, ApplySavesTheShownPage)
{
    const char* const calibration = "Calibration & Offsets";
    // One row is one press of Apply: the page to open, the edit to make, the printer's reply to a
    // write, then the box, button state and traffic expected. A null "written" goes with zero
    // writes.
    struct Case {
        const char* name;
        void (ToolsDlg::*open)();
        std::function<void(Ui::ToolsDlg&)> change;
        int setError;
        const char* title;
        QMessageBox::Icon icon;
        std::string text;
        // False after a good save. It is true after a refusal by the printer or by the dialog's
        // own checks, so the user can correct the value or try again.
        bool applyAfter;
        // Zero when the dialog turns the input down before sending: an interval of 9000, for
        // example, lies above the limit of 5000 and no write may follow.
        size_t writes;
        const char* written; // a part of the write, when one is sent
    };
    const Case cases[] = {
        {"offset saved", &ToolsDlg::btnOffsetsClicked, [](Ui::ToolsDlg& ui) { ui.ContactOffsetLineEdit->setText("9"); },
         0, calibration, QMessageBox::Information, kSaved, false, 1, ">9</card_smart_card_x_offset>"},
        {"offset refused", &ToolsDlg::btnOffsetsClicked,
         [](Ui::ToolsDlg& ui) { ui.ContactOffsetLineEdit->setText("9"); }, 4, calibration, QMessageBox::Critical,
         kFailed, true, 1, ">9</card_smart_card_x_offset>"},
        {"bad serial", &ToolsDlg::btnOffsetsClicked, [](Ui::ToolsDlg& ui) {
             // The resistance is changed beside the bad serial to show that the page is not saved
             // in part: one invalid field keeps the other edit from being written too.
             ui.printheadSerialLineEdit->setText("AB");
             ui.ResistanceLineEdit->setText("3000");
         },
         0, calibration, QMessageBox::Critical, "Invalid print head serial number", true, 0, nullptr},
        {"cleaning saved", &ToolsDlg::btnCleaningClicked, [](Ui::ToolsDlg& ui) { ui.txtCleanInterval->setText("2000"); },
         0, "Cleaning", QMessageBox::Information, kSaved, false, 1, ">2000</alcohol_card_cleaning>"},
        {"cleaning refused", &ToolsDlg::btnCleaningClicked,
         [](Ui::ToolsDlg& ui) { ui.txtCleanInterval->setText("2000"); }, 7, "Cleaning", QMessageBox::Critical, kFailed,
         true, 1, ">2000</alcohol_card_cleaning>"},
        {"cleaning out of range", &ToolsDlg::btnCleaningClicked,
         [](Ui::ToolsDlg& ui) { ui.txtCleanInterval->setText("9000"); }, 0, "Cleaning", QMessageBox::Critical,
         "Please enter cleaning interval between 500 to 5000", true, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new printer and dialog, so edits, button states and frames do not carry
        // over from the case before.
        CurrentPrinter printer(Printer(c.setError), Reach::Usb);
        ASSERT_TRUE(printer.Started());
        ToolsDlg dialog;
        OpenerRecords records;
        records.Attach(dialog);
        (dialog.*c.open)();
        // Apply is switched off by hand so that the check below proves the edit switched it on.
        // QLineEdit::setText emits textChanged but not textEdited, so a dialog listening only for
        // the latter would fail here.
        dialog.ui->btnOk->setEnabled(false);
        c.change(*dialog.ui);
        ASSERT_TRUE(dialog.ui->btnOk->isEnabled()) << "a change enables Apply";
        // Set after the page was opened, so that the reads which filled it are not counted as
        // traffic of Apply.
        printer.Mark();
        // Has to be in place before the click, since the box is answered while click() is still
        // running.
        MessageBoxCatcher boxes(QMessageBox::Ok);
        dialog.ui->btnOk->click();
        // Lets the event loop run a little longer, so that a second box opened late would be
        // counted as well.
        QTest::qWait(30);
        ASSERT_EQ(boxes.Seen().size(), 1u);
        EXPECT_EQ(boxes.Seen()[0].title.toStdString(), c.title);
        EXPECT_EQ(boxes.Seen()[0].icon, c.icon);
        EXPECT_EQ(boxes.Seen()[0].text.toStdString(), c.text);
        EXPECT_EQ(dialog.ui->btnOk->isEnabled(), c.applyAfter);
        const std::vector<PrinterPeer::Frame> frames = printer.FramesBeforeMarker();
        // Apply runs on one link; a range is checked against a read made there.
        EXPECT_LE(Connections(frames), 1u);
        // Without a write, the links must be those of the configuration reads: 0 if the check
        // needed no read, 1 if it fetched the range. A link opened for another purpose makes the
        // two counts differ.
        EXPECT_EQ(Connections(frames), c.writes ? 1u : Connections(OfCommand(frames, SKC_GET_CONFIGURATION)));
        const std::vector<PrinterPeer::Frame> writes = OfCommand(frames, SKC_SET_CONFIGURATION);
        // Has to be an ASSERT, because writes[0] is used below whenever a written part is
        // expected.
        ASSERT_EQ(writes.size(), c.writes);
        if (c.written) {
            EXPECT_TRUE(Has(writes[0].payload, c.written)) << writes[0].payload;
        }
    }
}

// Written defaults pass in silence; defaults the printer refused say so,
// or they would look applied.
TEST(ToolsDialogPages, RestoreDefaultsWritesTheCleaningDefaultsWithABoxOnlyWhenRefused)
{
    for (int setError : {0, 7}) {
        SCOPED_TRACE(setError);
        CurrentPrinter printer(Printer(setError), Reach::Usb);
        ASSERT_TRUE(printer.Started());
        ToolsDlg dialog;
        OpenerRecords records;
        records.Attach(dialog);
        dialog.btnOffsetsClicked();
        // The edits made here all differ from the defaults expected below: 9 against 5, 3000
        // against 1000, index 0 against 1. A field that was not restored therefore shows.
        dialog.ui->ContactOffsetLineEdit->setText("9");
        dialog.btnCleaningClicked();
        dialog.ui->txtCleanInterval->setText("3000");
        dialog.ui->cmboCleanErrorMode->setCurrentIndex(0);
        printer.Mark();
        MessageBoxCatcher boxes(QMessageBox::Ok);
        // The dialog is not shown in this test, so isVisible() would be false for every button.
        // isHidden() tells whether the button itself was hidden for this page.
        ASSERT_FALSE(dialog.ui->btnRestoreDefaults->isHidden());
        dialog.ui->btnRestoreDefaults->click();
        QTest::qWait(30);
        if (setError == 0) {
            EXPECT_TRUE(boxes.Seen().empty());
        } else {
            ASSERT_EQ(boxes.Seen().size(), 1u);
            EXPECT_EQ(boxes.Seen()[0].text.toStdString(), kFailed);
        }
        // Apply stays enabled even after a good write. The calibration page's 5 is on screen at
        // this point but was not sent.
        EXPECT_TRUE(dialog.ui->btnOk->isEnabled());
        EXPECT_TRUE(dialog.m_bShowCleaningMessages);
        // Both visited pages show their defaults.
        EXPECT_EQ(dialog.ui->ContactOffsetLineEdit->text(), "5");
        EXPECT_EQ(dialog.ui->txtCleanInterval->text(), "1000");
        EXPECT_EQ(dialog.ui->txtPreCleanCount->text(), "20");
        EXPECT_EQ(dialog.ui->cmboCleanErrorMode->currentIndex(), 1);
        // Only the cleaning section went to the printer.
        const std::vector<PrinterPeer::Frame> writes = OfCommand(printer.FramesBeforeMarker(), SKC_SET_CONFIGURATION);
        ASSERT_EQ(writes.size(), 1u);
        // The "<" after the number keeps 20 from matching 200. The fixture's count was 50, so 20
        // can only be the default.
        EXPECT_TRUE(Has(writes[0].payload, "<pre_warning min=\"0\" max=\"500\">20<")) << writes[0].payload;
        // Index 1 of the error mode list goes out as "enabled".
        EXPECT_TRUE(Has(writes[0].payload, "<cleaning_deadline_is_soft>enabled<")) << writes[0].payload;
        EXPECT_FALSE(Has(writes[0].payload, "card_smart_card_x_offset")) << writes[0].payload;
        // m_shown follows the printer and not the screen: it moves to 20 once the write is
        // accepted and keeps the 50 read earlier when the write is refused, although the field
        // shows 20 both times.
        EXPECT_EQ(dialog.m_shown.cleaning.pre_warning.val, setError == 0 ? 20 : 50);
    }
}

TEST(ToolsDialogPages, RestoreDefaultsWritesNothingBeforeTheCleaningPageWasOpened)
{
    CurrentPrinter printer(Printer(), Reach::Usb);
    ASSERT_TRUE(printer.Started());
    ToolsDlg dialog;
    OpenerRecords records;
    records.Attach(dialog);
    dialog.btnOffsetsClicked();
    dialog.ui->ContactOffsetLineEdit->setText("9");
    printer.Mark();
    MessageBoxCatcher boxes(QMessageBox::Ok);
    // Only the calibration page was visited, so its field goes back to 5 on screen. No frame may
    // leave at all, not even a read, since the cleaning values were never loaded.
    dialog.btnDefaultClicked();
    QTest::qWait(30);
    EXPECT_TRUE(boxes.Seen().empty());
    EXPECT_EQ(dialog.ui->ContactOffsetLineEdit->text(), "5");
    EXPECT_TRUE(printer.FramesBeforeMarker().empty());
}

TEST(ToolsDialogPages, CalibrateAndCleaningEachRunOnOneNewLink)
{
    FastPolling fast;
    // The bar is tested first because a progress view may have none. 100 marks the end of the run.
    auto closeWhenDone = [](ProgressView& v) { return v.bar && v.bar->value() == 100; };
    auto cleaningCancelled = [](ProgressView& v) {
        QLabel* title = v.dialog.findChild<QLabel*>("lblTitle");
        return title && title->text() == QStringLiteral("Cleaning cancelled");
    };
    // Clicks OK only while it is visible, so the step does nothing on a view that has no such
    // button on screen.
    auto confirm = [](ProgressView& v) {
        if (v.ok && v.ok->isVisible())
            v.ok->click();
    };
    struct Case {
        const char* name;
        void (ToolsDlg::*slot)();
        // Pairs of a condition and an action. Calibrating needs a confirmation and then a close at
        // 100, while cleaning only waits for the cancelled title and closes.
        std::vector<ModalScript::Step> steps;
        const char* element;
        const char* status;
    };
    const Case cases[] = {
        {"calibrate", &ToolsDlg::RibbonCalibrateClicked, {{Always, confirm}, {closeWhenDone, PressClose}},
         "<calibrate>tricolor</calibrate>", "Ready"},
        {"cleaning", &ToolsDlg::StartCleaningClicked, {{cleaningCancelled, PressClose}},
         "<clean>clean_alcohol</clean>", "Cleaning"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share this script. Its cleaning status is always "cleaning_aborted", so the
        // cleaning run ends in the cancelled title and does not reach a normal finish.
        CurrentPrinter printer(
            Script({Rule(SKC_GET_STATUS, SKC_STATUS_CLEANING,
                         TextAnswer("<get_cleaning_status><cleaning_status>cleaning_aborted</cleaning_status>"
                                    "</get_cleaning_status>")),
                    StatusRule("idle")}),
            Reach::Network);
        ASSERT_TRUE(printer.Started());
        ToolsDlg dialog;
        // Starts as "Ready", which is also what calibrating must leave there. Cleaning has to
        // change it to "Cleaning".
        QLabel status("Ready");
        dialog.m_pStatusLabel = &status;
        printer.Mark();
        {
            // Built before the slot is called, because the slot returns only when its modal dialog
            // is closed, and it is this script that closes it.
            ModalScript script(c.steps);
            (dialog.*c.slot)();
            // Without this check a run that ended early, with a step never reached, could pass.
            EXPECT_TRUE(script.Finished());
        }
        EXPECT_EQ(status.text().toStdString(), c.status);
        EXPECT_EQ(dialog.m_PrinterName, "RK_queue");
        const std::vector<PrinterPeer::Frame> frames = printer.FramesBeforeMarker();
        EXPECT_EQ(Connections(frames), 1u);
        const std::vector<std::string> docs = DeviceDocuments(frames);
        ASSERT_EQ(docs.size(), 1u);
        EXPECT_TRUE(Has(docs[0], c.element)) << docs[0];
    }
}
