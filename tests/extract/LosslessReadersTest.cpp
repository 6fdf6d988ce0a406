// The lossless outputs of every encoding the reader takes, opened by the readers that come
// next: ffprobe must name a decoder for every one and count its frames, libsndfile must read
// every one but 64-bit PCM (which it has no reading of: so every one of a source of at most
// 32 bits), and sox the 64-bit PCM that wider integers become. Sources read by the classic rules (an extensible
// chunk without its sub-format, a compressed tag over plain samples) are among them.
#include "CommandOutput.h"
#include "SourceSplit.h"
#include "audio/WavBytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sndfile.h>

namespace {

struct SLosslessCase
{
    const char* name;
    uint16_t tag, bits, subTag;
    bool shortExtensible;   // an 18-byte format chunk: the extensible tag without its sub-format
    const char* codec;      // ffprobe's decoder of the output
    uint16_t outputTag, outputBits;
};

const SLosslessCase kCases[] = {
    // PCM of every size the common readers know, and sizes between them in whole bytes
    {"pcm4", 1, 4, 0, false, "pcm_u8", 1, 8},
    {"pcm8", 1, 8, 0, false, "pcm_u8", 1, 8},
    {"pcm12", 1, 12, 0, false, "pcm_s16le", 1, 16},
    {"pcm16", 1, 16, 0, false, "pcm_s16le", 1, 16},
    {"pcm20", 1, 20, 0, false, "pcm_s24le", 1, 24},
    {"pcm24", 1, 24, 0, false, "pcm_s24le", 1, 24},
    {"pcm32", 1, 32, 0, false, "pcm_s32le", 1, 32},
    // wider integers: 64-bit PCM, the source's bytes on top
    {"pcm36", 1, 36, 0, false, "pcm_s64le", 1, 64},
    {"pcm40", 1, 40, 0, false, "pcm_s64le", 1, 64},
    {"pcm48", 1, 48, 0, false, "pcm_s64le", 1, 64},
    {"pcm56", 1, 56, 0, false, "pcm_s64le", 1, 64},
    {"pcm64", 1, 64, 0, false, "pcm_s64le", 1, 64},
    {"ext-pcm40", 0xFFFE, 40, 1, false, "pcm_s64le", 1, 64},
    // floats and G.711
    {"float32", 3, 32, 0, false, "pcm_f32le", 3, 32},
    {"float64", 3, 64, 0, false, "pcm_f64le", 3, 64},
    {"alaw", 6, 8, 0, false, "pcm_alaw", 6, 8},
    {"mulaw", 7, 8, 0, false, "pcm_mulaw", 7, 8},
    {"ext-pcm24", 0xFFFE, 24, 1, false, "pcm_s24le", 1, 24},
    {"ext-float32", 0xFFFE, 32, 3, false, "pcm_f32le", 3, 32},
    {"ext-mulaw", 0xFFFE, 8, 7, false, "pcm_mulaw", 7, 8},
    // the classic rules: 8 and 16 bits as PCM, 32 and 64 bits as floats
    {"ext18-8", 0xFFFE, 8, 0, true, "pcm_u8", 1, 8},
    {"ext18-16", 0xFFFE, 16, 0, true, "pcm_s16le", 1, 16},
    {"ext18-32", 0xFFFE, 32, 0, true, "pcm_f32le", 3, 32},
    {"ext18-64", 0xFFFE, 64, 0, true, "pcm_f64le", 3, 64},
    {"mp3tag-8", 0x55, 8, 0, false, "pcm_u8", 1, 8},
    {"mp3tag-16", 0x55, 16, 0, false, "pcm_s16le", 1, 16},
    {"mp3tag-32", 0x55, 32, 0, false, "pcm_f32le", 3, 32},
    {"adpcmtag-64", 2, 64, 0, false, "pcm_f64le", 3, 64},
};

constexpr uint16_t kChannels = 2;
constexpr size_t kFrames = 1001;

Bytes FormatChunk(const SLosslessCase& c)
{
    Bytes fmt = FmtBody(c.tag, kChannels, 48000, c.bits, c.subTag);
    if (c.shortExtensible) {
        fmt.resize(18);
        PutU16(fmt, 16, 0);
    }
    return fmt;
}

Bytes RandomBytes(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

uint32_t Le(const Bytes& b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | b[at + size_t(i)];
    return v;
}

// The frames libsndfile reads from a file, or -1 when it refuses it.
long SndfileFrames(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return -1;
    std::vector<double> samples(size_t(info.frames * info.channels) + 1);
    const sf_count_t got = sf_readf_double(file, samples.data(), info.frames + 1);
    sf_close(file);
    return info.channels == 1 ? long(got) : -1;
}

}   // namespace

TEST(LosslessReaders, EveryEncodingOpensInTheCommonReaders)
{
    CTempFolder folder;
    std::vector<std::string> firsts;
    for (const SLosslessCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const size_t width = (c.bits + 7u) / 8u;
        const Bytes payload = RandomBytes(kFrames * kChannels * width, c.bits);
        const std::string source = folder.File(std::string(c.name) + ".wav");
        WriteBytes(source, MakeChunkedWav("RIFF", {{"fmt ", FormatChunk(c)}, {"data", payload}}));
        CWavBlockReader reader;
        ASSERT_TRUE(reader.Open(source));
        std::vector<SSplitOutput> outputs(kChannels);
        for (size_t k = 0; k < kChannels; ++k)
            outputs[k].path = folder.File(std::string(c.name) + "_" + std::to_string(k) + ".WAV");
        CSourceSplit split;
        split.depth = EOutputDepth::Same;
        ASSERT_TRUE(split.Run(reader, outputs, SWavInfoTexts{"", "STAMP", "", "credit", "Dsplit_V10"}));
        for (size_t k = 0; k < kChannels; ++k) {
            const Bytes out = ReadBytes(outputs[k].path);
            const size_t dataAt = c.outputTag == 1 ? 44 : 58;
            const size_t outWidth = c.outputBits / 8u;
            ASSERT_GE(out.size(), dataAt + kFrames * outWidth);
            EXPECT_EQ(c.outputTag, Le(out, 20, 2));
            EXPECT_EQ(c.outputBits, Le(out, 34, 2));
            // The source's bytes, on top of zeros where the sample is widened.
            size_t wrong = 0;
            for (size_t i = 0; i < kFrames; ++i) {
                const uint8_t* sample = out.data() + dataAt + i * outWidth;
                const uint8_t* want = payload.data() + (i * kChannels + k) * width;
                wrong += !std::equal(want, want + width, sample + outWidth - width) ||
                    std::count(sample, sample + outWidth - width, 0) != long(outWidth - width);
            }
            EXPECT_EQ(0u, wrong) << "channel " << k;
            // Every one but 64-bit PCM, which libsndfile has no reading of.
            const bool pcm64 = c.outputTag == 1 && c.outputBits == 64;
            EXPECT_EQ(pcm64 ? -1 : long(kFrames), SndfileFrames(outputs[k].path)) << "libsndfile";
        }
        firsts.push_back(outputs[0].path);
    }
    // ffprobe on every source's first output, and sox on the 64-bit PCM ones, side by side
    // in one script: "name,codec,frames" and "name,sox" lines.
    std::string script = "cd '" + folder.Path() + "' && for f in";
    for (const std::string& path : firsts)
        script += " '" + path.substr(folder.Path().size() + 1) + "'";
    script += "; do ( printf '%s,' \"$f\"; ffprobe -v error -select_streams a:0 -show_entries "
              "stream=codec_name,duration_ts -of csv=p=0 \"$f\"; "
              "[ \"$(od -An -tu2 -j34 -N2 \"$f\" | tr -d ' ')\" != 64 ] || [ \"$(od -An -tu2 -j20 -N2 \"$f\" | tr -d ' "
              "')\" != 1 ] || "
              "{ sox \"$f\" -n 2>/dev/null && echo \"$f,sox\"; } ) > \"$f.probe\" & done; wait; cat *.probe";
    const std::string probed = CommandOutput(script);
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const SLosslessCase& c = kCases[i];
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + "_0.WAV";
        const std::string line = name + "," + c.codec + "," + std::to_string(kFrames) + "\n";
        EXPECT_NE(std::string::npos, probed.find(line)) << line << " not in\n" << probed;
        if (c.outputBits == 64 && c.outputTag == 1) {
            EXPECT_NE(std::string::npos, probed.find(name + ",sox\n")) << "sox refuses " << name;
        }
    }
}
