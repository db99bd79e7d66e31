// Reading a queue's PPD into __CardSetup: every key lands in its fields, and
// nothing else in the record is touched.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "CardSetup.h"
#include "DvPPDConfig.h"
#include "PpdTestFile.h"

namespace {

using IntRef = int& (*)(__CardSetup&);
using TextRef = char* (*)(__CardSetup&);

// A numeric key: 'D' is an option default, 'I' an attribute line.
struct IntKey {
    const char* key;
    // Only EachKeyFillsOnlyItsOwnFields looks at this, to choose which lines to write for the key;
    // anything but 'D' is written as an attribute line.
    char read;
    // One key may fill several fields, as Brightness does for front and back; each of them is
    // expected to hold the same value.
    std::vector<IntRef> fields;
};

// A key whose value is copied as text into one or more character arrays of the record.
struct TextKey {
    const char* key;
    // Size of the field in bytes with the terminator, so a size of 4 leaves room for three
    // characters.
    size_t size;
    std::vector<TextRef> fields;
};

// A lambda without captures converts to a plain function pointer, which lets the tables hold
// accessors. Returning a reference lets Expected write through the same accessor that ExpectRecord
// reads; without the explicit int& the lambda would return a copy and not convert to IntRef.
#define F(expr) [](__CardSetup& c) -> int& { return c.expr; }
// The array decays to a pointer to its first character, so the length is lost here and TextKey has
// to carry it in size.
#define T(expr) [](__CardSetup& c) -> char* { return c.expr; }

// The single list of numeric keys that Expected, ExpectRecord and the generated PPD all walk. A
// key added here also needs a value in kFullInts, or the size check in the full fixture test stops
// that test.
const std::vector<IntKey>& IntKeys()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The order matters only to EachKeyFillsOnlyItsOwnFields, which numbers the keys as
    // they come.
    static const std::vector<IntKey> keys = {
        {"DualSidePrinting", 'D', {F(DualSidePrinting)}},
        {"Copies", 'I', {F(Copies)}},
        {"Orientation", 'D', {F(Orientation)}},
        {"Rotation", 'D', {F(Rotation)}},
        {"PrintAndEncodeOnSameSide", 'I', {F(PrintAndEncodeOnSameSide), F(PrintAndEncodeOnSameSide2)}},
        {"CardSource", 'D', {F(CardSource)}},
        {"CardDestination", 'D', {F(CardDestination)}},
        {"DisableMagEncoding", 'D', {F(DisableMagneticEncoding)}},
        {"ImageSize", 'D', {F(ImageSize)}},
        {"SettingsChanged", 'I', {F(SettingsChanged)}},
        {"RibbonChanged", 'I', {F(RibbonChanged)}},
        {"RibbonCombination", 'D', {F(RibbonInfo.RibbonCombination)}},
        {"RibbonName", 'D', {F(RibbonInfo.RibbonName)}},
        {"EncodingOnly", 'D', {F(magInfo.EncodeOnly)}},
        {"MagEncoderVerification", 'I', {F(magInfo.MagEncoderVerification)}},
        {"EncodingType", 'D', {F(magInfo.MagEncodingType)}},
        {"Coercivity", 'D', {F(magInfo.Coercivity)}},
        {"MagHex", 'I', {F(magInfo.MagHex)}},
        {"Track1Type", 'I', {F(magInfo.Track1.TrackType)}},
        {"Track1Density", 'I', {F(magInfo.Track1.Density)}},
        {"Track1ChrSize", 'I', {F(magInfo.Track1.ChrSize)}},
        {"Track1LRC", 'I', {F(magInfo.Track1.LRC)}},
        {"Track1SentinelOffset", 'I', {F(magInfo.Track1.SentinelOffset)}},
        {"Track2Type", 'I', {F(magInfo.Track2.TrackType)}},
        {"Track2Density", 'I', {F(magInfo.Track2.Density)}},
        {"Track2ChrSize", 'I', {F(magInfo.Track2.ChrSize)}},
        {"Track2LRC", 'I', {F(magInfo.Track2.LRC)}},
        {"Track2SentinelOffset", 'I', {F(magInfo.Track2.SentinelOffset)}},
        {"Track3Type", 'I', {F(magInfo.Track3.TrackType)}},
        {"Track3Density", 'I', {F(magInfo.Track3.Density)}},
        {"Track3ChrSize", 'I', {F(magInfo.Track3.ChrSize)}},
        {"Track3LRC", 'I', {F(magInfo.Track3.LRC)}},
        {"Track3SentinelOffset", 'I', {F(magInfo.Track3.SentinelOffset)}},
        {"FrontMonochromeConversion", 'I', {F(FrontImageSettings.MonochromeConversion)}},
        {"FrontThresholdK", 'I', {F(FrontImageSettings.ThresholdK)}},
        {"FrontBrightnessK", 'I', {F(FrontImageSettings.BrightnessK)}},
        {"FrontContrastK", 'I', {F(FrontImageSettings.ContrastK)}},
        {"FrontPreheatK", 'I', {F(FrontImageSettings.PreheatK)}},
        {"FrontIntensityK", 'I', {F(FrontImageSettings.IntensityK)}},
        {"FrontOptK", 'I', {F(FrontImageSettings.OptK)}},
        {"BackMonochromeConversion", 'I', {F(BackImageSettings.MonochromeConversion)}},
        {"BackThresholdK", 'I', {F(BackImageSettings.ThresholdK)}},
        {"BackBrightnessK", 'I', {F(BackImageSettings.BrightnessK)}},
        {"BackContrastK", 'I', {F(BackImageSettings.ContrastK)}},
        {"BackPreheatK", 'I', {F(BackImageSettings.PreheatK)}},
        {"BackIntensityK", 'I', {F(BackImageSettings.IntensityK)}},
        {"BackOptK", 'I', {F(BackImageSettings.OptK)}},
        {"Brightness", 'I', {F(FrontImageSettings.Brightness), F(BackImageSettings.Brightness)}},
        {"Contrast", 'I', {F(FrontImageSettings.Contrast), F(BackImageSettings.Contrast)}},
        {"SharpFilter", 'I', {F(FrontImageSettings.SharpFilter), F(BackImageSettings.SharpFilter)}},
        {"PreHeat", 'I', {F(FrontImageSettings.PreHeat), F(BackImageSettings.PreHeat)}},
        {"IntensityYellow", 'I', {F(FrontImageSettings.IntensityYellow), F(BackImageSettings.IntensityYellow)}},
        {"IntensityMagenta", 'I', {F(FrontImageSettings.IntensityMagenta), F(BackImageSettings.IntensityMagenta)}},
        {"IntensityCyan", 'I', {F(FrontImageSettings.IntensityCyan), F(BackImageSettings.IntensityCyan)}},
        {"YMCRatio", 'I', {F(FrontImageSettings.YMCRatio), F(BackImageSettings.YMCRatio)}},
        {"IntensityKDye", 'I', {F(FrontImageSettings.IntensityKDye), F(BackImageSettings.IntensityKDye)}},
        {"FrontOvType", 'I', {F(FrontOverlay.ovType)}},
        {"FrontOvRotate", 'I', {F(FrontOverlay.ovRotate)}},
        {"FrontOvInvert", 'I', {F(FrontOverlay.ovInvert)}},
        {"FrontOvIntensity", 'I', {F(FrontOverlay.ovIntensity)}},
        {"BackOvType", 'I', {F(BackOverlay.ovType)}},
        {"BackOvRotate", 'I', {F(BackOverlay.ovRotate)}},
        {"BackOvInvert", 'I', {F(BackOverlay.ovInvert)}},
        {"BackOvIntensity", 'I', {F(BackOverlay.ovIntensity)}},
        {"FrontSrType", 'I', {F(FrontSilver.SrType)}},
        {"FrontSrIntensity", 'I', {F(FrontSilver.SrIntensity)}},
        {"BackSrType", 'I', {F(BackSilver.SrType)}},
        {"BackSrIntensity", 'I', {F(BackSilver.SrIntensity)}},
        {"FrontPType", 'I', {F(FrontPearl.PType)}},
        {"FrontPRotate", 'I', {F(FrontPearl.PRotate)}},
        {"FrontPInvert", 'I', {F(FrontPearl.PInvert)}},
        {"BackPType", 'I', {F(BackPearl.PType)}},
        {"BackPRotate", 'I', {F(BackPearl.PRotate)}},
        {"BackPInvert", 'I', {F(BackPearl.PInvert)}},
        {"FrontLType", 'I', {F(FrontLaminate1.lType), F(FrontLaminate2.lType)}},
        {"FrontLRotate", 'I', {F(FrontLaminate1.lRotate), F(FrontLaminate2.lRotate)}},
        {"FrontLInvert", 'I', {F(FrontLaminate1.lInvert), F(FrontLaminate2.lInvert)}},
        {"FrontLIntensity", 'I', {F(FrontLaminate1.lIntensity), F(FrontLaminate2.lIntensity)}},
        {"BackLType", 'I', {F(BackLaminate1.lType), F(BackLaminate2.lType)}},
        {"BackLRotate", 'I', {F(BackLaminate1.lRotate), F(BackLaminate2.lRotate)}},
        {"BackLInvert", 'I', {F(BackLaminate1.lInvert), F(BackLaminate2.lInvert)}},
        {"BackLIntensity", 'I', {F(BackLaminate1.lIntensity), F(BackLaminate2.lIntensity)}},
        {"FrontHalfType", 'I', {F(FrontHalfType)}},
        {"FrontOffset", 'I', {F(FrontOffset)}},
        {"FrontColorThreshold", 'I', {F(FrontColorThreshold)}},
        {"BackHalfType", 'I', {F(BackHalfType)}},
        {"BackOffset", 'I', {F(BackOffset)}},
        {"BackColorThreshold", 'I', {F(BackColorThreshold)}},
        {"FrontKType", 'I', {F(FrontKType)}},
        {"FrontRextract", 'I', {F(FrontRextract)}},
        {"FrontGextract", 'I', {F(FrontGextract)}},
        {"FrontBextract", 'I', {F(FrontBextract)}},
        {"BackKType", 'I', {F(BackKType)}},
        {"BackRextract", 'I', {F(BackRextract)}},
        {"BackGextract", 'I', {F(BackGextract)}},
        {"BackBextract", 'I', {F(BackBextract)}},
    };
    return keys;
}

