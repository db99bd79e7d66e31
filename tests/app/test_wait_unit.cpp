// The length of a second in the settings program's timers and status polls,
// from DV_SLEEP_UNIT_MS, and the waits that follow it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "DvWaitUnit.h"
#include "StatusThread.h"

namespace {

struct UnitCase {
    const char* text; // DV_SLEEP_UNIT_MS; null: unset
    int threeSeconds; // DvWaitMs(3)
};

class WaitUnit : public testing::Test {
protected:
    void TearDown() override
    {
        unsetenv("DV_SLEEP_UNIT_MS");
        DvSetWaitUnitMs(0);
    }
};

TEST_F(WaitUnit, EnvironmentShortensASecondWithinOneToAThousandMilliseconds)
{
    const UnitCase cases[] = {
        {nullptr, 3000}, {"1000", 3000}, {"10", 30}, {"1", 3},    {"999", 2997},
        {"0", 3000},     {"1001", 3000}, {"-5", 3000}, {"", 3000}, {"10ms", 3000},
    };
    for (const UnitCase& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "unset");
        if (c.text)
            setenv("DV_SLEEP_UNIT_MS", c.text, 1);
        else
            unsetenv("DV_SLEEP_UNIT_MS");
        DvSetWaitUnitMs(0); // read again
        EXPECT_EQ(DvWaitMs(3), c.threeSeconds);
        EXPECT_EQ(DvWaitMs(0), 0);
    }
}

TEST_F(WaitUnit, ReadOnceThenKept)
{
    setenv("DV_SLEEP_UNIT_MS", "20", 1);
    DvSetWaitUnitMs(0);
    EXPECT_EQ(DvWaitMs(1), 20);
    setenv("DV_SLEEP_UNIT_MS", "50", 1);
    EXPECT_EQ(DvWaitMs(1), 20);
    DvSetWaitUnitMs(7);
    EXPECT_EQ(DvWaitMs(2), 14);
    DvSetWaitUnitMs(5000); // out of range: whole seconds
    EXPECT_EQ(DvWaitMs(2), 2000);
}

TEST_F(WaitUnit, StatusPollWaitsOneSecondUnlessSetOnItsOwn)
{
    const int saved = StatusThread::PollIntervalMs();
    DvSetWaitUnitMs(1000);
    StatusThread::SetPollIntervalMs(-1); // back to one second of the program
    EXPECT_EQ(StatusThread::PollIntervalMs(), 1000);
    DvSetWaitUnitMs(25);
    EXPECT_EQ(StatusThread::PollIntervalMs(), 25);
    StatusThread::SetPollIntervalMs(40);
    EXPECT_EQ(StatusThread::PollIntervalMs(), 40);
    StatusThread::SetPollIntervalMs(saved);
}

} // namespace
