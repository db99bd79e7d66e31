// Single lookups, the job-log settings and the ribbon description map.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "CardSetup.h"
#include "DvPPDConfig.h"
#include "PpdTestFile.h"

namespace {

// Sets or clears the PPD variable for one test and puts the old value back.
class ScopedPpdEnv {
public:
    // Null clears PPD, while an empty string sets it to an empty value; NoPpdOpen tests the two as
    // separate cases. Declare it before the DvPPDConfig that is to see the change. Locals are
    // destroyed in reverse order, so the old value comes back after the reader is gone.
    explicit ScopedPpdEnv(const char* value)
    {
        const char* old = std::getenv("PPD");
        // getenv answers null for an unset variable and "" for one set to nothing. The flag keeps
        // these apart, so the destructor can restore either state exactly.
        m_had = (old != nullptr);
        // The text is copied because a later setenv or unsetenv may invalidate the pointer from
        // getenv.
        if (m_had)
            m_old = old;
        if (value != nullptr)
            setenv("PPD", value, 1);
        else
            unsetenv("PPD");
    }
    ~ScopedPpdEnv()
    {
        if (m_had)
            setenv("PPD", m_old.c_str(), 1);
        else
            unsetenv("PPD");
    }

private:
    bool m_had = false;
    std::string m_old;
};

// One row of the map test: a ribbon description and the number expected for it.
struct RibbonCase {
    const char* description;
    int type;
};

TEST(RibbonNameToRibbonInt, MapsEveryKnownDescription)
{
    // With PPD cleared the reader has no file, so the answers below can come only from its
    // built-in map.
    ScopedPpdEnv env(nullptr);
    DvPPDConfig config;
    // Several descriptions may share a type, as "KRO" and "KO" do. DMMEDIA_YMCKO is itself 0, so
    // an answer of 0 means either YMCKO or an unknown description, and callers cannot tell which
    // from the number.
    const RibbonCase cases[] = {
        {"YMCKO", DMMEDIA_YMCKO},
        {"YMCKOK", DMMEDIA_YMCKOK},
        {"1/2 Y1/2 M1/2 CKO", DMMEDIA_HALFYMCKO},
        {"1/2 YMCKO", DMMEDIA_HALFYMCKO},
        {"1/2 Y1/2 M1/2 CKOKO", DMMEDIA_HALFYMCKOKO},
        {"1/2 YMCKOKO", DMMEDIA_HALFYMCKOKO},
        {"YMCPKO", DMMEDIA_YMCPKO},
        {"KDO", DMMEDIA_KDO},
        {"KRO", DMMEDIA_KRO},
        {"KO", DMMEDIA_KRO},
        {"BLACK", DMMEDIA_BLACK},
        {"WHITE", DMMEDIA_WHITE},
        {"MONO WHITE", DMMEDIA_WHITE},
        {"RED", DMMEDIA_RED},
        {"BLUE", DMMEDIA_BLUE},
        {"GOLD", DMMEDIA_GOLD},
        {"SILVER", DMMEDIA_SILVER},
        {"YMCKLL", DMMEDIA_YMCKLL},
        {"SDYMCKO", DMMEDIA_SDYMCKO},
        {"SRDYMCKO", DMMEDIA_SDYMCKO},
        {"HOLO OVERLAY", DMMEDIA_HOLOGRAM},
        // Keys are exact and upper-case; anything else is type 0.
        {"ymcko", 0},
        {"Mono White", 0},
        {"KO ", 0},
        {" KRO", 0},
        {"HOLOGRAM", 0},
        {"", 0},
    };
    for (const RibbonCase& c : cases)
        EXPECT_EQ(c.type, config.RibbonNameToRibbonInt(c.description)) << '"' << c.description << '"';
    // An unknown description keeps answering 0, and known ones are unchanged.
    EXPECT_EQ(0, config.RibbonNameToRibbonInt("UNKNOWN"));
    // Asked twice on purpose: the second answer would differ if the first miss had left some other
    // value behind in the map.
    EXPECT_EQ(0, config.RibbonNameToRibbonInt("UNKNOWN"));
    EXPECT_EQ(DMMEDIA_WHITE, config.RibbonNameToRibbonInt("MONO WHITE"));
}

// Only the default constructor gives a working map. Both descriptions have non-zero types, 8 and
// 15, so an answer of 0 here can only mean a miss.
TEST(RibbonNameToRibbonInt, ReaderBuiltFromAPathHasNoMap)
{
    DvPPDConfig config(SettingsFixture("full.ppd"));
    EXPECT_EQ(0, config.RibbonNameToRibbonInt("MONO WHITE"));
    EXPECT_EQ(0, config.RibbonNameToRibbonInt("HOLO OVERLAY"));
}

TEST(RibbonTypeNumbers, ConstantsFollowTheRibbonNameChoices)
{
    // The position in this array is the number expected, so DMMEDIA_WHITE at index 8 must equal 8.
    // A new constant goes at the place of its number, and the loop bound of 16 grows with it.
    const int types[] = {
        DMMEDIA_YMCKO, DMMEDIA_YMCKOK, DMMEDIA_HALFYMCKO, DMMEDIA_HALFYMCKOKO,
        DMMEDIA_YMCPKO, DMMEDIA_KDO, DMMEDIA_KRO, DMMEDIA_BLACK,
        DMMEDIA_WHITE, DMMEDIA_RED, DMMEDIA_BLUE, DMMEDIA_GOLD,
        DMMEDIA_SILVER, DMMEDIA_YMCKLL, DMMEDIA_SDYMCKO, DMMEDIA_HOLOGRAM,
    };
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i, types[i]);
}

