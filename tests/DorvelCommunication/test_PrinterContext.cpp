// The settings program's current printer and the queue names it accepts.
#include <gtest/gtest.h>

#include "DvPaths.h"
#include "PrinterContext.h"

namespace {

// First in the file: nothing has set the context yet in this process.
TEST(PrinterContext, EmptyUntilSet)
{
    // This relies on running before any setter in the process. The getters start at empty strings
    // and false, not at a failure value.
    EXPECT_EQ(GetPrinterName(), "");
    EXPECT_EQ(GetPPDFileName(), "");
    EXPECT_EQ(GetPrinterSerialNumber(), "");
    EXPECT_FALSE(IsManualFeed());
    EXPECT_FALSE(IsNetworkPrinter());
}

TEST(PrinterContext, EachValueKeepsWhatWasSetLast)
{
    SetPrinterName("RK410");
    SetPPDFileName("/etc/cups/ppd/RK410.ppd");
    SetPrinterSerialNumber("A123");
    SetManualFeed(true);
    SetNetworkPrinter(true);
    // The second call on the same flag must win: it was true two steps earlier and has to read
    // false below.
    SetManualFeed(false);
    EXPECT_EQ(GetPrinterName(), "RK410");
    EXPECT_EQ(GetPPDFileName(), "/etc/cups/ppd/RK410.ppd");
    EXPECT_EQ(GetPrinterSerialNumber(), "A123");
    EXPECT_FALSE(IsManualFeed());
    EXPECT_TRUE(IsNetworkPrinter());
    SetNetworkPrinter(false);
    EXPECT_FALSE(IsNetworkPrinter());
}

TEST(PrinterContext, QueueNamesThatCouldChangeAPathOrACopyRequestAreRefused)
{
    const struct {
        const char* name;
        // Empty names, slashes, pipes and control characters, 0x7f included, are refused. ".."
        // passes because without a slash it stays a plain file name, and bytes above 0x7f pass
        // too, as in UTF-8 text.
        bool usable;
    } cases[] = {
        {"RK410", true}, {"Front desk-2", true}, {"..", true}, {"caf\xc3\xa9", true},
        {"", false}, {"a/b", false}, {"../x", false}, {"a|b", false}, {"a\nb", false},
        {"a\tb", false}, {"a\x7f", false}, {"\x1b[31m", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsUsableQueueName(c.name), c.usable) << c.name;
}

TEST(PrinterContext, QueuePPDPathLivesInTheSchedulersFolder)
{
    // The folder is one setting for the whole process, so it is kept here and put back at the end.
    const std::string saved = DvPaths::CupsPPDDir();
    EXPECT_EQ(saved, "/etc/cups/ppd/");
    EXPECT_EQ(QueuePPDPath("RK410"), "/etc/cups/ppd/RK410.ppd");
    // Given without its closing slash, the folder must still yield a path with one slash before
    // the name.
    DvPaths::SetCupsPPDDir("/srv/cups/ppd");
    EXPECT_EQ(QueuePPDPath("RK410"), "/srv/cups/ppd/RK410.ppd");
    // A refused name gives an empty path, not a path in the folder.
    EXPECT_EQ(QueuePPDPath("a|b"), "");
    EXPECT_EQ(QueuePPDPath("../../x"), "");
    DvPaths::SetCupsPPDDir(saved);
}

} // namespace
