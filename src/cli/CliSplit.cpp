#include "CliSplit.h"

#include "CliSignals.h"
#include "ConsoleTaskView.h"
#include "ExtractChannelsTask.h"
#include "PrintablePath.h"
#include "ReportFile.h"
#include "TreePath.h"
#include "WavError.h"

#include <cstring>
#include <mutex>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char kProgram[] = "duosplit-cli: ";

// A report on stdout takes the place of the log and the plan's lines there.
bool ReportOnStdout(const SSplitRequest& request) { return request.hasReportFile && request.reportFile == "-"; }

// A file cut short is refused unless asked for: its reason names the option that splits it.
std::string WithOptionHint(const std::string& reason)
{
    if (reason == DescribeWavError(EWavError::Truncated))
        return reason + " (--partial splits the whole frames it holds)";
    return reason;
}

// The console's file list: the sources, what went wrong with them and what became of them.
class CArgumentSource : public CExtractSource
{
public:
    CArgumentSource(const SSplitRequest& request, CReportFile* report) : m_request(request), m_report(report) {}
    int GetItemCount() const override { return static_cast<int>(m_request.files.size()); }
    CFilePath GetItemPath(int row) const override { return CFilePath(m_request.files[row]); }
    std::string GetDestFolder() const override { return m_request.destination; }
    SExtractOptions GetExtractOptions() const override { return m_request.output; }
    // Worked out when asked rather than kept, so that a list of a million sources holds
    // nothing per source but its path and root. The paths were checked when listed.
    std::string GetItemSubfolder(int row) const override
    {
        std::string subfolder;
        if (m_request.tree)
            TreeSubfolder(m_request.files[size_t(row)], m_request.roots[size_t(row)], subfolder);
        return subfolder;
    }
    void OnFileReport(const SFileReport& report) override
    {
        if (m_report != nullptr)
            m_report->Write(report);
        if (!m_request.output.dryRun || report.status != EFileStatus::Split || ReportOnStdout(m_request))
            return;
        std::string lines;
        for (const SOutputReport& output : report.outputs)
            lines += PrintablePath(report.path) + " -> " + PrintablePath(output.path) + "\n";
        std::lock_guard lock(m_mutex);
        m_planLines += lines;
    }
    void OnExtractEvent(EExtractEvent event) override
    {
        if (event == EExtractEvent::Aborted)
            aborted = true;
        else
            failed = true;
    }
    // On the worker: the front's thread prints the line (TakeReasons), since it alone
    // draws the progress line on the same stream.
    void OnFileFailed(const std::string& path, const std::string& reason) override
    {
        std::lock_guard lock(m_mutex);
        m_reasons.push_back(kProgram + PrintablePath(path) + ": " + WithOptionHint(reason) + "\n");
    }
    void OnFileNote(const std::string& path, const std::string& note) override
    {
        std::lock_guard lock(m_mutex);
        m_reasons.push_back(kProgram + PrintablePath(path) + ": " + note + "\n");
    }
    std::vector<std::string> TakeReasons()
    {
        std::lock_guard lock(m_mutex);
        return std::move(m_reasons);
    }
    // The dry run's lines since the last call, for stdout.
    std::string TakePlanLines()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_planLines, std::string());
    }

    bool failed = false;
    bool aborted = false;

private:
    const SSplitRequest& m_request;
    CReportFile* m_report;   // null without --report
    std::mutex m_mutex;
    std::vector<std::string> m_reasons;
    std::string m_planLines;
};

// An output's name is the destination text followed by its own name, so the outputs of a
// destination that is no folder land in the folder part of the text (or the current
// folder): say so, since that is rarely what was meant.
std::string DestinationNote(const std::string& destination)
{
    // A destination that cannot be tested fails the run: the job says why.
    if (destination.empty() || TestDestFolder(destination) != 0 || CFilePath(destination).IsFolder(false))
        return std::string();
    struct stat info;
    const char* what = stat(destination.c_str(), &info) == 0 ? "not a folder" : "no such folder";
    const std::string folder = CFilePath(destination).GetDirectory();
    std::string note = kProgram + PrintablePath(destination) + ": " + what;
    if (folder.empty())
        note += "; the outputs go into the current folder";
    else if (CFilePath(folder).IsFolder(false))
        note += "; the outputs go into " + PrintablePath(folder);
    return note + "\n";
}

