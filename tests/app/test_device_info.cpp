// Device Info and About pages on the real form, filled from the printer
// stand-in.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>

#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "AboutTab.h"
#include "CardSetupTab.h"
#include "DeviceInfoTab.h"
#include "DvCommon.h"
#include "Files.h"
#include "PrinterContext.h"
#include "SKCHeader.h"
#include "StandInPrinter.h"
#include "TempDir.h"
#include "ui_DvPrinterProperties.h"

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// One answer per request of a fill; each member is the rest of a rule.
struct Answers {
    std::string caps = FileAnswer("messages/caps/answer_full.xml");
    std::string id = FileAnswer("messages/status/printer_id.xml");
    std::string config = FileAnswer("messages/config/full_answer.xml");
    // A flags field, where the other five members are XML answers.
    std::string header = "\"flags\":144";
    std::string media = FileAnswer("messages/status/media_status.xml");
    std::string general = FileAnswer("messages/status/general_status.xml");

    // `first` rules answer before these, each once.
    std::string ToScript(std::vector<std::string> first = {}) const
    {
        // Puts the limit before the rule's last character, its closing brace, so a rule {...}
        // becomes {...,"times":1}. The rule must therefore not be empty. The vector is taken by
        // value, so the caller's rules stay unchanged.
        for (std::string& rule : first)
            rule.insert(rule.size() - 1, ",\"times\":1");
        // These come after the one-time rules, so a request reaches them only when no rule in
        // front still answers it. Requests a test does not care about thus get the default
        // answers.
        for (const std::string& rule :
             {Rule(SKC_GET_CAPABILITIES, 0, caps), Rule(SKC_GET_PRINTER_ID, 0, id), Rule(SKC_GET_CONFIGURATION, 0, config),
              Rule(SKC_GET_STATUS, SKC_STATUS_RESPONSE_HEADER, header), Rule(SKC_GET_STATUS, SKC_STATUS_MEDIA, media),
              Rule(SKC_GET_STATUS, SKC_STATUS_GENERAL, general)})
            first.push_back(rule);
        return Script(first);
    }
};

// Adds the root element, so a test spells out only the parts it is about. Whatever it leaves out
// counts as not reported by the printer.
std::string ConfigText(const std::string& inner)
{
    return TextAnswer("<configuration>" + inner + "</configuration>");
}

std::string GeneralText(const std::string& inner)
{
    return TextAnswer("<get_general_status>" + inner + "</get_general_status>");
}

// Every exchange fails: the stand-in drops each connection at the first frame.
const char* const kSilent = "{\"close\":true}";

// GoogleTest builds a new fixture for each test, so the form starts fresh each time. The manual
// feed flag and CardSetupTab::m_RibbonNameFromPrinter do not: they keep what the test before left
// in them.
class DeviceInfoPage : public ::testing::Test {
protected:
    // Members are built before this body runs, so m_cardSetup is handed m_form before setupUi has
    // created the widgets.
    DeviceInfoPage()
    {
        m_form.setupUi(&m_window);
    }

    // One fill at window open, as the window runs it.
    void Fill(const std::string& script)
    {
        StandIn printer(script);
        // A fatal failure here ends only this helper; the calling test goes on with its own
        // checks.
        ASSERT_TRUE(printer.Started());
        FillFrom(printer);
    }

    // A fill on a new link to a running stand-in.
    void FillFrom(const StandIn& printer)
    {
        auto link = printer.Connect();
        DeviceInfoTab page(&m_form);
        page.FillDeviceInfo(link.get());
    }

    // One periodic refresh.
    void Refresh(const std::string& script)
    {
        StandIn printer(script);
        ASSERT_TRUE(printer.Started());
        auto link = printer.Connect();
        DeviceInfoTab page(&m_form);
        // With this set the refresh leaves the ribbon label and the combinations alone, even when
        // the answer names another ribbon.
        page.m_skipRibbonInfo = true;
        page.RefreshStatus(link.get());
    }

    // Keeps the order of the list, so comparing two results also checks the order of the entries.
    QStringList Combinations() const
    {
        QStringList items;
        for (int i = 0; i < m_form.cmboRibbonCombination->count(); ++i)
            items << m_form.cmboRibbonCombination->itemText(i);
        return items;
    }

    // The order matters: m_cardSetup is built from m_form and so has to follow it. Destruction
    // runs the other way, so the window, which owns the widgets, goes last.
    QMainWindow m_window;
    Ui::DvPrinterProperties m_form;
    CardSetupTab m_cardSetup{m_form, QStringLiteral("RK_queue")};
};

