// duosplit-cli: the console front. See CliOptions.h for its command line.
#include <cstdio>
#include <string>
#include <vector>

#include "CliInfo.h"
#include "CliOptions.h"
#include "CliSplit.h"

namespace {

int Print(const std::string& text, std::FILE* stream, int status)
{
    std::fputs(text.c_str(), stream);
    return status;
}

// A full disk or a closed pipe must not pass for success.
int Finish(int status)
{
    // Output is buffered, so a failed write may only show at this flush; ferror catches one that
    // failed earlier. A status that is already non-zero is kept, so an aborted split still ends
    // with 130.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("duosplit-cli: error writing to standard output\n", stderr);
        return status == 0 ? 1 : status;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    const SCliOptions options = ParseCliOptions(std::vector<std::string>(argv + 1, argv + argc));
    switch (options.mode) {
    case ECliMode::Help:
        return Finish(Print(CliHelpText(), stdout, 0));
    case ECliMode::Version:
        return Finish(Print(CliVersionText(), stdout, 0));
    case ECliMode::UsageError:
        // Goes to stderr, so it skips Finish, which checks standard output only.
        return Print(CliUsageErrorText(options.error), stderr, 2);
    case ECliMode::Info:
        return Finish(RunInfo(options.files, stdout));
    case ECliMode::Split:
        break;
    }
    // Only the split mode gets here; the other modes have returned from the switch with their own
    // exit status.
    SSplitRequest request;
    request.files = options.files;
    request.destination = options.destination;
    request.logFile = options.logFile;
    request.hasLogFile = options.hasLogFile;
    request.quiet = options.quiet;
    return Finish(RunSplit(request));
}
