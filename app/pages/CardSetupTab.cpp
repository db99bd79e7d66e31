#include "CardSetupTab.h"

#include <cstring>

#include "SKConfiguration.h"
#include "ui_DvPrinterProperties.h"

Ui::DvPrinterProperties* CardSetupTab::ui = nullptr;
QString CardSetupTab::m_PrinterName;
QString CardSetupTab::m_RibbonNameFromPrinter;
QString CardSetupTab::m_RibbonName;
int CardSetupTab::dmRibbonType = 0;
QMap<QString, QStringList> CardSetupTab::m_RibbonCombinationSS;
QMap<QString, QStringList> CardSetupTab::m_RibbonCombinationDS;
QMap<QString, QStringList> CardSetupTab::m_SwapRibbonCombinationSS;
QMap<QString, int> CardSetupTab::m_drc;

namespace {

struct Combination {
    const char* value;  // PPD choice keyword; null past the row's last entry
    const char* label;
};

// One row: the ribbon names that share the entries (null-terminated), and
// the entries in the order the choice lists them.
struct CombinationRow {
    const char* names[8];
    Combination entries[2];
};

#define DV_MONO_RIBBONS "Black", "White", "Red", "Blue", "Gold", "Silver", "Monochrome"

const CombinationRow kSingleSide[] = {
    {{"YMCKO", "YMCKOK", "1/2 YMCKO", "1/2 YMCKOKO"}, {{"0FrontYmcko", "YMCKO Front"}}},
    {{"YMCPKO"}, {{"9FrontYmcpko", "YMCPKO Front"}}},
    {{"KdO"}, {{"16FrontKdO", "KdO Front"}}},
    {{"KrO", "KO"}, {{"14FrontKrO", "KrO Front"}}},
    {{DV_MONO_RIBBONS}, {{"12FrontMono", "K Front"}}},
    {{"YMCKLL"}, {{"6FrontYmckll", "YMCKLL Front"}}},
    {{"SDYMCKO", "SrDYMCKO"}, {{"19FrontSrDYmcko", "SDYMCKO Front"}}},
    {{"Hologram", "Holo Overlay"}, {{"22FrontO", "O Front"}}},
};

const CombinationRow kBothSides[] = {
    {{"YMCKO"},
     {{"1FrontYmckoBackYmcko", "YMCKO Front / YMCKO Back"}, {"2FrontYmcoBackK", "YMCO Front / K Back"}}},
    {{"YMCKOK"},
     {{"1FrontYmckoBackYmcko", "YMCKO Front / YMCKO Back"}, {"4FrontYmckoBackK", "YMCKO Front / K Back"}}},
    {{"1/2 YMCKO"}, {{"1FrontYmckoBackYmcko", "YMCKO Front / YMCKO Back"}}},
    {{"1/2 YMCKOKO"},
     {{"5FrontYmckoBackKo", "YMCKO Front / KO Back"}, {"1FrontYmckoBackYmcko", "YMCKO Front / YMCKO Back"}}},
    {{"YMCPKO"},
     {{"11FrontYmcpoBackK", "YMCPO Front / K Back"},
      {"10FrontYmcpkoBackYmcpko", "YMCPKO Front / YMCPKO Back"}}},
    {{"KdO"}, {{"17FrontKdOBackKdO", "KdO Front / KdO Back"}}},
    {{"KrO", "KO"}, {{"15FrontKrOBackKrO", "KrO Front / KrO Back"}}},
    {{DV_MONO_RIBBONS}, {{"13FrontMonoBackMono", "K Front / K Back"}}},
    {{"YMCKLL"},
     {{"7FrontYmckllBackYmckll", "YMCKLL Front / YMCKLL Back"}, {"18FrontYmcllBackK", "YMCLL Front / K Back"}}},
    {{"SDYMCKO", "SrDYMCKO"},
     {{"21FrontSrDYmckoBackSrdYmcko", "SDYMCKO Front / SDYMCKO Back"},
      {"20FrontSrDYmcoBackK", "SDYMCO Front / K Back"}}},
    {{"Hologram", "Holo Overlay"}, {{"23FrontOBackO", "O Front / O Back"}}},
};

const CombinationRow kSingleSideOnBack[] = {
    {{"YMCKO", "YMCKOK", "1/2 YMCKO", "1/2 YMCKOKO"}, {{"24BackYmcko", "YMCKO Back"}}},
    {{"YMCPKO"}, {{"33BackYmcpko", "YMCPKO Back"}}},
    {{"KdO"}, {{"40BackKdO", "KdO Back"}}},
    {{"KrO", "KO"}, {{"38BackKrO", "KrO Back"}}},
    {{DV_MONO_RIBBONS}, {{"36BackMono", "K Back"}}},
    {{"YMCKLL"}, {{"30BackYmckll", "YMCKLL Back"}}},
    {{"SDYMCKO", "SrDYMCKO"}, {{"43BackSrDYmcko", "SDYMCKO Back"}}},
    {{"Hologram", "Holo Overlay"}, {{"46BackO", "O Back"}}},
};

#undef DV_MONO_RIBBONS

// Default entry of the both-sides list, by exact ribbon name.
const struct {
    const char* name;
    int index;
} kBothSidesDefault[] = {
    {"YMCKO", 1},  {"YMCKOK", 1}, {"1/2 YMCKO", 0}, {"1/2 YMCKOKO", 0}, {"YMCPKO", 0},
    {"KdO", 0},    {"KrO", 0},    {"Black", 0},     {"White", 0},       {"Red", 0},
    {"Blue", 0},   {"Gold", 0},   {"Silver", 0},    {"Monochrome", 0},  {"YMCKLL", 1},
    {"SDYMCKO", 1}, {"SrDYMCKO", 1}, {"Hologram", 0},
};

template <size_t N>
void BuildCombinations(QMap<QString, QStringList>& map, const CombinationRow (&rows)[N])
{
    QStringList working;
    for (const CombinationRow& row : rows) {
        working.clear();
        for (const Combination& entry : row.entries) {
            if (entry.value != nullptr)
                working << QString::fromLatin1(entry.value) << QString::fromLatin1(entry.label);
        }
        for (const char* const* name = row.names; *name != nullptr; ++name)
            map.insert(QString::fromLatin1(*name).toUpper(), working);
    }
}

// Label text of the ribbon type for a normalised ribbon name.
QString DisplayText(const QString& text)
{
    if (text == QLatin1String("KDO"))
        return QStringLiteral("KdO");
    if (text == QLatin1String("KRO") || text == QLatin1String("KO"))
        return QStringLiteral("KrO");
    if (text == QLatin1String("Black"))
        return QStringLiteral("Monochrome");
    if (text == QLatin1String("Red") || text == QLatin1String("Blue"))
        return text + QLatin1String(" Monochrome");
    if (text == QLatin1String("Gold") || text == QLatin1String("Silver"))
        return QStringLiteral("Metallic Monochrome");
    if (text == QLatin1String("mono White"))
        return QStringLiteral("White Monochrome");
    return text;
}

} // namespace

