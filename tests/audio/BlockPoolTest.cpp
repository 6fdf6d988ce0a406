// The pool behind CByteBuffer's big blocks: a freed block serves the next buffer that
// fits it, contents survive every kind of resize, and a request that nothing kept fits
// hands the kept blocks back before the system is asked for more.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "BlockPool.h"
#include "ByteBuffer.h"
#include "Checkpoint.h"

namespace {

constexpr uint32_t kMiB = 1u << 20;

class BlockPool : public testing::Test
{
protected:
    void SetUp() override { CBlockPool::ReleaseKept(); }
    void TearDown() override { CBlockPool::ReleaseKept(); }
};

// What a split does: the file image is freed after loading, and each output image (half
// its size for 16-bit stereo, a little more than its size for 8-bit stereo) takes its block.
TEST_F(BlockPool, FreedBlockServesTheNextBufferThatFits)
{
    const uint32_t image = 10 * kMiB;
    for (uint32_t output : {image / 2, image + 300}) {
        SCOPED_TRACE(output);
        CByteBuffer first;
        ASSERT_EQ(1, first.SetSize(image));
        const uint8_t* block = first.data;
        first.Free();
        EXPECT_EQ(1, CBlockPool::GetKeptCount());

        CByteBuffer second;
        ASSERT_EQ(1, second.SetSize(output));
        EXPECT_EQ(block, second.data);
        EXPECT_EQ(output, second.capacity);
        EXPECT_EQ(0, CBlockPool::GetKeptCount());
    }
}

TEST_F(BlockPool, RequestThatNothingKeptFitsFreesTheKeptBlocks)
{
    CByteBuffer a, b;
    ASSERT_EQ(1, a.SetSize(kMiB));
    ASSERT_EQ(1, b.SetSize(2 * kMiB));
    a.Free();
    b.Free();
    EXPECT_EQ(2, CBlockPool::GetKeptCount());
    EXPECT_GE(CBlockPool::GetKeptBytes(), size_t(3) * kMiB);

    CByteBuffer bigger;
    ASSERT_EQ(1, bigger.SetSize(8 * kMiB));
    EXPECT_EQ(0, CBlockPool::GetKeptCount());
    EXPECT_EQ(0u, CBlockPool::GetKeptBytes());
}

// Big blocks are never kept, and freeing one leaves the small kept blocks alone. A big
// block is faulted in by two threads when it is made, passing the calling thread's
// checkpoints (a paused task is held there); every byte of it is usable.
TEST_F(BlockPool, BigBlocksGoBackToTheSystem)
{
    CByteBuffer small;
    ASSERT_EQ(1, small.SetSize(kMiB));
    small.Free();
    ASSERT_EQ(1, CBlockPool::GetKeptCount());

    int checkpoints = 0;
    SetThreadCheckpoint([](void* count) { ++*static_cast<int*>(count); }, &checkpoints);
    CByteBuffer big;
    const bool sized = big.SetSize(64 * kMiB) == 1;
    SetThreadCheckpoint(nullptr, nullptr);
    ASSERT_TRUE(sized);
    EXPECT_GE(checkpoints, 1);
    std::memset(big.data, 0x5A, big.size);
    EXPECT_EQ(0x5A, big.data[big.size - 1]);
    big.Free();
    EXPECT_EQ(0, CBlockPool::GetKeptCount());   // the small block made way for the big one
    EXPECT_EQ(0u, CBlockPool::GetKeptBytes());
}

// Resizes within the pool, out of it and into it keep the bytes up to the smaller size.
TEST_F(BlockPool, ResizeKeepsTheBytesAcrossKindsOfBlock)
{
    struct SCase { uint32_t from, to; };
    const SCase cases[] = {
        {100, 3 * kMiB},            // heap block into the pool
        {3 * kMiB, 100},            // pooled block back to the heap
        {3 * kMiB, 2 * kMiB},       // shrinking within its block
        {3 * kMiB, 40 * kMiB},      // growing past its block
        {64 * 1024 - 1, 64 * 1024}, // the boundary itself
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        CByteBuffer b;
        ASSERT_EQ(1, b.SetSize(c.from));
        for (uint32_t i = 0; i < c.from; ++i)
            b.data[i] = uint8_t(i * 31 + 7);
        ASSERT_EQ(1, b.SetSize(c.to));
        EXPECT_EQ(c.to, b.size);
        EXPECT_EQ(c.to, b.capacity);
        const uint32_t kept = std::min(c.from, c.to);
        uint32_t wrong = 0;
        for (uint32_t i = 0; i < kept; ++i)
            wrong += b.data[i] != uint8_t(i * 31 + 7);
        EXPECT_EQ(0u, wrong);
        b.data[c.to - 1] = 1;   // the whole new size is usable (AddressSanitizer checks)
    }
}

// Kept blocks belong to the thread that freed them and go back to the system with it.
TEST_F(BlockPool, BlocksAreKeptPerThread)
{
    int keptOnWorker = -1, keptAfterRelease = -1;
    std::thread worker([&] {
        CByteBuffer b;
        EXPECT_EQ(1, b.SetSize(kMiB));
        b.Free();
        keptOnWorker = CBlockPool::GetKeptCount();
        CBlockPool::ReleaseKept();
        keptAfterRelease = CBlockPool::GetKeptCount();
        EXPECT_EQ(1, b.SetSize(kMiB));
    });   // b's block is released while the thread ends
    worker.join();
    EXPECT_EQ(1, keptOnWorker);
    EXPECT_EQ(0, keptAfterRelease);
    EXPECT_EQ(0, CBlockPool::GetKeptCount());
}

}  // namespace
