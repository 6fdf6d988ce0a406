#include "CliSplit.h"

#include "CliSignals.h"
#include "ConsoleTaskView.h"
#include "ExtractChannelsTask.h"
#include "PrintablePath.h"
#include "WavError.h"

#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char kProgram[] = "duosplit-cli: ";

// A file cut short is refused unless asked for: its reason names the option that splits it.
std::string WithOptionHint(const std::string& reason)
{
    if (reason == DescribeWavError(EWavError::Truncated))
        return reason + " (--partial splits the whole frames it holds)";
    return reason;
}

// The console's file list: the arguments, and what went wrong with them.
class CArgumentSource : public CExtractSource
{
public:
    explicit CArgumentSource(const SSplitRequest& request) : m_request(request) {}
    int GetItemCount() const override { return static_cast<int>(m_request.files.size()); }
    CFilePath GetItemPath(int row) const override { return CFilePath(m_request.files[row]); }
    std::string GetDestFolder() const override { return m_request.destination; }
    SExtractOptions GetExtractOptions() const override { return m_request.output; }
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

    bool failed = false;
    bool aborted = false;

private:
    const SSplitRequest& m_request;
    std::mutex m_mutex;
    std::vector<std::string> m_reasons;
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

void PrintReasons(CArgumentSource& source, CConsoleTaskView& view)
{
    for (const std::string& line : source.TakeReasons())
        view.PrintNote(line);
}

}   // namespace

int RunSplit(const SSplitRequest& request)
{
    CTaskRunner runner;
    CArgumentSource source(request);
    CConsoleTaskView view(runner, !request.quiet && isatty(STDERR_FILENO));
    view.PrintNote(DestinationNote(request.destination));
    // From here on a signal asks for an abort; the worker, started below, inherits them
    // blocked so that its file operations are never interrupted.
    CCliSignals signals;
    runner.SetTaskProc(ExtractChannelsTask, static_cast<CExtractSource*>(&source));
    runner.CloseWhenDone = 0;
    if (request.hasLogFile) {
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
    bool writeFailed = false;   // the log, or stdout
    if (request.hasLogFile && !runner.GetLogSaveError().empty()) {
        view.PrintNote(kProgram + PrintablePath(runner.GetLogFileName()) +
                       ": log not saved: " + runner.GetLogSaveError() + "\n");
        writeFailed = true;
    }
    // A closed stdout stopped the printing only; it still fails the run, as it would at
    // its end.
    if (view.OutputError() != 0) {
        view.PrintNote(std::string(kProgram) +
                       "error writing to standard output: " + std::strerror(view.OutputError()) + "\n");
        writeFailed = true;
    }
    view.ClearProgress();

    if ((source.aborted || saveInterrupted) && CCliSignals::Received() != 0)
        return SignalStatus(CCliSignals::Received());
    if (source.aborted)
        return kSplitAborted;
    return source.failed || writeFailed ? kSplitFailed : kSplitOk;
}
