#pragma once
// A WAV file read for listening: block by block through the splitter's own block reader,
// each block turned into 16-bit little-endian frames by the splitter's own conversions
// (ConvertBlock, then CSampleChannel::ToPCM), so that what plays is what a split would
// write. Memory is the reader's blocks and one block of doubles and of 16-bit frames,
// whatever the file's size.
//
// A file of more than two channels plays its first two, as left and right: a mix-down
// would have to guess at a layout the file rarely states, and the first pair is what the
// split's first two outputs hold. A mono file stays mono (the sound system sends it to
// both sides). No SDL, no Qt; for one thread at a time.

#include "SampleChannel.h"
#include "WavBlockReader.h"

#include <cstdint>
#include <string>
#include <vector>

class CWaveStream
{
public:
    CWaveStream() = default;
    CWaveStream(const CWaveStream&) = delete;
    CWaveStream& operator=(const CWaveStream&) = delete;

    // Opens the file and parses its header. 1 when it can be played; 0 when the reader
    // refuses it, it has no channels, or its rate is 0 or above what the sound system
    // takes (an int). A stream may open one file after another.
    [[nodiscard]] int Open(const std::string& path);
    // The channels that play (1 or 2) and the file's frame rate.
    uint16_t GetChannels() const { return m_channels; }
    uint32_t GetRate() const { return m_reader.GetLayout().rate; }
    // The number of frames in the file.
    uint64_t GetFrames() const { return m_reader.GetLayout().frames; }

    // Reads and converts the next block. Returns 1 with GetBytes() bytes of interleaved
    // 16-bit frames at GetData() (0 bytes once the file's frames are all read), or 0 when
    // the file ends before its frames do or the system fails.
    [[nodiscard]] int ReadNext();
    const uint8_t* GetData() const { return m_pcm.data(); }
    size_t GetBytes() const { return m_bytes; }

    // The bytes its buffers hold while the file is open: the reader's block (two when it
    // reads ahead), the block of doubles and the block of 16-bit frames.
    uint64_t GetBufferBytes() const;

private:
    CWavBlockReader m_reader;
    CSampleChannel m_samples;     // one channel of a block
    std::vector<uint8_t> m_pcm;   // the block's frames as they go to the sound system
    uint16_t m_channels = 0;
    size_t m_bytes = 0;
};
