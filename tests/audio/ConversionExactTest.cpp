// The 8- and 16-bit writers are tuned for speed; every output byte must still be the one
// the definition gives: roundAway(scale * clamp(x)), halves away from zero, NaN as zero.
// Checked here against the definition written out plainly, over every half step and its
// neighbours on both scales and the special values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "SampleChannel.h"

namespace {

int Definition(double x, double scale)
{
    if (std::isnan(x))
        return 0;
    const double clamped = x >= 1.0 ? 1.0 : (x <= -1.0 ? -1.0 : x);
    const double v = scale * clamped;
    return int(v >= 0.0 ? v + 0.5 : v - 0.5);
}

std::vector<double> Values(double scale)
{
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  inf,
                                  -inf,
                                  std::numeric_limits<double>::quiet_NaN(),
                                  -std::numeric_limits<double>::quiet_NaN(),
                                  1e-310,
                                  -1e-310,
                                  std::nextafter(1.0, 2.0),
                                  std::nextafter(-1.0, -2.0)};
    for (int k = -int(scale) - 1; k <= int(scale); ++k) {
        for (double step : {double(k), k + 0.5}) {
            const double x = step / scale;
            values.insert(values.end(), {x, std::nextafter(x, 2.0), std::nextafter(x, -2.0)});
        }
    }
    return values;
}

TEST(ConversionExact, WritersMatchTheDefinitionAtEveryHalfStep)
{
    for (uint16_t bits : {uint16_t(8), uint16_t(16)}) {
        SCOPED_TRACE(testing::Message() << bits << " bits");
        const double scale = bits == 8 ? 127.0 : 32767.0;
        const std::vector<double> values = Values(scale);
        CSampleChannel channel;
        ASSERT_EQ(1, channel.Resize(uint32_t(values.size()), 0));
        std::copy(values.begin(), values.end(), channel.GetSamples());
        std::vector<uint8_t> pcm(values.size() * bits / 8);
        ASSERT_EQ(1, channel.ToPCM(pcm.data(), 0, 0, uint32_t(values.size()), bits, 0, 1));
        int wrong = 0;
        for (size_t i = 0; i < values.size() && wrong < 5; ++i) {
            const int expected = Definition(values[i], scale);
            const int written = bits == 8 ? pcm[i] - 128 : int16_t(pcm[2 * i] | pcm[2 * i + 1] << 8);
            if (written != expected) {
                ADD_FAILURE() << "x = " << values[i] << ": wrote " << written << ", expected " << expected;
                ++wrong;
            }
        }
    }
}

}   // namespace
