// The block writer: the same bytes as the whole-file image, RF64 past the 32-bit sizes,
// and nothing under the output's name until the file is complete.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <sndfile.h>

#include "WavBytes.h"
#include "WavWriter.h"
#include "WaveSound.h"

namespace {

const SWavInfoTexts kJobTexts{"", "12:00:00 - Monday, January 01, 2024", "", "Duosplit version 1.0", "Dsplit_V10"};

Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

uint64_t U64At(const Bytes& b, size_t at)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | b[at + size_t(i)];
    return v;
}
uint32_t U32At(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
std::string TagAt(const Bytes& b, size_t at) { return std::string(b.begin() + long(at), b.begin() + long(at) + 4); }

// A sound of one channel with samples over the whole range, clipping included.
void FillChannel(CWaveSound& sound, uint32_t frames, unsigned seed)
{
    CSampleChannel* channel = sound.AddChannel();
    ASSERT_NE(nullptr, channel);
    if (frames == 0)
        return;
    ASSERT_EQ(1, channel->Resize(frames, 0));
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-1.2, 1.2);
    for (uint32_t i = 0; i < frames; ++i)
        channel->GetSamples()[i] = value(random);
}

// Streams frames of channel 0 in uneven blocks (97, 194, 291 ... frames at a time), with
// empty writes before the first and after the last: the header and the trailer go out
// once whatever the blocks.
int StreamChannel(const CWaveSound& sound, const std::string& path, const SWavOutputFormat& format,
                  const SWavInfoTexts& texts, uint64_t classicLimit = kWavClassicLimit)
{
    CWavWriter writer;
    if (!writer.Open(path, format, texts, classicLimit) || !writer.WriteData(nullptr, 0))
        return 0;
    const uint32_t blockAlign = format.BlockAlign();
    uint32_t done = 0;
    for (uint32_t n = 1; done < format.frames; ++n) {
        const uint32_t count = std::min<uint32_t>(n * 97, uint32_t(format.frames) - done);
        Bytes block(size_t(count) * blockAlign);
        sound.GetChannel(0)->ToPCM(block.data(), done, 0, count, format.bits, 0, 1);
        if (!writer.WriteData(block.data(), block.size()))
            return 0;
        done += count;
    }
    return writer.WriteData(nullptr, 0) && writer.Finish();
}

}   // namespace

// ---- Bytes ---------------------------------------------------------------------------------

TEST(WavWriter, WritesTheBytesOfTheWholeFileImage)
{
    CTempFolder folder;
    struct SCase
    {
        uint32_t frames;
        uint16_t bits;
    };
    const SCase cases[] = {
        // the job's outputs: 16-bit mono, around the block sizes of the job and of SaveToFile
        {1, 16},
        {2, 16},
        {3, 16},
        {97, 16},
        {4097, 16},
        {65535, 16},
        {65536, 16},
        {65537, 16},
        {200003, 16},
        // odd data: the pad byte comes before the LIST chunk
        {1, 8},
        {3, 8},
        {4097, 8},
        {5, 32},
        {5, 64},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames of " << c.bits << " bits");
        CWaveSound sound;
        FillChannel(sound, c.frames, c.frames);
        CByteBuffer image;
        ASSERT_EQ(1,
                  sound.SaveToBuffer(&image, 0, int(c.frames), c.bits, 44100, 0, 1, kJobTexts.icop, kJobTexts.icrd,
                                     kJobTexts.ieng, kJobTexts.isft, kJobTexts.fact));
        const std::string streamed = folder.File("streamed.WAV");
        ASSERT_EQ(1, StreamChannel(sound, streamed, {1, c.bits, 44100, c.frames}, kJobTexts));
        EXPECT_EQ(FromBuffer(image), ReadAll(streamed));
        const std::string saved = folder.File("saved.WAV");
        ASSERT_EQ(1,
                  sound.SaveToFile(saved, 0, int(c.frames), c.bits, 44100, 0, 1, kJobTexts.icop, kJobTexts.icrd,
                                   kJobTexts.ieng, kJobTexts.isft, kJobTexts.fact));
        EXPECT_EQ(FromBuffer(image), ReadAll(saved));
    }
}

