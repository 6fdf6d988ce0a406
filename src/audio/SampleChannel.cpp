/*
 * Holds one channel as doubles in a byte buffer and moves samples between it and one channel's
 * places in interleaved PCM frames. Both directions first clip the request to the samples held,
 * then turn frame, channel and bit depth into a start byte and a stride, and run one conversion
 * over the frames. The 8- and 16-bit writers clamp and round; the 32- and 64-bit ones only scale.
 * Resize has to come first, because an empty channel refuses reads, writes and fills.
 */
#include "SampleChannel.h"

#include "PcmDecode.h"
#include "PcmRound.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

inline void StoreU16(uint8_t* p, uint16_t v) { StoreLittleEndian(p, v); }
inline void StoreU32(uint8_t* p, uint32_t v) { StoreLittleEndian(p, v); }
inline void StoreU64(uint8_t* p, uint64_t v) { StoreLittleEndian(p, v); }

using PcmRound::ClampUnit;
using PcmRound::RoundAway;

// The writers' pass over the frames, shaped as the readers' (PcmDecode.h): the common
// strides are compile-time constants so that the loops vectorise.
template <size_t Stride, class Encode>
void ScatterFixed(uint8_t* out, const double* in, uint32_t count, Encode encode)
{
    for (uint32_t i = 0; i < count; ++i)
        encode(out + size_t(i) * Stride, in[i]);
}

template <size_t Width, class Encode>
void ScatterBlock(uint8_t* out, const double* in, size_t stride, uint32_t count, Encode encode)
{
    // A stride of one sample width means mono frames, two widths stereo. Any other stride takes
    // the loop at the end, which gives the same bytes with a step known only at run time.
    if (stride == Width)
        return ScatterFixed<Width>(out, in, count, encode);
    if (stride == 2 * Width)
        return ScatterFixed<2 * Width>(out, in, count, encode);
    for (uint32_t i = 0; i < count; ++i)
        encode(out + size_t(i) * stride, in[i]);
}

template <size_t Width, class Encode>
void Scatter(uint8_t* out, const double* in, size_t stride, uint32_t count, Encode encode)
{
    ScatterBlock<Width>(out, in, stride, count, encode);
}

#if defined(__SSE2__)
// Two samples to 16 bits exactly as RoundAway(32767 * ClampUnit(x)) gives them: minpd and
// maxpd return their second operand for a NaN, which the equality mask then turns into
// +0.0; the sign of v is copied onto 0.5 with two bit operations.
inline __m128i Encode16Pair(const double* in)
{
    const __m128d x = _mm_loadu_pd(in);
    __m128d clamped = _mm_max_pd(_mm_min_pd(x, _mm_set1_pd(1.0)), _mm_set1_pd(-1.0));
    clamped = _mm_and_pd(clamped, _mm_cmpeq_pd(x, x));
    const __m128d v = _mm_mul_pd(clamped, _mm_set1_pd(32767.0));
    // -0.0 has nothing but its sign bit set, so the mask lifts the sign of v onto 0.5. For x =
    // -0.5, v is -16383.5, the sum is -16384 and truncation keeps it.
    const __m128d half = _mm_or_pd(_mm_and_pd(v, _mm_set1_pd(-0.0)), _mm_set1_pd(0.5));
    // The two results land in the low half of the register and the upper half is zero, so the
    // caller joins two pairs by their low halves.
    return _mm_cvttpd_epi32(_mm_add_pd(v, half));
}

// 16-bit mono frames, what every output of a split holds: four samples a step. The
// values lie within +-32767, so the saturating pack never saturates.
void Encode16Mono(uint8_t* out, const double* in, uint32_t count)
{
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i four = _mm_unpacklo_epi64(Encode16Pair(in + i), Encode16Pair(in + i + 2));
        // The pack yields the four samples twice; storing only the low eight bytes keeps the write
        // within these four frames.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + size_t(i) * 2), _mm_packs_epi32(four, four));
    }
    // The last one to three samples take the scalar form of the same formula, so a sample's code
    // does not depend on its position.
    for (; i < count; ++i)
        StoreU16(out + size_t(i) * 2, uint16_t(RoundAway(32767.0 * ClampUnit(in[i]))));
}
#endif

