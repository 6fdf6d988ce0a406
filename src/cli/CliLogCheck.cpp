#include "CliLogCheck.h"

#include "LogFile.h"
#include "OutputPlan.h"
#include "PrintablePath.h"

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The log as the system reaches it: absolute, links resolved as far as it exists, so that
// a link named otherwise that points at an output is taken for that output.
std::string Resolved(const std::string& path)
{
    std::error_code error;
    std::filesystem::path full = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    return error ? path : full.lexically_normal().string();
}

// A regular file that begins as a RIFF, RIFX, RF64 or BW64 file does; never waits on a pipe.
bool IsWaveFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    char head[4] = {};
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    const bool read4 = regular && pread(fd, head, sizeof head, 0) == 4;
    close(fd);
    return read4 &&
        (std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RIFX", 4) == 0 || std::memcmp(head, "RF64", 4) == 0 ||
         std::memcmp(head, "BW64", 4) == 0);
}

std::string Refusal(const std::string& log, const char* what)
{
    return "--log file '" + PrintablePath(log) + "' " + what;
}

}   // namespace

// The run's own plan says which files are its sources and which names its outputs take.
std::string RefuseLogFile(const SSplitRequest& request)
{
    if (!request.hasLogFile)
        return std::string();
    COutputPlan plan(request.destination, request.output);
    const std::string log = Resolved(request.logFile);
    for (size_t i = 0; i < request.files.size(); ++i) {
        const std::string& source = request.files[i];
        if (plan.IsSameFile(request.logFile, source))
            return Refusal(request.logFile, "is a source file of this run");
        if (plan.MayWrite(int(i), source, log))
            return Refusal(request.logFile, "is an output file of this run");
    }
    if (IsWaveFile(request.logFile))
        return Refusal(request.logFile, "is a WAV file, not a log");
    // Notes, a document, a picture: continuing one as a log would cut it to a few bytes.
    if (!CLogFile::CanBeLog(request.logFile))
        return Refusal(request.logFile, "is not a log");
    return std::string();
}
