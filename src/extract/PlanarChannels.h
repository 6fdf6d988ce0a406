#pragma once
// The channels of a group of outputs gathered planar: each block's frames are turned round
// (TransposeFrames) into one row of samples per channel, rows that grow block after block
// until each output's part is a large write, then each row is encoded in one call of a mono
// encoder. A file of many channels then costs neither a cache line per sample nor a small
// write per output and block.
//
// Used for frames of at least kMinStride bytes without dither (each channel's dither has
// its own noise, which one mono encoder cannot keep apart). Rows gather up to kGatherBytes
// of output, or a block's frames where the output's samples are narrower than the source's
// (the rows would then hold more than that many bytes of source; the writer gathers what
// they give instead), so memory stays at most kGatherBytes an output.
#include "PcmEncoder.h"
#include "WavReader.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

class CPlanarChannels
{
public:
    static constexpr uint32_t kMinStride = 64;   // each channel's sample in a cache line of its own
    static constexpr uint64_t kGatherBytes = uint64_t(64) << 10;

    // Whether the split of layout, encoded by `encoder` as `output` in blocks of at most
    // blockFrames frames, for groups of at most groupSize channels, goes this way; false
    // leaves it on the interleaved way. False too when memory runs out (IsUsed says false).
    bool Prepare(const SWavLayout& layout, EPcmOutput output, const CPcmEncoder& encoder, uint32_t blockFrames,
                 size_t groupSize);
    bool IsUsed() const { return m_used; }
    // Whether the rows are the outputs' samples as they are (Encode only points at them).
    bool IsDirect() const { return m_used && m_floored; }

    // Starts the rows of channels first to first + count - 1, empty.
    void Begin(uint16_t first, uint16_t count);
    // Whether a block of `frames` frames still fits in the rows.
    bool HasRoom(uint32_t frames) const { return m_frames + frames <= m_rowFrames; }
    // Appends the group's channels of a block of interleaved frames.
    void Add(const uint8_t* frames, uint32_t count);
    uint32_t GetFrames() const { return m_frames; }
    // Channel first + i's gathered frames as output samples (GetFrames() of them), valid
    // until the next Encode or Add; nullptr when the conversion fails.
    const uint8_t* Encode(uint16_t i);
    // Empties the rows (after their samples went out).
    void Clear() { m_frames = 0; }

private:
    struct SFree
    {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    using CRows = std::unique_ptr<uint8_t[], SFree>;
    static CRows AllocateRows(size_t bytes);
    void ReleaseRows();

    bool m_used = false;
    bool m_floored = false;   // the rows are the outputs' samples already
    SWavLayout m_layout;
    uint32_t m_sampleBytes = 0;
    uint32_t m_rowFrames = 0;   // the frames a row holds
    size_t m_pitch = 0;         // bytes from one row to the next
    uint16_t m_first = 0, m_count = 0;
    uint32_t m_frames = 0;   // frames gathered
    CRows m_rows;
    size_t m_rowsSize = 0;
    CPcmEncoder m_mono;
};
