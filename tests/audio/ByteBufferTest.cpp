#include <gtest/gtest.h>

#include <fstream>
#include <sys/resource.h>

#include "Archive.h"
#include "ByteBuffer.h"
#include "PointerVector.h"
#include "WavBytes.h"

namespace {}   // namespace

TEST(ByteBuffer, SetSizeKeepsBytesAndReleasesAtZero)
{
    CByteBuffer b;
    ASSERT_EQ(1, b.SetSizeFill(4, 0xAB));
    const uint8_t* before = b.data;
    EXPECT_EQ(1, b.SetSize(4));   // the same size again: no reallocation
    EXPECT_EQ(before, b.data);
    ASSERT_EQ(1, b.SetSizeFill(6, 0x1CD));   // only the added bytes, low 8 bits of the value
    EXPECT_EQ((Bytes{0xAB, 0xAB, 0xAB, 0xAB, 0xCD, 0xCD}), FromBuffer(b));
    EXPECT_EQ(6u, b.capacity);
    ASSERT_EQ(1, b.SetSizeFill(2, 0x00));   // shrinking keeps the first bytes
    EXPECT_EQ((Bytes{0xAB, 0xAB}), FromBuffer(b));
    EXPECT_EQ(1, b.SetSize(0));
    EXPECT_EQ(nullptr, b.data);
    EXPECT_EQ(0u, b.size);
    EXPECT_EQ(0u, b.capacity);
}

TEST(ByteBuffer, FillBytesClipsAndRejectsStartPastEnd)
{
    CByteBuffer empty;
    EXPECT_EQ(1, empty.FillBytes(5, 5, 1));   // nothing to fill: success without effect

    struct SCase
    {
        uint32_t start, count;
        int result;
        Bytes after;
    };
    const SCase cases[] = {
        {0, 2, 1, {7, 7, 0, 0}},
        {2, 100, 1, {0, 0, 7, 7}},   // clipped to the end
        {3, 0, 1, {0, 0, 0, 0}},
        {4, 1, 0, {0, 0, 0, 0}},   // start equal to the size
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.start);
        CByteBuffer b;
        ASSERT_EQ(1, b.SetSizeFill(4, 0));
        EXPECT_EQ(c.result, b.FillBytes(c.start, c.count, 7));
        EXPECT_EQ(c.after, FromBuffer(b));
    }
}

// A failed reallocation must leave the old block, size and capacity in place. The address
// space limit is set in a child process so that the rest of the run keeps its memory.
TEST(ByteBufferDeathTest, FailedGrowthLeavesBufferAsItWas)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizers reserve address space of their own";
#endif
    auto child = [] {
        CByteBuffer b;
        if (!b.SetSizeFill(16, 0x5A))
            std::exit(10);
        uint8_t* data = b.data;
        const rlimit limit{512u << 20, 512u << 20};
        setrlimit(RLIMIT_AS, &limit);
        const bool unchanged =
            b.SetSize(0xF0000000u) == 0 && b.data == data && b.size == 16 && b.capacity == 16 && b.data[15] == 0x5A;
        CByteBuffer fresh;
        const bool freshEmpty = fresh.SetSize(0xF0000000u) == 0 && fresh.data == nullptr && fresh.size == 0;
        std::exit(unchanged && freshEmpty ? 0 : 1);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}

class ByteBufferFile : public testing::Test
{
protected:
    CTempFolder m_folder;
};

TEST_F(ByteBufferFile, WriteThenReadGivesTheSameBytes)
{
    CByteBuffer out;
    ASSERT_EQ(1, out.SetSize(300000));
    for (uint32_t i = 0; i < out.size; ++i)
        out.data[i] = uint8_t(i * 7);
    const std::string path = m_folder.File("a.bin");
    WriteBytes(path, Bytes(1000000, 9));   // an existing, longer file is truncated
    ASSERT_EQ(1, out.WriteFile(path));
    EXPECT_EQ(FromBuffer(out), ReadBytes(path));

    CByteBuffer in;
    ASSERT_EQ(1, in.ReadFile(path));
    EXPECT_EQ(FromBuffer(out), FromBuffer(in));
}