std::string AbortNote(int signal)
{
    if (signal == SIGINT)
        return std::string(kProgram) + "aborting after the current file (Ctrl-C again to quit now)\n";
    return std::string(kProgram) + (signal == SIGTERM ? "SIGTERM" : "SIGHUP") +
        ": aborting after the current file (a second signal quits now)\n";
}

// The plan's lines first: a source's outputs come before the failure of a later one.
void PrintReasons(CArgumentSource& source, CConsoleTaskView& view)
{
    view.PrintOut(source.TakePlanLines());
    for (const std::string& line : source.TakeReasons())
        view.PrintNote(line);
}

// Said on stderr when the log or the report could not be written, or stdout failed;
// true when something was.
bool NoteWriteFailures(const SSplitRequest& request, const CTaskRunner& runner, CReportFile& report,
                       CConsoleTaskView& view)
{
    bool failed = false;
    if (request.hasLogFile && !request.output.dryRun && !runner.GetLogSaveError().empty()) {
        view.PrintNote(kProgram + PrintablePath(runner.GetLogFileName()) +
                       ": log not saved: " + runner.GetLogSaveError() + "\n");
        failed = true;
    }
    report.Close();
    if (!report.Error().empty()) {
        view.PrintNote(kProgram + PrintablePath(request.reportFile) + ": report not written: " + report.Error() + "\n");
        failed = true;
    }
    // A closed stdout stopped the printing only; it still fails the run, as it would at
    // its end.
    if (view.OutputError() != 0) {
        view.PrintNote(std::string(kProgram) +
                       "error writing to standard output: " + std::strerror(view.OutputError()) + "\n");
        failed = true;
    }
    return failed;
}

}   // namespace

int RunSplit(const SSplitRequest& request)
{
    CReportFile report;
    if (request.hasReportFile) {
        const std::string error = report.Open(request.reportFile);
        if (!error.empty()) {
            const std::string line = kProgram + PrintablePath(request.reportFile) + ": " + error + "\n";
            std::fputs(line.c_str(), stderr);
            return kSplitFailed;
        }
    }
    CTaskRunner runner;
    CArgumentSource source(request, request.hasReportFile ? &report : nullptr);
    CConsoleTaskView view(runner, !request.quiet && isatty(STDERR_FILENO));
    // A dry run prints its plan in place of the log, a report on stdout itself alone.
    view.SetLogShown(!request.output.dryRun && !ReportOnStdout(request));
    view.PrintNote(DestinationNote(request.destination));
    // From here on a signal asks for an abort; the worker, started below, inherits them
    // blocked so that its file operations are never interrupted.
    CCliSignals signals;
    runner.SetTaskProc(ExtractChannelsTask, static_cast<CExtractSource*>(&source));
    runner.CloseWhenDone = 0;
    if (request.hasLogFile && !request.output.dryRun) {
        runner.Log().SetProgramFolder("");   // the file as given, relative to the current folder
        runner.SetLogFileName(request.logFile);
        runner.SetLogOptions(0, 0, 64000);
    }

    bool abortAsked = false;
    bool unblocked = false;
    // A signal that comes while the log's save waits for another process's lock ends the
    // wait (the save fails) and then the run, with the signal's status. One that asked
    // for the abort before does not: that run still saves its log.
    bool saveInterrupted = false;
    runner.Log().SetSaveInterrupt([&] {
        saveInterrupted = saveInterrupted || (CCliSignals::Received() != 0 && !abortAsked);
        return saveInterrupted;
    });
    runner.RunModal(&view, [&] {
        if (!unblocked) {   // the worker has started by now: take the signals on this thread
            signals.Unblock();
            unblocked = true;
        }
        view.FlushLog();
        PrintReasons(source, view);
        if (CCliSignals::Received() != 0 && !abortAsked) {
            abortAsked = true;
            view.PrintNote(AbortNote(CCliSignals::Received()));
            runner.OnAbort();
        }
        return true;   // the console closes as soon as the task has finished
    });
    view.FlushLog();
    PrintReasons(source, view);
    view.ClearProgress();
    const bool writeFailed = NoteWriteFailures(request, runner, report, view);
    view.ClearProgress();

    if ((source.aborted || saveInterrupted) && CCliSignals::Received() != 0)
        return SignalStatus(CCliSignals::Received());
    if (source.aborted)
        return kSplitAborted;
    return source.failed || writeFailed || request.failedBefore ? kSplitFailed : kSplitOk;
}
