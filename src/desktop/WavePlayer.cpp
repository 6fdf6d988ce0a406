#include "WavePlayer.h"

#include "WaveStream.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <system_error>

namespace {

// About 25 ms of sound per device buffer, a power of two frames. SDL lets a closing
// device drain two buffers, so short buffers are what makes Stop stop at once.
Uint16 BufferFrames(int rate)
{
    const int wanted = rate / 40;
    Uint16 frames = 64;
    while (frames < 16384 && frames * 2 <= wanted)
        frames = static_cast<Uint16>(frames * 2);
    return frames;
}

constexpr auto kFeedInterval = std::chrono::milliseconds(10);
constexpr uint64_t kMaxLowWater = uint64_t(1) << 20;

// The queue is topped up once it holds less than half a second: far more than the
// feeder's wake-up interval, so a busy machine does not starve the device. Never less
// than four device buffers, never more than a megabyte, whatever rate a file states.
uint32_t LowWater(const SDL_AudioSpec& spec)
{
    const uint64_t frameBytes = uint64_t(2) * spec.channels;
    const uint64_t halfSecond = uint64_t(spec.freq) / 2 * frameBytes;
    return uint32_t(std::min(std::max(halfSecond, 4 * spec.samples * frameBytes), kMaxLowWater));
}

}   // namespace

CWavePlayer::CWavePlayer() = default;

CWavePlayer::~CWavePlayer()
{
    Stop();
    if (m_audioInitialised)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool CWavePlayer::InitAudio()
{
    // Audio starts on the first Play, so a program that never plays never opens a sound
    // server. SDL must leave the host program's signal handling alone.
    if (!m_audioInitialised) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        m_audioInitialised = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    return m_audioInitialised;
}

int CWavePlayer::Play(const std::string& path)
{
    Stop();
    if (!InitAudio())
        return 0;
    auto stream = std::make_unique<CWaveStream>();
    if (!stream->Open(path))
        return 0;
    SDL_AudioSpec spec{};
    spec.freq = int(stream->GetRate());
    spec.format = AUDIO_S16LSB;
    spec.channels = Uint8(stream->GetChannels());
    spec.samples = BufferFrames(spec.freq);
    // No callback: the feeder queues the frames. No format changes allowed: SDL converts
    // from the queued 16-bit frames to the device's format itself.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &spec, nullptr, 0);
    if (device == 0)
        return 0;
    m_deviceId = device;
    m_path = path;
    m_stream = std::move(stream);
    m_lowWater = LowWater(spec);
    m_peakQueued = 0;
    m_stopFeeding = false;
    // The first block is read here, so a file whose audio cannot be read plays nothing.
    if (!m_stream->ReadNext()) {
        Stop();
        return 0;
    }
    m_fedAll = m_stream->GetBytes() == 0;   // a file without frames has played at once
    if (!m_fedAll && !QueueBlock()) {
        Stop();
        return 0;
    }
    if (!m_fedAll) {
        try {
            m_feeder = std::thread(&CWavePlayer::Feed, this);
        } catch (const std::system_error&) {
            Stop();
            return 0;
        }
    }
    SDL_PauseAudioDevice(device, 0);
    return 1;
}

bool CWavePlayer::QueueBlock()
{
    if (SDL_QueueAudio(m_deviceId, m_stream->GetData(), Uint32(m_stream->GetBytes())) != 0)
        return false;
    const uint64_t queued = SDL_GetQueuedAudioSize(m_deviceId);
    if (queued > m_peakQueued)
        m_peakQueued = queued;
    return true;
}

void CWavePlayer::Feed()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopFeeding) {
        if (SDL_GetQueuedAudioSize(m_deviceId) >= m_lowWater) {
            m_wake.wait_for(lock, kFeedInterval, [this] { return m_stopFeeding; });
            continue;
        }
        // Read without the lock, so that Stop is never kept waiting for more than a block.
        lock.unlock();
        const bool more = m_stream->ReadNext() && m_stream->GetBytes() > 0 && QueueBlock();
        lock.lock();
        if (!more) {
            m_fedAll = true;
            return;
        }
    }
}

int CWavePlayer::Stop()
{
    if (m_deviceId == 0)
        return 1;
    {
        const std::lock_guard lock(m_mutex);
        m_stopFeeding = true;
    }
    m_wake.notify_all();
    if (m_feeder.joinable())
        m_feeder.join();
    // Pausing first means nothing more is played while the device closes; closing waits
    // for the device's thread, after which the stream can go.
    SDL_PauseAudioDevice(m_deviceId, 1);
    SDL_ClearQueuedAudio(m_deviceId);
    SDL_CloseAudioDevice(m_deviceId);
    m_deviceId = 0;
    m_path.clear();
    m_stream.reset();
    m_peakQueued = 0;
    return 1;
}

// A device that SDL has given up on (unplugged, its server gone) plays no more either.
bool CWavePlayer::IsPlaying() const
{
    return m_deviceId != 0 && SDL_GetAudioDeviceStatus(m_deviceId) == SDL_AUDIO_PLAYING &&
        !(m_fedAll && SDL_GetQueuedAudioSize(m_deviceId) == 0);
}

uint64_t CWavePlayer::GetPeakBufferBytes() const { return m_stream ? m_stream->GetBufferBytes() + m_peakQueued : 0; }
