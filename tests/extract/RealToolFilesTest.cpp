// WAV files as the everyday tools write them (sox, ffmpeg, libsndfile's sndfile-convert,
// Python's wave module) and broadcast-wave and RF64/BW64 layouts made by hand, split by
// the job and summarised. Every output sample is checked against the same file decoded by
// ffmpeg and by libsndfile, scaled by the reading rules: integers of N bits by
// 1/(2^(N-1) - 1) (8-bit unsigned around 128 by 1/127), G.711 through its 16-bit linear
// value by 1/32767, floats as they are; then roundAway(32767 * clamp(x)).
#include "ExtractTestKit.h"
#include "PolyTake.h"
#include "WavSummary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sndfile.h>

namespace fs = std::filesystem;

namespace {

// How a file stores its samples, which says how to get the stored value back from a
// decoder's normalised double (exact: every scale is a power of two).
enum class EKind
{
    U8,
    I16,
    I24,
    I32,
    G711,
    Float
};

struct SToolFile
{
    const char* name;      // the file's name in the input folder
    const char* command;   // {m}: the master file, {o}: this file, {d}: the folder
    EKind kind;
    bool sndfileReads = true;   // libsndfile reads no BW64, nor an odd chunk before "fmt " in RF64
};

// A 3-channel float master (two tones and white noise reaching full scale) is converted by
// each tool; the Python and hand-made files carry their own random samples.
const char* const kMaster = "sox -n -r 16000 -c 3 -b 32 -e float {o} synth 0.03 sine 440 sine 1000 whitenoise";

const SToolFile kFiles[] = {
    // sox: a "fact" chunk after "fmt " for all but 16-bit stereo; extensible for 3 channels
    {"sox-u8.wav", "sox {m} -b 8 -e unsigned-integer {o}", EKind::U8},
    {"sox-s16-stereo.wav", "sox {m} -b 16 {o} remix 1 2", EKind::I16},
    {"sox-s16.wav", "sox {m} -b 16 {o}", EKind::I16},
    {"sox-s24.wav", "sox {m} -b 24 {o}", EKind::I24},
    {"sox-s24-mono.wav", "sox {m} -b 24 -t wavpcm {o} remix 1", EKind::I24},
    {"sox-s32.wav", "sox {m} -b 32 -e signed-integer {o}", EKind::I32},
    {"sox-f32.wav", "sox {m} -b 32 -e floating-point {o}", EKind::Float},
    {"sox-f64.wav", "sox {m} -b 64 -e floating-point {o}", EKind::Float},
    {"sox-alaw.wav", "sox {m} -e a-law {o} remix 1 2", EKind::G711},
    {"sox-ulaw.wav", "sox {m} -e u-law {o} remix 1 2", EKind::G711},
    {"sox-12ch.wav", "sox -M {m} {m} {m} {m} -b 16 {o}", EKind::I16},
    // ffmpeg: a LIST chunk before "data"; RF64 with ds64; bext; sizes left open on a pipe
    {"ff-u8.wav", "ffmpeg -v error -i {m} -c:a pcm_u8 {o}", EKind::U8},
    {"ff-s16.wav", "ffmpeg -v error -i {m} -c:a pcm_s16le {o}", EKind::I16},
    {"ff-s16-stereo.wav", "ffmpeg -v error -i {m} -ac 2 -c:a pcm_s16le {o}", EKind::I16},
    {"ff-s24.wav", "ffmpeg -v error -i {m} -c:a pcm_s24le {o}", EKind::I24},
    {"ff-s32.wav", "ffmpeg -v error -i {m} -c:a pcm_s32le {o}", EKind::I32},
    {"ff-f32.wav", "ffmpeg -v error -i {m} -c:a pcm_f32le {o}", EKind::Float},
    {"ff-f64.wav", "ffmpeg -v error -i {m} -c:a pcm_f64le {o}", EKind::Float},
    {"ff-alaw.wav", "ffmpeg -v error -i {m} -ac 2 -c:a pcm_alaw {o}", EKind::G711},
    {"ff-mulaw.wav", "ffmpeg -v error -i {m} -c:a pcm_mulaw {o}", EKind::G711},
    {"ff-rf64.wav", "ffmpeg -v error -i {m} -rf64 always -c:a pcm_s24le {o}", EKind::I24},
    {"ff-rf64-mono.wav", "ffmpeg -v error -i {m} -ac 1 -rf64 always -c:a pcm_s16le {o}", EKind::I16},
    {"ff-bext.wav", "ffmpeg -v error -i {m} -write_bext 1 -metadata description=take -c:a pcm_s16le {o}", EKind::I16},
    {"ff-pipe.wav", "ffmpeg -v error -i {m} -c:a pcm_s24le -f wav - > {o}", EKind::I24},
    {"ff-pipe-mono.wav", "ffmpeg -v error -i {m} -ac 1 -c:a pcm_f32le -f wav pipe:1 | cat > {o}", EKind::Float},
    // libsndfile
    {"sf-u8.wav", "sndfile-convert -pcmu8 {m} {o}", EKind::U8},
    {"sf-s24.wav", "sndfile-convert -pcm24 {m} {o}", EKind::I24},
    {"sf-s32.wav", "sndfile-convert -pcm32 {m} {o}", EKind::I32},
    {"sf-f32.wav", "sndfile-convert -float32 {m} {o}", EKind::Float},
    {"sf-alaw.wav", "sndfile-convert -alaw {m} {o}", EKind::G711},
    {"sf-ulaw.wav", "sndfile-convert -ulaw {m} {o}", EKind::G711},
    {"sf.rf64", "sndfile-convert -pcm16 {m} {o}", EKind::I16},
    {"sf-rf64-s24.rf64", "sndfile-convert -pcm24 {m} {o}", EKind::I24},
    // Python's wave module: tag 1 at every width
    {"py-u8.wav", "python3 {d}/pywave.py {o} 1 2", EKind::U8},
    {"py-s16.wav", "python3 {d}/pywave.py {o} 2 1", EKind::I16},
    {"py-s24.wav", "python3 {d}/pywave.py {o} 3 2", EKind::I24},
    {"py-s32.wav", "python3 {d}/pywave.py {o} 4 2", EKind::I32},
    // broadcast wave and RF64/BW64 layouts made by hand
    {"bwf-s16.wav", "python3 {d}/layout.py {o} bwf", EKind::I16},
    {"bwf-s24-ext.wav", "python3 {d}/layout.py {o} bwf24", EKind::I24},
    {"bw64-s24.wav", "python3 {d}/layout.py {o} bw64", EKind::I24, false},
    {"rf64-f32.wav", "python3 {d}/layout.py {o} rf64float", EKind::Float, false},
    // every G.711 code once, against both decoders' tables
    {"alaw-all.wav", "python3 {d}/layout.py {o} alaw", EKind::G711},
    {"ulaw-all.wav", "python3 {d}/layout.py {o} ulaw", EKind::G711},
};

const char* const kPyWave = R"(import random, sys, wave
out, width, channels = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
r = random.Random(width * 10 + channels)
w = wave.open(out, "wb")
w.setnchannels(channels)
w.setsampwidth(width)
w.setframerate(22050)
w.writeframes(bytes(r.randrange(256) for _ in range(301 * width * channels)))
w.close()
)";