TEST(PpdLookup, AttributeAndDefaultLookups)
{
    DvPPDConfig config(SettingsFixture("full.ppd"));
    EXPECT_EQ(1, config.GetPPDAttributeDefault("CardSource"));
    // The answer is the number that starts the default choice: 10 from "10FrontYmcpkoBackYmcpko",
    // the text checked further down.
    EXPECT_EQ(10, config.GetPPDAttributeDefault("RibbonCombination"));
    EXPECT_EQ(-1, config.GetPPDAttributeDefault("NoSuchOption"));
    // A keyword line is not an option.
    EXPECT_EQ(-1, config.GetPPDAttributeDefault("Brightness"));

    EXPECT_EQ(3, config.GetPPDAttributeInt("Brightness"));
    // Negative values come through as they are, so -1 for a missing key is not distinct from a key
    // whose value is -1.
    EXPECT_EQ(-5, config.GetPPDAttributeInt("FrontContrastK"));
    EXPECT_EQ(-1, config.GetPPDAttributeInt("NoSuchKey"));
    // A default line is an attribute too.
    EXPECT_EQ("10FrontYmcpkoBackYmcpko", config.GetPPDAttributeStr("DefaultRibbonCombination"));
    EXPECT_EQ("DvDriver", config.GetPPDAttributeStr("FileName"));
    EXPECT_EQ("RK710.PPD", config.GetPPDAttributeStr("PCFileName"));
    // Text without leading digits reads as 0, not as the -1 of a missing key.
    EXPECT_EQ(0, config.GetPPDAttributeInt("PCFileName"));

    // The first character of the value, or a space when the key is missing.
    EXPECT_EQ('D', config.GetPPDAttributeChr("FileName"));
    EXPECT_EQ(' ', config.GetPPDAttributeChr("NoSuchKey"));
}

// Null and "" must give the same answers as a keyword that is not in the file, so callers need no
// check of their own.
TEST(PpdLookup, EmptyOrNullKeywordIsMissing)
{
    DvPPDConfig config(SettingsFixture("full.ppd"));
    EXPECT_EQ("", config.GetPPDAttributeStr(""));
    EXPECT_EQ("", config.GetPPDAttributeStr(nullptr));
    EXPECT_EQ(-1, config.GetPPDAttributeInt(""));
    EXPECT_EQ(-1, config.GetPPDAttributeInt(nullptr));
    EXPECT_EQ(' ', config.GetPPDAttributeChr(nullptr));
    EXPECT_EQ(-1, config.GetPPDAttributeDefault(""));
    EXPECT_EQ(-1, config.GetPPDAttributeDefault(nullptr));
}

// GetPPDAttributeStr answers "" for an empty value and for a missing key alike. The other two tell
// them apart: 0 against -1, and a NUL character against a space.
TEST(PpdLookup, EmptyValueIsPresent)
{
    DvPPDConfig config(SettingsFixture("odd.ppd"));
    EXPECT_EQ("", config.GetPPDAttributeStr("StaticText"));
    EXPECT_EQ(0, config.GetPPDAttributeInt("StaticText"));
    EXPECT_EQ('\0', config.GetPPDAttributeChr("StaticText"));
}

TEST(PpdLookup, ReaderFromTheEnvironment)
{
    const std::string full = SettingsFixture("full.ppd");
    // The variable must be set before the default-constructed reader exists. Such a reader has
    // both the file and the ribbon map, unlike one built from a path.
    ScopedPpdEnv env(full.c_str());
    DvPPDConfig config;
    EXPECT_EQ(1, config.GetPPDAttributeDefault("CardSource"));
    EXPECT_EQ(DMMEDIA_SDYMCKO, config.RibbonNameToRibbonInt("SRDYMCKO"));
}

// One way of having no usable PPD. A null env clears the variable, and the pointer is not owned,
// so the string behind it must outlive the table.
struct NoPpdCase {
    const char* name;
    const char* env;
};

// Without a readable PPD every lookup answers as for a missing key, and the
// ribbon map still works.
TEST(PpdLookup, NoPpdOpen)
{
    // This file exists and can be opened, so it reaches the parser and fails there, unlike the
    // missing one.
    TempPpd garbage("not a PPD\n");
    const std::string missing = SettingsFixture("no-such-file.ppd");
    const NoPpdCase cases[] = {
        {"unset", nullptr},
        {"empty", ""},
        {"missing file", missing.c_str()},
        {"not a PPD", garbage.Path().c_str()},
    };
    for (const NoPpdCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Built inside the loop, so each pass restores the variable before the next one sets it.
        ScopedPpdEnv env(c.env);
        DvPPDConfig config;
        EXPECT_EQ("", config.GetPPDAttributeStr("Brightness"));
        EXPECT_EQ(-1, config.GetPPDAttributeInt("Brightness"));
        EXPECT_EQ(' ', config.GetPPDAttributeChr("Brightness"));
        EXPECT_EQ(-1, config.GetPPDAttributeDefault("CardSource"));
        EXPECT_EQ(DMMEDIA_WHITE, config.RibbonNameToRibbonInt("MONO WHITE"));
    }
}

