// The ribbon-combination model on the properties window's form: what the
// "Ribbon Combination" choice offers for each installed ribbon and sides
// choice, the ribbon-type label, and the default when both sides are printed.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QSet>
#include <QSignalSpy>
#include <QStringList>

#include <cups/ppd.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "CardSetupTab.h"
#include "DvPPDHelper.h"
#include "SKConfiguration.h"
#include "ui_DvPrinterProperties.h"

// Readable texts in failure messages.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The states of the window's two side choices. OneOnBack prints one side with print and encode on
// the same side, and the lists expected for it hold Back entries.
enum class Sides { One, Both, OneOnBack };

// One expected entry of the combination box: label is the visible text, value the string kept as
// the item's Qt::UserRole data.
struct Offer {
    const char* label;
    const char* value;
};
using Offers = std::vector<Offer>;

// CardSetupTab keeps its form pointer, ribbon names and maps in statics, which outlive a test. The
// tab built with each fixture points ui at this fixture's form; a test that depends on a ribbon
// name sets it itself.
class CardSetupModel : public ::testing::Test {
protected:
    CardSetupModel()
        : m_tab(m_form, QStringLiteral("Queue1"))
    {
        // The tab is already constructed here, from a form that had no widgets yet, so its
        // constructor must not touch them. They exist from this call on, before a test fills
        // anything.
        m_form.setupUi(&m_window);
    }

    // As the window leaves the two choices: both sides disables print and
    // encode on the same side and sets it to "No".
    void SetSides(Sides sides)
    {
        m_form.cmboPrintOnBothSide->setCurrentIndex(sides == Sides::Both ? 1 : 0);
        m_form.cmboPrintnEncodeSameSide->setCurrentIndex(sides == Sides::OneOnBack ? 1 : 0);
        // Only Both disables this box, so the other modes have to enable it again when a test
        // switches back from Both.
        m_form.cmboPrintnEncodeSameSide->setEnabled(sides != Sides::Both);
    }

    void FillFromPrinter(const char* description)
    {
        // make_unique value-initialises the record and the copy stops one byte short of the field,
        // so the last byte keeps its initial value and ends even a cut-off description.
        auto config = std::make_unique<Serak::_SKConfiguration>();
        std::strncpy(config->ribbon.description, description, sizeof config->ribbon.description - 1);
        CardSetupTab::FillRibbonInfo(*config);
    }

    QComboBox* Combinations() const { return m_form.cmboRibbonCombination; }
    QString RibbonLabel() const { return m_form.lblRibbonType->text(); }

    void ExpectOffers(const Offers& want, const std::string& what) const
    {
        // A wrong count leaves this helper at once, because the loop below indexes want by the
        // box's count. The calling test carries on.
        ASSERT_EQ(static_cast<int>(want.size()), Combinations()->count()) << what;
        for (int i = 0; i < Combinations()->count(); ++i) {
            EXPECT_EQ(QString::fromLatin1(want[i].label), Combinations()->itemText(i)) << what << " #" << i;
            // The type is checked on its own because toString would also turn a stored number into
            // text and hide the difference.
            const QVariant data = Combinations()->itemData(i, Qt::UserRole);
            EXPECT_EQ(QVariant::String, data.type()) << what << " #" << i;
            EXPECT_EQ(QString::fromLatin1(want[i].value), data.toString()) << what << " #" << i;
        }
        // A filled list has its first entry selected; an empty combo box reports -1.
        EXPECT_EQ(want.empty() ? -1 : 0, Combinations()->currentIndex()) << what;
    }

    // The order matters: m_tab takes a reference to m_form and so has to be built after it.
    QMainWindow m_window;
    Ui::DvPrinterProperties m_form;
    CardSetupTab m_tab;
};

