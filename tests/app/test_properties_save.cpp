// Saving the properties window's settings: the PPD's lines, the temporary
// file, the root copy and its read-back, failures, and what goes to the
// printer, on the real window with the printer and root copy stand-ins.
#include "ui_DvPrinterProperties.h" // generated for this program

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>

#include <atomic>
#include <cstring>
#include <functional>
#include <regex>
#include <thread>

#include "CardSetupTab.h"
#include "PeerProcess.h"
#include "PrinterContext.h"
#include "KoptimizationTab.h"
#include "SaveWindowTest.h"
#include "ui_ToolsDlg.h"
#include "ToolsPagesTest.h"

using namespace dvtest;

namespace {

// Expected title of the window's boxes. The success text, the failure warnings and the sentinel
// messages are all compared with it exactly.
const char* const kTitle = "Halvo RK Card Printer Properties";
// The leading line feed is part of the expected text, because the box's text is compared as a
// whole and not searched.
const char* const kSaved = "\nChanges have been applied successfully.";

// The shipped PPD text with one line replaced (the line must be there).
std::string WithLine(std::string text, const std::string& from, const std::string& to)
{
    // The line feeds on both sides make this a whole-line match, so "*FrontOffset:5" is not found
    // inside "*FrontOffset:55". It also means that the very first line of the text, or a line
    // ending in CRLF, cannot be matched.
    const size_t at = text.find("\n" + from + "\n");
    // EXPECT is used because a function that returns a value cannot hold an ASSERT. It only
    // records the failure, and the code below still runs.
    EXPECT_NE(at, std::string::npos) << from;
    // The guard matters after a failed search: npos + 1 wraps to 0, so an unguarded replace would
    // overwrite the start of the text. With a hit, at + 1 steps over the line feed that was part
    // of the search.
    if (at != std::string::npos)
        text.replace(at + 1, from.size(), to);
    return text;
}

// A printer script whose configuration answer is the full one with another
// feeder mode (the shipped PPDs store the input hopper).
std::string PrinterFeeding(const TempDir& dir, const std::string& mode = "hopper")
{
    // Starts from the full configuration answer and swaps only the feeder mode. The result goes to
    // a file of its own, and the script then names that file as the payload for the
    // get-configuration command.
    std::string config = ReadFixture("messages/config/full_answer.xml");
    const std::string from = "<feeder_mode>alreadyinprinter</feeder_mode>";
    const size_t at = config.find(from);
    EXPECT_NE(at, std::string::npos);
    config.replace(at, from.size(), "<feeder_mode>" + mode + "</feeder_mode>");
    // The mode is part of the file name, so scripts for different modes can share one folder. A
    // second call with the same mode and folder writes the same file again.
    const std::string path = dir.File("config_" + mode + ".xml");
    // The stream is a temporary that is destroyed at the end of this statement. The file is
    // therefore flushed and closed before the script naming it is built.
    std::ofstream(path, std::ios::binary) << config;
    return FullPrinterScript({"{\"command\":" + std::to_string(SKC_GET_CONFIGURATION) + ",\"payload_file\":\"" + path +
                              "\"}"});
}

using Replacements = std::vector<std::pair<std::string, std::string>>;

// Applies the pairs in order, each to the result of the ones before, and changes just the first
// place where the text occurs. Unlike WithLine it matches any part of the text, so it serves XML
// as well as PPD lines. An empty list returns the text unchanged.
std::string Replaced(std::string text, const Replacements& replacements)
{
    // A later pair can hit text that an earlier pair put in, so the order of a list matters when
    // its entries overlap.
    for (const auto& r : replacements) {
        const size_t at = text.find(r.first);
        EXPECT_NE(at, std::string::npos) << r.first;
        if (at != std::string::npos)
            text.replace(at, r.first.size(), r.second);
    }
    // A pair that was not found has already failed the test through EXPECT. The remaining pairs
    // are still applied, so one run reports every missing text.
    return text;
}

// A printer as the shipped PPDs describe it: power ranges that hold their
// intensities of 100, cards from the input hopper, a YMCKO ribbon, two
// sides; with further changes to its configuration and capabilities.
std::string PrinterAsStored(const TempDir& dir, const Replacements& configChanges = {},
                            const Replacements& capsChanges = {})
{
    // Builds the configuration in two steps: first the power ranges inside one section, then the
    // text replacements over the whole document. The capabilities need only the replacements. Both
    // end up as files that the printer script refers to.
    std::string config = ReadFixture("messages/config/full_answer.xml");
    // The section is cut out so that just the ranges of the user's power adjustments are widened.
    // The same range text elsewhere in the configuration stays as it is.
    const size_t user = config.find("<user_power_adjustments>");
    const size_t end = config.find("</user_power_adjustments>");
    EXPECT_NE(user, std::string::npos);
    std::string section = config.substr(user, end - user);
    // The loop ends because the new text no longer contains the searched one. The 18 is the length
    // of the searched text; the new one has 17 characters, so the section shrinks by one with each
    // replacement.
    for (size_t at; (at = section.find("min=\"-50\" max=\"50\"")) != std::string::npos;)
        section.replace(at, 18, "min=\"0\" max=\"200\"");
    // The length is that of the old section, not of the shortened one. The offsets user and end
    // are valid only up to this call, since the text behind the section moves.
    config.replace(user, end - user, section);
    // The hopper replacement comes first and the caller's changes follow, so a caller that wants
    // another feeder mode must search for the hopper text and not for the original one.
    Replacements all = {{"<feeder_mode>alreadyinprinter</feeder_mode>", "<feeder_mode>hopper</feeder_mode>"}};
    all.insert(all.end(), configChanges.begin(), configChanges.end());
    config = Replaced(config, all);
    // The counter lives as long as the test program, so each call gets new file names and a later
    // script cannot overwrite the answers of an earlier one. The capabilities file below reuses
    // the number already raised for the configuration.
    static int made = 0;
    const std::string configPath = dir.File("config" + std::to_string(++made) + ".xml");
    std::ofstream(configPath, std::ios::binary) << config;
    const std::string capsPath = dir.File("caps" + std::to_string(made) + ".xml");
    std::ofstream(capsPath, std::ios::binary) << Replaced(ReadFixture("messages/caps/answer_full.xml"), capsChanges);
    // The two entries answer different commands, so their order here does not pair them with
    // requests; the command number does.
    return FullPrinterScript(
        {"{\"command\":" + std::to_string(SKC_GET_CONFIGURATION) + ",\"payload_file\":\"" + configPath + "\"}",
         "{\"command\":" + std::to_string(SKC_GET_CAPABILITIES) + ",\"payload_file\":\"" + capsPath + "\"}"});
}

// The printer's installed ribbon, as its configuration names it.
Replacements Ribbon(const std::string& description)
{
    // Made to be passed as the configChanges of PrinterAsStored. Ribbon("YMCKO") replaces the text
    // with itself, which lets parameterized tests treat the default ribbon like the others.
    return {{"<description>YMCKO</description>", "<description>" + description + "</description>"}};
}

// Set-configuration documents among frames.
std::vector<std::string> ConfigWrites(const std::vector<PrinterPeer::Frame>& frames)
{
    // Keeps the order in which the frames were sent. One save can send several such documents, for
    // the feeder mode and for the intensities, so callers filter the result further by the tag
    // they look for.
    std::vector<std::string> docs;
    for (const PrinterPeer::Frame& f : frames)
        if (f.command == SKC_SET_CONFIGURATION)
            docs.push_back(f.payload);
    return docs;
}

// A folder that cannot be opened gives an empty list, the same as an empty folder. The order of
// the names is whatever readdir delivers, so callers should not rely on it.
std::vector<std::string> FilesIn(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// Temporary PPDs of the save ("Dv-XXXXXX.ppd") in a folder.
std::vector<std::string> OurTemporaryFiles(const std::string& dir)
{
    // rfind with position 0 tests the start of the name only. The planted link "Dv.ppd" has a dot
    // where the prefix has a hyphen, so it is not counted as one of the save's files.
    std::vector<std::string> ours;
    for (const std::string& name : FilesIn(dir))
        if (name.rfind("Dv-", 0) == 0)
            ours.push_back(name);
    return ours;
}

// Common base of the tests in this document. It adds the usual opening sequence, a way to press OK
// with a visible outcome, and the identity lines that a first save is expected to fill in.
class Save : public SaveWindowTest {
protected:
    // The shipped RK710 PPD, the copy service (answering by copyRule when
    // given), a printer feeding from the hopper; the window open.
    void OpenShipped(const std::string& model = "RK710", const std::string& copyRule = "")
    {
        // The PPD must be in place before the window opens, since the window takes its stored
        // settings from it. The tests then edit the open window and compare the queue's PPD after
        // the save.
        PutPPD(ReadFile(ModelPPD(model)));
        if (copyRule.empty())
            StartCopyService();
        else
            StartCopyService(copyRule);
        // A failed ASSERT here leaves only this helper, not the calling test, which goes on with
        // its next statement.
        ASSERT_NE(OpenOnPrinter(PrinterFeeding(m_scratch)), nullptr);
        // The tests that use this helper need a window that is connected to its printer, so an
        // offline start is reported here and not as a puzzling failure later.
        ASSERT_FALSE(m_window->m_bOffline);
    }
    Ui::DvPrinterProperties& Form() { return m_window->Form(); }

    // OK in the program's loop: 0 when the window closed (which ends the
    // loop), kStillOpen when it stayed.
    static constexpr int kStillOpen = 7;
    // Runs the OK handler inside the event loop and tells the two outcomes apart by the loop's
    // exit code. Closing the window ends the loop with 0; otherwise the timer ends it with 7, so a
    // window that stays open cannot hang the test.
    int ClickOk()
    {
        // Gone with this call, so it cannot end a later loop.
        QTimer stay;
        // One shot is enough, and a repeating timer would call exit again on every pass of the
        // loop.
        stay.setSingleShot(true);
        QObject::connect(&stay, &QTimer::timeout, [] { QCoreApplication::exit(kStillOpen); });
        // The timer starts after OkBtnClicked has returned, so events handled during the save
        // cannot fire it. Its zero delay lets it run on the next pass of the loop, if there is
        // one.
        return RunLoop([&] {
            m_window->OkBtnClicked();
            stay.start(0);
        });
    }

    // The identity lines the first save fills in.
    std::vector<LineChange> IdentityChanges()
    {
        // The new values are read from the window's labels, so the window must still be open when
        // this is called. The old values are the "NA" of the shipped PPDs. The serial number
        // stands before the address because callers compare whole vectors, order included.
        return {{"*PrinterSerialNo:\"NA\"", "*PrinterSerialNo:\"" + Form().PrinterSernLabel->text().toStdString() + "\""},
                {"*PrinterIPAddress:\"NA\"", "*PrinterIPAddress:\"" + Form().IPAddressLabel->text().toStdString() + "\""}};
    }
};

// ---- one save, all of it ------------------------------------------------------------

TEST_F(Save, CopiesAFileOfItsOwnOverTheQueuePPDAndReloads)
{
    // The service answers 0.2 s after its copy: the temporary file lives that
    // long at least, so the watcher below sees it however busy the machine.
    OpenShipped("RK710", "{\"reply\":\"bytes\",\"data\":\"OK\",\"delay_ms\":200}");
    // A planted link at the old fixed name must be neither followed nor removed.
    const std::string victim = m_scratch.File("victim");
    // The content is checked after the save. Had the save written through the link, this text
    // would have been replaced by PPD text.
    std::ofstream(victim) << "untouched";
    ASSERT_EQ(symlink(victim.c_str(), (m_tmpDir + "/Dv.ppd").c_str()), 0);

    // Modes of the temporary files seen while the save runs.
    std::atomic<bool> watching{true};
    // Filled by the watcher thread alone and read after join, so it needs no lock. The atomic flag
    // is the only thing both threads touch while the save runs.
    std::vector<std::pair<std::string, mode_t>> seen;
    // Polls the folder and notes each new name with its mode at the first sighting, so the first
    // entry tells how the file looked early in its life. lstat reports a link as itself and does
    // not follow it, and the mask 07777 drops the file type so that just the permission bits are
    // compared.
    std::thread watcher([&] {
        while (watching) {
            for (const std::string& name : FilesIn(m_tmpDir)) {
                struct stat st;
                if (name.rfind("Dv-", 0) == 0 && lstat((m_tmpDir + "/" + name).c_str(), &st) == 0 &&
                    (seen.empty() || seen.back().first != name))
                    seen.emplace_back(name, st.st_mode & 07777);
            }
            // At one look about every 2 ms, the service's 200 ms delay leaves room for many looks
            // at the temporary file.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    Form().cmboOrientation->setCurrentIndex(1);
    // Enabled by hand, so that finding the button disabled after the save shows that the save did
    // it.
    Form().btnApply->setEnabled(true);
    // The result is stored and checked only after the join. An ASSERT that returned from here
    // would destroy a thread that is still joinable, which ends the whole program.
    const bool saved = RunSave();
    // The flag must be cleared before join; the watcher's loop has no other end.
    watching = false;
    watcher.join();

    EXPECT_TRUE(saved);
    const auto requests = CopyRequests();
    ASSERT_EQ(requests.size(), 1u);
    // The request is the source and the destination joined by a bar. The source must be "Dv-", six
    // letters or digits and ".ppd" in the temporary folder, and the destination must be the
    // queue's PPD.
    const std::regex request(m_tmpDir + "/Dv-[A-Za-z0-9]{6}\\.ppd\\|" + m_ppdDir + "/RK710-B\\.ppd");
    EXPECT_TRUE(std::regex_match(requests[0].first, request)) << requests[0].first;
    EXPECT_TRUE(requests[0].second);
    ASSERT_FALSE(seen.empty());
    // 13 is the length of the file name: 3 for "Dv-", 6 for the variable part and 4 for ".ppd". It
    // ties the file the watcher saw to the one the service was asked to copy.
    EXPECT_EQ(seen[0].first, requests[0].first.substr(m_tmpDir.size() + 1, 13));
    // Read and write for the owner and nothing for others, already when the watcher first saw the
    // file.
    EXPECT_EQ(seen[0].second, 0600u);
    EXPECT_EQ(OurTemporaryFiles(m_tmpDir), std::vector<std::string>()); // ours is gone
    EXPECT_EQ(ReadFile(victim), "untouched");
    char target[256] = {0};
    // readlink succeeds only on a symbolic link, so a positive length shows that the planted name
    // is still there and is still a link. It writes no terminating zero, hence the cleared buffer
    // and the size less one.
    EXPECT_GT(readlink((m_tmpDir + "/Dv.ppd").c_str(), target, sizeof target - 1), 0);

    // The line feeds on both sides make sure that the full line was replaced, with nothing left
    // behind the new value.
    EXPECT_NE(QueuePPDText().find("\n*DefaultOrientation: 1Portrait\n"), std::string::npos);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text.toStdString(), kSaved);
    EXPECT_EQ(m_boxes[0].title.toStdString(), kTitle);
    EXPECT_EQ(m_boxes[0].icon, QMessageBox::Information);
    EXPECT_FALSE(Form().btnApply->isEnabled());
    EXPECT_FALSE(m_window->IsBusy());
    // Reloaded: both records hold what the PPD now holds.
    EXPECT_EQ(m_window->m_cardSetup.Orientation, 1);
    EXPECT_EQ(m_window->m_workingCardSetup.Orientation, 1);
    // The flag is read from the reloaded record, so this also shows that the line written to the
    // PPD came back through the load.
    EXPECT_EQ(m_window->m_cardSetup.SettingsChanged, 1);
    EXPECT_EQ(m_cups.LeftOver(), std::vector<std::string>());
}

TEST_F(Save, OkSavesWithoutTheMessageAndCloses)
{
    // Uses the plain copy service, since this test looks at the window's end and not at the
    // temporary file.
    OpenShipped();
    Form().cmboOrientation->setCurrentIndex(1);
    // Must exist before the click, so that a box opened during the save is recorded.
    MessageBoxCatcher catcher;
    EXPECT_EQ(ClickOk(), 0); // the window closed, which ends the loop
    // A deletion requested with deleteLater waits for an event loop, and the loop has already
    // ended here. Delivering the event by hand lets the check below see the window gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(catcher.Seen().empty());
    // The pointer becomes null when the window is destroyed. From here on Form() has no window to
    // refer to, so the last check reads the PPD alone.
    EXPECT_TRUE(m_window.isNull());
    EXPECT_NE(QueuePPDText().find("\n*DefaultOrientation: 1Portrait\n"), std::string::npos);
}

// The parameter is the model name, which selects the shipped PPD that the queue gets.
class ShippedPPD : public Save, public testing::WithParamInterface<const char*> {};

// With the printer as the PPD describes it, a save without edits fills the
// identity and sets the changed flag, nothing else.
TEST_P(ShippedPPD, ApplyWithoutEditsChangesOnlyTheFlagAndIdentityLines)
{
    // The text is kept as the baseline for both saves, so the second comparison also covers
    // everything the first save did.
    const std::string shipped = ReadFile(ModelPPD(GetParam()));
    PutPPD(shipped);
    StartCopyService();
    // The printer has to agree with the PPD on ribbon, sides and feeder. A difference there could
    // change further lines, and the expected list would no longer be complete.
    ASSERT_NE(OpenOnPrinter(PrinterAsStored(m_scratch)), nullptr);
    ASSERT_TRUE(RunSave());
    // The comparison below is between vectors, so the order counts: the changed flag first, then
    // the serial number and the address.
    std::vector<LineChange> expected = {{"*SettingsChanged:0", "*SettingsChanged:1"}};
    for (const LineChange& c : IdentityChanges())
        expected.push_back(c);
    EXPECT_EQ(ChangedLines(shipped, QueuePPDText()), expected);
    EXPECT_EQ(CopyRequests().size(), 1u);

    // And a second one changes nothing at all, yet still asks for the copy.
    ASSERT_TRUE(RunSave());
    // Compared with the shipped text again and not with the first result. The same three changes
    // therefore mean that the second save altered nothing.
    EXPECT_EQ(ChangedLines(shipped, QueuePPDText()), expected);
    EXPECT_EQ(CopyRequests().size(), 2u);
}

// Each model gets its own run with a new window, because the four PPD texts are separate files and
// each must survive a save on its own.
INSTANTIATE_TEST_SUITE_P(Models, ShippedPPD, testing::Values("RK410", "RK460", "RK710", "RK760"));

// ---- bytes ----------------------------------------------------------------------------

TEST_F(Save, KeepsEveryByteButTheReplacedLines)
{
    // CRLF line ends, Latin-1 and UTF-8 bytes, a zero byte near the end.
    std::string text = ReadFile(ModelPPD("RK710"));
    // The same word stands here once in Latin-1 and once in UTF-8. The text as a whole is
    // therefore not valid UTF-8, and a save that decoded and encoded it again would change these
    // bytes.
    text = WithLine(text, "*%% Halvo RK710 card printer", "*%% Halvo RK710 carte \xe9t\xe9 / \xc3\xa9t\xc3\xa9");
    // The length must be given, because a string built from the bare literal would end at the zero
    // byte after 7 characters. The count of 21 is 7 before the zero, the zero itself and 13 after
    // it.
    text = WithLine(text, "*% End of RK710.PPD", std::string("*% End \0 of RK710.PPD", 21));
    std::string crlf;
    // The line ends are converted after both WithLine calls, since WithLine finds a line only
    // between plain line feeds.
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    PutPPD(crlf);
    StartCopyService();
    ASSERT_NE(OpenOnPrinter(PrinterAsStored(m_scratch)), nullptr);
    Form().cmboOrientation->setCurrentIndex(1);
    ASSERT_TRUE(RunSave());

    // The expected file is made from the input by replacing just the changed lines. A byte the
    // save altered elsewhere shows up as a difference.
    std::string expected = crlf;
    std::vector<LineChange> changes = IdentityChanges();
    // The order of this list does not matter, unlike in the other tests, because each entry is
    // looked up in the text on its own.
    changes.push_back({"*SettingsChanged:0", "*SettingsChanged:1"});
    changes.push_back({"*DefaultOrientation: 0Landscape", "*DefaultOrientation: 1Portrait"});
    for (const LineChange& c : changes) {
        // The carriage return belongs to the search but not to the replaced length, so the CRLF
        // ending of each changed line is kept and is expected in the result.
        const size_t at = expected.find("\n" + c.first + "\r\n");
        ASSERT_NE(at, std::string::npos) << c.first;
        expected.replace(at + 1, c.first.size(), c.second);
    }
    const std::string got = QueuePPDText();
    EXPECT_EQ(got.size(), expected.size());
    // Compared as a plain true or false, which keeps a mismatch from printing two whole files. The
    // loop below names the differing lines instead.
    EXPECT_TRUE(got == expected);
    for (const LineChange& c : ChangedLines(expected, got))
        ADD_FAILURE() << "expected " << c.first << "\n     got " << c.second;
}

TEST_F(Save, LeavesALongerValueWrittenMeanwhileAlone)
{
    // The scene needs a stored value that is the beginning of the value written later: 5 and then
    // 55. A save that looked for "*FrontOffset:5" without checking the line's end would turn 55
    // into 75.
    PutPPD(WithLine(ReadFile(ModelPPD("RK710")), "*FrontOffset:0", "*FrontOffset:5"));
    StartCopyService();
    ASSERT_NE(OpenOnPrinter(PrinterFeeding(m_scratch)), nullptr);
    // Makes sure that the window really took the 5 as its stored value. Without that the save
    // would not be looking for the shorter line at all.
    ASSERT_EQ(m_window->m_cardSetup.FrontOffset, 5);
    // Another copy of the program saved 55 after this window opened.
    PutPPD(WithLine(QueuePPDText(), "*FrontOffset:5", "*FrontOffset:55"));
    // With 5 stored and 7 wanted the save has a change to write, but the line it expects is no
    // longer in the file. It must leave the 55 and still report success.
    m_window->m_workingCardSetup.FrontOffset = 7;
    ASSERT_TRUE(RunSave());
    EXPECT_NE(QueuePPDText().find("\n*FrontOffset:55\n"), std::string::npos);
    EXPECT_EQ(QueuePPDText().find("\n*FrontOffset:7\n"), std::string::npos);
}

// ---- failures -------------------------------------------------------------------------

struct FailureCase {
    // Becomes the end of the generated test's name, so it may hold only letters and digits.
    const char* name;
    // Runs when the window is open and holds an edit, just before the state is recorded. It breaks
    // one link of the save's chain.
    std::function<void(Save&)> arrange;
    const char* cause; // words of the warning
};

// The test framework prints a parameter through this function when a test fails. Without it the
// raw bytes of the structure would be shown.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Each parameter breaks the save in another place, while the checks are the same for all: one
// warning, nothing changed and the edit kept for another try.
class SaveFailure : public Save, public testing::WithParamInterface<FailureCase> {};

TEST_P(SaveFailure, WarnsAndKeepsEverything)
{
    OpenShipped();
    Form().cmboOrientation->setCurrentIndex(1);
    // Disabled by hand, so that finding the button enabled after the failure shows that the save
    // turned it on again for another try.
    Form().btnApply->setEnabled(false);
    // Must come before the PPD text is recorded. The EmptyPPD case truncates the file, and
    // "unchanged" then means that it is still empty.
    GetParam().arrange(*this);
    const std::string before = QueuePPDText();
    // Together with the connection count below, this shows that a failed save neither sent a frame
    // nor opened a link. The printer gets no settings that the PPD does not hold.
    const size_t frames = FrameCount();
    const int opened = m_links->Connections();

    EXPECT_FALSE(RunSave());

    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(m_boxes[0].title.toStdString(), kTitle);
    // Only part of the text is looked for, so the remaining wording of the warning is free to
    // change. The full text is printed on a mismatch.
    EXPECT_NE(m_boxes[0].text.toStdString().find(GetParam().cause), std::string::npos) << m_boxes[0].text.toStdString();
    EXPECT_TRUE(FramesSince(frames).empty());
    EXPECT_EQ(m_links->Connections(), opened);
    EXPECT_EQ(QueuePPDText(), before);
    EXPECT_EQ(Form().cmboOrientation->currentIndex(), 1);    // the edit stays
    // The record of the PPD must still hold the old 0 while the list shows 1. Had the record moved
    // on as well, the next save would find no difference and the edit would be lost.
    EXPECT_EQ(m_window->m_cardSetup.Orientation, 0);          // still what the PPD holds
    EXPECT_TRUE(Form().btnApply->isEnabled());
    EXPECT_FALSE(m_window->IsBusy());
    // Looks in the usual temporary folder, and also covers the failures that happen after the
    // temporary file was made, such as a refusal by the copy service.
    EXPECT_EQ(OurTemporaryFiles(m_tmpDir), std::vector<std::string>());

    // OK runs the same save and keeps the window open.
    {
        // A new catcher in its own block counts just the boxes of this second try, apart from
        // those in m_boxes.
        MessageBoxCatcher catcher;
        EXPECT_EQ(ClickOk(), int{kStillOpen});
        EXPECT_EQ(catcher.Seen().size(), 1u);
    }
    // If OK had scheduled the window for deletion, it would be destroyed here. The check below
    // therefore finds a window that truly stays and not one that is merely waiting to go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(m_window.isNull());
}

// The cases follow the save's path: the service missing, silent or refusing, the PPD missing or
// empty, and no place for the temporary file. The last argument names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Causes, SaveFailure,
    testing::Values(
        FailureCase{"NoService",
                    [](Save& t) {
                        // Ends the running service without starting another, so nobody answers the
                        // request.
                        StopPeer(t.m_copyPid);
                    },
                    "root copy service could not be reached"},
        FailureCase{"ClosedWithoutCopying",
                    [](Save& t) {
                        // The running service is stopped first, so that the replacement alone
                        // answers. It closes the connection without a word, which must count as a
                        // failed copy.
                        StopPeer(t.m_copyPid);
                        t.StartCopyService("{\"reply\":\"close\"}", t.m_scratch.File("elsewhere"));
                    },
                    "did not replace the printer's PPD file"},
        // The service's refusal reaches the user, who then waits for the job.
        FailureCase{"RefusedWhileTheQueuePrints",
                    [](Save& t) {
                        // The word "ERROR" and the blank behind it are dropped, and the remaining
                        // text is shown after "It said:" with a full stop added.
                        StopPeer(t.m_copyPid);
                        t.StartCopyService(
                            "{\"reply\":\"bytes\",\"data\":\"ERROR queue is printing; try again when it is idle\"}",
                            t.m_scratch.File("elsewhere"));
                    },
                    "did not replace the printer's PPD file. It said: queue is printing; try again when it is idle."},
        // Markup in a reply is not shown as markup.
        FailureCase{"RefusalWithMarkup",
                    [](Save& t) {
                        // The angle brackets are taken out and everything else stays, so
                        // "<b>busy</b>" is shown as "bbusy/b" and nothing is left that a rich-text
                        // label could format.
                        StopPeer(t.m_copyPid);
                        t.StartCopyService("{\"reply\":\"bytes\",\"data\":\"ERROR <b>busy</b>\"}",
                                           t.m_scratch.File("elsewhere"));
                    },
                    "PPD file. It said: bbusy/b."},
        FailureCase{"PPDNotFetched", [](Save& t) { t.Cups().ppdSource.clear(); }, "PPD file could not be read"},
        FailureCase{"EmptyPPD",
                    [](Save& t) { std::ofstream(t.QueuePPDFile(), std::ios::trunc); },
                    "PPD file could not be read"},
        FailureCase{"TemporaryFolderNotWritable",
                    [](Save& t) { DvPaths::SetTmpDir(t.m_scratch.File("no-such-folder")); },
                    "temporary file could not be written"}),
    [](const testing::TestParamInfo<FailureCase>& i) { return std::string(i.param.name); });


// ---- one edit, one line ------------------------------------------------------------

struct EditCase {
    // Label of the case in a failure's trace. All cases of a table run inside one test, so without
    // it a failure would not tell which edit caused it.
    const char* name;
    // Receives the open window, so an edit can go through a widget or straight into the working
    // record.
    std::function<void(PropertiesView&)> edit;
    std::vector<LineChange> lines; // exactly what the save changes
};

// Clears the whole field before copying, so no bytes of an older, longer text remain. At most size
// - 1 bytes are copied, which leaves a zero at the end even for a text that is too long. The size
// must be that of the field itself.
void SetText(char* field, size_t size, const char* text)
{
    std::memset(field, 0, size);
    std::strncpy(field, text, size - 1);
}

// Shows the back side on the black/mono page, as its side choice does.
void ShowBackK(PropertiesView& w)
{
    // The order matters: the page's values are stored while it still shows the old side, then the
    // side is switched and its values are loaded. Switched first, the front's slider values would
    // be stored as the back's.
    w.m_pKoptimizationTab->SaveKOptimizationValue(w.m_workingCardSetup);
    w.m_pKoptimizationTab->m_bBackSide = true;
    w.m_pKoptimizationTab->LoadSettings(w.m_workingCardSetup);
}

// Short form for a field of the working record, the one a save writes from. It relies on the
// lambda's parameter being called w and is undefined again after the tables.
#define W(field) w.m_workingCardSetup.field
// These edits bypass the widgets and set the working record directly, as a dialog would leave it.
// They show that a save takes these fields from the record and writes each to its own line,
// negative and non-ASCII values included.
const EditCase kRecordEdits[] = {
    {"FrontKType", [](PropertiesView& w) { W(FrontKType) = 10; }, {{"*FrontKType:0", "*FrontKType:10"}}},
    {"BackKType", [](PropertiesView& w) { W(BackKType) = 9; }, {{"*BackKType:0", "*BackKType:9"}}},
    {"FrontOvType", [](PropertiesView& w) { W(FrontOverlay.ovType) = 3; }, {{"*FrontOvType:1", "*FrontOvType:3"}}},
    {"FrontOvBMP",
     [](PropertiesView& w) { SetText(W(FrontOverlay.ovBmpFileName), CARDSETUP_PATH_LEN, "/img/caf\xc3\xa9 ov.bmp"); },
     {{"*FrontOvBMP:\"\"", "*FrontOvBMP:\"/img/caf\xc3\xa9 ov.bmp\""}}},
    {"FrontOvRotate", [](PropertiesView& w) { W(FrontOverlay.ovRotate) = 1; }, {{"*FrontOvRotate:0", "*FrontOvRotate:1"}}},
    {"FrontOvInvert", [](PropertiesView& w) { W(FrontOverlay.ovInvert) = 1; }, {{"*FrontOvInvert:0", "*FrontOvInvert:1"}}},
    {"FrontOvIntensity", [](PropertiesView& w) { W(FrontOverlay.ovIntensity) = -7; },
     {{"*FrontOvIntensity:100", "*FrontOvIntensity:-7"}}},
    {"BackOvType", [](PropertiesView& w) { W(BackOverlay.ovType) = 0; }, {{"*BackOvType:1", "*BackOvType:0"}}},
    {"BackOvBMP", [](PropertiesView& w) { SetText(W(BackOverlay.ovBmpFileName), CARDSETUP_PATH_LEN, "/b.bmp"); },
     {{"*BackOvBMP:\"\"", "*BackOvBMP:\"/b.bmp\""}}},
    {"BackOvRotate", [](PropertiesView& w) { W(BackOverlay.ovRotate) = 1; }, {{"*BackOvRotate:0", "*BackOvRotate:1"}}},
    {"BackOvInvert", [](PropertiesView& w) { W(BackOverlay.ovInvert) = 1; }, {{"*BackOvInvert:0", "*BackOvInvert:1"}}},
    {"BackOvIntensity", [](PropertiesView& w) { W(BackOverlay.ovIntensity) = 55; },
     {{"*BackOvIntensity:100", "*BackOvIntensity:55"}}},
    {"FrontHalfType", [](PropertiesView& w) { W(FrontHalfType) = 3; }, {{"*FrontHalfType:0", "*FrontHalfType:3"}}},
    {"FrontOffset", [](PropertiesView& w) { W(FrontOffset) = 554; }, {{"*FrontOffset:0", "*FrontOffset:554"}}},
    {"FrontColorThreshold", [](PropertiesView& w) { W(FrontColorThreshold) = 0; },
     {{"*FrontColorThreshold:10", "*FrontColorThreshold:0"}}},
    {"BackHalfType", [](PropertiesView& w) { W(BackHalfType) = 1; }, {{"*BackHalfType:0", "*BackHalfType:1"}}},
    {"BackOffset", [](PropertiesView& w) { W(BackOffset) = 12; }, {{"*BackOffset:0", "*BackOffset:12"}}},
    {"BackColorThreshold", [](PropertiesView& w) { W(BackColorThreshold) = 4; },
     {{"*BackColorThreshold:10", "*BackColorThreshold:4"}}},
    // Fields the program never writes stay as they are.
    {"NeverWritten",
     [](PropertiesView& w) {
         // These fields do differ from the stored values, so the empty list below is a real check
         // and not the result of an edit without effect.
         W(FrontRextract) = 3;
         W(Copies) = 9;
         W(FrontLaminate2.lType) = 2;
     },
     {}},
};

// The entries build on each other, since the window and PPD carry over from one to the next.
// Track1Start stores "!", for instance, and EncodingTypeCustom later expects that "!" to go back
// to "%". Moving or removing an entry can break later ones. For the encoding type the stored
// number is the list entry plus one: entry 2 gives 3.
const EditCase kWidgetEdits[] = {
    {"FrontThresholdK", [](PropertiesView& w) { w.Form().sliderThresholdK->setValue(200); },
     {{"*FrontThresholdK:128", "*FrontThresholdK:200"}}},
    {"FrontBrightnessK", [](PropertiesView& w) { w.Form().sliderBrightnessK->setValue(-20); },
     {{"*FrontBrightnessK:0", "*FrontBrightnessK:-20"}}},
    {"FrontContrastK", [](PropertiesView& w) { w.Form().sliderContrastK->setValue(30); },
     {{"*FrontContrastK:0", "*FrontContrastK:30"}}},
    {"FrontPreheatK", [](PropertiesView& w) { w.Form().sliderPreheatK->setValue(5); },
     {{"*FrontPreheatK:0", "*FrontPreheatK:5"}}},
    {"FrontIntensityK", [](PropertiesView& w) { w.Form().sliderIntensityK->setValue(120); },
     {{"*FrontIntensityK:100", "*FrontIntensityK:120"}}},
    {"FrontOptK", [](PropertiesView& w) { w.Form().rdoBarcode->setChecked(true); }, {{"*FrontOptK:0", "*FrontOptK:1"}}},
    {"BackThresholdK",
     [](PropertiesView& w) {
         // The page has one set of sliders for both sides. Without this step the slider would
         // change the front's value and the front's line would be written.
         ShowBackK(w);
         w.Form().sliderThresholdK->setValue(90);
     },
     {{"*BackThresholdK:128", "*BackThresholdK:90"}}},
    {"BackIntensityK",
     [](PropertiesView& w) {
         // Needed again although the case before showed the back: a save returns the page to the
         // side chosen in its list, and no case here changes that list.
         ShowBackK(w);
         w.Form().sliderIntensityK->setValue(150);
     },
     {{"*BackIntensityK:100", "*BackIntensityK:150"}}},
    {"SharpFilter", [](PropertiesView& w) { w.Form().rdoFilterHigh->setChecked(true); },
     {{"*SharpFilter:0", "*SharpFilter:3"}}},
    {"Brightness", [](PropertiesView& w) { w.Form().sliderBrightnessYMC->setValue(-12); },
     {{"*Brightness:0", "*Brightness:-12"}}},
    {"Contrast", [](PropertiesView& w) { w.Form().sliderContrastYMC->setValue(9); }, {{"*Contrast:0", "*Contrast:9"}}},
    {"PreHeat", [](PropertiesView& w) { w.Form().sliderPreheatYMC->setValue(-3); }, {{"*PreHeat:0", "*PreHeat:-3"}}},
    {"YMCRatio", [](PropertiesView& w) { w.Form().chkYMCRatio->setChecked(false); }, {{"*YMCRatio:1", "*YMCRatio:0"}}},
    {"IntensityYellow", [](PropertiesView& w) { w.Form().sliderYellow->setValue(111); },
     {{"*IntensityYellow:100", "*IntensityYellow:111"}}},
    {"IntensityMagenta", [](PropertiesView& w) { w.Form().sliderMagenta->setValue(112); },
     {{"*IntensityMagenta:100", "*IntensityMagenta:112"}}},
    {"IntensityCyan", [](PropertiesView& w) { w.Form().sliderCyan->setValue(113); },
     {{"*IntensityCyan:100", "*IntensityCyan:113"}}},
    {"IntensityKDye", [](PropertiesView& w) { w.Form().sliderKDye->setValue(114); },
     {{"*IntensityKDye:100", "*IntensityKDye:114"}}},
    {"MagEncoderVerification", [](PropertiesView& w) { w.Form().chkMagEncoderVerification->setChecked(false); },
     {{"*MagEncoderVerification:1", "*MagEncoderVerification:0"}}},
    {"MagHex", [](PropertiesView& w) { w.Form().chkUseHexEncodeTrack->setChecked(true); }, {{"*MagHex:0", "*MagHex:1"}}},
    {"Orientation", [](PropertiesView& w) { w.Form().cmboOrientation->setCurrentIndex(1); },
     {{"*DefaultOrientation: 0Landscape", "*DefaultOrientation: 1Portrait"}}},
    // Printed where the card is encoded: the back's combinations are offered.
    {"PrintAndEncodeOnSameSide", [](PropertiesView& w) { w.Form().cmboPrintnEncodeSameSide->setCurrentIndex(1); },
     {{"*DefaultRibbonCombination: 0FrontYmcko", "*DefaultRibbonCombination: 24BackYmcko"},
      {"*PrintAndEncodeOnSameSide:0", "*PrintAndEncodeOnSameSide:1"}}},
    {"PrintAndEncodeOnSameSideNo", [](PropertiesView& w) { w.Form().cmboPrintnEncodeSameSide->setCurrentIndex(0); },
     {{"*DefaultRibbonCombination: 24BackYmcko", "*DefaultRibbonCombination: 0FrontYmcko"},
      {"*PrintAndEncodeOnSameSide:1", "*PrintAndEncodeOnSameSide:0"}}},
    // One side printed: the rotation list is "None", "Front".
    {"Rotation", [](PropertiesView& w) { w.Form().cmboRotateImage->setCurrentIndex(1); },
     {{"*DefaultRotation: 0None", "*DefaultRotation: 1Front"}}},
    {"CardSource", [](PropertiesView& w) { w.Form().cmboCardSource->setCurrentIndex(2); },
     {{"*DefaultCardSource: 1Feeder", "*DefaultCardSource: 3Auto"}}},
    {"CardDestination", [](PropertiesView& w) { w.Form().cmboCardDestination->setCurrentIndex(1); },
     {{"*DefaultCardDestination: 0Hopper", "*DefaultCardDestination: 1Reject"}}},
    {"Coercivity", [](PropertiesView& w) { w.Form().cmboMagCoercivity->setCurrentIndex(0); },
     {{"*DefaultCoercivity: 2High", "*DefaultCoercivity: 1Low"}}},
    {"EncodingOnly", [](PropertiesView& w) { w.Form().chkEncodeOnly->setChecked(true); },
     {{"*DefaultEncodingOnly: 0no", "*DefaultEncodingOnly: 1yes"}}},
    {"EncodingTypeAAMVA", [](PropertiesView& w) { w.Form().cmboMagType->setCurrentIndex(1); },
     {{"*DefaultEncodingType: 1iso", "*DefaultEncodingType: 2aamva"}}},
    // From here on the tracks are written.
    // BINARY puts every ISO track's parity to "Even".
    {"EncodingTypeBinary", [](PropertiesView& w) { w.Form().cmboMagType->setCurrentIndex(2); },
     {{"*DefaultEncodingType: 2aamva", "*DefaultEncodingType: 3custom"},
      {"*Track1LRC:0", "*Track1LRC:1"},
      {"*Track2LRC:0", "*Track2LRC:1"},
      {"*Track3LRC:0", "*Track3LRC:1"}}},
    {"Track1Start", [](PropertiesView& w) { w.Form().Track1StartSentinel->setText("!"); },
     {{"*Track1Start:\"%\"", "*Track1Start:\"!\""}}},
    {"Track1ChrSize", [](PropertiesView& w) { w.Form().Track1ChrSize->setCurrentIndex(3); },
     {{"*Track1ChrSize:4", "*Track1ChrSize:3"}}},
    {"Track2Density", [](PropertiesView& w) { w.Form().Track2BitDensity->setCurrentIndex(1); },
     {{"*Track2Density:0", "*Track2Density:1"}}},
    {"Track2SentinelOffset", [](PropertiesView& w) { w.Form().Track2SentinelOffset->setText("3"); },
     {{"*Track2SentinelOffset:0", "*Track2SentinelOffset:3"}}},
    {"Track3LRC", [](PropertiesView& w) { w.Form().Track3LRCParity->setCurrentIndex(0); },
     {{"*Track3LRC:1", "*Track3LRC:0"}}},
    {"Track3End", [](PropertiesView& w) { w.Form().Track3EndSentinel->setText("~"); },
     {{"*Track3End:\"?\"", "*Track3End:\"~\""}}},
    // CUSTOM keeps each track's type; tracks of type ISO take the standard format.
    {"EncodingTypeCustom", [](PropertiesView& w) { w.Form().cmboMagType->setCurrentIndex(3); },
     {{"*DefaultEncodingType: 3custom", "*DefaultEncodingType: 4binary"},
      {"*Track1ChrSize:3", "*Track1ChrSize:4"},
      {"*Track1LRC:1", "*Track1LRC:0"},
      {"*Track1Start:\"!\"", "*Track1Start:\"%\""},
      {"*Track2Density:1", "*Track2Density:0"},
      {"*Track2LRC:1", "*Track2LRC:0"},
      {"*Track2SentinelOffset:3", "*Track2SentinelOffset:0"},
      {"*Track3End:\"~\"", "*Track3End:\"?\""}}},
    // Under CUSTOM each field goes to its own line.
    {"Track1Density", [](PropertiesView& w) { w.Form().Track1BitDensity->setCurrentIndex(0); },
     {{"*Track1Density:1", "*Track1Density:0"}}},
    {"Track1SentinelOffset", [](PropertiesView& w) { w.Form().Track1SentinelOffset->setText("5"); },
     {{"*Track1SentinelOffset:0", "*Track1SentinelOffset:5"}}},
    {"Track1End", [](PropertiesView& w) { w.Form().Track1EndSentinel->setText("+"); },
     {{"*Track1End:\"?\"", "*Track1End:\"+\""}}},
    {"Track2ChrSize", [](PropertiesView& w) { w.Form().Track2ChrSize->setCurrentIndex(1); },
     {{"*Track2ChrSize:2", "*Track2ChrSize:1"}}},
    {"Track2LRC", [](PropertiesView& w) { w.Form().Track2LRCParity->setCurrentIndex(1); },
     {{"*Track2LRC:0", "*Track2LRC:1"}}},
    {"Track2Start", [](PropertiesView& w) { w.Form().Track2StartSentinel->setText("="); },
     {{"*Track2Start:\";\"", "*Track2Start:\"=\""}}},
    {"Track2End", [](PropertiesView& w) { w.Form().Track2EndSentinel->setText("]"); },
     {{"*Track2End:\"?\"", "*Track2End:\"]\""}}},
    {"Track3Density", [](PropertiesView& w) { w.Form().Track3BitDensity->setCurrentIndex(0); },
     {{"*Track3Density:1", "*Track3Density:0"}}},
    {"Track3ChrSize", [](PropertiesView& w) { w.Form().Track3ChrSize->setCurrentIndex(0); },
     {{"*Track3ChrSize:2", "*Track3ChrSize:0"}}},
    {"Track3Start", [](PropertiesView& w) { w.Form().Track3StartSentinel->setText("#"); },
     {{"*Track3Start:\";\"", "*Track3Start:\"#\""}}},
    {"Track3SentinelOffset", [](PropertiesView& w) { w.Form().Track3SentinelOffset->setText("9"); },
     {{"*Track3SentinelOffset:0", "*Track3SentinelOffset:9"}}},
    {"Track1Type", [](PropertiesView& w) { w.Form().Track1CmbType->setCurrentIndex(1); },
     {{"*Track1Type:0", "*Track1Type:1"}}},
    {"Track2Type", [](PropertiesView& w) { w.Form().Track2CmbType->setCurrentIndex(1); },
     {{"*Track2Type:0", "*Track2Type:1"}}},
    {"Track3Type", [](PropertiesView& w) { w.Form().Track3CmbType->setCurrentIndex(1); },
     {{"*Track3Type:0", "*Track3Type:1"}}},
    // Back to ISO: tracks edited on the page are not written.
    {"EncodingTypeIsoLeavesTracks",
     [](PropertiesView& w) {
         // The type is changed first and the sentinel second, so the "&" is the page's latest
         // state when the save runs. That it is missing from the expected lines shows that the
         // track fields are skipped for this type.
         w.Form().cmboMagType->setCurrentIndex(0);
         w.Form().Track2StartSentinel->setText("&");
     },
     {{"*DefaultEncodingType: 4binary", "*DefaultEncodingType: 1iso"}}},
    // Disabling clears the other encoding boxes (encode only and hex were
    // ticked above, verification cleared).
    {"DisableMagEncoding", [](PropertiesView& w) { w.Form().chkBoxDisableMagEncoding->setChecked(true); },
     {{"*DefaultDisableMagEncoding: 0no", "*DefaultDisableMagEncoding: 1yes"},
      {"*DefaultEncodingOnly: 1yes", "*DefaultEncodingOnly: 0no"},
      {"*MagHex:1", "*MagHex:0"}}},
    // Both sides: the rotation list starts again and the two-sided default
    // combination is chosen.
    {"DualSidePrinting", [](PropertiesView& w) { w.Form().cmboPrintOnBothSide->setCurrentIndex(1); },
     {{"*DefaultDualSidePrinting: 0false", "*DefaultDualSidePrinting: 1true"},
      {"*DefaultRotation: 1Front", "*DefaultRotation: 0None"},
      {"*DefaultRibbonCombination: 0FrontYmcko", "*DefaultRibbonCombination: 2FrontYmcoBackK"}}},
};

// Laminate, silver and pearlescent rows, with a ribbon that has the panel.
const EditCase kLaminateEdits[] = {
    {"FrontLType", [](PropertiesView& w) { W(FrontLaminate1.lType) = 2; }, {{"*FrontLType:1", "*FrontLType:2"}}},
    {"FrontLBMP", [](PropertiesView& w) { SetText(W(FrontLaminate1.lBmpFileName), CARDSETUP_PATH_LEN, "/fl.bmp"); },
     {{"*FrontLBMP:\"\"", "*FrontLBMP:\"/fl.bmp\""}}},
    {"FrontLRotate", [](PropertiesView& w) { W(FrontLaminate1.lRotate) = 1; }, {{"*FrontLRotate:0", "*FrontLRotate:1"}}},
    {"FrontLInvert", [](PropertiesView& w) { W(FrontLaminate1.lInvert) = 1; }, {{"*FrontLInvert:0", "*FrontLInvert:1"}}},
    {"FrontLIntensity", [](PropertiesView& w) { W(FrontLaminate1.lIntensity) = 60; },
     {{"*FrontLIntensity:100", "*FrontLIntensity:60"}}},
    {"BackLType", [](PropertiesView& w) { W(BackLaminate1.lType) = 3; }, {{"*BackLType:1", "*BackLType:3"}}},
    {"BackLBMP", [](PropertiesView& w) { SetText(W(BackLaminate1.lBmpFileName), CARDSETUP_PATH_LEN, "/bl.bmp"); },
     {{"*BackLBMP:\"\"", "*BackLBMP:\"/bl.bmp\""}}},
    {"BackLRotate", [](PropertiesView& w) { W(BackLaminate1.lRotate) = 1; }, {{"*BackLRotate:0", "*BackLRotate:1"}}},
    {"BackLInvert", [](PropertiesView& w) { W(BackLaminate1.lInvert) = 1; }, {{"*BackLInvert:0", "*BackLInvert:1"}}},
    {"BackLIntensity", [](PropertiesView& w) { W(BackLaminate1.lIntensity) = 70; },
     {{"*BackLIntensity:100", "*BackLIntensity:70"}}},
};

// Run with a ribbon that has the silver panel; with another ribbon a save writes fixed values to
// these lines and ignores the record. The panel has a type, a bitmap and an intensity for each
// side.
const EditCase kSilverEdits[] = {
    {"FrontSrType", [](PropertiesView& w) { W(FrontSilver.SrType) = 2; }, {{"*FrontSrType:5", "*FrontSrType:2"}}},
    {"FrontSrBMP", [](PropertiesView& w) { SetText(W(FrontSilver.SrBmpFileName), CARDSETUP_PATH_LEN, "/fs.bmp"); },
     {{"*FrontSrBMP:\"\"", "*FrontSrBMP:\"/fs.bmp\""}}},
    {"FrontSrIntensity", [](PropertiesView& w) { W(FrontSilver.SrIntensity) = 80; },
     {{"*FrontSrIntensity:100", "*FrontSrIntensity:80"}}},
    {"BackSrType", [](PropertiesView& w) { W(BackSilver.SrType) = 1; }, {{"*BackSrType:5", "*BackSrType:1"}}},
    {"BackSrBMP", [](PropertiesView& w) { SetText(W(BackSilver.SrBmpFileName), CARDSETUP_PATH_LEN, "/bs.bmp"); },
     {{"*BackSrBMP:\"\"", "*BackSrBMP:\"/bs.bmp\""}}},
    {"BackSrIntensity", [](PropertiesView& w) { W(BackSilver.SrIntensity) = 90; },
     {{"*BackSrIntensity:100", "*BackSrIntensity:90"}}},
};

// Run with a ribbon that has the pearlescent panel. The stored type 5 is also what a save writes
// when the panel is missing, so each type case moves away from it.
const EditCase kPearlEdits[] = {
    {"FrontPType", [](PropertiesView& w) { W(FrontPearl.PType) = 2; }, {{"*FrontPType:5", "*FrontPType:2"}}},
    {"FrontPBMP", [](PropertiesView& w) { SetText(W(FrontPearl.PBmpFileName), CARDSETUP_PATH_LEN, "/fp.bmp"); },
     {{"*FrontPBMP:\"\"", "*FrontPBMP:\"/fp.bmp\""}}},
    {"FrontPRotate", [](PropertiesView& w) { W(FrontPearl.PRotate) = 1; }, {{"*FrontPRotate:0", "*FrontPRotate:1"}}},
    {"FrontPInvert", [](PropertiesView& w) { W(FrontPearl.PInvert) = 1; }, {{"*FrontPInvert:0", "*FrontPInvert:1"}}},
    {"BackPType", [](PropertiesView& w) { W(BackPearl.PType) = 0; }, {{"*BackPType:5", "*BackPType:0"}}},
    {"BackPBMP", [](PropertiesView& w) { SetText(W(BackPearl.PBmpFileName), CARDSETUP_PATH_LEN, "/bp.bmp"); },
     {{"*BackPBMP:\"\"", "*BackPBMP:\"/bp.bmp\""}}},
    {"BackPRotate", [](PropertiesView& w) { W(BackPearl.PRotate) = 1; }, {{"*BackPRotate:0", "*BackPRotate:1"}}},
    {"BackPInvert", [](PropertiesView& w) { W(BackPearl.PInvert) = 1; }, {{"*BackPInvert:0", "*BackPInvert:1"}}},
};
#undef W

// Runs whole tables against one window, which checks the reload after each save as well: an edit
// that was not taken over properly would show up among the lines of the next case.
class SaveEdits : public Save {
protected:
    // One window; after a first save each edit is saved on its own and must
    // change exactly its lines.
    void Run(const EditCase* cases, size_t count, const Replacements& configChanges = {})
    {
        // All tables assume the values of this PPD as their starting point, because their expected
        // old lines are written out in full.
        PutPPD(ReadFile(ModelPPD("RK710")));
        StartCopyService();
        ASSERT_NE(OpenOnPrinter(PrinterAsStored(m_scratch, configChanges)), nullptr);
        // This save takes care of the identity lines and the changed flag. From then on the
        // difference made by a case holds just that case's own lines.
        ASSERT_TRUE(RunSave(false));
        for (size_t i = 0; i < count; ++i) {
            SCOPED_TRACE(cases[i].name);
            // Read anew for each case, so the comparison covers one edit and not the sum of all
            // edits so far.
            const std::string before = QueuePPDText();
            cases[i].edit(*m_window);
            // A failed save ends the run, since the following cases start from what this one
            // should have stored.
            ASSERT_TRUE(RunSave(false));
            // The whole vector is compared, order included. An extra line, a missing one or a
            // different order in the table fails the case.
            EXPECT_EQ(ChangedLines(before, QueuePPDText()), cases[i].lines);
        }
    }
};

// The division gives the number of entries and works because the table is a real array here.
// Passed on to Run it is only a pointer, so the count has to go along.
TEST_F(SaveEdits, RecordFieldsGoToTheirLines) { Run(kRecordEdits, sizeof kRecordEdits / sizeof kRecordEdits[0]); }

TEST_F(SaveEdits, WidgetsGoToTheirLines) { Run(kWidgetEdits, sizeof kWidgetEdits / sizeof kWidgetEdits[0]); }

TEST_F(SaveEdits, LaminateFieldsGoToTheirLines)
{
    // The ribbon must have the laminate panel. With YMCKO a save would write the fixed laminate
    // values and none of these edits would reach the PPD.
    Run(kLaminateEdits, sizeof kLaminateEdits / sizeof kLaminateEdits[0], Ribbon("YMCKLL"));
}

TEST_F(SaveEdits, SilverFieldsGoToTheirLines)
{
    // The installed ribbon brings the silver panel, so the silver fields of the record are written
    // and not the fixed values.
    Run(kSilverEdits, sizeof kSilverEdits / sizeof kSilverEdits[0], Ribbon("SrDYMCKO"));
}

TEST_F(SaveEdits, PearlescentFieldsGoToTheirLines)
{
    // The installed ribbon brings the pearlescent panel, so the edited fields reach their lines.
    Run(kPearlEdits, sizeof kPearlEdits / sizeof kPearlEdits[0], Ribbon("YMCPKO"));
}


// ---- the custom-encoding check ------------------------------------------------------

struct SentinelCase {
    const char* name;
    // Entry of cmboMagType: 0 is ISO, 2 is BINARY and 3 is CUSTOM. It decides how strictly the
    // sentinels are looked at.
    int magType;
    // A pointer to a member of the form, because the cases are listed when no window exists yet.
    // It is bound to the open window's form inside the test.
    QLineEdit* Ui::DvPrinterProperties::*edit;
    const char* text;
    const char* message; // empty: the save goes on
    // Page of the track tabs that must be in front after the refusal, counted from 0, so track 3
    // is page 2.
    int trackTab;
};

void PrintTo(const SentinelCase& c, std::ostream* os) { *os << c.name; }

class SentinelCheck : public Save, public testing::WithParamInterface<SentinelCase> {};

TEST_P(SentinelCheck, StopsBeforeAnythingIsWritten)
{
    const SentinelCase& c = GetParam();
    OpenShipped();
    const std::string before = QueuePPDText();
    // Chosen before the track types and the text, because changing the encoding type can put the
    // tracks' fields back to the standard format and would overwrite a text entered earlier.
    Form().cmboMagType->setCurrentIndex(c.magType);
    // The member selection c.edit is done before the pointer is applied to the form, so no
    // parentheses are needed.
    QLineEdit* edit = Form().*c.edit;
    // An ISO track's sentinels are locked; the Custom type opens them.
    for (QComboBox* type : {Form().Track1CmbType, Form().Track2CmbType, Form().Track3CmbType})
        type->setCurrentIndex(1);
    // Entered last, after all lists have been set, so that no change of type can replace it before
    // the save looks at it.
    edit->setText(c.text);
    // Starts on another page than the expected one, so that page 2 being in front afterwards is
    // the work of the refused save.
    Form().tabWidget->setCurrentIndex(1);
    m_window->show(); // focus is given only inside a shown window
    QApplication::setActiveWindow(m_window);
    const size_t frames = FrameCount();

    const bool saved = RunSave();

    EXPECT_FALSE(m_window->IsBusy());
    // Cases without a message are those where the text is acceptable or not looked at. The save
    // must then run to the end, and the checks for a refusal do not apply.
    if (c.message[0] == '\0') {
        EXPECT_TRUE(saved);
        EXPECT_EQ(CopyRequests().size(), 1u);
        return;
    }
    EXPECT_FALSE(saved);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text.toStdString(), c.message);
    EXPECT_EQ(m_boxes[0].title.toStdString(), kTitle);
    EXPECT_EQ(m_boxes[0].icon, QMessageBox::Information);
    // The refusal leads the user to the field: first the page with the encoding, then the tab of
    // the track, then the focus on the field itself.
    EXPECT_EQ(Form().tabWidget->currentIndex(), 2);
    EXPECT_EQ(Form().TracktabWidget->currentIndex(), c.trackTab);
    EXPECT_EQ(m_window->focusWidget(), edit);
    // The check comes before the first lasting step of the save, so there is no request, no change
    // of the PPD, no frame and no temporary file.
    EXPECT_TRUE(CopyRequests().empty());
    EXPECT_EQ(QueuePPDText(), before);
    EXPECT_TRUE(FramesSince(frames).empty());
    EXPECT_EQ(OurTemporaryFiles(m_tmpDir), std::vector<std::string>());
}

using U = Ui::DvPrinterProperties;
// CUSTOM refuses both an empty sentinel and a double quote. BINARY refuses the quote but accepts
// an empty one, and ISO lets even the quote pass because its tracks are not written. The quote
// matters because a sentinel stands between quotes in its PPD line.
INSTANTIATE_TEST_SUITE_P(
    Cases, SentinelCheck,
    testing::Values(
        SentinelCase{"CustomTrack1StartEmpty", 3, &U::Track1StartSentinel, "",
                     "\nPlease enter valid Track1 start sentinel characters", 0},
        SentinelCase{"CustomTrack2EndEmpty", 3, &U::Track2EndSentinel, "",
                     "\nPlease enter valid Track2 end sentinel characters", 1},
        SentinelCase{"CustomTrack3EndQuote", 3, &U::Track3EndSentinel, "\"",
                     "\nPlease enter valid Track3 end sentinel characters", 2},
        SentinelCase{"BinaryTrack2StartQuote", 2, &U::Track2StartSentinel, "\"",
                     "\nPlease enter valid Track2 start sentinel characters", 1},
        SentinelCase{"BinaryTrack1EndEmptyIsSaved", 2, &U::Track1EndSentinel, "", "", 0},
        SentinelCase{"IsoQuoteIsNotLookedAt", 0, &U::Track1StartSentinel, "\"", "", 0}),
    [](const testing::TestParamInfo<SentinelCase>& i) { return std::string(i.param.name); });

// ---- indexes outside the lists, texts the PPD cannot carry ------------------------

struct RefusalCase {
    const char* name;
    // Puts the window into a state from which the named line must not be written. Most cases
    // change the stored record, some also move the matching list so that there is a new value to
    // save.
    std::function<void(PropertiesView&)> edit;
    // Compared with the start of the old line. For RibbonName16 it is the flag of the ribbon
    // change and not the ribbon's name.
    const char* untouched; // the start of the line that must stay
};

// Short form for a field of the stored record, which holds what the PPD is believed to contain.
// This is the counterpart of W, which reaches the working record.
#define L(field) w.m_cardSetup.field
// The numbers are -1 or lie beyond the list: Orientation 2, for example, where the PPD has
// 0Landscape and 1Portrait. An index of -1 on a list box means that nothing is chosen. The three
// texts at the end hold a quote, a line feed and a carriage return, each of which would end the
// quoted value or the line early.
const RefusalCase kRefusals[] = {
    {"DualSidePrintingMinus1", [](PropertiesView& w) { L(DualSidePrinting) = -1; w.Form().cmboPrintOnBothSide->setCurrentIndex(1); }, "*DefaultDualSidePrinting:"},
    {"DualSidePrinting2", [](PropertiesView& w) { L(DualSidePrinting) = 2; }, "*DefaultDualSidePrinting:"},
    {"OrientationMinus1", [](PropertiesView& w) { L(Orientation) = -1; w.Form().cmboOrientation->setCurrentIndex(1); }, "*DefaultOrientation:"},
    {"Orientation2", [](PropertiesView& w) { L(Orientation) = 2; }, "*DefaultOrientation:"},
    {"RotationMinus1", [](PropertiesView& w) { L(Rotation) = -1; w.Form().cmboRotateImage->setCurrentIndex(2); }, "*DefaultRotation:"},
    {"Rotation4", [](PropertiesView& w) { L(Rotation) = 4; }, "*DefaultRotation:"},
    {"CardSourceMinus1", [](PropertiesView& w) { L(CardSource) = -1; }, "*DefaultCardSource:"},
    {"CardSource4", [](PropertiesView& w) { L(CardSource) = 4; }, "*DefaultCardSource:"},
    {"CardDestinationMinus1", [](PropertiesView& w) { L(CardDestination) = -1; w.Form().cmboCardDestination->setCurrentIndex(2); }, "*DefaultCardDestination:"},
    {"CardDestination3", [](PropertiesView& w) { L(CardDestination) = 3; }, "*DefaultCardDestination:"},
    {"DisableMagEncodingMinus1", [](PropertiesView& w) { L(DisableMagneticEncoding) = -1; }, "*DefaultDisableMagEncoding:"},
    {"DisableMagEncoding2", [](PropertiesView& w) { L(DisableMagneticEncoding) = 2; }, "*DefaultDisableMagEncoding:"},
    {"EncodingTypeMinus1", [](PropertiesView& w) { L(magInfo.MagEncodingType) = -1; }, "*DefaultEncodingType:"},
    {"EncodingType5", [](PropertiesView& w) { L(magInfo.MagEncodingType) = 5; }, "*DefaultEncodingType:"},
    {"EncodingOnlyMinus1", [](PropertiesView& w) { L(magInfo.EncodeOnly) = -1; }, "*DefaultEncodingOnly:"},
    {"EncodingOnly2", [](PropertiesView& w) { L(magInfo.EncodeOnly) = 2; }, "*DefaultEncodingOnly:"},
    {"CoercivityMinus1", [](PropertiesView& w) { L(magInfo.Coercivity) = -1; w.Form().cmboMagCoercivity->setCurrentIndex(0); }, "*DefaultCoercivity:"},
    {"Coercivity3", [](PropertiesView& w) { L(magInfo.Coercivity) = 3; }, "*DefaultCoercivity:"},
    {"ImageSizeMinus1", [](PropertiesView& w) { L(ImageSize) = -1; }, "*DefaultImageSize:"},
    {"ImageSize4", [](PropertiesView& w) { L(ImageSize) = 4; }, "*DefaultImageSize:"},
    {"RibbonCombinationMinus1", [](PropertiesView& w) { L(RibbonInfo.RibbonCombination) = -1; }, "*DefaultRibbonCombination:"},
    {"RibbonCombination48", [](PropertiesView& w) { L(RibbonInfo.RibbonCombination) = 48; }, "*DefaultRibbonCombination:"},
    {"RibbonNameMinus1", [](PropertiesView& w) { L(RibbonInfo.RibbonName) = -1; CardSetupTab::m_RibbonNameFromPrinter = "KdO"; }, "*DefaultRibbonName:"},
    {"RibbonName16", [](PropertiesView& w) { L(RibbonInfo.RibbonName) = 16; CardSetupTab::m_RibbonNameFromPrinter = "KdO"; }, "*RibbonChanged:"},
    {"NoOrientationChosen", [](PropertiesView& w) { w.Form().cmboOrientation->setCurrentIndex(-1); }, "*DefaultOrientation:"},
    {"NoEncodingTypeChosen", [](PropertiesView& w) { w.Form().cmboMagType->setCurrentIndex(-1); }, "*DefaultEncodingType:"},
    {"NoCoercivityChosen", [](PropertiesView& w) { w.Form().cmboMagCoercivity->setCurrentIndex(-1); }, "*DefaultCoercivity:"},
    {"NoRotationChosen", [](PropertiesView& w) { w.Form().cmboRotateImage->setCurrentIndex(-1); }, "*DefaultRotation:"},
    {"QuoteInPath", [](PropertiesView& w) { SetText(w.m_workingCardSetup.FrontOverlay.ovBmpFileName, CARDSETUP_PATH_LEN, "/a\"b.bmp"); }, "*FrontOvBMP:"},
    {"LineBreakInPath", [](PropertiesView& w) { SetText(w.m_workingCardSetup.BackSilver.SrBmpFileName, CARDSETUP_PATH_LEN, "/a.bmp\n*cupsFilter: \"x 0 /bin/sh\""); }, "*BackSrBMP:"},
    {"CarriageReturnInPath", [](PropertiesView& w) { SetText(w.m_workingCardSetup.BackOverlay.ovBmpFileName, CARDSETUP_PATH_LEN, "/a\rb.bmp"); }, "*BackOvBMP:"},
};
#undef L

TEST_F(SaveEdits, IndexesOutsideTheirListsAndUncarriableTextsLeaveTheirLines)
{
    PutPPD(ReadFile(ModelPPD("RK710")));
    StartCopyService();
    ASSERT_NE(OpenOnPrinter(PrinterAsStored(m_scratch)), nullptr);
    // As in the tables above, the first save settles the identity lines and the flag, so that they
    // do not appear among the changes of a case.
    ASSERT_TRUE(RunSave(false));
    // The name is a static member and not part of one window, so two of the cases change it for
    // everything that follows. It is kept here and put back after each save.
    const QString printerRibbon = CardSetupTab::m_RibbonNameFromPrinter;
    for (const RefusalCase& c : kRefusals) {
        SCOPED_TRACE(c.name);
        const std::string before = QueuePPDText();
        c.edit(*m_window);
        // A line that cannot be written is skipped, and the save as a whole still succeeds. The
        // reload after it also replaces the damaged record with the PPD's values for the next
        // case.
        ASSERT_TRUE(RunSave(false));
        CardSetupTab::m_RibbonNameFromPrinter = printerRibbon;
        // Only the named line is required to stay. Other lines may change, since moving a list or
        // an index can affect them as well.
        for (const LineChange& change : ChangedLines(before, QueuePPDText()))
            EXPECT_NE(change.first.rfind(c.untouched, 0), 0u) << change.first << " -> " << change.second;
        // Shows that the part behind the line feed did not become a PPD line of its own. Checked
        // after every case, because a text written once would stay in the file.
        EXPECT_EQ(QueuePPDText().find("cupsFilter: \"x"), std::string::npos);
    }
}

// Label texts: filled only while the PPD holds "NA" or nothing, never with a
// text the quoted line cannot carry.
TEST_F(SaveEdits, IdentityLinesTakeOnlyCarriableLabels)
{
    PutPPD(ReadFile(ModelPPD("RK710")));
    StartCopyService();
    ASSERT_NE(OpenOnPrinter(PrinterAsStored(m_scratch)), nullptr);
    // The quote would end the value after "SN". The label is not shortened or altered to fit; the
    // line keeps its "NA".
    Form().PrinterSernLabel->setText("SN\"1");
    Form().IPAddressLabel->setText("10.0.0.9\n*cupsFilter: \"x 0 /bin/sh\"");
    ASSERT_TRUE(RunSave(false));
    EXPECT_NE(QueuePPDText().find("\n*PrinterSerialNo:\"NA\"\n"), std::string::npos);
    EXPECT_NE(QueuePPDText().find("\n*PrinterIPAddress:\"NA\"\n"), std::string::npos);
    EXPECT_EQ(QueuePPDText().find("cupsFilter: \"x"), std::string::npos);

    // The label now equals the stored text, so there is nothing to write. The address label still
    // holds the text that cannot be carried.
    Form().PrinterSernLabel->setText("NA");
    ASSERT_TRUE(RunSave(false));
    EXPECT_NE(QueuePPDText().find("\n*PrinterSerialNo:\"NA\"\n"), std::string::npos);

    // An empty label is a text the line can carry, so it replaces "NA". This sets up the second
    // state from which a line can still be filled.
    Form().PrinterSernLabel->setText("");
    Form().IPAddressLabel->setText("");
    ASSERT_TRUE(RunSave(false)); // "NA" goes to empty, which the next save fills
    EXPECT_NE(QueuePPDText().find("\n*PrinterSerialNo:\"\"\n"), std::string::npos);

    // Both lines are empty now, which counts as not yet filled just like "NA", so real values are
    // accepted.
    Form().PrinterSernLabel->setText("SN-42");
    Form().IPAddressLabel->setText("10.0.0.9");
    ASSERT_TRUE(RunSave(false));
    EXPECT_NE(QueuePPDText().find("\n*PrinterSerialNo:\"SN-42\"\n"), std::string::npos);
    EXPECT_NE(QueuePPDText().find("\n*PrinterIPAddress:\"10.0.0.9\"\n"), std::string::npos);

    // The stored value is neither "NA" nor empty any more. The line keeps SN-42 although the label
    // says something else.
    Form().PrinterSernLabel->setText("SN-43");
    ASSERT_TRUE(RunSave(false)); // filled once
    EXPECT_NE(QueuePPDText().find("\n*PrinterSerialNo:\"SN-42\"\n"), std::string::npos);
}

// ---- the printer's side -------------------------------------------------------------

struct FeederCase {
    // Position in the list, which is not the number stored in the PPD: entry 2 is stored as 3Auto.
    int index; // entry of cmboCardSource
    const char* mode; // sent feeder mode; empty: none sent
    // What IsManualFeed must report after the save. It is true for the automatic entry as well as
    // for the manual one.
    bool manualFeed;
};

void PrintTo(const FeederCase& c, std::ostream* os) { *os << "entry " << c.index; }

class FeederMode : public Save, public testing::WithParamInterface<FeederCase> {};

TEST_P(FeederMode, GoesOnEverySaveOnlyWhenTheSourceDiffersFromTheOneAtOpen)
{
    OpenShipped(); // the printer feeds from the input hopper: entry 1
    // The test depends on this starting point. Entry 1 is the one case where no feeder mode is
    // expected.
    ASSERT_EQ(m_window->m_nCardSourceIndexAtOpen, 1);
    // Going through entry 3 first makes the list really change when the parameter is 1. Selecting
    // the entry that is already current would emit no signal.
    Form().cmboCardSource->setCurrentIndex(3);
    Form().cmboCardSource->setCurrentIndex(GetParam().index);
    // Set to the opposite of what is expected, so the check after the save can pass only if the
    // save wrote the value.
    SetManualFeed(!GetParam().manualFeed);
    // The second save has no new edit, yet the mode is expected again. The comparison is with the
    // source at the time the window opened and not with the last one saved.
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        const size_t frames = FrameCount();
        ASSERT_TRUE(RunSave(false));
        // A save may send other configuration documents too, such as the intensities. Those
        // without a feeder mode are left out so that they do not disturb the count.
        std::vector<std::string> feeder;
        for (const std::string& doc : ConfigWrites(FramesSince(frames)))
            if (doc.find("<feeder_mode>") != std::string::npos)
                feeder.push_back(doc);
        if (GetParam().mode[0] == '\0') {
            EXPECT_TRUE(feeder.empty());
        } else {
            // One document and no repetition; ASSERT, because the next check reads the first
            // element.
            ASSERT_EQ(feeder.size(), 1u);
            EXPECT_NE(feeder[0].find(std::string("<feeder_mode>") + GetParam().mode + "</feeder_mode>"),
                      std::string::npos)
                << feeder[0];
        }
        EXPECT_EQ(IsManualFeed(), GetParam().manualFeed);
    }
}

// Entry 1 is the source the window opened with, so it sends nothing. The other three differ from
// it and send their mode on both saves.
INSTANTIATE_TEST_SUITE_P(Entries, FeederMode,
                         testing::Values(FeederCase{0, "manual", true}, FeederCase{1, "", false},
                                         FeederCase{2, "auto", true}, FeederCase{3, "alreadyinprinter", false}));

TEST_F(Save, CardSourceNumberComesFromTheEntryText)
{
    OpenShipped();
    const struct {
        const char* text;
        int number;
    } cases[] = {{"Manual Feed Slot", 0}, {"Input Hopper", 1}, {"Already in printer", 2}, {"Auto feed", 3},
                 {"Hopper", 1}, {"", 1}, {"Auto Manual", 0}, {"auto feed", 1}};
    // The text of the current entry is overwritten, so the position stays the same while the
    // number changes. This shows that the text decides. "Auto feed" gives 3, while "auto feed"
    // falls back to 1, so case matters; unknown and empty texts also give 1. A text with both
    // words, "Auto Manual", counts as manual.
    for (const auto& c : cases) {
        Form().cmboCardSource->setItemText(Form().cmboCardSource->currentIndex(), c.text);
        EXPECT_EQ(m_window->GetCardSource(), c.number) << c.text;
    }
}

int PowerValue(const std::string& doc, const std::string& colour)
{
    // Allows attributes in the opening tag and takes the first element of that name. A missing
    // element gives -9999, which no expected value equals, so a check fails with a number that
    // stands out.
    std::smatch m;
    if (!std::regex_search(doc, m, std::regex("<" + colour + "[^>]*>(-?[0-9]+)</" + colour + ">")))
        return -9999;
    return std::stoi(m[1]);
}

TEST_F(Save, SendsTheIntensitiesOnlyWhenOneOfThemChanged)
{
    // The usual opening helper is not used here because this test needs the printer whose ranges
    // reach 200. With its ranges the stored 100 and the later 120 are both allowed.
    PutPPD(ReadFile(ModelPPD("RK710")));
    StartCopyService();
    ASSERT_NE(OpenOnPrinter(PrinterAsStored(m_scratch)), nullptr);
    // As the silver dialog leaves it for the stored 100.
    m_window->m_nXIntensityValue = 100;
    // Set together with the remembered value above, so the silver part starts out equal to the
    // stored 100 and cannot by itself cause a document to be sent.
    m_window->m_bXIntensitySet = true;
    // Takes the number of frames before a save and returns the documents with intensities sent
    // since then. Other configuration documents of the same save are left out.
    auto imagingWrites = [this](size_t from) {
        std::vector<std::string> docs;
        for (const std::string& doc : ConfigWrites(FramesSince(from)))
            if (doc.find("<imaging_parameters>") != std::string::npos)
                docs.push_back(doc);
        return docs;
    };

    // The printer holds 1, 2, 3, 4, 5; the page shows the PPD's 100.
    size_t frames = FrameCount();
    ASSERT_TRUE(RunSave(false));
    std::vector<std::string> sent = imagingWrites(frames);
    // One document carries all the intensities, so the values below are all read from it.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(PowerValue(sent[0], "yellow"), 100);
    EXPECT_EQ(PowerValue(sent[0], "magenta"), 100);
    EXPECT_EQ(PowerValue(sent[0], "cyan"), 100);
    EXPECT_EQ(PowerValue(sent[0], "k-resin_front"), 100);
    EXPECT_EQ(PowerValue(sent[0], "k-resin_back"), 100);
    EXPECT_EQ(PowerValue(sent[0], "x-resin"), 100);
    // The page shows 100 for this one, but the document keeps the printer's 6. The overlay
    // likewise stays at 7, so these two are passed through and not set.
    EXPECT_EQ(PowerValue(sent[0], "k-dye"), 6); // as the printer holds it
    EXPECT_EQ(PowerValue(sent[0], "overlay"), 7);

    frames = FrameCount();
    ASSERT_TRUE(RunSave(false));
    // The first save remembered the values it sent. They equal the page's values now, so the
    // printer is left alone.
    EXPECT_TRUE(imagingWrites(frames).empty()) << "nothing changed";

    // The slider's value goes into the PPD but plays no part in the comparison that decides about
    // sending.
    Form().sliderKDye->setValue(150);
    frames = FrameCount();
    ASSERT_TRUE(RunSave(false));
    EXPECT_TRUE(imagingWrites(frames).empty()) << "k-dye alone";

    // Cleared first so that cyan can move alone; yellow is expected to remain at 100 below.
    Form().chkYMCRatio->setChecked(false);
    Form().sliderCyan->setValue(120);
    frames = FrameCount();
    ASSERT_TRUE(RunSave(false));
    sent = imagingWrites(frames);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(PowerValue(sent[0], "cyan"), 120);
    EXPECT_EQ(PowerValue(sent[0], "yellow"), 100);
    // The remembered value follows what was sent. Without that, the same 120 would be sent again
    // on every later save.
    EXPECT_EQ(m_window->m_nCIntensityValue, 120);

    // The front silver intensity alone differs from the remembered one.
    m_window->m_workingCardSetup.FrontSilver.SrIntensity = 80;
    // Only the front's 80 differs from the remembered 100, and this is enough to send a document.
    // The value sent for x-resin is nevertheless still 100.
    frames = FrameCount();
    ASSERT_TRUE(RunSave(false));
    sent = imagingWrites(frames);
    ASSERT_EQ(sent.size(), 1u) << "front silver";
    EXPECT_EQ(PowerValue(sent[0], "x-resin"), 100);

    // Silver intensities that differ from each other: sent on every save.
    m_window->m_workingCardSetup.FrontSilver.SrIntensity = 80;
    // One remembered value cannot equal both 80 and 90, so the comparison finds a difference each
    // time. The remembered value is set to the front's 80, which leaves the back's 90 as the one
    // that differs.
    m_window->m_workingCardSetup.BackSilver.SrIntensity = 90;
    m_window->m_nXIntensityValue = 80;
    for (int save = 0; save < 2; ++save) {
        frames = FrameCount();
        ASSERT_TRUE(RunSave(false));
        sent = imagingWrites(frames);
        ASSERT_EQ(sent.size(), 1u) << save;
        EXPECT_EQ(PowerValue(sent[0], "x-resin"), 80);
        // The reload brought the stored 100 and 100 back; keep them apart.
        m_window->m_workingCardSetup.FrontSilver.SrIntensity = 80;
        // Set again for the second round, which would otherwise start with equal intensities and
        // test something else.
        m_window->m_workingCardSetup.BackSilver.SrIntensity = 90;
    }
}

TEST_F(Save, SilentPrinterGetsNothingAndTheSaveCompletes)
{
    OpenShipped();
    // The printer is gone after the window opened.
    const size_t frames = FrameCount();
    // Set up only after the window has opened, so the window believes in a working printer and
    // learns otherwise during the save.
    UnreachablePrinter gone;
    // Differs from the source at open, so the save has a feeder mode to send and something to
    // report as not sent.
    Form().cmboCardSource->setCurrentIndex(0);
    Form().cmboOrientation->setCurrentIndex(1);
    // The opposite of what manual feeding needs. Finding it true at the end shows that this local
    // setting is stored even though the printer did not answer.
    SetManualFeed(false);

    // The result tells whether the PPD was saved, not whether the printer took its part. The
    // warning box carries that second piece of news.
    EXPECT_TRUE(RunSave());

    EXPECT_TRUE(FramesSince(frames).empty());
    // The save gives up after one link and does not try again for each thing it has to send.
    EXPECT_EQ(gone.Links(), 1);
    EXPECT_NE(QueuePPDText().find("\n*DefaultOrientation: 1Portrait\n"), std::string::npos);
    // The PPD is saved; the card source the printer did not get is named.
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].icon, QMessageBox::Warning);
    // The text must name both what was lost and why. A warning that merely said that something
    // failed would not pass.
    EXPECT_NE(m_boxes[0].text.indexOf("not sent to the printer: the card source (the printer did not answer)"), -1)
        << m_boxes[0].text.toStdString();
    EXPECT_TRUE(IsManualFeed());
    // The save must not leave a connection object behind after a failed attempt.
    EXPECT_EQ(m_window->m_pSKCProtocol, nullptr);
    EXPECT_FALSE(m_window->IsBusy());
}

