// The Encoding page on the real form: settings shown from the record, track
// defaults, Restore Defaults, and the page greyed out while encoding is
// disabled (the disable switch reaches the page as through the window).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include <cstring>
#include <string>
#include <vector>

#include "ui_DvPrinterProperties.h" // generated for this program; CardPagesWindow.h uses it
#include "CardPagesWindow.h"

namespace {

using dvtest::CardPagesWindow;
using dvtest::EmptyCardSetup;

// One track's widgets as the user sees them.
struct TrackView {
    // Combo box indexes, not the values they stand for: density 1 in the first default row is the
    // entry that reads 210. An index of -1 means nothing is selected.
    int type, density, chrSize, lrc;
    std::string start, offset, end;
    // Compares all seven fields, so one wrong widget is enough to make a whole track unequal.
    bool operator==(const TrackView& o) const
    {
        return type == o.type && density == o.density && chrSize == o.chrSize && lrc == o.lrc && start == o.start &&
               offset == o.offset && end == o.end;
    }
    bool operator!=(const TrackView& o) const { return !(*this == o); }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TrackView. Without it a failed comparison would print raw bytes instead of the field values.
void PrintTo(const TrackView& t, std::ostream* out)
{
    *out << "{" << t.type << "," << t.density << "," << t.chrSize << "," << t.lrc << ",'" << t.start << "','"
         << t.offset << "','" << t.end << "'}";
}

// Standard formats: ISO; 210/75/210 bpi; 7/5/5 bits; odd; "%" ";" ";"; "0"; "?".
const TrackView kDefaults[3] = {
    {0, 1, 4, 0, "%", "0", "?"},
    {0, 0, 2, 0, ";", "0", "?"},
    {0, 1, 2, 0, ";", "0", "?"},
};

// GoogleTest builds a new fixture for each test, so widget changes made in one test don't reach
// the next. Within a test they persist, which is why the loops below scramble or reset the form
// before each load.
class EncodingPage : public ::testing::Test {
protected:
    Ui::DvPrinterProperties& Form() { return m_window.Form(); }
    EncodingTab& Page() { return m_window.Encoding(); }

    // Reads one track back from the form. n counts from 1 as in the widget names, and only 1 to 3
    // are valid because it indexes the arrays below without a check.
    TrackView Track(int n)
    {
        Ui::DvPrinterProperties& f = Form();
        QComboBox* type[] = {f.Track1CmbType, f.Track2CmbType, f.Track3CmbType};
        QComboBox* density[] = {f.Track1BitDensity, f.Track2BitDensity, f.Track3BitDensity};
        QComboBox* chr[] = {f.Track1ChrSize, f.Track2ChrSize, f.Track3ChrSize};
        QComboBox* lrc[] = {f.Track1LRCParity, f.Track2LRCParity, f.Track3LRCParity};
        QLineEdit* start[] = {f.Track1StartSentinel, f.Track2StartSentinel, f.Track3StartSentinel};
        QLineEdit* offset[] = {f.Track1SentinelOffset, f.Track2SentinelOffset, f.Track3SentinelOffset};
        QLineEdit* end[] = {f.Track1EndSentinel, f.Track2EndSentinel, f.Track3EndSentinel};
        const int i = n - 1;
        // The values fill TrackView by position, so this order must match its declaration. Two
        // swapped indexes would still compile and compare the wrong fields.
        return {type[i]->currentIndex(),
                density[i]->currentIndex(),
                chr[i]->currentIndex(),
                lrc[i]->currentIndex(),
                start[i]->text().toStdString(),
                offset[i]->text().toStdString(),
                end[i]->text().toStdString()};
    }