TEST_F(DeviceInfoPage, FullSetOfAnswersFillsEveryLabel)
{
    // Opposite to what the answers lead to, so the check for false below cannot pass on a value
    // left over.
    SetManualFeed(true);
    Fill(Answers().ToScript());

    EXPECT_EQ("Dual Sided", m_form.PrinterTypeLabel->text());
    // "jis" is an encoder too.
    EXPECT_TRUE(m_form.MagEncodeGroupBox->isEnabled());
    EXPECT_EQ("Yes", m_form.lblMagEncoder->text());
    // The expected text comes from the program's own conversion, so this checks that the number
    // arrives, not how it is written. It is above 2147483647 and would not fit a signed 32-bit
    // int.
    EXPECT_EQ(QString::fromStdString(SKCProtocol::SerialNumberToString(3456789012u)), m_form.PrinterSernLabel->text());
    EXPECT_EQ("RK760", m_form.ModelNameLabel->text());
    EXPECT_EQ("V7.1.3", m_form.MainBoardFWlABEL->text());
    EXPECT_EQ("1.0.0.0", m_form.DriverVersionLabel->text());
    // The answer spells this in mixed case; the label shows lower case.
    EXPECT_EQ("00:1a:2b:3c:4d:ff", m_form.MACAddressLabel->text());
    EXPECT_EQ("02:00:5e:10:00:01", m_form.WirelessMACLabel->text());
    EXPECT_EQ("192.168.1.20", m_form.IPAddressLabel->text());
    EXPECT_EQ("10.0.0.7", m_form.WirelessIPLabel->text());
    EXPECT_EQ(3, m_form.cmboCardSource->currentIndex());
    EXPECT_EQ("Already in printer", m_form.cmboCardSource->currentText());
    EXPECT_FALSE(IsManualFeed());
    EXPECT_EQ("Yes", m_form.lblContactSmartCardType->text());
    EXPECT_EQ("Mifare,HF", m_form.lblContactlessSmartCardType->text());
    EXPECT_EQ("1234 ", m_form.NoOfCardsPrintedLabel->text());
    EXPECT_EQ("YMCKO", m_form.lblRibbonType->text());
    // The form starts with both sides printed.
    EXPECT_EQ((QStringList{"YMCKO Front / YMCKO Back", "YMCO Front / K Back"}), Combinations());
    // Flags 144: pass key (16) and host authentication (128), no encryption.
    EXPECT_EQ("Enabled", m_form.lblPasskeyProtection->text());
    EXPECT_EQ("Enabled", m_form.lblHostAuthantication->text());
    EXPECT_EQ("Disabled", m_form.DataSecurityPasswordLabel->text());
    // Alarm handling with error 4001.
    EXPECT_EQ("Out of Cards", m_form.PrinterStatusLabel->text());
}

// Every label of the tab that shows a value of the printer.
std::vector<QLabel*> ValueLabels(const Ui::DvPrinterProperties& form)
{
    return {form.PrinterTypeLabel, form.lblMagEncoder, form.PrinterSernLabel, form.ModelNameLabel,
            form.MainBoardFWlABEL, form.MACAddressLabel, form.WirelessMACLabel, form.IPAddressLabel,
            form.WirelessIPLabel, form.lblContactSmartCardType, form.lblContactlessSmartCardType,
            form.NoOfCardsPrintedLabel, form.lblPasskeyProtection, form.lblHostAuthantication,
            form.DataSecurityPasswordLabel, form.PrinterStatusLabel, form.lblRibbonType};
}

// One answer of the fill with a part of it changed.
struct PartCase {
    const char* name;
    // Pointer to the member of Answers that the case replaces, so one loop can alter the
    // capabilities, the identity, the configuration or the general status.
    std::string Answers::*answer;
    const char* fixture;                 // below tests/fixtures
    // Has to match the fixture exactly, white space included, and only the first match is changed.
    // The wired and wireless IP addresses use the same tag, so their cases include the value to
    // hit the right one.
    const char* from;                    // cut or replaced in it
    const char* to;
    // Spelled as objectName() gives them, except "ribbon from printer", which is no widget but the
    // key for the ribbon name kept by CardSetupTab.
    std::vector<const char*> unread;     // labels that must say "not known"
};

