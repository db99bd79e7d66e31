// Every Tools page that shows printer values, after a read that failed, one
// the open skipped as slow, and one that gave part of what the page shows:
// each field holds what a read gave, else the page's not-known text (or
// nothing) and cannot be edited. A page chosen reads again what it shows.
#include "ui_ToolsDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ConfigAnswer.h"
#include "ToolsDialogTest.h"
#include "ToolsDlg.h"

namespace {

// "name=text" of each field, with "(off)" for one that cannot be edited.
std::vector<std::string> Fields(QDialog& dialog, const std::vector<const char*>& names)
{
    // Takes the fields in the order of names, so the result can be compared with a list of
    // expected strings element by element.
    std::vector<std::string> seen;
    for (const char* name : names) {
        // Looked up by object name, at any depth below the dialog. A name that is not found fails
        // the check and is left out, so the result is one entry shorter and the comparison with
        // the expected list fails too.
        QWidget* w = dialog.findChild<QWidget*>(name);
        EXPECT_NE(w, nullptr) << name;
        if (!w)
            continue;
        // Stays empty for a widget that is none of the four kinds below, since each qobject_cast
        // then gives null.
        QString text;
        if (QLineEdit* edit = qobject_cast<QLineEdit*>(w))
            text = edit->text();
        else if (QComboBox* box = qobject_cast<QComboBox*>(w))
            text = box->currentText();
        else if (QLabel* label = qobject_cast<QLabel*>(w))
            text = label->text();
        else if (QProgressBar* bar = qobject_cast<QProgressBar*>(w))
            text = QStringLiteral("%1/%2").arg(bar->value()).arg(bar->maximum());
        // A field also counts as off when a parent widget is disabled, because isEnabled() takes
        // the parents into account. An empty field that can still be edited gives just "name=",
        // which differs from the "name=(off)" expected for a value not read.
        seen.push_back(std::string(name) + "=" + text.toStdString() + (w->isEnabled() ? "" : "(off)"));
    }
    return seen;
}

// The expected lists in Cases() must keep the order of these names, here and in the three lists
// below, as whole vectors are compared.
const std::vector<const char*> kSensors = {"lblFeederCover", "lblCardPresent", "lblPusherPlate", "lblCardSync",
    "lblRibbonColorDetect", "lblPrintCover", "lblPrintheadCam", "lblRibbonTakeup", "lblRibbonPayout", "lblFlipper",
    "lblMagSmartCardCam", "lblMagEncoder", "lblManualFeed"};
const std::vector<const char*> kCalibration = {"printheadSerialLineEdit", "ResistanceLineEdit",
    "ContactOffsetLineEdit", "LFOffsetLineEdit", "HFOffsetLineEdit", "UHFOffsetLineEdit"};
const std::vector<const char*> kCleaning = {"txtCleanInterval", "txtPreCleanCount", "cmboCleanErrorMode",
    "label_CleanNumber", "progressBar_Clean"};
const std::vector<const char*> kWired = {"lblWiredIPAddress", "lblWiredMacAddress", "txtWiredIP",
    "txtWiredSubnetMask", "txtWiredGateway", "cmboWiredDHCP", "cmboWiredSNMP"};

// The printer's configuration as the stand-in answers it whole.
std::string WholeConfiguration()
{
    OpenerRecords records;
    Serak::_SKConfiguration config = records.config;
    // The bytes stand in the order the address is written. Copying them with memcpy keeps that
    // order in memory on any machine, which a number built by shifts would not.
    unsigned char ip[4] = {10, 0, 0, 254}, mask[4] = {255, 0, 0, 0}, gateway[4] = {10, 0, 0, 1};
    uint32_t value;
    std::memcpy(&value, ip, 4);
    config.ethernet.ip_address = value;
    std::memcpy(&value, mask, 4);
    config.ethernet.subnet_mask = value;
    std::memcpy(&value, gateway, 4);
    config.ethernet.gateway = value;
    // Opposite values, so the two boxes must read differently: DHCP "Off" and SNMP "On" in the
    // expected wired fields.
    config.ethernet.dhcp = 0;
    config.ethernet.snmp = 1;
    return WholeConfigAnswer(config);
}

std::string SensorWords(bool partial)
{
    // The two encoders get different words, so labels that were swapped would show: take-up
    // "Moving", payout "Not Moving".
    std::string words = "<ribbon_takeup_encoder>moving</ribbon_takeup_encoder>"
                        "<ribbon_payout_encoder>stopped</ribbon_payout_encoder><feeder_door_open>no</feeder_door_open>"
                        "<flipper_sensor_blocked>yes</flipper_sensor_blocked><out_of_cards>no</out_of_cards>"
                        "<option_mag_blocked>no</option_mag_blocked><pusher_plate_blocked>no</pusher_plate_blocked>"
                        "<option_cam_blocked>no</option_cam_blocked><card_edge_blocked>no</card_edge_blocked>"
                        "<head_cam_blocked>no</head_cam_blocked>";
    // Left out of a partial answer, these two leave lblPrintCover and lblRibbonColorDetect at "NA"
    // while the other sensor labels keep their texts.
    if (!partial)
        words += "<door_open>no</door_open><tricolor_state>detected</tricolor_state>";
    return "<get_sensor_status><sensor_states>" + words + "</sensor_states></get_sensor_status>";
}

// One printer behaviour with the fields expected from it. The sensors are checked twice, as the
// dialog opened and after their page is chosen; the other pages once, after their button.
struct Case {
    const char* name;
    std::string script;
    bool slowOpen;       // the dialog opens after a slow read: the sensors page reads nothing
    uint32_t openerGiven; // what the window's read gave of the configuration
    // Handed to the dialog with the opener's records. The partial case gives 300, which must not
    // turn up on the cleaning page, whose own read of the counters gets no answer.
    int cardsUntilCleaning;
    std::vector<std::string> sensorsAtOpen, sensors, calibration, cleaning, wired;
};

std::vector<Case> Cases()
{
    // The manual feed is "NA" in all three cases, even where the sensors answer, because the test
    // sets the flag without a read of the feeder mode.
    const std::vector<std::string> noSensors = {"lblFeederCover=NA", "lblCardPresent=NA", "lblPusherPlate=NA",
        "lblCardSync=NA", "lblRibbonColorDetect=NA", "lblPrintCover=NA", "lblPrintheadCam=NA", "lblRibbonTakeup=NA",
        "lblRibbonPayout=NA", "lblFlipper=NA", "lblMagSmartCardCam=NA", "lblMagEncoder=NA",
        "lblManualFeed=NA"};
    const std::vector<std::string> noCalibration = {"printheadSerialLineEdit=(off)", "ResistanceLineEdit=(off)",
        "ContactOffsetLineEdit=(off)", "LFOffsetLineEdit=(off)", "HFOffsetLineEdit=(off)", "UHFOffsetLineEdit=(off)"};
    // An address field without numbers still reads as its three dots, so "..." is the blank text
    // here.
    const std::vector<std::string> noWired = {"lblWiredIPAddress=(off)", "lblWiredMacAddress=(off)",
        "txtWiredIP=...(off)", "txtWiredSubnetMask=...(off)", "txtWiredGateway=...(off)", "cmboWiredDHCP=(off)",
        "cmboWiredSNMP=(off)"};
    const std::vector<std::string> wholeSensors = {"lblFeederCover=Closed", "lblCardPresent=Present",
        "lblPusherPlate=Down", "lblCardSync=Unblocked", "lblRibbonColorDetect=Detected", "lblPrintCover=Closed",
        "lblPrintheadCam=Unblocked", "lblRibbonTakeup=Moving", "lblRibbonPayout=Not Moving", "lblFlipper=Unblocked",
        "lblMagSmartCardCam=Unblocked", "lblMagEncoder=Blocked", "lblManualFeed=NA"};
    // The UHF offset of 0 is a value that was read, so it shows and can be edited; an offset that
    // was not given is empty and off.
    const std::vector<std::string> wholeCalibration = {"printheadSerialLineEdit=AB-12345", "ResistanceLineEdit=2900",
        "ContactOffsetLineEdit=5", "LFOffsetLineEdit=-3", "HFOffsetLineEdit=7", "UHFOffsetLineEdit=0"};
    // Serves two pages: the serial goes to the calibration page, the physical address to the wired
    // one.
    const std::string identity =
        TextAnswer("<printer_id><physical_address>00:07:4d:ff:10:01</physical_address><printhead_serial>AB-12345"
                   "</printhead_serial></printer_id>");
    const std::string config = WholeConfiguration();
    // Takes away the four offsets but leaves the resistance, so the calibration page is expected
    // to show 2900 beside blank offsets.
    std::string partialConfig = WithoutElement(config, "mech_adjustments");
    // The text must match the gateway set in WholeConfiguration(). The IP address and mask stay in
    // the answer, yet the wired page is expected blank as a whole.
    partialConfig = Cut(partialConfig, "<gateway>10.0.0.1</gateway>");

    std::vector<Case> cases;
    // Nothing answers: the configuration "busy", the rest closed unanswered.
    cases.push_back({"read fails",
        Script({Rule(SKC_GET_CONFIGURATION, -1, TextAnswer("configuration: busy")),
                Rule(SKC_GET_STATUS, SKC_STATUS_SENSORS, "\"close\":true"),
                Rule(SKC_GET_STATUS, SKC_STATUS_COUNTERS, "\"close\":true"),
                Rule(SKC_GET_PRINTER_ID, -1, "\"close\":true")}),
        false, 0, -1, noSensors, noSensors, noCalibration,
        {"txtCleanInterval=NA(off)", "txtPreCleanCount=NA(off)", "cmboCleanErrorMode=(off)",
            "label_CleanNumber=The printer did not answer.", "progressBar_Clean=0/1"},
        noWired});
    // The open read nothing: each page reads what it shows when chosen.
    cases.push_back({"read skipped as slow",
        Script({ConfigAnswerRule(config),
                Rule(SKC_GET_STATUS, SKC_STATUS_SENSORS, TextAnswer(SensorWords(false))),
                Rule(SKC_GET_STATUS, SKC_STATUS_COUNTERS, FileAnswer("DorvelCommunication/counters.xml")),
                Rule(SKC_GET_PRINTER_ID, -1, identity)}),
        true, 0, -1, noSensors, wholeSensors, wholeCalibration,
        {"txtCleanInterval=1000", "txtPreCleanCount=50", "cmboCleanErrorMode=Stop Printing",
            "label_CleanNumber=900 out of 1000", "progressBar_Clean=900/1000"},
        {"lblWiredIPAddress=10.0.0.254", "lblWiredMacAddress=00:07:4d:ff:10:01", "txtWiredIP=10.0.0.254",
            "txtWiredSubnetMask=255.0.0.0", "txtWiredGateway=10.0.0.1", "cmboWiredDHCP=Off", "cmboWiredSNMP=On"}});
    // Part of each: the window's read without the print-head section, a
    // configuration without the offsets and the gateway, an identity
    // without the MAC address, sensor words missing.
    cases.push_back({"read partial",
        Script({ConfigAnswerRule(partialConfig),
                Rule(SKC_GET_STATUS, SKC_STATUS_SENSORS, TextAnswer(SensorWords(true))),
                Rule(SKC_GET_PRINTER_ID, -1, TextAnswer("<printer_id><vendor>x</vendor></printer_id>"))}),
        false, Serak::SKCONFIG_GIVEN_CLEANING, 300,
        {"lblFeederCover=Closed", "lblCardPresent=Present", "lblPusherPlate=Down", "lblCardSync=Unblocked",
            "lblRibbonColorDetect=NA", "lblPrintCover=NA", "lblPrintheadCam=Unblocked", "lblRibbonTakeup=Moving",
            "lblRibbonPayout=Not Moving", "lblFlipper=Unblocked", "lblMagSmartCardCam=Unblocked",
            "lblMagEncoder=Blocked", "lblManualFeed=NA"},
        {},
        // The serial as the page's own read gave it: not at all.
        {"printheadSerialLineEdit=(off)", "ResistanceLineEdit=2900", "ContactOffsetLineEdit=(off)",
            "LFOffsetLineEdit=(off)", "HFOffsetLineEdit=(off)", "UHFOffsetLineEdit=(off)"},
        // The count as the page's own read gave it (none), not the opener's.
        {"txtCleanInterval=1000", "txtPreCleanCount=50", "cmboCleanErrorMode=Stop Printing",
            "label_CleanNumber=The printer did not answer.", "progressBar_Clean=0/1"},
        {"lblWiredIPAddress=(off)", "lblWiredMacAddress=(off)", "txtWiredIP=...(off)", "txtWiredSubnetMask=...(off)",
            "txtWiredGateway=...(off)", "cmboWiredDHCP=(off)", "cmboWiredSNMP=(off)"}});
    // Fills the empty list given above: choosing the page meets the same partial answer, so the
    // labels stay as they were. It must follow that push_back directly, as back() is the case
    // added last.
    cases.back().sensors = cases.back().sensorsAtOpen;
    return cases;
}

} // namespace

