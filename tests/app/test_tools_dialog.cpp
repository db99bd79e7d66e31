// The Tools dialog offscreen: construction, page switching, input rules, the
// per-action links and Apply, against the printer stand-in as the current
// printer.
#include <QComboBox>
#include <QCommandLinkButton>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolBox>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "MessageBoxCatcher.h"
#include "ToolsDialogTest.h"
#include "ToolsDlg.h"
#include "ToolsTest.h"
#include "ui_ToolsDlg.h"

using dvtest::MessageBoxCatcher;
using dvtest::SeenBox;

namespace {

::testing::Environment* const scratch = ::testing::AddGlobalTestEnvironment(new ScratchFolder);

// The whole text of the success box, markup included. The wired Apply test matches it with
// startsWith, so a change of wording or tags in the dialog has to be made here as well.
const char kSaved[] = "<p align='justify'><font size='3'>Printer Settings saved successfully.</font></p>";
const char kWired[] = "Wired Network Setting";

// A printer whose wired settings are 192.168.1.20/24 via 192.168.1.1, DHCP off,
// SNMP on, and which takes every write.
std::string WiredPrinter(int setError = 0)
{
    // setError is passed on to the rule that answers configuration writes. The default 0 accepts
    // the write, and a non-zero code such as 3001 makes the printer refuse it.
    return Script({PrinterIdRule("00:07:4d:ff:10:01"),
                   ConfigRule("192.168.1.20", "255.255.255.0", "192.168.1.1", false, true), SetConfigRule(setError),
                   StatusRule("idle")});
}

bool Has(const std::string& doc, const std::string& part)
{
    return doc.find(part) != std::string::npos;
}

// Which bottom buttons the dialog would show.
struct Bottom {
    bool restore, apply, cancel;
    bool operator==(const Bottom& o) const { return restore == o.restore && apply == o.apply && cancel == o.cancel; }
};

// Reads isHidden rather than isVisible because many tests never show the dialog. A child of an
// unshown dialog is never visible, while isHidden tells only whether the button itself was hidden.
Bottom BottomOf(ToolsDlg& d)
{
    return {!d.ui->btnRestoreDefaults->isHidden(), !d.ui->btnOk->isHidden(), !d.ui->btnCancel->isHidden()};
}

// Goes through all the links instead of stopping at the first default one, so that a page slot
// which forgets to clear the previous default is caught. Returns nullptr when no link is the
// default.
QCommandLinkButton* DefaultLink(ToolsDlg& d)
{
    QCommandLinkButton* found = nullptr;
    for (QCommandLinkButton* b : d.findChildren<QCommandLinkButton*>())
        if (b->isDefault()) {
            EXPECT_EQ(found, nullptr) << "two default links";
            found = b;
        }
    return found;
}

// Types as a user would, one key at a time, so the input mask and validator can turn down single
// characters; setText would bypass the validator. The old text is deleted first. In a masked field
// the dots survive that, so the cursor is put back to the start before typing. Empty keys just
// clear the field.
void TypeInto(QLineEdit* edit, const QString& keys)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    edit->home(false);
    QTest::keyClicks(edit, keys);
}

} // namespace

TEST(ToolsDialog, OpensOnTheSensorsPageWithNoBottomButton)
{
    // -1 belongs to no page, so the 0 checked below must have been set by the constructor and not
    // left behind by another test.
    g_CurrentToolsTab = -1;
    ToolsDlg dialog;
    EXPECT_EQ(g_CurrentToolsTab, 0);
    EXPECT_EQ(dialog.ui->lblWidgetTitle->text(), "SENSORS");
    EXPECT_EQ(dialog.ui->CentralWidget->currentIndex(), 0);
    EXPECT_EQ(DefaultLink(dialog), dialog.ui->btnSensors);
    EXPECT_EQ(BottomOf(dialog), (Bottom{false, false, false}));
    for (QLabel* hidden : {dialog.ui->lblMagCamCaption, dialog.ui->lblMagSmartCardCam,
                           dialog.ui->lblMagEncoderCaption, dialog.ui->lblMagEncoder})
        EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
    EXPECT_EQ(dialog.styleSheet(), "QGroupBox {  border: 0px solid gray;}");
    // Equal minimum and maximum sizes fix the size of the dialog, so both limits have to change
    // together.
    EXPECT_EQ(dialog.minimumSize(), QSize(763, 608));
    EXPECT_EQ(dialog.maximumSize(), QSize(763, 608));
    EXPECT_TRUE(dialog.windowFlags() & Qt::CustomizeWindowHint);
    EXPECT_TRUE(dialog.m_bShowCleaningMessages);
    EXPECT_FALSE(dialog.m_bCalibrationVisited || dialog.m_bCleaningVisited || dialog.m_bDiagnosticsVisited);
    const Serak::_SKConfiguration none = {};
    // Comparing raw bytes covers the whole configuration without naming its fields: before the
    // wired page has been opened, nothing counts as shown.
    EXPECT_EQ(std::memcmp(&dialog.m_shown, &none, sizeof none), 0);
    EXPECT_EQ(dialog.m_pStatusLabel, nullptr);
}

