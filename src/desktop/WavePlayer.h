#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Plays one WAV file at a time on the default audio output, in the background.
// Any file SDL can read plays (PCM of 8, 16, 24 or 32 bits, float, A-law, mu-law, IMA and
// MS ADPCM); SDL converts it to what the device takes. Results are 1 (true) or 0 (false);
// nothing is ever shown to the user. For the user-interface thread only.
class CWavePlayer
{
public:
    CWavePlayer();
    CWavePlayer(const CWavePlayer&) = delete;
    CWavePlayer& operator=(const CWavePlayer&) = delete;
    // Stops and closes whatever is open.
    virtual ~CWavePlayer();

    // Stops and closes what is open, then opens a device for the file and starts playing
    // it to its end. 1 when playback has started; 0, with nothing open, when the file
    // cannot be read or no device opens.
    int Play(const std::string& path);
    // Stops at once and closes the device: 1 (no device is open afterwards). A file that
    // has played to its end keeps its device open until this, the next Play or the
    // destructor.
    int Stop();

    // The open device's SDL identifier, 0 when none is open.
    uint32_t GetDeviceId() const { return m_deviceId; }

private:
    struct SPlayback;

    bool InitAudio();
    // Runs on the device's thread: the next samples of the file, then silence.
    static void FillFromFile(void* userdata, uint8_t* stream, int len);

    uint32_t m_deviceId = 0;
    std::unique_ptr<SPlayback> m_playback;   // the file's samples, read by the device's thread
    bool m_audioInitialised = false;
};