TEST(ToolsUnread, EveryPageShowsOnlyWhatAReadGave)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        // Declared before the dialog, so it outlives it and can answer until the dialog is gone.
        CurrentPrinter printer(c.script, Reach::Usb);
        ASSERT_TRUE(printer.Started());
        SetManualFeed(false);
        ToolsDlg dialog(nullptr, c.slowOpen);
        OpenerRecords records;
        // Marks which sections the opener's read gave. In the partial case the rest of the record
        // keeps its values, so a page that ignored the mark would show them.
        records.config.given = c.openerGiven;
        if (c.openerGiven == 0)
            std::memset(&records.config, 0, sizeof records.config);
        // The partial case keeps the opener's identity filled, so the blank serial expected there
        // proves that the page goes by its own read.
        if (c.slowOpen || c.openerGiven == 0)
            std::memset(&records.identity, 0, sizeof records.identity);
        records.Attach(dialog, c.cardsUntilCleaning);
        // Checked before a button is pressed, so this is what opening alone gave: "NA" throughout
        // after a slow read, the sensor words otherwise if the printer sent them.
        EXPECT_EQ(Fields(dialog, kSensors), c.sensorsAtOpen);
        dialog.show();
        // Choosing the page reads again: in the skipped case the labels go from "NA" to the whole
        // set here.
        dialog.btnSensorsClicked();
        EXPECT_EQ(Fields(dialog, kSensors), c.sensors);
        dialog.btnOffsetsClicked();
        EXPECT_EQ(Fields(dialog, kCalibration), c.calibration);
        dialog.btnCleaningClicked();
        EXPECT_EQ(Fields(dialog, kCleaning), c.cleaning);
        dialog.btnWiredNetworkClicked();
        EXPECT_EQ(Fields(dialog, kWired), c.wired);
        // The global outlives the dialog, so it is put back to the value for no open page before
        // the next case builds its own.
        g_CurrentToolsTab = -1;
    }
}
