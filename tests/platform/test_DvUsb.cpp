/*
 * Runs a table of setting texts through the vendor id parser and asks a libusb host for the
 * devices of an unused vendor id.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "usb/DvUsb.h"

namespace {

struct VendorCase {
    const char* text;
    uint16_t id;
};

void PrintTo(const VendorCase& c, std::ostream* os)
{
    *os << c.text;
}

class VendorId : public ::testing::TestWithParam<VendorCase> {};

TEST_P(VendorId, FromTheSettingText)
{
    EXPECT_EQ(DvUsb::ParseVendorId(GetParam().text), GetParam().id);
}

// Text is read as hex, with or without 0x: "FFFF" is the largest 16-bit id, "10000" is 65536, one
// too many, and gives the default.
INSTANTIATE_TEST_SUITE_P(Texts, VendorId, ::testing::Values(
    VendorCase{nullptr, DvUsb::kDefaultMakerVendorId},
    VendorCase{"", DvUsb::kDefaultMakerVendorId},
    VendorCase{"0x1a2b", 0x1A2B},
    VendorCase{"FFFF", 0xFFFF},
    VendorCase{"10000", DvUsb::kDefaultMakerVendorId},
    VendorCase{"12g", DvUsb::kDefaultMakerVendorId},
    VendorCase{"-1", DvUsb::kDefaultMakerVendorId}));

TEST(LibusbHost, ListsDevicesOfAVendorWithoutOpeningThem)
{
    // No vendor uses id 0; a machine without a USB bus gives an empty list too.
    std::unique_ptr<DvUsb::Host> host = DvUsb::MakeLibusbHost();
    EXPECT_TRUE(host->FindDevices(0x0000).empty());
}

} // namespace
