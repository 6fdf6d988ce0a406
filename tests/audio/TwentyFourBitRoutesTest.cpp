// The direct routes from 24-bit sources (16- and 24-bit PCM, float, dithered 16-bit, the
// lossless copy) against the route through the reader's doubles, over every one of the 2^24 codes:
// as mono frames, and spread over two and eight channels (so every code passes every
// channel's position), in blocks whose odd size leaves every vector loop a tail.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "PcmDither.h"
#include "PcmEncoder.h"
#include "PcmKernels.h"
#include "PcmWideKernels.h"
#include "WavReader.h"

namespace {

constexpr uint32_t kCodes = 1u << 24;
constexpr uint32_t kBlockFrames = 65536 + 37;

SWavLayout Int24Layout(uint16_t channels)
{
    SWavLayout layout;
    layout.error = EWavError::None;
    layout.hasChunks = true;
    layout.formatTag = 1;
    layout.encoding = EWavEncoding::Int24;
    layout.channels = channels;
    layout.rate = 48000;
    layout.formatBits = layout.bits = 24;
    layout.blockAlign = uint16_t(3 * channels);
    layout.frameStride = 3u * channels;
    return layout;
}

// Every code once, in order, as interleaved frames of `channels` (the codes past the last
// whole frame left out).
std::vector<uint8_t> EveryCode(uint16_t channels)
{
    const size_t frames = kCodes / channels;
    std::vector<uint8_t> bytes(frames * channels * 3);
    for (uint32_t code = 0; code < frames * channels; ++code) {
        bytes[size_t(code) * 3] = uint8_t(code);
        bytes[size_t(code) * 3 + 1] = uint8_t(code >> 8);
        bytes[size_t(code) * 3 + 2] = uint8_t(code >> 16);
    }
    return bytes;
}

// roundAway(scale * clamp(x)), written out plainly.
int Definition(double x, double scale)
{
    const double v = scale * (x >= 1.0 ? 1.0 : (x <= -1.0 ? -1.0 : x));
    return int(v >= 0.0 ? v + 0.5 : v - 0.5);
}

// Allows or forbids the routes that need a check of the processor while it stands.
class CVectorChoice
{
public:
    explicit CVectorChoice(bool allowed) : m_was(CPcmEncoder::IsSsse3Allowed()) { CPcmEncoder::AllowSsse3(allowed); }
    ~CVectorChoice() { CPcmEncoder::AllowSsse3(m_was); }

private:
    bool m_was;
};

// Every channel of the frames through a prepared encoder, block by block: each channel's
// output samples end to end.
std::vector<std::vector<uint8_t>> Encode(const SWavLayout& layout, const std::vector<uint8_t>& bytes, EPcmOutput output,
                                         bool dither)
{
    CPcmEncoder encoder;
    std::vector<std::vector<uint8_t>> outputs(layout.channels);
    if (!encoder.Prepare(layout, output, dither, kBlockFrames))
        return {};
    const size_t frames = bytes.size() / layout.frameStride;
    for (size_t at = 0; at < frames; at += kBlockFrames) {
        const uint32_t n = uint32_t(std::min<size_t>(kBlockFrames, frames - at));
        encoder.SetBlock(bytes.data() + at * layout.frameStride, n);
        for (uint16_t k = 0; k < layout.channels; ++k) {
            const uint8_t* samples = encoder.EncodeChannel(k);
            if (samples == nullptr)
                return {};
            outputs[k].insert(outputs[k].end(), samples, samples + size_t(n) * encoder.GetSampleBytes());
        }
    }
    return outputs;
}

// The reader's doubles of channel k, all frames.
std::vector<double> Values(const SWavLayout& layout, const std::vector<uint8_t>& bytes, uint16_t channel)
{
    std::vector<double> x(bytes.size() / layout.frameStride);
    EXPECT_EQ(1, ConvertWavFrames(layout, bytes.data(), uint32_t(x.size()), channel, x.data()));
    return x;
}

int32_t Int24At(const std::vector<uint8_t>& b, size_t i)
{
    return int32_t(uint32_t(b[i * 3] | b[i * 3 + 1] << 8 | b[i * 3 + 2] << 16) << 8) >> 8;
}

uint32_t U32At(const std::vector<uint8_t>& b, size_t i)
{
    return uint32_t(b[i * 4] | b[i * 4 + 1] << 8 | b[i * 4 + 2] << 16) | uint32_t(b[i * 4 + 3]) << 24;
}

}   // namespace

