// The firmware update page through the Tools dialog: file choice, the warning,
// the whole file in one firmware action, and every way it can fail.
#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBox>

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "DvHomeFolder.h"
#include "FirmwareDownloadTab.h"
#include "MessageBoxCatcher.h"
#include "TempDir.h"
#include "ToolsDialogTest.h"
#include "ToolsDlg.h"
#include "ui_ToolsDlg.h"

using dvtest::MessageBoxCatcher;
using dvtest::SeenBox;

namespace {

::testing::Environment* const scratch = ::testing::AddGlobalTestEnvironment(new ScratchFolder);

// The title of the warning, the sent notice and the failure box. The box that asks for a file has
// a different one.
const char kTitle[] = "Halvo Dorvel Printer Properties";
// Compared whole, and also used to tell success from failure, so a failure box must never carry
// this text.
const char kSent[] = "<p align='justify'>The firmware file has been sent to the printer. DO NOT SWITCH PRINTER "
                     "POWER OFF DURING THE UPGRADE. After the firmware upgrade is complete, the printer will "
                     "restart. In some cases this may take a minute or more.</p>";

// What the update sent: the frames after the mark, without the connections
// of the sensors page's own refresh, whose 2 s tick comes during a slow
// update on a loaded machine.
std::vector<PrinterPeer::Frame> UpdateFrames(CurrentPrinter& printer)
{
    const std::vector<PrinterPeer::Frame> all = printer.FramesBeforeMarker();
    // Collects the connections that carried anything besides a sensor read. This needs a full pass
    // first, because the frame that marks a connection as the update's may come after a sensor
    // frame on the same link.
    std::set<int> others;
    for (const PrinterPeer::Frame& f : all)
        if (f.command != SKC_GET_STATUS || f.sub != SKC_STATUS_SENSORS)
            others.insert(f.connection);
    // Keeps the order of arrival, so that the callers can take the first frame as the start of the
    // action and the last as its end.
    std::vector<PrinterPeer::Frame> update;
    for (const PrinterPeer::Frame& f : all)
        if (others.count(f.connection) != 0)
            update.push_back(f);
    return update;
}

std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    // Each byte grows by 7, with 1 more at every multiple of 251: byte 250 is 214 and byte 251 is
    // 222. This keeps the pattern from repeating every 256 bytes. At a frame size of 65500 the
    // three frames begin with 0, 8 and 17, so swapped or repeated frames are noticed.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

std::string WriteFile(const dvtest::TempDir& dir, const std::string& name, const std::string& bytes)
{
    // The stream is a temporary, closed at the end of this statement, so the file is complete when
    // its path is returned. Binary mode keeps the bytes free of newline translation.
    std::ofstream(dir.File(name), std::ios::binary) << bytes;
    return dir.File(name);
}

// The Firmware page as a user reaches it: the tool box's item that holds
// the page's button, then that button.
void ReachFirmwarePage(ToolsDlg& dialog)
{
    Ui::ToolsDlg& ui = *dialog.ui;
    int item = -1;
    // The section is found by the button it contains and not by a fixed index, so a new order of
    // the sections does not break the helper.
    for (int i = 0; i < ui.toolBox->count(); ++i)
        if (ui.toolBox->widget(i)->isAncestorOf(ui.btnFirmwareDownload))
            item = i;
    ASSERT_GE(item, 0);
    QAbstractButton* tab = nullptr;
    // QToolBox offers no access to its header buttons, so they are looked up by the object name Qt
    // gives them and matched by caption. A change of that name inside Qt would end in the ASSERT
    // below.
    for (QAbstractButton* b : ui.toolBox->findChildren<QAbstractButton*>(QStringLiteral("qt_toolbox_toolboxbutton")))
        if (b->text() == ui.toolBox->itemText(item))
            tab = b;
    ASSERT_NE(tab, nullptr);
    tab->click();
    // The dialog is not shown, so isVisible() would be false. isVisibleTo() asks whether the
    // button would be seen if the dialog were. A failed ASSERT leaves only this helper and the
    // caller runs on, which is why Update checks its own button again.
    ASSERT_TRUE(ui.btnFirmwareDownload->isVisibleTo(&dialog));
    ASSERT_TRUE(ui.btnFirmwareDownload->isEnabled());
    ui.btnFirmwareDownload->click();
    EXPECT_EQ(ui.lblWidgetTitle->text(), QStringLiteral("FIRMWARE UPDATE"));
}

// Runs Update on the dialog with this file name; boxes are answered with
// `press`. Only where a user can press it: on the Firmware page.
std::vector<SeenBox> Update(ToolsDlg& dialog, const std::string& path, QMessageBox::StandardButton press)
{
    if (!dialog.ui->btnDownloadFirmware->isVisibleTo(&dialog) || !dialog.ui->btnDownloadFirmware->isEnabled()) {
        // ASSERT macros work only in functions returning void, so the failure is added by hand.
        // The empty list then fails the callers' size checks too.
        ADD_FAILURE() << "Update is not on the page shown";
        return {};
    }
    // The field is read-only for the user, but setText still works from code and stands in for the
    // file chooser.
    dialog.ui->txtFWFileName->setText(QString::fromStdString(path));
    // One answer serves every box of the run, so Ok both accepts the warning and closes the notice
    // after it.
    MessageBoxCatcher boxes(press);
    dialog.ui->btnDownloadFirmware->click();
    return boxes.Seen();
}

void ExpectWarningFirst(const std::vector<SeenBox>& seen)
{
    // Guards the uses of seen[0] below.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].title, kTitle);
    EXPECT_EQ(seen[0].icon, QMessageBox::Warning);
    EXPECT_EQ(seen[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    // Only the start and the end are compared, so the middle of the long warning may change
    // without breaking the tests.
    EXPECT_TRUE(seen[0].text.startsWith("<p align='justify'>You are about to erase and reprogram the printer"));
    EXPECT_TRUE(seen[0].text.endsWith("if you click the INFO button."));
}

} // namespace

TEST(ToolsFirmware, WholeFileInFramesThenTheSentNotice)
{
    CurrentPrinter printer(Script({}), Reach::Network);
    ASSERT_TRUE(printer.Started());
    dvtest::TempDir dir;
    // 132234 bytes: two full frames of 65500 and a rest of 1234, so exactly three data frames are
    // due.
    const std::string bytes = Pattern(2 * 65500 + 1234);
    const std::string path = WriteFile(dir, "new.upg", bytes);
    ToolsDlg dialog;
    ReachFirmwarePage(dialog);
    printer.Mark(); // the sensors page read the printer at construction

    const std::vector<SeenBox> seen = Update(dialog, path, QMessageBox::Ok);
    ExpectWarningFirst(seen);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].title, kTitle);
    EXPECT_EQ(seen[1].icon, QMessageBox::Information);
    EXPECT_EQ(seen[1].text, kSent);

