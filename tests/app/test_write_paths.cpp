// Every way the settings program writes the printer's configuration, against
// the printer stand-in answering its configuration reads in each shape: not
// at all, without the section the write carries, with part of it, whole; and
// with reads that differ: the open's read failing or lacking the section
// before whole ones, the read at the press differing from the earlier ones,
// or failing after them. What the printer then got, the PPD lines after, and
// what the user is told: nothing the printer did not report goes back to it,
// an edit on a whole read does with every other field as that read said it,
// and a refused write names what was not sent.
#include "ui_DvPrinterProperties.h" // generated for this program
#include "ui_ToolsDlg.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ConfigAnswer.h"
#include "DeviceCommunication.h"
#include "DialogCloser.h"
#include "EthernetCommunication.h"
#include "PrinterContext.h"
#include "SaveWindowTest.h"
#include "ToolsDlg.h"

using namespace dvtest;

namespace {

// The fixture's answer made whole for every section the program writes: all
// sixteen mechanical offsets, and the feeder mode the PPD names.
std::string WholeAnswer()
{
    std::string text = ReadFixture("messages/config/full_answer.xml");
    text = Cut(text, "<feeder_mode>alreadyinprinter</feeder_mode>", "<feeder_mode>hopper</feeder_mode>");
    // Power ranges that hold the PPD's intensities, so the open changes none.
    for (size_t at; (at = text.find("min=\"-50\" max=\"50\"")) != std::string::npos;)
        text.replace(at, 18, "min=\"0\" max=\"200\"");
    // An x-resin inside its range, unlike the PPD's silver intensities.
    text = Cut(text, "<x-resin min=\"0\" max=\"200\">-60<", "<x-resin min=\"0\" max=\"200\">50<");
    std::string mech = "<mech_adjustments>";
    int value = 1;
    for (const char* name :
         {"film_print_x_offset", "film_print_y_offset", "film_transfer_start_offset", "card_center_x_offset",
          "card_mag_x_offset", "card_smart_card_x_offset", "card_smart_card_lf_x_offset",
          "card_smart_card_hf_x_offset", "card_smart_card_uhf_x_offset", "card_center_y_offset",
          "flipper_sensor_offset", "card_transfer_start_y_offset", "card_transfer_end_y_offset",
          "card_transfer_roll_y_offset", "film_end_roll_transfer_offset", "film_extra_transfer_takeup_move"})
        mech += std::string("<") + name + " min=\"-100\" max=\"100\">" + std::to_string(value++) + "</" + name + ">";
    mech += "</mech_adjustments>";
    const size_t from = text.find("<mech_adjustments>");
    const std::string close = "</mech_adjustments>";
    text.replace(from, text.find(close) + close.size() - from, mech);
    return text;
}

// A section as the answer may leave it out: the element(s) that carry it,
// the cut that leaves part of it, and changes a later read may bring.
struct Section {
    const char* name;                  // as the refusal names it
    std::vector<const char*> elements; // what the write sends; none may go out unread
    std::vector<const char*> missing;  // elements removed for "section missing"
    const char* partFrom;              // one field, removed for "section partial"
    // Fields no path edits, as the whole answer has them and as a later read
    // has them.
    std::vector<std::pair<const char*, const char*>> later;
};

// Later, also every power value the window's writes may lay over a read:
// none may go back as the earlier reads said it.
const Section kImaging{"the print intensities",
                       {"imaging_parameters"},
                       {"imaging_parameters"},
                       "<uv_back min=\"0\" max=\"200\">9</uv_back>",
                       {{"<uv_back min=\"0\" max=\"200\">9<", "<uv_back min=\"0\" max=\"200\">19<"},
                        {"<x-resin min=\"0\" max=\"200\">50<", "<x-resin min=\"0\" max=\"200\">70<"},
                        {"<overlay min=\"0\" max=\"200\">7<", "<overlay min=\"0\" max=\"200\">17<"},
                        {"<k-dye min=\"0\" max=\"200\">6<", "<k-dye min=\"0\" max=\"200\">16<"},
                        {"<magenta min=\"0\" max=\"200\">2<", "<magenta min=\"0\" max=\"200\">12<"},
                        {"<k-resin_back min=\"0\" max=\"200\">5<", "<k-resin_back min=\"0\" max=\"200\">15<"}}};
const Section kMech{"the mechanical offsets and USB time-outs",
                    {"mech_adjustments", "usb_timeout"},
                    {"mech_adjustments"},
                    "<card_center_x_offset min=\"-100\" max=\"100\">4</card_center_x_offset>",
                    {{"<card_smart_card_x_offset min=\"-100\" max=\"100\">6<",
                      "<card_smart_card_x_offset min=\"-100\" max=\"100\">16<"},
                     {"<card_smart_card_lf_x_offset min=\"-100\" max=\"100\">7<",
                      "<card_smart_card_lf_x_offset min=\"-100\" max=\"100\">17<"},
                     {"<card_smart_card_uhf_x_offset min=\"-100\" max=\"100\">9<",
                      "<card_smart_card_uhf_x_offset min=\"-100\" max=\"100\">19<"},
                     {"<card_center_x_offset min=\"-100\" max=\"100\">4<",
                      "<card_center_x_offset min=\"-100\" max=\"100\">14<"}}};
const Section kCleaning{"the cleaning settings",
                        {"cleaning_thresholds", "cleaning"},
                        {"cleaning_thresholds"},
                        "<pre_warning min=\"0\" max=\"500\">50</pre_warning>",
                        {{"<pre_warning min=\"0\" max=\"500\">50<", "<pre_warning min=\"0\" max=\"600\">80<"}}};
const Section kEthernet{"the wired network settings",
                        {"ethernet"},
                        {"ethernet"},
                        "<gateway>192.168.1.1</gateway>",
                        {{"<gateway>192.168.1.1<", "<gateway>192.168.1.254<"},
                         {"<subnet_mask>255.255.255.0<", "<subnet_mask>255.255.0.0<"}}};

// What one configuration read answers.
enum class Answer { Fails, SectionMissing, SectionPartial, Whole, Later };

std::string AnswerText(const Section& s, Answer answer)
{
    const std::string whole = WholeAnswer();
    switch (answer) {
    case Answer::Fails:
        return "configuration: busy";
    case Answer::SectionMissing: {
        std::string text = whole;
        for (const char* element : s.missing)
            text = WithoutElement(text, element);
        return text;
    }
    case Answer::SectionPartial:
        return Cut(whole, s.partFrom);
    case Answer::Later: {
        std::string text = whole;
        for (const auto& change : s.later)
            text = Cut(text, change.first, change.second);
        return text;
    }
    case Answer::Whole:
        break;
    }
    return whole;
}

// The answers of the reads in turn: the window's open, then any read up to
// the press (a page chosen, a dialog opened), then from the press on.
struct Shape {
    const char* name;
    Answer open, page, press;
};
const Shape kShapes[] = {
    {"read fails", Answer::Fails, Answer::Fails, Answer::Fails},
    {"section missing", Answer::SectionMissing, Answer::SectionMissing, Answer::SectionMissing},
    {"section partial", Answer::SectionPartial, Answer::SectionPartial, Answer::SectionPartial},
    {"whole", Answer::Whole, Answer::Whole, Answer::Whole},
    {"open read fails, then whole", Answer::Fails, Answer::Whole, Answer::Whole},
    {"open read lacks the section, then whole", Answer::SectionMissing, Answer::Whole, Answer::Whole},
    {"read at the press differs", Answer::Whole, Answer::Whole, Answer::Later},
    {"read at the press fails", Answer::Whole, Answer::Whole, Answer::Fails},
};

// Types into a field as a user can: not into one that is disabled.
void Type(QLineEdit* edit, const char* text)
{
    if (edit->isEnabled())
        edit->setText(QString::fromLatin1(text));
}

class WritePaths;

// One way of writing: what it edits and does, and what a whole read sends.
struct WritePath {
    const char* name;
    const Section& section;
    std::function<void(WritePaths&)> run;
    std::vector<std::string> sentWhenWhole;  // parts of the one write a whole read gives
    std::vector<LineChange> ppdChanges;      // the PPD lines it changes, whatever the shape
    const char* refusal;                     // part of the message of a refused write
    bool feederAlways = false;               // the card source goes whatever the shape
    // Parts of the one write when the read at the press differs from the
    // earlier ones in fields nobody edited (Section::later).
    std::vector<std::string> sentWhenLater = {};
};

class WritePaths : public SaveWindowTest {
public:
    Ui::DvPrinterProperties& Form() { return m_window->Form(); }

