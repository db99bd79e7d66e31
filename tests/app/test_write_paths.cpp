// Every way the settings program writes the printer's configuration, against
// the printer stand-in answering its configuration reads in each shape: not
// at all, without the section the write carries, with part of it, whole.
// What the printer then got, the PPD lines after, and what the user is told:
// nothing the printer did not report goes back to it, an edit on a whole
// read does, and a refused write names what was not sent.
#include "ui_DvPrinterProperties.h" // generated for this program
#include "ui_ToolsDlg.h"

#include <QComboBox>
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
#include "DialogCloser.h"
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

enum class Shape { ReadFails, SectionMissing, SectionPartial, Whole };
const char* const kShapeNames[] = {"read fails", "section missing", "section partial", "whole"};

// A section as the answer may leave it out: the element(s) that carry it,
// and the cut that leaves part of it.
struct Section {
    const char* name;                  // as the refusal names it
    std::vector<const char*> elements; // what the write sends; none may go out unread
    std::vector<const char*> missing;  // elements removed for "section missing"
    const char* partFrom;              // one field, removed for "section partial"
};

const Section kImaging{"the print intensities",
                       {"imaging_parameters"},
                       {"imaging_parameters"},
                       "<uv_back min=\"0\" max=\"200\">9</uv_back>"};
const Section kMech{"the mechanical offsets and USB time-outs",
                    {"mech_adjustments", "usb_timeout"},
                    {"mech_adjustments"},
                    "<card_center_x_offset min=\"-100\" max=\"100\">4</card_center_x_offset>"};
const Section kCleaning{"the cleaning settings",
                        {"cleaning_thresholds", "cleaning"},
                        {"cleaning_thresholds"},
                        "<pre_warning min=\"0\" max=\"500\">50</pre_warning>"};
const Section kEthernet{"the wired network settings", {"ethernet"}, {"ethernet"}, "<gateway>192.168.1.1</gateway>"};

std::string Answer(const Section& s, Shape shape)
{
    const std::string whole = WholeAnswer();
    switch (shape) {
    case Shape::ReadFails:
        return "configuration: busy";
    case Shape::SectionMissing: {
        std::string text = whole;
        for (const char* element : s.missing)
            text = WithoutElement(text, element);
        return text;
    }
    case Shape::SectionPartial:
        return Cut(whole, s.partFrom);
    case Shape::Whole:
        break;
    }
    return whole;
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
};

class WritePaths : public SaveWindowTest {
public:
    Ui::DvPrinterProperties& Form() { return m_window->Form(); }

    void Open(const std::string& answer)
    {
        m_before = ReadFile(ModelPPD("RK710"));
        PutPPD(m_before);
        StartCopyService();
        ASSERT_NE(OpenOnPrinter(FullPrinterScript({ConfigAnswerRule(answer)})), nullptr);
        ASSERT_FALSE(m_window->m_bOffline);
    }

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
            b->click();
            EXPECT_EQ(closer.Dialogs().size(), 1u);
        }
        m_boxes = boxes.Seen();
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
        MessageBoxCatcher boxes(QMessageBox::Ok);
        (tools.*press)();
        m_boxes = boxes.Seen();
    }

    std::string m_before;
};

