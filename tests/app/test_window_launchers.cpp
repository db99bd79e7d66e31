// The properties window's six panel-dialog launchers, from both buttons of
// each pair: the dialog and its title, what OK and Cancel leave in the
// working record, the remembered intensities, and the overlay and x-resin
// intensities read from and sent to the printer stand-in on links of their own.
#include "ui_DvPrinterProperties.h" // generated for this program

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <functional>

#include "DialogCloser.h"
#include "MessageBoxCatcher.h"
#include "KPanelDialog.h"
#include "RulesWindowTest.h"

using namespace dvtest;

namespace {

// One row of the table behind OkAndCancelFromBothButtons. Rows are filled by position and nearly
// all members are strings, so a new member put in the middle, or two swapped, can still compile
// and shift the meaning of every row. Members left at their defaults tell the test what a dialog
// lacks: no type box, or no intensity.
struct Launcher {
    const char* name;
    const char* front;
    const char* back;
    const char* type;
    const char* frontTitle;
    const char* backTitle;
    const char* ok;
    const char* cancel;
    // Null for the half panel and K panel rows; the test then leaves the dialog's choices alone.
    const char* typeBox = nullptr;
    // Intensity dialogs only.
    const char* spin = nullptr;
    // The laminate row names "overlay" here too: the laminate intensity travels in the same
    // element, and is remembered in the same window member, as the overlay one.
    const char* adjustment = nullptr; // element of the sent power adjustments
    // Gives the side's intensity in a record by reference, so the test can both plant a value and
    // read the result. An empty function marks a dialog without intensity.
    std::function<int&(__CardSetup&, bool front)> field = nullptr;
    // Pointer to the window member that remembers the last accepted intensity, used as
    // m_w->*remembered. Null in the rows without a field, so it may be followed only after field
    // was tested.
    int PropertiesView::*remembered = nullptr;
    // Label put on the window before the click. It decides which dialog the shared overlay buttons
    // open: YMCKO gives OvPanelDlg, YMCKLL gives LPanelDlg.
    const char* ribbon = "YMCKO";
};

// Builds the table afresh for the caller. The first three rows stop early and leave the intensity
// members at their defaults; the last three fill them.
std::vector<Launcher> Launchers()
{
    using Field = std::function<int&(__CardSetup&, bool)>;
    // The written int& return type is needed: a deduced one would be plain int, a copy that a
    // Field cannot hand out as a reference.
    const Field silver = [](__CardSetup& s, bool front) -> int& {
        return front ? s.FrontSilver.SrIntensity : s.BackSilver.SrIntensity;
    };
    const Field overlay = [](__CardSetup& s, bool front) -> int& {
        return front ? s.FrontOverlay.ovIntensity : s.BackOverlay.ovIntensity;
    };
    const Field laminate = [](__CardSetup& s, bool front) -> int& {
        return front ? s.FrontLaminate1.lIntensity : s.BackLaminate1.lIntensity;
    };
    return {
        {"half panel", "btnFrontHalfPanel", "btnBackHalfPanel", "HalfPanelDlg", "Front Half panel options",
         "Back Half panel options", "btnOK", "btnCancel"},
        {"pearlescent", "btnFrontPextract", "btnBackPextract", "PPanelDlg", "Front Pearlescent panel options",
         "Back Pearlescent panel options", "btnPOk", "btnPCancel", "cboPtype"},
        {"K panel", "btnFrontKextract", "btnBackKextract", "KPanelDialog", "Front K panel extraction",
         "Back K panel extraction", "btnOK", "btnCancel"},
        {"silver", "btnFrontSrExtract", "btnBackSrExtract", "SrDPanelDlg", "Front Silver Dye panel options",
         "Back Silver Dye panel options", "btnSDOk", "btnSDCancel", "cboSDtype", "spinSrIntensity", "x-resin", silver,
         &PropertiesView::m_nXIntensityValue},
        {"overlay", "btnFrontOv", "btnBackOv", "OvPanelDlg", "Front Overlay panel extraction",
         "Back Overlay panel extraction", "btnOvOk", "btnOvCancel", "cboOvtype", "spinOvIntensity", "overlay", overlay,
         &PropertiesView::m_nOverlayIntensityValue},
        {"laminate", "btnFrontOv", "btnBackOv", "LPanelDlg", "Front L panel options", "Back L panel options", "btnLOk",
         "btnLCancel", "cboLtype", "spinLamIntensity", "overlay", laminate, &PropertiesView::m_nOverlayIntensityValue,
         "YMCKLL"},
    };
}

// Copies the frames with one command and keeps their order, so an index into the result follows
// the order of the input. The tests rely on this when they take reads[1] as the later of two
// reads.
std::vector<PrinterPeer::Frame> FramesOf(const std::vector<PrinterPeer::Frame>& frames, int command)
{
    std::vector<PrinterPeer::Frame> out;
    for (const PrinterPeer::Frame& f : frames)
        if (f.command == command)
            out.push_back(f);
    return out;
}

// The trailing underscore keeps the fixture's name apart from the function Launchers() in this
// namespace.
class Launchers_ : public RulesWindow {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests use m_w without checking
    // it again.
    void SetUp() override
    {
        m_w = OpenOn(PrinterKind());
        ASSERT_NE(m_w, nullptr);
        ASSERT_TRUE(m_links->AllClosed());
        // Stopped so that no tick is delivered while a dialog runs its event loop; traffic from a
        // tick would upset the counts of frames and links.
        m_w->m_pStatusTimer->stop();
    }
    // Looks m_w up on each call, so it follows when a test opens another window and assigns it to
    // m_w.
    Ui::DvPrinterProperties& F() { return m_w->Form(); }