// ---- tracks and the black/mono page -----------------------------------------------

TEST_F(Save, TrackRowsGoIntoTheWorkingRecord)
{
    OpenShipped();
    Ui::DvPrinterProperties& f = Form();
    // Set before the other fields of the row, since choosing a type can change them. What follows
    // is then what the record must receive.
    f.Track1CmbType->setCurrentIndex(2);
    f.Track1BitDensity->setCurrentIndex(0);
    f.Track1ChrSize->setCurrentIndex(1);
    f.Track1LRCParity->setCurrentIndex(1);
    f.Track1StartSentinel->setText(QString::fromUtf8("\xe2\x82\xac"));   // three bytes: kept
    f.Track1SentinelOffset->setText("x");                                 // not a number: 0
    f.Track1EndSentinel->setText("");
    // An empty field must clear the sentinel that the shipped PPD had put into the record.
    f.Track2StartSentinel->setText("");
    f.Track2SentinelOffset->setText("7");
    f.Track3EndSentinel->setText(QString::fromUtf8("\xc3\xa9"));
    // Called directly and without a save, so the record can be examined before a reload replaces
    // it.
    m_window->GetCustomMagEncodingSettings();
    const __MagInfo& mag = m_window->m_workingCardSetup.magInfo;
    EXPECT_EQ(mag.Track1.TrackType, 2);
    EXPECT_EQ(mag.Track1.Density, 0);
    EXPECT_EQ(mag.Track1.ChrSize, 1);
    EXPECT_EQ(mag.Track1.LRC, 1);
    // Four bytes are compared so that the closing zero is checked too. The euro sign takes three
    // bytes in UTF-8 and fills the room in front of it.
    EXPECT_EQ(std::string(mag.Track1.StartSentinel, 4), std::string("\xe2\x82\xac\0", 4));
    EXPECT_EQ(mag.Track1.SentinelOffset, 0);
    // All four bytes must be zero, not just the first, so nothing of the earlier "?" remains in
    // the field.
    EXPECT_EQ(std::string(mag.Track1.EndSentinel, 4), std::string(4, '\0'));
    EXPECT_EQ(std::string(mag.Track2.StartSentinel, 4), std::string(4, '\0'));
    EXPECT_EQ(mag.Track2.SentinelOffset, 7);
    // A character of two bytes leaves two zeros behind it. Comparing all four shows that the rest
    // of the field was cleared.
    EXPECT_EQ(std::string(mag.Track3.EndSentinel, 4), std::string("\xc3\xa9\0\0", 4));
}

