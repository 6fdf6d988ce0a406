#pragma once
// One channel of audio as double samples (nominal full scale -1.0 to +1.0) and the two
// conversions between them and one channel of interleaved PCM frames.
//
// Interleaved PCM: with blockAlign = (channels * bits) / 8, the channel's sample in frame f
// starts at byte f * blockAlign + (channel * bits) / 8. By bits:
//   8  unsigned byte, 128 is zero, read as (b - 128) / 127, written 1..255 (clamped, rounded)
//   16 signed little-endian, read as v / 32767, written -32767..32767 (clamped, rounded)
//   32 IEEE single, full scale +-32767.0 (read v / 32767, written x * 32767, not clamped)
//   64 IEEE double, full scale +-32767.0 (the same)
// Rounding goes half away from zero; a NaN sample is written as zero in 8 and 16 bits.
// Operations return 1 on success and 0 on failure; none throws.

#include <cstdint>

#include "ByteBuffer.h"

class CSampleChannel
{
public:
    CSampleChannel() = default;
    CSampleChannel(const CSampleChannel&) = delete;
    CSampleChannel& operator=(const CSampleChannel&) = delete;
    virtual ~CSampleChannel();

    // Sets the sample count. An empty channel gets n samples (all 0.0 when zeroFill);
    // n = 0 clears; otherwise the first samples are kept and, with zeroFill, the added ones
    // become 0.0. Fails (channel unchanged) when memory runs out or n * 8 exceeds 32 bits.
    [[nodiscard]] int Resize(uint32_t n, int zeroFill);
    // Sets count samples from start to value, count clipped. Empty channel or start past
    // the end: failure; count 0: success.
    [[nodiscard]] int Fill(uint32_t start, uint32_t count, double value);

    // Reads count samples of one channel of interleaved PCM into samples startSample on,
    // from frame startFrame of source. count is clipped to the samples left. Fails on a
    // null source, an empty channel, startSample >= GetCount() or bits not 8/16/32/64
    // (nothing converted then); count 0 succeeds. The caller guarantees that the frames
    // lie inside the source.
    [[nodiscard]] int FromPCM(const uint8_t* source, uint32_t startFrame, uint32_t startSample, uint32_t count,
                              uint16_t bits, uint16_t channel, uint16_t channels);
    // As FromPCM for IEEE float samples stored at full scale +-1.0 (bits 32 or 64 only):
    // each sample is taken as its own value, not rescaled.
    [[nodiscard]] int FromFloatPCM(const uint8_t* source, uint32_t startFrame, uint32_t startSample, uint32_t count,
                                   uint16_t bits, uint16_t channel, uint16_t channels);
    // Writes count samples from startSample on into the channel's bytes of the frames from
    // startFrame of target; the other bytes of each frame are left alone. Note the order of
    // startSample and startFrame, opposite to FromPCM. The same checks as FromPCM.
    int ToPCM(uint8_t* target, uint32_t startSample, uint32_t startFrame, uint32_t count, uint16_t bits,
              uint16_t channel, uint16_t channels) const;

    // Frees the samples: count 0, samples null.
    void Clear();
    uint32_t GetCount() const { return m_count; }
    double* GetSamples() { return m_samples; }
    const double* GetSamples() const { return m_samples; }

private:
    // Clips count to the samples left from startSample; false when the arguments fail.
    bool ClipRange(const void* pcm, uint32_t startSample, uint32_t& count) const;
    int ReadPCM(const uint8_t* source, uint32_t startFrame, uint32_t startSample, uint32_t count, uint16_t bits,
                uint16_t channel, uint16_t channels, bool fullScaleFloat);

    uint32_t m_count = 0;
    double* m_samples = nullptr;   // always storage.data
    CByteBuffer m_storage;         // size = count * 8
};
