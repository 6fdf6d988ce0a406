#pragma once
// CTaskRunner: the logic of the task runner, without any window. It runs one task
// procedure (TaskProc) per run on a worker thread; the procedure reports progress in
// ProgressPos / ProgressMin / ProgressMax, polls AbortRequested, and reports what it
// does through the text and log operations below. Everything a person sees goes through
// a CTaskView that a front implements (the desktop window CTaskDlg, the console).
//
// How a front uses it (all on one thread, "the front's thread"):
//   1. Set up: SetLogFileName, SetTaskProc, CloseWhenDone, SetLogOptions, MainTitle.
//   2. Open its window, then call Start(&view): resets the run's fields, fills the view
//      (names, log, buttons, animation, timer) and starts the worker. False: no worker.
//   3. While open: on each refresh-timer tick call OnTimer(); forward the buttons to
//      OnPause / OnContinue / OnAbort; when view.WakeUp() asks for it (it is called on
//      the worker), call ServeViewCalls() on the front's thread.
//   4. Enter, Escape, the Close button and close requests (RequestClose included) close
//      the window only when CanClose() is true (the task has finished).
//   5. When the window goes away call OnDestroy(): saves the log (when asked to), stops
//      the timer and waits for the worker's last steps while serving its view calls.
// RunModal() does 2-5 in a loop of its own, for the console and for tests; only there
// may a view take the worker's calls on the worker (CTaskView::TakesWorkerCalls).
//
// Task procedures run on the worker and may call: StartTiming, ResetAbort,
// RepaintProgress, UpdateTimeTexts, SetTaskName, SetStepName, the log operations, Sleep
// and Checkpoint. Each of these first passes the pause gate (Pause holds the worker
// there). Those that change the screen post their view call to the front's thread and
// go on without waiting for it (the texts, the log, the progress): the calls reach the
// view in the order they were made. Only ResetAbort's buttons and the run's last steps
// wait until the front's thread has run them, and so everything posted before them.
// Before Start and after OnDestroy they only change the fields.
#include "PauseGate.h"
#include "SharedField.h"
#include "TaskLog.h"
#include "TaskView.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class CTaskRunner;

// A task procedure: runs once per run on the worker thread.
using TaskProc = void (*)(CTaskRunner* task, void* user);

// The built-in demo: a thousand 10 ms steps with a log line every hundred.
void DemoTaskProc(CTaskRunner* task, void* user);

// A millisecond clock that wraps modulo 2^32, so every elapsed time is a wrapping
// difference; injectable for tests.
using MilliClock = std::function<uint32_t()>;
uint32_t MonotonicMilliseconds();

enum ETaskState
{
    TaskPaused = 0,
    TaskRunning = 1,
    TaskFinished = 2
};

class CTaskRunner
{
public:
    explicit CTaskRunner(MilliClock clock = MonotonicMilliseconds);
    virtual ~CTaskRunner();
    CTaskRunner(const CTaskRunner&) = delete;
    CTaskRunner& operator=(const CTaskRunner&) = delete;

    // --- Public fields, read and written directly by task procedures and the front ---
    int ShowEstimates = 1;                    // show the remaining and total estimates
    CSharedField<int> AbortRequested = 0;     // set by Abort, polled by the procedure
    CSharedField<double> ProgressPos = 0.0;   // written by the procedure
    CSharedField<double> ProgressMin = 0.0;   // kept from run to run
    CSharedField<double> ProgressMax = 100.0;
    CSharedField<int> CloseWhenDone = 1;   // close by itself when the procedure returns
    // Set: a run that ends with AbortRequested keeps its bar where it stopped instead of
    // showing it full (the console leaves it clear, so its last picture stays as it was).
    int KeepAbortedPos = 0;
    uint32_t TimerPeriod = 80;               // refresh period, milliseconds
    std::string MainTitle = "Application";   // the front's main window title (front's thread)

    // --- Run set-up and task-procedure operations ---
    virtual void SetTaskProc(TaskProc procedure, void* user);
    // StartTime = PauseTime = now; the next tick recomputes the estimates.
    virtual void StartTiming();
    // AbortRequested = 0; Abort and Pause enabled again.
    virtual void ResetAbort();
    // UpdateTimeTexts, then the view redraws the bar.
    virtual void RepaintProgress();
    // Elapsed text always; remaining and total when the position moved (see .cpp).
    virtual void UpdateTimeTexts();
    virtual void SetTaskName(const std::string& text);
    virtual void SetStepName(const std::string& text);
    // The worker's sleep; the pause gate is passed before and after.
    virtual void Sleep(uint32_t milliseconds);
    // A safe point for long loops: passes the pause gate (when called on the worker).
    void Checkpoint();

    // --- Log: each passes the pause gate, then does what CTaskLog's operation of the same
    // kind does; AppendLog and SetLogText then show the box ---
    // LogFileName = program folder + "/" + name.
    virtual void SetLogFileName(const std::string& name);
    // Show-old flag, fresh flag, limit (at least 64); loads the saved log unless fresh
    // (only its last limit + 19 characters: what a save can keep, with its mark).
    virtual void SetLogOptions(int showOld, int fresh, uint32_t limit);
    // Drops the saved log and the save at close; this run's text stays.
    virtual void ClearLog();
    virtual void AppendLog(const std::string& text);
    virtual void SetLogText(const std::string& text);
    // Local time as "%H:%M:%S - %A, %B %d, %Y" with English names.
    virtual std::string GetTimeStamp();
    // format holds exactly one "%s", which receives GetTimeStamp(); appends the result.
    virtual void LogTimeStamped(const char* format);
    // Writes the log file now (what OnDestroy does when SaveLog is set): CTaskLog::Save.
    int SaveLogFile() { return m_log.Save(); }
    // Why the last save failed, in words ("Permission denied"); empty after a success.
    const std::string& GetLogSaveError() const { return m_log.GetSaveError(); }