// The expected list follows the order of declaration in the class, which is the order in the
// meta-object. Adding, removing or moving a slot, or changing its parameters, needs the same
// change here.
TEST(ToolsDialog, SlotsAreInTheMetaObjectInOrder)
{
    const char* const names[] = {
        "btnSensorsClicked()", "btnFirmwareDownloadClicked()", "btnOKClicked()", "btnDefaultClicked()",
        "btnCleaningClicked()", "ToolBoxTabClicked(int)", "btnOffsetsClicked()", "btnDiagnosticsClicked()",
        "btnMotorOnClicked()", "btnMotorOffClicked()", "btnCamMoveClicked()", "cmboCamOptionscurrentIndexChanged()",
        "cmboMotorcurrentIndexChanged(int)", "btnTransportRunClicked()", "StartCleaningClicked()",
        "btnSensorOnClicked()", "btnSensorOffClicked()", "btnFlipperRotateClicked()", "btnPanelMoveClicked()",
        "btnFanOnClicked()", "btnFanOffClicked()", "BrowseFWClicked()", "FirmwareDownloadClicked()",
        "RibbonCalibrateClicked()", "EnableApplyButton()", "DisableApplyButton()", "btnWiredNetworkClicked()",
        "WiredDHCPOptionChanged(int)"};
    const QMetaObject& meta = ToolsDlg::staticMetaObject;
    // methodOffset skips what is inherited from the Qt base classes, so only the dialog's own
    // methods count. The check is fatal because the loop below indexes by the length of the list.
    ASSERT_EQ(meta.methodCount() - meta.methodOffset(), int(std::size(names)));
    for (int i = 0; i < int(std::size(names)); ++i) {
        const QMetaMethod m = meta.method(meta.methodOffset() + i);
        EXPECT_EQ(m.methodSignature().toStdString(), names[i]);
        EXPECT_EQ(m.methodType(), QMetaMethod::Slot);
    }
}

TEST(ToolsDialog, EachPageSlotSetsPageTitleDefaultLinkAndButtons)
{
    // USB matters here: with a network printer the wired page hides Apply and turns Cancel into
    // Close for the pages after it, which would break the expectations in the table.
    CurrentPrinter printer(WiredPrinter(), Reach::Usb);
    ASSERT_TRUE(printer.Started());
    // Opening diagnostics raises a modal warning. The catcher has to exist before the loop, or the
    // slot would wait for an answer that nobody gives.
    MessageBoxCatcher boxes(QMessageBox::Ok);
    struct Case {
        const char* name;
        void (ToolsDlg::*slot)();
        int tab;
        const char* title;
        int stack;
        QCommandLinkButton* Ui_ToolsDlg::*link;
        Bottom bottom;
    };
    // The tab number and the stack index are separate numberings: cleaning is tab 3 but stack page
    // 4, diagnostics is tab 2 but stack page 1. The wired page has no link of its own here and
    // makes btnSensors the default. It follows firmware, so the default really has to move, and
    // sensors comes last so that its slot has a different page to leave.
    const Case cases[] = {
        {"offsets", &ToolsDlg::btnOffsetsClicked, 1, "CALIBRATION AND OFFSETS", 2, &Ui_ToolsDlg::btnOffsets,
         {false, true, true}},
        {"cleaning", &ToolsDlg::btnCleaningClicked, 3, "CLEANING", 4, &Ui_ToolsDlg::btnCleaning, {true, true, true}},
        {"diagnostics", &ToolsDlg::btnDiagnosticsClicked, 2, "DIAGNOSTICS", 1, &Ui_ToolsDlg::btnDiagnostics,
         {false, false, false}},
        {"firmware", &ToolsDlg::btnFirmwareDownloadClicked, 4, "FIRMWARE UPDATE", 3,
         &Ui_ToolsDlg::btnFirmwareDownload, {false, false, false}},
        {"wired", &ToolsDlg::btnWiredNetworkClicked, 5, "WIRED NETWORK SETTINGS", 5, &Ui_ToolsDlg::btnSensors,
         {false, true, true}},
        {"sensors", &ToolsDlg::btnSensorsClicked, 0, "SENSORS", 0, &Ui_ToolsDlg::btnSensors, {false, false, false}},
    };
    ToolsDlg dialog;
    OpenerRecords records;
    records.Attach(dialog);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A caption left over from elsewhere is put right on the pages that show Apply.
        dialog.ui->btnOk->setText("x");
        dialog.ui->btnOk->setEnabled(false);
        (dialog.*c.slot)();
        EXPECT_EQ(g_CurrentToolsTab, c.tab);
        EXPECT_EQ(dialog.ui->lblWidgetTitle->text().toStdString(), c.title);
        EXPECT_EQ(dialog.ui->CentralWidget->currentIndex(), c.stack);
        EXPECT_EQ(DefaultLink(dialog), dialog.ui->*c.link);
        EXPECT_EQ(BottomOf(dialog), c.bottom);
        if (c.bottom.apply) {
            EXPECT_EQ(dialog.ui->btnOk->text(), "Apply");
        }
        if (c.bottom.restore) {
            EXPECT_TRUE(dialog.ui->btnRestoreDefaults->isEnabled());
        }
        // Checked on every page, also where the button is hidden, since the caption carries over
        // from one page to the next.
        EXPECT_EQ(dialog.ui->btnCancel->text(), "Cancel");
    }
    // Diagnostics enables the hidden Apply; the wired page enables it through its DHCP choice.
    dialog.ui->btnOk->setEnabled(false);
    // The loop ended on the sensors page, so this is a second visit to diagnostics, with Apply
    // disabled by hand to show that the slot enables it. The visited flags below were false at
    // construction and stay true after their pages are left.
    dialog.btnDiagnosticsClicked();
    EXPECT_TRUE(dialog.ui->btnOk->isEnabled());
    EXPECT_TRUE(dialog.ui->btnOk->isHidden());
    EXPECT_TRUE(dialog.m_bDiagnosticsVisited);
    EXPECT_TRUE(dialog.m_bCalibrationVisited);
    EXPECT_TRUE(dialog.m_bCleaningVisited);
}