TEST_F(Save, BlackPageEndsOnTheChosenSide)
{
    OpenShipped();
    // Both directions are tried: the back chosen while the page is on the front, and then the
    // other way round.
    for (int side : {1, 0}) {
        Form().cmboKPanelFrontorBack->setCurrentIndex(side);
        // Sets the opposite side by hand, so the list and the page disagree when the save starts.
        // The list must win.
        m_window->m_pKoptimizationTab->m_bBackSide = side == 0; // shows the other side
        ASSERT_TRUE(RunSave(false));
        EXPECT_EQ(m_window->m_pKoptimizationTab->m_bBackSide, side == 1);
    }
}


// ---- what the installed ribbon decides -----------------------------------------

// Changed lines whose text starts with one of the prefixes.
std::vector<LineChange> ChangesOf(const std::string& before, const std::string& after,
                                  std::initializer_list<const char*> prefixes)
{
    // Looks at the old text of each change and keeps the order of ChangedLines. A line is added
    // once for every prefix it matches, so the prefixes passed in should not overlap.
    std::vector<LineChange> picked;
    for (const LineChange& c : ChangedLines(before, after))
        for (const char* p : prefixes)
            if (c.first.rfind(p, 0) == 0)
                picked.push_back(c);
    return picked;
}

struct RibbonCase {
    const char* name;
    // The name as the printer's configuration reports it, which can differ from the PPD's: "1/2
    // YMCKO" is stored as HalfYMCKO.
    const char* printerRibbon;
    // Changes to the shipped PPD made before the window opens. They set the ribbon or the flag
    // from which the save starts.
    Replacements ppd;
    // Expected changes of the ribbon's name and its flag; empty when neither line may change.
    std::vector<LineChange> lines;
};