// The text counterpart of IntKeys. DefaultRibbonCombination is listed with the rest although its
// text comes from the default choice of the RibbonCombination option, so the test that generates a
// PPD has to treat it apart.
const std::vector<TextKey>& TextKeys()
{
    // Each size must match the array in the record: Expected cuts its text to this size, so a
    // wrong number would either expect the wrong cut or write past the field.
    static const std::vector<TextKey> keys = {
        {"DefaultRibbonCombination", 260, {T(RibbonInfo.DefaultRibbonCombination)}},
        {"Track1Start", 4, {T(magInfo.Track1.StartSentinel)}},
        {"Track1End", 4, {T(magInfo.Track1.EndSentinel)}},
        {"Track2Start", 4, {T(magInfo.Track2.StartSentinel)}},
        {"Track2End", 4, {T(magInfo.Track2.EndSentinel)}},
        {"Track3Start", 4, {T(magInfo.Track3.StartSentinel)}},
        {"Track3End", 4, {T(magInfo.Track3.EndSentinel)}},
        {"FrontOvBMP", 260, {T(FrontOverlay.ovBmpFileName)}},
        {"BackOvBMP", 260, {T(BackOverlay.ovBmpFileName)}},
        {"FrontSrBMP", 260, {T(FrontSilver.SrBmpFileName)}},
        {"BackSrBMP", 260, {T(BackSilver.SrBmpFileName)}},
        {"FrontPBMP", 260, {T(FrontPearl.PBmpFileName)}},
        {"BackPBMP", 260, {T(BackPearl.PBmpFileName)}},
        {"FrontLBMP", 260, {T(FrontLaminate1.lBmpFileName), T(FrontLaminate2.lBmpFileName)}},
        {"BackLBMP", 260, {T(BackLaminate1.lBmpFileName), T(BackLaminate2.lBmpFileName)}},
    };
    return keys;
}

