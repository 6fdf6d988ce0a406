// The block split against the whole-file load and save it replaces: the same bytes for
// every format and every stored code, RF64 past the classic sizes, and sources with more
// channels than it keeps open at once.
#include "SourceSplit.h"
#include "WaveSound.h"
#include "audio/WavBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>

namespace {

const SWavInfoTexts kTexts{"", "STAMP", "", "credit", "Dsplit_V10"};

// What the whole-file job wrote for channel k: load, then save that channel at 16 bits.
Bytes WholeFileOutput(const std::string& source, int channel)
{
    CWaveSound sound;
    if (!sound.LoadFromFile(source))
        return {};
    CByteBuffer image;
    const uint32_t frames = sound.GetLongestLength(channel, 1);
    if (!sound.SaveToBuffer(&image, 0, int(frames), 16, int(std::lround(sound.SampleRate)), channel, 1, kTexts.icop,
                            kTexts.icrd, kTexts.ieng, kTexts.isft, kTexts.fact))
        return {};
    return FromBuffer(image);
}

// Splits source into folder/out_<k>.WAV; false when the split says the source ended early.
bool Split(const std::string& source, const CTempFolder& folder, std::vector<SSplitOutput>& outputs,
           uint64_t classicLimit = kWavClassicLimit, size_t openTogether = CSourceSplit::kMaxOpenOutputs)
{
    CWavBlockReader reader;
    if (!reader.Open(source))
        return false;
    outputs.assign(reader.GetLayout().channels, SSplitOutput());
    for (size_t k = 0; k < outputs.size(); ++k)
        outputs[k].path = folder.File("out_" + std::to_string(k) + ".WAV");
    CSourceSplit split;
    split.classicLimit = classicLimit;
    split.maxOpenOutputs = openTogether;
    return split.Run(reader, outputs, kTexts);
}

Bytes Random(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

// Every 16-bit code in turn, then random frames: several blocks with a short last one.
Bytes EveryCodeThenRandom(uint16_t bytesPerSample, size_t frameBytes, size_t frames)
{
    Bytes payload = Random(frames * frameBytes, unsigned(frames));
    const size_t codes = bytesPerSample == 1 ? 256 : bytesPerSample == 2 ? 65536 : 0;
    for (size_t i = 0; i < codes * bytesPerSample && i < payload.size(); ++i)
        payload[i] = uint8_t(bytesPerSample == 1 ? i : (i % 2 ? (i / 2) >> 8 : i / 2));
    return payload;
}

// Allows or forbids the SSSE3 routes while it stands.
class CSsse3Choice
{
public:
    explicit CSsse3Choice(bool allowed) : m_was(CPcmEncoder::IsSsse3Allowed()) { CPcmEncoder::AllowSsse3(allowed); }
    ~CSsse3Choice() { CPcmEncoder::AllowSsse3(m_was); }

private:
    bool m_was;
};

struct SFormatCase
{
    const char* what;
    uint16_t tag, channels, bits, subTag;
};

const SFormatCase kFormats[] = {
    {"8-bit unsigned", 1, 2, 8, 0},
    {"8-bit unsigned mono", 1, 1, 8, 0},
    {"16-bit", 1, 2, 16, 0},
    {"16-bit mono", 1, 1, 16, 0},
    {"24-bit", 1, 2, 24, 0},
    {"24-bit mono", 1, 1, 24, 0},
    {"24-bit, three channels", 1, 3, 24, 0},
    {"24-bit, eight channels", 1, 8, 24, 0},
    {"32-bit integer", 1, 1, 32, 0},
    {"32-bit float", 3, 2, 32, 0},
    {"64-bit float", 3, 1, 64, 0},
    {"64-bit, tag 1", 1, 2, 64, 0},
    {"A-law", 6, 2, 8, 0},
    {"mu-law, extensible", 0xFFFE, 3, 8, 7},
    {"float, extensible", 0xFFFE, 2, 32, 3},
    {"16-bit, five channels", 1, 5, 16, 0},
    // many channels: the blocks are turned planar first
    {"16-bit, 43 channels", 1, 43, 16, 0},
    {"8-bit unsigned, 64 channels", 1, 64, 8, 0},
    {"24-bit, 24 channels", 1, 24, 24, 0},
    {"float, extensible, 17 channels", 0xFFFE, 17, 32, 3},
};

}   // namespace

TEST(SourceSplit, EveryFormatGivesTheWholeFileBytes)
{
    CTempFolder folder;
    for (bool ssse3 : {true, false})
        for (const SFormatCase& c : kFormats) {
            SCOPED_TRACE(testing::Message() << c.what << (ssse3 ? "" : ", scalar only"));
            const CSsse3Choice choice(ssse3);
            const size_t frameBytes = size_t(c.channels) * c.bits / 8;
            // past two whole blocks, the last one short, whatever the frame's size
            const size_t blockFrames =
                std::min<size_t>(CSourceSplit::kBlockBytes / frameBytes, CWavBlockReader::kMaxBlockFramesAtAll);
            const size_t frames = std::max<size_t>(2 * blockFrames, 65536) + 77;
            const Bytes payload = EveryCodeThenRandom(c.bits == 16 ? 2 : c.bits == 8 ? 1 : 0, frameBytes, frames);
            const std::string source = folder.File("source.wav");
            // A LIST chunk before the data, as ffmpeg writes it: the frames start off the classic offset.
            WriteBytes(source,
                       MakeChunkedWav("RIFF",
                                      {{"fmt ", FmtBody(c.tag, c.channels, 44100, c.bits, c.subTag)},
                                       {"LIST", Bytes(9, 'x')},
                                       {"data", payload}}));
            std::vector<SSplitOutput> outputs;
            ASSERT_TRUE(Split(source, folder, outputs));
            ASSERT_EQ(size_t(c.channels), outputs.size());
            for (size_t k = 0; k < outputs.size(); ++k) {
                SCOPED_TRACE(k);
                EXPECT_TRUE(outputs[k].saved);
                const Bytes expected = WholeFileOutput(source, int(k));
                ASSERT_FALSE(expected.empty());
                EXPECT_TRUE(expected == ReadBytes(outputs[k].path));
            }
        }
}

// Past the classic sizes (here a limit forced down) an output is RF64: its "ds64" chunk,
// then from "fmt " on the classic file's bytes.
TEST(SourceSplit, PastTheClassicLimitOutputsAreRF64)
{
    CTempFolder folder;
    const std::string source = folder.File("source.wav");
    SWavHeader header;
    WriteBytes(source, MakeWav(header, Random(4 * 3001, 1)));
    std::vector<SSplitOutput> outputs;
    ASSERT_TRUE(Split(source, folder, outputs, 1000));
    for (size_t k = 0; k < 2; ++k) {
        const Bytes classic = WholeFileOutput(source, int(k));
        const Bytes rf64 = ReadBytes(outputs[k].path);
        ASSERT_EQ(classic.size() + 36, rf64.size());
        EXPECT_EQ(Bytes({'R', 'F', '6', '4', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'A', 'V', 'E', 'd', 's', '6', '4'}),
                  Bytes(rf64.begin(), rf64.begin() + 16));
        EXPECT_EQ(Bytes(classic.begin() + 12, classic.begin() + 40), Bytes(rf64.begin() + 48, rf64.begin() + 76));
        EXPECT_EQ(Bytes(classic.begin() + 44, classic.end()), Bytes(rf64.begin() + 80, rf64.end()));
    }
}

// More channels than the split may keep open (a low descriptor limit): the source is read
// once per group, and every output is still the whole-file one. Whatever the channel count,
// a source is read once when they may all be open.
TEST(SourceSplit, MoreChannelsThanOpenOutputs)
{
    CTempFolder folder;
    constexpr size_t kOpen = 100;
    const uint16_t channels = uint16_t(2 * kOpen + 3);
    const std::string source = folder.File("source.wav");
    WriteBytes(
        source,
        MakeChunkedWav("RIFF",
                       {{"fmt ", FmtBody(1, channels, 8000, 16)}, {"data", Random(size_t(channels) * 2 * 1500, 2)}}));
    std::vector<SSplitOutput> outputs;
    uint64_t passes = CWavBlockReader::GetPassesBegun();
    ASSERT_TRUE(Split(source, folder, outputs, kWavClassicLimit, kOpen));
    EXPECT_EQ(3u, CWavBlockReader::GetPassesBegun() - passes);
    passes = CWavBlockReader::GetPassesBegun();
    std::vector<SSplitOutput> together;
    ASSERT_TRUE(Split(source, folder, together));
    EXPECT_EQ(1u, CWavBlockReader::GetPassesBegun() - passes);
    ASSERT_EQ(size_t(channels), outputs.size());
    for (size_t k : {size_t(0), kOpen - 1, kOpen, 2 * kOpen, size_t(channels) - 1}) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(outputs[k].saved);
        EXPECT_TRUE(WholeFileOutput(source, int(k)) == ReadBytes(outputs[k].path));
    }
}