    const std::string& GetLogFileName() const { return m_log.GetFileName(); }
    const std::string& GetLogText() const { return m_log.GetText(); }
    const std::string& GetOldLogText() const { return m_log.GetOldText(); }
    uint32_t GetLogLimit() const { return m_log.GetLimit(); }
    int GetShowOldLog() const { return m_log.GetShowOld(); }
    int GetSaveLog() const { return m_log.GetSave(); }
    // The text the log box shows after a log change.
    std::string LogBoxText() const { return m_log.BoxText(); }
    // The log itself, for the settings that are no operation of the runner's (the program
    // folder, the time stamp source, the save's interrupt).
    CTaskLog& Log() { return m_log; }

    // --- The front's side (front's thread only) ---
    // Opens a run on view (OnInitDialog). Returns false when the worker could not start;
    // the run is then marked finished so that the window can be closed.
    bool Start(CTaskView* view);
    void OnTimer();
    void OnPause();
    void OnContinue();
    void OnAbort();
    // OnOK / OnCancel: true only when the task has finished.
    bool CanClose() const;
    // The window is going away: save the log, stop the timer, wait for the worker's last
    // steps while serving its view calls, and detach the view.
    void OnDestroy();
    // Runs the view calls the worker has queued.
    void ServeViewCalls();
    // Waits up to maxWaitMs for a queued view call or the worker's end, then serves the
    // queue. Returns true while the worker is still running.
    bool WaitAndServe(uint32_t maxWaitMs);
    // A whole run without a window system: Start, ticks every TimerPeriod, serving calls,
    // calling idle() about every 10 ms and as soon as the worker has ended (it returns true
    // to ask for the window's close), until a close is asked and CanClose; then OnDestroy.
    // Returns at once, after OnDestroy, when the worker cannot be started.
    void RunModal(CTaskView* view, const std::function<bool()>& idle = {});

    // --- Values for the view ---
    int GetState() const;
    STaskButtons GetButtons() const { return m_buttons; }
    bool IsWorkerRunning() const;
    // (Pos - Min) / (Max - Min) clamped to [0, 1]; an empty range reads 1 at or past Max.
    double ProgressRatio() const;
    // "%.2f %%" of ProgressRatio() * 100, e.g. "42.37 %".
    std::string PercentText() const;
    // left + (right - left) * ratio, rounded with halves away from zero.
    int BarSplitX(int left, int right) const;

    // --- Seams for tests and the console ---
    void SetSleeper(std::function<void(uint32_t)> sleeper);
    // "%3dh : %02dm : %02ds" of a millisecond count.
    static std::string FormatHms(uint32_t ms);
    const CPauseGate& GetPauseGate() const { return m_gate; }

private:
    // A queued view call: posted (done null) or waited for (the worker waits until the
    // front's thread sets *done).
    struct SViewCall
    {
        std::function<void()> call;
        bool* done;
    };

    bool StartWorker();
    void WorkerMain();
    void FinishRun();
    // Runs call where the view may be used: at once on the front's thread, else queued for
    // it. Invoke waits for the queued call to have run; Post does not (see Enqueue).
    void Invoke(const std::function<void()>& call);
    void Post(std::function<void()> call);
    void Enqueue(std::function<void()> call, bool* done);
    // The view lock, taken when the view takes the worker's calls; otherwise not taken.
    std::unique_lock<std::mutex> LockView();
    bool OnWorkerThread() const;
    void PassGate();
    void SetButtons(const std::function<void(STaskButtons&)>& change);
    void SetTimer(bool running);
    void ContinueLocked();
    void ShowContinued();
    void ShowLogNow(const std::string& appended, bool isAppend);
    void ShowLogHere(const std::string& appended, bool extends, const std::string& boxText);
    void UpdateTimeTextsHere();
    void ComputeEstimates(double pos, uint32_t elapsed);
    uint32_t Now() const { return m_clock(); }

    MilliClock m_clock;
    std::function<void(uint32_t)> m_sleeper;

    // Run state
    TaskProc m_procedure;
    void* m_userData = nullptr;
    CSharedField<int> m_state = TaskRunning;
    CSharedField<double> m_lastShownPos = -1.0;
    CSharedField<uint32_t> m_startTime;
    CSharedField<uint32_t> m_pauseTime;
    std::string m_taskName = "Performing Requested Task";
    std::string m_stepName = "Working...";
    STaskButtons m_buttons;
    STimeTexts m_timeTexts;
    CPauseGate m_gate;

    CTaskLog m_log;

    // The front and the worker
    CTaskView* m_view = nullptr;
    std::thread m_worker;
    std::thread::id m_workerId;
    bool m_threadActive = false;   // a worker exists: set until its last step has run
    bool m_closePosted = false;    // front's thread only
    bool m_timerRunning = false;   // front's thread only
    mutable std::mutex m_mutex;    // guards the fields below, m_threadActive and State changes
    std::condition_variable m_changed;
    std::deque<SViewCall> m_calls;
    // The log box's text as the view was last given it: kept where the view calls run, so
    // that a posted line carries only itself.
    std::string m_viewBoxText;
    // Set at Start from the view: its calls run on the worker under m_viewMutex, which
    // the front's side of RunModal holds while it uses the view or the front's fields.
    bool m_workerCalls = false;
    bool m_waitForCalls = false;   // Set at Start from the view: Post waits as Invoke does
    std::mutex m_viewMutex;
};