void PrintTo(const RibbonCase& c, std::ostream* os) { *os << c.name; }

class RibbonType : public Save, public testing::WithParamInterface<RibbonCase> {};

TEST_P(RibbonType, MovesToThePrintersRibbonAndSetsTheFlag)
{
    // The prepared text is the baseline for the comparison, so the preparation itself does not
    // count as a change.
    const std::string text = Replaced(ReadFile(ModelPPD("RK710")), GetParam().ppd);
    PutPPD(text);
    StartCopyService();
    ASSERT_NE(OpenOnPrinter(PrinterAsStored(m_scratch, Ribbon(GetParam().printerRibbon))), nullptr);
    ASSERT_TRUE(RunSave(false));
    EXPECT_EQ(ChangesOf(text, QueuePPDText(), {"*DefaultRibbonName:", "*RibbonChanged:"}), GetParam().lines);
}

// The flag is listed just where the name moves and the flag was still 0. SameNumber starts with
// number 14 and stays there, so neither line changes. The unknown name counts as type 0, and that
// case starts from 3 because a start at 0 would show nothing.
INSTANTIATE_TEST_SUITE_P(
    Printers, RibbonType,
    testing::Values(
        RibbonCase{"KdO", "KdO", {},
                   {{"*DefaultRibbonName: 0YMCKO", "*DefaultRibbonName: 5KdO"}, {"*RibbonChanged:0", "*RibbonChanged:1"}}},
        RibbonCase{"HalfYMCKO", "1/2 YMCKO", {},
                   {{"*DefaultRibbonName: 0YMCKO", "*DefaultRibbonName: 2HalfYMCKO"},
                    {"*RibbonChanged:0", "*RibbonChanged:1"}}},
        RibbonCase{"FlagAlreadySet", "KdO", {{"*RibbonChanged:0", "*RibbonChanged:1"}},
                   {{"*DefaultRibbonName: 0YMCKO", "*DefaultRibbonName: 5KdO"}}},
        RibbonCase{"SameNumber", "SrDYMCKO", {{"*DefaultRibbonName: 0YMCKO", "*DefaultRibbonName: 14SDYMCKO"}}, {}},
        RibbonCase{"UnknownNameIsType0", "Paper", {{"*DefaultRibbonName: 0YMCKO", "*DefaultRibbonName: 3HalfYMCKOKO"}},
                   {{"*DefaultRibbonName: 3HalfYMCKOKO", "*DefaultRibbonName: 0YMCKO"},
                    {"*RibbonChanged:0", "*RibbonChanged:1"}}}),
    [](const testing::TestParamInfo<RibbonCase>& i) { return std::string(i.param.name); });

