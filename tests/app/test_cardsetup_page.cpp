// The Card Setup page showing a queue's card settings on the real form, with
// the window's round trips through the sides choices in place.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QStringList>

#include <cstring>
#include <ostream>
#include <string>

#include "ui_DvPrinterProperties.h" // generated for this program; CardPagesWindow.h uses it
#include "CardPagesWindow.h"
#include "PrinterContext.h"

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using dvtest::CardPagesWindow;
using dvtest::EmptyCardSetup;

class CardSetupPage : public ::testing::Test {
protected:
    void SetUp() override { m_window.InstallRibbon("YMCKO"); }

    Ui::DvPrinterProperties& Form() { return m_window.Form(); }

    CardPagesWindow m_window;
};

TEST_F(CardSetupPage, OnlyAlreadyInPrinterOverridesTheCardSourceFromThePrinter)
{
    const struct {
        int stored;
        int shown;       // index of cmboCardSource afterwards
        bool manualFeed; // context flag afterwards
    } cases[] = {
        {2, 3, false},
        {0, 1, true}, // "0Manual": the printer's feeder mode stays
        {1, 1, true},
        {3, 1, true},
        {-1, 1, true},
    };
    for (const auto& c : cases) {
        Form().cmboCardSource->setCurrentIndex(1); // as the printer's feeder mode left it
        SetManualFeed(true);
        auto record = EmptyCardSetup();
        record->CardSource = c.stored;
        m_window.CardSetup().LoadSettings(*record);
        EXPECT_EQ(c.shown, Form().cmboCardSource->currentIndex()) << c.stored;
        EXPECT_EQ(c.manualFeed, IsManualFeed()) << c.stored;
    }
}

TEST_F(CardSetupPage, ChoicesShowTheStoredIndexes)
{
    auto record = EmptyCardSetup();
    record->CardDestination = 2;
    record->ImageSize = 1;
    record->Orientation = 1;
    m_window.CardSetup().LoadSettings(*record);
    EXPECT_EQ(QStringLiteral("Leave in printer"), Form().cmboCardDestination->currentText());
    EXPECT_EQ(1, Form().cmboImageSize->currentIndex());
    EXPECT_EQ(QStringLiteral("Portrait"), Form().cmboOrientation->currentText());
    EXPECT_EQ(QStringLiteral("No"), Form().cmboPrintOnBothSide->currentText());
}

TEST_F(CardSetupPage, RotationFollowsTheListTheSidesChoicesLeave)
{
    const struct {
        int dual, sameSide, sameSide2, rotation;
        QStringList entries;
        int shown;
    } cases[] = {
        // Single side printed where it is encoded: only "None" and "Back".
        {0, 1, 1, 2, {"None", "Back"}, 1},
        {0, 1, 1, 3, {"None", "Back"}, 1},
        {0, 1, 1, 0, {"None", "Back"}, 0},
        {1, 0, 0, 3, {"None", "Front", "Back", "Both"}, 3},
        {1, 0, 0, 2, {"None", "Front", "Back", "Both"}, 2},
        {0, 0, 0, 1, {"None", "Front"}, 1},
        // A back rotation stored for a front-only card has no entry.
        {0, 0, 0, 2, {"None", "Front"}, -1},
        // The rule tests the first copy, the choice shows the second.
        {0, 1, 0, 2, {"None", "Front"}, 1},
        {0, 0, 1, 3, {"None", "Back"}, -1},
    };
    for (const auto& c : cases) {
        auto record = EmptyCardSetup();
        record->DualSidePrinting = c.dual;
        record->PrintAndEncodeOnSameSide = c.sameSide;
        record->PrintAndEncodeOnSameSide2 = c.sameSide2;
        record->Rotation = c.rotation;
        m_window.CardSetup().LoadSettings(*record);
        const std::string what = std::to_string(c.dual) + std::to_string(c.sameSide) + std::to_string(c.sameSide2) +
                                 " rotation " + std::to_string(c.rotation);
        EXPECT_EQ(c.sameSide2, Form().cmboPrintnEncodeSameSide->currentIndex()) << what;
        EXPECT_EQ(c.entries, m_window.RotationEntries()) << what;
        EXPECT_EQ(c.shown, Form().cmboRotateImage->currentIndex()) << what;
    }
}

