// Browse in the bitmap panel dialogs: the chosen file is checked, copied into
// a test images folder through the root copy service stand-in, and shown.
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QTranslator>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "BitmapPanel.h"
#include "BitmapPanelTest.h"
#include "DvBitmaputil.h"
#include "DvHomeFolder.h"
#include "DvRootCopy.h"
#include "Files.h"
#include "LPanelDlg.h"
#include "MessageBoxCatcher.h"
#include "OvPanelDlg.h"
#include "PPanelDlg.h"
#include "PanelDialogTest.h"
#include "PeerProcess.h"
#include "SrDPanelDlg.h"

using dvtest::MessageBoxCatcher;
using dvtest::SeenBox;

namespace {

class Browse : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset goes before the timeout so that it cannot undo it.
        DvRootCopyService::Reset();
        DvRootCopyService::SetReplyTimeout(5);
        // Files to choose live apart from the images folder, so a file that turns up there was put
        // there by a copy or by the test itself.
        source_ = driver_.Temp().File("src");
        ::mkdir(source_.c_str(), 0755);
    }
    void TearDown() override
    {
        // The chooser set in BrowseWith refers to locals of that call, so it must not be called
        // once the call is over. TearDown also runs after a failed ASSERT in the test body.
        SetFileChooser(nullptr);
        // pid_ is still -1 here in a test that started no service.
        dvtest::StopPeer(pid_);
        DvRootCopyService::Reset();
    }

    // The stand-in copies only into folder.
    void StartService(const std::string& folder)
    {
        // The process reports the port it listens on. It is told the one folder it may write to
        // and the file that takes its log.
        const int port = dvtest::StartPeer({"python3", std::string(DV_PEERS) + "/rootcopy.py", "--folder", folder,
                                            "--record", Record(), "--lifetime", "60"},
                                           pid_);
        // A failed ASSERT leaves only this helper, not the test that called it; the address then
        // stays unset and the test goes on to fail at its own checks.
        ASSERT_GT(port, 0);
        DvRootCopyService::SetAddress("127.0.0.1", port);
    }
    std::string Record() const { return driver_.Temp().File("record"); }

    // Runs Browse of the dialog with path as the user's choice; returns the
    // line edit's text afterwards.
    // Notes which texts are looked up in which context; translates none.
    class ContextRecorder : public QTranslator {
    public:
        // A QTranslator without a loaded file calls itself empty, and Qt does not treat an empty
        // one as a working translator when it is installed.
        bool isEmpty() const override { return false; }
        // A null QString tells Qt that there is no translation, so the lookup falls through to the
        // source text and the chooser still sees the English caption.
        QString translate(const char* context, const char* source, const char*, int) const override
        {
            // Keys look like "OvPanelDlg|Open Bitmap File". Either pointer may be null, which
            // std::string must not be built from.
            seen.insert(std::string(context ? context : "") + "|" + (source ? source : ""));
            return QString();
        }
        // Mutable because translate() is const in QTranslator and still has to record.
        mutable std::set<std::string> seen;
    };

    QString BrowseWith(QDialog& dialog, const char* button, const char* edit, const std::string& path,
                       MessageBoxCatcher& boxes)
    {
        (void)boxes;
        // The recorder is a local, so it has to be installed and removed within this call.
        ContextRecorder contexts;
        QCoreApplication::installTranslator(&contexts);
        // The bitmap entry of the type list: Browse works only there.
        QComboBox* types = dialog.findChild<QComboBox*>();
        // The pearlescent list has two entries with the bitmap one at index 1; the other three
        // dialogs have it at index 2, after "Disable" and "Full".
        types->setCurrentIndex(types->count() == 2 ? 1 : 2);
        QString seenFolder;
        // Captures by reference, which is enough because the click below happens before this
        // function returns.
        SetFileChooser([&](QWidget*, const QString& caption, const QString& folder, const QString& filter) {
            EXPECT_EQ(caption, "Open Bitmap File");
            EXPECT_EQ(filter, "BMP files (*.bmp)");
            seenFolder = folder;
            return QString::fromStdString(path);
        });
        EXPECT_TRUE(RunModal(dialog, [&] {
            Click(dialog, button);
            dialog.close();
        }));
        // Filled only by the chooser, so this shows both that Browse opened it and that it was
        // given a folder to start in.
        EXPECT_FALSE(seenFolder.isEmpty());
        QCoreApplication::removeTranslator(&contexts);
        // Caption and filter belong to the dialog's own texts.
        const std::string own = dialog.metaObject()->className();
        // tr() looks a text up under the name of the class that calls it. A lookup under another
        // class would miss this dialog's entry in a translation file.
        EXPECT_EQ(contexts.seen.count(own + "|Open Bitmap File"), 1u) << own;
        EXPECT_EQ(contexts.seen.count(own + "|BMP files (*.bmp)"), 1u) << own;
        return Child<QLineEdit>(dialog, edit)->text();
    }

    // Directory order is unspecified and the names are not sorted. The callers expect no file or a
    // single one; a test that expects two must sort first.
    std::vector<std::string> ImagesFolder() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(driver_.Images()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    dvtest::DriverFolder driver_;
    std::string source_;
    pid_t pid_ = -1;
};