    void Open(const Section& section, const Shape& shape)
    {
        m_before = ReadFile(ModelPPD("RK710"));
        PutPPD(m_before);
        StartCopyService();
        m_opened = m_scratch.File("opened");
        m_pressed = m_scratch.File("pressed");
        QFile::remove(QString::fromStdString(m_opened));
        QFile::remove(QString::fromStdString(m_pressed));
        ASSERT_NE(OpenOnPrinter(FullPrinterScript({ConfigAnswerRule(AnswerText(section, shape.open), -1, m_opened),
                                                   ConfigAnswerRule(AnswerText(section, shape.page), -1, m_pressed),
                                                   ConfigAnswerRule(AnswerText(section, shape.press))})),
                  nullptr);
        ASSERT_FALSE(m_window->m_bOffline);
        Touch(m_opened);
    }
    // The user's edits are made: reads from now on are the press's.
    void Press() { Touch(m_pressed); }

    // A panel dialog from its window button, ended by OK after `edit`.
    void PanelOk(const char* ribbon, const char* button, const char* ok, const char* spin, const char* typeBox)
    {
        Form().lblRibbonType->setText(ribbon);
        MessageBoxCatcher boxes;
        {
            DialogCloser closer(ok, spin, [=](QDialog& d) {
                d.findChild<QComboBox*>(typeBox)->setCurrentIndex(1);
                d.findChild<QSpinBox*>(spin)->setValue(12);
            });
            QPushButton* b = m_window->findChild<QPushButton*>(button);
            b->show();
            b->setEnabled(true);
            Press();
            b->click();
            EXPECT_EQ(closer.Dialogs().size(), 1u);
        }
        m_boxes = boxes.Seen();
    }

