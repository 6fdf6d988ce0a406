#pragma once
// CPcmEncoder: one channel of a block of interleaved source frames as the samples of a
// mono output. Prepare it once per source, hand it each block with SetBlock, then ask for
// the channels one by one with EncodeChannel.
//
// The 16-bit output of every stored sample is RoundAway(32767 * clamp(x)), x the double
// the reader gives (WavReader.h): halves away from zero, NaN as 0. Sources of at most 24
// integer bits get it by integer arithmetic (PcmKernels.h), the others through the doubles.
// Operations return true on success; none throws.

#include <cstdint>
#include <vector>

#include "SampleChannel.h"
#include "WavReader.h"

class CPcmEncoder
{
public:
    // The vector routes that need SSSE3 are used where the processor has it and they are
    // allowed: by default unless the environment sets DUOSPLIT_NO_SSSE3 (to anything but
    // "0"), read once. Tests switch them off to run the scalar routes on the same codes.
    // Read by Prepare, so a change counts from the next source on.
    static bool IsSsse3Allowed();
    static void AllowSsse3(bool allowed);

    // Prepares for blocks of at most maxFrames frames of layout. False when the layout has
    // no encoding or memory runs out.
    [[nodiscard]] bool Prepare(const SWavLayout& layout, uint32_t maxFrames);
    // The output's format tag and bits per sample, as its header states them.
    uint16_t GetFormatTag() const { return 1; }
    uint16_t GetBits() const { return 16; }
    uint32_t GetSampleBytes() const { return GetBits() / 8u; }

    // Takes the next block: count frames (at most the prepared maxFrames) at frames, which
    // stay valid and unchanged until the next SetBlock.
    void SetBlock(const uint8_t* frames, uint32_t count);
    // Channel `channel` of the block as output samples: count * GetSampleBytes() bytes,
    // valid until the next EncodeChannel or SetBlock. nullptr when the conversion fails.
    const uint8_t* EncodeChannel(uint16_t channel);

private:
    enum class ERoute { Doubles, Unsigned8, Int16, G711, Int24 };

    ERoute ChooseRoute() const;
    bool EncodesPairs() const;

    SWavLayout m_layout;
    ERoute m_route = ERoute::Doubles;
    bool m_ssse3 = false;
    const int16_t* m_table = nullptr;   // G711: the code's 16-bit value
    const uint8_t* m_frames = nullptr;
    uint32_t m_count = 0;
    bool m_pairEncoded = false;   // both channels of this stereo block are in m_out
    std::vector<uint8_t> m_out;   // one channel's samples, or two where stereo frames give both
    CSampleChannel m_samples;     // the Doubles route: one channel of one block
};
