// The service and cleaning history readers; the service history as its
// callers read it: once for the count, then into an array of that size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzText.h"
#include "SKDLogParser.h"

using namespace Serak;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > fuzztext::kMaxAnswer)
        return -1;
    std::vector<wchar_t> wide = fuzztext::Wide(data, size);
    SKDLogParser parser;

    _tagLogServiceXML log{};
    if (parser.ParseLogServiceXML(wide[0], size, log)) {
        if (log.count < 0 || static_cast<size_t>(log.count) > size)
            __builtin_trap(); // more entries than the answer has bytes
        std::vector<_tagLogServiceValues> values(static_cast<size_t>(log.count));
        _tagLogServiceXML fill{};
        fill.count = log.count;
        fill.values = values.empty() ? nullptr : values.data();
        if (fill.values)
            parser.ParseLogServiceXML(wide[0], size, fill);
    }

    std::vector<_tagCleaningLogEntry> entries(CLEANING_LOG_ENTRIES);
    parser.ParseCleaningLog(wide[0], size,
        *reinterpret_cast<_tagCleaningLogEntry(*)[CLEANING_LOG_ENTRIES]>(entries.data()));
    return 0;
}
