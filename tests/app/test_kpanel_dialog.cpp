// The K extraction dialog with its real widgets, offscreen.
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

#include "KPanelDialog.h"
#include "PanelDialogTest.h"

namespace {

// These are object names, used to look up the buttons; renaming one in the form breaks the lookup
// here.
const char* const kRadios[] = {"rdoDisableBlkExtract", "rdoPrintYMC", "rdoPrintAll"};

// The one checked radio button, or "" when none or several are.
QString CheckedRadio(KPanelDialog& dialog)
{
    // Counts instead of stopping at the first hit, so two buttons checked at once give an empty
    // result and fail a comparison with a name, whichever of them comes first.
    QString checked;
    int count = 0;
    for (const char* name : kRadios) {
        if (Child<QRadioButton>(dialog, name)->isChecked()) {
            checked = QString::fromLatin1(name);
            ++count;
        }
    }
    return count == 1 ? checked : QString();
}

// The side's K fields as OK leaves them: code stored, extract values and
// reserved bytes cleared.
void ExpectKWritten(__CardSetup& setup, bool back, int code)
{
    // Checks nothing by itself: it edits the expected record, and the caller then compares it with
    // the real one. The four ints are written through a pointer to the type, so R, G and B must
    // directly follow it in __CardSetup.
    int* type = back ? &setup.BackKType : &setup.FrontKType;
    type[0] = code;
    type[1] = type[2] = type[3] = 0;  // R, G, B follow the type
    std::memset(back ? setup.BackKReserved : setup.FrontKReserved, 0, 16);
}

// The dialog gets the title only; `back` is the side it is expected to derive from it. `savedByOk`
// can differ from `stored`, as an unknown type is not kept.
struct LoadCase {
    const char* title;
    bool back;
    int stored;
    const char* shown;
    int savedByOk;
};

// Prints title and stored type, which together tell the cases apart in a failure message.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.title << " " << c.stored; }

class KLoadAndOk : public ::testing::TestWithParam<LoadCase> {};

// Loads a record, checks the button, presses OK and compares the whole record, so a write to the
// other side or to an unrelated field fails as well.
TEST_P(KLoadAndOk, ShowsTheSidesTypeAndOkWritesOnlyThatSide)
{
    const LoadCase& c = GetParam();
    __CardSetup setup = PatternedSetup();
    // The other side holds a type of its own so a wrong side shows.
    setup.FrontKType = c.back ? 10 : c.stored;
    // With a back type of 0 the front holds 10: a dialog reading the wrong side would check
    // rdoPrintYMC instead of rdoDisableBlkExtract.
    setup.BackKType = c.back ? c.stored : 10;
    __CardSetup expected = CopyOf(setup);

    Opened<KPanelDialog> opened(setup, c.title);
    KPanelDialog& dialog = opened.dialog;
    EXPECT_EQ(CheckedRadio(dialog), QString::fromLatin1(c.shown));
    EXPECT_TRUE(SameBytes(setup, expected)) << "loading wrote into the record";

    // Needed for the check after the click, as a dialog that was never shown is not visible
    // either.
    dialog.show();
    Click(dialog, "btnOK");
    EXPECT_FALSE(dialog.isVisible());
    ExpectKWritten(expected, c.back, c.savedByOk);
    EXPECT_TRUE(SameBytes(setup, expected));
}

// Types 0, 10 and 9 each have a button of their own. Any other type tried here (5, -1 and 1) shows
// rdoPrintAll and is therefore saved as 9, so loading and pressing OK can change the stored type.
INSTANTIATE_TEST_SUITE_P(
    Types, KLoadAndOk,
    ::testing::Values(LoadCase{"Front K panel extraction", false, 0, "rdoDisableBlkExtract", 0},
                      LoadCase{"Front K panel extraction", false, 9, "rdoPrintAll", 9},
                      LoadCase{"Front K panel extraction", false, 10, "rdoPrintYMC", 10},
                      LoadCase{"Front K panel extraction", false, 5, "rdoPrintAll", 9},
                      LoadCase{"Front K panel extraction", false, -1, "rdoPrintAll", 9},
                      LoadCase{"Back K panel extraction", true, 0, "rdoDisableBlkExtract", 0},
                      LoadCase{"Back K panel extraction", true, 10, "rdoPrintYMC", 10},
                      LoadCase{"Back K panel extraction", true, 1, "rdoPrintAll", 9},
                      // the side is named by "Back" in exactly that case
                      LoadCase{"back K panel extraction", false, 0, "rdoDisableBlkExtract", 0},
                      LoadCase{"K panel extraction, Back", true, 0, "rdoDisableBlkExtract", 0}));

// Pairs a button with the code OK must store for it.
struct ChoiceCase {
    const char* radio;
    int code;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.radio; }

class KChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(KChoice, OkStoresTheCodeOfTheChosenButton)
{
    __CardSetup setup = PatternedSetup();
    // The dialog opens with rdoPrintAll checked, so two of the three cases change the button. The
    // third clicks the checked one again, which must keep it checked.
    setup.BackKType = 9;
    __CardSetup expected = CopyOf(setup);

    Opened<KPanelDialog> opened(setup, "Back K panel extraction");
    // A real mouse click and not setChecked, so the button has to be enabled and react to input.
    QTest::mouseClick(Child<QRadioButton>(opened.dialog, GetParam().radio), Qt::LeftButton);
    Click(opened.dialog, "btnOK");

