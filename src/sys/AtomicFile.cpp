#include "AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/random.h>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kNameMax = 255;
const char kPartMark[] = ".part-";
constexpr size_t kMarkDigits = 16;
// ".part-", the mark, '-' and a counter of up to 20 digits.
constexpr size_t kLongestSuffix = 6 + kMarkDigits + 1 + 20;
// Complete files waiting for their commit that keep a descriptor for their lock; past
// that many, the folder's anchor holds for them (CFolderAnchors).
constexpr int kHeldLocks = int(CAtomicFile::kKeptDescriptors);

std::atomic<int> g_heldLocks{0};

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Counts the forks this process came through: a child's mark is drawn afresh without asking
// the system for its id at every file.
std::atomic<unsigned> g_forkCount{0};

// Drawn once per process (again in a forked child): the mark that tells this process's
// temporary files from every other's, whatever namespace or host the other runs in.
uint64_t RunMark()
{
    static std::mutex s_mutex;
    static bool s_drawn = false;
    static unsigned s_forks = 0;
    static uint64_t s_mark = 0;
    static const int s_watch = pthread_atfork(nullptr, nullptr, [] { g_forkCount.fetch_add(1); });
    (void)s_watch;
    std::lock_guard lock(s_mutex);
    if (!s_drawn || s_forks != g_forkCount.load()) {
        s_drawn = true;
        s_forks = g_forkCount.load();
        const pid_t pid = getpid();
        if (getrandom(&s_mark, sizeof s_mark, 0) != sizeof s_mark)
            s_mark = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) * 0x9e3779b97f4a7c15ull ^
                uint64_t(pid);
    }
    return s_mark;
}

// The name cut to at most max bytes, never inside a UTF-8 sequence.
std::string Cut(const std::string& name, size_t max)
{
    if (name.size() <= max)
        return name;
    size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut);
}

// "." + a name + ".part-" + 16 hex digits + "-" + 1 to 20 decimal digits; the mark out.
bool ParseTemporary(const std::string& name, uint64_t& mark)
{
    const size_t at = name.rfind(kPartMark);
    if (name.size() < 2 || name[0] != '.' || at == std::string::npos || at < 2)
        return false;
    const size_t digits = at + sizeof kPartMark - 1;
    if (name.size() < digits + kMarkDigits + 2 || name[digits + kMarkDigits] != '-')
        return false;
    mark = 0;
    for (size_t i = digits; i < digits + kMarkDigits; ++i) {
        const char c = name[i];
        const int value = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (value < 0)
            return false;
        mark = mark << 4 | uint64_t(value);
    }
    const std::string counter = name.substr(digits + kMarkDigits + 1);
    return !counter.empty() && counter.size() <= 20 && counter.find_first_not_of("0123456789") == std::string::npos;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A regular file without its owner's write permission. A symbolic link is replaced, not
// its target, so only its own mode would count, and a link has none to speak of.
bool IsReadOnlyFile(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0;
}

// A file with no lock of its own left (it waits complete, its descriptor given back) is
// held by its folder's anchor: one empty temporary file of this process's mark, locked
// while any such file of the process waits in that folder.
class CFolderAnchors
{
public:
    void Acquire(const std::string& folder);
    void Release(const std::string& folder);

private:
    struct SAnchor
    {
        CAtomicFile file;
        int users = 0;
    };
    std::mutex m_mutex;
    std::map<std::string, std::unique_ptr<SAnchor>> m_anchors;
};

CFolderAnchors g_anchors;

void CFolderAnchors::Acquire(const std::string& folder)
{
    std::lock_guard lock(m_mutex);
    std::unique_ptr<SAnchor>& anchor = m_anchors[folder];
    if (!anchor)
        anchor = std::make_unique<SAnchor>();
    // Without an anchor (a full folder) the waiting file is only held by its siblings.
    if (anchor->users++ == 0 && !anchor->file.Create(folder + ".duosplit", 0600)) {}
}

void CFolderAnchors::Release(const std::string& folder)
{
    std::lock_guard lock(m_mutex);
    const auto anchor = m_anchors.find(folder);
    if (anchor != m_anchors.end() && --anchor->second->users == 0)
        m_anchors.erase(anchor);   // its file is discarded
}

std::mutex g_sweptMutex;
std::set<std::string> g_swept;

// Folders are swept on a thread of their own, so that listing a folder of many thousand
// files costs a run no time on its way: the files it removes belong to no one, and the
// run's own are locked from their creation.
class CSweeper
{
public:
    ~CSweeper();
    void Add(const std::string& folder);
    void Finish();

private:
    void Loop();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::string> m_queue;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};

CSweeper::~CSweeper()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CSweeper::Add(const std::string& folder)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(folder);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Loop(); });
    }
    m_changed.notify_all();
}