// No frames: the header announces an empty data chunk and the LIST chunk follows it.
TEST(WavWriter, NoFramesGivesTheHeaderAndTheList)
{
    CTempFolder folder;
    CWavWriter writer;
    const std::string path = folder.File("empty.WAV");
    ASSERT_EQ(1, writer.Open(path, {1, 16, 8000, 0}, {"", "", "", "", "abc"}));
    ASSERT_EQ(1, writer.Finish());
    const Bytes file = ReadAll(path);
    ASSERT_EQ(44u + 12 + 12, file.size());
    EXPECT_EQ("RIFF", TagAt(file, 0));
    EXPECT_EQ(60u, U32At(file, 4));
    EXPECT_EQ("data", TagAt(file, 36));
    EXPECT_EQ(0u, U32At(file, 40));
    EXPECT_EQ("LIST", TagAt(file, 44));
    EXPECT_EQ(16u, U32At(file, 48));
    EXPECT_EQ("fact", TagAt(file, 56));
}

// The EBU layout: "RF64", 0xFFFFFFFF, "WAVE", then "ds64" (28 bytes: RIFF size, data size
// and frame count in 64 bits, an empty table) before the usual format and data chunks,
// whose 32-bit data size reads 0xFFFFFFFF.
TEST(WavWriter, PastTheClassicLimitTheFileIsRF64)
{
    CTempFolder folder;
    CWaveSound sound;
    FillChannel(sound, 1001, 7);
    const SWavOutputFormat format{1, 16, 48000, 1001};
    const SWavOutputSizes classic = GetWavOutputSizes(format, kJobTexts);
    ASSERT_FALSE(classic.rf64);
    EXPECT_FALSE(GetWavOutputSizes(format, kJobTexts, classic.riffSize).rf64);
    ASSERT_TRUE(GetWavOutputSizes(format, kJobTexts, classic.riffSize - 1).rf64);

    const std::string path = folder.File("big.WAV");
    ASSERT_EQ(1, StreamChannel(sound, path, format, kJobTexts, classic.riffSize - 1));
    const Bytes file = ReadAll(path);
    ASSERT_EQ(classic.FileSize() + 36, file.size());
    EXPECT_EQ("RF64", TagAt(file, 0));
    EXPECT_EQ(0xFFFFFFFFu, U32At(file, 4));
    EXPECT_EQ("WAVE", TagAt(file, 8));
    EXPECT_EQ("ds64", TagAt(file, 12));
    EXPECT_EQ(28u, U32At(file, 16));
    EXPECT_EQ(file.size() - 8, U64At(file, 20));
    EXPECT_EQ(2002u, U64At(file, 28));
    EXPECT_EQ(1001u, U64At(file, 36));
    EXPECT_EQ(0u, U32At(file, 44));
    EXPECT_EQ("data", TagAt(file, 72));
    EXPECT_EQ(0xFFFFFFFFu, U32At(file, 76));

    // From "fmt " on, the file is the classic one shifted by the ds64 chunk.
    CByteBuffer image;
    ASSERT_EQ(1,
              sound.SaveToBuffer(&image, 0, 1001, 16, 48000, 0, 1, kJobTexts.icop, kJobTexts.icrd, kJobTexts.ieng,
                                 kJobTexts.isft, kJobTexts.fact));
    const Bytes classicBytes = FromBuffer(image);
    EXPECT_EQ(Bytes(classicBytes.begin() + 12, classicBytes.begin() + 40), Bytes(file.begin() + 48, file.begin() + 76));
    EXPECT_EQ(Bytes(classicBytes.begin() + 44, classicBytes.end()), Bytes(file.begin() + 80, file.end()));

    // An independent reader takes it as RF64 with every frame.
    SF_INFO info{};
    SNDFILE* read = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(SF_FORMAT_RF64 | SF_FORMAT_PCM_16, info.format);
    EXPECT_EQ(1001, info.frames);
    EXPECT_EQ(48000, info.samplerate);
    sf_close(read);
}

