#pragma once
// The split mode of duosplit-cli: runs the extraction job on the console front.
#include "ExtractOptions.h"

#include <string>
#include <vector>

struct SSplitRequest
{
    std::vector<std::string> files;   // in the order given
    std::string destination;          // -d DIR; empty: the current folder
    std::string logFile;              // --log FILE; used only when hasLogFile
    bool hasLogFile = false;
    bool quiet = false;       // -q: no progress line
    SExtractOptions output;   // --depth, --dither, --no-metadata, --track-names, --partial
};

// Exit statuses of the split mode (2, a usage error, is the option parser's).
enum
{
    kSplitOk = 0,
    kSplitFailed = 1,
    kSplitAborted = 130
};

// Splits every file, printing the job's log on stdout and, on a terminal unless quiet, a
// progress line on stderr. Every failed file gets one line on stderr, quiet or not:
// "duosplit-cli: PATH: REASON"; so does a cut file split in part with partial:
// "duosplit-cli: PATH: cut short: N of M frames split". SIGINT, SIGTERM and SIGHUP ask for
// an abort as the Abort button does (CCliSignals: a second one ends the process at once). With a log file, it
// continues that file as the desktop program continues its log (earlier text kept but not
// printed, at most 64000 characters); a log that cannot be saved is said on stderr and
// counts as a failure. Returns kSplitOk when every file loaded, every output and the log
// were written; 128 + the signal after an abort a signal asked for; else kSplitFailed.
// The caller refuses a log file that is a file of the run first (RefuseLogFile).
int RunSplit(const SSplitRequest& request);
