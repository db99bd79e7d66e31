/*
 * Checks that the position of an entry in the ribbon tables and choice lists equals the number its
 * text begins with, since that number is the link between a list index, a PPD line and a printer's
 * ribbon code. LeadingNumber takes a word to its position and PPDLineAt takes a position back to
 * its line, so the tests can go round in both directions. The tables are compared with fixed
 * texts, with each other and with the PPD files on disk. Each test that needs the choice lists
 * builds its own, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <climits>
#include <fstream>
#include <map>
#include <string>

#include "DvPPDStrings.h"
#include "SKDHelper.h"

namespace {

// The number a table entry or choice word begins with; -1 without digits.
int LeadingNumber(const QString& text)
{
    // The anchor keeps digits further on out of it: "2HalfYMCKO" gives 2 and "14SDYMCKO" gives 14,
    // while "YMCKO" gives -1.
    QRegularExpressionMatch m = QRegularExpression("^(\\d+)").match(text);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The entry the window's ribbon lookup finds: the first whose upper-cased
// text contains the upper-cased name; -1 for none.
int FindRibbonType(const QString& printerName)
{
    // The order of the table decides, because names contain one another. "YMCKO" is also part of
    // entries 1, 2, 3 and 14, and finds 0 only because that entry comes first. An empty name would
    // match entry 0.
    for (int i = 0; i < PPDRibbonType.size(); ++i) {
        if (PPDRibbonType.at(i).toUpper().contains(printerName.toUpper()))
            return i;
    }
    return -1;
}

// The position of a name is the number it must find. The test below runs over a fixed 16, so
// entries have to be added in both places.
const char* const kPrinterNames[] = {
    "YMCKO", "YMCKOK", "1/2 YMCKO", "1/2 YMCKOKO", "YMCPKO", "KdO", "KrO", "Black",
    "White", "Red", "Blue", "Gold", "Silver", "YMCKLL", "SrDYMCKO", "Hologram",
};

TEST(PPDRibbonTables, RibbonTypesAreNumberAndPrinterName)
{
    const QStringList expected = {
        "0YMCKO", "1YMCKOK", "2 1/2 YMCKO", "3 1/2 YMCKOKO", "4YMCPKO", "5KdO", "6KrO",
        "7Black", "8White", "9Red", "10Blue", "11Gold", "12Silver", "13YMCKLL",
        "14SrDYMCKO", "15Hologram",
    };
    // The literal list pins spelling and order, and the loop then ties each position to the
    // printer's code.
    EXPECT_EQ(PPDRibbonType, expected);
    // The name after the number is the printer's name of code 256 + n.
    for (int n = 0; n < PPDRibbonType.size(); ++n) {
        // Cuts off as many characters as the number has digits, then the blank. For n = 2, "2 1/2
        // YMCKO" becomes "1/2 YMCKO", so the 1 of the fraction stays in the name.
        QString name = PPDRibbonType.at(n).mid(QString::number(n).size()).trimmed();
        // The temporary from toLatin1() lives until the end of this full expression, so the
        // pointer is valid during the call. Stored in a variable first, it would dangle.
        EXPECT_EQ(SKDHelper::RibbonNameToInt(name.toLatin1().constData()), 256 + n) << n;
    }
}

TEST(PPDRibbonTables, EachPrinterNameFindsItsOwnNumberFirst)
{
    for (int n = 0; n < 16; ++n) {
        EXPECT_EQ(FindRibbonType(kPrinterNames[n]), n) << kPrinterNames[n];
        // The lookup upper-cases both sides, so a lower-case name has to land on the same entry.
        EXPECT_EQ(FindRibbonType(QString(kPrinterNames[n]).toLower()), n) << kPrinterNames[n];
    }
    EXPECT_EQ(FindRibbonType("KrO"), 6);
    // Spellings the table does not carry find nothing here.
    EXPECT_EQ(FindRibbonType("SDYMCKO"), -1);
    EXPECT_EQ(FindRibbonType("HOLO OVERLAY"), -1);
}

TEST(PPDRibbonTables, CombinationsFrontFirstThenSwapped)
{
    // Has to stop the test here, as the at() calls below need all 48 entries.
    ASSERT_EQ(PPDRibbonCombinations.size(), 48);
    EXPECT_EQ(PPDRibbonCombinations.at(0), "0FrontYmcko");
    EXPECT_EQ(PPDRibbonCombinations.at(2), "2FrontYmcoBackK");
    EXPECT_EQ(PPDRibbonCombinations.at(21), "21FrontSrDYmckoBackSrdYmcko");
    EXPECT_EQ(PPDRibbonCombinations.at(23), "23FrontOBackO");
    EXPECT_EQ(PPDRibbonCombinations.at(24), "24BackYmcko");
    EXPECT_EQ(PPDRibbonCombinations.at(45), "45BackSrDYmckoFrontSrdYmcko");
    EXPECT_EQ(PPDRibbonCombinations.at(47), "47BackOFrontO");
    for (int n = 0; n < 24; ++n) {
        const QString front = PPDRibbonCombinations.at(n);
        const QString back = PPDRibbonCombinations.at(n + 24);
        QString swapped = front.mid(QString::number(n).size());
        // The "#" holds the place of "Front" while "Back" is renamed. Replacing directly would
        // merge the two words. Entry 2, "FrontYmcoBackK", goes through "#YmcoBackK" and
        // "#YmcoFrontK" to "BackYmcoFrontK", which is entry 26 without its number.
        swapped.replace("Front", "#").replace("Back", "Front").replace("#", "Back");
        EXPECT_EQ(back, QString::number(n + 24) + swapped) << n;
    }
}

TEST(PPDChoiceLines, ListSizesAndEveryElementCarriesItsNumber)
{
    const PPDChoiceLists lists = BuildPPDChoiceLists();
    // Keyword and number of choices for each option. The option value is also the index into the
    // lists.
    const std::map<int, std::pair<const char*, int>> shape = {
        { PPD_DualSidePrinting, { "DualSidePrinting", 2 } },
        { PPD_Orientation, { "Orientation", 2 } },
        { PPD_Rotation, { "Rotation", 4 } },
        { PPD_RibbonName, { "RibbonName", 16 } },
        { PPD_RibbonCombination, { "RibbonCombination", 48 } },
        { PPD_CardSource, { "CardSource", 4 } },
        { PPD_CardDestination, { "CardDestination", 3 } },
        { PPD_DisableMagEncoding, { "DisableMagEncoding", 2 } },
        { PPD_EncodingType, { "EncodingType", 5 } },
        { PPD_EncodingOnly, { "EncodingOnly", 2 } },
        { PPD_Coercivity, { "Coercivity", 3 } },
        { PPD_ImageSize, { "ImageSize", 4 } },
        { PPD_PrintAndEncodeOnSameSide, { "PrintAndEncodeOnSameSide", 2 } },
    };
    // Fails when an option is added to the lists without a row above, which the loop alone would
    // pass over.
    ASSERT_EQ(shape.size(), lists.size());
    for (const auto& [option, s] : shape) {
        const QStringList& list = lists[option];
        ASSERT_EQ(list.size(), s.second) << s.first;
        const QString head = QString("*Default") + s.first + ": ";
        for (int n = 0; n < list.size(); ++n) {
            const QString& line = list.at(n);
            ASSERT_TRUE(line.startsWith(head)) << line.toStdString();
            const QString word = line.mid(head.size());
            EXPECT_EQ(LeadingNumber(word), n) << line.toStdString();
            // The character after the number must not be a digit, which also catches padding:
            // "03custom" has the leading number 3, but its second character is still a digit.
            EXPECT_FALSE(word.at(QString::number(n).size()).isDigit()) << line.toStdString();
            EXPECT_EQ(word.trimmed(), word) << line.toStdString();
            // A choice word is a single token. Ribbon 2 is therefore "2HalfYMCKO" in these lines,
            // although its table entry reads "2 1/2 YMCKO".
            EXPECT_FALSE(word.contains(' ')) << line.toStdString();
        }
    }
}

TEST(PPDChoiceLines, LinesTheSaveAndTheReadersRelyOn)
{
    const PPDChoiceLists lists = BuildPPDChoiceLists();
    struct Case {
        PPDChoiceOption option;
        int index;
        const char* line;
    };
    const Case cases[] = {
        { PPD_RibbonCombination, 0, "*DefaultRibbonCombination: 0FrontYmcko" },
        { PPD_RibbonCombination, 47, "*DefaultRibbonCombination: 47BackOFrontO" },
        { PPD_RibbonName, 0, "*DefaultRibbonName: 0YMCKO" },
        { PPD_RibbonName, 2, "*DefaultRibbonName: 2HalfYMCKO" },
        { PPD_RibbonName, 3, "*DefaultRibbonName: 3HalfYMCKOKO" },
        { PPD_RibbonName, 14, "*DefaultRibbonName: 14SDYMCKO" },
        { PPD_RibbonName, 15, "*DefaultRibbonName: 15Hologram" },
        // Reversed words kept: the PPDs carry them and readers go by the number.
        { PPD_EncodingType, 3, "*DefaultEncodingType: 3custom" },
        { PPD_EncodingType, 4, "*DefaultEncodingType: 4binary" },
        { PPD_Rotation, 2, "*DefaultRotation: 2Back" },
        { PPD_Coercivity, 0, "*DefaultCoercivity: 0None" },
        { PPD_CardDestination, 2, "*DefaultCardDestination: 2InPrinter" },
        { PPD_ImageSize, 3, "*DefaultImageSize: 3Compatibility" },
        { PPD_PrintAndEncodeOnSameSide, 1, "*DefaultPrintAndEncodeOnSameSide: 1yes" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PPDLineAt(lists[c.option], c.index), c.line) << c.line;
    // The combination lines have to repeat the table word for word, so an edit to one without the
    // other fails here.
    for (int n = 0; n < 48; ++n)
        EXPECT_EQ(lists[PPD_RibbonCombination].at(n),
                  "*DefaultRibbonCombination: " + PPDRibbonCombinations.at(n));
}

TEST(PPDChoiceLines, IndexOutsideGivesNoLine)
{
    const PPDChoiceLists lists = BuildPPDChoiceLists();
    struct Case {
        const QStringList* list;
        int index;
    };
    // Covers one below the start, one past the end (48 for a list ending at 47) and both int
    // limits. The pointers lead into the global tables and the local lists, which outlive the
    // array.
    const Case outside[] = {
        { &PPDRibbonCombinations, -1 }, { &PPDRibbonCombinations, 48 },
        { &PPDRibbonType, 16 }, { &PPDRibbonType, -1 },
        { &lists[PPD_DualSidePrinting], 2 }, { &lists[PPD_EncodingType], 5 },
        { &lists[PPD_RibbonName], INT_MAX }, { &lists[PPD_Coercivity], INT_MIN },
    };
    // Asks for null and not just empty, so a caller can tell "no such line" from a line without
    // text.
    for (const Case& c : outside)
        EXPECT_TRUE(PPDLineAt(*c.list, c.index).isNull()) << c.index;
    // The last valid index of each table still gives its entry, so the bound is not drawn one too
    // tight.
    EXPECT_EQ(PPDLineAt(PPDRibbonType, 15), "15Hologram");
    EXPECT_EQ(PPDLineAt(PPDRibbonCombinations, 47), "47BackOFrontO");
}

// Every choice of every option the window swaps, in each shipped PPD, has
// its default line at its own number, and so has the PPD's own default.
TEST(PPDChoiceLines, ShippedPPDsChoicesSitAtTheirNumbers)
{
    const PPDChoiceLists lists = BuildPPDChoiceLists();
    std::map<QString, int> byKeyword;
    // Takes the keyword from the first line of each list: mid(8) drops "*Default" and section()
    // keeps what stands before the colon, so "*DefaultRibbonName: 0YMCKO" gives "RibbonName". Each
    // list must therefore have a first element.
    for (int o = 0; o < PPD_CHOICE_OPTION_COUNT; ++o)
        byKeyword[lists[o].at(0).mid(8).section(':', 0, 0)] = o;

    // Matches choice lines such as "*RibbonName 2HalfYMCKO/text:" and captures the keyword and the
    // word. A word without a leading number does not match, and shows up as a wrong count below.
    const QRegularExpression choice("^\\*(\\w+) (\\d+\\w*)/[^:]*:");
    // The end anchor leaves no room for a carriage return. getline() splits at line feeds only, so
    // a PPD with CRLF ends would match no default line and fail the count.
    const QRegularExpression defaultLine("^\\*Default(\\w+): (\\d+\\w*)$");
    for (const char* model : { "RK410", "RK460", "RK710", "RK760" }) {
        const std::string path = std::string(DV_FIXTURES) + "/../../ppd/" + model + ".ppd";
        std::ifstream in(path);
        // Without this check, a file that cannot be opened would show only as wrong counts.
        ASSERT_TRUE(in.good()) << path;
        std::map<int, int> choices, defaults;
        for (std::string raw; std::getline(in, raw);) {
            const QString line = QString::fromStdString(raw);
            QRegularExpressionMatch m = choice.match(line);
            // count() comes before the lookup because operator[] would insert an unknown keyword
            // with the value 0, which is itself a valid option.
            if (m.hasMatch() && byKeyword.count(m.captured(1))) {
                const int o = byKeyword[m.captured(1)];
                const QString word = m.captured(2);
                EXPECT_EQ(PPDLineAt(lists[o], LeadingNumber(word)),
                          "*Default" + m.captured(1) + ": " + word)
                    << model << ": " << raw;
                ++choices[o];
            }
            m = defaultLine.match(line);
            if (m.hasMatch() && byKeyword.count(m.captured(1))) {
                const int o = byKeyword[m.captured(1)];
                // Compares the whole line, so the PPD's default has to be exactly the text the
                // list holds at that number.
                EXPECT_EQ(PPDLineAt(lists[o], LeadingNumber(m.captured(2))), line) << model;
                ++defaults[o];
            }
        }
        // Twelve options are PPD options; PrintAndEncodeOnSameSide is a keyword line.
        EXPECT_EQ(choices.size(), 12u) << model;
        // Counts distinct options, not lines, so a default given twice for one option does not
        // make up for a missing one.
        EXPECT_EQ(defaults.size(), 12u) << model;
        // Comes after the size checks because operator[] on the map adds a missing option and
        // would change the size.
        EXPECT_EQ(choices[PPD_RibbonCombination], 48) << model;
        EXPECT_EQ(choices[PPD_RibbonName], 16) << model;
    }
}

} // namespace