const char* const kLayout = R"(import random, struct, sys
out, kind = sys.argv[1], sys.argv[2]
r = random.Random(kind)
def chunk(cid, body, size=None):
    return cid + struct.pack("<I", len(body) if size is None else size) + body + (b"\0" if len(body) % 2 else b"")
def fmt(tag, channels, bits, rate=48000, sub=None):
    align = channels * bits // 8
    body = struct.pack("<HHIIHH", tag, channels, rate, rate * align, align, bits)
    if sub is not None:
        body += struct.pack("<HHIH", 22, bits, 0, sub) + bytes.fromhex("000000001000800000aa00389b71")
    return chunk(b"fmt ", body)
def frames(n, channels, width):
    return bytes(r.randrange(256) for _ in range(n * channels * width))
def floats(n):
    return b"".join(struct.pack("<f", r.uniform(-1.25, 1.25)) for _ in range(n))
info = b"INFO" + chunk(b"ISFT", b"by hand\0")
bext = b"A take".ljust(256, b"\0") + bytes(346)
if kind == "bwf":
    riff, size = b"RIFF", None
    body = [chunk(b"JUNK", bytes(28)), chunk(b"bext", bext), fmt(1, 2, 16), chunk(b"iXML", b"<BWFXML/>"),
            chunk(b"data", frames(257, 2, 2)), chunk(b"LIST", info)]