// A whole read, then each part of an answer left out (or holding a word the
// page does not know): only that part's labels say the printer did not
// answer, the ribbon label stays as it was, and every other label shows what
// the whole read showed.
TEST(DeviceInfoParts, OnlyWhatTheAnswerHeldIsShown)
{
    // Hands its result back through a reference because ASSERT_TRUE can only be used in a function
    // returning void. The form is new on each call, so a text from an earlier fill cannot pass for
    // a value just read.
    auto fillFresh = [](const Answers& answers, std::map<std::string, QString>& shown) {
        QMainWindow window;
        Ui::DvPrinterProperties form;
        form.setupUi(&window);
        CardSetupTab cardSetup(form, QStringLiteral("RK_queue"));
        // Static, so it outlives the form. Uncleared, it would still hold YMCKO from the fill
        // before when the case without a ribbon description runs.
        CardSetupTab::m_RibbonNameFromPrinter.clear();
        StandIn printer(answers.ToScript());
        ASSERT_TRUE(printer.Started());
        auto link = printer.Connect();
        DeviceInfoTab page(&form);
        page.FillDeviceInfo(link.get());
        for (QLabel* label : ValueLabels(form))
            shown[label->objectName().toStdString()] = label->text();
        shown["ribbon from printer"] = CardSetupTab::m_RibbonNameFromPrinter;
    };
    std::map<std::string, QString> whole;
    fillFresh(Answers(), whole);
    // The ribbon case expects an empty label, which proves something only if the whole read fills
    // it. This also stops the test if the first fill broke off, since the map then yields an empty
    // string.
    ASSERT_EQ(whole["lblRibbonType"], "YMCKO");
    // If a label already said "no answer" after the whole read, cutting its element would show
    // nothing.
    for (const auto& entry : whole)
        EXPECT_NE(entry.second, kDvNoAnswerText) << entry.first;

    // The cases keep c_str() pointers into these strings, so they have to live as long as the
    // table.
    const std::string caps = "messages/caps/answer_full.xml", id = "messages/status/printer_id.xml",
                      config = "messages/config/full_answer.xml", general = "messages/status/general_status.xml";
    // In the case of the unknown contactless word, the hf encoder beside it stays in the answer,
    // yet the label must say that no kind was reported: one unknown word is enough.
    const PartCase cases[] = {
        {"no print type", &Answers::caps, caps.c_str(), "<print_type>2_side</print_type>", "", {"PrinterTypeLabel"}},
        {"unknown print type", &Answers::caps, caps.c_str(), ">2_side<", ">3_side<", {"PrinterTypeLabel"}},
        {"no encoder", &Answers::caps, caps.c_str(), "<mag_encoder>jis</mag_encoder>", "", {"lblMagEncoder"}},
        {"unknown encoder", &Answers::caps, caps.c_str(), ">jis<", ">magnetic<", {"lblMagEncoder"}},
        {"no serial", &Answers::id, id.c_str(), "<printer_serial>3456789012</printer_serial>", "", {"PrinterSernLabel"}},
        {"no model", &Answers::id, id.c_str(), "<printer_model>RK760</printer_model>", "", {"ModelNameLabel"}},
        {"no firmware", &Answers::id, id.c_str(), "<firmware_version>V7.1.3</firmware_version>", "",
         {"MainBoardFWlABEL"}},
        {"no MAC", &Answers::id, id.c_str(), "<physical_address>00:1A:2b:3C:4d:FF</physical_address>", "",
         {"MACAddressLabel"}},
        {"no wireless MAC", &Answers::id, id.c_str(),
         "<wireless_physical_address>02:00:5e:10:00:01</wireless_physical_address>", "", {"WirelessMACLabel"}},
        {"no wired address", &Answers::config, config.c_str(), "<ip_address>192.168.1.20</ip_address>", "",
         {"IPAddressLabel"}},
        {"no wireless address", &Answers::config, config.c_str(), "<ip_address>10.0.0.7</ip_address>", "",
         {"WirelessIPLabel"}},
        {"no card count", &Answers::config, config.c_str(), "<num_cards_printed>1234</num_cards_printed>", "",
         {"NoOfCardsPrintedLabel"}},
        {"no contact encoder word", &Answers::config, config.c_str(), "<contact_encoding>yes</contact_encoding>", "",
         {"lblContactSmartCardType"}},
        {"unknown contactless word", &Answers::config, config.c_str(), ">mifare<", ">nfc<",
         {"lblContactlessSmartCardType"}},
        {"no contactless encoder", &Answers::config, config.c_str(),
         "<contactless_encoder>mifare</contactless_encoder>\n        <contactless_encoder>hf</contactless_encoder>", "",
         {"lblContactlessSmartCardType"}},
        {"no ribbon description", &Answers::config, config.c_str(), "<description>YMCKO</description>", "",
         {"lblRibbonType", "ribbon from printer"}},
        {"no state", &Answers::general, general.c_str(), "<printer_state>alarm_handling</printer_state>", "",
         {"PrinterStatusLabel"}},
        {"unknown state", &Answers::general, general.c_str(), ">alarm_handling<", ">sleeping<", {"PrinterStatusLabel"}},
    };
    dvtest::TempDir scratch;
    int made = 0;
    for (const PartCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = dvtest::ReadFixture(c.fixture);
        const size_t at = text.find(c.from);
        // Stops the test if the fixture no longer holds the text; otherwise the case would run on
        // an unchanged answer.
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, std::strlen(c.from), c.to);
        const std::string path = scratch.File("answer" + std::to_string(++made) + ".xml");
        std::ofstream(path, std::ios::binary) << text;
        Answers answers;
        // Points the script at the altered file. The other five answers stay whole, so a label
        // that changes does so because of this one.
        answers.*c.answer = "\"payload_file\":\"" + path + "\"";
        std::map<std::string, QString> shown;
        fillFresh(answers, shown);
        // Goes through the keys of the whole read, so labels the case does not name are checked as
        // well. With the wired MAC cut, MACAddressLabel must say "no answer" while
        // WirelessMACLabel still shows its address.
        for (const auto& entry : whole) {
            bool unread = false;
            for (const char* name : c.unread)
                unread = unread || entry.first == name;
            // The ribbon is not known: the label keeps the form's empty text.
            // The configuration came, naming no contactless kind known.
            const QString expected = !unread ? entry.second
                                     : entry.first == "lblRibbonType" || entry.first == "ribbon from printer"
                                         ? QString()
                                     : entry.first == "lblContactlessSmartCardType"
                                         ? QString::fromLatin1(kDvContactlessNotReported)
                                         : QString::fromLatin1(kDvNoAnswerText);
            EXPECT_EQ(shown[entry.first], expected) << entry.first;
        }
    }
}

