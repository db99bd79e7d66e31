// Shapes a fuzz input the way the link hands an answer to a reader.
#ifndef FUZZTEXT_H
#define FUZZTEXT_H

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzztext {

// Answers never come bigger than this from one exchange; longer inputs only
// slow the run down.
const size_t kMaxAnswer = 1 << 17;

// One wide character a byte, exactly `size` of them and no terminator, so a
// reader that runs past its length shows up as an overflow.
inline std::vector<wchar_t> Wide(const uint8_t* data, size_t size)
{
    std::vector<wchar_t> wide(size ? size : 1, L'\0');
    for (size_t i = 0; i < size; ++i)
        wide[i] = static_cast<wchar_t>(data[i]);
    return wide;
}

// A terminated narrow copy with no spare room behind the zero, so a reader
// that runs past the terminator shows up as an overflow.
inline std::vector<char> Narrow(const uint8_t* data, size_t size)
{
    std::vector<char> text(size + 1, '\0');
    std::copy(data, data + size, text.begin());
    return text;
}

} // namespace fuzztext

#endif
