/*
 * One mutex guards the flag and both counters: Pass blocks its caller while the flag is set, and
 * Open clears it and wakes the waiters.
 */
#include "PauseGate.h"

void CPauseGate::Close()
{
    std::lock_guard lock(m_mutex);
    m_closed = true;
}

void CPauseGate::Open()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = false;
    }
    m_opened.notify_all();
}

bool CPauseGate::IsClosed() const
{
    std::lock_guard lock(m_mutex);
    return m_closed;
}

void CPauseGate::Pass()
{
    std::unique_lock lock(m_mutex);
    ++m_passes;
    if (!m_closed)
        return;
    ++m_holds;
    // The condition is tested again after every wake, so a spurious one does not let the worker
    // through.
    m_opened.wait(lock, [&] { return !m_closed; });
}

uint64_t CPauseGate::GetHoldCount() const
{
    std::lock_guard lock(m_mutex);
    return m_holds;
}

uint64_t CPauseGate::GetPassCount() const
{
    std::lock_guard lock(m_mutex);
    return m_passes;
}
