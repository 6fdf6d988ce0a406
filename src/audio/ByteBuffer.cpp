#include "ByteBuffer.h"

#include <cstdlib>
#include <cstring>

#include "Archive.h"
#include "BlockPool.h"
#include "File.h"

namespace {

// Blocks of CBlockPool::kMinBytes and more come from the pool (which keeps freed ones for
// the next buffer, up to a size); smaller ones from the heap. The capacity tells which kind a buffer
// holds: it is the size asked for when the block was obtained.
bool IsPooled(size_t capacity)
{
    return capacity >= CBlockPool::kMinBytes;
}

void* NewStorage(size_t bytes)
{
    return IsPooled(bytes) ? CBlockPool::Allocate(bytes) : std::malloc(bytes);
}

void FreeStorage(void* block, size_t capacity)
{
    if (IsPooled(capacity))
        CBlockPool::Release(block);
    else
        std::free(block);
}

// realloc's contract over both kinds of block: the first `keep` bytes stay, and when
// memory runs out the result is null and the old block is untouched.
void* ResizeStorage(void* block, size_t capacity, size_t keep, size_t bytes)
{
    if (!IsPooled(capacity) && !IsPooled(bytes))
        return std::realloc(block, bytes);
    if (IsPooled(capacity) && IsPooled(bytes)) {
        // A pooled block that holds the new size, and is not mostly left unused by it,
        // stays where it is.
        const size_t usable = CBlockPool::GetSize(block);
        if (usable >= bytes && usable / 2 <= bytes)
            return block;
    }
    void* fresh = NewStorage(bytes);
    if (fresh == nullptr)
        return nullptr;
    std::memcpy(fresh, block, keep < bytes ? keep : bytes);
    FreeStorage(block, capacity);
    return fresh;
}

}  // namespace

CByteBuffer::~CByteBuffer()
{
    Free();
}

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
        return 0;  // the capacity could not be recorded
    if (data != nullptr && capacity >= n && capacity <= wanted) {
        size = n;
        return 1;
    }
    void* block = data != nullptr ? ResizeStorage(data, capacity, size, size_t(wanted)) : NewStorage(size_t(wanted));
    if (block == nullptr)
        return 0;  // the old block stays in place; a buffer without one stays empty
    data = static_cast<uint8_t*>(block);
    size = n;
    capacity = uint32_t(wanted);
    return 1;
}

int CByteBuffer::SetSizeFill(uint32_t n, int byte)
{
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
    if (count > size - start)
        count = size - start;
    std::memset(data + start, byte & 0xFF, count);
    return 1;
}

void CByteBuffer::Free()
{
    FreeStorage(data, capacity);
    data = nullptr;
    size = 0;
    capacity = 0;
}

int CByteBuffer::ReadFile(const std::string& path)
{
    CFile file;
    if (!file.OpenRead(path))
        return 0;
    Free();
    const uint64_t length = file.GetLength();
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
