/*
 * Sends motor, cam, transport, flipper, ribbon, sensor and fan commands chosen in the Tools form's
 * combo boxes. An index or entry text is turned into the words of the command, partly through the
 * constant tables below, so the tables and the form's lists must keep the same order. Motor, cam,
 * sensor and fan commands go out at once without a dialog. A transport waits for Ok in a
 * DiagnosticsStatusDlg, while a flipper rotation or ribbon advance is sent first and then followed
 * there. The link belongs to the caller and is passed in with each click.
 */
#include "DiagnosticsTab.h"

#include <QByteArray>
#include <QStringList>

#include "DeviceCommand.h"
#include "DiagnosticsStatusDlg.h"
#include "SKCProtocol.h"
#include "WindowPlacement.h"
#include "ui_ToolsDlg.h"

namespace {

const char kTitle[] = "Diagnostic";

// The values are both the positions in cmboMotor and the motor numbers sent to the printer, so
// reordering the list would drive another motor.
enum Motor { kCardFeed = 0, kCardX = 1, kRibbon = 2, kHeadLift = 3, kOptions = 4, kFlipper = 5 };

// Only `text` reaches the printer; the prompt, running and done texts are for the dialog.
struct Route {
    const char* text;
    const char* prompt;
    const char* running;
    const char* done;
    // Percent added per report that is not done. From the start of 30, a step of 10 reaches the
    // error text at the 7th report and a step of 5 at the 14th, so the routes with 5 get twice as
    // many reports.
    int step;
};

const char kFeedPrompt[] = "Place cards in the card feed and then click OK.";
const char kSyncPrompt[] = "Ensure that the card is in the card sync and then click OK.";
const char kEnginePrompt[] = "Ensure that card is in the engine and then click OK.";
const char kFlipperPrompt[] = "Ensure that card is in the flipper and then click OK.";
const char kOptionsPrompt[] = "Ensure that card is in the options and then click OK.";

// By cmboTransport index. Route 10 asks for the card in the flipper, as the
// printer's own service tools do.
const Route kRoutes[] = {
    {"hopper_to_sensor", kFeedPrompt, "Performing feeder to card sync...",
        "Transfer from Feeder to Card Sync has been completed successfully.", 10},
    {"sensor_to_options", kSyncPrompt, "Performing card sync to options...",
        "Transfer from Card Sync to Options has been completed successfully.", 10},
    {"engine_to_flipper_hold", kEnginePrompt, "Performing engine to flipper hold...",
        "Transfer from Engine to Flipper Hold has been completed successfully.", 10},
    {"engine_to_flipper_flip", kEnginePrompt, "Performing engine to flipper flip...",
        "Transfer from Engine to Flipper Flip has been completed successfully.", 10},
    {"engine_to_flipper_eject", kEnginePrompt, "Performing engine to flipper eject...",
        "Transfer from Engine to Flipper Eject has been completed successfully.", 5},
    {"engine_to_flipper_reject", kEnginePrompt, "Performing engine to flipper reject...",
        "Transfer from Engine to Flipper Reject has been completed successfully.", 5},
    {"flipper_to_reject", kFlipperPrompt, "Performing flipper to reject...",
        "Transfer from Flipper to Reject has been completed successfully.", 10},
    {"flipper_to_engine", kFlipperPrompt, "Performing flipper to engine...",
        "Transfer from Flipper to Engine has been completed successfully.", 10},
    {"options_to_sensor", kOptionsPrompt, "Performing options to card sync...",
        "Transfer from Options to Card Sync has been completed successfully.", 10},
    {"engine_to_exit", kFlipperPrompt, "Performing engine to exit...",
        "Transfer from Engine to Exit has been completed successfully.", 10},
};

// Has no prompt and no step: a rotation is sent without asking, and all of them use the same start
// and step.
struct Rotation {
    const char* text;
    const char* running;
    const char* done;
};

// By cmboRotate index.
const Rotation kRotations[] = {
    {"flipper_rotate_to_feeder", "Rotate flipper to feeder...",
        "Rotate flipper to feeder has been completed successfully."},
    {"flipper_rotate_180", "Rotate flipper to 180 degree...",
        "Rotate flipper to 180 degree has been completed successfully."},
    {"flipper_rotate_to_reject", "Rotate flipper to reject...",
        "Rotate flipper to reject has been completed successfully."},
    {"flipper_init", "Rotate flipper init...", "Rotate flipper init has been completed successfully."},
    {"flipper_rotate_to_home", "Rotate flipper to home...",
        "Rotate flipper to home has been completed successfully."},
};

// By cmboSensor index.
const char* const kSensors[] = {"cardout", "lid", "printer_lock", "card_feed"};

// Panel letters of a ribbon type, in list order.
struct PanelLetter {
    QChar letter;
    // A letter can stand for two list entries, as S does; nullptr marks an unused second place.
    const char* entries[2];
};
// The list follows this table's order, not that of the letters in the ribbon type, and a repeated
// letter adds nothing: "YMCKOK" gives Yellow, Magenta, Cyan, Black, Overlay.
const PanelLetter kPanelLetters[] = {
    {QLatin1Char('Y'), {"Yellow", nullptr}},
    {QLatin1Char('M'), {"Magenta", nullptr}},
    {QLatin1Char('C'), {"Cyan", nullptr}},
    {QLatin1Char('K'), {"Black", nullptr}},
    {QLatin1Char('O'), {"Overlay", nullptr}},
    {QLatin1Char('L'), {"Laminate", nullptr}},
    {QLatin1Char('S'), {"Helper", "Silver"}},
    {QLatin1Char('P'), {"Pearlescent", nullptr}},
};

// The leading space belongs to the ending, so the bare word "Monochrome" does not match and has to
// be listed by name in FillPanels.
const char kMonochromeEnding[] = " Monochrome";

bool IsOneOf(const QString& text, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// "Red Monochrome" and the like name the ribbon's colour before the ending.
bool IsMonochromeForm(const QString& ribbonType)
{
    // Case matters here, unlike in IsOneOf.
    return ribbonType.endsWith(QLatin1String(kMonochromeEnding));
}

QString ColourOf(const QString& ribbonType)
{
    // sizeof counts the terminator, hence the -1: the ending has 11 characters, and "Red
    // Monochrome" with 14 leaves the first 3, "Red".
    if (IsMonochromeForm(ribbonType))
        return ribbonType.left(ribbonType.size() - int(sizeof kMonochromeEnding - 1));
    return ribbonType;
}

bool IsOneColourName(const QString& colour)
{
    return IsOneOf(colour, {"black", "red", "blue", "gold", "silver", "white"});
}

// Returns only when the dialog is closed, so `command` must live that long. Without confirm the
// caller passes the running text as the prompt, and `running` is not used.
void RunProgress(SKCProtocol* link, const QString& prompt, bool confirm, const QString& running,
    const QString& done, int start, int step, DeviceCommand* command)
{
    DiagnosticsStatusDlg dialog(nullptr, link, QString::fromLatin1(kTitle), prompt, confirm);
    if (confirm)
        dialog.SetInfo(2, running);
    dialog.SetInfo(3, done);
    dialog.SetProgressValue(start);
    dialog.SetProgressStep(step);
    if (command)
        dialog.SetCommand(command);
    PlaceWindow(dialog);
    dialog.exec();
}

// Sends at once, with no Ok. The command can be a local, as it is not needed after the exchange.
void SendOther(SKCProtocol* link, const char* element, const QString& text, const QString& argument, bool on)
{
    DeviceCommand command;
    command.elementName = QString::fromLatin1(element);
    command.elementText = text;
    command.argument = argument;
    command.on = on ? 1 : 0;
    SendDeviceCommand(link, command);
}

} // namespace

DiagnosticsTab::DiagnosticsTab(Ui::ToolsDlg& form)
    : ui(form)
{
}

void DiagnosticsTab::FillSpeedComboBox(int from, int to, int step)
{
    // The old entries go even when the range is refused. A step of 0 or less would never reach the
    // end of the loop. Both ends are listed: 0 to 2000 by 100 gives 21 entries.
    ui.cmboSpeed->clear();
    if (to < from || step <= 0)
        return;
    for (int value = from; value <= to; value += step)
        ui.cmboSpeed->addItem(QString::number(value));
}

void DiagnosticsTab::MotorcurrentIndexChanged(int index)
{
    // Enabled first for every motor, which lifts the lock that the ribbon case below puts on both
    // boxes.
    ui.cmboSpeed->setEnabled(true);
    ui.cmboDirection->setEnabled(true);
    switch (index) {
    case kCardX:
        FillSpeedComboBox(0, 20, 1);
        break;
    case kCardFeed:
    case kHeadLift:
    case kOptions:
    case kFlipper:
        FillSpeedComboBox(0, 2000, 100);
        break;
    case kRibbon:
        // The ribbon motor runs at its own speed, forward only.
        ui.cmboSpeed->setCurrentIndex(0);
        // The speed list is not filled anew for the ribbon; both lists made here begin with 0, so
        // index 0 means speed 0 whichever was there before.
        ui.cmboSpeed->setEnabled(false);
        ui.cmboDirection->setCurrentIndex(0);
        ui.cmboDirection->setEnabled(false);
        break;
    default:
        break;
    }
}

void DiagnosticsTab::MotorOnClicked(SKCProtocol* link)
{
    const int motor = ui.cmboMotor->currentIndex();
    const int direction = ui.cmboDirection->currentIndex();
    const int speed = ui.cmboSpeed->currentText().toInt();
    // The motor box stays locked while the motor runs, because MotorOffClicked reads the motor
    // number from it again; another choice in between would switch off the wrong one.
    ui.cmboMotor->setEnabled(false);
    ui.cmboDirection->setEnabled(false);
    ui.cmboSpeed->setEnabled(false);
    ui.btnMotorON->setEnabled(false);
    ui.btnMotorOff->setEnabled(true);
    link->SKWSendDeviceControlMotorCmd(1, direction, speed, motor);
}

void DiagnosticsTab::MotorOffClicked(SKCProtocol* link)
{
    const int motor = ui.cmboMotor->currentIndex();
    link->SKWSendDeviceControlMotorCmd(0, 0, 0, motor);
    ui.cmboMotor->setEnabled(true);
    // The ribbon's direction and speed stay locked. The motor index has not changed, so
    // MotorcurrentIndexChanged does not run to lock them again.
    if (motor != kRibbon) {
        ui.cmboDirection->setEnabled(true);
        ui.cmboSpeed->setEnabled(true);
    }
    ui.btnMotorON->setEnabled(true);
    ui.btnMotorOff->setEnabled(false);
}

void DiagnosticsTab::CamOptionscurrentIndexChanged()
{
    // The entries are more than labels: CamMoveClicked builds the command from their text, so
    // renaming one changes what is sent.
    ui.cmboPosition->clear();
    if (ui.cmboCamOptions->currentIndex() == 0)
        ui.cmboPosition->addItems({"Contact", "Mag", "Home"});
    else
        ui.cmboPosition->addItems({"A", "B", "C", "D", "E"});
    ui.cmboPosition->setCurrentIndex(0);
}

void DiagnosticsTab::CamMoveClicked(SKCProtocol* link)
{
    const bool optionsCam = ui.cmboCamOptions->currentIndex() == 0;
    QByteArray cam(optionsCam ? "options" : "printhead");
    QString state = ui.cmboPosition->currentText().toLower();
    // "Contact" of the options cam goes out as "contact", while "C" of the print head cam becomes
    // "posc".
    if (!optionsCam)
        state.prepend(QLatin1String("pos"));
    QByteArray stateBytes = state.toLatin1();
    link->SKWSendDeviceControlCamCmd(cam.data(), stateBytes.data());
}

void DiagnosticsTab::TransportRunClicked(SKCProtocol* link)
{
    const int index = ui.cmboTransport->currentIndex();
    // Also catches -1, the index of a box without a selection.
    if (index < 0 || index >= int(sizeof kRoutes / sizeof kRoutes[0]))
        return;
    const Route& route = kRoutes[index];
    // The dialog keeps only a pointer to this local, which holds because RunProgress returns after
    // the dialog has closed. Leaving without Ok sends nothing.
    DeviceCommand command;
    command.elementName = QStringLiteral("transport");
    command.elementText = QString::fromLatin1(route.text);
    command.on = 0;
    RunProgress(link, QString::fromLatin1(route.prompt), true, QString::fromLatin1(route.running),
        QString::fromLatin1(route.done), 30, route.step, &command);
}

void DiagnosticsTab::FlipperRotateClicked(SKCProtocol* link)
{
    const int index = ui.cmboRotate->currentIndex();
    if (index < 0 || index >= int(sizeof kRotations / sizeof kRotations[0]))
        return;
    const Rotation& rotation = kRotations[index];
    // Must come before RunProgress: without confirm the dialog starts polling in its constructor,
    // and by then this exchange is over and the link is free.
    SendOther(link, "flipper_rotate", QString::fromLatin1(rotation.text), QString(), false);
    RunProgress(link, QString::fromLatin1(rotation.running), false, QString(), QString::fromLatin1(rotation.done), 30,
        10, nullptr);
}

void DiagnosticsTab::FillPanels(QString ribbonType)
{
    // Kept so that ShownPanelName can later name the panel by the ribbon's colour.
    m_ribbonType = ribbonType;
    ui.cmboPanel->clear();
    // Whole names are tested before single letters, since their letters would be taken for panels:
    // "black" would list Cyan, Black and Laminate. A one-colour ribbon has the single entry
    // "Black" whatever its colour.
    if (IsMonochromeForm(ribbonType)
        || IsOneOf(ribbonType, {"monochrome", "black", "red", "blue", "gold", "silver", "white"})) {
        ui.cmboPanel->addItem(QStringLiteral("Black"));
        return;
    }
    // Here too the letters would mislead: "hologram" contains M, O and L.
    if (IsOneOf(ribbonType, {"hologram"})) {
        ui.cmboPanel->addItem(QStringLiteral("Overlay"));
        return;
    }
    // Upper case lets "ymcko" match as well. Letters without a row are passed over, and a type
    // with no known letter leaves the list empty.
    const QString letters = ribbonType.toUpper();
    for (const PanelLetter& panel : kPanelLetters) {
        if (!letters.contains(panel.letter))
            continue;
        for (const char* entry : panel.entries)
            if (entry)
                ui.cmboPanel->addItem(QString::fromLatin1(entry));
    }
}

// Gives the word sent for a list entry. Laminate shares "overlay" with the Overlay entry, Silver
// and Pearlescent share "x", and the others go out in lower case, such as "cyan".
QString DiagnosticsTab::PanelValue(const QString& entry)
{
    if (entry == QLatin1String("Laminate"))
        return QStringLiteral("overlay");
    if (entry == QLatin1String("Silver") || entry == QLatin1String("Pearlescent"))
        return QStringLiteral("x");
    return entry.toLower();
}

// Changes only what the user reads, not what is sent. With "Red Monochrome" the entry "Black" is
// shown as "Red" but still sent as "black"; with "YMCKO" no colour name is found and it stays
// "Black".
QString DiagnosticsTab::ShownPanelName(const QString& entry) const
{
    if (entry == QLatin1String("Black")) {
        const QString colour = ColourOf(m_ribbonType);
        return IsOneColourName(colour) ? colour : entry;
    }
    if (entry == QLatin1String("Helper"))
        return QStringLiteral("Receiver");
    return entry;
}

void DiagnosticsTab::PanelMoveClicked(SKCProtocol* link)
{
    const QString entry = ui.cmboPanel->currentText();
    // Nothing is selected when FillPanels found no panel, so there is nothing to advance to.
    if (entry.isEmpty())
        return;
    SendOther(link, "advance", QStringLiteral("ribbon"), PanelValue(entry), false);
    const QString shown = ShownPanelName(entry);
    // From 10 in steps of 8 the 11th report stands at 98 and the 12th goes past 99, which brings
    // up the error text.
    RunProgress(link, QStringLiteral("Performing ribbon advance to %1 panel...").arg(shown), false, QString(),
        QStringLiteral("Ribbon advance to %1 panel has been completed successfully.").arg(shown), 10, 8, nullptr);
}

void DiagnosticsTab::SendSensor(SKCProtocol* link, bool on)
{
    const int index = ui.cmboSensor->currentIndex();
    const bool known = index >= 0 && index < int(sizeof kSensors / sizeof kSensors[0]);
    SendOther(link, "sensor", known ? QString::fromLatin1(kSensors[index]) : QString(), QString(), on);
    // Leaves just one of the two buttons enabled, the one for the opposite command.
    ui.btnSensorOn->setEnabled(!on);
    ui.btnSensorOff->setEnabled(on);
}

void DiagnosticsTab::SensorOnClicked(SKCProtocol* link)
{
    SendSensor(link, true);
}

void DiagnosticsTab::SensorOffClicked(SKCProtocol* link)
{
    SendSensor(link, false);
}

void DiagnosticsTab::SendFan(SKCProtocol* link, bool on)
{
    // Only the first entry has a name to send; any other index goes out with an empty text.
    const QString fan = ui.cmboFan->currentIndex() == 0 ? QStringLiteral("printhead") : QString();
    SendOther(link, "fan", fan, QString(), on);
    // The same swap as for the sensor buttons: after "on" only "off" can be clicked.
    ui.btnFanON->setEnabled(!on);
    ui.btnFanOff->setEnabled(on);
}

void DiagnosticsTab::FanOnClicked(SKCProtocol* link)
{
    SendFan(link, true);
}

void DiagnosticsTab::FanOffClicked(SKCProtocol* link)
{
    SendFan(link, false);
}
