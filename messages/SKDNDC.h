#ifndef SKDNDC_H
#define SKDNDC_H

// Reader of the laminator's reply text ("lam_ndc_rsp").

#include <cstddef>

namespace Serak {

// Size of the caller's reply buffer, terminator included.
const size_t LAMINATOR_REPLY_SIZE = 512;

class SKDNDC {
public:
    SKDNDC() {}
    ~SKDNDC() {}

    // `text` is the first of `length` wide characters. Copies the root's
    // text into `reply` (LAMINATOR_REPLY_SIZE bytes); true when the root
    // has text, otherwise false with `reply` untouched.
    bool GetLaminatorResponse(const wchar_t& text, int length, char* reply);
};

} // namespace Serak

#endif
