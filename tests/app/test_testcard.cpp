// The Card Setup page's test card: the pictures for each ribbon and
// orientation, the PDF it writes (pages and page size read back by pdfinfo),
// what goes to the CUPS seam, and what the user is told.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QImage>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "DvPaths.h"
#include "Files.h"
#include "MessageBoxCatcher.h"
#include "TempDir.h"
#include "TestCardCheck.h"
#include "ui_DvPrinterProperties.h" // generated for this program; CardPagesWindow.h uses it
#include "CardPagesWindow.h"

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using dvtest::CardPagesWindow;

// The leading newline and the trailing spaces belong to the expected text, since the tests compare
// the whole string. The failure test uses it the other way round, as the text that must not
// appear.
const char* const kSuccess = "\nCard sent to printer successfully.                ";

// Lists the destinations it is given and records every submission.
class RecordingCups : public DvCups {
public:
    // One PrintFile call, copied by value so that a test can look at it after the print has
    // returned.
    struct Submission {
        std::string queue, file, title;
        std::vector<Option> options;
        // Taken during the call itself, so a file written only after the submission would show up
        // as false.
        bool fileExisted;
    };

    // Hands out a copy, so a test may replace the list between two prints.
    std::vector<Destination> Destinations() override { return destinations; }
    // Records the call before it answers. A job refused with id 0 therefore still counts as one
    // submission, which the "job refused" case relies on.
    int PrintFile(const std::string& queue, const std::string& file, const std::string& title,
                  const std::vector<Option>& options) override
    {
        struct stat st;
        // stat follows links and S_ISREG turns down folders, so only a path that leads to a
        // regular file counts. The && keeps st from being read when stat has failed and left it
        // unset.
        submissions.push_back({queue, file, title, options, stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)});
        return jobId;
    }

    std::vector<Destination> destinations;
    std::vector<Submission> submissions;
    // The answer to each submission. 17 differs from 0, which stands for a refusal, and from the
    // -5 that Print starts with, so an id that was passed through can be told from both.
    int jobId = 17;
};

class TestCard : public ::testing::Test {
protected:
    // The window is built in the initializer list, before the body runs. Whatever it reads while
    // it is being built sees an empty destination list and the earlier scratch folder; the
    // settings below are in place for the print.
    TestCard() : m_window(m_cups, "Q1")
    {
        DvPaths::SetTmpDir(m_tmp.Path());
        // Another queue, an instance of Q1 named "copy", and plain Q1. The instance stands before
        // the plain queue, so a search by name alone would stop at it and send copies=3 instead of
        // the media and sides options.
        m_cups.destinations = {{"Other", "", "", {}},
                               {"Q1", "socket://127.0.0.1:9/", "copy", {{"copies", "3"}}},
                               {"Q1", "socket://127.0.0.1:9/", "", {{"media", "Custom.85x55mm"}, {"sides", "one-sided"}}}};
    }
    // The scratch folder is state of the whole process. Without the reset, code that runs later
    // would still point at the folder of a finished test.
    ~TestCard() override { DvPaths::SetTmpDir("/tmp"); }

    Ui::DvPrinterProperties& Form() { return m_window.Form(); }

    // Runs the test print with the sides and orientation chosen; the job id.
    int Print(const char* ribbon, bool bothSides, bool portrait)
    {
        m_window.InstallRibbon(ribbon);
        // Index 1 means both sides here, and portrait in the orientation box below; index 0 is one
        // side and landscape.
        Form().cmboPrintOnBothSide->setCurrentIndex(bothSides ? 1 : 0);
        Form().cmboOrientation->setCurrentIndex(portrait ? 1 : 0);
        // -5 is neither the 17 of an accepted job nor the 0 of a failed one, so a print that never
        // set the id would fail either comparison.
        int jobId = -5;
        CardSetupTab::ProcessTestCard(jobId);
        return jobId;
    }

    dvtest::TempDir m_tmp;
    RecordingCups m_cups;
    CardPagesWindow m_window;
    // Seen() keeps the boxes in the order they appeared and is not emptied between prints, so a
    // test with several prints has to count from where it stood.
    dvtest::MessageBoxCatcher m_boxes{QMessageBox::Ok};
};