void CSweeper::Finish()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_queue.empty() && !m_busy; });
}

void CSweeper::Loop()
{
    // Signals are the front's: a sweep is never interrupted, nor does it take one.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return m_stop || !m_queue.empty(); });
        if (m_queue.empty())
            return;
        const std::string folder = std::move(m_queue.front());
        m_queue.pop_front();
        m_busy = true;
        lock.unlock();
        CAtomicFile::RemoveStaleTemporaries(folder);
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}

// One sweeper per process: a forked child starts its own (its copy of the parent's
// thread object names no thread of the child's) and never ends the parent's.
CSweeper& Sweeper()
{
    static std::mutex s_mutex;
    static pid_t s_owner = 0;
    static CSweeper* s_sweeper = nullptr;
    static struct SEnd
    {
        ~SEnd()
        {
            if (s_owner == getpid())
                delete s_sweeper;   // waits for the sweep in hand
        }
    } s_end;
    std::lock_guard lock(s_mutex);
    if (s_owner != getpid()) {
        s_sweeper = new CSweeper;
        s_owner = getpid();
    }
    return *s_sweeper;
}

}   // namespace

std::string DescribeFileError(int error)
{
    return error == kReadOnlyTarget ? "Read-only file, not replaced" : std::strerror(error);
}

CAtomicFile::~CAtomicFile() { Discard(); }

std::string CAtomicFile::TempPathFor(const std::string& target)
{
    static std::atomic<uint64_t> s_counter{0};
    const std::string folder = FolderOf(target);
    char suffix[80];
    std::snprintf(suffix, sizeof suffix, "%s%016llx-%llu", kPartMark, static_cast<unsigned long long>(RunMark()),
                  static_cast<unsigned long long>(s_counter++));
    return folder + "." + Cut(target.substr(folder.size()), kNameMax - 1 - kLongestSuffix) + suffix;
}

bool CAtomicFile::IsTemporaryName(const std::string& name)
{
    uint64_t mark = 0;
    return ParseTemporary(name, mark);
}

int CAtomicFile::Create(const std::string& target, unsigned mode)
{
    Discard();
    if (IsReadOnlyFile(target)) {   // said before any work is spent on it
        errno = kReadOnlyTarget;
        return 0;
    }
    m_folder = FolderOf(target);
    SweepFolderOnce(m_folder);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        m_tempPath = TempPathFor(target);
        m_pending.emplace(m_tempPath);   // before the file exists: no moment unrecorded
        BeginPendingCreation();
        const int created = m_file.CreateNew(m_tempPath, mode);
        EndPendingCreation();
        if (created && LockCreated()) {
            m_target = target;
            return 1;
        }
        // A sweep that took the new file's name before its lock removes it.
        const int error = created ? EEXIST : errno;
        m_file.Close();
        m_pending.reset();
        m_tempPath.clear();
        errno = error;
        if (error != EEXIST)
            break;
    }
    return 0;
}

// A folder whose system has no locks (some network disks) locks nothing for anyone: its
// files are then never taken for stale, since no sweep can lock them either.
bool CAtomicFile::LockCreated()
{
    const int fd = m_file.Descriptor();
    m_identity = {0, 0};   // unknown on a system without locks: asked of the name then
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return errno != EWOULDBLOCK;
    // A sweep removes a file only while it holds its lock: one that did so in between left
    // the file without a name.
    struct stat info;
    if (fstat(fd, &info) != 0)
        return false;
    m_identity = {uint64_t(info.st_dev), uint64_t(info.st_ino)};
    return info.st_nlink > 0;
}

