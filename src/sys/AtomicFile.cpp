#include "AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kNameMax = 255;
const char kPartMark[] = ".part-";
const char kShortStem[] = ".duosplit";

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The name's hidden stem: "." + name, or the short stem when the name leaves no room for
// the longest suffix. Every temporary file of one target starts with stem + ".part-".
std::string StemOf(const std::string& name)
{
    constexpr size_t kLongestSuffix = 6 + 3 * 20 + 2;   // ".part-" and three numbers
    return 1 + name.size() + kLongestSuffix <= kNameMax ? "." + name : kShortStem;
}

// Parses the "PID-N-A" after the mark: three decimal numbers, nothing else. 0 when the
// text is not of that form.
pid_t PidOfSuffix(const char* text)
{
    long pid = 0;
    for (int field = 0; field < 3; ++field) {
        if (*text < '0' || *text > '9')
            return 0;
        char* end = nullptr;
        errno = 0;
        const unsigned long long value = std::strtoull(text, &end, 10);
        if (errno != 0)
            return 0;
        if (field == 0)
            pid = value > 0 && value <= 0x7FFFFFFF ? long(value) : 0;
        text = end;
        if (field < 2 && *text++ != '-')
            return 0;
    }
    return *text == '\0' ? pid_t(pid) : 0;
}

// A regular file without its owner's write permission. A symbolic link is replaced, not
// its target, so only its own mode would count, and a link has none to speak of.
bool IsReadOnlyFile(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0;
}

bool ProcessIsGone(pid_t pid) { return pid != getpid() && ::kill(pid, 0) != 0 && errno == ESRCH; }

}   // namespace

std::string DescribeFileError(int error)
{
    return error == kReadOnlyTarget ? "Read-only file, not replaced" : std::strerror(error);
}

CAtomicFile::~CAtomicFile() { Discard(); }

std::string CAtomicFile::TempPathFor(const std::string& target, unsigned attempt)
{
    static std::atomic<unsigned> s_counter{0};
    const std::string folder = FolderOf(target);
    char suffix[80];
    std::snprintf(suffix, sizeof suffix, "%s%ld-%u-%u", kPartMark, long(getpid()), s_counter++, attempt);
    return folder + StemOf(target.substr(folder.size())) + suffix;
}

// A stale file is recognised by its name alone: the target's stem, the mark, and the
// numbers whose first is the process that wrote it. Files of a process that still runs
// (another run writing the same output right now) are left alone, and so is every name
// of another form.
int CAtomicFile::RemoveStaleTemporaries(const std::string& target)
{
    const std::string folder = FolderOf(target);
    const std::string stem = StemOf(target.substr(folder.size()));
    if (stem == kShortStem)
        return 0;   // such a name does not say whose it is: it may belong to another output
    const std::string prefix = stem + kPartMark;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr)
        return 0;
    const int savedErrno = errno;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0)
            continue;
        const pid_t pid = PidOfSuffix(entry->d_name + prefix.size());
        if (pid > 0 && ProcessIsGone(pid) && ::unlinkat(::dirfd(dir), entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    errno = savedErrno;
    return removed;
}

int CAtomicFile::Create(const std::string& target, unsigned mode)
{
    Discard();
    if (IsReadOnlyFile(target)) {   // said before any work is spent on it
        errno = kReadOnlyTarget;
        return 0;
    }
    RemoveStaleTemporaries(target);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        m_tempPath = TempPathFor(target, attempt);
        m_pending.emplace(m_tempPath);   // before the file exists: no moment unrecorded
        BeginPendingCreation();
        const int created = m_file.CreateNew(m_tempPath, mode);
        EndPendingCreation();
        if (created) {
            m_target = target;
            return 1;
        }
        const int error = errno;
        m_pending.reset();
        m_tempPath.clear();
        errno = error;
        if (error != EEXIST)
            break;
    }
    return 0;
}

int CAtomicFile::Close()
{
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
    if (m_file.IsOpen() && !Close())
        return 0;
    const bool readOnly = IsReadOnlyFile(m_target);   // made so while the file was written
    if (readOnly || ::rename(m_tempPath.c_str(), m_target.c_str()) != 0) {
        const int error = readOnly ? kReadOnlyTarget : errno;
        Discard();
        errno = error;
        return 0;
    }
    m_tempPath.clear();
    m_pending.reset();   // after the rename: the name is gone, a late removal finds nothing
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
}
