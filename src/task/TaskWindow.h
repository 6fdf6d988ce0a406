#pragma once
// CTaskWindow: the progress window of one run of a task runner, built from dialog 136: the
// task's name, the two-coloured bar with its percentage, the three time texts, the busy
// animation, the log box, the step's name and the Minimize, Pause, Continue, Abort and
// Close buttons. CTaskDlg makes a new one for each run.
//
// It is the runner's view. Every call reaches it on the window's thread: the worker's
// calls are queued by the runner and WakeUp posts their serving to this thread (one
// request at a time, however many calls wait). The window never waits for the worker
// without serving those calls: its destruction goes through CTaskRunner::OnDestroy, which
// does.
//
// What the worker's calls and the refresh timer give (the names, the time texts, the log
// lines, the bar) is put on screen together, at most about 30 times a second after the
// first few: the latest
// texts, the log's new lines in one insertion, the bar once. Every other call (buttons,
// animation, timer, title, close) and the window's end show it at once, so a pause and
// the run's end show everything given before them. Calls made on the window's own thread
// outside those (Pause, a test) are shown at once.
//
// Escape, Enter and close requests do nothing until the task has finished; then Escape and
// close requests end the window with kIdCancel, Enter and the Close button with kIdOk.
// Enter never presses Minimize, Pause, Continue or Abort (Space on a focused button does);
// the completion view gives the focus to the Close button and makes it the default.
// Assistive technology finds the window named after the task, the bar as a progress bar
// with its percentage as value, and a name on every control.
// A step name too long for its line is shortened in its middle; its tool tip always holds
// the whole current step name, also while the tip is on screen.
#include "TaskView.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <functional>
#include <optional>
#include <string>

class CAnimateCtrl;
class CTaskRunner;
class QPlainTextEdit;

class CTaskWindow : public QDialog, private CTaskView
{
    Q_OBJECT

public:
    // owner: the window this one belongs to (may be null). mainWindow: the application's
    // main window, minimised with this one and given the percentage title; null: this
    // window plays that part itself.
    CTaskWindow(CTaskRunner& runner, QWidget* owner, QWidget* mainWindow);
    ~CTaskWindow() override;

    // Window initialisation: the bar's place inside frame 1019, the main window's title
    // kept in MainTitle, the animation opened, then the run starts (CTaskRunner::Start).
    // Returns false when the worker could not be started.
    bool Start();
    // The worker has ended and the window's closing work (log saved) is done.
    bool IsDestroyed() const { return m_destroyed; }

    QWidget* GetItem(int id) const;
    CAnimateCtrl* GetAnimation() const;
    QPlainTextEdit* GetLogBox() const;
    // The bar's rectangle: the inside of frame 1019, in this window's coordinates.
    QRect GetBarRect() const { return m_barRect; }
    // What the bar shows: the share of the run done, 0 to 1, and its text ("42.37 %").
    double GetProgressRatio() const;
    std::string GetPercentText() const;
    QWidget* GetMainWindow();

    // Button and system handlers.
    void OnMinimize();
    void OnActivateApp();
    void OnOK();
    void OnCancel();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;
    void accept() override;

private:
    // CTaskView
    void ShowTaskName(const std::string& text) override;
    void ShowStepName(const std::string& text) override;
    void ShowLog(const std::string& boxText, const std::string& appended, bool extendsShown, bool scrollToEnd) override;
    void ShowTimeTexts(const STimeTexts& texts) override;
    void DrawProgress() override;
    void ShowButtons(const STaskButtons& buttons) override;
    void ShowAnimation(bool playing) override;
    void SetTimerRunning(bool running, uint32_t periodMs) override;
    void RestoreMainTitleIfMinimised() override;
    void RequestClose() override;
    void WakeUp() override;

    void ConnectButtons();
    void NameControls();
    void DrawProgressNow();
    void NotifyProgress();
    void SetText(int id, const std::string& text);
    void ApplyStepName(const std::string& text);
    void ApplyTaskName(const std::string& text);
    void ApplyLog();
    // Runs work with the screen changes it asks for put off until the next flush.
    void PutOff(const std::function<void()>& work);
    void ServeWorkerCalls();
    // Shows the change at once, unless calls are being put off.
    void ScheduleFlush();
    bool HasPending() const;
    // After calls were put off: flushes now, or when the rate allows.
    void FlushWhenDue();
    // Puts everything put off on screen now.
    void FlushNow();
    void SetMainTitle(const std::string& title);
    void Finish(int code);
    void Destroy();

    CTaskRunner& m_runner;
    QPointer<QWidget> m_mainWindow;
    QRect m_barRect;
    QTimer m_timer;
    std::string m_boxText;   // the log box's text as the runner gave it last

    // What is put off until the next flush, and what the log box shows of m_boxText: its
    // first m_logShown bytes, unless m_logStale says it holds something else.
    QTimer m_flushTimer;
    QElapsedTimer m_flushClock;
    double m_flushTokens = 0.0;
    bool m_puttingOff = false;
    std::atomic<bool> m_servePosted{false};
    std::optional<std::string> m_pendingTaskName, m_pendingStepName;
    std::optional<STimeTexts> m_pendingTimes;
    bool m_barPending = false;
    size_t m_logShown = 0;
    bool m_logStale = false;
    bool m_scrollPending = false;
    bool m_titleShowsProgress = false;   // the main window's title carries the percentage
    bool m_started = false;
    bool m_destroyed = false;
};
