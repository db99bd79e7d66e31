// The properties window against printers whose answers do not come or leave
// parts out: what the printer then receives and which PPD lines a save
// changes. A value the printer did not give keeps the PPD's; nothing is
// sent back that was not read whole on the same link.
#include "ui_DvPrinterProperties.h" // generated for this program
#include "ui_ToolsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <set>

#include "CardSetupTab.h"
#include "DeviceCommunication.h"
#include "DvCommon.h"
#include "PrinterContext.h"
#include "SaveWindowTest.h"
#include "ToolsPagesTest.h"

using namespace dvtest;

namespace {

const char* const kSaved = "\nChanges have been applied successfully.";

std::string Edited(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The fixture's configuration answer with the imaging group cut out.
std::string WithoutImaging(std::string config)
{
    const size_t from = config.find("<imaging_parameters>");
    const std::string end = "</imaging_parameters>";
    const size_t to = config.find(end);
    EXPECT_NE(from, std::string::npos);
    EXPECT_NE(to, std::string::npos);
    config.erase(from, to + end.size() - from);
    return config;
}

// A group of an answer cut out, from its opening to its closing tag.
std::string Without(std::string text, const std::string& group)
{
    const size_t from = text.find("<" + group + ">");
    const std::string end = "</" + group + ">";
    const size_t to = text.find(end);
    EXPECT_NE(from, std::string::npos) << group;
    EXPECT_NE(to, std::string::npos) << group;
    if (from != std::string::npos && to != std::string::npos)
        text.erase(from, to + end.size() - from);
    return text;
}

// How the printer answers the configuration reads.
struct ConfigKind {
    const char* name;
    std::function<std::string(const std::string& full)> answer;
    const char* storedRibbon; // the PPD's ribbon line, as the printer's ribbon allows
};

const ConfigKind kConfigKinds[] = {
    {"NotXml", [](const std::string&) { return std::string("configuration: busy"); }, "*DefaultRibbonName: 5KdO"},
    {"NoImaging", WithoutImaging, "*DefaultRibbonName: 0YMCKO"},
    {"OneEntryMissing",
     [](const std::string& full) { return Edited(full, "<helper min=\"-50\" max=\"50\">11</helper>", ""); },
     "*DefaultRibbonName: 0YMCKO"},
    {"EntryWithoutBounds",
     [](const std::string& full) {
         return Edited(full, "<cyan min=\"-50\" max=\"50\">3</cyan>", "<cyan>3</cyan>");
     },
     "*DefaultRibbonName: 0YMCKO"},
    {"NoFeederMode",
     [](const std::string& full) {
         return WithoutImaging(Edited(full, "<feeder_mode>hopper</feeder_mode>", ""));
     },
     "*DefaultRibbonName: 0YMCKO"},
    // The ribbon not reported is not known: neither Black nor a change.
    {"NoMediaInfo", [](const std::string& full) { return WithoutImaging(Without(full, "media_info")); },
     "*DefaultRibbonName: 0YMCKO"},
    {"RibbonWithoutDescription",
     [](const std::string& full) { return WithoutImaging(Edited(full, "<description>YMCKO</description>", "")); },
     "*DefaultRibbonName: 0YMCKO"},
    {"NoMediaInfoOtherStoredRibbon", [](const std::string& full) { return WithoutImaging(Without(full, "media_info")); },
     "*DefaultRibbonName: 5KdO"},
};

class Unread : public SaveWindowTest {
protected:
    Ui::DvPrinterProperties& Form() { return m_window->Form(); }

    // A configuration rule answering with text, `times` times (always when 0).
    std::string ConfigRule(const std::string& text, int times = 0)
    {
        const std::string path = m_scratch.File("config" + std::to_string(++m_made) + ".xml");
        std::ofstream(path, std::ios::binary) << text;
        std::string rule = "{\"command\":" + std::to_string(SKC_GET_CONFIGURATION) + ",\"payload_file\":\"" + path + "\"";
        if (times > 0)
            rule += ",\"times\":" + std::to_string(times);
        return rule + "}";
    }
    // The configuration reads answered from `first` for the first `times` of
    // them (all when 0), then by the fixture with power ranges of 0 to 200.
    std::string Script(const std::string& first, int times = 0, bool wideRanges = true)
    {
        if (!wideRanges)
            return FullPrinterScript({ConfigRule(first, times)});
        return FullPrinterScript({ConfigRule(first, times), ConfigRule(WideConfig())});
    }
    // The fixture's configuration answer feeding from the hopper (as the PPD
    // says), with power ranges of 0 to 200 (so the PPD's 100 fits).
    static std::string WideConfig()
    {
        std::string wide = Edited(ReadFixture("messages/config/full_answer.xml"),
                                  "<feeder_mode>alreadyinprinter</feeder_mode>", "<feeder_mode>hopper</feeder_mode>");
        for (size_t at; (at = wide.find("min=\"-50\" max=\"50\"")) != std::string::npos;)
            wide.replace(at, 18, "min=\"0\" max=\"200\"");
        return wide;
    }

    // The shipped RK710 PPD with the given ribbon line; the window open.
    void OpenWith(const ConfigKind& kind, int times = 0, bool wideRanges = true)
    {
        m_before = Edited(ReadFile(ModelPPD("RK710")), "*DefaultRibbonName: 0YMCKO", kind.storedRibbon);
        PutPPD(m_before);
        StartCopyService();
        // The printer feeds from the hopper, as the PPD says.
        const std::string full = Edited(ReadFixture("messages/config/full_answer.xml"),
                                        "<feeder_mode>alreadyinprinter</feeder_mode>", "<feeder_mode>hopper</feeder_mode>");
        ASSERT_NE(OpenOnPrinter(Script(kind.answer(full), times, wideRanges)), nullptr);
        ASSERT_FALSE(m_window->m_bOffline);
    }

    std::vector<std::string> ConfigWrites(size_t from)
    {
        std::vector<std::string> docs;
        for (const PrinterPeer::Frame& f : FramesSince(from))
            if (f.command == SKC_SET_CONFIGURATION)
                docs.push_back(f.payload);
        return docs;
    }

    std::string m_before;
    int m_made = 0;
};

// The key of a PPD line ("*SettingsChanged:0" gives "SettingsChanged").
std::string KeyOf(const std::string& line)
{
    const size_t colon = line.find(':');
    return line.substr(1, colon == std::string::npos ? std::string::npos : colon - 1);
}

// OK with no edit: the PPD gets the flag and identity lines only, the
// printer no set-configuration, and the widgets show the PPD's values.
TEST_F(Unread, NoEditChangesOnlyTheFlagAndIdentityLinesAndSendsNothing)
{
    for (const ConfigKind& kind : kConfigKinds) {
        SCOPED_TRACE(kind.name);
        OpenWith(kind);
        EXPECT_EQ(Form().sliderYellow->value(), 100);
        EXPECT_EQ(Form().sliderKDye->value(), 100);
        EXPECT_EQ(Form().sliderIntensityK->value(), 100);
        EXPECT_EQ(Form().cmboCardSource->currentText(), "Input Hopper");

        const size_t frames = FrameCount();
        ASSERT_TRUE(RunSave(false));
        EXPECT_EQ(ConfigWrites(frames), std::vector<std::string>());
        const std::set<std::string> allowed = {"SettingsChanged", "PrinterSerialNo", "PrinterIPAddress"};
        const std::vector<LineChange> changes = ChangedLines(m_before, QueuePPDText());
        for (const LineChange& c : changes) {
            EXPECT_EQ(allowed.count(KeyOf(c.first)), 1u) << c.first << " -> " << c.second;
            // An address the printer did not give is not stored as one.
            EXPECT_EQ(c.second.find("N/A"), std::string::npos) << c.second;
        }
        EXPECT_NE(std::find(changes.begin(), changes.end(), LineChange("*SettingsChanged:0", "*SettingsChanged:1")),
                  changes.end());
        EXPECT_TRUE(m_boxes.empty()) << m_boxes[0].text.toStdString();

        delete m_window.data();
        m_links.reset();
        StopPeer(m_copyPid);
    }
}

// The fixture's answer `file` (under the message fixtures) with `from`
// replaced by `to` for each pair.
std::string FixtureEdited(const std::string& file, const std::vector<std::pair<std::string, std::string>>& edits)
{
    std::string text = ReadFixture("messages/" + file);
    for (const auto& e : edits)
        text = Edited(text, e.first, e.second);
    return text;
}

class UnreadPrinter : public Unread {
protected:
    void SetUp() override
    {
        Unread::SetUp();
        // A silent printer is waited for this long per link.
        DeviceCommunication::SetExchangeSeconds(0.5);
    }
    void TearDown() override
    {
        Unread::TearDown();
        DeviceCommunication::SetExchangeSeconds(0);
    }
    // A rule answering `command` (and `sub` when not -1) with `text`.
    std::string AnswerRule(int command, int sub, const std::string& text)
    {
        const std::string path = m_scratch.File("answer" + std::to_string(++m_made) + ".xml");
        std::ofstream(path, std::ios::binary) << text;
        std::string rule = "{\"command\":" + std::to_string(command);
        if (sub >= 0)
            rule += ",\"sub\":" + std::to_string(sub);
        return rule + ",\"payload_file\":\"" + path + "\"}";
    }
    QString Label(QLabel* label) const { return label->text(); }
};

const char* const kSilent = "{\"rules\":[],\"default\":{\"silent\":true}}";

// An untouched OK after reads that failed or left the encoder out: the
// encoding lines stay as the PPD holds them (the encoder is not known to be
// absent), and only the flag and identity lines change.
TEST_F(UnreadPrinter, UntouchedOkKeepsTheEncodingLinesOfAnEncoderNotReported)
{
    const struct {
        const char* name;
        bool silent; // else: a capabilities answer without "mag_encoder"
    } cases[] = {{"silent printer", true}, {"capabilities without the encoder", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_before = ReadFile(ModelPPD("RK710"));
        ASSERT_NE(m_before.find("\n*DefaultDisableMagEncoding: 0no\n"), std::string::npos);
        ASSERT_NE(m_before.find("\n*MagEncoderVerification:1\n"), std::string::npos);
        PutPPD(m_before);
        StartCopyService();
        const std::string script =
            c.silent ? std::string(kSilent)
                     : FullPrinterScript({AnswerRule(SKC_GET_CAPABILITIES, -1,
                                                     FixtureEdited("caps/answer_full.xml",
                                                                   {{"<mag_encoder>jis</mag_encoder>", ""}})),
                                          ConfigRule(WideConfig())});
        ASSERT_NE(OpenOnPrinter(script), nullptr);
        ASSERT_FALSE(m_window->m_bOffline);

        EXPECT_EQ(Label(Form().lblMagEncoder), kDvNoAnswerText);
        EXPECT_FALSE(Form().chkBoxDisableMagEncoding->isChecked());
        EXPECT_TRUE(Form().chkMagEncoderVerification->isChecked());

        ASSERT_TRUE(RunSave(false));
        const std::set<std::string> allowed = {"SettingsChanged", "PrinterSerialNo", "PrinterIPAddress"};
        for (const LineChange& change : ChangedLines(m_before, QueuePPDText())) {
            EXPECT_EQ(allowed.count(KeyOf(change.first)), 1u) << change.first << " -> " << change.second;
            EXPECT_EQ(change.second.find("did not answer"), std::string::npos) << change.second;
        }
        if (c.silent) { // nothing was read: no identity either
            EXPECT_EQ(ChangedLines(m_before, QueuePPDText()),
                      std::vector<LineChange>({{"*SettingsChanged:0", "*SettingsChanged:1"}}));
        }

        delete m_window.data();
        m_links.reset();
        StopPeer(m_copyPid);
    }
}

// After a printer that connects and never answers, Device Info says so in
// place of every value, rather than what a zero record would show ("Alarm",
// "NO", "0 ", "N/A", "Disabled").
TEST_F(UnreadPrinter, DeviceInfoSaysThePrinterDidNotAnswerInPlaceOfEveryValue)
{
    PutPPD(ReadFile(ModelPPD("RK710")));
    ASSERT_NE(OpenOnPrinter(kSilent), nullptr);
    ASSERT_FALSE(m_window->m_bOffline);
    for (QLabel* label :
         {Form().PrinterStatusLabel, Form().PrinterSernLabel, Form().ModelNameLabel, Form().MainBoardFWlABEL,
          Form().MACAddressLabel, Form().WirelessMACLabel, Form().PrinterTypeLabel, Form().lblMagEncoder,
          Form().IPAddressLabel, Form().WirelessIPLabel, Form().lblContactSmartCardType,
          Form().lblContactlessSmartCardType, Form().NoOfCardsPrintedLabel, Form().lblPasskeyProtection,
          Form().lblHostAuthantication, Form().DataSecurityPasswordLabel})
        EXPECT_EQ(Label(label), kDvNoAnswerText) << label->objectName().toStdString();
}

// A status refresh keeps every value its answer did not hold: a printer that
// connects but never answers, one that answers empty, and answers without
// the state, the usage counters or the network sections. The status line says
// the printer did not answer after a failed read, until an answer with the
// state; a whole answer is shown.
TEST_F(UnreadPrinter, RefreshKeepsEveryValueItsAnswerDidNotHold)
{
    PutPPD(ReadFile(ModelPPD("RK710")));
    const std::string idle = "<get_general_status><printer_state>idle</printer_state><warning>0</warning></get_general_status>";
    ASSERT_NE(OpenOnPrinter(FullPrinterScript({AnswerRule(SKC_GET_STATUS, SKC_STATUS_GENERAL, idle)})), nullptr);
    struct Shown {
        QString status, cards, address, wireless, contact;
    };
    auto shown = [this] {
        return Shown{Label(Form().PrinterStatusLabel), Label(Form().NoOfCardsPrintedLabel), Label(Form().IPAddressLabel),
                     Label(Form().WirelessIPLabel), Label(Form().lblContactSmartCardType)};
    };
    const Shown atOpen = shown();
    EXPECT_EQ(atOpen.status, "Ready");
    EXPECT_EQ(atOpen.cards, "1234 ");
    EXPECT_EQ(atOpen.address, "192.168.1.20");
    EXPECT_EQ(atOpen.wireless, "10.0.0.7");
    EXPECT_EQ(atOpen.contact, "Yes");

    std::string lacking = ReadFixture("messages/config/full_answer.xml");
    for (const char* group : {"usage_counters", "ethernet", "wireless", "internal_encoder"})
        lacking = Without(lacking, group);
    const Shown words{"The printer did not answer.", atOpen.cards, atOpen.address, atOpen.wireless, atOpen.contact};
    const struct {
        const char* name;
        std::string script;
        Shown after;
    } cases[] = {
        {"answers without the sections",
         FullPrinterScript({AnswerRule(SKC_GET_CONFIGURATION, -1, lacking),
                            AnswerRule(SKC_GET_STATUS, SKC_STATUS_GENERAL,
                                       "<get_general_status><warning>0</warning></get_general_status>")}),
         atOpen},
        // A failed read: the status line says so.
        {"connects, never answers", kSilent, words},
        {"answers empty", "{\"rules\":[],\"default\":{}}", words},
        // An answer without the state leaves the words.
        {"answers without the sections again",
         FullPrinterScript({AnswerRule(SKC_GET_CONFIGURATION, -1, lacking),
                            AnswerRule(SKC_GET_STATUS, SKC_STATUS_GENERAL,
                                       "<get_general_status><warning>0</warning></get_general_status>")}),
         words},
        {"answers whole",
         FullPrinterScript({AnswerRule(SKC_GET_CONFIGURATION, -1,
                                       FixtureEdited("config/full_answer.xml",
                                                     {{"<num_cards_printed>1234<", "<num_cards_printed>1300<"},
                                                      {"<ip_address>192.168.1.20<", "<ip_address>192.168.1.21<"}})),
                            AnswerRule(SKC_GET_STATUS, SKC_STATUS_GENERAL,
                                       "<get_general_status><printer_state>printing</printer_state></get_general_status>")}),
         Shown{"Printing", "1300 ", "192.168.1.21", "10.0.0.7", "Yes"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_links.reset();
        m_links.reset(new PrinterLinks(c.script));
        ASSERT_TRUE(m_links->Started());
        m_window->GetPrinterStatus();
        EXPECT_GE(m_links->Connections(), 1); // the refresh did reach the printer
        const Shown now = shown();
        EXPECT_EQ(now.status, c.after.status);
        EXPECT_EQ(now.cards, c.after.cards);
        EXPECT_EQ(now.address, c.after.address);
        EXPECT_EQ(now.wireless, c.after.wireless);
        EXPECT_EQ(now.contact, c.after.contact);
    }
}

// An intensity the user edits reaches the PPD even when the printer's
// intensities are not known; it goes to the printer only within a
// configuration read whole on the save's own link.
TEST_F(Unread, AnEditedIntensityReachesThePPDAndThePrinterOnlyFromAWholeRead)
{
    const struct {
        const ConfigKind& kind;
        int times; // configuration answers of that kind; the fixture's afterwards
        bool wideRanges; // the later answers' power ranges: 0..200, else the fixture's -50..50
        const char* unsent; // why the intensities were not sent; null: sent
    } cases[] = {
        {kConfigKinds[0], 0, true, "(the printer did not report its current ones)"},
        {kConfigKinds[1], 0, true, "(the printer did not report its current ones)"},
        {kConfigKinds[2], 0, true, "(the printer did not report its current ones)"},
        {kConfigKinds[1], 3, true, nullptr}, // the three reads at open; the save's is whole
        {kConfigKinds[1], 3, false, "(outside the printer's range)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind.name) + " " + std::to_string(c.times) + (c.wideRanges ? " wide" : ""));
        OpenWith(c.kind, c.times, c.wideRanges);
        Form().chkYMCRatio->setChecked(false);
        Form().sliderYellow->setValue(110);

        const size_t frames = FrameCount();
        ASSERT_TRUE(RunSave(true));
        const std::vector<LineChange> changes = ChangedLines(m_before, QueuePPDText());
        EXPECT_NE(std::find(changes.begin(), changes.end(), LineChange("*IntensityYellow:100", "*IntensityYellow:110")),
                  changes.end());
        const std::vector<PrinterPeer::Frame> seen = FramesSince(frames);
        const std::vector<std::string> writes = ConfigWrites(frames);
        ASSERT_EQ(m_boxes.size(), 1u);
        if (c.unsent == nullptr) {
            ASSERT_EQ(writes.size(), 1u);
            EXPECT_NE(writes[0].find("<yellow min=\"0\" max=\"200\">110</yellow>"), std::string::npos) << writes[0];
            EXPECT_NE(writes[0].find("<magenta min=\"0\" max=\"200\">100</magenta>"), std::string::npos) << writes[0];
            // What the save does not set, as the printer reported it just before.
            EXPECT_NE(writes[0].find("<k-dye min=\"0\" max=\"200\">6</k-dye>"), std::string::npos) << writes[0];
            EXPECT_NE(writes[0].find("<overlay min=\"0\" max=\"200\">7</overlay>"), std::string::npos) << writes[0];
            // The read it was built from came on the same link, just before.
            int readOn = -1, writeOn = -2;
            for (const PrinterPeer::Frame& f : seen) {
                if (f.command == SKC_GET_CONFIGURATION)
                    readOn = f.connection;
                if (f.command == SKC_SET_CONFIGURATION) {
                    writeOn = f.connection;
                    break;
                }
            }
            EXPECT_EQ(readOn, writeOn);
            EXPECT_EQ(m_boxes[0].text.toStdString(), kSaved);
        } else {
            EXPECT_EQ(writes, std::vector<std::string>());
            EXPECT_EQ(m_boxes[0].icon, QMessageBox::Warning);
            EXPECT_NE(m_boxes[0].text.indexOf(QString("not sent to the printer: the print intensities ") + c.unsent), -1)
                << m_boxes[0].text.toStdString();
        }

        delete m_window.data();
        m_links.reset();
        StopPeer(m_copyPid);
    }
}

// The status refresh moves the card-source choice only when the printer
// reports another mode than at its last answer; a choice made meanwhile
// stays and is what Apply saves.
TEST_F(Unread, RefreshKeepsAPendingCardSourceAndFollowsAChangedPrinterMode)
{
    PutPPD(ReadFile(ModelPPD("RK710")));
    StartCopyService();
    const std::string full = ReadFixture("messages/config/full_answer.xml");
    const std::string hopper = m_scratch.File("hopper.xml");
    std::ofstream(hopper) << Edited(full, "<feeder_mode>alreadyinprinter</feeder_mode>", "<feeder_mode>hopper</feeder_mode>");
    const std::string manual = m_scratch.File("manual.xml");
    std::ofstream(manual) << Edited(full, "<feeder_mode>alreadyinprinter</feeder_mode>", "<feeder_mode>manual</feeder_mode>");
    const std::string noMode = m_scratch.File("nomode.xml");
    std::ofstream(noMode) << Edited(full, "<feeder_mode>alreadyinprinter</feeder_mode>", "");
    auto rule = [](const std::string& file, int times) {
        std::string r = "{\"command\":" + std::to_string(SKC_GET_CONFIGURATION) + ",\"payload_file\":\"" + file + "\"";
        return r + (times > 0 ? ",\"times\":" + std::to_string(times) : std::string()) + "}";
    };
    // Open (three reads) and the first refresh: hopper; then an answer
    // without a mode and one that is not XML; then manual.
    const std::string notXml = m_scratch.File("notxml.xml");
    std::ofstream(notXml) << "busy";
    ASSERT_NE(OpenOnPrinter(FullPrinterScript(
                  {rule(hopper, 4), rule(noMode, 1), rule(notXml, 1), rule(manual, 0)})),
              nullptr);
    EXPECT_EQ(Form().cmboCardSource->currentText(), "Input Hopper");

    Form().cmboCardSource->setCurrentIndex(2); // "Auto feed", not applied yet
    for (const char* answer : {"hopper again", "no mode", "not XML"}) {
        SCOPED_TRACE(answer);
        m_window->GetPrinterStatus();
        EXPECT_EQ(Form().cmboCardSource->currentText(), "Auto feed");
    }
    m_window->GetPrinterStatus(); // the printer now feeds by hand
    EXPECT_EQ(Form().cmboCardSource->currentText(), "Manual Feed Slot");
    EXPECT_TRUE(IsManualFeed());
    m_window->GetPrinterStatus(); // still manual: a new choice stays
    Form().cmboCardSource->setCurrentIndex(2);
    m_window->GetPrinterStatus();
    EXPECT_EQ(Form().cmboCardSource->currentText(), "Auto feed");

    ASSERT_TRUE(RunSave(false));
    EXPECT_NE(QueuePPDText().find("\n*DefaultCardSource: 3Auto\n"), std::string::npos);
}

// The manual-feed flag is the printer's only once an answer gave the feeder
// mode (the Sensors page shows "NA" till then): not at an open whose reads
// lacked it, whatever an earlier window left; from the refresh that gave it.
TEST_F(Unread, TheFeederModeCountsAsReadOnlyOnceAnAnswerGaveIt)
{
    PutPPD(ReadFile(ModelPPD("RK710")));
    const std::string full = ReadFixture("messages/config/full_answer.xml");
    const std::string noMode = m_scratch.File("nomode.xml");
    std::ofstream(noMode) << Edited(full, "<feeder_mode>alreadyinprinter</feeder_mode>", "");
    const std::string configRule =
        "{\"command\":" + std::to_string(SKC_GET_CONFIGURATION) + ",\"payload_file\":\"" + noMode + "\"}";
    SetManualFeedRead(true);
    ASSERT_NE(OpenOnPrinter(FullPrinterScript({configRule})), nullptr);
    m_window->GetPrinterStatus();
    EXPECT_FALSE(ManualFeedRead());
    m_links.reset();
    m_links.reset(new PrinterLinks(FullPrinterScript()));
    ASSERT_TRUE(m_links->Started());
    m_window->GetPrinterStatus();
    EXPECT_TRUE(ManualFeedRead());
    SetManualFeed(false);
}

// The flag is the printer's feeder mode only while no other write followed
// the read: the PPD's card source loaded, a save whose link did not answer,
// the stored card source shown each leave the mark cleared, whatever the
// flag; the next read that gives the mode sets it again.
TEST_F(Unread, EveryWriteOfTheManualFeedFlagButAReadClearsItsMark)
{
    PutPPD(Edited(ReadFile(ModelPPD("RK710")), "*DefaultCardSource: 1Feeder", "*DefaultCardSource: 2InPrinter"));
    StartCopyService();
    const std::string manual = m_scratch.File("manual.xml");
    std::ofstream(manual) << Edited(ReadFixture("messages/config/full_answer.xml"),
                                    "<feeder_mode>alreadyinprinter</feeder_mode>", "<feeder_mode>manual</feeder_mode>");
    const std::string configRule =
        "{\"command\":" + std::to_string(SKC_GET_CONFIGURATION) + ",\"payload_file\":\"" + manual + "\"}";
    ASSERT_NE(OpenOnPrinter(FullPrinterScript({configRule})), nullptr);
    const struct {
        const char* name;
        std::function<void()> write;
        bool manual; // the flag after the write
    } cases[] = {
        {"the PPD loaded", [&] { m_window->LoadPPDSettings(); }, false},
        {"the stored card source shown", [&] { m_window->ShowStoredCardSource(1); }, false},
        {"the stored manual card source shown", [&] { m_window->ShowStoredCardSource(0); }, true},
        // Last: the printer stays gone.
        {"a save whose link did not answer",
         [&] {
             UnreachablePrinter gone;
             Form().cmboCardSource->setCurrentIndex(2); // Auto feed
             EXPECT_TRUE(RunSave(false));
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_window->GetPrinterStatus();
        ASSERT_TRUE(ManualFeedRead());
        ASSERT_TRUE(IsManualFeed());
        c.write();
        EXPECT_FALSE(ManualFeedRead());
        EXPECT_EQ(IsManualFeed(), c.manual);
    }
    SetManualFeed(false);
}

// An edit whose line the PPD lacks: the rest is stored and the message
// names what was not, in place of the success text.
TEST_F(Unread, AnEditWithoutItsLineIsNamedAndTheRestStored)
{
    m_before = ReadFile(ModelPPD("RK710"));
    m_before = Edited(m_before, "*FrontOvBMP:\"\"\n", "");
    m_before = Edited(m_before, "*FrontOvRotate:0", "*FrontOvRotate: 0");
    PutPPD(m_before);
    StartCopyService();
    ASSERT_NE(OpenOnPrinter(FullPrinterScript()), nullptr);
    m_window->m_workingCardSetup.FrontOverlay.ovType = 2;
    std::strcpy(m_window->m_workingCardSetup.FrontOverlay.ovBmpFileName, "/home/u/logo.bmp");
    m_window->m_workingCardSetup.FrontOverlay.ovRotate = 1;
    Form().cmboOrientation->setCurrentIndex(1);

    ASSERT_TRUE(RunSave(true));
    const std::string after = QueuePPDText();
    EXPECT_NE(after.find("\n*FrontOvType:2\n"), std::string::npos);
    EXPECT_NE(after.find("\n*DefaultOrientation: 1Portrait\n"), std::string::npos);
    EXPECT_NE(after.find("\n*FrontOvRotate: 0\n"), std::string::npos);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].icon, QMessageBox::Warning);
    const std::string text = m_boxes[0].text.toStdString();
    EXPECT_NE(text.find("no line for them: FrontOvBMP, FrontOvRotate."), std::string::npos) << text;
    EXPECT_EQ(text.find("Changes have been applied successfully"), std::string::npos) << text;
}

// A PPD whose lines end in a lone CR is edited like any other.
TEST_F(Unread, LinesEndingInALoneCarriageReturnAreEdited)
{
    std::string text = ReadFile(ModelPPD("RK710"));
    for (size_t at; (at = text.find('\n')) != std::string::npos;)
        text[at] = '\r';
    m_before = text;
    PutPPD(m_before);
    StartCopyService();
    ASSERT_NE(OpenOnPrinter(FullPrinterScript()), nullptr);
    Form().cmboOrientation->setCurrentIndex(1);
    ASSERT_TRUE(RunSave(true));
    const std::string after = QueuePPDText();
    EXPECT_NE(after.find("\r*DefaultOrientation: 1Portrait\r"), std::string::npos);
    EXPECT_NE(after.find("\r*SettingsChanged:1\r"), std::string::npos);
    EXPECT_EQ(after.find('\n'), std::string::npos);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text.toStdString(), kSaved);
}

// The service replaced the PPD but its reply did not come in time: the
// bytes read back decide, so the save counts and the printer is told.
TEST_F(Unread, AReplyTimeoutIsDecidedByThePPDReadBack)
{
    const struct {
        const char* name;
        bool copies;
        bool saved;
    } cases[] = {{"copied", true, true}, {"not copied", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_before = ReadFile(ModelPPD("RK710"));
        PutPPD(m_before);
        StartCopyService("{\"reply\":\"silence\"}", c.copies ? "" : m_scratch.File("elsewhere"));
        DvRootCopyService::SetReplyTimeout(0.5); // the silent service is waited for
        ASSERT_NE(OpenOnPrinter(FullPrinterScript()), nullptr);
        Form().cmboOrientation->setCurrentIndex(1);
        Form().cmboCardSource->setCurrentIndex(2);

        const size_t frames = FrameCount();
        EXPECT_EQ(RunSave(true), c.saved);
        ASSERT_EQ(m_boxes.size(), 1u);
        bool feederSent = false;
        for (const std::string& doc : ConfigWrites(frames))
            feederSent = feederSent || doc.find("<feeder_mode>auto</feeder_mode>") != std::string::npos;
        EXPECT_EQ(feederSent, c.saved);
        EXPECT_EQ(QueuePPDText().find("\n*DefaultOrientation: 1Portrait\n") != std::string::npos, c.saved);
        if (c.saved)
            EXPECT_EQ(m_boxes[0].text.toStdString(), kSaved);
        else
            EXPECT_NE(m_boxes[0].text.indexOf("did not answer"), -1) << m_boxes[0].text.toStdString();

        delete m_window.data();
        m_links.reset();
        StopPeer(m_copyPid);
    }
}

} // namespace
