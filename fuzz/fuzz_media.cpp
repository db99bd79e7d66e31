// The media catalogue reader, into a catalogue built as its callers build it.
#include <cstddef>
#include <cstdint>

#include "FuzzText.h"
#include "SKDMediaParser.h"
#include "SKMedia.h"

using namespace Serak;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > fuzztext::kMaxAnswer)
        return -1;
    std::vector<char> narrow = fuzztext::Narrow(data, size);
    SKDMediaParser parser;

    _SKMediaInfo* media = GetSKMedia();
    BuildSKMedia(media);
    parser.GetMedia(narrow[0], static_cast<int>(size), *media);
    // A second answer into the same catalogue, as a refresh does.
    parser.GetMedia(narrow[0], static_cast<int>(size), *media);
    DestroySKMedia(media);

    // A catalogue without its lists must be left alone.
    _SKMediaInfo* bare = GetSKMedia();
    parser.GetMedia(narrow[0], static_cast<int>(size), *bare);
    DestroySKMedia(bare);
    return 0;
}
