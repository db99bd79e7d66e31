// Special-panel bitmap operations: reading bitmaps from the images folder,
// header checks, 1-bit masks, fitting to the panel size, inversion, turns,
// the built-in shape files.
#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "DvBitmaputil.h"
#include "DvPaths.h"
#include "ImageManip.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Writes the low byte first, as BMP fields need; 1006 becomes EE 03 00 00. There is no bounds
// check, so the four bytes from at must already exist in b. The spoiling cases further down also
// use it to overwrite single header fields.
void Le32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

void Le16(Bytes& b, size_t at, unsigned v)
{
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}

uint32_t Get32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Rounds a row up to a multiple of 4 bytes, as BMP requires. For 1006 pixels, 24 bits give 24175 /
// 32 = 755 words or 3020 bytes, and 1 bit gives 1037 / 32 = 32 words or 128 bytes.
int Stride(int width, int depth) { return (width * depth + 31) / 32 * 4; }

// A BMP file written from the format: 40-byte info header, palette for
// depths up to 8, rows bottom-up for a positive height. pixel(x, yTop) gives
// the bit (depth 1), the palette index (depth 8) or 0xRRGGBB (depth 24).
Bytes MakeBmp(int width, int storedHeight, int depth, const std::function<uint32_t(int, int)>& pixel,
              const unsigned char* palette1 = nullptr)
{
    const int rows = storedHeight < 0 ? -storedHeight : storedHeight;
    const int paletteBytes = depth == 1 ? 8 : depth == 8 ? 1024 : 0;
    // The two headers take 14 + 40 = 54 bytes and the palette follows them, so pixels start at 62
    // for 1 bit, 1078 for 8 bits and 54 for 24 bits. The tests use 62 and 54 as literals.
    const int offset = 54 + paletteBytes;
    const int stride = Stride(width, depth);
    Bytes b(static_cast<size_t>(offset + stride * rows), 0);
    b[0] = 'B';
    b[1] = 'M';
    Le32(b, 2, static_cast<uint32_t>(b.size()));
    Le32(b, 10, static_cast<uint32_t>(offset));
    Le32(b, 14, 40);
    Le32(b, 18, static_cast<uint32_t>(width));
    Le32(b, 22, static_cast<uint32_t>(storedHeight));
    Le16(b, 26, 1);
    Le16(b, 28, static_cast<unsigned>(depth));
    Le32(b, 34, static_cast<uint32_t>(stride * rows));
    // 11811 pixels per metre is 300 dots per inch, in both directions.
    Le32(b, 38, 11811);
    Le32(b, 42, 11811);
    if (depth == 1) {
        const unsigned char bw[8] = {0, 0, 0, 0, 255, 255, 255, 0};
        std::memcpy(&b[54], palette1 != nullptr ? palette1 : bw, 8);
    } else if (depth == 8) {
        for (int i = 0; i < 256; ++i)
            b[54 + 4 * i] = b[55 + 4 * i] = b[56 + 4 * i] = static_cast<unsigned char>(i);
    }
    for (int yTop = 0; yTop < rows; ++yTop) {
        // A positive height means the last picture row is stored first, so row 0 of 5 goes to
        // stored row 4. A negative height stores the rows in picture order.
        const int stored = storedHeight > 0 ? rows - 1 - yTop : yTop;
        unsigned char* row = &b[static_cast<size_t>(offset + stored * stride)];
        for (int x = 0; x < width; ++x) {
            const uint32_t v = pixel(x, yTop);
            if (depth == 1) {
                // Bits are only ever set, never cleared. This works because the buffer starts
                // zeroed, and it leaves the fill bits at the end of each row at 0.
                if (v)
                    row[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
            } else if (depth == 8) {
                row[x] = static_cast<unsigned char>(v);
            } else {
                row[3 * x] = static_cast<unsigned char>(v);            // blue
                row[3 * x + 1] = static_cast<unsigned char>(v >> 8);   // green
                row[3 * x + 2] = static_cast<unsigned char>(v >> 16);  // red
            }
        }
    }
    return b;
}

// Bit of a 1-bit BMP image at picture position (yTop from the top).
int BitAt(const unsigned char* image, int x, int yTop)
{
    const int width = static_cast<int>(Get32(image + 18));
    const int stored = static_cast<int32_t>(Get32(image + 22));
    const int rows = stored < 0 ? -stored : stored;
    // Follows the sign of the stored height, so the same picture position can be compared between
    // bottom-up and top-down images. Neither x nor yTop is checked against the image size.
    const int row = stored > 0 ? rows - 1 - yTop : yTop;
    const unsigned char* p = image + Get32(image + 10) + static_cast<size_t>(row) * Stride(width, 1);
    return (p[x >> 3] >> (7 - (x & 7))) & 1;
}

// A scattered test picture.
uint32_t Pattern(int x, int y) { return ((x * 7 + y * 13) % 5) < 2 ? 1u : 0u; }

// Gives each test its own temporary driver folder with an images folder inside. Put writes a file
// there and Read fetches it back through GetBitmapBuffer by name. The driver folder and
// CUPS_CACHEDIR belong to the whole process, so SetUp saves both and TearDown puts them back for
// the tests that follow.
class BitmapOps : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedDriverDir = DvPaths::DriverDir();
        const char* cache = std::getenv("CUPS_CACHEDIR");
        // Copied into a string now, because the pointer from getenv may no longer be valid after
        // the unsetenv below.
        if (cache != nullptr)
            savedCache = cache;
        hadCache = cache != nullptr;
        unsetenv("CUPS_CACHEDIR");  // no debug copies unless a test asks

        std::string tmpl = ::testing::TempDir() + "bmpopsXXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer with its
        // own terminating zero.
        buf.push_back('\0');
        ASSERT_NE(mkdtemp(buf.data()), nullptr);
        root = buf.data();
        images = root + "/images/";
        ASSERT_EQ(mkdir(images.c_str(), 0755), 0);
        DvPaths::SetDriverDir(root + "/");
    }

    void TearDown() override
    {
        DvPaths::SetDriverDir(savedDriverDir);
        if (hadCache)
            setenv("CUPS_CACHEDIR", savedCache.c_str(), 1);
        std::string cmd = "rm -rf '" + root + "'";
        // TearDown also runs when SetUp has failed. If mkdtemp failed, root is still empty and
        // there is no folder to remove.
        if (!root.empty())
            (void)std::system(cmd.c_str());
    }

    void Put(const std::string& name, const Bytes& data)
    {
        std::ofstream f(images + name, std::ios::binary);
        f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }

    // Takes ownership of the returned array, so tests need no delete. With whole false only the
    // pixel rows come back, without headers or palette. On failure the result is null and size
    // keeps the value the caller gave it, which several tests check with odd starting values.
    std::unique_ptr<unsigned char[]> Read(const std::string& path, int& size, bool whole = true)
    {
        return std::unique_ptr<unsigned char[]>(util.GetBitmapBuffer(path.c_str(), size, whole));
    }

    DvBitmaputil util;
    std::string root;
    std::string images;
    std::string savedDriverDir;
    std::string savedCache;
    bool hadCache = false;
};

