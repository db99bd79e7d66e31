// The properties window's predicates: what the ribbon label, the printer's
// sides and encoder labels say, the printer ribbon's entry of the PPD ribbon
// table, and whether the printer's ribbon differs from the PPD's.
#include "ui_DvPrinterProperties.h" // generated for this program

#include <QLabel>

#include "CardSetupTab.h"
#include "RulesWindowTest.h"

using namespace dvtest;

namespace {

// Runs the properties window's label and ribbon checks over tables of inputs. SetUp opens one
// window for a test and keeps it in m_w; the label tests write text straight into the form's
// labels and then ask the predicates. The changed-ribbon tests either set the printer's ribbon
// name and the stored index by hand, or reopen the window on an edited PPD so that both come from
// the open. Rows of a table share state, so each row sets what it depends on before it checks.
class Predicates : public RulesWindow {
protected:
    void SetUp() override
    {
        m_w = OpenOn(PrinterKind());
        // A fatal failure in SetUp keeps the test body from running, so the tests use m_w without
        // checking it.
        ASSERT_NE(m_w, nullptr);
    }
    PropertiesView* m_w = nullptr;
};

TEST_F(Predicates, RibbonLabels)
{
    struct Case {
        const char* label;
        bool mono, holo, half, lam, pearl, silver;
    };
    // Near misses matter here: "Hologram" counts as monochrome while a lone "O" in either case is
    // the hologram ribbon, "silver" is monochrome but "Silver Dye" is nothing, and "YMCKLL Front"
    // is no laminate although "ymckll" is.
    const Case cases[] = {
        {"YMCKO", false, false, false, false, false, false},
        {"Hologram", true, false, false, false, false, false},
        {"O", false, true, false, false, false, false},
        {"o", false, true, false, false, false, false},
        {"KdO", false, false, false, false, false, false},
        {"KrO", false, false, false, false, false, false},
        {"Red Monochrome", true, false, false, false, false, false},
        {"Metallic Monochrome", true, false, false, false, false, false},
        {"Black", true, false, false, false, false, false},
        {"silver", true, false, false, false, false, false},
        {"Silver Dye", false, false, false, false, false, false},
        {"1/2 YMCKO", false, false, true, false, false, false},
        {"1/2 Y1/2 M1/2 CKOKO", false, false, true, false, false, false},
        {"ymckll", false, false, false, true, false, false},
        {"YMCKLL Front", false, false, false, false, false, false},
        {"YMCPKO", false, false, false, false, true, false},
        {"SDYMCKO", false, false, false, false, false, true},
        {"SrDYMCKO", false, false, false, false, false, true},
        {"", false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        m_w->Form().lblRibbonType->setText(c.label);
        // All six predicates are asked for each label, so one that answers true for another's
        // ribbon fails too; no row expects more than one true.
        EXPECT_EQ(m_w->IsMonochromeRibbon(), c.mono);
        EXPECT_EQ(m_w->IsHologramRibbon(), c.holo);
        EXPECT_EQ(m_w->IsHalfPanelRibbon(), c.half);
        EXPECT_EQ(m_w->IsLPanelRibbon(), c.lam);
        EXPECT_EQ(m_w->IsPpanelRibbon(), c.pearl);
        EXPECT_EQ(m_w->IsSilverPanelRibbon(), c.silver);
    }
}

TEST_F(Predicates, PrinterSidesAndEncoderLabels)
{
    // "xSingle" passes and "single sided" does not: the match heeds case but not position. An
    // empty label is not single-sided.
    const std::pair<const char*, bool> sides[] = {
        {"Single Sided", true}, {"single sided", false}, {"Dual Sided", false}, {"xSingle", true}, {"", false},
    };
    for (const auto& c : sides) {
        SCOPED_TRACE(c.first);
        m_w->Form().PrinterTypeLabel->setText(c.first);
        EXPECT_EQ(m_w->IsSingleSidePrinter(), c.second);
    }
    // Only the whole word "no", in any case, means there is no encoder. "NO " with its trailing
    // space, "None" and an empty label all count as available.
    const std::pair<const char*, bool> encoders[] = {
        {"No", false}, {"no", false}, {"NO", false}, {"", true}, {"None", true}, {"Yes", true}, {"NO ", true},
    };
    for (const auto& c : encoders) {
        SCOPED_TRACE(c.first);
        m_w->Form().lblMagEncoder->setText(c.first);
        EXPECT_EQ(m_w->IsMagEncodingAvailable(), c.second);
    }
}

TEST_F(Predicates, PrinterRibbonToTableEntry)
{
    // The expected text is the whole table entry, leading index included: "SDYMCKO" gives
    // "14SRDYMCKO", entry 14. A name without an entry, or an empty one, gives an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"KO", "6KRO"},
        {"ko", "6KRO"},
        {"kdo", "5KDO"},
        {"YMCKO", "0YMCKO"}, // not a later entry that also holds it
        {"YMCKOK", "1YMCKOK"},
        {"1/2 YMCKOKO", "3 1/2 YMCKOKO"},
        {"1/2 YMCKO", "2 1/2 YMCKO"},
        {"Black", "7BLACK"},
        // The printer's own names of the silver-dye and holographic ribbons.
        {"SDYMCKO", "14SRDYMCKO"},
        {"HOLO OVERLAY", "15HOLOGRAM"},
        {"Holo Overlay", "15HOLOGRAM"},
        {"XYZ", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        const QString entry = m_w->RibbonTypeToPpdRibbonType(c.first);
        EXPECT_EQ(entry, QString(c.second));
    }
}

TEST_F(Predicates, RibbonChangedAgainstTheStoredType)
{
    struct Case {
        const char* printer;
        int stored;
        bool changed;
    };
    // "SDYMCKO" maps to entry 14, so stored 14 is unchanged and stored 0 is changed. The unknown
    // "XYZ" behaves like entry 0: unchanged against 0, changed against 3. Stored -1 and 16, and an
    // empty printer name, never report a change.
    const Case cases[] = {
        {"YMCKO", 0, false},  {"YMCKO", 5, true},        {"KO", 6, false},     {"SDYMCKO", 14, false},
        {"SDYMCKO", 0, true}, {"HOLO OVERLAY", 15, false}, {"XYZ", 0, false},  {"XYZ", 3, true},
        {"YMCKO", -1, false}, {"YMCKO", 16, false},      {"", 5, false},       {"", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.printer) + " " + std::to_string(c.stored));
        // This member is static and outlives a window, so a row that did not set it would compare
        // the previous row's name.
        CardSetupTab::m_RibbonNameFromPrinter = c.printer;
        m_w->m_cardSetup.RibbonInfo.RibbonName = c.stored;
        EXPECT_EQ(m_w->IsRibbonTypeChanged(), c.changed);
    }
}

// The stored type as the window reads it from the queue's PPD.
TEST_F(Predicates, RibbonChangedReadFromThePPD)
{
    struct Case {
        const char* what;
        const char* ribbon;
        PPDEdits edits;
        int stored;
        bool changed;
    };
    // The last row renames the option at its opening, default and closing lines together, which
    // leaves the PPD without a RibbonName option but still balanced; the stored index is then -1
    // and no change is reported.
    const Case cases[] = {
        {"silver dye stored", "SDYMCKO", {{"*DefaultRibbonName: 0YMCKO", "*DefaultRibbonName: 14SRDYMCKO"}}, 14, false},
        {"silver dye installed, YMCKO stored", "SDYMCKO", {}, 0, true},
        {"no ribbon option", "KdO",
         {{"*OpenUI *RibbonName/", "*OpenUI *RibbonNameX/"},
          {"*DefaultRibbonName: 0YMCKO", "*DefaultRibbonNameX: 0YMCKO"},
          {"*CloseUI: *RibbonName\n", "*CloseUI: *RibbonNameX\n"}},
         -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrinterKind printer;
        printer.ribbon = c.ribbon;
        // The checks go through the window returned here, as m_w was set by SetUp from a plain
        // PrinterKind and unedited PPD.
        PropertiesView* w = OpenOn(printer, c.edits);
        EXPECT_EQ(w->m_cardSetup.RibbonInfo.RibbonName, c.stored);
        EXPECT_EQ(w->m_cardSetup.CardSource, 1); // the rest of the PPD still reads
        EXPECT_EQ(CardSetupTab::m_RibbonNameFromPrinter, QString(c.ribbon));
        EXPECT_EQ(w->IsRibbonTypeChanged(), c.changed);
    }
}

} // namespace