TEST_F(Browse, CopiesTheResolvedFileAndShowsItsPath)
{
    StartService(driver_.Images());
    const std::string real = source_ + "/Card Logo.bmp";
    dvtest::WriteFile(real, dvtest::MakeBmpFile(30, 12, 1));
    const std::string link = source_ + "/link.bmp";
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);

    MessageBoxCatcher boxes;
    OvPanelDlg dialog;
    dialog.setWindowTitle("Front Overlay panel extraction");
    __CardSetup setup = PatternedSetup();
    setup.FrontOverlay.ovType = 2;
    // An empty name gives LoadSettings no file to warn about, so the empty list of boxes below
    // also covers the load.
    setup.FrontOverlay.ovBmpFileName[0] = '\0';
    dialog.LoadSettings(setup);
    const QString shown = BrowseWith(dialog, "btnOvBrowse", "txtOvBMPFileName", link, boxes);
    EXPECT_TRUE(boxes.Seen().empty());
    // The field shows the file behind the link, and the copy takes that file's name too: "Card
    // Logo.bmp", not "link.bmp".
    EXPECT_EQ(shown.toStdString(), real);
    const std::string destination = driver_.Images() + "/Card Logo.bmp";
    EXPECT_EQ(dvtest::ReadFile(destination), dvtest::ReadFile(real));
    const std::string record = dvtest::ReadFile(Record());
    // The log holds the request in hex. Decoded, it is the source path, a bar and the full
    // destination path.
    EXPECT_NE(record.find("REQUEST 1 " + dvtest::ToHex(real + "|" + destination)), std::string::npos) << record;
    EXPECT_TRUE(Child<QLabel>(dialog, "previewBox")->isEnabled());

    Click(dialog, "btnOvOk");
    // OK stores the path of the chosen source, not that of the copy. It writes into the record
    // given to LoadSettings, which therefore has to live until the click.
    EXPECT_EQ(std::string(setup.FrontOverlay.ovBmpFileName), real);
}

TEST_F(Browse, EachDialogInstallsItsBitmap)
{
    StartService(driver_.Images());
    const std::string file = source_ + "/colour.bmp";
    dvtest::WriteFile(file, dvtest::MakeBmpFile(8, 8, 24));
    MessageBoxCatcher boxes;
    LPanelDlg l;
    SrDPanelDlg s;
    PPanelDlg p;
    // The first Browse installs the file. The next two meet a copy with the same bytes, so no
    // question about replacing it comes up and one file is left in the folder.
    EXPECT_EQ(BrowseWith(l, "btnLBrowse", "txtLBMPFileName", file, boxes).toStdString(), file);
    EXPECT_EQ(BrowseWith(s, "btnSDBrowse", "txtSDBMPFileName", file, boxes).toStdString(), file);
    EXPECT_EQ(BrowseWith(p, "btnPBrowse", "txtPBMPFileName", file, boxes).toStdString(), file);
    EXPECT_TRUE(boxes.Seen().empty());
    EXPECT_EQ(ImagesFolder(), std::vector<std::string>{"colour.bmp"});
}

// make is a plain function pointer, so the lambdas in the table cannot capture. The path is made
// inside the test because the source folder is new for each one.
struct RefusalCase {
    const char* name;
    std::string (*make)(const std::string& folder);  // returns the path to choose
};

// GoogleTest finds this overload through the argument's namespace; without it a failure would
// print the raw bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// Returns the path so that a table entry can write the file and name it in one expression. The
// default depth is an accepted one, which leaves the name as the only ground for refusal.
std::string Bmp(const std::string& path, int depth = 1)
{
    dvtest::WriteFile(path, dvtest::MakeBmpFile(8, 8, depth));
    return path;
}

