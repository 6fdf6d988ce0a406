#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CWaveStream;

// Plays one WAV file at a time on the default audio output, in the background, streamed:
// the file is read block by block through the splitter's own reader (CWaveStream) while it
// plays, so a file of any size plays from its first block with a few MB of memory, and
// every file the splitter reads plays (RF64 and BW64 too). The samples go to SDL as
// 16-bit frames, the first two channels of a file of more; SDL converts them to what the
// device takes. Results are 1 (true) or 0 (false); nothing is ever shown to the user.
//
// Threads: call it from one thread (the user interface's). While a file plays, a feeder
// thread of its own keeps SDL's queue filled about half a second ahead; Stop, Play and the
// destructor end that thread before they return.
class CWavePlayer
{
public:
    CWavePlayer();
    CWavePlayer(const CWavePlayer&) = delete;
    CWavePlayer& operator=(const CWavePlayer&) = delete;
    // Stops and closes whatever is open.
    virtual ~CWavePlayer();

    // Stops and closes what is open, then opens the file and a device for it and starts
    // playing it to its end. 1 when playback has started; 0, with nothing open, when the
    // file cannot be read (its header, or its first block), or no device opens.
    int Play(const std::string& path);
    // Stops at once and closes the device: 1 (no device is open afterwards). A file that
    // has played to its end keeps its device open until this, the next Play or the
    // destructor.
    int Stop();

    // The open device's SDL identifier, 0 when none is open.
    uint32_t GetDeviceId() const { return m_deviceId; }
    // True while a device is open and playing and the file has not played to its end (a
    // file whose reading fails midway ends there; a device lost midway plays no more).
    bool IsPlaying() const;
    // The file the open device plays or has played; empty when none is open.
    const std::string& GetPath() const { return m_path; }
    // The most memory the playback of the open file has held in its buffers, in bytes:
    // the stream's buffers and the most SDL's queue held. 0 when none is open.
    uint64_t GetPeakBufferBytes() const;

private:
    bool InitAudio();
    // The feeder thread: tops SDL's queue up block by block until the file ends or Stop.
    void Feed();
    // Queues the block the stream has just read; false when SDL refuses it.
    bool QueueBlock();

    uint32_t m_deviceId = 0;
    std::string m_path;
    std::unique_ptr<CWaveStream> m_stream;   // used by the feeder thread while it runs
    uint32_t m_lowWater = 0;                 // queued bytes below which the feeder reads on
    std::atomic<uint64_t> m_peakQueued{0};
    std::atomic<bool> m_fedAll{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopFeeding = false;   // under m_mutex
    std::thread m_feeder;
    bool m_audioInitialised = false;
};