// The ribbon description as the printer sent it: an empty one is Black, as
// is "BLACK"; one the answer lacks leaves the ribbon unknown.
TEST_F(DeviceInfoPage, AnEmptyRibbonDescriptionIsBlackAndAMissingOneIsUnknown)
{
    // Only the configuration differs between rows, so it decides the ribbon. An empty description
    // element counts as an answer, but a ribbon element without one does not.
    const struct {
        const char* media;
        const char* name;  // the printer's ribbon as the window keeps it
        const char* label;
    } cases[] = {
        {"<media_info><ribbon><description/></ribbon></media_info>", "Black", "Monochrome"},
        {"<media_info><ribbon><description>BLACK</description></ribbon></media_info>", "Black", "Monochrome"},
        {"<media_info><ribbon><description>YMCKO</description></ribbon></media_info>", "YMCKO", "YMCKO"},
        {"<media_info><ribbon><type>5</type></ribbon></media_info>", "", ""},
        {"<media_info/>", "", ""},
        {"<feeder_mode>hopper</feeder_mode>", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.media);
        // An unknown ribbon leaves the label, the list and the kept name as they are. Without
        // clearing all three, the fourth row would still find the YMCKO of the third.
        m_form.lblRibbonType->clear();
        m_form.cmboRibbonCombination->clear();
        CardSetupTab::m_RibbonNameFromPrinter.clear();
        Answers answers;
        answers.config = ConfigText(c.media);
        Fill(answers.ToScript());
        EXPECT_EQ(c.label, m_form.lblRibbonType->text());
        EXPECT_EQ(c.name, CardSetupTab::m_RibbonNameFromPrinter);
        // Ties the list to the label: a known ribbon offers at least one combination, an unknown
        // one offers none.
        EXPECT_EQ(std::string(c.label).empty(), Combinations().isEmpty());
    }
}

TEST_F(DeviceInfoPage, SingleSidedPrinterWithoutEncoderAndAnIsoEncoder)
{
    Answers noEncoder;
    noEncoder.caps = TextAnswer("<capabilities><print_type>1_side</print_type><mag_encoder>none</mag_encoder></capabilities>");
    Fill(noEncoder.ToScript());
    EXPECT_EQ("Single Sided", m_form.PrinterTypeLabel->text());
    EXPECT_EQ("NO", m_form.lblMagEncoder->text());
    EXPECT_FALSE(m_form.MagEncodeGroupBox->isEnabled());
    EXPECT_FALSE(m_form.btnEncodingRestoreDefault->isEnabled());

    Answers iso;
    // The form still shows the printer without an encoder, so this fill has to enable the group
    // box again and replace "Single Sided".
    iso.caps = TextAnswer("<capabilities><mag_encoder>iso</mag_encoder></capabilities>");
    Fill(iso.ToScript());
    EXPECT_EQ("Yes", m_form.lblMagEncoder->text());
    EXPECT_TRUE(m_form.MagEncodeGroupBox->isEnabled());
    // Print type not reported: not known.
    EXPECT_EQ(kDvNoAnswerText, m_form.PrinterTypeLabel->text());

    // Any other encoder the printer names is one: the page is open and the
    // label says so, not what it held before.
    Answers aamva;
    aamva.caps = TextAnswer("<capabilities><mag_encoder>aamva</mag_encoder></capabilities>");
    m_form.lblMagEncoder->setText("-");
    // The iso fill left the label at "Yes" and the box enabled. Both are turned round here, so the
    // checks below can pass only if this fill writes them.
    m_form.MagEncodeGroupBox->setEnabled(false);
    Fill(aamva.ToScript());
    EXPECT_EQ("Yes", m_form.lblMagEncoder->text());
    EXPECT_TRUE(m_form.MagEncodeGroupBox->isEnabled());
}

