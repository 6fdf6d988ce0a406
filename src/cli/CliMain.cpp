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
#include "File.h"
#include "FileListReader.h"
#include "OpenFilesLimit.h"
#include "PrintablePath.h"
#include "SourceList.h"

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

// Gathers the sources: the arguments, folders walked, then the list's paths. Returns the
// usage error, or "" with the notes and the failures of folders already on stderr.
std::string GatherSources(const SCliOptions& options, CSourceList& sources, bool& failed)
{
    for (const std::string& argument : options.files)
        if (!sources.AddArgument(argument))
            return sources.Refusal();
    if (options.hasFilesFrom) {
        bool placed = true;
        const std::string error = ReadFileList(options.filesFrom, options.nullSeparated, [&](std::string&& path) {
            placed = placed && sources.AddFile(std::move(path));
        });
        if (!error.empty())
            return error;
        if (!placed)
            return sources.Refusal();
    }
    for (const std::string& line : sources.Notes())
        std::fputs(("duosplit-cli: " + line + "\n").c_str(), stderr);
    for (const std::string& line : sources.Failures())
        std::fputs(("duosplit-cli: " + line + "\n").c_str(), stderr);
    failed = !sources.Failures().empty();
    return "";
}

// A report never replaces a recording, nor the run's log.
std::string RefuseReportFile(const SCliOptions& options)
{
    if (!options.hasReportFile || options.reportFile == "-")
        return "";
    const std::string shown = PrintablePath(options.reportFile);
    if (std::FILE* file = std::fopen(options.reportFile.c_str(), "rb")) {
        char magic[4] = {};
        const size_t got = std::fread(magic, 1, sizeof magic, file);
        std::fclose(file);
        const std::string start(magic, got);
        if (start == "RIFF" || start == "RIFX" || start == "RF64" || start == "BW64")
            return "--report " + shown + ": a WAV file is never a report";
    }
    CFile::SFileId report{}, log{};
    const bool sameLog = options.hasLogFile &&
        (options.logFile == options.reportFile ||
         (CFile::IdentityOf(options.reportFile, report) && CFile::IdentityOf(options.logFile, log) && report == log));
    return sameLog ? "--report " + shown + ": the log is no report" : "";
}

SSplitRequest MakeRequest(const SCliOptions& options, CSourceList& sources)
{
    SSplitRequest request;
    request.files = std::move(sources.Paths());
    request.tree = options.tree;
    request.roots = std::move(sources.Roots());
    request.destination = options.destination;
    request.logFile = options.logFile;
    request.hasLogFile = options.hasLogFile;
    request.reportFile = options.reportFile;
    request.hasReportFile = options.hasReportFile;
    request.quiet = options.quiet;
    request.output = options.output;
    return request;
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
    case ECliMode::Info:
    case ECliMode::Split: break;
    }
    std::string refusal = RefuseReportFile(options);
    if (!refusal.empty())
        return Print(CliUsageErrorText(refusal), stderr, 2);
    CSourceList sources(options.tree, options.destination);
    bool failedBefore = false;
    refusal = GatherSources(options, sources, failedBefore);
    if (!refusal.empty())
        return Print(CliUsageErrorText(refusal), stderr, 2);
    if (options.mode == ECliMode::Info) {
        const int status = RunInfo({sources.Paths(), options.json, options.levels, options.quiet}, stdout, stderr);
        return Finish(failedBefore && status == 0 ? 1 : status);
    }
    SSplitRequest request = MakeRequest(options, sources);
    request.failedBefore = failedBefore;
    refusal = RefuseLogFile(request);
    if (!refusal.empty())
        return Print(CliUsageErrorText(refusal), stderr, 2);
    return Finish(RunSplit(request));
}