const Offers kYmckoOne = {{"YMCKO Front", "0FrontYmcko"}};
// The number of a Back value is that of its Front value plus 24: 0 and 24 here, 12 and 36 for K,
// 19 and 43 for SDYMCKO.
const Offers kYmckoBack = {{"YMCKO Back", "24BackYmcko"}};
const Offers kMonoOne = {{"K Front", "12FrontMono"}};
const Offers kMonoBoth = {{"K Front / K Back", "13FrontMonoBackMono"}};
const Offers kMonoBack = {{"K Back", "36BackMono"}};
const Offers kKrOOne = {{"KrO Front", "14FrontKrO"}};
const Offers kKrOBoth = {{"KrO Front / KrO Back", "15FrontKrOBackKrO"}};
const Offers kKrOBack = {{"KrO Back", "38BackKrO"}};
const Offers kSdOne = {{"SDYMCKO Front", "19FrontSrDYmcko"}};
// Order and letter case both count. A default index refers to the position, so index 1 means the K
// Back entry, and the values are compared as exact strings, including the different "SrD" and
// "Srd".
const Offers kSdBoth = {{"SDYMCKO Front / SDYMCKO Back", "21FrontSrDYmckoBackSrdYmcko"},
                        {"SDYMCO Front / K Back", "20FrontSrDYmcoBackK"}};
const Offers kSdBack = {{"SDYMCKO Back", "43BackSrDYmcko"}};
const Offers kHoloOne = {{"O Front", "22FrontO"}};
const Offers kHoloBoth = {{"O Front / O Back", "23FrontOBackO"}};
const Offers kHoloBack = {{"O Back", "46BackO"}};
const Offers kNone = {};

// What one reported description leads to. nameFromPrinter is expected in both static names, label
// in the form, and one, both and back are the lists for the three Sides. defaultIndex is a
// position in the both-sides list.
struct RibbonRow {
    const char* description;  // as the printer reports it
    const char* nameFromPrinter;
    const char* label;
    Offers one, both, back;
    int defaultIndex;
};

// Several rows differ only in letter case, because lists, labels and defaults don't treat case
// alike: "YMCKO" and "ymcko" offer the same entries but default to 1 and 0, and "Red" is shown as
// "Red Monochrome" while "RED" stays as it is. The rows copy the lists above, so those must be
// initialised first.
const RibbonRow kRibbons[] = {
    {"YMCKO", "YMCKO", "YMCKO", kYmckoOne,
     {{"YMCKO Front / YMCKO Back", "1FrontYmckoBackYmcko"}, {"YMCO Front / K Back", "2FrontYmcoBackK"}}, kYmckoBack, 1},
    {"ymcko", "ymcko", "ymcko", kYmckoOne,
     {{"YMCKO Front / YMCKO Back", "1FrontYmckoBackYmcko"}, {"YMCO Front / K Back", "2FrontYmcoBackK"}}, kYmckoBack, 0},
    {"YMCKOK", "YMCKOK", "YMCKOK", kYmckoOne,
     {{"YMCKO Front / YMCKO Back", "1FrontYmckoBackYmcko"}, {"YMCKO Front / K Back", "4FrontYmckoBackK"}},
     kYmckoBack, 1},
    {"1/2 YMCKO", "1/2 YMCKO", "1/2 YMCKO", kYmckoOne, {{"YMCKO Front / YMCKO Back", "1FrontYmckoBackYmcko"}},
     kYmckoBack, 0},
    {"1/2 YMCKOKO", "1/2 YMCKOKO", "1/2 YMCKOKO", kYmckoOne,
     {{"YMCKO Front / KO Back", "5FrontYmckoBackKo"}, {"YMCKO Front / YMCKO Back", "1FrontYmckoBackYmcko"}},
     kYmckoBack, 0},
    {"YMCPKO", "YMCPKO", "YMCPKO", {{"YMCPKO Front", "9FrontYmcpko"}},
     {{"YMCPO Front / K Back", "11FrontYmcpoBackK"}, {"YMCPKO Front / YMCPKO Back", "10FrontYmcpkoBackYmcpko"}},
     {{"YMCPKO Back", "33BackYmcpko"}}, 0},
    {"KDO", "KDO", "KdO", {{"KdO Front", "16FrontKdO"}}, {{"KdO Front / KdO Back", "17FrontKdOBackKdO"}},
     {{"KdO Back", "40BackKdO"}}, 0},
    {"KRO", "KRO", "KrO", kKrOOne, kKrOBoth, kKrOBack, 0},
    {"KO", "KO", "KrO", kKrOOne, kKrOBoth, kKrOBack, 0},
    {"BLACK", "Black", "Monochrome", kMonoOne, kMonoBoth, kMonoBack, 0},
    {"", "Black", "Monochrome", kMonoOne, kMonoBoth, kMonoBack, 0},
    {"Red", "Red", "Red Monochrome", kMonoOne, kMonoBoth, kMonoBack, 0},
    {"RED", "RED", "RED", kMonoOne, kMonoBoth, kMonoBack, 0},
    {"Blue", "Blue", "Blue Monochrome", kMonoOne, kMonoBoth, kMonoBack, 0},
    {"Gold", "Gold", "Metallic Monochrome", kMonoOne, kMonoBoth, kMonoBack, 0},
    {"Silver", "Silver", "Metallic Monochrome", kMonoOne, kMonoBoth, kMonoBack, 0},
    {"mono White", "White", "White Monochrome", kMonoOne, kMonoBoth, kMonoBack, 0},
    {"WHITE", "WHITE", "WHITE", kMonoOne, kMonoBoth, kMonoBack, 0},
    {"YMCKLL", "YMCKLL", "YMCKLL", {{"YMCKLL Front", "6FrontYmckll"}},
     {{"YMCKLL Front / YMCKLL Back", "7FrontYmckllBackYmckll"}, {"YMCLL Front / K Back", "18FrontYmcllBackK"}},
     {{"YMCKLL Back", "30BackYmckll"}}, 1},
    {"SDYMCKO", "SDYMCKO", "SDYMCKO", kSdOne, kSdBoth, kSdBack, 1},
    {"SrDYMCKO", "SrDYMCKO", "SDYMCKO", kSdOne, kSdBoth, kSdBack, 1},
    {"SRDYMCKO", "SRDYMCKO", "SDYMCKO", kSdOne, kSdBoth, kSdBack, 0},
    {"HOLO OVERLAY", "HOLO OVERLAY", "O", kHoloOne, kHoloBoth, kHoloBack, 0},
    {"Holo Overlay", "Holo Overlay", "O", kHoloOne, kHoloBoth, kHoloBack, 0},
    {"1/2 Y1/2 M1/2 CKO", "1/2 Y1/2 M1/2 CKO", "1/2 Y1/2 M1/2 CKO", kNone, kNone, kNone, 0},
};