    // Every track field changed away from the defaults.
    void ScrambleTracks()
    {
        Ui::DvPrinterProperties& f = Form();
        // The formula gives an index from 1 to count - 1, so a box with several entries never
        // lands on 0. With five entries, index 0 becomes 1 + 1 % 4 = 2 and index 3 becomes 1 + 4 %
        // 4 = 1. A box with a single entry stays at 0.
        for (QComboBox* box : {f.Track1CmbType, f.Track2CmbType, f.Track3CmbType, f.Track1BitDensity,
                               f.Track2BitDensity, f.Track3BitDensity, f.Track1ChrSize, f.Track2ChrSize,
                               f.Track3ChrSize, f.Track1LRCParity, f.Track2LRCParity, f.Track3LRCParity})
            box->setCurrentIndex(box->count() - 1 == 0 ? 0 : 1 + (box->currentIndex() + 1) % (box->count() - 1));
        // No default row contains "x", so a scrambled track differs from its defaults by these
        // fields alone.
        for (QLineEdit* edit : {f.Track1StartSentinel, f.Track2StartSentinel, f.Track3StartSentinel,
                                f.Track1SentinelOffset, f.Track2SentinelOffset, f.Track3SentinelOffset,
                                f.Track1EndSentinel, f.Track2EndSentinel, f.Track3EndSentinel})
            edit->setText("x");
    }

    // The encoding controls that the disable switch greys out.
    std::vector<QWidget*> EncodingControls()
    {
        Ui::DvPrinterProperties& f = Form();
        // The disable switch itself is not in this list. The labels and the custom encoding frame
        // are, since they change state together with the inputs.
        return {f.chkEncodeOnly,        f.cmboMagCoercivity, f.chkMagEncoderVerification, f.cmboMagType,
                f.MagEncoLabel,         f.chkUseHexEncodeTrack, f.lblCoercivity,          f.frameCustomEncoding};
    }

    // Compares the label's picture with the resource by image content, as the label doesn't expose
    // the path it was loaded from.
    bool ShowsPicture(const char* resource)
    {
        const QPixmap shown = Form().imgMagEncode->pixmap(Qt::ReturnByValue);
        // The null check matters: an empty label and a resource that fails to load both give null
        // images, which compare equal and would pass as a match.
        return !shown.isNull() && shown.toImage() == QImage(QString::fromLatin1(resource));
    }

    // Fills one track of a record. start and end must fit their fields including the terminator,
    // since strcpy checks no length.
    static void SetTrack(__MagTrack& t, int type, int density, int chr, int lrc, const char* start, int offset,
                         const char* end)
    {
        t.TrackType = type;
        t.Density = density;
        t.ChrSize = chr;
        t.LRC = lrc;
        std::strcpy(t.StartSentinel, start);
        t.SentinelOffset = offset;
        std::strcpy(t.EndSentinel, end);
    }

