// Calibration and offsets page on the real Tools form against the printer
// stand-in.
#include "ui_ToolsDlg.h"

#include <cstring>
#include <cstdlib>

#include "CalibrationTab.h"
#include "ConfigAnswer.h"
#include "Files.h"
#include "ToolsPagesTest.h"

namespace {

// What a refused or broken-off write returns. A section left unsent because the printer did not
// report it has a message of its own.
const std::string kFailed = CalibrationTab::kSaveFailed;

// The Tools dialog's records as the properties window read them: the
// printer's power adjustments have changed since (yellow 17 now).
struct Records {
    // Builds the same values each time, so a second Records can serve as the "before" copy of a
    // page's records.
    Records()
    {
        // Starts from zero bytes: the tests compare whole records with memcmp, and values not set
        // below, such as the other power adjustments, must read as 0.
        memset(&config, 0, sizeof config);
        memset(&identity, 0, sizeof identity);
        // The order is minimum, maximum, value, so this is 2900 within 1000 to 4000.
        config.imaging_parameters.printhead_resistance = {1000, 4000, 2900};
        // 1 here against 17 in the printer's answer: the difference shows whether a value came
        // from these records or from the read at Apply.
        config.imaging_parameters.user_power_adjustments.yellow = {-50, 50, 1};
        Serak::_MechanicalAdjustments& m = config.mech_adjustments;
        m.card_smart_card_x_offset = {-100, 100, 5};
        m.card_smart_card_lf_x_offset = {-50, 50, -3};
        m.card_smart_card_hf_x_offset = {-60, 60, 7};
        m.card_smart_card_uhf_x_offset = {-70, 70, 0};
        strcpy(identity.printer_model, "RK760");
        strcpy(identity.printhead_serial, "AB-12345");
        // Marks the two sections filled above as present, and no others.
        config.given = Serak::SKCONFIG_GIVEN_IMAGING | Serak::SKCONFIG_GIVEN_MECH_ADJUSTMENTS;
    }
    Serak::_SKConfiguration config;
    Serak::SKPrinterInfo identity;
};

// Answers a configuration read with the fixture document. It agrees with Records on resistance
// 2900, contact offset 5, LF -3 and UHF 0, so a test that needs the printer to have moved on edits
// a copy of the document.
std::string ConfigAnswer()
{
    return Rule(SKC_GET_CONFIGURATION, -1, FileAnswer("app/tools_configuration.xml"));
}

// One filled page with its own form and records. The tab works on form.ui, so form must be
// declared before it; records come before the constructor fills the page from them.
struct Page {
    ToolsForm form;
    Records records;
    CalibrationTab tab{form.ui};
    Page() { tab.FillCalibrationInfo(&records.config, &records.identity); }

