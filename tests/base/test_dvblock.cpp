#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "DvBlock.h"

namespace {

bool AllZero(const unsigned char* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i] != 0)
            return false;
    return true;
}

// Each size is written whole (the sanitizer build catches a short block),
// a smaller request keeps the block, a larger one replaces it.
TEST(DvScratch, GivesTheSizeAskedAndKeepsItForSmallerUses)
{
    const size_t sizes[] = {1, 4096, kDvHugePage / 2 - 1, kDvHugePage / 2, 1932800, kDvHugePage, kDvHugePage + 1};
    for (size_t n : sizes) {
        DvScratch scratch;
        unsigned char* p = scratch.Get(n);
        ASSERT_NE(nullptr, p) << n;
        std::memset(p, 0xA5, n);
        EXPECT_EQ(p, scratch.Get(n / 2 + 1)) << n;
        EXPECT_EQ(0xA5, p[n / 2]) << "contents stay between uses, " << n;
        unsigned char* q = scratch.Get(2 * n + kDvHugePage);
        ASSERT_NE(nullptr, q) << n;
        std::memset(q, 0x5A, 2 * n + kDvHugePage);
    }
}

TEST(DvScratch, LargeBlocksStartOnAHugePage)
{
    DvScratch scratch;
    unsigned char* p = scratch.Get(1932800);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % kDvHugePage);
}

// Released pages come back as zeros on the next use of a large block;
// a small block is left as it is.
TEST(DvScratch, ReleaseKeepsTheBlock)
{
    DvScratch large;
    unsigned char* p = large.Get(3 * kDvHugePage / 2);
    std::memset(p, 0x77, 3 * kDvHugePage / 2);
    large.Release();
    EXPECT_EQ(p, large.Get(3 * kDvHugePage / 2));
    EXPECT_TRUE(AllZero(p, 3 * kDvHugePage / 2));
    std::memset(p, 0x11, 3 * kDvHugePage / 2);

    DvScratch small;
    unsigned char* s = small.Get(100);
    std::memset(s, 0x33, 100);
    small.Release();
    EXPECT_EQ(s, small.Get(100));
    EXPECT_EQ(0x33, s[99]);
}

TEST(DvAdviseHugePages, TakesAnyBlock)
{
    // A hint only: contents and ownership stay, null and small blocks are fine.
    DvAdviseHugePages(nullptr, 0);
    DvAdviseHugePages(nullptr, 8 * kDvHugePage);
    unsigned char* block = new unsigned char[3 * kDvHugePage];
    std::memset(block, 0x42, 3 * kDvHugePage);
    DvAdviseHugePages(block, 3 * kDvHugePage);
    DvAdviseHugePages(block + 1, 100);
    EXPECT_EQ(0x42, block[3 * kDvHugePage - 1]);
    EXPECT_EQ(0x42, block[kDvHugePage]);
    delete[] block;
}

} // namespace
