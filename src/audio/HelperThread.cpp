/*
 * Passes one job at a time to a lasting thread and back through m_busy: Start sets it, Run clears
 * it after the job returns. Either side spins on the atomic first, then decides under the mutex,
 * sleeping on the one condition variable both share.
 */
#include "HelperThread.h"

#include <chrono>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A spinning core's hint that it waits: it leaves the other hardware thread the pipeline.
inline void Relax()
{
#if defined(__SSE2__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

}   // namespace

CHelperThread::CHelperThread() : m_thread([this] { Run(); }) {}

CHelperThread::~CHelperThread()
{
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return !m_busy; });
        m_quit = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void CHelperThread::Start(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_job = std::move(job);
        m_busy = true;
    }
    m_changed.notify_all();
}

bool CHelperThread::SpinFor(const std::function<bool()>& done)
{
    // A few times a block's usual gap; a longer one (a full disk's write) sleeps.
    constexpr auto kSpin = std::chrono::microseconds(200);
    const auto end = std::chrono::steady_clock::now() + kSpin;
    for (;;) {
        // The clock is read once per 64 checks, so done() is polled far more often than the time.
        for (int i = 0; i < 64; ++i) {
            if (done())
                return true;
            Relax();
        }
        if (std::chrono::steady_clock::now() >= end)
            return false;
    }
}

void CHelperThread::Wait()
{
    // The result is ignored: after a timeout or a success, the locked wait below decides.
    SpinFor([&] { return !m_busy.load(std::memory_order_acquire); });
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return !m_busy; });
}

void CHelperThread::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        lock.unlock();
        SpinFor([&] { return m_busy.load(std::memory_order_acquire) || m_quit.load(std::memory_order_acquire); });
        lock.lock();
        m_changed.wait(lock, [&] { return m_busy || m_quit; });
        if (!m_busy)
            return;
        // Unlocked while the job runs, so the owner can enter Wait meanwhile.
        lock.unlock();
        m_job();
        lock.lock();
        // Dropped before m_busy clears, so the job's captures are destroyed by the time Wait
        // returns.
        m_job = nullptr;
        m_busy = false;
        m_changed.notify_all();
    }
}
