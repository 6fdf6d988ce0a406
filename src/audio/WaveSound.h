#pragma once
// The in-memory sound: an ordered set of channels of double samples and one sample rate,
// read from and written to RIFF WAVE files. Operations return 1 on success and 0 on
// failure unless stated; none throws.
//
// What the reader accepts is WavReader.h's: RIFF, RF64 and BW64 WAVE files, the classic
// layout ("data" directly after "fmt ") or chunks walked past the ones it does not use;
// 8-bit unsigned, 16-, 24- and 32-bit integer, 32- and 64-bit float (tag 3 at +-1.0, other
// tags at the 16-bit scale) and G.711 A-law and mu-law samples. Nothing is read past the
// end of the buffer: a truncated or lying header fails, and GetLoadError says why.
//
// What the writer produces: the canonical 44-byte header (format tag 1, chunk size 16),
// the frames, a zero pad byte after odd data, then a LIST/INFO chunk holding the non-empty
// texts among ICOP, ICRD, IENG, ISFT and "fact", each padded with zeros to a multiple of 4.

#include <cstdint>
#include <string>

#include "ByteBuffer.h"
#include "PointerVector.h"
#include "SampleChannel.h"
#include "WavError.h"

struct SWavLayout;

class CWaveSound
{
public:
    CWaveSound() = default;
    CWaveSound(const CWaveSound&) = delete;
    CWaveSound& operator=(const CWaveSound&) = delete;
    virtual ~CWaveSound();

    // Deletes every channel and sets SampleRate back to 44100.0.
    void Clear();
    // Appends a new, empty channel owned by the sound; null when it cannot be added.
    [[nodiscard]] CSampleChannel* AddChannel();
    // Appends a channel (the sound takes ownership) and returns its index; -1 for a null
    // channel or a failed growth (ownership stays with the caller then).
    [[nodiscard]] int AppendChannel(CSampleChannel* channel);
    // Channel index, or null outside 0..count-1. The sound keeps ownership.
    CSampleChannel* GetChannel(int index) const;
    int GetChannelCount() const { return m_channels.GetCount(); }
    // The largest sample count among channels first..first+count-1, the run clipped to the
    // channels present (first clamped into 0..count-1); 0 when count < 1 or no channels.
    [[nodiscard]] uint32_t GetLongestLength(int first, int count) const;

    // Reads the file block by block into channels and SampleRate, with the same rules and
    // results as LoadFromBuffer of its whole image; no file image is held.
    [[nodiscard]] int LoadFromFile(const std::string& path);
    // Parses RIFF WAVE bytes into channels and SampleRate, emptying the sound first.
    // A header with 0 channels loads as no channels with SampleRate 44100.0. On failure the
    // sound may keep channels added so far: callers discard it.
    [[nodiscard]] int LoadFromBuffer(const CByteBuffer* buffer);

    // Writes the file SaveToBuffer would build, block by block, under a temporary name
    // renamed into place when complete (a failure leaves path as it was); an image past
    // the 32-bit sizes is written as RF64.
    [[nodiscard]] int SaveToFile(const std::string& path, int start, int frames, int bits, int rate, int firstChannel,
                                 int channelCount, const std::string& icopText, const std::string& icrdText,
                                 const std::string& iengText, const std::string& isftText,
                                 const std::string& factText) const;
    // Builds the file image of samples start..start+frames-1 of channels firstChannel..
    // firstChannel+channelCount-1 (the run clipped to the channels present, frames clipped
    // to the longest of them) at bits 8, 16, 32 or 64 and the given rate. Every byte of the
    // buffer is written: positions past the end of a shorter channel are zero. Fails on a
    // null buffer, channelCount < 1, other bits, no samples in range, frames 0, or no memory.
    [[nodiscard]] int SaveToBuffer(CByteBuffer* buffer, int start, int frames, int bits, int rate, int firstChannel,
                                   int channelCount, const std::string& icopText, const std::string& icrdText,
                                   const std::string& iengText, const std::string& isftText,
                                   const std::string& factText) const;

    // Why the last LoadFromFile or LoadFromBuffer failed (None after a success), and for
    // OpenFailed and ReadFailed the errno the system gave.
    [[nodiscard]] EWavError GetLoadError() const { return m_loadError; }
    [[nodiscard]] int GetLoadErrno() const { return m_loadErrno; }

    double SampleRate = 44100.0;

private:
    // Adds the channels a layout describes, sized for its frames (SampleRate too); 0, with
    // the reason recorded, when they cannot be held or the data holds no whole frame.
    int AddLoadedChannels(const SWavLayout& layout);
    // Writes samples start..start+frames-1 of the channel run as interleaved frames.
    void WriteFrames(uint8_t* frameData, uint32_t start, uint32_t frames, uint16_t bits, int firstChannel,
                     int channelCount) const;

    // Record why a load ended; both return the load's result.
    int Fail(EWavError error, int systemError = 0)
    {
        m_loadError = error;
        m_loadErrno = systemError;
        return 0;
    }
    int Succeed()
    {
        Fail(EWavError::None);
        return 1;
    }

    CPointerVector m_channels;   // slots point at owned CSampleChannel objects
    EWavError m_loadError = EWavError::None;
    int m_loadErrno = 0;
};
