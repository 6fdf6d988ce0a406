#pragma once
// CPauseGate: how Pause holds the worker. Linux cannot freeze a thread safely from
// outside, so the worker passes the gate at safe points of its own (every runner
// operation it calls, and checkpoints inside long loops) and waits there while the gate
// is closed. A safe point is one where the worker holds no lock, no allocation in
// progress and no half-done call into the window.
#include <condition_variable>
#include <cstdint>
#include <mutex>

class CPauseGate
{
public:
    // Front's thread: closes (Pause) or opens (Continue) the gate. Opening wakes the worker.
    void Close();
    void Open();
    bool IsClosed() const;

    // Worker: returns at once when open; otherwise waits until the gate opens.
    void Pass();

    // How many times Pass found the gate closed and waited, and how many times it was
    // called at all (for tests and benchmarks).
    uint64_t GetHoldCount() const;
    uint64_t GetPassCount() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_closed = false;
    uint64_t m_holds = 0;
    uint64_t m_passes = 0;
};