TEST_F(CardSetupPage, StoredCombinationIsFoundInTheListForTheLoadedSides)
{
    const struct {
        int dual, sameSide;
        const char* stored;
        const char* shown;
    } cases[] = {
        {1, 0, "2FrontYmcoBackK", "YMCO Front / K Back"},
        {1, 0, "1FrontYmckoBackYmcko", "YMCKO Front / YMCKO Back"},
        {0, 1, "24BackYmcko", "YMCKO Back"},
        {0, 0, "0FrontYmcko", "YMCKO Front"},
        // Not offered by the list shown: the rebuild's choice stays (the
        // both-sides default for YMCKO is its second entry).
        {1, 0, "3FrontYmcBackKo", "YMCO Front / K Back"},
        {1, 0, "0FrontYmcko", "YMCO Front / K Back"},
        {1, 0, "", "YMCO Front / K Back"},
    };
    for (const auto& c : cases) {
        // Start from the other sides choice so loading rebuilds the list.
        Form().cmboPrintOnBothSide->setCurrentIndex(1 - c.dual);
        auto record = EmptyCardSetup();
        record->DualSidePrinting = c.dual;
        record->PrintAndEncodeOnSameSide = c.sameSide;
        record->PrintAndEncodeOnSameSide2 = c.sameSide;
        std::strcpy(record->RibbonInfo.DefaultRibbonCombination, c.stored);
        m_window.CardSetup().LoadSettings(*record);
        EXPECT_EQ(QString::fromLatin1(c.shown), Form().cmboRibbonCombination->currentText()) << c.stored;
    }
}

TEST_F(CardSetupPage, AFirstEntryIsNotSelectedAgainWhenAnotherMatches)
{
    // YMCKO on both sides starts at its default, the second entry; a stored
    // first entry moves the selection back.
    auto record = EmptyCardSetup();
    record->DualSidePrinting = 1;
    std::strcpy(record->RibbonInfo.DefaultRibbonCombination, "1FrontYmckoBackYmcko");
    m_window.CardSetup().LoadSettings(*record);
    EXPECT_EQ(0, Form().cmboRibbonCombination->currentIndex());
}

TEST_F(CardSetupPage, MissingValuesLeaveChoicesWithoutSelection)
{
    Form().cmboCardSource->setCurrentIndex(2);
    auto record = EmptyCardSetup();
    record->CardSource = -1;
    record->CardDestination = -1;
    record->DualSidePrinting = -1;
    record->ImageSize = -1;
    record->PrintAndEncodeOnSameSide = -1;
    record->PrintAndEncodeOnSameSide2 = -1;
    record->Rotation = -1;
    record->Orientation = -1;
    m_window.CardSetup().LoadSettings(*record);
    EXPECT_EQ(2, Form().cmboCardSource->currentIndex());
    for (QComboBox* box : {Form().cmboCardDestination, Form().cmboPrintOnBothSide, Form().cmboImageSize,
                           Form().cmboPrintnEncodeSameSide, Form().cmboRotateImage, Form().cmboOrientation})
        EXPECT_EQ(-1, box->currentIndex()) << box->objectName().toStdString();
    // Neither sides choice reads "Yes": the one-side list is shown.
    EXPECT_EQ(QStringLiteral("YMCKO Front"), Form().cmboRibbonCombination->currentText());
}

TEST_F(CardSetupPage, IndexesBeyondAListSelectNothing)
{
    auto record = EmptyCardSetup();
    record->CardDestination = 3;
    record->ImageSize = 7;
    record->Orientation = 2;
    m_window.CardSetup().LoadSettings(*record);
    EXPECT_EQ(-1, Form().cmboCardDestination->currentIndex());
    EXPECT_EQ(-1, Form().cmboImageSize->currentIndex());
    EXPECT_EQ(-1, Form().cmboOrientation->currentIndex());
}

} // namespace