bool IsSupportedBits(uint16_t bits) { return bits == 8 || bits == 16 || bits == 32 || bits == 64; }

// Offset of the channel's first byte in frame `frame`, from the layout's own blockAlign.
size_t PcmOffset(uint32_t frame, uint16_t bits, uint16_t channel, uint16_t channels)
{
    // For 16-bit stereo, frame 3, channel 1: blockAlign is 4, so the offset is 3 * 4 + 2 = 14. The
    // product is widened to size_t first, so a large frame number does not wrap at 32 bits.
    const size_t blockAlign = (size_t(channels) * bits) / 8;
    return size_t(frame) * blockAlign + (size_t(channel) * bits) / 8;
}

size_t PcmStride(uint16_t bits, uint16_t channels) { return (size_t(channels) * bits) / 8; }

}   // namespace

CSampleChannel::~CSampleChannel() { Clear(); }

int CSampleChannel::Resize(uint32_t n, int zeroFill)
{
    // The storage size is 32-bit: a count whose bytes do not fit fails instead of wrapping.
    if (n > UINT32_MAX / sizeof(double))
        return 0;
    // A null m_samples marks the empty channel: there is nothing to keep, so zeroFill covers the
    // whole range.
    if (m_samples == nullptr) {
        if (!m_storage.SetSize(n * uint32_t(sizeof(double))))
            return 0;
        m_samples = reinterpret_cast<double*>(m_storage.data);
        m_count = n;
        if (zeroFill && n > 0)
            std::memset(m_samples, 0, size_t(n) * sizeof(double));
        return 1;
    }
    if (n == 0) {
        Clear();
        return 1;
    }
    if (!m_storage.SetSize(n * uint32_t(sizeof(double))))
        return 0;
    // Taken again after every resize, since the storage may have moved; m_samples must stay equal
    // to its data pointer.
    m_samples = reinterpret_cast<double*>(m_storage.data);
    // m_count still holds the old count here, which marks where the added samples begin, so it may
    // be updated only afterwards. Shrinking has no tail to fill.
    if (zeroFill && n > m_count)
        std::memset(m_samples + m_count, 0, size_t(n - m_count) * sizeof(double));
    m_count = n;
    return 1;
}

int CSampleChannel::Fill(uint32_t start, uint32_t count, double value)
{
    if (m_samples == nullptr)
        return 0;
    if (count == 0)
        return 1;
    if (start >= m_count)
        return 0;
    // start is below m_count by now, so the subtraction cannot wrap. Comparing against the
    // remainder also avoids start + count, which could overflow.
    count = std::min(count, m_count - start);
    std::fill(m_samples + start, m_samples + start + count, value);
    return 1;
}

bool CSampleChannel::ClipRange(const void* pcm, uint32_t startSample, uint32_t& count) const
{
    if (pcm == nullptr || m_samples == nullptr)
        return false;
    // Tested before the start position, so an empty request succeeds even past the end. Callers
    // must look at count again after a true result, since it may be 0.
    if (count == 0)
        return true;
    if (startSample >= m_count)
        return false;
    // With 100 samples held, a start of 90 and a count of 20, this leaves 10.
    count = std::min(count, m_count - startSample);
    return true;
}

int CSampleChannel::FromPCM(const uint8_t* source, uint32_t startFrame, uint32_t startSample, uint32_t count,
                            uint16_t bits, uint16_t channel, uint16_t channels)
{
    return ReadPCM(source, startFrame, startSample, count, bits, channel, channels, false);
}

int CSampleChannel::FromFloatPCM(const uint8_t* source, uint32_t startFrame, uint32_t startSample, uint32_t count,
                                 uint16_t bits, uint16_t channel, uint16_t channels)
{
    return ReadPCM(source, startFrame, startSample, count, bits, channel, channels, true);
}