// Laminate, silver and pearlescent lines: the working record's values when
// the ribbon has the panel, the fixed ones otherwise.
struct PanelCase {
    const char* name;
    const char* printerRibbon;
    // The groups must stand in the order of the PPD's lines, since the whole vector is compared.
    std::vector<LineChange> lines;
};

void PrintTo(const PanelCase& c, std::ostream* os) { *os << c.name; }

class PanelForms : public Save, public testing::WithParamInterface<PanelCase> {};

// Gives three panels values that differ from the fixed ones, so that falling back becomes visible
// as a change. The other panel groups keep the shipped values, which equal the fixed ones, and so
// do not appear in the expected lines.
const Replacements kPanelsInUse = {
    {"*FrontLType:1", "*FrontLType:2"}, {"*FrontLBMP:\"\"", "*FrontLBMP:\"/l.bmp\""},
    {"*FrontLRotate:0", "*FrontLRotate:1"}, {"*FrontLInvert:0", "*FrontLInvert:1"},
    {"*FrontLIntensity:100", "*FrontLIntensity:50"}, {"*FrontSrType:5", "*FrontSrType:2"},
    {"*FrontSrBMP:\"\"", "*FrontSrBMP:\"/s.bmp\""}, {"*FrontSrIntensity:100", "*FrontSrIntensity:80"},
    {"*BackPType:5", "*BackPType:2"}, {"*BackPBMP:\"\"", "*BackPBMP:\"/p.bmp\""},
    {"*BackPRotate:0", "*BackPRotate:1"}, {"*BackPInvert:0", "*BackPInvert:1"},
};

