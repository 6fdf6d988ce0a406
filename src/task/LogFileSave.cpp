// Saving the log file: lock, merge with what the file holds now, write aside, rename.
#include "LogFile.h"
#include "PendingFiles.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A failure's reason, taken from errno at the moment it happened.
int Fail(std::string& reason, const char* text = nullptr)
{
    reason = text != nullptr ? text : std::strerror(errno);
    return 0;
}

// The file that the save replaces: the path with its symbolic links resolved, so that a
// link keeps pointing at the log instead of being replaced by it. A path that does not
// exist yet stays as it is.
std::string TargetOf(const std::string& path)
{
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) != nullptr)
        return resolved;
    return path;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool IsSymbolicLink(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool WriteWhole(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

// The log file, open and exclusively locked, as the path names it after the lock was
// taken (a save that renamed a new file over it meanwhile makes us take the new one).
class CLockedLog
{
public:
    ~CLockedLog()
    {
        if (m_fd >= 0)
            close(m_fd);   // releases the lock
    }

    // Opens (creating an empty file when there is none, so that there is something to
    // lock) and locks. False with reason when that is impossible.
    bool Lock(const std::string& target, std::string& reason)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_created = true;
            m_fd = open(target.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0666);
            if (m_fd < 0 && errno == EEXIST) {
                m_created = false;
                m_fd = open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                // Removed between the two opens: try again. A symbolic link to nothing
                // stays so, and fails with the system's reason.
                if (m_fd < 0 && errno == ENOENT) {
                    if (!IsSymbolicLink(target))
                        continue;
                    errno = ENOENT;
                }
            }
            if (m_fd < 0)
                return Fail(reason);
            if (fstat(m_fd, &m_info) != 0)
                return Fail(reason);
            if (S_ISDIR(m_info.st_mode)) {
                errno = EISDIR;
                return Fail(reason);
            }
            if (!S_ISREG(m_info.st_mode))
                return Fail(reason, "not a regular file");
            while (flock(m_fd, LOCK_EX) != 0) {
                if (errno != EINTR)
                    return Fail(reason);
            }
            struct stat now;
            if (stat(target.c_str(), &now) == 0 && SameFile(now, m_info))
                return true;
            close(m_fd);   // another save replaced the file while we waited
            m_fd = -1;
        }
        return Fail(reason, "the file keeps changing");
    }

    // A save that fails leaves no empty file where there was none.
    void UndoCreate(const std::string& target)
    {
        struct stat now;
        if (m_created && stat(target.c_str(), &now) == 0 && SameFile(now, m_info) && now.st_size == 0)
            unlink(target.c_str());
    }

    int Fd() const { return m_fd; }
    bool Created() const { return m_created; }
    const struct stat& Info() const { return m_info; }

private:
    int m_fd = -1;
    bool m_created = false;
    struct stat m_info {};
};

// Creates a new temporary file beside the log ("." + name + random letters), with the
// log's permissions and, where allowed, its owner. Returns its descriptor, or -1.
int CreateTemporary(const std::string& target, const struct stat& log, std::string& temporary)
{
    const std::string folder = FolderOf(target);
    const std::string name = target.substr(folder.size());
    std::random_device seed;
    std::mt19937 random(seed());
    const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder + "." + name + ".";
        for (int i = 0; i < 6; ++i)
            temporary += letters[random() % (sizeof letters - 1)];
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (fchmod(fd, log.st_mode & 07777) != 0) {}   // best effort: the text is what matters
            if ((log.st_uid != geteuid() || log.st_gid != getegid()) && fchown(fd, log.st_uid, log.st_gid) != 0) {}
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// Writes bytes into a new temporary file and renames it over target.
int ReplaceFile(const std::string& target, const struct stat& log, const std::string& bytes,
                std::string& reason)
{
    std::string temporary;
    const int fd = CreateTemporary(target, log, temporary);
    if (fd < 0)
        return Fail(reason);
    CPendingFile pending(temporary);   // a process ended by a second signal removes it
    // The data reaches the disk before the rename, so a crash cannot leave the log empty.
    int error = 0;
    if (!WriteWhole(fd, bytes) || fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        unlink(temporary.c_str());
        errno = error;
        return Fail(reason);
    }
    return 1;
}

}   // namespace

int CLogFile::Save(const std::string& path, const SSave& save, std::string& reason)
{
    reason.clear();
    const std::string target = TargetOf(path);
    CLockedLog log;
    if (!log.Lock(target, reason))
        return 0;
    // Notes or a document where the log should be (a link to one, say) stay as they are.
    if (!log.Created() && !CanBeLog(log.Fd()))
        return Fail(reason, "not a log");
    std::string old = save.oldText;
    bool oldCut = save.oldCut;
    if (!save.continueOld) {
        old.clear();
        oldCut = false;
    } else if (!log.Created()) {
        // Only the kept tail is read: the mark is added when anything was cut before it.
        if (ReadTail(log.Fd(), save.limit, old, oldCut) < 0)
            return Fail(reason);
    }
    const std::string bytes = Encode(KeepTail(old + save.text, oldCut, save.limit));
    if (!ReplaceFile(target, log.Info(), bytes, reason)) {
        log.UndoCreate(target);
        return 0;
    }
    return 1;
}
