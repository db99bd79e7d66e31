// The wireless, access point, job list and up-time readers; access points
// as their callers read them: once for the count, then into an array of
// that size.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzText.h"
#include "SKDWirelessParser.h"

using namespace Serak;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > fuzztext::kMaxAnswer)
        return -1;
    std::vector<wchar_t> wide = fuzztext::Wide(data, size);
    const wchar_t& text = wide[0];
    const int length = static_cast<int>(size);
    SKDWirelessParser parser;

    _tagWirelessStatus status{};
    parser.ParseWirelessStatusXML(text, length, status);
    _tagWirelessRadioStatus radio{};
    parser.ParseWirlessRadioXML(text, length, radio);

    _tagAccessPoints points{};
    if (parser.ParseAccessPoints(text, length, points)) {
        if (points.count > size)
            __builtin_trap(); // more entries than the answer has bytes
        std::vector<_tagAccessPoint> array(points.count);
        _tagAccessPoints fill{};
        fill.count = points.count;
        fill.points = array.empty() ? nullptr : array.data();
        if (fill.points)
            parser.ParseAccessPoints(text, length, fill);
    }

    auto jobs = std::make_unique<SKJobList>();
    parser.ParseJobList(text, length, *jobs);
    SKUpTimes upTimes{};
    parser.ParseUpTime(text, length, upTimes);
    return 0;
}