TEST_F(CardSetupModel, EachRibbonAndSidesChoiceOffersItsCombinations)
{
    const struct {
        Sides sides;
        const char* name;
        // A pointer to member lets one loop pick the expected list of each mode from the row.
        Offers RibbonRow::*offers;
    } modes[] = {{Sides::One, "one side", &RibbonRow::one},
                 {Sides::Both, "both sides", &RibbonRow::both},
                 {Sides::OneOnBack, "print and encode on one side", &RibbonRow::back}};
    for (const auto& mode : modes) {
        for (const RibbonRow& row : kRibbons) {
            const std::string what = std::string("\"") + row.description + "\", " + mode.name;
            // Without this, a label left by the row before could stop the fill: "SrDYMCKO" leaves
            // "SDYMCKO" showing, which is also the normalised name of the next row's "SRDYMCKO".
            // Clearing the list drops the old selection too.
            m_form.lblRibbonType->clear();
            Combinations()->clear();
            // The sides come first because the fill picks its list by them.
            SetSides(mode.sides);
            FillFromPrinter(row.description);
            EXPECT_EQ(QString::fromLatin1(row.nameFromPrinter), CardSetupTab::m_RibbonNameFromPrinter) << what;
            EXPECT_EQ(QString::fromLatin1(row.nameFromPrinter), CardSetupTab::m_RibbonName) << what;
            EXPECT_EQ(QString::fromLatin1(row.label), RibbonLabel()) << what;
            ExpectOffers(row.*mode.offers, what);
            // The default follows the ribbon name alone, so it is the same in all three modes. For
            // YMCKO it is 1 even while the one-side list has a single entry.
            EXPECT_EQ(row.defaultIndex, CardSetupTab::GetDefaultRibbonCombination()) << what;
        }
    }
}