    CardPagesWindow m_window;
};

TEST_F(EncodingPage, TrackDefaultsAreTheStandardFormats)
{
    ScrambleTracks();
    Page().SetTrack1CustomEncodingDefault();
    EXPECT_EQ(kDefaults[0], Track(1));
    // Track 2 must still be scrambled here, which shows that the first call didn't touch it.
    EXPECT_NE(kDefaults[1], Track(2)); // one track at a time
    Page().SetTrack2CustomEncodingDefault();
    EXPECT_EQ(kDefaults[1], Track(2));
    EXPECT_NE(kDefaults[2], Track(3));
    Page().SetTrack3CustomEncodingDefault();
    EXPECT_EQ(kDefaults[2], Track(3));
    // The index comparisons above say nothing about what the entries read. These checks tie index
    // 1 to 210 and index 4 to 7 on track 1, index 0 to 75 on track 2 and index 2 to 5 on track 3.
    EXPECT_EQ(QStringLiteral("210"), Form().Track1BitDensity->currentText());
    EXPECT_EQ(QStringLiteral("7"), Form().Track1ChrSize->currentText());
    EXPECT_EQ(QStringLiteral("75"), Form().Track2BitDensity->currentText());
    EXPECT_EQ(QStringLiteral("5"), Form().Track3ChrSize->currentText());
}

TEST_F(EncodingPage, BinaryAndCustomShowTheStoredTracks)
{
    // The combo box index is the stored type less one, so 4 selects index 3 and 3 selects index 2.
    for (const int type : {4, 3}) {
        ScrambleTracks();
        auto record = EmptyCardSetup();
        record->magInfo.MagEncodingType = type;
        // The three tracks get different values, so a load that mixes up tracks or fields can't
        // pass by chance.
        SetTrack(record->magInfo.Track1, 1, 0, 3, 1, "!", 7, "^");
        SetTrack(record->magInfo.Track2, 2, 1, 0, 0, "#", 0, "&");
        SetTrack(record->magInfo.Track3, 1, 1, 1, 1, "$", 10, "*");
        Page().LoadSettings(*record);
        EXPECT_EQ(type - 1, Form().cmboMagType->currentIndex());
        EXPECT_EQ((TrackView{1, 0, 3, 1, "!", "7", "^"}), Track(1)) << type;
        EXPECT_EQ((TrackView{2, 1, 0, 0, "#", "0", "&"}), Track(2)) << type;
        // The one-character field keeps the first digit of 10.
        EXPECT_EQ((TrackView{1, 1, 1, 1, "$", "1", "*"}), Track(3)) << type;
        for (QLineEdit* offset : {Form().Track1SentinelOffset, Form().Track2SentinelOffset, Form().Track3SentinelOffset})
            EXPECT_EQ(QStringLiteral("Allows Numbers from 0 to 9"), offset->toolTip());
    }
}

TEST_F(EncodingPage, OtherTypesShowTheStandardTracksWhateverIsStored)
{
    const struct {
        int stored;
        const char* shown;
    } cases[] = {{1, "ISO"}, {2, "AAMVA"}, {0, "ISO"}};
    // A stored 0 has no entry of its own and falls back to ISO, unlike -1, which leaves the
    // selection alone.
    for (const auto& c : cases) {
        ScrambleTracks();
        // Starts from the custom type, so that ISO for a stored 0 has to come from the load and
        // not from an earlier selection.
        Form().cmboMagType->setCurrentIndex(3);
        auto record = EmptyCardSetup();
        record->magInfo.MagEncodingType = c.stored;
        // Differs from the standard first track in each field, so showing the stored values by
        // mistake would fail the comparison below.
        SetTrack(record->magInfo.Track1, 1, 0, 3, 1, "!", 7, "^");
        Page().LoadSettings(*record);
        EXPECT_EQ(QString::fromLatin1(c.shown), Form().cmboMagType->currentText()) << c.stored;
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(kDefaults[n - 1], Track(n)) << c.stored << " track " << n;
    }
}

// The load order is what counts here. Toggling the disable switch changes the other check boxes as
// a side effect, so the stored values must be applied after it. In the second case enabling turns
// verification on, and the stored 0 must still turn it off.
TEST_F(EncodingPage, SwitchesAndCoercivityFollowTheRecord)
{
    const struct {
        int disable, encodeOnly, verify, hex, coercivity;
        bool disabledShown, encodeOnlyShown, verifyShown, hexShown;
        int coercivityShown;
    } cases[] = {
        {0, 1, 1, 1, 2, false, true, true, true, 1},
        // Enabling turns verification on; the stored value comes after it.
        {0, 0, 0, 0, 1, false, false, false, false, 0},
        {0, 0, 1, 0, 0, false, false, true, false, -1},
        // A missing value counts as set; coercivity -1 selects nothing.
        {0, -1, -1, -1, -1, false, true, true, true, -1},
        // Disabled first, then the stored switches: greyed out but as stored.
        {1, 1, 1, 1, 2, true, true, true, true, 1},
    };
    for (const auto& c : cases) {
        // Start from the other state of the disable switch so it fires.
        Form().chkBoxDisableMagEncoding->setChecked(c.disable == 0);
        // Starts greyed out so that the check below proves the load enables the group, even when
        // encoding itself is disabled.
        Form().MagEncodeGroupBox->setEnabled(false);
        auto record = EmptyCardSetup();
        record->DisableMagneticEncoding = c.disable;
        record->magInfo.EncodeOnly = c.encodeOnly;
        record->magInfo.MagEncoderVerification = c.verify;
        record->magInfo.MagHex = c.hex;
        record->magInfo.Coercivity = c.coercivity;
        record->magInfo.MagEncodingType = 1;
        Page().LoadSettings(*record);
        // These three values together are different for each case, so a failure message identifies
        // its row.
        const std::string what = "case coercivity " + std::to_string(c.coercivity) + " disable " +
                                 std::to_string(c.disable) + " only " + std::to_string(c.encodeOnly);
        EXPECT_TRUE(Form().MagEncodeGroupBox->isEnabled()) << what;
        EXPECT_EQ(c.disabledShown, Form().chkBoxDisableMagEncoding->isChecked()) << what;
        EXPECT_EQ(c.encodeOnlyShown, Form().chkEncodeOnly->isChecked()) << what;
        EXPECT_EQ(c.verifyShown, Form().chkMagEncoderVerification->isChecked()) << what;
        EXPECT_EQ(c.hexShown, Form().chkUseHexEncodeTrack->isChecked()) << what;
        EXPECT_EQ(c.coercivityShown, Form().cmboMagCoercivity->currentIndex()) << what;
        // Whether the controls are enabled depends on the disable switch alone, not on the values
        // loaded into them.
        for (QWidget* w : EncodingControls())
            EXPECT_EQ(!c.disabledShown, w->isEnabled()) << what << " " << w->objectName().toStdString();
    }
}

TEST_F(EncodingPage, HighCoercivityAndNoneAsTheyAreNamed)
{
    auto record = EmptyCardSetup();
    record->magInfo.Coercivity = 2;
    Page().LoadSettings(*record);
    EXPECT_EQ(QStringLiteral("High"), Form().cmboMagCoercivity->currentText());
    // Reuses the record and the form, so the second load has to clear the "High" left by the
    // first. Stored 2 selects index 1, while 0 gives index -1 and an empty text.
    record->magInfo.Coercivity = 0;
    Page().LoadSettings(*record);
    EXPECT_EQ(QString(), Form().cmboMagCoercivity->currentText());
}

// The tracks follow the type shown in the combo box after the load, not the number in the record.
// With -1 stored, the same record gives standard tracks under index 1 and stored tracks under
// index 3.
TEST_F(EncodingPage, MissingEncodingTypeLeavesTheTypeAndShowsStandardTracks)
{
    Form().cmboMagType->setCurrentIndex(1);
    ScrambleTracks();
    auto record = EmptyCardSetup();
    record->magInfo.MagEncodingType = -1;
    Page().LoadSettings(*record);
    EXPECT_EQ(1, Form().cmboMagType->currentIndex());
    EXPECT_EQ(kDefaults[0], Track(1));

    // A type left at CUSTOM shows the tracks as stored, missing values too.
    Form().cmboMagType->setCurrentIndex(3);
    // A track type of -1 clears the selection. The offset -1 becomes the text "-1", which the
    // one-character field cuts to "-".
    record->magInfo.Track2.TrackType = -1;
    record->magInfo.Track2.SentinelOffset = -1;
    Page().LoadSettings(*record);
    EXPECT_EQ(-1, Form().Track2CmbType->currentIndex());
    EXPECT_EQ(QStringLiteral("-"), Form().Track2SentinelOffset->text());
}

// The sentinel bytes are placed with memcpy because strcpy would add a fifth byte, the terminator.
// The load must cope with text that fills the four bytes completely.
TEST_F(EncodingPage, LongerSentinelsAreCutToTheirOneCharacter)
{
    auto record = EmptyCardSetup();
    record->magInfo.MagEncodingType = 4;
    // Four bytes without a terminator, followed by more text in the record.
    std::memcpy(record->magInfo.Track1.StartSentinel, "ABCD", 4);
    // Cut as text, not clamped as a number: 123 shows as "1", not as 9.
    record->magInfo.Track1.SentinelOffset = 123;
    std::memcpy(record->magInfo.Track1.EndSentinel, "WXYZ", 4);
    Page().LoadSettings(*record);
    EXPECT_EQ(QStringLiteral("A"), Form().Track1StartSentinel->text());
    EXPECT_EQ(QStringLiteral("1"), Form().Track1SentinelOffset->text());
    EXPECT_EQ(QStringLiteral("W"), Form().Track1EndSentinel->text());
}

// The save writes a sentinel as UTF-8; read any other way a non-ASCII one
// would change with every save.
TEST_F(EncodingPage, SentinelsAreReadAsTheSaveWritesThem)
{
    auto record = EmptyCardSetup();
    record->magInfo.MagEncodingType = 4;
    // Two bytes that form one character, and three bytes in the next line. Each must arrive as a
    // single character; decoded byte by byte, the one-character field would keep only the first
    // byte's character.
    std::strcpy(record->magInfo.Track1.StartSentinel, "\xC3\xA9");
    std::strcpy(record->magInfo.Track1.EndSentinel, "\xE2\x82\xAC");
    Page().LoadSettings(*record);
    EXPECT_EQ(QString::fromUtf8("\xC3\xA9"), Form().Track1StartSentinel->text());
    EXPECT_EQ(QString::fromUtf8("\xE2\x82\xAC"), Form().Track1EndSentinel->text());
}

// Disabling clears all three check boxes, and enabling brings back only verification. The earlier
// state is not remembered, so encode-only and hex stay off although they were on before.
TEST_F(EncodingPage, DisableThenEnableLeavesEncodeOnlyAndHexOffAndVerificationOn)
{
    Form().chkEncodeOnly->setChecked(true);
    Form().chkUseHexEncodeTrack->setChecked(true);
    Form().chkMagEncoderVerification->setChecked(true);

    // Qt signals a toggle only when the state changes, so this relies on the switch being off in a
    // new window.
    Form().chkBoxDisableMagEncoding->setChecked(true);
    EXPECT_TRUE(ShowsPicture(":/Images/images/magneticOff.bmp"));
    for (QWidget* w : EncodingControls())
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(Form().chkEncodeOnly->isChecked());
    EXPECT_FALSE(Form().chkUseHexEncodeTrack->isChecked());
    EXPECT_FALSE(Form().chkMagEncoderVerification->isChecked());

    Form().chkBoxDisableMagEncoding->setChecked(false);
    EXPECT_TRUE(ShowsPicture(":/Images/images/magneticOn.bmp"));
    for (QWidget* w : EncodingControls())
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(Form().chkEncodeOnly->isChecked());
    EXPECT_FALSE(Form().chkUseHexEncodeTrack->isChecked());
    EXPECT_TRUE(Form().chkMagEncoderVerification->isChecked());
}

TEST_F(EncodingPage, RestoreDefaultsWhileDisabledEnablesThePage)
{
    // Each setting below is moved off its default first, so the checks after the restore can't
    // pass on values that were already there. Setting them from code works even while the controls
    // are greyed out.
    Form().chkBoxDisableMagEncoding->setChecked(true);
    Form().cmboMagType->setCurrentIndex(3);
    Form().cmboMagCoercivity->setCurrentIndex(0);
    Form().TracktabWidget->setCurrentIndex(2);
    ScrambleTracks();

    // One call has to undo the disable switch along with its picture and greyed-out controls, and
    // also reset the type, the coercivity, the visible track tab and all three tracks.
    Page().SetEncodingDefault();
    EXPECT_FALSE(Form().chkBoxDisableMagEncoding->isChecked());
    EXPECT_TRUE(ShowsPicture(":/Images/images/magneticOn.bmp"));
    for (QWidget* w : EncodingControls())
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(Form().chkMagEncoderVerification->isChecked());
    EXPECT_FALSE(Form().chkEncodeOnly->isChecked());
    EXPECT_FALSE(Form().chkUseHexEncodeTrack->isChecked());
    EXPECT_EQ(QStringLiteral("ISO"), Form().cmboMagType->currentText());
    EXPECT_EQ(QStringLiteral("High"), Form().cmboMagCoercivity->currentText());
    EXPECT_EQ(0, Form().TracktabWidget->currentIndex());
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(kDefaults[n - 1], Track(n)) << n;
}

} // namespace
