// Interleaved frames turned planar: every sample lands in its channel's row, for the sample
// sizes the reader takes, channel counts on either side of the vector steps' eight, frame
// counts around them, and runs of channels that start past the first.
#include "FrameTranspose.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

TEST(FrameTranspose, EverySampleLandsInItsChannelsRow)
{
    std::mt19937 random(7);
    for (size_t bytes : {1, 2, 3, 4, 5, 8})
        for (uint16_t channels : {1, 7, 8, 9, 17, 64, 1024})
            for (uint32_t frames : {1u, 7u, 8u, 9u, 100u})
                for (uint16_t first : {0, 1, 9}) {
                    if (first >= channels)
                        continue;
                    SCOPED_TRACE(testing::Message() << bytes << " bytes, " << channels << " channels, " << frames
                                                    << " frames, from channel " << first);
                    const uint16_t count = uint16_t(std::min<int>(channels - first, 300));
                    const size_t stride = bytes * channels;
                    std::vector<uint8_t> in(stride * frames);
                    for (uint8_t& b : in)
                        b = uint8_t(random());
                    const size_t pitch = TransposePitch(frames, bytes);
                    ASSERT_GE(pitch, frames * bytes);
                    std::vector<uint8_t> out(size_t(count) * pitch, 0xEE);
                    TransposeFrames(in.data(), stride, frames, bytes, first, count, out.data(), pitch);
                    size_t wrong = 0, touched = 0;
                    for (uint16_t c = 0; c < count; ++c) {
                        for (uint32_t f = 0; f < frames; ++f)
                            wrong += std::memcmp(&out[c * pitch + f * bytes],
                                                 &in[f * stride + (size_t(first) + c) * bytes], bytes) != 0;
                        for (size_t at = frames * bytes; at < pitch; ++at)
                            touched += out[c * pitch + at] != 0xEE;   // nothing past each row
                    }
                    EXPECT_EQ(0u, wrong);
                    EXPECT_EQ(0u, touched);
                }
}
