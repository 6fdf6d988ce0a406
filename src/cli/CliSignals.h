#pragma once
// How duosplit-cli takes the signals that ask a run to stop. The first SIGINT, SIGTERM or
// SIGHUP only asks: the run aborts after the current file, saves its log and exits with
// 128 + that signal (130, 143, 129, as a shell expects). A second one ends the process at
// once, after removing the temporary files being written (RemovePendingFiles), with 128 +
// the second signal. Two SIGINTs less than 200 ms apart are one Ctrl-C: `timeout -s INT`
// and a terminal send the same interrupt to the process and then to its group.
#include <csignal>

class CCliSignals
{
public:
    // Installs the handlers and blocks the three signals on this thread, so that threads
    // started from now on inherit them blocked: a worker must not see its reads and writes
    // interrupted. Call Unblock once those threads exist.
    CCliSignals();
    // Restores the handlers and the signal mask found at construction.
    ~CCliSignals();
    CCliSignals(const CCliSignals&) = delete;
    CCliSignals& operator=(const CCliSignals&) = delete;

    // Lets the signals reach this thread.
    void Unblock();
    // The first signal received since construction, or 0.
    static int Received();

private:
    struct sigaction m_previous[3];
    sigset_t m_oldMask;
};

// The exit status for a run that a signal stopped: 128 + its number.
inline int SignalStatus(int signal) { return 128 + signal; }
