/*
 * Holds the settings reader for one PPD and works out, from a ribbon-combination label, which card
 * side carries a given kind of panel. The static side queries need no PPD: they differ in the test
 * they hand to SideCode, which splits the label at "/", cleans the parts with PanelLetters and
 * turns the test results into a code from 0 to 3. The two queries that also take a ribbon type
 * settle certain types by name before the label is looked at.
 */
#include "DvPPDHelper.h"

#include <QChar>
#include <QStringList>

#include "DvPPDConfig.h"

DvPPDHelper::DvPPDHelper(std::string ppdPath)
    : m_pPPDConfig(new DvPPDConfig(std::move(ppdPath)))
{
}

// The header only declares DvPPDConfig, and delete needs the complete type, so the destructor has
// to stay in this file. The object owns the reader; a copy would delete it a second time.
DvPPDHelper::~DvPPDHelper()
{
    delete m_pPPDConfig;
}

void DvPPDHelper::GetCardSetupValues(__CardSetup& setup)
{
    m_pPPDConfig->GetCardSetupSettings(setup);
}

namespace {

// A part test sees the panel letters of one part and whether the label has
// two parts; a both-sides rule sees the front and the back letters.
using PartTest = bool (*)(const QString& letters, bool twoParts);
using BothRule = bool (*)(const QString& front, const QString& back);

// "YMCO Front " -> "YMCO": side words out, blanks trimmed.
QString PanelLetters(QString part)
{
    // The side word and the blanks must be gone before the tests run: HasKExtraction compares the
    // whole text with "KdO" and "KrO", and PrintsK looks at the first letter.
    part.remove(QStringLiteral("Front"));
    part.remove(QStringLiteral("Back"));
    return part.trimmed();
}

// Swap exchanges the parts before testing, so the code always speaks of card sides. For "YMCO
// Front / K Back" and the overlay test, the front is "YMCO" and the back "K", which gives 0; with
// swap the front is "K" and the result is 1. A rule passed in both replaces the plain check that
// both tests passed; when it says no, the one-sided codes follow, front before back.
int SideCode(const QString& label, bool swap, PartTest test, BothRule both)
{
    const QStringList parts = label.split(QLatin1Char('/'));
    // An empty label comes through here too, because split returns one empty part; the tests in
    // this file all fail on it, so the code is 3.
    if (parts.size() == 1)
        return test(PanelLetters(parts[0]), false) ? (swap ? 1 : 0) : 3;

    // Parts after the second are not looked at.
    const QString front = PanelLetters(parts[swap ? 1 : 0]);
    const QString back = PanelLetters(parts[swap ? 0 : 1]);
    const bool frontHas = test(front, true);
    const bool backHas = test(back, true);
    if (both != nullptr ? both(front, back) : (frontHas && backHas))
        return 2;
    if (frontHas)
        return 0;
    if (backHas)
        return 1;
    return 3;
}

bool EqualsAnyIgnoringCase(const QString& text, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool HasColour(const QString& letters, bool)
{
    return letters.toUpper().contains(QLatin1String("YMC"));
}

bool HasSilver(const QString& letters, bool)
{
    return letters.toUpper().contains(QLatin1String("SD"));
}

// Pearl and overlay match capitals only, while the colour and silver tests convert the letters to
// upper case first.
bool HasPearl(const QString& letters, bool)
{
    return letters.contains(QLatin1Char('P'));
}

bool HasOverlay(const QString& letters, bool)
{
    return letters.contains(QLatin1Char('O')) || letters.contains(QLatin1Char('L'));
}

// Both sides must carry the same letter, O with O or L with L.
bool OverlayOnBoth(const QString& front, const QString& back)
{
    return (front.contains(QLatin1Char('O')) && back.contains(QLatin1Char('O')))
        || (front.contains(QLatin1Char('L')) && back.contains(QLatin1Char('L')));
}

bool HasColourAndK(const QString& letters)
{
    return letters.contains(QLatin1String("YMCK")) || letters.contains(QLatin1String("YMCPK"));
}

// Two sides count only where colour and K share the side; a single side
// counts with any K except the K-dye and K-resin ribbons.
bool HasKExtraction(const QString& letters, bool twoParts)
{
    if (twoParts)
        return HasColourAndK(letters);
    if (letters == QLatin1String("KdO") || letters == QLatin1String("KrO"))
        return false;
    return letters.contains(QLatin1Char('K'));
}

bool KExtractionOnBoth(const QString& front, const QString& back)
{
    return (front.contains(QLatin1String("YMCK")) && back.contains(QLatin1String("YMCK")))
        || (front.contains(QLatin1String("YMCPK")) && back.contains(QLatin1String("YMCPK")));
}

// Letters count when they start with K, or start with Y or S and hold a K anywhere. "SDYMCKO"
// passes through its S, "K" through the first test, and "YMCO" fails.
bool PrintsK(const QString& letters, bool)
{
    QString packed = letters;
    packed.remove(QLatin1Char(' '));
    if (packed.startsWith(QLatin1Char('K')))
        return true;
    return (packed.startsWith(QLatin1Char('Y')) || packed.startsWith(QLatin1Char('S')))
        && packed.contains(QLatin1Char('K'));
}

} // namespace

int DvPPDHelper::IsHalfPanelPresent(QString label, bool swap)
{
    return SideCode(label, swap, HasColour, nullptr);
}

int DvPPDHelper::IsOvPanelPresent(QString label, bool swap)
{
    return SideCode(label, swap, HasOverlay, OverlayOnBoth);
}

int DvPPDHelper::IsSrPanelPresent(QString label, bool swap)
{
    return SideCode(label, swap, HasSilver, nullptr);
}

int DvPPDHelper::IsPPanelPresent(QString label, bool swap)
{
    return SideCode(label, swap, HasPearl, nullptr);
}

int DvPPDHelper::IsKPanelPresent(QString ribbonType, QString label, bool swap)
{
    // These ribbon types give 3 whatever the label says. Case is ignored, so "kdo" covers "KdO" as
    // well.
    if (EqualsAnyIgnoringCase(ribbonType, {"Red", "Blue", "Gold", "White", "Silver", "kdo", "Black"}))
        return 3;
    return SideCode(label, swap, HasKExtraction, KExtractionOnBoth);
}

int DvPPDHelper::IsBlackSide(QString ribbonType, QString label, bool swap)
{
    if (EqualsAnyIgnoringCase(ribbonType, {"WrKr"}))
        return 2;
    return SideCode(label, swap, PrintsK, nullptr);
}

int DvPPDHelper::ExtractRibbonNoFromRibbonString(QString value)
{
    // Digits of any script go in by their value; the first white space ends
    // the number, anything else is passed over ("1/2 YMCKO" reads 12).
    QString number;
    for (const QChar c : value) {
        // A value that begins with a blank leaves the number empty and so gives 0.
        if (c.isSpace())
            break;
        if (c.isDigit())
            number.append(QLatin1Char(static_cast<char>('0' + c.digitValue())));
        else if (c == QLatin1Char('-') || c == QLatin1Char('.'))
            number.append(c);
    }
    bool ok = false;
    // A kept "." or an inner "-" makes the conversion fail, so "1.5" reads 0 and not 15. An empty
    // number and one too large for an int fail in the same way.
    const int result = number.toInt(&ok, 10);
    return ok ? result : 0;
}