TEST_P(PanelForms, FollowTheInstalledRibbon)
{
    // These replacements are made before opening, so both the stored and the working record start
    // with the panels in use.
    const std::string text = Replaced(ReadFile(ModelPPD("RK710")), kPanelsInUse);
    PutPPD(text);
    StartCopyService();
    ASSERT_NE(OpenOnPrinter(PrinterAsStored(m_scratch, Ribbon(GetParam().printerRibbon))), nullptr);
    // What the panel dialogs would have stored.
    m_window->m_workingCardSetup.FrontLaminate1.lType = 3;
    // The values are chosen to be told apart. For this line the PPD has 80, the record 70 and the
    // fixed value is 100, so the line written shows which source was used.
    m_window->m_workingCardSetup.FrontSilver.SrIntensity = 70;
    m_window->m_workingCardSetup.BackPearl.PInvert = 0;
    ASSERT_TRUE(RunSave(false));
    // "*FrontP" and "*BackP" also match lines such as "*FrontPreheatK". Those do not change here,
    // but an edit of the preheat in this test would show up in the result.
    EXPECT_EQ(ChangesOf(text, QueuePPDText(), {"*FrontL", "*BackL", "*FrontSr", "*BackSr", "*FrontP", "*BackP"}),
              GetParam().lines);
}

