// Every byte the page conversion and the card composer produce, pinned by
// digest: fixed raster pages and panel files go through RasterToBitmap and
// ComposeJob with the document number fixed, and the digests of every panel,
// every card job, and the debug copies must stay the ones recorded here.
// A change that alters any output byte fails this test; the message lists the
// new digests of the case.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "DvBitmaputil.h"
#include "DvComposeJob.h"
#include "DvPaths.h"
#include "DvUtil.h"
#include "Files.h"
#include "RasterWriter.h"

namespace {

// The start value h lets a digest run on: passing one call's result as h for the next buffer gives
// the same value as a single call over the joined bytes, which is how the copies digest is built.
// An empty range returns h unchanged. The recorded digests depend on this start value, so altering
// it alters them.
uint64_t Fnv1a(const unsigned char* p, size_t n, uint64_t h = 1469598103934665603ull)
{
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        // The product wraps modulo 2^64, which is well defined for an unsigned type and so gives
        // the same result on each platform.
        h *= 1099511628211ull;
    }
    return h;
}

// Pads with zeros to 16 digits, so a digest with a small top byte keeps its width and still
// compares equal as text, such as 07f0af71e94827fa in kExpected.
std::string Hex(uint64_t v)
{
    // Sixteen hex digits and the terminating null.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// ---------------------------------------------------------------------------
// Pages: deterministic pictures with what each step reacts to (gradients,
// saturated colour, pure black, near-white and hard edges).

dvtest::RasterPage Photo(unsigned w, unsigned h, unsigned seed)
{
    dvtest::RasterPage page = dvtest::SolidPage(w, h, 255, 255, 255);
    // Unsigned arithmetic wraps, so equal seeds give equal noise on every run. The seed changes
    // only the red noise and the blue shift; the blocks and bars below stay in the same places.
    uint32_t r = seed * 2654435761u + 1;
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            // The generator steps once for each pixel, row by row. Swapping the two loops or
            // skipping a pixel would move the noise and change the digests.
            r = r * 1103515245u + 12345u;
            unsigned char* p = page.At(x, y);
            // The ramp plus 0 to 7 of noise can pass 255, and the cast then wraps it. With w =
            // 1006 and x = 1005 the ramp is 254, so noise of 7 gives 261, stored as 5: a hard edge
            // at the right border.
            p[0] = static_cast<unsigned char>((x * 255) / w + ((r >> 16) & 7));
            p[1] = static_cast<unsigned char>((y * 255) / h);
            // Rises by one for each column and two for each row and wraps at 256, which puts
            // diagonal sawtooth edges in the blue channel.
            p[2] = static_cast<unsigned char>((x + 2 * y + seed * 40) & 0xFF);
        }
    // Saturated blocks, greys, near white and pure black text.
    page.FillRect(w / 10, h / 10, w / 5, h / 4, 255, 0, 0);
    page.FillRect(w / 5, h / 10, 3 * w / 10, h / 4, 0, 255, 0);
    page.FillRect(3 * w / 10, h / 10, 2 * w / 5, h / 4, 0, 0, 255);
    page.FillRect(2 * w / 5, h / 10, w / 2, h / 4, 200, 100, 50);
    page.FillRect(w / 2, h / 10, 3 * w / 5, h / 4, 128, 128, 128);
    // Close to white but not white, so a change in how such pixels are treated shows in the
    // digest.
    page.FillRect(3 * w / 5, h / 10, 7 * w / 10, h / 4, 250, 252, 249);
    for (unsigned line = 0; line < 6; ++line)
        page.FillRect(w / 10, h / 2 + line * h / 14, 9 * w / 10, h / 2 + line * h / 14 + h / 32, 0, 0, 0);
    return page;
}

// Colour only within columns [from, to), white elsewhere: the automatic
// half-panel window closes in on it.
dvtest::RasterPage ColourBand(unsigned w, unsigned h, unsigned from, unsigned to)
{
    // The fill loop also stops at w, so a band reaching past the page is cut off there, and from
    // >= to leaves no colour at all.
    dvtest::RasterPage page = dvtest::SolidPage(w, h, 255, 255, 255);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = from; x < to && x < w; ++x) {
            unsigned char* p = page.At(x, y);
            // The three formulas stay within 40 to 239, 41 to 220 and 30 to 149, so nothing wraps
            // and no pixel in the band comes out white or pure black.
            p[0] = static_cast<unsigned char>(40 + (x * 3) % 200);
            p[1] = static_cast<unsigned char>(220 - (y % 180));
            p[2] = static_cast<unsigned char>(30 + (x + y) % 120);
        }
    // A black bar almost across the page, also outside the band, so the page has black where it
    // has no colour. The subtractions are unsigned: h must be at least 80 and w at least 40. For h
    // = 640 the bar begins at row 560.
    page.FillRect(20, h - 80, w - 20, h - 60, 0, 0, 0);
    return page;
}