#undef F
#undef T

const char* const kImages = "/Library/Printers/HalvoDorvelPrinterDriver/images/";

// What the "every keyword" fixture holds.
const std::map<std::string, int> kFullInts = {
    {"DualSidePrinting", 1}, {"Copies", 1}, {"Orientation", 1}, {"Rotation", 2},
    {"PrintAndEncodeOnSameSide", 1}, {"CardSource", 1}, {"CardDestination", 2},
    {"DisableMagEncoding", 0}, {"ImageSize", 2}, {"SettingsChanged", 1}, {"RibbonChanged", 0},
    {"RibbonCombination", 10}, {"RibbonName", 4},
    {"EncodingOnly", 1}, {"MagEncoderVerification", 1}, {"EncodingType", 4}, {"Coercivity", 2}, {"MagHex", 1},
    {"Track1Type", 1}, {"Track1Density", 1}, {"Track1ChrSize", 4}, {"Track1LRC", 0}, {"Track1SentinelOffset", 2},
    {"Track2Type", 2}, {"Track2Density", 0}, {"Track2ChrSize", 2}, {"Track2LRC", 1}, {"Track2SentinelOffset", 3},
    {"Track3Type", 0}, {"Track3Density", 1}, {"Track3ChrSize", 3}, {"Track3LRC", 1}, {"Track3SentinelOffset", 4},
    {"FrontMonochromeConversion", 1}, {"FrontThresholdK", 128}, {"FrontBrightnessK", 5}, {"FrontContrastK", -5},
    {"FrontPreheatK", 10}, {"FrontIntensityK", 55}, {"FrontOptK", 2},
    {"BackMonochromeConversion", 2}, {"BackThresholdK", 100}, {"BackBrightnessK", -3}, {"BackContrastK", 7},
    {"BackPreheatK", 12}, {"BackIntensityK", 60}, {"BackOptK", 1},
    {"Brightness", 3}, {"Contrast", -2}, {"SharpFilter", 2}, {"PreHeat", 8}, {"IntensityYellow", 51},
    {"IntensityMagenta", 52}, {"IntensityCyan", 53}, {"YMCRatio", 1}, {"IntensityKDye", 54},
    {"FrontOvType", 2}, {"FrontOvRotate", 1}, {"FrontOvInvert", 0}, {"FrontOvIntensity", 70},
    {"BackOvType", 3}, {"BackOvRotate", 0}, {"BackOvInvert", 1}, {"BackOvIntensity", 75},
    {"FrontSrType", 5}, {"FrontSrIntensity", 80}, {"BackSrType", 2}, {"BackSrIntensity", 85},
    {"FrontPType", 2}, {"FrontPRotate", 0}, {"FrontPInvert", 1},
    {"BackPType", 5}, {"BackPRotate", 1}, {"BackPInvert", 0},
    {"FrontLType", 4}, {"FrontLRotate", 1}, {"FrontLInvert", 1}, {"FrontLIntensity", 90},
    {"BackLType", 1}, {"BackLRotate", 0}, {"BackLInvert", 0}, {"BackLIntensity", 100},
    {"FrontHalfType", 1}, {"FrontOffset", 200}, {"FrontColorThreshold", 10},
    {"BackHalfType", 3}, {"BackOffset", 554}, {"BackColorThreshold", 7},
    {"FrontKType", 10}, {"FrontRextract", 11}, {"FrontGextract", 12}, {"FrontBextract", 13},
    {"BackKType", 9}, {"BackRextract", 21}, {"BackGextract", 22}, {"BackBextract", 23},
};

