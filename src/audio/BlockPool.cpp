#include "BlockPool.h"

#include "Checkpoint.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <system_error>
#include <thread>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DUOSPLIT_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(DUOSPLIT_ASAN)
#define DUOSPLIT_ASAN 1
#endif
#ifdef DUOSPLIT_ASAN
#include <sanitizer/asan_interface.h>
#define POISON(block, bytes) ASAN_POISON_MEMORY_REGION(block, bytes)
#define UNPOISON(block, bytes) ASAN_UNPOISON_MEMORY_REGION(block, bytes)
#else
#define POISON(block, bytes) ((void)(block), (void)(bytes))
#define UNPOISON(block, bytes) ((void)(block), (void)(bytes))
#endif

namespace {

constexpr size_t kPage = size_t(4) << 10;
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kHugeMin = size_t(4) << 20;
// Blocks from this size on are never kept: see the header.
constexpr size_t kReturnMin = size_t(32) << 20;
constexpr size_t kPrefaultChunk = size_t(8) << 20;
constexpr size_t kHelperLead = 2;
// An output image holds the same frames as the file image it may reuse plus its header
// and INFO list: a few hundred bytes that must not cost a new block.
constexpr size_t kHeadroom = size_t(4) << 10;
// One stereo file needs three (image, two channels); a few more cost nothing.
constexpr int kMaxKept = 8;

struct SKept
{
    void* block;
    size_t bytes;
};

// The calling thread's kept blocks; freed when the thread ends.
struct SKeptBlocks
{
    SKept blocks[kMaxKept];
    int count = 0;
    bool ended = false;   // the thread is ending: blocks released now are freed at once

    void FreeAll()
    {
        for (int i = 0; i < count; ++i) {
            UNPOISON(blocks[i].block, blocks[i].bytes);
            std::free(blocks[i].block);
        }
        count = 0;
    }
    ~SKeptBlocks()
    {
        FreeAll();
        ended = true;
    }
};

thread_local SKeptBlocks t_kept;

size_t RoundUp(size_t value, size_t unit)
{
    return (value + unit - 1) / unit * unit;
}

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// Makes every page of a range present and writable. The system is asked to do it in one
// call; a system too old for that gets one write per page (the contents are unspecified).
// Any other refusal (memory short) leaves the pages to be faulted in when they are used.
void FaultIn(char* start, size_t bytes)
{
    if (madvise(start, bytes, MADV_POPULATE_WRITE) == 0 || errno != EINVAL)
        return;
    volatile char* page = start;
    for (size_t at = 0; at < bytes; at += kPage)
        page[at] = 0;
}

// A load or a save fills its block front to back on one thread, and the first touch of
// each fresh page is most of what that costs. Two threads faulting the block in by chunks
// halve it. The calling thread passes a checkpoint before it starts and after each of its
// chunks, so a paused task stops here too; the helper keeps at most kHelperLead chunks
// ahead of the caller, so it stops soon after.
void Prefault(void* block, size_t bytes)
{
    PassCheckpoint();
    char* const start = static_cast<char*>(block);
    const size_t chunks = (bytes + kPrefaultChunk - 1) / kPrefaultChunk;
    std::atomic<size_t> next{0};         // the next chunk to fault in, whoever takes it
    std::atomic<size_t> callerDone{0};   // the caller's chunks; `chunks` once it has finished
    auto faultChunk = [&](size_t chunk) {
        const size_t at = chunk * kPrefaultChunk;
        FaultIn(start + at, std::min(kPrefaultChunk, bytes - at));
    };
    auto helperWork = [&] {
        for (size_t done = 0;; ++done) {
            for (size_t seen = callerDone.load(); seen < chunks && done >= seen + kHelperLead;
                 seen = callerDone.load())
                callerDone.wait(seen);
            const size_t chunk = next.fetch_add(1);
            if (chunk >= chunks)
                return;
            faultChunk(chunk);
        }
    };
    std::thread helper;
    try {
        helper = std::thread(helperWork);
    } catch (const std::system_error&) {
        // No thread to be had: the caller faults the whole block in alone.
    }
    for (size_t chunk = next.fetch_add(1); chunk < chunks; chunk = next.fetch_add(1)) {
        faultChunk(chunk);
        callerDone.fetch_add(1);
        callerDone.notify_one();
        PassCheckpoint();
    }
    callerDone.store(chunks);
    callerDone.notify_one();
    if (helper.joinable())
        helper.join();
}

void* NewBlock(size_t bytes)
{
    const size_t wanted = bytes + kHeadroom;
    if (wanted < bytes)
        return nullptr;
    if (wanted < kHugeMin)
        return std::malloc(RoundUp(wanted, kPage));
    // Huge pages cut the cost of touching fresh memory; the system here grants them only
    // on request. Advice, so failure is harmless.
    const size_t rounded = RoundUp(wanted, kHugePage);
    void* block = std::aligned_alloc(kHugePage, rounded);
    if (block == nullptr)
        return nullptr;
#ifdef MADV_HUGEPAGE
    madvise(block, rounded, MADV_HUGEPAGE);
#endif
    if (rounded >= kReturnMin)
        Prefault(block, rounded);
    return block;
}

}  // namespace

void* CBlockPool::Allocate(size_t bytes)
{
    SKeptBlocks& kept = t_kept;
    int best = -1;
    for (int i = 0; i < kept.count; ++i) {
        if (kept.blocks[i].bytes >= bytes && (best < 0 || kept.blocks[i].bytes < kept.blocks[best].bytes))
            best = i;
    }
    if (best < 0) {
        // Nothing kept is big enough: a bigger file has come. Give the small blocks back
        // first, so that they do not add to its peak.
        kept.FreeAll();
        return NewBlock(bytes);
    }
    const SKept found = kept.blocks[best];
    kept.blocks[best] = kept.blocks[--kept.count];
    UNPOISON(found.block, found.bytes);
    return found.block;
}

void CBlockPool::Release(void* block)
{
    if (block == nullptr)
        return;
    SKeptBlocks& kept = t_kept;
    const size_t bytes = malloc_usable_size(block);
    if (kept.ended || kept.count == kMaxKept || bytes >= kReturnMin) {
        std::free(block);
        return;
    }
    POISON(block, bytes);
    kept.blocks[kept.count++] = SKept{block, bytes};
}

size_t CBlockPool::GetSize(void* block)
{
    return block != nullptr ? malloc_usable_size(block) : 0;
}

void CBlockPool::ReleaseKept()
{
    t_kept.FreeAll();
}

int CBlockPool::GetKeptCount()
{
    return t_kept.count;
}

size_t CBlockPool::GetKeptBytes()
{
    size_t total = 0;
    for (int i = 0; i < t_kept.count; ++i)
        total += t_kept.blocks[i].bytes;
    return total;
}