// A picture missing from the resources loads as a null QImage of size 0 by 0, so the size check
// covers presence too.
TEST(TestCardPictures, EveryPictureHasItsCardSize)
{
    // These are the stems the ribbon table in the next test expects as front or back.
    const char* stems[] = {"YMCKO_YMCKLL_Front", "Mono_Back_Side", "Half_Panel_Color", "YMCPKO_Front",
                           "YMCPKO_Back",        "KdO_Front",      "SrDYMCKO_Front",   "SrDYMCKO_Back"};
    for (const char* stem : stems) {
        const QString path = QStringLiteral(":/Images/images/") + QLatin1String(stem);
        EXPECT_EQ(QSize(1006, 640), QImage(path + ".png").size()) << stem;
        // The _P variant is the portrait one, with the sides swapped: 1006 by 640 becomes 640 by
        // 1006.
        EXPECT_EQ(QSize(640, 1006), QImage(path + "_P.png").size()) << stem;
    }
}

// Asks for the picture names only and prints nothing. GetTestImageFileName takes the ribbon from
// the static name, leaves its type in dmRibbonType and returns front and back. Seventeen ribbons
// in three orientations make 51 lookups.
TEST_F(TestCard, PicturesFollowTheRibbonTypeAndOrientation)
{
    const struct {
        const char* ribbon; // as the page keeps the printer's ribbon
        // A name outside the map falls back to type 0 and so to the YMCKO pictures, as the
        // Hologram row shows. The other rows have types 1 to 15, each used once.
        int type;
        const char* front;
        const char* back;
    } cases[] = {
        {"YMCKO", 0, "YMCKO_YMCKLL_Front", "Mono_Back_Side"},
        {"Hologram", 0, "YMCKO_YMCKLL_Front", "Mono_Back_Side"}, // not in the ribbon type map
        {"YMCKOK", 1, "YMCKO_YMCKLL_Front", "Mono_Back_Side"},
        {"1/2 YMCKO", 2, "Half_Panel_Color", "Mono_Back_Side"},
        {"1/2 YMCKOKO", 3, "Half_Panel_Color", "Mono_Back_Side"},
        {"YMCPKO", 4, "YMCPKO_Front", "YMCPKO_Back"},
        {"KdO", 5, "KdO_Front", "KdO_Front"},
        {"KO", 6, "Mono_Back_Side", "Mono_Back_Side"},
        {"Black", 7, "Mono_Back_Side", "Mono_Back_Side"},
        {"White", 8, "Mono_Back_Side", "Mono_Back_Side"},
        {"Red", 9, "Mono_Back_Side", "Mono_Back_Side"},
        {"Blue", 10, "Mono_Back_Side", "Mono_Back_Side"},
        {"Gold", 11, "Mono_Back_Side", "Mono_Back_Side"},
        {"Silver", 12, "Mono_Back_Side", "Mono_Back_Side"},
        {"YMCKLL", 13, "YMCKO_YMCKLL_Front", "Mono_Back_Side"},
        {"SrDYMCKO", 14, "SrDYMCKO_Front", "SrDYMCKO_Back"},
        {"HOLO OVERLAY", 15, "Mono_Back_Side", "Mono_Back_Side"},
    };
    // Nothing chosen reads as landscape, as the page does.
    for (const int orientation : {0, 1, -1}) {
        // Index -1 clears a combo box, which is how the last round gets an orientation with
        // nothing chosen.
        Form().cmboOrientation->setCurrentIndex(orientation);
        // Only index 1 leads to portrait pictures: YMCPKO then gives YMCPKO_Front_P.png, while 0
        // and -1 both give YMCPKO_Front.png.
        const QString suffix = orientation == 1 ? "_P.png" : ".png";
        for (const auto& c : cases) {
            CardSetupTab::m_RibbonNameFromPrinter = QString::fromLatin1(c.ribbon);
            // Reset to a value no row expects, so that a lookup which sets nothing cannot pass on
            // the type of the row before.
            CardSetupTab::dmRibbonType = -1;
            const QStringList pair = CardSetupTab::GetTestImageFileName();
            const QString base = QStringLiteral(":/Images/images/");
            // Front comes first and back second, and both are named whatever the page count will
            // be. The extra parentheses keep the commas inside the braces from splitting the
            // macro's arguments.
            EXPECT_EQ((QStringList{base + c.front + suffix, base + c.back + suffix}), pair) << c.ribbon;
            EXPECT_EQ(c.type, CardSetupTab::dmRibbonType) << c.ribbon;
        }
    }
}