    // Frames of the connections opened after `connections` were, once all closed.
    std::vector<PrinterPeer::Frame> FramesAfter(int connections)
    {
        // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that
        // returns void.
        EXPECT_TRUE(m_links->AllClosed());
        std::vector<PrinterPeer::Frame> out;
        // The count taken before a click serves as the border: with 2 links so far, frames of link
        // 3 and later are kept. With 0 every link counts.
        for (const PrinterPeer::Frame& f : m_links->Peer().Frames())
            if (f.connection > connections)
                out.push_back(f);
        return out;
    }
    // Clicks a button that is shown and enabled for the test's sake.
    static void ClickAsUser(QPushButton* button)
    {
        // click() does nothing on a disabled button, and the ribbon rules may have disabled or
        // hidden this one. The call returns after the slot has run, thus after the dialog has
        // closed, so checks can follow directly.
        button->show();
        button->setEnabled(true);
        button->click();
    }

    PropertiesView* m_w = nullptr;
};

// Six launchers, two sides and two endings make 24 runs in one window. What a run leaves behind is
// there for the next, so each run first sets the values it will judge.
TEST_F(Launchers_, OkAndCancelFromBothButtons)
{
    // Differs from the 9 planted below and lies inside -50..50, so the spin box takes it as it is
    // and an untouched field cannot pass for an edited one.
    const int kNew = 12;
    for (const Launcher& l : Launchers()) {
        for (bool front : {true, false}) {
            for (bool ok : {true, false}) {
                SCOPED_TRACE(std::string(l.name) + (front ? " front" : " back") + (ok ? " OK" : " Cancel"));
                F().lblRibbonType->setText(l.ribbon);
                const bool intensity = l.field != nullptr;
                if (intensity)
                    l.field(m_w->m_workingCardSetup, front) = 9;
                // Taken after the 9 is planted; a copy made earlier would differ from the record
                // after Cancel through the test's own write.
                const __CardSetup before = m_w->m_workingCardSetup;
                // OK runs before Cancel for each side, so at a Cancel run this is 12 while the
                // side's field was set back to 9. The two differ, and the last check can tell
                // which of them was kept.
                const int rememberedBefore = intensity ? m_w->*l.remembered : 0;
                const int connections = m_links->Connections();
                // Off before the click, so that finding it enabled afterwards is the launcher's
                // doing. That is expected after Cancel as well as after OK.
                F().btnApply->setEnabled(false);

                // Must exist before the click, which does not return until the dialog is closed.
                // The lambda may capture by reference because the closer ends with this pass of
                // the loop.
                DialogCloser closer(ok ? l.ok : l.cancel, l.spin, [&](QDialog& d) {
                    // Full panel, or none where that is the only type without a file.
                    if (l.typeBox)
                        d.findChild<QComboBox*>(l.typeBox)->setCurrentIndex(l.spin ? 1 : 0);
                    // The value is entered on Cancel runs too, which shows that an edit made in
                    // the dialog is dropped.
                    if (l.spin)
                        d.findChild<QSpinBox*>(l.spin)->setValue(kNew);
                });
                ClickAsUser(m_w->findChild<QPushButton*>(front ? l.front : l.back));

                // Fatal because the next lines index the first dialog; a failure ends the whole
                // test, not only this row.
                ASSERT_EQ(closer.Dialogs().size(), 1u);
                EXPECT_EQ(closer.Dialogs()[0].type, l.type);
                EXPECT_EQ(closer.Dialogs()[0].title, QString(front ? l.frontTitle : l.backTitle));
                EXPECT_TRUE(F().btnApply->isEnabled());
                EXPECT_EQ(m_w->m_pSKCProtocol, nullptr);
                const std::vector<PrinterPeer::Frame> frames = FramesAfter(connections);
                if (!ok) {
                    // Comparing the whole record also catches a change outside the field this
                    // launcher edits.
                    EXPECT_EQ(std::memcmp(&before, &m_w->m_workingCardSetup, sizeof before), 0);
                }
                // Dialogs without an intensity must not talk to the printer at all, whichever
                // button closes them.
                if (!intensity) {
                    EXPECT_TRUE(frames.empty());
                    continue;
                }
                // The printer's ranges, read for this dialog.
                EXPECT_EQ(closer.Dialogs()[0].min, -50);
                EXPECT_EQ(closer.Dialogs()[0].max, 50);
                // One read for the ranges; OK reads again on the link of the send.
                const std::vector<PrinterPeer::Frame> reads = FramesOf(frames, SKC_GET_CONFIGURATION);
                EXPECT_EQ(reads.size(), ok ? 2u : 1u);
                const std::vector<PrinterPeer::Frame> sets = FramesOf(frames, SKC_SET_CONFIGURATION);
                // Guards the indexing only. Wrong counts are reported by the check of reads above
                // and the ASSERT on sets below.
                if (ok && sets.size() == 1u && reads.size() == 2u) {
                    EXPECT_EQ(reads[1].connection, sets[0].connection);
                }
                if (ok) {
                    EXPECT_EQ(l.field(m_w->m_workingCardSetup, front), kNew);
                    EXPECT_EQ(m_w->*l.remembered, kNew);
                    ASSERT_EQ(sets.size(), 1u);
                    const std::string& doc = sets[0].payload;
                    // For silver this is <x-resin min="-50" max="50">12< and the closing bracket
                    // keeps 12 from matching a longer number such as 120.
                    const std::string sent =
                        "<" + std::string(l.adjustment) + " min=\"-50\" max=\"50\">" + std::to_string(kNew) + "<";
                    EXPECT_NE(doc.find(sent), std::string::npos) << doc;
                    // Mask 0x80: the imaging parameters alone, the rest as last read.
                    EXPECT_NE(doc.find("<magenta min=\"-50\" max=\"50\">2<"), std::string::npos) << doc;
                    EXPECT_NE(doc.find("<printhead_resistance"), std::string::npos) << doc;
                    EXPECT_EQ(doc.find("ethernet"), std::string::npos) << doc;
                    EXPECT_EQ(doc.find("mech_adjustments"), std::string::npos) << doc;
                } else {
                    EXPECT_TRUE(sets.empty());
                    // Cancel leaves the remembered value as it was, not the side's stored one.
                    EXPECT_EQ(m_w->*l.remembered, rememberedBefore);
                }
            }
        }
    }
}

// Only RibbonName in m_cardSetup varies, not the working record: a stored 0 must reach the dialog
// as unchanged, a stored 5 as changed.
TEST_F(Launchers_, KDialogLearnsWhetherTheRibbonChanged)
{
    for (int stored : {0, 5}) {
        SCOPED_TRACE(stored);
        m_w->m_cardSetup.RibbonInfo.RibbonName = stored;
        DialogCloser closer("btnCancel");
        ClickAsUser(F().btnFrontKextract);
        ASSERT_EQ(closer.Dialogs().size(), 1u);
        EXPECT_EQ(closer.Dialogs()[0].ribbonTypeChanged, stored != 0);
    }
}

// A silent printer: the dialog gets the ranges of the last read that worked,
// the edit stays in the record and the remembered value, nothing is sent.
TEST_F(Launchers_, SilentPrinterKeepsTheLastRangesAndSendsNothing)
{
    TempDir dir("dvlaunch.");
    std::string config = ReadFile(std::string(DV_FIXTURES) + "/messages/config/full_answer.xml");
    // A range unlike the -50..50 of the fixture file, so a later -20..30 can only come from this
    // answer.
    Replace(config, "<overlay min=\"-50\" max=\"50\">7</overlay>", "<overlay min=\"-20\" max=\"30\">3</overlay>");
    std::ofstream(dir.File("config.xml")) << config;
    m_links.reset();
    m_links.reset(new PrinterLinks(FullPrinterScript(
        {"{\"command\":" + std::to_string(SKC_GET_CONFIGURATION) + ",\"payload_file\":\"" + dir.File("config.xml") + "\"}"})));
    F().lblRibbonType->setText("YMCKO");
    // Makes the edit for one value. The inner lambda holds its own copy, so it stays valid after
    // this call returns.
    auto edit = [](int value) {
        return [value](QDialog& d) {
            d.findChild<QComboBox*>("cboOvtype")->setCurrentIndex(1);
            d.findChild<QSpinBox*>("spinOvIntensity")->setValue(value);
        };
    };
    {
        // First pass, with a printer that answers: it teaches the window the range -20..30. The
        // block ends this closer before the second one is made.
        DialogCloser closer("btnOvOk", "spinOvIntensity", edit(25));
        ClickAsUser(F().btnBackOv);
        ASSERT_EQ(closer.Dialogs().size(), 1u);
        EXPECT_EQ(closer.Dialogs()[0].min, -20);
        EXPECT_EQ(closer.Dialogs()[0].max, 30);
    }
    ASSERT_TRUE(m_links->AllClosed());
    const int sets = static_cast<int>(FramesOf(m_links->Peer().Frames(), SKC_SET_CONFIGURATION).size());
    EXPECT_EQ(sets, 1);

    m_links.reset();
    m_links.reset(new PrinterLinks()); // nothing behind the queue any more
    F().btnApply->setEnabled(false);
    // In place before the click, since the message appears while the click is still being handled.
    MessageBoxCatcher boxes;
    // The other side and another value, -15, still inside -20..30, so the checks below cannot be
    // met by what the first pass left.
    DialogCloser closer("btnOvOk", "spinOvIntensity", edit(-15));
    ClickAsUser(F().btnFrontOv);
    ASSERT_EQ(closer.Dialogs().size(), 1u);
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(boxes.Seen()[0].text.toStdString(),
              "Not sent to the printer: the overlay intensity (the printer did not answer).");
    EXPECT_EQ(closer.Dialogs()[0].min, -20);
    EXPECT_EQ(closer.Dialogs()[0].max, 30);
    EXPECT_EQ(m_w->m_workingCardSetup.FrontOverlay.ovIntensity, -15);
    EXPECT_EQ(m_w->m_nOverlayIntensityValue, -15);
    EXPECT_TRUE(F().btnApply->isEnabled());
    EXPECT_EQ(m_w->m_pSKCProtocol, nullptr);
}

// Intensities the printer did not give whole: the dialog's range holds the
// stored intensity (not 0..0), and OK sends only when the read made on the
// send's own link is whole.
TEST_F(Launchers_, PartialReadsNeverGiveRangesOrSends)
{
    TempDir dir("dvlaunch.");
    const std::string full = ReadFile(std::string(DV_FIXTURES) + "/messages/config/full_answer.xml");
    std::string partial = full;
    // The overlay element itself stays. One missing neighbour is enough to make the answer count
    // as not whole.
    Replace(partial, "<uv_back min=\"-50\" max=\"50\">9</uv_back>", "");
    std::ofstream(dir.File("partial.xml")) << partial;
    std::ofstream(dir.File("full.xml")) << full;
    // Writes one script rule as JSON. With times above 0 the rule serves that many reads and the
    // next rule takes over; with 0 the entry is left out and the rule has no limit.
    auto rule = [&](const char* file, int times) {
        return "{\"command\":" + std::to_string(SKC_GET_CONFIGURATION) + ",\"payload_file\":\"" + dir.File(file) +
               "\"" + (times > 0 ? ",\"times\":" + std::to_string(times) : std::string()) + "}";
    };
    const struct {
        const char* what;
        std::vector<std::string> rules;
        // The 33 is the intensity stored before the click. The 40 entered later lies in 33..120 as
        // well as in -50..50, so the box accepts it in each case.
        int min, max; // range the dialog gets
        // Follows the second read alone: a whole first read gives the range but no send, and a
        // partial first read does not prevent one.
        bool sent;
    } cases[] = {
        {"never whole", {rule("partial.xml", 0)}, 33, 120, false},
        {"whole for the range only", {rule("full.xml", 1), rule("partial.xml", 0)}, -50, 50, false},
        {"whole for the send only", {rule("partial.xml", 1), rule("full.xml", 0)}, 33, 120, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_links.reset();
        m_links.reset(new PrinterLinks(FullPrinterScript(c.rules)));
        // Nothing known from earlier reads, as after an open whose read failed.
        m_w->m_bIntensityKnown = false;
        F().lblRibbonType->setText("YMCKO");
        // Set again in each case, because the case before left 40 here.
        m_w->m_workingCardSetup.FrontOverlay.ovIntensity = 33;
        MessageBoxCatcher boxes;
        DialogCloser closer("btnOvOk", "spinOvIntensity", [](QDialog& d) {
            d.findChild<QComboBox*>("cboOvtype")->setCurrentIndex(1);
            d.findChild<QSpinBox*>("spinOvIntensity")->setValue(40);
        });
        ClickAsUser(F().btnFrontOv);
        ASSERT_EQ(closer.Dialogs().size(), 1u);
        EXPECT_EQ(closer.Dialogs()[0].min, c.min);
        EXPECT_EQ(closer.Dialogs()[0].max, c.max);
        // The edit stays in the record whether or not it could be sent.
        EXPECT_EQ(m_w->m_workingCardSetup.FrontOverlay.ovIntensity, 40);
        const std::vector<PrinterPeer::Frame> sets = FramesOf(FramesAfter(0), SKC_SET_CONFIGURATION);
        ASSERT_EQ(sets.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_NE(sets[0].payload.find("<overlay min=\"-50\" max=\"50\">40<"), std::string::npos) << sets[0].payload;
            // The window has no edit for this one; its 9 is carried over from the whole read, so
            // the send does not lose it.
            EXPECT_NE(sets[0].payload.find("<uv_back min=\"-50\" max=\"50\">9<"), std::string::npos) << sets[0].payload;
            EXPECT_TRUE(boxes.Seen().empty());
        } else {
            // What was not sent is named.
            ASSERT_EQ(boxes.Seen().size(), 1u);
            EXPECT_EQ(boxes.Seen()[0].text.toStdString(),
                      "Not sent to the printer: the overlay intensity (the printer did not report its current ones).");
        }
    }
}

// The laminate dialog is reached only through the overlay buttons of a
// YMCKLL ribbon, and finds the side from the overlay button clicked.
TEST_F(Launchers_, LaminateRibbonOpensTheLaminateDialogThroughTheOverlayButtons)
{
    PrinterKind printer;
    printer.ribbon = "YMCKLL";
    // Replaces the fixture's window by one opened on a YMCKLL printer, so here the label and
    // button texts come from the window's own opening and not from setText.
    m_w = OpenOn(printer);
    ASSERT_EQ(F().lblRibbonType->text(), "YMCKLL");
    EXPECT_EQ(F().btnFrontOv->text(), "Front L Panel");
    for (QPushButton* button : {F().btnFrontOv, F().btnBackOv}) {
        DialogCloser closer("btnLCancel");
        ClickAsUser(button);
        ASSERT_EQ(closer.Dialogs().size(), 1u);
        EXPECT_EQ(closer.Dialogs()[0].type, "LPanelDlg");
        EXPECT_EQ(closer.Dialogs()[0].title,
                  button == F().btnFrontOv ? "Front L panel options" : "Back L panel options");
    }
}

// Nothing connects these; each sends on its own link. Overlay and x-resin
// go as their dialogs set them; before that, as the printer holds them (7,
// and -60 taken as its minimum -50), never as the window's open read.
TEST_F(Launchers_, AllIntensitiesGoInOneSend)
{
    // Every value differs from the others, so a swapped pair would show. The checks compare with
    // value() because a slider clamps what it is given to its range.
    F().sliderYellow->setValue(11);
    F().sliderMagenta->setValue(-12);
    F().sliderCyan->setValue(13);
    F().sliderKDye->setValue(14);
    // Both are set before either pass. The first pass must ignore them, which shows that the two
    // flags below decide and not the numbers.
    m_w->m_nOverlayIntensityValue = 15;
    m_w->m_nXIntensityValue = -16;
    for (const bool set : {false, true}) {
        SCOPED_TRACE(set ? "set by the dialogs" : "no dialog ran");
        m_w->m_bOverlayIntensitySet = set;
        m_w->m_bXIntensitySet = set;
        const int connections = m_links->Connections();
        m_w->WriteAllIntensityValues();
        EXPECT_EQ(m_w->m_nYIntensityValue, F().sliderYellow->value());
        EXPECT_EQ(m_w->m_nKDyeIntensityValue, F().sliderKDye->value());
        const std::vector<PrinterPeer::Frame> sets = FramesOf(FramesAfter(connections), SKC_SET_CONFIGURATION);
        ASSERT_EQ(sets.size(), 1u);
        const std::string& doc = sets[0].payload;
        // The leading bracket stops 15 from matching 115. The explicit std::string around the
        // literals gives the braced list the single element type it needs. The k-resin_front value
        // 4 is not set here and must come from the printer.
        for (const std::string& part :
             {">" + std::to_string(F().sliderYellow->value()) + "</yellow>",
              ">" + std::to_string(F().sliderMagenta->value()) + "</magenta>",
              ">" + std::to_string(F().sliderCyan->value()) + "</cyan>",
              ">" + std::to_string(F().sliderKDye->value()) + "</k-dye>",
              std::string(set ? ">15</overlay>" : ">7</overlay>"), std::string(set ? ">-16</x-resin>" : ">-50</x-resin>"),
              std::string(">4</k-resin_front>")})
            EXPECT_NE(doc.find(part), std::string::npos) << part << "\n" << doc;
        EXPECT_EQ(m_w->m_pSKCProtocol, nullptr);
    }
}

} // namespace
