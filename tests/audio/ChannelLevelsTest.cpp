// How loud each channel is, and which are silent or copies of a lower one, measured in one
// reading of files whose levels are known beforehand.
#include "ChannelLevels.h"
#include "ChannelWatch.h"
#include "WavBytes.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// One encoding: its format chunk, and the bytes of the samples the test writes with the
// values the reader gives them.
struct SEncoding
{
    const char* name;
    uint16_t tag;
    uint16_t bits;
    uint16_t subTag;
    Bytes zero;      // a sample of value 0; empty when the encoding has none
    Bytes loud;      // value +loudValue
    Bytes loudNeg;   // value -loudValue
    Bytes tiny;      // the smallest value above 0
    double loudValue;
    double tinyValue;
};

Bytes Le(uint64_t v, int n)
{
    Bytes b(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        b[size_t(i)] = uint8_t(v >> (8 * i));
    return b;
}
Bytes F32(float f) { return Le(std::bit_cast<uint32_t>(f), 4); }
Bytes F64(double d) { return Le(std::bit_cast<uint64_t>(d), 8); }

const SEncoding kEncodings[] = {
    {"u8", 1, 8, 0, {0x80}, {0x80 + 100}, {0x80 - 100}, {0x81}, 100 * (1.0 / 127), 1 * (1.0 / 127)},
    {"s16", 1, 16, 0, Le(0, 2), Le(20000, 2), Le(uint16_t(-20000), 2), Le(1, 2), 20000 * (1.0 / 32767),
     1 * (1.0 / 32767)},
    // -32768 reads as a little past full scale
    {"s16 min", 1, 16, 0, Le(0, 2), Le(uint16_t(-32768), 2), Le(uint16_t(-32768), 2), Le(1, 2), 32768 * (1.0 / 32767),
     1 * (1.0 / 32767)},
    {"s12 in 16", 1, 12, 0, Le(0, 2), Le(0x4000, 2), Le(uint16_t(-0x4000), 2), Le(0x10, 2), 16384 * (1.0 / 32767),
     16 * (1.0 / 32767)},
    {"s24", 1, 24, 0, Le(0, 3), Le(8000000, 3), Le(uint32_t(-8000000), 3), Le(1, 3), 8000000 * (1.0 / 8388607),
     1 * (1.0 / 8388607)},
    {"s24 extensible", 0xFFFE, 24, 1, Le(0, 3), Le(8388607, 3), Le(uint32_t(-8388607), 3), Le(1, 3), 1.0,
     1 * (1.0 / 8388607)},
    {"s32", 1, 32, 0, Le(0, 4), Le(2000000000, 4), Le(uint32_t(-2000000000), 4), Le(1, 4),
     2000000000 * (1.0 / 2147483647), 1 * (1.0 / 2147483647)},
    {"s64", 1, 64, 0, Le(0, 8), Le(uint64_t(1) << 62, 8), Le(uint64_t(-(int64_t(1) << 62)), 8), Le(1 << 12, 8),
     double((long double)(uint64_t(1) << 62) / 9223372036854775807.0L), double(4096.0L / 9223372036854775807.0L)},
    {"f32", 3, 32, 0, F32(0.0f), F32(0.75f), F32(-0.75f), F32(1e-30f), 0.75, double(1e-30f)},
    {"f32 -0 is zero", 3, 32, 0, F32(-0.0f), F32(1.5f), F32(-1.5f), F32(0.25f), 1.5, 0.25},
    {"f64", 3, 64, 0, F64(0.0), F64(0.5), F64(-0.5), F64(1e-300), 0.5, 1e-300},
    // G.711: the loudest codes expand to 32256 (A-law) and 32124 (mu-law); A-law has no 0
    {"a-law", 6, 8, 0, {}, {0xAA}, {0x2A}, {0xD5}, 32256 * (1.0 / 32767), 8 * (1.0 / 32767)},
    {"mu-law", 7, 8, 0, {0xFF}, {0x80}, {0x00}, {0xFE}, 32124 * (1.0 / 32767), 8 * (1.0 / 32767)},
};

constexpr uint16_t kChannels = 6;
// Past three blocks of the reader, so that silence and identity are carried over blocks.
constexpr uint32_t kFrames = 100000;

// Channel 0: +L -L alternating (peak L, RMS L). Channel 1: +L 0 0 0 (peak L, RMS L/2).
// Channel 2: silence. Channel 3: channel 1 again. Channel 4: channel 1 but for its last
// sample. Channel 5: silence but for one tiny sample.
Bytes SixChannels(const SEncoding& e)
{
    const Bytes& zero = e.zero.empty() ? e.tiny : e.zero;
    Bytes data;
    auto put = [&](const Bytes& s) { data.insert(data.end(), s.begin(), s.end()); };
    for (uint32_t i = 0; i < kFrames; ++i) {
        put(i % 2 ? e.loudNeg : e.loud);
        const Bytes& pulse = i % 4 == 0 ? e.loud : zero;
        put(pulse);
        put(zero);
        put(pulse);
        put(i + 1 == kFrames ? e.loud : pulse);
        put(i == kFrames / 2 ? e.tiny : zero);
    }
    return data;
}

Bytes SixChannelFile(const SEncoding& e)
{
    Bytes fmt = FmtBody(e.tag, kChannels, 48000, e.bits, e.subTag);
    return MakeChunkedWav("RIFF", {{"fmt ", fmt}, {"data", SixChannels(e)}});
}

void ExpectNear(double expected, double actual)
{
    EXPECT_NEAR(expected, actual, std::abs(expected) * 1e-9) << "expected " << expected;
}

}   // namespace

