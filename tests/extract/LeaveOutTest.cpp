// Channels left out by the job: not chosen, silent, or copies of a lower channel, decided
// at the end of the one reading, with only the written outputs left in the folder.
#include "ExtractTestKit.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

const std::string kIndent = "        ";

// Per-channel events the source collects besides the list source's.
class CNotingSource : public CListSource
{
public:
    std::vector<std::string> notes, failures;
    std::vector<uint32_t> rowChannels;
    void OnFileNote(const std::string&, const std::string& note) override { notes.push_back(note); }
    void OnFileFailed(const std::string&, const std::string& reason) override { failures.push_back(reason); }
    std::vector<uint32_t> GetItemChannels(int) const override { return rowChannels; }
};

class LeaveOut : public ::testing::Test
{
protected:
    CTempFolder folder;
    CNotingSource source;
    SExtractRun run;

    void SetUp() override
    {
        fs::create_directories(folder.File("out"));
        source.dest = folder.File("out/");
    }
    std::string Add(const std::string& name, const std::string& bytes)
    {
        WriteFileBytes(folder.File(name), bytes);
        source.paths.push_back(folder.File(name));
        return folder.File(name);
    }
    // Every name in the destination, temporary files included, sorted.
    std::vector<std::string> Written() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.File("out")))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> Run() { return run.Run(source); }
};

// Five channels: a signal, silence, the signal again, the signal but for its last sample,
// silence but for one sample of 1.
std::string FiveChannels(uint32_t frames)
{
    std::vector<int> samples;
    for (uint32_t i = 0; i < frames; ++i) {
        const int signal = int(i * 7919 % 20000) - 10000;
        const bool last = i + 1 == frames;
        for (int s : {signal, 0, signal, last ? signal + 1 : signal, i == frames / 3 ? 1 : 0})
            samples.push_back(s & 0xFFFF);
    }
    return MakeWav(5, 16, 48000, samples);
}

}   // namespace

TEST_F(LeaveOut, SilentAndCopiedChannelsGoAfterTheOneReading)
{
    // past a few reader blocks, so that the decision spans them
    const std::string take = Add("take.wav", FiveChannels(200000));
    SExtractRun plainRun;
    plainRun.Run(source);
    std::vector<std::string> plain;
    for (const char* name : {"take_1.WAV", "take_4.WAV", "take_5.WAV"})
        plain.push_back(ReadFileBytes(folder.File("out/") + name));
    fs::remove_all(folder.File("out"));
    fs::create_directories(folder.File("out"));

    source.options.skipSilent = true;
    source.options.dedupe = true;
    const std::vector<std::string> log = Run();
    EXPECT_EQ((std::vector<std::string>{"take_1.WAV", "take_4.WAV", "take_5.WAV"}), Written());
    // the copy but for its last sample and the silence but for a third of the way are
    // written, byte for byte as the plain run writes them
    EXPECT_EQ(plain[0], ReadFileBytes(folder.File("out/take_1.WAV")));
    EXPECT_EQ(plain[1], ReadFileBytes(folder.File("out/take_4.WAV")));
    EXPECT_EQ(plain[2], ReadFileBytes(folder.File("out/take_5.WAV")));
    const auto processed = std::find(log.begin(), log.end(), kIndent + "Processed " + take);
    ASSERT_NE(log.end(), processed);
    EXPECT_EQ(kIndent + "Left Out Of " + take + ": Channels 2 (Silent), 3 (Same As 1)", *(processed + 1));
    EXPECT_TRUE(source.events.empty());

    // each option alone
    fs::remove_all(folder.File("out"));
    fs::create_directories(folder.File("out"));
    source.options.dedupe = false;
    Run();
    EXPECT_EQ((std::vector<std::string>{"take_1.WAV", "take_3.WAV", "take_4.WAV", "take_5.WAV"}), Written());
    fs::remove_all(folder.File("out"));
    fs::create_directories(folder.File("out"));
    source.options.dedupe = true;
    source.options.skipSilent = false;
    Run();
    EXPECT_EQ((std::vector<std::string>{"take_1.WAV", "take_2.WAV", "take_4.WAV", "take_5.WAV"}), Written());
}