std::vector<WritePath> Paths()
{
    auto save = [](bool apply) {
        return [apply](WritePaths& t) {
            t.Form().chkYMCRatio->setChecked(false);
            t.Form().sliderYellow->setValue(110);
            t.Form().cmboCardSource->setCurrentIndex(2); // Auto feed
            ASSERT_TRUE(t.RunSave(apply));
        };
    };
    const std::vector<LineChange> saved = {{"*IntensityYellow:100", "*IntensityYellow:110"},
                                           {"*YMCRatio:1", "*YMCRatio:0"},
                                           {"*DefaultCardSource: 1Feeder", "*DefaultCardSource: 3Auto"}};
    auto cleaning = [](Ui::ToolsDlg& ui) {
        ui.txtCleanInterval->setText("1500");
        ui.txtPreCleanCount->setText("60");
    };
    return {
        {"window Apply", kImaging, save(true), {"<yellow min=\"0\" max=\"200\">110<", "<uv_back min=\"0\" max=\"200\">9<"},
         saved, "not sent to the printer: the print intensities (the printer did not report its current ones)", true},
        {"window OK", kImaging, save(false), {"<yellow min=\"0\" max=\"200\">110<", "<uv_back min=\"0\" max=\"200\">9<"},
         saved, "not sent to the printer: the print intensities (the printer did not report its current ones)", true},
        {"overlay OK", kImaging,
         [](WritePaths& t) { t.PanelOk("YMCKO", "btnFrontOv", "btnOvOk", "spinOvIntensity", "cboOvtype"); },
         {"<overlay min=\"0\" max=\"200\">12<", "<uv_back min=\"0\" max=\"200\">9<"}, {},
         "Not sent to the printer: the overlay intensity (the printer did not report its current ones)."},
        {"laminate OK", kImaging,
         [](WritePaths& t) { t.PanelOk("YMCKLL", "btnFrontOv", "btnLOk", "spinLamIntensity", "cboLtype"); },
         {"<overlay min=\"0\" max=\"200\">12<", "<uv_back min=\"0\" max=\"200\">9<"}, {},
         "Not sent to the printer: the overlay intensity (the printer did not report its current ones)."},
        {"silver OK", kImaging,
         [](WritePaths& t) { t.PanelOk("YMCKO", "btnFrontSrExtract", "btnSDOk", "spinSrIntensity", "cboSDtype"); },
         {"<x-resin min=\"0\" max=\"200\">12<", "<uv_back min=\"0\" max=\"200\">9<"}, {},
         "Not sent to the printer: the silver intensity (the printer did not report its current ones)."},
        {"Tools cleaning Apply", kCleaning,
         [cleaning](WritePaths& t) { t.Tools(&ToolsDlg::btnCleaningClicked, cleaning, &ToolsDlg::btnOKClicked); },
         {"<alcohol_card_cleaning min=\"500\" max=\"5000\">1500<", "<pre_warning min=\"0\" max=\"500\">60<",
          "<cleaning_deadline_is_soft>enabled<"},
         {}, "Not sent to the printer: the cleaning settings (the printer did not report them)."},
        {"Tools Restore Defaults", kCleaning,
         [](WritePaths& t) {
             t.Tools(&ToolsDlg::btnCleaningClicked, [](Ui::ToolsDlg&) {}, &ToolsDlg::btnDefaultClicked);
         },
         {"<alcohol_card_cleaning min=\"500\" max=\"5000\">1000<", "<pre_warning min=\"0\" max=\"500\">20<",
          "<cleaning_deadline_is_soft>enabled<"},
         {}, "Not sent to the printer: the cleaning settings (the printer did not report them)."},
        {"Tools calibration Apply (resistance)", kImaging,
         [](WritePaths& t) {
             t.Tools(&ToolsDlg::btnOffsetsClicked, [](Ui::ToolsDlg& ui) { ui.ResistanceLineEdit->setText("3100"); },
                     &ToolsDlg::btnOKClicked);
         },
         {"<printhead_resistance min=\"1000\" max=\"4000\">3100<", "<uv_back min=\"0\" max=\"200\">9<"}, {},
         "Not sent to the printer: the print-head resistance and power adjustments (the printer did not report "
         "them)."},
        {"Tools calibration Apply (offsets)", kMech,
         [](WritePaths& t) {
             t.Tools(&ToolsDlg::btnOffsetsClicked, [](Ui::ToolsDlg& ui) { ui.HFOffsetLineEdit->setText("-42"); },
                     &ToolsDlg::btnOKClicked);
         },
         {"<card_smart_card_hf_x_offset min=\"-100\" max=\"100\">-42<", "<card_center_x_offset min=\"-100\" "
                                                                         "max=\"100\">4<",
          "<write min=\"100\" max=\"5000\">5000<"},
         {}, "Not sent to the printer: the mechanical offsets and USB time-outs (the printer did not report them)."},
        {"Tools wired network Apply", kEthernet,
         [](WritePaths& t) {
             // Apply is what a USB printer shows; the press is the same.
             t.Tools(&ToolsDlg::btnWiredNetworkClicked,
                     [](Ui::ToolsDlg& ui) { ui.txtWiredIP->setText("192.168.001.021"); }, &ToolsDlg::btnOKClicked);
         },
         {"<ip_address>192.168.1.21<", "<gateway>192.168.1.1<", "<subnet_mask>255.255.255.0<",
          "<dhcp>disabled<", "<snmp>enabled<"},
         {}, "Not sent to the printer: the wired network settings (the printer did not report them)."},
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
        for (Shape shape : {Shape::ReadFails, Shape::SectionMissing, Shape::SectionPartial, Shape::Whole}) {
            SCOPED_TRACE(std::string(path.name) + ", " + kShapeNames[static_cast<int>(shape)]);
            Open(Answer(path.section, shape));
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
            if (shape == Shape::Whole) {
                // The edit reaches the printer, the rest as the printer reported it.
                ASSERT_EQ(sectionWrites.size(), 1u) << told;
                for (const std::string& part : path.sentWhenWhole)
                    EXPECT_NE(sectionWrites[0].find(part), std::string::npos) << part << "\n" << sectionWrites[0];
                EXPECT_EQ(told.find("not sent"), std::string::npos) << told;
                EXPECT_EQ(told.find("Not sent"), std::string::npos) << told;
            } else {
                EXPECT_EQ(sectionWrites, std::vector<std::string>()) << "sent from a read that was not whole";
                EXPECT_NE(told.find(path.refusal), std::string::npos) << told;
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

INSTANTIATE_TEST_SUITE_P(Paths, EveryPath, testing::Range<size_t>(0, 10), [](const testing::TestParamInfo<size_t>& i) {
    std::string name = Paths().at(i.param).name;
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

} // namespace