TEST_F(ByteBufferFile, EmptyFilesAndFailures)
{
    const std::string emptyPath = m_folder.File("empty.bin");
    WriteBytes(emptyPath, {});
    CByteBuffer b;
    ASSERT_EQ(1, b.SetSizeFill(3, 1));
    EXPECT_EQ(1, b.ReadFile(emptyPath));   // an empty file: success, empty buffer
    EXPECT_EQ(nullptr, b.data);
    EXPECT_EQ(0u, b.size);

    // A file that cannot be opened, or a folder, leaves the buffer unchanged.
    ASSERT_EQ(1, b.SetSizeFill(3, 1));
    EXPECT_EQ(0, b.ReadFile(m_folder.File("missing.bin")));
    EXPECT_EQ(0, b.ReadFile(m_folder.Path()));
    EXPECT_EQ((Bytes{1, 1, 1}), FromBuffer(b));

    EXPECT_EQ(0, b.WriteFile(m_folder.Path()));            // a folder is not a file
    EXPECT_EQ(0, b.WriteFile(m_folder.File("no/such")));   // nor is a missing folder's child
    CByteBuffer empty;
    EXPECT_EQ(0, empty.WriteFile(m_folder.File("never.bin")));
    EXPECT_FALSE(std::filesystem::exists(m_folder.File("never.bin")));
}

TEST(ByteBufferFileDevice, WriteFailurePartWayIsReported)
{
    // /dev/full accepts the open and refuses every byte.
    CByteBuffer b;
    ASSERT_EQ(1, b.SetSizeFill(100, 1));
    EXPECT_EQ(0, b.WriteFile("/dev/full"));
}

namespace {

class CMemoryArchive : public CArchive
{
public:
    explicit CMemoryArchive(bool storing) : m_storing(storing) {}
    bool IsStoring() const override { return m_storing; }
    int Write(const void* source, uint32_t count) override
    {
        const auto* p = static_cast<const uint8_t*>(source);
        bytes.insert(bytes.end(), p, p + count);
        return 1;
    }
    uint32_t Read(void* target, uint32_t count) override
    {
        count = std::min<uint32_t>(count, uint32_t(bytes.size() - m_read));
        std::copy_n(bytes.begin() + m_read, count, static_cast<uint8_t*>(target));
        m_read += count;
        return count;
    }
    Bytes bytes;

private:
    bool m_storing;
    size_t m_read = 0;
};

}   // namespace

TEST(ByteBuffer, SerializeMovesTheBytesButNotTheSize)
{
    CByteBuffer b;
    ASSERT_EQ(1, b.SetSizeFill(3, 4));
    CMemoryArchive store(true);
    b.Serialize(store);
    EXPECT_EQ((Bytes{4, 4, 4}), store.bytes);

    CMemoryArchive load(false);
    load.bytes = {1, 2, 3, 9};
    CByteBuffer sized;
    ASSERT_EQ(1, sized.SetSizeFill(3, 0));
    sized.Serialize(load);
    EXPECT_EQ((Bytes{1, 2, 3}), FromBuffer(sized));
}

TEST(PointerVector, InsertAtClampsTheIndexAndRejectsEmptyCounts)
{
    int a = 0, b = 0, c = 0;
    CPointerVector v;
    EXPECT_EQ(-1, v.InsertAt(0, 0));
    EXPECT_EQ(-1, v.InsertAt(0, -1));
    EXPECT_EQ(0, v.AppendSlots(1));
    EXPECT_EQ(1, v.SetAt(0, &b));
    EXPECT_EQ(0, v.InsertAt(-5, 1));   // below 0: at the front
    EXPECT_EQ(1, v.SetAt(0, &a));
    EXPECT_EQ(2, v.InsertAt(99, 2));   // past the end: appended
    EXPECT_EQ(1, v.SetAt(3, &c));
    ASSERT_EQ(4, v.GetCount());
    EXPECT_EQ(&a, v.GetAt(0));
    EXPECT_EQ(&b, v.GetAt(1));
    EXPECT_EQ(nullptr, v.GetAt(2));   // inserted slots are null
    EXPECT_EQ(&c, v.GetAt(3));
    EXPECT_EQ(nullptr, v.GetAt(-1));
    EXPECT_EQ(nullptr, v.GetAt(4));
    EXPECT_EQ(0, v.SetAt(4, &a));
    EXPECT_EQ(0, v.SetAt(-1, &a));
}

TEST(PointerVector, GrowsBySixteenSlots)
{
    int x = 0;
    CPointerVector v;
    for (int i = 0; i < 17; ++i)
        ASSERT_EQ(1, v.SetAt(v.AppendSlots(1), &x));
    EXPECT_EQ(32, v.GetCapacity());
    EXPECT_EQ(16, v.InsertAt(16, 40));   // 17 + 40 = 57 slots need 64
    EXPECT_EQ(64, v.GetCapacity());
    EXPECT_EQ(&x, v.GetAt(56));   // the slot moved up by 40
    v.Free();
    EXPECT_EQ(0, v.GetCount());
    EXPECT_EQ(0, v.GetCapacity());
}
