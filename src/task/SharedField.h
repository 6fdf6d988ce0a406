#pragma once
// CSharedField<T>: one value that two threads read and write whole, without a lock.
//
// The runner's public progress and flag fields are written by one thread and polled by
// the other; each access is a single relaxed atomic load or store, so a reader never sees
// a torn double and the cost for a task procedure is one plain store. It converts to and
// from T, so task procedures use it like the plain field it stands for:
//     task->ProgressPos = i;  if (task->AbortRequested) return;
#include <atomic>

template <typename T>
class CSharedField
{
public:
    CSharedField(T value = T()) : m_value(value) {}
    CSharedField(const CSharedField& other) : m_value(other.Get()) {}

    CSharedField& operator=(T value)
    {
        m_value.store(value, std::memory_order_relaxed);
        return *this;
    }
    CSharedField& operator=(const CSharedField& other) { return *this = other.Get(); }
    operator T() const { return Get(); }
    T Get() const { return m_value.load(std::memory_order_relaxed); }

private:
    std::atomic<T> m_value;
};
