#include "File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One read or write call moves at most this much; Linux caps a call near 2 GiB anyway,
// and a bounded block keeps each call's cost predictable.
constexpr uint64_t kBlockBytes = uint64_t(8) << 20;

}  // namespace

CFile::~CFile()
{
    Close();
}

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
    // Linux opens a folder for reading; the platform we mirror never takes one for a file.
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
    return 1;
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

int CFile::Close()
{
    if (m_fd < 0)
        return 1;
    const int result = ::close(m_fd);
    m_fd = -1;
    m_openLength = m_device = m_inode = 0;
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
            return 0;  // an error, or the file ended before the count
        out += got;
        count -= uint64_t(got);
    }
    return 1;
}

int CFile::ReadAt(uint64_t offset, void* target, uint64_t count)
{
    if (m_fd < 0)
        return count == 0 ? 1 : 0;
    auto* out = static_cast<uint8_t*>(target);
    while (count > 0) {
        const size_t block = size_t(count < kBlockBytes ? count : kBlockBytes);
        const ssize_t got = ::pread(m_fd, out, block, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0)
            errno = EIO;  // the file ended before the count: it shrank under us
        if (got <= 0)
            return 0;
        out += got;
        offset += uint64_t(got);
        count -= uint64_t(got);
    }
    return 1;
}

int CFile::WriteAll(const void* source, uint64_t count)
{
    if (m_fd < 0)
        return count == 0 ? 1 : 0;
    const auto* in = static_cast<const uint8_t*>(source);
    while (count > 0) {
        const size_t block = size_t(count < kBlockBytes ? count : kBlockBytes);
        const ssize_t put = ::write(m_fd, in, block);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return 0;
        in += put;
        count -= uint64_t(put);
    }
    return 1;
}
