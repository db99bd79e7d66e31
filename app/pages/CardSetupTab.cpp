/*
 * Decides which ribbon combinations the page offers, loads stored card settings into the form, and
 * makes and submits the test card. The constructor puts the form, queue name and print system into
 * class-wide members and fills the combination maps, so it must run before the static methods that
 * use the form. The printer's ribbon description is normalised and then looked up in one of three
 * maps, chosen by the sides settings, to fill the combination list. The test card picks its
 * pictures by the same ribbon name, draws them into a PDF and hands that file to CUPS.
 */
#include "CardSetupTab.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QtDebug>

#include "CardSetup.h"
#include "DvCommon.h"
#include "DvPPDConfig.h"
#include "DvPaths.h"
#include "PrinterContext.h"
#include "SKConfiguration.h"
#include "ui_DvPrinterProperties.h"

// Points at the form of the tab built last. The static methods use it without a null test, and the
// form must outlive their calls.
Ui::DvPrinterProperties* CardSetupTab::ui = nullptr;
QString CardSetupTab::m_PrinterName;
DvCups* CardSetupTab::m_cups = nullptr;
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
    // The monochrome group has seven names, so eight slots leave exactly one for the null that
    // ends the scan in BuildCombinations. A longer group needs a larger array.
    const char* names[8];
    // A row with one entry leaves the second zero-filled; its null value tells BuildCombinations
    // to skip it.
    Combination entries[2];
};

// Shared by the three tables, so that the same ribbons count as monochrome in each of them.
#define DV_MONO_RIBBONS "Black", "White", "Red", "Blue", "Gold", "Silver", "Monochrome"

// Choices for printing one side. The number at the start of a value is part of the keyword:
// LoadSettings compares the whole text with the stored choice, so a changed spelling would no
// longer be found.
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

// Choices for printing both sides. The order within a row matters, because kBothSidesDefault names
// its entry by position; swapping two entries here changes the default.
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

// Choices for one side when printing and encoding share a side. Its rows group the ribbons as
// kSingleSide does, with the print on the back.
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
    // Position in the ribbon's row of kBothSides: 1 for YMCKOK means "4FrontYmckoBackK", 0 for 1/2
    // YMCKOKO means "5FrontYmckoBackKo". A name not listed, such as KO, gets 0 from the lookup's
    // fallback.
    int index;
} kBothSidesDefault[] = {
    {"YMCKO", 1},  {"YMCKOK", 1}, {"1/2 YMCKO", 0}, {"1/2 YMCKOKO", 0}, {"YMCPKO", 0},
    {"KdO", 0},    {"KrO", 0},    {"Black", 0},     {"White", 0},       {"Red", 0},
    {"Blue", 0},   {"Gold", 0},   {"Silver", 0},    {"Monochrome", 0},  {"YMCKLL", 1},
    {"SDYMCKO", 1}, {"SrDYMCKO", 1}, {"Hologram", 0},
};

// Flattens each row into value, label, value, label and stores that list under each of the row's
// names. The both-sides row of YMCKLL, for example, becomes four strings. Keys are upper-cased, so
// "KdO" is stored as "KDO" and lookups must upper-case too. insert() replaces an existing key, so
// running this again does not double the entries.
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
    // These comparisons are case-sensitive. "Red" becomes "Red Monochrome", while a name without a
    // rule, such as "YMCKO", is shown unchanged.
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

CardSetupTab::CardSetupTab(Ui::DvPrinterProperties& form, QString printerName, DvCups& cups)
{
    ui = &form;
    m_PrinterName = printerName;
    m_cups = &cups;
    // The maps are static and the keys constant, so a second tab object writes the same lists over
    // the first ones.
    BuildCombinations(m_RibbonCombinationSS, kSingleSide);
    BuildCombinations(m_RibbonCombinationDS, kBothSides);
    BuildCombinations(m_SwapRibbonCombinationSS, kSingleSideOnBack);
    for (const auto& row : kBothSidesDefault)
        m_drc.insert(QString::fromLatin1(row.name), row.index);
}

CardSetupTab::~CardSetupTab()
{
    m_cups = nullptr;
}