elif kind == "bwf24":
    riff, size = b"RIFF", None
    body = [chunk(b"bext", bext), fmt(0xFFFE, 3, 24, sub=1), chunk(b"fact", struct.pack("<I", 129)),
            chunk(b"minf", bytes(15)), chunk(b"elm1", bytes(3)), chunk(b"data", frames(129, 3, 3))]
elif kind == "bw64":
    riff, size = b"BW64", 0xFFFFFFFF
    data = frames(200, 2, 3)
    body = [chunk(b"ds64", struct.pack("<QQQI", len(data) + 200, len(data), 200, 0)), fmt(1, 2, 24),
            chunk(b"chna", bytes(41)), chunk(b"data", data, 0xFFFFFFFF), chunk(b"axml", b"<x/>")]
elif kind in ("alaw", "ulaw"):
    riff, size = b"RIFF", None
    body = [fmt(6 if kind == "alaw" else 7, 1, 8, rate=8000), chunk(b"fact", struct.pack("<I", 256)),
            chunk(b"data", bytes(range(256)))]
else:
    riff, size = b"RF64", 0xFFFFFFFF
    data = floats(2 * 150)
    body = [chunk(b"ds64", struct.pack("<QQQI", len(data) + 100, len(data), 150, 0)), chunk(b"JUNK", bytes(7)),
            fmt(3, 2, 32), chunk(b"fact", struct.pack("<I", 150)), chunk(b"data", data, 0xFFFFFFFF)]
payload = b"WAVE" + b"".join(body)
open(out, "wb").write(riff + struct.pack("<I", len(payload) if size is None else size) + payload)
)";

std::string Fill(std::string command, const std::string& master, const std::string& out, const std::string& dir)
{
    for (const auto& [key, value] : {std::pair{"{m}", master}, {"{o}", out}, {"{d}", dir}}) {
        for (size_t at; (at = command.find(key)) != std::string::npos;)
            command.replace(at, 3, "'" + value + "'");
    }
    return command;
}

// Runs the commands side by side (the tools take most of this test's time in starting);
// true when every one of them succeeded.
bool RunAll(const std::vector<std::string>& commands, const std::string& folder)
{
    std::string script;
    for (size_t i = 0; i < commands.size(); ++i)
        script += "( " + commands[i] + " ) || echo " + std::to_string(i) + " >> '" + folder + "/failed' &\n";
    script += "wait\n";
    const std::string path = folder + "/run.sh";
    WriteFileBytes(path, script);
    return std::system(("sh '" + path + "'").c_str()) == 0 && !fs::exists(folder + "/failed");
}

// One ffmpeg run decodes every file to PATH.f64: all channels, interleaved, as normalised
// doubles (one process for all, as starting ffmpeg costs more than decoding these files).
std::string FfmpegDecodeCommand(const std::vector<std::string>& paths)
{
    std::string inputs, outputs;
    for (size_t i = 0; i < paths.size(); ++i) {
        inputs += " -i '" + paths[i] + "'";
        outputs += " -map " + std::to_string(i) + ":a -f f64le -c:a pcm_f64le '" + paths[i] + ".f64'";
    }
    return "ffmpeg -v error" + inputs + outputs;
}

std::vector<double> ReadDoubles(const std::string& path)
{
    const std::string bytes = ReadFileBytes(path);
    std::vector<double> samples(bytes.size() / sizeof(double));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(double));
    return samples;
}

std::vector<double> DecodeWithSndfile(const std::string& path, int& channels)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return {};
    std::vector<double> samples(size_t(info.frames * info.channels));
    samples.resize(size_t(sf_readf_double(file, samples.data(), info.frames) * info.channels));
    channels = info.channels;
    sf_close(file);
    return samples;
}

// The sample value the file stores, as the reading rules turn it into a double.
double RuleValue(double normalised, EKind kind)
{
    switch (kind) {
    case EKind::U8: return std::round(normalised * 128.0) * (1.0 / 127);
    case EKind::I16: return std::round(normalised * 32768.0) * (1.0 / 32767);
    case EKind::I24: return std::round(normalised * 8388608.0) * (1.0 / 8388607);
    case EKind::I32: return std::round(normalised * 2147483648.0) * (1.0 / 2147483647);
    case EKind::G711: return std::round(normalised * 32768.0) * (1.0 / 32767);
    case EKind::Float: return normalised;
    }
    return 0.0;
}

