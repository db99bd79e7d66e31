// Every entry of the status reader over one printer answer.
#include <cstddef>
#include <cstdint>

#include "FuzzText.h"
#include "SKDStatusParser.h"

using namespace Serak;

// Hands one wide text and one length to nine entries of a single parser in turn, each with its own
// zeroed result. The parser object is shared, so whatever one entry leaves in it is there for the
// next. No result is checked: a finding is a crash or a sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > fuzztext::kMaxAnswer)
        return -1;
    std::vector<wchar_t> wide = fuzztext::Wide(data, size);
    const wchar_t& text = wide[0];
    const int length = static_cast<int>(size);
    SKDStatusParser parser;

    SKGeneralStatus general{};
    parser.ParseStatus(text, length, general);
    SKJobStatus job{};
    parser.ParseJobStatus(text, length, job);
    MediaStatus media{};
    parser.ParseMediaStatus(text, length, media);
    SKCleaningStatus cleaning{};
    parser.ParseCleaningStatus(text, length, cleaning);
    SKCardCount count{};
    parser.ParseCardCount(text, length, count);
    int untilCleaning = 0;
    parser.ParseCleanLogCount(text, length, untilCleaning);
    __MEMORY flash{};
    parser.GetFlashFreeSpace(text, length, flash);
    __MEMORY ram{};
    parser.GetPrinterFreeSpace(text, length, ram);
    _SENSOR sensor{};
    parser.ParseSensorStatus(text, length, sensor);
    return 0;
}
