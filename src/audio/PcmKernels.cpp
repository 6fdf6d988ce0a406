#include "PcmKernels.h"

#include "WavFormat.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

namespace PcmKernels {

namespace {

inline void StoreSample(uint8_t* out, uint32_t i, int sample)
{
    StoreLittleEndian(out + size_t(i) * 2, uint16_t(sample));
}

// ---- 16 bits -------------------------------------------------------------------------------------

inline int ClampedInt16(const uint8_t* p)
{
    const int v = int16_t(ReadU16(p));
    return v < -32767 ? -32767 : v;
}

// The common strides are constants so that the loop compiles tight.
template <size_t Stride>
void Int16Fixed(uint8_t* out, const uint8_t* in, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        StoreSample(out, i, ClampedInt16(in + size_t(i) * Stride));
}

#if defined(__SSE2__)
// Eight samples a step, for mono and stereo. In stereo each 32-bit lane holds the wanted
// sample in its low half (the other channel's beside it), sign-extended and packed back to
// 16 bits exactly; a step reads two bytes past its eight frames, so the last frame goes by
// the plain loop.
uint32_t Int16Vector(uint8_t* out, const uint8_t* in, size_t stride, uint32_t count)
{
    const __m128i floor = _mm_set1_epi16(-32767);
    uint32_t i = 0;
    if (stride == 2) {
        for (; i + 8 <= count; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + size_t(i) * 2));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(i) * 2), _mm_max_epi16(v, floor));
        }
    } else if (stride == 4) {
        for (; i + 9 <= count; i += 8) {
            const uint8_t* p = in + size_t(i) * 4;
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
            const __m128i low =
                _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16), _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(i) * 2), _mm_max_epi16(low, floor));
        }
    }
    return i;
}
#else
uint32_t Int16Vector(uint8_t*, const uint8_t*, size_t, uint32_t) { return 0; }
#endif

// ---- 8 bits --------------------------------------------------------------------------------------

#if defined(__SSE2__)
// Eight 8-bit samples (as 16-bit lanes) to their 16-bit samples, as Unsigned8Sample.
inline __m128i Unsigned8Samples(__m128i b)
{
    const __m128i d = _mm_max_epi16(_mm_sub_epi16(b, _mm_set1_epi16(128)), _mm_set1_epi16(-127));
    const __m128i up = _mm_cmpgt_epi16(d, _mm_set1_epi16(63));      // -1 where d >= 64
    const __m128i down = _mm_cmplt_epi16(d, _mm_set1_epi16(-63));   // -1 where d <= -64
    return _mm_add_epi16(_mm_sub_epi16(_mm_mullo_epi16(d, _mm_set1_epi16(258)), up), down);
}

// Mono frames, sixteen samples a step; returns the frames done.
uint32_t Unsigned8MonoVector(uint8_t* out, const uint8_t* frames, uint32_t count)
{
    const __m128i zero = _mm_setzero_si128();
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frames + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(i) * 2), Unsigned8Samples(_mm_unpacklo_epi8(v, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(i) * 2 + 16),
                         Unsigned8Samples(_mm_unpackhi_epi8(v, zero)));
    }
    return i;
}

// Stereo frames, eight a step.
uint32_t Unsigned8PairVector(uint8_t* left, uint8_t* right, const uint8_t* frames, uint32_t count)
{
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frames + size_t(i) * 2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(left + size_t(i) * 2),
                         Unsigned8Samples(_mm_and_si128(v, _mm_set1_epi16(0xFF))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(right + size_t(i) * 2), Unsigned8Samples(_mm_srli_epi16(v, 8)));
    }
    return i;
}
#else
uint32_t Unsigned8MonoVector(uint8_t*, const uint8_t*, uint32_t) { return 0; }
uint32_t Unsigned8PairVector(uint8_t*, uint8_t*, const uint8_t*, uint32_t) { return 0; }
#endif

// ---- 24 bits -------------------------------------------------------------------------------------

