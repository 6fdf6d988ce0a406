#pragma once
// CParallelExtraction: the sources of a run split on several threads at once (jobs > 1),
// each thread with its own reader and split. What each file tells (its log lines, its
// failures, notes, events and report) is kept until the files before it are done and then
// told on the runner's worker, in source order, so that the log reads as a run of one job
// would write it. The plan is asked in source order too, whichever thread gets there
// first, so every output is what one job would write.
//
// The runner's worker runs Run: it alone calls the runner and the front (but for the
// front's list, which the splitting threads may read too, one at a time). The splitting threads pass the pause gate at every block (while the runner
// is paused they wait), and an abort stops the handing out of files: those in hand are
// finished and told.
#include "ExtractSink.h"
#include "SourceExtraction.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CParallelExtraction
{
public:
    // context: the run's, whose plan this object serialises in source order.
    CParallelExtraction(CTaskRunner* task, CRunnerSink& sink, const SExtractContext& context, unsigned jobs);
    ~CParallelExtraction();
    CParallelExtraction(const CParallelExtraction&) = delete;
    CParallelExtraction& operator=(const CParallelExtraction&) = delete;

    // Handles sources 0 .. count - 1, itemAt giving each (called on this thread, in
    // order); processed counts the bytes of the files told. False when aborted.
    bool Run(int count, const std::function<SSourceItem(int)>& itemAt, uint64_t& processed);

private:
    struct SSlot
    {
        SSourceItem item;
        CRecordedSink sink;
        uint64_t length = 0;
        bool taken = false;
        bool done = false;
    };

    void Work();
    SPlannedSource PlanInTurn(const SPlanInput& input);
    void WaitWhilePaused() const;
    // Hands out sources while the window has room; false once none is left to hand out.
    bool Fill(int count, const std::function<SSourceItem(int)>& itemAt);
    // Tells the files done at the window's front, in order.
    void TellDone(uint64_t& processed);
    void ShowProgress(uint64_t processed);

    CTaskRunner* m_task;
    CRunnerSink& m_sink;
    const SExtractContext& m_runContext;
    SExtractContext m_context;   // the run's, with the plan taken in turn
    unsigned m_jobs;
    std::vector<std::thread> m_threads;

    std::mutex m_sourceMutex;   // around every call into the front's list
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<SSlot>> m_window;   // handed out, not yet told
    int m_next = 0;                                // the next source to hand out
    int m_planned = 0;                             // the next source whose plan may be taken
    bool m_closed = false;                         // no more sources will be handed out
    std::string m_shownStep;
};
