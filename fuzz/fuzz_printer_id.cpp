// The identity reader.
#include <cstddef>
#include <cstdint>

#include "FuzzText.h"
#include "SKDPrinterIDParser.h"

using namespace Serak;

// Runs the identity parser once over a narrow copy of the input and drops the zeroed record it
// fills; only the parse matters.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > fuzztext::kMaxAnswer)
        return -1;
    std::vector<char> narrow = fuzztext::Narrow(data, size);
    SKDPrinterIDParser parser;
    SKPrinterInfo info{};
    parser.ParsePrinterInfo(narrow.data(), static_cast<int>(size), info);
    return 0;
}
