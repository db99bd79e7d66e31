// The configuration reader.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzText.h"
#include "SKDConfigParser.h"

using namespace Serak;

// Parses one input into a fresh heap record and ignores the result, so only crashes, hangs or
// sanitizer reports count.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Returning -1 keeps the input out of libFuzzer's corpus.
    if (size > fuzztext::kMaxAnswer)
        return -1;
    std::vector<char> narrow = fuzztext::Narrow(data, size);
    SKDConfigParser parser;
    auto record = std::make_unique<_SKConfiguration>();
    // The length excludes the terminator: 5 input bytes make a 6-byte buffer.
    parser.GetConfiguration(narrow.data(), static_cast<int>(size), *record);
    return 0;
}
