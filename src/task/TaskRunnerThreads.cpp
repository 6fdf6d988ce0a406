// The two threads of a run: the front's side (start, buttons, timer, close) and the
// worker (the procedure and the last steps), with the queue of the worker's view calls.
#include "TaskRunner.h"

#include <chrono>
#include <system_error>

bool CTaskRunner::OnWorkerThread() const { return std::this_thread::get_id() == m_workerId; }

void CTaskRunner::PassGate()
{
    if (OnWorkerThread())
        m_gate.Pass();
}

namespace {
// How many posted calls may wait for the front's thread before the worker waits for it to
// catch up: a front that falls far behind costs memory, never order.
constexpr size_t kMaxQueuedCalls = 4096;
}   // namespace

// On the front's thread the call runs at once; on the worker it is queued and the worker
// waits until the front's thread has run it, unless the view takes the worker's calls:
// then it runs here, under the view lock. Without a view nothing is shown.
void CTaskRunner::Invoke(const std::function<void()>& call)
{
    if (m_view == nullptr)
        return;
    if (!OnWorkerThread()) {
        call();
        return;
    }
    if (m_workerCalls) {
        std::lock_guard lock(m_viewMutex);
        call();
        return;
    }
    bool done = false;
    Enqueue(call, &done);
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return done; });
}

// As Invoke, but the worker goes on at once: the call owns what it shows.
void CTaskRunner::Post(std::function<void()> call)
{
    // Only a worker's call to a view that serves a queue goes on without waiting; every
    // other case is Invoke's.
    if (m_view == nullptr || !OnWorkerThread() || m_workerCalls || m_waitForCalls) {
        Invoke(call);
        return;
    }
    Enqueue(std::move(call), nullptr);
}

void CTaskRunner::Enqueue(std::function<void()> call, bool* done)
{
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_calls.size() < kMaxQueuedCalls; });
        m_calls.push_back(SViewCall{std::move(call), done});
    }
    m_changed.notify_all();
    m_view->WakeUp();
}

void CTaskRunner::ServeViewCalls()
{
    for (;;) {
        SViewCall entry;
        {
            std::lock_guard lock(m_mutex);
            if (m_calls.empty())
                return;
            entry = std::move(m_calls.front());
            m_calls.pop_front();
        }
        entry.call();
        if (entry.done != nullptr) {
            std::lock_guard lock(m_mutex);
            *entry.done = true;
        }
        m_changed.notify_all();   // a waiting worker, or one held by a full queue
    }
}

std::unique_lock<std::mutex> CTaskRunner::LockView()
{
    return m_workerCalls ? std::unique_lock(m_viewMutex) : std::unique_lock<std::mutex>();
}

bool CTaskRunner::WaitAndServe(uint32_t maxWaitMs)
{
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::milliseconds(maxWaitMs),
                           [&] { return !m_calls.empty() || !m_threadActive; });
    }
    ServeViewCalls();
    return IsWorkerRunning();
}

bool CTaskRunner::IsWorkerRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_threadActive;
}

int CTaskRunner::GetState() const { return m_state; }

bool CTaskRunner::CanClose() const
{
    std::lock_guard lock(m_mutex);   // orders the worker's log writes before the close
    return m_state == TaskFinished;
}

// Button changes run on the front's thread, which owns m_buttons.
void CTaskRunner::SetButtons(const std::function<void(STaskButtons&)>& change)
{
    if (m_view == nullptr) {
        change(m_buttons);
        return;
    }
    Invoke([&] {
        change(m_buttons);
        m_view->ShowButtons(m_buttons);
    });
}

void CTaskRunner::SetTimer(bool running)
{
    m_timerRunning = running;
    m_view->SetTimerRunning(running, TimerPeriod);
}

// ---------------------------------------------------------------------------------------
// Start and the worker

bool CTaskRunner::Start(CTaskView* view)
{
    if (view == nullptr || IsWorkerRunning())
        return false;
    if (m_worker.joinable())
        m_worker.join();
    ProgressPos = 0.0;
    m_lastShownPos = -1.0;
    ProgressMax = 100.0;
    AbortRequested = 0;
    m_state = TaskRunning;
    m_closePosted = false;
    m_gate.Open();
    m_view = view;
    m_workerCalls = view->TakesWorkerCalls();
    m_waitForCalls = view->WaitsForEveryCall();
    m_buttons = STaskButtons();
    m_timeTexts = STimeTexts();
    m_view->ShowButtons(m_buttons);
    m_view->ShowTaskName(m_taskName);
    m_view->ShowStepName(m_stepName);
    m_viewBoxText = m_log.GetOldText() + m_log.GetText();
    m_view->ShowLog(m_viewBoxText, std::string(), false, false);
    m_log.ForgetBoxText();   // the first line shows the box as the log options say
    m_view->ShowAnimation(true);
    m_startTime = Now();
    m_pauseTime = m_startTime.Get();
    SetTimer(true);
    return StartWorker();
}

// The worker waits on m_mutex until its id and the active flag are stored, so it can
// neither see a stale id nor reach its last step before the front knows it exists.
bool CTaskRunner::StartWorker()
{
    std::lock_guard lock(m_mutex);
    try {
        m_worker = std::thread([this] { WorkerMain(); });
    } catch (const std::system_error&) {
        m_state = TaskFinished;   // nothing runs: let the window be closed
        return false;
    }
    m_workerId = m_worker.get_id();
    m_threadActive = true;
    return true;
}

