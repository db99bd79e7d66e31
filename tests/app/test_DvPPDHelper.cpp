// Reading a queue's settings through the helper, and the label parsers that
// decide which Front/Back panel buttons the properties window enables.
#include <gtest/gtest.h>

#include <QString>

#include <cstring>
#include <string>

#include "CardSetup.h"
#include "DvPPDConfig.h"
#include "DvPPDHelper.h"

namespace {

// The six parsers for one label; the ribbon type "YMCKO" triggers neither
// pre-check.
struct Codes {
    // Each code names a side: 0 front, 1 back, 2 both, 3 neither. "YMCKO Front / KO Back" has
    // overlay 2 and half panel 0, since only its front has colour.
    int half, ov, sr, p, k, black;
};

Codes ParseAll(const QString& label, bool swap, const QString& ribbonType = QStringLiteral("YMCKO"))
{
    // The order has to follow the fields of Codes. All six are ints, so two swapped calls would
    // still compile. Only the last two parsers look at the ribbon type.
    return {DvPPDHelper::IsHalfPanelPresent(label, swap), DvPPDHelper::IsOvPanelPresent(label, swap),
            DvPPDHelper::IsSrPanelPresent(label, swap),   DvPPDHelper::IsPPanelPresent(label, swap),
            DvPPDHelper::IsKPanelPresent(ribbonType, label, swap),
            DvPPDHelper::IsBlackSide(ribbonType, label, swap)};
}

void ExpectCodes(const Codes& want, const Codes& got, const std::string& what)
{
    // EXPECT rather than ASSERT, so that one label reports all of its wrong codes in a single run.
    EXPECT_EQ(want.half, got.half) << what << ": half panel";
    EXPECT_EQ(want.ov, got.ov) << what << ": overlay";
    EXPECT_EQ(want.sr, got.sr) << what << ": silver";
    EXPECT_EQ(want.p, got.p) << what << ": pearlescent";
    EXPECT_EQ(want.k, got.k) << what << ": K extraction";
    EXPECT_EQ(want.black, got.black) << what << ": black side";
}

// swap is true for the labels of the back-only lists. The flag, not the word "Back", tells the
// parsers that a one-part label is the back.
struct LabelRow {
    const char* label;
    bool swap;
    Codes codes;
};

// Every label the combination lists offer, with the flag it is offered with.
const LabelRow kOfferedLabels[] = {
    {"YMCKO Front", false, {0, 0, 3, 3, 0, 0}},
    {"YMCPKO Front", false, {0, 0, 3, 0, 0, 0}},
    {"KdO Front", false, {3, 0, 3, 3, 3, 0}},
    {"KrO Front", false, {3, 0, 3, 3, 3, 0}},
    {"K Front", false, {3, 3, 3, 3, 0, 0}},
    {"YMCKLL Front", false, {0, 0, 3, 3, 0, 0}},
    {"SDYMCKO Front", false, {0, 0, 0, 3, 0, 0}},
    {"O Front", false, {3, 0, 3, 3, 3, 3}},
    {"YMCKO Back", true, {1, 1, 3, 3, 1, 1}},
    {"YMCPKO Back", true, {1, 1, 3, 1, 1, 1}},
    {"KdO Back", true, {3, 1, 3, 3, 3, 1}},
    {"KrO Back", true, {3, 1, 3, 3, 3, 1}},
    {"K Back", true, {3, 3, 3, 3, 1, 1}},
    {"YMCKLL Back", true, {1, 1, 3, 3, 1, 1}},
    {"SDYMCKO Back", true, {1, 1, 1, 3, 1, 1}},
    {"O Back", true, {3, 1, 3, 3, 3, 3}},
    {"YMCKO Front / YMCKO Back", false, {2, 2, 3, 3, 2, 2}},
    {"YMCO Front / K Back", false, {0, 0, 3, 3, 3, 1}},
    {"YMCKO Front / K Back", false, {0, 0, 3, 3, 0, 2}},
    {"YMCKO Front / KO Back", false, {0, 2, 3, 3, 0, 2}},
    {"YMCPO Front / K Back", false, {0, 0, 3, 0, 3, 1}},
    {"YMCPKO Front / YMCPKO Back", false, {2, 2, 3, 2, 2, 2}},
    {"KdO Front / KdO Back", false, {3, 2, 3, 3, 3, 2}},
    {"KrO Front / KrO Back", false, {3, 2, 3, 3, 3, 2}},
    {"K Front / K Back", false, {3, 3, 3, 3, 3, 2}},
    {"YMCKLL Front / YMCKLL Back", false, {2, 2, 3, 3, 2, 2}},
    {"YMCLL Front / K Back", false, {0, 0, 3, 3, 3, 1}},
    {"SDYMCKO Front / SDYMCKO Back", false, {2, 2, 2, 3, 2, 2}},
    {"SDYMCO Front / K Back", false, {0, 0, 0, 3, 3, 1}},
    {"O Front / O Back", false, {3, 2, 3, 3, 3, 3}},
};

TEST(DvPPDHelperLabels, OfferedLabelsGiveTheirSideCodes)
{
    // One row traced: in "YMCO Front / K Back" the front gives half panel and overlay 0, silver
    // and pearlescent are 3, and the lone K gives black side 1 but no K extraction, 3. With "YMCKO
    // Front / K Back" the front has a K of its own, so extraction is 0 and black side 2.
    for (const LabelRow& row : kOfferedLabels)
        ExpectCodes(row.codes, ParseAll(QString::fromLatin1(row.label), row.swap), row.label);
}

TEST(DvPPDHelperLabels, MonochromeRibbonTypesHaveNoKExtractionInAnyCase)
{
    const char* types[] = {"Red", "BLUE", "gold", "White", "sIlVeR", "kdo", "KDO", "Black", "black"};
    for (const char* type : types) {
        for (const LabelRow& row : kOfferedLabels) {
            // The ribbon type decides before the label is read, so even "K Back", which gives 1
            // for YMCKO, gives 3 here.
            EXPECT_EQ(3, DvPPDHelper::IsKPanelPresent(QString::fromLatin1(type), QString::fromLatin1(row.label),
                                                      row.swap))
                << type << " / " << row.label;
        }
    }
    // Close to a listed name is not the name.
    EXPECT_EQ(0, DvPPDHelper::IsKPanelPresent(QStringLiteral("Blacks"), QStringLiteral("K Front"), false));
}

TEST(DvPPDHelperLabels, WrKrRibbonPrintsBlackOnBothSidesWhateverTheLabel)
{
    for (const char* type : {"WrKr", "WRKR", "wrkr"}) {
        // The labels would not all give 2 by themselves: with type YMCKO, "O Front" and the empty
        // label give 3.
        for (const char* label : {"O Front", "YMCKO Back", "", "K Front / K Back"})
            EXPECT_EQ(2, DvPPDHelper::IsBlackSide(QString::fromLatin1(type), QString::fromLatin1(label), false))
                << type << " / " << label;
    }
}

// The labels the ribbon tables give monochrome ribbons ("Monochrome",
// "Red Monochrome", ...) are not the names the K pre-check knows; only the
// bare upper-case name meets it.
TEST(DvPPDHelperLabels, MonochromeLabelsMissTheKPreCheck)
{
    const QString kFront = QStringLiteral("K Front");
    EXPECT_EQ(0, DvPPDHelper::IsKPanelPresent(QStringLiteral("Monochrome"), kFront, false));
    EXPECT_EQ(3, DvPPDHelper::IsKPanelPresent(QStringLiteral("Black"), kFront, false));
    // The whole type is compared, so containing "Red" is not enough. The label is then parsed as
    // usual, and the K of "K Front" gives 0.
    EXPECT_EQ(0, DvPPDHelper::IsKPanelPresent(QStringLiteral("Red Monochrome"), kFront, false));
    EXPECT_EQ(0, DvPPDHelper::IsKPanelPresent(QStringLiteral("Metallic Monochrome"), kFront, false));
    EXPECT_EQ(0, DvPPDHelper::IsKPanelPresent(QStringLiteral("White Monochrome"), kFront, false));
    EXPECT_EQ(3, DvPPDHelper::IsKPanelPresent(QStringLiteral("RED"), kFront, false));
}

TEST(DvPPDHelperLabels, SwapFlagMakesTheFirstOfTwoPartsTheBack)
{
    // Unswapped, this label gives half panel 0 and black side 1; the flag turns them into 1 and 0.
    // Codes 2 and 3 are the same either way, as the overlay of "YMCKO Front / KO Back" shows.
    ExpectCodes({1, 1, 3, 3, 3, 0}, ParseAll(QStringLiteral("YMCO Front / K Back"), true), "swapped YMCO/K");
    ExpectCodes({1, 1, 1, 3, 3, 0}, ParseAll(QStringLiteral("SDYMCO Front / K Back"), true), "swapped SDYMCO/K");
    ExpectCodes({1, 2, 3, 3, 1, 2}, ParseAll(QStringLiteral("YMCKO Front / KO Back"), true), "swapped YMCKO/KO");
    // A one-part front label read with the flag set counts as the back.
    ExpectCodes({1, 1, 3, 3, 1, 1}, ParseAll(QStringLiteral("YMCKO Front"), true), "swapped one part");
}

TEST(DvPPDHelperLabels, PartsAfterTheSecondAreIgnored)
{
    const QString label = QStringLiteral("K Front / YMCPKO Back / SDYMCKO Front");
    // Silver stays 3 although the third part has an SD. The first two parts alone give the rest:
    // pearlescent 1 from the back, black side 2 from the K in both.
    ExpectCodes({1, 1, 3, 1, 1, 2}, ParseAll(label, false), "three parts");
    const QString trailing = QStringLiteral("YMCKO Front / YMCKO Back /");
    ExpectCodes({2, 2, 3, 3, 2, 2}, ParseAll(trailing, false), "empty third part");
}

TEST(DvPPDHelperLabels, EmptyLabelIsOneEmptyPart)
{
    for (bool swap : {false, true}) {
        ExpectCodes({3, 3, 3, 3, 3, 3}, ParseAll(QString(), swap), "empty label");
        // The ribbon type is tested before the label here too, so an empty label does not turn the
        // 2 into 3.
        EXPECT_EQ(2, DvPPDHelper::IsBlackSide(QStringLiteral("WrKr"), QString(), swap));
    }
    // "/" alone is two empty parts.
    ExpectCodes({3, 3, 3, 3, 3, 3}, ParseAll(QStringLiteral("/"), false), "two empty parts");
}

TEST(DvPPDHelperLabels, SideWordsStayOutOfThePanelLetters)
{
    // Both side words go whatever the part's own side; lower-case "front"
    // stays and then never meets an upper-case test.
    EXPECT_EQ(0, DvPPDHelper::IsBlackSide(QStringLiteral("YMCKO"), QStringLiteral("Back K Front"), false));
    EXPECT_EQ(3, DvPPDHelper::IsBlackSide(QStringLiteral("YMCKO"), QStringLiteral("front"), false));
    // The colour and silver tests upper-case the letters; the others do not.
    EXPECT_EQ(0, DvPPDHelper::IsSrPanelPresent(QStringLiteral("sdymcko Front"), false));
    EXPECT_EQ(0, DvPPDHelper::IsHalfPanelPresent(QStringLiteral("ymco Front"), false));
    // With a capital P the same label gives 0. Lower case is not matched here, so a caller has to
    // pass the label as the lists spell it.
    EXPECT_EQ(3, DvPPDHelper::IsPPanelPresent(QStringLiteral("ymcpko Front"), false));
}

TEST(DvPPDHelperNumbers, ChoiceNumberAtTheHead)
{
    struct Case {
        QString value;
        int number;
    };
    // The numbers fit a walk that gathers digits, minus signs and dots up to the first blank and
    // then converts the result as a whole. "1/2 YMCKO" gathers "12", while "3-" and "1.5" are no
    // integers and give 0, as does a value beyond the int range. 0 is also the real number of
    // "0FrontYmcko", so it does not by itself mean failure.
    const Case cases[] = {
        {QStringLiteral("14SRDYMCKO"), 14},
        {QStringLiteral("2 1/2 YMCKO"), 2},
        {QStringLiteral("21FrontSrDYmckoBackSrdYmcko"), 21},
        {QStringLiteral("0FrontYmcko"), 0},
        {QStringLiteral("47BackOFrontO"), 47},
        {QStringLiteral("7Black"), 7},
        {QStringLiteral("1/2 YMCKO"), 12},
        {QStringLiteral(" 5YMCKO"), 0},
        {QStringLiteral("\t5YMCKO"), 0},
        {QString(QChar(0x00A0)) + QStringLiteral("5"), 0},
        {QStringLiteral("3\n4"), 3},
        {QStringLiteral("-3x"), -3},
        {QStringLiteral("--3"), 0},
        {QStringLiteral("3-"), 0},
        {QStringLiteral("1.5Mono"), 0},
        {QStringLiteral("."), 0},
        {QStringLiteral("YMCKO"), 0},
        {QString(), 0},
        {QStringLiteral("2147483647Black"), 2147483647},
        {QStringLiteral("-2147483648"), -2147483647 - 1},
        {QStringLiteral("2147483648Black"), 0},
        {QStringLiteral("99999999999999999999"), 0},
        // Arabic-Indic one and four: digits of another script count by value.
        {QString(QChar(0x0661)) + QString(QChar(0x0664)) + QStringLiteral("Mono"), 14},
        // Superscript two is a digit-like symbol, not a decimal digit.
        {QString(QChar(0x00B2)) + QStringLiteral("3"), 3},
        // An ideographic space ends the walk like a blank.
        {QStringLiteral("1") + QString(QChar(0x3000)) + QStringLiteral("2"), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.number, DvPPDHelper::ExtractRibbonNoFromRibbonString(c.value)) << c.value.toStdString();
}

std::string ShippedPpd(const char* model)
{
    return std::string(DV_FIXTURES) + "/../../ppd/" + model + ".ppd";
}

__CardSetup ReadWithReader(const std::string& path)
{
    __CardSetup setup;
    // The helper's record starts from 0xA5, which differs from 0x5A in every bit. A byte that
    // neither read writes therefore makes the two records unequal.
    std::memset(&setup, 0x5A, sizeof setup);
    DvPPDConfig(path).GetCardSetupSettings(setup);
    return setup;
}

__CardSetup ReadWithHelper(const std::string& path)
{
    __CardSetup setup;
    std::memset(&setup, 0xA5, sizeof setup);
    DvPPDHelper(path).GetCardSetupValues(setup);
    return setup;
}

TEST(DvPPDHelperRead, ShippedPpdGivesTheReadersRecord)
{
    for (const char* model : {"RK410", "RK460", "RK710", "RK760"}) {
        const std::string path = ShippedPpd(model);
        const __CardSetup want = ReadWithReader(path);
        const __CardSetup got = ReadWithHelper(path);
        // memcmp covers the whole record, padding included, so it passes only if both ways of
        // reading set every byte alike.
        EXPECT_EQ(0, std::memcmp(&want, &got, sizeof want)) << model;
        // Fixed values are checked too, because the comparison alone would pass if both reads were
        // wrong in the same way.
        EXPECT_STREQ("0FrontYmcko", got.RibbonInfo.DefaultRibbonCombination) << model;
        EXPECT_EQ(1, got.CardSource) << model;
    }
}

TEST(DvPPDHelperRead, UnreadablePathGivesAbsentKeyValues)
{
    const std::string path = std::string(DV_FIXTURES) + "/no-such-folder/queue.ppd";
    const __CardSetup want = ReadWithReader(path);
    const __CardSetup got = ReadWithHelper(path);
    // Even without a file the record is written completely. An absent number is -1 and an absent
    // text is empty, so neither can be taken for a leftover of the fill pattern.
    EXPECT_EQ(0, std::memcmp(&want, &got, sizeof want));
    EXPECT_EQ(-1, got.CardSource);
    EXPECT_EQ(-1, got.DualSidePrinting);
    EXPECT_STREQ("", got.RibbonInfo.DefaultRibbonCombination);
}

} // namespace