// A recording's chunks go after the LIST chunk, whose INAM leads its texts; they count in
// every size, the RIFF size that decides on RF64 included.
TEST(WavWriter, CarriedChunksFollowTheListAndCountInTheSizes)
{
    CTempFolder folder;
    SWavInfoTexts texts = kJobTexts;
    texts.inam = "Boom";
    const std::string carried = std::string("cue ") + '\x05' + std::string(3, '\0') + "12345" + '\0';
    texts.chunks.assign(carried.begin(), carried.end());
    const SWavOutputFormat format{1, 8, 8000, 3};   // odd data: the pad byte comes first
    const SWavOutputSizes sizes = GetWavOutputSizes(format, texts);
    const SWavOutputSizes plain = GetWavOutputSizes(format, kJobTexts);
    EXPECT_EQ(plain.listSize + 12, sizes.listSize);
    EXPECT_EQ(plain.riffSize + 12 + carried.size(), sizes.riffSize);
    // The chunks given at the end (lateChunksSize at Open) land in the same place.
    SWavInfoTexts lateTexts = texts;
    lateTexts.lateChunksSize = lateTexts.chunks.size();
    lateTexts.chunks.clear();
    EXPECT_EQ(sizes.riffSize, GetWavOutputSizes(format, lateTexts).riffSize);
    for (int variant = 0; variant < 4; ++variant) {
        const bool rf64 = variant & 1, late = variant & 2;
        SCOPED_TRACE(testing::Message() << (rf64 ? "RF64" : "classic") << (late ? ", late chunks" : ""));
        const std::string path = folder.File("out.WAV");
        CWavWriter writer;
        ASSERT_EQ(1, writer.Open(path, format, late ? lateTexts : texts, rf64 ? sizes.riffSize - 1 : sizes.riffSize));
        const uint8_t frames[3] = {1, 2, 3};
        ASSERT_EQ(1, writer.WriteData(frames, 3));
        ASSERT_EQ(1, late ? writer.Complete(texts.chunks) : writer.Complete());
        ASSERT_EQ(1, writer.Commit());
        const Bytes file = ReadAll(path);
        const size_t list = (rf64 ? 80 : 44) + 4;
        ASSERT_EQ(list + 8 + sizes.listSize + carried.size(), file.size());
        EXPECT_EQ(file.size() - 8, rf64 ? U64At(file, 20) : U32At(file, 4));
        EXPECT_EQ(0, file[list - 1]);
        EXPECT_EQ("LIST", TagAt(file, list));
        EXPECT_EQ("INAM", TagAt(file, list + 12));
        EXPECT_EQ("Boom", TagAt(file, list + 20));
        EXPECT_EQ("ICRD", TagAt(file, list + 24));
        EXPECT_EQ(carried, std::string(file.end() - std::ptrdiff_t(carried.size()), file.end()));
    }
    // Late chunks of another size than announced: the output fails and leaves nothing.
    CWavWriter writer;
    const std::string path = folder.File("wrong.WAV");
    ASSERT_EQ(1, writer.Open(path, format, lateTexts));
    const uint8_t frames[3] = {1, 2, 3};
    ASSERT_EQ(1, writer.WriteData(frames, 3));
    EXPECT_EQ(0, writer.Complete(Bytes(carried.size() + 2)));
    EXPECT_EQ(EINVAL, writer.GetErrno());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(std::vector<std::string>{"out.WAV"}, Names(folder.Path()));
}

// Short runs of frames (a file of many channels gives each output a few hundred bytes a
// block) reach the disk in writes of at least kWriteBytes, the last one aside.
TEST(WavWriter, ShortRunsAreGatheredIntoLargeWrites)
{
    CTempFolder folder;
    constexpr uint64_t kRun = 1000;
    const SWavOutputFormat format{1, 16, 48000, 3 * CWavWriter::kWriteBytes / 2 + 7};
    CWavWriter writer;
    ASSERT_EQ(1, writer.Open(folder.File("out.WAV"), format, kJobTexts));
    const Bytes run(kRun, 0x5A);
    uint64_t sent = 0, lastSize = 0;
    while (sent < format.DataSize()) {
        const uint64_t count = std::min(kRun, format.DataSize() - sent);
        ASSERT_EQ(1, writer.WriteData(run.data(), count));
        sent += count;
        const uint64_t size = std::filesystem::file_size(writer.GetTempPath());
        if (size != lastSize && sent < format.DataSize()) {
            EXPECT_GE(size - lastSize, CWavWriter::kWriteBytes) << "after " << sent << " bytes";
        }
        lastSize = size;
    }
    ASSERT_EQ(1, writer.Finish());
    const Bytes file = ReadAll(folder.File("out.WAV"));
    ASSERT_EQ(GetWavOutputSizes(format, kJobTexts).FileSize(), file.size());
    EXPECT_TRUE(std::all_of(file.begin() + 44, file.begin() + 44 + long(format.DataSize()),
                            [](uint8_t b) { return b == 0x5A; }));
}