inline int Int24SampleAt(const uint8_t* p) { return Int24Sample(int16_t(p[1] | p[2] << 8), p[0]); }

template <size_t Stride>
void Int24Fixed(uint8_t* out, const uint8_t* in, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        StoreSample(out, i, Int24SampleAt(in + size_t(i) * Stride));
}

void Int24Scalar(uint8_t* out, const uint8_t* in, size_t stride, uint32_t count)
{
    switch (stride) {
    case 3: return Int24Fixed<3>(out, in, count);
    case 6: return Int24Fixed<6>(out, in, count);
    default:
        for (uint32_t i = 0; i < count; ++i)
            StoreSample(out, i, Int24SampleAt(in + size_t(i) * stride));
    }
}

#if defined(__x86_64__)
// Int24Sample for four codes at once: each 32-bit lane holds a code's low byte in its low
// half and its top 16 bits in its high half, so one multiply-add gives every D.
__attribute__((target("ssse3"))) inline __m128i Int24Samples(__m128i lanes)
{
    const __m128i d = _mm_madd_epi16(lanes, _mm_setr_epi16(32767, -255, 32767, -255, 32767, -255, 32767, -255));
    __m128i sample = _mm_srai_epi32(lanes, 16);
    sample = _mm_sub_epi32(sample, _mm_cmpgt_epi32(d, _mm_set1_epi32(4194303)));
    sample = _mm_sub_epi32(sample, _mm_cmpgt_epi32(d, _mm_set1_epi32(12582910)));
    return _mm_add_epi32(sample, _mm_cmplt_epi32(d, _mm_set1_epi32(-4194303)));
}

// Mono frames, eight a step; a step reads 4 bytes past its 24, so the last frames are left
// to the plain loop. Returns the frames done.
__attribute__((target("ssse3"))) uint32_t Int24MonoVector(uint8_t* out, const uint8_t* in, uint32_t count)
{
    const __m128i order = _mm_setr_epi8(0, -1, 1, 2, 3, -1, 4, 5, 6, -1, 7, 8, 9, -1, 10, 11);
    uint32_t i = 0;
    for (; size_t(i) * 3 + 28 <= size_t(count) * 3; i += 8) {
        const uint8_t* p = in + size_t(i) * 3;
        const __m128i a = Int24Samples(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), order));
        const __m128i b =
            Int24Samples(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), order));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(i) * 2), _mm_packs_epi32(a, b));
    }
    return i;
}

// Frames of any other stride of at least 4 bytes, eight a step: each sample's four bytes
// loaded on its own (the fourth is the next frame's, so the last frame is left to the plain
// loop) and put as Int24Samples wants them.
__attribute__((target("ssse3"))) inline __m128i Int24Lanes(const uint8_t* p, size_t stride)
{
    uint32_t w[4];
    for (size_t j = 0; j < 4; ++j)
        std::memcpy(&w[j], p + j * stride, 4);
    const __m128i v = _mm_setr_epi32(int(w[0]), int(w[1]), int(w[2]), int(w[3]));
    return _mm_or_si128(_mm_and_si128(_mm_slli_epi32(v, 8), _mm_set1_epi32(int(0xFFFF0000u))),
                        _mm_and_si128(v, _mm_set1_epi32(0xFF)));
}

__attribute__((target("ssse3"))) uint32_t Int24StridedVector(uint8_t* out, const uint8_t* in, size_t stride,
                                                             uint32_t count)
{
    uint32_t i = 0;
    for (; i + 9 <= count; i += 8) {
        const uint8_t* p = in + size_t(i) * stride;
        const __m128i a = Int24Samples(Int24Lanes(p, stride));
        const __m128i b = Int24Samples(Int24Lanes(p + 4 * stride, stride));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(i) * 2), _mm_packs_epi32(a, b));
    }
    return i;
}

