// Every long loop of loading, converting and writing passes a checkpoint at least once a
// block, so that a paused task stops within one block wherever it stands: at most 64k
// samples converted, at most 8 MB read or written between two passes. The hook looks at
// the work itself (the converted prefix, the file's size) each time it is passed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sys/stat.h>

#include "Checkpoint.h"
#include "File.h"
#include "SampleChannel.h"
#include "WavBytes.h"

namespace {

constexpr uint64_t kBlockSamples = 65536;
constexpr uint64_t kBlockBytes = uint64_t(8) << 20;

// Counts the passes and the most work done between two of them; done() tells how much
// work is finished so far.
class CWorkProbe
{
public:
    explicit CWorkProbe(std::function<uint64_t()> done) : m_done(std::move(done))
    {
        SetThreadCheckpoint(&CWorkProbe::Hook, this);
    }
    ~CWorkProbe() { SetThreadCheckpoint(nullptr, nullptr); }

    // Also counts the stretch after the last pass.
    uint64_t LargestStretch()
    {
        Hook(this);
        --passes;
        return m_largest;
    }
    int passes = 0;

private:
    static void Hook(void* self)
    {
        auto* probe = static_cast<CWorkProbe*>(self);
        const uint64_t done = probe->m_done();
        probe->m_largest = std::max(probe->m_largest, done - probe->m_last);
        probe->m_last = done;
        ++probe->passes;
    }

    std::function<uint64_t()> m_done;
    uint64_t m_last = 0;
    uint64_t m_largest = 0;
};

// How far the non-zero prefix of n items reaches; items are filled in order, so the
// scan goes on from where it stopped last time.
std::function<uint64_t()> NonZeroPrefix(const uint8_t* items, size_t itemBytes, size_t stride, uint64_t n)
{
    auto reached = std::make_shared<uint64_t>(0);
    return [=] {
        const uint8_t zero[8] = {};
        while (*reached < n && std::memcmp(items + *reached * stride, zero, itemBytes) != 0)
            ++*reached;
        return *reached;
    };
}

// One sample of the given width whose value reads as non-zero.
void PutSample(uint8_t* p, uint16_t bits)
{
    const float single = 1000.0f;
    const double twice = 1000.0;
    switch (bits) {
    case 8: p[0] = 200; break;
    case 16: p[0] = 0x34; p[1] = 0x12; break;
    case 32: std::memcpy(p, &single, 4); break;   // this platform is little-endian
    default: std::memcpy(p, &twice, 8); break;
    }
}

struct SLayout
{
    uint16_t bits, channel, channels;
};
const SLayout kLayouts[] = {
    {8, 0, 1}, {8, 1, 2}, {16, 0, 1}, {16, 1, 2}, {32, 0, 2}, {64, 2, 3},
};

TEST(Checkpoints, ConversionsPassOnceEveryBlockOfSamples)
{
    const uint32_t frames = uint32_t(3 * kBlockSamples + 1234);
    for (const SLayout& l : kLayouts) {
        SCOPED_TRACE(testing::Message() << l.bits << " bits, channel " << l.channel << " of " << l.channels);
        const size_t align = size_t(l.channels) * l.bits / 8, width = l.bits / 8;
        Bytes pcm(frames * align);
        for (uint32_t f = 0; f < frames; ++f)
            for (uint16_t c = 0; c < l.channels; ++c)
                PutSample(&pcm[f * align + c * width], l.bits);

        // Reading: the samples converted so far are the non-zero prefix of a zeroed channel.
        using Read = int (CSampleChannel::*)(const uint8_t*, uint32_t, uint32_t, uint32_t, uint16_t, uint16_t,
                                              uint16_t);
        std::vector<Read> reads{&CSampleChannel::FromPCM};
        if (l.bits >= 32)
            reads.push_back(&CSampleChannel::FromFloatPCM);
        for (Read read : reads) {
            CSampleChannel channel;
            ASSERT_EQ(1, channel.Resize(frames, 1));
            CWorkProbe probe(NonZeroPrefix(reinterpret_cast<const uint8_t*>(channel.GetSamples()), 8, 8, frames));
            ASSERT_EQ(1, (channel.*read)(pcm.data(), 0, 0, frames, l.bits, l.channel, l.channels));
            EXPECT_LE(probe.LargestStretch(), kBlockSamples);
            EXPECT_GE(probe.passes, 4);
        }

        // Writing: the frames written so far are the non-zero prefix of a zeroed target.
        CSampleChannel channel;
        ASSERT_EQ(1, channel.Resize(frames, 0));
        ASSERT_EQ(1, channel.Fill(0, frames, 0.5));
        Bytes target(pcm.size(), 0);
        const size_t offset = size_t(l.channel) * width;
        CWorkProbe probe(NonZeroPrefix(target.data() + offset, width, align, frames));
        ASSERT_EQ(1, channel.ToPCM(target.data(), 0, 0, frames, l.bits, l.channel, l.channels));
        EXPECT_LE(probe.LargestStretch(), kBlockSamples);
        EXPECT_GE(probe.passes, 4);
    }
}

TEST(Checkpoints, FileTransfersPassOnceEveryBlockOfBytes)
{
    CTempFolder folder;
    const std::string path = folder.File("big.bin");
    const uint64_t size = 2 * kBlockBytes + 12345;
    const Bytes data(size, 0x5A);

    // Writing: what is written so far is the file's size.
    CFile out;
    ASSERT_EQ(1, out.Create(path));
    {
        CWorkProbe probe([&] {
            struct stat st;
            return stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
        });
        ASSERT_EQ(1, out.WriteAll(data.data(), size));
        EXPECT_LE(probe.LargestStretch(), kBlockBytes);
        EXPECT_GE(probe.passes, 3);
    }
    ASSERT_EQ(1, out.Close());

    // Reading: what is read so far is the non-zero prefix of a zeroed target.
    CFile in;
    ASSERT_EQ(1, in.OpenRead(path));
    Bytes back(size, 0);
    CWorkProbe probe(NonZeroPrefix(back.data(), 1, 1, size));
    ASSERT_EQ(1, in.ReadAll(back.data(), size));
    EXPECT_LE(probe.LargestStretch(), kBlockBytes);
    EXPECT_GE(probe.passes, 3);
    EXPECT_EQ(data, back);
}

}  // namespace
