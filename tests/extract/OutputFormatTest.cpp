// The outputs' sample formats other than the classic 16 bits: the lossless copy of every
// encoding, 24-bit PCM and 32-bit float against their definitions, and the dither's noise
// (its statistics, its reproducibility, and where it must not be added).
#include "SourceSplit.h"
#include "audio/WavBytes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>

namespace {

const SWavInfoTexts kTexts{"", "STAMP", "", "credit", "Dsplit_V10"};

uint32_t Le(const Bytes& b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | b[at + size_t(i)];
    return v;
}

// Splits source into folder/out_<k>.WAV; the outputs' bytes, or none when the split failed.
std::vector<Bytes> Split(const std::string& source, const CTempFolder& folder, EOutputDepth depth, bool dither,
                         uint64_t classicLimit = kWavClassicLimit)
{
    CWavBlockReader reader;
    if (!reader.Open(source))
        return {};
    std::vector<SSplitOutput> outputs(reader.GetLayout().channels);
    for (size_t k = 0; k < outputs.size(); ++k)
        outputs[k].path = folder.File("out_" + std::to_string(k) + ".WAV");
    CSourceSplit split;
    split.depth = depth;
    split.dither = dither;
    split.classicLimit = classicLimit;
    std::vector<Bytes> files;
    if (!split.Run(reader, outputs, kTexts))
        return {};
    for (const SSplitOutput& output : outputs)
        files.push_back(output.saved ? ReadBytes(output.path) : Bytes());
    return files;
}

// Where an output's samples start, after checking its header: PCM has the 44-byte one;
// other tags an 18-byte format chunk (cbSize 0) and "fact" with the frame count.
size_t CheckHeader(const Bytes& file, uint16_t tag, uint16_t bits, uint64_t frames)
{
    const bool fact = tag != 1;
    const size_t dataAt = fact ? 58 : 44;
    EXPECT_GE(file.size(), dataAt);
    if (file.size() < dataAt)
        return file.size();
    EXPECT_EQ(Bytes({'R', 'I', 'F', 'F'}), Bytes(file.begin(), file.begin() + 4));
    EXPECT_EQ(file.size() - 8, Le(file, 4, 4));
    EXPECT_EQ(fact ? 18u : 16u, Le(file, 16, 4));
    EXPECT_EQ(tag, Le(file, 20, 2));
    EXPECT_EQ(1u, Le(file, 22, 2));
    EXPECT_EQ(bits / 8u, Le(file, 32, 2));
    EXPECT_EQ(bits, Le(file, 34, 2));
    if (fact) {
        EXPECT_EQ(0u, Le(file, 36, 2));
        EXPECT_EQ(Bytes({'f', 'a', 'c', 't', 4, 0, 0, 0}), Bytes(file.begin() + 38, file.begin() + 46));
        EXPECT_EQ(frames, Le(file, 46, 4));
    }
    EXPECT_EQ(Bytes({'d', 'a', 't', 'a'}), Bytes(file.begin() + long(dataAt) - 8, file.begin() + long(dataAt) - 4));
    EXPECT_EQ(frames * bits / 8, Le(file, dataAt - 4, 4));
    return dataAt;
}

Bytes Random(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

// The reader's doubles of channel k of a source, all its frames.
std::vector<double> SourceValues(const std::string& source, uint16_t channel)
{
    CWavBlockReader reader;
    std::vector<double> values;
    if (!reader.Open(source))
        return values;
    std::vector<double> block(reader.GetBlockFrames());
    while (reader.ReadBlock() && reader.GetCount() > 0) {
        if (!reader.ConvertBlock(channel, block.data()))
            return {};
        values.insert(values.end(), block.begin(), block.begin() + reader.GetCount());
    }
    return values;
}

// roundAway(scale * clamp(x)), written out plainly.
int Definition(double x, double scale)
{
    if (std::isnan(x))
        return 0;
    const double v = scale * (x >= 1.0 ? 1.0 : (x <= -1.0 ? -1.0 : x));
    return int(v >= 0.0 ? v + 0.5 : v - 0.5);
}

int32_t Int24At(const Bytes& b, size_t at) { return int32_t(Le(b, at, 3) << 8) >> 8; }

struct SEncodingCase
{
    const char* what;
    uint16_t tag, channels, bits, subTag;
    uint16_t outputTag;   // what a lossless output is written with
};

const SEncodingCase kEncodings[] = {
    {"8-bit unsigned", 1, 2, 8, 0, 1},
    {"16-bit", 1, 2, 16, 0, 1},
    {"16-bit mono", 1, 1, 16, 0, 1},
    {"24-bit", 1, 2, 24, 0, 1},
    {"24-bit mono", 1, 1, 24, 0, 1},
    {"32-bit integer, three channels", 1, 3, 32, 0, 1},
    {"32-bit float", 3, 2, 32, 0, 3},
    {"64-bit float", 3, 2, 64, 0, 3},
    {"64-bit, tag 1", 1, 1, 64, 0, 1},
    {"A-law", 6, 2, 8, 0, 6},
    {"mu-law mono", 7, 1, 8, 0, 7},
    {"24-bit, extensible", 0xFFFE, 3, 24, 1, 1},
    {"float, extensible", 0xFFFE, 2, 32, 3, 3},
};

// Random frames across two blocks, led by each channel's extreme codes: all bits clear,
// all set, the most negative and the most positive two's complement codes.
Bytes ExtremeThenRandom(uint16_t channels, uint16_t bits, size_t frames)
{
    const size_t width = bits / 8u;
    Bytes payload = Random(frames * channels * width, bits * 7u + channels);
    const size_t top = width - 1;
    for (size_t kind = 0; kind < 4; ++kind) {
        for (size_t c = 0; c < channels; ++c) {
            uint8_t* p = payload.data() + (kind * channels + c) * width;
            std::fill(p, p + width, uint8_t(kind == 1 || kind == 3 ? 0xFF : 0x00));
            p[top] = kind == 2 ? 0x80 : kind == 3 ? 0x7F : p[top];
        }
    }
    return payload;
}

}   // namespace

// Lossless: every sample is the source channel's bytes, whatever the encoding, under the
// source's own plain tag.
TEST(OutputFormat, SameKeepsEveryEncodingsBytes)
{
    CTempFolder folder;
    for (const SEncodingCase& c : kEncodings) {
        SCOPED_TRACE(c.what);
        const size_t width = c.bits / 8u, frames = 65536 + 301;
        const Bytes payload = ExtremeThenRandom(c.channels, c.bits, frames);
        const std::string source = folder.File("source.wav");
        WriteBytes(
            source,
            MakeChunkedWav("RIFF", {{"fmt ", FmtBody(c.tag, c.channels, 32000, c.bits, c.subTag)}, {"data", payload}}));
        const std::vector<Bytes> outputs = Split(source, folder, EOutputDepth::Same, true);
        ASSERT_EQ(size_t(c.channels), outputs.size());
        for (size_t k = 0; k < outputs.size(); ++k) {
            SCOPED_TRACE(k);
            const size_t at = CheckHeader(outputs[k], c.outputTag, c.bits, frames);
            ASSERT_GE(outputs[k].size(), at + frames * width);
            size_t wrong = 0;
            for (size_t i = 0; i < frames; ++i) {
                const uint8_t* want = payload.data() + (i * c.channels + k) * width;
                wrong += !std::equal(want, want + width, outputs[k].begin() + long(at + i * width));
            }
            EXPECT_EQ(0u, wrong);
        }
    }
}

// 24-bit PCM is roundAway(8388607 * clamp(x)) and float is x as a single, x being the
// reader's value: checked on every encoding's extreme and random codes (the random float
// bytes hold NaNs, infinities and values far past full scale).
TEST(OutputFormat, TwentyFourBitAndFloatFollowTheirDefinitions)
{
    CTempFolder folder;
    for (const SEncodingCase& c : kEncodings) {
        SCOPED_TRACE(c.what);
        const size_t frames = 65536 + 301;
        const std::string source = folder.File("source.wav");
        WriteBytes(source,
                   MakeChunkedWav("RIFF",
                                  {{"fmt ", FmtBody(c.tag, c.channels, 32000, c.bits, c.subTag)},
                                   {"data", ExtremeThenRandom(c.channels, c.bits, frames)}}));
        const std::vector<Bytes> pcm24 = Split(source, folder, EOutputDepth::Pcm24, false);
        const std::vector<Bytes> float32 = Split(source, folder, EOutputDepth::Float32, false);
        ASSERT_EQ(size_t(c.channels), pcm24.size());
        ASSERT_EQ(size_t(c.channels), float32.size());
        for (uint16_t k = 0; k < c.channels; ++k) {
            SCOPED_TRACE(k);
            const std::vector<double> x = SourceValues(source, k);
            ASSERT_EQ(frames, x.size());
            const size_t at24 = CheckHeader(pcm24[k], 1, 24, frames);
            const size_t atFloat = CheckHeader(float32[k], 3, 32, frames);
            ASSERT_GE(pcm24[k].size(), at24 + frames * 3);
            ASSERT_GE(float32[k].size(), atFloat + frames * 4);
            size_t wrong24 = 0, wrongFloat = 0;
            for (size_t i = 0; i < frames; ++i) {
                wrong24 += Int24At(pcm24[k], at24 + i * 3) != Definition(x[i], 8388607.0);
                wrongFloat += Le(float32[k], atFloat + i * 4, 4) != std::bit_cast<uint32_t>(float(x[i]));
            }
            EXPECT_EQ(0u, wrong24);
            EXPECT_EQ(0u, wrongFloat);
        }
    }
}

// Past the classic sizes a float output is RF64 with the same format and "fact" chunks.
TEST(OutputFormat, FloatPastTheClassicLimitIsRF64)
{
    CTempFolder folder;
    const std::string source = folder.File("source.wav");
    WriteBytes(source, MakeChunkedWav("RIFF", {{"fmt ", FmtBody(1, 2, 8000, 16)}, {"data", Random(4 * 3001, 3)}}));
    const std::vector<Bytes> classic = Split(source, folder, EOutputDepth::Float32, false);
    const std::vector<Bytes> rf64 = Split(source, folder, EOutputDepth::Float32, false, 1000);
    ASSERT_EQ(2u, rf64.size());
    for (size_t k = 0; k < 2; ++k) {
        ASSERT_EQ(classic[k].size() + 36, rf64[k].size());
        EXPECT_EQ(Bytes({'R', 'F', '6', '4', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'A', 'V', 'E', 'd', 's', '6', '4'}),
                  Bytes(rf64[k].begin(), rf64[k].begin() + 16));
        EXPECT_EQ(rf64[k].size() - 8, Le(rf64[k], 20, 4) | uint64_t(Le(rf64[k], 24, 4)) << 32);
        // From "fmt " to the data's size field, then on from the data, as the classic file.
        EXPECT_EQ(Bytes(classic[k].begin() + 12, classic[k].begin() + 54),
                  Bytes(rf64[k].begin() + 48, rf64[k].begin() + 90));
        EXPECT_EQ(0xFFFFFFFFu, Le(rf64[k], 90, 4));
        EXPECT_EQ(Bytes(classic[k].begin() + 58, classic[k].end()), Bytes(rf64[k].begin() + 94, rf64[k].end()));
    }
}

namespace {

// A float source of two identical channels: a slow ramp within +-0.9 and, from the middle
// on, a constant a quarter step above a 16-bit code, which plain rounding always rounds down.
std::string MakeDitherSource(const CTempFolder& folder, size_t frames)
{
    Bytes payload(frames * 8);
    for (size_t i = 0; i < frames; ++i) {
        const double x = i < frames / 2 ? -0.9 + 1.8 * double(i) / double(frames / 2) : 1000.25 / 32767.0;
        const uint32_t bits = std::bit_cast<uint32_t>(float(x));
        for (size_t c = 0; c < 2; ++c)
            PutU32(payload, i * 8 + c * 4, bits);
    }
    const std::string source = folder.File("float.wav");
    WriteBytes(source, MakeChunkedWav("RIFF", {{"fmt ", FmtBody(3, 2, 48000, 32)}, {"data", payload}}));
    return source;
}

struct SErrorStats
{
    double mean = 0, sd = 0;
};

SErrorStats Stats(const std::vector<double>& errors)
{
    SErrorStats s;
    for (double e : errors)
        s.mean += e;
    s.mean /= double(errors.size());
    for (double e : errors)
        s.sd += (e - s.mean) * (e - s.mean);
    s.sd = std::sqrt(s.sd / double(errors.size()));
    return s;
}

}   // namespace

// TPDF dither: the error against the exact scaled value averages 0 and spreads with a
// standard deviation of 1/2 step (1/6 of the noise, 1/12 of the rounding), also where plain
// rounding is always off by the same quarter step; every run gives the same bytes; each
// channel has noise of its own.
TEST(OutputFormat, DitherIsTriangularNoiseAndReproducible)
{
    CTempFolder folder;
    const size_t frames = 400000;
    const std::string source = MakeDitherSource(folder, frames);
    const std::vector<double> x = SourceValues(source, 0);
    for (const auto& [depth, scale] : {std::pair{EOutputDepth::Pcm16, 32767.0}, {EOutputDepth::Pcm24, 8388607.0}}) {
        SCOPED_TRACE(scale);
        const std::vector<Bytes> outputs = Split(source, folder, depth, true);
        ASSERT_EQ(2u, outputs.size());
        const size_t width = depth == EOutputDepth::Pcm16 ? 2 : 3;
        const size_t at = CheckHeader(outputs[0], 1, uint16_t(width * 8), frames);
        std::vector<double> ramp, constant;
        for (size_t i = 0; i < frames; ++i) {
            const int code = width == 2 ? int16_t(Le(outputs[0], at + i * 2, 2)) : Int24At(outputs[0], at + i * 3);
            (i < frames / 2 ? ramp : constant).push_back(code - scale * x[i]);
        }
        for (const std::vector<double>* errors : {&ramp, &constant}) {
            const SErrorStats s = Stats(*errors);
            EXPECT_NEAR(0.0, s.mean, 0.01);
            EXPECT_NEAR(0.5, s.sd, 0.01);
        }
        EXPECT_NE(outputs[0], outputs[1]) << "the channels' noise is the same";
        EXPECT_EQ(outputs, Split(source, folder, depth, true)) << "a second run differs";
    }
}

// No dither where no bits are lost (16-bit sources at 16 and 24 bits, 24-bit ones at 24)
// nor for float outputs: the bytes are the undithered ones.
TEST(OutputFormat, NoDitherWithoutReduction)
{
    CTempFolder folder;
    struct SCase
    {
        uint16_t bits;
        EOutputDepth depth;
    };
    const SCase cases[] = {{16, EOutputDepth::Pcm16},
                           {16, EOutputDepth::Pcm24},
                           {24, EOutputDepth::Pcm24},
                           {8, EOutputDepth::Pcm16},
                           {24, EOutputDepth::Float32}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits to " << int(c.depth));
        const std::string source = folder.File("source.wav");
        WriteBytes(
            source,
            MakeChunkedWav(
                "RIFF", {{"fmt ", FmtBody(1, 2, 8000, c.bits)}, {"data", Random(size_t(c.bits) / 4 * 5000, c.bits)}}));
        const std::vector<Bytes> plain = Split(source, folder, c.depth, false);
        ASSERT_EQ(2u, plain.size());
        EXPECT_EQ(plain, Split(source, folder, c.depth, true));
    }
}
