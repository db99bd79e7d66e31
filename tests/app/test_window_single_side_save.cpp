// A single-sided printer's two destinations stand for the PPD's choices 0 and
// 2: opened on each stored choice, the window shows its entry, and a save
// stores the choice of the entry shown.
#include "ui_DvPrinterProperties.h" // generated for this program

#include <QComboBox>

#include "SaveWindowTest.h"

using namespace dvtest;

namespace {

// Checks that a one-sided printer's two-entry destination list and the PPD's stored choice agree
// on opening and on saving. OneSidedScript supplies a printer whose capabilities are edited to one
// side. The test starts the copy service once; each row then stores a choice in the PPD, replaces
// the previous window, picks an entry, saves and compares the PPD around the save.
class SingleSideSave : public SaveWindowTest {
protected:
    // The stand-in with capabilities of a one-sided printer.
    std::string OneSidedScript()
    {
        std::string caps = ReadFile(std::string(DV_FIXTURES) + "/messages/caps/answer_full.xml");
        const std::string two = "<print_type>2_side</print_type>";
        EXPECT_NE(caps.find(two), std::string::npos);
        caps.replace(caps.find(two), two.size(), "<print_type>1_side</print_type>");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the script names it.
        std::ofstream(m_scratch.File("caps.xml"), std::ios::binary) << caps;
        return FullPrinterScript({"{\"command\":" + std::to_string(SKC_GET_CAPABILITIES) + ",\"payload_file\":\"" +
                                  m_scratch.File("caps.xml") + "\"}"});
    }
};

TEST_F(SingleSideSave, TheEntryShownIsTheChoiceStored)
{
    struct Case {
        const char* stored;
        int shownAtOpen;
        int choose;
        const char* saved; // empty: the line stays
    };
    // Entry and choice numbers differ: entry 1 is saved as "2InPrinter". A stored "1Reject" has no
    // entry of its own and shows entry 0. The last row keeps the shown entry, so its line must
    // stay.
    const Case cases[] = {
        {"0Hopper", 0, 1, "2InPrinter"},
        {"2InPrinter", 1, 0, "0Hopper"},
        {"1Reject", 0, 1, "2InPrinter"},
        {"2InPrinter", 1, 1, ""},
    };
    StartCopyService();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " -> " + std::to_string(c.choose));
        std::string ppd = ReadFile(ModelPPD("RK710"));
        const std::string line = "*DefaultCardDestination: 0Hopper";
        ppd.replace(ppd.find(line), line.size(), std::string("*DefaultCardDestination: ") + c.stored);
        PutPPD(ppd);
        delete m_window.data();
        PropertiesView* w = OpenOnPrinter(OneSidedScript());
        ASSERT_NE(w, nullptr);
        QComboBox* destination = w->Form().cmboCardDestination;
        ASSERT_EQ(destination->count(), 2);
        EXPECT_EQ(destination->currentIndex(), c.shownAtOpen);
        destination->setCurrentIndex(c.choose);
        // Read after the open and the selection, so only what the save writes counts as a change.
        const std::string before = QueuePPDText();
        ASSERT_TRUE(RunSave(false));
        std::vector<LineChange> destinationLines;
        // A save may alter other PPD lines; only those starting with the destination keyword are
        // kept.
        for (const LineChange& change : ChangedLines(before, QueuePPDText()))
            if (change.first.rfind("*DefaultCardDestination:", 0) == 0)
                destinationLines.push_back(change);
        if (*c.saved == '\0') {
            EXPECT_TRUE(destinationLines.empty());
        } else {
            ASSERT_EQ(destinationLines.size(), 1u);
            EXPECT_EQ(destinationLines[0].second, std::string("*DefaultCardDestination: ") + c.saved);
        }
        m_links.reset();
    }
}

} // namespace