// The first entry is the full keyword whose leading digits give the 10 listed for
// RibbonCombination in kFullInts. kImages is wrapped in std::string because two character pointers
// cannot be joined with +.
const std::map<std::string, std::string> kFullTexts = {
    {"DefaultRibbonCombination", "10FrontYmcpkoBackYmcpko"},
    {"Track1Start", "%"}, {"Track1End", "?"},
    {"Track2Start", ";"}, {"Track2End", "="},
    {"Track3Start", "+"}, {"Track3End", "!"},
    {"FrontOvBMP", std::string(kImages) + "front_overlay.bmp"},
    {"BackOvBMP", std::string(kImages) + "back_overlay.bmp"},
    {"FrontSrBMP", std::string(kImages) + "front_silver.bmp"},
    {"BackSrBMP", std::string(kImages) + "back_silver.bmp"},
    {"FrontPBMP", std::string(kImages) + "front_pearl.bmp"},
    {"BackPBMP", std::string(kImages) + "back_pearl.bmp"},
    {"FrontLBMP", std::string(kImages) + "front_laminate.bmp"},
    {"BackLBMP", std::string(kImages) + "back_laminate.bmp"},
};

// A record that held garbage before the read, so a field the reader forgets
// to clear shows.
__CardSetup ReadFrom(DvPPDConfig& config)
{
    __CardSetup setup;
    // An int left alone would read as 0xABABABAB, which is neither the 0 of a cleared field nor
    // the -1 of a missing key.
    std::memset(&setup, 0xAB, sizeof setup);
    config.GetCardSetupSettings(setup);
    return setup;
}

// The config lives only for this call. The record can outlive it because its texts are arrays
// inside the record, not pointers into the config.
__CardSetup ReadFile(const std::string& path)
{
    DvPPDConfig config(path);
    return ReadFrom(config);
}

// The record a read should give: zero everywhere, then the given values.
__CardSetup Expected(const std::map<std::string, int>& ints, const std::map<std::string, std::string>& texts,
                     int missingInt)
{
    __CardSetup setup;
    // Clears the record as a whole, because ExpectRecord compares raw bytes at the end and
    // leftovers anywhere would count as a difference.
    std::memset(&setup, 0, sizeof setup);
    for (const IntKey& k : IntKeys()) {
        auto it = ints.find(k.key);
        // A key absent from the map gives missingInt in each of its fields. The callers here pass
        // -1, which keeps a missing key apart from one whose value is 0.
        for (IntRef f : k.fields)
            f(setup) = (it != ints.end()) ? it->second : missingInt;
    }
    for (const TextKey& k : TextKeys()) {
        auto it = texts.find(k.key);
        // Cuts the way the reader is expected to, leaving one byte for the terminator: a
        // 300-character name for a field of 260 becomes 259 characters. A key absent from the map
        // gives an empty text.
        std::string text = (it != texts.end()) ? it->second.substr(0, k.size - 1) : std::string();
        // The added 1 copies the terminator too. Bytes behind it stay zero from the memset, so the
        // reader must also leave zeros there: "%" in a four-byte field is expected as '%' and
        // three zero bytes.
        for (TextRef f : k.fields)
            std::memcpy(f(setup), text.c_str(), text.size() + 1);
    }
    return setup;
}

