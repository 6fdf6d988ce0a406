#pragma once
// A growable array of untyped pointer slots. It owns its slot array, not the objects the
// slots point to. Index operations return the index used, or -1 on failure.

#include <cstdint>

class CPointerVector
{
public:
    CPointerVector() = default;
    CPointerVector(const CPointerVector&) = delete;
    CPointerVector& operator=(const CPointerVector&) = delete;
    virtual ~CPointerVector();

    // Inserts n null slots at index (clamped to 0..count) and returns that index; n <= 0
    // or a failed growth gives -1 (growth already made stays). Grows 16 slots at a time.
    [[nodiscard]] int InsertAt(int index, int n);
    [[nodiscard]] int AppendSlots(int n) { return InsertAt(m_count, n); }
    // Stores pointer in an existing slot: 1, or 0 when index is outside 0..count-1.
    [[nodiscard]] int SetAt(int index, void* pointer);
    // The slot's value, or null when index is outside 0..count-1.
    void* GetAt(int index) const;
    int GetCount() const { return m_count; }
    int GetCapacity() const { return m_capacity; }
    // Releases the slot array: count 0, capacity 0, grow step 16.
    void Free();

private:
    static constexpr int kGrowStep = 16;
    int m_growStep = kGrowStep;
    int m_count = 0;
    void** m_data = nullptr;
    int m_capacity = 0;
};