void CTaskRunner::WorkerMain()
{
    {
        std::lock_guard lock(m_mutex);
    }
    Post([this] {
        UpdateTimeTextsHere();
        m_view->DrawProgress();
    });
    m_procedure(this, m_userData);
    FinishRun();
}

// The worker's last steps pass no gate: a pause that meets the end must not hold it.
void CTaskRunner::FinishRun()
{
    Invoke([this] { SetTimer(false); });
    if (KeepAbortedPos && AbortRequested) {
        // The bar tells how far the run got; the estimates keep their last text.
        m_lastShownPos = ProgressPos.Get();
    } else {
        ProgressPos = ProgressMax.Get();
        m_lastShownPos = -1.0;
    }
    Invoke([this] {
        UpdateTimeTextsHere();
        m_view->DrawProgress();
        m_view->RestoreMainTitleIfMinimised();
    });
    {
        std::lock_guard lock(m_mutex);   // serialised with Pause, Continue and Abort
        m_state = TaskFinished;
    }
    if (CloseWhenDone) {
        Invoke([this] {
            m_closePosted = true;
            m_view->RequestClose();
        });
    } else {
        Invoke([this] {
            m_buttons.abortShown = false;
            m_buttons.closeShown = true;
            m_buttons.continueEnabled = false;
            m_buttons.pauseEnabled = false;
            m_view->ShowButtons(m_buttons);
            m_view->ShowAnimation(false);
            SetTimer(false);   // a Continue that met the end may have restarted it
        });
    }
    {
        std::lock_guard lock(m_mutex);
        m_threadActive = false;
    }
    m_changed.notify_all();
}

// ---------------------------------------------------------------------------------------
// Buttons and timer (front's thread)

void CTaskRunner::OnTimer()
{
    if (m_view == nullptr)
        return;
    const bool moved = !(ProgressPos.Get() == m_lastShownPos.Get());
    UpdateTimeTextsHere();
    if (moved)
        m_view->DrawProgress();
}

void CTaskRunner::OnPause()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_threadActive || m_state != TaskRunning)
            return;
        m_state = TaskPaused;
        m_gate.Close();
        m_pauseTime = Now();
    }
    m_buttons.continueEnabled = true;
    m_buttons.pauseEnabled = false;
    m_view->ShowButtons(m_buttons);
    UpdateTimeTextsHere();
    m_view->DrawProgress();
    SetTimer(false);
    m_view->ShowAnimation(false);
}

void CTaskRunner::OnContinue()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_threadActive || m_state != TaskPaused)
            return;
        ContinueLocked();
    }
    ShowContinued();
}

// State, StartTime and the gate change together under m_mutex.
void CTaskRunner::ContinueLocked()
{
    m_state = TaskRunning;
    m_startTime = m_startTime.Get() + (Now() - m_pauseTime.Get());
    m_gate.Open();
}

void CTaskRunner::ShowContinued()
{
    m_buttons.continueEnabled = false;
    m_buttons.pauseEnabled = true;
    m_view->ShowButtons(m_buttons);
    SetTimer(true);
    m_view->ShowAnimation(true);
}

void CTaskRunner::OnAbort()
{
    bool continued = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_view == nullptr || m_state == TaskFinished)
            return;
        AbortRequested = 1;
        if (m_state == TaskPaused && m_threadActive) {
            ContinueLocked();
            continued = true;
        }
    }
    m_buttons.abortEnabled = false;
    if (continued)
        ShowContinued();
    m_buttons.pauseEnabled = false;
    m_buttons.continueEnabled = false;
    m_view->ShowButtons(m_buttons);
}

// ---------------------------------------------------------------------------------------
// Closing

void CTaskRunner::OnDestroy()
{
    if (m_view == nullptr)
        return;
    // The view lock is never held while waiting: the worker's last calls need it.
    if (!CanClose()) {
        // Safe form for a window torn down early: stop the task before saving its log.
        {
            const std::unique_lock viewLock = LockView();
            OnAbort();
        }
        while (WaitAndServe(10)) {}
    }
    if (m_log.GetSave())
        SaveLogFile();   // the worker's procedure has returned: the log is the front's
    {
        const std::unique_lock view = LockView();
        SetTimer(false);
    }
    while (WaitAndServe(10)) {}
    ServeViewCalls();
    if (m_worker.joinable())
        m_worker.join();
    m_view = nullptr;
    m_workerCalls = false;
    m_waitForCalls = false;
}

void CTaskRunner::RunModal(CTaskView* view, const std::function<bool()>& idle)
{
    using Clock = std::chrono::steady_clock;
    if (!Start(view)) {   // no worker: nothing to wait for
        OnDestroy();
        return;
    }
    auto nextTick = Clock::now() + std::chrono::milliseconds(TimerPeriod);
    auto nextIdle = Clock::now();
    bool endSeen = false;
    for (;;) {
        const bool running = WaitAndServe(10);
        const auto now = Clock::now();
        bool closeAsked;
        {
            const std::unique_lock viewLock = LockView();
            if (m_timerRunning && now >= nextTick) {
                OnTimer();
                nextTick = now + std::chrono::milliseconds(TimerPeriod);
            }
            closeAsked = m_closePosted;
            m_closePosted = false;
            // The worker's end is put to idle() at once: a console that closes when the task
            // is done does not wait out the rest of a 10 ms turn.
            if (idle && (now >= nextIdle || (!running && !endSeen))) {
                closeAsked = idle() || closeAsked;
                nextIdle = now + std::chrono::milliseconds(10);
            }
        }
        endSeen = !running;
        if (closeAsked && CanClose())
            break;
        if (!running)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));   // ended: wait for a close
    }
    OnDestroy();
}
