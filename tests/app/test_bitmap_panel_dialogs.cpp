// The overlay, laminate, silver and pearlescent dialogs with their real
// widgets, offscreen; message boxes closed by a catcher that records them.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <chrono>
#include <thread>

#include "BitmapPanelTest.h"
#include "LPanelDlg.h"
#include "MessageBoxCatcher.h"
#include "OvPanelDlg.h"
#include "PPanelDlg.h"
#include "PanelDialogTest.h"
#include "SrDPanelDlg.h"

using dvtest::MessageBoxCatcher;

namespace {

// Runs the four panel dialogs on card setup records and checks what they show and what they store.
// Most tests fill a patterned record, set the window title, load the record, work the child
// widgets by object name and compare the whole record byte for byte with an expected copy, so a
// write to the wrong side or field shows up. The side is passed only through the title, which
// therefore has to be set before LoadSettings, as do the intensity limits where a test gives them.
// A MessageBoxCatcher must be alive wherever a box may open. Further tests cover form layout,
// previews and file kinds.
const QString kTitle = QStringLiteral("Halvo RK Card Printer Properties");
// Shown for an unfit file by the overlay, laminate and pearlescent dialogs; silver has a wording
// of its own. The line break at the end is part of the text.
const QString kDepth = QStringLiteral("Please choose monochrome (1bit) or (24bit) bitmap image.\n");

// Takes the array by reference so that sizeof gives the size of the field and not of a pointer.
void SetPath(char (&field)[CARDSETUP_PATH_LEN], const std::string& path)
{
    // The whole field is cleared because records are compared byte by byte, including what lies
    // behind the end of the path.
    std::memset(field, 0, sizeof field);
    // Copies at most one byte less than the field holds, so the last zero stays and a longer path
    // is cut.
    std::strncpy(field, path.c_str(), sizeof field - 1);
}

// Runs the dialog and presses a button once the loop runs; message boxes are
// closed by the catcher the caller holds.
void RunAndClick(QDialog& dialog, const char* button)
{
    EXPECT_TRUE(RunModal(dialog, [&] { Click(dialog, button); }));
}

// The notice of the bitmap type without a file: no parent, the logo, a fixed
// frame with a title and a system menu.
void ExpectEmptyFileNotice(const dvtest::SeenBox& box)
{
    EXPECT_EQ(box.title, kTitle);
    EXPECT_EQ(box.icon, QMessageBox::Information);
    EXPECT_EQ(box.parent, nullptr);
    EXPECT_TRUE(box.windowIcon);
    // Compared as a whole, so an extra flag such as a close button fails as well.
    EXPECT_EQ(box.flags, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                             Qt::WindowSystemMenuHint | Qt::CustomizeWindowHint);
}

// ---- The four forms ----

struct Placed {
    // The object name in the form, which is how Child finds the widget.
    const char* name;
    QRect place;      // in the parent; empty: laid out by a grid
    const char* text; // a list's entries joined by "|"
};

struct Heading {
    const char* name;
    int points;       // 0: the program's default size
};

// One form as built, before any record or limits are loaded. An empty tabOrder leaves the focus
// chain unchecked.
struct FormCase {
    const char* name;
    // Gives a new dialog that the test takes over and deletes.
    std::function<QDialog*()> make;
    QSize size;
    bool modal;
    std::vector<Placed> placed;
    std::vector<Heading> bold; // every other widget is 10 points, not bold
    std::vector<const char*> disabled;
    std::vector<const char*> readOnly;
    std::vector<const char*> tabOrder;
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

// Gives the visible text of labels, buttons and lists. Other widgets, line edits among them, yield
// a null string, which Qt treats as equal to "", so an empty text in the table says nothing about
// what a line edit holds.
QString TextOf(QWidget* w)
{
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    if (auto* list = qobject_cast<QComboBox*>(w)) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        return items.join('|');
    }
    return QString();
}

class PanelForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(PanelForm, BuiltAsDesigned)
{
    const FormCase& c = GetParam();
    std::unique_ptr<QDialog> dialog(c.make());
    // The title from the form. Callers replace it with one that names the side.
    EXPECT_EQ(dialog->windowTitle(), "Dialog");
    EXPECT_TRUE(dialog->windowFlags() & Qt::CustomizeWindowHint);
    EXPECT_EQ(dialog->size(), c.size);
    // Minimum and maximum equal to the size mean that the user cannot resize the dialog.
    EXPECT_EQ(dialog->minimumSize(), c.size);
    EXPECT_EQ(dialog->maximumSize(), c.size);
    EXPECT_EQ(dialog->isModal(), c.modal);
    for (const Placed& p : c.placed) {
        QWidget* w = Child<QWidget>(*dialog, p.name);
        // A widget that is not found is passed over, so the rest of the table is still checked.
        if (w == nullptr)
            continue;
        // An empty rectangle marks a widget placed by a grid, whose position depends on the layout
        // and not on the form.
        if (!p.place.isEmpty()) {
            EXPECT_EQ(w->geometry(), p.place) << p.name;
        }
        EXPECT_EQ(TextOf(w), QString::fromUtf8(p.text)) << p.name;
    }
    // Finds descendants at every depth, including the ones Qt makes itself, such as the line edit
    // inside a spin box, so those need the 10-point font too.
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        const std::string name = w->objectName().toStdString();
        int points = 10;
        bool bold = false;
        for (const Heading& h : c.bold) {
            if (name == h.name) {
                bold = true;
                // Zero points stands for the application's own font size, as for label_7 of the
                // silver form.
                points = h.points ? h.points : QApplication::font().pointSize();
            }
        }
        EXPECT_EQ(w->font().pointSize(), points) << name;
        EXPECT_EQ(w->font().bold(), bold) << name;
    }
    for (const char* name : c.disabled)
        EXPECT_FALSE(Child<QWidget>(*dialog, name)->isEnabled()) << name;
    for (const char* name : c.readOnly)
        EXPECT_TRUE(Child<QLineEdit>(*dialog, name)->isReadOnly()) << name;
    // The listed widgets, in the order the focus chain meets them.
    if (!c.tabOrder.empty()) {
        std::vector<std::string> met;
        QWidget* w = Child<QWidget>(*dialog, c.tabOrder[0]);
        // The focus chain is a ring that also passes widgets not listed, which are skipped. The
        // step limit ends the walk when a listed name is absent; names met a second time then make
        // the comparison fail.
        for (int steps = 0; w != nullptr && steps < 200 && met.size() < c.tabOrder.size();
             ++steps, w = w->nextInFocusChain()) {
            const std::string name = w->objectName().toStdString();
            for (const char* listed : c.tabOrder)
                if (name == listed)
                    met.push_back(name);
        }
        EXPECT_EQ(met, std::vector<std::string>(c.tabOrder.begin(), c.tabOrder.end()));
    }
}

// Used by the overlay and laminate forms. The silver form has a longer note with a full stop after
// this sentence.
const char* const kNote = "* - No effect on Preview";