void CardSetupTab::FillRibbonInfo(Serak::_SKConfiguration& config)
{
    // The printer may fill all 64 bytes without a terminator.
    const char* description = config.ribbon.description;
    QString text = QString::fromLatin1(description,
                                       static_cast<int>(strnlen(description, sizeof config.ribbon.description)));
    m_RibbonNameFromPrinter = text;

    // An empty description is treated as a black ribbon. Here the stored name changes along with
    // the label text, so the later lookup uses the key "BLACK".
    if (text.isEmpty() || text == QLatin1String("BLACK")) {
        text = QStringLiteral("Black");
        m_RibbonNameFromPrinter = text;
    } else if (text == QLatin1String("HOLO OVERLAY") || text == QLatin1String("Holo Overlay")) {
        // Just the label text changes in this branch and the next. m_RibbonNameFromPrinter keeps
        // the printer's own name, whose upper case, "HOLO OVERLAY" or "SRDYMCKO", is a key of the
        // maps; "O" is not.
        text = QStringLiteral("O");
    } else if (text.toUpper() == QLatin1String("SRDYMCKO")) {
        text = QStringLiteral("SDYMCKO");
    }

    // With the same text already on the label, the combination list and the user's selection in it
    // are left alone.
    if (text == ui->lblRibbonType->text())
        return;

    // "MONO WHITE" is not a key of the combination maps but "WHITE" is, so the name is replaced
    // before the lookup. The label still comes from the printer's text and reads "White
    // Monochrome".
    if (text == QLatin1String("mono White"))
        m_RibbonNameFromPrinter = QStringLiteral("White");
    ui->lblRibbonType->setText(DisplayText(text));
    // Must be set before the refill, which reads its ribbon from m_RibbonName.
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
    // Saved before clear(), which resets the current index to -1.
    const int previous = ui->cmboRibbonCombination->currentIndex();
    ui->cmboRibbonCombination->clear();

    // Printing on both sides is tested first and wins over the same-side choice, which matters
    // just for a single printed side.
    const QMap<QString, QStringList>* map = &m_RibbonCombinationSS;
    if (ui->cmboPrintOnBothSide->currentIndex() == 1)
        map = &m_RibbonCombinationDS;
    else if (ui->cmboPrintnEncodeSameSide->currentIndex() == 1)
        map = &m_SwapRibbonCombinationSS;

    // A ribbon without a row gives an empty list, and the choice then stays empty.
    const QStringList entries = map->value(key);
    // Each step takes one pair: the label at i + 1 is shown and the keyword at i is kept as the
    // item's data, where LoadSettings looks for it.
    for (int i = 0; i + 1 < entries.size(); i += 2)
        ui->cmboRibbonCombination->addItem(entries[i + 1], entries[i]);

    // Position 1 survives a change to another ribbon with two entries. With a single entry the
    // count is 1, the test fails and the first entry is selected.
    if (previous >= 1 && previous < ui->cmboRibbonCombination->count())
        ui->cmboRibbonCombination->setCurrentIndex(previous);
    else
        ui->cmboRibbonCombination->setCurrentIndex(0);
}

int CardSetupTab::GetDefaultRibbonCombination()
{
    // Looks up the name as stored, without upper-casing, because the keys of m_drc keep their
    // mixed case; a name that differs in case gets 0.
    return m_drc.value(m_RibbonName, 0);
}

void CardSetupTab::LoadSettings(__CardSetup& settings)
{
    // Only "already in printer" overrides the feeder mode the printer reported.
    if (settings.CardSource == 2) {
        ui->cmboCardSource->setCurrentIndex(3);
        SetManualFeed(false);
    }
    ui->cmboCardDestination->setCurrentIndex(settings.CardDestination);
    ui->cmboPrintOnBothSide->setCurrentIndex(settings.DualSidePrinting);
    ui->cmboImageSize->setCurrentIndex(settings.ImageSize);
    ui->cmboPrintnEncodeSameSide->setCurrentIndex(settings.PrintAndEncodeOnSameSide2);

    // A single side printed where it is encoded offers only "None" and "Back".
    if (settings.DualSidePrinting == 0 && settings.PrintAndEncodeOnSameSide == 1)
        ui->cmboRotateImage->setCurrentIndex(qMin(settings.Rotation, 1));
    else
        ui->cmboRotateImage->setCurrentIndex(settings.Rotation);

    // The stored text is read up to its terminator or the end of the field, so a completely filled
    // field does not run over.
    const char* stored = settings.RibbonInfo.DefaultRibbonCombination;
    const QString combination = QString::fromLatin1(
        stored, static_cast<int>(strnlen(stored, sizeof settings.RibbonInfo.DefaultRibbonCombination)));
    // Searches the list as it stands after the sides choices above were set. When no entry carries
    // the stored keyword, the current selection stays.
    for (int i = 0; i < ui->cmboRibbonCombination->count(); ++i) {
        if (ui->cmboRibbonCombination->itemData(i, Qt::UserRole).toString() == combination) {
            ui->cmboRibbonCombination->setCurrentIndex(i);
            break;
        }
    }

    ui->cmboOrientation->setCurrentIndex(settings.Orientation);
}