// Field by field first, for readable failures; then the whole record, so a
// write to any field that no key fills shows as well.
void ExpectRecord(const __CardSetup& expectedIn, const __CardSetup& actualIn)
{
    // The accessors take a non-const record, so they need copies of the const arguments.
    __CardSetup expected = expectedIn;
    __CardSetup actual = actualIn;
    for (const IntKey& k : IntKeys()) {
        // The index goes into the message because the fields of one key share its name;
        // "FrontLType field 1" means the second laminate.
        for (size_t i = 0; i < k.fields.size(); ++i)
            EXPECT_EQ(k.fields[i](expected), k.fields[i](actual)) << k.key << " field " << i;
    }
    // EXPECT_STREQ stops at the terminator, so bytes behind it are left to the memcmp below.
    for (const TextKey& k : TextKeys()) {
        for (size_t i = 0; i < k.fields.size(); ++i)
            EXPECT_STREQ(k.fields[i](expected), k.fields[i](actual)) << k.key << " field " << i;
    }
    // This also fails after any mismatch reported above, so its message points to a field without
    // a key only when it is the sole failure.
    EXPECT_EQ(0, std::memcmp(&expected, &actual, sizeof expected)) << "a field without a key was written";
}

TEST(CardSetupRead, EveryKeywordFixtureFillsEveryField)
{
    // A map keeps one entry for a repeated key, so a name listed twice by mistake makes the count
    // too small. The sizes do not prove that the names agree; a misspelled name would make
    // Expected fall back to -1 for the real key.
    ASSERT_EQ(kFullInts.size(), IntKeys().size()) << "the fixture table names every numeric key";
    ASSERT_EQ(kFullTexts.size(), TextKeys().size()) << "the fixture table names every text key";
    // With a value for each key, the -1 is not meant to be used here.
    ExpectRecord(Expected(kFullInts, kFullTexts, -1), ReadFile(SettingsFixture("full.ppd")));
}

TEST(CardSetupRead, NearlyEmptyPpdGivesMissingValuesAndZeroElsewhere)
{
    // With empty maps, each numeric field that has a key is expected to be -1, each text empty,
    // and the rest of the record zero.
    ExpectRecord(Expected({}, {}, -1), ReadFile(SettingsFixture("sparse.ppd")));
}

TEST(CardSetupRead, NoPpdGivesTheSameRecordAsAnEmptyOne)
{
    // Three ways of having no usable PPD: a path that does not exist, an empty path, and below a
    // file that can be opened but holds no PPD. None of them may leave the record as it was before
    // the read.
    ExpectRecord(Expected({}, {}, -1), ReadFile(SettingsFixture("no-such-file.ppd")));
    ExpectRecord(Expected({}, {}, -1), ReadFile(""));

    TempPpd garbage("this is not a PPD file\n");
    ExpectRecord(Expected({}, {}, -1), ReadFile(garbage.Path()));
}