TEST_F(LeaveOut, APeakBelowTheLevelCountsAsSilent)
{
    // -50 dBFS and -30 dBFS square waves
    std::vector<int> samples;
    const int quiet = int(std::lround(32767 * std::pow(10.0, -50.0 / 20))), loud = int(std::lround(32767 * 0.0316));
    for (int i = 0; i < 1000; ++i) {
        samples.push_back((i % 2 ? -quiet : quiet) & 0xFFFF);
        samples.push_back((i % 2 ? -loud : loud) & 0xFFFF);
    }
    Add("hum.wav", MakeWav(2, 16, 8000, samples));
    source.options.skipSilent = true;
    source.options.silentBelowDb = -40.0;
    Run();
    EXPECT_EQ((std::vector<std::string>{"hum_R.WAV"}), Written());
}

TEST_F(LeaveOut, AnEqualStereoPairGivesOneMonoFileAndAllSilentWritesNothing)
{
    std::vector<int> same;
    for (int i = 0; i < 999; ++i)
        same.insert(same.end(), 2, (i * 37) & 0xFFFF);
    Add("fake.wav", MakeWav(2, 16, 8000, same));
    Add("dead.wav", MakeWav(3, 16, 8000, std::vector<int>(300, 0)));
    source.options.dedupe = true;
    source.options.skipSilent = true;
    const std::vector<std::string> log = Run();
    EXPECT_EQ((std::vector<std::string>{"fake_M.WAV"}), Written());
    EXPECT_TRUE(source.events.empty());   // no failure for the file left out whole
    EXPECT_NE(log.end(),
              std::find(log.begin(), log.end(),
                        kIndent + "Left Out Of " + folder.File("dead.wav") +
                            ": Channels 1 (Silent), 2 (Silent), 3 (Silent)"));

    // the mono file is the left channel's output as a plain run writes it
    const std::string mono = ReadFileBytes(folder.File("out/fake_M.WAV"));
    source.options = SExtractOptions();
    source.paths.resize(1);
    Run();
    EXPECT_EQ(ReadFileBytes(folder.File("out/fake_L.WAV")), mono);
}

TEST_F(LeaveOut, ChosenChannelsKeepTheirNamesAndMissingOnesAreNoted)
{
    std::vector<int> samples;
    for (int i = 0; i < 50; ++i)
        samples.insert(samples.end(), {i, 0});
    const std::string stereo = Add("st.wav", MakeWav(2, 16, 8000, samples));
    source.options.channels = {2, 5};
    Run();
    EXPECT_EQ((std::vector<std::string>{"st_R.WAV"}), Written());
    EXPECT_EQ((std::vector<std::string>{"channel 5 left out: it has 2 channels"}), source.notes);
    EXPECT_TRUE(source.events.empty());

    // none of them: the file fails and writes nothing
    fs::remove(folder.File("out/st_R.WAV"));
    source.options.channels = {3, 4};
    Run();
    EXPECT_TRUE(Written().empty());
    EXPECT_EQ((std::vector<EExtractEvent>{EExtractEvent::Unsupported}), source.events);
    EXPECT_EQ((std::vector<std::string>{"none of the chosen channels (3, 4): it has 2 channels"}), source.failures);

    // a row's own choice comes before the run's; a copy whose original is not chosen stays
    source.events.clear();
    source.rowChannels = {2};
    source.options.dedupe = true;
    samples.assign(100, 0);
    Add("st.wav", MakeWav(2, 16, 8000, samples));
    source.paths.resize(1);
    Run();
    EXPECT_EQ((std::vector<std::string>{"st_R.WAV"}), Written());
    EXPECT_TRUE(source.events.empty());
}

