/*
 * Turns a ribbon choice into what a card needs: a plan of panels for each side, and the order of
 * raster pages for one card. The ribbon description is first reduced to a type number; that type,
 * the duplex flag and the wanted combination then pick a row in a rule table, which names a plan
 * whose codes and switches are copied into the ribbon record. The page builders read those
 * switches back, so the plan has to be written to the same record before the pages are laid out.
 * The page sequence and its count stay in the object for later readers.
 */
#include "DvPrintingDetails.h"

#include <cstring>
#include <string>

#include "DvPPDConfig.h"
#include "DvUtil.h"

namespace {

const char kStarLine[] = "****************************************************\n";  // 52

// Panel switches of __RibbonDetail, one bit each in a plan.
enum : unsigned {
    // The bit positions live only inside this file, since kSwitchFields translates each one to a
    // field by name. They can be renumbered freely as long as they stay distinct.
    FKX = 1u << 0,   // FrontKExtraction
    BKX = 1u << 1,   // BackKExtraction
    FOV = 1u << 2,   // IsFrontOv
    BOV = 1u << 3,   // IsBackOv
    FCOL = 1u << 4,  // IsFrontColorRibbon
    BCOL = 1u << 5,  // IsBackColorRibbon
    FP = 1u << 6,    // IsFrontP
    BP = 1u << 7,    // IsBackP
    FSR = 1u << 8,   // IsFrontSr
    BSR = 1u << 9,   // IsBackSr
    FD = 1u << 10,   // IsFrontD
    BD = 1u << 11,   // IsBackD
    FL1 = 1u << 12,  // IsFrontL1
    FL2 = 1u << 13,  // IsFrontL2
    BL1 = 1u << 14,  // IsBackL1
    BL2 = 1u << 15,  // IsBackL2
};

// Ties one plan bit to the int member it controls, so a single loop can write them all. A new
// switch needs its bit and its row in kSwitchFields; without the row the bit would be set in a
// plan and reach no field.
struct SwitchField {
    unsigned bit;
    int __RibbonDetail::*field;
};

// The second overlay switches are not here: no plan sets them.
const SwitchField kSwitchFields[] = {
    {FKX, &__RibbonDetail::FrontKExtraction}, {BKX, &__RibbonDetail::BackKExtraction},
    {FOV, &__RibbonDetail::IsFrontOv},        {BOV, &__RibbonDetail::IsBackOv},
    {FCOL, &__RibbonDetail::IsFrontColorRibbon}, {BCOL, &__RibbonDetail::IsBackColorRibbon},
    {FP, &__RibbonDetail::IsFrontP},          {BP, &__RibbonDetail::IsBackP},
    {FSR, &__RibbonDetail::IsFrontSr},        {BSR, &__RibbonDetail::IsBackSr},
    {FD, &__RibbonDetail::IsFrontD},          {BD, &__RibbonDetail::IsBackD},
    {FL1, &__RibbonDetail::IsFrontL1},        {FL2, &__RibbonDetail::IsFrontL2},
    {BL1, &__RibbonDetail::IsBackL1},         {BL2, &__RibbonDetail::IsBackL2},
};

// The values serve as indexes into kPlans, so a new id goes in at the same position in both lists,
// and PlanCount stays last because it is the number of plans.
enum PlanId {
    NoPanels,
    FrontYmcko, BackYmcko, YmckoBoth,
    FrontYmcoBackK, BackYmcoFrontK, FrontYmckoBackK, BackYmckoFrontK,
    FrontYmckoBackKo, BackYmckoFrontKo,
    FrontYmcpko, BackYmcpko, YmcpkoBoth, FrontYmcpoBackK, BackYmcpoFrontK,
    FrontKdo, BackKdo, KdoBoth,
    FrontKro, BackKro, KroBoth,
    FrontMono, BackMono, MonoBoth,
    FrontYmckll, BackYmckll, YmckllBoth, FrontYmclBackKl, BackYmclFrontKl,
    FrontYmcllBackK, BackYmcllFrontK,
    FrontSrdYmcko, BackSrdYmcko, SrdYmckoBoth, FrontSrdYmcoBackK, BackSrdYmcoFrontK,
    PlanCount
};

// The side codes and the switches must agree. K extraction is set for sides with code 2, 5, 9 or
// 13 and for no others, and a colour switch is set for neither the mono code 3 nor the K-based
// codes 4, 7, 8 and 12.
struct PanelPlan {
    // Zero means the side gets no ribbon. Switches alone do not tell this: FrontMono is {3, 0, 0},
    // a front side in use with every switch off.
    int front;          // side ribbon code
    int back;
    unsigned switches;  // switches set to 1
};

// Indexed by PlanId.
const PanelPlan kPlans[] = {
    /* NoPanels          */ {0, 0, 0},
    /* FrontYmcko        */ {2, 0, FKX | FOV | FCOL},
    /* BackYmcko         */ {0, 2, BKX | BOV | BCOL},
    /* YmckoBoth         */ {2, 2, FKX | BKX | FOV | BOV | FCOL | BCOL},
    /* FrontYmcoBackK    */ {1, 3, FOV | FCOL},
    /* BackYmcoFrontK    */ {3, 1, BOV | BCOL},
    /* FrontYmckoBackK   */ {2, 3, FKX | FOV | FCOL},
    /* BackYmckoFrontK   */ {3, 2, BKX | BOV | BCOL},
    /* FrontYmckoBackKo  */ {2, 4, FKX | FOV | BOV | FCOL},
    /* BackYmckoFrontKo  */ {4, 2, BKX | FOV | BOV | BCOL},
    /* FrontYmcpko       */ {5, 0, FKX | FOV | FCOL | FP},
    /* BackYmcpko        */ {0, 5, BKX | BOV | BCOL | BP},
    /* YmcpkoBoth        */ {5, 5, FKX | BKX | FOV | BOV | FCOL | BCOL | FP | BP},
    /* FrontYmcpoBackK   */ {6, 3, FOV | FCOL | FP},
    /* BackYmcpoFrontK   */ {3, 6, BOV | BCOL | BP},
    /* FrontKdo          */ {7, 0, FOV},
    /* BackKdo           */ {0, 7, BOV},
    /* KdoBoth           */ {7, 7, FOV | BOV},
    /* FrontKro          */ {8, 0, FOV},
    /* BackKro           */ {0, 8, BOV},
    /* KroBoth           */ {8, 8, FOV | BOV},
    /* FrontMono         */ {3, 0, 0},
    /* BackMono          */ {0, 3, 0},
    /* MonoBoth          */ {3, 3, 0},
    /* FrontYmckll       */ {9, 0, FKX | FCOL | FL1 | FL2},
    /* BackYmckll        */ {0, 9, BKX | BCOL | BL1 | BL2},
    /* YmckllBoth        */ {9, 9, FKX | BKX | FCOL | BCOL | FL1 | FL2 | BL1 | BL2},
    /* FrontYmclBackKl   */ {11, 12, FCOL | FL1 | BL1},
    /* BackYmclFrontKl   */ {12, 11, BCOL | FL1 | BL1},
    /* FrontYmcllBackK   */ {10, 3, FCOL | FL1 | FL2},
    /* BackYmcllFrontK   */ {3, 10, BCOL | BL1 | BL2},
    /* FrontSrdYmcko     */ {13, 0, FKX | FOV | FCOL | FSR | FD},
    /* BackSrdYmcko      */ {0, 13, BKX | BOV | BCOL | BSR | BD},
    /* SrdYmckoBoth      */ {13, 13, FKX | BKX | FOV | BOV | FCOL | BCOL | FSR | BSR | FD | BD},
    /* FrontSrdYmcoBackK */ {14, 3, FOV | FCOL | FSR | FD},
    /* BackSrdYmcoFrontK */ {3, 14, BOV | BCOL | BSR | BD},
};
// Catches an id added without its plan or the reverse. It compares counts only, so two rows in
// swapped order still compile and would give each other's panels.
static_assert(sizeof(kPlans) / sizeof(kPlans[0]) == PlanCount, "one plan per PlanId");

const int kAny = -1;  // any combination, including values outside 0..47

// One row of the decision table. The first row that matches wins, so the
// rows naming a combination come before the "any" row of their ribbon.
struct PlanRule {
    // Both ends are included, so the numeric order of the DMMEDIA values matters: BLACK to SILVER
    // covers every type numbered between them with one row.
    int firstType;  // installed ribbon types firstType..lastType
    int lastType;
    bool duplex;
    int combination;  // a RibbonCombination value or kAny
    PlanId plan;
};

// For a duplex YMCKO ribbon, RC_BackYmcoFrontK hits its own row, while a front-only choice such as
// RC_FrontYmcko has no duplex row and falls to the ribbon's "any" row, FrontYmcoBackK.
// Single-sided, a combination that belongs to another ribbon ends at the last row of that block
// and gets NoPanels. That row spans all types, so a single-sided row placed after it would never
// be reached.
const PlanRule kRules[] = {
    // Single-sided: only the ribbon's own front-only and back-only choices.
    {DMMEDIA_YMCKO, DMMEDIA_HALFYMCKOKO, false, RC_FrontYmcko, FrontYmcko},
    {DMMEDIA_YMCKO, DMMEDIA_HALFYMCKOKO, false, RC_BackYmcko, BackYmcko},
    {DMMEDIA_YMCPKO, DMMEDIA_YMCPKO, false, RC_FrontYmcpko, FrontYmcpko},
    {DMMEDIA_YMCPKO, DMMEDIA_YMCPKO, false, RC_BackYmcpko, BackYmcpko},
    {DMMEDIA_KDO, DMMEDIA_KDO, false, RC_FrontKdO, FrontKdo},
    {DMMEDIA_KDO, DMMEDIA_KDO, false, RC_BackKdO, BackKdo},
    {DMMEDIA_KRO, DMMEDIA_KRO, false, RC_FrontKrO, FrontKro},
    {DMMEDIA_KRO, DMMEDIA_KRO, false, RC_BackKrO, BackKro},
    {DMMEDIA_BLACK, DMMEDIA_SILVER, false, RC_FrontMono, FrontMono},
    {DMMEDIA_BLACK, DMMEDIA_SILVER, false, RC_BackMono, BackMono},
    {DMMEDIA_YMCKLL, DMMEDIA_YMCKLL, false, RC_FrontYmckll, FrontYmckll},
    {DMMEDIA_YMCKLL, DMMEDIA_YMCKLL, false, RC_BackYmckll, BackYmckll},
    {DMMEDIA_SDYMCKO, DMMEDIA_SDYMCKO, false, RC_FrontSrDYmcko, FrontSrdYmcko},
    {DMMEDIA_SDYMCKO, DMMEDIA_SDYMCKO, false, RC_BackSrDYmcko, BackSrdYmcko},
    {DMMEDIA_HOLOGRAM, DMMEDIA_HOLOGRAM, false, RC_FrontO, FrontMono},
    {DMMEDIA_HOLOGRAM, DMMEDIA_HOLOGRAM, false, RC_BackO, BackMono},
    {DMMEDIA_YMCKO, DMMEDIA_HOLOGRAM, false, kAny, NoPanels},

    // Double-sided: named choices first, then the ribbon's default plan.
    {DMMEDIA_YMCKO, DMMEDIA_YMCKO, true, RC_FrontYmckoBackYmcko, YmckoBoth},
    {DMMEDIA_YMCKO, DMMEDIA_YMCKO, true, RC_BackYmckoFrontYmcko, YmckoBoth},
    {DMMEDIA_YMCKO, DMMEDIA_YMCKO, true, RC_BackYmcoFrontK, BackYmcoFrontK},
    {DMMEDIA_YMCKO, DMMEDIA_YMCKO, true, kAny, FrontYmcoBackK},

    {DMMEDIA_YMCKOK, DMMEDIA_YMCKOK, true, RC_FrontYmckoBackYmcko, YmckoBoth},
    {DMMEDIA_YMCKOK, DMMEDIA_YMCKOK, true, RC_BackYmckoFrontYmcko, YmckoBoth},
    {DMMEDIA_YMCKOK, DMMEDIA_YMCKOK, true, RC_FrontYmcoBackK, FrontYmcoBackK},
    {DMMEDIA_YMCKOK, DMMEDIA_YMCKOK, true, RC_BackYmcoFrontK, BackYmcoFrontK},
    {DMMEDIA_YMCKOK, DMMEDIA_YMCKOK, true, RC_BackYmckoFrontK, BackYmckoFrontK},
    {DMMEDIA_YMCKOK, DMMEDIA_YMCKOK, true, kAny, FrontYmckoBackK},

    {DMMEDIA_HALFYMCKO, DMMEDIA_HALFYMCKO, true, kAny, YmckoBoth},

    {DMMEDIA_HALFYMCKOKO, DMMEDIA_HALFYMCKOKO, true, RC_FrontYmckoBackYmcko, YmckoBoth},
    {DMMEDIA_HALFYMCKOKO, DMMEDIA_HALFYMCKOKO, true, RC_BackYmckoFrontYmcko, YmckoBoth},
    {DMMEDIA_HALFYMCKOKO, DMMEDIA_HALFYMCKOKO, true, RC_BackYmckoFrontKo, BackYmckoFrontKo},
    {DMMEDIA_HALFYMCKOKO, DMMEDIA_HALFYMCKOKO, true, kAny, FrontYmckoBackKo},

    {DMMEDIA_YMCPKO, DMMEDIA_YMCPKO, true, RC_FrontYmcpkoBackYmcpko, YmcpkoBoth},
    {DMMEDIA_YMCPKO, DMMEDIA_YMCPKO, true, RC_BackYmcpkoFrontYmcpko, YmcpkoBoth},
    {DMMEDIA_YMCPKO, DMMEDIA_YMCPKO, true, RC_BackYmcpoFrontK, BackYmcpoFrontK},
    {DMMEDIA_YMCPKO, DMMEDIA_YMCPKO, true, kAny, FrontYmcpoBackK},

    {DMMEDIA_KDO, DMMEDIA_KDO, true, kAny, KdoBoth},
    {DMMEDIA_KRO, DMMEDIA_KRO, true, kAny, KroBoth},
    {DMMEDIA_BLACK, DMMEDIA_SILVER, true, kAny, MonoBoth},

    {DMMEDIA_YMCKLL, DMMEDIA_YMCKLL, true, RC_FrontYmckllBackYmckll, YmckllBoth},
    {DMMEDIA_YMCKLL, DMMEDIA_YMCKLL, true, RC_BackYmckllFrontYmckll, YmckllBoth},
    {DMMEDIA_YMCKLL, DMMEDIA_YMCKLL, true, RC_FrontYmcllBackK, FrontYmcllBackK},
    {DMMEDIA_YMCKLL, DMMEDIA_YMCKLL, true, RC_BackYmclFrontKl, BackYmclFrontKl},
    {DMMEDIA_YMCKLL, DMMEDIA_YMCKLL, true, RC_BackYmcllFrontK, BackYmcllFrontK},
    {DMMEDIA_YMCKLL, DMMEDIA_YMCKLL, true, kAny, FrontYmclBackKl},

    {DMMEDIA_SDYMCKO, DMMEDIA_SDYMCKO, true, RC_FrontSrDYmckoBackSrdYmcko, SrdYmckoBoth},
    {DMMEDIA_SDYMCKO, DMMEDIA_SDYMCKO, true, RC_BackSrDYmckoFrontSrdYmcko, SrdYmckoBoth},
    {DMMEDIA_SDYMCKO, DMMEDIA_SDYMCKO, true, RC_BackSrDYmcoFrontK, BackSrdYmcoFrontK},
    {DMMEDIA_SDYMCKO, DMMEDIA_SDYMCKO, true, kAny, FrontSrdYmcoBackK},

    {DMMEDIA_HOLOGRAM, DMMEDIA_HOLOGRAM, true, kAny, MonoBoth},
};

// Scans from the top and stops at the first row where type range, duplex flag and combination all
// fit, which is why the row order in kRules decides the result.
PlanId ChoosePlan(int ribbonType, bool duplex, int combination)
{
    // The duplex flag must be equal, not merely allowed, so single-sided and double-sided rows
    // never stand in for each other.
    for (const PlanRule& r : kRules) {
        if (ribbonType >= r.firstType && ribbonType <= r.lastType && duplex == r.duplex &&
            (r.combination == kAny || r.combination == combination))
            return r.plan;
    }
    // This relies on the caller passing a type already limited by InstalledRibbonType. A new
    // ribbon type needs an "any" row for duplex, and the single-sided span must still include it.
    return NoPanels;  // not reached: every type 0..15 has an "any" row
}

// A silver or pearlescent panel of this type comes from a raster page of its own.
const int kPanelFromPage = 5;

// Both conditions count: the plan must use the panel on that side, and the card setup must ask for
// its image from a page. A panel of another type adds no page to the sequence.
bool PageOf(int panelSwitch, int panelType)
{
    return panelSwitch == 1 && panelType == kPanelFromPage;
}

} // namespace

