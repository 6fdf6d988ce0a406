#pragma once
// CPcmEncoder: one channel of a block of interleaved source frames as the samples of a
// mono output. Prepare it once per source, hand it each block with SetBlock, then ask for
// the channels one by one with EncodeChannel.
//
// The outputs, x being the double the reader gives (WavReader.h), clamp(x) x limited to
// +-1.0 (NaN as 0), RoundAway rounding halves away from zero:
//   Pcm16    16-bit PCM, RoundAway(32767 * clamp(x)). Sources of at most 24 integer bits
//            get it by integer arithmetic (PcmKernels.h), the others through the doubles.
//   Pcm24    24-bit PCM, RoundAway(8388607 * clamp(x)); from 24-bit sources by integer
//            arithmetic (PcmWideKernels.h).
//   Float32  32-bit IEEE float (tag 3) of x, not clamped: louder than full scale survives;
//            from 24-bit sources without the buffer of doubles (PcmWideKernels.h), as is
//            the dithered Pcm16 of 24-bit sources where the processor has AVX2.
//   Same     lossless, every sample the channel's stored bytes, under the plain tag of what
//            they hold (1 PCM, 3 float, 6 A-law, 7 mu-law: an extensible source's
//            sub-format; SameTag for the tags read by the classic rules). Integers of 5 to 7
//            bytes are widened to 64-bit PCM, their bytes on top of zeros.
// With dither, and only where the output has fewer bits than the source (24- and 32-bit
// integer or float sources to Pcm16, 32-bit integer or float sources to Pcm24), TPDF noise
// (the sum of two independent uniform values of +-1/2 step) is added to the scaled sample
// before rounding, and the code is then limited to full scale. Each channel has its own
// noise from a fixed seed, so a source gives the same bytes on every run as long as each
// channel's blocks are encoded once, in order.
// Operations return true on success; none throws.

#include <cstdint>
#include <vector>

#include "PcmWideKernels.h"
#include "SampleChannel.h"
#include "WavReader.h"

enum class EPcmOutput
{
    Pcm16,
    Pcm24,
    Float32,
    Same
};

class CPcmEncoder
{
public:
    // The vector routes that need a check of the processor (SSSE3 shuffles, AVX2, AVX-512)
    // are used where it has them and they are allowed: by default unless the environment
    // sets DUOSPLIT_NO_SSSE3 (to anything but "0"), read once. Tests switch them off to run
    // the scalar routes on the same codes. Read by Prepare, so a change counts from the next
    // source on.
    static bool IsSsse3Allowed();
    static void AllowSsse3(bool allowed);

    // Prepares for blocks of at most maxFrames frames of layout, encoded as output, with
    // dither where it applies. False when the layout has no encoding or memory runs out.
    [[nodiscard]] bool Prepare(const SWavLayout& layout, EPcmOutput output, bool dither, uint32_t maxFrames);
    // The output's format tag and bits per sample, as its header states them.
    uint16_t GetFormatTag() const { return m_tag; }
    uint16_t GetBits() const { return m_bits; }
    uint32_t GetSampleBytes() const { return m_bits / 8u; }
    // Whether dither is added: asked for, and the output has fewer bits than the source.
    bool IsDithered() const { return m_dither; }

    // How many of the source's channels will be asked for (every one unless said): with
    // fewer than half of them, each is encoded alone instead of all in one pass. Said
    // before Prepare; it holds for the sources after.
    void SetWantedChannels(uint32_t wanted) { m_wantedChannels = wanted; }

    // Takes the next block: count frames (at most the prepared maxFrames) at frames, which
    // stay valid and unchanged until the next SetBlock.
    void SetBlock(const uint8_t* frames, uint32_t count);
    // Channel `channel` of the block as output samples: count * GetSampleBytes() bytes,
    // valid until the next EncodeChannel or SetBlock. nullptr when the conversion fails.
    const uint8_t* EncodeChannel(uint16_t channel);

private:
    enum class ERoute
    {
        Doubles,
        Copy,
        Unsigned8,
        Int16,
        G711,
        Int24,
        WideTable,
        Widen,
        Int24To24,
        Int24ToFloat,
        Int24Dither
    };

    ERoute ChooseRoute() const;
    // How many channels one pass over a block gives (kept in m_out side by side).
    uint16_t ChannelsPerPass() const;
    // What the one pass over the channels of 24 bits gives, but for 16 bits.
    PcmKernels::EWideOutput WideOutput() const;
    bool NeedsDither() const;
    bool PrepareWideTable();
    // The Doubles route: m_samples' first m_count samples as output samples at out.
    bool EncodeDoubles(uint8_t* out, uint16_t channel);

    SWavLayout m_layout;
    EPcmOutput m_output = EPcmOutput::Pcm16;
    uint16_t m_tag = 1;
    uint16_t m_bits = 16;
    bool m_dither = false;
    uint32_t m_wantedChannels = UINT32_MAX;
    std::vector<uint64_t> m_noise;   // with dither: each channel's noise state
    ERoute m_route = ERoute::Doubles;
    bool m_ssse3 = false;
    // The widest vectors the dither may use; past Scalar, AVX2 is there for the other routes.
    PcmKernels::EDitherVectors m_ditherVectors = PcmKernels::EDitherVectors::Scalar;
    const int16_t* m_table = nullptr;   // G711: the code's 16-bit value
    // WideTable: the 24-bit or float output of every code of at most 16 bits, and what it
    // was made for.
    std::vector<uint32_t> m_wideTable;
    EWavEncoding m_wideEncoding = EWavEncoding::None;
    EPcmOutput m_wideOutput = EPcmOutput::Pcm16;
    const uint8_t* m_frames = nullptr;
    uint32_t m_count = 0;
    bool m_blockEncoded = false;   // every channel of this block is in m_out (ChannelsPerPass > 1)
    std::vector<uint8_t> m_out;    // one channel's samples, or every channel's where a pass gives them
    size_t m_plane = 0;            // the bytes from one channel's samples in m_out to the next one's
    CSampleChannel m_samples;      // the Doubles route: one channel of one block
};
