#include "WavePlayer.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct SFormat
{
    uint16_t tag;   // 1 PCM, 3 IEEE float
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
    bool rf64 = false;   // "RF64" with a "ds64" chunk and the 32-bit sizes at 0xFFFFFFFF
};

void PutLE(std::vector<uint8_t>& out, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutId(std::vector<uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }

// A WAVE file's header for dataBytes bytes of audio, as RIFF or RF64.
std::vector<uint8_t> WavHeader(const SFormat& f, uint64_t dataBytes)
{
    std::vector<uint8_t> out;
    PutId(out, f.rf64 ? "RF64" : "RIFF");
    const uint64_t riffSize = (f.rf64 ? 36 + 36 : 36) + dataBytes;
    PutLE(out, f.rf64 ? 0xFFFFFFFFu : riffSize, 4);
    PutId(out, "WAVE");
    if (f.rf64) {
        PutId(out, "ds64");
        PutLE(out, 28, 4);
        PutLE(out, riffSize, 8);
        PutLE(out, dataBytes, 8);
        PutLE(out, dataBytes / (f.channels * f.bits / 8), 8);
        PutLE(out, 0, 4);
    }
    const uint16_t blockAlign = static_cast<uint16_t>(f.channels * f.bits / 8);
    PutId(out, "fmt ");
    PutLE(out, 16, 4);
    PutLE(out, f.tag, 2);
    PutLE(out, f.channels, 2);
    PutLE(out, f.rate, 4);
    PutLE(out, f.rate * blockAlign, 4);
    PutLE(out, blockAlign, 2);
    PutLE(out, f.bits, 2);
    PutId(out, "data");
    PutLE(out, f.rf64 ? 0xFFFFFFFFu : dataBytes, 4);
    return out;
}

std::vector<uint8_t> WavFile(const SFormat& f, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out = WavHeader(f, data.size());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Data bytes that never repeat within a short stretch, so a shifted copy cannot pass.
std::vector<uint8_t> Pattern(std::size_t bytes, uint32_t seed)
{
    std::vector<uint8_t> data(bytes);
    uint32_t x = seed;
    for (uint8_t& b : data) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    return data;
}

// Float samples within +-1.25 (beyond full scale too), as their bytes.
std::vector<uint8_t> FloatPattern(std::size_t samples, uint32_t seed)
{
    const std::vector<uint8_t> random = Pattern(samples * 2, seed);
    std::vector<uint8_t> data;
    for (std::size_t i = 0; i < samples; ++i) {
        const int v = random[2 * i] | random[2 * i + 1] << 8;
        const float f = static_cast<float>((v - 32768) / 26214.0);
        PutLE(data, std::bit_cast<uint32_t>(f), 4);
    }
    return data;
}

// What the player must hand SDL for these data bytes: the first two channels as 16-bit
// little-endian samples, each scaled to +-32767 and rounded half away from zero, as a
// split's outputs hold them. Written from the formats' definitions, not from the player.
std::vector<uint8_t> Expected16(const SFormat& f, const std::vector<uint8_t>& data)
{
    const std::size_t width = f.bits / 8;
    const std::size_t stride = width * f.channels;
    const uint16_t played = std::min<uint16_t>(f.channels, 2);
    std::vector<uint8_t> out;
    for (std::size_t frame = 0; frame + stride <= data.size(); frame += stride) {
        for (uint16_t c = 0; c < played; ++c) {
            const uint8_t* p = data.data() + frame + c * width;
            double x = 0;
            if (f.tag == 3)
                x = std::bit_cast<float>(uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24));
            else if (f.bits == 8)
                x = (p[0] - 128) / 127.0;
            else if (f.bits == 16)
                x = int16_t(p[0] | p[1] << 8) / 32767.0;
            else if (f.bits == 24)
                x = (int32_t(uint32_t(p[0] << 8 | p[1] << 16 | p[2] << 24)) >> 8) / 8388607.0;
            const long v = std::lround(32767.0 * std::clamp(x, -1.0, 1.0));
            PutLE(out, static_cast<uint16_t>(v), 2);
        }
    }
    return out;
}

// Waits for `done` to hold, polling; false when it has not after ten seconds.
bool WaitFor(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// SDL's disk driver stands in for the sound card: it writes what the device plays to a file.
class WavePlayerOnDisk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("duosplit-player-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", Output().c_str(), 1);
        SetFastOutput(true);
        // Held here as well, so that SDL's device table outlives the player under test.
        ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_AUDIO)) << SDL_GetError();
    }
    void TearDown() override
    {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        fs::remove_all(m_dir);
    }

    // Fast: the driver writes a buffer every millisecond; else as fast as it would play.
    static void SetFastOutput(bool fast)
    {
        if (fast)
            ::setenv("SDL_DISKAUDIODELAY", "1", 1);
        else
            ::unsetenv("SDL_DISKAUDIODELAY");
    }

    std::string Output() const { return (m_dir / "played.raw").string(); }
    std::uintmax_t OutputSize() const
    {
        std::error_code ec;
        const auto size = fs::file_size(Output(), ec);
        return ec ? 0 : size;
    }
    std::vector<uint8_t> Played() const
    {
        std::ifstream in(Output(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        const std::string path = (m_dir / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    fs::path m_dir;
};

// Where the expected samples begin in what was played, or npos. Only silence may come
// before them: a loaded machine lets the device write a silent buffer or two before it is
// unpaused. Everything plays as 16-bit samples, whose silence is 0.
std::size_t DataStart(const std::vector<uint8_t>& played, const std::vector<uint8_t>& expected)
{
    const auto at = std::search(played.begin(), played.end(), expected.begin(), expected.end());
    if (at == played.end() || !std::all_of(played.begin(), at, [](uint8_t b) { return b == 0; }))
        return std::string::npos;
    return static_cast<std::size_t>(at - played.begin());
}

}   // namespace

TEST_F(WavePlayerOnDisk, PlaysEveryFormatAsSixteenBitSamplesThenSilence)
{
    struct SCase
    {
        const char* what;
        SFormat format;
        std::vector<uint8_t> data;
    };
    const SCase cases[] = {
        {"16-bit stereo", {1, 2, 8000, 16}, Pattern(4 * 6000, 1)},
        {"8-bit mono", {1, 1, 11025, 8}, Pattern(6000, 2)},
        {"24-bit stereo", {1, 2, 48000, 24}, Pattern(6 * 6000, 3)},
        {"24-bit stereo in RF64", {1, 2, 48000, 24, true}, Pattern(6 * 6000, 4)},
        {"float stereo, louder than full scale too", {3, 2, 44100, 32}, FloatPattern(2 * 6000, 5)},
        // more than two channels: the first two play
        {"16-bit, four channels", {1, 4, 8000, 16}, Pattern(8 * 6000, 6)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> expected = Expected16(c.format, c.data);
        const std::string path = Write("in.wav", WavFile(c.format, c.data));
        CWavePlayer player;
        ASSERT_EQ(1, player.Play(path));
        EXPECT_NE(0u, player.GetDeviceId());
        EXPECT_EQ(path, player.GetPath());
        std::size_t start = std::string::npos;
        ASSERT_TRUE(WaitFor([&] {
            const std::vector<uint8_t> played = Played();
            start = DataStart(played, expected);
            return start != std::string::npos && played.size() >= start + expected.size() + 64;
        }));
        // It has played to its end: the device stays open, but plays nothing more.
        EXPECT_TRUE(WaitFor([&] { return !player.IsPlaying(); }));
        EXPECT_NE(0u, player.GetDeviceId());
        EXPECT_EQ(1, player.Stop());
        EXPECT_EQ("", player.GetPath());
        const std::vector<uint8_t> played = Played();
        ASSERT_EQ(start, DataStart(played, expected));
        EXPECT_TRUE(std::all_of(played.begin() + static_cast<std::ptrdiff_t>(start + expected.size()), played.end(),
                                [](uint8_t b) { return b == 0; }));
    }
}

// A file far larger than memory, sparse on disk: it plays from its first block while the
// player's buffers (the reader's blocks, the converted block, SDL's queue) stay at a few
// hundred KB.
TEST_F(WavePlayerOnDisk, AHugeRf64FilePlaysAtOnceWithBoundedBuffers)
{
    SetFastOutput(false);
    const SFormat format{1, 2, 48000, 24, true};
    const uint64_t dataBytes = uint64_t(6) << 30;              // 6 GiB, more than 9 hours
    const std::vector<uint8_t> start = Pattern(6 * 4800, 8);   // the first tenth of a second
    std::vector<uint8_t> head = WavHeader(format, dataBytes);
    head.insert(head.end(), start.begin(), start.end());
    const std::string path = Write("huge.wav", head);
    fs::resize_file(path, WavHeader(format, dataBytes).size() + dataBytes);

    CWavePlayer player;
    ASSERT_EQ(1, player.Play(path));
    const std::vector<uint8_t> expected = Expected16(format, start);
    ASSERT_TRUE(WaitFor([&] { return DataStart(Played(), expected) != std::string::npos; }));
    // Well past the first block (65536 frames, about 1.4 s): the feeder has topped the queue up.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(player.IsPlaying());
    const uint64_t peak = player.GetPeakBufferBytes();
    EXPECT_GT(peak, 0u);
    EXPECT_LT(peak, uint64_t(4) << 20);
    EXPECT_EQ(1, player.Stop());
    EXPECT_EQ(0u, player.GetPeakBufferBytes());
}

TEST_F(WavePlayerOnDisk, StopAndDestructionHaltPlaybackAtOnce)
{
    SetFastOutput(false);
    const SFormat format{1, 1, 44100, 16};
    const std::vector<uint8_t> data = Pattern(44100 * 2 * 30, 7);   // thirty seconds
    const std::vector<uint8_t> expected = Expected16(format, data);
    const std::string path = Write("long.wav", WavFile(format, data));
    for (const bool byDestructor : {false, true}) {
        SCOPED_TRACE(byDestructor ? "destructor" : "Stop");
        auto player = std::make_unique<CWavePlayer>();
        ASSERT_EQ(1, player->Play(path));
        const uint32_t device = player->GetDeviceId();
        EXPECT_EQ(SDL_AUDIO_PLAYING, SDL_GetAudioDeviceStatus(device));
        ASSERT_TRUE(WaitFor([&] { return OutputSize() > 0; }));
        if (byDestructor) {
            player.reset();
        } else {
            EXPECT_EQ(1, player->Stop());
            EXPECT_EQ(0u, player->GetDeviceId());
            EXPECT_FALSE(player->IsPlaying());
        }
        // The device is closed, so nothing more is written; what was is the file's start,
        // after the silence a loaded machine may let through first (see DataStart; the
        // pattern's first byte is not 0).
        EXPECT_EQ(SDL_AUDIO_STOPPED, SDL_GetAudioDeviceStatus(device));
        const std::vector<uint8_t> played = Played();
        EXPECT_LT(played.size(), data.size() / 2);
        const auto first = std::find_if(played.begin(), played.end(), [](uint8_t b) { return b != 0; });
        EXPECT_TRUE(std::equal(first, played.end(), expected.begin()));
    }
}

TEST_F(WavePlayerOnDisk, PlayTwiceClosesTheFirstDeviceBeforeOpeningTheSecond)
{
    const SFormat format{1, 2, 8000, 16};
    const std::vector<uint8_t> first = Pattern(8000 * 4 * 60, 1);
    const std::vector<uint8_t> second = Pattern(4 * 5000, 2);
    CWavePlayer player;
    ASSERT_EQ(1, player.Play(Write("first.wav", WavFile(format, first))));
    const uint32_t firstDevice = player.GetDeviceId();
    ASSERT_TRUE(WaitFor([&] { return OutputSize() > 0; }));
    const std::string secondPath = Write("second.wav", WavFile(format, second));
    ASSERT_EQ(1, player.Play(secondPath));
    EXPECT_EQ(secondPath, player.GetPath());
    // SDL hands out the lowest free device slot: the same identifier again means the
    // first device was closed before the second opened.
    EXPECT_EQ(firstDevice, player.GetDeviceId());
    // The output was started afresh: nothing of the first file before the second's data.
    const std::vector<uint8_t> expected = Expected16(format, second);
    ASSERT_TRUE(WaitFor([&] { return DataStart(Played(), expected) != std::string::npos; }));
    EXPECT_EQ(1, player.Stop());
}

TEST_F(WavePlayerOnDisk, FinishedFileStaysOpenUntilStopped)
{
    const std::vector<uint8_t> data = Pattern(2 * 1000, 3);
    CWavePlayer player;
    ASSERT_EQ(1, player.Play(Write("short.wav", WavFile({1, 1, 8000, 16}, data))));
    ASSERT_TRUE(WaitFor([&] { return OutputSize() >= data.size() + 8192; }));   // well into silence
    // The feeder says it has queued the last block on its own thread, which a loaded
    // machine may run only after the device has played it.
    EXPECT_TRUE(WaitFor([&] { return !player.IsPlaying(); }));
    EXPECT_NE(0u, player.GetDeviceId());
    EXPECT_EQ(1, player.Stop());
    EXPECT_EQ(0u, player.GetDeviceId());
    EXPECT_EQ(1, player.Stop());   // nothing open: nothing to do
}

TEST_F(WavePlayerOnDisk, UnplayableFilesOpenNothing)
{
    const std::string good = Write("good.wav", WavFile({1, 1, 8000, 16}, Pattern(2 * 8000 * 10, 4)));
    std::vector<uint8_t> truncated = WavFile({1, 1, 8000, 16}, Pattern(100, 5));
    truncated.resize(30);
    std::vector<uint8_t> shortData = WavFile({1, 2, 8000, 16}, Pattern(4000, 6));
    shortData.resize(shortData.size() - 1000);   // the header promises more than there is
    const std::string cases[] = {
        (m_dir / "missing.wav").string(), Write("text.wav", {'h', 'e', 'l', 'l', 'o'}),
        Write("empty.wav", {}),           Write("truncated.wav", truncated),
        Write("short.wav", shortData),    m_dir.string(),
    };
    CWavePlayer player;
    EXPECT_EQ(1, player.Stop());   // a new player has nothing open
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        ASSERT_EQ(1, player.Play(good));
        EXPECT_EQ(0, player.Play(path));   // the good file was stopped first
        EXPECT_EQ(0u, player.GetDeviceId());
    }
}
