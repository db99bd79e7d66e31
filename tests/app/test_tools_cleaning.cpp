// Cleaning page on the real Tools form against the printer stand-in.
#include "ui_ToolsDlg.h"

#include <cstring>
#include <functional>

#include "CleaningTab.h"
#include "CleaningThread.h"
#include "ConfigAnswer.h"
#include "ToolsPagesTest.h"

namespace {

// Taken from the class itself, so rewording that message there needs no change here; the check
// messages further down are spelled out and must be changed by hand.
const std::string kFailed = CleaningTab::kSaveFailed;
// Compared with the bar's styleSheet() as a whole string, so even a changed space in the page's
// style sheet fails the test.
const QString kBlue =
    QStringLiteral("QProgressBar{border:1px solid grey;}QProgressBar::chunk{background-color:rgb(55,160,227);}");
const QString kRed =
    QStringLiteral("QProgressBar{border:1px solid grey;}QProgressBar::chunk{background-color:rgb(255,0,0);}");

// The baseline that the expected numbers below build on: interval 1000 within 500 to 5000, early
// warning 50 within 0 to 500. The braces are in the order min, max, val. Changing a number here
// changes what counts as an edit in the tests that type 1000 or 50.
Serak::_SKConfiguration Record(const char* soft = "disabled")
{
    Serak::_SKConfiguration config;
    // Gives the fields not set below a defined value, which the byte-wise comparison of whole
    // records in the refused-write test relies on.
    memset(&config, 0, sizeof config);
    strcpy(config.cleaning.cleaning_deadline_is_soft, soft);
    config.cleaning.alcohol_card_cleaning = {500, 5000, 1000};
    config.cleaning.pre_warning = {0, 500, 50};
    config.given = Serak::SKCONFIG_GIVEN_CLEANING;
    return config;
}

// The printer's configuration answer: the record's cleaning settings whole.
std::string Configuration()
{
    return ConfigAnswerRule(WholeConfigAnswer(Record()));
}

// Counters answer: 900 cards until the next cleaning.
std::string Counters()
{
    return Rule(SKC_GET_STATUS, SKC_STATUS_COUNTERS, FileAnswer("DorvelCommunication/counters.xml"));
}

// One form, one record and the page under test. The order of the members matters: tab is built
// from form.ui, so form has to be declared before it, and being last, tab is destroyed while the
// widgets still exist. The constructor body runs after all three are built and fills the page from
// config, the same record that Save later hands to the page.
struct Page {
    explicit Page(const char* soft = "disabled", int cards = 300)
        : config(Record(soft))
    {
        tab.FillCleaningParams(&config, cards);
    }
    // Edits the widgets the way a user would. With mode left at -1 the combo box stays untouched,
    // and setting a text that the field already holds is no change to the line edit.
    void Type(const char* interval, const char* count, int mode = -1)
    {
        form.ui.txtCleanInterval->setText(interval);
        form.ui.txtPreCleanCount->setText(count);
        if (mode >= 0)
            form.ui.cmboCleanErrorMode->setCurrentIndex(mode);
    }
    // Runs one Apply over a fresh link and returns the page's message, which is empty on success.
    // The vector is overwritten, not appended to, with the configuration writes this printer has
    // received so far, so a second Save on the same printer yields the earlier write as well.
    std::string Save(const StandIn& printer, std::vector<PrinterPeer::Frame>* writes = nullptr)
    {
        // Reset before each save so that the outcome can be read from it: a save that stops with a
        // message leaves 255, one that succeeds leaves 3.
        g_CurrentToolsTab = 3;
        auto link = printer.Connect();
        const QString message = tab.SaveCleaningConfig(link.get(), &config);
        // The link is given up before the printer's frames are collected, so the exchange is over
        // by then.
        link.reset();
        if (writes)
            *writes = FramesOf(printer.AllFrames(0, 0), SKC_SET_CONFIGURATION);
        return message.toStdString();
    }
    ToolsForm form;
    Serak::_SKConfiguration config;
    CleaningTab tab{form.ui};
};

// The warning limit itself still counts as a warning: with a limit of 20, 20 cards give the red
// bar and 21 the blue one. The bar's maximum is the record's interval, 1000.
TEST(ToolsCleaning, CountLabelAndBar)
{
    const struct {
        int cards;
        const char* label;
        const QString& sheet;
    } cases[] = {
        {15, "15 out of 1000", kRed},
        {20, "20 out of 1000", kRed},
        {21, "21 out of 1000", kBlue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cards);
        Page page("disabled", c.cards);
        // The constructor filled the page with a limit of 50, under which 21 cards would be red
        // too. The limit is lowered to 20 and the page filled again to put the edge between 20 and
        // 21.
        page.config.cleaning.pre_warning.val = 20;
        page.tab.FillCleaningParams(&page.config, c.cards);
        const Ui::ToolsDlg& ui = page.form.ui;
        EXPECT_EQ(ui.label_CleanNumber->text(), QString::fromLatin1(c.label));
        EXPECT_EQ(ui.progressBar_Clean->styleSheet(), c.sheet);
        EXPECT_EQ(ui.progressBar_Clean->minimum(), 0);
        EXPECT_EQ(ui.progressBar_Clean->maximum(), 1000);
        EXPECT_EQ(ui.progressBar_Clean->value(), c.cards);
        EXPECT_FALSE(ui.progressBar_Clean->isTextVisible());
    }
}

// No count came from the printer: said so, no number and no bar.
TEST(ToolsCleaning, UnknownCountIsNotShownAsANumber)
{
    Page page("disabled", -1);
    page.tab.FillCleaningParams(&page.config, -1);
    const Ui::ToolsDlg& ui = page.form.ui;
    EXPECT_EQ(ui.label_CleanNumber->text(), "The printer did not answer.");
    EXPECT_EQ(ui.progressBar_Clean->value(), 0);
    EXPECT_FALSE(ui.progressBar_Clean->isTextVisible());
}

// Just the exact lower-case word "enabled" selects entry 1; another word, another case or an empty
// string falls back to entry 0.
TEST(ToolsCleaning, FillShowsTheRecord)
{
    const struct {
        const char* soft;
        int mode;
    } cases[] = {{"enabled", 1}, {"disabled", 0}, {"yes", 0}, {"Enabled", 0}, {"", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.soft);
        Page page(c.soft);
        EXPECT_EQ(page.form.ui.cmboCleanErrorMode->currentIndex(), c.mode);
        EXPECT_EQ(page.form.ui.txtCleanInterval->text(), QStringLiteral("1000"));
        EXPECT_EQ(page.form.ui.txtPreCleanCount->text(), QStringLiteral("50"));
    }
    Page page;
    EXPECT_EQ(page.form.ui.gridLayout->columnMinimumWidth(0), 300);
}

// Rows with two faults fix the order of the checks: an empty interval is reported before a count
// of 9999, and an interval of 499 before that same count. Text that is no number, such as "abcd",
// gets the range message.
TEST(ToolsCleaning, ChecksInOrderSendNothing)
{
    StandIn printer(Script({Counters(), Configuration()}));
    ASSERT_TRUE(printer.Started());
    const struct {
        const char* interval;
        const char* count;
        std::string message;
    } cases[] = {
        {"", "", "Please enter a valid cleaning interval."},
        {"", "9999", "Please enter a valid cleaning interval."},
        {"1000", "", "Please enter a valid pre clean count."},
        {"499", "9999", "Please enter cleaning interval between 500 to 5000"},
        {"5001", "50", "Please enter cleaning interval between 500 to 5000"},
        {"abcd", "50", "Please enter cleaning interval between 500 to 5000"},
        {"1000", "501", "Please enter pre-cleaning count between 0 to 500"},
        {"1200", "-1", "Please enter pre-cleaning count between 0 to 500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.interval) + "/" + c.count);
        Page page;
        // The mode is changed to 1 as well, so each row also holds a valid edit that must not go
        // out alongside the rejected one.
        page.Type(c.interval, c.count, 1);
        EXPECT_EQ(page.Save(printer), c.message);
        EXPECT_EQ(g_CurrentToolsTab, 255);
        // In the last row 1200 passes its own check, yet the record keeps 1000 because the count
        // of -1 fails.
        EXPECT_EQ(page.config.cleaning.alcohol_card_cleaning.val, 1000);
    }
    // Checked once for all rows, since they share one printer and its frames add up.
    EXPECT_TRUE(FramesOf(printer.AllFrames(0, 0), SKC_SET_CONFIGURATION).empty());
}

TEST(ToolsCleaning, UnchangedSendsNothing)
{
    StandIn printer(Script({Counters(), Configuration()}));
    ASSERT_TRUE(printer.Started());
    Page page;
    EXPECT_EQ(page.Save(printer), "");
    EXPECT_EQ(g_CurrentToolsTab, 3);
    // No frame of any kind is expected: without an edit the page does not even read the
    // configuration.
    EXPECT_TRUE(printer.AllFrames(0, 0).empty());
}

// The "limits" row types the lowest interval and the highest count, both 500, so both ends of the
// ranges are accepted. "mode only" retypes the shown numbers, which leaves the combo box as the
// one difference.
TEST(ToolsCleaning, ChangesAreWrittenAsTheCleaningSection)
{
    StandIn printer(Script({Counters(), Configuration()}));
    ASSERT_TRUE(printer.Started());
    const struct {
        const char* name;
        const char* interval;
        const char* count;
        int mode;
        const char* soft;
    } cases[] = {
        {"limits", "500", "500", 0, "disabled"},
        {"interval", "5000", "50", 0, "disabled"},
        {"mode only", "1000", "50", 1, "enabled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        page.Type(c.interval, c.count, c.mode);
        std::vector<PrinterPeer::Frame> writes;
        EXPECT_EQ(page.Save(printer, &writes), "");
        ASSERT_FALSE(writes.empty());
        // The printer is shared by the rows, so the last write is the one this row caused.
        const std::string& doc = writes.back().payload;
        EXPECT_TRUE(Contains(doc, std::string("<cleaning_deadline_is_soft>") + c.soft + "<")) << doc;
        EXPECT_TRUE(Contains(doc, std::string("<alcohol_card_cleaning min=\"500\" max=\"5000\">") + c.interval + "<"))
            << doc;
        EXPECT_TRUE(Contains(doc, std::string("<pre_warning min=\"0\" max=\"500\">") + c.count + "<")) << doc;
        EXPECT_FALSE(Contains(doc, "imaging_parameters"));
        EXPECT_EQ(g_CurrentToolsTab, 3);
        // After an accepted write the caller's record holds the new values too.
        EXPECT_EQ(page.config.cleaning.alcohol_card_cleaning.val, atoi(c.interval));
        EXPECT_EQ(page.config.cleaning.pre_warning.val, atoi(c.count));
        EXPECT_STREQ(page.config.cleaning.cleaning_deadline_is_soft, c.soft);
        // Cards until cleaning read again after the write.
        EXPECT_EQ(page.form.ui.label_CleanNumber->text(), QStringLiteral("900 out of %1").arg(c.interval));
    }
}

// The printer takes the first: its read at the second Apply holds "enabled".
TEST(ToolsCleaning, AllowThenStopAreBothSent)
{
    // The first rule answers once and the second takes over, so their order matters. If the second
    // Apply also read "disabled", going back to that setting would be no difference and nothing
    // would be sent.
    StandIn printer(Script({Counters(), ConfigAnswerRule(WholeConfigAnswer(Record()), 1),
                            ConfigAnswerRule(WholeConfigAnswer(Record("enabled")))}));
    ASSERT_TRUE(printer.Started());
    Page page;
    std::vector<PrinterPeer::Frame> writes;
    page.form.ui.cmboCleanErrorMode->setCurrentIndex(1);
    EXPECT_EQ(page.Save(printer, &writes), "");
    page.form.ui.cmboCleanErrorMode->setCurrentIndex(0);
    EXPECT_EQ(page.Save(printer, &writes), "");
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_TRUE(Contains(writes[0].payload, "<cleaning_deadline_is_soft>enabled<"));
    EXPECT_TRUE(Contains(writes[1].payload, "<cleaning_deadline_is_soft>disabled<"));
}

TEST(ToolsCleaning, RefusedWriteKeepsTheOldValuesAndIsSentAgain)
{
    // The error answer is limited to one use, so the first write is refused and the second goes
    // through.
    StandIn printer(Script({Rule(SKC_SET_CONFIGURATION, -1, "\"error\":7,\"times\":1"), Counters(), Configuration()}));
    ASSERT_TRUE(printer.Started());
    Page page;
    const Serak::_SKConfiguration before = page.config;
    page.Type("2000", "60", 1);
    EXPECT_EQ(page.Save(printer), kFailed);
    EXPECT_EQ(memcmp(&page.config, &before, sizeof before), 0);
    // 300 is the count the page was filled with. A label with 900 would mean the counters had been
    // taken over although the write failed.
    EXPECT_EQ(page.form.ui.label_CleanNumber->text(), QStringLiteral("300 out of 1000"));
    EXPECT_EQ(g_CurrentToolsTab, 255);
    std::vector<PrinterPeer::Frame> writes;
    // Nothing is typed in between: the edits outlive the refusal, and the second write must match
    // the first byte for byte.
    EXPECT_EQ(page.Save(printer, &writes), "");
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].payload, writes[1].payload);
    EXPECT_EQ(page.config.cleaning.alcohol_card_cleaning.val, 2000);
}

// The interval passes its check, the count fails: nothing is kept, so the
// next save with a good count still sends the new interval.
TEST(ToolsCleaning, IntervalPassesCountFailsNextSaveSendsTheInterval)
{
    StandIn printer(Script({Counters(), Configuration()}));
    ASSERT_TRUE(printer.Started());
    Page page;
    page.Type("1500", "900");
    EXPECT_EQ(page.Save(printer), "Please enter pre-cleaning count between 0 to 500");
    EXPECT_EQ(page.config.cleaning.alcohol_card_cleaning.val, 1000);
    // The count returns to the record's 50, which leaves the interval as the one value to send.
    page.Type("1500", "50");
    std::vector<PrinterPeer::Frame> writes;
    EXPECT_EQ(page.Save(printer, &writes), "");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_TRUE(Contains(writes[0].payload, ">1500</alcohol_card_cleaning>")) << writes[0].payload;
}

// Each widget is first moved away from its default. The restored count is 20 and not the record's
// 50, so the defaults do not come from the record.
TEST(ToolsCleaning, RestoreDefaults)
{
    Page page("disabled");
    page.Type("3000", "100", 0);
    page.tab.RestoreDefaultValues();
    EXPECT_EQ(page.form.ui.txtCleanInterval->text(), QStringLiteral("1000"));
    EXPECT_EQ(page.form.ui.txtPreCleanCount->text(), QStringLiteral("20"));
    EXPECT_EQ(page.form.ui.cmboCleanErrorMode->currentIndex(), 1);
    EXPECT_EQ(page.form.ui.cmboCleanErrorMode->currentText(), QStringLiteral("Allow Printing"));
}

TEST(ToolsCleaning, StartCleaningSendsTheStartThenFollowsTheCycle)
{
    FastPolling fast;
    StandIn printer(Script({Rule(SKC_GET_STATUS, SKC_STATUS_CLEANING,
        TextAnswer("<get_cleaning_status><cleaning_status>cleaning_aborted</cleaning_status></get_cleaning_status>"))}));
    ASSERT_TRUE(printer.Started());
    Page page;
    {
        auto link = printer.Connect();
        // Set up before the click, because the call below returns after the modal progress dialog
        // has been closed. The first function is polled until the cancelled title shows; the
        // second then presses the close button.
        BasicModalScript<ProgressView> script({
            {[](ProgressView& v) {
                 QLabel* title = v.dialog.findChild<QLabel*>("lblTitle");
                 return title && title->text() == QStringLiteral("Cleaning cancelled");
             },
                [](ProgressView& v) { v.close->click(); }},
        });
        page.tab.StartCleaningClicked(std::move(link));
        EXPECT_TRUE(script.Finished());
    }
    // The polling thread can outlive the dialog, so it is waited for before its frames are
    // counted.
    CleaningThread::WaitForReleased();
    // The start, then the dialog's reads, all on the caller's one link.
    const std::vector<PrinterPeer::Frame> frames = printer.AllFrames();
    EXPECT_EQ(Connections(frames), 1);
    // How many status reads follow depends on timing; the start and the first read are certain,
    // and the indexing below needs both.
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[0].command, SKC_DEVICE_CONTROL);
    EXPECT_TRUE(Contains(frames[0].payload, "<clean>clean_alcohol</clean>")) << frames[0].payload;
    EXPECT_EQ(frames[1].sub, SKC_STATUS_CLEANING);
}

} // namespace

