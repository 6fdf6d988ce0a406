#include "File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One read call moves at most this much; Linux caps a call near 2 GiB anyway, and a
// bounded block keeps each call's cost predictable.
constexpr uint64_t kBlockBytes = uint64_t(8) << 20;

}   // namespace

CFile::~CFile() { Close(); }

int CFile::OpenRead(const std::string& path)
{
    Close();
    // Opening a named pipe would wait for a writer, perhaps for ever: open without
    // waiting, then read as usual, so a pipe reads as the (empty) file it holds.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat st;
    const bool known = fstat(fd, &st) == 0;
    // Linux opens a folder for reading, but a folder is never a file to read: refuse it
    // here, with the reason a reader would otherwise meet at its first read.
    if (known && S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return 0;
    }
    // The flag means nothing to a regular file, so the usual case costs no more calls.
    if (!known || !S_ISREG(st.st_mode)) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0)
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    m_fd = fd;
    m_openLength = known && st.st_size > 0 ? uint64_t(st.st_size) : 0;
    m_device = known ? uint64_t(st.st_dev) : 0;
    m_inode = known ? uint64_t(st.st_ino) : 0;
    m_regular = known && S_ISREG(st.st_mode);
    return 1;
}

int CFile::Attach(int fd)
{
    Close();
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return 0;
    }
    m_fd = fd;
    m_openLength = st.st_size > 0 ? uint64_t(st.st_size) : 0;
    m_device = uint64_t(st.st_dev);
    m_inode = uint64_t(st.st_ino);
    m_regular = S_ISREG(st.st_mode);
    return 1;
}

uint64_t CFile::LengthOf(const std::string& path)
{
    CFile file;
    return file.OpenRead(path) ? file.GetOpenLength() : 0;
}

bool CFile::IdentityOf(const std::string& path, SFileId& id)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return false;
    id = {uint64_t(info.st_dev), uint64_t(info.st_ino)};
    return true;
}

int CFile::Create(const std::string& path)
{
    Close();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return 0;
    m_fd = fd;
    return 1;
}

int CFile::CreateNew(const std::string& path, unsigned mode)
{
    Close();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(mode));
    if (fd < 0)
        return 0;
    m_fd = fd;
    return 1;
}

int CFile::Close()
{
    if (m_fd < 0)
        return 1;
    const int result = ::close(m_fd);
    m_fd = -1;
    m_openLength = m_device = m_inode = 0;
    m_regular = false;
    return result == 0 ? 1 : 0;
}

int CFile::ReadAll(void* target, uint64_t count)
{
    if (m_fd < 0)
        return count == 0 ? 1 : 0;
    auto* out = static_cast<uint8_t*>(target);
    while (count > 0) {
        const size_t block = size_t(count < kBlockBytes ? count : kBlockBytes);
        const ssize_t got = ::read(m_fd, out, block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return 0;   // an error, or the file ended before the count
        out += got;
        count -= uint64_t(got);
    }
    return 1;
}

int CFile::ReadAt(uint64_t offset, void* target, uint64_t count)
{
    const int64_t got = ReadUpTo(offset, target, count);
    if (got >= 0 && uint64_t(got) < count)
        errno = EIO;   // the file ended before the count: it shrank under us
    return got >= 0 && uint64_t(got) == count ? 1 : 0;
}

int64_t CFile::ReadUpTo(uint64_t offset, void* target, uint64_t count) const
{
    if (m_fd < 0) {
        errno = EBADF;
        return count == 0 ? 0 : -1;
    }
    auto* out = static_cast<uint8_t*>(target);
    uint64_t done = 0;
    while (done < count) {
        const uint64_t left = count - done;
        const size_t block = size_t(left < kBlockBytes ? left : kBlockBytes);
        const ssize_t got = ::pread(m_fd, out + done, block, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;   // the end of the file
        done += uint64_t(got);
    }
    return int64_t(done);
}

int CFile::WriteAll(const void* source, uint64_t count)
{
    iovec part{const_cast<void*>(source), size_t(count)};
    return WriteAllParts(&part, 1);
}

// A transfer that stops part way (a full disk, an error) is a failure, never a short file.
// One call takes the parts in order and may stop anywhere in them (Linux moves at most
// about 2 GiB per call); the rest goes again.
int CFile::WriteAllParts(iovec* parts, int count)
{
    if (m_fd < 0)
        return count == 0 ? 1 : 0;
    while (count > 0 && parts->iov_len == 0) {
        ++parts;
        --count;
    }
    while (count > 0) {
        const ssize_t put = ::writev(m_fd, parts, count);
        if (put < 0 && errno == EINTR)
            continue;
        if (put == 0)
            errno = EIO;   // no progress and no error: give up rather than spin
        if (put <= 0)
            return 0;
        size_t done = size_t(put);
        while (count > 0 && done >= parts->iov_len) {
            done -= parts->iov_len;
            ++parts;
            --count;
        }
        if (count > 0) {
            parts->iov_base = static_cast<uint8_t*>(parts->iov_base) + done;
            parts->iov_len -= done;
        }
    }
    return 1;
}

int CFile::Sync() { return m_fd >= 0 && ::fsync(m_fd) == 0 ? 1 : 0; }
