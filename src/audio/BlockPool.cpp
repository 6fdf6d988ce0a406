#include "BlockPool.h"

#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>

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
#ifdef MADV_HUGEPAGE
    if (block != nullptr)
        madvise(block, rounded, MADV_HUGEPAGE);
#endif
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
    if (kept.ended || kept.count == kMaxKept) {
        std::free(block);
        return;
    }
    const size_t bytes = malloc_usable_size(block);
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