    ExpectKWritten(expected, true, GetParam().code);
    EXPECT_TRUE(SameBytes(setup, expected));
}

INSTANTIATE_TEST_SUITE_P(Buttons, KChoice,
                         ::testing::Values(ChoiceCase{"rdoDisableBlkExtract", 0}, ChoiceCase{"rdoPrintYMC", 10},
                                           ChoiceCase{"rdoPrintAll", 9}));

TEST(KPanelDialog, OkWithNothingCheckedStoresZero)
{
    __CardSetup setup = PatternedSetup();
    Opened<KPanelDialog> opened(setup, "Front K panel extraction");
    // LoadSettings always checks one; clear them all as a fresh form has them.
    for (const char* name : kRadios) {
        auto* radio = Child<QRadioButton>(opened.dialog, name);
        // Qt refuses to uncheck the checked button of an exclusive group, so the exclusivity must
        // go first; otherwise setChecked(false) would have no effect.
        radio->setAutoExclusive(false);
        radio->setChecked(false);
    }
    Click(opened.dialog, "btnOK");
    // The same code as for rdoDisableBlkExtract, so no button at all is stored like extraction
    // disabled.
    EXPECT_EQ(setup.FrontKType, 0);
}

TEST(KPanelDialog, RestoreDefaultsChecksPrintAllAndStoresNothingUntilOk)
{
    __CardSetup setup = PatternedSetup();
    // Starts from a type other than the default, so that the button visibly moves and the later 9
    // can't be the old value.
    setup.FrontKType = 0;
    const __CardSetup before = CopyOf(setup);

    Opened<KPanelDialog> opened(setup, "Front K panel extraction");
    Click(opened.dialog, "btnRestoreDefaults");
    EXPECT_EQ(CheckedRadio(opened.dialog), "rdoPrintAll");
    // The button moves on screen only; the record must not change before OK.
    EXPECT_TRUE(SameBytes(setup, before));

    Click(opened.dialog, "btnOK");
    EXPECT_EQ(setup.FrontKType, 9);
}

TEST(KPanelDialog, CancelAndEscapeWriteNothing)
{
    for (bool escape : {false, true}) {
        __CardSetup setup = PatternedSetup();
        // The record holds 10 and the click below selects the button for 0, so a write on leaving
        // would change the bytes.
        setup.FrontKType = 10;
        const __CardSetup before = CopyOf(setup);

        Opened<KPanelDialog> opened(setup, "Front K panel extraction");
        KPanelDialog& dialog = opened.dialog;
        EXPECT_TRUE(RunModal(dialog, [&] {
            Click(dialog, "rdoDisableBlkExtract");
            LeaveWithoutOk(dialog, escape);
        })) << "escape " << escape;
        EXPECT_TRUE(SameBytes(setup, before)) << "escape " << escape;
    }
}

TEST(KPanelDialog, OkEndsTheModalRun)
{
    __CardSetup setup = PatternedSetup();
    setup.BackKType = 0;
    Opened<KPanelDialog> opened(setup, "Back K panel extraction");
    KPanelDialog& dialog = opened.dialog;
    // Both clicks happen inside the modal run, which OK has to end while still storing the 10 in
    // place of the 0.
    EXPECT_TRUE(RunModal(dialog, [&] {
        Click(dialog, "rdoPrintYMC");
        Click(dialog, "btnOK");
    }));
    EXPECT_EQ(setup.BackKType, 10);
}

TEST(KPanelDialog, BuiltAsDesigned)
{
    // No record is loaded, so the checks see the form as the constructor leaves it.
    KPanelDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Dialog");
    EXPECT_FALSE(dialog.ribbonTypeChanged);
    EXPECT_TRUE(dialog.windowFlags() & Qt::CustomizeWindowHint);
    // Three equal sizes fix the dialog at 400 by 163.
    EXPECT_EQ(dialog.size(), QSize(400, 163));
    EXPECT_EQ(dialog.minimumSize(), QSize(400, 163));
    EXPECT_EQ(dialog.maximumSize(), QSize(400, 163));
    EXPECT_EQ(CheckedRadio(dialog), QString()) << "the form checks none";

    // The three share one parent, so they exclude each other.
    QWidget* frame = Child<QWidget>(dialog, "frame1");
    for (const char* name : kRadios)
        EXPECT_EQ(Child<QRadioButton>(dialog, name)->parentWidget(), frame) << name;
    // If the buttons did not exclude each other, both would now be checked and CheckedRadio would
    // return an empty string.
    Click(dialog, "rdoPrintYMC");
    Click(dialog, "rdoPrintAll");
    EXPECT_EQ(CheckedRadio(dialog), "rdoPrintAll");

    for (QWidget* w : dialog.findChildren<QWidget*>())
        EXPECT_EQ(w->font().pointSize(), 10) << w->objectName().toStdString();

    // Tab order, as the focus chain runs through the focusable widgets.
    const std::vector<QString> order = {"rdoDisableBlkExtract", "rdoPrintYMC", "rdoPrintAll",
                                        "btnOK", "btnCancel", "btnRestoreDefaults"};
    // Already the first entry of `order`, so the loop starts at index 1 and looks for its
    // successors.
    QWidget* w = Child<QWidget>(dialog, "rdoDisableBlkExtract");
    for (size_t i = 1; i < order.size(); ++i) {
        // The chain also holds widgets that Tab skips, so it steps on until one accepts Tab focus.
        // It is circular and its starting button is expected to accept Tab, so the search comes to
        // an end.
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        EXPECT_EQ(w->objectName(), order[i]);
    }
}

TEST(KPanelDialog, LoadWritesTheTitleToTheDebugStream)
{
    __CardSetup setup = PatternedSetup();
    // Created before the dialog is opened, since the title is written during loading and would
    // otherwise be missed.
    DebugCapture capture;
    Opened<KPanelDialog> opened(setup, "Back K panel extraction");
    EXPECT_TRUE(capture.lines().join('\n').contains("Back K panel extraction"));
}

}  // namespace
