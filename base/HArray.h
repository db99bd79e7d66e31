#ifndef HARRAY_H
#define HARRAY_H

#include <cstddef>
#include <cstdint>
#include <new>

// A zero-filled heap array owned by its holder. The element count is kept by
// the holder; the block goes with the object.
template <typename T>
class HArray {
public:
    HArray() : m_p(nullptr) {}
    explicit HArray(int n) : m_p(Allocate(n)) {}
    ~HArray() { delete[] m_p; }

    HArray(const HArray&) = delete;
    HArray& operator=(const HArray&) = delete;

    // Replaces the held block with a new zero-filled one of n elements.
    void SetSize(int n)
    {
        delete[] m_p;
        m_p = nullptr;
        m_p = Allocate(n);
    }

    T* Ptr() const { return m_p; }

    // Whether n elements have a byte size that fits the address range.
    static bool SizeFits(long long n)
    {
        return n >= 0 && static_cast<unsigned long long>(n) <= SIZE_MAX / sizeof(T);
    }

private:
    // A negative count, or one whose byte size does not fit, fails as the
    // allocation of the largest size would: with the standard exception.
    static T* Allocate(int n)
    {
        if (!SizeFits(n))
            throw std::bad_array_new_length();
        return new T[static_cast<size_t>(n)]();
    }

    T* m_p;
};

#endif