// Rectangles are relative to the direct parent, not to the dialog. The captions "+50" and "-50"
// are the form's own; once limits are set, the dialogs show plain numbers such as "25".
INSTANTIATE_TEST_SUITE_P(
    Dialogs, PanelForm,
    ::testing::Values(
        FormCase{"overlay",
                 [] { return new OvPanelDlg; },
                 QSize(543, 310),
                 false,
                 {{"gboxUvPanel", QRect(10, 14, 281, 55), ""},
                  {"cboOvtype", QRect(5, 23, 271, 27),
                   "Disable Overlay|Full Overlay|Bitmap based Overlay|Smartcard ISO|Magnetic Stripe"},
                  {"label_7", QRect(5, 1, 245, 22), "Select the Overlay type"},
                  {"gboxOvBmpPanel", QRect(10, 146, 521, 61), ""},
                  {"txtOvBMPFileName", QRect(12, 26, 421, 27), ""},
                  {"btnOvBrowse", QRect(440, 24, 61, 27), "Browse"},
                  {"label_6", QRect(12, 2, 221, 17), "Bitmap based Overlay print"},
                  {"btnOvDefault", QRect(318, 277, 131, 27), "Restore Defaults"},
                  {"btnOvOk", QRect(98, 277, 97, 27), "OK"},
                  {"btnOvCancel", QRect(208, 277, 97, 27), "Cancel"},
                  {"previewBox", QRect(300, 14, 230, 130), ""},
                  {"frameIntensity", QRect(10, 210, 521, 51), ""},
                  {"gridLayoutWidget_9", QRect(4, 10, 511, 31), ""},
                  {"label_109", QRect(), "Intensity * "},
                  {"IntensityMaxCaption", QRect(), "+50"},
                  {"IntensityMinCaption", QRect(), "-50"},
                  {"frame", QRect(10, 72, 120, 71), ""},
                  {"chkOvRotate", QRect(10, 10, 101, 22), "Rotate 180"},
                  {"chkOvInvert", QRect(10, 40, 101, 22), "Invert"},
                  {"label", QRect(13, 260, 171, 17), kNote}},
                 {{"label_7", 13}, {"label_6", 10}},
                 {"gboxOvBmpPanel", "chkOvRotate", "chkOvInvert"},
                 {"txtOvBMPFileName"},
                 {"cboOvtype", "chkOvRotate", "txtOvBMPFileName", "btnOvBrowse", "btnOvOk", "btnOvCancel",
                  "btnOvDefault"}},
        FormCase{"laminate",
                 [] { return new LPanelDlg; },
                 QSize(382, 380),
                 false,
                 {{"btnLDefault", QRect(241, 340, 131, 27), "Restore Defaults"},
                  {"btnLOk", QRect(21, 340, 97, 27), "OK"},
                  {"btnLCancel", QRect(131, 340, 97, 27), "Cancel"},
                  {"chkLRotate", QRect(270, 109, 101, 22), "Rotate 180"},
                  {"previewBox", QRect(18, 72, 230, 130), ""},
                  {"chkLInvert", QRect(270, 140, 81, 22), "Invert"},
                  {"frameLamIntensity", QRect(10, 282, 361, 41), ""},
                  {"gridLayoutWidget_9", QRect(4, 6, 351, 31), ""},
                  {"label_109", QRect(), "Intensity * "},
                  {"LamIntensityMaxCaption", QRect(), "+50"},
                  {"LamIntensityMinCaption", QRect(), "-50"},
                  {"label", QRect(13, 323, 270, 17), kNote},
                  {"frame", QRect(10, 66, 361, 145), ""},
                  {"frame_2", QRect(10, 10, 361, 51), ""},
                  {"gboxLPanel", QRect(7, 0, 341, 51), ""},
                  {"cboLtype", QRect(0, 22, 251, 27),
                   "Disable L Panel|Full L Panel|Bitmap based L Panel|Smartcard ISO|Magnetic Stripe"},
                  {"label_7", QRect(0, 0, 177, 22), "Select the L type"},
                  {"frame_3", QRect(10, 216, 361, 61), ""},
                  {"gboxLBmpPanel", QRect(6, 0, 341, 61), ""},
                  {"txtLBMPFileName", QRect(3, 26, 261, 27), ""},
                  {"btnLBrowse", QRect(270, 26, 61, 27), "Browse"},
                  {"label_6", QRect(3, 2, 170, 17), "Bitmap based L print"}},
                 {{"label_7", 13}, {"label_6", 10}},
                 {"gboxLBmpPanel", "chkLRotate", "chkLInvert"},
                 {"txtLBMPFileName"},
                 {"chkLRotate", "btnLOk", "btnLCancel", "btnLDefault"}},
        FormCase{"silver",
                 [] { return new SrDPanelDlg; },
                 QSize(380, 376),
                 true,
                 {{"btnSDOk", QRect(20, 347, 90, 27), "OK"},
                  {"btnSDCancel", QRect(118, 347, 90, 27), "Cancel"},
                  {"btnSDDefault", QRect(217, 347, 131, 27), "Restore Defaults"},
                  {"previewBox", QRect(12, 60, 271, 130), ""},
                  {"frameSrIntensity", QRect(12, 251, 361, 41), ""},
                  {"gridLayoutWidget_10", QRect(4, 6, 351, 31), ""},
                  {"label_110", QRect(), "Intensity * "},
                  {"SrIntensityMinCaption", QRect(), "-50"},
                  {"SrIntensityMaxCaption", QRect(), "+50"},
                  {"label", QRect(12, 293, 361, 49),
                   "* - No effect on Preview.\nNote: The intensity changes on this page will be applicable to both "
                   "sides."},
                  {"frame", QRect(12, 6, 361, 51), ""},
                  {"label_7", QRect(5, 1, 229, 17), "Select the Silver Panel options"},
                  {"cboSDtype", QRect(18, 24, 341, 27),
                   "Disable Silver Panel|Full Silver Panel|Bitmap based Silver Panel"},
                  {"gboxSDBmpPanel", QRect(12, 193, 361, 55), ""},
                  {"txtSDBMPFileName", QRect(5, 20, 271, 27), ""},
                  {"btnSDBrowse", QRect(281, 20, 61, 27), "Browse"},
                  {"label_6", QRect(5, 0, 254, 17), "Bitmap based Silver Panel print"}},
                 {{"label_7", 0}, {"label_6", 10}},
                 {"frameSrIntensity", "gboxSDBmpPanel"},
                 {"txtSDBMPFileName"},
                 {}},
        FormCase{"pearl",
                 [] { return new PPanelDlg; },
                 QSize(370, 300),
                 true,
                 {{"btnPOk", QRect(20, 261, 90, 27), "OK"},
                  {"btnPCancel", QRect(118, 261, 90, 27), "Cancel"},
                  {"previewBox", QRect(16, 60, 230, 130), ""},
                  {"btnPDefault", QRect(217, 261, 131, 27), "Restore Defaults"},
                  {"gboxUvPanel", QRect(16, 4, 341, 51), ""},
                  {"cboPtype", QRect(1, 23, 271, 27), "Disable Pearlescent|Bitmap based Pearlescent Panel"},
                  {"label_8", QRect(1, 1, 285, 22), "Select the Pearlescent type"},
                  {"chkPRotate", QRect(251, 67, 101, 22), "Rotate 180"},
                  {"gboxPBmpPanel", QRect(16, 192, 341, 61), ""},
                  {"txtPBMPFileName", QRect(4, 29, 261, 27), ""},
                  {"btnPBrowse", QRect(271, 29, 61, 27), "Browse"},
                  {"label_9", QRect(4, 5, 254, 17), "Bitmap based Pearlescent print"},
                  {"chkPInvert", QRect(251, 93, 101, 22), "Invert"}},
                 {{"label_8", 13}, {"label_9", 10}},
                 {"gboxPBmpPanel", "chkPRotate", "chkPInvert"},
                 {"txtPBMPFileName"},
                 {}}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

// ---- Overlay ----

struct OvCase {
    const char* name;
    // What the record holds before the load. The two marks are plain ints, so values other than 0
    // and 1 can occur.
    int type, rotate, invert;
    // -1 when the list has no entry for the type.
    int index;                         // shown
    // Which widgets the loaded type leaves enabled.
    bool intensityOn, bitmapOn, rotateOn, invertOn;
    // What OK writes back, which can differ from what was loaded.
    int storedType, storedRotate, storedInvert;
};

void PrintTo(const OvCase& c, std::ostream* os) { *os << c.name; }

class OverlayLoadAndOk : public ::testing::TestWithParam<OvCase> {};

TEST_P(OverlayLoadAndOk, ShowsTheRecordAndOkStoresTheWidgets)
{
    const OvCase& c = GetParam();
    dvtest::DriverFolder driver;
    const std::string bmp = driver.Temp().File("one.bmp");
    dvtest::WriteFile(bmp, dvtest::MakeBmpFile(40, 20, 1));
    for (bool back : {false, true}) {
        __CardSetup setup = PatternedSetup();
        // A reference into setup, so the lines below change the record itself.
        __Overlay& side = back ? setup.BackOverlay : setup.FrontOverlay;
        side.ovType = c.type;
        SetPath(side.ovBmpFileName, c.type == 2 ? bmp : "");
        side.ovRotate = c.rotate;
        side.ovInvert = c.invert;
        side.ovIntensity = 33;  // never shown: the printer's value is
        // Copied only after the side is filled in. The first comparison with it shows that loading
        // changes nothing in the record.
        __CardSetup expected = CopyOf(setup);

        MessageBoxCatcher boxes;
        OvPanelDlg dialog;
        dialog.setWindowTitle(back ? "Back Overlay panel extraction" : "Front Overlay panel extraction");
        // The arguments are minimum, maximum, the default for overlay and laminate, and the
        // default for silver. The dialog has to show 7 here and not the 33 in the record.
        dialog.SetOverlayMinMaxValues(dvtest::ConfigWith(-20, 40, 7, 0));
        dialog.LoadSettings(setup);
        EXPECT_EQ(Child<QComboBox>(dialog, "cboOvtype")->currentIndex(), c.index);
        // Without a list entry the default is not applied, and the value ends up at the maximum of
        // 40.
        EXPECT_EQ(Child<QSpinBox>(dialog, "spinOvIntensity")->value(), c.index < 0 ? 40 : 7);
        EXPECT_EQ(Child<QSlider>(dialog, "sliderOvIntensity")->value(), c.index < 0 ? 40 : 7);
        EXPECT_EQ(Child<QWidget>(dialog, "frameIntensity")->isEnabled(), c.intensityOn);
        EXPECT_EQ(Child<QWidget>(dialog, "gboxOvBmpPanel")->isEnabled(), c.bitmapOn);
        EXPECT_EQ(Child<QWidget>(dialog, "chkOvRotate")->isEnabled(), c.rotateOn);
        EXPECT_EQ(Child<QWidget>(dialog, "chkOvInvert")->isEnabled(), c.invertOn);
        EXPECT_TRUE(SameBytes(setup, expected));

        RunAndClick(dialog, "btnOvOk");
        EXPECT_TRUE(dialog.okClicked);
        __Overlay& want = back ? expected.BackOverlay : expected.FrontOverlay;
        // Only the side under test is cleared and rebuilt. The rest of the record keeps its
        // pattern, so a stray write by OK is caught, and so is an old byte left in this side.
        std::memset(&want, 0, sizeof want);
        want.ovType = c.storedType;
        // The path is stored for the bitmap type only; with any other stored type the field has to
        // be all zeros.
        SetPath(want.ovBmpFileName, c.storedType == 2 ? bmp : "");
        want.ovRotate = c.storedRotate;
        want.ovInvert = c.storedInvert;
        want.ovIntensity = c.index < 0 ? 40 : 7;
        EXPECT_TRUE(SameBytes(setup, expected)) << (back ? "back" : "front");
        EXPECT_TRUE(boxes.Seen().empty());
    }
}

// The invert mark depends on the type. "disabled" and "full" keep a loaded 1 although the box is
// greyed out, while "smartcard_rotated" loads 1 and stores 0. A mark is reduced to 0 or 1 on the
// way through the check box: "flag_5" loads rotate 5 and stores 1.
INSTANTIATE_TEST_SUITE_P(
    Types, OverlayLoadAndOk,
    ::testing::Values(OvCase{"disabled", 0, 1, 1, 0, false, false, false, false, 0, 1, 1},
                      OvCase{"full", 1, 0, 1, 1, true, false, false, false, 1, 0, 1},
                      OvCase{"bitmap", 2, 1, 1, 2, true, true, true, true, 2, 1, 1},
                      OvCase{"smartcard_rotated", 3, 1, 1, 3, true, false, true, false, 3, 1, 0},
                      OvCase{"magstripe", 4, 0, 0, 4, true, false, true, false, 4, 0, 0},
                      // no list entry: spin box 100 clamped to the maximum, OK stores type 1
                      OvCase{"type_7", 7, 0, 0, -1, false, false, false, false, 1, 0, 0},
                      OvCase{"flag_5", 1, 5, 0, 1, true, false, false, false, 1, 1, 0}),
    [](const ::testing::TestParamInfo<OvCase>& info) { return std::string(info.param.name); });

TEST(OverlayDialog, RefusedOkThenCancelWritesNothingAndReportsNoOk)
{
    __CardSetup setup = PatternedSetup();
    setup.FrontOverlay.ovType = 2;
    SetPath(setup.FrontOverlay.ovBmpFileName, "");
    const __CardSetup expected = CopyOf(setup);
    MessageBoxCatcher boxes;
    OvPanelDlg dialog;
    dialog.setWindowTitle("Front Overlay panel extraction");
    dialog.LoadSettings(setup);
    EXPECT_TRUE(RunModal(dialog, [&] {
        Click(dialog, "btnOvOk");
        // The refused OK must leave the dialog open so that the user can still choose a file.
        EXPECT_TRUE(dialog.isVisible());
        Click(dialog, "btnOvCancel");
    }));
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(boxes.Seen()[0].title, kTitle);
    // The text is padded with 13 spaces, which are part of what is compared.
    EXPECT_EQ(boxes.Seen()[0].text, QStringLiteral("Bitmap Filename is empty.") + QString(13, ' '));
    EXPECT_EQ(boxes.Seen()[0].parent, nullptr);
    ExpectEmptyFileNotice(boxes.Seen()[0]);
    // okClicked must stay false both after the refusal and after the Cancel that follows.
    EXPECT_FALSE(dialog.okClicked);
    EXPECT_TRUE(SameBytes(setup, expected));
}

TEST(OverlayDialog, RestoreDefaultsClampsToAPrinterMaximumBelow100)
{
    __CardSetup setup = PatternedSetup();
    setup.BackOverlay.ovType = 0;
    OvPanelDlg dialog;
    dialog.setWindowTitle("Back Overlay panel extraction");
    // The default of -3 differs from both limits, so the value seen after Restore Defaults shows
    // where it came from.
    dialog.SetOverlayMinMaxValues(dvtest::ConfigWith(-25, 25, -3, 0));
    dialog.LoadSettings(setup);
    EXPECT_EQ(Child<QLabel>(dialog, "IntensityMinCaption")->text(), "-25");
    EXPECT_EQ(Child<QLabel>(dialog, "IntensityMaxCaption")->text(), "25");
    Click(dialog, "btnOvDefault");
    EXPECT_EQ(Child<QComboBox>(dialog, "cboOvtype")->currentIndex(), 1);
    // Restore Defaults asks for 100 and the spin box clamps it to the printer's maximum, here 25.
    EXPECT_EQ(Child<QSpinBox>(dialog, "spinOvIntensity")->value(), 25);
    // The number cannot be typed: the line edit within the spin box is read-only.
    EXPECT_TRUE(Child<QSpinBox>(dialog, "spinOvIntensity")->findChild<QLineEdit*>()->isReadOnly());
    Click(dialog, "btnOvOk");
    EXPECT_EQ(setup.BackOverlay.ovType, 1);
    EXPECT_EQ(setup.BackOverlay.ovIntensity, 25);
}

// An unturned bitmap is scaled down into the preview keeping its shape; a
// turned one is shown as it is and the label stretches it.
TEST(OverlayDialog, UnturnedBitmapIsScaledIntoThePreview)
{
    dvtest::TempDir dir;
    const std::string bmp = dir.File("wide.bmp");
    // 46 x 13 has a shape unlike the 230 x 130 label, so scaling that ignored the proportions
    // would show.
    dvtest::WriteFile(bmp, dvtest::MakeBmpFile(46, 13, 24));
    for (int rotate : {0, 1}) {
        __CardSetup setup = PatternedSetup();
        setup.FrontOverlay.ovType = 2;
        SetPath(setup.FrontOverlay.ovBmpFileName, bmp);
        setup.FrontOverlay.ovRotate = rotate;
        setup.FrontOverlay.ovInvert = 0;
        OvPanelDlg dialog;
        dialog.setWindowTitle("Front Overlay panel extraction");
        dialog.LoadSettings(setup);
        QLabel* preview = Child<QLabel>(dialog, "previewBox");
        // The width allows a factor of 230 / 46 = 5 and the height one of 130 / 13 = 10. The
        // smaller one wins, which gives 230 x 65.
        EXPECT_EQ(dvtest::Shown(preview).size(), rotate ? QSize(46, 13) : QSize(230, 65)) << rotate;
        EXPECT_TRUE(preview->hasScaledContents());
    }
}

// Debug lines that carry a value show it right after their text, unquoted.
TEST(PanelDialogs, DebugLinesCarryTheirValues)
{
    dvtest::TempDir dir;
    const std::string bmp = dir.File("c.bmp");
    dvtest::WriteFile(bmp, dvtest::MakeBmpFile(24, 10, 24));
    __CardSetup setup = PatternedSetup();
    setup.FrontOverlay.ovType = 2;
    SetPath(setup.FrontOverlay.ovBmpFileName, bmp);
    setup.FrontOverlay.ovRotate = setup.FrontOverlay.ovInvert = 0;
    setup.BackLaminate1.lType = 3;
    // Holds a space, so a path that was cut at a blank or put in quotes would not match the
    // expected line.
    SetPath(setup.BackLaminate1.lBmpFileName, "/l b.bmp");
    setup.BackLaminate1.lRotate = 1;
    setup.BackLaminate1.lInvert = 0;
    // The debug line reports this value from the record, although the slider gets the printer's
    // default, 12 here.
    setup.BackLaminate1.lIntensity = 40;
    // Started only once the record is ready, so the lines come from the dialogs.
    DebugCapture capture;
    OvPanelDlg overlay;
    overlay.setWindowTitle("Front Overlay panel extraction");
    overlay.LoadSettings(setup);
    LPanelDlg laminate;
    laminate.setWindowTitle("Back L panel options");
    laminate.SetOverlayMinMaxValues(dvtest::ConfigWith(-50, 50, 12, 0));
    laminate.LoadSettings(setup);
    SrDPanelDlg silver;
    // Silver takes the fourth value as its default, which is why -4 is expected below and not the
    // third value, 0.
    silver.SetSrIntensityMinMaxValues(dvtest::ConfigWith(-10, 60, 0, -4));
    // Whole lines are looked up, so a quoted or differently spaced value fails; further lines and
    // their order do not matter.
    const QStringList lines = capture.lines();
    for (const char* line : {"LoadSettings.....", "Front Overlay panel extraction", "OV Index 2", "BitCount 24",
                             "Back L panel options", "L.lBmpFileName = /l b.bmp", "L.lType = 3", "L.lRotate = 1",
                             "L.lInvert = 0", "L.lIntensity = 40", "nIntensityDefault 12", "p.XResin.val -4",
                             "nIntensityDefault -4"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line << "\n" << lines.join('\n').toStdString();
}

// ---- Masks and previews ----

bool White(const QImage& image, int x, int y) { return image.pixel(x, y) == qRgb(255, 255, 255); }

struct MaskCase {
    const char* name;
    int type;
    bool rotated;
    // In pixels of the preview. Built from two corner points, a QRect includes both of them.
    QRect hole;  // white area of the shown 230 x 130 picture
};

void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

class MaskPreview : public ::testing::TestWithParam<MaskCase> {};

// Both dialogs have to draw the same picture, so they share one table. Each loads a type that
// needs no file.
TEST_P(MaskPreview, BlackCardWithTheAreaLeftClear)
{
    const MaskCase& c = GetParam();
    for (bool laminate : {false, true}) {
        __CardSetup setup = PatternedSetup();
        // Declared after setup so that the dialog, which writes to that record on OK, is destroyed
        // before it.
        std::unique_ptr<QDialog> dialog;
        if (laminate) {
            setup.FrontLaminate1.lType = c.type;
            setup.FrontLaminate1.lRotate = c.rotated;
            // Set although these types do not use it: the box has to come up unchecked all the
            // same, which is checked below.
            setup.FrontLaminate1.lInvert = 1;
            auto* l = new LPanelDlg;
            l->setWindowTitle("Front L panel options");
            l->LoadSettings(setup);
            dialog.reset(l);
        } else {
            setup.FrontOverlay.ovType = c.type;
            setup.FrontOverlay.ovRotate = c.rotated;
            setup.FrontOverlay.ovInvert = 1;
            auto* o = new OvPanelDlg;
            o->setWindowTitle("Front Overlay panel extraction");
            o->LoadSettings(setup);
            dialog.reset(o);
        }
        const QImage shown = dvtest::Shown(Child<QLabel>(*dialog, "previewBox"));
        ASSERT_EQ(shown.size(), QSize(230, 130));
        // Mismatches are counted and reported once; a check for each pixel could print up to 29900
        // failures.
        int wrong = 0;
        for (int y = 0; y < 130; ++y)
            for (int x = 0; x < 230; ++x)
                wrong += White(shown, x, y) != c.hole.contains(x, y);
        EXPECT_EQ(wrong, 0) << (laminate ? "laminate" : "overlay");
        EXPECT_FALSE(Child<QCheckBox>(*dialog, laminate ? "chkLInvert" : "chkOvInvert")->isChecked());

        // Every change of the Rotate box turns the picture; twice is the start.
        QCheckBox* rotate = Child<QCheckBox>(*dialog, laminate ? "chkLRotate" : "chkOvRotate");
        // toggle() sends the same signal as a click, so the preview is redrawn. The clear area is
        // off centre, so a half turn has to change the picture.
        rotate->toggle();
        EXPECT_NE(dvtest::Shown(Child<QLabel>(*dialog, "previewBox")), shown);
        rotate->toggle();
        EXPECT_EQ(dvtest::Shown(Child<QLabel>(*dialog, "previewBox")), shown);
    }
}

// A half turn sends x to 229 - x and y to 129 - y, which swaps the corners. The contacts from (25,
// 44) to (57, 64) thus land at (172, 65) to (204, 85), and the stripe's rows 9 to 46 become rows
// 83 to 120.
INSTANTIATE_TEST_SUITE_P(
    Masks, MaskPreview,
    ::testing::Values(MaskCase{"contacts", 3, false, QRect(QPoint(25, 44), QPoint(57, 64))},
                      MaskCase{"contacts_turned", 3, true, QRect(QPoint(229 - 57, 129 - 64), QPoint(229 - 25, 129 - 44))},
                      MaskCase{"stripe", 4, false, QRect(QPoint(0, 9), QPoint(229, 46))},
                      MaskCase{"stripe_turned", 4, true, QRect(QPoint(0, 129 - 46), QPoint(229, 129 - 9))}),
    [](const ::testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.name); });

struct DepthCase {
    const char* name;
    int depth;  // 0: a PNG named .bmp, -1: no file, -2: a FIFO
    // Whether the preview shows the picture; otherwise a warning is due, or silence for a missing
    // file in the dialogs that skip it.
    bool shown;
};

// Opens a FIFO for writing (and closes it again) whenever the test has run
// too long, so a load that waits on it ends and the test fails instead of
// hanging.
class FifoRescue {
public:
    // Starts the watching thread at once. It also runs for the other kinds of file, where it finds
    // no FIFO and does nothing.
    explicit FifoRescue(const std::string& path)
        : m_thread([this, path] {
              const auto start = std::chrono::steady_clock::now();
              while (!m_done) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
                  struct stat st;
                  // Leaves the FIFO alone for ten seconds, far longer than loading a small file
                  // needs. The type is checked as well, so an ordinary file is never opened for
                  // writing.
                  if (std::chrono::steady_clock::now() - start < std::chrono::seconds(10) ||
                      lstat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode))
                      continue;
                  // Opening a FIFO for writing without blocking fails when nobody has it open for
                  // reading. A valid descriptor therefore proves that a load was waiting, and
                  // closing it gives that reader its end of file.
                  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0) {
                      // The loop goes on after a rescue because a later dialog may get stuck in
                      // the same way.
                      m_rescued = true;
                      ::close(fd);
                  }
              }
          })
    {
    }
    ~FifoRescue()
    {
        // The flag has to be set before the join or the thread would never end. The join can take
        // as long as one sleep of 50 ms.
        m_done = true;
        m_thread.join();
    }
    bool Rescued() const { return m_rescued; }

private:
    // Atomic because the test and the thread both use these flags. They are declared before
    // m_thread because members are set up in that order and the thread reads them as soon as it
    // starts.
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_rescued{false};
    std::thread m_thread;
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

class BitmapDepth : public ::testing::TestWithParam<DepthCase> {};

// Loads a stored bitmap path of that kind into each dialog: the dialogs that
// skip missing files say nothing about one; a wrong depth warns.
TEST_P(BitmapDepth, OneAnd24BitPassOthersWarn)
{
    const DepthCase& c = GetParam();
    dvtest::TempDir dir;
    const std::string path = dir.File("picture.bmp");
    if (c.depth > 0) {
        dvtest::WriteFile(path, dvtest::MakeBmpFile(24, 10, c.depth));
    } else if (c.depth == 0) {
        QImage png(24, 10, QImage::Format_RGB32);
        png.fill(Qt::white);
        // The format is given because the suffix would otherwise make this a BMP. For depth -1 no
        // file is made at all.
        ASSERT_TRUE(png.save(QString::fromStdString(path), "PNG"));
    } else if (c.depth == -2) {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    }
    // Has to exist before the first load, since that load could already hang on the FIFO.
    FifoRescue rescue(path);
    struct Dialog {
        const char* name;
        // Concerns a path with nothing behind it. A FIFO does exist, so these dialogs have to warn
        // about it like the others.
        bool silentWhenMissing;
        QString warning;
    };
    const Dialog dialogs[] = {{"overlay", false, kDepth},
                              {"laminate", true, kDepth},
                              {"silver", true, QStringLiteral("Please choose 24 bit or 1bit bitmap image.\n")},
                              {"pearl", false, kDepth}};
    for (const Dialog& d : dialogs) {
        __CardSetup setup = PatternedSetup();
        // All four records get the path and the bitmap type, so one setup serves whichever dialog
        // the round is about.
        SetPath(setup.FrontOverlay.ovBmpFileName, path);
        setup.FrontOverlay.ovType = 2;
        SetPath(setup.FrontLaminate1.lBmpFileName, path);
        setup.FrontLaminate1.lType = 2;
        SetPath(setup.FrontSilver.SrBmpFileName, path);
        setup.FrontSilver.SrType = 2;
        SetPath(setup.FrontPearl.PBmpFileName, path);
        setup.FrontPearl.PType = 2;
        // Without turning or inverting, the white row of the test picture stays on top, which the
        // pixel checks below rely on.
        setup.FrontOverlay.ovRotate = setup.FrontOverlay.ovInvert = 0;
        setup.FrontLaminate1.lRotate = setup.FrontLaminate1.lInvert = 0;
        setup.FrontPearl.PRotate = setup.FrontPearl.PInvert = 0;

        MessageBoxCatcher boxes;
        std::unique_ptr<QDialog> dialog;
        const std::string which = d.name;
        if (which == "overlay") {
            auto* o = new OvPanelDlg;
            // Handed to the owner at once, so the dialog is deleted even if a later ASSERT leaves
            // the test.
            dialog.reset(o);
            o->setWindowTitle("Front Overlay panel extraction");
            // Loads within the dialog's modal loop. close() comes after the load, so the loop ends
            // only when the load has returned.
            EXPECT_TRUE(RunModal(*o, [&] { o->LoadSettings(setup); o->close(); }));
        } else if (which == "laminate") {
            auto* l = new LPanelDlg;
            dialog.reset(l);
            l->setWindowTitle("Front L panel options");
            EXPECT_TRUE(RunModal(*l, [&] { l->LoadSettings(setup); l->close(); }));
        } else if (which == "silver") {
            auto* s = new SrDPanelDlg;
            dialog.reset(s);
            s->setWindowTitle("Front Silver Dye panel options");
            EXPECT_TRUE(RunModal(*s, [&] { s->LoadSettings(setup); s->close(); }));
        } else {
            auto* p = new PPanelDlg;
            dialog.reset(p);
            p->setWindowTitle("Front Pearlescent panel options");
            EXPECT_TRUE(RunModal(*p, [&] { p->LoadSettings(setup); p->close(); }));
        }
        QLabel* preview = Child<QLabel>(*dialog, "previewBox");
        if (c.shown) {
            EXPECT_TRUE(boxes.Seen().empty()) << d.name;
            EXPECT_TRUE(preview->isEnabled()) << d.name;
            // The overlay dialog enlarges the 24 x 10 picture to the label's width, so only the
            // first and the last row are sampled, which stay white and black.
            const QImage shown = dvtest::Shown(preview);
            // The top row is white, the rest black (scaled to the label in the overlay dialog).
            EXPECT_TRUE(White(shown, 0, 0)) << d.name;
            EXPECT_FALSE(White(shown, 0, shown.height() - 1)) << d.name;
        } else if (c.depth == -1 && d.silentWhenMissing) {
            EXPECT_TRUE(boxes.Seen().empty()) << d.name;
        } else {
            // An ASSERT, because the next lines read the first box and there may be none.
            ASSERT_FALSE(boxes.Seen().empty()) << d.name;
            EXPECT_EQ(boxes.Seen()[0].text, d.warning) << d.name;
            EXPECT_EQ(boxes.Seen()[0].title, kTitle) << d.name;
            // The silver dialog is left out: the state of its preview after a refusal is not
            // checked here.
            EXPECT_FALSE(preview->isEnabled() && which != "silver") << d.name;
        }
    }
    // A load that only came back because the thread opened the other end would pass the checks
    // above, so the rescue is reported as a failure of its own.
    EXPECT_FALSE(rescue.Rescued()) << "a load waited on the FIFO";
}

INSTANTIATE_TEST_SUITE_P(Depths, BitmapDepth,
                         ::testing::Values(DepthCase{"mono", 1, true}, DepthCase{"colour", 24, true},
                                           DepthCase{"palette", 8, false}, DepthCase{"bits16", 16, false},
                                           DepthCase{"bits32", 32, false}, DepthCase{"png", 0, false},
                                           DepthCase{"missing", -1, false}, DepthCase{"fifo", -2, false}),
                         [](const ::testing::TestParamInfo<DepthCase>& info) { return std::string(info.param.name); });

TEST(PearlDialog, TogglingRotateAndInvertTwiceRestoresThePixels)
{
    dvtest::TempDir dir;
    const std::string path = dir.File("p.bmp");
    // The size of the preview label, so each picture pixel is one preview pixel and no scaling
    // blurs the comparison.
    dvtest::WriteFile(path, dvtest::MakeBmpFile(230, 130, 24));
    __CardSetup setup = PatternedSetup();
    setup.BackPearl.PType = 2;
    SetPath(setup.BackPearl.PBmpFileName, path);
    setup.BackPearl.PRotate = 0;
    setup.BackPearl.PInvert = 0;
    PPanelDlg dialog;
    dialog.setWindowTitle("Back Pearlescent panel options");
    dialog.LoadSettings(setup);
    QLabel* preview = Child<QLabel>(dialog, "previewBox");
    const QImage start = dvtest::Shown(preview);
    ASSERT_TRUE(White(start, 5, 0));
    Child<QCheckBox>(dialog, "chkPInvert")->setChecked(true);
    // Row 0 was the one white row. Inverted it is black and the other rows are white.
    EXPECT_FALSE(White(dvtest::Shown(preview), 5, 0));
    Child<QCheckBox>(dialog, "chkPRotate")->setChecked(true);
    EXPECT_TRUE(White(dvtest::Shown(preview), 5, 0));  // the old bottom row, inverted, on top
    Child<QCheckBox>(dialog, "chkPRotate")->setChecked(false);
    Child<QCheckBox>(dialog, "chkPInvert")->setChecked(false);
    // Equal pixel for pixel, so neither step may lose anything or leave a mark behind.
    EXPECT_EQ(dvtest::Shown(preview), start);
}

// ---- Laminate ----

TEST(LaminateDialog, OkWritesTheSameValuesIntoBothRecordsOfTheSide)
{
    // Loaded values first, then what OK has to store.
    struct Case {
        int type, rotate, invert;
        int storedType, storedRotate, storedInvert;
    };
    // The disabled and full types drop both marks, and type 3 keeps rotate but drops invert. Type
    // 9 has no entry in the list: it is stored as 0 and, unlike the real type 0, keeps both marks.
    const Case cases[] = {{0, 1, 1, 0, 0, 0}, {1, 1, 1, 1, 0, 0}, {3, 1, 1, 3, 1, 0}, {4, 0, 0, 4, 0, 0},
                          {9, 1, 1, 0, 1, 1}};
    for (const Case& c : cases) {
        for (bool back : {false, true}) {
            __CardSetup setup = PatternedSetup();
            _LAMINATE_& first = back ? setup.BackLaminate1 : setup.FrontLaminate1;
            first.lType = c.type;
            // No case here has the bitmap type, so this name must be gone from both records after
            // OK.
            SetPath(first.lBmpFileName, "x");
            first.lRotate = c.rotate;
            first.lInvert = c.invert;
            // Outranked by the printer's default: slider and stored value have to be 12.
            first.lIntensity = -9;
            // Only the first record of the side was filled in. The second still holds the pattern,
            // so OK has to overwrite it completely to match.
            __CardSetup expected = CopyOf(setup);
            LPanelDlg dialog;
            dialog.setWindowTitle(back ? "Back L panel options" : "Front L panel options");
            dialog.SetOverlayMinMaxValues(dvtest::ConfigWith(-50, 50, 12, 0));
            dialog.LoadSettings(setup);
            EXPECT_EQ(Child<QSlider>(dialog, "sliderLamIntensity")->value(), 12);
            Click(dialog, "btnLOk");
            EXPECT_TRUE(dialog.okClicked);
            _LAMINATE_ want;
            // Clears the path as well, which is the expected result for these types.
            std::memset(&want, 0, sizeof want);
            want.lType = c.storedType;
            want.lRotate = c.storedRotate;
            want.lInvert = c.storedInvert;
            want.lIntensity = 12;
            (back ? expected.BackLaminate1 : expected.FrontLaminate1) = want;
            (back ? expected.BackLaminate2 : expected.FrontLaminate2) = want;
            EXPECT_TRUE(SameBytes(setup, expected)) << c.type << (back ? " back" : " front");
        }
    }
}

TEST(LaminateDialog, RestoreDefaultsGivesTheFullPanelAtTheClampedMaximum)
{
    __CardSetup setup = PatternedSetup();
    setup.BackLaminate1.lType = 3;
    setup.BackLaminate1.lRotate = 1;
    LPanelDlg dialog;
    dialog.setWindowTitle("Back L panel options");
    // Minimum -30, maximum 30 and default -8: the 30 seen below can only be the maximum, as the
    // default would give -8.
    dialog.SetOverlayMinMaxValues(dvtest::ConfigWith(-30, 30, -8, 0));
    dialog.LoadSettings(setup);
    Click(dialog, "btnLDefault");
    EXPECT_EQ(Child<QComboBox>(dialog, "cboLtype")->currentIndex(), 1);
    EXPECT_EQ(Child<QSpinBox>(dialog, "spinLamIntensity")->value(), 30);
    // The record was loaded with rotate set, so it was Restore Defaults that cleared the box.
    EXPECT_FALSE(Child<QCheckBox>(dialog, "chkLRotate")->isChecked());
    Click(dialog, "btnLOk");
    EXPECT_EQ(setup.BackLaminate1.lType, 1);
    EXPECT_EQ(setup.BackLaminate1.lRotate, 0);
    EXPECT_EQ(setup.BackLaminate1.lIntensity, 30);
}

TEST(LaminateDialog, BitmapWithoutFileRefusesAndKeepsTheDialogOpen)
{
    __CardSetup setup = PatternedSetup();
    setup.FrontLaminate1.lType = 2;
    SetPath(setup.FrontLaminate1.lBmpFileName, "");
    const __CardSetup expected = CopyOf(setup);
    MessageBoxCatcher boxes;
    LPanelDlg dialog;
    dialog.setWindowTitle("Front L panel options");
    dialog.LoadSettings(setup);
    EXPECT_TRUE(RunModal(dialog, [&] {
        Click(dialog, "btnLOk");
        EXPECT_TRUE(dialog.isVisible());
        // Escape rejects a QDialog, which ends the loop without an OK.
        QTest::keyClick(&dialog, Qt::Key_Escape);
    }));
    ASSERT_EQ(boxes.Seen().size(), 1u);
    // The same words as the warning about a wrong depth, but without its line break.
    EXPECT_EQ(boxes.Seen()[0].text, QStringLiteral("Please choose monochrome (1bit) or (24bit) bitmap image."));
    ExpectEmptyFileNotice(boxes.Seen()[0]);
    EXPECT_FALSE(dialog.okClicked);
    EXPECT_TRUE(SameBytes(setup, expected));
}

// ---- Silver ----

struct SilverCase {
    const char* name;
    int type;
    const char* path;
    int index;
    // Whether OK shows the notice that the driver's own image will be used.
    bool warns;
    // 5 stands for the bitmap entry without a file, where the driver image is used.
    int storedType;
};

void PrintTo(const SilverCase& c, std::ostream* os) { *os << c.name; }

class SilverLoadAndOk : public ::testing::TestWithParam<SilverCase> {};

TEST_P(SilverLoadAndOk, ShowsTheRecordAndOkStoresTheType)
{
    const SilverCase& c = GetParam();
    __CardSetup setup = PatternedSetup();
    setup.BackSilver.SrType = c.type;
    SetPath(setup.BackSilver.SrBmpFileName, c.path);
    // Neither shown nor kept: the printer's default of -4 takes its place.
    setup.BackSilver.SrIntensity = 44;
    __CardSetup expected = CopyOf(setup);
    MessageBoxCatcher boxes;
    SrDPanelDlg dialog;
    dialog.setWindowTitle("Back Silver Dye panel options");
    dialog.SetSrIntensityMinMaxValues(dvtest::ConfigWith(-10, 60, 0, -4));
    dialog.LoadSettings(setup);
    EXPECT_EQ(Child<QComboBox>(dialog, "cboSDtype")->currentIndex(), c.index);
    EXPECT_EQ(Child<QSpinBox>(dialog, "spinSrIntensity")->value(), -4);
    // Empty in every case, even for the path of one character, which is not taken as a file name.
    EXPECT_TRUE(Child<QLineEdit>(dialog, "txtSDBMPFileName")->text().isEmpty());
    RunAndClick(dialog, "btnSDOk");
    EXPECT_TRUE(dialog.okClicked);
    EXPECT_EQ(boxes.Seen().size(), c.warns ? 1u : 0u);
    if (c.warns) {
        EXPECT_EQ(boxes.Seen()[0].text, QStringLiteral("No Silver Dye Bitmap file name is specified.\n"
                                                       "If Bitmap filename is empty then the driver image will be used."));
        // Unlike the notice of the overlay and laminate dialogs, this box belongs to the dialog.
        EXPECT_EQ(boxes.Seen()[0].parent, &dialog);
    }
    std::memset(&expected.BackSilver, 0, sizeof expected.BackSilver);
    expected.BackSilver.SrType = c.storedType;
    expected.BackSilver.SrIntensity = -4;
    EXPECT_TRUE(SameBytes(setup, expected));
}

// Types 2 and 5 share list entry 2. With the path "a" type 2 shows no file name, so OK warns and
// stores 5. Type 3 has no entry, and the index -1 is stored as the type.
INSTANTIATE_TEST_SUITE_P(
    Types, SilverLoadAndOk,
    ::testing::Values(SilverCase{"disabled", 0, "", 0, false, 0}, SilverCase{"full", 1, "", 1, false, 1},
                      SilverCase{"driver_image", 5, "", 2, true, 5},
                      SilverCase{"one_character_path", 2, "a", 2, true, 5},
                      SilverCase{"type_3", 3, "", -1, false, -1}),
    [](const ::testing::TestParamInfo<SilverCase>& info) { return std::string(info.param.name); });

TEST(SilverDialog, RestoreDefaultsGivesTheDriverImageAtTheClampedMaximum)
{
    __CardSetup setup = PatternedSetup();
    setup.FrontSilver.SrType = 1;
    // Needed although its boxes are not checked: OK without a file name opens the notice, which
    // has to be closed for the loop to end.
    MessageBoxCatcher boxes;
    SrDPanelDlg dialog;
    dialog.setWindowTitle("Front Silver Dye panel options");
    dialog.SetSrIntensityMinMaxValues(dvtest::ConfigWith(-30, 30, 0, 5));
    dialog.LoadSettings(setup);
    EXPECT_TRUE(RunModal(dialog, [&] {
        Click(dialog, "btnSDDefault");
        Click(dialog, "btnSDOk");
    }));
    EXPECT_EQ(setup.FrontSilver.SrType, 5);
    // The maximum again, not the default of 5.
    EXPECT_EQ(setup.FrontSilver.SrIntensity, 30);
}

TEST(SilverDialog, FullClearsTheFileNameAndTheBitmapEntryThenWantsANewOne)
{
    dvtest::TempDir dir;
    const std::string bmp = dir.File("s.bmp");
    dvtest::WriteFile(bmp, dvtest::MakeBmpFile(24, 10, 1));
    __CardSetup setup = PatternedSetup();
    setup.FrontSilver.SrType = 2;
    SetPath(setup.FrontSilver.SrBmpFileName, bmp);
    MessageBoxCatcher boxes;
    SrDPanelDlg dialog;
    dialog.setWindowTitle("Front Silver Dye panel options");
    dialog.LoadSettings(setup);
    QLineEdit* name = Child<QLineEdit>(dialog, "txtSDBMPFileName");
    ASSERT_EQ(name->text().toStdString(), bmp);
    // Choosing the full panel empties the file field, and going back to the bitmap entry does not
    // bring the old name back.
    Child<QComboBox>(dialog, "cboSDtype")->setCurrentIndex(1);
    EXPECT_TRUE(name->text().isEmpty());
    Child<QComboBox>(dialog, "cboSDtype")->setCurrentIndex(2);
    // OK is not refused here, in contrast to the overlay and laminate dialogs: it gives one notice
    // and stores the driver image type.
    RunAndClick(dialog, "btnSDOk");
    EXPECT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(setup.FrontSilver.SrType, 5);
    EXPECT_EQ(setup.FrontSilver.SrBmpFileName[0], '\0');
}

TEST(SilverDialog, CancelWritesNothingAndReportsNoOk)
{
    __CardSetup setup = PatternedSetup();
    setup.FrontSilver.SrType = 1;
    const __CardSetup expected = CopyOf(setup);
    SrDPanelDlg dialog;
    dialog.setWindowTitle("Front Silver Dye panel options");
    dialog.LoadSettings(setup);
    RunAndClick(dialog, "btnSDCancel");
    EXPECT_FALSE(dialog.okClicked);
    EXPECT_TRUE(SameBytes(setup, expected));
}

// ---- Pearlescent ----

TEST(PearlDialog, RestoreDefaultsGivesTheDriverImageUnturned)
{
    dvtest::TempDir dir;
    const std::string bmp = dir.File("p.bmp");
    dvtest::WriteFile(bmp, dvtest::MakeBmpFile(24, 10, 24));
    __CardSetup setup = PatternedSetup();
    setup.BackPearl.PType = 0;
    // A real file is stored with a disabled type, so the empty field after Restore Defaults is not
    // due to a missing file.
    SetPath(setup.BackPearl.PBmpFileName, bmp);
    setup.BackPearl.PRotate = 1;
    setup.BackPearl.PInvert = 1;
    MessageBoxCatcher boxes;
    PPanelDlg dialog;
    dialog.setWindowTitle("Back Pearlescent panel options");
    dialog.LoadSettings(setup);
    Click(dialog, "btnPDefault");
    // Index 1 is the bitmap entry, as this list has no entry for a full panel.
    EXPECT_EQ(Child<QComboBox>(dialog, "cboPtype")->currentIndex(), 1);
    EXPECT_TRUE(Child<QLineEdit>(dialog, "txtPBMPFileName")->text().isEmpty());
    EXPECT_FALSE(Child<QLabel>(dialog, "previewBox")->isEnabled());
    RunAndClick(dialog, "btnPOk");
    // The one box is the notice that no file name is given, raised by OK.
    EXPECT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(setup.BackPearl.PType, 5);
    EXPECT_EQ(setup.BackPearl.PRotate, 0);
    EXPECT_EQ(setup.BackPearl.PInvert, 0);
}

struct PearlCase {
    const char* name;
    int type;
    const char* path;
    int rotate, invert;
    int index;
    // Whether OK shows the notice about the driver image.
    bool message;
    int storedType, storedRotate, storedInvert;
};

void PrintTo(const PearlCase& c, std::ostream* os) { *os << c.name; }

class PearlLoadAndOk : public ::testing::TestWithParam<PearlCase> {};

TEST_P(PearlLoadAndOk, ShowsTheRecordAndOkStoresTheTypeAndMarks)
{
    const PearlCase& c = GetParam();
    __CardSetup setup = PatternedSetup();
    setup.FrontPearl.PType = c.type;
    SetPath(setup.FrontPearl.PBmpFileName, c.path);
    setup.FrontPearl.PRotate = c.rotate;
    setup.FrontPearl.PInvert = c.invert;
    __CardSetup expected = CopyOf(setup);
    MessageBoxCatcher boxes;
    PPanelDlg dialog;
    dialog.setWindowTitle("Front Pearlescent panel options");
    dialog.LoadSettings(setup);
    EXPECT_EQ(Child<QComboBox>(dialog, "cboPtype")->currentIndex(), c.index);
    RunAndClick(dialog, "btnPOk");
    // An ASSERT, so that the text is read only when there is a box.
    ASSERT_EQ(boxes.Seen().size(), c.message ? 1u : 0u);
    if (c.message) {
        EXPECT_EQ(boxes.Seen()[0].text, QStringLiteral("No pearlescent Bitmap file name is specified.\n"
                                                       "If Bitmap filename is empty then the driver image will be used."));
        EXPECT_EQ(boxes.Seen()[0].icon, QMessageBox::Information);
    }
    // Clears the path in the expected record as well: even the "/x/y.bmp" of the disabled case
    // must not survive OK.
    std::memset(&expected.FrontPearl, 0, sizeof expected.FrontPearl);
    expected.FrontPearl.PType = c.storedType;
    expected.FrontPearl.PRotate = c.storedRotate;
    expected.FrontPearl.PInvert = c.storedInvert;
    EXPECT_TRUE(SameBytes(setup, expected));
}

// A type without an entry falls back to index 0 and is stored as 0, as with types 1 and 4, whereas
// the silver list shows no entry at all for such a type. The marks are kept even when disabled,
// and an invert of 2 comes back as 1.
INSTANTIATE_TEST_SUITE_P(
    Types, PearlLoadAndOk,
    ::testing::Values(PearlCase{"disabled_marks_kept", 0, "/x/y.bmp", 1, 2, 0, false, 0, 1, 1},
                      PearlCase{"driver_image", 5, "", 0, 0, 1, true, 5, 0, 0},
                      PearlCase{"one_character_path", 2, "a", 0, 1, 1, true, 5, 0, 1},
                      PearlCase{"type_1", 1, "", 0, 0, 0, false, 0, 0, 0},
                      PearlCase{"type_4", 4, "", 1, 0, 0, false, 0, 1, 0}),
    [](const ::testing::TestParamInfo<PearlCase>& info) { return std::string(info.param.name); });

}  // namespace
