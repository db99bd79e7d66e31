#include "DvPPDStrings.h"

#include "CardSetup.h"

namespace {

// Choice words of the combinations with the front side first; n + 24 names
// the same panels with the back side first.
const char* const kFrontFirst[] = {
    "Ymcko", "YmckoBackYmcko", "YmcoBackK", "YmcBackKo", "YmckoBackK",
    "YmckoBackKo", "Ymckll", "YmckllBackYmckll", "YmclBackKl", "Ymcpko",
    "YmcpkoBackYmcpko", "YmcpoBackK", "Mono", "MonoBackMono", "KrO",
    "KrOBackKrO", "KdO", "KdOBackKdO", "YmcllBackK", "SrDYmcko",
    "SrDYmcoBackK", "SrDYmckoBackSrdYmcko", "O", "OBackO",
};
static_assert(2 * (sizeof kFrontFirst / sizeof kFrontFirst[0]) == RIBBON_COMBINATION_COUNT,
              "one back-first combination for every front-first one");
static_assert(sizeof kFrontFirst / sizeof kFrontFirst[0] == RIBBON_COMBINATION_BACK_FIRST,
              "back-first combinations follow the front-first ones");

QStringList MakeRibbonCombinations()
{
    QStringList words;
    for (const char* rest : kFrontFirst)
        words << QString::number(words.size()) + "Front" + rest;
    for (const char* rest : kFrontFirst) {
        QString swapped = QString::fromLatin1(rest).replace("Back", "Front");
        words << QString::number(words.size()) + "Back" + swapped;
    }
    return words;
}

// The printer's ribbon names in code order (256 + n).
const char* const kPrinterRibbonNames[] = {
    "YMCKO", "YMCKOK", "1/2 YMCKO", "1/2 YMCKOKO", "YMCPKO", "KdO", "KrO", "Black",
    "White", "Red", "Blue", "Gold", "Silver", "YMCKLL", "SrDYMCKO", "Hologram",
};
static_assert(sizeof kPrinterRibbonNames / sizeof kPrinterRibbonNames[0] == DMMEDIA_HOLOGRAM + 1,
              "one printer name for every ribbon type");

QStringList MakeRibbonTypes()
{
    QStringList entries;
    for (const char* name : kPrinterRibbonNames) {
        QString entry = QString::number(entries.size());
        // Keeps the number readable in front of "1/2 ...".
        if (name[0] >= '0' && name[0] <= '9')
            entry += ' ';
        entries << entry + name;
    }
    return entries;
}

// The choice words of the option "RibbonName" as the PPDs carry them.
const char* const kRibbonNameChoices[] = {
    "0YMCKO", "1YMCKOK", "2HalfYMCKO", "3HalfYMCKOKO", "4YMCPKO", "5KdO",
    "6KrO", "7Black", "8White", "9Red", "10Blue", "11Gold", "12Silver",
    "13YMCKLL", "14SDYMCKO", "15Hologram",
};
static_assert(sizeof kRibbonNameChoices / sizeof kRibbonNameChoices[0] == DMMEDIA_HOLOGRAM + 1,
              "one choice for every ribbon type");

// An option and its choice words, choice n first at position n.
struct ShortOption {
    PPDChoiceOption option;
    const char* keyword;
    std::initializer_list<const char*> words;
};

// "3custom" and "4binary" are reversed against what 3 and 4 mean (binary,
// custom); every reader goes by the number and the shipped PPDs carry these
// words, so they stay. ImageSize 3 has no widget entry but stays as well.
const ShortOption kShortOptions[] = {
    { PPD_DualSidePrinting, "DualSidePrinting", { "0false", "1true" } },
    { PPD_Orientation, "Orientation", { "0Landscape", "1Portrait" } },
    { PPD_Rotation, "Rotation", { "0None", "1Front", "2Back", "3Both" } },
    { PPD_CardSource, "CardSource", { "0Manual", "1Feeder", "2InPrinter", "3Auto" } },
    { PPD_CardDestination, "CardDestination", { "0Hopper", "1Reject", "2InPrinter" } },
    { PPD_PrintAndEncodeOnSameSide, "PrintAndEncodeOnSameSide", { "0no", "1yes" } },
    { PPD_DisableMagEncoding, "DisableMagEncoding", { "0no", "1yes" } },
    { PPD_EncodingType, "EncodingType", { "0none", "1iso", "2aamva", "3custom", "4binary" } },
    { PPD_EncodingOnly, "EncodingOnly", { "0no", "1yes" } },
    { PPD_Coercivity, "Coercivity", { "0None", "1Low", "2High" } },
    { PPD_ImageSize, "ImageSize",
      { "0Default", "1Compatibility", "2Compatibility", "3Compatibility" } },
};

QString DefaultLine(const char* keyword, const QString& word)
{
    return QStringLiteral("*Default") + keyword + ": " + word;
}

} // namespace

const QStringList PPDRibbonCombinations = MakeRibbonCombinations();
const QStringList PPDRibbonType = MakeRibbonTypes();

PPDChoiceLists BuildPPDChoiceLists()
{
    PPDChoiceLists lists;
    for (const ShortOption& o : kShortOptions) {
        for (const char* word : o.words)
            lists[o.option] << DefaultLine(o.keyword, word);
    }
    for (const char* word : kRibbonNameChoices)
        lists[PPD_RibbonName] << DefaultLine("RibbonName", word);
    for (const QString& word : PPDRibbonCombinations)
        lists[PPD_RibbonCombination] << DefaultLine("RibbonCombination", word);
    return lists;
}

QString PPDLineAt(const QStringList& list, int index)
{
    if (index < 0 || index >= list.size())
        return QString();
    return list.at(index);
}
