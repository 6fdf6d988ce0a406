#include "WavePlayer.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <unistd.h>

#include <algorithm>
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
    uint16_t tag;        // 1 PCM, 3 IEEE float
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
};

void PutLE(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A RIFF WAVE file with the given format and data bytes.
std::vector<uint8_t> WavFile(const SFormat& f, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    PutLE(out, static_cast<uint32_t>(36 + data.size()), 4);
    for (char c : std::string("WAVEfmt "))
        out.push_back(static_cast<uint8_t>(c));
    const uint16_t blockAlign = static_cast<uint16_t>(f.channels * f.bits / 8);
    PutLE(out, 16, 4);
    PutLE(out, f.tag, 2);
    PutLE(out, f.channels, 2);
    PutLE(out, f.rate, 4);
    PutLE(out, f.rate * blockAlign, 4);
    PutLE(out, blockAlign, 2);
    PutLE(out, f.bits, 2);
    for (char c : std::string("data"))
        out.push_back(static_cast<uint8_t>(c));
    PutLE(out, static_cast<uint32_t>(data.size()), 4);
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
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    fs::path m_dir;
};

// Where the file's data begins in what was played, or npos. Only silence may come before
// it: a loaded machine lets the device write a silent buffer or two before it is unpaused.
std::size_t DataStart(const std::vector<uint8_t>& played, const std::vector<uint8_t>& data,
                      uint8_t silence)
{
    const auto at = std::search(played.begin(), played.end(), data.begin(), data.end());
    if (at == played.end() || !std::all_of(played.begin(), at, [&](uint8_t b) { return b == silence; }))
        return std::string::npos;
    return static_cast<std::size_t>(at - played.begin());
}

} // namespace

TEST_F(WavePlayerOnDisk, PlaysTheFileSamplesThenSilence)
{
    struct SCase { SFormat format; uint8_t silence; };
    const SCase cases[] = {
        {{1, 2, 8000, 16}, 0x00},
        {{1, 1, 11025, 8}, 0x80},   // unsigned 8-bit is silent at its middle
        {{3, 2, 44100, 32}, 0x00},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.format.bits) + " bits, " + std::to_string(c.format.channels) + " channels");
        const std::vector<uint8_t> data = Pattern(c.format.channels * c.format.bits / 8 * 6000, c.format.rate);
        const std::string path = Write("in.wav", WavFile(c.format, data));
        CWavePlayer player;
        ASSERT_EQ(1, player.Play(path));
        EXPECT_NE(0u, player.GetDeviceId());
        std::size_t start = std::string::npos;
        ASSERT_TRUE(WaitFor([&] {
            const std::vector<uint8_t> played = Played();
            start = DataStart(played, data, c.silence);
            return start != std::string::npos && played.size() >= start + data.size() + 64;
        }));
        EXPECT_EQ(1, player.Stop());
        const std::vector<uint8_t> played = Played();
        ASSERT_EQ(start, DataStart(played, data, c.silence));
        EXPECT_TRUE(std::all_of(played.begin() + static_cast<std::ptrdiff_t>(start + data.size()), played.end(),
                                [&](uint8_t b) { return b == c.silence; }));
    }
}

TEST_F(WavePlayerOnDisk, StopAndDestructionHaltPlaybackAtOnce)
{
    SetFastOutput(false);
    const SFormat format{1, 1, 44100, 16};
    const std::vector<uint8_t> data = Pattern(44100 * 2 * 30, 7);   // thirty seconds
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
        }
        // The device is closed, so nothing more is written; what was is the file's start,
        // after the silence a loaded machine may let through first (see DataStart; the
        // pattern's first byte is not 0).
        EXPECT_EQ(SDL_AUDIO_STOPPED, SDL_GetAudioDeviceStatus(device));
        const std::vector<uint8_t> played = Played();
        EXPECT_LT(played.size(), data.size() / 2);
        const auto start = std::find_if(played.begin(), played.end(), [](uint8_t b) { return b != 0; });
        EXPECT_TRUE(std::equal(start, played.end(), data.begin()));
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
    ASSERT_EQ(1, player.Play(Write("second.wav", WavFile(format, second))));
    // SDL hands out the lowest free device slot: the same identifier again means the
    // first device was closed before the second opened.
    EXPECT_EQ(firstDevice, player.GetDeviceId());
    // The output was started afresh: nothing of the first file before the second's data.
    ASSERT_TRUE(WaitFor([&] { return DataStart(Played(), second, 0x00) != std::string::npos; }));
    EXPECT_EQ(1, player.Stop());
}

TEST_F(WavePlayerOnDisk, FinishedFileStaysOpenUntilStopped)
{
    const std::vector<uint8_t> data = Pattern(2 * 1000, 3);
    CWavePlayer player;
    ASSERT_EQ(1, player.Play(Write("short.wav", WavFile({1, 1, 8000, 16}, data))));
    ASSERT_TRUE(WaitFor([&] { return OutputSize() >= data.size() + 8192; }));   // well into silence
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
    const std::string cases[] = {
        (m_dir / "missing.wav").string(),
        Write("text.wav", {'h', 'e', 'l', 'l', 'o'}),
        Write("empty.wav", {}),
        Write("truncated.wav", truncated),
        m_dir.string(),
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
