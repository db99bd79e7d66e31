/*
 * Turns waits in seconds into milliseconds through one shared unit, normally 1000 ms: with a unit
 * of 10, 30 seconds become 300 ms.
 */
#include "DvWaitUnit.h"

#include "DvEnv.h"

#include <atomic>
#include <climits>
#include <cstdlib>

namespace {

// 0: not read from the environment yet.
std::atomic<int> g_unitMs{0};

int Valid(long ms) { return ms >= 1 && ms <= 1000 ? static_cast<int>(ms) : 1000; }

int UnitMs()
{
    int unit = g_unitMs.load();
    if (unit != 0)
        return unit;
    int expected = 0;
    // Stores only while the unit is still 0, so a value set meanwhile by another thread wins.
    g_unitMs.compare_exchange_strong(expected, static_cast<int>(DvEnvWhole("DV_SLEEP_UNIT_MS", 1, 1000, 1000)));
    return g_unitMs.load();
}

} // namespace

int DvWaitMs(int seconds)
{
    if (seconds <= 0)
        return 0;
    const long long ms = static_cast<long long>(seconds) * UnitMs();
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

void DvSetWaitUnitMs(int milliseconds)
{
    g_unitMs = milliseconds == 0 ? 0 : Valid(milliseconds);
}
