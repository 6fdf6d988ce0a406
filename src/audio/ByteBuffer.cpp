/*
 * Keeps one malloc block whose size and capacity are tracked apart, so that small changes of size
 * can reuse it. SetSize is where storage is allocated, and the filling and file-reading paths go
 * through it; Free drops the block. Archive and file transfers move exactly size bytes, leaving
 * the reserve out.
 */
#include "ByteBuffer.h"

#include <cstdlib>
#include <cstring>

#include "Archive.h"
#include "File.h"

CByteBuffer::~CByteBuffer() { Free(); }

void CByteBuffer::Serialize(CArchive& archive)
{
    if (data == nullptr || size == 0)
        return;
    if (archive.IsStoring())
        archive.Write(data, size);
    else
        archive.Read(data, size);
}

int CByteBuffer::SetSize(uint32_t n)
{
    if (n == 0) {
        Free();
        return 1;
    }
    const uint64_t wanted = uint64_t(n) + reserve;
    if (wanted > UINT32_MAX)
        return 0;   // the capacity could not be recorded
    // With reserve 100 and capacity 1100, n = 1050 keeps the block (1100 lies within 1050 to
    // 1150), while n = 900 reallocates to 1000.
    if (data != nullptr && capacity >= n && capacity <= wanted) {
        size = n;
        return 1;
    }
    void* block = std::realloc(data, size_t(wanted));   // realloc(nullptr, n) allocates
    if (block == nullptr)
        return 0;   // the old block stays in place; a buffer without one stays empty
    data = static_cast<uint8_t*>(block);
    size = n;
    capacity = uint32_t(wanted);
    return 1;
}

int CByteBuffer::SetSizeFill(uint32_t n, int byte)
{
    // Taken first because SetSize overwrites size.
    const uint32_t oldSize = size;
    if (!SetSize(n))
        return 0;
    if (n > oldSize)
        return FillBytes(oldSize, n - oldSize, byte);
    return 1;
}

int CByteBuffer::FillBytes(uint32_t start, uint32_t count, int byte)
{
    if (size == 0)
        return 1;
    if (data == nullptr || start >= size)
        return 0;
    // The subtraction cannot wrap, as start < size here, whereas start + count could.
    if (count > size - start)
        count = size - start;
    std::memset(data + start, byte & 0xFF, count);
    return 1;
}

void CByteBuffer::Free()
{
    std::free(data);
    data = nullptr;
    size = 0;
    capacity = 0;
}

int CByteBuffer::ReadFile(const std::string& path)
{
    CFile file;
    if (!file.OpenRead(path))
        return 0;
    // Freed before SetSize, so that realloc has no old bytes to copy and the two blocks never
    // coexist.
    Free();
    const uint64_t length = file.GetOpenLength();
    // Sizes are 32-bit here: a bigger file is refused rather than read in part.
    if (length > UINT32_MAX || !SetSize(uint32_t(length)))
        return 0;
    if (!file.ReadAll(data, size)) {
        Free();
        return 0;
    }
    return 1;
}

int CByteBuffer::WriteFile(const std::string& path) const
{
    if (data == nullptr || size == 0)
        return 0;
    CFile file;
    if (!file.Create(path))
        return 0;
    if (!file.WriteAll(data, size)) {
        file.Close();
        return 0;
    }
    return file.Close();
}
