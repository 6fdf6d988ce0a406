/*
 * Splits a stream of bytes into paths and hands each non-empty one to add. The overload taking a
 * path gets the descriptor, lets the block-reading overload do the work and puts the list's name
 * before an error that comes back. Paths already given to add are not taken back when a later read
 * or line fails.
 */
#include "FileListReader.h"

#include "PrintablePath.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

std::string ReadFileList(int fd, bool nulSeparated, const std::function<void(std::string&&)>& add)
{
    const char end = nulSeparated ? '\0' : '\n';
    std::string entry;
    size_t line = 1;
    char block[65536];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::strerror(errno);
        if (got == 0)
            break;
        for (const char* at = block; at < block + got;) {
            const char* stop = static_cast<const char*>(std::memchr(at, end, size_t(block + got - at)));
            const char* last = stop != nullptr ? stop : block + got;
            if (!nulSeparated && std::memchr(at, '\0', size_t(last - at)) != nullptr)
                return "line " + std::to_string(line) + " holds a NUL byte (--null reads such lists)";
            // An entry may straddle two blocks: "day1/ta" at the end of one waits here until
            // "ke.wav" and its line end arrive in the next.
            entry.append(at, size_t(last - at));
            at = last;
            if (stop == nullptr)
                break;
            ++at;
            // Empty lines count too, so the number in the error matches the list's own lines.
            ++line;
            if (!entry.empty())
                add(std::move(entry));
            // A moved-from string has unspecified content, so it is emptied before the next entry.
            entry.clear();
        }
    }
    if (!entry.empty())
        add(std::move(entry));
    return "";
}

std::string ReadFileList(const std::string& path, bool nulSeparated, const std::function<void(std::string&&)>& add)
{
    const bool standardInput = path == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "cannot read " + PrintablePath(path) + ": " + std::strerror(errno);
    std::string error = ReadFileList(fd, nulSeparated, add);
    if (!standardInput)
        ::close(fd);
    if (!error.empty() && error.rfind("line ", 0) != 0)
        error = "cannot read " + PrintablePath(path) + ": " + error;
    else if (!error.empty())
        error = "--files-from " + PrintablePath(path) + ": " + error;
    return error;
}