namespace {

// Selects its own picture pair below and also makes ProcessTestCard draw a back page when one side
// is chosen.
const int kSilverRibbonType = 14;

struct TestImages {
    const char* front;
    const char* back;
};

// Picture pair by ribbon type; a type without its own pair uses the first.
TestImages TestImagesFor(int ribbonType)
{
    switch (ribbonType) {
    case 2:
    case 3:
        return {"Half_Panel_Color", "Mono_Back_Side"};
    case 4:
        return {"YMCPKO_Front", "YMCPKO_Back"};
    case 5:
        return {"KdO_Front", "KdO_Front"};
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 15:
        return {"Mono_Back_Side", "Mono_Back_Side"};
    case kSilverRibbonType:
        return {"SrDYMCKO_Front", "SrDYMCKO_Back"};
    default:
        return {"YMCKO_YMCKLL_Front", "Mono_Back_Side"};
    }
}

QString TestImagePath(const char* stem, bool portrait)
{
    // For example, "KdO_Front" in portrait gives ":/Images/images/KdO_Front_P.png".
    return QStringLiteral(":/Images/images/") + QString::fromLatin1(stem) +
           (portrait ? QStringLiteral("_P.png") : QStringLiteral(".png"));
}

// The folder of this program run that holds the test card. Nobody else can
// put a file or a link into it, so QPrinter never writes through a planted
// link. Made again when it went away (a test's scratch folder removed).
class TestCardFolder {
public:
    ~TestCardFolder() { Remove(); }