TEST(ChannelLevels, PeakRmsSilenceAndCopiesOfEveryEncoding)
{
    CTempFolder folder;
    for (const SEncoding& e : kEncodings) {
        SCOPED_TRACE(e.name);
        const std::string path = folder.Path() + "/six.wav";
        WriteBytes(path, SixChannelFile(e));
        std::vector<SChannelLevel> levels;
        std::string reason;
        ASSERT_TRUE(MeasureChannelLevels(path, levels, nullptr, reason)) << reason;
        ASSERT_EQ(kChannels, levels.size());
        const bool hasZero = !e.zero.empty();
        // the peak is the reader's own |x| (code times the reader's reciprocal), to the bit
        EXPECT_EQ(e.loudValue, levels[0].peak);
        ExpectNear(e.loudValue, levels[0].rms);
        EXPECT_EQ(e.loudValue, levels[1].peak);
        if (hasZero) {
            ExpectNear(e.loudValue / 2, levels[1].rms);
            EXPECT_TRUE(levels[2].silent);
            EXPECT_EQ(0.0, levels[2].peak);
            EXPECT_EQ(0.0, levels[2].rms);
            EXPECT_EQ(e.tinyValue, levels[5].peak);
        }
        for (int k : {0, 1, 3, 4, 5})
            EXPECT_FALSE(levels[size_t(k)].silent) << k;
        EXPECT_EQ((std::vector<int>{-1, -1, -1, 1, -1, hasZero ? -1 : 2}),
                  (std::vector<int>{levels[0].sameAs, levels[1].sameAs, levels[2].sameAs, levels[3].sameAs,
                                    levels[4].sameAs, levels[5].sameAs}));
    }
}

