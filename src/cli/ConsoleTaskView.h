#pragma once
// CConsoleTaskView: the task runner's console front. The log goes to stdout as it is
// written, with "\r\n" written as "\n" (held in the stream's buffer until the front's
// next FlushLog, a few milliseconds later); when stdout fails (a pipe whose reader has
// gone), printing stops and the run goes on. On a terminal a one-line progress display
// (percentage, phase, step, elapsed and remaining time) is kept on stderr, redrawn
// when it changes, at most about 10 times a second (and whenever the elapsed time moves,
// so once a second while a run goes), and cleared at the end. Buttons, animation and titles have no console form.
#include "TaskRunner.h"

#include <chrono>
#include <cstdio>
#include <string>

class CConsoleTaskView : public CTaskView
{
public:
    // progress: keep the progress line on stderr (the caller decides: a terminal, no -q).
    CConsoleTaskView(const CTaskRunner& runner, bool progress, std::FILE* out = stdout, std::FILE* err = stderr);

    void ShowTaskName(const std::string& text) override;
    void ShowStepName(const std::string& text) override;
    void ShowLog(const std::string& boxText, const std::string& appended, bool extendsShown, bool scrollToEnd) override;
    void ShowTimeTexts(const STimeTexts& texts) override;
    void DrawProgress() override;
    void ShowButtons(const STaskButtons&) override {}
    void ShowAnimation(bool) override {}
    void SetTimerRunning(bool, uint32_t) override {}
    void RestoreMainTitleIfMinimised() override {}
    void RequestClose() override {}
    void WakeUp() override {}
    // The console's thread only runs the runner's loop: the worker prints its lines itself.
    bool TakesWorkerCalls() const override { return true; }

    // Writes out the log lines printed so far (the front calls it every few milliseconds).
    void FlushLog();
    // Removes the progress line, if one is shown.
    void ClearProgress();
    // Prints text (whole lines) on stderr below the progress line, which is drawn again;
    // the log printed before it goes out first.
    void PrintNote(const std::string& text);
    // Prints text (whole lines) on stdout after the log printed so far, as the log's own
    // lines go (a failed write stops the printing).
    void PrintOut(const std::string& text);
    // Whether the log is printed (it is unless told otherwise: a dry run prints its plan).
    void SetLogShown(bool shown) { m_logShown = shown; }
    // The errno of the failed write to stdout after which printing stopped; 0 while none
    // failed. The stream itself is left without its error flag: the front reports it.
    int OutputError() const { return m_outError; }
    // The progress line for the given values, cut to width - 1 columns (for tests). The
    // time left is the total estimate less the elapsed time, so that it counts down
    // between two moves of the position.
    static std::string ProgressLine(const std::string& percent, const std::string& taskName,
                                    const std::string& stepName, const STimeTexts& times, int width);

private:
    void StopOutput();
    // Draws the line when it changed and the last drawing is a period old (or force).
    void RedrawProgress(bool force = false);
    int TerminalWidth() const;

    const CTaskRunner& m_runner;
    bool m_progress;
    std::FILE* m_out;
    std::FILE* m_err;
    std::string m_taskName, m_stepName;
    STimeTexts m_times;
    std::string m_shownLine;    // what the progress line shows now
    size_t m_shownLength = 0;   // its length; 0 when nothing is shown
    std::chrono::steady_clock::time_point m_lastDraw;
    int m_outError = 0;
    bool m_logShown = true;
};