// What happens to the laminate lines when the ribbon has no such panel: type 1, no bitmap, no
// rotation or inversion and intensity 100. The record's type 3 is ignored.
const std::vector<LineChange> kLaminateFallback = {
    {"*FrontLType:2", "*FrontLType:1"}, {"*FrontLBMP:\"/l.bmp\"", "*FrontLBMP:\"\""},
    {"*FrontLRotate:1", "*FrontLRotate:0"}, {"*FrontLInvert:1", "*FrontLInvert:0"},
    {"*FrontLIntensity:50", "*FrontLIntensity:100"}};
// Without the silver panel the type goes to 5, the bitmap is emptied and the intensity returns to
// 100, whatever the record holds.
const std::vector<LineChange> kSilverFallback = {{"*FrontSrType:2", "*FrontSrType:5"},
                                                 {"*FrontSrBMP:\"/s.bmp\"", "*FrontSrBMP:\"\""},
                                                 {"*FrontSrIntensity:80", "*FrontSrIntensity:100"}};
// Without the pearlescent panel the type goes to 5 and the other three lines return to empty or 0.
// There is no intensity among them.
const std::vector<LineChange> kPearlFallback = {{"*BackPType:2", "*BackPType:5"},
                                                {"*BackPBMP:\"/p.bmp\"", "*BackPBMP:\"\""},
                                                {"*BackPRotate:1", "*BackPRotate:0"},
                                                {"*BackPInvert:1", "*BackPInvert:0"}};

