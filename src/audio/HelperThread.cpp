/*
 * Owner and worker pass a single job slot back and forth under one mutex: Start sets m_busy, Run
 * clears it once the job returns, and both sides wait on the same condition variable.
 */
#include "HelperThread.h"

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

void CHelperThread::Wait()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return !m_busy; });
}

void CHelperThread::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return m_busy || m_quit; });
        if (!m_busy)
            return;
        lock.unlock();
        m_job();
        lock.lock();
        // Destroys the job and its captures before Wait can return.
        m_job = nullptr;
        m_busy = false;
        m_changed.notify_all();
    }
}
