// Diagnostics page on the real Tools form, each button against the printer
// stand-in.
#include <QComboBox>
#include <QDialog>

#include "DiagnosticsTab.h"
#include "ToolsTest.h"
#include "ui_ToolsDlg.h"
#include "ComboItems.h"

namespace {

// One printer for the whole program, resting at once; each action is a
// connection of its own.
StandIn& SharedPrinter()
{
    // Built on the first call and kept until the program ends, so all tests talk to the same
    // object. The tests that expect exactly one document therefore count on Frames(0, 0) not
    // returning what earlier connections sent.
    static StandIn printer(Script({StatusRule("idle")}), 3600);
    return printer;
}

// The form on a dialog and the page on it.
struct Page {
    // Members are initialised before this body runs, so tab receives ui while its widget pointers
    // are still unset. The DiagnosticsTab constructor may keep the reference but must not touch a
    // widget; the handlers can do so once setupUi has run.
    Page()
        : printer(SharedPrinter())
    {
        // Creates the widgets as children of dialog, which owns and deletes them.
        ui.setupUi(&dialog);
    }
    StandIn& printer;
    QDialog dialog;
    Ui::ToolsDlg ui;
    // Must stay below ui, from which it is initialised. Destruction runs in reverse order, so tab
    // goes first and the widgets owned by dialog outlive it.
    DiagnosticsTab tab{ui};
};

// Runs one page operation on a fresh link; a progress dialog it opens is
// confirmed when it asks, and closed once the printer rests.
std::vector<std::string> Sent(Page& page, const std::function<void(SKCProtocol*)>& operation, QString* shownDone = nullptr)
{
    FastPolling fast;
    // ASSERT_TRUE would not compile here, because it returns without a value and this function
    // returns a vector. A failed start is recorded and the run goes on.
    EXPECT_TRUE(page.printer.Started());
    {
        // The inner block ends the connection before the frames are read below. The script is
        // declared after the link and so is destroyed before it.
        auto link = page.printer.Connect();
        // Has to exist before the operation is called, since a modal dialog holds up the call
        // until something closes it. The first step looks at whether OK is visible, so a dialog
        // that asks nothing is not confirmed by mistake; the second waits for the bar to reach
        // 100.
        ModalScript script({
            {Always, [](ProgressView& v) {
                 if (v.ok->isVisible())
                     v.ok->click();
             }},
            {[](ProgressView& v) { return v.bar->value() == 100; },
                [shownDone](ProgressView& v) {
                    // Null when the caller does not care about the final text. The text is taken
                    // before the click that closes the dialog.
                    if (shownDone)
                        *shownDone = v.Text();
                    v.close->click();
                }},
        });
        operation(link.get());
    }
    // Every exchange has ended: the frames are recorded.
    return DeviceDocuments(page.printer.Frames(0, 0));
}

// Cuts out what stands between the device_control tags and trims blanks and newlines at both ends,
// so that expected values don't depend on the envelope or its layout. A document without both tags
// is returned whole, which makes a failed comparison print what was really sent.
std::string Body(const std::string& doc)
{
    // The one element inside "device_control".
    const size_t open = doc.find("<device_control>");
    const size_t close = doc.find("</device_control>");
    if (open == std::string::npos || close == std::string::npos)
        return doc;
    // 16 is the length of "<device_control>", so the copy starts just after the opening tag and
    // stops before the closing one.
    std::string body = doc.substr(open + 16, close - open - 16);
    // For a body of blanks only, the search gives npos and everything is erased. The next line
    // then also gets npos, and adding 1 wraps it to 0, which is a valid position in an empty
    // string.
    body.erase(0, body.find_first_not_of(" \n"));
    body.erase(body.find_last_not_of(" \n") + 1);
    return body;
}

TEST(ToolsDiagnostics, EveryControlSendsItsDocument)
{
    using Op = void (DiagnosticsTab::*)(SKCProtocol*);
    // Choosing and operating are kept apart: choose sets up the form before the link exists, and
    // op is the button handler that Sent then runs on it.
    struct Case {
        const char* name;
        std::function<void(Page&)> choose;
        Op op;
        const char* body;
    };
    // Takes a pointer to member, not a widget, because the table is built before any Page exists
    // and each case gets its own.
    auto pick = [](QComboBox* Ui::ToolsDlg::*box, int index) {
        return [box, index](Page& p) { (p.ui.*box)->setCurrentIndex(index); };
    };
    // The order matters: the speed list is empty until MotorcurrentIndexChanged fills it for the
    // chosen motor, so the speed text can only be selected afterwards. Motor 0 counts in hundreds
    // and offers 1500, motor 1 counts in ones and offers 7.
    auto motor = [](int motor, int direction, const char* speed) {
        return [=](Page& p) {
            p.ui.cmboMotor->setCurrentIndex(motor);
            p.tab.MotorcurrentIndexChanged(motor);
            p.ui.cmboDirection->setCurrentIndex(direction);
            p.ui.cmboSpeed->setCurrentText(speed);
        };
    };
    // FillPanels comes first, since the entry has to be in the list before it can be selected by
    // its text.
    auto ribbon = [](const char* type, const char* entry) {
        return [=](Page& p) {
            p.tab.FillPanels(type);
            p.ui.cmboPanel->setCurrentText(entry);
        };
    };
    // The bodies pin down where the document differs from the form. Only motor 1 among these
    // carries a distance, and an off document drops direction and speed. Position 4 of the head
    // cam, shown as E, is sent as pose. Laminate is sent as overlay, while Silver and Pearlescent
    // both become x.
    const Case cases[] = {
        {"card feed on", motor(0, 0, "1500"), &DiagnosticsTab::MotorOnClicked,
            "<motor state=\"on\" direction=\"forward\" speed=\"1500\">card_feed</motor>"},
        {"card x reverse", motor(1, 1, "7"), &DiagnosticsTab::MotorOnClicked,
            "<motor state=\"on\" direction=\"reverse\" distance=\"0\" speed=\"7\">card_x</motor>"},
        {"flipper off", motor(5, 0, "0"), &DiagnosticsTab::MotorOffClicked, "<motor state=\"off\">flipper</motor>"},
        {"options cam", [](Page& p) { p.ui.cmboCamOptions->setCurrentIndex(0); p.tab.CamOptionscurrentIndexChanged(); p.ui.cmboPosition->setCurrentIndex(1); },
            &DiagnosticsTab::CamMoveClicked, "<cam state=\"mag\">options</cam>"},
        {"head cam", [](Page& p) { p.ui.cmboCamOptions->setCurrentIndex(1); p.tab.CamOptionscurrentIndexChanged(); p.ui.cmboPosition->setCurrentIndex(4); },
            &DiagnosticsTab::CamMoveClicked, "<cam state=\"pose\">printhead</cam>"},
        {"route 1", pick(&Ui::ToolsDlg::cmboTransport, 0), &DiagnosticsTab::TransportRunClicked, "<transport>hopper_to_sensor</transport>"},
        {"route 6", pick(&Ui::ToolsDlg::cmboTransport, 5), &DiagnosticsTab::TransportRunClicked, "<transport>engine_to_flipper_reject</transport>"},
        {"route 10", pick(&Ui::ToolsDlg::cmboTransport, 9), &DiagnosticsTab::TransportRunClicked, "<transport>engine_to_exit</transport>"},
        {"accept", pick(&Ui::ToolsDlg::cmboRotate, 0), &DiagnosticsTab::FlipperRotateClicked, "<flipper_rotate>flipper_rotate_to_feeder</flipper_rotate>"},
        {"eject", pick(&Ui::ToolsDlg::cmboRotate, 1), &DiagnosticsTab::FlipperRotateClicked, "<flipper_rotate>flipper_rotate_180</flipper_rotate>"},
        {"home", pick(&Ui::ToolsDlg::cmboRotate, 4), &DiagnosticsTab::FlipperRotateClicked, "<flipper_rotate>flipper_rotate_to_home</flipper_rotate>"},
        {"advance cyan", ribbon("YMCKO", "Cyan"), &DiagnosticsTab::PanelMoveClicked, "<advance panel=\"cyan\">ribbon</advance>"},
        {"advance laminate", ribbon("YMCKLL", "Laminate"), &DiagnosticsTab::PanelMoveClicked, "<advance panel=\"overlay\">ribbon</advance>"},
        {"advance silver", ribbon("SDYMCKO", "Silver"), &DiagnosticsTab::PanelMoveClicked, "<advance panel=\"x\">ribbon</advance>"},
        {"advance pearl", ribbon("YMCKP", "Pearlescent"), &DiagnosticsTab::PanelMoveClicked, "<advance panel=\"x\">ribbon</advance>"},
        {"advance helper", ribbon("SDYMCKO", "Helper"), &DiagnosticsTab::PanelMoveClicked, "<advance panel=\"helper\">ribbon</advance>"},
        {"lid on", pick(&Ui::ToolsDlg::cmboSensor, 1), &DiagnosticsTab::SensorOnClicked, "<sensor state=\"on\">lid</sensor>"},
        {"card out off", pick(&Ui::ToolsDlg::cmboSensor, 0), &DiagnosticsTab::SensorOffClicked, "<sensor state=\"off\">cardout</sensor>"},
        {"printer lock on", pick(&Ui::ToolsDlg::cmboSensor, 2), &DiagnosticsTab::SensorOnClicked, "<sensor state=\"on\">printer_lock</sensor>"},
        {"fan on", pick(&Ui::ToolsDlg::cmboFan, 0), &DiagnosticsTab::FanOnClicked, "<fan state=\"on\">printhead</fan>"},
        {"fan off", pick(&Ui::ToolsDlg::cmboFan, 0), &DiagnosticsTab::FanOffClicked, "<fan state=\"off\">printhead</fan>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new form for each case, because handlers such as MotorOnClicked disable lists and
        // buttons, and that state would carry over into the next case.
        Page page;
        c.choose(page);
        std::vector<std::string> docs = Sent(page, [&](SKCProtocol* link) { (page.tab.*c.op)(link); });
        // Stops the test when the count is wrong, as docs[0] below needs an element.
        ASSERT_EQ(docs.size(), 1u);
        EXPECT_EQ(Body(docs[0]), c.body);
    }
}

// The name shown to the user depends on the ribbon as well as on the entry, and need not match the
// word sent. The Black entry of a Red ribbon is reported as Red, but that of Metallic Monochrome
// stays Black; Helper is reported as Receiver although the document says helper.
TEST(ToolsDiagnostics, ShownNamesAndTextsOfTheProgressDialog)
{
    struct Case {
        const char* ribbon;
        const char* entry;
        const char* shown;
    };
    for (const Case& c : {Case{"Monochrome", "Black", "Black"}, Case{"Red", "Black", "Red"},
             Case{"Red Monochrome", "Black", "Red"}, Case{"Metallic Monochrome", "Black", "Black"},
             Case{"YMCKLL", "Laminate", "Laminate"}, Case{"SDYMCKO", "Helper", "Receiver"}}) {
        SCOPED_TRACE(c.ribbon);
        Page page;
        page.tab.FillPanels(c.ribbon);
        page.ui.cmboPanel->setCurrentText(c.entry);
        QString done;
        Sent(page, [&](SKCProtocol* link) { page.tab.PanelMoveClicked(link); }, &done);
        EXPECT_EQ(done, QStringLiteral("Ribbon advance to %1 panel has been completed successfully.").arg(c.shown));
    }
    Page page;
    // This route first asks for the card to be in the flipper. Sent confirms that prompt, so the
    // text collected is the one shown at completion.
    page.ui.cmboTransport->setCurrentIndex(9);
    QString done;
    Sent(page, [&](SKCProtocol* link) { page.tab.TransportRunClicked(link); }, &done);
    EXPECT_EQ(done, QStringLiteral("Transfer from Engine to Exit has been completed successfully."));
}

// The fan document sent after the operation on the same link shows that the
// operation itself sent nothing.
const char kMarker[] = "<fan state=\"on\">printhead</fan>";

TEST(ToolsDiagnostics, EmptyPanelListSendsNothing)
{
    Page page;
    page.tab.FillPanels("");
    EXPECT_EQ(page.ui.cmboPanel->count(), 0);
    // Both handlers share one link, so a document from the panel move would raise the count to
    // two.
    std::vector<std::string> docs = Sent(page, [&](SKCProtocol* link) {
        page.tab.PanelMoveClicked(link);
        page.tab.FanOnClicked(link);
    });
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(Body(docs[0]), kMarker);
}

// Sent is not used here because it would confirm the prompt with OK; this script closes the dialog
// instead.
TEST(ToolsDiagnostics, TransportPromptClosedSendsNothing)
{
    Page page;
    page.ui.cmboTransport->setCurrentIndex(9);
    ASSERT_TRUE(page.printer.Started());
    QString prompt;
    {
        auto link = page.printer.Connect();
        ModalScript script({{Always, [&](ProgressView& v) {
                                 // Copied before the click, while the dialog is still open.
                                 prompt = v.Text();
                                 v.close->click();
                             }}});
        page.tab.TransportRunClicked(link.get());
        page.tab.FanOnClicked(link.get());
    }
    EXPECT_EQ(prompt, QStringLiteral("Ensure that card is in the flipper and then click OK."));
    std::vector<PrinterPeer::Frame> frames = page.printer.Frames(0, 0);
    // Counts the recorded frames directly, without passing them through DeviceDocuments, so one
    // extra frame of another kind fails the test too.
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(Body(frames[0].payload), kMarker);
}

TEST(ToolsDiagnostics, SpeedListsAndRibbonLocking)
{
    Page page;
    auto& ui = page.ui;
    // The list is not filled by the form; the first motor change does it.
    EXPECT_EQ(ui.cmboSpeed->count(), 0);
    page.tab.MotorcurrentIndexChanged(1);
    QStringList cardX;
    // Motor 1 offers 0 to 20 in steps of one, which makes 21 entries.
    for (int i = 0; i <= 20; ++i)
        cardX << QString::number(i);
    EXPECT_EQ(ComboItems(ui.cmboSpeed), cardX);
    // These motors also have 21 entries, but in steps of 100: entry 1 is 100 and entry 20 is 2000.
    // Motor 2, the ribbon, is left out because it has no list of its own, as checked further down.
    for (int motor : {0, 3, 4, 5}) {
        page.tab.MotorcurrentIndexChanged(motor);
        ASSERT_EQ(ui.cmboSpeed->count(), 21) << motor;
        EXPECT_EQ(ui.cmboSpeed->itemText(20), QStringLiteral("2000"));
        EXPECT_EQ(ui.cmboSpeed->itemText(1), QStringLiteral("100"));
    }
    // Since 5 lies above 4, no entry is added, and the 21 entries left by the previous motor are
    // gone as well.
    page.tab.FillSpeedComboBox(5, 4, 1);
    EXPECT_EQ(ui.cmboSpeed->count(), 0);

    // Ribbon keeps the previous motor's speeds, first entry, both lists locked.
    page.tab.MotorcurrentIndexChanged(1);
    // Speed and direction are moved off their first entries, so that the return to index 0 below
    // can be seen.
    ui.cmboSpeed->setCurrentIndex(9);
    ui.cmboDirection->setCurrentIndex(1);
    ui.cmboMotor->setCurrentIndex(2);
    page.tab.MotorcurrentIndexChanged(2);
    EXPECT_EQ(ComboItems(ui.cmboSpeed), cardX);
    EXPECT_EQ(ui.cmboSpeed->currentIndex(), 0);
    EXPECT_FALSE(ui.cmboSpeed->isEnabled());
    EXPECT_EQ(ui.cmboDirection->currentIndex(), 0);
    EXPECT_FALSE(ui.cmboDirection->isEnabled());

    std::vector<std::string> on = Sent(page, [&](SKCProtocol* link) { page.tab.MotorOnClicked(link); });
    ASSERT_EQ(on.size(), 1u);
    // Neither speed nor distance is sent for the ribbon, although the speed list still has an
    // entry selected.
    EXPECT_EQ(Body(on[0]), "<motor state=\"on\" direction=\"forward\">ribbon</motor>");
    // With the motor list locked while the motor runs, Off names the same motor that On started.
    EXPECT_FALSE(ui.cmboMotor->isEnabled());
    EXPECT_FALSE(ui.btnMotorON->isEnabled());
    EXPECT_TRUE(ui.btnMotorOff->isEnabled());
    Sent(page, [&](SKCProtocol* link) { page.tab.MotorOffClicked(link); });
    EXPECT_TRUE(ui.cmboMotor->isEnabled());
    EXPECT_TRUE(ui.btnMotorON->isEnabled());
    EXPECT_FALSE(ui.btnMotorOff->isEnabled());
    // Off releases the motor list but not these two, because the ribbon is still the selected
    // motor.
    EXPECT_FALSE(ui.cmboSpeed->isEnabled());
    EXPECT_FALSE(ui.cmboDirection->isEnabled());

    // Another motor unlocks them again after Off.
    ui.cmboMotor->setCurrentIndex(0);
    page.tab.MotorcurrentIndexChanged(0);
    Sent(page, [&](SKCProtocol* link) { page.tab.MotorOnClicked(link); });
    // For an ordinary motor the speed is locked only between On and Off.
    EXPECT_FALSE(ui.cmboSpeed->isEnabled());
    Sent(page, [&](SKCProtocol* link) { page.tab.MotorOffClicked(link); });
    EXPECT_TRUE(ui.cmboSpeed->isEnabled());
    EXPECT_TRUE(ui.cmboDirection->isEnabled());
}

// The same page is kept throughout, since each check depends on the button state left by the call
// before. The documents returned by Sent are ignored here; the table test above covers their
// content.
TEST(ToolsDiagnostics, SensorAndFanButtonsAlternate)
{
    Page page;
    auto& ui = page.ui;
    Sent(page, [&](SKCProtocol* link) { page.tab.SensorOnClicked(link); });
    EXPECT_FALSE(ui.btnSensorOn->isEnabled());
    EXPECT_TRUE(ui.btnSensorOff->isEnabled());
    Sent(page, [&](SKCProtocol* link) { page.tab.SensorOffClicked(link); });
    EXPECT_TRUE(ui.btnSensorOn->isEnabled());
    EXPECT_FALSE(ui.btnSensorOff->isEnabled());
    Sent(page, [&](SKCProtocol* link) { page.tab.FanOnClicked(link); });
    EXPECT_FALSE(ui.btnFanON->isEnabled());
    EXPECT_TRUE(ui.btnFanOff->isEnabled());
    Sent(page, [&](SKCProtocol* link) { page.tab.FanOffClicked(link); });
    EXPECT_TRUE(ui.btnFanON->isEnabled());
    EXPECT_FALSE(ui.btnFanOff->isEnabled());
}

TEST(ToolsDiagnostics, CamPositions)
{
    Page page;
    page.ui.cmboCamOptions->setCurrentIndex(1);
    page.tab.CamOptionscurrentIndexChanged();
    EXPECT_EQ(ComboItems(page.ui.cmboPosition), QStringList({"A", "B", "C", "D", "E"}));
    // Index 3 does not exist in the three-entry list that follows, so the last check shows that
    // refilling goes back to the first position.
    page.ui.cmboPosition->setCurrentIndex(3);
    page.ui.cmboCamOptions->setCurrentIndex(0);
    page.tab.CamOptionscurrentIndexChanged();
    EXPECT_EQ(ComboItems(page.ui.cmboPosition), QStringList({"Contact", "Mag", "Home"}));
    EXPECT_EQ(page.ui.cmboPosition->currentIndex(), 0);
}

// The comparison is of whole lists, so the order of the panels counts as well as their names.
TEST(ToolsDiagnostics, PanelListsByRibbonType)
{
    const QStringList ymcko = {"Yellow", "Magenta", "Cyan", "Black", "Overlay"};
    struct Case {
        const char* ribbon;
        QStringList panels;
    };
    // A panel is listed once even if its letter repeats: YMCKOK has one Black and YMCKLL one
    // Laminate. For SDYMCKO, Helper and Silver come at the end, not where S and D stand in the
    // name. Word names are not read letter by letter: GOLD contains an O yet gives only Black.
    const Case cases[] = {
        {"YMCKO", ymcko},
        {"YMCKOK", ymcko},
        {"YMCKLL", {"Yellow", "Magenta", "Cyan", "Black", "Laminate"}},
        {"SDYMCKO", {"Yellow", "Magenta", "Cyan", "Black", "Overlay", "Helper", "Silver"}},
        {"YMCKP", {"Yellow", "Magenta", "Cyan", "Black", "Pearlescent"}},
        {"KdO", {"Black", "Overlay"}},
        {"O", {"Overlay"}},
        {"Monochrome", {"Black"}},
        {"Red", {"Black"}},
        {"GOLD", {"Black"}},
        {"Hologram", {"Overlay"}},
        {"Red Monochrome", {"Black"}},
        {"Blue Monochrome", {"Black"}},
        {"White Monochrome", {"Black"}},
        {"Metallic Monochrome", {"Black"}},
    };
    // One page serves all cases, so FillPanels must drop the previous ribbon's entries each time
    // or the next comparison fails.
    Page page;
    for (const Case& c : cases) {
        page.tab.FillPanels(c.ribbon);
        EXPECT_EQ(ComboItems(page.ui.cmboPanel), c.panels) << c.ribbon;
    }
}

} // namespace
