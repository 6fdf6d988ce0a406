#pragma once
// CChannelWatch: what a reading learns about each channel as its blocks go by: whether
// every sample is zero, how loud it is (peak and RMS), and which lower channel it equals
// code for code. Fed with the raw frames of each block (as CWavBlockReader holds them), so
// the answer is ready at the end of the one reading, in memory bounded by the channel
// count, never by the file's length.
#include "ChannelClasses.h"
#include "ChannelLevels.h"
#include "WavReader.h"

#include <cstdint>
#include <vector>

class CChannelWatch
{
public:
    // Prepares for a file of this layout. levels: measure peak and RMS (and silence);
    // identity: find the channels equal to lower ones; silence: whether every sample is
    // zero (without it and levels, every channel reads as silent).
    void Start(const SWavLayout& layout, bool levels, bool identity, bool silence = true);
    // Takes count frames of the layout's stride, little-endian.
    void Feed(const uint8_t* frames, uint32_t count);
    // What the frames fed so far say, one entry per channel. Without levels, peak and rms
    // stay 0 (silent still says whether every sample was zero); without identity, sameAs
    // stays -1.
    std::vector<SChannelLevel> GetLevels() const;

private:
    struct SMeter
    {
        uint64_t maxAbs = 0;        // integer paths: the largest |code|
        double peak = 0.0;          // other paths: the largest |x|
        long double sumSq = 0.0L;   // in codes squared on the integer paths
        bool nonZero = false;
    };
    void MeasureChannel(uint16_t channel, const uint8_t* frames, uint32_t count);

    SWavLayout m_layout;
    bool m_levels = false;
    bool m_identity = false;
    bool m_silence = true;
    uint32_t m_sampleBytes = 0;
    uint64_t m_frames = 0;
    std::vector<SMeter> m_meters;
    CChannelClasses m_classes;   // the channels equal so far
    std::vector<double> m_scratch;
};
