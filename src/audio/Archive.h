#pragma once
// The smallest archive a serialisable object needs: a direction and raw byte transfer.
// A concrete archive (a file, a memory block) implements it; nothing in the core does yet.

#include <cstdint>

class CArchive
{
public:
    virtual ~CArchive() = default;
    // True while the archive is storing (objects write to it), false while loading.
    virtual bool IsStoring() const = 0;
    // Stores count bytes. Returns 1 on success, 0 on failure.
    virtual int Write(const void* source, uint32_t count) = 0;
    // Loads up to count bytes; returns the number of bytes loaded.
    virtual uint32_t Read(void* target, uint32_t count) = 0;
};