// Sides and ribbon decide the page count together: YMCKO on one side gives 1 page, SRDYMCKO on one
// side still gives 2. Orientation only swaps the page's width and height.
TEST_F(TestCard, PagesAndPageSizeFollowSidesRibbonAndOrientation)
{
    const struct {
        const char* ribbon;
        bool bothSides, portrait;
        int pages;
        double widthMm, heightMm;
    } cases[] = {
        {"YMCKO", false, false, 1, 85, 55},
        {"YMCKO", true, false, 2, 85, 55},
        {"KDO", true, true, 2, 55, 85},
        {"YMCKO", false, true, 1, 55, 85},
        // The silver ribbon always gets its back page.
        {"SRDYMCKO", false, false, 2, 85, 55},
        {"SRDYMCKO", true, true, 2, 55, 85},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.ribbon) + (c.bothSides ? " both" : " one") +
                                 (c.portrait ? " portrait" : " landscape");
        // The cases share one fixture. Without this the second case would find two submissions and
        // stop at the size check.
        m_cups.submissions.clear();
        EXPECT_EQ(17, Print(c.ribbon, c.bothSides, c.portrait)) << what;
        ASSERT_EQ(1u, m_cups.submissions.size()) << what;
        // A reference into the vector, valid only until the clear() of the next round.
        const RecordingCups::Submission& sent = m_cups.submissions[0];
        EXPECT_EQ(CardSetupTab::TestCardPath(), sent.file) << what;
        EXPECT_TRUE(sent.fileExisted) << what;
        const dvtest::PdfPages pdf = dvtest::ReadPdfPages(sent.file);
        EXPECT_EQ(c.pages, pdf.pages) << what;
        // PDF sizes come in points of 1/72 inch. 85 mm is about 240.9 points, so a page rounded to
        // 241 points reads as 85.02 mm and stays well within the half millimetre allowed.
        EXPECT_NEAR(c.widthMm, dvtest::PointsToMm(pdf.widthPt), 0.5) << what;
        EXPECT_NEAR(c.heightMm, dvtest::PointsToMm(pdf.heightPt), 0.5) << what;
        // Each page carries its picture whole.
        const std::string picture = c.portrait ? "640x1006" : "1006x640";
        // Builds c.pages copies of a list with one size, for example {{1006x640}, {1006x640}} for
        // two landscape pages. A rescaled, missing or extra picture on any page makes the lists
        // differ.
        EXPECT_EQ(std::vector<std::vector<std::string>>(c.pages, {picture}), dvtest::ReadPdfImages(sent.file))
            << what;
    }
}

// The pictures of a card file by page, as pdfimages takes them out.
std::vector<QImage> PdfPictures(const std::string& file, const dvtest::TempDir& dir)
{
    // pdfimages appends a number and the ending to this prefix: page-000.png, page-001.png and so
    // on. The loop below depends on that numbering, and picture n stands for page n only because
    // each page holds a single picture.
    const std::string prefix = dir.File("page");
    std::vector<QImage> pictures;
    // A failed run gives an empty list, which the caller's check for two pages then reports.
    if (dvtest::RunProgram({"pdfimages", "-png", file, prefix}, nullptr) != 0)
        return pictures;
    // Ends at the first number without a file: for two pictures, -002.png loads as a null image.
    for (int n = 0;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "-%03d.png", n);
        const QImage picture(QString::fromStdString(prefix + name));
        if (picture.isNull())
            return pictures;
        // The resource pictures are converted to the same format, so the comparison is not
        // affected by how each file stores its pixels.
        pictures.push_back(picture.convertToFormat(QImage::Format_RGB32));
    }
}