// Browse is already a ::testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class BrowseRefusal : public Browse, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(BrowseRefusal, CopiesNothingAndLeavesTheFieldEmpty)
{
    StartService(driver_.Images());
    const std::string path = GetParam().make(source_);
    MessageBoxCatcher boxes;
    SrDPanelDlg dialog;
    dialog.setWindowTitle("Front Silver Dye panel options");
    __CardSetup setup = PatternedSetup();
    setup.FrontSilver.SrType = 2;
    // This file does not exist, and the silver dialog says nothing about a missing file when it
    // loads. The one box counted below therefore comes from Browse.
    std::strcpy(setup.FrontSilver.SrBmpFileName, "/old/one.bmp");
    dialog.LoadSettings(setup);
    const QString shown = BrowseWith(dialog, "btnSDBrowse", "txtSDBMPFileName", path, boxes);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(boxes.Seen().size(), 1u);
    EXPECT_TRUE(ImagesFolder().empty());
    // The refusal happens before the service is asked: a request that the service turned down
    // would still be in the log.
    EXPECT_EQ(dvtest::ReadFile(Record()).find("REQUEST"), std::string::npos);
    EXPECT_FALSE(Child<QLabel>(dialog, "previewBox")->isEnabled());
}

// A source path whose copy request (path, '|', destination) is `total` bytes.
std::string PathWithRequestOf(const std::string& folder, size_t total)
{
    const std::string name = std::string(40, 'n') + ".bmp";
    // Counts folder, slash, slash, name, bar, images folder and name. There is no slash between
    // the last two, so DvImagesDir() is taken to end in one. With a folder of 20 bytes, an images
    // folder of 30 and the 44-byte name this gives 141, so a total of 256 needs 115 letters.
    const size_t fixed = folder.size() + 1 + 1 + name.size() + 1 + DvImagesDir().size() + name.size();
    // total must not be below fixed: the unsigned difference would wrap to a huge length.
    const std::string sub = folder + "/" + std::string(total - fixed, 'd');
    ::mkdir(sub.c_str(), 0755);
    return Bmp(sub + "/" + name);
}

