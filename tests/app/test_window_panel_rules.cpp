// The properties window's panel-button and optimisation-page rules: which
// special-panel buttons the ribbon and the combination offer for which side,
// the ribbon frame's height, the K side choice, the optimisation page for
// K-only and single-colour ribbons, and the black/mono page's side switch.
#include "ui_DvPrinterProperties.h" // generated for this program

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>

#include "RulesWindowTest.h"

using namespace dvtest;

namespace {

// One button pair as two letters, front then back: 'E' shown and enabled,
// 'D' shown and disabled, 'e' hidden and enabled, 'd' hidden and disabled.
std::string PairState(QPushButton* front, QPushButton* back)
{
    auto one = [](QPushButton* b) {
        // isHidden() tells whether the button itself was hidden, even when its page or window is
        // not on screen; isVisible() would be false for all of those and hide the rule's effect.
        const char c = b->isEnabled() ? 'E' : 'D';
        // Turns the letter to lower case: 'E' - 'A' + 'a' is 'e'. The sum is an int, hence the
        // cast back.
        return b->isHidden() ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return std::string{one(front), one(back)};
}

// Tests bring the widgets into a known state, then either call one rule directly or change a
// widget and let its signals run the rules.
class PanelRules : public RulesWindow {
protected:
    void SetUp() override
    {
        m_w = OpenOn(PrinterKind());
        ASSERT_NE(m_w, nullptr);
    }

    Ui::DvPrinterProperties& F() { return m_w->Form(); }

    // Label, swap flag and a one-entry combination list; the window's own
    // rules run on the way as they do for a user.
    void Arrange(const char* ribbon, const char* combination, bool swap)
    {
        // Swap and label come before the list, because filling the list runs the window's rules
        // and these should see the final values of both.
        F().cmboPrintnEncodeSameSide->setCurrentIndex(swap ? 1 : 0);
        F().lblRibbonType->setText(ribbon);
        // An entry added to an empty list becomes the current one, so clearing first makes the new
        // combination the selected one without a further call.
        F().cmboRibbonCombination->clear();
        F().cmboRibbonCombination->addItem(combination, QString("9X"));
    }

    // Every pair to front shown and disabled, back hidden and enabled ("De"),
    // so each change a rule makes shows.
    void PresetPairs()
    {
        // Call this after Arrange: the rules that Arrange sets off would overwrite the preset.
        for (QPushButton* b : Fronts()) {
            b->show();
            b->setEnabled(false);
        }
        for (QPushButton* b : Backs()) {
            b->hide();
            b->setEnabled(true);
        }
        // Unlike any expected size, so a frame the rule did not resize is noticed.
        F().frameRibbonInfo->resize(400, 10);
    }
    // Same order as Backs(): K, overlay, half panel, silver, pearlescent. A button missing from
    // either list would keep the state of the case before.
    std::vector<QPushButton*> Fronts()
    {
        return {F().btnFrontKextract, F().btnFrontOv, F().btnFrontHalfPanel, F().btnFrontSrExtract,
                F().btnFrontPextract};
    }
    std::vector<QPushButton*> Backs()
    {
        return {F().btnBackKextract, F().btnBackOv, F().btnBackHalfPanel, F().btnBackSrExtract, F().btnBackPextract};
    }

    PropertiesView* m_w = nullptr;
};

TEST_F(PanelRules, ButtonsFollowRibbonCombinationAndSwap)
{
    // The pair strings are read against the preset "De". "De" means no visible change, "de" that
    // the pair was hidden with its enabled flags kept, "dd" hidden and disabled, and "ED" both
    // shown with the front one enabled.
    struct Case {
        const char* ribbon;
        const char* combination;
        // With swap, "YMCKO Front" alone gives the overlay pair "DE", so the back button is the
        // enabled one; "K Back / YMCKO Front" gives "ED".
        bool swap;
        const char *k, *ov, *half, *sr, *p;
        // 155 where the silver or pearlescent pair shows and for each 1/2 ribbon, even when its
        // half-panel pair is hidden; 91 for the monochrome and holographic rows without an overlay
        // pair; 131 in the others.
        int height;
        // Text of the front overlay button. The back text is derived from it, and both are
        // expected even in rows where the pair is hidden.
        const char* ovFront;
    };
    const Case cases[] = {
        {"YMCKO", "YMCKO Front / K Back", false, "De", "ED", "dd", "de", "de", 131, "Front Overlay"},
        {"YMCKO", "YMCKO Front / YMCKO Back", false, "De", "EE", "dd", "de", "de", 131, "Front Overlay"},
        {"YMCKO", "YMCKO Front", true, "De", "DE", "dd", "de", "de", 131, "Front Overlay"},
        {"YMCKO", "K Back / YMCKO Front", true, "De", "ED", "dd", "de", "de", 131, "Front Overlay"},
        {"YMCKO", "YMC Front / K Back", false, "De", "de", "dd", "de", "de", 131, "Front Overlay"},
        // Half-panel ribbon: its pair shows; no overlay leaves the overlay pair as it was.
        {"1/2 YMCKO", "YMC Front / K Back", false, "De", "De", "ED", "de", "de", 155, "Front Overlay"},
        {"1/2 YMCKOKO", "YMCKO Front / KO Back", false, "De", "EE", "ED", "de", "de", 155, "Front Overlay"},
        {"1/2 YMCKO", "K Front / K Back", false, "De", "De", "de", "de", "de", 155, "Front Overlay"},
        {"YMCKLL", "YMCKLL Front / YMCKLL Back", false, "De", "EE", "dd", "de", "de", 131, "Front L Panel"},
        {"SDYMCKO", "SDYMCKO Front / K Back", false, "De", "ED", "dd", "ED", "de", 155, "Front Overlay"},
        {"SRDYMCKO", "SDYMCKO Front / SDYMCKO Back", false, "De", "EE", "dd", "EE", "de", 155, "Front Overlay"},
        {"SDYMCKO", "YMCKO Front", false, "De", "ED", "dd", "de", "de", 131, "Front Overlay"},
        // Pearlescent ribbon: the silver pair is always hidden.
        {"YMCPKO", "YMCPKO Front / K Back", false, "De", "ED", "dd", "de", "ED", 155, "Front Overlay"},
        {"YMCPKO", "K Front", false, "De", "de", "dd", "de", "de", 131, "Front Overlay"},
        // Monochrome and holographic ribbons: no K pair, low frame; an overlay
        // pair shown keeps its row.
        {"Black", "K Front / K Back", false, "de", "de", "dd", "de", "de", 91, "Front Overlay"},
        {"Hologram", "K Front", false, "de", "de", "dd", "de", "de", 91, "Front Overlay"},
        {"Red Monochrome", "KO Front", false, "de", "ED", "dd", "de", "de", 131, "Front Overlay"},
        {"O", "O Front / O Back", false, "de", "EE", "dd", "de", "de", 131, "Front Overlay"},
        // A label no predicate knows: the overlay pair follows the combination, K stays.
        {"XYZ", "YMCKO Front", false, "De", "ED", "dd", "de", "de", 131, "Front Overlay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ribbon) + " | " + c.combination + (c.swap ? " | swap" : ""));
        Arrange(c.ribbon, c.combination, c.swap);
        // Placed between Arrange and the direct call, so what the checks see is the work of
        // EnableDisableButtons alone.
        PresetPairs();
        // A marker no rule writes, so the text checks fail if the rule leaves the labels alone.
        F().btnFrontOv->setText("x");
        F().btnBackOv->setText("x");
        m_w->EnableDisableButtons();
        EXPECT_EQ(PairState(F().btnFrontKextract, F().btnBackKextract), c.k);
        EXPECT_EQ(PairState(F().btnFrontOv, F().btnBackOv), c.ov);
        EXPECT_EQ(PairState(F().btnFrontHalfPanel, F().btnBackHalfPanel), c.half);
        EXPECT_EQ(PairState(F().btnFrontSrExtract, F().btnBackSrExtract), c.sr);
        EXPECT_EQ(PairState(F().btnFrontPextract, F().btnBackPextract), c.p);
        EXPECT_EQ(F().frameRibbonInfo->size(), QSize(611, c.height));
        EXPECT_EQ(F().btnFrontOv->text(), QString(c.ovFront));
        // "Front L Panel" becomes "Back L Panel", so the table needs only one text per case.
        EXPECT_EQ(F().btnBackOv->text(), QString(c.ovFront).replace("Front", "Back"));
    }
}

// Checks RibbonCombinationChanged: the enabled state of the K buttons, and which side the black
// page's choice shows and whether it can be changed.
TEST_F(PanelRules, CombinationChoosesKButtonsAndKSide)
{
    struct Case {
        const char* ribbon;
        const char* combination;
        bool swap;
        bool colourPage;   // radioYMCoptimize checked
        // Set to the opposite of the result in most rows, so the rule has to act; the colour-page
        // row begins and stays disabled.
        bool sideEnabled;  // the choice's enabled state before
        const char* k;
        // The list is put on 1 (back) before the rule, so 0 means the rule moved it to the front.
        // A 1 can be a choice of the back or, without black on either side, the old value.
        int side;
        bool sideEnabledAfter;
    };
    // The side can be chosen only where both sides carry black and the black page is selected.
    // With black on one side the list goes to that side and locks: "YMCO Front / K Back" gives 1.
    // Against the preset "De", "Ed" reads as front enabled, back disabled, and the back still
    // hidden.
    const Case cases[] = {
        // The rule enables; it never shows a hidden K button.
        {"YMCKO", "YMCKO Front / K Back", false, false, false, "Ed", 0, true},
        {"YMCKO", "YMCKO Front / YMCKO Back", false, false, true, "Ee", 0, true},
        {"YMCKO", "YMCKO Front / YMCKO Back", false, true, false, "Ee", 0, false},
        {"YMCKO", "YMCO Front / K Back", false, false, true, "Dd", 1, false},
        {"YMCKO", "K Back / YMCO Front", true, false, true, "Dd", 1, false},
        {"YMCKO", "YMCKO Front", true, false, true, "De", 1, false},
        {"YMCKO", "YMCO Front", false, false, true, "Dd", 1, false}, // no black: side kept, locked
        {"Black", "K Front", false, false, true, "dd", 0, false},
        {"KdO", "KdO Front", false, false, true, "Dd", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ribbon) + " | " + c.combination + (c.colourPage ? " | colour page" : ""));
        Arrange(c.ribbon, c.combination, c.swap);
        (c.colourPage ? F().radioYMCoptimize : F().radioKOptimize)->setChecked(true);
        // After the radio buttons, since switching them runs rules of the window that may touch
        // the same widgets.
        PresetPairs();
        F().cmboKPanelFrontorBack->setCurrentIndex(1);
        // Set after the index, because a change of index runs the window's own handler; this way
        // the starting state is the one the row asks for.
        F().cmboKPanelFrontorBack->setEnabled(c.sideEnabled);
        m_w->RibbonCombinationChanged();
        EXPECT_EQ(PairState(F().btnFrontKextract, F().btnBackKextract), c.k);
        EXPECT_EQ(F().cmboKPanelFrontorBack->currentIndex(), c.side);
        EXPECT_EQ(F().cmboKPanelFrontorBack->isEnabled(), c.sideEnabledAfter);
        // The panel buttons are redone as well.
        EXPECT_EQ(F().frameRibbonInfo->height(), std::string(c.ribbon) == "Black" ? 91 : 131);
    }
}

// No rule is called by hand here. Each change goes through the list's own signal, which shows that
// the rules are connected.
TEST_F(PanelRules, ChangingTheCombinationRunsTheRules)
{
    F().lblRibbonType->setText("YMCKO");
    F().cmboRibbonCombination->clear();
    // The entry's data begins with the number the window reports: "4FrontYmckoBackK" gives 4 and
    // "2FrontYmcoBackK" gives 2.
    F().cmboRibbonCombination->addItem("YMCKO Front / K Back", QString("4FrontYmckoBackK"));
    F().cmboRibbonCombination->addItem("YMCO Front / K Back", QString("2FrontYmcoBackK"));
    // The first entry became current when it was added, so this changes nothing; the states
    // checked next come from that earlier change.
    F().cmboRibbonCombination->setCurrentIndex(0);
    EXPECT_EQ(PairState(F().btnFrontOv, F().btnBackOv), "ED");
    EXPECT_EQ(F().cmboKPanelFrontorBack->currentIndex(), 0);
    EXPECT_EQ(m_w->GetPPDRibbonCombinationIndex(), 4);
    F().cmboRibbonCombination->setCurrentIndex(1);
    EXPECT_EQ(F().cmboKPanelFrontorBack->currentIndex(), 1);
    EXPECT_FALSE(F().btnFrontKextract->isEnabled());
    EXPECT_FALSE(F().btnBackKextract->isEnabled());
    EXPECT_EQ(m_w->GetPPDRibbonCombinationIndex(), 2);
    // Leaves no current entry and so no data to read a number from; the index must then be 0.
    F().cmboRibbonCombination->clear();
    EXPECT_EQ(m_w->GetPPDRibbonCombinationIndex(), 0);
}

TEST_F(PanelRules, OptimisationPageForKOnlyAndSingleColourRibbons)
{
    // A row whose values equal the presets of the loop, such as YMCKO, says that the rule leaves
    // the page as it is.
    struct Case {
        const char* label;
        int page;              // -1: left as it was (1)
        bool kRadio, ymcRadio; // enabled
        bool ymcChecked;
        bool sideHidden;
        const char* tabText;   // "" left as it was
        const char* kText;
    };
    // "kdo" is there because the label is matched without regard to case. KrO and KO move to page
    // 0 and uncheck the colour radio, whereas the single-colour and holographic labels keep page
    // and check mark and only lose the choice.
    const Case cases[] = {
        {"KdO", 1, false, true, true, true, "K-Dye Optimization", "x"},
        {"kdo", 1, false, true, true, true, "K-Dye Optimization", "x"},
        {"KrO", 0, true, false, false, false, "Optimization", "Black/Mono Panel"},
        {"KO", 0, true, false, false, false, "Optimization", "Black/Mono Panel"},
        {"Black", -1, true, false, true, false, "Optimization", "Black/Mono Panel"},
        {"Red Monochrome", -1, true, false, true, false, "Optimization", "Black/Mono Panel"},
        {"Metallic Monochrome", -1, true, false, true, false, "Optimization", "Black/Mono Panel"},
        {"Metallic Gold", -1, true, false, true, false, "Optimization", "Black/Mono Panel"},
        {"Hologram", -1, true, false, true, false, "Optimization", "Black/Mono Panel"},
        {"YMCKO", -1, false, true, true, false, "", "x"},
        {"O", -1, false, true, true, false, "", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        F().lblRibbonType->setText(c.label);
        // Checking the radio can itself switch the page, so the page is set after it.
        F().radioYMCoptimize->setChecked(true);
        F().OptimzationsTab->setCurrentIndex(1);
        // The enabled states begin the wrong way round for a black ribbon, so the rows expecting
        // true, false prove that the rule set both.
        F().radioKOptimize->setEnabled(false);
        F().radioYMCoptimize->setEnabled(true);
        F().cmboKPanelFrontorBack->show();
        F().frameSelectCardSide->show();
        F().chkYMCRatio->setEnabled(false);
        // "tab" here and "x" below are markers: a row that expects them back expects the text
        // untouched.
        F().tabWidget->setTabText(3, "tab");
        F().radioKOptimize->setText("x");
        m_w->DisableYMCOptimizationTab();
        EXPECT_EQ(F().OptimzationsTab->currentIndex(), c.page < 0 ? 1 : c.page);
        EXPECT_EQ(F().radioKOptimize->isEnabled(), c.kRadio);
        EXPECT_EQ(F().radioYMCoptimize->isEnabled(), c.ymcRadio);
        EXPECT_EQ(F().radioYMCoptimize->isChecked(), c.ymcChecked);
        EXPECT_EQ(F().cmboKPanelFrontorBack->isHidden(), c.sideHidden);
        EXPECT_EQ(F().frameSelectCardSide->isHidden(), c.sideHidden);
        // Shares the column of the hidden side choice, because in this table the ratio box is
        // enabled in just the K-dye rows that hide it.
        EXPECT_EQ(F().chkYMCRatio->isEnabled(), c.sideHidden);
        // *c.tabText looks at the first character, which is the terminator for "", so an empty
        // entry stands for the marker "tab".
        EXPECT_EQ(F().tabWidget->tabText(3), QString(*c.tabText ? c.tabText : "tab"));
        EXPECT_EQ(F().radioKOptimize->text(), QString(c.kText));
    }
}

// The window as it opens on a printer with that ribbon.
TEST_F(PanelRules, OpenStatesByRibbon)
{
    // The first two members differ on purpose: a printer reporting "KO" is labelled KrO, "BLACK"
    // becomes Monochrome and "HOLO OVERLAY" becomes O. The rules work on the label.
    struct Case {
        const char* printer;
        const char* label;
        int page;
        bool kRadio, ymcRadio, ymcChecked;
        const char* tabText;
        // Serves two checks: the media button is enabled, and the K pair is not hidden. Both fail
        // together for Monochrome and O.
        bool mediaInfo;
        int height;
    };
    const Case cases[] = {
        {"YMCKO", "YMCKO", 0, true, true, false, "Image Optimization", true, 131},
        {"KdO", "KdO", 1, false, true, true, "K-Dye Optimization", true, 131},
        {"KO", "KrO", 0, true, false, false, "Optimization", true, 131},
        {"BLACK", "Monochrome", 0, true, false, false, "Optimization", false, 91},
        {"HOLO OVERLAY", "O", 0, true, true, false, "Image Optimization", false, 131}, // the overlay pair keeps its row
        {"1/2 YMCKO", "1/2 YMCKO", 0, true, true, false, "Image Optimization", true, 155},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer);
        PrinterKind printer;
        printer.ribbon = c.printer;
        // Each case opens a window of its own, so nothing set by an earlier case can leak in; the
        // fixture's m_w plays no part.
        PropertiesView* w = OpenOn(printer);
        Ui::DvPrinterProperties& f = w->Form();
        EXPECT_EQ(f.lblRibbonType->text(), QString(c.label));
        EXPECT_EQ(f.OptimzationsTab->currentIndex(), c.page);
        EXPECT_EQ(f.radioKOptimize->isEnabled(), c.kRadio);
        EXPECT_EQ(f.radioYMCoptimize->isEnabled(), c.ymcRadio);
        EXPECT_EQ(f.radioYMCoptimize->isChecked(), c.ymcChecked);
        EXPECT_EQ(f.tabWidget->tabText(3), QString(c.tabText));
        EXPECT_EQ(f.btnMediaInfo->isEnabled(), c.mediaInfo);
        EXPECT_EQ(f.frameRibbonInfo->height(), c.height);
        // One-colour and holographic ribbons hide the K pair.
        EXPECT_EQ(f.btnFrontKextract->isHidden(), !c.mediaInfo);
        // None of these ribbons is pearlescent, so the pair must be hidden in every case.
        EXPECT_TRUE(f.btnFrontPextract->isHidden());
    }
}

TEST_F(PanelRules, ColourAndBlackRadiosSwitchThePage)
{
    F().lblRibbonType->setText("YMCKO");
    F().cmboRibbonCombination->clear();
    // Black on both sides, so the side choice is open on the black page and the lock seen on the
    // colour page is due to the page alone.
    F().cmboRibbonCombination->addItem("YMCKO Front / YMCKO Back", QString("1FrontYmckoBackYmcko"));
    F().radioYMCoptimize->setChecked(true);
    EXPECT_EQ(F().OptimzationsTab->currentIndex(), 1);
    EXPECT_FALSE(F().cmboKPanelFrontorBack->isEnabled());
    F().radioKOptimize->setChecked(true);
    EXPECT_EQ(F().OptimzationsTab->currentIndex(), 0);
    EXPECT_TRUE(F().cmboKPanelFrontorBack->isEnabled());
    EXPECT_EQ(F().cmboKPanelFrontorBack->currentIndex(), 0);

    // Pages 2 and 3 do not exist.
    m_w->EnableOvWidget(true);
    // Both calls ask for pages the stack lacks, and the current page must stay 0.
    m_w->EnableHalfPanelWidget(true);
    EXPECT_EQ(F().OptimzationsTab->currentIndex(), 0);
    // Called with false it must not bring up the colour page, which is page 1.
    m_w->EnableYMCWidget(false);
    EXPECT_EQ(F().OptimzationsTab->currentIndex(), 0);
}

// One page shows two records in turn, so the shown side has to be stored before the other is
// loaded; the reverse order would lose the edit or write it to the wrong side.
TEST_F(PanelRules, SideSwitchKeepsTheShownSidesEdits)
{
    // Start values that differ from each other and from the edits below, so every number can be
    // traced to the record or the page it came from.
    m_w->m_workingCardSetup.FrontImageSettings.ThresholdK = 60;
    m_w->m_workingCardSetup.BackImageSettings.ThresholdK = 200;
    F().cmboKPanelFrontorBack->setEnabled(true);
    F().cmboKPanelFrontorBack->setCurrentIndex(0);
    F().sliderThresholdK->setValue(77); // edit of the front

    // Leaving the front stores 77 there in place of 60, then the back's 200 is loaded into the
    // slider.
    F().cmboKPanelFrontorBack->setCurrentIndex(1);
    EXPECT_EQ(m_w->m_workingCardSetup.FrontImageSettings.ThresholdK, 77);
    EXPECT_EQ(F().sliderThresholdK->value(), 200);

    // -1 (a cleared list) stores the shown side and shows nothing new.
    F().sliderThresholdK->setValue(99);
    // The back is the side shown, so the 99 goes there and the front keeps 77.
    m_w->ShowFrontBackKOptimization(-1);
    EXPECT_EQ(m_w->m_workingCardSetup.BackImageSettings.ThresholdK, 99);
    EXPECT_EQ(m_w->m_workingCardSetup.FrontImageSettings.ThresholdK, 77);
    EXPECT_EQ(F().sliderThresholdK->value(), 99);

    // The page still shows the back: the front record takes the page only
    // through the front copy.
    F().sliderThresholdK->setValue(150);
    // Copies the page into the front record whichever side is shown: the front takes 150 while the
    // back keeps 99.
    m_w->GetMonoOptTabValues();
    EXPECT_EQ(m_w->m_workingCardSetup.FrontImageSettings.ThresholdK, 150);
    EXPECT_EQ(m_w->m_workingCardSetup.BackImageSettings.ThresholdK, 99);

    // Leaving the back stores the page's 150 over its 99, then the front's own 150 is shown.
    F().cmboKPanelFrontorBack->setCurrentIndex(0);
    EXPECT_EQ(m_w->m_workingCardSetup.BackImageSettings.ThresholdK, 150);
    EXPECT_EQ(F().sliderThresholdK->value(), 150);
}

} // namespace
