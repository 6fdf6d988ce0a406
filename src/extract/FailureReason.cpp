#include "FailureReason.h"

#include "AtomicFile.h"
#include "WavError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the system says when the file is opened as the loader opens it; empty when it
// opens as a regular file, so that the fault lies in its bytes.
std::string SystemReason(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    struct stat info;
    const bool folder = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    close(fd);
    return folder ? std::strerror(EISDIR) : std::string();
}

}   // namespace

std::string LoadFailureReason(EWavError error, int errorNumber, const std::string& path)
{
    if ((error == EWavError::OpenFailed || error == EWavError::ReadFailed) && errorNumber != 0)
        return std::strerror(errorNumber);
    if (error != EWavError::None)
        return DescribeWavError(error);
    const std::string system = SystemReason(path);
    return system.empty() ? "not a WAV file that can be read" : system;
}

std::string SaveFailureReason(int errorNumber)
{
    return errorNumber != 0 ? DescribeFileError(errorNumber) : "cannot write the file";
}

std::string ChannelCountReason(int channels) { return std::to_string(channels) + " channels: nothing to split"; }
