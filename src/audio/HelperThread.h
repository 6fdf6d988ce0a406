#pragma once
// CHelperThread: a thread that runs one job at a time for its owner, so that the owner's
// own work overlaps the job's (the block reader reads a file's next block on one while
// its caller converts the current one). Start hands over a job, Wait returns once it has
// run; what the job wrote is then the owner's to read. Jobs come every tenth of a
// millisecond or so, so either side looks a short while for the other before it sleeps:
// a sleeping thread's wake-up costs a system call on one side and a scheduler's delay on
// the other, every block. The thread lives as long as the object.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class CHelperThread
{
public:
    // Throws std::system_error when no thread can be started.
    CHelperThread();
    // Waits for a job in progress, then ends the thread.
    ~CHelperThread();
    CHelperThread(const CHelperThread&) = delete;
    CHelperThread& operator=(const CHelperThread&) = delete;

    // Runs job on the thread; a job started before must have been waited for.
    void Start(std::function<void()> job);
    // Waits until the job started last has run; returns at once when none is pending.
    void Wait();

private:
    void Run();
    // Whether done() turns true within a short spin.
    static bool SpinFor(const std::function<bool()>& done);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_job;
    // Changed under the mutex; read without it while spinning.
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_quit{false};
    std::thread m_thread;   // last: it starts once the fields above stand
};