struct FeedCase {
    // The feeder_mode word, which also serves as the test's name: it must be unique and made of
    // letters, digits or underscores.
    const char* word;
    // Checked together with the text of the choice, so reordering the entries of the combo box
    // makes the test fail.
    int index;
    const char* choice;
    bool manual;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FeedCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const FeedCase& c, std::ostream* out)
{
    *out << c.word;
}

// WithParamInterface adds only the parameter. TestWithParam would not do here, as it brings a
// second ::testing::Test base next to the one from DeviceInfoPage.
class FeederMode : public DeviceInfoPage, public ::testing::WithParamInterface<FeedCase> {};

TEST_P(FeederMode, SetsCardSourceAndManualFeed)
{
    const FeedCase& c = GetParam();
    // The flag and the choice both start away from the expected result, so a fill that changes
    // nothing fails. The choice starts at 1 when 0 is expected and at 0 otherwise.
    SetManualFeed(!c.manual);
    m_form.cmboCardSource->setCurrentIndex(c.index == 0 ? 1 : 0);
    Answers answers;
    answers.config = ConfigText(std::string("<feeder_mode>") + c.word + "</feeder_mode>");
    Fill(answers.ToScript());
    EXPECT_EQ(c.index, m_form.cmboCardSource->currentIndex());
    EXPECT_EQ(c.choice, m_form.cmboCardSource->currentText());
    EXPECT_EQ(c.manual, IsManualFeed());
}

// The last argument names the tests after the word, as in
// Modes/FeederMode.SetsCardSourceAndManualFeed/manual, instead of numbering them.
INSTANTIATE_TEST_SUITE_P(Modes, FeederMode,
                         ::testing::Values(FeedCase{"manual", 0, "Manual Feed Slot", true},
                                           FeedCase{"hopper", 1, "Input Hopper", false},
                                           FeedCase{"alreadyinprinter", 3, "Already in printer", false},
                                           FeedCase{"auto", 2, "Auto feed", false}),
                         [](const ::testing::TestParamInfo<FeedCase>& i) { return std::string(i.param.word); });