TEST_F(CardSetupModel, UnchangedRibbonChangesNothingButThePrintersName)
{
    SetSides(Sides::Both);
    FillFromPrinter("YMCKO");
    Combinations()->setCurrentIndex(1);
    // The list would differ if it were rebuilt now.
    SetSides(Sides::One);
    // Marker values: a call that runs to its end would replace "kept", and the emptied printer
    // name shows that this one is written even when the call stops early.
    CardSetupTab::m_RibbonName = QStringLiteral("kept");
    CardSetupTab::m_RibbonNameFromPrinter.clear();
    // The spy starts after the set-up, so it counts only changes made by the call below. The
    // SIGNAL form selects the int overload.
    QSignalSpy changes(Combinations(), SIGNAL(currentIndexChanged(int)));

    FillFromPrinter("YMCKO");

    EXPECT_EQ(QStringLiteral("YMCKO"), CardSetupTab::m_RibbonNameFromPrinter);
    EXPECT_EQ(QStringLiteral("kept"), CardSetupTab::m_RibbonName);
    EXPECT_EQ(QStringLiteral("YMCKO"), RibbonLabel());
    // The one-side list for YMCKO has one entry, so a count of 2 means the both-sides list is
    // still there.
    EXPECT_EQ(2, Combinations()->count());
    EXPECT_EQ(1, Combinations()->currentIndex());
    // This also rules out a clear and refill that ends on the same position, since clearing alone
    // would signal a change to -1.
    EXPECT_EQ(0, changes.count());
}

// "Black" is never the label text "Monochrome", so a black (or missing)
// ribbon relabels and rebuilds on every call.
TEST_F(CardSetupModel, BlackRibbonRebuildsOnEveryCall)
{
    for (const char* description : {"BLACK", ""}) {
        SetSides(Sides::Both);
        FillFromPrinter(description);
        ASSERT_EQ(QStringLiteral("K Front / K Back"), Combinations()->itemText(0)) << description;
        // Changing the sides makes a rebuild visible: the list has to go from "K Front / K Back"
        // to "K Back" although the label already shows its final text.
        SetSides(Sides::OneOnBack);
        m_form.lblRibbonType->setText(QStringLiteral("Monochrome"));
        CardSetupTab::m_RibbonName.clear();

        FillFromPrinter(description);

        EXPECT_EQ(QStringLiteral("Monochrome"), RibbonLabel()) << description;
        EXPECT_EQ(QStringLiteral("Black"), CardSetupTab::m_RibbonName) << description;
        ExpectOffers(kMonoBack, description);
    }
}

TEST_F(CardSetupModel, LabelAlreadyShowingTheNormalisedNameStops)
{
    // The check is on the normalised name, before the display form.
    m_form.lblRibbonType->setText(QStringLiteral("SDYMCKO"));
    // "SRDYMCKO" is normalised to "SDYMCKO", which equals the label, so the call ends before the
    // list is filled. The printer's own name has been stored by then.
    FillFromPrinter("SRDYMCKO");
    EXPECT_EQ(QStringLiteral("SRDYMCKO"), CardSetupTab::m_RibbonNameFromPrinter);
    EXPECT_EQ(0, Combinations()->count());

    m_form.lblRibbonType->setText(QStringLiteral("KdO"));
    // At the check the name is still "KDO" and becomes "KdO" only for display, so this label does
    // not stop the call and the one-side entry is added.
    FillFromPrinter("KDO");
    EXPECT_EQ(QStringLiteral("KdO"), RibbonLabel());
    EXPECT_EQ(1, Combinations()->count());
}

TEST_F(CardSetupModel, DescriptionFillingTheWholeFieldIsReadWithinIt)
{
    auto config = std::make_unique<Serak::_SKConfiguration>();
    std::memset(config->ribbon.description, 'Y', sizeof config->ribbon.description);
    // The field has no terminating zero, and these fields hold the same byte, 'Y' being 0x59. A
    // read running on into them would give a name longer than 64 characters.
    config->ribbon.ribbon_code = 0x59595959;
    std::memset(config->ribbon.oem_country, 'Y', sizeof config->ribbon.oem_country);
    CardSetupTab::FillRibbonInfo(*config);
    EXPECT_EQ(QString(64, QLatin1Char('Y')), CardSetupTab::m_RibbonNameFromPrinter);
    EXPECT_EQ(QString(64, QLatin1Char('Y')), RibbonLabel());
    EXPECT_EQ(0, Combinations()->count());
}