// ---- Nothing half-written under the output's name ------------------------------------------

TEST(WavWriter, AnUnfinishedOutputLeavesNothingAndKeepsTheOldFile)
{
    CTempFolder folder;
    const std::string path = folder.File("take_L.WAV");
    WriteText(path, "old contents");
    const Bytes block(200, 0x11);
    {
        CWavWriter writer;
        ASSERT_EQ(1, writer.Open(path, {1, 16, 44100, 300}, kJobTexts));
        ASSERT_EQ(1, writer.WriteData(block.data(), block.size()));
        // While it is written, the output stands beside its name, under one no output takes.
        EXPECT_EQ(2u, Names(folder.Path()).size());
        EXPECT_EQ(12u, ReadAll(path).size());
        EXPECT_EQ(folder.Path(), std::filesystem::path(writer.GetTempPath()).parent_path().string());
        EXPECT_NE(".WAV", std::filesystem::path(writer.GetTempPath()).extension().string());
    }   // destroyed unfinished
    EXPECT_EQ(std::vector<std::string>{"take_L.WAV"}, Names(folder.Path()));
    EXPECT_EQ(12u, ReadAll(path).size());

    CWavWriter shortOne;   // fewer frames than announced: not complete, not renamed
    ASSERT_EQ(1, shortOne.Open(path, {1, 16, 44100, 300}, kJobTexts));
    ASSERT_EQ(1, shortOne.WriteData(block.data(), block.size()));
    EXPECT_EQ(0, shortOne.WriteData(block.data(), 401));   // more than announced
    EXPECT_EQ(0, shortOne.Finish());
    EXPECT_EQ(std::vector<std::string>{"take_L.WAV"}, Names(folder.Path()));
    EXPECT_EQ(12u, ReadAll(path).size());

    CWavWriter complete;   // a complete output replaces the old file
    ASSERT_EQ(1, complete.Open(path, {1, 16, 44100, 100}, kJobTexts));
    ASSERT_EQ(1, complete.WriteData(block.data(), block.size()));
    ASSERT_EQ(1, complete.Finish());
    EXPECT_EQ(std::vector<std::string>{"take_L.WAV"}, Names(folder.Path()));
    EXPECT_EQ(complete.GetSizes().FileSize(), ReadAll(path).size());
}

TEST(WavWriter, FailuresRemoveTheTemporaryFile)
{
    CTempFolder folder;
    CWavWriter writer;
    EXPECT_EQ(0, writer.Open(folder.File("missing/x_M.WAV"), {1, 16, 44100, 1}, kJobTexts));
    EXPECT_EQ(ENOENT, writer.GetErrno());

    // An output name that is a folder: the rename fails, the folder stays as it was.
    std::filesystem::create_directory(folder.File("x_M.WAV"));
    const Bytes frame(2, 0);
    ASSERT_EQ(1, writer.Open(folder.File("x_M.WAV"), {1, 16, 44100, 1}, kJobTexts));
    ASSERT_EQ(1, writer.WriteData(frame.data(), frame.size()));
    EXPECT_EQ(0, writer.Finish());
    EXPECT_EQ(EISDIR, writer.GetErrno());
    EXPECT_EQ(std::vector<std::string>{"x_M.WAV"}, Names(folder.Path()));
    EXPECT_TRUE(std::filesystem::is_directory(folder.File("x_M.WAV")));

    // A name too long to take a suffix still gets a temporary file in the same folder.
    const std::string longName = std::string(246, 'n') + "_M.WAV";
    ASSERT_EQ(1, writer.Open(folder.File(longName), {1, 16, 44100, 1}, kJobTexts));
    ASSERT_EQ(1, writer.WriteData(frame.data(), frame.size()));
    ASSERT_EQ(1, writer.Finish());
    EXPECT_EQ(2u, Names(folder.Path()).size());
}
