#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "SampleChannel.h"
#include "WavBytes.h"

namespace {

CSampleChannel& Filled(CSampleChannel& channel, std::initializer_list<double> values)
{
    EXPECT_EQ(1, channel.Resize(uint32_t(values.size()), 0));
    std::copy(values.begin(), values.end(), channel.GetSamples());
    return channel;
}

std::vector<double> Samples(const CSampleChannel& channel)
{
    return std::vector<double>(channel.GetSamples(), channel.GetSamples() + channel.GetCount());
}

Bytes F32(float f)
{
    const uint32_t u = std::bit_cast<uint32_t>(f);
    return {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
}

Bytes F64(double d)
{
    const uint64_t u = std::bit_cast<uint64_t>(d);
    Bytes b(8);
    for (int i = 0; i < 8; ++i)
        b[i] = uint8_t(u >> (8 * i));
    return b;
}

// One sample in a mono frame of the given bits, read through FromPCM.
double ReadOne(const Bytes& pcm, uint16_t bits)
{
    CSampleChannel c;
    if (!c.Resize(1, 1))
        return -99.0;   // no value a reading gives
    EXPECT_EQ(1, c.FromPCM(pcm.data(), 0, 0, 1, bits, 0, 1));
    return c.GetSamples()[0];
}

Bytes WriteOne(double x, uint16_t bits)
{
    CSampleChannel c;
    Filled(c, {x});
    Bytes pcm(bits / 8, 0xEE);
    EXPECT_EQ(1, c.ToPCM(pcm.data(), 0, 0, 1, bits, 0, 1));
    return pcm;
}

}   // namespace

TEST(SampleChannel, ResizeKeepsSamplesAndZeroFillsOnlyWhatIsAdded)
{
    CSampleChannel c;
    EXPECT_EQ(1, c.Resize(0, 1));   // an empty channel resized to 0 stays empty
    EXPECT_EQ(nullptr, c.GetSamples());
    Filled(c, {0.1, 0.2, 0.3});
    ASSERT_EQ(1, c.Resize(5, 1));
    EXPECT_EQ((std::vector<double>{0.1, 0.2, 0.3, 0.0, 0.0}), Samples(c));
    ASSERT_EQ(1, c.Resize(2, 1));
    EXPECT_EQ((std::vector<double>{0.1, 0.2}), Samples(c));
    // A count whose bytes do not fit 32 bits fails and leaves the channel as it was.
    EXPECT_EQ(0, c.Resize(0x20000000u, 1));
    EXPECT_EQ((std::vector<double>{0.1, 0.2}), Samples(c));
    EXPECT_EQ(1, c.Resize(0, 1));
    EXPECT_EQ(0u, c.GetCount());
    EXPECT_EQ(nullptr, c.GetSamples());
}

TEST(SampleChannel, FillChecksAndClips)
{
    CSampleChannel empty;
    EXPECT_EQ(0, empty.Fill(0, 1, 1.0));
    CSampleChannel c;
    Filled(c, {0, 0, 0});
    EXPECT_EQ(1, c.Fill(3, 0, 1.0));   // count 0 succeeds before the start is checked
    EXPECT_EQ(0, c.Fill(3, 1, 1.0));
    EXPECT_EQ(1, c.Fill(1, 99, 0.5));
    EXPECT_EQ((std::vector<double>{0, 0.5, 0.5}), Samples(c));
}

TEST(SampleChannel, ReadingScalesByTheReciprocalConstants)
{
    struct SCase
    {
        Bytes pcm;
        uint16_t bits;
        double value;
    };
    const SCase cases[] = {
        // 8 bits: unsigned, 128 is zero, 1/127 multiplied
        {{128}, 8, 0.0},
        {{255}, 8, 1.0},
        {{0}, 8, -128 * 0.007874015748031496},
        {{1}, 8, -1.0},
        {{200}, 8, 72 * 0.007874015748031496},
        {{28}, 8, -100 * 0.007874015748031496},
        // 16 bits: signed little-endian, 1/32767 multiplied
        {{0x00, 0x80}, 16, -32768 * 3.051850947599719e-05},
        {{0xFF, 0x7F}, 16, 1.0},
        {{0x03, 0x00}, 16, 3 * 3.051850947599719e-05},
        {{0xC0, 0x80}, 16, -32576 * 3.051850947599719e-05},
        {{0xFF, 0xFF}, 16, -3.051850947599719e-05},
        // 32 bits: singles at full scale 32767, factor rounded to single precision
        {F32(32767.0f), 32, 32767.0 * double(3.0518509447574615e-05f)},
        {F32(-16384.0f), 32, -16384.0 * double(3.0518509447574615e-05f)},
        // 64 bits: doubles at full scale 32767
        {F64(32767.0), 64, 32767.0 * 3.051850947599719e-05},
        {F64(2.0), 64, 2.0 * 3.051850947599719e-05},
    };
    // Rows whose product differs from the quotient: multiplying is what the outputs rely on.
    EXPECT_NE(-100 * 0.007874015748031496, -100 / 127.0);
    EXPECT_NE(-32576 * 3.051850947599719e-05, -32576 / 32767.0);
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, value " << c.value);
        EXPECT_EQ(c.value, ReadOne(c.pcm, c.bits));
    }
    EXPECT_NEAR(1.0, ReadOne(F32(32767.0f), 32), 1e-7);
}

