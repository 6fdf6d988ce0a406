#include "ParallelExtraction.h"

#include <algorithm>
#include <chrono>

namespace {

// Files handed out beyond those being split: enough that no thread waits for the next
// one, few enough that the kept lines stay small.
constexpr size_t kSlotsPerJob = 4;

// How often the runner's worker looks at the progress, the step and the abort.
constexpr auto kTick = std::chrono::milliseconds(40);

}   // namespace

CParallelExtraction::CParallelExtraction(CTaskRunner* task, CRunnerSink& sink, const SExtractContext& context,
                                         unsigned jobs) :
    m_task(task),
    m_sink(sink), m_runContext(context), m_context(context), m_jobs(std::max(jobs, 1u))
{
    m_context.plan = [this](const SPlanInput& input) { return PlanInTurn(input); };
    // The front's list is read by one thread at a time: this one, or a splitting thread
    // that names the earlier source of a clash.
    m_context.sourcePath = [this](int row) {
        std::lock_guard lock(m_sourceMutex);
        return m_runContext.sourcePath(row);
    };
}

CParallelExtraction::~CParallelExtraction()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        for (auto& slot : m_window)
            slot->taken = true;   // nothing more to take
    }
    m_changed.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

// The earliest source not taken goes to the next free thread; sources are taken in order,
// so the plan's turns come in order too.
void CParallelExtraction::Work()
{
    CSourceExtraction extraction(m_context);
    for (;;) {
        SSlot* slot = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] {
                const auto free = std::find_if(m_window.begin(), m_window.end(), [](auto& s) { return !s->taken; });
                slot = free != m_window.end() ? free->get() : nullptr;
                return slot != nullptr || m_closed;
            });
            if (slot == nullptr)
                return;
            slot->taken = true;
        }
        slot->sink.onCheckpoint = [this] { WaitWhilePaused(); };
        const uint64_t length = extraction.Handle(slot->item, slot->sink);
        {
            std::lock_guard lock(m_mutex);
            slot->length = length;
            slot->done = true;
        }
        m_changed.notify_all();
    }
}

SPlannedSource CParallelExtraction::PlanInTurn(const SPlanInput& input)
{
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_planned == input.index; });
    }
    SPlannedSource entry = m_runContext.plan(input);
    {
        std::lock_guard lock(m_mutex);
        ++m_planned;
    }
    m_changed.notify_all();
    return entry;
}

// The runner's gate holds its own worker only; the splitting threads look at it at every
// block and wait while it is closed (an abort opens it).
void CParallelExtraction::WaitWhilePaused() const
{
    while (m_task->GetPauseGate().IsClosed() && !m_task->AbortRequested)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

bool CParallelExtraction::Fill(int count, const std::function<SSourceItem(int)>& itemAt)
{
    const size_t room = m_jobs * kSlotsPerJob;
    bool added = false;
    while (m_next < count && !m_task->AbortRequested) {
        {
            std::lock_guard lock(m_mutex);
            if (m_window.size() >= room)
                break;
        }
        auto slot = std::make_unique<SSlot>();
        {
            std::lock_guard lock(m_sourceMutex);
            slot->item = itemAt(m_next);
        }
        std::lock_guard lock(m_mutex);
        m_window.push_back(std::move(slot));
        ++m_next;
        added = true;
    }
    if (added)
        m_changed.notify_all();
    return m_next < count && !m_task->AbortRequested;
}

void CParallelExtraction::TellDone(uint64_t& processed)
{
    for (;;) {
        std::unique_ptr<SSlot> slot;
        {
            std::lock_guard lock(m_mutex);
            if (m_window.empty() || !m_window.front()->done)
                return;
            slot = std::move(m_window.front());
            m_window.pop_front();
        }
        m_sink.BeginFile(processed);
        slot->sink.Replay(m_sink);
        processed += slot->length;
    }
}

// The bar counts the files told and what the files in hand have read; the step text is
// the earliest file's in hand.
void CParallelExtraction::ShowProgress(uint64_t processed)
{
    uint64_t done = processed;
    std::string step;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& slot : m_window) {
            if (slot->taken && !slot->done) {
                done += slot->sink.GetBytesDone();
                if (step.empty())
                    step = slot->sink.GetStep();
            }
        }
    }
    m_task->ProgressPos = static_cast<double>(done);
    if (!step.empty() && step != m_shownStep) {
        m_task->SetStepName(step);
        m_shownStep = step;
    }
}

bool CParallelExtraction::Run(int count, const std::function<SSourceItem(int)>& itemAt, uint64_t& processed)
{
    for (unsigned k = 0; k < m_jobs && int(k) < count; ++k)
        m_threads.emplace_back([this] { Work(); });
    bool more = true;
    for (;;) {
        more = more && Fill(count, itemAt);
        // An abort hands out no more: the sources not yet taken are dropped, those in hand
        // finish and are told.
        if (m_task->AbortRequested) {
            std::lock_guard lock(m_mutex);
            while (!m_window.empty() && !m_window.back()->taken)
                m_window.pop_back();
            more = false;
        }
        TellDone(processed);
        ShowProgress(processed);
        m_task->Checkpoint();
        std::unique_lock lock(m_mutex);
        if (!more && m_window.empty())
            break;
        m_changed.wait_for(lock, kTick, [&] { return !m_window.empty() && m_window.front()->done; });
    }
    return !m_task->AbortRequested;
}
