#include "DvWaitUnit.h"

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
    long value = 0;
    if (const char* text = std::getenv("DV_SLEEP_UNIT_MS")) {
        char* end = nullptr;
        value = std::strtol(text, &end, 10);
        if (end == text || *end != '\0')
            value = 0;
    }
    int expected = 0;
    g_unitMs.compare_exchange_strong(expected, Valid(value));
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
