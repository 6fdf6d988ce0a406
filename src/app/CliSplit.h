#pragma once
// The split mode of duosplit-cli: runs the extraction job on the console front.
#include <string>
#include <vector>

struct SSplitRequest
{
    std::vector<std::string> files;   // in the order given
    std::string destination;          // -d DIR; empty: the current folder
    std::string logFile;              // --log FILE; used only when hasLogFile
    bool hasLogFile = false;
    bool quiet = false;               // -q: no progress line
};

// Exit statuses of the split mode (2, a usage error, is the option parser's).
enum { kSplitOk = 0, kSplitFailed = 1, kSplitAborted = 130 };

// Splits every file, printing the job's log on stdout and, on a terminal unless quiet, a
// progress line on stderr. Ctrl-C asks for an abort as the Abort button does (a note on
// stderr says so); a second Ctrl-C ends the process at once with status 130. With a log
// file, it continues that file as the desktop program continues its log (earlier text
// kept but not printed, at most 64000 characters). Returns kSplitOk when every file
// loaded and every output was written, kSplitAborted after an abort, else kSplitFailed.
int RunSplit(const SSplitRequest& request);
