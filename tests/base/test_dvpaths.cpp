/*
 * Checks where the temporary and driver folders come from and how a folder and a name are joined.
 * The folders are process-wide state, so a static initializer prepares the environment and one
 * test walks through the sources in order. The join cases get their whole input as parameters.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cstdlib>

#include "DvPaths.h"

namespace {

// The environment is read once, on first use; set it before any test runs.
const bool kEnvReady = [] {
    setenv("DV_TMP_DIR", "/var/tmp/dv-test", 1);
    // Cleared so that a value inherited from the calling shell cannot hide the built-in default.
    unsetenv("DV_DRIVER_DIR");
    return true;
}();

TEST(DvPaths, EnvironmentThenDefaultsThenSetters)
{
    ASSERT_TRUE(kEnvReady);
    EXPECT_EQ(DvPaths::TmpDir(), "/var/tmp/dv-test");
    EXPECT_EQ(DvPaths::DriverDir(), "/Library/Printers/HalvoDorvelPrinterDriver/");

    // Read once: a later change of the environment does not move the folders.
    setenv("DV_DRIVER_DIR", "/elsewhere/", 1);
    EXPECT_EQ(DvPaths::DriverDir(), "/Library/Printers/HalvoDorvelPrinterDriver/");

    // Nothing restores the folders afterwards, so a later test in this process would no longer see
    // the defaults.
    DvPaths::SetTmpDir("/srv/scratch");
    DvPaths::SetDriverDir("/opt/driver/");
    EXPECT_EQ(DvPaths::TmpDir(), "/srv/scratch");
    EXPECT_EQ(DvPaths::DriverDir(), "/opt/driver/");
}

struct JoinCase {
    const char* dir;
    const char* name;
    const char* expect;
};

void PrintTo(const JoinCase& c, std::ostream* os)
{
    *os << c.dir;
}

class JoinTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinTest, OneSlashBetween)
{
    const JoinCase& c = GetParam();
    EXPECT_EQ(DvPaths::Join(c.dir, c.name), c.expect);
}

// A folder that ends in a slash gets no second one, and an empty folder gives the bare name, not
// "/file".
INSTANTIATE_TEST_SUITE_P(Paths, JoinTest,
                         ::testing::Values(JoinCase{ "/tmp", "composedXML", "/tmp/composedXML" },
                                           JoinCase{ "/Library/Printers/HalvoDorvelPrinterDriver/", "images/",
                                                     "/Library/Printers/HalvoDorvelPrinterDriver/images/" },
                                           JoinCase{ "", "file", "file" }));

} // namespace