// Grey wedges and black marks, as overlay, silver and pearlescent pages hold.
dvtest::RasterPage Mask(unsigned w, unsigned h)
{
    dvtest::RasterPage page = dvtest::SolidPage(w, h, 255, 255, 255);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            // Steps of 16 columns by 20 rows, wrapping at 256. At x = 320, y = 40 the value is 20
            // * 9 + 2 * 5 = 190.
            const unsigned char v = static_cast<unsigned char>(((x / 16) * 9 + (y / 20) * 5) & 0xFF);
            // Only every third tile of 100 by 100 pixels, along diagonals, gets the wedge; the
            // others stay white. Tiles (0, 0), (1, 2) and (3, 0) are among the filled ones.
            if ((x / 100 + y / 100) % 3 == 0) {
                unsigned char* p = page.At(x, y);
                p[0] = p[1] = p[2] = v;
            }
        }
    page.FillRect(w / 3, h / 3, w / 2, h / 2, 0, 0, 0);
    return page;
}

// ---------------------------------------------------------------------------
// Panel files for the composer's special panels.

void Put16(std::vector<unsigned char>& b, size_t at, unsigned v)
{
    // Low byte first, as BMP headers store their numbers. There is no bounds check: at + 1 must
    // lie within b.
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}

// Four bytes, low byte first: 0x12345678 is stored as 78 56 34 12. The caller must have sized b to
// hold at + 3.
void Put32(std::vector<unsigned char>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// The pixel function is called straight, not through std::function: three
// calls a pixel of three files make a good part of a case's time unoptimised.
template <typename Pixel>
std::vector<unsigned char> BmpFile(int w, int h, int depth, const Pixel& px)
{
    // BMP rows are padded to a multiple of four bytes. At w = 1006 a 24-bit row takes 3018 bytes,
    // padded to 3020, and a 1-bit row takes 4 * (1037 / 32) = 128. Any depth other than 24 is laid
    // out as 1-bit.
    const int stride = depth == 24 ? (3 * w + 3) & ~3 : 4 * ((w + 31) / 32);
    // Pixels follow the 14-byte file header and the 40-byte info header; a 1-bit file has two
    // palette entries of four bytes in between, hence 62.
    const int offset = depth == 24 ? 54 : 62;
    // Starting from zeros fixes the row padding and the header fields not set below, and the 1-bit
    // branch relies on it, since it only ever sets bits.
    std::vector<unsigned char> b(static_cast<size_t>(offset) + static_cast<size_t>(stride) * h, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    Put32(b, 10, static_cast<uint32_t>(offset));
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<uint32_t>(w));
    // A positive height means the rows are stored bottom up, so px is called with y = 0 for the
    // lowest row of the picture.
    Put32(b, 22, static_cast<uint32_t>(h));
    Put16(b, 26, 1);
    Put16(b, 28, static_cast<unsigned>(depth));
    Put32(b, 34, static_cast<uint32_t>(stride * h));
    if (depth == 1) {
        // Two palette colours: entry 0 at byte 54 stays black, entry 1 at byte 58 becomes white. A
        // pixel for which px returns nonzero is therefore white.
        Put32(b, 46, 2);
        b[58] = b[59] = b[60] = 0xFF;
    }
    for (int y = 0; y < h; ++y) {
        unsigned char* row = &b[static_cast<size_t>(offset) + static_cast<size_t>(y) * stride];
        for (int x = 0; x < w; ++x) {
            if (depth == 24) {
                // Channel c follows the file's byte order: 0 is blue, 1 green and 2 red.
                for (int c = 0; c < 3; ++c)
                    row[3 * x + c] = static_cast<unsigned char>(px(x, y, c));
            } else if (px(x, y, 0)) {
                // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1 of the row.
                row[x / 8] = static_cast<unsigned char>(row[x / 8] | (0x80 >> (x % 8)));
            }
        }
    }
    return b;
}

// ---------------------------------------------------------------------------
// Cards

struct Page {
    // Tells RasterToBitmap what the page is for, and the test whether to load a side's settings
    // first. The order of a card's pages is also their order in the raster file.
    SKD_PAGE_TYPE kind;
    dvtest::RasterPage raster;
};

// One test case. The test starts from BaseSetup, lets setup change it, then calls pages; as a
// function, the pictures are built only when the case runs. The name is both the GoogleTest
// suffix, so letters, digits and underscores only, and the first part of the case's keys in
// kExpected, so it must be unique.
struct Card {
    const char* name;
    std::function<void(__CardSetup&)> setup;
    std::function<std::vector<Page>()> pages;
};

// GoogleTest finds this by overload and prints the case name; without it a failure would show the
// parameter as raw bytes.
void PrintTo(const Card& card, std::ostream* os)
{
    *os << card.name;
}

__CardSetup BaseSetup()
{
    __CardSetup s;
    // Clears the plain struct as a whole, so what a case does not set is zero: flags off, types 0,
    // file names empty. The cases rely on this and list only what differs.
    std::memset(&s, 0, sizeof s);
    s.Copies = 1;
    s.CardSource = 1;
    s.FrontImageSettings.SharpFilter = 2;
    s.FrontImageSettings.PreHeat = 40;
    s.FrontImageSettings.ThresholdK = 128;
    s.BackImageSettings.ThresholdK = 128;
    return s;
}

// The side's K values with the one set of colour values, as the page loop
// hands them over.
__ImageSettings SideImage(const __CardSetup& s, bool back)
{
    // Only the four K fields come from the back settings. In the first case the back keeps the
    // front's Brightness 5 and Contrast -3 but takes its own BrightnessK 10 and ContrastK 20.
    __ImageSettings image = s.FrontImageSettings;
    if (back) {
        image.MonochromeConversion = s.BackImageSettings.MonochromeConversion;
        image.ThresholdK = s.BackImageSettings.ThresholdK;
        image.BrightnessK = s.BackImageSettings.BrightnessK;
        image.ContrastK = s.BackImageSettings.ContrastK;
    }
    return image;
}

// Image size 0 gives 1006 x 640, 1 gives 1024 x 640 and 2 gives 1024 x 648; other values end up as
// 1024 x 640.
void TargetSize(int imageSize, int& w, int& h)
{
    w = imageSize == 0 ? 1006 : 1024;
    h = imageSize == 2 ? 648 : 640;
}

// Sets the group of ribbon flags that belong together for a colour front. Call it before the
// case's own changes: silver_and_pearl_from_files replaces FrontRibbon afterwards.
void ColourFront(__CardSetup& s, bool k)
{
    s.RibbonInfo.FrontRibbon = 2;
    s.RibbonInfo.IsFrontColorRibbon = 1;
    s.RibbonInfo.FrontKExtraction = k;
    s.RibbonInfo.IsFrontOv = 1;
}

// The same for the back. A case that leaves it out keeps IsBackColorRibbon at 0, and its digests
// hold no BackK.
void ColourBack(__CardSetup& s, bool k)
{
    s.RibbonInfo.BackRibbon = 2;
    s.RibbonInfo.IsBackColorRibbon = 1;
    s.RibbonInfo.BackKExtraction = k;
    s.RibbonInfo.IsBackOv = 1;
}

// Each case is tied to its rows in kExpected by name. Changing a setup value or a picture changes
// what is pinned, and adding or renaming a case needs new rows, which the failure message prints.
const Card kCards[] = {
    {"ymcko_both_sides_k9_standard_size",
     [](__CardSetup& s) {
         s.DualSidePrinting = 1;
         s.ImageSize = 0;
         s.Rotation = 3;
         ColourFront(s, true);
         ColourBack(s, true);
         s.FrontKType = 9;
         s.BackKType = 9;
         s.FrontImageSettings.Brightness = 5;
         s.FrontImageSettings.Contrast = -3;
         s.FrontImageSettings.MonochromeConversion = 1;
         s.BackImageSettings.MonochromeConversion = 1;
         s.BackImageSettings.BrightnessK = 10;
         s.BackImageSettings.ContrastK = 20;
         s.FrontOverlay.ovType = 3;
         s.FrontOverlay.ovRotate = 1;
         // Type 1 without rotation, as on the front of grey_front_halftone_back: both record the
         // same overlay digest, f89ba58da6f2ec92, although their image sizes differ.
         s.BackOverlay.ovType = 1;
     },
     [] { return std::vector<Page>{{SKD_PAGE_FRONT, Photo(1006, 640, 1)}, {SKD_PAGE_BACK, Photo(1006, 640, 2)}}; }},
    {"ymcko_k10_largest_size_cropped_and_padded",
     [](__CardSetup& s) {
         s.DualSidePrinting = 1;
         // The target is 1024 x 648, and neither page fits it. The front, 1100 x 600, has 76
         // columns too many and 48 rows too few; the back, 900 x 700, lacks 124 columns and has 52
         // rows too many.
         s.ImageSize = 2;
         s.Rotation = 1;
         ColourFront(s, true);
         s.RibbonInfo.BackRibbon = 3;
         s.RibbonInfo.IsBackOv = 1;
         s.FrontKType = 10;
         s.FrontImageSettings.Brightness = 25;
         s.FrontImageSettings.Contrast = -25;
         s.FrontImageSettings.MonochromeConversion = 0;
         s.FrontImageSettings.ThresholdK = 90;
         s.BackImageSettings.MonochromeConversion = 0;
         s.BackImageSettings.ThresholdK = 200;
         s.FrontOverlay.ovType = 4;
         s.BackOverlay.ovType = 4;
         s.BackOverlay.ovRotate = 1;
     },
     [] { return std::vector<Page>{{SKD_PAGE_FRONT, Photo(1100, 600, 3)}, {SKD_PAGE_BACK, Photo(900, 700, 4)}}; }},
    {"colour_without_k_middle_size",
     [](__CardSetup& s) {
         s.ImageSize = 1;
         // K extraction is off, so no FrontK is recorded. IsFrontOv is set but ovType stays 0 and
         // no overlay page is given, and the digests hold no FrontOV either.
         ColourFront(s, false);
         s.FrontImageSettings.Brightness = -12;
         s.FrontImageSettings.Contrast = 17;
     },
     [] { return std::vector<Page>{{SKD_PAGE_FRONT, Photo(1024, 640, 5)}}; }},
    {"grey_front_halftone_back",
     [](__CardSetup& s) {
         s.DualSidePrinting = 1;
         s.ImageSize = 1;
         s.Rotation = 2;
         // Set by hand, not through ColourFront, so the colour flags stay 0 on both sides. Only
         // the front has an overlay.
         s.RibbonInfo.FrontRibbon = 7;
         s.RibbonInfo.BackRibbon = 7;
         s.RibbonInfo.IsFrontOv = 1;
         s.FrontImageSettings.Brightness = -10;
         s.FrontImageSettings.Contrast = 8;
         s.FrontOverlay.ovType = 1;
     },
     [] { return std::vector<Page>{{SKD_PAGE_FRONT, Photo(1024, 640, 6)}, {SKD_PAGE_BACK, Photo(1024, 640, 7)}}; }},
    {"black_sides_every_mono_method",
     [](__CardSetup& s) {
         s.DualSidePrinting = 1;
         s.ImageSize = 0;
         s.Rotation = 2;
         s.RibbonInfo.FrontRibbon = 3;
         s.RibbonInfo.BackRibbon = 3;
         s.FrontImageSettings.MonochromeConversion = 2;
         s.FrontImageSettings.ContrastK = 30;
         s.BackImageSettings.MonochromeConversion = 7;
         s.BackImageSettings.BrightnessK = -20;
         s.BackImageSettings.ContrastK = -40;
     },
     [] { return std::vector<Page>{{SKD_PAGE_FRONT, Photo(1006, 640, 8)}, {SKD_PAGE_BACK, Mask(1006, 640)}}; }},
    {"half_panel_automatic_and_custom",
     [](__CardSetup& s) {
         s.DualSidePrinting = 1;
         s.ImageSize = 0;
         s.Rotation = 1;
         ColourFront(s, true);
         ColourBack(s, true);
         s.RibbonInfo.HalfPanelRibbon = 1;
         s.FrontKType = 9;
         s.BackKType = 10;
         // The front page has its colour in columns 600 to 799 for this type to work on, with a
         // threshold of 3. The back has colour throughout and uses type 1 with an offset of 100
         // instead.
         s.FrontHalfType = 0;
         s.FrontColorThreshold = 3;
         s.BackHalfType = 1;
         s.BackOffset = 100;
         s.FrontImageSettings.MonochromeConversion = 1;
         s.BackImageSettings.MonochromeConversion = 2;
     },
     [] {
         return std::vector<Page>{{SKD_PAGE_FRONT, ColourBand(1006, 640, 600, 800)},
                                  {SKD_PAGE_BACK, Photo(1006, 640, 9)}};
     }},
    {"half_panel_fixed_ends_largest_size",
     [](__CardSetup& s) {
         s.DualSidePrinting = 1;
         s.ImageSize = 2;
         ColourFront(s, true);
         // The back goes without K extraction, so only the front has a K digest, and that one is
         // recorded although FrontKType stays 0.
         ColourBack(s, false);
         s.RibbonInfo.HalfPanelRibbon = 1;
         s.FrontHalfType = 2;
         s.BackHalfType = 3;
         s.FrontImageSettings.MonochromeConversion = 0;
     },
     [] { return std::vector<Page>{{SKD_PAGE_FRONT, Photo(1024, 648, 10)}, {SKD_PAGE_BACK, Photo(1024, 648, 11)}}; }},
    {"silver_and_pearl_pages_with_panel_files",
     [](__CardSetup& s) {
         s.DualSidePrinting = 1;
         s.ImageSize = 0;
         ColourFront(s, true);
         ColourBack(s, true);
         s.RibbonInfo.IsFrontSr = 1;
         s.RibbonInfo.IsFrontD = 1;
         s.RibbonInfo.IsBackP = 1;
         s.FrontKType = 9;
         s.BackKType = 9;
         // Type 5 goes with a panel that comes as its own raster page, here the silver page ahead
         // of the front and the pearl page after the back. The next case uses type 2 with a file
         // name.
         s.FrontSilver.SrType = 5;
         s.BackPearl.PType = 5;
         s.FrontImageSettings.MonochromeConversion = 1;
         s.BackImageSettings.MonochromeConversion = 0;
         s.BackImageSettings.ThresholdK = 150;
         s.FrontOverlay.ovType = 2;
         // A bare name, which has to match one of the files SetUp writes into the images folder of
         // the scratch driver directory.
         std::strcpy(s.FrontOverlay.ovBmpFileName, "ov24.bmp");
         s.FrontOverlay.ovInvert = 1;
         s.BackOverlay.ovType = 2;
         std::strcpy(s.BackOverlay.ovBmpFileName, "ov1.bmp");
         s.BackOverlay.ovRotate = 1;
     },
     [] {
         return std::vector<Page>{{SKD_PAGE_FRONT_SILVER, Mask(1006, 640)},
                                  {SKD_PAGE_FRONT, Photo(1006, 640, 12)},
                                  {SKD_PAGE_BACK, Photo(1006, 640, 13)},
                                  {SKD_PAGE_BACK_PEARL, Mask(1006, 640)}};
     }},
    {"silver_and_pearl_from_files",
     [](__CardSetup& s) {
         s.ImageSize = 0;
         ColourFront(s, true);
         // Must come after ColourFront, which sets this field to 2.
         s.RibbonInfo.FrontRibbon = 5;
         s.RibbonInfo.IsFrontSr = 1;
         s.RibbonInfo.IsFrontP = 1;
         s.FrontKType = 10;
         s.FrontSilver.SrType = 2;
         std::strcpy(s.FrontSilver.SrBmpFileName, "ov24.bmp");
         s.FrontPearl.PType = 2;
         std::strcpy(s.FrontPearl.PBmpFileName, "ov1.bmp");
         // The 1-bit file is both inverted and rotated here, while the 24-bit silver file is used
         // as it is.
         s.FrontPearl.PInvert = 1;
         s.FrontPearl.PRotate = 1;
         s.FrontOverlay.ovType = 3;
     },
     [] { return std::vector<Page>{{SKD_PAGE_FRONT, Photo(1006, 640, 16)}}; }},
    {"laminates_and_overlay_page",
     [](__CardSetup& s) {
         s.DualSidePrinting = 1;
         s.ImageSize = 0;
         // ColourFront and ColourBack would also set the overlay flags, so the fields are set one
         // by one. The overlays of this case come as raster pages, with ovType left at 0.
         s.RibbonInfo.FrontRibbon = 9;
         s.RibbonInfo.BackRibbon = 9;
         s.RibbonInfo.IsFrontColorRibbon = 1;
         s.RibbonInfo.IsBackColorRibbon = 1;
         s.RibbonInfo.FrontKExtraction = 1;
         s.RibbonInfo.BackKExtraction = 1;
         s.RibbonInfo.IsFrontL1 = 1;
         s.RibbonInfo.IsFrontL2 = 1;
         s.RibbonInfo.IsBackL1 = 1;
         s.RibbonInfo.IsBackL2 = 1;
         s.FrontKType = 9;
         s.BackKType = 9;
         s.FrontImageSettings.MonochromeConversion = 1;
         s.FrontLaminate1.lType = 2;
         std::strcpy(s.FrontLaminate1.lBmpFileName, "lam24.bmp");
         s.FrontLaminate1.lInvert = 1;
         // A copy of the whole struct, so it has to follow the last change to FrontLaminate1.
         // Equal settings give equal panels: FrontL1 and FrontL2 share one digest, as do BackL1
         // and BackL2.
         s.FrontLaminate2 = s.FrontLaminate1;
         s.BackLaminate1.lType = 2;
         std::strcpy(s.BackLaminate1.lBmpFileName, "ov1.bmp");
         s.BackLaminate1.lRotate = 1;
         s.BackLaminate2 = s.BackLaminate1;
     },
     [] {
         return std::vector<Page>{{SKD_PAGE_FRONT, Photo(1006, 640, 14)},
                                  {SKD_PAGE_FRONT_OVERLAY, Mask(1006, 640)},
                                  {SKD_PAGE_BACK, Photo(1006, 640, 15)},
                                  {SKD_PAGE_BACK_OVERLAY, Mask(1006, 640)}};
     }},
};

// Digests recorded from the conversion and composer as they were when this
// test was written. Labels: the panel slots after composing, "job" (the
// card job of each of two copies) and "copies" (the debug copies written in
// the cache folder, by content).
const std::map<std::string, std::string> kExpected = {
    {"black_sides_every_mono_method/BackBmp", "b70674c73a6a22c6"},
    {"black_sides_every_mono_method/FrontBmp", "84f61232d6b860c3"},
    {"black_sides_every_mono_method/copies", "377df19308239bd5/4"},
    {"black_sides_every_mono_method/job", "1b7fd08a41fe6d7e"},
    {"colour_without_k_middle_size/FrontBmp", "444203f6de167b1a"},
    {"colour_without_k_middle_size/copies", "3a6ed123e91d5ab9/2"},
    {"colour_without_k_middle_size/job", "87080139ef728bfd"},
    {"grey_front_halftone_back/BackBmp", "d4c848b017a3c881"},
    {"grey_front_halftone_back/FrontBmp", "07f0af71e94827fa"},
    {"grey_front_halftone_back/FrontOV", "f89ba58da6f2ec92"},
    {"grey_front_halftone_back/copies", "dea28f6deef85bc0/4"},
    {"grey_front_halftone_back/job", "482e3785a67be006"},
    {"half_panel_automatic_and_custom/BackBmp", "e8321bc1fefd63e7"},
    {"half_panel_automatic_and_custom/BackK", "54942ee293200267"},
    {"half_panel_automatic_and_custom/FrontBmp", "34d37573fee8d65c"},
    {"half_panel_automatic_and_custom/FrontK", "98ef398130438012"},
    {"half_panel_automatic_and_custom/copies", "87a0ad4f8686fcd9/8"},
    {"half_panel_automatic_and_custom/job", "12320a1e2ec18e2a"},
    {"half_panel_fixed_ends_largest_size/BackBmp", "a70f10eb9d6486d1"},
    {"half_panel_fixed_ends_largest_size/FrontBmp", "9d4d992630dcb351"},
    {"half_panel_fixed_ends_largest_size/FrontK", "5b280767cb376b29"},
    {"half_panel_fixed_ends_largest_size/copies", "aeb6ed0e59f73afd/7"},
    {"half_panel_fixed_ends_largest_size/job", "bff43ee659b8d917"},
    {"laminates_and_overlay_page/BackBmp", "421a86049ea001c6"},
    {"laminates_and_overlay_page/BackK", "ddc41d429faf3fd2"},
    {"laminates_and_overlay_page/BackL1", "37e5f64d98a2a66e"},
    {"laminates_and_overlay_page/BackL2", "37e5f64d98a2a66e"},
    {"laminates_and_overlay_page/BackOV", "1891cd0e91a1c0bb"},
    {"laminates_and_overlay_page/FrontBmp", "a3f2a0df8229b0a6"},
    {"laminates_and_overlay_page/FrontK", "ddc41d429faf3fd2"},
    {"laminates_and_overlay_page/FrontL1", "00aecf319f273c76"},
    {"laminates_and_overlay_page/FrontL2", "00aecf319f273c76"},
    {"laminates_and_overlay_page/FrontOV", "5abd7b01aa588a4b"},
    {"laminates_and_overlay_page/copies", "3b7c640a3d1ced77/40"},
    {"laminates_and_overlay_page/job", "18e5e860f14a37d5"},
    {"silver_and_pearl_from_files/FrontBmp", "8a3da0d856468ea1"},
    {"silver_and_pearl_from_files/FrontK", "ddc41d429faf3fd2"},
    {"silver_and_pearl_from_files/FrontOV", "ef6005d4782cbb1a"},
    {"silver_and_pearl_from_files/FrontP", "7ef8b52fa011d7c3"},
    {"silver_and_pearl_from_files/FrontSr", "cec85e1e48027bf4"},
    {"silver_and_pearl_from_files/copies", "1a8e2f7d45980aab/16"},
    {"silver_and_pearl_from_files/job", "7fac6f479105e9e3"},
    {"silver_and_pearl_pages_with_panel_files/BackBmp", "a7ecef9d44c00492"},
    {"silver_and_pearl_pages_with_panel_files/BackK", "ddc41d429faf3fd2"},
    {"silver_and_pearl_pages_with_panel_files/BackOV", "b897f1dd86055b03"},
    {"silver_and_pearl_pages_with_panel_files/BackP", "4d9f61a8b16fa4eb"},
    {"silver_and_pearl_pages_with_panel_files/FrontBmp", "9afd6f084395427a"},
    {"silver_and_pearl_pages_with_panel_files/FrontK", "ddc41d429faf3fd2"},
    {"silver_and_pearl_pages_with_panel_files/FrontOV", "342c0774f60db510"},
    {"silver_and_pearl_pages_with_panel_files/FrontSr", "383fce124b9e3adf"},
    {"silver_and_pearl_pages_with_panel_files/copies", "94eb4cd031e8f4ba/20"},
    {"silver_and_pearl_pages_with_panel_files/job", "7cc0442d658c14cb"},
    {"ymcko_both_sides_k9_standard_size/BackBmp", "d2a95991bd3232d2"},
    {"ymcko_both_sides_k9_standard_size/BackK", "fc399b6cb7601c92"},
    {"ymcko_both_sides_k9_standard_size/BackOV", "f89ba58da6f2ec92"},
    {"ymcko_both_sides_k9_standard_size/FrontBmp", "ad4843291d9f4c0a"},
    {"ymcko_both_sides_k9_standard_size/FrontK", "fc399b6cb7601c92"},
    {"ymcko_both_sides_k9_standard_size/FrontOV", "33d042b1a1a0d992"},
    {"ymcko_both_sides_k9_standard_size/copies", "7901cafb6d2ac9e6/6"},
    {"ymcko_both_sides_k9_standard_size/job", "e2bb688cabea74ac"},
    {"ymcko_k10_largest_size_cropped_and_padded/BackBmp", "2d83bbbc7f73084a"},
    {"ymcko_k10_largest_size_cropped_and_padded/BackOV", "6c799c8dd024b15d"},
    {"ymcko_k10_largest_size_cropped_and_padded/FrontBmp", "c81e166f08c81c2a"},
    {"ymcko_k10_largest_size_cropped_and_padded/FrontK", "311b5dc1d3b2a501"},
    {"ymcko_k10_largest_size_cropped_and_padded/FrontOV", "d3c8885e55a9735d"},
    {"ymcko_k10_largest_size_cropped_and_padded/copies", "28ed34d9c3203046/5"},
    {"ymcko_k10_largest_size_cropped_and_padded/job", "166b87d3f4aa91a2"},
};

// Must follow the order of the panel pointers in __PrinterBuffer from FrontBmp on, because the
// test pairs names, pointers and sizes by index. A name out of place would file a digest under the
// wrong panel.
const char* const kSlotNames[16] = {"FrontBmp", "BackBmp", "FrontK", "BackK", "FrontOV", "BackOV",
                                    "FrontP", "BackP", "FrontSr", "BackSr", "FrontOV2", "BackOV2",
                                    "FrontL1", "FrontL2", "BackL1", "BackL2"};

// Gives each case its own cache and driver folders, a fixed document number and an empty printer
// buffer. The driver folder and the number source are process-wide, so TearDown puts them back for
// the tests that follow.
class OutputIdentity : public ::testing::TestWithParam<Card> {
protected:
    void SetUp() override
    {
        DvUtil::InstallDebugLog();
        ASSERT_FALSE(cache_.Path().empty());
        ASSERT_FALSE(driver_.Path().empty());
        // Has to be read before the next line replaces it, since TearDown restores this value.
        oldDriver_ = DvPaths::DriverDir();
        DvPaths::SetDriverDir(driver_.Path() + "/");
        const std::string images = driver_.Path() + "/images";
        ASSERT_EQ(mkdir(images.c_str(), 0700), 0);
        // Shapes taken from the source tree, not from an installed driver, so the digests do not
        // depend on the machine. A shape that cannot be opened stops the case here.
        for (const char* shape : {"Dv_Full.bmp", "Dv_Magstripe.bmp", "Dv_Magstripe_180.bmp",
                                  "Dv_Smartcard_4428.bmp", "Dv_Smartcard_4428_180.bmp"}) {
            std::ifstream in(std::string(DV_FIXTURES "/../../imaging/shapes/") + shape, std::ios::binary);
            ASSERT_TRUE(in.good()) << shape;
            std::ofstream(images + "/" + shape, std::ios::binary) << in.rdbuf();
        }
        // Smaller than the card at 700 x 500, unlike the other two files. At x = 10, y = 20 the
        // channels are 70, 60 and 50, so swapped channels or axes would show.
        Write(images + "/ov24.bmp", BmpFile(700, 500, 24, [](int x, int y, int c) {
                  return (x * (c + 1) + y * (3 - c)) & 0xFF;
              }));
        // The multiplication binds before the mask. At x = 70, y = 25 the blocks give 10 ^ 5 = 15,
        // and the channels 30, 45 and 60.
        Write(images + "/lam24.bmp", BmpFile(1006, 640, 24, [](int x, int y, int c) {
                  return ((x / 7) ^ (y / 5)) * (c + 2) & 0xFF;
              }));
        // A checkerboard of 32 by 24 pixel fields; the first field is 0, thus black.
        Write(images + "/ov1.bmp", BmpFile(1006, 640, 1, [](int x, int y, int) {
                  return ((x / 32) + (y / 24)) % 2;
              }));
        // The document number would otherwise differ from run to run, and with it the job digest.
        DvComposeJob::SetUuidSource([] { return std::string("0f0e0d0c-0b0a-4908-8706-050403020100"); });
        // A size of 0 marks a slot without a panel; the test and TearDown both go by that.
        std::memset(&buffer_, 0, sizeof buffer_);
    }

    void TearDown() override
    {
        // Walks the 16 pointers and their 16 sizes as two parallel arrays from their first
        // members. This holds only while __PrinterBuffer keeps both groups contiguous and in the
        // same order.
        unsigned char** slots = &buffer_.FrontBmp;
        int32_t* sizes = &buffer_.FrontBmpBufSize;
        for (int i = 0; i < 16; ++i)
            if (sizes[i] > 0)
                delete[] slots[i];
        DvComposeJob::SetUuidSource(nullptr);
        DvPaths::SetDriverDir(oldDriver_);
    }

    // The stream is a temporary, closed at the end of the statement, so the file is flushed before
    // the composer opens it.
    static void Write(const std::string& path, const std::vector<unsigned char>& bytes)
    {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    dvtest::ScratchCacheDir cache_;
    dvtest::TempDir driver_{"dvdriver."};
    std::string oldDriver_;
    // Owns the panels for the length of one case: the page conversion fills it, both composed
    // copies read it, and TearDown frees it.
    __PrinterBuffer buffer_;
};

// Writes the case's pages to a raster file, reads them back through RasterToBitmap into buffer_,
// composes the card twice, and then digests the jobs, the panels and the debug copies. The digests
// are compared with kExpected only at the end, so one failure can list all of them.
TEST_P(OutputIdentity, PanelsAndCardJobsKeepTheirBytes)
{
    const Card& card = GetParam();
    __CardSetup setup = BaseSetup();
    card.setup(setup);

    const std::vector<Page> pages = card.pages();
    std::vector<dvtest::RasterPage> rasters;
    for (const Page& p : pages)
        rasters.push_back(p.raster);
    const std::string path = cache_.File("card.ras");
    ASSERT_TRUE(dvtest::WriteRasterFile(path, rasters));
    dvtest::RasterReader reader(path);
    ASSERT_TRUE(reader.Open());

    // One converter serves all pages and both composers, so whatever it keeps from the pages is
    // there when the card is composed.
    DvBitmaputil util;
    __RasterSettings__ settings;
    std::memset(&settings, 0, sizeof settings);
    settings.RibbonInfo = setup.RibbonInfo;
    settings.Rotation = setup.Rotation;
    for (const Page& p : pages) {
        cups_page_header2_t header;
        ASSERT_TRUE(reader.NextPage(header));
        // Only front and back pages load a side's settings. Other pages run with what the page
        // before left: the pearl page after the back uses the back's values, and a silver page
        // that comes first uses the cleared ones.
        if (p.kind == SKD_PAGE_FRONT || p.kind == SKD_PAGE_BACK) {
            const bool back = p.kind == SKD_PAGE_BACK;
            settings.BackSide = back;
            settings.KExtractionType = back ? setup.BackKType : setup.FrontKType;
            settings.ImageSettings = SideImage(setup, back);
        }
        RasterSettingsFromHeader(settings, header);
        // Comes after the header is applied, so the target size follows from the case's ImageSize,
        // whatever the page measures.
        TargetSize(setup.ImageSize, settings.TargetWidth, settings.TargetHeight);
        // The pixels are read from the same stream right after the header, so headers and
        // conversions must alternate in file order.
        ASSERT_TRUE(util.RasterToBitmap(p.kind, &buffer_, reader.Stream(), settings, setup));
    }

    std::map<std::string, std::string> actual;
    std::string jobDigest;
    // The second round composes from the same buffer with a new composer. Equal digests show that
    // composing the first copy left the panels fit for another.
    for (int copy = 0; copy < 2; ++copy) {
        DvComposeJob compose(setup, &util);
        compose.SetCurrentPage(1);
        int size = 0;
        unsigned char* job = compose.ComposeJob(&buffer_, size);
        ASSERT_NE(job, nullptr);
        const std::string d = Hex(Fnv1a(job, static_cast<size_t>(size)));
        // The job is a new[] array that belongs to the caller; its digest has to be taken before
        // this.
        delete[] job;
        if (copy == 0)
            jobDigest = d;
        else
            EXPECT_EQ(d, jobDigest) << "the second copy differs from the first";
    }
    actual["job"] = jobDigest;

    // Read after composing because the composer adds panels too: the first case records FrontOV
    // although it has no overlay page.
    const unsigned char* const* slots = &buffer_.FrontBmp;
    const int32_t* sizes = &buffer_.FrontBmpBufSize;
    for (int i = 0; i < 16; ++i)
        if (sizes[i] > 0)
            actual[kSlotNames[i]] = Hex(Fnv1a(slots[i], static_cast<size_t>(sizes[i])));

    // The debug copies by content; their numbers run on through the process.
    std::vector<uint64_t> copies;
    for (const std::string& name : cache_.Files()) {
        // The log and the test's own input lie in the same folder and are not debug copies.
        if (name == "DvFilter.log" || name == "card.ras")
            continue;
        // Read whole: megabytes of copies a card, byte-wise reads took seconds.
        const std::string bytes = dvtest::ReadFile(cache_.File(name));
        copies.push_back(Fnv1a(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    }
    // Sorting makes the result independent of file names and listing order. Equal files stay in as
    // separate entries, so a copy more or less still changes the digest and the count.
    std::sort(copies.begin(), copies.end());
    // The same start value as the default of Fnv1a; the loop then chains over the raw bytes of
    // each digest, in the byte order of the host.
    uint64_t all = 1469598103934665603ull;
    for (uint64_t c : copies)
        all = Fnv1a(reinterpret_cast<const unsigned char*>(&c), sizeof c, all);
    actual["copies"] = Hex(all) + "/" + std::to_string(copies.size());

    // Rows in the form of kExpected and, coming from a sorted map, in its order, so they can
    // replace the old rows of the case directly.
    std::ostringstream table;
    for (const auto& a : actual)
        table << "    {\"" << card.name << "/" << a.first << "\", \"" << a.second << "\"},\n";
    size_t expectedCount = 0;
    // The slash keeps a case from also counting the rows of another whose name merely begins the
    // same.
    const std::string prefix = std::string(card.name) + "/";
    for (const auto& e : kExpected)
        if (e.first.compare(0, prefix.size(), prefix) == 0)
            ++expectedCount;
    // Catches a recorded digest that is no longer produced, which the loop below cannot see
    // because it goes only through the current ones. colour_without_k_middle_size, for one, must
    // yield exactly three: FrontBmp, copies and job.
    EXPECT_EQ(expectedCount, actual.size()) << "digests now:\n" << table.str();
    for (const auto& a : actual) {
        auto it = kExpected.find(prefix + a.first);
        // A label without a recorded row fails just as a changed digest does, so a new panel
        // cannot slip in unnoticed.
        EXPECT_TRUE(it != kExpected.end() && it->second == a.second)
            << a.first << " changed; digests now:\n" << table.str();
    }
}

// Uses the card's name as the test's suffix, so a single case can be picked with a GoogleTest
// filter.
INSTANTIATE_TEST_SUITE_P(Cards, OutputIdentity, ::testing::ValuesIn(kCards),
                         [](const ::testing::TestParamInfo<Card>& info) { return std::string(info.param.name); });

} // namespace