// The lock stays: on a second descriptor while a few allow it, otherwise with the folder's
// anchor. Closing the first still reports the system's delayed write errors.
int CAtomicFile::Close()
{
    if (!m_file.IsOpen())
        return 1;
    if (Exists() && m_lockFd < 0 && !m_anchored) {
        if (g_heldLocks.fetch_add(1) < kHeldLocks && (m_lockFd = fcntl(m_file.Descriptor(), F_DUPFD_CLOEXEC, 0)) >= 0) {
            m_heldSlot = true;
        } else {
            g_heldLocks.fetch_sub(1);
            g_anchors.Acquire(m_folder);
            m_anchored = true;
        }
    }
    if (m_file.Close())
        return 1;
    const int error = errno;
    Discard();
    errno = error;
    return 0;
}

int CAtomicFile::Commit()
{
    if (!Exists()) {
        errno = EINVAL;
        return 0;
    }
    if (m_file.IsOpen()) {
        // Held through the rename: a sweep never finds the name unlocked.
        if (m_lockFd < 0 && !m_anchored)
            m_lockFd = fcntl(m_file.Descriptor(), F_DUPFD_CLOEXEC, 0);
        if (!Close())
            return 0;
    }
    const bool readOnly = IsReadOnlyFile(m_target);   // made so while the file was written
    if (readOnly || ::rename(m_tempPath.c_str(), m_target.c_str()) != 0) {
        const int error = readOnly ? kReadOnlyTarget : errno;
        Discard();
        errno = error;
        return 0;
    }
    m_tempPath.clear();
    m_pending.reset();   // after the rename: the name is gone, a late removal finds nothing
    ReleaseLock();
    return 1;
}

void CAtomicFile::Discard()
{
    m_file.Close();
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
    m_pending.reset();   // after the removal, so that a signal never finds it unrecorded
    ReleaseLock();       // after the removal too: no sweep finds it unlocked
}

void CAtomicFile::ReleaseLock()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = -1;
    if (m_heldSlot)
        g_heldLocks.fetch_sub(1);
    m_heldSlot = false;
    if (m_anchored)
        g_anchors.Release(m_folder);
    m_anchored = false;
}

namespace {

// The files of one mark in one folder: stale only when none of them is locked (a lock
// tried and released at once); then each is locked again, checked to be the file listed,
// and removed. A file that cannot be opened, or whose system has no locks, stays.
int RemoveStaleGroup(int dir, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        const int fd = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        if (!free)
            return 0;
    }
    int removed = 0;
    for (const std::string& name : names) {
        const int fd = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A lock taken since the first look: its writer lives after all.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            break;
        }
        struct stat byName, byDescriptor;
        const bool stale = fstat(fd, &byDescriptor) == 0 && S_ISREG(byDescriptor.st_mode) &&
            fstatat(dir, name.c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(byName, byDescriptor);
        if (stale && unlinkat(dir, name.c_str(), 0) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

}   // namespace

int CAtomicFile::RemoveStaleTemporaries(const std::string& folder)
{
    const int savedErrno = errno;
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (listing == nullptr)
        return 0;
    std::map<uint64_t, std::vector<std::string>> marks;
    while (const dirent* entry = ::readdir(listing)) {
        uint64_t mark = 0;
        if (entry->d_name[0] == '.' && ParseTemporary(entry->d_name, mark))
            marks[mark].push_back(entry->d_name);
    }
    int removed = 0;
    for (const auto& [mark, names] : marks)
        removed += RemoveStaleGroup(::dirfd(listing), names);
    ::closedir(listing);
    errno = savedErrno;
    return removed;
}

void CAtomicFile::SweepFolderOnce(const std::string& folder)
{
    {
        std::lock_guard lock(g_sweptMutex);
        if (!g_swept.insert(folder).second)
            return;
    }
    Sweeper().Add(folder);
}

void CAtomicFile::FinishSweeps() { Sweeper().Finish(); }

void CAtomicFile::ForgetSweptFolders()
{
    std::lock_guard lock(g_sweptMutex);
    g_swept.clear();
}
