#pragma once
// The rule that keeps duosplit-cli's log file from destroying a recording: the log is
// never a WAV file and never a file of the run.
#include "CliSplit.h"

#include <string>

// Why the request's --log file must not be used, as one line without a newline; empty
// when it may be used (or there is none). Refused, as the run's plan (COutputPlan) finds
// them: a source of the run (the same file, or the same name in its folder, case aside);
// an output the run may write (a source's title + "_L.WAV", "_R.WAV", "_M.WAV" or a
// numbered ending in the destination, case aside, and with another naming scheme the names
// after the source's header); an existing file whose first four bytes are "RIFF", "RIFX",
// "RF64" or "BW64"; any other file that is not a log (CLogFile::CanBeLog), so that no text
// is continued as one.
std::string RefuseLogFile(const SSplitRequest& request);