    // A panel dialog from its window button, ended by Cancel after an edit.
    void PanelCancel(const char* ribbon, const char* button, const char* cancel, const char* spin)
    {
        Form().lblRibbonType->setText(ribbon);
        MessageBoxCatcher boxes;
        DialogCloser closer(cancel, spin, [=](QDialog& d) { d.findChild<QSpinBox*>(spin)->setValue(12); });
        QPushButton* b = m_window->findChild<QPushButton*>(button);
        b->show();
        b->setEnabled(true);
        b->click();
        EXPECT_EQ(closer.Dialogs().size(), 1u);
    }

    // The Tools dialog as the window hands it over, on `page`, with `edit`
    // made, then `press` (Apply or Restore Defaults).
    void Tools(void (ToolsDlg::*page)(), std::function<void(Ui::ToolsDlg&)> edit, void (ToolsDlg::*press)())
    {
        Serak::SKPrinterInfo identity = m_window->m_printerInfo;
        std::strcpy(identity.printhead_serial, "AB-12345"); // a serial the page takes
        ToolsDlg tools(m_window);
        tools.m_shown = m_window->m_printerConfig;
        tools.m_pPrinterInfo = &identity;
        tools.m_nCleaningCardCount = 300;
        (tools.*page)();
        edit(*tools.ui);
        Press();
        MessageBoxCatcher boxes(QMessageBox::Ok);
        (tools.*press)();
        m_boxes = boxes.Seen();
    }

