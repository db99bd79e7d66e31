/*
 * Checks the block that an HArray holds: zero-filled, sized in elements, replaced by SetSize and
 * owned by one holder. Counts that cannot be allocated must end in std::bad_alloc, and the size
 * check must refuse any byte size that would wrap. Leaks and double frees show only in a run with
 * a memory checker.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <climits>
#include <cstdint>
#include <new>
#include <type_traits>

#include "HArray.h"

namespace {

// A copy would leave two holders freeing the same block.
static_assert(!std::is_copy_constructible<HArray<char>>::value, "an HArray is never copied");
static_assert(!std::is_copy_assignable<HArray<wchar_t>>::value, "an HArray is never assigned");

template <typename T>
bool AllZero(const T* p, int n)
{
    // Looks at bytes, while n counts elements: 10 wide characters of four bytes mean 40 bytes
    // checked.
    const unsigned char* b = reinterpret_cast<const unsigned char*>(p);
    for (size_t i = 0; i < static_cast<size_t>(n) * sizeof(T); ++i)
        if (b[i] != 0)
            return false;
    return true;
}

TEST(HArray, BlocksAreZeroFilled)
{
    // Sizes beyond a page as well: the sanitizer's allocator pre-fills small
    // blocks, so any missed byte shows.
    for (int n : { 1, 10, 4096, 100000 }) {
        HArray<char> c(n);
        HArray<wchar_t> w(n);
        HArray<unsigned char> u(n);
        ASSERT_NE(c.Ptr(), nullptr);
        EXPECT_TRUE(AllZero(c.Ptr(), n)) << n;
        EXPECT_TRUE(AllZero(w.Ptr(), n)) << n;
        EXPECT_TRUE(AllZero(u.Ptr(), n)) << n;
    }
    static_assert(sizeof(wchar_t) == 4, "wide blocks are four bytes a character");
}

// Differs from a default-constructed holder, whose pointer is null.
TEST(HArray, ZeroElementsIsAValidBlock)
{
    HArray<char> c(0);
    EXPECT_NE(c.Ptr(), nullptr);
}

TEST(HArray, EmptyHolderFreesNothing)
{
    HArray<unsigned char> u;
    EXPECT_EQ(u.Ptr(), nullptr);
}

TEST(HArray, SetSizeReplacesTheBlock)
{
    HArray<unsigned char> u;
    u.SetSize(16);
    ASSERT_NE(u.Ptr(), nullptr);
    // Leaves a nonzero byte behind, so old contents carried into the larger block would fail the
    // zero check.
    u.Ptr()[15] = 0xAA;
    u.SetSize(64); // the first block is freed; the leak checker would say otherwise
    ASSERT_NE(u.Ptr(), nullptr);
    EXPECT_TRUE(AllZero(u.Ptr(), 64));
}

TEST(HArray, NegativeCountFailsAsAnAllocation)
{
    EXPECT_THROW(HArray<char>(-1), std::bad_alloc);
    EXPECT_THROW(HArray<wchar_t>(INT_MIN), std::bad_alloc);

    HArray<unsigned char> u;
    u.SetSize(8);
    EXPECT_THROW(u.SetSize(-5), std::bad_alloc);
    EXPECT_EQ(u.Ptr(), nullptr) << "the old block is gone and must not be freed twice";
}

struct FitCase {
    long long n;
    bool fitsChar;
    bool fitsWide;
};

void PrintTo(const FitCase& c, std::ostream* os)
{
    *os << c.n;
}

class HArraySizeTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(HArraySizeTest, ByteSizeNeverWraps)
{
    const FitCase& c = GetParam();
    EXPECT_EQ(HArray<char>::SizeFits(c.n), c.fitsChar);
    EXPECT_EQ(HArray<wchar_t>::SizeFits(c.n), c.fitsWide);
}

// With a 64-bit size_t, SIZE_MAX / 4 wide characters take 2^64 - 4 bytes and still fit; one more
// needs 2^64, which would wrap to 0. The same count of chars is far below the limit.
INSTANTIATE_TEST_SUITE_P(
    Counts, HArraySizeTest,
    ::testing::Values(FitCase{ 0, true, true }, FitCase{ INT_MAX, true, true },
                      FitCase{ static_cast<long long>(SIZE_MAX / 4), true, true },
                      FitCase{ static_cast<long long>(SIZE_MAX / 4) + 1, true, false },
                      FitCase{ LLONG_MAX, true, false }, FitCase{ -1, false, false }));

} // namespace