// Mean difference of two pictures per colour channel, 0 to 255; 255 when
// their sizes differ.
double Difference(const QImage& a, const QImage& b)
{
    // 255 is also the largest mean that can occur, so a wrong size ranks as entirely different.
    // The early return keeps the pixel reads below inside b.
    if (a.size() != b.size())
        return 255;
    double sum = 0;
    long count = 0;
    // Samples every third pixel both ways, about a ninth of the picture: 1006 by 640 gives 336
    // columns and 214 rows, 71904 samples.
    for (int y = 0; y < a.height(); y += 3) {
        for (int x = 0; x < a.width(); x += 3) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            // Three channels per sample keep the result per channel: pure red against black adds
            // 255 to the sum and 3 to the count, a mean of 85.
            count += 3;
        }
    }
    // Needs at least one sample. PdfPictures hands over no null pictures, so count is 3 or more
    // here.
    return sum / count;
}

// Compares distances instead of exact pixels: a page only has to be nearer to its own side's
// picture than to the other side's. That tolerates small colour changes on the way through the PDF
// and still catches swapped sides.
TEST_F(TestCard, EachPageCarriesThePictureOfItsSide)
{
    // Both rows give two pages for different reasons: YMCKO because both sides are chosen,
    // SRDYMCKO because of its ribbon. The portrait row carries _P in the picture names themselves.
    const struct {
        const char* ribbon;
        bool bothSides, portrait;
        const char* front;
        const char* back;
    } cases[] = {
        {"YMCKO", true, false, "YMCKO_YMCKLL_Front", "Mono_Back_Side"},
        {"SRDYMCKO", false, true, "SrDYMCKO_Front_P", "SrDYMCKO_Back_P"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ribbon);
        m_cups.submissions.clear();
        ASSERT_EQ(17, Print(c.ribbon, c.bothSides, c.portrait));
        // A new folder for each case, so that PdfPictures cannot pick up page files extracted for
        // the case before.
        dvtest::TempDir dir;
        const std::vector<QImage> pages = PdfPictures(CardSetupTab::TestCardPath(), dir);
        ASSERT_EQ(2u, pages.size());
        const QImage front = QImage(QStringLiteral(":/Images/images/%1.png").arg(c.front)).convertToFormat(QImage::Format_RGB32);
        const QImage back = QImage(QStringLiteral(":/Images/images/%1.png").arg(c.back)).convertToFormat(QImage::Format_RGB32);
        EXPECT_LT(Difference(pages[0], front), Difference(pages[0], back));
        EXPECT_LT(Difference(pages[1], back), Difference(pages[1], front));
    }
}

TEST_F(TestCard, AnAcceptedCardGoesToTheQueueWithItsOwnOptionsAndIsReported)
{
    // One side only, so the page count read back further down must be 1.
    EXPECT_EQ(17, Print("YMCKO", false, false));
    ASSERT_EQ(1u, m_cups.submissions.size());
    const RecordingCups::Submission& sent = m_cups.submissions[0];
    EXPECT_EQ("Q1", sent.queue);
    EXPECT_EQ("Halvo Test Print", sent.title);
    // The queue's own options, not those of its instance.
    EXPECT_EQ((std::vector<DvCups::Option>{{"media", "Custom.85x55mm"}, {"sides", "one-sided"}}), sent.options);
    // The card stays after the print.
    EXPECT_EQ(1, dvtest::ReadPdfPages(sent.file).pages);

    // Exactly one box: success is reported once, with nothing else beside it.
    ASSERT_EQ(1u, m_boxes.Seen().size());
    EXPECT_EQ(QString::fromLatin1(kSuccess), m_boxes.Seen()[0].text);
    EXPECT_EQ(QStringLiteral("Halvo RK Card Printer Properties"), m_boxes.Seen()[0].title);
    EXPECT_EQ(QMessageBox::Information, m_boxes.Seen()[0].icon);
}