// Every key gets a value of its own, so a field read from the wrong key, or
// a D key read as an attribute (or the other way round), shows.
TEST(CardSetupRead, EachKeyFillsOnlyItsOwnFields)
{
    // The header comes first, as the keys are added to an otherwise complete PPD; the file is
    // written only after both loops have run.
    std::string body = PpdHeader();
    std::map<std::string, int> ints;
    std::map<std::string, std::string> texts;
    // Raised before use, so the first key gets 1001, the second 1002 and so on. The numbers stay
    // well away from 0, -1 and the 7 used as a decoy below.
    int value = 1000;
    for (const IntKey& k : IntKeys()) {
        ++value;
        ints[k.key] = value;
        if (k.read == 'D') {
            // The reader takes the leading digits of the choice as the number, so "1001Choice"
            // must arrive as 1001.
            std::string choice = std::to_string(value) + "Choice";
            // A 'D' key needs the whole option block: the option opened, its default named, that
            // choice listed, and the option closed. The odd fixture shows that a default line
            // without its option counts as a missing key.
            body += std::string("*OpenUI *") + k.key + "/" + k.key + ": PickOne\n";
            body += std::string("*Default") + k.key + ": " + choice + "\n";
            body += std::string("*") + k.key + " " + choice + "/" + choice + ": \"\"\n";
            body += std::string("*CloseUI: *") + k.key + "\n";
            // An attribute line of the same key must not be taken for the default.
            body += std::string("*") + k.key + ":7\n";
        } else {
            // Written without quotes, unlike the text keys below; Copies, the second key, becomes
            // "*Copies:1002".
            body += std::string("*") + k.key + ":" + std::to_string(value) + "\n";
        }
    }
    int textNo = 0;
    for (const TextKey& k : TextKeys()) {
        // The counter moves on for the skipped key too, so DefaultRibbonCombination uses up T1,
        // Track1Start gets T2 and BackLBMP gets T15. Even the longest has three characters and so
        // fits a four-byte sentinel field.
        std::string text = "T" + std::to_string(++textNo);
        if (std::string(k.key) == "DefaultRibbonCombination")
            continue;  // comes from the RibbonCombination option above
        texts[k.key] = text;
        body += std::string("*") + k.key + ":\"" + text + "\"\n";
    }
    // The number and the text come from the same default choice. RibbonCombination is the twelfth
    // numeric key, so the field holds 1012 and the text is "1012Choice".
    texts["DefaultRibbonCombination"] = std::to_string(ints["RibbonCombination"]) + "Choice";

    TempPpd ppd(body);
    // Each key is in the maps now, so a -1 in the actual record means that the reader did not find
    // a line.
    ExpectRecord(Expected(ints, texts, -1), ReadFile(ppd.Path()));
}

// One expected number with the accessor that fetches it; the name is printed when the check fails.
struct OddCase {
    const char* name;
    int (*actual)(const __CardSetup&);
    int expected;
};

// Pins down how odd values become numbers. A key that is there but has no digits gives 0, while a
// key that is missing gives -1, and an option without a default line counts as there. Numbers
// beyond the range of int stop at INT_MAX or INT_MIN instead of wrapping round, and of two lines
// for one key the first wins.
TEST(CardSetupRead, OddValuesFixture)
{
    const __CardSetup s = ReadFile(SettingsFixture("odd.ppd"));
    // Fields that have no key must be 0, not the -1 of a missing key, since nothing but the
    // initial clearing reaches them.
    const OddCase cases[] = {
        {"default choice without digits", [](const __CardSetup& c) { return c.CardSource; }, 0},
        {"back-first combination", [](const __CardSetup& c) { return c.RibbonInfo.RibbonCombination; }, 25},
        {"option without a default line", [](const __CardSetup& c) { return c.Rotation; }, 0},
        {"default line without its option", [](const __CardSetup& c) { return c.ImageSize; }, -1},
        {"leading blanks", [](const __CardSetup& c) { return c.FrontImageSettings.Brightness; }, 12},
        {"leading blanks, back copy", [](const __CardSetup& c) { return c.BackImageSettings.Brightness; }, 12},
        {"plus sign", [](const __CardSetup& c) { return c.FrontImageSettings.Contrast; }, 7},
        {"minus sign and trailing text", [](const __CardSetup& c) { return c.FrontImageSettings.SharpFilter; }, -3},
        {"no digits", [](const __CardSetup& c) { return c.FrontImageSettings.PreHeat; }, 0},
        {"empty value", [](const __CardSetup& c) { return c.FrontImageSettings.IntensityYellow; }, 0},
        {"too large", [](const __CardSetup& c) { return c.FrontImageSettings.IntensityCyan; }, INT_MAX},
        {"too small", [](const __CardSetup& c) { return c.BackImageSettings.IntensityMagenta; }, INT_MIN},
        {"first of two lines", [](const __CardSetup& c) { return c.Copies; }, 3},
        {"CardType has no key", [](const __CardSetup& c) { return c.CardType; }, 0},
        {"LaminatorOutput has no key", [](const __CardSetup& c) { return c.LaminatorOutput; }, 0},
        {"LaminatorPresent has no key", [](const __CardSetup& c) { return c.LaminatorPresent; }, 0},
        {"silver rotate has no key", [](const __CardSetup& c) { return c.FrontSilver.SrRotate; }, 0},
        {"silver option has no key", [](const __CardSetup& c) { return c.FrontSilver.SrOption; }, 0},
        {"missing key", [](const __CardSetup& c) { return c.FrontKType; }, -1},
    };
    for (const OddCase& c : cases)
        EXPECT_EQ(c.expected, c.actual(s)) << c.name;

    // Only the two second overlays of this record are used. No key fills them, so they are
    // compared as raw bytes with zeroed ones, which covers their members without naming them.
    __CardSetup zeroOverlay;
    std::memset(&zeroOverlay, 0, sizeof zeroOverlay);
    EXPECT_EQ(0, std::memcmp(&zeroOverlay.FrontOverlay2, &s.FrontOverlay2, sizeof s.FrontOverlay2));
    EXPECT_EQ(0, std::memcmp(&zeroOverlay.BackOverlay2, &s.BackOverlay2, sizeof s.BackOverlay2));
}