// fullScaleFloat: 32- and 64-bit samples are IEEE values at full scale +-1.0, taken as
// they are; otherwise they carry the 16-bit integer scale. 8 and 16 bits have no float form.
int CSampleChannel::ReadPCM(const uint8_t* source, uint32_t startFrame, uint32_t startSample, uint32_t count,
                            uint16_t bits, uint16_t channel, uint16_t channels, bool fullScaleFloat)
{
    if (!ClipRange(source, startSample, count))
        return 0;
    if (count == 0)
        return 1;
    const uint8_t* in = source + PcmOffset(startFrame, bits, channel, channels);
    const size_t stride = PcmStride(bits, channels);
    double* out = m_samples + startSample;
    using namespace PcmDecode;
    // An unsupported depth falls to the default and fails before any sample is stored.
    switch (bits) {
    case 8:
        if (fullScaleFloat)
            return 0;
        Gather<1>(out, in, stride, count, U8);
        return 1;
    case 16:
        if (fullScaleFloat)
            return 0;
        Gather<2>(out, in, stride, count, S16);
        return 1;
    case 32:
        if (fullScaleFloat)
            Gather<4>(out, in, stride, count, F32);
        else
            Gather<4>(out, in, stride, count, F32At32767);
        return 1;
    case 64:
        if (fullScaleFloat)
            Gather<8>(out, in, stride, count, F64);
        else
            Gather<8>(out, in, stride, count, F64At32767);
        return 1;
    default: return 0;
    }
}

int CSampleChannel::ToPCM(uint8_t* target, uint32_t startSample, uint32_t startFrame, uint32_t count, uint16_t bits,
                          uint16_t channel, uint16_t channels) const
{
    if (!ClipRange(target, startSample, count))
        return 0;
    if (count == 0)
        return 1;
    // Checked before the first write, so a bad depth leaves the target untouched. It comes after
    // the zero-count return, so an empty request succeeds at any depth.
    if (!IsSupportedBits(bits))
        return 0;
    uint8_t* out = target + PcmOffset(startFrame, bits, channel, channels);
    const size_t stride = PcmStride(bits, channels);
    const double* in = m_samples + startSample;
    switch (bits) {
    case 8:
        // Adding 128 moves the signed code onto the unsigned scale: -1.0 gives 1, 0.0 gives 128,
        // 0.5 gives 63.5, rounded to 64, and so 192.
        Scatter<1>(out, in, stride, count,
                   [](uint8_t* p, double x) { p[0] = uint8_t(RoundAway(127.0 * ClampUnit(x)) + 128); });
        break;
    case 16:
#if defined(__SSE2__)
        // At 16 bits a stride of 2 means mono, the only layout whose output samples are contiguous
        // as the vector path needs.
        if (stride == 2) {
            Encode16Mono(out, in, count);
            break;
        }
#endif
        // The cast to uint16_t keeps the two's complement bits, so -32767 is stored as 0x8001.
        Scatter<2>(out, in, stride, count,
                   [](uint8_t* p, double x) { StoreU16(p, uint16_t(RoundAway(32767.0 * ClampUnit(x)))); });
        break;
    case 32:
        // The product is formed in double and narrowed to float once. Without a clamp, samples
        // beyond full scale keep their excess and a NaN stays a NaN.
        Scatter<4>(out, in, stride, count,
                   [](uint8_t* p, double x) { StoreU32(p, std::bit_cast<uint32_t>(float(x * 32767.0f))); });
        break;
    case 64:
        Scatter<8>(out, in, stride, count,
                   [](uint8_t* p, double x) { StoreU64(p, std::bit_cast<uint64_t>(x * 32767.0)); });
        break;
    }
    return 1;
}

void CSampleChannel::Clear()
{
    m_storage.Free();
    // Resize and ClipRange tell an empty channel by this null, so it must be reset together with
    // the storage.
    m_samples = nullptr;
    m_count = 0;
}
