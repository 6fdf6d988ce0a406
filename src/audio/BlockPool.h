#pragma once
// CBlockPool: where CByteBuffer gets its blocks of kMinBytes and more. Touching fresh
// memory is most of what a split costs (the system clears every new page before the
// program sees it), so freed blocks are kept, per thread, and handed out again: the next
// file of a batch of small files takes the blocks of the last one.
//
// A request takes the smallest kept block that holds it. When none does, every kept block
// is freed before the system is asked for a new one, so a run's peak stays that of its
// biggest file. New blocks carry a little headroom (an output image is a few hundred bytes
// longer than the file image of the same 8-bit stereo frames), and blocks of 4 MiB and
// more are aligned to and rounded up to 2 MiB and advised as huge pages.
//
// Blocks of 32 MiB and more work the other way. They are faulted in by two threads when
// they are made, which halves the cost of the first touch, and they go back to the system
// as soon as they are freed. Pages the system got back a moment ago cost little to hand
// out again, and a save's file cache takes them too: the file image freed after a load
// serves the output image and the pages its write fills, which would otherwise all be
// fresh, touched by one thread inside the write.
//
// Blocks are malloc blocks; kept ones are freed by ReleaseKept and when the thread ends.
// Under AddressSanitizer a kept block is poisoned until it is handed out again.
#include <cstddef>

class CBlockPool
{
public:
    static constexpr size_t kMinBytes = size_t(64) << 10;

    // A block of at least bytes (meant for bytes >= kMinBytes), kept or new; its contents
    // are unspecified. Null when memory runs out.
    static void* Allocate(size_t bytes);
    // Takes back a block from Allocate for reuse; null is ignored.
    static void Release(void* block);
    // The usable size of a block from Allocate.
    static size_t GetSize(void* block);
    // Frees every block that the calling thread keeps.
    static void ReleaseKept();
    // How many blocks, and how many bytes, the calling thread keeps.
    static int GetKeptCount();
    static size_t GetKeptBytes();
};