// The printer changed since the page was filled (interval 1200, count 80, the
// soft deadline off, a wider count range): what goes back is that read with
// only the edits over it, each typed value weighed against that read. Restore Defaults edits all three, also where a
// default is what the page showed.
TEST(ToolsCleaning, OnlyTheEditsGoOverTheFreshRead)
{
    Serak::_SKConfiguration now = Record("disabled");
    // Each of these differs from what the page shows (1000, 50, a maximum of 500), so the written
    // document reveals whether a value came from the page or from the read.
    now.cleaning.alcohol_card_cleaning.val = 1200;
    now.cleaning.pre_warning = {0, 600, 80};
    StandIn printer(Script({ConfigAnswerRule(WholeConfigAnswer(now)), Counters()}));
    ASSERT_TRUE(printer.Started());
    const struct {
        const char* name;
        std::function<void(Page&)> edit;
        std::vector<std::string> sent; // none: nothing sent
    } cases[] = {
        {"interval", [](Page& p) { p.form.ui.txtCleanInterval->setText("1500"); },
         {">1500</alcohol_card_cleaning>", "<pre_warning min=\"0\" max=\"600\">80</pre_warning>",
          ">disabled</cleaning_deadline_is_soft>"}},
        // Weighed against the printer's 1200, not the 1000 shown.
        {"typed back to what was shown", [](Page& p) {
             // The field already shows 1000, so setting that alone would be no change; going
             // through 1500 makes it an edit.
             p.form.ui.txtCleanInterval->setText("1500");
             p.form.ui.txtCleanInterval->setText("1000");
         },
         {">1000</alcohol_card_cleaning>", "<pre_warning min=\"0\" max=\"600\">80</pre_warning>",
          ">disabled</cleaning_deadline_is_soft>"}},
        {"typed to what the printer holds", [](Page& p) {
             // Both edits differ from the page (1000, "enabled") but equal the printer's 1200 and
             // "disabled", so no write is due.
             p.form.ui.txtCleanInterval->setText("1200");
             p.form.ui.cmboCleanErrorMode->setCurrentIndex(0);
         },
         {}},
        {"restore defaults", [](Page& p) { p.tab.RestoreDefaultValues(); },
         {">1000</alcohol_card_cleaning>", "<pre_warning min=\"0\" max=\"600\">20</pre_warning>",
          ">enabled</cleaning_deadline_is_soft>"}},
    };
    // Writes seen up to the previous row, as one printer serves them all. The total runs 1, 2, 2,
    // 3: the third row adds none.
    size_t before = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Page page("enabled"); // filled from the old record: 1000, 50, "Allow Printing"
        c.edit(page);
        std::vector<PrinterPeer::Frame> writes;
        EXPECT_EQ(page.Save(printer, &writes), "");
        ASSERT_EQ(writes.size(), before + (c.sent.empty() ? 0 : 1));
        before = writes.size();
        if (c.sent.empty())
            continue;
        const std::string& doc = writes.back().payload;
        for (const std::string& part : c.sent)
            EXPECT_TRUE(Contains(doc, part)) << part << "\n" << doc;
    }
}
