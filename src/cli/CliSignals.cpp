#include "CliSignals.h"

#include "PendingFiles.h"

#include <ctime>
#include <pthread.h>
#include <unistd.h>

namespace {

const int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};
constexpr long kSameInterruptNs = 200L * 1000 * 1000;

volatile std::sig_atomic_t g_first = 0;
timespec g_firstAt{};   // when the first signal came; written by the handler only

long NanosecondsSince(const timespec& then)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long seconds = static_cast<long>(now.tv_sec - then.tv_sec);
    if (seconds > 1)
        return kSameInterruptNs;   // long enough: no overflow to fear
    return seconds * 1000000000L + (now.tv_nsec - then.tv_nsec);
}

// Async-signal-safe only: flags, clock_gettime, unlink and _exit.
void OnSignal(int signal)
{
    if (g_first == 0) {
        clock_gettime(CLOCK_MONOTONIC, &g_firstAt);
        g_first = signal;
        return;
    }
    if (signal == SIGINT && g_first == SIGINT && NanosecondsSince(g_firstAt) < kSameInterruptNs)
        return;   // the same Ctrl-C, sent to the process and to its group
    RemovePendingFiles();
    _exit(SignalStatus(signal));
}

sigset_t SignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kSignals)
        sigaddset(&set, signal);
    return set;
}

}   // namespace

CCliSignals::CCliSignals()
{
    g_first = 0;
    struct sigaction action
    {};
    action.sa_handler = OnSignal;
    action.sa_flags = SA_RESTART;
    action.sa_mask = SignalSet();   // one handler at a time: the second waits for the first
    for (int i = 0; i < 3; ++i)
        sigaction(kSignals[i], &action, &m_previous[i]);
    const sigset_t set = SignalSet();
    pthread_sigmask(SIG_BLOCK, &set, &m_oldMask);
}

CCliSignals::~CCliSignals()
{
    pthread_sigmask(SIG_SETMASK, &m_oldMask, nullptr);
    for (int i = 0; i < 3; ++i)
        sigaction(kSignals[i], &m_previous[i], nullptr);
}

void CCliSignals::Unblock()
{
    const sigset_t set = SignalSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

int CCliSignals::Received() { return g_first; }