TEST_F(CardSetupModel, RebuildKeepsTheSelectedPositionWhileItExists)
{
    SetSides(Sides::Both);
    FillFromPrinter("1/2 YMCKOKO");
    // Position 1 holds the value numbered 1 for this ribbon. For "ymcko" that value sits at
    // position 0, so the rebuild below can tell the two ways of restoring a selection apart.
    Combinations()->setCurrentIndex(1);
    ASSERT_EQ(QStringLiteral("1FrontYmckoBackYmcko"), Combinations()->currentData().toString());

    // Same position, another entry: found again by position, not by value.
    CardSetupTab::FillRibbonCombination(QStringLiteral("ymcko"));
    EXPECT_EQ(1, Combinations()->currentIndex());
    EXPECT_EQ(QStringLiteral("2FrontYmcoBackK"), Combinations()->currentData().toString());

    // A shorter list falls back to the first entry.
    SetSides(Sides::One);
    // ChangeRibbonCombination takes its ribbon from this static, whereas FillRibbonCombination was
    // given the name as an argument.
    CardSetupTab::m_RibbonName = QStringLiteral("YMCKO");
    CardSetupTab::ChangeRibbonCombination();
    EXPECT_EQ(1, Combinations()->count());
    EXPECT_EQ(0, Combinations()->currentIndex());
    EXPECT_EQ(QStringLiteral("0FrontYmcko"), Combinations()->currentData().toString());
}

TEST_F(CardSetupModel, SwitchingFromBothSidesToOneSideSelectsTheFirstEntry)
{
    SetSides(Sides::Both);
    FillFromPrinter("YMCKO");
    Combinations()->setCurrentIndex(1);

    SetSides(Sides::OneOnBack);
    CardSetupTab::ChangeRibbonCombination();
    ExpectOffers(kYmckoBack, "to one side on the back");

    SetSides(Sides::Both);
    CardSetupTab::ChangeRibbonCombination();
    // The rebuild does not apply the default by itself; the caller selects it. For YMCKO that is
    // index 1, the K Back entry.
    Combinations()->setCurrentIndex(CardSetupTab::GetDefaultRibbonCombination());
    EXPECT_EQ(QStringLiteral("2FrontYmcoBackK"), Combinations()->currentData().toString());
}

TEST_F(CardSetupModel, DefaultsSelectTheirBothSidesEntry)
{
    const struct {
        const char* name;
        int index;
        const char* value;
    } defaults[] = {
        {"YMCKO", 1, "2FrontYmcoBackK"},
        {"YMCKOK", 1, "4FrontYmckoBackK"},
        {"1/2 YMCKO", 0, "1FrontYmckoBackYmcko"},
        {"1/2 YMCKOKO", 0, "5FrontYmckoBackKo"},
        {"YMCPKO", 0, "11FrontYmcpoBackK"},
        {"KdO", 0, "17FrontKdOBackKdO"},
        {"KrO", 0, "15FrontKrOBackKrO"},
        {"Black", 0, "13FrontMonoBackMono"},
        {"White", 0, "13FrontMonoBackMono"},
        {"Red", 0, "13FrontMonoBackMono"},
        {"Blue", 0, "13FrontMonoBackMono"},
        {"Gold", 0, "13FrontMonoBackMono"},
        {"Silver", 0, "13FrontMonoBackMono"},
        {"Monochrome", 0, "13FrontMonoBackMono"},
        {"YMCKLL", 1, "18FrontYmcllBackK"},
        {"SDYMCKO", 1, "20FrontSrDYmcoBackK"},
        {"SrDYMCKO", 1, "20FrontSrDYmcoBackK"},
        {"Hologram", 0, "23FrontOBackO"},
    };
    // The table above has one row for each of the 18 defaults, so adding a default means adding a
    // row and raising this number.
    EXPECT_EQ(18, CardSetupTab::m_drc.size());
    SetSides(Sides::Both);
    for (const auto& d : defaults) {
        // The name is set directly because some keys, such as "Hologram" and "Monochrome", are not
        // names that the descriptions in kRibbons produce.
        CardSetupTab::m_RibbonName = QString::fromLatin1(d.name);
        EXPECT_EQ(d.index, CardSetupTab::GetDefaultRibbonCombination()) << d.name;
        CardSetupTab::ChangeRibbonCombination();
        Combinations()->setCurrentIndex(CardSetupTab::GetDefaultRibbonCombination());
        EXPECT_EQ(QString::fromLatin1(d.value), Combinations()->currentData().toString()) << d.name;
    }
    // The lookup is exact, so a name in another case or spelling gets 0, the first entry, even
    // where the ribbon does have lists.
    for (const char* unknown : {"SRDYMCKO", "ymcko", "KO", "Holo Overlay", "1/2 Y1/2 M1/2 CKO", ""}) {
        CardSetupTab::m_RibbonName = QString::fromLatin1(unknown);
        EXPECT_EQ(0, CardSetupTab::GetDefaultRibbonCombination()) << unknown;
    }
}