// Each row breaks the print at a different point, yet all end alike for the user: job id 0 and one
// warning. The submitted column tells whether CUPS was reached at all, which happens only for the
// refused job.
TEST_F(TestCard, NothingIsSubmittedOrReportedAsSentWhenTheCardCannotGo)
{
    const struct {
        const char* what;
        std::vector<DvCups::Destination> destinations;
        // Stays 17 where no submission is expected, so in those rows the 0 from Print cannot have
        // come from CUPS.
        int cupsAnswer;
        bool blockFile; // a folder where the card file goes
        size_t submitted;
    } cases[] = {
        {"queue not listed", {{"Other", "", "", {}}, {"Q1", "", "copy", {}}}, 17, false, 0},
        {"no destinations", {}, 17, false, 0},
        {"job refused", {{"Q1", "", "", {}}}, 0, false, 1},
        {"card not written", {{"Q1", "", "", {}}}, 17, true, 0},
    };
    for (const auto& c : cases) {
        // Boxes pile up over the cases, so each case counts from its own start.
        const size_t before = m_boxes.Seen().size();
        m_cups.destinations = c.destinations;
        m_cups.jobId = c.cupsAnswer;
        m_cups.submissions.clear();
        const std::string card = CardSetupTab::TestCardPath();
        ASSERT_FALSE(card.empty());
        // Clears away the card of an earlier case, so that mkdir finds the name free. The result
        // is ignored because there may be no file yet.
        unlink(card.c_str());
        if (c.blockFile) {
            // A folder can neither be opened for writing as a file nor be replaced by renaming a
            // file over it. That holds for root too, whom permission bits would not stop.
            ASSERT_EQ(0, mkdir(card.c_str(), 0700));
        }
        EXPECT_EQ(0, Print("YMCKO", false, false)) << c.what;
        EXPECT_EQ(c.submitted, m_cups.submissions.size()) << c.what;
        ASSERT_EQ(before + 1, m_boxes.Seen().size()) << c.what;
        const dvtest::SeenBox& box = m_boxes.Seen().back();
        EXPECT_EQ(QMessageBox::Warning, box.icon) << c.what;
        EXPECT_EQ(QStringLiteral("Halvo RK Card Printer Properties"), box.title) << c.what;
        // The wording of the warning is left open; it only must not be the success text.
        EXPECT_NE(QString::fromLatin1(kSuccess), box.text) << c.what;
        if (c.blockFile) {
            // Frees the path again; rmdir removes the folder only while it is empty.
            rmdir(card.c_str());
        }
    }
}

// Puts a link under the plain name TestCard.pdf into the scratch folder, prints, and expects the
// link and its target untouched while the card lands in a private subfolder.
TEST_F(TestCard, ALinkPlantedInTheScratchFolderIsNeverWrittenThrough)
{
    const std::string target = m_tmp.File("victim");
    std::ofstream(target) << "keep";
    const std::string planted = DvPaths::Join(m_tmp.Path(), "TestCard.pdf");
    ASSERT_EQ(0, symlink(target.c_str(), planted.c_str()));

    EXPECT_EQ(17, Print("YMCKO", true, false));
    // Writing through the link would have replaced this text with the PDF.
    EXPECT_EQ("keep", dvtest::ReadFile(target));
    struct stat st;
    // lstat describes the link itself; stat would follow it and report the regular file behind it.
    ASSERT_EQ(0, lstat(planted.c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // The card lies in a folder of ours that nobody else may enter.
    const std::string card = CardSetupTab::TestCardPath();
    EXPECT_NE(planted, card);
    const std::string folder = card.substr(0, card.rfind('/'));
    // The card lies two levels down, as scratch folder, private folder, file, so the parent of its
    // folder must be the scratch folder itself.
    EXPECT_EQ(m_tmp.Path(), folder.substr(0, folder.rfind('/')));
    ASSERT_EQ(0, lstat(folder.c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask drops the file type and special bits. 0700 leaves read, write and enter to the
    // owner alone.
    EXPECT_EQ(0700u, st.st_mode & 0777);
    EXPECT_EQ(geteuid(), st.st_uid);
    EXPECT_EQ(2, dvtest::ReadPdfPages(card).pages);
}

TEST_F(TestCard, APreviousCardIsReplaced)
{
    const std::string card = CardSetupTab::TestCardPath();
    ASSERT_FALSE(card.empty());
    // The old text is no PDF, so a page count of 1 afterwards shows that the file was written
    // afresh and not left as it was. The path has to be usable before the first print for this to
    // work.
    std::ofstream(card) << "old card";
    EXPECT_EQ(17, Print("YMCKO", false, false));
    EXPECT_EQ(1, dvtest::ReadPdfPages(card).pages);
}

} // namespace