// 16- and 24-bit PCM are roundAway(scale * clamp(x)), float is x rounded to single
// precision, and the lossless copy is the bytes: with the vector routes and without them.
TEST(TwentyFourBitRoutes, EveryCodeAsSixteenAndTwentyFourBitsFloatAndCopy)
{
    for (uint16_t channels : {1, 2, 4, 8, 12, 16}) {
        const SWavLayout layout = Int24Layout(channels);
        const std::vector<uint8_t> bytes = EveryCode(channels);
        for (bool vectors : {true, false}) {
            SCOPED_TRACE(testing::Message() << channels << " channels" << (vectors ? "" : ", scalar only"));
            const CVectorChoice choice(vectors);
            const auto pcm16 = Encode(layout, bytes, EPcmOutput::Pcm16, false);
            const auto pcm24 = Encode(layout, bytes, EPcmOutput::Pcm24, false);
            const auto float32 = Encode(layout, bytes, EPcmOutput::Float32, false);
            const auto same = Encode(layout, bytes, EPcmOutput::Same, false);
            ASSERT_EQ(channels, pcm16.size());
            ASSERT_EQ(channels, pcm24.size());
            ASSERT_EQ(channels, float32.size());
            ASSERT_EQ(channels, same.size());
            for (uint16_t k = 0; k < channels; ++k) {
                const std::vector<double> x = Values(layout, bytes, k);
                ASSERT_EQ(x.size() * 2, pcm16[k].size());
                ASSERT_EQ(x.size() * 3, pcm24[k].size());
                ASSERT_EQ(x.size() * 4, float32[k].size());
                ASSERT_EQ(x.size() * 3, same[k].size());
                size_t wrong16 = 0, wrong24 = 0, wrongFloat = 0, wrongSame = 0;
                for (size_t i = 0; i < x.size(); ++i) {
                    wrong16 += int16_t(pcm16[k][i * 2] | pcm16[k][i * 2 + 1] << 8) != Definition(x[i], 32767.0);
                    wrong24 += Int24At(pcm24[k], i) != Definition(x[i], 8388607.0);
                    wrongFloat += U32At(float32[k], i) != std::bit_cast<uint32_t>(float(x[i]));
                    wrongSame += !std::equal(same[k].begin() + long(i * 3), same[k].begin() + long(i * 3 + 3),
                                             bytes.begin() + long((i * channels + k) * 3));
                }
                EXPECT_EQ(0u, wrong16) << "channel " << k;
                EXPECT_EQ(0u, wrong24) << "channel " << k;
                EXPECT_EQ(0u, wrongFloat) << "channel " << k;
                EXPECT_EQ(0u, wrongSame) << "channel " << k;
            }
        }
    }
}

// The one pass over eight channels gives floats with 128-bit steps as with 256-bit ones (the
// encoder takes the widest the processor has).
TEST(TwentyFourBitRoutes, EveryCodeAsFloatsOfEightChannelsWithoutAvx)
{
    if (!PcmKernels::HasSsse3())
        GTEST_SKIP() << "no SSSE3";
    const SWavLayout layout = Int24Layout(8);
    const std::vector<uint8_t> bytes = EveryCode(8);
    const auto chosen = Encode(layout, bytes, EPcmOutput::Float32, false);
    ASSERT_EQ(8u, chosen.size());
    const size_t frames = bytes.size() / layout.frameStride;
    const size_t plane = size_t(kBlockFrames) * 4;
    std::vector<uint8_t> block(plane * 8);
    std::vector<std::vector<uint8_t>> outputs(8);
    for (size_t at = 0; at < frames; at += kBlockFrames) {
        const uint32_t n = uint32_t(std::min<size_t>(kBlockFrames, frames - at));
        PcmKernels::Int24FoursToWide(block.data(), plane, bytes.data() + at * 24, 8, n,
                                     PcmKernels::EWideOutput::Float32, true, false);
        for (size_t k = 0; k < 8; ++k)
            outputs[k].insert(outputs[k].end(), block.begin() + long(k * plane),
                              block.begin() + long(k * plane + n * 4));
    }
    EXPECT_TRUE(outputs == chosen);
}

// Dithered 16 bits: the vector kernels at every width the processor has give the bytes of
// the route through the doubles, the same noise sequence included (each channel's from its
// own seed, carried from block to block).
TEST(TwentyFourBitRoutes, EveryCodeDitheredToSixteenBits)
{
    using PcmKernels::EDitherVectors;
    std::vector<EDitherVectors> widths = {EDitherVectors::Scalar};
    if (PcmKernels::GetDitherVectors() >= EDitherVectors::Avx2)
        widths.push_back(EDitherVectors::Avx2);
    if (PcmKernels::GetDitherVectors() >= EDitherVectors::Avx512)
        widths.push_back(EDitherVectors::Avx512);
    for (uint16_t channels : {1, 2, 4, 8, 12, 16}) {
        const SWavLayout layout = Int24Layout(channels);
        const std::vector<uint8_t> bytes = EveryCode(channels);
        std::vector<std::vector<uint8_t>> doubles, chosen;
        {
            const CVectorChoice choice(false);   // the route through the doubles
            doubles = Encode(layout, bytes, EPcmOutput::Pcm16, true);
        }
        chosen = Encode(layout, bytes, EPcmOutput::Pcm16, true);
        ASSERT_EQ(channels, doubles.size());
        EXPECT_TRUE(chosen == doubles) << channels << " channels: the encoder's own choice";
        const size_t frames = bytes.size() / layout.frameStride;
        for (EDitherVectors width : widths) {
            SCOPED_TRACE(testing::Message() << channels << " channels, vectors " << int(width));
            for (uint16_t k = 0; k < channels; ++k) {
                std::vector<uint8_t> out(frames * 2);
                uint64_t noise = PcmDither::Seed(k);
                for (size_t at = 0; at < frames; at += kBlockFrames) {
                    const uint32_t n = uint32_t(std::min<size_t>(kBlockFrames, frames - at));
                    PcmKernels::Int24DitherToPcm16(out.data() + at * 2, bytes.data() + at * layout.frameStride + k * 3,
                                                   layout.frameStride, n, noise, width);
                }
                EXPECT_TRUE(out == doubles[k]) << "channel " << k;
            }
        }
    }
}