TEST(ToolsDialog, DiagnosticsWarningOnEveryVisitBeforeThePageSwitches)
{
    ToolsDlg dialog;
    // Set before the page opens, because opening it fills the panel list from the ribbon type. The
    // first entry is checked at the end of the test.
    dialog.m_RibbonType = "YMCKO";
    std::vector<int> stackWhenShown;
    // The slot does not return until the box is answered, so the page behind the box can only be
    // looked at from inside the box's own event loop. A timer firing every millisecond does that.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        // The box has no parent, so it is searched for among the top-level windows and not among
        // the children of the dialog. Sampling stops after two entries, and only the first one is
        // judged.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w) && w->isVisible() && stackWhenShown.size() < 2)
                stackWhenShown.push_back(dialog.ui->CentralWidget->currentIndex());
    });
    // Started before the catcher is created, to give the timer a chance to look at the first box
    // before it is answered.
    look.start(1);
    MessageBoxCatcher boxes(QMessageBox::Ok);
    dialog.btnDiagnosticsClicked();
    dialog.btnSensorsClicked();
    dialog.btnDiagnosticsClicked();
    // Two visits with the sensors page in between give two boxes: the warning is not limited to
    // the first visit.
    ASSERT_EQ(boxes.Seen().size(), 2u);
    for (const SeenBox& box : boxes.Seen()) {
        EXPECT_EQ(box.title, "Diagnostics");
        EXPECT_EQ(box.icon, QMessageBox::Information);
        EXPECT_EQ(box.parent, nullptr);
        EXPECT_TRUE(box.text.startsWith("<p align='justify'><font size='3'>The Diagnostic Setting is for advanced"));
        EXPECT_TRUE(box.text.endsWith("Halvo Customer Care for support.</font></p>"));
    }
    ASSERT_FALSE(stackWhenShown.empty());
    EXPECT_EQ(stackWhenShown[0], 0) << "the box comes while the sensors page is still shown";
    // The page got the ribbon type.
    EXPECT_EQ(dialog.ui->cmboPanel->itemText(0), "Yellow");
}

