/*
 * Table-driven checks of how a reported ribbon name, a duplex flag and a combination number become
 * a print plan, and how that plan becomes the list of pages for one card. Both halves work on the
 * RibbonInfo inside a zeroed __CardSetup: GetPrintingDetails writes side codes and switches into
 * it, then InitPages or InitPagesUlta reads the setup to build PageSequence. The order matters,
 * because page building depends on switches the plan has set. The last test leaves the planning
 * step out and sets those switches by hand. Each test builds its own configuration after PPD has
 * been removed from the environment.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CardSetup.h"
#include "DvImageTypes.h"
#include "DvPPDConfig.h"
#include "DvPrintingDetails.h"

namespace {

// Every 0/1 switch of the plan by name, so a case lists only the ones set.
struct NamedSwitch {
    const char* name;
    // A pointer to member, so one loop can read any switch of any plan as r.*field.
    int __RibbonDetail::*field;
};

// A switch missing from this list is never compared, and a case that names it fails as unknown.
// IsFrontOv2 and IsBackOv2 appear in no switch set below, so every case requires them to be 0.
const NamedSwitch kAllSwitches[] = {
    {"FrontKExtraction", &__RibbonDetail::FrontKExtraction},
    {"BackKExtraction", &__RibbonDetail::BackKExtraction},
    {"IsFrontOv", &__RibbonDetail::IsFrontOv},
    {"IsFrontOv2", &__RibbonDetail::IsFrontOv2},
    {"IsBackOv", &__RibbonDetail::IsBackOv},
    {"IsBackOv2", &__RibbonDetail::IsBackOv2},
    {"IsFrontColorRibbon", &__RibbonDetail::IsFrontColorRibbon},
    {"IsBackColorRibbon", &__RibbonDetail::IsBackColorRibbon},
    {"IsFrontP", &__RibbonDetail::IsFrontP},
    {"IsBackP", &__RibbonDetail::IsBackP},
    {"IsFrontSr", &__RibbonDetail::IsFrontSr},
    {"IsBackSr", &__RibbonDetail::IsBackSr},
    {"IsFrontD", &__RibbonDetail::IsFrontD},
    {"IsBackD", &__RibbonDetail::IsBackD},
    {"IsFrontL1", &__RibbonDetail::IsFrontL1},
    {"IsFrontL2", &__RibbonDetail::IsFrontL2},
    {"IsBackL1", &__RibbonDetail::IsBackL1},
    {"IsBackL2", &__RibbonDetail::IsBackL2},
};

// Switch sets of the plans, named as in the plan table.
const char* const NONE = "";
// In these sets a K extraction switch is on only where colour and K share a side. F_YMCKO has
// FrontKExtraction, while F_YMCO_B_K, with K on the other side, has none.
const char* const F_YMCKO = "FrontKExtraction IsFrontOv IsFrontColorRibbon";
const char* const B_YMCKO = "BackKExtraction IsBackOv IsBackColorRibbon";
const char* const YMCKO_BOTH =
    "FrontKExtraction BackKExtraction IsFrontOv IsBackOv IsFrontColorRibbon IsBackColorRibbon";
// The side that gets K alone adds no switch of its own; only its side code 3 in the table shows
// that it is printed.
const char* const F_YMCO_B_K = "IsFrontOv IsFrontColorRibbon";
const char* const B_YMCO_F_K = "IsBackOv IsBackColorRibbon";
// The KO side adds its overlay switch but neither a colour nor a K extraction switch, which is how
// this set differs from YMCKO on both sides.
const char* const F_YMCKO_B_KO = "FrontKExtraction IsFrontOv IsBackOv IsFrontColorRibbon";
const char* const B_YMCKO_F_KO = "BackKExtraction IsFrontOv IsBackOv IsBackColorRibbon";
const char* const F_YMCPKO = "FrontKExtraction IsFrontOv IsFrontColorRibbon IsFrontP";
const char* const B_YMCPKO = "BackKExtraction IsBackOv IsBackColorRibbon IsBackP";
const char* const YMCPKO_BOTH = "FrontKExtraction BackKExtraction IsFrontOv IsBackOv "
                                "IsFrontColorRibbon IsBackColorRibbon IsFrontP IsBackP";
const char* const F_YMCPO_B_K = "IsFrontOv IsFrontColorRibbon IsFrontP";
const char* const B_YMCPO_F_K = "IsBackOv IsBackColorRibbon IsBackP";
const char* const F_OV = "IsFrontOv";
const char* const B_OV = "IsBackOv";
const char* const BOTH_OV = "IsFrontOv IsBackOv";
const char* const F_YMCKLL = "FrontKExtraction IsFrontColorRibbon IsFrontL1 IsFrontL2";
const char* const B_YMCKLL = "BackKExtraction IsBackColorRibbon IsBackL1 IsBackL2";
const char* const YMCKLL_BOTH = "FrontKExtraction BackKExtraction IsFrontColorRibbon "
                                "IsBackColorRibbon IsFrontL1 IsFrontL2 IsBackL1 IsBackL2";
// With the two L panels split, each side has its L1 switch and neither has L2. F_YMCLL_B_K keeps
// both on the colour side, so IsFrontL1 and IsFrontL2 are on together.
const char* const F_YMCL_B_KL = "IsFrontColorRibbon IsFrontL1 IsBackL1";
const char* const B_YMCL_F_KL = "IsBackColorRibbon IsFrontL1 IsBackL1";
const char* const F_YMCLL_B_K = "IsFrontColorRibbon IsFrontL1 IsFrontL2";
const char* const B_YMCLL_F_K = "IsBackColorRibbon IsBackL1 IsBackL2";
const char* const F_SRD = "FrontKExtraction IsFrontOv IsFrontColorRibbon IsFrontSr IsFrontD";
const char* const B_SRD = "BackKExtraction IsBackOv IsBackColorRibbon IsBackSr IsBackD";
const char* const SRD_BOTH = "FrontKExtraction BackKExtraction IsFrontOv IsBackOv IsFrontColorRibbon "
                             "IsBackColorRibbon IsFrontSr IsBackSr IsFrontD IsBackD";
const char* const F_SRDO_B_K = "IsFrontOv IsFrontColorRibbon IsFrontSr IsFrontD";
const char* const B_SRDO_F_K = "IsBackOv IsBackColorRibbon IsBackSr IsBackD";

struct PlanCase {
    const char* printerRibbon;  // as the printer reports it
    int duplex;
    // In the simplex rows a back choice is its front counterpart plus 24: YMCKO prints the front
    // with 0 and the back with 24, YMCPKO with 9 and 33.
    int combination;
    // Side codes, as the rows pair them with the switch sets: 1 is YMCO, 2 is YMCKO, 3 is K or
    // another single panel, 4 is KO, and 0 is a side without a plan.
    int front;
    int back;
    const char* switches;  // names of the switches that are 1
    // Follows from the ribbon name alone: it stays true even in rows where the combination matches
    // no side and both codes are 0.
    bool half;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe a failing case.
// Without it the struct would be dumped as raw bytes, pointers included.
std::ostream& operator<<(std::ostream& os, const PlanCase& c)
{
    return os << "\"" << c.printerRibbon << "\" duplex " << c.duplex << " combination " << c.combination;
}

// The same number can mean different plans on different ribbons: duplex 28 gives 1 and 3 on YMCKO
// but 3 and 2 on YMCKOK. A simplex number the ribbon does not know gives 0 and 0 with no switches.
// A duplex number it does not know falls back to a plan of that ribbon, so 99 on YMCKOK gives 2
// and 3, and -7 on half-panel YMCKO gives 2 and 2. Rows with such numbers pin these fallbacks and
// should stay when the table grows.
const PlanCase kPlanCases[] = {
    // YMCKO; an empty or unknown name plans the same
    {"YMCKO", 0, 0, 2, 0, F_YMCKO, false},
    {"YMCKO", 0, 24, 0, 2, B_YMCKO, false},
    {"YMCKO", 0, 1, 0, 0, NONE, false},
    {"YMCKO", 0, 9, 0, 0, NONE, false},
    {"YMCKO", 1, 1, 2, 2, YMCKO_BOTH, false},
    {"YMCKO", 1, 25, 2, 2, YMCKO_BOTH, false},
    {"YMCKO", 1, 26, 3, 1, B_YMCO_F_K, false},
    {"YMCKO", 1, 0, 1, 3, F_YMCO_B_K, false},
    {"YMCKO", 1, 27, 1, 3, F_YMCO_B_K, false},
    {"YMCKO", 1, 28, 1, 3, F_YMCO_B_K, false},
    {"YMCKO", 1, 29, 1, 3, F_YMCO_B_K, false},
    {"YMCKO", 2, 1, 2, 2, YMCKO_BOTH, false},  // any non-zero duplex
    {"ymcko", 0, 0, 2, 0, F_YMCKO, false},
    {"", 0, 24, 0, 2, B_YMCKO, false},
    {"", 1, 0, 1, 3, F_YMCO_B_K, false},
    {"NO SUCH RIBBON", 1, 26, 3, 1, B_YMCO_F_K, false},
    {"NO SUCH RIBBON", 0, 12, 0, 0, NONE, false},
    // YMCKOK
    {"YMCKOK", 0, 0, 2, 0, F_YMCKO, false},
    {"YMCKOK", 0, 24, 0, 2, B_YMCKO, false},
    {"YMCKOK", 0, 4, 0, 0, NONE, false},
    {"YMCKOK", 1, 1, 2, 2, YMCKO_BOTH, false},
    {"YMCKOK", 1, 25, 2, 2, YMCKO_BOTH, false},
    {"YMCKOK", 1, 2, 1, 3, F_YMCO_B_K, false},
    {"YMCKOK", 1, 26, 3, 1, B_YMCO_F_K, false},
    {"YMCKOK", 1, 28, 3, 2, B_YMCKO, false},
    {"YMCKOK", 1, 4, 2, 3, F_YMCKO, false},
    {"YMCKOK", 1, 99, 2, 3, F_YMCKO, false},
    // half-panel YMCKO
    {"1/2 YMCKO", 0, 0, 2, 0, F_YMCKO, true},
    {"1/2 Y1/2 M1/2 CKO", 0, 24, 0, 2, B_YMCKO, true},
    {"1/2 YMCKO", 0, 5, 0, 0, NONE, true},
    {"1/2 YMCKO", 1, 0, 2, 2, YMCKO_BOTH, true},
    {"1/2 YMCKO", 1, 26, 2, 2, YMCKO_BOTH, true},
    {"1/2 YMCKO", 1, -7, 2, 2, YMCKO_BOTH, true},
    // half-panel YMCKOKO
    {"1/2 YMCKOKO", 0, 0, 2, 0, F_YMCKO, true},
    {"1/2 YMCKOKO", 0, 24, 0, 2, B_YMCKO, true},
    {"1/2 Y1/2 M1/2 CKOKO", 0, 29, 0, 0, NONE, true},
    {"1/2 YMCKOKO", 1, 1, 2, 2, YMCKO_BOTH, true},
    {"1/2 YMCKOKO", 1, 25, 2, 2, YMCKO_BOTH, true},
    {"1/2 YMCKOKO", 1, 29, 4, 2, B_YMCKO_F_KO, true},
    {"1/2 YMCKOKO", 1, 5, 2, 4, F_YMCKO_B_KO, true},
    {"1/2 YMCKOKO", 1, 0, 2, 4, F_YMCKO_B_KO, true},
    // YMCPKO
    {"YMCPKO", 0, 9, 5, 0, F_YMCPKO, false},
    {"YMCPKO", 0, 33, 0, 5, B_YMCPKO, false},
    {"YMCPKO", 0, 0, 0, 0, NONE, false},
    {"YMCPKO", 1, 10, 5, 5, YMCPKO_BOTH, false},
    {"YMCPKO", 1, 34, 5, 5, YMCPKO_BOTH, false},
    {"YMCPKO", 1, 35, 3, 6, B_YMCPO_F_K, false},
    {"YMCPKO", 1, 11, 6, 3, F_YMCPO_B_K, false},
    {"YMCPKO", 1, 9, 6, 3, F_YMCPO_B_K, false},
    // KdO
    {"KDO", 0, 16, 7, 0, F_OV, false},
    {"KDO", 0, 40, 0, 7, B_OV, false},
    {"KDO", 0, 17, 0, 0, NONE, false},
    {"KDO", 1, 0, 7, 7, BOTH_OV, false},
    {"KDO", 1, 41, 7, 7, BOTH_OV, false},
    // KrO, also reported as "KO"
    {"KRO", 0, 14, 8, 0, F_OV, false},
    {"KO", 0, 38, 0, 8, B_OV, false},
    {"KRO", 0, 16, 0, 0, NONE, false},
    {"KRO", 1, 3, 8, 8, BOTH_OV, false},
    // single-colour ribbons
    {"BLACK", 0, 12, 3, 0, NONE, false},
    {"BLACK", 0, 36, 0, 3, NONE, false},
    {"BLACK", 0, 22, 0, 0, NONE, false},
    {"BLACK", 1, 13, 3, 3, NONE, false},
    {"WHITE", 0, 12, 3, 0, NONE, false},
    {"MONO WHITE", 1, 0, 3, 3, NONE, false},
    {"RED", 0, 36, 0, 3, NONE, false},
    {"BLUE", 1, 1, 3, 3, NONE, false},
    {"GOLD", 0, 12, 3, 0, NONE, false},
    {"SILVER", 0, 36, 0, 3, NONE, false},
    {"Silver", 1, 47, 3, 3, NONE, false},
    // YMCKLL: never an overlay switch
    {"YMCKLL", 0, 6, 9, 0, F_YMCKLL, false},
    {"YMCKLL", 0, 30, 0, 9, B_YMCKLL, false},
    {"YMCKLL", 0, 7, 0, 0, NONE, false},
    {"YMCKLL", 1, 7, 9, 9, YMCKLL_BOTH, false},
    {"YMCKLL", 1, 31, 9, 9, YMCKLL_BOTH, false},
    {"YMCKLL", 1, 18, 10, 3, F_YMCLL_B_K, false},
    {"YMCKLL", 1, 32, 12, 11, B_YMCL_F_KL, false},
    {"YMCKLL", 1, 42, 3, 10, B_YMCLL_F_K, false},
    {"YMCKLL", 1, 8, 11, 12, F_YMCL_B_KL, false},
    {"YMCKLL", 1, 0, 11, 12, F_YMCL_B_KL, false},
    // SrDYMCKO
    {"SDYMCKO", 0, 19, 13, 0, F_SRD, false},
    {"SRDYMCKO", 0, 43, 0, 13, B_SRD, false},
    {"SDYMCKO", 0, 21, 0, 0, NONE, false},
    {"SDYMCKO", 1, 21, 13, 13, SRD_BOTH, false},
    {"SDYMCKO", 1, 45, 13, 13, SRD_BOTH, false},
    {"SDYMCKO", 1, 44, 3, 14, B_SRDO_F_K, false},
    {"SDYMCKO", 1, 20, 14, 3, F_SRDO_B_K, false},
    {"SDYMCKO", 1, 19, 14, 3, F_SRDO_B_K, false},
    // hologram overlay, in any case
    {"holo overlay", 0, 22, 3, 0, NONE, false},
    {"HOLO OVERLAY", 0, 46, 0, 3, NONE, false},
    {"Holo Overlay", 0, 12, 0, 0, NONE, false},
    {"HOLO OVERLAY", 1, 0, 3, 3, NONE, false},
};

class PlanTest : public ::testing::TestWithParam<PlanCase> {
protected:
    // CUPS passes a filter the path of its PPD in this variable. It is cleared once, before the
    // suite's first test constructs a configuration, so the results do not depend on the shell
    // that runs them.
    static void SetUpTestSuite() { unsetenv("PPD"); }
};

TEST_P(PlanTest, SideCodesAndSwitches)
{
    const PlanCase& c = GetParam();
    DvPPDConfig config;
    DvPrintingDetails details(config);

    __CardSetup setup;
    // Zeroing gives every output a known start, so a switch that planning leaves alone compares as
    // 0 instead of as stack garbage.
    std::memset(&setup, 0, sizeof(setup));
    __RibbonDetail& r = setup.RibbonInfo;
    r.RibbonCombination = c.combination;
    // An arbitrary marker, like the default text below: the checks at the end show that planning
    // neither uses it up nor overwrites it.
    r.RibbonName = 3;
    std::strcpy(r.DefaultRibbonCombination, "0FrontYmcko");
    // The copy is unbounded, so a ribbon name added to the table must fit the field together with
    // its terminator.
    std::strcpy(r.PrinterRibbonName, c.printerRibbon);

    details.GetPrintingDetails(&r, c.duplex);

    EXPECT_EQ(r.FrontRibbon, c.front);
    EXPECT_EQ(r.BackRibbon, c.back);
    EXPECT_EQ(r.HalfPanelRibbon, c.half);

    // The names are split at white space into a set. Each known switch then takes its own name
    // out, which leaves only names that match no switch.
    std::set<std::string> expected;
    std::istringstream names(c.switches);
    for (std::string n; names >> n;)
        expected.insert(n);
    for (const NamedSwitch& s : kAllSwitches) {
        // erase returns how many elements it removed, so this is 1 for a listed switch and 0 for
        // the others. Switches that must be off are therefore checked too, not just those that
        // must be on.
        const int want = expected.erase(s.name) ? 1 : 0;
        EXPECT_EQ(r.*s.field, want) << s.name;
    }
    // Catches a misspelt name in a switch set, which would otherwise show up only as a wrong value
    // for the intended switch.
    EXPECT_TRUE(expected.empty()) << "unknown switch name in case";

    // The choice and the texts are the caller's and stay as they were.
    EXPECT_EQ(r.RibbonCombination, c.combination);
    EXPECT_EQ(r.RibbonName, 3);
    EXPECT_STREQ(r.PrinterRibbonName, c.printerRibbon);
    EXPECT_STREQ(r.DefaultRibbonCombination, "0FrontYmcko");
}

// Builds a name from letters, digits and underscores, as GoogleTest requires: "1/2 YMCKO" with
// duplex 1 and combination -7 at index 32 becomes 32_1_2_YMCKO_Duplex_m7. The leading index keeps
// names unique. Without it the YMCKO rows with duplex 1 and duplex 2, both with combination 1,
// would share a name.
std::string PlanCaseName(const ::testing::TestParamInfo<PlanCase>& i)
{
    std::string name = i.param.printerRibbon[0] != '\0' ? i.param.printerRibbon : "EmptyName";
    for (char& ch : name) {
        // isalnum is undefined for negative values other than EOF, which a plain char can hold,
        // hence the cast.
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    }
    name += i.param.duplex != 0 ? "_Duplex_" : "_Simplex_";
    name += i.param.combination < 0 ? "m" + std::to_string(-i.param.combination)
                                    : std::to_string(i.param.combination);
    return std::to_string(i.index) + "_" + name;
}

INSTANTIATE_TEST_SUITE_P(AllRibbons, PlanTest, ::testing::ValuesIn(kPlanCases), PlanCaseName);

TEST(PlanRibbonName, WithoutTerminatorIsReadWithinItsField)
{
    unsetenv("PPD");
    DvPPDConfig config;
    DvPrintingDetails details(config);
    __CardSetup setup;
    std::memset(&setup, 0, sizeof(setup));
    // Fills the field to its last byte, so no terminator is left inside it and a plain string read
    // would run on into whatever follows.
    std::memset(setup.RibbonInfo.PrinterRibbonName, 'Y', sizeof(setup.RibbonInfo.PrinterRibbonName));
    setup.RibbonInfo.RibbonCombination = RC_FrontYmcko;
    details.GetPrintingDetails(&setup.RibbonInfo, 0);
    EXPECT_EQ(setup.RibbonInfo.FrontRibbon, 2);  // unknown name: YMCKO
}

// Page sequences: the plan is made first, as the filter does.
struct SequenceCase {
    const char* name;
    const char* printerRibbon;
    int duplex;
    int combination;
    // Non-zero makes the test call InitPagesUlta, which puts the back before the front; zero
    // selects InitPages.
    int backFirst;  // PrintAndEncodeOnSameSide
    // Only type 5 yields a separate page in these cases, for silver and pearl alike; types 0, 1
    // and 2 yield none.
    int frontSrType;
    int backSrType;
    int frontPType;
    int backPType;
    // Expected pages in printing order: 0 front, 1 back, 4 and 5 the silver pages of front and
    // back, 6 and 7 their pearl pages.
    std::vector<int> pages;
};

std::ostream& operator<<(std::ostream& os, const SequenceCase& c) { return os << c.name; }

// A silver page comes before the page of its side and a pearl page after it, so full duplex cards
// give 4, 0, 5, 1 and 0, 6, 1, 7. Back first swaps the sides but keeps that order within each: 5,
// 1, 4, 0. An extra page needs both type 5 and the plan's switch for that side: combination 20
// plans K alone on the back, so its back type 5 adds nothing. In simplex the call chosen decides
// the page, not the planned side: the back-only combination 43 gives just 0 when built front
// first.
const SequenceCase kSequenceCases[] = {
    {"YmckoSimplex", "YMCKO", 0, 0, 0, 5, 5, 5, 5, {0}},
    {"YmckoDuplex", "YMCKO", 1, 1, 0, 0, 0, 0, 0, {0, 1}},
    {"YmckoDuplexBackFirst", "YMCKO", 1, 25, 1, 0, 0, 0, 0, {1, 0}},
    {"YmckoSimplexBackFirst", "YMCKO", 0, 24, 1, 0, 0, 0, 0, {1}},
    {"SrdBothSilverPages", "SDYMCKO", 1, 21, 0, 5, 5, 0, 0, {4, 0, 5, 1}},
    {"SrdOnlyBackSilverPage", "SDYMCKO", 1, 21, 0, 2, 5, 0, 0, {0, 5, 1}},
    {"SrdOnlyFrontSilverPage", "SDYMCKO", 1, 21, 0, 5, 1, 0, 0, {4, 0, 1}},
    {"SrdBackFirstBothSilver", "SDYMCKO", 1, 45, 1, 5, 5, 0, 0, {5, 1, 4, 0}},
    {"SrdFrontWithBackK", "SDYMCKO", 1, 20, 0, 5, 5, 0, 0, {4, 0, 1}},
    {"SrdBackOnlyFrontFirst", "SDYMCKO", 0, 43, 0, 0, 5, 0, 0, {0}},
    {"SrdBackOnlyBackFirst", "SDYMCKO", 0, 43, 1, 0, 5, 0, 0, {5, 1}},
    {"SrdFrontOnly", "SDYMCKO", 0, 19, 0, 5, 0, 0, 0, {4, 0}},
    {"YmcpkoBothPearlPages", "YMCPKO", 1, 10, 0, 0, 0, 5, 5, {0, 6, 1, 7}},
    {"YmcpkoBackFirstBothPearl", "YMCPKO", 1, 10, 1, 0, 0, 5, 5, {1, 7, 0, 6}},
    {"YmcpkoPearlTypesNotFromPage", "YMCPKO", 1, 10, 0, 0, 0, 2, 2, {0, 1}},
    {"YmcpkoFrontOnlyBackFirst", "YMCPKO", 0, 9, 1, 0, 0, 5, 0, {1}},
    {"YmcpkoFrontOnly", "YMCPKO", 0, 9, 0, 0, 0, 5, 5, {0, 6}},
    {"YmcpkoBackPearlOnly", "YMCPKO", 1, 35, 0, 0, 0, 5, 5, {0, 1, 7}},
    {"SilverTypesIgnoredWithoutSilverPanel", "YMCKO", 1, 1, 0, 5, 5, 5, 5, {0, 1}},
};

class SequenceTest : public ::testing::TestWithParam<SequenceCase> {
protected:
    static void SetUpTestSuite() { unsetenv("PPD"); }
};

TEST_P(SequenceTest, PagesOfOneCard)
{
    const SequenceCase& c = GetParam();
    DvPPDConfig config;
    DvPrintingDetails details(config);

    __CardSetup setup;
    std::memset(&setup, 0, sizeof(setup));
    setup.DualSidePrinting = c.duplex;
    setup.PrintAndEncodeOnSameSide = c.backFirst;
    setup.RibbonInfo.RibbonCombination = c.combination;
    std::strcpy(setup.RibbonInfo.PrinterRibbonName, c.printerRibbon);
    setup.FrontSilver.SrType = c.frontSrType;
    setup.BackSilver.SrType = c.backSrType;
    setup.FrontPearl.PType = c.frontPType;
    setup.BackPearl.PType = c.backPType;

    // A new object has no pages until one of the two page builders has run.
    EXPECT_EQ(details.PagesPerCard(), 0);
    EXPECT_TRUE(details.PageSequence().empty());

    // Must come before the page builders: it fills in the silver and pearl switches, which are
    // still 0 from the memset.
    details.GetPrintingDetails(&setup.RibbonInfo, setup.DualSidePrinting);
    const bool ok = setup.PrintAndEncodeOnSameSide == 0
                        ? details.InitPages(setup, setup.DualSidePrinting)
                        : details.InitPagesUlta(setup, setup.DualSidePrinting);
    EXPECT_TRUE(ok);

    // Copied into a vector of int so that it can be compared with, and printed like, the list in
    // the case.
    std::vector<int> got(details.PageSequence().begin(), details.PageSequence().end());
    EXPECT_EQ(got, c.pages);
    EXPECT_EQ(details.PagesPerCard(), static_cast<int>(c.pages.size()));
}

// The case name is used unchanged as the test name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sequences, SequenceTest, ::testing::ValuesIn(kSequenceCases),
                         [](const ::testing::TestParamInfo<SequenceCase>& i) { return std::string(i.param.name); });

// A hologram ribbon never gets a leading silver page, even with the switch on.
TEST(SequenceGuard, HologramRibbonHasNoLeadingSilverPage)
{
    unsetenv("PPD");
    DvPPDConfig config;
    for (int backFirst = 0; backFirst <= 1; ++backFirst) {
        // Each pass gets a new object and a zeroed setup, so the pages of the front-first pass
        // cannot carry over into the back-first one.
        DvPrintingDetails details(config);
        __CardSetup setup;
        std::memset(&setup, 0, sizeof(setup));
        std::strcpy(setup.RibbonInfo.PrinterRibbonName, "HOLO OVERLAY");
        // Set by hand, with no call to GetPrintingDetails: a hologram plan leaves these switches
        // at 0, so going through it would never put the ribbon name check to the test.
        setup.RibbonInfo.IsFrontSr = 1;
        setup.RibbonInfo.IsBackSr = 1;
        setup.FrontSilver.SrType = 5;
        setup.BackSilver.SrType = 5;
        if (backFirst)
            details.InitPagesUlta(setup, 0);
        else
            details.InitPages(setup, 0);
        std::vector<int> got(details.PageSequence().begin(), details.PageSequence().end());
        // One side without duplex leaves a single page, 0 for InitPages and 1 for InitPagesUlta; a
        // leading 4 or 5 would mean that the switch had won over the ribbon name.
        EXPECT_EQ(got, std::vector<int>{backFirst ? 1 : 0}) << "backFirst " << backFirst;
    }
}

} // namespace
