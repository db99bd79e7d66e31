// The half panel dialog with its real widgets, offscreen.
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <ostream>

#include "HalfPanelDlg.h"
#include "PanelDialogTest.h"

namespace {

// The six value controls in one order: offset label, spin box, slider, then
// the threshold ones.
using Enabled = std::array<bool, 6>;
// The position here is the index into Enabled, so these names and the three arrays below must keep
// the same order; moving one name without the others compares the wrong widget.
const char* const kControls[6] = {"lblOffsetValue", "spinHalfOffset", "sliderHalfOffset",
                                  "lblHalfThreshold", "spinHalfThreshold", "sliderHalfThreshold"};
// Auto frees the threshold trio (indexes 3 to 5) and locks the offset trio (0 to 2).
const Enabled kAutoEnabled = {false, false, false, true, true, true};
// Custom frees the offset trio. The threshold label at index 3 stays enabled although its spin box
// and slider are disabled, so this row is no plain mirror of the Auto one.
const Enabled kCustomEnabled = {true, true, true, true, false, false};
const Enabled kNoneEnabled = {false, false, false, false, false, false};

// isEnabled() also counts a disabled parent, so this reads what the user could really operate, and
// it works before the dialog is shown.
Enabled EnabledStates(HalfPanelDlg& dialog)
{
    Enabled states{};
    for (int i = 0; i < 6; ++i)
        states[i] = Child<QWidget>(dialog, kControls[i])->isEnabled();
    return states;
}

// One triple serves both for values stored in a record and for values on screen. An index of -1
// stands for a combo box with nothing selected.
struct Shown {
    int index;
    int offset;
    int threshold;
};

// What the dialog shows; the spin boxes and their sliders must agree.
Shown ShownValues(HalfPanelDlg& dialog)
{
    // The spin box values are the ones returned; a slider that disagrees is reported by the
    // expectations below but does not stop the test. Every caller of ExpectShown therefore checks
    // the coupling of both pairs as well.
    const int offset = Child<QSpinBox>(dialog, "spinHalfOffset")->value();
    const int threshold = Child<QSpinBox>(dialog, "spinHalfThreshold")->value();
    EXPECT_EQ(Child<QSlider>(dialog, "sliderHalfOffset")->value(), offset);
    EXPECT_EQ(Child<QSlider>(dialog, "sliderHalfThreshold")->value(), threshold);
    return {Child<QComboBox>(dialog, "cmboHalfOffset")->currentIndex(), offset, threshold};
}

void ExpectShown(HalfPanelDlg& dialog, Shown want)
{
    const Shown got = ShownValues(dialog);
    EXPECT_EQ(got.index, want.index);
    EXPECT_EQ(got.offset, want.offset);
    EXPECT_EQ(got.threshold, want.threshold);
}

// Prepares a record before loading and also builds the expected record after OK. The values go
// through a pointer to the type, so offset and threshold must directly follow it as ints in
// __CardSetup, in that order.
void SetSide(__CardSetup& setup, bool back, Shown values)
{
    int* side = back ? &setup.BackHalfType : &setup.FrontHalfType;  // type, offset, threshold
    side[0] = values.index;
    side[1] = values.offset;
    side[2] = values.threshold;
}

// A dialog titled for the side and loaded with `setup`.
struct Loaded : Opened<HalfPanelDlg> {
    // The title is the only thing passed on that tells front from back, so its wording matters:
    // changing it can turn a test to the other side of the record.
    Loaded(__CardSetup& setup, bool back)
        : Opened(setup, back ? "Back Half panel options" : "Front Half panel options")
    {
    }
};

void ClickOk(HalfPanelDlg& dialog) { Click(dialog, "btnOK"); }
// Goes through the combo box, so the dialog reacts as to a user's choice. Qt signals an index
// change only when the index differs, so choosing the option already shown triggers nothing.
void Choose(HalfPanelDlg& dialog, int index) { Child<QComboBox>(dialog, "cmboHalfOffset")->setCurrentIndex(index); }

// `stored` goes into the record before loading, `shown` is expected on screen and, after OK, in
// the record. The two differ where the dialog can't represent the stored value.
struct LoadCase {
    const char* name;
    Shown stored;
    Shown shown;
    Enabled enabled;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LoadCase; without it a failure would print the raw bytes of the case.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

// The bool is the side, true for back. Combined below, the nine cases run on both sides, which
// makes 18 tests.
class HalfLoadAndOk : public ::testing::TestWithParam<std::tuple<LoadCase, bool>> {};

TEST_P(HalfLoadAndOk, ShowsTheStoredValuesAndOkStoresWhatIsShown)
{
    const LoadCase& c = std::get<0>(GetParam());
    const bool back = std::get<1>(GetParam());
    __CardSetup setup = PatternedSetup();
    SetSide(setup, back, c.stored);
    SetSide(setup, !back, {1, 77, 4});  // the other side, which nothing may touch
    // Taken after both sides are set, so that any later difference comes from the dialog.
    __CardSetup expected = CopyOf(setup);

    Loaded loaded(setup, back);
    ExpectShown(loaded.dialog, c.shown);
    EXPECT_EQ(EnabledStates(loaded.dialog), c.enabled);
    EXPECT_TRUE(SameBytes(setup, expected)) << "loading wrote into the record";

    // Shown first because a dialog that was never visible would pass the check after the click
    // without having closed.
    loaded.dialog.show();
    ClickOk(loaded.dialog);
    EXPECT_FALSE(loaded.dialog.isVisible());
    // Expects the shown values, not the stored ones. For above_maxima the record goes in as 1,
    // 555, 11 and comes back as 1, 554, 10; for type_4 the type 4 comes back as -1. Comparing the
    // whole record also proves that the other side kept 1, 77, 4.
    SetSide(expected, back, c.shown);
    EXPECT_TRUE(SameBytes(setup, expected));
}

// The cases cover each of the four options, types outside 0 to 3, which select nothing and disable
// all six controls, and numbers above the limits of 554 for the offset and 10 for the threshold,
// which are cut to the limit.
INSTANTIATE_TEST_SUITE_P(
    Records, HalfLoadAndOk,
    ::testing::Combine(
        ::testing::Values(LoadCase{"auto", {0, 0, 6}, {0, 0, 6}, kAutoEnabled},
                          // the stored offset is shown over the option's 0, also where disabled
                          LoadCase{"auto_offset_120", {0, 120, 10}, {0, 120, 10}, kAutoEnabled},
                          LoadCase{"custom", {1, 300, 7}, {1, 300, 7}, kCustomEnabled},
                          LoadCase{"left_200", {2, 200, 5}, {2, 200, 5}, kNoneEnabled},
                          LoadCase{"right", {3, 554, 0}, {3, 554, 0}, kNoneEnabled},
                          LoadCase{"type_4", {4, 100, 3}, {-1, 100, 3}, kNoneEnabled},
                          LoadCase{"type_minus_1", {-1, 9, 9}, {-1, 9, 9}, kNoneEnabled},
                          LoadCase{"above_maxima", {1, 555, 11}, {1, 554, 10}, kCustomEnabled},
                          LoadCase{"far_above_maxima", {0, 100000, 5000}, {0, 554, 10}, kAutoEnabled}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<LoadCase, bool>>& info) {
        // Gives names such as auto_back. GoogleTest needs them unique and made of letters, digits
        // and underscores, which is why a case is called type_minus_1 and not type_-1.
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_back" : "_front");
    });

// One change of option by the user, starting from a loaded record.
struct ChoiceCase {
    const char* name;
    int from;  // stored option, other than the chosen one
    int chosen;
    int threshold;  // shown after the choice (stored threshold 3, Auto threshold 10)
    Enabled enabled;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

// Runs on the front side only; the side handling is covered by HalfLoadAndOk.
class HalfChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(HalfChoice, ChoosingAnOptionSetsTheOffsetToZero)
{
    const ChoiceCase& c = GetParam();
    __CardSetup setup = PatternedSetup();
    // 321 is an offset no option sets by itself, so the 0 expected after the choice can only come
    // from the choice.
    SetSide(setup, false, {c.from, 321, 3});
    Loaded loaded(setup, false);
    ExpectShown(loaded.dialog, {c.from, 321, 3});

    // For the Auto case the threshold goes from 3 to 10, because the 3 was stored under another
    // option and does not count as the Auto threshold. The other three options leave the 3 in
    // place.
    Choose(loaded.dialog, c.chosen);
    ExpectShown(loaded.dialog, {c.chosen, 0, c.threshold});
    EXPECT_EQ(EnabledStates(loaded.dialog), c.enabled);

    ClickOk(loaded.dialog);
    EXPECT_EQ(setup.FrontHalfType, c.chosen);
    EXPECT_EQ(setup.FrontOffset, 0);
    EXPECT_EQ(setup.FrontColorThreshold, c.threshold);
}

// `from` differs from `chosen` in each row; with equal values the combo box would signal no change
// and the offset would stay at 321.
INSTANTIATE_TEST_SUITE_P(Options, HalfChoice,
                         ::testing::Values(ChoiceCase{"Auto", 2, 0, 10, kAutoEnabled},
                                           ChoiceCase{"Custom", 3, 1, 3, kCustomEnabled},
                                           ChoiceCase{"LeftSide", 1, 2, 3, kNoneEnabled},
                                           ChoiceCase{"RightSide", 1, 3, 3, kNoneEnabled}));

TEST(HalfPanelDlg, OffsetSetUnderCustomIsStored)
{
    __CardSetup setup = PatternedSetup();
    SetSide(setup, true, {0, 0, 10});
    Loaded loaded(setup, true);
    Choose(loaded.dialog, 1);
    // Moving the slider must carry the spin box along, and the spin box set to 250 afterwards must
    // carry the slider, so both directions of the coupling are tested.
    Child<QSlider>(loaded.dialog, "sliderHalfOffset")->setValue(480);
    ExpectShown(loaded.dialog, {1, 480, 10});
    Child<QSpinBox>(loaded.dialog, "spinHalfOffset")->setValue(250);
    ExpectShown(loaded.dialog, {1, 250, 10});

    ClickOk(loaded.dialog);
    EXPECT_EQ(setup.BackHalfType, 1);
    EXPECT_EQ(setup.BackOffset, 250);
    EXPECT_EQ(setup.BackColorThreshold, 10);
}

// A threshold loaded under Custom must not be remembered for Auto: the 7 is shown at first, but
// switching to Auto brings up 10.
TEST(HalfPanelDlg, CustomThresholdIsNotTheAutoThreshold)
{
    __CardSetup setup = PatternedSetup();
    SetSide(setup, false, {1, 0, 7});
    Loaded loaded(setup, false);
    ExpectShown(loaded.dialog, {1, 0, 7});
    Choose(loaded.dialog, 0);
    ExpectShown(loaded.dialog, {0, 0, 10});
}

// The dialog remembers a threshold edited under Auto. It is run once per control, since slider and
// spin box could each miss updating the remembered value.
TEST(HalfPanelDlg, ThresholdSetUnderAutoSurvivesCustomAndBack)
{
    for (const char* control : {"sliderHalfThreshold", "spinHalfThreshold"}) {
        __CardSetup setup = PatternedSetup();
        SetSide(setup, false, {0, 0, 10});
        Loaded loaded(setup, false);
        // Compares the text, as `==` on these pointers would compare addresses. The branch is
        // needed because QSlider and QSpinBox share no base class with setValue.
        if (std::strcmp(control, "sliderHalfThreshold") == 0)
            Child<QSlider>(loaded.dialog, control)->setValue(4);
        else
            Child<QSpinBox>(loaded.dialog, control)->setValue(4);
        ExpectShown(loaded.dialog, {0, 0, 4});

        Choose(loaded.dialog, 1);
        ExpectShown(loaded.dialog, {1, 0, 4});
        // Passes through Right Side on the way back, so the remembered 4 has to survive two
        // changes of option and not just one.
        Choose(loaded.dialog, 3);
        Choose(loaded.dialog, 0);
        ExpectShown(loaded.dialog, {0, 0, 4});
    }
}

// Counterpart of the Custom case: a threshold of 2 loaded under Auto replaces the 10, so leaving
// Auto and returning shows 2 again.
TEST(HalfPanelDlg, StoredAutoThresholdBecomesTheAutoThreshold)
{
    __CardSetup setup = PatternedSetup();
    SetSide(setup, false, {0, 0, 2});
    Loaded loaded(setup, false);
    Choose(loaded.dialog, 1);
    Choose(loaded.dialog, 0);
    ExpectShown(loaded.dialog, {0, 0, 2});
}

TEST(HalfPanelDlg, RestoreDefaultsShowsAutoTenZeroAndStoresNothingUntilOk)
{
    // The -1 is only a marker for a stored type that matches no option; the record then gets 9.
    // The other values are stored as they are.
    for (int from : {-1, 0, 1, 2, 3}) {
        __CardSetup setup = PatternedSetup();
        SetSide(setup, true, {from == -1 ? 9 : from, 300, 3});
        const __CardSetup before = CopyOf(setup);

        Loaded loaded(setup, true);
        // The button's object name is spelled this way, and the lookup goes by that name.
        Click(loaded.dialog, "btnHalfResotreDefaults");
        ExpectShown(loaded.dialog, {0, 0, 10});
        EXPECT_EQ(EnabledStates(loaded.dialog), kAutoEnabled) << from;
        // Restoring defaults changes the controls only; the record must stay byte for byte the
        // same until OK.
        EXPECT_TRUE(SameBytes(setup, before)) << from;

        // 10 is now the Auto threshold too.
        Choose(loaded.dialog, 1);
        // An offset of 40 makes the return to Auto visible, as it has to drop back to 0.
        Child<QSpinBox>(loaded.dialog, "spinHalfOffset")->setValue(40);
        Choose(loaded.dialog, 0);
        ExpectShown(loaded.dialog, {0, 0, 10});

        ClickOk(loaded.dialog);
        EXPECT_EQ(setup.BackHalfType, 0) << from;
        EXPECT_EQ(setup.BackOffset, 0) << from;
        EXPECT_EQ(setup.BackColorThreshold, 10) << from;
    }
}

// Option and offset are both changed before leaving, so a dialog that wrote its values early or on
// closing would alter the record.
TEST(HalfPanelDlg, CancelAndEscapeWriteNothing)
{
    for (bool escape : {false, true}) {
        __CardSetup setup = PatternedSetup();
        SetSide(setup, false, {2, 200, 5});
        const __CardSetup before = CopyOf(setup);

        Loaded loaded(setup, false);
        HalfPanelDlg& dialog = loaded.dialog;
        // The steps are handed over as a callback and work on the dialog during its modal run.
        EXPECT_TRUE(RunModal(dialog, [&] {
            Choose(dialog, 1);
            Child<QSpinBox>(dialog, "spinHalfOffset")->setValue(99);
            LeaveWithoutOk(dialog, escape);
        })) << "escape " << escape;
        EXPECT_TRUE(SameBytes(setup, before)) << "escape " << escape;
    }
}

// The other OK tests click in a dialog opened without a modal run; here the click has to end one,
// and the choice must still reach the record.
TEST(HalfPanelDlg, OkEndsTheModalRun)
{
    __CardSetup setup = PatternedSetup();
    SetSide(setup, false, {0, 0, 10});
    Loaded loaded(setup, false);
    HalfPanelDlg& dialog = loaded.dialog;
    EXPECT_TRUE(RunModal(dialog, [&] {
        Choose(dialog, 3);
        ClickOk(dialog);
    }));
    EXPECT_EQ(setup.FrontHalfType, 3);
}

TEST(HalfPanelDlg, BuiltAsDesigned)
{
    // Built directly and not through Loaded, so no record is loaded and the checks see the state
    // the constructor leaves.
    HalfPanelDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Dialog");
    EXPECT_TRUE(dialog.windowFlags() & Qt::CustomizeWindowHint);
    // Size, minimum and maximum are equal, so the user can't resize the dialog.
    EXPECT_EQ(dialog.size(), QSize(534, 187));
    EXPECT_EQ(dialog.minimumSize(), QSize(534, 187));
    EXPECT_EQ(dialog.maximumSize(), QSize(534, 187));

    // A spin box and its slider need the same range; otherwise one could take a value the other
    // has to cut, and the pair would disagree.
    struct Range {
        const char* spin;
        const char* slider;
        int maximum;
    };
    for (const Range& r : {Range{"spinHalfOffset", "sliderHalfOffset", 554},
                           Range{"spinHalfThreshold", "sliderHalfThreshold", 10}}) {
        auto* spin = Child<QSpinBox>(dialog, r.spin);
        auto* slider = Child<QSlider>(dialog, r.slider);
        EXPECT_EQ(spin->minimum(), 0);
        EXPECT_EQ(spin->maximum(), r.maximum) << r.spin;
        EXPECT_EQ(slider->minimum(), 0);
        EXPECT_EQ(slider->maximum(), r.maximum) << r.slider;
        EXPECT_EQ(slider->orientation(), Qt::Horizontal);
    }
    ExpectShown(dialog, {0, 0, 10});

    auto* combo = Child<QComboBox>(dialog, "cmboHalfOffset");
    // Stops here on a wrong count, since the loop below reads exactly four items.
    ASSERT_EQ(combo->count(), 4);
    const char* const items[] = {"Auto", "Custom", "Left Side", "Right Side"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(combo->itemText(i), items[i]);

    struct Cell {
        const char* name;
        int row, column;
    };
    const Cell cells[] = {{"label_18", 0, 0},         {"cmboHalfOffset", 0, 2},    {"lblOffsetValue", 1, 0},
                          {"spinHalfOffset", 1, 1},   {"sliderHalfOffset", 1, 2},  {"lblHalfThreshold", 2, 0},
                          {"spinHalfThreshold", 2, 1}, {"sliderHalfThreshold", 2, 2}};
    auto* grid = Child<QGridLayout>(dialog, "gridLayout_16");
    // The pointer is used in the loop below, so a missing layout has to end the test.
    ASSERT_NE(grid, nullptr);
    for (const Cell& cell : cells) {
        // No cell has row or column -1, so a position that is not filled in fails the comparison.
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(Child<QWidget>(dialog, cell.name)), &row, &column, &rowSpan, &columnSpan);
        EXPECT_EQ(row, cell.row) << cell.name;
        EXPECT_EQ(column, cell.column) << cell.name;
    }
    EXPECT_EQ(Child<QLabel>(dialog, "lblHalfThreshold")->text(), "Color Threshold");
    EXPECT_EQ(Child<QPushButton>(dialog, "btnHalfResotreDefaults")->text(), "Restore defaults");

    // Covers all descendants, including the inner widgets Qt creates for the combo and spin boxes.
    // A font sized in pixels reports -1 and fails too.
    for (QWidget* w : dialog.findChildren<QWidget*>())
        EXPECT_EQ(w->font().pointSize(), 10) << w->objectName().toStdString();
}

TEST(HalfPanelDlg, LoadWritesTheTitleToTheDebugStream)
{
    __CardSetup setup = PatternedSetup();
    // Must exist before Loaded, whose constructor already loads the dialog and writes the line.
    DebugCapture capture;
    Loaded loaded(setup, false);
    EXPECT_TRUE(capture.lines().join('\n').contains("Front Half panel options"));
}

}  // namespace