TEST(ToolsDialog, ToolBoxSectionsOpenTheirPages)
{
    CurrentPrinter printer(WiredPrinter(), Reach::Usb);
    ASSERT_TRUE(printer.Started());
    ToolsDlg dialog;
    OpenerRecords records;
    records.Attach(dialog);
    struct Case {
        int section;
        int tab;
    };
    // Sections and tabs are numbered differently: section 1 opens tab 3, section 2 tab 4, section
    // 3 tab 5. Section 0 comes last because a tool box reports only a change of section, and by
    // then section 3 is the current one.
    for (const Case& c : {Case{1, 3}, Case{2, 4}, Case{3, 5}, Case{0, 0}}) {
        SCOPED_TRACE(c.section);
        // Goes through the tool box itself, so the connection to the slot is tested along with the
        // mapping.
        dialog.ui->toolBox->setCurrentIndex(c.section);
        EXPECT_EQ(g_CurrentToolsTab, c.tab);
    }
    // Other numbers leave the page as it is.
    dialog.btnFirmwareDownloadClicked();
    // Called directly with numbers that match no section. The firmware page, tab 4 on stack page
    // 3, is opened first so that an unwanted fall back to the sensors page would show.
    dialog.ToolBoxTabClicked(4);
    dialog.ToolBoxTabClicked(-1);
    EXPECT_EQ(g_CurrentToolsTab, 4);
    EXPECT_EQ(dialog.ui->CentralWidget->currentIndex(), 3);
}

TEST(ToolsDialog, FieldRules)
{
    ToolsDlg dialog;
    dialog.show();
    struct Case {
        QLineEdit* Ui_ToolsDlg::*field;
        const char* typed;
        const char* text;
        int acceptable; // -1: not looked at (the masked address fields never count as acceptable)
    };
    // Refused keys are dropped one by one while the rest go in: "1a2-3" ends as "123", which is
    // too short for the four digits that the interval needs, so it is not acceptable. The
    // pre-clean count and the resistance also need four digits. An offset is three digits with an
    // optional minus, so "1234" stops at "123" and "--7" leaves the unfinished "-7". A printhead
    // serial is exactly eight characters, and a ninth is dropped.
    const Case cases[] = {
        {&Ui_ToolsDlg::txtCleanInterval, "1234", "1234", 1},
        {&Ui_ToolsDlg::txtCleanInterval, "12345", "1234", 1},
        {&Ui_ToolsDlg::txtCleanInterval, "1a2-3", "123", 0},
        {&Ui_ToolsDlg::txtPreCleanCount, "0050", "0050", 1},
        {&Ui_ToolsDlg::txtPreCleanCount, "x9", "9", 0},
        {&Ui_ToolsDlg::ContactOffsetLineEdit, "-123", "-123", 1},
        {&Ui_ToolsDlg::ContactOffsetLineEdit, "1234", "123", 1},
        {&Ui_ToolsDlg::LFOffsetLineEdit, "-12-3", "-123", 1},
        {&Ui_ToolsDlg::UHFOffsetLineEdit, "+5", "5", 0},
        {&Ui_ToolsDlg::HFOffsetLineEdit, "--7", "-7", 0},
        {&Ui_ToolsDlg::ResistanceLineEdit, "12a345", "1234", 1},
        {&Ui_ToolsDlg::ResistanceLineEdit, "12", "12", 0},
        {&Ui_ToolsDlg::printheadSerialLineEdit, "AB-12 xy", "AB-12 xy", 1},
        {&Ui_ToolsDlg::printheadSerialLineEdit, "123456789", "12345678", 1},
        {&Ui_ToolsDlg::printheadSerialLineEdit, "1234567", "1234567", 0},
        // The mask takes digits only and keeps the dots; octets above 255 get
        // through (Apply refuses them).
        {&Ui_ToolsDlg::txtWiredIP, "192168001010", "192.168.001.010", -1},
        {&Ui_ToolsDlg::txtWiredIP, "10.0.0.254", "10.0.0.254", -1},
        {&Ui_ToolsDlg::txtWiredSubnetMask, "255255255000", "255.255.255.000", -1},
        {&Ui_ToolsDlg::txtWiredGateway, "1a.b2", "1.2..", -1},
        {&Ui_ToolsDlg::txtWiredGateway, "999", "999...", -1},
    };
    for (const Case& c : cases) {
        QLineEdit* edit = dialog.ui->*c.field;
        SCOPED_TRACE(edit->objectName().toStdString() + " <- " + c.typed);
        TypeInto(edit, QString::fromLatin1(c.typed));
        // For the masked fields the text keeps the dots and leaves out the blank positions. In
        // "1a.b2" the letters are refused and the typed dot jumps to the next group, which gives
        // "1.2..".
        EXPECT_EQ(edit->text().toStdString(), c.text);
        if (c.acceptable >= 0) {
            EXPECT_EQ(edit->hasAcceptableInput(), c.acceptable == 1);
        }
    }
    // One address rule shared by the three fields, owned by the dialog.
    EXPECT_EQ(dialog.ui->txtWiredIP->validator(), dialog.ui->txtWiredGateway->validator());
    // A line edit does not take ownership of its validator, so the shared one needs the dialog as
    // its parent to be deleted, once, along with it.
    EXPECT_EQ(dialog.ui->txtWiredIP->validator()->parent(), &dialog);
    const QRegExpValidator* address = qobject_cast<const QRegExpValidator*>(dialog.ui->txtWiredIP->validator());
    ASSERT_NE(address, nullptr);
    // Pins the pattern by its length instead of repeating it, so a change to the address rule that
    // alters the length must be followed here.
    EXPECT_EQ(address->regExp().pattern().size(), 115);
    EXPECT_EQ(dialog.ui->txtWiredIP->inputMask(), "000.000.000.000");
}