// Only the reference is kept and nothing is called on it here, so the settings object may be
// constructed later, but it has to exist by the first ribbon lookup.
DvPrintingDetails::DvPrintingDetails(DvPPDConfig& config)
    : m_config(config)
{
}

int DvPrintingDetails::InstalledRibbonType(const __RibbonDetail& ribbon) const
{
    // The field may come without a terminator; upper-case a bounded copy.
    const char* name = ribbon.PrinterRibbonName;
    std::string upper(name, strnlen(name, sizeof(ribbon.PrinterRibbonName)));
    for (char& c : upper) {
        // Only ASCII letters are changed, which keeps the match independent of the program's
        // locale.
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    int type = m_config.RibbonNameToRibbonInt(upper);
    // Whatever the lookup returns outside the known range becomes YMCKO, so callers always get a
    // type the rule table covers and need no error path.
    if (type < DMMEDIA_YMCKO || type > DMMEDIA_HOLOGRAM)
        type = DMMEDIA_YMCKO;
    return type;
}

// A null ribbon is left without any effect or log line. Otherwise all sixteen plan switches are
// overwritten, so values from an earlier call do not linger.
void DvPrintingDetails::GetPrintingDetails(__RibbonDetail* ribbon, int dualSide)
{
    if (ribbon == nullptr)
        return;
    // The type comes from the printer's own description. RibbonName, the type from the PPD, is
    // only logged below and has no say in the plan.
    const int type = InstalledRibbonType(*ribbon);
    ribbon->HalfPanelRibbon = false;

    hDebugPrint("%s", kStarLine);
    hDebugPrint("Ribbon Type From PPD is %d\n", ribbon->RibbonName);
    hDebugPrint("Ribbon Type From Printer is %d\n", type);
    hDebugPrint("RibbonCombination is %d\n", ribbon->RibbonCombination);
    hDebugPrint("%s", kStarLine);

    // A duplex YMCKO ribbon with RC_BackYmcoFrontK gives {3, 1, BOV | BCOL}: FrontRibbon 3,
    // BackRibbon 1, IsBackOv and IsBackColorRibbon 1, and the other fourteen switches 0.
    const PanelPlan& plan = kPlans[ChoosePlan(type, dualSide != 0, ribbon->RibbonCombination)];
    ribbon->FrontRibbon = plan.front;
    ribbon->BackRibbon = plan.back;
    // Switches absent from the plan are written as 0 rather than skipped. The second overlay
    // switches have no row, so they keep the values the caller brought.
    for (const SwitchField& s : kSwitchFields)
        ribbon->*s.field = (plan.switches & s.bit) ? 1 : 0;
    // Depends on the installed ribbon alone, so it is set even when the combination led to
    // NoPanels.
    if (type == DMMEDIA_HALFYMCKO || type == DMMEDIA_HALFYMCKOKO)
        ribbon->HalfPanelRibbon = true;

    hDebugPrint("FrontRibbon is %d\n", ribbon->FrontRibbon);
    hDebugPrint("BackRibbon is %d\n", ribbon->BackRibbon);
    hDebugPrint("FrontKExtraction is %d\n", ribbon->FrontKExtraction);
    hDebugPrint("BackKExtraction is %d\n", ribbon->BackKExtraction);
    hDebugPrint("IsFrontOv is %d\n", ribbon->IsFrontOv);
    hDebugPrint("IsFrontOv2 is %d\n", ribbon->IsFrontOv2);
    hDebugPrint("IsBackOv is %d\n", ribbon->IsBackOv);
    hDebugPrint("IsBackOv2 is %d\n", ribbon->IsBackOv2);
    hDebugPrint("IsFrontSr is %d\n", ribbon->IsFrontSr);
    hDebugPrint("IsBackSr is %d\n", ribbon->IsBackSr);
    hDebugPrint("IsFrontD is %d\n", ribbon->IsFrontD);
    hDebugPrint("IsBackD is %d\n", ribbon->IsBackD);
    hDebugPrint("IsFrontL1 is %d\n", ribbon->IsFrontL1);
    hDebugPrint("IsFrontL2 is %d\n", ribbon->IsFrontL2);
    hDebugPrint("IsBackL1 is %d\n", ribbon->IsBackL1);
    hDebugPrint("IsBackL2 is %d\n", ribbon->IsBackL2);
    hDebugPrint("IsFrontColorRibbon is %d\n", ribbon->IsFrontColorRibbon);
    hDebugPrint("IsBackColorRibbon is %d\n", ribbon->IsBackColorRibbon);
    hDebugPrint("Selected RibbonCombination is %d\n", ribbon->RibbonCombination);
    hDebugPrint("%s", kStarLine);
}

// Pages are appended without clearing, so one call to either this or InitPagesUlta is meant per
// object; another would lengthen the card. With front silver from a page, duplex and a plain back,
// the sequence is front silver, front, back: three pages.
bool DvPrintingDetails::InitPages(__CardSetup& setup, int dualSide)
{
    const __RibbonDetail& r = setup.RibbonInfo;
    const int type = InstalledRibbonType(r);
    hDebugPrint("=====InitPages=========>RibbonType is %d\n", type);

    // Silver goes ahead of the side's main page and pearl after it; the reader takes pages in this
    // order. The hologram plans set no silver switch, so the type check matters only for switches
    // filled in some other way.
    if (type != DMMEDIA_HOLOGRAM && PageOf(r.IsFrontSr, setup.FrontSilver.SrType))
        m_PageSequence.push_back(SKD_PAGE_FRONT_SILVER);
    m_PageSequence.push_back(SKD_PAGE_FRONT);
    if (PageOf(r.IsFrontP, setup.FrontPearl.PType))
        m_PageSequence.push_back(SKD_PAGE_FRONT_PEARL);
    if (dualSide != 0) {
        // On the second side a silver page rules out a pearl page, while the first side tests them
        // separately. The plans never set both for one side, so both forms give the same pages.
        if (PageOf(r.IsBackSr, setup.BackSilver.SrType)) {
            m_PageSequence.push_back(SKD_PAGE_BACK_SILVER);
            m_PageSequence.push_back(SKD_PAGE_BACK);
        } else {
            m_PageSequence.push_back(SKD_PAGE_BACK);
            if (PageOf(r.IsBackP, setup.BackPearl.PType))
                m_PageSequence.push_back(SKD_PAGE_BACK_PEARL);
        }
    }
    // Taken from the finished sequence, so it must follow the last push. With switches from a plan
    // it runs from 1 to 4, the latter for example with a front and back pearl page in duplex.
    m_PagesPerCard = static_cast<int>(m_PageSequence.size());
    return true;
}

// Mirrors InitPages with the sides exchanged, so a change to the page rules belongs in both. With
// back pearl from a page, duplex and a plain front, the order is back, back pearl, front.
bool DvPrintingDetails::InitPagesUlta(__CardSetup& setup, int dualSide)
{
    const __RibbonDetail& r = setup.RibbonInfo;
    const int type = InstalledRibbonType(r);

    if (type != DMMEDIA_HOLOGRAM && PageOf(r.IsBackSr, setup.BackSilver.SrType))
        m_PageSequence.push_back(SKD_PAGE_BACK_SILVER);
    m_PageSequence.push_back(SKD_PAGE_BACK);
    if (PageOf(r.IsBackP, setup.BackPearl.PType))
        m_PageSequence.push_back(SKD_PAGE_BACK_PEARL);
    // The front is the optional side here: a single-sided job gets back pages only, even if front
    // switches are set.
    if (dualSide != 0) {
        if (PageOf(r.IsFrontSr, setup.FrontSilver.SrType)) {
            m_PageSequence.push_back(SKD_PAGE_FRONT_SILVER);
            m_PageSequence.push_back(SKD_PAGE_FRONT);
        } else {
            m_PageSequence.push_back(SKD_PAGE_FRONT);
            if (PageOf(r.IsFrontP, setup.FrontPearl.PType))
                m_PageSequence.push_back(SKD_PAGE_FRONT_PEARL);
        }
    }
    m_PagesPerCard = static_cast<int>(m_PageSequence.size());
    return true;
}
