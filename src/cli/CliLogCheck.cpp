#include "CliLogCheck.h"

#include "ExtractChannelsTask.h"
#include "FilePath.h"
#include "LogFile.h"
#include "PrintablePath.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct SFileKey
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string path;   // absolute, normalised, links resolved as far as it exists
};

SFileKey KeyOf(const std::string& path)
{
    SFileKey key;
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        key.exists = true;
        key.device = info.st_dev;
        key.inode = info.st_ino;
    }
    std::error_code error;
    std::filesystem::path full = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    key.path = error ? path : full.lexically_normal().string();
    return key;
}

bool SameFile(const SFileKey& a, const SFileKey& b)
{
    if (a.exists && b.exists)
        return a.device == b.device && a.inode == b.inode;
    return a.path == b.path;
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

// Numbered names are refused whatever the source holds; names after tracks are read from
// it, as the job will read them.
bool IsOutputName(const SSplitRequest& request, const std::string& source, const std::string& name)
{
    if (IsExtractOutputName(CFilePath(source).GetTitle(), name))
        return true;
    if (request.output.names != EOutputNames::Tracks)
        return false;
    const std::vector<std::string> names = GetTrackOutputNames(source);
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string Refusal(const std::string& log, const char* what)
{
    return "--log file '" + PrintablePath(log) + "' " + what;
}

}   // namespace

std::string RefuseLogFile(const SSplitRequest& request)
{
    if (!request.hasLogFile)
        return std::string();
    const SFileKey log = KeyOf(request.logFile);
    // A log named as one of a source's outputs, in the folder where the job puts them (both
    // with links resolved). A log that is an output under another name is a WAV file.
    const std::filesystem::path logPath(log.path);
    const std::string logName = logPath.filename().string();
    CFilePath output(NormaliseDestFolder(request.destination));
    output.SetFileName(logName);
    const bool inOutputFolder =
        std::filesystem::path(KeyOf(output.m_strPath).path).parent_path() == logPath.parent_path();
    for (const std::string& source : request.files) {
        if (SameFile(log, KeyOf(source)))
            return Refusal(request.logFile, "is a source file of this run");
        if (inOutputFolder && IsOutputName(request, source, logName))
            return Refusal(request.logFile, "is an output file of this run");
    }
    if (IsWaveFile(request.logFile))
        return Refusal(request.logFile, "is a WAV file, not a log");
    // Notes, a document, a picture: continuing one as a log would cut it to a few bytes.
    if (!CLogFile::CanBeLog(request.logFile))
        return Refusal(request.logFile, "is not a log");
    return std::string();
}
