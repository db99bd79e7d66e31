#ifndef DVBLOCK_H
#define DVBLOCK_H

#include <cstddef>

// Large image and job blocks fault in page by page on first use, which on
// small machines costs more than filling them. These helpers let the kernel
// back such blocks with huge pages where it offers them (a hint only: the
// contents and the ownership of the memory do not change).

// Blocks from this size up are worth the advice.
const size_t kDvHugePage = size_t{2} << 20;

// Advises the whole huge pages that lie inside [p, p + n). Call it before
// the block is first written. Nothing happens for small blocks.
void DvAdviseHugePages(void* p, size_t n);

// Working memory kept for a whole run: Get(n) gives at least n bytes,
// reallocated only when a larger size is asked, so pages and cards reuse it.
// Its contents are not cleared between uses.
class DvScratch {
public:
    DvScratch() = default;
    ~DvScratch();
    DvScratch(const DvScratch&) = delete;
    DvScratch& operator=(const DvScratch&) = delete;

    // Null when the memory cannot be had (then nothing is held).
    unsigned char* Get(size_t n);
    // Get for callers without a way out: fails as new[] does (std::bad_alloc).
    unsigned char* Need(size_t n);
    // Hands the pages of a large block back to the kernel between uses, so
    // the run's resident memory does not grow by it; the block stays, its
    // contents read as zero, and huge pages make the next use cheap.
    void Release();

private:
    unsigned char* m_block = nullptr;
    unsigned char* m_data = nullptr;
    size_t m_size = 0;
};

#endif
