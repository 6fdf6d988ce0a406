/*
 * Keeps pointers in one contiguous heap array that is reallocated only when the spare slots run
 * short. InsertAt opens a gap of null slots, which SetAt then fills, since SetAt refuses an index
 * at or past the count. Free leaves an empty vector that can grow again.
 */
#include "PointerVector.h"

#include <cstdlib>
#include <cstring>

CPointerVector::~CPointerVector() { Free(); }

int CPointerVector::InsertAt(int index, int n)
{
    if (n <= 0)
        return -1;
    if (index < 0)
        index = 0;
    if (index > m_count)
        index = m_count;
    if (m_capacity - m_count < n) {
        // Growth comes in whole steps of 16 slots, made in one reallocation; 64-bit so
        // that a huge n fails instead of overflowing the count.
        const int64_t missing = int64_t(n) - (m_capacity - m_count);
        // With capacity 16, count 10 and n = 8, two slots are missing; they round up to one step,
        // giving 32.
        const int64_t slots = m_capacity + (missing + m_growStep - 1) / m_growStep * m_growStep;
        if (slots > INT32_MAX)
            return -1;
        void* grown = std::realloc(m_data, size_t(slots) * sizeof(void*));
        if (grown == nullptr)
            return -1;
        m_data = static_cast<void**>(grown);
        m_capacity = int(slots);
    }
    // The source and target ranges may overlap, so this has to be memmove.
    std::memmove(m_data + index + n, m_data + index, size_t(m_count - index) * sizeof(void*));
    for (int i = index; i < index + n; ++i)
        m_data[i] = nullptr;
    m_count += n;
    return index;
}

int CPointerVector::SetAt(int index, void* pointer)
{
    if (index < 0 || index >= m_count)
        return 0;
    m_data[index] = pointer;
    return 1;
}

void* CPointerVector::GetAt(int index) const
{
    if (index < 0 || index >= m_count)
        return nullptr;
    return m_data[index];
}

void CPointerVector::Free()
{
    std::free(m_data);
    m_data = nullptr;
    m_count = 0;
    m_capacity = 0;
    m_growStep = kGrowStep;
}
