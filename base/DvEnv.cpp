/*
 * Reads a bounded number from the environment; unset, empty, malformed, overflowing or
 * out-of-range text all give the caller's fallback.
 */
#include "DvEnv.h"

#include <cerrno>
#include <cstdlib>

long DvEnvWhole(const char* name, long low, long high, long fallback)
{
    const char* text = std::getenv(name);
    if (text == nullptr)
        return fallback;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < low || value > high)
        return fallback;
    return value;
}