    const std::vector<PrinterPeer::Frame> frames = UpdateFrames(printer);
    EXPECT_EQ(Connections(frames), 1u);
    // front() and back() on an empty vector are undefined, hence the ASSERT.
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames.front().command, SKC_START_ACTION);
    EXPECT_EQ(frames.back().command, SKC_END_ACTION);
    std::string sent;
    // Joined in order of arrival, so the comparison with the file covers the order as well as the
    // content.
    for (const PrinterPeer::Frame& f : OfCommand(frames, SKC_ACTION_DATA)) {
        EXPECT_LE(f.payload.size(), 65500u);
        sent += f.payload;
    }
    EXPECT_EQ(OfCommand(frames, SKC_ACTION_DATA).size(), 3u);
    // EXPECT_TRUE on the comparison, since EXPECT_EQ would print both strings of over 130000 bytes
    // when it fails.
    EXPECT_TRUE(sent == bytes) << "sent " << sent.size() << " of " << bytes.size() << " bytes, or not the same";
}

TEST(ToolsFirmware, CancelInTheWarningSendsNothing)
{
    CurrentPrinter printer(Script({}), Reach::Network);
    ASSERT_TRUE(printer.Started());
    dvtest::TempDir dir;
    ToolsDlg dialog;
    ReachFirmwarePage(dialog);
    printer.Mark(); // the sensors page read the printer at construction
    const std::vector<SeenBox> seen = Update(dialog, WriteFile(dir, "new.upg", "abc"), QMessageBox::Cancel);
    ExpectWarningFirst(seen);
    EXPECT_EQ(seen.size(), 1u);
    // After Cancel not even a connection is opened, so the printer does not notice the attempt.
    EXPECT_TRUE(UpdateFrames(printer).empty());
}

TEST(ToolsFirmware, NoFileChosenAsksForOne)
{
    CurrentPrinter printer(Script({}), Reach::Network);
    ASSERT_TRUE(printer.Started());
    ToolsDlg dialog;
    ReachFirmwarePage(dialog);
    printer.Mark(); // the sensors page read the printer at construction
    const std::vector<SeenBox> seen = Update(dialog, "", QMessageBox::Ok);
    // The name is checked before the warning: with an empty field the request for a file is the
    // only box, and the warning is not seen.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "Halvo RK Card Printer Properties");
    EXPECT_EQ(seen[0].icon, QMessageBox::Information);
    EXPECT_EQ(seen[0].text, "Please choose a firmware file to update");
    EXPECT_TRUE(UpdateFrames(printer).empty());
}

