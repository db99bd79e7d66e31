// The magnetic track reader.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzText.h"
#include "SKDGetEIN.h"

using namespace Serak;

// Parses one narrow copy of the input for magnetic tracks into a zeroed record on the heap, where
// a write past its end can be caught.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > fuzztext::kMaxAnswer)
        return -1;
    std::vector<char> narrow = fuzztext::Narrow(data, size);
    SKDGetEIN parser;
    auto tracks = std::make_unique<__GETTRACK>();
    parser.GetMagneticTracks(narrow[0], static_cast<int>(size), *tracks);
    return 0;
}
