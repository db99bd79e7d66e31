// The discovery settings read from the environment.
#include "IpDiscovery.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Values outside the range fall back to 1000 and are not clamped: "0" gives 1000, not 1. Trailing
// text spoils the number, so "250ms" is not read as 250.
TEST(DiscoverySettings, ASecondLastsOneToAThousandMilliseconds)
{
    const struct {
        const char* text; // DV_SNMP_DISCOVERY_UNIT_MS; null: unset
        long ms;
    } cases[] = {
        {nullptr, 1000}, {"1000", 1000}, {"250", 250}, {"1", 1},    {"999", 999}, {"0", 1000},
        {"1001", 1000},  {"-5", 1000},   {"", 1000},   {"250ms", 1000}, {"0.5", 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "unset");
        dvtest::EnvOverride unit("DV_SNMP_DISCOVERY_UNIT_MS", c.text ? c.text : "");
        // The override is given a string, so the unset case has to remove the variable afterwards.
        if (!c.text)
            unsetenv("DV_SNMP_DISCOVERY_UNIT_MS");
        EXPECT_EQ(IpDiscoverySecondMs(), c.ms);
    }
}