int Sixteen(double x)
{
    const double clamped = x >= 1.0 ? 1.0 : (x <= -1.0 ? -1.0 : x);
    const double v = 32767.0 * clamped;
    return int(v >= 0.0 ? v + 0.5 : v - 0.5);
}

std::string OutputSuffix(int channel, int channels)
{
    if (channels == 1)
        return "_M";
    if (channels == 2)
        return channel == 0 ? "_L" : "_R";
    const std::string number = std::to_string(channel + 1);
    return "_" + std::string(std::to_string(channels).size() - number.size(), '0') + number;
}

}   // namespace

TEST(RealToolFiles, SplitSampleBySampleAsFfmpegAndLibsndfileDecodeThem)
{
    CTempFolder folder;
    const std::string in = folder.File("in"), out = folder.File("out");
    for (const std::string& dir : {in, out, folder.File("make")})
        fs::create_directories(dir);
    WriteFileBytes(in + "/pywave.py", kPyWave);
    WriteFileBytes(in + "/layout.py", kLayout);
    const std::string master = folder.File("master.wav");
    ASSERT_EQ(0, std::system(Fill(kMaster, master, master, in).c_str())) << "sox is needed";

    CListSource source;
    source.dest = out + "/";
    std::vector<std::string> make;
    for (const SToolFile& f : kFiles) {
        const std::string path = in + "/" + f.name;
        make.push_back(Fill(f.command, master, path, in));
        source.paths.push_back(path);
    }
    ASSERT_TRUE(RunAll(make, folder.File("make"))) << "sox, ffmpeg, sndfile-convert and python3 are needed";
    ASSERT_EQ(0, std::system(FfmpegDecodeCommand(source.paths).c_str()));
    SExtractRun run;
    const std::vector<std::string> log = run.Run(source);
    EXPECT_TRUE(source.events.empty()) << "a file failed to load or save";

    for (const SToolFile& f : kFiles) {
        SCOPED_TRACE(f.name);
        const std::string path = in + "/" + f.name;
        const std::vector<double> byFfmpeg = ReadDoubles(path + ".f64");
        ASSERT_FALSE(byFfmpeg.empty()) << "ffmpeg cannot read it";
        int channels = 0;
        const std::vector<double> bySndfile = DecodeWithSndfile(path, channels);
        if (f.sndfileReads) {
            ASSERT_GT(channels, 0) << "libsndfile cannot read it";
            ASSERT_EQ(byFfmpeg, bySndfile) << "the two decoders disagree";
        } else {
            channels = 2;   // ffmpeg's raw output has no channel count; both such layouts hold two
        }
        const size_t frames = byFfmpeg.size() / size_t(channels);

        // The summary counts the same frames and channels.
        const std::string summary = GetWavSummary(path);
        EXPECT_NE(std::string::npos, summary.find(", " + std::to_string(channels) + " Channels, ")) << summary;
        EXPECT_NE(std::string::npos, summary.find(", " + FormatGroupedCount(frames) + " Samples, ")) << summary;

        const std::string title = CFilePath(path).GetTitle();
        for (int c = 0; c < channels; ++c) {
            SCOPED_TRACE(c);
            std::vector<int> expected;
            for (size_t i = 0; i < frames; ++i)
                expected.push_back(Sixteen(RuleValue(byFfmpeg[i * size_t(channels) + size_t(c)], f.kind)));
            uint32_t rate = 0;
            EXPECT_EQ(expected,
                      MonoSamples(ReadFileBytes(out + "/" + title + OutputSuffix(c, channels) + ".WAV"), rate));
        }
    }
}