// Stereo frames, both channels in one pass, eight frames a step: each shuffle takes two
// frames' left samples, then their right ones. A step reads 4 bytes past its 48.
__attribute__((target("ssse3"))) uint32_t Int24PairVector(uint8_t* left, uint8_t* right, const uint8_t* in,
                                                          uint32_t count)
{
    const __m128i order = _mm_setr_epi8(0, -1, 1, 2, 6, -1, 7, 8, 3, -1, 4, 5, 9, -1, 10, 11);
    uint32_t i = 0;
    for (; size_t(i) * 6 + 52 <= size_t(count) * 6; i += 8) {
        const uint8_t* p = in + size_t(i) * 6;
        __m128i pairs[4];
        for (int j = 0; j < 4; ++j)
            pairs[j] =
                Int24Samples(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12 * j)), order));
        const __m128i l01 = _mm_unpacklo_epi64(pairs[0], pairs[1]), l23 = _mm_unpacklo_epi64(pairs[2], pairs[3]);
        const __m128i r01 = _mm_unpackhi_epi64(pairs[0], pairs[1]), r23 = _mm_unpackhi_epi64(pairs[2], pairs[3]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(left + size_t(i) * 2), _mm_packs_epi32(l01, l23));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(right + size_t(i) * 2), _mm_packs_epi32(r01, r23));
    }
    return i;
}
// Channels in groups of eight, every group in one pass, eight frames a step: a frame's
// eight samples of a group come from two loads (its bytes 0-15 and 8-23), and an 8 x 8
// transpose of the 16-bit results gives each channel eight frames, stored at
// out + k * plane.
__attribute__((target("ssse3"))) inline __m128i Int24FrameOfEight(const uint8_t* p)
{
    const __m128i low = _mm_setr_epi8(0, -1, 1, 2, 3, -1, 4, 5, 6, -1, 7, 8, 9, -1, 10, 11);
    const __m128i high = _mm_setr_epi8(4, -1, 5, 6, 7, -1, 8, 9, 10, -1, 11, 12, 13, -1, 14, 15);
    const __m128i a = Int24Samples(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), low));
    const __m128i b = Int24Samples(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), high));
    return _mm_packs_epi32(a, b);
}

// Eight frames of eight channels from rows (a frame each) to columns (a channel each).
__attribute__((target("ssse3"))) inline void Transpose8(__m128i r[8])
{
    __m128i t[8], u[8];
    for (int f = 0; f < 8; f += 2) {
        t[f] = _mm_unpacklo_epi16(r[f], r[f + 1]);       // channels 0-3 of two frames
        t[f + 1] = _mm_unpackhi_epi16(r[f], r[f + 1]);   // channels 4-7
    }
    // Frames 0-3, then 4-7.
    for (int h = 0; h < 2; ++h) {
        u[4 * h] = _mm_unpacklo_epi32(t[4 * h], t[4 * h + 2]);           // channels 0, 1
        u[4 * h + 1] = _mm_unpackhi_epi32(t[4 * h], t[4 * h + 2]);       // 2, 3
        u[4 * h + 2] = _mm_unpacklo_epi32(t[4 * h + 1], t[4 * h + 3]);   // 4, 5
        u[4 * h + 3] = _mm_unpackhi_epi32(t[4 * h + 1], t[4 * h + 3]);   // 6, 7
    }
    for (int k = 0; k < 8; k += 2) {
        r[k] = _mm_unpacklo_epi64(u[k / 2], u[k / 2 + 4]);
        r[k + 1] = _mm_unpackhi_epi64(u[k / 2], u[k / 2 + 4]);
    }
}

