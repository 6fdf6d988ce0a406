// WAV files that the everyday writers rarely make but other readers take: PCM of sample
// sizes that are no whole number of bytes or wider than 32 bits, big-endian RIFX files, and
// a file whose data is cut short, split on request. Each is made here byte by byte, split
// by the job, and every output sample checked twice: against the reading rule worked out
// in exact integers from the bytes written, and against the decoding of ffmpeg (or of sox
// for RIFX, whose samples ffmpeg 5.1 takes for little-endian ones) where that tool reads
// the file.
#include "ExtractTestKit.h"
#include "WavSummary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace {

enum class ETool
{
    None,
    Ffmpeg,
    Sox
};

struct SOddFile
{
    const char* name;
    uint16_t tag;    // 1 PCM, 3 float
    uint16_t bits;   // as the format chunk states them
    uint16_t channels;
    bool rifx;
    ETool tool;                // the decoder the outputs are checked against as well
    uint32_t heldFrames = 0;   // a cut file: the whole frames it holds of kFrames (0: all)
};

constexpr uint32_t kFrames = 301;

const SOddFile kFiles[] = {
    // sizes that are no whole number of bytes sit left-justified in ceil(bits / 8) bytes
    {"pcm5-mono.wav", 1, 5, 1, false, ETool::Ffmpeg},
    {"pcm5-3ch.wav", 1, 5, 3, false, ETool::Ffmpeg},
    {"pcm12-mono.wav", 1, 12, 1, false, ETool::Ffmpeg},
    {"pcm12-stereo.wav", 1, 12, 2, false, ETool::Ffmpeg},
    {"pcm20-mono.wav", 1, 20, 1, false, ETool::Ffmpeg},
    {"pcm20-4ch.wav", 1, 20, 4, false, ETool::Ffmpeg},
    {"pcm36-mono.wav", 1, 36, 1, false, ETool::None},
    {"pcm36-stereo.wav", 1, 36, 2, false, ETool::None},
    // 64-bit integers, once read as doubles (noise)
    {"pcm64-mono.wav", 1, 64, 1, false, ETool::Ffmpeg},
    {"pcm64-3ch.wav", 1, 64, 3, false, ETool::Ffmpeg},
    // big-endian RIFX
    {"rifx16-stereo.wav", 1, 16, 2, true, ETool::Sox},
    {"rifx24-mono.wav", 1, 24, 1, true, ETool::Sox},
    {"rifx12-stereo.wav", 1, 12, 2, true, ETool::None},
    {"rifx-f32-stereo.wav", 3, 32, 2, true, ETool::Sox},
    {"rifx-f64-mono.wav", 3, 64, 1, true, ETool::Sox},
    // data cut short, in the middle of a frame: its whole frames are split
    {"cut24-stereo.wav", 1, 24, 2, false, ETool::Ffmpeg, 180},
    {"cut-rifx16-mono.wav", 1, 16, 1, true, ETool::Sox, 77},
};

// roundAway(32767 * clamp(x)): the 16-bit sample of a double.
int Sixteen(double x)
{
    const double clamped = x >= 1.0 ? 1.0 : (x <= -1.0 ? -1.0 : x);
    const double v = 32767.0 * clamped;
    return int(v >= 0.0 ? v + 0.5 : v - 0.5);
}

const char* OutputSuffix(int channel, int channels)
{
    static const char* const kNumbered[] = {"_1", "_2", "_3", "_4"};   // no file here has more
    if (channels == 1)
        return "_M";
    if (channels == 2)
        return channel == 0 ? "_L" : "_R";
    return kNumbered[channel];
}

// 32767 times a 64-bit code needs more than 64 bits.
__extension__ typedef __int128 Exact;

uint32_t Container(const SOddFile& f) { return (f.bits + 7u) / 8u; }

std::string Field(uint64_t value, int bytes, bool big)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += char(value >> (8 * (big ? bytes - 1 - i : i)));
    return out;
}

// Little-endian frames: PCM containers with the extreme codes first (most negative, largest,
// zero, -1) and random bytes after, low bits included; floats within +-1.25.
std::string MakeFrames(const SOddFile& f)
{
    std::mt19937_64 random(std::hash<std::string>()(f.name) & 0xFFFF);
    const uint32_t c = Container(f);
    std::string frames;
    for (uint32_t i = 0; i < kFrames * f.channels; ++i) {
        const uint32_t frame = i / f.channels;
        if (f.tag == 3) {
            const double x = std::uniform_real_distribution<double>(-1.25, 1.25)(random);
            frames += c == 4 ? Field(std::bit_cast<uint32_t>(float(x)), 4, false)
                             : Field(std::bit_cast<uint64_t>(x), 8, false);
            continue;
        }
        const uint64_t top = uint64_t(1) << (8 * c - 1);
        const uint64_t extremes[] = {c == 1 ? 0 : top, c == 1 ? 255 : top - 1, c == 1 ? 128u : 0u, ~uint64_t(0)};
        frames += Field(frame < 4 ? extremes[frame] : random(), int(c), false);
    }
    return frames;
}