TEST(ToolsDialog, EachDiagnosticsButtonRunsOnOneNewLink)
{
    CurrentPrinter printer(Script({StatusRule("idle")}), Reach::Network);
    ASSERT_TRUE(printer.Started());
    FastPolling fast;
    ToolsDlg dialog;
    printer.Mark(); // the sensors page read the printer at construction
    dialog.m_RibbonType = "YMCKO";
    {
        // Lives only for the warning of the diagnostics page, so that it is gone before
        // ModalScript starts handling the progress dialogs below.
        MessageBoxCatcher boxes(QMessageBox::Ok);
        dialog.btnDiagnosticsClicked();
    }
    struct Case {
        const char* name;
        void (ToolsDlg::*slot)();
        const char* element;
    };
    // A fragment ending in a space belongs to an element that carries attributes, and only its
    // name is pinned. For sensor and fan the state is part of the fragment, so swapping on and off
    // is noticed.
    const Case cases[] = {
        {"motor on", &ToolsDlg::btnMotorOnClicked, "<motor "},
        {"motor off", &ToolsDlg::btnMotorOffClicked, "<motor "},
        {"cam", &ToolsDlg::btnCamMoveClicked, "<cam "},
        {"transport", &ToolsDlg::btnTransportRunClicked, "<transport>"},
        {"sensor on", &ToolsDlg::btnSensorOnClicked, "<sensor state=\"on\">"},
        {"sensor off", &ToolsDlg::btnSensorOffClicked, "<sensor state=\"off\">"},
        {"rotate", &ToolsDlg::btnFlipperRotateClicked, "<flipper_rotate>"},
        {"panel", &ToolsDlg::btnPanelMoveClicked, "<advance "},
        {"fan on", &ToolsDlg::btnFanOnClicked, "<fan state=\"on\">"},
        {"fan off", &ToolsDlg::btnFanOffClicked, "<fan state=\"off\">"},
    };
    // Number of recorded frames already dealt with. The printer hands back everything since the
    // first mark each time, and this is where the frames of the next action start.
    size_t before = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A progress dialog is confirmed when it asks and closed once the printer rests.
        ModalScript progress({
            {Always, [](ProgressView& v) {
                 // The click depends on visibility, so a progress dialog that is not asking for
                 // confirmation is left to run on until its bar reaches 100.
                 if (v.ok->isVisible())
                     v.ok->click();
             }},
            {[](ProgressView& v) { return v.bar->value() == 100; }, PressClose},
        });
        (dialog.*c.slot)();
        std::vector<PrinterPeer::Frame> frames = printer.FramesBeforeMarker();
        std::vector<PrinterPeer::Frame> mine(frames.begin() + before, frames.end());
        // With five frames before the marker, the marker itself is frame 5 and the next action
        // starts at frame 6, hence the extra one.
        before = frames.size() + 1; // the marker's frame is next
        // Each action opens one connection and sends one document; a link kept from the previous
        // action, or an extra command, would fail here.
        EXPECT_EQ(Connections(mine), 1u);
        std::vector<std::string> docs = DeviceDocuments(mine);
        ASSERT_EQ(docs.size(), 1u);
        EXPECT_NE(docs[0].find(c.element), std::string::npos) << docs[0];
    }
    EXPECT_EQ(dialog.m_PrinterName, "RK_queue");
}