namespace {

std::string CommandOutput(const std::string& command)
{
    std::string text;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

struct SDepthSource
{
    const char* name;
    const char* command;   // {m}: the master file, {o}: this file
    EKind kind;
    const char* codec;   // ffprobe's name for the source's own encoding
};

const SDepthSource kDepthSources[] = {
    {"s16.wav", "sox {m} -b 16 {o} remix 1 2", EKind::I16, "pcm_s16le"},
    {"s24.wav", "sox {m} -b 24 {o}", EKind::I24, "pcm_s24le"},   // extensible: three channels
    {"s32.wav", "sox {m} -b 32 -e signed-integer {o} remix 1", EKind::I32, "pcm_s32le"},
    {"u8.wav", "sox {m} -b 8 -e unsigned-integer {o} remix 1 2", EKind::U8, "pcm_u8"},
    {"f32.wav", "sox {m} -b 32 -e floating-point {o}", EKind::Float, "pcm_f32le"},
    {"f64.wav", "sox {m} -b 64 -e floating-point {o} remix 1", EKind::Float, "pcm_f64le"},
    {"alaw.wav", "sox {m} -e a-law {o} remix 1 2", EKind::G711, "pcm_alaw"},
    {"ulaw.wav", "sox {m} -e u-law {o} remix 1", EKind::G711, "pcm_mulaw"},
};

struct SDepthCase
{
    EOutputDepth depth;
    const char* folder;
    const char* codec;   // ffprobe's name for the outputs; nullptr: the source's
    int subtype;         // libsndfile's; 0: the source's
};

const SDepthCase kDepths[] = {
    {EOutputDepth::Pcm24, "d24", "pcm_s24le", SF_FORMAT_PCM_24},
    {EOutputDepth::Float32, "float", "pcm_f32le", SF_FORMAT_FLOAT},
    {EOutputDepth::Same, "same", nullptr, 0},
};

int SndfileSubtype(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return -1;
    sf_close(file);
    return info.format & SF_FORMAT_SUBMASK;
}

// What the output must hold for the source's value x (libsndfile's doubles: PCM at
// 1/2^(N-1), floats as they are).
double ExpectedDecoded(EOutputDepth depth, double x)
{
    if (depth == EOutputDepth::Pcm24) {
        const double clamped = x >= 1.0 ? 1.0 : (x <= -1.0 ? -1.0 : x);
        const double v = 8388607.0 * clamped;
        return int(v >= 0.0 ? v + 0.5 : v - 0.5) / 8388608.0;
    }
    return double(float(x));
}

}   // namespace

// The outputs of a poly take, named after its tracks and carrying its metadata after their
// LIST/INFO, read back by both decoders: the same samples as without the metadata, the
// track's name as the title, the bext's TimeReference and coding history.
TEST(RealToolFiles, OutputsWithMetadataReadBackByLibsndfileAndFfprobe)
{
    CTempFolder folder;
    const SPolyTake take = MakePolyTake({"MixL", "MixR", "Boom &amp; Pole", "Lav1"});
    const std::string names[] = {"MixL", "MixR", "Boom & Pole", "Lav1"};
    WriteFileBytes(folder.File("take.wav"), take.File(false, true));
    CListSource source;
    source.paths = {folder.File("take.wav")};
    source.dest = folder.Path() + "/";
    source.options.names = EOutputNames::Tracks;
    SExtractRun run;
    run.Run(source);
    ASSERT_TRUE(source.events.empty());
    const uint64_t timeReference = GetLe(take.bext, 338, 4) | uint64_t(GetLe(take.bext, 342, 4)) << 32;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string path = folder.File("take_" + name + ".WAV");
        uint32_t rate = 0;
        const std::vector<int> samples = MonoSamples(ReadFileBytes(path), rate);
        ASSERT_EQ(take.frames, samples.size());

        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(nullptr, file) << sf_strerror(nullptr);
        std::vector<short> bySndfile(take.frames + 1);
        bySndfile.resize(size_t(sf_readf_short(file, bySndfile.data(), sf_count_t(bySndfile.size()))));
        SF_BROADCAST_INFO_VAR(4096) bext{};
        const bool hasBext = sf_command(file, SFC_GET_BROADCAST_INFO, &bext, sizeof bext) == SF_TRUE;
        const char* title = sf_get_string(file, SF_STR_TITLE);
        EXPECT_EQ(name, title != nullptr ? title : "");
        sf_close(file);
        EXPECT_EQ(1, info.channels);
        EXPECT_EQ(std::vector<short>(samples.begin(), samples.end()), bySndfile);
        ASSERT_TRUE(hasBext);
        EXPECT_EQ(timeReference, bext.time_reference_low | uint64_t(bext.time_reference_high) << 32);
        EXPECT_NE(nullptr, std::strstr(bext.coding_history, "A=PCM,F=48000,W=16,M=mono,T=Duosplit\r\n"));

        const std::string probed = CommandOutput(
            "ffprobe -v error -show_entries stream=channels,sample_rate,duration_ts:format_tags=title,time_reference "
            "-of default=nw=1 '" +
            path + "'");
        EXPECT_EQ("sample_rate=48000\nchannels=1\nduration_ts=" + std::to_string(take.frames) + "\nTAG:title=" + name +
                      "\nTAG:time_reference=" + std::to_string(timeReference) + "\n",
                  probed);
    }
}

