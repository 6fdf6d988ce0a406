#pragma once
// CTaskWindow: the progress window of one run of a task runner, built from dialog 136: the
// task's name, the two-coloured bar with its percentage, the three time texts, the busy
// animation, the log box, the step's name and the Minimize, Pause, Continue, Abort and
// Close buttons. CTaskDlg makes a new one for each run.
//
// It is the runner's view. Every call reaches it on the window's thread: the worker's
// calls are queued by the runner, WakeUp posts their serving to this thread, and the
// worker waits until they have run. The window never waits for the worker without
// serving those calls: its destruction goes through CTaskRunner::OnDestroy, which does.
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
#include <QPointer>
#include <QTimer>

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
    void NotifyProgress();
    void SetText(int id, const std::string& text);
    void SetMainTitle(const std::string& title);
    void Finish(int code);
    void Destroy();

    CTaskRunner& m_runner;
    QPointer<QWidget> m_mainWindow;
    QRect m_barRect;
    QTimer m_timer;
    std::string m_boxText;               // what the log box shows, as the runner gave it
    bool m_titleShowsProgress = false;   // the main window's title carries the percentage
    bool m_started = false;
    bool m_destroyed = false;
};
