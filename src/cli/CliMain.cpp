// duosplit-cli: the console front. See CliOptions.h for its command line.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CliInfo.h"
#include "CliLogCheck.h"
#include "CliOptions.h"
#include "CliSplit.h"
#include "OpenFilesLimit.h"

namespace {

int Print(const std::string& text, std::FILE* stream, int status)
{
    std::fputs(text.c_str(), stream);
    return status;
}

// A full disk or a closed pipe must not pass for success.
int Finish(int status)
{
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const std::string reason = errno != 0 ? std::string(": ") + std::strerror(errno) : std::string();
        std::fputs(("duosplit-cli: error writing to standard output" + reason + "\n").c_str(), stderr);
        return status == 0 ? 1 : status;
    }
    return status;
}

}   // namespace

int main(int argc, char** argv)
{
    // A reader that goes away (`| head`) ends the printing, never the batch: writes to
    // stdout then fail with EPIPE instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);
    // A write past the file size limit (ulimit -f) then fails with EFBIG: that output
    // fails and its temporary file goes, where the signal would end the run on the spot.
    std::signal(SIGXFSZ, SIG_IGN);
    RaiseOpenFilesLimit();   // a file of many channels is then read once
    const SCliOptions options = ParseCliOptions(std::vector<std::string>(argv + 1, argv + argc));
    switch (options.mode) {
    case ECliMode::Help: return Finish(Print(CliHelpText(), stdout, 0));
    case ECliMode::Version: return Finish(Print(CliVersionText(), stdout, 0));
    case ECliMode::UsageError: return Print(CliUsageErrorText(options.error), stderr, 2);
    case ECliMode::Info: return Finish(RunInfo(options.files, stdout));
    case ECliMode::Split: break;
    }
    SSplitRequest request;
    request.files = options.files;
    request.destination = options.destination;
    request.logFile = options.logFile;
    request.hasLogFile = options.hasLogFile;
    request.quiet = options.quiet;
    request.output = options.output;
    const std::string refusal = RefuseLogFile(request);
    if (!refusal.empty())
        return Print(CliUsageErrorText(refusal), stderr, 2);
    return Finish(RunSplit(request));
}
