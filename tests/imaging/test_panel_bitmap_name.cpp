// The rule for names of user panel bitmaps in the images folder.
#include <gtest/gtest.h>

#include <string>

#include "DvBitmaputil.h"
#include "DvPaths.h"

namespace {

// The name is a std::string so that the length cases can be built with a repeat count.
struct NameCase {
    std::string name;
    bool accepted;
};

class PanelBitmapName : public ::testing::TestWithParam<NameCase> {};

TEST_P(PanelBitmapName, FollowsTheRule)
{
    // The driver folder is shared state that outlives the test, so the old value is kept and put
    // back. The check is an EXPECT, which does not leave the function on failure, so the restore
    // is still reached.
    const std::string saved = DvPaths::DriverDir();
    DvPaths::SetDriverDir("/drv/");  // images folder "/drv/images/", 12 bytes
    EXPECT_EQ(DvIsPanelBitmapName(GetParam().name), GetParam().accepted) << GetParam().name;
    DvPaths::SetDriverDir(saved);
}

// The refused names beginning with Dv_ show that letter case makes no difference there, while
// Dv_Smartcard_4442_Small.bmp shows that the prefix alone is not refused. The two long names sit
// on either side of the limit: 243 + 4 = 247 bytes pass, 248 do not.
INSTANTIATE_TEST_SUITE_P(
    Names, PanelBitmapName,
    ::testing::Values(NameCase{"logo.bmp", true}, NameCase{"Logo.BMP", true}, NameCase{"a.bmp", true},
                      NameCase{"Dv_Smartcard_4442_Small.bmp", true}, NameCase{"caf\xc3\xa9.bmp", true},
                      NameCase{"", false}, NameCase{".bmp", false}, NameCase{".hidden.bmp", false},
                      NameCase{"..", false}, NameCase{"logo.png", false}, NameCase{"logo.bmp.png", false},
                      NameCase{"logo", false}, NameCase{"dir/logo.bmp", false}, NameCase{"a\"b.bmp", false},
                      NameCase{"a|b.bmp", false}, NameCase{"a\tb.bmp", false}, NameCase{"a\nb.bmp", false},
                      NameCase{"a\x7f" "b.bmp", false}, NameCase{"Dv_Full.bmp", false},
                      NameCase{"dv_full.BMP", false}, NameCase{"Dv_Magstripe.bmp", false},
                      NameCase{"DV_MAGSTRIPE_180.bmp", false}, NameCase{"Dv_Smartcard_4428.bmp", false},
                      NameCase{"Dv_Smartcard_4428_180.bmp", false},
                      // 12 + 247 = 259 bytes fit with the terminator; one more does not
                      NameCase{std::string(243, 'n') + ".bmp", true},
                      NameCase{std::string(244, 'n') + ".bmp", false}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return "case" + std::to_string(info.index); });

}  // namespace