// 24-bit samples go by integer arithmetic, eight at a time with SSSE3 for mono and stereo
// frames, one by one otherwise: every one of the 2^24 codes against the conversions
// themselves, as mono frames, as stereo ones (even codes left, odd ones right) and as three
// channels, with the vector routes and without them.
TEST(SourceSplit, EveryTwentyFourBitCode)
{
    CTempFolder folder;
    for (bool ssse3 : {true, false}) {
        SCOPED_TRACE(ssse3 ? "SSSE3 allowed" : "scalar only");
        const CSsse3Choice choice(ssse3);
        constexpr uint32_t kCodes = 1u << 24;
        Bytes payload(size_t(kCodes) * 3 + 9);   // whole frames of three channels too
        for (uint32_t code = 0; code < kCodes; ++code) {
            payload[size_t(code) * 3] = uint8_t(code);
            payload[size_t(code) * 3 + 1] = uint8_t(code >> 8);
            payload[size_t(code) * 3 + 2] = uint8_t(code >> 16);
        }
        for (uint16_t channels : {1, 2, 3}) {
            SCOPED_TRACE(channels);
            const size_t bytes = size_t(kCodes) * 3 / (channels * 3) * (channels * 3) + (channels == 3 ? 9 : 0);
            const std::string source = folder.File("codes.wav");
            WriteBytes(source,
                       MakeChunkedWav("RIFF",
                                      {{"fmt ", FmtBody(1, channels, 48000, 24)},
                                       {"data", Bytes(payload.begin(), payload.begin() + long(bytes))}}));
            std::vector<SSplitOutput> outputs;
            ASSERT_TRUE(Split(source, folder, outputs));
            for (uint16_t k = 0; k < channels; ++k) {
                ASSERT_TRUE(outputs[k].saved);
                const Bytes output = ReadBytes(outputs[k].path);
                CWavBlockReader reader;
                ASSERT_TRUE(reader.Open(source));
                ASSERT_GE(output.size(), 44 + size_t(reader.GetLayout().frames) * 2);
                CSampleChannel samples;
                ASSERT_TRUE(samples.Resize(reader.GetBlockFrames(), 0));
                Bytes expected(size_t(reader.GetBlockFrames()) * 2);
                uint64_t mismatches = 0;
                while (reader.ReadBlock() && reader.GetCount() > 0) {
                    const uint32_t n = reader.GetCount();
                    ASSERT_TRUE(reader.ConvertBlock(k, samples.GetSamples()));
                    ASSERT_TRUE(samples.ToPCM(expected.data(), 0, 0, n, 16, 0, 1));
                    const size_t at = 44 + size_t(reader.GetFramesDone() - n) * 2;
                    mismatches +=
                        !std::equal(expected.begin(), expected.begin() + long(n) * 2, output.begin() + long(at));
                }
                EXPECT_EQ(0u, mismatches) << "channel " << k;
            }
        }
    }
}
