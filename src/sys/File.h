#pragma once
// A small file layer over the POSIX calls: one object per open file, closed by its
// destructor. Reads and writes go in large blocks, and a transfer that stops part way
// (end of file, a full disk, a signal we cannot resume from) is a failure, never a short
// result presented as complete. A folder is never opened as a file.

#include <cstdint>
#include <string>
#include <sys/uio.h>
#include <utility>

class CFile
{
public:
    CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    virtual ~CFile();

    // Opens an existing regular file (not a folder) for reading. Returns 1 on success.
    [[nodiscard]] int OpenRead(const std::string& path);
    // Creates the file, or truncates an existing one, open for reading and writing.
    // Returns 1 on success; a folder fails.
    [[nodiscard]] int Create(const std::string& path);
    // Creates a new file for writing; fails (EEXIST) when the name is taken by anything,
    // a symbolic link included. mode is the permission before the umask.
    [[nodiscard]] int CreateNew(const std::string& path, unsigned mode);
    // Takes over fd, an open descriptor, and reads its status as OpenRead does (a folder
    // is taken too: the caller has looked at what it opened). Returns 1; 0 (fd closed)
    // when its status cannot be read.
    [[nodiscard]] int Attach(int fd);
    // Closes the file; returns 0 when the system reports a failure while closing (for a
    // written file that can mean lost data). Closing a closed object returns 1.
    int Close();

    bool IsOpen() const { return m_fd >= 0; }
    // The open descriptor, for the calls this class does not wrap (flock, fchmod); -1
    // when closed. It stays owned by this object.
    int Descriptor() const { return m_fd; }
    // The one way to learn a file's length: opened for reading as OpenRead does (so a
    // file we may not read, a folder or a missing file give 0), 64-bit.
    static uint64_t LengthOf(const std::string& path);
    // A file's identity, device and inode, as stat finds it through links: two names of
    // one file give the same pair. False when the path names nothing (a dangling link).
    using SFileId = std::pair<uint64_t, uint64_t>;
    static bool IdentityOf(const std::string& path, SFileId& id);
    // What OpenRead (or Attach) found in the file's status: its length in bytes, its
    // identity (device and inode: two paths to one file give the same pair) and whether
    // it is a regular file. 0 (false) when not open.
    uint64_t GetOpenLength() const { return m_openLength; }
    uint64_t GetDevice() const { return m_device; }
    uint64_t GetInode() const { return m_inode; }
    bool IsRegularFile() const { return m_regular; }
    // Reads exactly count bytes from the current position. Returns 1 when all were read,
    // 0 on an error or when the file ends first.
    [[nodiscard]] int ReadAll(void* target, uint64_t count);
    // Reads exactly count bytes at offset without using or moving the file position.
    // Returns 1 when all were read, 0 on an error (errno set) or when the file ends first.
    [[nodiscard]] int ReadAt(uint64_t offset, void* target, uint64_t count);
    // Reads count bytes at offset, fewer only where the file ends, without moving the file
    // position. Returns the number of bytes read, or -1 on an error (errno set).
    [[nodiscard]] int64_t ReadUpTo(uint64_t offset, void* target, uint64_t count) const;
    // Writes exactly count bytes at the current position. Returns 1 when all were written;
    // 0 otherwise (errno set; EIO when the system took nothing and gave no reason).
    [[nodiscard]] int WriteAll(const void* source, uint64_t count);
    // Writes the count parts one after the other, as WriteAll does one buffer; the parts
    // are used up (their bases and lengths move on as bytes go out).
    [[nodiscard]] int WriteAllParts(iovec* parts, int count);
    // Forces the written data to the disk. Returns 1 on success.
    [[nodiscard]] int Sync();

private:
    int m_fd = -1;
    uint64_t m_openLength = 0;
    uint64_t m_device = 0;
    uint64_t m_inode = 0;
    bool m_regular = false;
};
