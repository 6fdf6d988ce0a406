#pragma once
// A small file layer over the POSIX calls: one object per open file, closed by its
// destructor. Reads and writes go in large blocks, and a transfer that stops part way
// (end of file, a full disk, a signal we cannot resume from) is a failure, never a short
// result presented as complete. A folder is never opened as a file.

#include <cstdint>
#include <string>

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
    // Closes the file; returns 0 when the system reports a failure while closing (for a
    // written file that can mean lost data). Closing a closed object returns 1.
    int Close();

    bool IsOpen() const { return m_fd >= 0; }
    // What OpenRead found in the file's status: its length in bytes, and its identity
    // (device and inode: two paths to one file give the same pair). 0 when not open.
    uint64_t GetOpenLength() const { return m_openLength; }
    uint64_t GetDevice() const { return m_device; }
    uint64_t GetInode() const { return m_inode; }
    // Reads exactly count bytes from the current position. Returns 1 when all were read,
    // 0 on an error or when the file ends first.
    [[nodiscard]] int ReadAll(void* target, uint64_t count);
    // Reads exactly count bytes at offset without using or moving the file position.
    // Returns 1 when all were read, 0 on an error (errno set) or when the file ends first.
    [[nodiscard]] int ReadAt(uint64_t offset, void* target, uint64_t count);
    // Writes exactly count bytes at the current position. Returns 1 when all were written.
    [[nodiscard]] int WriteAll(const void* source, uint64_t count);

private:
    int m_fd = -1;
    uint64_t m_openLength = 0;
    uint64_t m_device = 0;
    uint64_t m_inode = 0;
};
