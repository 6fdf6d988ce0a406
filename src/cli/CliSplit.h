#pragma once
// The split mode of duosplit-cli: runs the extraction job on the console front.
#include "ExtractOptions.h"

#include <cstdint>
#include <string>
#include <vector>

struct SSplitRequest
{
    std::vector<std::string> files;   // the sources in order (folders already walked)
    // tree: each source's outputs go below the destination in its folder path, which
    // begins after the first roots[i] bytes of files[i] (TreeSubfolder).
    bool tree = false;
    std::vector<uint32_t> roots;
    std::string destination;   // -d DIR; empty: the current folder
    std::string logFile;       // --log FILE; used only when hasLogFile
    bool hasLogFile = false;
    std::string reportFile;   // --report FILE; used only when hasReportFile
    bool hasReportFile = false;
    bool quiet = false;          // -q: no progress line
    bool failedBefore = false;   // a folder argument could not be read: the status is 1
    SExtractOptions output;      // --depth ... --channels, -j, --skip-existing, --dry-run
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
// With a report file, every source's line goes into it (CReportFile); one that cannot be
// created fails the run before it starts, one whose writing fails is said on stderr and
// counts as a failure. A report on stdout ("-") is printed there alone, without the log. A dry run prints "SOURCE -> OUTPUT" on stdout for every output the
// run would write, in place of the log, and saves no log.
// The caller refuses a log file that is a file of the run first (RefuseLogFile).
int RunSplit(const SSplitRequest& request);
