// Built with DV_CONFIGURED_USB_VENDOR_ID=0x1a2b, as a build configured with
// -DDV_USB_VENDOR_ID=0x1A2B is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "usb/DvUsb.h"

namespace {

struct EnvCase {
    const char* value; // nullptr: the variable is not set
    uint16_t id;
};

void PrintTo(const EnvCase& c, std::ostream* os)
{
    *os << (c.value ? c.value : "(not set)");
}

class ConfiguredVendorId : public ::testing::TestWithParam<EnvCase> {
protected:
    void SetUp() override
    {
        // The value is copied into m_old because a later setenv may invalidate the pointer that
        // getenv returned.
        const char* old = getenv("DV_USB_VENDOR_ID");
        m_had = old != nullptr;
        if (old)
            m_old = old;
    }
    void TearDown() override
    {
        // m_had keeps a variable that was not set apart from one set to empty text, so each is put
        // back as it was.
        if (m_had)
            setenv("DV_USB_VENDOR_ID", m_old.c_str(), 1);
        else
            unsetenv("DV_USB_VENDOR_ID");
    }

private:
    bool m_had = false;
    std::string m_old;
};

TEST_P(ConfiguredVendorId, IsTheDefaultAndTheEnvironmentGoesFirst)
{
    if (GetParam().value)
        setenv("DV_USB_VENDOR_ID", GetParam().value, 1);
    else
        unsetenv("DV_USB_VENDOR_ID");
    EXPECT_EQ(DvUsb::MakerVendorId(), GetParam().id);
}

// "0x3c4d" replaces the built-in 0x1A2B; "12g" ends in a character that is no hex digit, so the
// built-in id stands and not 0x12.
INSTANTIATE_TEST_SUITE_P(Environment, ConfiguredVendorId, ::testing::Values(
    EnvCase{nullptr, 0x1A2B},
    EnvCase{"", 0x1A2B},
    EnvCase{"0x3c4d", 0x3C4D},
    EnvCase{"12g", 0x1A2B}));

} // namespace