TEST(ToolsDialog, WiredApplyOnAUsbPrinter)
{
    struct Case {
        const char* name;
        // For the three addresses nullptr leaves the field as the page filled it, while an empty
        // string clears it.
        const char* ip;
        const char* mask;
        const char* gateway;
        // List indexes: 0 is off, 1 is on, and -1 leaves the choice alone.
        int dhcp, snmp;
        const char* sent; // the ethernet group sent; empty: nothing sent
        const char* box;  // start of the box text
        QMessageBox::Icon icon;
        // Apply goes grey once the settings count as saved and stays enabled after refused input,
        // so that the user can correct the field and try again.
        bool applyAfter;
    };
    const Case cases[] = {
        // Nothing edited: nothing to send.
        {"as read", nullptr, nullptr, nullptr, -1, -1, "", kSaved, QMessageBox::Information, false},
        // One edit; every other field as the printer said it.
        {"snmp alone", nullptr, nullptr, nullptr, -1, 0,
         "<ip_address>192.168.1.20</ip_address><gateway>192.168.1.1</gateway><subnet_mask>255.255.255.0</subnet_mask>"
         "<dhcp>disabled</dhcp><snmp>disabled</snmp>",
         kSaved, QMessageBox::Information, false},
        {"leading zeros are decimal", "192168001010", nullptr, "192168001001", 0, 0,
         "<ip_address>192.168.1.10</ip_address><gateway>192.168.1.1</gateway><subnet_mask>255.255.255.0"
         "</subnet_mask><dhcp>disabled</dhcp><snmp>disabled</snmp>",
         kSaved, QMessageBox::Information, false},
        {"dhcp on still sends the fields", "10.0.0.254", "255.0.0.0", "10.0.0.1", 1, 1,
         "<ip_address>10.0.0.254</ip_address><gateway>10.0.0.1</gateway><subnet_mask>255.0.0.0</subnet_mask>"
         "<dhcp>enabled</dhcp><snmp>enabled</snmp>",
         kSaved, QMessageBox::Information, false},
        {"empty address", "", nullptr, nullptr, -1, -1, "", "The IP Address must be", QMessageBox::Critical, true},
        {"incomplete mask", nullptr, "255255", nullptr, -1, -1, "", "The Subnet Mask must be",
         QMessageBox::Critical, true},
        {"octet above 255", nullptr, nullptr, "256", -1, -1, "", "The Gateway must be", QMessageBox::Critical, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new printer and dialog for each case, so that the recorded frames and the values read
        // belong to this case alone.
        CurrentPrinter printer(WiredPrinter(), Reach::Usb);
        ASSERT_TRUE(printer.Started());
        ToolsDlg dialog;
        dialog.show();
        dialog.btnWiredNetworkClicked();
        ASSERT_TRUE(dialog.ui->frmWiredNetworkSetting->isEnabled());
        ASSERT_TRUE(dialog.ui->btnOk->isEnabled());
        // The addresses are typed before the DHCP choice is made: switching DHCP on disables these
        // fields, and a disabled field takes no keys.
        if (c.ip)
            TypeInto(dialog.ui->txtWiredIP, c.ip);
        if (c.mask)
            TypeInto(dialog.ui->txtWiredSubnetMask, c.mask);
        if (c.gateway)
            TypeInto(dialog.ui->txtWiredGateway, c.gateway);
        if (c.dhcp >= 0)
            dialog.ui->cmboWiredDHCP->setCurrentIndex(c.dhcp);
        if (c.snmp >= 0)
            dialog.ui->cmboWiredSNMP->setCurrentIndex(c.snmp);
        MessageBoxCatcher boxes(QMessageBox::Ok);
        // Clicks the real button, so its connection and its enabled state are part of the test.
        dialog.ui->btnOk->click();
        std::vector<PrinterPeer::Frame> frames = printer.FramesBeforeMarker();
        // Opening the page and Apply also read from the printer, so only the configuration writes
        // are picked out.
        std::vector<PrinterPeer::Frame> writes = OfCommand(frames, SKC_SET_CONFIGURATION);
        if (*c.sent) {
            ASSERT_EQ(writes.size(), 1u);
            std::string doc = writes[0].payload;
            // Spaces and newlines are removed so that the layout of the document does not matter;
            // the expected strings contain none.
            doc.erase(std::remove_if(doc.begin(), doc.end(), [](char ch) { return ch == ' ' || ch == '\n'; }),
                      doc.end());
            // The match runs from the opening to the closing tag, so a missing, additional or
            // reordered field fails.
            EXPECT_TRUE(Has(doc, std::string("<ethernet>") + c.sent + "</ethernet>")) << doc;
        } else {
            EXPECT_TRUE(writes.empty());
        }
        // One box in every case, also when there was nothing to send: an unedited page still
        // reports success.
        ASSERT_EQ(boxes.Seen().size(), 1u);
        EXPECT_EQ(boxes.Seen()[0].title, kWired);
        EXPECT_EQ(boxes.Seen()[0].icon, c.icon);
        EXPECT_EQ(boxes.Seen()[0].buttons, QMessageBox::Ok);
        EXPECT_EQ(boxes.Seen()[0].parent, nullptr);
        // Only the beginning is compared, as the error cases list just the first words of their
        // message.
        EXPECT_TRUE(boxes.Seen()[0].text.startsWith(c.box)) << boxes.Seen()[0].text.toStdString();
        EXPECT_EQ(dialog.ui->btnOk->isEnabled(), c.applyAfter);
    }
}

TEST(ToolsDialog, DhcpOnDisablesTheAddressFields)
{
    CurrentPrinter printer(WiredPrinter(), Reach::Usb);
    ASSERT_TRUE(printer.Started());
    ToolsDlg dialog;
    dialog.btnWiredNetworkClicked();
    QLineEdit* const fields[] = {dialog.ui->txtWiredIP, dialog.ui->txtWiredSubnetMask, dialog.ui->txtWiredGateway};
    // The printer reports DHCP off, so choosing 1 and later 0 are both real changes, and a combo
    // box signals only those.
    dialog.ui->cmboWiredDHCP->setCurrentIndex(1);
    for (QLineEdit* f : fields)
        EXPECT_FALSE(f->isEnabled());
    // Disabled by hand so that the check below proves that the DHCP choice enabled it again.
    dialog.ui->btnOk->setEnabled(false);
    dialog.ui->cmboWiredDHCP->setCurrentIndex(0);
    for (QLineEdit* f : fields)
        EXPECT_TRUE(f->isEnabled());
    EXPECT_TRUE(dialog.ui->btnOk->isEnabled());
    // An index beyond the list leaves the fields but still enables Apply.
    dialog.ui->btnOk->setEnabled(false);
    dialog.WiredDHCPOptionChanged(2);
    EXPECT_TRUE(fields[0]->isEnabled());
    EXPECT_TRUE(dialog.ui->btnOk->isEnabled());
}

TEST(ToolsDialog, WiredApplyFailures)
{
    struct Case {
        const char* name;
        std::string script;
        // Writes expected to reach the printer: one when the printer itself refuses, none when the
        // dialog gives up before sending.
        size_t writes;
        const char* message;
    };
    // Has to outlive the table, which holds only a pointer into this string.
    const std::string notReported =
        "Not sent to the printer: the wired network settings (the printer did not report them).";
    const Case cases[] = {
        {"printer refuses the write", WiredPrinter(3001), 1, "Failed to save settings to printer."},
        // No configuration came back: the page shows nothing it could edit.
        {"fill got no configuration", Script({PrinterIdRule("00:07:4d:ff:10:01"), SetConfigRule(0)}), 0,
         notReported.c_str()},
        // The read at Apply fails or lacks part of the section after the
        // page's own whole one (scripts below): nothing of it goes.
        {"read at Apply fails", "", 0, notReported.c_str()},
        {"read at Apply lacks the gateway", "", 0, notReported.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string script = c.script;
        const std::string wired = "<ethernet><ip_address>192.168.1.20</ip_address><subnet_mask>255.255.255.0"
                                  "</subnet_mask><gateway>192.168.1.1</gateway><dhcp>disabled</dhcp>"
                                  "<snmp>enabled</snmp></ethernet>";
        // The same section without its gateway: one missing field is enough for Apply to send
        // nothing.
        const std::string lacking = "<ethernet><ip_address>192.168.1.20</ip_address><subnet_mask>255.255.255.0"
                                    "</subnet_mask><dhcp>disabled</dhcp><snmp>enabled</snmp></ethernet>";
        // The first rule answers once with the whole section, which serves the page when it opens.
        // The read made by Apply then falls to the second rule, which closes the connection
        // instead of answering.
        if (std::string(c.name) == "read at Apply fails")
            script = Script({PrinterIdRule("00:07:4d:ff:10:01"),
                             Rule(SKC_GET_CONFIGURATION, -1,
                                  TextAnswer("<configuration>" + wired + "</configuration>") + ",\"times\":1"),
                             Rule(SKC_GET_CONFIGURATION, -1, "\"close\":true"), SetConfigRule(0)});
        if (std::string(c.name) == "read at Apply lacks the gateway")
            script = Script({PrinterIdRule("00:07:4d:ff:10:01"),
                             Rule(SKC_GET_CONFIGURATION, -1,
                                  TextAnswer("<configuration>" + wired + "</configuration>") + ",\"times\":1"),
                             Rule(SKC_GET_CONFIGURATION, -1, TextAnswer("<configuration>" + lacking +
                                                                        "</configuration>")),
                             SetConfigRule(0)});
        CurrentPrinter printer(script, Reach::Usb);
        ASSERT_TRUE(printer.Started());
        ToolsDlg dialog;
        dialog.btnWiredNetworkClicked();
        // Apply is enabled even when the page could read nothing, so pressing it has to end in a
        // message.
        ASSERT_TRUE(dialog.ui->btnOk->isEnabled());
        // The user switches SNMP off where the page lets them.
        if (dialog.ui->cmboWiredSNMP->isEnabled())
            dialog.ui->cmboWiredSNMP->setCurrentIndex(0);
        MessageBoxCatcher boxes(QMessageBox::Ok);
        dialog.btnOKClicked();
        EXPECT_EQ(OfCommand(printer.FramesBeforeMarker(), SKC_SET_CONFIGURATION).size(), c.writes);
        ASSERT_EQ(boxes.Seen().size(), 1u);
        EXPECT_EQ(boxes.Seen()[0].title, kWired);
        EXPECT_EQ(boxes.Seen()[0].icon, QMessageBox::Critical);
        EXPECT_EQ(boxes.Seen()[0].text, c.message);
        // A failed Apply leaves the button enabled, so the user can try again.
        EXPECT_TRUE(dialog.ui->btnOk->isEnabled());
    }
}

// Nothing can be sent: said so, as silence would pass for success.
TEST(ToolsDialog, ApplyWithAnUnreachablePrinterSaysNothingWasSent)
{
    SetPrinterName("RK_queue");
    // A null transport means there is no way to reach the printer. It is installed before the
    // dialog is built because the constructor already reads from the printer.
    DeviceCommunication::SetTransportBuilder(
        [](const std::string&, bool) { return DeviceCommunication::TransportChoice{nullptr, false}; });
    ToolsDlg dialog;
    dialog.btnWiredNetworkClicked();
    // The failed fill shows nothing it did not read (the mask's dots aside).
    EXPECT_EQ(dialog.ui->txtWiredIP->text(), "...");
    EXPECT_FALSE(dialog.ui->txtWiredIP->isEnabled());
    EXPECT_EQ(dialog.ui->lblWiredIPAddress->text(), "");
    EXPECT_EQ(dialog.ui->lblWiredMacAddress->text(), "");
    // Both states are tried, since this failure must leave the button exactly as it was.
    for (bool enabled : {true, false}) {
        dialog.ui->btnOk->setEnabled(enabled);
        MessageBoxCatcher boxes(QMessageBox::Ok);
        // Calls the slot directly, because clicking a disabled button does nothing and the second
        // round would show no box.
        dialog.btnOKClicked();
        ASSERT_EQ(boxes.Seen().size(), 1u);
        EXPECT_EQ(boxes.Seen()[0].text, "Nothing was sent to the printer: the printer did not answer.");
        EXPECT_EQ(dialog.ui->btnOk->isEnabled(), enabled);
    }
    // The transport builder and the printer name are global and were set by hand here, so both are
    // reset for the tests that follow.
    DeviceCommunication::SetTransportBuilder(nullptr);
    SetPrinterName(std::string());
}

TEST(ToolsDialog, NetworkPrinterWiredPageIsReadOnlyAndCancelStaysClose)
{
    CurrentPrinter printer(WiredPrinter(), Reach::Network);
    ASSERT_TRUE(printer.Started());
    ToolsDlg dialog;
    OpenerRecords records;
    records.Attach(dialog);
    dialog.btnWiredNetworkClicked();
    EXPECT_TRUE(IsNetworkPrinter());
    EXPECT_FALSE(dialog.ui->frmWiredNetworkSetting->isEnabled());
    EXPECT_TRUE(dialog.ui->btnOk->isHidden());
    EXPECT_FALSE(dialog.ui->btnCancel->isHidden());
    EXPECT_EQ(dialog.ui->btnCancel->text(), "Close");
    // The page still shows what the printer holds.
    EXPECT_EQ(dialog.ui->txtWiredIP->text(), "192.168.1.20");
    // Once the wired page of a network printer has set the caption to Close, the other pages keep
    // it, although they offer Apply again. With a USB printer it stays Cancel throughout.
    dialog.btnOffsetsClicked();
    EXPECT_EQ(dialog.ui->btnCancel->text(), "Close");
    EXPECT_EQ(dialog.ui->btnOk->text(), "Apply");
    dialog.btnCleaningClicked();
    EXPECT_EQ(dialog.ui->btnCancel->text(), "Close");
}

TEST(ToolsDialog, CancelClosesTheDialog)
{
    ToolsDlg dialog;
    dialog.show();
    // Makes sure the dialog was really on screen, as otherwise the check after the click would
    // pass without Cancel doing anything.
    ASSERT_TRUE(dialog.isVisible());
    dialog.ui->btnCancel->click();
    EXPECT_FALSE(dialog.isVisible());
}
