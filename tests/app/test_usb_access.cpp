// A USB printer whose device node the user may not open: the settings
// program's link, run as root and as an unprivileged user (setpriv) against a
// printer on a virtual USB bus, finds the cause and the words that name it.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "DvOfflineText.h"

namespace {

const int kNobody = 65534;

struct AccessCase {
    const char* name;
    int uid; // -1: as the test runs (root)
    const char* mode;
    int state;
    LinkOpenFailure failure;
};

void PrintTo(const AccessCase& c, std::ostream* os)
{
    *os << c.name;
}

// Runs the probe and gives its output (standard error too) and exit status.
std::string RunProbe(const AccessCase& c, int* status)
{
    std::string command;
    if (c.uid >= 0)
        command = "setpriv --reuid=" + std::to_string(c.uid) + " --regid=" + std::to_string(c.uid) +
                  " --clear-groups ";
    // The probe makes a test bed of its own, which the other user owns.
    command = "env -u UMOCKDEV_DIR " + command + DV_PEERS "/run-on-virtual-usb " DV_ACCESS_PROBE " " + c.mode + " 2>&1";
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        *status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    *status = pclose(p);
    return out;
}

std::map<std::string, std::string> Fields(const std::string& out)
{
    std::map<std::string, std::string> f;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos && line.find(' ') > eq)
            f[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return f;
}

class UsbAccess : public ::testing::TestWithParam<AccessCase> {};

TEST_P(UsbAccess, TheLinkTellsWhyTheUserMayNotOpenThePrinter)
{
    const AccessCase& c = GetParam();
    if (c.uid >= 0 && getuid() != 0)
        GTEST_SKIP() << "setpriv to another user needs root";
    int status = 0;
    const std::string out = RunProbe(c, &status);
    ASSERT_EQ(status, 0) << out;
    std::map<std::string, std::string> f = Fields(out);
    EXPECT_EQ(f["uid"], std::to_string(c.uid >= 0 ? c.uid : static_cast<int>(getuid()))) << out;
    EXPECT_EQ(f["state"], std::to_string(c.state)) << out;
    EXPECT_EQ(f["failure"], std::to_string(static_cast<int>(c.failure))) << out;
    EXPECT_EQ(f["words"], OfflineText(c.failure)) << out;
    if (c.failure == LinkOpenFailure::kNoAccess) {
        // The words name the cause and the remedy, not the cable.
        EXPECT_NE(f["words"].find("may not use it"), std::string::npos);
        EXPECT_NE(f["words"].find("\"USB access\""), std::string::npos);
        EXPECT_EQ(f["words"].find("cable"), std::string::npos);
        // The log names the device node and the error.
        ASSERT_FALSE(f["node"].empty());
        EXPECT_NE(out.find(f["node"] + ": serial number not read (access denied); the system's: K9000002"),
            std::string::npos)
            << out;
    }
}

INSTANTIATE_TEST_SUITE_P(Users, UsbAccess, ::testing::Values(
    // Root opens any node; so does a user the node lets write.
    AccessCase{"RootNodeReadOnly", -1, "0444", 1, LinkOpenFailure::kNone},
    AccessCase{"NobodyNodeWritable", kNobody, "0666", 1, LinkOpenFailure::kNone},
    // libusb's open gets EACCES.
    AccessCase{"NobodyNodeReadOnly", kNobody, "0444", -1, LinkOpenFailure::kNoAccess}));

} // namespace