TEST(ToolsFirmware, FailuresGiveTheFailureBox)
{
    dvtest::TempDir dir;
    WriteFile(dir, "empty.upg", "");
    WriteFile(dir, "eleven.upg", Pattern(11));
    WriteFile(dir, "ten.upg", Pattern(10));
    struct Case {
        const char* name;
        std::string script;
        std::string file;
        // The text for the size bound's environment variable. Null stands for no bound and is
        // passed on as an empty value.
        const char* maxBytes;
        // 0 when the file is turned down before a link is opened, 1 once the printer was
        // contacted, whether or not it accepted.
        size_t connections;
        bool sent;
    };
    const std::string refuseStart =
        Script({Rule(SKC_START_ACTION, -1, "\"error\":13001")});
    const std::string refuseEnd = Script({Rule(SKC_END_ACTION, -1, "\"error\":3012")});
    const std::string silent = Script({}, "{\"close\":true}");
    // The bound is inclusive: with "10" a file of 10 bytes is sent and one of 11 is refused. "ten"
    // is not a number, so the default applies and the same 11 bytes go through.
    const Case cases[] = {
        {"empty file", Script({}), dir.File("empty.upg"), nullptr, 0, false},
        {"missing file", Script({}), dir.File("gone.upg"), nullptr, 0, false},
        {"a folder", Script({}), dir.Path(), nullptr, 0, false},
        {"one byte over the bound", Script({}), dir.File("eleven.upg"), "10", 0, false},
        {"at the bound", Script({}), dir.File("ten.upg"), "10", 1, true},
        {"bound setting unreadable: default", Script({}), dir.File("eleven.upg"), "ten", 1, true},
        {"printer refuses the start", refuseStart, dir.File("ten.upg"), nullptr, 1, false},
        {"printer refuses the end", refuseEnd, dir.File("ten.upg"), nullptr, 1, false},
        {"printer hangs up", silent, dir.File("ten.upg"), nullptr, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop, so each case's setting ends with the case.
        dvtest::EnvOverride bound("DV_FIRMWARE_MAX_BYTES", c.maxBytes ? c.maxBytes : "");
        CurrentPrinter printer(c.script, Reach::Network);
        ASSERT_TRUE(printer.Started());
        ToolsDlg dialog;
        ReachFirmwarePage(dialog);
        printer.Mark(); // the sensors page read the printer at construction
        const std::vector<SeenBox> seen = Update(dialog, c.file, QMessageBox::Ok);
        // The warning comes even for a missing or empty file, because the file is looked at only
        // after the user accepts.
        ExpectWarningFirst(seen);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[1].title, kTitle);
        EXPECT_EQ(seen[1].icon, c.sent ? QMessageBox::Information : QMessageBox::Critical);
        // Compares two truth values, so it also fails if a failure box claims that the file was
        // sent.
        EXPECT_EQ(seen[1].text == kSent, c.sent);
        EXPECT_EQ(Connections(UpdateFrames(printer)), c.connections);
    }
}

TEST(ToolsFirmware, UnreachablePrinterGivesTheFailureBox)
{
    dvtest::TempDir dir;
    SetPrinterName("RK_queue");
    DeviceCommunication::SetTransportBuilder(
        [](const std::string&, bool) { return DeviceCommunication::TransportChoice{nullptr, false}; });
    ToolsDlg dialog;
    ReachFirmwarePage(dialog);
    const std::vector<SeenBox> seen = Update(dialog, WriteFile(dir, "new.bin", "abc"), QMessageBox::Ok);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].icon, QMessageBox::Critical);
    EXPECT_EQ(seen[1].title, kTitle);
    // The builder and the printer name are shared by the whole program, so both are put back for
    // the tests that follow.
    DeviceCommunication::SetTransportBuilder(nullptr);
    SetPrinterName(std::string());
}

TEST(ToolsFirmware, BrowseFillsTheFieldFromTheChooser)
{
    struct Asked {
        QWidget* parent;
        QString caption, folder, filter;
    };
    std::vector<Asked> asked;
    QString answer = "/some/where/fw.upg";
    // The chooser captures asked and answer by reference. It has to be removed before they go out
    // of scope, which the last line of the test does.
    SetFileChooser([&](QWidget* parent, const QString& caption, const QString& folder, const QString& filter) {
        asked.push_back({parent, caption, folder, filter});
        return answer;
    });
    ToolsDlg dialog;
    ReachFirmwarePage(dialog);
    EXPECT_TRUE(dialog.ui->txtFWFileName->isReadOnly());
    {
        // A login name with a slash yields no usable start folder, so the first call must fall
        // back to the home path. The override ends with this block, and the second call gets the
        // normal start folder.
        dvtest::EnvOverride name("LOGNAME", "no/such");
        dialog.ui->btnFWFileBrowse->click();
    }
    EXPECT_EQ(dialog.ui->txtFWFileName->text(), answer);
    // A cancelled chooser leaves the field.
    answer.clear();
    // An empty answer stands for a cancelled chooser, and the path chosen before must stay in the
    // field.
    dialog.ui->btnFWFileBrowse->click();
    EXPECT_EQ(dialog.ui->txtFWFileName->text(), "/some/where/fw.upg");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].parent, nullptr);
    EXPECT_EQ(asked[0].caption, "Open Upgrade File");
    EXPECT_EQ(asked[0].filter, "Upgrade files (*.upg);;BIN files (*.bin)");
    EXPECT_EQ(asked[0].folder, QDir::homePath());
    EXPECT_EQ(asked[1].folder, DvStartFolder());
    SetFileChooser(nullptr);
}
