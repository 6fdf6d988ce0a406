// Files written by SaveToFile, read back by an independent reader (libsndfile).
#include <gtest/gtest.h>

#include <cmath>
#include <sndfile.h>

#include "WavBytes.h"
#include "WaveSound.h"

namespace {

struct SRead
{
    // The braces zero the structure; sf_open expects the format field to be 0 when a file is
    // opened for reading.
    SF_INFO info{};
    std::vector<short> samples;   // interleaved, at 16-bit scale
    std::string copyright, date, software;
};

// Fills out and returns true only if the file opens and every frame its header states could be
// read.
bool ReadWithSndfile(const std::string& path, SRead& out)
{
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &out.info);
    if (file == nullptr)
        return false;
    out.samples.resize(size_t(out.info.frames * out.info.channels));
    // sf_readf_short counts in frames, not single samples, so the buffer needs frames * channels
    // entries.
    const sf_count_t got = sf_readf_short(file, out.samples.data(), out.info.frames);
    const auto text = [file](int id) {
        // The result is null when the file lacks that text. The characters belong to the open
        // file, so they are copied into a std::string before sf_close.
        const char* s = sf_get_string(file, id);
        return std::string(s ? s : "");
    };
    out.copyright = text(SF_STR_COPYRIGHT);
    out.date = text(SF_STR_DATE);
    out.software = text(SF_STR_SOFTWARE);
    sf_close(file);
    return got == out.info.frames;
}

}   // namespace

TEST(SaveToFileWithSndfile, FormatRateFramesSamplesAndTexts)
{
    CTempFolder folder;
    struct SCase
    {
        const char* name;
        int bits, channels, frames, rate, pcmFormat;
    };
    const SCase cases[] = {
        {"mono16", 16, 1, 1001, 44100, SF_FORMAT_PCM_16},
        {"stereo16", 16, 2, 777, 48000, SF_FORMAT_PCM_16},
        {"mono8odd", 8, 1, 333, 8000, SF_FORMAT_PCM_U8},   // odd data: pad byte before LIST
        {"stereo8", 8, 2, 500, 22050, SF_FORMAT_PCM_U8},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CWaveSound sound;
        for (int ch = 0; ch < c.channels; ++ch) {
            // Each channel gets a sine of its own frequency, so swapped or doubled channels would
            // show up in the comparison. The factor 0.9 keeps the values inside full scale, where
            // nothing is clamped.
            CSampleChannel* channel = sound.AddChannel();
            ASSERT_EQ(1, channel->Resize(uint32_t(c.frames), 0));
            for (int i = 0; i < c.frames; ++i)
                channel->GetSamples()[i] = std::sin(0.01 * i * (ch + 1)) * 0.9;
        }
        const std::string path = folder.File(std::string(c.name) + ".wav");
        ASSERT_EQ(1,
                  sound.SaveToFile(path, 0, c.frames, c.bits, c.rate, 0, c.channels, "Maker", "2024-05-06", "Engineer",
                                   "Dsplit_V10", "Credit text"));
        SRead read;
        ASSERT_TRUE(ReadWithSndfile(path, read));
        EXPECT_EQ(SF_FORMAT_WAV | c.pcmFormat, read.info.format);
        EXPECT_EQ(c.rate, read.info.samplerate);
        EXPECT_EQ(c.channels, read.info.channels);
        EXPECT_EQ(c.frames, read.info.frames);
        EXPECT_EQ("Maker", read.copyright);
        EXPECT_EQ("2024-05-06", read.date);
        EXPECT_EQ("Dsplit_V10", read.software);
        // libsndfile scales 8-bit samples up by 256; the values must be ours, rounded.
        const int scale = c.bits == 8 ? 127 : 32767;
        const int step = c.bits == 8 ? 256 : 1;
        for (int i = 0; i < c.frames; ++i) {
            for (int ch = 0; ch < c.channels; ++ch) {
                const double x = std::sin(0.01 * i * (ch + 1)) * 0.9;
                // Near a peak x is about 0.9: at 8 bits 114.3 rounds to 114 and is read as 114 *
                // 256 = 29184, at 16 bits 29490.3 rounds to 29490. Rounding has to come before the
                // step, or the 8-bit values would not be multiples of 256.
                const long expected = std::lround(x * scale) * step;
                ASSERT_EQ(expected, read.samples[size_t(i * c.channels + ch)]) << "frame " << i << " channel " << ch;
            }
        }
    }
}