    // Uses setText, which emits textChanged but not textEdited, and does not hold back text
    // outside a field's range. That is how out-of-range values reach the checks in Save. Setting
    // the text a field already shows is no change.
    void Type(const char* serial, const char* resistance, const char* contact, const char* lf, const char* hf,
        const char* uhf)
    {
        form.ui.printheadSerialLineEdit->setText(serial);
        form.ui.ResistanceLineEdit->setText(resistance);
        form.ui.ContactOffsetLineEdit->setText(contact);
        form.ui.LFOffsetLineEdit->setText(lf);
        form.ui.HFOffsetLineEdit->setText(hf);
        form.ui.UHFOffsetLineEdit->setText(uhf);
    }
    // Apply on a new link; the frames it sent.
    std::string Save(const StandIn& printer, std::vector<PrinterPeer::Frame>* frames = nullptr)
    {
        const size_t seen = printer.AllFrames(0, 0).size();
        auto link = printer.Connect();
        const QString message = tab.SaveCalibrationConfig(link.get(), &records.config, &records.identity);
        // The link is closed before the log is read, so this Apply can add nothing more to it.
        link.reset();
        if (frames) {
            const std::vector<PrinterPeer::Frame> all = printer.AllFrames(0, 0);
            // assign replaces the vector's old content, so a test can pass the same vector to a
            // second Save and see only that one's frames.
            frames->assign(all.begin() + static_cast<long>(seen), all.end());
        }
        return message.toStdString();
    }
};

// The size of the result is the number of times the command was sent, which the tests check before
// they look at a payload.
std::vector<std::string> Payloads(const std::vector<PrinterPeer::Frame>& frames, int command)
{
    std::vector<std::string> found;
    for (const PrinterPeer::Frame& f : FramesOf(frames, command))
        found.push_back(f.payload);
    return found;
}

TEST(ToolsCalibration, FillShowsTheRecords)
{
    Page page;
    const Ui::ToolsDlg& ui = page.form.ui;
    EXPECT_EQ(ui.printheadSerialLineEdit->text(), QStringLiteral("AB-12345"));
    EXPECT_EQ(ui.ResistanceLineEdit->text(), QStringLiteral("2900"));
    EXPECT_EQ(ui.ContactOffsetLineEdit->text(), QStringLiteral("5"));
    EXPECT_EQ(ui.LFOffsetLineEdit->text(), QStringLiteral("-3"));
    EXPECT_EQ(ui.HFOffsetLineEdit->text(), QStringLiteral("7"));
    EXPECT_EQ(ui.UHFOffsetLineEdit->text(), QStringLiteral("0"));

    // A serial that fills its field is read within it.
    memset(page.records.identity.printhead_serial, 'Z', sizeof page.records.identity.printhead_serial);
    // Filled again because the page shows what it was given at the last fill, not the record as it
    // stands.
    page.tab.FillCalibrationInfo(&page.records.config, &page.records.identity);
    // The memset left no closing zero in the array, so the text has to end at the field's 32
    // characters.
    EXPECT_EQ(ui.printheadSerialLineEdit->text(), QString(32, QLatin1Char('Z')));
}

// Rows with several bad fields fix the order of the checks. Serial "AB12345" wins over resistance
// 1 and contact 999, resistance 999 over contact 500, LF 51 over UHF 71, and UHF -71 over HF 61.
// So UHF is checked before HF, although the table lists it last.
TEST(ToolsCalibration, ChecksComeFirstAndTheFirstFailureWins)
{
    StandIn printer(Script({ConfigAnswer()}));
    ASSERT_TRUE(printer.Started());
    const struct {
        const char* name;
        // The accepted form is eight characters with the dash third, as in AB-12345. The first
        // three rows miss it by having no dash, by seven characters and by nine.
        const char* serial;
        const char* resistance;
        const char* contact;
        const char* lf;
        const char* hf;
        const char* uhf;
        std::string message;
    } cases[] = {
        {"no dash", "AB12345", "1", "999", "5", "7", "0", "Invalid print head serial number"},
        {"short", "AB-1234", "2900", "5", "-3", "7", "0", "Invalid print head serial number"},
        {"long", "AB-123456", "2900", "5", "-3", "7", "0", "Invalid print head serial number"},
        {"resistance below", "AB-12345", "999", "500", "-3", "7", "0",
            "Please enter printhead resistance value between 1000 to 4000"},
        {"resistance above", "AB-12345", "4001", "5", "-3", "7", "0",
            "Please enter printhead resistance value between 1000 to 4000"},
        {"contact", "AB-12345", "2900", "-101", "-3", "7", "0", "Please enter smartcard contact value between -100 to 100"},
        {"lf before uhf", "AB-12345", "2900", "5", "51", "7", "71", "Please enter smartcard lf contactless between -50 to 50"},
        {"uhf before hf", "AB-12345", "2900", "5", "-3", "61", "-71",
            "Please enter smartcard uhf contactless value between -70 to 70"},
        {"hf", "AB-12345", "2900", "5", "-3", "-61", "0", "Please enter smartcard hf contactless value between -60 to 60"},
        {"not a number", "AB-12345", "abc", "5", "-3", "7", "0",
            "Please enter printhead resistance value between 1000 to 4000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        page.Type(c.serial, c.resistance, c.contact, c.lf, c.hf, c.uhf);
        std::vector<PrinterPeer::Frame> frames;
        EXPECT_EQ(page.Save(printer, &frames), c.message);
        // Rules out writes only. A refused Apply may not change anything on the printer, neither
        // here nor through the identity command below.
        EXPECT_TRUE(FramesOf(frames, SKC_SET_CONFIGURATION).empty());
        EXPECT_TRUE(FramesOf(frames, SKC_SET_PRINTER_ID).empty());
        // The edits keep what was typed.
        EXPECT_EQ(page.form.ui.printheadSerialLineEdit->text(), QString::fromLatin1(c.serial));
    }
}

// The limits are inclusive: 1000 and 4000 pass where 999 and 4001 failed above, and so do the
// offsets -100, 50, -60 and 70.
TEST(ToolsCalibration, LimitsPass)
{
    StandIn printer(Script({ConfigAnswer()}));
    ASSERT_TRUE(printer.Started());
    const struct {
        const char* name;
        const char* resistance;
        const char* contact;
        const char* lf;
        const char* hf;
        const char* uhf;
        // Four offsets changed together still make one write, since they travel in one document.
        int configWrites;
    } cases[] = {
        {"unchanged", "2900", "5", "-3", "7", "0", 0},
        {"resistance at its minimum", "1000", "5", "-3", "7", "0", 1},
        {"resistance at its maximum", "4000", "5", "-3", "7", "0", 1},
        {"offsets at their limits", "2900", "-100", "50", "-60", "70", 1},
        {"offset of 0", "2900", "0", "-3", "7", "0", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        // Sets every field, most of them to the text already shown; only those that end up
        // different count as edits.
        page.Type("AB-12345", c.resistance, c.contact, c.lf, c.hf, c.uhf);
        std::vector<PrinterPeer::Frame> frames;
        EXPECT_EQ(page.Save(printer, &frames), "");
        EXPECT_EQ(static_cast<int>(FramesOf(frames, SKC_SET_CONFIGURATION).size()), c.configWrites);
        EXPECT_TRUE(FramesOf(frames, SKC_SET_PRINTER_ID).empty());
        if (c.configWrites == 0) {
            // With nothing changed the printer is not even asked for its configuration, so there
            // is no frame at all.
            EXPECT_TRUE(frames.empty());
        }
    }
}

// A field left holding no number ("-", nothing) is refused with its range
// message, though each range here holds 0: never sent as 0.
TEST(ToolsCalibration, AFieldWithNoNumberIsRefusedNeverSentAsZero)
{
    StandIn printer(Script({ConfigAnswer()}));
    ASSERT_TRUE(printer.Started());
    const struct {
        // A pointer to member lets one table name the edit box, which is then looked up in each
        // new page's form.
        QLineEdit* Ui::ToolsDlg::*field;
        const char* message;
    } fields[] = {
        {&Ui::ToolsDlg::ContactOffsetLineEdit, "Please enter smartcard contact value between -100 to 100"},
        {&Ui::ToolsDlg::LFOffsetLineEdit, "Please enter smartcard lf contactless between -50 to 50"},
        {&Ui::ToolsDlg::HFOffsetLineEdit, "Please enter smartcard hf contactless value between -60 to 60"},
        {&Ui::ToolsDlg::UHFOffsetLineEdit, "Please enter smartcard uhf contactless value between -70 to 70"},
        {&Ui::ToolsDlg::ResistanceLineEdit, "Please enter printhead resistance value between 1000 to 4000"},
    };
    // Five fields with three texts each, every pair on a page of its own, so a refusal always
    // belongs to the field under test.
    for (const auto& f : fields) {
        for (const char* text : {"-", "", " "}) {
            Page page;
            QLineEdit* edit = page.form.ui.*f.field;
            // The quotes in the trace tell the empty text from the single blank.
            SCOPED_TRACE(edit->objectName().toStdString() + " \"" + text + "\"");
            edit->setText("1"); // so that "" is a change too
            edit->setText(QString::fromLatin1(text));
            std::vector<PrinterPeer::Frame> frames;
            EXPECT_EQ(page.Save(printer, &frames), f.message);
            EXPECT_TRUE(FramesOf(frames, SKC_SET_CONFIGURATION).empty());
            // The refused text stays in the field; it is not replaced by 0 or by the old value.
            EXPECT_EQ(edit->text(), QString::fromLatin1(text));
        }
    }
}

// After a write the page shows every value of its sections as the read at
// Apply gave them, not only the part that went out: the printer's resistance
// is 3100 now (2900 shown) and its LF offset 17 (-3 shown).
TEST(ToolsCalibration, AfterAWriteThePageShowsTheFreshRead)
{
    std::string now = dvtest::ReadFile(FixturePath("app/tools_configuration.xml"));
    // Each search text includes the end of the max attribute and the closing tag, so it fits one
    // entry only. A bare "2900" or "-3" could match elsewhere in the document.
    for (const auto& change : std::vector<std::pair<std::string, std::string>>{
             {"\"4000\">2900</printhead_resistance>", "\"4000\">3100</printhead_resistance>"},
             {"\"50\">-3</card_smart_card_lf_x_offset>", "\"50\">17</card_smart_card_lf_x_offset>"}}) {
        const size_t at = now.find(change.first);
        // Stops here if the fixture no longer holds the entry; replace at npos would throw.
        ASSERT_NE(at, std::string::npos) << change.first;
        now.replace(at, change.first.size(), change.second);
    }
    StandIn printer(Script({ConfigAnswerRule(now)}));
    ASSERT_TRUE(printer.Started());
    const struct {
        const char* name;
        QLineEdit* Ui::ToolsDlg::*field;
        const char* typed;
        // What the page must show after Apply. In the first row 3100 comes from the read even
        // though only offsets were written; in the second the typed 3500 wins over the printer's
        // 3100.
        const char* resistance;
        const char* lf;
    } cases[] = {
        {"offsets", &Ui::ToolsDlg::HFOffsetLineEdit, "-42", "3100", "17"},
        {"resistance", &Ui::ToolsDlg::ResistanceLineEdit, "3500", "3500", "17"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Page page; // shows 2900 and -3
        (page.form.ui.*c.field)->setText(QString::fromLatin1(c.typed));
        std::vector<PrinterPeer::Frame> frames;
        EXPECT_EQ(page.Save(printer, &frames), "");
        // One write although several shown values change: the ones that came from the read are
        // displayed, not sent back as edits of their own.
        EXPECT_EQ(FramesOf(frames, SKC_SET_CONFIGURATION).size(), 1u);
        EXPECT_EQ(page.form.ui.ResistanceLineEdit->text(), QString::fromLatin1(c.resistance));
        EXPECT_EQ(page.form.ui.LFOffsetLineEdit->text(), QString::fromLatin1(c.lf));
        EXPECT_EQ((page.form.ui.*c.field)->text(), QString::fromLatin1(c.typed));
        // The record has to follow the field, as it is handed to the next Apply.
        EXPECT_EQ(page.records.config.imaging_parameters.printhead_resistance.val, atoi(c.resistance));
        // Shown, not edited: Apply again sends nothing.
        EXPECT_EQ(page.Save(printer, &frames), "");
        // Checks that the texts the page put in by itself, such as 3100 and 17, are not taken for
        // typing.
        EXPECT_TRUE(frames.empty());
    }
}

// A value typed back to what the page shows is weighed against the printer's
// value at Apply: the printer holds 16 now, so the 5 typed back goes out; a
// value typed to what the printer holds sends nothing.
TEST(ToolsCalibration, ATypedValueIsWeighedAgainstTheReadAtApply)
{
    std::string now = dvtest::ReadFile(FixturePath("app/tools_configuration.xml"));
    const std::string from = "\"100\">5</card_smart_card_x_offset>";
    // Only the contact offset moves, from 5 to 16, so the page shows a value that the printer no
    // longer holds.
    now.replace(now.find(from), from.size(), "\"100\">16</card_smart_card_x_offset>");
    StandIn printer(Script({ConfigAnswerRule(now)}));
    ASSERT_TRUE(printer.Started());
    const struct {
        const char* name;
        // Typed in this order; the last text is what Apply sees.
        std::vector<const char*> typed;
        const char* sent; // nullptr: nothing
    } cases[] = {
        {"typed back to the shown 5", {"9", "5"}, ">5</card_smart_card_x_offset>"},
        {"typed to the printer's 16", {"16"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Page page; // shows 5
        // The 9 makes the second text a real change. Setting 5 straight away would equal the shown
        // text and leave the field untouched.
        for (const char* text : c.typed)
            page.form.ui.ContactOffsetLineEdit->setText(QString::fromLatin1(text));
        std::vector<PrinterPeer::Frame> frames;
        EXPECT_EQ(page.Save(printer, &frames), "");
        const std::vector<std::string> writes = Payloads(frames, SKC_SET_CONFIGURATION);
        // Has to be an ASSERT, because the check below reads writes[0] when a write is expected.
        ASSERT_EQ(writes.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_TRUE(Contains(writes[0], c.sent)) << writes[0];
        }
        // Either way the field ends with what the printer now holds: the 5 just written, or the 16
        // that was there already.
        EXPECT_EQ(page.form.ui.ContactOffsetLineEdit->text(), QString::fromLatin1(c.sent ? "5" : "16"));
    }
}

TEST(ToolsCalibration, SerialAloneSendsMaskTwo)
{
    // No rule for a configuration read: a serial alone must get by without one, and the single
    // frame counted below confirms it.
    StandIn printer(Script({}));
    ASSERT_TRUE(printer.Started());
    Page page;
    page.form.ui.printheadSerialLineEdit->setText("CD-67890");
    std::vector<PrinterPeer::Frame> frames;
    EXPECT_EQ(page.Save(printer, &frames), "");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].command, SKC_SET_PRINTER_ID);
    EXPECT_TRUE(Contains(frames[0].payload, "<printhead_serial>CD-67890</printhead_serial>")) << frames[0].payload;
    // The record also holds the model RK760, which must stay out of a document that changes only
    // the serial.
    EXPECT_FALSE(Contains(frames[0].payload, "printer_model"));
    EXPECT_STREQ(page.records.identity.printhead_serial, "CD-67890");
    // Written: the same text again sends nothing.
    EXPECT_EQ(page.Save(printer), "");
    EXPECT_EQ(printer.AllFrames().size(), 1u);
}

// A serial typed back to the one shown is no change: it is neither checked
// nor written, alone or beside an edit that goes out; one that differs is.
TEST(ToolsCalibration, SerialTypedBackToTheShownOneIsNotSent)
{
    // A1234567 has no dash and would fail the serial check. That its row passes shows that a
    // serial left as shown is not checked at all.
    const struct {
        const char* name;
        const char* shown;  // the printer's serial as the page shows it
        const char* typed;  // the last text typed, after "ZZ-99999"
        const char* resistance;
        int idWrites;
        int configWrites;
    } cases[] = {
        {"typed back", "AB-12345", "AB-12345", nullptr, 0, 0},
        {"typed back, resistance edited", "AB-12345", "AB-12345", "3100", 0, 1},
        {"typed back to a shown serial of another form", "A1234567", "A1234567", nullptr, 0, 0},
        {"another serial", "AB-12345", "CD-67890", nullptr, 1, 0},
        {"another serial, resistance edited", "AB-12345", "CD-67890", "3100", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandIn printer(Script({ConfigAnswer()}));
        ASSERT_TRUE(printer.Started());
        Page page;
        strcpy(page.records.identity.printhead_serial, c.shown);
        // The constructor has already shown AB-12345; this second fill makes c.shown the serial
        // the page compares with.
        page.tab.FillCalibrationInfo(&page.records.config, &page.records.identity);
        page.form.ui.printheadSerialLineEdit->setText("ZZ-99999");
        // Going through ZZ-99999 first makes this a real change of text even when it ends at the
        // shown serial.
        page.form.ui.printheadSerialLineEdit->setText(QString::fromLatin1(c.typed));
        if (c.resistance)
            page.form.ui.ResistanceLineEdit->setText(QString::fromLatin1(c.resistance));
        std::vector<PrinterPeer::Frame> frames;
        EXPECT_EQ(page.Save(printer, &frames), "");
        EXPECT_EQ(FramesOf(frames, SKC_SET_PRINTER_ID).size(), static_cast<size_t>(c.idWrites));
        // The two kinds of write are counted apart, because the last row sends one of each in a
        // single Apply.
        EXPECT_EQ(FramesOf(frames, SKC_SET_CONFIGURATION).size(), static_cast<size_t>(c.configWrites));
        // Holds for both outcomes: a written serial is taken into the record, and one typed back
        // equals what the record already has.
        EXPECT_STREQ(page.records.identity.printhead_serial, c.typed);
    }
}

TEST(ToolsCalibration, SerialGoesInAsLatin1)
{
    StandIn printer(Script({}));
    ASSERT_TRUE(printer.Started());
    Page page;
    // Eight characters in ten UTF-8 bytes, so the length check must count characters. B is spelled
    // \x42 because a plain B after \x84 would be read as another digit of that escape.
    page.form.ui.printheadSerialLineEdit->setText(QString::fromUtf8("\xc3\x84\x42-1234\xc3\xa9"));
    EXPECT_EQ(page.Save(printer), "");
    // One byte per character in the record: C4 and E9 for the two accented letters, where UTF-8
    // would need two bytes each.
    EXPECT_STREQ(page.records.identity.printhead_serial, "\xc4\x42-1234\xe9");
}

TEST(ToolsCalibration, OneOffsetSendsAllFourWithThePrintersOtherValues)
{
    StandIn printer(Script({ConfigAnswer()}));
    ASSERT_TRUE(printer.Started());
    Page page;
    page.form.ui.HFOffsetLineEdit->setText("-42");
    std::vector<PrinterPeer::Frame> frames;
    EXPECT_EQ(page.Save(printer, &frames), "");
    // First the read, then the write: the document is built on the printer's answer, so the order
    // cannot be turned round.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].command, SKC_GET_CONFIGURATION);
    ASSERT_EQ(frames[1].command, SKC_SET_CONFIGURATION);
    const std::string& doc = frames[1].payload;
    // Only HF was edited. The film print offset 12 and the read time-out 250 were never set in
    // Records, so they can only come from the printer's answer; sending the page's records would
    // have written 0 over them.
    for (const char* part : {"<card_smart_card_x_offset min=\"-100\" max=\"100\">5<",
             "<card_smart_card_lf_x_offset min=\"-50\" max=\"50\">-3<",
             "<card_smart_card_hf_x_offset min=\"-60\" max=\"60\">-42<",
             "<card_smart_card_uhf_x_offset min=\"-70\" max=\"70\">0<",
             "<film_print_x_offset min=\"-100\" max=\"100\">12<", "<read min=\"100\" max=\"5000\">250<"})
        EXPECT_TRUE(Contains(doc, part)) << part << "\n" << doc;
    // An offset edit leaves the other section out, so resistance and power adjustments are not
    // written along with it.
    EXPECT_FALSE(Contains(doc, "imaging_parameters"));
    EXPECT_EQ(page.records.config.mech_adjustments.card_smart_card_hf_x_offset.val, -42);
}

// The resistance goes back with all twelve power adjustments as the printer
// reported them just before; an answer with only some of them sends nothing.
TEST(ToolsCalibration, ResistanceWriteCarriesThePrintersPowerAdjustments)
{
    const std::string whole = dvtest::ReadFile(FixturePath("app/tools_configuration.xml"));
    std::string partial = whole;
    // Nine of the twelve entries go; yellow, magenta and overlay remain.
    for (const char* entry : {"cyan", "k-resin_front", "k-resin_back", "k-dye", "uv_front", "uv_back", "inhibit",
                              "helper", "x-resin"}) {
        // The blank after the name makes this match the opening tag of exactly that entry and not
        // a longer name that begins the same way.
        const size_t from = partial.find(std::string("<") + entry + " ");
        const std::string close = std::string("</") + entry + ">";
        ASSERT_NE(from, std::string::npos) << entry;
        // Removes the entry from its opening tag to the end of its closing tag. With the opening
        // at 100 and </cyan> at 140, the length is 140 + 7 - 100 = 47.
        partial.erase(from, partial.find(close, from) + close.size() - from);
    }
    {
        SCOPED_TRACE("all twelve");
        StandIn printer(Script({ConfigAnswerRule(whole)}));
        ASSERT_TRUE(printer.Started());
        Page page;
        page.form.ui.ResistanceLineEdit->setText("3100");
        std::vector<PrinterPeer::Frame> frames;
        EXPECT_EQ(page.Save(printer, &frames), "");
        const std::vector<std::string> writes = Payloads(frames, SKC_SET_CONFIGURATION);
        ASSERT_EQ(writes.size(), 1u);
        const std::string& doc = writes[0];
        EXPECT_TRUE(Contains(doc, "<printhead_resistance min=\"1000\" max=\"4000\">3100<")) << doc;
        // These are the fixture's values. The page's records hold yellow 1 and zeros for the rest,
        // so a match shows that the adjustments were taken from the read.
        const struct {
            const char* name;
            int value;
        } entries[] = {{"yellow", 17}, {"magenta", -9}, {"cyan", 3}, {"k-resin_front", 21}, {"k-resin_back", -22},
                       {"k-dye", 6}, {"overlay", 4}, {"uv_front", 8}, {"uv_back", -8}, {"inhibit", 10},
                       {"helper", 11}, {"x-resin", -12}};
        for (const auto& e : entries)
            EXPECT_TRUE(Contains(doc, std::string("<") + e.name + " min=\"-50\" max=\"50\">" +
                                          std::to_string(e.value) + "<"))
                << e.name << "\n" << doc;
        // The counterpart of the offsets test: a resistance write leaves the mechanical section
        // out.
        EXPECT_FALSE(Contains(doc, "mech_adjustments"));
        EXPECT_EQ(page.records.config.imaging_parameters.printhead_resistance.val, 3100);
        // The page's record now shows what the printer holds.
        EXPECT_EQ(page.records.config.imaging_parameters.user_power_adjustments.yellow.val, 17);
    }
    {
        SCOPED_TRACE("three of twelve");
        StandIn printer(Script({ConfigAnswerRule(partial)}));
        ASSERT_TRUE(printer.Started());
        Page page;
        // Built by the same steps as the page's records, so it stands for their state before
        // Apply.
        const Records before;
        page.form.ui.ResistanceLineEdit->setText("3100");
        std::vector<PrinterPeer::Frame> frames;
        // 3100 is within range, so this is not the range message: the page names the section it
        // held back and the reason.
        EXPECT_EQ(page.Save(printer, &frames),
                  "Not sent to the printer: the print-head resistance and power adjustments (the printer did not "
                  "report them).");
        EXPECT_TRUE(FramesOf(frames, SKC_SET_CONFIGURATION).empty());
        // Nothing of the incomplete answer may enter the record; yellow, which did arrive, would
        // otherwise have turned from 1 to 17.
        EXPECT_EQ(memcmp(&page.records.config, &before.config, sizeof before.config), 0);
    }
}

TEST(ToolsCalibration, RefusedWriteGivesTheMessageAndTheNextApplySendsAgain)
{
    const struct {
        const char* name;
        std::string refusal;
        std::function<void(Page&)> change;
        // The write expected from the second Apply. For the unread configuration it is the write
        // that could not go out the first time.
        int command;
        std::string message;
    } cases[] = {
        {"offsets", Rule(SKC_SET_CONFIGURATION, -1, "\"error\":4,\"times\":1"),
            [](Page& p) { p.form.ui.ContactOffsetLineEdit->setText("9"); }, SKC_SET_CONFIGURATION, kFailed},
        {"resistance", Rule(SKC_SET_CONFIGURATION, -1, "\"error\":4,\"times\":1"),
            [](Page& p) { p.form.ui.ResistanceLineEdit->setText("3000"); }, SKC_SET_CONFIGURATION, kFailed},
        {"serial", Rule(SKC_SET_PRINTER_ID, -1, "\"close\":true,\"times\":1"),
            [](Page& p) { p.form.ui.printheadSerialLineEdit->setText("CD-67890"); }, SKC_SET_PRINTER_ID, kFailed},
        {"configuration not read", Rule(SKC_GET_CONFIGURATION, -1, "\"close\":true,\"times\":1"),
            [](Page& p) { p.form.ui.UHFOffsetLineEdit->setText("9"); }, SKC_SET_CONFIGURATION,
            "Not sent to the printer: the mechanical offsets and USB time-outs (the printer did not report them)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The refusal stands before the normal answer and is limited to one use, so the first
        // Apply meets it and the second gets through on the same printer.
        StandIn printer(Script({c.refusal, ConfigAnswer()}));
        ASSERT_TRUE(printer.Started());
        Page page;
        const Records before;
        c.change(page);
        EXPECT_EQ(page.Save(printer), c.message);
        // A failed write must leave both records as they were. If they already held the new value,
        // the page would see no difference and the next Apply would send nothing.
        EXPECT_EQ(memcmp(&page.records.config, &before.config, sizeof before.config), 0);
        EXPECT_EQ(memcmp(&page.records.identity, &before.identity, sizeof before.identity), 0);
        std::vector<PrinterPeer::Frame> frames;
        // Nothing is typed in between: the edit itself has to survive the failure.
        EXPECT_EQ(page.Save(printer, &frames), "");
        EXPECT_EQ(FramesOf(frames, c.command).size(), 1u);
        // Now the records hold the written value.
        const bool unchanged = memcmp(&page.records.config, &before.config, sizeof before.config) == 0
            && memcmp(&page.records.identity, &before.identity, sizeof before.identity) == 0;
        // The serial case changes the identity and the others the configuration, so the check asks
        // only that the two are not both still as before.
        EXPECT_FALSE(unchanged);
    }
}

TEST(ToolsCalibration, RestoreDefaultsPutsTheRememberedNumbersBack)
{
    Page page;
    // Every field gets a text other than the one filled in, so any field that is not restored
    // shows up.
    page.Type("XY-00000", "1234", "1", "2", "3", "4");
    page.tab.RestoreDefaultValues();
    const Ui::ToolsDlg& ui = page.form.ui;
    // The serial is not among the restored numbers and keeps what was typed.
    EXPECT_EQ(ui.printheadSerialLineEdit->text(), QStringLiteral("XY-00000"));
    EXPECT_EQ(ui.ResistanceLineEdit->text(), QStringLiteral("2900"));
    EXPECT_EQ(ui.ContactOffsetLineEdit->text(), QStringLiteral("5"));
    EXPECT_EQ(ui.LFOffsetLineEdit->text(), QStringLiteral("-3"));
    EXPECT_EQ(ui.HFOffsetLineEdit->text(), QStringLiteral("7"));
    EXPECT_EQ(ui.UHFOffsetLineEdit->text(), QStringLiteral("0"));
}

TEST(ToolsCalibration, RibbonCalibrationRunsThroughTheProgressDialog)
{
    FastPolling fast;
    // One busy answer and then idle, which gives the progress bar a single step between its start
    // and the end.
    StandIn printer(Script({StatusRule("printing", 1), StatusRule("idle")}));
    ASSERT_TRUE(printer.Started());
    Page page;
    QString prompt, title, running, done;
    std::vector<int> bar;
    {
        // The block ends the link before the printer's frames are read below.
        auto link = printer.Connect();
        // Pairs of a condition and an action, run in turn while the dialog is open. The first acts
        // at once, the second waits until the bar stands at 100. The script must exist before
        // RibbonCalibrate, which returns only when the dialog has closed.
        ModalScript script({
            {Always, [&](ProgressView& v) {
                 // Prompt and title are read before the click and the recorder is attached before
                 // it too, because the click replaces the text and starts the bar moving.
                 prompt = v.Text();
                 title = v.dialog.windowTitle();
                 RecordBar(v, bar);
                 v.ok->click();
                 running = v.Text();
             }},
            {[](ProgressView& v) { return v.bar->value() == 100; }, [&](ProgressView& v) {
                 done = v.Text();
                 v.close->click();
             }},
        });
        page.tab.RibbonCalibrate(link.get());
        // Shows that both steps ran; otherwise the texts below would be empty for a reason that
        // has nothing to do with their wording.
        EXPECT_TRUE(script.Finished());
    }
    EXPECT_EQ(title, QStringLiteral("Diagnostic"));
    EXPECT_EQ(prompt, QStringLiteral("Open the lid, remove the ribbon, and close the lid then click OK."));
    EXPECT_EQ(running, QStringLiteral("Running ribbon sensor calibration..."));
    // From 30 in steps of 5: one busy report before the rest.
    EXPECT_EQ(bar, std::vector<int>({30, 35, 40, 100}));
    EXPECT_EQ(done, QStringLiteral("Tricolor calibration completed successfully. Open the lid, reinsert your ribbon "
                                   "cartridge, and close the lid."));
    const std::vector<std::string> docs = DeviceDocuments(printer.Frames(0, 0));
    // A single document: the calibration is requested once, and the status polling adds no further
    // ones.
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_TRUE(Contains(docs[0], "<calibrate>tricolor</calibrate>")) << docs[0];
}

} // namespace

// The printer's offsets changed since the page was filled: the edited one
// goes over the read at Apply, every other as that read gave it.
TEST(ToolsCalibration, OnlyTheEditGoesOverTheFreshRead)
{
    std::string now = dvtest::ReadFile(FixturePath("app/tools_configuration.xml"));
    // All offsets but HF move away from what the page shows. With the plain fixture the page and
    // the printer agree on them, and nobody could tell which side the other three values came
    // from.
    for (const auto& change : std::vector<std::pair<std::string, std::string>>{
             {"\"100\">5</card_smart_card_x_offset>", "\"100\">16</card_smart_card_x_offset>"},
             {"\"50\">-3</card_smart_card_lf_x_offset>", "\"50\">17</card_smart_card_lf_x_offset>"},
             {"\"70\">0</card_smart_card_uhf_x_offset>", "\"70\">9</card_smart_card_uhf_x_offset>"}}) {
        const size_t at = now.find(change.first);
        ASSERT_NE(at, std::string::npos) << change.first;
        now.replace(at, change.first.size(), change.second);
    }
    StandIn printer(Script({ConfigAnswerRule(now)}));
    ASSERT_TRUE(printer.Started());
    Page page; // shows 5, -3, 7, 0
    page.form.ui.HFOffsetLineEdit->setText("-42");
    std::vector<PrinterPeer::Frame> frames;
    // The page still believes in 5, -3 and 0 when Apply starts, and only the HF field has been
    // touched.
    EXPECT_EQ(page.Save(printer, &frames), "");
    const std::vector<std::string> writes = Payloads(frames, SKC_SET_CONFIGURATION);
    ASSERT_EQ(writes.size(), 1u);
    // 16, 17 and 9 come from the read and -42 from the edit. Sending the shown 5, -3 and 0 would
    // have undone the printer's newer values.
    for (const char* part : {">16</card_smart_card_x_offset>", ">17</card_smart_card_lf_x_offset>",
                             ">-42</card_smart_card_hf_x_offset>", ">9</card_smart_card_uhf_x_offset>"})
        EXPECT_TRUE(Contains(writes[0], part)) << part << "\n" << writes[0];
    // The page shows what the printer took.
    EXPECT_EQ(page.form.ui.LFOffsetLineEdit->text(), QStringLiteral("17"));
}
