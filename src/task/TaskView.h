#pragma once
// CTaskView: what a front (the desktop progress window, the console) shows for a
// CTaskRunner. The runner owns every rule (state, buttons, time texts, log box text);
// the view only puts what it is given on the screen.
//
// Threads. Every operation except WakeUp is called on the front's thread: the thread
// that called CTaskRunner::Start. When the worker needs the screen changed, the runner
// queues the call and calls WakeUp from the worker thread; the front's thread runs the
// queued calls, in the order they were made, through CTaskRunner::ServeViewCalls. The
// worker does not wait for most of them (texts, log lines, progress); it waits only for
// the few that must have run before it goes on (ResetAbort's buttons, the run's end), and
// so for everything queued before them. So:
//   - WakeUp must be safe from any thread and must not run the calls itself; it only
//     arranges for the front's thread to call runner.ServeViewCalls() soon (Qt: post a
//     queued invocation; console: nothing, its loop waits in CTaskRunner::WaitAndServe).
//     It is called for every queued call: one outstanding request to serve is enough.
//   - A view may put off drawing what the worker's texts, log and progress calls give it
//     and show the latest of them together, a few dozen times a second at most, as long
//     as everything given is on screen once a call of any other kind has run (buttons,
//     animation, timer, title, close: a pause, the run's end).
//   - The view must never block its thread on the worker; CTaskRunner::OnDestroy waits
//     for the worker while serving its calls.
//   - RequestClose must not close synchronously (it is called from within the runner's
//     own steps): queue the close on the front's event loop, then let it go through
//     CTaskRunner::CanClose and OnDestroy.
// A view whose front's thread does nothing but CTaskRunner::RunModal (the console) may
// take the worker's calls on the worker itself instead (TakesWorkerCalls): each call then
// runs there under the runner's view lock, which RunModal also holds while it ticks and
// calls idle(), so the view still sees one call at a time. A batch of small files then
// costs no switch between the threads for every step and log line.
#include <cstdint>
#include <string>

// Enabled and shown states of the runner's buttons; Minimize is always enabled.
struct STaskButtons
{
    bool pauseEnabled = true;
    bool continueEnabled = false;
    bool abortEnabled = true;
    bool abortShown = true;
    bool closeShown = false;

    bool operator==(const STaskButtons&) const = default;
};

// The three time texts, e.g. "Elapsed Time :   0h : 01m : 23s". An empty text has not
// been computed yet in this run.
struct STimeTexts
{
    std::string remaining;
    std::string elapsed;
    std::string total;

    bool operator==(const STimeTexts&) const = default;
};

class CTaskView
{
public:
    virtual ~CTaskView() = default;

    // The task's name and the current step's name ("&&" is the front's to show as "&").
    virtual void ShowTaskName(const std::string& text) = 0;
    virtual void ShowStepName(const std::string& text) = 0;

    // Replaces the log box's whole text with boxText; appended is the text this change
    // added at the end of the run's log (empty when the box is only being filled at the
    // start). extendsShown is true when boxText is exactly the boxText of the previous
    // ShowLog followed by appended, so a view may add appended alone: a line then costs
    // the same however long the log has grown. scrollToEnd asks for the end of the text
    // to be brought into view.
    virtual void ShowLog(const std::string& boxText, const std::string& appended, bool extendsShown,
                         bool scrollToEnd) = 0;

    // New time texts; texts that did not change are passed again unchanged.
    virtual void ShowTimeTexts(const STimeTexts& texts) = 0;

    // Redraw the bar and its percentage from CTaskRunner::ProgressRatio() and
    // PercentText(); while the main window is minimised, put "%.2f %% MainTitle" in its
    // title instead (the front keeps CTaskRunner::MainTitle up to date).
    virtual void DrawProgress() = 0;

    virtual void ShowButtons(const STaskButtons& buttons) = 0;

    // Busy animation: true = show and play looping, false = stop and hide.
    virtual void ShowAnimation(bool playing) = 0;

    // Start (or stop) the refresh timer; each tick calls CTaskRunner::OnTimer.
    virtual void SetTimerRunning(bool running, uint32_t periodMs) = 0;

    // The task ended: if the main window is minimised, give it back CTaskRunner::MainTitle.
    virtual void RestoreMainTitleIfMinimised() = 0;

    // The task ended with CloseWhenDone set: post a close request (see above).
    virtual void RequestClose() = 0;

    // Called on the worker thread, once per queued call: calls are waiting in
    // CTaskRunner::ServeViewCalls.
    virtual void WakeUp() = 0;

    // True: the worker calls this view directly, under the view lock (see above); WakeUp
    // is then never called. Read once, when the run starts.
    virtual bool TakesWorkerCalls() const { return false; }

    // True: the worker waits for every one of its calls to have run, posted ones too, as
    // a front that acts on what the worker is doing when a call shows it needs (a test
    // that pauses at a given step). Read once, when the run starts.
    virtual bool WaitsForEveryCall() const { return false; }
};