// "RIFF"/"RIFX" size "WAVE" "fmt " 16 ... "data" size frames; a RIFX file stores every
// field and sample big-endian.
std::string MakeFile(const SOddFile& f, std::string frames)
{
    const bool big = f.rifx;
    const uint32_t align = f.channels * Container(f);
    const uint32_t dataSize = uint32_t(frames.size());
    if (big) {
        for (size_t at = 0; at < frames.size(); at += Container(f))
            std::reverse(frames.begin() + ptrdiff_t(at), frames.begin() + ptrdiff_t(at + Container(f)));
    }
    if (f.heldFrames > 0)
        frames.resize(size_t(f.heldFrames) * align + align / 2);
    std::string body = "WAVEfmt " + Field(16, 4, big) + Field(f.tag, 2, big) + Field(f.channels, 2, big) +
        Field(8000, 4, big) + Field(8000 * align, 4, big) + Field(align, 2, big) + Field(f.bits, 2, big);
    body += "data" + Field(dataSize, 4, big) + frames;
    return (big ? "RIFX" : "RIFF") + Field(body.size(), 4, big) + body;
}

// The reading rule on the 16-bit scale, in exact integers: roundAway(32767 * s / D) with D =
// 2^(8c - 1) - 1 for the signed container s (c = 1: the byte - 128 over 127), within full
// scale; floats through the writer's rounding.
std::vector<int> ExactSamples(const SOddFile& f, const std::string& frames, int channel, uint32_t count)
{
    const uint32_t c = Container(f);
    std::vector<int> samples;
    for (uint32_t i = 0; i < count; ++i) {
        const char* p = frames.data() + (size_t(i) * f.channels + size_t(channel)) * c;
        uint64_t raw = 0;
        for (int k = int(c) - 1; k >= 0; --k)
            raw = raw << 8 | uint8_t(p[k]);
        if (f.tag == 3) {
            samples.push_back(
                Sixteen(c == 4 ? double(std::bit_cast<float>(uint32_t(raw))) : std::bit_cast<double>(raw)));
            continue;
        }
        const Exact s = c == 1 ? Exact(raw) - 128 : Exact(int64_t(raw << (64 - 8 * c)) >> (64 - 8 * c));
        const Exact d = c == 1 ? 127 : (Exact(1) << (8 * c - 1)) - 1;
        const Exact n = 32767 * s;
        const Exact q = ((n < 0 ? -n : n) * 2 + d) / (2 * d);
        samples.push_back(int(std::min<Exact>(q, 32767)) * (n < 0 ? -1 : 1));
    }
    return samples;
}

// A decoder's normalised doubles (a PCM code over 2^(8c - 1)) turned into the 16-bit samples.
std::vector<int> ToolSamples(const SOddFile& f, const std::vector<double>& decoded, int channel)
{
    std::vector<int> samples;
    const long double top = std::ldexp(1.0L, int(8 * Container(f) - 1));
    for (size_t i = size_t(channel); i < decoded.size(); i += f.channels) {
        if (f.tag == 3)
            samples.push_back(Sixteen(decoded[i]));
        else
            samples.push_back(Sixteen(double(std::round(decoded[i] * top) / (top - 1))));
    }
    return samples;
}

// Reports cut files; splits them when asked.
class COddSource : public CListSource
{
public:
    bool partial = false;
    EOutputDepth depth = EOutputDepth::Pcm16;
    std::vector<std::string> notes;
    SExtractOptions GetExtractOptions() const override
    {
        SExtractOptions chosen;
        chosen.partial = partial;
        chosen.depth = depth;
        return chosen;
    }
    void OnFileNote(const std::string& path, const std::string& note) override
    {
        notes.push_back(CFilePath(path).GetFileName() + ": " + note);
    }
};

}   // namespace