std::vector<LineChange> Join(std::initializer_list<std::vector<LineChange>> parts)
{
    // Joins the groups as they are given and does not sort them. The caller is responsible for the
    // order.
    std::vector<LineChange> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    // In file order: laminate, silver, pearlescent.
    return all;
}

// A ribbon with a panel replaces that panel's group with a single line, the one where the record
// differs from the PPD. YMCKLL, for example, gives the laminate type 2 to 3, while its bitmap,
// rotation and intensity stay as loaded.
INSTANTIATE_TEST_SUITE_P(
    Ribbons, PanelForms,
    testing::Values(PanelCase{"YMCKO", "YMCKO", Join({kLaminateFallback, kSilverFallback, kPearlFallback})},
                    PanelCase{"YMCKLL", "YMCKLL",
                              Join({{{"*FrontLType:2", "*FrontLType:3"}}, kSilverFallback, kPearlFallback})},
                    PanelCase{"SrDYMCKO", "SrDYMCKO",
                              Join({kLaminateFallback, {{"*FrontSrIntensity:80", "*FrontSrIntensity:70"}},
                                    kPearlFallback})},
                    PanelCase{"YMCPKO", "YMCPKO",
                              Join({kLaminateFallback, kSilverFallback, {{"*BackPInvert:1", "*BackPInvert:0"}}})}),
    [](const testing::TestParamInfo<PanelCase>& i) { return std::string(i.param.name); });

// ---- a printer with one print side ----------------------------------------------

TEST_F(Save, SingleSidedRotationAndDestination)
{
    const std::string shipped = ReadFile(ModelPPD("RK710"));
    PutPPD(shipped);
    StartCopyService();
    // Only the capabilities change; the configuration is left as stored. The number of print sides
    // is therefore learned from the capabilities alone.
    ASSERT_NE(OpenOnPrinter(PrinterAsStored(m_scratch, {}, {{"<print_type>2_side</print_type>",
                                                              "<print_type>1_side</print_type>"}})),
              nullptr);
    ASSERT_TRUE(m_window->IsSingleSidePrinter());
    // The list is shorter than on a printer with two sides, where entry 1 is the reject tray.
    // Position and stored number therefore no longer agree, which the destination part below
    // relies on.
    ASSERT_EQ(Form().cmboCardDestination->count(), 2);

    // Printed where the card is encoded: None or Back only.
    Form().cmboPrintnEncodeSameSide->setCurrentIndex(1);
    // Chosen after the side, because that choice decides what the rotation list offers. Here entry
    // 1 means the back and is stored as 2Back, while on a list with "Front" it would be 1Front.
    Form().cmboRotateImage->setCurrentIndex(1);
    std::string before = QueuePPDText();
    ASSERT_TRUE(RunSave(false));
    EXPECT_EQ(ChangesOf(before, QueuePPDText(), {"*DefaultRotation:"}),
              (std::vector<LineChange>{{"*DefaultRotation: 0None", "*DefaultRotation: 2Back"}}));
    before = QueuePPDText();
    // Saves what the reload put on the page. If the stored 2 were shown as the wrong entry, this
    // save would write a different rotation.
    ASSERT_TRUE(RunSave(false)); // unchanged the second time
    EXPECT_EQ(ChangesOf(before, QueuePPDText(), {"*DefaultRotation:"}), std::vector<LineChange>());
    Form().cmboPrintnEncodeSameSide->setCurrentIndex(1);
    // Entry 0 is "None" in this short list too, so position and number agree again for the way
    // back.
    Form().cmboRotateImage->setCurrentIndex(0);
    before = QueuePPDText();
    ASSERT_TRUE(RunSave(false));
    EXPECT_EQ(ChangesOf(before, QueuePPDText(), {"*DefaultRotation:"}),
              (std::vector<LineChange>{{"*DefaultRotation: 2Back", "*DefaultRotation: 0None"}}));

    // "Leave in printer" is choice 2.
    Form().cmboCardDestination->setCurrentIndex(1);
    before = QueuePPDText();
    ASSERT_TRUE(RunSave(false));
    EXPECT_EQ(ChangesOf(before, QueuePPDText(), {"*DefaultCardDestination:"}),
              (std::vector<LineChange>{{"*DefaultCardDestination: 0Hopper", "*DefaultCardDestination: 2InPrinter"}}));
    // The stored number 2 has to be turned back into entry 1, since this list has no entry 2.
    EXPECT_EQ(Form().cmboCardDestination->currentIndex(), 1); // reloaded
    before = QueuePPDText();
    ASSERT_TRUE(RunSave(false));
    // The final save confirms the round trip: the entry shown after the reload leads to the same
    // number, so the line stays untouched.
    EXPECT_EQ(ChangesOf(before, QueuePPDText(), {"*DefaultCardDestination:"}), std::vector<LineChange>());
}

} // namespace