// Job-log switches and texts, one row per PPD key.
struct JobLogInt {
    const char* key;
    // A pointer to member lets one loop check every switch through log.*field.
    int __JOB_LOG__::*field;
};

// The text fields need their own row type because the field's type is part of a pointer to member.
struct JobLogText {
    const char* key;
    std::string __JOB_LOG__::*field;
};

// Row i belongs to ints[i] of JobLogFixture, so a key added here needs a value at the same place
// in every fixture row.
const JobLogInt kJobLogInts[] = {
    {"EnableLog", &__JOB_LOG__::EnableLog},
    {"EachDayLogFile", &__JOB_LOG__::EachDayLogFile},
    {"Time", &__JOB_LOG__::Time},
    {"Date", &__JOB_LOG__::Date},
    {"SerialNumber", &__JOB_LOG__::SerialNumber},
    {"IPAddress", &__JOB_LOG__::IPAddress},
    {"UserName", &__JOB_LOG__::UserName},
    {"JobID", &__JOB_LOG__::JobID},
    {"MTrack1", &__JOB_LOG__::MTrack1},
    {"MTrack2", &__JOB_LOG__::MTrack2},
    {"MTrack3", &__JOB_LOG__::MTrack3},
};

const JobLogText kJobLogTexts[] = {
    {"Separator", &__JOB_LOG__::Separator},
    {"FileName", &__JOB_LOG__::FileName},
    {"StaticText", &__JOB_LOG__::StaticText},
};

// A record whose every field holds a marker, so fields the reader must not
// touch can be checked afterwards.
__JOB_LOG__ MarkedJobLog()
{
    __JOB_LOG__ log;
    // No fixture expects 77, so a switch that the reader failed to write is noticed. Even a
    // missing key must replace the marker, with -1 or an empty text.
    log.EnableLog = log.EachDayLogFile = log.Time = log.Date = 77;
    log.ShowStaticText = 77;
    log.ShowExtraText = 77;
    log.JobID = log.MTrack1 = log.MTrack2 = log.MTrack3 = 77;
    log.UserName = log.SerialNumber = log.IPAddress = 77;
    log.StaticText = log.FileName = log.Separator = "marker";
    log.ExtraText1 = "extra 1";
    log.IPAddressText = "10.0.0.1";
    log.Track1Text = "t1";
    log.Track2Text = "t2";
    log.Track3Text = "t3";
    log.UserNameText = "user";
    log.SerialNumberText = "serial";
    log.ExtraText2 = "extra 2";
    return log;
}

// The values expected from one file; texts follows the order of kJobLogTexts.
struct JobLogFixture {
    const char* file;
    int ints[11];  // in the order of kJobLogInts
    const char* texts[3];
};

TEST(JobLogRead, SwitchesAndTextsFromEachFixture)
{
    const JobLogFixture fixtures[] = {
        {"full.ppd", {1, 1, 1, 1, 0, 1, 1, 0, 1, 0, 1}, {",", "DvDriver", "Card job"}},
        {"odd.ppd", {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {" | ", "card log", ""}},
        {"sparse.ppd", {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, {"", "", ""}},
        {"no-such-file.ppd", {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, {"", "", ""}},
    };
    for (const JobLogFixture& f : fixtures) {
        SCOPED_TRACE(f.file);
        DvPPDConfig config(SettingsFixture(f.file));
        __JOB_LOG__ log = MarkedJobLog();
        config.GetPPDJobLogDefaultValues(log);
        for (size_t i = 0; i < 11; ++i)
            EXPECT_EQ(f.ints[i], log.*kJobLogInts[i].field) << kJobLogInts[i].key;
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(f.texts[i], log.*kJobLogTexts[i].field) << kJobLogTexts[i].key;

        // Fields without a PPD key keep what the caller put there.
        const __JOB_LOG__ marked = MarkedJobLog();
        EXPECT_EQ(marked.ShowStaticText, log.ShowStaticText);
        EXPECT_EQ(marked.ShowExtraText, log.ShowExtraText);
        EXPECT_EQ(marked.ExtraText1, log.ExtraText1);
        EXPECT_EQ(marked.IPAddressText, log.IPAddressText);
        EXPECT_EQ(marked.Track1Text, log.Track1Text);
        EXPECT_EQ(marked.Track2Text, log.Track2Text);
        EXPECT_EQ(marked.Track3Text, log.Track3Text);
        EXPECT_EQ(marked.UserNameText, log.UserNameText);
        EXPECT_EQ(marked.SerialNumberText, log.SerialNumberText);
        EXPECT_EQ(marked.ExtraText2, log.ExtraText2);
    }
}

}  // namespace
