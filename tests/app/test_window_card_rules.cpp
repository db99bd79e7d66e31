// The properties window's card-setup and encoding rules: the sides choices,
// the single-sided destinations, the card defaults, the rotation list and the
// side pictures, and the encoding-type and track-type rules; with the states
// the window opens in for each kind of printer.
#include "ui_DvPrinterProperties.h" // generated for this program

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include "CardSetupTab.h"
#include "EncodingTab.h"
#include "RulesWindowTest.h"
#include "ComboItems.h"

using namespace dvtest;

namespace {

// The picture a label shows: its resource name among the eight previews,
// "" for none, "?" for anything else.
std::string Shown(QLabel* label)
{
    // This overload returns a copy, which is a null pixmap when the label has no picture.
    const QPixmap pixmap = label->pixmap(Qt::ReturnByValue);
    if (pixmap.isNull())
        return "";
    // Both sides of the comparison are brought to one pixel format, because a pixmap may hold the
    // picture in another format than the file, and QImage's == would then call them different.
    const QImage shown = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    for (const char* name : {"front.bmp", "back.bmp", "front180.bmp", "back180.bmp", "frontportrait.bmp",
                             "backPortrait.bmp", "front180portrait.bmp", "back180portrait.bmp"}) {
        const QImage picture(QString(":/Images/images/") + name);
        // A resource that does not load is passed over, so it can't match by being empty.
        if (!picture.isNull() && picture.convertToFormat(QImage::Format_RGB32) == shown)
            return name;
    }
    // Kept apart from "", so a wrong picture does not pass for a cleared label.
    return "?";
}

// Each test opens its window with OpenOn and stores it in m_w before anything else. F()
// dereferences m_w, which is null until then.
class CardRules : public RulesWindow {
protected:
    Ui::DvPrinterProperties& F() { return m_w->Form(); }
    PropertiesView* m_w = nullptr;
};

// Goes through every mix of encode side, both sides and orientation, each with the four rotations,
// then tries a rotation and an orientation the rules don't know.
TEST_F(CardRules, SidePicturesByEncodeSideBothSidesOrientationAndRotation)
{
    m_w = OpenOn(PrinterKind());
    struct Row {
        // p is the index of cmboPrintnEncodeSameSide, s of cmboPrintOnBothSide, o of
        // cmboOrientation.
        int p, s, o;
        // Pictures expected on the front and back labels, first upright and then turned by 180
        // degrees; "" is an empty label.
        const char *f, *b, *f180, *b180;
    };
    // p = 1 swaps the two pictures, and s = 0 empties the side that is not printed: the back with
    // p = 0, the front with p = 1. So {1, 0, 0} has no front picture and shows front.bmp on the
    // back label. o = 1 picks the portrait set.
    const Row rows[] = {
        {0, 1, 0, "front.bmp", "back.bmp", "front180.bmp", "back180.bmp"},
        {0, 1, 1, "frontportrait.bmp", "backPortrait.bmp", "front180portrait.bmp", "back180portrait.bmp"},
        {0, 0, 0, "front.bmp", "", "front180.bmp", ""},
        {0, 0, 1, "frontportrait.bmp", "", "front180portrait.bmp", ""},
        {1, 1, 0, "back.bmp", "front.bmp", "back180.bmp", "front180.bmp"},
        {1, 1, 1, "backPortrait.bmp", "frontportrait.bmp", "back180portrait.bmp", "front180portrait.bmp"},
        {1, 0, 0, "", "front.bmp", "", "front180.bmp"},
        {1, 0, 1, "", "frontportrait.bmp", "", "front180portrait.bmp"},
    };
    for (const Row& r : rows) {
        // The sides choice has to come first: switching it to 1 sets the encode choice back to 0,
        // which would undo p in the rows with p = 1 and s = 1. The encode list is locked then, but
        // setCurrentIndex also works on a disabled list.
        F().cmboPrintOnBothSide->setCurrentIndex(r.s);
        F().cmboPrintnEncodeSameSide->setCurrentIndex(r.p);
        F().cmboOrientation->setCurrentIndex(r.o);
        // The switches above rebuild this list with only the rotations that fit the printed sides,
        // so all four are put in by hand, and only after those switches.
        F().cmboRotateImage->clear();
        F().cmboRotateImage->addItems({"None", "Front", "Back", "Both"});
        // "Front" and "Back" turn one picture each and leave the other upright; "Both" turns the
        // two.
        const std::pair<const char*, std::pair<const char*, const char*>> rotations[] = {
            {"None", {r.f, r.b}}, {"Front", {r.f180, r.b}}, {"Back", {r.f, r.b180}}, {"Both", {r.f180, r.b180}}};
        for (const auto& rot : rotations) {
            SCOPED_TRACE("P " + std::to_string(r.p) + " S " + std::to_string(r.s) + " O " + std::to_string(r.o) +
                         " " + rot.first);
            // Hidden first, so that finding them shown below proves the rule ran for this
            // rotation.
            F().lblFronttxtCaption->hide();
            F().lblBacktxtCaption->hide();
            F().cmboRotateImage->setCurrentText(rot.first);
            // addItems on the emptied list had already made "None" current, before the captions
            // were hidden, so only a direct call runs the rule again.
            if (std::string(rot.first) == "None") // already current: no change signal
                m_w->RotateSettingsChanged();
            EXPECT_EQ(Shown(F().imgFrontSide), rot.second.first);
            EXPECT_EQ(Shown(F().imgBackSide), rot.second.second);
            // isHidden() reads the widget's own flag, so it also works on a tab that is not in
            // front. The front picture label stays unhidden even when its picture is empty.
            EXPECT_FALSE(F().lblFronttxtCaption->isHidden());
            EXPECT_FALSE(F().lblBacktxtCaption->isHidden());
            EXPECT_FALSE(F().imgFrontSide->isHidden());
        }
    }
    // A rotation text outside the four keeps the pictures.
    F().cmboRotateImage->clear();
    // The loop ended on row {1, 0, 1} with "Both", so the pictures to be kept are an empty front
    // and front180portrait.bmp on the back.
    F().cmboRotateImage->addItem("Sideways");
    EXPECT_EQ(Shown(F().imgFrontSide), "");
    EXPECT_EQ(Shown(F().imgBackSide), "front180portrait.bmp");
    // An orientation outside the list has no pictures at all.
    F().cmboRotateImage->addItem("None");
    // Index 1 is the "None" just added behind "Sideways". The upright picture comes back, so the
    // unknown text did not block later changes.
    F().cmboRotateImage->setCurrentIndex(1);
    EXPECT_EQ(Shown(F().imgBackSide), "frontportrait.bmp");
    F().cmboOrientation->setCurrentIndex(-1);
    EXPECT_EQ(Shown(F().imgFrontSide), "");
    EXPECT_EQ(Shown(F().imgBackSide), "");
}

// Starts with one side and print-and-encode on, which prints on the back, then switches to both
// sides and back and follows what each switch resets.
TEST_F(CardRules, BothSidesForcesOneSideEncodeOffAndTheDefaultCombination)
{
    m_w = OpenOn(PrinterKind()); // YMCKO, two sides, encoder; the PPD prints one side
    ASSERT_EQ(F().cmboPrintOnBothSide->currentIndex(), 0);
    // With one side and print-and-encode on, only the back is printed, so "Back" is the only
    // rotation offered and the front picture is empty.
    F().cmboPrintnEncodeSameSide->setCurrentIndex(1);
    EXPECT_EQ(ComboItems(F().cmboRotateImage), QStringList({"None", "Back"}));
    F().cmboRotateImage->setCurrentText("Back");
    EXPECT_EQ(Shown(F().imgFrontSide), "");
    EXPECT_EQ(Shown(F().imgBackSide), "front180.bmp");
    // Takes the last entry, so that a return to the default combination can show.
    F().cmboRibbonCombination->setCurrentIndex(F().cmboRibbonCombination->count() - 1);

    // Disabled by hand, so that it can only be enabled below by the rule under test.
    F().btnApply->setEnabled(false);
    // This one change has to turn print-and-encode off and lock it, offer all four rotations with
    // "None" chosen, draw both pictures upright and select the default combination.
    F().cmboPrintOnBothSide->setCurrentIndex(1);
    EXPECT_EQ(F().cmboPrintnEncodeSameSide->currentIndex(), 0);
    EXPECT_FALSE(F().cmboPrintnEncodeSameSide->isEnabled());
    EXPECT_EQ(ComboItems(F().cmboRotateImage), QStringList({"None", "Front", "Back", "Both"}));
    EXPECT_EQ(F().cmboRotateImage->currentIndex(), 0);
    EXPECT_EQ(Shown(F().imgFrontSide), "front.bmp");
    EXPECT_EQ(Shown(F().imgBackSide), "back.bmp");
    // With a single entry in the list the next check would prove nothing about the reset.
    EXPECT_GT(F().cmboRibbonCombination->count(), 1);
    EXPECT_EQ(F().cmboRibbonCombination->currentIndex(), CardSetupTab::GetDefaultRibbonCombination());
    EXPECT_TRUE(F().btnApply->isEnabled());

    // Back to one side: the encoder opens print-and-encode again.
    F().cmboPrintOnBothSide->setCurrentIndex(0);
    EXPECT_TRUE(F().cmboPrintnEncodeSameSide->isEnabled());
    EXPECT_EQ(ComboItems(F().cmboRotateImage), QStringList({"None", "Front"}));
    EXPECT_EQ(Shown(F().imgBackSide), "");
}

// The counterpart of the test above: returning to one side unlocks print-and-encode only on a
// printer with an encoder.
TEST_F(CardRules, WithoutEncoderPrintAndEncodeStaysOff)
{
    PrinterKind printer;
    printer.encoder = false;
    m_w = OpenOn(printer);
    EXPECT_FALSE(F().cmboPrintnEncodeSameSide->isEnabled());
    F().cmboPrintOnBothSide->setCurrentIndex(1);
    F().cmboPrintOnBothSide->setCurrentIndex(0);
    EXPECT_FALSE(F().cmboPrintnEncodeSameSide->isEnabled());
    EXPECT_EQ(F().cmboPrintnEncodeSameSide->currentIndex(), 0);
}

TEST_F(CardRules, PrintAndEncodeSwitchRedoesListsAndButtons)
{
    m_w = OpenOn(PrinterKind());
    // Locked by hand, so that the last check can tell whether the switch touches the enabled
    // state. The index change on the next line still sends its signal.
    F().cmboPrintnEncodeSameSide->setEnabled(false);
    F().cmboPrintnEncodeSameSide->setCurrentIndex(1);
    // The switch rebuilds the combination list for the back side and the buttons with it.
    for (int i = 0; i < F().cmboRibbonCombination->count(); ++i)
        EXPECT_TRUE(F().cmboRibbonCombination->itemText(i).contains("Back")) << i;
    // Only the back is printed now, so btnBackOv is shown and usable while btnFrontOv is locked.
    EXPECT_FALSE(F().btnBackOv->isHidden());
    EXPECT_TRUE(F().btnBackOv->isEnabled());
    EXPECT_FALSE(F().btnFrontOv->isEnabled());
    EXPECT_EQ(ComboItems(F().cmboRotateImage), QStringList({"None", "Back"}));
    EXPECT_EQ(Shown(F().imgBackSide), "front.bmp");
    // It leaves the choice's own enabled state alone.
    EXPECT_FALSE(F().cmboPrintnEncodeSameSide->isEnabled());
}

TEST_F(CardRules, RestoreDefaultsOnBothKindsOfPrinter)
{
    for (bool twoSides : {true, false}) {
        SCOPED_TRACE(twoSides ? "two sides" : "one side");
        PrinterKind printer;
        printer.twoSides = twoSides;
        m_w = OpenOn(printer);
        // Every choice is first moved off its default. The default card source is entry 1, so it
        // starts at 0; the choices whose default is 0 start at 1.
        F().cmboCardSource->setCurrentIndex(0);
        F().cmboPrintnEncodeSameSide->setCurrentIndex(1);
        F().cmboCardDestination->setCurrentIndex(1);
        F().cmboOrientation->setCurrentIndex(1);
        F().cmboRotateImage->setCurrentIndex(1);
        const int combination = F().cmboRibbonCombination->count() - 1;
        F().cmboRibbonCombination->setCurrentIndex(combination);
        // Read before the click, because a one-sided printer must keep this value.
        const int sides = F().cmboPrintOnBothSide->currentIndex();
        F().btnApply->setEnabled(false);

        F().btnCardSetupRestoreDefault->click();
        EXPECT_EQ(F().cmboCardSource->currentIndex(), 1);
        EXPECT_EQ(F().cmboCardDestination->currentIndex(), 0);
        EXPECT_EQ(F().cmboCardDestination->currentText(), "Output hopper");
        EXPECT_EQ(F().cmboImageSize->currentIndex(), 0);
        EXPECT_EQ(F().cmboOrientation->currentIndex(), 0);
        EXPECT_EQ(F().cmboRotateImage->currentIndex(), 0);
        EXPECT_EQ(F().cmboPrintnEncodeSameSide->currentIndex(), 0);
        EXPECT_TRUE(F().btnApply->isEnabled());
        // Only a two-sided printer gets both sides and the default combination, although its PPD
        // prints one side. On a one-sided printer the restore leaves both of these choices as they
        // were.
        if (twoSides) {
            EXPECT_EQ(F().cmboPrintOnBothSide->currentIndex(), 1);
            EXPECT_EQ(F().cmboRibbonCombination->currentIndex(), CardSetupTab::GetDefaultRibbonCombination());
        } else {
            EXPECT_EQ(F().cmboPrintOnBothSide->currentIndex(), sides);
            EXPECT_EQ(F().cmboRibbonCombination->currentIndex(), combination);
        }
    }
}

TEST_F(CardRules, SingleSidedDestinations)
{
    PrinterKind printer;
    printer.twoSides = false;
    m_w = OpenOn(printer);
    // The opened window already has the short list, as OpenStates checks, so this second run must
    // build the same two entries again and not add to them.
    m_w->DisableDualSideOption();
    EXPECT_EQ(ComboItems(F().cmboCardDestination), QStringList({"Output hopper", "Leave in printer"}));
    EXPECT_EQ(F().cmboCardDestination->currentIndex(), 0);
    // An invalid QVariant: the entry carries no data of its own, only its text.
    EXPECT_EQ(F().cmboCardDestination->itemData(0), QVariant());
    EXPECT_EQ(F().cmboPrintOnBothSide->currentIndex(), 0);
    EXPECT_FALSE(F().cmboPrintOnBothSide->isEnabled());
    EXPECT_TRUE(F().lblBacktxtCaption->isHidden());
}

// ---- the window as it opens -----------------------------------------------------

TEST_F(CardRules, OpenStates)
{
    struct Case {
        const char* what;
        PrinterKind printer;
        // Pairs of a PPD line and the line that takes its place before the window opens.
        PPDEdits edits;
        int sides;          // cmboPrintOnBothSide
        bool sidesEnabled;
        bool encodeEnabled; // cmboPrintnEncodeSameSide
        QStringList destinations;
        // Position in the list, not the PPD's number: "Leave in printer" is 2 in the PPD but
        // stands at 1 in the short list.
        int destination;
        bool backCaption;
        bool encodingOff;   // disable box ticked and locked, group and restore disabled
    };
    const QStringList three = {"Output hopper", "Reject tray", "Leave in printer"};
    const QStringList two = {"Output hopper", "Leave in printer"};
    PrinterKind single;
    single.twoSides = false;
    PrinterKind none;
    none.encoder = false;
    PrinterKind kdo;
    kdo.ribbon = "KdO";
    // Print-and-encode is open only with an encoder and one side. On a one-sided printer the
    // stored destination 2 lands on entry 1, and the stored 1, the reject tray, is not offered and
    // falls back to entry 0. The "KdO" case opens with both sides although its PPD says one, as
    // after a restore of the defaults.
    const Case cases[] = {
        {"encoder", PrinterKind(), {}, 0, true, true, three, 0, true, false},
        {"no encoder", none, {}, 0, true, false, three, 0, true, true},
        {"both sides", PrinterKind(), {{"*DefaultDualSidePrinting: 0false", "*DefaultDualSidePrinting: 1true"}}, 1,
         true, false, three, 0, true, false},
        {"one side, destination 0", single, {}, 0, false, true, two, 0, false, false},
        {"one side, destination 2", single,
         {{"*DefaultCardDestination: 0Hopper", "*DefaultCardDestination: 2InPrinter"}}, 0, false, true, two, 1, false,
         false},
        {"one side, destination 1", single,
         {{"*DefaultCardDestination: 0Hopper", "*DefaultCardDestination: 1Reject"}}, 0, false, true, two, 0, false,
         false},
        // Another ribbon than the PPD's: the card settings go to their defaults.
        {"other ribbon", kdo, {}, 1, true, false, three, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_w = OpenOn(c.printer, c.edits);
        EXPECT_EQ(F().cmboPrintOnBothSide->currentIndex(), c.sides);
        EXPECT_EQ(F().cmboPrintOnBothSide->isEnabled(), c.sidesEnabled);
        EXPECT_EQ(F().cmboPrintnEncodeSameSide->isEnabled(), c.encodeEnabled);
        EXPECT_EQ(ComboItems(F().cmboCardDestination), c.destinations);
        EXPECT_EQ(F().cmboCardDestination->currentIndex(), c.destination);
        // The back caption depends on what the printer can do, not on the sides chosen: a
        // two-sided printer set to one side still shows it.
        EXPECT_EQ(F().lblBacktxtCaption->isHidden(), !c.backCaption);
        EXPECT_EQ(F().chkBoxDisableMagEncoding->isChecked(), c.encodingOff);
        EXPECT_EQ(F().chkBoxDisableMagEncoding->isEnabled(), !c.encodingOff);
        EXPECT_EQ(F().MagEncodeGroupBox->isEnabled(), !c.encodingOff);
        EXPECT_EQ(F().btnEncodingRestoreDefault->isEnabled(), !c.encodingOff);
        // Apply opens enabled (track rules, the tick, or the reset), hidden on Device Info.
        EXPECT_TRUE(F().btnApply->isEnabled());
        EXPECT_TRUE(F().btnApply->isHidden());
        // Print-and-encode is off at opening, so a single printed side is the front and only
        // "Front" can be turned.
        EXPECT_EQ(ComboItems(F().cmboRotateImage), c.sides == 1 ? QStringList({"None", "Front", "Back", "Both"})
                                                              : QStringList({"None", "Front"}));
        if (std::string(c.what) == "other ribbon") {
            EXPECT_EQ(F().cmboRibbonCombination->currentIndex(), CardSetupTab::GetDefaultRibbonCombination());
        }
    }
}

// ---- encoding ---------------------------------------------------------------------

void RunTrackRule(DvPrinterProperties* w, int track, int type)
{
    if (track == 1)
        w->Track1TypeChanged(type);
    else if (track == 2)
        w->Track2TypeChanged(type);
    else
        w->Track3TypeChanged(type);
}
// The standard format of tracks 1 to 3, as list index and start sentinel; read with track - 1.
const int kDefaultDensity[] = {1, 0, 1};
const char* const kDefaultStart[] = {"%", ";", ";"};

// Enabled states of a track's seven widgets: type, density, size, LRC,
// start, offset, end; '1' enabled.
std::string Enabled(const EncodingTrackWidgets& w)
{
    // isEnabled() is also false when a parent is disabled, so a '1' needs the group around the
    // widget to be open too.
    std::string s;
    for (QWidget* x : std::initializer_list<QWidget*>{w.type, w.density, w.chrSize, w.lrc, w.start, w.offset, w.end})
        s += x->isEnabled() ? '1' : '0';
    return s;
}

// Calls each track's rule directly with a track type, from a known state that differs from the
// standard, and checks which widgets open and which values were written.
TEST_F(CardRules, TrackFieldsByEncodingTypeAndTrackType)
{
    m_w = OpenOn(PrinterKind());
    struct Case {
        int magType;
        // Passed to the rule as its argument; the type list itself is held at entry 1 meanwhile.
        int trackType;
        const char* enabled;
        bool defaults;    // the track's standard format was set
        bool fromRecord;  // density from the working record, LRC "Even"
    };
    // The encoding type matters only for track type 0: types 0 and 1 lock everything, 2 leaves the
    // density open, 3 the track type. Track type 1 opens all seven widgets and 2 opens type and
    // density, whatever the encoding type. For -1 and 7 the rule leaves the widgets alone, so the
    // starting pattern 0101010 remains.
    const Case cases[] = {
        {0, 0, "0000000", true, false}, {1, 0, "0000000", true, false}, {2, 0, "0100000", true, true},
        {3, 0, "1000000", true, false}, {3, 1, "1111111", false, false}, {3, 2, "1100000", false, false},
        {2, 1, "1111111", false, false}, {0, 2, "1100000", false, false}, {3, -1, "0101010", false, false},
        {0, 7, "0101010", false, false},
    };
    for (int track = 1; track <= 3; ++track) {
        for (const Case& c : cases) {
            SCOPED_TRACE("track " + std::to_string(track) + " type " + std::to_string(c.magType) + " track type " +
                         std::to_string(c.trackType));
            // Has to come first, because a change of encoding type can reset the track fields
            // prepared below.
            F().cmboMagType->setCurrentIndex(c.magType);
            const EncodingTrackWidgets w = EncodingTrackWidgetsOf(F(), track);
            // A reference into the window's working record, so the density written here is the one
            // the rule reads.
            __MagTrack& stored = track == 1 ? m_w->m_workingCardSetup.magInfo.Track1
                               : track == 2 ? m_w->m_workingCardSetup.magInfo.Track2
                                            : m_w->m_workingCardSetup.magInfo.Track3;
            // The opposite of the standard density, so the result shows its source. For track 2
            // the standard is 0 and the record holds 1: case {0, 0} must give 0, and case {2, 0}
            // must give 1.
            const int recordDensity = 1 - kDefaultDensity[track - 1];
            stored.Density = recordDensity;
            // Fields away from the standard, every other widget on and off.
            w.type->setCurrentIndex(1);
            w.density->setCurrentIndex(recordDensity);
            w.lrc->setCurrentIndex(0);
            w.start->setText("X");
            // Set after the values, so that nothing their changes set off can disturb the pattern.
            // Odd positions are on, which reads 0101010.
            int i = 0;
            for (QWidget* x : std::initializer_list<QWidget*>{w.type, w.density, w.chrSize, w.lrc, w.start, w.offset,
                                                              w.end})
                x->setEnabled(i++ % 2 == 1);
            F().btnApply->setEnabled(false);

            RunTrackRule(m_w, track, c.trackType);
            EXPECT_EQ(Enabled(w), c.enabled);
            EXPECT_TRUE(F().btnApply->isEnabled());
            // Still 1 after track types 2, 7 and -1: the rule acts on its argument and does not
            // write it to the list.
            EXPECT_EQ(w.type->currentIndex(), c.defaults ? 0 : 1);
            EXPECT_EQ(w.start->text(), QString(c.defaults ? kDefaultStart[track - 1] : "X"));
            // The density stays at the record's value in two ways: the rule took it from the
            // record, or it did not touch the field.
            EXPECT_EQ(w.density->currentIndex(),
                      c.defaults && !c.fromRecord ? kDefaultDensity[track - 1] : recordDensity);
            // The list starts at 0, so entry 1, "Even", can only come from the rule.
            EXPECT_EQ(w.lrc->currentIndex(), c.fromRecord ? 1 : 0);
        }
    }
}

// Custom gives each track the widgets of its own track type and keeps the values; any switch to
// AAMVA puts all three tracks back to the standard and locks them.
TEST_F(CardRules, CustomKeepsTrackTypesOtherTypesResetThem)
{
    m_w = OpenOn(PrinterKind());
    F().cmboMagType->setCurrentIndex(3);
    F().Track1CmbType->setCurrentIndex(1);
    F().Track2CmbType->setCurrentIndex(2);
    F().Track3CmbType->setCurrentIndex(0);
    F().Track1StartSentinel->setText("A");
    // The list already stands at 3, so setting it again would send no signal; the rule is called
    // directly. Track types 1, 2 and 0 then give the same patterns as the {3, 1}, {3, 2} and {3,
    // 0} cases above.
    m_w->MagTypeChanged(3);
    EXPECT_EQ(Enabled(EncodingTrackWidgetsOf(F(), 1)), "1111111");
    EXPECT_EQ(Enabled(EncodingTrackWidgetsOf(F(), 2)), "1100000");
    EXPECT_EQ(Enabled(EncodingTrackWidgetsOf(F(), 3)), "1000000");
    EXPECT_EQ(F().Track1CmbType->currentIndex(), 1);
    EXPECT_EQ(F().Track2CmbType->currentIndex(), 2);
    EXPECT_EQ(F().Track1StartSentinel->text(), "A");

    // A real change of the index, so the signal runs the rule. The "A" typed on track 1 must give
    // way to "%".
    F().cmboMagType->setCurrentIndex(1); // AAMVA
    for (int track = 1; track <= 3; ++track) {
        SCOPED_TRACE(track);
        const EncodingTrackWidgets w = EncodingTrackWidgetsOf(F(), track);
        EXPECT_EQ(w.type->currentIndex(), 0);
        EXPECT_EQ(Enabled(w), "0000000");
        EXPECT_EQ(w.start->text(), QString(kDefaultStart[track - 1]));
    }
}

// The frame depends on the disable box, not on the encoding type: while the box is ticked the type
// rule must not open it, and once it is unticked even type 0 does.
TEST_F(CardRules, CustomFrameFollowsTheDisableBox)
{
    m_w = OpenOn(PrinterKind());
    F().chkBoxDisableMagEncoding->setChecked(true);
    EXPECT_FALSE(F().frameCustomEncoding->isEnabled());
    m_w->MagTypeChanged(3);
    EXPECT_FALSE(F().frameCustomEncoding->isEnabled());
    F().chkBoxDisableMagEncoding->setChecked(false);
    // Locked by hand after the box was cleared, so that only MagTypeChanged can be what opens it
    // again.
    F().frameCustomEncoding->setEnabled(false);
    m_w->MagTypeChanged(0);
    EXPECT_TRUE(F().frameCustomEncoding->isEnabled());
}

// The stored encoding type at open: BINARY shows the stored densities with
// "Even"; the track types are locked.
TEST_F(CardRules, OpenWithBinaryEncoding)
{
    // The number in the PPD option counts, not the word after it: 3 is stored as encoding type 3
    // and shown at entry 2, one lower. Entry 3, where the track types can be chosen, is a
    // different one.
    m_w = OpenOn(PrinterKind(), {{"*DefaultEncodingType: 1iso", "*DefaultEncodingType: 3custom"}});
    // Makes sure the edited PPD line took effect; otherwise the checks below would look at the
    // wrong encoding type.
    ASSERT_EQ(m_w->m_cardSetup.magInfo.MagEncodingType, 3);
    EXPECT_EQ(F().cmboMagType->currentIndex(), 2);
    for (int track = 1; track <= 3; ++track) {
        SCOPED_TRACE(track);
        const EncodingTrackWidgets w = EncodingTrackWidgetsOf(F(), track);
        const __MagTrack& stored = track == 1 ? m_w->m_cardSetup.magInfo.Track1
                                 : track == 2 ? m_w->m_cardSetup.magInfo.Track2
                                              : m_w->m_cardSetup.magInfo.Track3;
        // The same pattern as case {2, 0} of the track table, reached here by opening the window
        // and not by calling the rule.
        EXPECT_EQ(Enabled(w), "0100000");
        EXPECT_EQ(w.density->currentIndex(), stored.Density);
        EXPECT_EQ(w.lrc->currentIndex(), 1);
    }
}

} // namespace
