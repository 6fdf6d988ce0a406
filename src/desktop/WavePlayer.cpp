#include "WavePlayer.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

// The decoded file and the read position. Only the device's thread touches `position`
// while the device is open; closing the device joins that thread before this is freed.
struct CWavePlayer::SPlayback
{
    Uint8* samples = nullptr;
    Uint32 length = 0;
    Uint32 position = 0;
    Uint8 silence = 0;

    ~SPlayback() { SDL_FreeWAV(samples); }
};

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

} // namespace

void CWavePlayer::FillFromFile(void* userdata, uint8_t* stream, int len)
{
    auto* playback = static_cast<SPlayback*>(userdata);
    const Uint32 wanted = static_cast<Uint32>(len);
    const Uint32 left = playback->length - playback->position;
    const Uint32 n = std::min(wanted, left);
    std::memcpy(stream, playback->samples + playback->position, n);
    std::memset(stream + n, playback->silence, wanted - n);
    playback->position += n;
}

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
    auto playback = std::make_unique<SPlayback>();
    SDL_AudioSpec spec{};
    if (SDL_LoadWAV(path.c_str(), &spec, &playback->samples, &playback->length) == nullptr)
        return 0;
    spec.samples = BufferFrames(spec.freq);
    spec.callback = FillFromFile;
    spec.userdata = playback.get();
    // No format changes allowed: SDL then converts from the file's format to the
    // device's itself, so the callback always deals in the file's own samples.
    SDL_AudioSpec obtained{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &spec, &obtained, 0);
    if (device == 0)
        return 0;
    playback->silence = obtained.silence;
    m_playback = std::move(playback);
    m_deviceId = device;
    SDL_PauseAudioDevice(device, 0);
    return 1;
}

int CWavePlayer::Stop()
{
    if (m_deviceId == 0)
        return 1;
    // Pausing first means no more of the file is fed while the device closes; closing
    // waits for the device's thread, after which the samples can go.
    SDL_PauseAudioDevice(m_deviceId, 1);
    SDL_CloseAudioDevice(m_deviceId);
    m_deviceId = 0;
    m_playback.reset();
    return 1;
}
