// The model PPDs the driver installs: each reads into the factory card
// settings, gives a 1006 x 640 8-bit RGB raster page, and names the filter.
#include <gtest/gtest.h>

#include <cups/ppd.h>
#include <cups/raster.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "CardSetup.h"
#include "DvPPDConfig.h"

namespace {

// Each name has five characters, which the replacement in DifferOnlyInTheModelName relies on.
// RK410 is the file the others are compared with.
const char* const kModels[] = {"RK410", "RK460", "RK710", "RK760"};

std::string PpdPath(const std::string& model)
{
    return std::string(DV_FIXTURES) + "/../../ppd/" + model + ".ppd";
}

// Binary mode keeps the bytes unchanged for the comparison. A file that cannot be opened gives an
// empty string, not an error.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void SetText(char* field, size_t size, const char* text)
{
    // strncpy fills the rest of the field with zeros. That matters because the settings are
    // compared with memcmp, which also looks at the bytes after the terminator.
    std::strncpy(field, text, size - 1);
    field[size - 1] = '\0';
}

// The three tracks differ only in density, character size and start sentinel; the rest is the same
// for each.
void SetTrack(__MagTrack& t, int density, int chrSize, const char* start)
{
    t.TrackType = 0;
    t.Density = density;
    t.ChrSize = chrSize;
    t.LRC = 0;
    SetText(t.StartSentinel, sizeof t.StartSentinel, start);
    t.SentinelOffset = 0;
    SetText(t.EndSentinel, sizeof t.EndSentinel, "?");
}

// Sets just the non-zero values; the others keep the zero from the memset in FactorySettings.
void SetImage(__ImageSettings& s)
{
    s.ThresholdK = 128;
    s.IntensityK = 100;
    s.IntensityYellow = 100;
    s.IntensityMagenta = 100;
    s.IntensityCyan = 100;
    s.YMCRatio = 1;
    s.IntensityKDye = 100;
}

// A freshly installed queue: one YMCKO front side from the feeder to the
// hopper, full overlay on both sides, ISO tracks, everything else neutral.
__CardSetup FactorySettings()
{
    __CardSetup c;
    // Clears padding as well as fields, so that the record can be compared byte by byte. It has to
    // come before the first assignment.
    std::memset(&c, 0, sizeof c);
    c.Copies = 1;
    c.CardSource = 1;
    c.RibbonInfo.RibbonCombination = 0;
    // The number at the start of this choice is the RibbonCombination set above, so the two must
    // change together.
    SetText(c.RibbonInfo.DefaultRibbonCombination, sizeof c.RibbonInfo.DefaultRibbonCombination,
            "0FrontYmcko");
    c.RibbonInfo.RibbonName = DMMEDIA_YMCKO;
    c.magInfo.MagEncoderVerification = 1;
    c.magInfo.MagEncodingType = 1;
    c.magInfo.Coercivity = 2;
    SetTrack(c.magInfo.Track1, 1, 4, "%");
    SetTrack(c.magInfo.Track2, 0, 2, ";");
    SetTrack(c.magInfo.Track3, 1, 2, ";");
    SetImage(c.FrontImageSettings);
    SetImage(c.BackImageSettings);
    c.FrontOverlay.ovType = 1;
    c.FrontOverlay.ovIntensity = 100;
    c.BackOverlay.ovType = 1;
    c.BackOverlay.ovIntensity = 100;
    // What a save writes for a ribbon without laminate, silver or
    // pearlescent panels, so Apply on a fresh queue changes nothing there.
    c.FrontSilver.SrType = 5;
    c.BackSilver.SrType = 5;
    c.FrontPearl.PType = 5;
    c.BackPearl.PType = 5;
    c.FrontLaminate1.lType = 1;
    c.FrontLaminate2.lType = 1;
    c.BackLaminate1.lType = 1;
    c.BackLaminate2.lType = 1;
    c.FrontSilver.SrIntensity = 100;
    c.BackSilver.SrIntensity = 100;
    c.FrontLaminate1.lIntensity = 100;
    c.FrontLaminate2.lIntensity = 100;
    c.BackLaminate1.lIntensity = 100;
    c.BackLaminate2.lIntensity = 100;
    c.FrontColorThreshold = 10;
    c.BackColorThreshold = 10;
    return c;
}

// The parameter is a model name from kModels, and each TEST_P below runs once for every model.
class ShippedPpd : public ::testing::TestWithParam<const char*> {};

TEST_P(ShippedPpd, ReadsIntoTheFactorySettings)
{
    DvPPDConfig config(PpdPath(GetParam()));
    // Nothing is put into the record first, so the reader has to fill all of it for the memcmp
    // below to match.
    __CardSetup read;
    config.GetCardSetupSettings(read);
    const __CardSetup expected = FactorySettings();

    // The fields a missing line would turn into -1 are named on failure.
    EXPECT_EQ(read.DualSidePrinting, 0);
    EXPECT_EQ(read.Orientation, 0);
    EXPECT_EQ(read.CardSource, 1);
    EXPECT_EQ(read.CardDestination, 0);
    EXPECT_EQ(read.ImageSize, 0);
    EXPECT_EQ(read.RibbonInfo.RibbonCombination, 0);
    EXPECT_STREQ(read.RibbonInfo.DefaultRibbonCombination, "0FrontYmcko");
    EXPECT_EQ(read.magInfo.MagEncodingType, 1);
    EXPECT_STREQ(read.magInfo.Track1.StartSentinel, "%");
    EXPECT_EQ(read.FrontOverlay.ovType, 1);
    EXPECT_EQ(read.FrontImageSettings.ThresholdK, 128);
    EXPECT_EQ(read.BackColorThreshold, 10);
    // Covers the fields not listed above, along with padding and the unused ends of text fields. A
    // new setting therefore needs its value in FactorySettings too, unless that is 0.
    EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << "some other field differs";
}

TEST_P(ShippedPpd, ReadsTheJobLogSwitchesOff)
{
    DvPPDConfig config(PpdPath(GetParam()));
    // The switches start at 0, but a missing key would turn them into -1, so the zeros expected
    // below prove that the lines are present.
    __JOB_LOG__ log{};
    config.GetPPDJobLogDefaultValues(log);
    EXPECT_EQ(log.EnableLog, 0);
    EXPECT_EQ(log.EachDayLogFile, 0);
    EXPECT_EQ(log.Time, 1);
    EXPECT_EQ(log.Date, 1);
    EXPECT_EQ(log.JobID, 1);
    EXPECT_EQ(log.MTrack1, 0);
    EXPECT_EQ(log.Separator, ",");
    EXPECT_EQ(log.FileName, "DvDriver");
    EXPECT_EQ(log.StaticText, "");
}

TEST_P(ShippedPpd, NamesItsModelAndTheFilter)
{
    const std::string model = GetParam();
    DvPPDConfig config(PpdPath(model));
    EXPECT_EQ(config.GetPPDAttributeStr("PCFileName"), model + ".PPD");
    EXPECT_EQ(config.GetPPDAttributeStr("ModelName"), "Halvo " + model);
    // A cupsFilter value holds the source type, the relative cost and the filter program, here
    // rastertoDv at cost 0.
    EXPECT_EQ(config.GetPPDAttributeStr("cupsFilter"), "application/vnd.cups-raster 0 rastertoDv");
}

// The PPD API is what CUPS itself still uses to build raster headers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
TEST_P(ShippedPpd, DefaultsGiveOneCardFaceOf8BitRgb)
{
    ppd_file_t* ppd = ppdOpenFile(PpdPath(GetParam()).c_str());
    ASSERT_NE(ppd, nullptr);
    // The raster header is built from the marked choices, so the defaults have to be marked before
    // cupsRasterInterpretPPD runs.
    ppdMarkDefaults(ppd);
    cups_page_header2_t h;
    std::memset(&h, 0, sizeof h);
    ASSERT_EQ(cupsRasterInterpretPPD(&h, ppd, 0, nullptr, nullptr), 0) << cupsRasterErrorString();
    EXPECT_EQ(h.HWResolution[0], 300u);
    EXPECT_EQ(h.HWResolution[1], 300u);
    // At 300 dpi, 1006 x 640 pixels is about 241.4 x 153.6 points.
    EXPECT_EQ(h.cupsWidth, 1006u);
    EXPECT_EQ(h.cupsHeight, 640u);
    EXPECT_EQ(h.cupsColorSpace, CUPS_CSPACE_RGB);
    EXPECT_EQ(h.cupsColorOrder, CUPS_ORDER_CHUNKED);
    EXPECT_EQ(h.cupsBitsPerColor, 8u);
    EXPECT_EQ(h.cupsBitsPerPixel, 24u);
    // Chunked order keeps the three 8-bit colours of a pixel together, so a line is 1006 * 3 =
    // 3018 bytes with no padding.
    EXPECT_EQ(h.cupsBytesPerLine, 3018u);
    ppdClose(ppd);
}
#pragma GCC diagnostic pop

INSTANTIATE_TEST_SUITE_P(Models, ShippedPpd, ::testing::ValuesIn(kModels));

// The four files come from one template: any hand edit to one of them shows.
TEST(ShippedPpds, DifferOnlyInTheModelName)
{
    const std::string reference = ReadFile(PpdPath("RK410"));
    ASSERT_FALSE(reference.empty());
    for (const char* model : kModels) {
        std::string text = ReadFile(PpdPath(model));
        // The search resumes after the five characters just written. For RK410 the replacement
        // equals the match, so starting again at the same place would never end.
        for (size_t at = text.find(model); at != std::string::npos; at = text.find(model, at + 5))
            text.replace(at, 5, "RK410");
        EXPECT_EQ(text, reference) << model;
    }
}

}  // namespace