TEST(UnusualWavFiles, SplitByTheReadingRulesAndAsFfmpegOrSoxDecodeThem)
{
    CTempFolder folder;
    const std::string in = folder.File("in"), out = folder.File("out");
    fs::create_directories(in);
    fs::create_directories(out);
    COddSource source;
    source.partial = true;
    source.dest = out + "/";
    std::string ffmpegInputs, ffmpegOutputs, soxCommands;
    int ffmpegFiles = 0;
    for (const SOddFile& f : kFiles) {
        const std::string path = in + "/" + f.name;
        WriteFileBytes(path, MakeFile(f, MakeFrames(f)));
        source.paths.push_back(path);
        if (f.tool == ETool::Ffmpeg) {
            ffmpegInputs += " -i '" + path + "'";
            ffmpegOutputs += " -map " + std::to_string(ffmpegFiles++) + ":a -f f64le -c:a pcm_f64le '" + path + ".f64'";
        } else if (f.tool == ETool::Sox) {
            soxCommands += "sox '" + path + "' -t f64 '" + path + ".f64' && ";
        }
    }
    ASSERT_EQ(0, std::system(("ffmpeg -v error" + ffmpegInputs + ffmpegOutputs).c_str())) << "ffmpeg is needed";
    ASSERT_EQ(0, std::system((soxCommands + "true").c_str())) << "sox is needed";

    SExtractRun run;
    run.Run(source);
    EXPECT_TRUE(source.events.empty()) << "a file failed to load or save";
    EXPECT_EQ((std::vector<std::string>{"cut24-stereo.wav: cut short: 180 of 301 frames split",
                                        "cut-rifx16-mono.wav: cut short: 77 of 301 frames split"}),
              source.notes);

    for (const SOddFile& f : kFiles) {
        SCOPED_TRACE(f.name);
        const std::string path = in + "/" + f.name;
        const uint32_t frames = f.heldFrames > 0 ? f.heldFrames : kFrames;
        // The summary shows the format chunk's bits and the frames the header states.
        const std::string summary = GetWavSummary(path);
        EXPECT_EQ(0u,
                  summary.find(std::to_string(f.bits) + " Bits, " + std::to_string(f.channels) +
                               " Channels, 8000 Hz, " + FormatGroupedCount(kFrames) + " Samples"))
            << summary;
        std::vector<double> decoded;
        if (f.tool != ETool::None) {
            const std::string bytes = ReadFileBytes(path + ".f64");
            decoded.resize(bytes.size() / sizeof(double));
            std::memcpy(decoded.data(), bytes.data(), decoded.size() * sizeof(double));
            ASSERT_EQ(size_t(frames) * f.channels, decoded.size()) << "the tool reads other frames";
        }
        const std::string written = MakeFrames(f);
        for (int c = 0; c < f.channels; ++c) {
            SCOPED_TRACE(c);
            const std::string name = CFilePath(path).GetTitle() + OutputSuffix(c, f.channels) + ".WAV";
            uint32_t rate = 0;
            const std::vector<int> split = MonoSamples(ReadFileBytes(out + "/" + name), rate);
            EXPECT_EQ(ExactSamples(f, written, c, frames), split);
            if (f.tool != ETool::None) {
                EXPECT_EQ(ToolSamples(f, decoded, c), split);
            }
        }
    }
}

// Without the request a cut file is refused as it always was, and nothing of it is written.
TEST(UnusualWavFiles, CutFileRefusedUnlessAsked)
{
    CTempFolder folder;
    COddSource source;
    source.dest = folder.Path() + "/";
    const SOddFile& cut = kFiles[std::size(kFiles) - 2];
    source.paths.push_back(folder.File(cut.name));
    WriteFileBytes(source.paths[0], MakeFile(cut, MakeFrames(cut)));
    SExtractRun run;
    const std::vector<std::string> log = run.Run(source);
    EXPECT_EQ(std::vector<EExtractEvent>{EExtractEvent::LoadFailed}, source.events);
    EXPECT_TRUE(source.notes.empty());
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "        Error When Trying To Load " + source.paths[0]));
    EXPECT_EQ(1, std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()));
}

// The lossless output keeps each sample's container as it is, little-endian: PCM of c bytes
// a sample, whatever size the source stated, and a RIFX file's samples in RIFF order; but
// containers of 5 to 7 bytes, which the common readers refuse, become 64-bit PCM with the
// sample's bytes on top of zeros (the same left-justified value).
TEST(UnusualWavFiles, LosslessOutputsKeepTheContainers)
{
    CTempFolder folder;
    COddSource source;
    source.depth = EOutputDepth::Same;
    source.dest = folder.Path() + "/";
    std::vector<const SOddFile*> files;
    for (const SOddFile& f : kFiles) {
        if (f.heldFrames == 0 && (f.bits % 8 != 0 || f.bits == 64 || f.rifx)) {
            files.push_back(&f);
            source.paths.push_back(folder.File(f.name));
            WriteFileBytes(source.paths.back(), MakeFile(f, MakeFrames(f)));
        }
    }
    SExtractRun run;
    run.Run(source);
    EXPECT_TRUE(source.events.empty());
    for (const SOddFile* f : files) {
        SCOPED_TRACE(f->name);
        const uint32_t c = Container(*f);
        const uint32_t written = c >= 5 ? 8 : c;
        const std::string frames = MakeFrames(*f);
        for (int k = 0; k < f->channels; ++k) {
            const std::string out =
                ReadFileBytes(folder.File(CFilePath(f->name).GetTitle() + OutputSuffix(k, f->channels) + ".WAV"));
            std::string expected;
            for (uint32_t i = 0; i < kFrames; ++i)
                expected +=
                    std::string(written - c, '\0') + frames.substr((size_t(i) * f->channels + size_t(k)) * c, c);
            const size_t dataAt = f->tag == 1 ? 44 : 58;   // a float output has an 18-byte fmt and a fact
            ASSERT_GE(out.size(), dataAt + expected.size());
            EXPECT_EQ(f->tag, GetLe(out, 20, 2));
            EXPECT_EQ(8 * written, GetLe(out, 34, 2));
            EXPECT_EQ(expected.size(), GetLe(out, dataAt - 4, 4));
            EXPECT_TRUE(out.compare(dataAt, expected.size(), expected) == 0);
        }
    }
}
