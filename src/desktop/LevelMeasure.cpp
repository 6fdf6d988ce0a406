/*
 * Runs a measuring function on a std::thread and queues its outcome to a receiver's event loop.
 * Each Start makes a new stop flag, shared by the worker and the queued call, while atomics let
 * progress be polled without a lock. Start and Stop touch m_thread and m_stop unguarded, so one
 * thread must make both calls.
 */
#include "LevelMeasure.h"

#include <QMetaObject>

#include <memory>

#include <utility>

CLevelMeasure::CLevelMeasure(LevelMeasureFunction measure) : m_measure(std::move(measure)) {}

CLevelMeasure::~CLevelMeasure() { Stop(); }

void CLevelMeasure::Start(const std::string& path, QObject* receiver, DoneFunction done)
{
    // Assigning to a std::thread that is still joinable ends the program, so the old worker is
    // joined first.
    Stop();
    m_stop = std::make_shared<std::atomic<bool>>(false);
    m_done = 0;
    m_total = 0;
    // Set before the thread starts, or a quick worker's false could be overwritten.
    m_running = true;
    m_thread = std::thread(&CLevelMeasure::Run, this, path, receiver, std::move(done));
}

// The flag outlives this object in a hand-over already queued, which then does nothing.
void CLevelMeasure::Stop()
{
    if (m_stop)
        *m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    m_running = false;
}

double CLevelMeasure::GetProgress() const
{
    const uint64_t total = m_total.load();
    const uint64_t done = m_done.load();
    if (total == 0)
        return 0.0;
    return done >= total ? 1.0 : double(done) / double(total);
}

// The queued call belongs to the receiver: Qt drops it if the receiver is destroyed first.
void CLevelMeasure::Run(std::string path, QObject* receiver, DoneFunction done)
{
    const std::shared_ptr<std::atomic<bool>> stop = m_stop;
    std::vector<SChannelLevel> levels;
    std::string reason;
    const bool ok = m_measure(
        path, levels,
        [this, &stop](uint64_t doneBytes, uint64_t totalBytes) {
            m_total = totalBytes;
            m_done = doneBytes;
            return !stop->load();
        },
        reason);
    // Cleared before the hand-over, so done already finds IsRunning false.
    m_running = false;
    if (stop->load())
        return;
    QMetaObject::invokeMethod(
        receiver,
        [stop, done = std::move(done), ok, levels = std::move(levels), reason = std::move(reason)] {
            if (!stop->load())
                done(ok, levels, reason);
        },
        Qt::QueuedConnection);
}