    std::string Path()
    {
        // Checked at each call, because the folder can vanish or change between two test cards. A
        // folder that no longer passes is forgotten, not deleted.
        if (!m_dir.empty() && !StillOurs()) {
            qDebug("test card folder %s is gone or changed; making a new one", m_dir.c_str());
            m_dir.clear();
        }
        if (m_dir.empty()) {
            std::string pattern = DvPaths::Join(DvPaths::TmpDir(), "DvTestCard.XXXXXX");
            // mkdtemp writes the final name over the X characters, so it needs a writable,
            // zero-terminated copy of the pattern.
            std::vector<char> buffer(pattern.begin(), pattern.end());
            buffer.push_back('\0');
            if (mkdtemp(buffer.data()) == nullptr) {
                qDebug("no test card folder under %s: %s", DvPaths::TmpDir().c_str(), strerror(errno));
                return std::string();
            }
            m_dir = buffer.data();
        }
        return m_dir;
    }

private:
    bool StillOurs() const
    {
        struct stat st;
        // lstat does not follow a link, so a link in the folder's place fails the directory test.
        // Owner and mode must also match what mkdtemp creates: this user and 0700.
        return lstat(m_dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
               (st.st_mode & 0777) == 0700;
    }

    // Only what this program put there: the test card. The print system has
    // its own copy of a submitted card.
    void Remove()
    {
        // A folder that was replaced or changed is left as it is, so nothing is deleted through a
        // path this object no longer recognises.
        if (m_dir.empty() || !StillOurs())
            return;
        unlink(DvPaths::Join(m_dir, "TestCard.pdf").c_str());
        // rmdir removes an empty directory only; if another file lies in the folder, the folder
        // stays.
        rmdir(m_dir.c_str());
        m_dir.clear();
    }

    std::string m_dir;
};

TestCardFolder& Folder()
{
    // Created at the first call and destroyed at normal program exit, when its destructor removes
    // the card and the folder.
    static TestCardFolder folder;
    return folder;
}

// Draws one side so that the picture fills the page; a picture that did not
// load leaves the page blank.
void DrawSide(QPainter& painter, const QPixmap& picture)
{
    if (picture.isNull())
        return;
    // QPainter maps this window onto the whole page, so one picture pixel is one logical unit. It
    // is set again for each side because the two pictures can differ in size.
    painter.setWindow(picture.rect());
    painter.drawPixmap(0, 0, picture);
}

// Writes the card as a PDF; false when the file could not be written whole.
bool RenderTestCard(const QString& file, bool portrait, const QPixmap& front, const QPixmap& back, bool twoPages)
{
    QPrinter printer(QPrinter::ScreenResolution);
    // The paper is given 85 wide and 55 high, so a portrait card needs the
    // printer's landscape turn.
    printer.setPageOrientation(portrait ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPrinterName(QStringLiteral("TEST"));
    printer.setDocName(QStringLiteral("HalvoTestCard"));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer.setOutputFileName(file);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QSizeF(85.0, 55.0), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    printer.setColorMode(QPrinter::Color);
    printer.setDuplex(QPrinter::DuplexAuto);

    QPainter painter;
    // The file name, format and page setup are set before begin(), which starts the document with
    // them.
    if (!painter.begin(&printer)) {
        qDebug("test card: the painter did not start on %s", qPrintable(file));
        return false;
    }
    DrawSide(painter, front);
    if (twoPages) {
        if (!printer.newPage()) {
            painter.end();
            qDebug("test card: no second page");
            return false;
        }
        DrawSide(painter, back);
    }
    // end() completes the document, so its result is tested before the file is looked at.
    if (!painter.end()) {
        qDebug("test card: the PDF was not finished");
        return false;
    }
    struct stat st;
    // A successful end() is not enough: the path must also name a regular file, not a link, with
    // at least one byte in it.
    return lstat(QFile::encodeName(file).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

// The reason is placed between a colon and a full stop, so callers pass a phrase without a capital
// or an end mark.
void ReportNotSent(const char* why)
{
    ShowMessageBox(QString::fromLatin1("\nThe test card was not sent to the printer: %1.").arg(QLatin1String(why)),
                   QString::fromLatin1(kDvAppTitle), QMessageBox::Warning);
}

} // namespace

std::string CardSetupTab::TestCardPath()
{
    const std::string dir = Folder().Path();
    return dir.empty() ? std::string() : DvPaths::Join(dir, "TestCard.pdf");
}

QStringList CardSetupTab::GetTestImageFileName()
{
    DvPPDConfig reader;
    // The type stays in the class after the return, because ProcessTestCard needs it to decide on
    // a second page.
    dmRibbonType = 0;
    dmRibbonType = reader.RibbonNameToRibbonInt(m_RibbonNameFromPrinter.toUpper().toUtf8().toStdString());
    const TestImages pair = TestImagesFor(dmRibbonType);
    // Portrait only when chosen; nothing chosen reads as landscape, as the page does.
    const bool portrait = ui->cmboOrientation->currentIndex() == 1;
    return QStringList{TestImagePath(pair.front, portrait), TestImagePath(pair.back, portrait)};
}

void CardSetupTab::ProcessTestCard(int& jobId)
{
    // Has to run before twoPages is worked out, since it sets dmRibbonType for the installed
    // ribbon.
    const QStringList images = GetTestImageFileName();
    // Set early so that each return before PrintFile reports 0, meaning that nothing was
    // submitted.
    jobId = 0;
    qDebug().noquote() << "test card front:" << images.at(0);
    qDebug().noquote() << "test card back:" << images.at(1);
    const QPixmap front(images.at(0));
    const QPixmap back(images.at(1));
    const bool portrait = ui->cmboOrientation->currentIndex() == 1;
    const bool twoPages = ui->cmboPrintOnBothSide->currentIndex() == 1 || dmRibbonType == kSilverRibbonType;

    const std::string file = TestCardPath();
    if (file.empty()) {
        ReportNotSent("no folder for the card file");
        return;
    }
    // The previous card goes first: a card that fails to render is never
    // mistaken for the old one.
    if (unlink(file.c_str()) != 0 && errno != ENOENT)
        qDebug("test card: %s not removed: %s", file.c_str(), strerror(errno));
    if (!RenderTestCard(QFile::decodeName(file.c_str()), portrait, front, back, twoPages)) {
        ReportNotSent("the card file could not be written");
        return;
    }

    // The member is null once the tab object is destroyed; the system's CUPS access then takes its
    // place.
    DvCups& cups = m_cups != nullptr ? *m_cups : DvCups::System();
    const std::string queue = m_PrinterName.toUtf8().toStdString();
    const std::vector<DvCups::Destination> destinations = cups.Destinations();
    // Points into the destinations vector, which therefore has to stay alive and unchanged until
    // PrintFile has used the options.
    const DvCups::Destination* destination = nullptr;
    for (const DvCups::Destination& d : destinations) {
        // A CUPS queue can have named instances with options of their own; the entry without an
        // instance is the queue itself.
        if (d.name == queue && d.instance.empty()) {
            destination = &d;
            break;
        }
    }
    if (destination == nullptr) {
        qDebug("test card: no destination %s", queue.c_str());
        ReportNotSent("the printer queue was not found");
        return;
    }
    // The destination's options go along with the job, so the test card is submitted with the
    // settings CUPS lists for this queue.
    jobId = cups.PrintFile(queue, file, "Halvo Test Print", destination->options);
    qDebug("test card: job %d", jobId);
    if (jobId == 0) {
        ReportNotSent("the print system refused the job");
        return;
    }
    ShowMessageBox(QStringLiteral("\nCard sent to printer successfully.") + QString(16, QLatin1Char(' ')),
                   QString::fromLatin1(kDvAppTitle), QMessageBox::Information);
}
