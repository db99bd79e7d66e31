/*
 * Gives run-long working buffers that are placed for huge pages. Need calls Get, which reuses or
 * replaces the one block held and advises a large one, while Release gives up its pages but keeps
 * the pointers for the next Get.
 */
#include "DvBlock.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

void DvAdviseHugePages(void* p, size_t n)
{
#ifdef MADV_HUGEPAGE
    if (p == nullptr || n < kDvHugePage)
        return;
    const uintptr_t start = reinterpret_cast<uintptr_t>(p);
    // The start rounds up and the end down: 4 MiB at address 3 MiB gives 4 to 6 MiB, one huge
    // page.
    const uintptr_t first = (start + kDvHugePage - 1) & ~(uintptr_t{kDvHugePage} - 1);
    const uintptr_t end = (start + n) & ~(uintptr_t{kDvHugePage} - 1);
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)p;
    (void)n;
#endif
}

DvScratch::~DvScratch()
{
    delete[] m_block;
}

unsigned char* DvScratch::Get(size_t n)
{
    if (n <= m_size && m_data != nullptr)
        return m_data;
    // Freed before the new request, so the two blocks never coexist; pointers from earlier calls
    // die here.
    delete[] m_block;
    m_block = nullptr;
    m_data = nullptr;
    m_size = 0;
    // Blocks of a huge page and more start on a huge-page boundary, so all
    // of them can be advised; the slack before the start is never touched.
    const size_t half = kDvHugePage / 2;
    const size_t slack = n >= half ? kDvHugePage : 0;
    // For 1 MiB, rounded and slack are 2 MiB each, so 4 MiB is allocated and requests up to 2 MiB
    // reuse it.
    const size_t rounded = slack != 0 ? (n + kDvHugePage - 1) & ~(kDvHugePage - 1) : n;
    m_block = new (std::nothrow) unsigned char[rounded + slack];
    if (m_block == nullptr)
        return nullptr;
    m_data = m_block;
    if (slack != 0) {
        const uintptr_t start = reinterpret_cast<uintptr_t>(m_block);
        m_data = reinterpret_cast<unsigned char*>((start + kDvHugePage - 1) & ~(uintptr_t{kDvHugePage} - 1));
        DvAdviseHugePages(m_data, rounded);
    }
    m_size = rounded;
    return m_data;
}

unsigned char* DvScratch::Need(size_t n)
{
    unsigned char* p = Get(n);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void DvScratch::Release()
{
#ifdef MADV_DONTNEED
    if (m_data != nullptr && m_data != m_block)
        madvise(m_data, m_size, MADV_DONTNEED);
#endif
}