TEST(CardSetupRead, OddTextsAreCutToTheirFields)
{
    const __CardSetup s = ReadFile(SettingsFixture("odd.ppd"));
    // Opens the same PPD again to get the uncut values, so the expected texts are derived from the
    // fixture and not repeated here.
    DvPPDConfig config(SettingsFixture("odd.ppd"));
    const std::string long300 = config.GetPPDAttributeStr("FrontOvBMP");
    const std::string exact259 = config.GetPPDAttributeStr("BackOvBMP");
    const std::string exact260 = config.GetPPDAttributeStr("FrontLBMP");
    // The lengths are the point of this test, so it stops if the fixture no longer has them. In a
    // field of 260 bytes, 259 characters fit exactly with the terminator, 260 lose their last one
    // and 300 lose 41.
    ASSERT_EQ(300u, long300.size());
    ASSERT_EQ(259u, exact259.size());
    ASSERT_EQ(260u, exact260.size());

    EXPECT_STREQ("25BackYmckoFrontYmcko", s.RibbonInfo.DefaultRibbonCombination);
    // Three characters and the terminator fill a four-byte sentinel field, so "ABC" and "%%%" are
    // the longest texts it can hold.
    EXPECT_STREQ("ABC", s.magInfo.Track1.StartSentinel);
    EXPECT_STREQ("?", s.magInfo.Track1.EndSentinel);
    EXPECT_STREQ("%%%", s.magInfo.Track2.StartSentinel);
    EXPECT_STREQ("", s.magInfo.Track2.EndSentinel);
    // The array is compared as a C string, so this also depends on the reader having ended the cut
    // text with a terminator.
    EXPECT_EQ(long300.substr(0, 259), s.FrontOverlay.ovBmpFileName);
    EXPECT_EQ(exact259, s.BackOverlay.ovBmpFileName);
    EXPECT_EQ(exact260.substr(0, 259), s.FrontLaminate1.lBmpFileName);
    // The key FrontLBMP fills both front laminates, so the cut must be right in each copy.
    EXPECT_EQ(exact260.substr(0, 259), s.FrontLaminate2.lBmpFileName);
}

// Ties an enumerator to the choice keyword that starts with its number.
struct Combination {
    eRibbonCombination value;
    const char* keyword;
};

