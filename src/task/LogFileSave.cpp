// Saving the log file: lock, merge with what the file holds now, write aside, rename.
#include "AtomicFile.h"
#include "File.h"
#include "LogFile.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// How often a save that waits for the log's lock tries again.
constexpr long kLockPollMs = 20;

// A failure's reason, taken from errno at the moment it happened.
int Fail(std::string& reason, const char* text = nullptr)
{
    reason = text != nullptr ? text : DescribeFileError(errno);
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

bool IsSymbolicLink(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Takes the exclusive lock without ever blocking in the system: another process may hold
// the lock for as long as it likes (a shared lock is enough, and anyone who can read the
// log can take one), so the wait ends at the deadline, or at once when stop says so (a
// signal asked the program to end).
bool WaitForLock(int fd, Clock::time_point deadline, const std::function<bool()>& stop, std::string& reason)
{
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return Fail(reason);
        if ((stop && stop()) || Clock::now() >= deadline)
            return Fail(reason, "locked by another process");
        // A signal cuts the pause short, so stop is asked again at once.
        const timespec pause{0, kLockPollMs * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

// The log file, open and exclusively locked, as the path names it after the lock was
// taken (a save that renamed a new file over it meanwhile makes us take the new one).
class CLockedLog
{
public:
    // Opens (creating an empty file when there is none, so that there is something to
    // lock) and locks. False with reason when that is impossible.
    bool Lock(const std::string& target, const CLogFile::SSave& save, std::string& reason)
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(save.lockWaitMs);
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_created = true;
            int fd = open(target.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0666);
            if (fd < 0 && errno == EEXIST) {
                m_created = false;
                fd = open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                // Removed between the two opens: try again. A symbolic link to nothing
                // stays so, and fails with the system's reason.
                if (fd < 0 && errno == ENOENT) {
                    if (!IsSymbolicLink(target))
                        continue;
                    errno = ENOENT;
                }
            }
            if (fd < 0)
                return Fail(reason);
            if (!IsLockableFile(fd, reason) || !WaitForLock(fd, deadline, save.stopWaiting, reason)) {
                close(fd);
                return false;
            }
            struct stat now;
            if (stat(target.c_str(), &now) == 0 && SameFile(now, m_info))
                return m_file.Attach(fd) || Fail(reason);   // its length as it is under the lock
            close(fd);                                      // another save replaced the file while we waited
        }
        return Fail(reason, "the file keeps changing");
    }

    // Reads the opened file's status; true when it is a regular file.
    bool IsLockableFile(int fd, std::string& reason)
    {
        if (fstat(fd, &m_info) != 0)
            return Fail(reason);
        if (S_ISDIR(m_info.st_mode)) {
            errno = EISDIR;
            return Fail(reason);
        }
        if (!S_ISREG(m_info.st_mode))
            return Fail(reason, "not a regular file");
        return true;
    }

    // A save that fails leaves no empty file where there was none.
    void UndoCreate(const std::string& target)
    {
        struct stat now;
        if (m_created && stat(target.c_str(), &now) == 0 && SameFile(now, m_info) && now.st_size == 0)
            unlink(target.c_str());
    }

    CFile& File() { return m_file; }   // closing it releases the lock
    bool Created() const { return m_created; }
    const struct stat& Info() const { return m_info; }

private:
    CFile m_file;
    bool m_created = false;
    struct stat m_info
    {};
};

// Writes bytes into a new temporary file beside target and renames it over target. The
// temporary file takes the log's permissions and, where allowed, its owner; the data
// reach the disk before the rename, so a crash cannot leave the log empty.
int ReplaceFile(const std::string& target, const struct stat& log, const std::string& bytes, std::string& reason)
{
    CAtomicFile file;
    if (!file.Create(target, 0600))
        return Fail(reason);
    const int fd = file.File().Descriptor();
    if (fchmod(fd, log.st_mode & 07777) != 0) {}   // best effort: the text is what matters
    if ((log.st_uid != geteuid() || log.st_gid != getegid()) && fchown(fd, log.st_uid, log.st_gid) != 0) {}
    if (!file.File().WriteAll(bytes.data(), bytes.size()) || !file.File().Sync() || !file.Commit())
        return Fail(reason);   // the temporary file is gone with the object
    return 1;
}

}   // namespace

int CLogFile::Save(const std::string& path, const SSave& save, std::string& reason)
{
    reason.clear();
    const std::string target = TargetOf(path);
    CLockedLog log;
    if (!log.Lock(target, save, reason))
        return 0;
    // Notes or a document where the log should be (a link to one, say) stay as they are.
    if (!log.Created() && !CanBeLog(log.File()))
        return Fail(reason, "not a log");
    std::string old = save.oldText;
    bool oldCut = save.oldCut;
    if (!save.continueOld) {
        old.clear();
        oldCut = false;
    } else if (!log.Created()) {
        // Only the kept tail is read: the mark is added when anything was cut before it.
        if (ReadTail(log.File(), save.limit, old, oldCut) < 0)
            return Fail(reason);
    }
    const std::string bytes = Encode(KeepTail(old + save.text, oldCut, save.limit));
    if (!ReplaceFile(target, log.Info(), bytes, reason)) {
        log.UndoCreate(target);
        return 0;
    }
    return 1;
}