// ---- paths -----------------------------------------------------------------

struct NameCase {
    const char* path;
    const char* name;
};

// GoogleTest finds this overload by argument lookup and uses it to show the parameter in messages;
// without it a struct is printed as raw bytes.
void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.path;
}

class FileNameFromPath : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNameFromPath, IsThePartAfterTheLastSlash)
{
    EXPECT_STREQ(DvBitmaputil::GetFileNameFromPath(GetParam().path), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileNameFromPath,
                         ::testing::Values(NameCase{"/Library/x/images/front.bmp", "front.bmp"},
                                           NameCase{"front.bmp", "front.bmp"},
                                           NameCase{"a/b", "b"},
                                           NameCase{"", ""},
                                           NameCase{"dir/", ""},
                                           // A slash only at the first character does not count.
                                           NameCase{"/front.bmp", "/front.bmp"}));

TEST_F(BitmapOps, LocalPathIsInTheImagesFolder)
{
    char out[DV_IMAGE_PATH_SIZE];
    util.ChangeFilePathToLocal("/Users/someone/Pictures/logo.bmp", out);
    EXPECT_EQ(std::string(out), images + "logo.bmp");
    util.ChangeFilePathToLocal("logo.bmp", out);
    EXPECT_EQ(std::string(out), images + "logo.bmp");
}

// Runs without the fixture, so it restores the driver folder itself. The check is an EXPECT
// because an ASSERT would return before the restore and leave later tests with the wrong folder.
TEST(ImagesDir, DefaultsToTheDriverImagesFolder)
{
    const std::string saved = DvPaths::DriverDir();
    DvPaths::SetDriverDir("/Library/Printers/HalvoDorvelPrinterDriver/");
    EXPECT_EQ(DvImagesDir(), "/Library/Printers/HalvoDorvelPrinterDriver/images/");
    DvPaths::SetDriverDir(saved);
}

TEST_F(BitmapOps, PathThatDoesNotFitIsAMissingFile)
{
    // The file exists, but its images-folder path is longer than the buffer.
    const std::string name = std::string(250, 'n') + ".bmp";
    // The name has 250 + 4 = 254 characters, which still fits the usual limit of 255 for one file
    // name. The file can therefore be created, and only the joined path is too long.
    Put(name, MakeBmp(8, 8, 1, Pattern));
    char out[DV_IMAGE_PATH_SIZE];
    util.ChangeFilePathToLocal(name.c_str(), out);
    EXPECT_STREQ(out, "");
    int size = 1234;
    EXPECT_EQ(Read(name, size), nullptr);
    EXPECT_EQ(size, 1234);
}

// ---- reading ---------------------------------------------------------------

TEST_F(BitmapOps, FolderPartsAndBareNameOpenTheSameFile)
{
    const Bytes file = MakeBmp(13, 5, 1, Pattern);
    Put("mask.bmp", file);
    for (const char* path : {"mask.bmp", "/elsewhere/deep/mask.bmp", "../../mask.bmp"}) {
        int size = 0;
        auto got = Read(path, size);
        ASSERT_NE(got, nullptr) << path;
        ASSERT_EQ(size, static_cast<int>(file.size())) << path;
        EXPECT_EQ(0, std::memcmp(got.get(), file.data(), file.size())) << path;
    }
}

TEST_F(BitmapOps, PixelDataOnlyWhenNotWhole)
{
    // The negative height makes a top-down file, and the values differ from pixel to pixel, so
    // shifted or reordered rows would show. Rows take 92 bytes (90 rounded up), so 92 * 7 = 644
    // bytes are expected. There is no palette at 24 bits, which is why the comparison starts at
    // 54.
    const Bytes file = MakeBmp(30, -7, 24, [](int x, int y) { return static_cast<uint32_t>(x * 1000 + y); });
    Put("c.bmp", file);
    int size = 0;
    auto got = Read("c.bmp", size, false);
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(size, Stride(30, 24) * 7);
    EXPECT_EQ(0, std::memcmp(got.get(), file.data() + 54, static_cast<size_t>(size)));
}

TEST_F(BitmapOps, TrailingBytesAfterTheFileSizeAreLeftOut)
{
    Bytes file = MakeBmp(9, 3, 1, Pattern);
    const size_t real = file.size();
    // The file on disk grows to 174 bytes while its size field still says 74 (62 bytes before the
    // pixels and 3 rows of 4), and the reader must go by the field.
    file.resize(real + 100, 0xAB);
    Put("t.bmp", file);
    int size = 0;
    auto got = Read("t.bmp", size);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(size, static_cast<int>(real));
}

TEST_F(BitmapOps, OtherDepthsPassTheCheck)
{
    // An 8-bit file is readable; the panel builders decide that it yields no mask.
    Put("grey.bmp", MakeBmp(10, 4, 8, [](int x, int) { return static_cast<uint32_t>(x * 20); }));
    int size = 0;
    EXPECT_NE(Read("grey.bmp", size), nullptr);
}

TEST_F(BitmapOps, MissingFileGivesNullAndKeepsSize)
{
    int size = 77;
    EXPECT_EQ(Read("nothere.bmp", size), nullptr);
    EXPECT_EQ(size, 77);
}

// Both entries exist under a .bmp name, so the reader has to look at the kind of entry and not
// just at whether the name is there. A plain blocking open of a FIFO for reading would wait for a
// writer and hang the test.
TEST_F(BitmapOps, FolderOrFifoInPlaceOfAFileIsMissing)
{
    ASSERT_EQ(mkdir((images + "adir.bmp").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((images + "pipe.bmp").c_str(), 0644), 0);
    int size = 5;
    EXPECT_EQ(Read("adir.bmp", size), nullptr);
    EXPECT_EQ(Read("pipe.bmp", size), nullptr);  // returns at once: no writer is waited for
    EXPECT_EQ(size, 5);
}

// Each case starts from a valid file, and spoil edits it in place. Keep a case to one defect,
// otherwise the file may be refused for another reason than the one named.
struct BadCase {
    const char* what;
    std::function<void(Bytes&)> spoil;
};

void PrintTo(const BadCase& c, std::ostream* os)
{
    *os << c.what;
}

class UnusableFile : public BitmapOps, public ::testing::WithParamInterface<BadCase> {};

TEST_P(UnusableFile, IsTreatedAsMissing)
{
    // The case numbers are chosen for this file: rows of 4 bytes, so 62 + 6 * 4 = 86 bytes.
    // Cutting to 53 leaves one byte too few for the headers, and offset 58 lies inside the palette
    // that ends at 62. A width of 22 * 32 = 704 needs rows of 88 bytes, far more than the file
    // holds.
    Bytes file = MakeBmp(21, 6, 1, Pattern);
    GetParam().spoil(file);
    Put("bad.bmp", file);
    int size = -3;
    // Both modes must refuse the file, so asking for the pixels alone does not skip the header
    // checks.
    EXPECT_EQ(Read("bad.bmp", size, true), nullptr);
    EXPECT_EQ(Read("bad.bmp", size, false), nullptr);
    EXPECT_EQ(size, -3);
}

// Also spoils a 24-bit file where the case needs it.
Bytes Colour() { return MakeBmp(5, 3, 24, [](int, int) { return 0x808080u; }); }

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableFile,
    ::testing::Values(
        BadCase{"empty", [](Bytes& b) { b.clear(); }},
        BadCase{"shorter than headers", [](Bytes& b) { b.resize(53); }},
        BadCase{"rows cut off", [](Bytes& b) { b.resize(b.size() - 1); }},
        BadCase{"file size beyond the end", [](Bytes& b) { Le32(b, 2, static_cast<uint32_t>(b.size() + 1)); }},
        BadCase{"file size short of the rows", [](Bytes& b) { Le32(b, 2, static_cast<uint32_t>(b.size() - 4)); }},
        BadCase{"huge file size", [](Bytes& b) { Le32(b, 2, 0xFFFFFFFFu); }},
        BadCase{"no signature", [](Bytes& b) { b[0] = 'X'; }},
        BadCase{"offset beyond the end", [](Bytes& b) { Le32(b, 10, 0x7FFFFFF0u); }},
        BadCase{"offset inside the headers", [](Bytes& b) { Le32(b, 10, 20); }},
        BadCase{"offset before the palette end", [](Bytes& b) { Le32(b, 10, 58); }},
        BadCase{"core info header", [](Bytes& b) { Le32(b, 14, 12); }},
        BadCase{"larger info header", [](Bytes& b) { Le32(b, 14, 108); }},
        BadCase{"zero width", [](Bytes& b) { Le32(b, 18, 0); }},
        BadCase{"negative width", [](Bytes& b) { Le32(b, 18, static_cast<uint32_t>(-21)); }},
        BadCase{"width wider than the file", [](Bytes& b) { Le32(b, 18, 22 * 32); }},
        BadCase{"huge width", [](Bytes& b) { Le32(b, 18, 0x7FFFFFFFu); }},
        BadCase{"zero height", [](Bytes& b) { Le32(b, 22, 0); }},
        BadCase{"huge height", [](Bytes& b) { Le32(b, 22, 0x7FFFFFFFu); }},
        BadCase{"most negative height", [](Bytes& b) { Le32(b, 22, 0x80000000u); }},
        BadCase{"two planes", [](Bytes& b) { Le16(b, 26, 2); }},
        BadCase{"depth 3", [](Bytes& b) { Le16(b, 28, 3); }},
        BadCase{"depth 0", [](Bytes& b) { Le16(b, 28, 0); }},
        BadCase{"depth 24 claimed for 1-bit rows", [](Bytes& b) { Le16(b, 28, 24); }},
        BadCase{"run-length compressed", [](Bytes& b) { Le32(b, 30, 1); }},
        BadCase{"bit fields", [](Bytes& b) { Le32(b, 30, 3); }},
        BadCase{"image size beyond the end", [](Bytes& b) { Le32(b, 34, static_cast<uint32_t>(b.size())); }},
        BadCase{"image size short of the rows", [](Bytes& b) { Le32(b, 34, 4); }},
        BadCase{"more colours than the depth has", [](Bytes& b) { Le32(b, 46, 3); }},
        BadCase{"24-bit with a gap before the pixels",
                [](Bytes& b) {
                    b = Colour();
                    // Four bytes go in between headers and pixels, then the file size (102 + 4 =
                    // 106) and the pixel offset are updated to match. The fields agree with each
                    // other again, so the gap itself is the only thing left to refuse.
                    b.insert(b.begin() + 54, 4, 0);
                    Le32(b, 2, static_cast<uint32_t>(b.size()));
                    Le32(b, 10, 58);
                }},
        BadCase{"24-bit rows cut off", [](Bytes& b) { b = Colour(); b.resize(b.size() - 2); }}),
    [](const ::testing::TestParamInfo<BadCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in a test name, so every other
        // character becomes an underscore: "depth 3" turns into depth_3. Names must also be
        // unique, so two descriptions may not differ in punctuation alone.
        std::string n = info.param.what;
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

TEST(BmpHeaders, CheckerReportsTheFields)
{
    // At 24 bits, 1006 pixels take 3018 bytes, padded to 3020. The height is reported with its
    // sign, while the pixel byte count uses 640 rows without it.
    const Bytes file = MakeBmp(1006, -640, 24, [](int, int) { return 0u; });
    DvBmpInfo info = {};
    const char* why = "unset";
    // On success the reason is reset to null, which is why it starts as a non-null text here; on
    // failure it is set.
    ASSERT_TRUE(DvCheckBmpHeaders(file.data(), file.size(), &info, &why));
    EXPECT_EQ(why, nullptr);
    EXPECT_EQ(info.width, 1006);
    EXPECT_EQ(info.height, -640);
    EXPECT_EQ(info.bitsPerPixel, 24);
    EXPECT_EQ(info.pixelOffset, 54);
    EXPECT_EQ(info.stride, 3020);
    EXPECT_EQ(info.pixelBytes, 3020 * 640);
    EXPECT_EQ(info.fileSize, static_cast<int>(file.size()));

    // The same headers against a shorter real length.
    EXPECT_FALSE(DvCheckBmpHeaders(file.data(), file.size() - 1, &info, &why));
    EXPECT_NE(why, nullptr);
}

// ---- fitting 1-bit masks -----------------------------------------------------

struct FitCase {
    int sw, sh, tw, th;  // sh and th may be negative (top-down source)
};

void PrintTo(const FitCase& c, std::ostream* os)
{
    *os << c.sw << "x" << c.sh << " to " << c.tw << "x" << c.th;
}

class FitMask : public BitmapOps, public ::testing::WithParamInterface<FitCase> {};

// The source is cropped or padded at the right and bottom, never scaled. For 13 x 5 to 40 x 7 the
// rows grow from 4 to 8 bytes and the total is 8 * 7 + 62 = 118. Columns 13 to 39 and rows 5 and 6
// must then hold palette entry 0.
TEST_P(FitMask, KeepsTopLeftAndPadsWithEntryZero)
{
    const FitCase c = GetParam();
    // An unusual palette shows that it is copied, not rebuilt.
    const unsigned char palette[8] = {10, 20, 30, 0, 200, 210, 220, 0};
    const Bytes src = MakeBmp(c.sw, c.sh, 1, Pattern, palette);
    int size = 0;
    std::unique_ptr<unsigned char[]> out(util.GetBitmapImage(src.data(), c.sw, c.sh, c.tw, c.th, size));
    ASSERT_NE(out, nullptr);
    const int srcRows = c.sh < 0 ? -c.sh : c.sh;
    EXPECT_EQ(size, Stride(c.tw, 1) * c.th + 62);
    EXPECT_EQ(Get32(out.get() + 2), static_cast<uint32_t>(size));
    EXPECT_EQ(Get32(out.get() + 10), 62u);
    EXPECT_EQ(static_cast<int>(Get32(out.get() + 18)), c.tw);
    // The target height is passed as a positive number, and the result takes its sign from the
    // source. BitAt follows that sign, so the pixel loop below is the same for both row orders.
    EXPECT_EQ(static_cast<int32_t>(Get32(out.get() + 22)), c.sh < 0 ? -c.th : c.th);
    EXPECT_EQ(out[28], 1);
    EXPECT_EQ(0, std::memcmp(out.get() + 54, palette, 8));
    for (int y = 0; y < c.th; ++y)
        for (int x = 0; x < c.tw; ++x) {
            const int want = x < c.sw && y < srcRows ? static_cast<int>(Pattern(x, y)) : 0;
            // ASSERT stops at the first wrong pixel; an EXPECT could print hundreds of thousands
            // of messages for one panel.
            ASSERT_EQ(BitAt(out.get(), x, y), want) << "x " << x << " y " << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Cases, FitMask,
                         ::testing::Values(FitCase{1024, 648, 1006, 640},  // larger: cropped
                                           FitCase{900, 600, 1006, 640},   // smaller: padded
                                           FitCase{1006, 640, 1006, 640},  // exact
                                           FitCase{1024, -648, 1006, 640}, // top-down stays top-down
                                           FitCase{13, 5, 40, 7},          // odd sizes
                                           FitCase{70, 3, 33, 9}));

TEST_F(BitmapOps, FitOfALargerMaskHasTheDocumentedTotal)
{
    const Bytes src = MakeBmp(1024, 648, 1, Pattern);
    int size = 0;
    std::unique_ptr<unsigned char[]> out(util.GetBitmapImage(src.data(), 1024, 648, 1006, 640, size));
    ASSERT_NE(out, nullptr);
    // Written with literal numbers, so that a mistake in the Stride helper cannot hide here: 81982
    // bytes.
    EXPECT_EQ(size, 128 * 640 + 62);
}

TEST_F(BitmapOps, FitWritesABlankDebugCopyFirst)
{
    const std::string cache = root + "/cache";
    ASSERT_EQ(mkdir(cache.c_str(), 0755), 0);
    setenv("CUPS_CACHEDIR", cache.c_str(), 1);
    // Every pixel is set so that the result differs from the blank copy; an empty source would
    // make the two files equal and the check at the end meaningless.
    const Bytes src = MakeBmp(16, 4, 1, [](int, int) { return 1u; });
    int size = 0;
    std::unique_ptr<unsigned char[]> out(util.GetBitmapImage(src.data(), 16, 4, 16, 4, size));
    // Unset before the first ASSERT that follows. TearDown only restores a variable that was set
    // at the start, so an early return here would leave debug copies switched on for later tests.
    unsetenv("CUPS_CACHEDIR");
    ASSERT_NE(out, nullptr);

    std::vector<Bytes> copies;
    // The unique_ptr closes the pipe with pclose on every way out of the test, including a failed
    // ASSERT.
    std::unique_ptr<FILE, int (*)(FILE*)> ls(popen(("cd '" + cache + "' && ls DvMem_*.bmp").c_str(), "r"), pclose);
    char line[256];
    while (fgets(line, sizeof line, ls.get()) != nullptr) {
        std::string name(line);
        // Drops the newline that fgets keeps at the end of the name; a name without one stays
        // whole.
        name.erase(name.find_last_not_of('\n') + 1);
        std::ifstream f(cache + "/" + name, std::ios::binary);
        copies.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    ASSERT_EQ(copies.size(), 2u);
    Bytes blank(out.get(), out.get() + size);
    // The blank copy is expected to have the finished headers and palette already, so only the
    // bytes from 62 onward are cleared.
    std::fill(blank.begin() + 62, blank.end(), 0);
    // Which copy came first is not told by the file times alone: one is blank, one is the result.
    const Bytes result(out.get(), out.get() + size);
    EXPECT_TRUE((copies[0] == blank && copies[1] == result) || (copies[1] == blank && copies[0] == result));
}

// Unlike the file reader, which leaves size alone on failure, a refused fit sets it to 0.
TEST_F(BitmapOps, FitRefusesEmptySizes)
{
    const Bytes src = MakeBmp(8, 8, 1, Pattern);
    int size = 9;
    EXPECT_EQ(util.GetBitmapImage(nullptr, 8, 8, 1006, 640, size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(util.GetBitmapImage(src.data(), 8, 8, 0, 640, size), nullptr);
    EXPECT_EQ(util.GetBitmapImage(src.data(), 8, 0, 1006, 640, size), nullptr);
    EXPECT_EQ(size, 0);
}

// ---- 24-bit to 1-bit masks ----------------------------------------------------

Bytes Rows24(int w, int h, const std::function<uint32_t(int, int)>& pixel)
{
    // Makes bare padded rows without headers, stored in the order of y, as the mask functions take
    // them. Each pixel is written blue, green, red from a 0xRRGGBB value.
    const int stride = Stride(w, 24);
    Bytes rows(static_cast<size_t>(stride * h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t v = pixel(x, y);
            rows[static_cast<size_t>(y * stride + 3 * x)] = static_cast<unsigned char>(v);
            rows[static_cast<size_t>(y * stride + 3 * x + 1)] = static_cast<unsigned char>(v >> 8);
            rows[static_cast<size_t>(y * stride + 3 * x + 2)] = static_cast<unsigned char>(v >> 16);
        }
    return rows;
}

uint32_t Gradient(int x, int y)
{
    // Runs from 0 at x = 0 to 255 at x = 36, the last column of a picture 37 wide. Blue below
    // depends on y instead and wraps: row 6 gives 240 and row 7 gives 280 & 0xFF = 24.
    const uint32_t g = static_cast<uint32_t>((x * 255) / 36) & 0xFF;
    const uint32_t b = static_cast<uint32_t>((y * 40) & 0xFF);
    return (g << 16) | (g << 8) | b;
}

TEST_F(BitmapOps, OverlayMaskIsErrorDiffusionAtBrightnessAndContrast25)
{
    const int w = 37, h = 11;
    Bytes rows = Rows24(w, h, Gradient);
    // Copied before the call, because DitherOvImage gets a writable pointer and the reference must
    // start from the same pixels.
    Bytes ref = rows;
    int size = 0;
    std::unique_ptr<unsigned char[]> mask(util.DitherOvImage(rows.data(), w, h, size));
    ASSERT_NE(mask, nullptr);
    ASSERT_EQ(size, 62 + Stride(w, 1) * h);
    EXPECT_EQ(Get32(mask.get() + 10), 62u);
    EXPECT_EQ(static_cast<int>(Get32(mask.get() + 18)), w);
    EXPECT_EQ(static_cast<int>(Get32(mask.get() + 22)), h);
    EXPECT_EQ(mask[28], 1);
    const unsigned char bw[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    EXPECT_EQ(0, std::memcmp(mask.get() + 54, bw, 8));

    // The expected bits come from running ImageManip directly with brightness and contrast 25 and
    // method 0. The test thus ties the mask to these settings and not to a stored picture, and a
    // change inside ImageManip moves both sides together.
    Serak::_tagIPParams params = {};
    params.brightness = 25;
    params.contrast = 25;
    Serak::ImageManip manip(w, h, Stride(w, 24), params, false);
    manip.Init();
    Bytes want(static_cast<size_t>(Stride(w, 1) * h), 0);
    ASSERT_EQ(manip.AdjustMono(ref.data(), want.data(), 0, false), 1);
    EXPECT_EQ(0, std::memcmp(mask.get() + 62, want.data(), want.size()));
}

// White must stay free of dots over the full panel size. Diffused error that builds up along a row
// or down the picture would show as single black pixels.
TEST_F(BitmapOps, WhiteGivesAnAllWhiteMask)
{
    const int w = 1006, h = 640;
    Bytes rows = Rows24(w, h, [](int, int) { return 0xFFFFFFu; });
    int size = 0;
    std::unique_ptr<unsigned char[]> mask(util.DitherOvImage(rows.data(), w, h, size));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(size, 62 + 128 * 640);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(BitAt(mask.get(), x, y), 1) << x << "," << y;
}

TEST_F(BitmapOps, SilverMaskOnlyForUserBitmaps)
{
    const int w = 19, h = 5;
    Bytes a = Rows24(w, h, Gradient);
    // Each function gets its own copy, so whatever the first does to its input cannot affect the
    // second.
    Bytes b = a;
    int ovSize = 0;
    std::unique_ptr<unsigned char[]> ov(util.DitherOvImage(a.data(), w, h, ovSize));
    unsigned srSize = 0;
    int unused = 0;
    std::unique_ptr<unsigned char[]> sr(util.DitherSrImage(b.data(), w, h, srSize, unused, 2, 0));
    ASSERT_NE(sr, nullptr);
    ASSERT_EQ(static_cast<int>(srSize), ovSize);
    EXPECT_EQ(0, std::memcmp(sr.get(), ov.get(), srSize));

    // Type 2 above yields the same bytes as the overlay mask, headers included. The other types
    // tried here yield no mask, and the size is cleared from 99 to 0, so a caller can test either
    // the pointer or the size.
    for (int type : {0, 1, 3, 4, 5}) {
        srSize = 99;
        EXPECT_EQ(util.DitherSrImage(b.data(), w, h, srSize, unused, type, 0), nullptr) << type;
        EXPECT_EQ(srSize, 0u) << type;
    }
}

// A negative height is refused here, although the file reader and GetBitmapImage accept one for
// top-down images.
TEST_F(BitmapOps, MaskOfNothingIsNull)
{
    Bytes rows = Rows24(4, 4, Gradient);
    int size = 5;
    EXPECT_EQ(util.DitherOvImage(nullptr, 4, 4, size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(util.DitherOvImage(rows.data(), 0, 4, size), nullptr);
    EXPECT_EQ(util.DitherOvImage(rows.data(), 4, -4, size), nullptr);
}

// ---- inversion and turns ----------------------------------------------------------

TEST(InvertMono, InvertsEveryByteAndTwiceRestores)
{
    DvBitmaputil util;
    const int w = 45, h = 3;  // 8 bytes a row, 19 fill bits
    const Bytes img = MakeBmp(w, h, 1, Pattern);
    Bytes rows(img.begin() + 62, img.end());
    Bytes once = rows;
    EXPECT_EQ(util.InvertMono(once.data(), w, h), 1);
    // Compares whole bytes, so the fill bits at the end of each row must flip as well. That is
    // what makes a second call give back the exact original.
    for (size_t i = 0; i < rows.size(); ++i)
        ASSERT_EQ(once[i], static_cast<unsigned char>(~rows[i])) << i;
    Bytes twice = once;
    util.InvertMono(twice.data(), w, h);
    EXPECT_EQ(twice, rows);
}

TEST(RotateMono, OddSizeTurnsEveryPixel)
{
    DvBitmaputil util;
    // A row of 13 pixels has 19 fill bits in its 4 bytes. Reversing all 32 bits of a row would
    // bring the fill to the front and shift the picture, which a width that is a multiple of 32
    // would not reveal.
    const int w = 13, h = 5;
    Bytes img = MakeBmp(w, h, 1, Pattern);
    // Only the pixel rows are passed and turned in place; the headers stay in front, so BitAt can
    // read the result.
    EXPECT_TRUE(util.RotateBy180Mono(img.data() + 62, w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(BitAt(img.data(), x, y), static_cast<int>(Pattern(w - 1 - x, h - 1 - y)));
}

// ---- built-in shapes -----------------------------------------------------------

const std::string kShapes = std::string(DV_FIXTURES) + "/../../imaging/shapes/";

Bytes Slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

class Shapes : public BitmapOps {
protected:
    // The shape read through the images folder, as the composer reads it.
    std::unique_ptr<unsigned char[]> Installed(const std::string& name, int& size)
    {
        const Bytes file = Slurp(kShapes + name);
        // Slurp returns an empty vector for a file it cannot open, so a missing shape is reported
        // here by name and not just as a failed read later.
        EXPECT_FALSE(file.empty()) << name;
        Put(name, file);
        return Read(name, size);
    }
};

TEST_F(Shapes, EachIsAPanelBitmap)
{
    // These shapes must match the panel exactly: 1006 x 640 at 1 bit, bottom-up, with entry 0
    // black and entry 1 white. If one were saved with another size or palette, the fit would crop
    // or pad it, or the bits would change their meaning.
    for (const char* name : {"Dv_Full.bmp", "Dv_Smartcard_4428.bmp", "Dv_Smartcard_4428_180.bmp",
                             "Dv_Magstripe.bmp", "Dv_Magstripe_180.bmp"}) {
        int size = 0;
        auto img = Installed(name, size);
        ASSERT_NE(img, nullptr) << name;
        EXPECT_EQ(size, 62 + 128 * 640) << name;
        EXPECT_EQ(Get32(img.get() + 10), 62u) << name;
        EXPECT_EQ(Get32(img.get() + 18), 1006u) << name;
        EXPECT_EQ(Get32(img.get() + 22), 640u) << name;
        EXPECT_EQ(img[28], 1) << name;
        const unsigned char bw[8] = {0, 0, 0, 0, 255, 255, 255, 0};
        EXPECT_EQ(0, std::memcmp(img.get() + 54, bw, 8)) << name;
        // Fitting a shape changes nothing.
        int fitSize = 0;
        std::unique_ptr<unsigned char[]> fit(util.GetBitmapImage(img.get(), 1006, 640, 1006, 640, fitSize));
        ASSERT_EQ(fitSize, size) << name;
        EXPECT_EQ(0, std::memcmp(fit.get() + 62, img.get() + 62, static_cast<size_t>(size - 62))) << name;
    }
}

// Pixels per millimetre at 11811 pixels per metre.
int Mm(double v) { return static_cast<int>(v * 11.811 + 0.5); }

struct ShapeCase {
    const char* name;
    double xMm, yMm;  // a point of the card, from its top-left corner
    int bit;          // 1 = left free (white), 0 = panel (black)
};

void PrintTo(const ShapeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ShapeContent : public Shapes, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ShapeContent, ShowsTheArea)
{
    const ShapeCase c = GetParam();
    int size = 0;
    auto img = Installed(c.name, size);
    ASSERT_NE(img, nullptr);
    // Mm rounds to the nearest pixel. The far corner 85.1, 54.1 becomes 1005, 639, the last column
    // and row of the panel. A point at 85.2 mm would give 1006, which is outside the picture, and
    // BitAt would not notice.
    EXPECT_EQ(BitAt(img.get(), Mm(c.xMm), Mm(c.yMm)), c.bit);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShapeContent,
    ::testing::Values(ShapeCase{"Dv_Full.bmp", 0, 0, 0}, ShapeCase{"Dv_Full.bmp", 42, 27, 0},
                      ShapeCase{"Dv_Full.bmp", 85.1, 54.1, 0},
                      // ISO 7816 contacts C1 and C8, and points beside the contact area.
                      ShapeCase{"Dv_Smartcard_4428.bmp", 11.25, 20.0, 1},
                      ShapeCase{"Dv_Smartcard_4428.bmp", 18.9, 27.7, 1},
                      ShapeCase{"Dv_Smartcard_4428.bmp", 5.0, 24.0, 0},
                      ShapeCase{"Dv_Smartcard_4428.bmp", 15.0, 35.0, 0},
                      ShapeCase{"Dv_Smartcard_4428.bmp", 70.0, 24.0, 0},
                      // The stripe band across the top, full width.
                      ShapeCase{"Dv_Magstripe.bmp", 0, 0, 1}, ShapeCase{"Dv_Magstripe.bmp", 85.1, 10.0, 1},
                      ShapeCase{"Dv_Magstripe.bmp", 40, 15.82, 1}, ShapeCase{"Dv_Magstripe.bmp", 40, 20, 0},
                      ShapeCase{"Dv_Magstripe.bmp", 40, 50, 0}));

TEST_F(Shapes, TurnedFormsAreTheBaseFormsTurned)
{
    for (const char* base : {"Dv_Smartcard_4428", "Dv_Magstripe"}) {
        int size = 0, size180 = 0;
        auto img = Installed(std::string(base) + ".bmp", size);
        auto turned = Installed(std::string(base) + "_180.bmp", size180);
        ASSERT_NE(img, nullptr);
        ASSERT_NE(turned, nullptr);
        ASSERT_EQ(size, size180);
        // Has to come before the turn below, which changes img in place. It shows that the _180
        // file is not simply a copy of the base file.
        EXPECT_NE(0, std::memcmp(img.get() + 62, turned.get() + 62, static_cast<size_t>(size - 62))) << base;
        util.RotateBy180Mono(img.get() + 62, 1006, 640);
        // Goes pixel by pixel over the 1006 columns, which leaves the 18 fill bits of each
        // 128-byte row out of the comparison.
        for (int y = 0; y < 640; ++y)
            for (int x = 0; x < 1006; ++x)
                ASSERT_EQ(BitAt(img.get(), x, y), BitAt(turned.get(), x, y)) << base << " " << x << "," << y;
    }
}

// ---- operations nothing calls ----------------------------------------------------

TEST(UnusedOps, StrReplaceAndBitmapSize)
{
    // An array and not a string literal, so the text may be written to.
    char text[] = "a\\b\\c";
    EXPECT_STREQ(DvBitmaputil::StrReplace(text, '\\', '/'), "a/b/c");
    const Bytes img = MakeBmp(13, 5, 1, Pattern);
    EXPECT_EQ(DvBitmaputil::GetBitmapSize(img.data()), static_cast<int>(img.size()));
}

TEST(UnusedOps, WriteBitmapHeadersGrowTheSizeByTheirLength)
{
    DvBitmaputil util;
    for (int depth : {24, 1}) {
        const int offset = depth == 1 ? 62 : 54;
        const int rowBytes = Stride(9, depth) * 4;
        Bytes buf(static_cast<size_t>(offset + rowBytes), 0x5A);
        // On entry size counts the pixel bytes alone, and the call adds the header length: 112 +
        // 54 = 166 at 24 bits and 16 + 62 = 78 at 1 bit. The buffer must have room for the total
        // from the start, with the rows already behind the header space.
        int size = rowBytes;
        ASSERT_TRUE(util.WriteBitmap(buf.data(), size, 9, 4, depth));
        EXPECT_EQ(size, offset + rowBytes) << depth;
        EXPECT_EQ(Get32(buf.data() + 2), static_cast<uint32_t>(size));
        EXPECT_EQ(Get32(buf.data() + 10), static_cast<uint32_t>(offset));
        EXPECT_EQ(buf[static_cast<size_t>(offset)], 0x5A) << "pixel rows untouched";
        // BmpBuffer points at the caller's own buffer after the call, so it is valid only as long
        // as that buffer lives.
        EXPECT_EQ(BmpBuffer, buf.data());
        DvBmpInfo info = {};
        EXPECT_TRUE(DvCheckBmpHeaders(buf.data(), buf.size(), &info, nullptr)) << depth;
    }
    int size = 0;
    Bytes buf(100);
    // Depth 8 is refused, although MakeBmp can produce such files and the reader accepts them.
    EXPECT_FALSE(util.WriteBitmap(buf.data(), size, 2, 2, 8));
}

TEST(UnusedOps, PortraitTurnOfAWideShortImage)
{
    DvBitmaputil util;
    // 4 x 1: the turned image (4 rows of 1 pixel) needs more room than the source.
    for (auto wh : {std::pair<int, int>{4, 1}, {5, 3}, {1, 4}}) {
        const int w = wh.first, h = wh.second;
        auto px = [](int x, int y) { return static_cast<uint32_t>(0x010203 * (x + 1) + 0x100000 * y); };
        const Bytes rows = Rows24(w, h, px);
        std::unique_ptr<unsigned char[]> out(util.ChangeToPortrait(rows.data(), w, h));
        ASSERT_NE(out, nullptr);
        const int stride = Stride(h, 24);
        for (int i = 0; i < w; ++i)
            for (int j = 0; j < h; ++j) {
                // Output row i, column j comes from source row h - 1 - j, column w - 1 - i. For 5
                // x 3 the first output pixel is source row 2, column 4. The pixel values all
                // differ, so a wrong mapping cannot match by chance.
                const unsigned char* p = out.get() + i * stride + 3 * j;
                const unsigned char* q = rows.data() + (h - 1 - j) * Stride(w, 24) + 3 * (w - 1 - i);
                ASSERT_EQ(0, std::memcmp(p, q, 3)) << w << "x" << h << " " << i << "," << j;
            }
    }
}

TEST(UnusedOps, KPanelFromPureBlackOnly)
{
    DvBitmaputil util;
    const int w = 11, h = 2;
    // Pixel (3, 1) is pure black. Column 5 has a blue value of 1, one step away from black, and
    // must not reach the K panel.
    auto px = [](int x, int y) -> uint32_t { return x == 3 && y == 1 ? 0u : x == 5 ? 0x000001u : 0xFFFFFFu; };
    Bytes rows = Rows24(w, h, px);
    int size = 0;
    std::unique_ptr<unsigned char[]> k(util.ExtractKpanel(rows.data(), size, w, h, true));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(size, 4 * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 32; ++x) {
            const int bit = (k[static_cast<size_t>(4 * y + x / 8)] >> (7 - x % 8)) & 1;
            EXPECT_EQ(bit, x == 3 && y == 1 ? 0 : 1) << x << "," << y;
        }
    // Row 1 starts at byte 36 and pixel 3 at byte 9 within it. The AND of the three channels is
    // 255 only if each one is 255, so the pixel has been taken out of the colour rows. Byte 15
    // below is the blue of pixel 5 in row 0.
    const unsigned char* p = rows.data() + Stride(w, 24) + 9;
    EXPECT_EQ(p[0] & p[1] & p[2], 255) << "black pixel whitened";
    EXPECT_EQ(rows[15], 1) << "near-black pixel kept";
}

TEST(UnusedOps, HalfToneMatchesTheMonoConversionAtContrastZero)
{
    const int w = 24, h = 16;
    const Bytes rows = Rows24(w, h, [](int x, int y) {
        // The three channels differ, so both conversions must also weigh colours into grey alike;
        // a grey picture would not show a difference there.
        const uint32_t v = static_cast<uint32_t>((x * 11 + y * 5) & 0xFF);
        return (v << 16) | (((v * 3) & 0xFF) << 8) | (255 - v);
    });
    Bytes mine(static_cast<size_t>(4 * h), 0);
    Bytes ref(static_cast<size_t>(4 * h), 0);
    EXPECT_EQ(DvBitmaputil::imageHalfTone(rows.data(), Stride(w, 24), mine.data(), 4, w, h), 1);
    Serak::_tagIPParams params = {};
    Serak::ImageManip manip(w, h, Stride(w, 24), params, true);
    manip.Init();
    Bytes in = rows;
    ASSERT_EQ(manip.AdjustMono(in.data(), ref.data(), Serak::ImageManip::METHOD_HALFTONE_8X8, false), 1);
    EXPECT_EQ(mine, ref);
}

TEST(UnusedOps, LineArtAndRectanglePacking)
{
    const int w = 6, h = 2;
    // Unpadded rows of 3 x width bytes.
    Bytes rows(static_cast<size_t>(3 * w * h), 255);
    rows[0] = rows[1] = rows[2] = 0;                                  // black
    rows[3] = rows[4] = rows[5] = 6;                                  // grey 6
    rows[6] = rows[7] = rows[8] = 8;                                  // grey 8
    // Works in place and keeps three bytes per pixel. With both last arguments 0, grey 6 turns
    // black and grey 8 turns white, so the limit lies between them.
    EXPECT_EQ(DvBitmaputil::imageLineArt(rows.data(), w, h, 0, 0), 1);
    EXPECT_EQ(rows[0], 0);
    EXPECT_EQ(rows[3], 0);
    EXPECT_EQ(rows[6], 255);
    EXPECT_EQ(rows[9], 255);

    // Pack a 2 x 1 rectangle at (1, 1): only its bits are written.
    Bytes in(static_cast<size_t>(3 * w * h), 255);
    in[static_cast<size_t>(3 * w + 3)] = 0;  // pixel (1, 1) black
    Bytes out(8, 0);
    // Pixel (1, 1) has only its first byte cleared, and that is enough for a 0 bit. In the second
    // 4-byte output row x = 1 is mask 0x40 and x = 2 is 0x20, so 0x20 shows that the rectangle
    // ended after two pixels although x = 3 is white as well.
    DvBitmaputil::color2mono(in.data(), out.data(), 3 * w, 4, 1, 1, 2, 1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[4], 0x20);  // (1, 1) clear, (2, 1) set, the rest untouched
}

TEST(UnusedOps, BlankMonoBuffersAndMemStream)
{
    DvBitmaputil util;
    int size = 0;
    // A null source still gives a zeroed buffer of padded rows without headers: 33 pixels need 8
    // bytes, times 3 rows is 24.
    std::unique_ptr<unsigned char[]> a(util.DitherMono(nullptr, 33, 3, size));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(size, 24);
    EXPECT_EQ(std::count(a.get(), a.get() + size, 0), 24);
    std::unique_ptr<unsigned char[]> b(util.HalfToneMono(nullptr, 1, 1, size));
    EXPECT_EQ(size, 4);

    char* buf = nullptr;
    size_t len = 0;
    FILE* f = DvBitmaputil::GetMemStream(&buf, &len);
    ASSERT_NE(f, nullptr);
    std::fputs("card", f);
    // The buffer pointer and length are read only after the stream is closed, when the text has
    // been flushed. The memory then belongs to the caller and is released with free, not delete.
    std::fclose(f);
    EXPECT_EQ(std::string(buf, len), "card");
    std::free(buf);
}

TEST_F(BitmapOps, OverlayAreaIsPaintedBeforeTheMask)
{
    const int w = 20, h = 6;
    const Bytes file = MakeBmp(w, h, 24, [](int, int) { return 0xFFFFFFu; });
    // The right and bottom edges are exclusive. The area is off centre on purpose for the turned
    // case: columns 2 to 8 and stored rows 1 to 3 move to columns 11 to 17 and rows 2 to 4, so a
    // missed turn changes the mask.
    const __RECT rect = {2, 1, 9, 4};  // stored rows 1..3, columns 2..8
    for (bool turn : {false, true}) {
        // The same steps by hand: paint, turn, reverse, mask.
        Bytes rows(file.begin() + 54, file.end());
        // Columns 2 to 8 are 7 pixels, hence 21 bytes from byte 6 of each 60-byte row. Painting
        // comes first because the rectangle is given in the coordinates of the unturned file;
        // after the turn or the row reversal the same numbers would hit another area.
        for (int y = 1; y < 4; ++y)
            std::memset(&rows[static_cast<size_t>(y * Stride(w, 24) + 6)], 0, 21);
        if (turn)
            util.RotateBy180Color(rows.data(), w, h);
        util.ConvertFromBottomUp(rows.data(), w, h, Stride(w, 24));
        int wantSize = 0;
        std::unique_ptr<unsigned char[]> want(util.DitherOvImage(rows.data(), w, h, wantSize));

        int size = 0;
        // Takes the complete file with its headers, while the steps by hand work on the bare rows
        // from byte 54.
        std::unique_ptr<unsigned char[]> got(util.FilterOverlayArea(file.data(), size, w, h, rect, turn, 0x100));
        ASSERT_NE(got, nullptr);
        ASSERT_EQ(size, wantSize);
        EXPECT_EQ(0, std::memcmp(got.get(), want.get(), static_cast<size_t>(size))) << turn;
    }
}

} // namespace
