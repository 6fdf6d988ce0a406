#include "CliSplit.h"

#include "ConsoleTaskView.h"
#include "ExtractChannelsTask.h"

#include <csignal>
#include <pthread.h>
#include <cstring>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_interrupts = 0;

// First Ctrl-C: only counted, the loop turns it into an abort. Second: end now.
void OnInterrupt(int)
{
    if (g_interrupts > 0)
        _exit(kSplitAborted);
    g_interrupts = 1;
}

// The console's file list: the arguments, and what went wrong with them.
class CArgumentSource : public CExtractSource
{
public:
    explicit CArgumentSource(const SSplitRequest& request) : m_request(request) {}
    int GetItemCount() const override { return static_cast<int>(m_request.files.size()); }
    CFilePath GetItemPath(int row) const override { return CFilePath(m_request.files[row]); }
    std::string GetDestFolder() const override { return m_request.destination; }
    void OnExtractEvent(EExtractEvent event) override
    {
        if (event == EExtractEvent::Aborted)
            aborted = true;
        else
            failed = true;
    }

    bool failed = false;
    bool aborted = false;

private:
    const SSplitRequest& m_request;
};

void WriteNote(const char* text)
{
    const ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

}   // namespace

int RunSplit(const SSplitRequest& request)
{
    CTaskRunner runner;
    CArgumentSource source(request);
    CConsoleTaskView view(runner, !request.quiet && isatty(STDERR_FILENO));
    runner.SetTaskProc(ExtractChannelsTask, static_cast<CExtractSource*>(&source));
    runner.CloseWhenDone = 0;
    if (request.hasLogFile) {
        runner.SetProgramFolder("");   // the file as given, relative to the current folder
        runner.SetLogFileName(request.logFile);
        runner.SetLogOptions(0, 0, 64000);
    }

    // Ctrl-C belongs to this thread only: the worker, which inherits the blocked mask,
    // must not have a file open or a read interrupted by it.
    g_interrupts = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    sigaction(SIGINT, &action, &previous);
    sigset_t interrupt, oldMask;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    pthread_sigmask(SIG_BLOCK, &interrupt, &oldMask);

    bool abortAsked = false;
    bool unblocked = false;
    runner.RunModal(&view, [&] {
        if (!unblocked) {   // the worker has started by now: take Ctrl-C on this thread
            pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
            unblocked = true;
        }
        if (g_interrupts > 0 && !abortAsked) {
            abortAsked = true;
            view.ClearProgress();
            WriteNote("duosplit-cli: aborting after the current file (Ctrl-C again to quit now)\n");
            runner.OnAbort();
        }
        return true;   // the console closes as soon as the task has finished
    });
    view.ClearProgress();
    pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    sigaction(SIGINT, &previous, nullptr);

    if (source.aborted)
        return kSplitAborted;
    return source.failed ? kSplitFailed : kSplitOk;
}