// The engine's watch without levels still tells silence and copies, from the same codes.
TEST(ChannelLevels, TheWatchWithoutLevelsTellsSilenceAndCopies)
{
    const SEncoding& e = kEncodings[1];
    const Bytes data = SixChannels(e);
    SWavLayout layout;
    layout.channels = kChannels;
    layout.encoding = EWavEncoding::Int16;
    layout.bits = 16;
    layout.frameStride = 2 * kChannels;
    CChannelWatch watch;
    watch.Start(layout, false, true);
    // fed in uneven blocks, the last of a single frame
    const uint32_t cuts[] = {0, 1, 777, 65536, kFrames - 1, kFrames};
    for (size_t i = 0; i + 1 < std::size(cuts); ++i)
        watch.Feed(data.data() + size_t(cuts[i]) * layout.frameStride, cuts[i + 1] - cuts[i]);
    const std::vector<SChannelLevel> levels = watch.GetLevels();
    const bool silent[] = {false, false, true, false, false, false};
    const int sameAs[] = {-1, -1, -1, 1, -1, -1};
    for (size_t k = 0; k < kChannels; ++k) {
        EXPECT_EQ(silent[k], levels[k].silent) << k;
        EXPECT_EQ(sameAs[k], levels[k].sameAs) << k;
    }
}

TEST(ChannelLevels, ManySilentChannelsAreCopiesOfTheFirstAndFailuresSayWhy)
{
    CTempFolder folder;
    const std::string path = folder.Path() + "/quiet.wav";
    WriteBytes(path, MakeChunkedWav("RIFF", {{"fmt ", FmtBody(1, 300, 8000, 16)}, {"data", Bytes(300 * 2 * 50, 0)}}));
    std::vector<SChannelLevel> levels;
    std::string reason;
    int calls = 0;
    ASSERT_TRUE(MeasureChannelLevels(
        path, levels, [&](uint64_t, uint64_t) { return ++calls > 0; }, reason));
    ASSERT_EQ(300u, levels.size());
    EXPECT_GE(calls, 1);
    EXPECT_EQ(-1, levels[0].sameAs);
    EXPECT_EQ(0, levels[299].sameAs);
    EXPECT_EQ(-INFINITY, LevelToDb(levels[0].peak));
    EXPECT_DOUBLE_EQ(-6.0205999132796239, LevelToDb(0.5));

    // a progress callback that says stop ends the measuring
    EXPECT_FALSE(MeasureChannelLevels(
        path, levels, [](uint64_t, uint64_t) { return false; }, reason));
    EXPECT_FALSE(MeasureChannelLevels(folder.Path() + "/none.wav", levels, nullptr, reason));
    EXPECT_EQ("No such file or directory", reason);
    WriteBytes(path, Bytes(100, 'x'));
    EXPECT_FALSE(MeasureChannelLevels(path, levels, nullptr, reason));
    EXPECT_EQ(DescribeWavError(EWavError::NotWave), reason);
}

// Classes too large to compare pair by pair are split by hashes first, with the same answer.
TEST(ChannelLevels, ManyChannelsFiveSignalsAndOneThatDiffersLast)
{
    constexpr uint16_t kMany = 40;
    constexpr uint32_t kManyFrames = 3000;
    SWavLayout layout;
    layout.channels = kMany;
    layout.encoding = EWavEncoding::Int24;
    layout.bits = 24;
    layout.frameStride = 3 * kMany;
    Bytes data(size_t(kManyFrames) * layout.frameStride);
    for (uint32_t i = 0; i < kManyFrames; ++i) {
        for (uint32_t k = 0; k < kMany; ++k) {
            const uint32_t code = (i * (k % 5 + 1) * 2654435761u) >> 8;
            const uint32_t last = k == kMany - 1 && i + 1 == kManyFrames ? 1 : 0;
            PutU16(data, (size_t(i) * kMany + k) * 3, (code ^ last) & 0xFFFF);
            data[(size_t(i) * kMany + k) * 3 + 2] = uint8_t(code >> 16);
        }
    }
    CChannelWatch watch;
    watch.Start(layout, true, true);
    watch.Feed(data.data(), 1000);
    watch.Feed(data.data() + 1000 * size_t(layout.frameStride), kManyFrames - 1000);
    const std::vector<SChannelLevel> levels = watch.GetLevels();
    for (int k = 0; k < kMany; ++k)
        EXPECT_EQ(k < 5 || k == kMany - 1 ? -1 : k % 5, levels[size_t(k)].sameAs) << k;
}
