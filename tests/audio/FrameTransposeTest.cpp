// Interleaved frames turned planar: every sample lands in its channel's row, for the sample
// sizes the reader takes, channel counts on either side of the vector steps' eight, frame
// counts around them, and runs of channels that start past the first; with the 16-bit
// floor, -32768 lands as -32767 and every other code as it is.
#include "FrameTranspose.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

TEST(FrameTranspose, EverySampleLandsInItsChannelsRow)
{
    std::mt19937 random(7);
    for (size_t bytes : {1, 2, 3, 4, 5, 8})
        for (bool floor : {false, true})
            for (uint16_t channels : {1, 7, 8, 9, 17, 64, 1024})
                for (uint32_t frames : {1u, 7u, 8u, 9u, 100u})
                    for (uint16_t first : {0, 1, 9}) {
                        if (first >= channels || (floor && bytes != 2))
                            continue;
                        SCOPED_TRACE(testing::Message()
                                     << bytes << " bytes, " << channels << " channels, " << frames
                                     << " frames, from channel " << first << (floor ? ", floor" : ""));
                        const uint16_t count = uint16_t(std::min<int>(channels - first, 300));
                        const size_t stride = bytes * channels;
                        std::vector<uint8_t> in(stride * frames);
                        for (uint8_t& b : in)
                            b = uint8_t(random());
                        for (size_t at = 0; bytes == 2 && at + 1 < in.size(); at += 10) {   // -32768 now and then
                            in[at] = 0x00;
                            in[at + 1] = 0x80;
                        }
                        const size_t pitch = TransposePitch(frames, bytes);
                        ASSERT_GE(pitch, frames * bytes);
                        std::vector<uint8_t> out(size_t(count) * pitch, 0xEE);
                        TransposeFrames(in.data(), stride, frames, bytes, first, count, out.data(), pitch, floor);
                        size_t wrong = 0, touched = 0;
                        for (uint16_t c = 0; c < count; ++c) {
                            for (uint32_t f = 0; f < frames; ++f) {
                                uint8_t expected[8];
                                std::memcpy(expected, &in[f * stride + (size_t(first) + c) * bytes], bytes);
                                if (floor && expected[0] == 0x00 && expected[1] == 0x80)
                                    expected[0] = 0x01;   // -32767
                                wrong += std::memcmp(&out[c * pitch + f * bytes], expected, bytes) != 0;
                            }
                            for (size_t at = frames * bytes; at < pitch; ++at)
                                touched += out[c * pitch + at] != 0xEE;   // nothing past each row
                        }
                        EXPECT_EQ(0u, wrong);
                        EXPECT_EQ(0u, touched);
                    }
}