// The 24-bit, float and lossless outputs of every encoding, read back by libsndfile (the
// format, every frame, every sample) and by ffprobe (the codec and the frame count).
TEST(RealToolFiles, OutputFormatsReadBackByLibsndfileAndFfprobe)
{
    CTempFolder folder;
    const std::string in = folder.File("in");
    fs::create_directories(in);
    const std::string master = folder.File("master.wav");
    ASSERT_EQ(0, std::system(Fill(kMaster, master, master, in).c_str())) << "sox is needed";
    std::vector<std::string> make, sources;
    for (const SDepthSource& s : kDepthSources) {
        sources.push_back(in + "/" + s.name);
        make.push_back(Fill(s.command, master, sources.back(), in));
    }
    ASSERT_TRUE(RunAll(make, in));

    for (const SDepthCase& d : kDepths) {
        SCOPED_TRACE(d.folder);
        const std::string out = folder.File(d.folder);
        fs::create_directories(out);
        CListSource list;
        list.paths = sources;
        list.dest = out + "/";
        list.options.depth = d.depth;
        SExtractRun run;
        run.Run(list);
        EXPECT_TRUE(list.events.empty()) << "a file failed to load or save";
        // ffprobe on each source's first output (the others share its format), side by
        // side in one script: "name,codec,channels,frames" lines.
        const std::string probe = out + "/probe.txt";
        const std::string script = "for f in '" + out +
            "'/*_[LM1].WAV; do ( printf '%s,' \"$(basename \"$f\")\"; "
            "ffprobe -v error -select_streams a:0 -show_entries "
            "stream=codec_name,channels,duration_ts -of csv=p=0 \"$f\" ) > \"$f.probe\" & done; wait; "
            "cat '" +
            out + "'/*.probe > '" + probe + "'";
        ASSERT_EQ(0, std::system(script.c_str())) << "ffprobe is needed";
        const std::string probed = ReadFileBytes(probe);
        for (size_t i = 0; i < sources.size(); ++i) {
            const SDepthSource& s = kDepthSources[i];
            SCOPED_TRACE(s.name);
            int channels = 0;
            const std::vector<double> source = DecodeWithSndfile(sources[i], channels);
            ASSERT_GT(channels, 0);
            const size_t frames = source.size() / size_t(channels);
            const int subtype = d.subtype != 0 ? d.subtype : SndfileSubtype(sources[i]);
            for (int c = 0; c < channels; ++c) {
                SCOPED_TRACE(c);
                const std::string name = CFilePath(sources[i]).GetTitle() + OutputSuffix(c, channels) + ".WAV";
                const std::string path = out + "/" + name;
                EXPECT_EQ(subtype, SndfileSubtype(path));
                int outChannels = 0;
                const std::vector<double> decoded = DecodeWithSndfile(path, outChannels);
                EXPECT_EQ(1, outChannels);
                ASSERT_EQ(frames, decoded.size());
                size_t wrong = 0;
                for (size_t f = 0; f < frames; ++f) {
                    const double x = source[f * size_t(channels) + size_t(c)];
                    const double want =
                        d.depth == EOutputDepth::Same ? x : ExpectedDecoded(d.depth, RuleValue(x, s.kind));
                    wrong += decoded[f] != want;
                }
                EXPECT_EQ(0u, wrong);
                const std::string line = name + "," + (d.codec ? d.codec : s.codec) + ",1," + std::to_string(frames);
                if (c == 0) {
                    EXPECT_NE(std::string::npos, probed.find(line + "\n")) << line << " not in\n" << probed;
                }
            }
        }
    }
}