__attribute__((target("ssse3"))) uint32_t Int24EightsVector(uint8_t* out, size_t plane, const uint8_t* in,
                                                            uint16_t channels, uint32_t count)
{
    const size_t stride = size_t(channels) * 3;
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        for (size_t g = 0; g < channels / 8u; ++g) {
            __m128i r[8];
            for (uint32_t f = 0; f < 8; ++f)
                r[f] = Int24FrameOfEight(in + size_t(i + f) * stride + 24 * g);
            Transpose8(r);
            for (size_t k = 0; k < 8; ++k)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (8 * g + k) * plane + size_t(i) * 2), r[k]);
        }
    }
    return i;
}
#else
uint32_t Int24MonoVector(uint8_t*, const uint8_t*, uint32_t) { return 0; }
uint32_t Int24PairVector(uint8_t*, uint8_t*, const uint8_t*, uint32_t) { return 0; }
uint32_t Int24StridedVector(uint8_t*, const uint8_t*, size_t, uint32_t) { return 0; }
uint32_t Int24EightsVector(uint8_t*, size_t, const uint8_t*, uint16_t, uint32_t) { return 0; }
#endif

}   // namespace

bool HasSsse3()
{
#if defined(__x86_64__)
    static const bool s_has = __builtin_cpu_supports("ssse3");
    return s_has;
#else
    return false;
#endif
}

void Unsigned8ToPcm16(uint8_t* out, const uint8_t* in, size_t stride, uint32_t count)
{
    const uint32_t done = stride == 1 ? Unsigned8MonoVector(out, in, count) : 0;
    for (uint32_t i = done; i < count; ++i)
        StoreSample(out, i, Unsigned8Sample(in[size_t(i) * stride]));
}

void Unsigned8PairToPcm16(uint8_t* left, uint8_t* right, const uint8_t* frames, uint32_t count)
{
    for (uint32_t i = Unsigned8PairVector(left, right, frames, count); i < count; ++i) {
        StoreSample(left, i, Unsigned8Sample(frames[size_t(i) * 2]));
        StoreSample(right, i, Unsigned8Sample(frames[size_t(i) * 2 + 1]));
    }
}

void Int16ToPcm16(uint8_t* out, const uint8_t* in, size_t stride, uint32_t count)
{
    const uint32_t done = Int16Vector(out, in, stride, count);
    out += size_t(done) * 2;
    in += size_t(done) * stride;
    count -= done;
    switch (stride) {
    case 2: return Int16Fixed<2>(out, in, count);
    case 4: return Int16Fixed<4>(out, in, count);
    case 6: return Int16Fixed<6>(out, in, count);
    case 8: return Int16Fixed<8>(out, in, count);
    default:
        for (uint32_t i = 0; i < count; ++i)
            StoreSample(out, i, ClampedInt16(in + size_t(i) * stride));
    }
}

void LookUpPcm16(uint8_t* out, const uint8_t* in, size_t stride, uint32_t count, const int16_t* table)
{
    for (uint32_t i = 0; i < count; ++i)
        StoreSample(out, i, table[in[size_t(i) * stride]]);
}

void Int24ToPcm16(uint8_t* out, const uint8_t* in, size_t stride, uint32_t count, bool ssse3)
{
    const uint32_t done = !ssse3 ? 0
        : stride == 3            ? Int24MonoVector(out, in, count)
                                 : Int24StridedVector(out, in, stride, count);
    Int24Scalar(out + size_t(done) * 2, in + size_t(done) * stride, stride, count - done);
}

void Int24PairToPcm16(uint8_t* left, uint8_t* right, const uint8_t* frames, uint32_t count, bool ssse3)
{
    const uint32_t done = ssse3 ? Int24PairVector(left, right, frames, count) : 0;
    Int24Scalar(left + size_t(done) * 2, frames + size_t(done) * 6, 6, count - done);
    Int24Scalar(right + size_t(done) * 2, frames + size_t(done) * 6 + 3, 6, count - done);
}

void Int24EightsToPcm16(uint8_t* out, size_t plane, const uint8_t* frames, uint16_t channels, uint32_t count,
                        bool ssse3)
{
    const uint32_t done = ssse3 ? Int24EightsVector(out, plane, frames, channels, count) : 0;
    const size_t stride = size_t(channels) * 3;
    for (size_t k = 0; k < channels; ++k)
        Int24Scalar(out + k * plane + size_t(done) * 2, frames + size_t(done) * stride + k * 3, stride, count - done);
}

}   // namespace PcmKernels