TEST(SampleChannel, WritingClampsAndRoundsHalvesAwayFromZero)
{
    struct SCase
    {
        double x;
        uint16_t bits;
        Bytes pcm;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const SCase cases[] = {
        // 8 bits: 127 * clamp(x), rounded, + 128
        {0.0, 8, {128}},
        {1.0, 8, {255}},
        {-1.0, 8, {1}},
        {2.0, 8, {255}},
        {-7.0, 8, {1}},
        {0.5, 8, {192}},
        {-0.5, 8, {64}},
        {0.49 / 127, 8, {128}},
        {-0.51 / 127, 8, {127}},
        {nan, 8, {128}},
        // 16 bits: 32767 * clamp(x), rounded; 16383.5 goes to 16384
        {0.5, 16, {0x00, 0x40}},
        {-0.5, 16, {0x00, 0xC0}},
        {1.5, 16, {0xFF, 0x7F}},
        {-1.0, 16, {0x01, 0x80}},
        {-1.5, 16, {0x01, 0x80}},
        {0.25, 16, {0x00, 0x20}},
        {-0.25, 16, {0x00, 0xE0}},
        {nan, 16, {0x00, 0x00}},
        // 32 and 64 bits: times 32767, never clamped
        {2.0, 32, F32(65534.0f)},
        {-0.5, 32, F32(-16383.5f)},
        {2.0, 64, F64(65534.0)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, x " << c.x);
        EXPECT_EQ(c.pcm, WriteOne(c.x, c.bits));
    }
}

TEST(SampleChannel, ConversionArgumentChecks)
{
    CSampleChannel c;
    Filled(c, {0.25, 0.5, 0.75});
    Bytes pcm(8, 0xEE);
    struct SCase
    {
        const char* what;
        uint32_t startSample, count;
        uint16_t bits;
        uint8_t* pcm;
        int result;
    };
    const SCase cases[] = {
        {"count 0 succeeds without effect", 3, 0, 16, pcm.data(), 1},
        {"start at the sample count", 3, 1, 16, pcm.data(), 0},
        {"24 bits are not supported", 0, 1, 24, pcm.data(), 0},
        {"null frames", 0, 1, 16, nullptr, 0},
    };
    for (const SCase& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(k.result, c.ToPCM(k.pcm, k.startSample, 0, k.count, k.bits, 0, 1));
        EXPECT_EQ(Bytes(8, 0xEE), pcm);
        EXPECT_EQ(k.result, c.FromPCM(k.pcm, 0, k.startSample, k.count, k.bits, 0, 1));
        EXPECT_EQ((std::vector<double>{0.25, 0.5, 0.75}), Samples(c));
    }
    CSampleChannel empty;
    EXPECT_EQ(0, empty.FromPCM(pcm.data(), 0, 0, 0, 16, 0, 1));   // no samples: fails even for count 0
    EXPECT_EQ(0, empty.ToPCM(pcm.data(), 0, 0, 0, 16, 0, 1));
}

TEST(SampleChannel, CountsAreClippedAndFramesOffset)
{
    CSampleChannel c;
    Filled(c, {0.0, 0.0, 0.0});
    // Frames 2..3 of a stereo 8-bit source, right channel, into samples 1..2; a count of
    // 10 clips to the 2 samples left.
    const Bytes pcm = {1, 2, 3, 4, 5, 128 + 127, 7, 128 - 127};
    ASSERT_EQ(1, c.FromPCM(pcm.data(), 2, 1, 10, 8, 1, 2));
    EXPECT_EQ((std::vector<double>{0.0, 1.0, -1.0}), Samples(c));

    Bytes out(8, 0xEE);
    ASSERT_EQ(1, c.ToPCM(out.data(), 1, 2, 10, 8, 0, 2));   // samples 1..2 into frames 2..3
    EXPECT_EQ((Bytes{0xEE, 0xEE, 0xEE, 0xEE, 255, 0xEE, 1, 0xEE}), out);
}

TEST(SampleChannel, WritingOneChannelLeavesTheOthersBytes)
{
    CSampleChannel c;
    Filled(c, {1.0, -1.0, 0.0});
    Bytes frames(12, 0xEE);
    ASSERT_EQ(1, c.ToPCM(frames.data(), 0, 0, 3, 16, 1, 2));
    EXPECT_EQ((Bytes{0xEE, 0xEE, 0xFF, 0x7F, 0xEE, 0xEE, 0x01, 0x80, 0xEE, 0xEE, 0x00, 0x00}), frames);
}

// Reading every channel of random frames and writing them back must give the same bytes,
// for the mono and stereo strides and for a stride with no special case.
TEST(SampleChannel, EveryLayoutRoundTrips)
{
    std::mt19937 random(7);
    for (uint16_t bits : {8, 16, 32, 64}) {
        for (uint16_t channels : {1, 2, 3, 6}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, " << channels << " channels");
            const uint32_t frames = 1000;
            const size_t width = bits / 8;
            Bytes source(frames * channels * width);
            for (size_t i = 0; i < source.size(); i += width) {
                // full-scale values the conversions carry exactly: integers on the 16-bit scale
                const int v = int(random() % 65535) - 32767;
                if (bits == 8)
                    source[i] = uint8_t(1 + random() % 255);
                else if (bits == 16)
                    PutU16(source, i, uint16_t(v));
                else if (bits == 32)
                    std::copy_n(F32(float(v)).begin(), 4, source.begin() + i);
                else
                    std::copy_n(F64(double(v) / 8).begin(), 8, source.begin() + i);
            }
            Bytes copy(source.size(), 0);
            for (uint16_t ch = 0; ch < channels; ++ch) {
                CSampleChannel c;
                ASSERT_EQ(1, c.Resize(frames, 0));
                ASSERT_EQ(1, c.FromPCM(source.data(), 0, 0, frames, bits, ch, channels));
                ASSERT_EQ(1, c.ToPCM(copy.data(), 0, 0, frames, bits, ch, channels));
            }
            if (bits < 64) {
                EXPECT_EQ(source, copy);
                continue;
            }
            // A double passes through two roundings (1/32767, then 32767): equal to 1e-15.
            for (size_t i = 0; i < source.size(); i += 8) {
                double a = 0, b = 0;   // this host is little-endian, like the files
                std::memcpy(&a, source.data() + i, 8);
                std::memcpy(&b, copy.data() + i, 8);
                ASSERT_NEAR(a, b, 1e-15 * std::abs(a)) << "byte " << i;
            }
        }
    }
}

TEST(SampleChannel, FloatReadingTakesTheValueItself)
{
    Bytes pcm = F32(0.25f);
    const Bytes d = F64(-0.75);
    pcm.insert(pcm.end(), d.begin(), d.end());
    CSampleChannel c;
    ASSERT_EQ(1, c.Resize(1, 1));
    ASSERT_EQ(1, c.FromFloatPCM(pcm.data(), 0, 0, 1, 32, 0, 1));
    EXPECT_EQ(0.25, c.GetSamples()[0]);
    ASSERT_EQ(1, c.FromFloatPCM(pcm.data() + 4, 0, 0, 1, 64, 0, 1));
    EXPECT_EQ(-0.75, c.GetSamples()[0]);
    EXPECT_EQ(0, c.FromFloatPCM(pcm.data(), 0, 0, 1, 16, 0, 1));
}
