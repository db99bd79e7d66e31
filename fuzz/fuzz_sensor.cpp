// The sensor reader: the narrow switch form and the wide readings form.
#include <cstddef>
#include <cstdint>

#include "FuzzText.h"
#include "SKDSensorParser.h"

using namespace Serak;

// Gives the same input to both entries of one sensor parser, first as narrow text and then as wide
// text, each time with the input's own length and a zeroed result.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > fuzztext::kMaxAnswer)
        return -1;
    SKDSensorParser parser;

    std::vector<char> narrow = fuzztext::Narrow(data, size);
    _SKPrinterSensorInfo states{};
    parser.ParseSensorStates(narrow.data(), static_cast<int>(size), states);

    std::vector<wchar_t> wide = fuzztext::Wide(data, size);
    SKSensorInfo info{};
    parser.ParseSensorInfo(wide[0], static_cast<int>(size), info);
    return 0;
}