TEST(ContactlessText, JoinsTwoKnownCodesOnly)
{
    // Code 0 adds neither a name nor a comma, so {0, 3} and {3, 0} both give "UHF", while {1, 2}
    // joins two names in the order given.
    const struct {
        int first, second;
        const char* text;
    } cases[] = {
        {0, 3, "UHF"}, {1, 2, "Mifare,Felica"}, {0, 0, ""}, {3, 0, "UHF"}, {4, 5, "HF,LF"}, {6, 1, "Mifare"}, {2, 9, "Felica,"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QString::fromLatin1(c.text), DvContactlessText(c.first, c.second)) << c.first << "/" << c.second;
}

TEST_F(DeviceInfoPage, SmartCardEncodersFromTheConfiguration)
{
    // The word "none" is an answer, unlike a missing element: two of them give "N/A", and one
    // beside uhf gives just "UHF". The contact encoder is judged separately, so either label can
    // be known without the other.
    const struct {
        const char* encoders;
        const char* contactless;
        const char* contact;
    } cases[] = {
        // No contact word: the contact encoder is not known.
        {"<contactless_encoder>none</contactless_encoder><contactless_encoder>uhf</contactless_encoder>", "UHF",
         kDvNoAnswerText},
        {"<contact_encoding>yes</contact_encoding><contactless_encoder>mifare</contactless_encoder>"
         "<contactless_encoder>felica</contactless_encoder>",
         "Mifare,Felica", "Yes"},
        {"<contact_encoding>No</contact_encoding><contactless_encoder>none</contactless_encoder>"
         "<contactless_encoder>none</contactless_encoder>",
         "N/A", "N/A"},
        // The printer answered, naming no contactless kind the program knows:
        // it did not report one, rather than "N/A" or that it did not answer.
        {"<contact_encoding>maybe</contact_encoding><contactless_encoder>nfc</contactless_encoder>",
         kDvContactlessNotReported, kDvNoAnswerText},
        {"<comms_channel>usb</comms_channel><contact_encoding>yes</contact_encoding>", kDvContactlessNotReported,
         "Yes"},
        {"<contact_encoding>yes</contact_encoding><contactless_encoder></contactless_encoder>",
         kDvContactlessNotReported, "Yes"},
        {"", kDvContactlessNotReported, kDvNoAnswerText},
    };
    // One one-time rule per row, in row order. A fill uses up one of them, so the third fill gets
    // the third configuration. This holds only while a fill asks for the configuration exactly
    // once; a second request would shift the rows that follow.
    std::vector<std::string> configs;
    for (const auto& c : cases)
        configs.push_back(Rule(SKC_GET_CONFIGURATION, 0,
                               ConfigText(std::string("<internal_encoder>") + c.encoders + "</internal_encoder>")));
    StandIn printer(Answers().ToScript(configs));
    ASSERT_TRUE(printer.Started());
    // Has to walk the table in the order in which the rules were built.
    for (const auto& c : cases) {
        FillFrom(printer);
        EXPECT_EQ(c.contactless, m_form.lblContactlessSmartCardType->text()) << c.encoders;
        EXPECT_EQ(c.contact, m_form.lblContactSmartCardType->text()) << c.encoders;
    }
}

TEST_F(DeviceInfoPage, ZeroWirelessMacShowsNotAvailable)
{
    Answers answers;
    // A wireless address of zeros is a reported one and reads "N/A"; one missing from the answer
    // would give the "no answer" text instead.
    answers.id = TextAnswer("<printer_id><physical_address>00:1A:2b:3C:4d:FF</physical_address>"
                            "<wireless_physical_address>00:00:00:00:00:00</wireless_physical_address></printer_id>");
    Fill(answers.ToScript());
    EXPECT_EQ("00:1a:2b:3c:4d:ff", m_form.MACAddressLabel->text());
    EXPECT_EQ("N/A", m_form.WirelessMACLabel->text());
    // No firmware version in the answer: not known, rather than "N/A".
    EXPECT_EQ(kDvNoAnswerText, m_form.MainBoardFWlABEL->text());
}

TEST_F(DeviceInfoPage, EachSecurityFlagBitLightsItsOwnLabel)
{
    // The last row sets only bits that belong to no label: 0x2F is 32 + 8 + 4 + 2 + 1, without 16,
    // 64 or 128, so all three must stay "Disabled".
    const struct {
        int flags;
        const char* passKey;
        const char* host;
        const char* data;
    } cases[] = {
        {16, "Enabled", "Disabled", "Disabled"},
        {128, "Disabled", "Enabled", "Disabled"},
        {64, "Disabled", "Disabled", "Enabled"},
        {0x2F, "Disabled", "Disabled", "Disabled"},
    };
    // One-time header rules in row order, so each fill below reads the flags of its own row.
    std::vector<std::string> headers;
    for (const auto& c : cases)
        headers.push_back(Rule(SKC_GET_STATUS, SKC_STATUS_RESPONSE_HEADER, "\"flags\":" + std::to_string(c.flags)));
    StandIn printer(Answers().ToScript(headers));
    ASSERT_TRUE(printer.Started());
    for (const auto& c : cases) {
        FillFrom(printer);
        EXPECT_EQ(c.passKey, m_form.lblPasskeyProtection->text()) << c.flags;
        EXPECT_EQ(c.host, m_form.lblHostAuthantication->text()) << c.flags;
        EXPECT_EQ(c.data, m_form.DataSecurityPasswordLabel->text()) << c.flags;
    }
}

TEST_F(DeviceInfoPage, StatusTextFromStateErrorAndWarning)
{
    // An error text wins over a warning: 7047 with warning 5009 shows "Clean Printer", not "Ribbon
    // Low". A warning in turn wins over the state, as printing with 5009 shows "Ribbon Low". Error
    // 0 while handling an alarm gives the plain "Alarm", and the state word is matched without
    // regard to case.
    const struct {
        const char* status;
        const char* text;
    } cases[] = {
        {"<printer_state>alarm_handling</printer_state><error>5008</error>", "Alarm"},
        {"<printer_state>alarm_handling</printer_state><error>7047</error><warning>5009</warning>", "Clean Printer"},
        {"<printer_state>alarm_handling</printer_state><error>0</error>", "Alarm"},
        {"<printer_state>printing</printer_state><warning>5009</warning>", "Ribbon Low"},
        {"<printer_state>idle</printer_state><error>4003</error><warning>5010</warning>", "Alarm"},
        {"<printer_state>idle</printer_state>", "Ready"},
        {"<printer_state>card_ready</printer_state>", "Card ready"},
        {"<printer_state>laminating</printer_state>", "Alarm"},
        {"<printer_state>Idle</printer_state>", "Ready"},
        // A state word the page does not know is no state to show.
        {"<printer_state>something_new</printer_state>", kDvNoAnswerText},
    };
    // The rules are used up one per fill, so their order has to be that of the table.
    std::vector<std::string> states;
    for (const auto& c : cases)
        states.push_back(Rule(SKC_GET_STATUS, SKC_STATUS_GENERAL, GeneralText(c.status)));
    StandIn printer(Answers().ToScript(states));
    ASSERT_TRUE(printer.Started());
    for (const auto& c : cases) {
        FillFrom(printer);
        EXPECT_EQ(c.text, m_form.PrinterStatusLabel->text()) << c.status;
    }
}

TEST(DeviceInfoTexts, ErrorAndStateTables)
{
    QMainWindow window;
    Ui::DvPrinterProperties form;
    form.setupUi(&window);
    // Needs no link, as the test calls the two text functions directly.
    DeviceInfoTab page(&form);
    // Neighbouring codes mark where a text begins and ends: 7045 and 7049 give "Alarm", while 7046
    // and 7048 give "Clean Printer". Codes without a text of their own, 0 and -1 among them, fall
    // back to "Alarm".
    const struct {
        int code;
        const char* text;
    } errors[] = {{4001, "Out of Cards"}, {4014, "Card not detected"}, {4004, "Alarm"}, {5007, "Ribbon color detect error"},
                  {5008, "Alarm"}, {5009, "Ribbon Low"}, {7008, "Cover open"}, {7045, "Alarm"}, {7046, "Clean Printer"},
                  {7048, "Clean Printer"}, {7049, "Alarm"}, {0, "Alarm"}, {-1, "Alarm"}};
    for (const auto& e : errors)
        EXPECT_EQ(e.text, page.GetErrorString(e.code)) << e.code;

    const struct {
        int state;
        const char* text;
    } states[] = {{0, "Alarm"}, {1, "Initializing"}, {6, "Alarm"}, {16, "COOLING"}, {17, "Insert Card"}, {18, "Alarm"},
                  {19, "Alarm"}, {20, "Alarm"}, {21, "Pausing"}, {22, "Paused"}, {26, "Cleaning"},
                  {36, "Firmware upgrading"}, {38, "Printer error"}, {99, "Alarm"}};
    for (const auto& s : states) {
        // The cast lets the table hold numbers such as 99 that have no text of their own; these
        // must show "Alarm" and not keep the label of the state before.
        page.SetPrinterStatusString(static_cast<Serak::PRINTER_STATE>(s.state));
        EXPECT_EQ(s.text, form.PrinterStatusLabel->text()) << s.state;
    }
}

TEST_F(DeviceInfoPage, RefreshWithSkipFlagLeavesTheRibbonModelButMovesTheCardSource)
{
    Fill(Answers().ToScript());
    ASSERT_EQ("YMCKO", m_form.lblRibbonType->text());
    // Kept from the first fill, to show that the refresh did not rebuild the list for the other
    // ribbon.
    const QStringList offered = Combinations();

    Answers changed;
    // Differs from the first fill throughout: BLACK against YMCKO, feeder index 1 against 3, and 7
    // cards against 1234. What stays and what moves can therefore be told apart.
    changed.config = ConfigText("<media_info><ribbon><description>BLACK</description></ribbon></media_info>"
                                "<feeder_mode>hopper</feeder_mode>"
                                "<usage_counters><num_cards_printed>7</num_cards_printed></usage_counters>");
    changed.general = GeneralText("<printer_state>printing</printer_state>");
    Refresh(changed.ToScript());

    EXPECT_EQ("YMCKO", m_form.lblRibbonType->text());
    EXPECT_EQ(offered, Combinations());
    EXPECT_EQ(1, m_form.cmboCardSource->currentIndex());
    EXPECT_EQ("7 ", m_form.NoOfCardsPrintedLabel->text());
    EXPECT_EQ("Printing", m_form.PrinterStatusLabel->text());
    // A refresh does not read the identity.
    EXPECT_EQ("RK760", m_form.ModelNameLabel->text());
}

TEST_F(DeviceInfoPage, SilentPrinterShowsItDidNotAnswerAndKeepsCardSourceFeedAndRibbon)
{
    // Gives the form real values first, so the silent fill has something to replace and something
    // to keep.
    Fill(Answers().ToScript());
    ASSERT_EQ(3, m_form.cmboCardSource->currentIndex());
    ASSERT_FALSE(IsManualFeed());
    const QStringList offered = Combinations();

    Fill(Script({}, kSilent));
    // Nothing read is shown as not known, not as what a zero record holds.
    for (QLabel* label :
         {m_form.PrinterTypeLabel, m_form.lblMagEncoder, m_form.PrinterSernLabel, m_form.ModelNameLabel,
          m_form.MainBoardFWlABEL, m_form.MACAddressLabel, m_form.WirelessMACLabel, m_form.IPAddressLabel,
          m_form.WirelessIPLabel, m_form.lblContactSmartCardType, m_form.lblContactlessSmartCardType,
          m_form.NoOfCardsPrintedLabel, m_form.lblPasskeyProtection, m_form.lblHostAuthantication,
          m_form.DataSecurityPasswordLabel, m_form.PrinterStatusLabel})
        EXPECT_EQ(kDvNoAnswerText, label->text()) << label->objectName().toStdString();
    // An encoder not reported is not known absent: the page stays open.
    EXPECT_TRUE(m_form.MagEncodeGroupBox->isEnabled());
    // These keep their last known value because they are choices the user works with, not mere
    // readings; the lost connection must not alter them.
    EXPECT_EQ(3, m_form.cmboCardSource->currentIndex());
    EXPECT_FALSE(IsManualFeed());
    EXPECT_EQ("YMCKO", m_form.lblRibbonType->text());
    EXPECT_EQ(offered, Combinations());

    // A refresh that got nothing leaves what the tab shows.
    m_form.IPAddressLabel->setText("x");
    // The silent fill left the "no answer" text in these labels. Planted values make it visible if
    // the refresh writes to them at all.
    m_form.NoOfCardsPrintedLabel->setText("12 ");
    m_form.PrinterStatusLabel->setText("Ready");
    // Silence is treated differently here: the fill at window open replaces old readings with the
    // "no answer" text, while a periodic refresh leaves them standing.
    Refresh(Script({}, kSilent));
    EXPECT_EQ("x", m_form.IPAddressLabel->text());
    EXPECT_EQ("12 ", m_form.NoOfCardsPrintedLabel->text());
    EXPECT_EQ("Ready", m_form.PrinterStatusLabel->text());
    EXPECT_EQ(3, m_form.cmboCardSource->currentIndex());
    EXPECT_FALSE(IsManualFeed());
    EXPECT_EQ("YMCKO", m_form.lblRibbonType->text());
}

TEST_F(DeviceInfoPage, SilentPrinterAtOpenInstallsNoRibbon)
{
    // Taken from the untouched form, since no fill has run in this test yet.
    const QString before = m_form.lblRibbonType->text();
    SetManualFeed(false);
    // Neither the first entry nor one the silent printer could have named, so a reset of the
    // choice would show.
    m_form.cmboCardSource->setCurrentIndex(2);
    Fill(Script({}, kSilent));
    EXPECT_EQ(before, m_form.lblRibbonType->text());
    // Empty because no ribbon was installed in this form before; in the test above the list
    // survived from its first fill.
    EXPECT_TRUE(Combinations().isEmpty());
    EXPECT_EQ(2, m_form.cmboCardSource->currentIndex());
    EXPECT_FALSE(IsManualFeed());
}

TEST(AboutPage, BannerAndHiddenSystemFrame)
{
    QMainWindow window;
    Ui::DvPrinterProperties form;
    form.setupUi(&window);
    // The window is never shown, so isVisible() would be false in any case; isHidden() tells
    // whether the frame itself was hidden. Checking it first proves that building AboutTab is what
    // hides it.
    ASSERT_FALSE(form.frame_12->isHidden());
    AboutTab about(form);

    const QStringList lines = form.lblAbout->text().split('\n');
    // Fatal, because the checks below index up to lines[6]. That last item is the empty piece
    // split() leaves after the final line feed.
    ASSERT_EQ(7, lines.size());  // six lines, each ended by a line feed
    EXPECT_EQ("   Halvo RK Card Printer Driver ", lines[0]);
    EXPECT_EQ("       Version KWVTR1.0.0.0 ", lines[1]);
    EXPECT_EQ("      for Mac OS X 10.13 (High Sierra)", lines[2]);
    EXPECT_EQ("", lines[6]);
    EXPECT_TRUE(form.frame_12->isHidden());
}

} // namespace