// The 48 choice keywords, each read back as number and as text.
TEST(CardSetupRead, RibbonCombinationKeywords)
{
    // The position in this table counts: entry i must have the value i and a keyword that begins
    // with i, so entry 25 is RC_BackYmckoFrontYmcko with "25BackYmckoFrontYmcko". A new entry
    // belongs at the end, and the two 48s below must follow.
    const Combination combinations[] = {
        {RC_FrontYmcko, "0FrontYmcko"},
        {RC_FrontYmckoBackYmcko, "1FrontYmckoBackYmcko"},
        {RC_FrontYmcoBackK, "2FrontYmcoBackK"},
        {RC_FrontYmcBackKo, "3FrontYmcBackKo"},
        {RC_FrontYmckoBackK, "4FrontYmckoBackK"},
        {RC_FrontYmckoBackKo, "5FrontYmckoBackKo"},
        {RC_FrontYmckll, "6FrontYmckll"},
        {RC_FrontYmckllBackYmckll, "7FrontYmckllBackYmckll"},
        {RC_FrontYmclBackKl, "8FrontYmclBackKl"},
        {RC_FrontYmcpko, "9FrontYmcpko"},
        {RC_FrontYmcpkoBackYmcpko, "10FrontYmcpkoBackYmcpko"},
        {RC_FrontYmcpoBackK, "11FrontYmcpoBackK"},
        {RC_FrontMono, "12FrontMono"},
        {RC_FrontMonoBackMono, "13FrontMonoBackMono"},
        {RC_FrontKrO, "14FrontKrO"},
        {RC_FrontKrOBackKrO, "15FrontKrOBackKrO"},
        {RC_FrontKdO, "16FrontKdO"},
        {RC_FrontKdOBackKdO, "17FrontKdOBackKdO"},
        {RC_FrontYmcllBackK, "18FrontYmcllBackK"},
        {RC_FrontSrDYmcko, "19FrontSrDYmcko"},
        {RC_FrontSrDYmcoBackK, "20FrontSrDYmcoBackK"},
        {RC_FrontSrDYmckoBackSrdYmcko, "21FrontSrDYmckoBackSrdYmcko"},
        {RC_FrontO, "22FrontO"},
        {RC_FrontOBackO, "23FrontOBackO"},
        {RC_BackYmcko, "24BackYmcko"},
        {RC_BackYmckoFrontYmcko, "25BackYmckoFrontYmcko"},
        {RC_BackYmcoFrontK, "26BackYmcoFrontK"},
        {RC_BackYmcFrontKo, "27BackYmcFrontKo"},
        {RC_BackYmckoFrontK, "28BackYmckoFrontK"},
        {RC_BackYmckoFrontKo, "29BackYmckoFrontKo"},
        {RC_BackYmckll, "30BackYmckll"},
        {RC_BackYmckllFrontYmckll, "31BackYmckllFrontYmckll"},
        {RC_BackYmclFrontKl, "32BackYmclFrontKl"},
        {RC_BackYmcpko, "33BackYmcpko"},
        {RC_BackYmcpkoFrontYmcpko, "34BackYmcpkoFrontYmcpko"},
        {RC_BackYmcpoFrontK, "35BackYmcpoFrontK"},
        {RC_BackMono, "36BackMono"},
        {RC_BackMonoFrontMono, "37BackMonoFrontMono"},
        {RC_BackKrO, "38BackKrO"},
        {RC_BackKrOFrontKrO, "39BackKrOFrontKrO"},
        {RC_BackKdO, "40BackKdO"},
        {RC_BackKdOFrontKdO, "41BackKdOFrontKdO"},
        {RC_BackYmcllFrontK, "42BackYmcllFrontK"},
        {RC_BackSrDYmcko, "43BackSrDYmcko"},
        {RC_BackSrDYmcoFrontK, "44BackSrDYmcoFrontK"},
        {RC_BackSrDYmckoFrontSrdYmcko, "45BackSrDYmckoFrontSrdYmcko"},
        {RC_BackO, "46BackO"},
        {RC_BackOFrontO, "47BackOFrontO"},
    };
    // The loop below runs to a fixed 48. A shorter table would be read past its end and a longer
    // one only partly tested, so the test stops here on any other size.
    ASSERT_EQ(48u, sizeof combinations / sizeof combinations[0]);

    // The shipped option lists all 48 choices; pick each as the default.
    std::string full;
    {
        // Stream buffer iterators copy the characters as they are, blanks and line ends included,
        // which the exact search below relies on. If the file cannot be opened, full stays empty
        // and that search fails.
        std::ifstream in(SettingsFixture("full.ppd"));
        full.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Must match the line in the fixture to the letter. With the line end included, the whole line
    // is replaced and nothing of the old keyword can remain.
    const std::string defaultLine = "*DefaultRibbonCombination: 10FrontYmcpkoBackYmcpko\n";
    const size_t at = full.find(defaultLine);
    ASSERT_NE(std::string::npos, at);

    for (size_t i = 0; i < 48; ++i) {
        const Combination& c = combinations[i];
        // Adds the keyword to any failure in this pass, since the checks below are the same for
        // each choice.
        SCOPED_TRACE(c.keyword);
        // Checks the enumerator itself against its position, before any PPD is read.
        EXPECT_EQ(static_cast<int>(i), static_cast<int>(c.value));
        // The blank before and the slash after the keyword make this match a whole choice:
        // "0FrontYmcko" cannot be found inside "10FrontYmcpko" or a longer name.
        EXPECT_NE(std::string::npos, full.find(std::string("*RibbonCombination ") + c.keyword + "/"))
            << "the fixture offers this choice";

        // Each pass edits a fresh copy. The keywords differ in length, so a replacement made in
        // full itself would leave the next pass without the line that at and defaultLine describe.
        std::string body = full;
        body.replace(at, defaultLine.size(), std::string("*DefaultRibbonCombination: ") + c.keyword + "\n");
        // A file of its own for each choice, removed at the end of the pass.
        TempPpd ppd(body);
        const __CardSetup s = ReadFile(ppd.Path());
        // Number and text are checked apart, because the reader stores them in two fields: 25 in
        // one and "25BackYmckoFrontYmcko" in the other.
        EXPECT_EQ(static_cast<int>(c.value), s.RibbonInfo.RibbonCombination);
        EXPECT_STREQ(c.keyword, s.RibbonInfo.DefaultRibbonCombination);
        // The rest of the record does not depend on the choice.
        EXPECT_EQ(4, s.RibbonInfo.RibbonName);
        // The fixture's own value, as in kFullInts. It must stay 1 even for a choice that names
        // only the front, such as 0FrontYmcko.
        EXPECT_EQ(1, s.DualSidePrinting);
    }
}

}  // namespace
