// The laminator reply reader.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzText.h"
#include "SKDNDC.h"

using namespace Serak;

// Feeds one input, as wide text, to the laminator reply reader, whose output goes to a zeroed heap
// buffer of exactly LAMINATOR_REPLY_SIZE bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > fuzztext::kMaxAnswer)
        return -1;
    std::vector<wchar_t> wide = fuzztext::Wide(data, size);
    std::vector<char> reply(LAMINATOR_REPLY_SIZE, '\0');
    SKDNDC parser;
    parser.GetLaminatorResponse(wide[0], static_cast<int>(size), reply.data());
    return 0;
}