// Each entry aims at a single ground for refusal. The bar matters because it parts the two paths
// of a request, the folder entry with a line break shows that the whole path is checked and not
// just the name, and the 256-byte entry is one byte above the longest request that
// ARequestOf255BytesIsSent gets through.
INSTANTIATE_TEST_SUITE_P(
    Choices, BrowseRefusal,
    ::testing::Values(
        RefusalCase{"fifo", [](const std::string& f) { std::string p = f + "/pipe.bmp"; ::mkfifo(p.c_str(), 0600); return p; }},
        RefusalCase{"folder", [](const std::string& f) { std::string p = f + "/dir.bmp"; ::mkdir(p.c_str(), 0755); return p; }},
        RefusalCase{"quote", [](const std::string& f) { return Bmp(f + "/a\"b.bmp"); }},
        RefusalCase{"bar", [](const std::string& f) { return Bmp(f + "/a|b.bmp"); }},
        RefusalCase{"control", [](const std::string& f) { return Bmp(f + "/a\tb.bmp"); }},
        RefusalCase{"control_in_folder", [](const std::string& f) { ::mkdir((f + "/x\ny").c_str(), 0755); return Bmp(f + "/x\ny/a.bmp"); }},
        RefusalCase{"leading_dot", [](const std::string& f) { return Bmp(f + "/.hidden.bmp"); }},
        RefusalCase{"shape_name", [](const std::string& f) { return Bmp(f + "/DV_MAGSTRIPE.bmp"); }},
        RefusalCase{"not_bmp_name", [](const std::string& f) { return Bmp(f + "/picture.png"); }},
        RefusalCase{"request_256_bytes", [](const std::string& f) { return PathWithRequestOf(f, 256); }},
        RefusalCase{"bits16", [](const std::string& f) { return Bmp(f + "/b16.bmp", 16); }},
        RefusalCase{"bits32", [](const std::string& f) { return Bmp(f + "/b32.bmp", 32); }},
        // Wider or taller than the filter prints.
        RefusalCase{"wider_than_printed", [](const std::string& f) {
            // Only the width is over the limit, by one pixel; a single row of one-bit pixels keeps
            // the file small.
            const std::string p = f + "/wide.bmp";
            dvtest::WriteFile(p, dvtest::MakeBmpFile(DV_PANEL_MAX_SIDE + 1, 1, 1));
            return p;
        }},
        RefusalCase{"taller_than_printed", [](const std::string& f) {
            const std::string p = f + "/tall.bmp";
            dvtest::WriteFile(p, dvtest::MakeBmpFile(1, DV_PANEL_MAX_SIDE + 1, 1));
            return p;
        }},
        RefusalCase{"png_named_bmp", [](const std::string& f) {
            QImage png(8, 8, QImage::Format_RGB32);
            png.fill(Qt::white);
            const std::string p = f + "/png.bmp";
            // The format is named because save() would otherwise go by the suffix and write a real
            // BMP. Here the name passes and the content has to be refused.
            png.save(QString::fromStdString(p), "PNG");
            return p;
        }}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(Browse, TheLimitIsNamedAndASideOfTheLimitIsTaken)
{
    StartService(driver_.Images());
    const std::string wide = source_ + "/wide.bmp";
    dvtest::WriteFile(wide, dvtest::MakeBmpFile(DV_PANEL_MAX_SIDE + 1, 2, 1));
    const std::string edge = source_ + "/edge.bmp";
    dvtest::WriteFile(edge, dvtest::MakeBmpFile(DV_PANEL_MAX_SIDE, 2, 1));
    MessageBoxCatcher boxes;
    OvPanelDlg dialog;
    EXPECT_TRUE(BrowseWith(dialog, "btnOvBrowse", "txtOvBMPFileName", wide, boxes).isEmpty());
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(boxes.Seen()[0].icon, QMessageBox::Warning);
    // The number is spelled out here, so a change of DV_PANEL_MAX_SIDE also needs a change of this
    // text.
    EXPECT_NE(boxes.Seen()[0].text.indexOf("at most 32768 pixels"), -1) << boxes.Seen()[0].text.toStdString();
    EXPECT_EQ(BrowseWith(dialog, "btnOvBrowse", "txtOvBMPFileName", edge, boxes).toStdString(), edge);
    // Still one box: the file exactly at the limit added none.
    EXPECT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(ImagesFolder(), std::vector<std::string>{"edge.bmp"});
}

// The filter finds an installed bitmap by its name: another file of that
// name is replaced only when the user says so.
TEST_F(Browse, ADifferentBitmapOfTheSameNameIsReplacedOnlyOnYes)
{
    StartService(driver_.Images());
    const std::string installed = driver_.Images() + "/logo.bmp";
    // The two contents differ in depth and so in their bytes, which is what brings up the
    // question.
    const std::string theirs = dvtest::MakeBmpFile(8, 8, 1);
    const std::string mine = dvtest::MakeBmpFile(8, 8, 24);
    ::mkdir((source_ + "/a").c_str(), 0755);
    const std::string chosen = source_ + "/a/logo.bmp";
    dvtest::WriteFile(chosen, mine);
    const struct {
        const char* what;
        std::string before; // in the images folder
        // The button the catcher presses; NoButton stands for closing the box without an answer.
        QMessageBox::StandardButton press;
        bool asked;
        bool taken;
    } cases[] = {
        {"No keeps the installed one", theirs, QMessageBox::No, true, false},
        {"closing the question keeps it too", theirs, QMessageBox::NoButton, true, false},
        {"Yes replaces it", theirs, QMessageBox::Yes, true, true},
        {"the same bytes need no question", mine, QMessageBox::No, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case because the "Yes" case leaves the other content behind.
        dvtest::WriteFile(installed, c.before);
        MessageBoxCatcher boxes(c.press);
        OvPanelDlg dialog;
        dialog.setWindowTitle("Back Overlay panel extraction");
        __CardSetup setup = PatternedSetup();
        setup.BackOverlay.ovType = 2;
        // The overlay dialog keeps this path in its field although the file is missing, so a
        // declined choice can be seen to leave the field as it was.
        std::strcpy(setup.BackOverlay.ovBmpFileName, "/home/u/earlier.bmp");
        dialog.LoadSettings(setup);
        // The earlier file does not exist: its warnings come before the choice.
        const size_t earlier = boxes.Seen().size();
        const QString shown = BrowseWith(dialog, "btnOvBrowse", "txtOvBMPFileName", chosen, boxes);
        // Only boxes added by Browse count. In the last case the catcher would answer No, and the
        // file is still taken because nothing is asked.
        ASSERT_EQ(boxes.Seen().size(), earlier + (c.asked ? 1u : 0u));
        if (c.asked) {
            const SeenBox& q = boxes.Seen().back();
            EXPECT_EQ(q.icon, QMessageBox::Question);
            EXPECT_EQ(q.buttons, QMessageBox::Yes | QMessageBox::No);
            EXPECT_NE(q.text.indexOf("\"logo.bmp\""), -1) << q.text.toStdString();
        }
        EXPECT_EQ(dvtest::ReadFile(installed), c.taken ? mine : theirs);
        EXPECT_EQ(shown.toStdString(), c.taken ? chosen : "/home/u/earlier.bmp");
    }
}

// A chosen link is copied from the file it points to, under that file's
// name: the question names that file, the one it would replace.
TEST_F(Browse, TheReplaceQuestionNamesTheLinkTarget)
{
    StartService(driver_.Images());
    const std::string target = source_ + "/Card Logo.bmp";
    dvtest::WriteFile(target, dvtest::MakeBmpFile(8, 8, 24));
    const std::string link = source_ + "/link.bmp";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    // Same name as the link's target but other bytes, so Browse has to ask.
    dvtest::WriteFile(driver_.Images() + "/Card Logo.bmp", dvtest::MakeBmpFile(8, 8, 1));
    MessageBoxCatcher boxes(QMessageBox::No);
    OvPanelDlg dialog;
    BrowseWith(dialog, "btnOvBrowse", "txtOvBMPFileName", link, boxes);
    ASSERT_EQ(boxes.Seen().size(), 1u);
    const QString& text = boxes.Seen()[0].text;
    EXPECT_EQ(boxes.Seen()[0].icon, QMessageBox::Question);
    EXPECT_NE(text.indexOf("\"Card Logo.bmp\""), -1) << text.toStdString();
    EXPECT_EQ(text.indexOf("link.bmp"), -1) << text.toStdString();
}

TEST_F(Browse, ARequestOf255BytesIsSent)
{
    StartService(driver_.Images());
    // The longest request that is still sent; the refusal table holds the case one byte longer.
    const std::string path = PathWithRequestOf(source_, 255);
    MessageBoxCatcher boxes;
    PPanelDlg dialog;
    EXPECT_EQ(BrowseWith(dialog, "btnPBrowse", "txtPBMPFileName", path, boxes).toStdString(), path);
    EXPECT_TRUE(boxes.Seen().empty());
    EXPECT_EQ(ImagesFolder().size(), 1u);
}

TEST_F(Browse, AMissingFileIsSilentInTheLaminateDialog)
{
    // No service is started: a missing file has to end Browse before any copy is tried.
    MessageBoxCatcher boxes;
    LPanelDlg dialog;
    EXPECT_TRUE(BrowseWith(dialog, "btnLBrowse", "txtLBMPFileName", source_ + "/gone.bmp", boxes).isEmpty());
    EXPECT_TRUE(boxes.Seen().empty());
}

TEST_F(Browse, NoServiceOrNoCopyWarnsAndStoresNothing)
{
    const std::string file = Bmp(source_ + "/mono.bmp");
    for (bool running : {false, true}) {
        if (running) {
            // The service answers but copies elsewhere only.
            StartService(source_);
        } else {
            // Nothing is expected to listen on this port, so the connection itself fails. The
            // other round reaches a service that answers without making the copy.
            DvRootCopyService::SetAddress("127.0.0.1", 1);
        }
        MessageBoxCatcher boxes;
        OvPanelDlg dialog;
        dialog.setWindowTitle("Back Overlay panel extraction");
        __CardSetup setup = PatternedSetup();
        setup.BackOverlay.ovType = 2;
        setup.BackOverlay.ovBmpFileName[0] = '\0';
        dialog.LoadSettings(setup);
        EXPECT_TRUE(BrowseWith(dialog, "btnOvBrowse", "txtOvBMPFileName", file, boxes).isEmpty());
        ASSERT_EQ(boxes.Seen().size(), 1u) << running;
        EXPECT_EQ(boxes.Seen()[0].title, "Halvo RK Card Printer Properties");
        EXPECT_TRUE(ImagesFolder().empty());
    }
}

// An older copy of the same size in the images folder is no proof of a copy.
TEST_F(Browse, AStaleCopyOfTheSameSizeDoesNotCount)
{
    StartService(source_);  // copies nothing into the images folder
    const std::string file = Bmp(source_ + "/same.bmp");
    std::string stale = dvtest::ReadFile(file);
    // XOR with a non-zero value is sure to change the last byte, while the size stays the same.
    stale[stale.size() - 1] ^= 0x55;
    dvtest::WriteFile(driver_.Images() + "/same.bmp", stale);
    MessageBoxCatcher boxes(QMessageBox::Yes); // replace the other file of that name
    PPanelDlg dialog;
    EXPECT_TRUE(BrowseWith(dialog, "btnPBrowse", "txtPBMPFileName", file, boxes).isEmpty());
    // The question comes first and is answered Yes; the warning follows because the file in the
    // images folder still differs from the chosen one. A check by name and size alone would have
    // taken it as copied.
    ASSERT_EQ(boxes.Seen().size(), 2u);
    EXPECT_EQ(boxes.Seen()[0].icon, QMessageBox::Question);
    EXPECT_EQ(boxes.Seen()[1].icon, QMessageBox::Warning);
}

}  // namespace