// The shipped PPDs' own choice list, read as CUPS reads it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
QSet<QString> RibbonCombinationChoices(const std::string& path)
{
    QSet<QString> choices;
    ppd_file_t* ppd = ppdOpenFile(path.c_str());
    // ppdOpenFile returns null on failure. A function with a return value cannot use ASSERT, so it
    // records the failure and returns an empty set.
    if (ppd == nullptr) {
        ADD_FAILURE() << "cannot open " << path;
        return choices;
    }
    if (ppd_option_t* option = ppdFindOption(ppd, "RibbonCombination")) {
        for (int i = 0; i < option->num_choices; ++i)
            choices.insert(QString::fromLatin1(option->choices[i].choice));
    }
    // The set holds QString copies, so it stays valid after the PPD's memory is released.
    ppdClose(ppd);
    return choices;
}
#pragma GCC diagnostic pop

TEST_F(CardSetupModel, OffersOnlyChoicesOfTheShippedPpds)
{
    QSet<QString> offered;
    for (const auto* map : {&CardSetupTab::m_RibbonCombinationSS, &CardSetupTab::m_RibbonCombinationDS,
                            &CardSetupTab::m_SwapRibbonCombinationSS}) {
        for (const QStringList& entries : *map) {
            // Each list alternates value and label. An odd length would break the pairing, and the
            // loop below takes the even positions as values.
            ASSERT_EQ(0, entries.size() % 2);
            for (int i = 0; i < entries.size(); i += 2)
                offered.insert(entries[i]);
        }
    }
    for (const char* model : {"RK410", "RK460", "RK710", "RK760"}) {
        const QSet<QString> choices =
            RibbonCombinationChoices(std::string(DV_FIXTURES) + "/../../ppd/" + model + ".ppd");
        EXPECT_EQ(48, choices.size()) << model;
        for (const QString& value : offered)
            EXPECT_TRUE(choices.contains(value)) << model << ": " << value.toStdString();
    }

    QSet<int> numbers;
    for (const QString& value : offered)
        numbers.insert(DvPPDHelper::ExtractRibbonNoFromRibbonString(value));
    EXPECT_EQ(30, offered.size());
    const QSet<int> neverOffered = {3, 8, 25, 26, 27, 28, 29, 31, 32, 34, 35, 37, 39, 41, 42, 44, 45, 47};
    // Exactly one of the two sets must contain each number. The 30 offered and the 18 listed here
    // make up all 48 choices, 0 to 47, so a combination that becomes offered has to leave this
    // list.
    for (int n = 0; n < 48; ++n)
        EXPECT_NE(numbers.contains(n), neverOffered.contains(n)) << n;
}

TEST_F(CardSetupModel, EveryConstructionBuildsTheSameMaps)
{
    // These are copies, because the maps are statics that the second construction below writes
    // again. Entries appended twice would make them differ.
    const auto single = CardSetupTab::m_RibbonCombinationSS;
    const auto both = CardSetupTab::m_RibbonCombinationDS;
    const auto back = CardSetupTab::m_SwapRibbonCombinationSS;
    const auto defaults = CardSetupTab::m_drc;
    EXPECT_EQ(20, single.size());
    EXPECT_EQ(20, both.size());
    EXPECT_EQ(20, back.size());

    Ui::DvPrinterProperties other;
    // This form never goes through setupUi, so the constructor can do no more with it than keep
    // its address.
    CardSetupTab second(other, QStringLiteral("Queue2"));
    EXPECT_EQ(&other, CardSetupTab::ui);
    EXPECT_EQ(QStringLiteral("Queue2"), CardSetupTab::m_PrinterName);
    EXPECT_EQ(single, CardSetupTab::m_RibbonCombinationSS);
    EXPECT_EQ(both, CardSetupTab::m_RibbonCombinationDS);
    EXPECT_EQ(back, CardSetupTab::m_SwapRibbonCombinationSS);
    EXPECT_EQ(defaults, CardSetupTab::m_drc);
}

} // namespace