// The job names outputs by the scheme asked for, from the extensible format's mask.
TEST_F(LeaveOut, SpeakerAndProToolsNamesFromTheMask)
{
    // 5.1 with side surrounds, 16 bits, as an editor writes it
    const std::string guid("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
    std::string fmt;
    PutLe(fmt, 0xFFFE, 2);
    PutLe(fmt, 6, 2);
    PutLe(fmt, 48000, 4);
    PutLe(fmt, 48000 * 12, 4);
    PutLe(fmt, 12, 2);
    PutLe(fmt, 16, 2);
    PutLe(fmt, 22, 2);
    PutLe(fmt, 16, 2);
    PutLe(fmt, 0x60F, 4);
    fmt += guid;
    std::string data;
    for (int i = 0; i < 6 * 100; ++i)
        PutLe(data, uint32_t(i % 6 + 1), 2);
    std::string file = "RIFF";
    PutLe(file, uint32_t(4 + 8 + fmt.size() + 8 + data.size()), 4);
    file += "WAVEfmt ";
    PutLe(file, uint32_t(fmt.size()), 4);
    file += fmt + "data";
    PutLe(file, uint32_t(data.size()), 4);
    Add("mix.wav", file + data);
    source.options.names = EOutputNames::ProTools;
    Run();
    EXPECT_EQ(
        (std::vector<std::string>{"mix.C.WAV", "mix.L.WAV", "mix.LFE.WAV", "mix.Ls.WAV", "mix.R.WAV", "mix.Rs.WAV"}),
        Written());
    uint32_t rate = 0;
    EXPECT_EQ(std::vector<int>(100, 4), MonoSamples(ReadFileBytes(folder.File("out/mix.LFE.WAV")), rate));
    fs::remove_all(folder.File("out"));
    fs::create_directories(folder.File("out"));
    source.options.names = EOutputNames::Speakers;
    source.options.channels = {1, 6};
    Run();
    EXPECT_EQ((std::vector<std::string>{"mix_FL.WAV", "mix_SR.WAV"}), Written());
}

// Channels that stop being silent one after another, each in a later block: all of them
// written, every byte as a plain run writes it.
TEST_F(LeaveOut, ChannelsHeardOneAfterAnotherAreWrittenWhole)
{
    constexpr uint32_t kFrames = 600000;   // blocks of up to 1 MiB: more blocks than channels
    std::vector<int> samples(size_t(kFrames) * 6, 0);
    for (uint32_t c = 0; c < 6; ++c)
        samples[size_t(c * (kFrames / 6) + 5) * 6 + c] = 1000 + int(c);
    Add("late.wav", MakeWav(6, 16, 48000, samples));
    SExtractRun plainRun;
    plainRun.Run(source);
    std::vector<std::string> plain;
    for (int c = 1; c <= 6; ++c)
        plain.push_back(ReadFileBytes(folder.File("out/late_" + std::to_string(c) + ".WAV")));
    fs::remove_all(folder.File("out"));
    fs::create_directories(folder.File("out"));
    source.options.skipSilent = true;
    Run();
    for (int c = 1; c <= 6; ++c)
        EXPECT_EQ(plain[size_t(c - 1)], ReadFileBytes(folder.File("out/late_" + std::to_string(c) + ".WAV"))) << c;
    EXPECT_EQ(6u, Written().size());
}

// Frames of many channels take the planar way: the same decisions there.
TEST_F(LeaveOut, ManyChannelsOnThePlanarWay)
{
    constexpr uint32_t kFrames = 40000, kMany = 40;
    std::vector<int> samples(size_t(kFrames) * kMany);
    for (uint32_t i = 0; i < kFrames; ++i) {
        for (uint32_t c = 0; c < kMany; ++c)
            samples[size_t(i) * kMany + c] = int((i * (c + 3) * 2654435761u) >> 20) & 0xFFFF;
        samples[size_t(i) * kMany + 39] = samples[size_t(i) * kMany + 0] ^ (i + 1 == kFrames ? 1 : 0);
        samples[size_t(i) * kMany + 38] = samples[size_t(i) * kMany + 1];
        samples[size_t(i) * kMany + 37] = i == kFrames / 2 ? 7 : 0;
    }
    Add("wide.wav", MakeWav(kMany, 16, 48000, samples));
    SExtractRun plainRun;
    plainRun.Run(source);
    const std::string name38 = "wide_38.WAV", name40 = "wide_40.WAV";
    const std::string plain38 = ReadFileBytes(folder.File("out/" + name38));
    const std::string plain40 = ReadFileBytes(folder.File("out/" + name40));
    fs::remove_all(folder.File("out"));
    fs::create_directories(folder.File("out"));
    source.options.skipSilent = true;
    source.options.dedupe = true;
    Run();
    const std::vector<std::string> written = Written();
    EXPECT_EQ(39u, written.size());
    EXPECT_EQ(written.end(), std::find(written.begin(), written.end(), "wide_39.WAV"));
    EXPECT_EQ(plain38, ReadFileBytes(folder.File("out/" + name38)));
    EXPECT_EQ(plain40, ReadFileBytes(folder.File("out/" + name40)));
}