CardSetupTab::CardSetupTab(Ui::DvPrinterProperties& form, QString printerName)
{
    ui = &form;
    m_PrinterName = printerName;
    BuildCombinations(m_RibbonCombinationSS, kSingleSide);
    BuildCombinations(m_RibbonCombinationDS, kBothSides);
    BuildCombinations(m_SwapRibbonCombinationSS, kSingleSideOnBack);
    for (const auto& row : kBothSidesDefault)
        m_drc.insert(QString::fromLatin1(row.name), row.index);
}

void CardSetupTab::FillRibbonInfo(Serak::_SKConfiguration& config)
{
    // The printer may fill all 64 bytes without a terminator.
    const char* description = config.ribbon.description;
    QString text = QString::fromLatin1(description,
                                       static_cast<int>(strnlen(description, sizeof config.ribbon.description)));
    m_RibbonNameFromPrinter = text;

    if (text.isEmpty() || text == QLatin1String("BLACK")) {
        text = QStringLiteral("Black");
        m_RibbonNameFromPrinter = text;
    } else if (text == QLatin1String("HOLO OVERLAY") || text == QLatin1String("Holo Overlay")) {
        text = QStringLiteral("O");
    } else if (text.toUpper() == QLatin1String("SRDYMCKO")) {
        text = QStringLiteral("SDYMCKO");
    }

    if (text == ui->lblRibbonType->text())
        return;

    if (text == QLatin1String("mono White"))
        m_RibbonNameFromPrinter = QStringLiteral("White");
    ui->lblRibbonType->setText(DisplayText(text));
    m_RibbonName = m_RibbonNameFromPrinter;
    ChangeRibbonCombination();
}

void CardSetupTab::ChangeRibbonCombination()
{
    FillRibbonCombination(m_RibbonName);
}

void CardSetupTab::FillRibbonCombination(QString ribbonName)
{
    const QString key = ribbonName.toUpper();
    const int previous = ui->cmboRibbonCombination->currentIndex();
    ui->cmboRibbonCombination->clear();

    const QMap<QString, QStringList>* map = &m_RibbonCombinationSS;
    if (ui->cmboPrintOnBothSide->currentIndex() == 1)
        map = &m_RibbonCombinationDS;
    else if (ui->cmboPrintnEncodeSameSide->currentIndex() == 1)
        map = &m_SwapRibbonCombinationSS;

    const QStringList entries = map->value(key);
    for (int i = 0; i + 1 < entries.size(); i += 2)
        ui->cmboRibbonCombination->addItem(entries[i + 1], entries[i]);

    if (previous >= 1 && previous < ui->cmboRibbonCombination->count())
        ui->cmboRibbonCombination->setCurrentIndex(previous);
    else
        ui->cmboRibbonCombination->setCurrentIndex(0);
}

int CardSetupTab::GetDefaultRibbonCombination()
{
    return m_drc.value(m_RibbonName, 0);
}