    std::string m_before;

private:
    static void Touch(const std::string& path)
    {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    std::string m_opened, m_pressed;
};

std::vector<WritePath> Paths()
{
    auto save = [](bool apply) {
        return [apply](WritePaths& t) {
            t.Form().chkYMCRatio->setChecked(false);
            t.Form().sliderYellow->setValue(110);
            t.Form().cmboCardSource->setCurrentIndex(2); // Auto feed
            t.Press();
            ASSERT_TRUE(t.RunSave(apply));
        };
    };
    const std::vector<LineChange> saved = {{"*IntensityYellow:100", "*IntensityYellow:110"},
                                           {"*YMCRatio:1", "*YMCRatio:0"},
                                           {"*DefaultCardSource: 1Feeder", "*DefaultCardSource: 3Auto"}};
    auto cleaning = [](Ui::ToolsDlg& ui) { Type(ui.txtCleanInterval, "1500"); };
    return {
        {"window Apply", kImaging, save(true),
         {"<yellow min=\"0\" max=\"200\">110<", "<uv_back min=\"0\" max=\"200\">9<",
          "<x-resin min=\"0\" max=\"200\">50<"},
         saved, "not sent to the printer: the print intensities (the printer did not report its current ones)", true,
         {"<yellow min=\"0\" max=\"200\">110<", "<uv_back min=\"0\" max=\"200\">19<",
          "<x-resin min=\"0\" max=\"200\">70<", "<overlay min=\"0\" max=\"200\">17<",
          "<k-dye min=\"0\" max=\"200\">16<", "<magenta min=\"0\" max=\"200\">100<",
          "<k-resin_back min=\"0\" max=\"200\">100<"}},
        {"window OK", kImaging, save(false),
         {"<yellow min=\"0\" max=\"200\">110<", "<uv_back min=\"0\" max=\"200\">9<",
          "<x-resin min=\"0\" max=\"200\">50<"},
         saved, "not sent to the printer: the print intensities (the printer did not report its current ones)", true,
         {"<yellow min=\"0\" max=\"200\">110<", "<uv_back min=\"0\" max=\"200\">19<",
          "<x-resin min=\"0\" max=\"200\">70<", "<overlay min=\"0\" max=\"200\">17<",
          "<k-dye min=\"0\" max=\"200\">16<", "<magenta min=\"0\" max=\"200\">100<",
          "<k-resin_back min=\"0\" max=\"200\">100<"}},
        // Only the silver dialog's OK makes the x-resin the user's: after a
        // Cancel the printer's own goes back, as the read at the save gives it.
        {"window Apply after a cancelled silver dialog", kImaging,
         [save](WritePaths& t) {
             t.PanelCancel("YMCKO", "btnFrontSrExtract", "btnSDCancel", "spinSrIntensity");
             save(true)(t);
         },
         {"<yellow min=\"0\" max=\"200\">110<", "<x-resin min=\"0\" max=\"200\">50<"}, saved,
         "not sent to the printer: the print intensities (the printer did not report its current ones)", true,
         {"<yellow min=\"0\" max=\"200\">110<", "<x-resin min=\"0\" max=\"200\">70<",
          "<uv_back min=\"0\" max=\"200\">19<"}},
        {"overlay OK", kImaging,
         [](WritePaths& t) { t.PanelOk("YMCKO", "btnFrontOv", "btnOvOk", "spinOvIntensity", "cboOvtype"); },
         {"<overlay min=\"0\" max=\"200\">12<", "<uv_back min=\"0\" max=\"200\">9<"}, {},
         "Not sent to the printer: the overlay intensity (the printer did not report its current ones).", false,
         {"<overlay min=\"0\" max=\"200\">12<", "<uv_back min=\"0\" max=\"200\">19<",
          "<x-resin min=\"0\" max=\"200\">70<", "<k-dye min=\"0\" max=\"200\">16<",
          "<magenta min=\"0\" max=\"200\">12<", "<k-resin_back min=\"0\" max=\"200\">15<"}},
        {"laminate OK", kImaging,
         [](WritePaths& t) { t.PanelOk("YMCKLL", "btnFrontOv", "btnLOk", "spinLamIntensity", "cboLtype"); },
         {"<overlay min=\"0\" max=\"200\">12<", "<uv_back min=\"0\" max=\"200\">9<"}, {},
         "Not sent to the printer: the overlay intensity (the printer did not report its current ones).", false,
         {"<overlay min=\"0\" max=\"200\">12<", "<uv_back min=\"0\" max=\"200\">19<",
          "<x-resin min=\"0\" max=\"200\">70<", "<k-dye min=\"0\" max=\"200\">16<",
          "<magenta min=\"0\" max=\"200\">12<", "<k-resin_back min=\"0\" max=\"200\">15<"}},
        {"silver OK", kImaging,
         [](WritePaths& t) { t.PanelOk("YMCKO", "btnFrontSrExtract", "btnSDOk", "spinSrIntensity", "cboSDtype"); },
         {"<x-resin min=\"0\" max=\"200\">12<", "<uv_back min=\"0\" max=\"200\">9<"}, {},
         "Not sent to the printer: the silver intensity (the printer did not report its current ones).", false,
         {"<x-resin min=\"0\" max=\"200\">12<", "<uv_back min=\"0\" max=\"200\">19<",
          "<overlay min=\"0\" max=\"200\">17<", "<k-dye min=\"0\" max=\"200\">16<",
          "<magenta min=\"0\" max=\"200\">12<", "<k-resin_back min=\"0\" max=\"200\">15<"}},
        {"Tools cleaning Apply", kCleaning,
         [cleaning](WritePaths& t) { t.Tools(&ToolsDlg::btnCleaningClicked, cleaning, &ToolsDlg::btnOKClicked); },
         {"<alcohol_card_cleaning min=\"500\" max=\"5000\">1500<", "<pre_warning min=\"0\" max=\"500\">50<",
          "<cleaning_deadline_is_soft>enabled<"},
         {}, "Not sent to the printer: the cleaning settings (the printer did not report them).", false,
         {"<alcohol_card_cleaning min=\"500\" max=\"5000\">1500<", "<pre_warning min=\"0\" max=\"600\">80<",
          "<cleaning_deadline_is_soft>enabled<"}},
        {"Tools Restore Defaults", kCleaning,
         [](WritePaths& t) {
             t.Tools(&ToolsDlg::btnCleaningClicked, [](Ui::ToolsDlg&) {}, &ToolsDlg::btnDefaultClicked);
         },
         {"<alcohol_card_cleaning min=\"500\" max=\"5000\">1000<", "<pre_warning min=\"0\" max=\"500\">20<",
          "<cleaning_deadline_is_soft>enabled<"},
         {}, "Not sent to the printer: the cleaning settings (the printer did not report them).", false,
         {"<alcohol_card_cleaning min=\"500\" max=\"5000\">1000<", "<pre_warning min=\"0\" max=\"600\">20<",
          "<cleaning_deadline_is_soft>enabled<"}},
        {"Tools calibration Apply (resistance)", kImaging,
         [](WritePaths& t) {
             t.Tools(&ToolsDlg::btnOffsetsClicked, [](Ui::ToolsDlg& ui) { Type(ui.ResistanceLineEdit, "3100"); },
                     &ToolsDlg::btnOKClicked);
         },
         {"<printhead_resistance min=\"1000\" max=\"4000\">3100<", "<uv_back min=\"0\" max=\"200\">9<"}, {},
         "the print-head resistance and power adjustments", false,
         {"<printhead_resistance min=\"1000\" max=\"4000\">3100<", "<uv_back min=\"0\" max=\"200\">19<",
          "<x-resin min=\"0\" max=\"200\">70<", "<overlay min=\"0\" max=\"200\">17<",
          "<k-dye min=\"0\" max=\"200\">16<", "<magenta min=\"0\" max=\"200\">12<",
          "<k-resin_back min=\"0\" max=\"200\">15<"}},
        {"Tools calibration Apply (offsets)", kMech,
         [](WritePaths& t) {
             t.Tools(&ToolsDlg::btnOffsetsClicked, [](Ui::ToolsDlg& ui) { Type(ui.HFOffsetLineEdit, "-42"); },
                     &ToolsDlg::btnOKClicked);
         },
         {"<card_smart_card_hf_x_offset min=\"-100\" max=\"100\">-42<", "<card_center_x_offset min=\"-100\" "
                                                                         "max=\"100\">4<",
          "<write min=\"100\" max=\"5000\">5000<"},
         {}, "the mechanical offsets and USB time-outs", false,
         {"<card_smart_card_hf_x_offset min=\"-100\" max=\"100\">-42<",
          "<card_smart_card_x_offset min=\"-100\" max=\"100\">16<",
          "<card_smart_card_lf_x_offset min=\"-100\" max=\"100\">17<",
          "<card_smart_card_uhf_x_offset min=\"-100\" max=\"100\">19<",
          "<card_center_x_offset min=\"-100\" max=\"100\">14<", "<write min=\"100\" max=\"5000\">5000<"}},
        {"Tools wired network Apply", kEthernet,
         [](WritePaths& t) {
             // The page is editable as a USB printer shows it: the links
             // reach the same stand-in without the network flag.
             const bool network = IsNetworkPrinter();
             SetNetworkPrinter(false);
             DeviceCommunication::SetTransportBuilder([](const std::string&, bool) {
                 return DeviceCommunication::TransportChoice{new EthernetCommunication("127.0.0.1", true), true};
             });
             t.Tools(&ToolsDlg::btnWiredNetworkClicked,
                     [](Ui::ToolsDlg& ui) { Type(ui.txtWiredIP, "192.168.001.021"); }, &ToolsDlg::btnOKClicked);
             DeviceCommunication::SetTransportBuilder(nullptr);
             SetNetworkPrinter(network);
         },
         {"<ip_address>192.168.1.21<", "<gateway>192.168.1.1<", "<subnet_mask>255.255.255.0<",
          "<dhcp>disabled<", "<snmp>enabled<"},
         {}, "Not sent to the printer: the wired network settings (the printer did not report them).", false,
         {"<ip_address>192.168.1.21<", "<gateway>192.168.1.254<", "<subnet_mask>255.255.0.0<", "<dhcp>disabled<",
          "<snmp>enabled<"}},
    };
}

std::string KeyOf(const std::string& line)
{
    const size_t colon = line.find(':');
    return line.substr(1, colon == std::string::npos ? std::string::npos : colon - 1);
}

// One table: the paths as parameters (a program run each, so that each stays
// well inside the test time-out), the answer shapes within.
class EveryPath : public WritePaths, public testing::WithParamInterface<size_t> {};

TEST_P(EveryPath, NothingUnreadIsSentAndEveryRefusalIsNamed)
{
    const std::vector<WritePath> paths = Paths();
    {
        const WritePath& path = paths.at(GetParam());
        for (const Shape& shape : kShapes) {
            SCOPED_TRACE(std::string(path.name) + ", " + shape.name);
            Open(path.section, shape);
            const size_t frames = FrameCount();
            path.run(*this);

            std::vector<std::string> writes;
            for (const PrinterPeer::Frame& f : FramesSince(frames))
                if (f.command == SKC_SET_CONFIGURATION)
                    writes.push_back(f.payload);
            std::vector<std::string> sectionWrites;
            bool feederSent = false;
            for (const std::string& doc : writes) {
                bool section = false;
                for (const char* element : path.section.elements)
                    section = section || doc.find(std::string("<") + element + ">") != std::string::npos;
                if (section)
                    sectionWrites.push_back(doc);
                else
                    feederSent = feederSent || doc.find("<feeder_mode>auto</feeder_mode>") != std::string::npos;
            }
            // The card source is the user's own choice whole: it needs no read.
            EXPECT_EQ(feederSent, path.feederAlways);
            EXPECT_EQ(writes.size(), sectionWrites.size() + (path.feederAlways ? 1u : 0u));

            std::string told;
            for (const SeenBox& box : m_boxes)
                told += box.text.toStdString() + "\n";
            // What the read at the press gave is what goes back, the edit
            // laid over it.
            const bool whole = shape.press == Answer::Whole || shape.press == Answer::Later;
            if (whole) {
                ASSERT_EQ(sectionWrites.size(), 1u) << told;
                const std::string& sent = sectionWrites[0];
                const bool later = shape.press == Answer::Later;
                const std::vector<std::string>& parts = later ? path.sentWhenLater : path.sentWhenWhole;
                // Fields nobody edited go back as the read at the press said
                // them, never as an earlier read did.
                if (later) {
                    for (const auto& change : path.section.later)
                        EXPECT_EQ(sent.find(change.first), std::string::npos) << change.first << "\n" << sent;
                }
                for (const std::string& part : parts)
                    EXPECT_NE(sent.find(part), std::string::npos) << part << "\n" << sent;
                EXPECT_EQ(told.find("not sent"), std::string::npos) << told;
                EXPECT_EQ(told.find("Not sent"), std::string::npos) << told;
            } else {
                EXPECT_EQ(sectionWrites, std::vector<std::string>()) << "sent from a read that was not whole";
                EXPECT_NE(told.find(path.refusal), std::string::npos) << told;
                EXPECT_TRUE(told.find("not sent") != std::string::npos || told.find("Not sent") != std::string::npos)
                    << told;
            }

            // The PPD: the path's own lines and the flag and identity lines.
            const std::vector<LineChange> changes = ChangedLines(m_before, QueuePPDText());
            for (const LineChange& expected : path.ppdChanges)
                EXPECT_NE(std::find(changes.begin(), changes.end(), expected), changes.end()) << expected.second;
            for (const LineChange& c : changes) {
                const bool own = std::find(path.ppdChanges.begin(), path.ppdChanges.end(), c) != path.ppdChanges.end();
                const std::string key = KeyOf(c.first);
                EXPECT_TRUE(own || key == "SettingsChanged" || key == "PrinterSerialNo" || key == "PrinterIPAddress")
                    << c.first << " -> " << c.second;
            }

            delete m_window.data();
            m_links.reset();
            StopPeer(m_copyPid);
            m_boxes.clear();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, EveryPath, testing::Range<size_t>(0, Paths().size()), [](const testing::TestParamInfo<size_t>& i) {
    std::string name = Paths().at(i.param).name;
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

} // namespace
