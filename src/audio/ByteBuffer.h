#pragma once
// A growable block of bytes that reads a whole file in and writes itself out as a whole
// file. Users read `data` and `size` directly; they change them only through the
// operations. Operations that can fail return 1 on success and 0 on failure; none throws.

#include <cstdint>
#include <string>

class CArchive;

class CByteBuffer
{
public:
    CByteBuffer() = default;
    CByteBuffer(const CByteBuffer&) = delete;
    CByteBuffer& operator=(const CByteBuffer&) = delete;
    // Storing: writes the size bytes of data (nothing when empty). Loading: reads size
    // bytes into the existing storage (nothing when empty); the size itself is not stored,
    // so a loading caller sizes the buffer first.
    virtual void Serialize(CArchive& archive);
    virtual ~CByteBuffer();

    // Sets the size. n = 0 frees the storage. Storage is reallocated to n + reserve bytes
    // unless the capacity already lies in [n, n + reserve]. New bytes are not initialised.
    // On failure nothing changes (a buffer without storage stays empty).
    [[nodiscard]] int SetSize(uint32_t n);
    // SetSize, then sets the bytes added beyond the old size to the low 8 bits of byte.
    [[nodiscard]] int SetSizeFill(uint32_t n, int byte);
    // Sets count bytes from start to byte, count clipped to the end. An empty buffer:
    // success without effect; start >= size: failure.
    [[nodiscard]] int FillBytes(uint32_t start, uint32_t count, int byte);
    // Releases the storage: data null, size 0, capacity 0 (reserve kept).
    void Free();

    // Replaces the contents with the whole file. Failure to open (a missing file, a folder)
    // leaves the buffer unchanged; any later failure (a file of 4 GiB or more, no memory,
    // a read that ends early) leaves it empty. An empty file gives an empty buffer.
    [[nodiscard]] int ReadFile(const std::string& path);
    // Creates or truncates the file and writes the whole contents. An empty buffer fails
    // and creates no file. A write or close that fails part way is a failure.
    [[nodiscard]] int WriteFile(const std::string& path) const;

    uint8_t* data = nullptr;   // null when the buffer is empty
    uint32_t size = 0;         // bytes in use
    uint32_t reserve = 0;      // bytes allocated beyond the size; nothing here changes it
    uint32_t capacity = 0;     // bytes allocated
};
