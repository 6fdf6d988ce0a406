#include "PcmWideKernels.h"

#include "LittleEndian.h"
#include "PcmDecode.h"
#include "PcmDither.h"
#include "PcmRound.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace PcmKernels {

namespace {

// A little-endian field of sizeof(T) bytes: one plain load on a little-endian host.
template <class T>
inline T Load(const uint8_t* p)
{
    T v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, p, sizeof v);
    } else {
        for (size_t b = sizeof v; b-- > 0;)
            v = T(v << 8 | p[b]);
    }
    return v;
}

// The sample's 24 bits as a signed integer.
inline int32_t Int24At(const uint8_t* p) { return int32_t(ReadU24(p) << 8) >> 8; }

// The last bytes of a sample, one by one where a wider store would pass the buffer's end.
inline void StoreLow(uint8_t* out, uint64_t value, size_t width)
{
    for (size_t b = 0; b < width; ++b)
        out[b] = uint8_t(value >> (8 * b));
}

template <size_t Width>
void CopyFixed(uint8_t* out, const uint8_t* in, size_t stride, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(out + size_t(i) * Width, in + size_t(i) * stride, Width);
}

#if defined(__SSE2__)
// Four 24-bit samples sign-extended in the lanes of a vector; each load takes a fourth byte
// of the next frame.
inline __m128i Gather24(const uint8_t* p, size_t stride)
{
    const __m128i v = _mm_setr_epi32(int(Load<uint32_t>(p)), int(Load<uint32_t>(p + stride)),
                                     int(Load<uint32_t>(p + 2 * stride)), int(Load<uint32_t>(p + 3 * stride)));
    return _mm_srai_epi32(_mm_slli_epi32(v, 8), 8);
}
#endif

#if defined(__x86_64__)
// Four three-byte samples a step, with the one 24-bit code past full scale raised by one
// where Limit says so: the lanes' low three bytes packed together and stored as 16 bytes
// that the next step overwrites in part (so the loop stops two samples before the end of
// the output).
template <bool Limit>
__attribute__((target("ssse3"))) uint32_t Gather24Vector(uint8_t* out, const uint8_t* in, size_t stride, uint32_t count)
{
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    uint32_t i = 0;
    for (; i + 6 <= count; i += 4) {
        const uint8_t* p = in + size_t(i) * stride;
        __m128i v = _mm_setr_epi32(int(Load<uint32_t>(p)), int(Load<uint32_t>(p + stride)),
                                   int(Load<uint32_t>(p + 2 * stride)), int(Load<uint32_t>(p + 3 * stride)));
        if constexpr (Limit) {
            v = _mm_and_si128(v, _mm_set1_epi32(0xFFFFFF));
            v = _mm_sub_epi32(v, _mm_cmpeq_epi32(v, _mm_set1_epi32(0x800000)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(i) * 3), _mm_shuffle_epi8(v, pack));
    }
    return i;
}
#else
template <bool Limit>
uint32_t Gather24Vector(uint8_t*, const uint8_t*, size_t, uint32_t)
{
    return 0;
}
#endif

#if defined(__x86_64__)
// Channels in groups of four, every group in one pass, four frames a step: a load of a
// frame's group puts its samples in 32-bit lanes (three bytes, the top one zero), a 4 x 4
// transpose gives each channel its four frames, and the lanes are finished as Output wants
// them.
__attribute__((target("ssse3"))) inline void Transpose4(__m128i r[4])
{
    const __m128i t0 = _mm_unpacklo_epi32(r[0], r[1]), t1 = _mm_unpacklo_epi32(r[2], r[3]);
    const __m128i t2 = _mm_unpackhi_epi32(r[0], r[1]), t3 = _mm_unpackhi_epi32(r[2], r[3]);
    r[0] = _mm_unpacklo_epi64(t0, t1);
    r[1] = _mm_unpackhi_epi64(t0, t1);
    r[2] = _mm_unpacklo_epi64(t2, t3);
    r[3] = _mm_unpackhi_epi64(t2, t3);
}

// Four samples of one channel, at sample i of its output.
template <EWideOutput Output>
__attribute__((target("ssse3"))) inline void FinishFour(uint8_t* out, uint32_t i, __m128i v)
{
    if constexpr (Output == EWideOutput::Float32) {
        const __m128d scale = _mm_set1_pd(PcmDecode::kInv8388607);
        const __m128i s = _mm_srai_epi32(_mm_slli_epi32(v, 8), 8);
        const __m128 low = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtepi32_pd(s), scale));
        const __m128 high = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(s, 0xEE)), scale));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(i) * 4), _mm_castps_si128(_mm_movelh_ps(low, high)));
    } else {
        if constexpr (Output == EWideOutput::Pcm24)
            v = _mm_sub_epi32(v, _mm_cmpeq_epi32(v, _mm_set1_epi32(0x800000)));
        const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(i) * 3), _mm_shuffle_epi8(v, pack));
    }
}

// Four frames' samples of channels 4g to 4g + 3 at in + i * stride + 12 g (one load a
// frame, which takes four bytes past the group), channel 4g + k's in lane order at r[k].
__attribute__((target("ssse3"))) inline void LoadFourFrames(const uint8_t* in, size_t stride, uint32_t i, size_t g,
                                                            __m128i r[4])
{
    const __m128i lanes = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    for (uint32_t f = 0; f < 4; ++f) {
        const uint8_t* p = in + size_t(i + f) * stride + 12 * g;
        r[f] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), lanes);
    }
    Transpose4(r);
}

// Stops two frames before the end: the three-byte stores pass their samples by four bytes,
// and the last group's loads by four.
template <EWideOutput Output>
__attribute__((target("ssse3"))) uint32_t FoursVector(uint8_t* out, size_t plane, const uint8_t* in, uint16_t channels,
                                                      uint32_t count)
{
    const size_t stride = size_t(channels) * 3;
    uint32_t i = 0;
    for (; i + 6 <= count; i += 4) {
        for (size_t g = 0; g < channels / 4u; ++g) {
            __m128i r[4];
            LoadFourFrames(in, stride, i, g, r);
            for (size_t k = 0; k < 4; ++k)
                FinishFour<Output>(out + (4 * g + k) * plane, i, r[k]);
        }
    }
    return i;
}

// Floats with 256-bit conversions: four samples to doubles, scaled and rounded to singles
// in one step each, the same roundings as two at a time.
__attribute__((target("avx2"))) inline void FloatFour(uint8_t* out, uint32_t i, __m128i v)
{
    const __m256d x = _mm256_cvtepi32_pd(_mm_srai_epi32(_mm_slli_epi32(v, 8), 8));
    _mm_storeu_ps(reinterpret_cast<float*>(out + size_t(i) * 4),
                  _mm256_cvtpd_ps(_mm256_mul_pd(x, _mm256_set1_pd(PcmDecode::kInv8388607))));
}

__attribute__((target("avx2"))) uint32_t FoursFloatAvx(uint8_t* out, size_t plane, const uint8_t* in, uint16_t channels,
                                                       uint32_t count)
{
    const size_t stride = size_t(channels) * 3;
    uint32_t i = 0;
    for (; i + 6 <= count; i += 4) {
        for (size_t g = 0; g < channels / 4u; ++g) {
            __m128i r[4];
            LoadFourFrames(in, stride, i, g, r);
            for (size_t k = 0; k < 4; ++k)
                FloatFour(out + (4 * g + k) * plane, i, r[k]);
        }
    }
    return i;
}
#else
template <EWideOutput Output>
uint32_t FoursVector(uint8_t*, size_t, const uint8_t*, uint16_t, uint32_t)
{
    return 0;
}
uint32_t FoursFloatAvx(uint8_t*, size_t, const uint8_t*, uint16_t, uint32_t) { return 0; }
#endif

// Three-byte samples as four-byte loads and stores that the next sample overwrites in part;
// the last one, whose fourth byte may lie past the frames, goes byte by byte.
void Copy3(uint8_t* out, const uint8_t* in, size_t stride, uint32_t count, bool ssse3)
{
    uint32_t i = ssse3 ? Gather24Vector<false>(out, in, stride, count) : 0;
    for (; i + 1 < count; ++i)
        StoreLittleEndian(out + size_t(i) * 3, Load<uint32_t>(in + size_t(i) * stride));
    for (; i < count; ++i)
        std::memcpy(out + size_t(i) * 3, in + size_t(i) * stride, 3);
}

inline float Int24Float(const uint8_t* p) { return float(Int24At(p) * PcmDecode::kInv8388607); }

#if defined(__x86_64__)
// a * b modulo 2^64 in each lane, from 32-bit products: b's halves given.
__attribute__((target("avx2"))) inline __m256i MulLow64(__m256i a, __m256i bLow, __m256i bHigh)
{
    const __m256i cross =
        _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(a, 32), bLow), _mm256_mul_epu32(a, bHigh));
    return _mm256_add_epi64(_mm256_mul_epu32(a, bLow), _mm256_slli_epi64(cross, 32));
}

__attribute__((target("avx2"))) inline __m256i Mix4(__m256i z)
{
    const __m256i m1Low = _mm256_set1_epi64x(int64_t(PcmDither::kMix1 & 0xFFFFFFFFu));
    const __m256i m1High = _mm256_set1_epi64x(int64_t(PcmDither::kMix1 >> 32));
    const __m256i m2Low = _mm256_set1_epi64x(int64_t(PcmDither::kMix2 & 0xFFFFFFFFu));
    const __m256i m2High = _mm256_set1_epi64x(int64_t(PcmDither::kMix2 >> 32));
    z = MulLow64(_mm256_xor_si256(z, _mm256_srli_epi64(z, 30)), m1Low, m1High);
    z = MulLow64(_mm256_xor_si256(z, _mm256_srli_epi64(z, 27)), m2Low, m2High);
    return _mm256_xor_si256(z, _mm256_srli_epi64(z, 31));
}

// Values below 2^52 as doubles, exactly: their bits under the exponent of 2^52, less 2^52.
__attribute__((target("avx2"))) inline __m256d SmallToDouble(__m256i v)
{
    const __m256i magic = _mm256_set1_epi64x(0x4330000000000000);
    return _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(v, magic)), _mm256_castsi256_pd(magic));
}

// PcmDither::Tpdf of four mixed states.
__attribute__((target("avx2"))) inline __m256d Tpdf4(__m256i z)
{
    const __m256d high = SmallToDouble(_mm256_srli_epi64(z, 32));
    const __m256d low = SmallToDouble(_mm256_and_si256(z, _mm256_set1_epi64x(0xFFFFFFFF)));
    return _mm256_sub_pd(_mm256_mul_pd(_mm256_add_pd(high, low), _mm256_set1_pd(0x1p-32)), _mm256_set1_pd(1.0));
}

// Four steps of the dithered route; returns the samples done, the noise moved on by as many.
__attribute__((target("avx2"))) uint32_t Int24DitherVector(uint8_t* out, const uint8_t* in, size_t stride,
                                                           uint32_t count, uint64_t& noise)
{
    using PcmDither::kStep;
    __m256i state = _mm256_add_epi64(
        _mm256_set1_epi64x(int64_t(noise)),
        _mm256_setr_epi64x(int64_t(kStep), int64_t(2 * kStep), int64_t(3 * kStep), int64_t(4 * kStep)));
    const __m256i step4 = _mm256_set1_epi64x(int64_t(4 * kStep));
    const __m256d half = _mm256_set1_pd(0.5), sign = _mm256_set1_pd(-0.0);
    uint32_t i = 0;
    for (; i + 5 <= count; i += 4) {
        const __m256d x = _mm256_mul_pd(_mm256_cvtepi32_pd(Gather24(in + size_t(i) * stride, stride)),
                                        _mm256_set1_pd(PcmDecode::kInv8388607));
        const __m256d clamped = _mm256_max_pd(_mm256_min_pd(x, _mm256_set1_pd(1.0)), _mm256_set1_pd(-1.0));
        const __m256d v = _mm256_add_pd(_mm256_mul_pd(clamped, _mm256_set1_pd(32767.0)), Tpdf4(Mix4(state)));
        const __m256d rounded = _mm256_add_pd(v, _mm256_or_pd(_mm256_and_pd(v, sign), half));
        __m128i code = _mm256_cvttpd_epi32(rounded);
        code = _mm_max_epi32(_mm_min_epi32(code, _mm_set1_epi32(32767)), _mm_set1_epi32(-32767));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + size_t(i) * 2), _mm_packs_epi32(code, code));
        state = _mm256_add_epi64(state, step4);
    }
    noise += uint64_t(i) * kStep;
    return i;
}

// The same eight samples a step, where the processor multiplies 64-bit lanes itself. (GCC 12's
// AVX-512 header leaves the unused source of its masked forms undefined on purpose and then
// warns of it where they are inlined.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define DUOSPLIT_AVX512 __attribute__((target("avx512f,avx512dq,avx2")))
DUOSPLIT_AVX512 inline __m512i Mix8(__m512i z)
{
    z = _mm512_mullo_epi64(_mm512_xor_si512(z, _mm512_srli_epi64(z, 30)), _mm512_set1_epi64(int64_t(PcmDither::kMix1)));
    z = _mm512_mullo_epi64(_mm512_xor_si512(z, _mm512_srli_epi64(z, 27)), _mm512_set1_epi64(int64_t(PcmDither::kMix2)));
    return _mm512_xor_si512(z, _mm512_srli_epi64(z, 31));
}

DUOSPLIT_AVX512 inline __m512d Tpdf8(__m512i z)
{
    const __m512i magic = _mm512_set1_epi64(0x4330000000000000);
    const __m512d high = _mm512_sub_pd(_mm512_castsi512_pd(_mm512_or_si512(_mm512_srli_epi64(z, 32), magic)),
                                       _mm512_castsi512_pd(magic));
    const __m512d low =
        _mm512_sub_pd(_mm512_castsi512_pd(_mm512_or_si512(_mm512_and_si512(z, _mm512_set1_epi64(0xFFFFFFFF)), magic)),
                      _mm512_castsi512_pd(magic));
    return _mm512_sub_pd(_mm512_mul_pd(_mm512_add_pd(high, low), _mm512_set1_pd(0x1p-32)), _mm512_set1_pd(1.0));
}

DUOSPLIT_AVX512 uint32_t Int24DitherVector512(uint8_t* out, const uint8_t* in, size_t stride, uint32_t count,
                                              uint64_t& noise)
{
    using PcmDither::kStep;
    __m512i state = _mm512_add_epi64(
        _mm512_set1_epi64(int64_t(noise)),
        _mm512_mullo_epi64(_mm512_setr_epi64(1, 2, 3, 4, 5, 6, 7, 8), _mm512_set1_epi64(int64_t(kStep))));
    const __m512i step8 = _mm512_set1_epi64(int64_t(8 * kStep));
    const __m512i sign = _mm512_set1_epi64(int64_t(0x8000000000000000u));
    const __m512i half = _mm512_castpd_si512(_mm512_set1_pd(0.5));
    uint32_t i = 0;
    for (; i + 9 <= count; i += 8) {
        const uint8_t* p = in + size_t(i) * stride;
        const __m256i codes = _mm256_set_m128i(Gather24(p + 4 * stride, stride), Gather24(p, stride));
        const __m512d x = _mm512_mul_pd(_mm512_cvtepi32_pd(codes), _mm512_set1_pd(PcmDecode::kInv8388607));
        const __m512d clamped = _mm512_max_pd(_mm512_min_pd(x, _mm512_set1_pd(1.0)), _mm512_set1_pd(-1.0));
        const __m512d v = _mm512_add_pd(_mm512_mul_pd(clamped, _mm512_set1_pd(32767.0)), Tpdf8(Mix8(state)));
        const __m512i away = _mm512_or_si512(_mm512_and_si512(_mm512_castpd_si512(v), sign), half);
        __m256i code = _mm512_cvttpd_epi32(_mm512_add_pd(v, _mm512_castsi512_pd(away)));
        code = _mm256_max_epi32(_mm256_min_epi32(code, _mm256_set1_epi32(32767)), _mm256_set1_epi32(-32767));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(i) * 2),
                         _mm_packs_epi32(_mm256_castsi256_si128(code), _mm256_extracti128_si256(code, 1)));
        state = _mm512_add_epi64(state, step8);
    }
    noise += uint64_t(i) * kStep;
    return i;
}
#undef DUOSPLIT_AVX512
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#else
uint32_t Int24DitherVector(uint8_t*, const uint8_t*, size_t, uint32_t, uint64_t&) { return 0; }
uint32_t Int24DitherVector512(uint8_t*, const uint8_t*, size_t, uint32_t, uint64_t&) { return 0; }
#endif

}   // namespace

EDitherVectors GetDitherVectors()
{
#if defined(__x86_64__)
    static const EDitherVectors s_has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")
        ? EDitherVectors::Avx512
        : __builtin_cpu_supports("avx2") ? EDitherVectors::Avx2
                                         : EDitherVectors::Scalar;
    return s_has;
#else
    return EDitherVectors::Scalar;
#endif
}

void CopySamples(uint8_t* out, const uint8_t* in, size_t width, size_t stride, uint32_t count, bool ssse3)
{
    switch (width) {
    case 1: return CopyFixed<1>(out, in, stride, count);
    case 2: return CopyFixed<2>(out, in, stride, count);
    case 3: return Copy3(out, in, stride, count, ssse3);
    case 4: return CopyFixed<4>(out, in, stride, count);
    case 5: return CopyFixed<5>(out, in, stride, count);
    case 6: return CopyFixed<6>(out, in, stride, count);
    case 7: return CopyFixed<7>(out, in, stride, count);
    default: return CopyFixed<8>(out, in, stride, count);
    }
}

void WidenToInt64(uint8_t* out, const uint8_t* in, size_t width, size_t stride, uint32_t count)
{
    const unsigned shift = unsigned(64 - 8 * width);
    uint32_t i = 0;
    for (; i + 1 < count; ++i)   // eight bytes read: the next frame follows
        StoreLittleEndian(out + size_t(i) * 8, Load<uint64_t>(in + size_t(i) * stride) << shift);
    for (; i < count; ++i) {
        uint64_t v = 0;
        for (size_t b = width; b-- > 0;)
            v = v << 8 | in[size_t(i) * stride + b];
        StoreLittleEndian(out + size_t(i) * 8, v << shift);
    }
}

void Int24ToPcm24(uint8_t* out, const uint8_t* in, size_t stride, uint32_t count, bool ssse3)
{
    uint32_t i = ssse3 ? Gather24Vector<true>(out, in, stride, count) : 0;
    for (; i + 1 < count; ++i) {
        const uint32_t code = Load<uint32_t>(in + size_t(i) * stride) & 0xFFFFFF;
        StoreLittleEndian(out + size_t(i) * 3, code + (code == 0x800000 ? 1u : 0u));
    }
    for (; i < count; ++i) {
        const uint32_t code = ReadU24(in + size_t(i) * stride);
        StoreLow(out + size_t(i) * 3, code + (code == 0x800000 ? 1u : 0u), 3);
    }
}

void Int24ToFloat32(uint8_t* out, const uint8_t* in, size_t stride, uint32_t count)
{
    uint32_t i = 0;
#if defined(__SSE2__)
    const __m128d scale = _mm_set1_pd(PcmDecode::kInv8388607);
    for (; i + 5 <= count; i += 4) {
        const __m128i v = Gather24(in + size_t(i) * stride, stride);
        const __m128 low = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtepi32_pd(v), scale));
        const __m128 high = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(v, 0xEE)), scale));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(i) * 4), _mm_castps_si128(_mm_movelh_ps(low, high)));
    }
#endif
    for (; i < count; ++i)
        StoreLittleEndian(out + size_t(i) * 4, std::bit_cast<uint32_t>(Int24Float(in + size_t(i) * stride)));
}

void Int24DitherToPcm16(uint8_t* out, const uint8_t* in, size_t stride, uint32_t count, uint64_t& noise,
                        EDitherVectors vectors)
{
    const uint32_t done = vectors == EDitherVectors::Avx512 ? Int24DitherVector512(out, in, stride, count, noise)
        : vectors == EDitherVectors::Avx2                   ? Int24DitherVector(out, in, stride, count, noise)
                                                            : 0;
    for (uint32_t i = done; i < count; ++i) {
        const double x = Int24At(in + size_t(i) * stride) * PcmDecode::kInv8388607;
        const int code = PcmRound::RoundAway(32767.0 * PcmRound::ClampUnit(x) + PcmDither::Tpdf(noise));
        StoreLittleEndian(out + size_t(i) * 2, uint16_t(code > 32767 ? 32767 : code < -32767 ? -32767 : code));
    }
}

void Int24FoursToWide(uint8_t* out, size_t plane, const uint8_t* frames, uint16_t channels, uint32_t count,
                      EWideOutput output, bool ssse3, bool avx2)
{
    using enum EWideOutput;
    const uint32_t done = !ssse3    ? 0
        : output == Float32 && avx2 ? FoursFloatAvx(out, plane, frames, channels, count)
        : output == Float32         ? FoursVector<Float32>(out, plane, frames, channels, count)
        : output == Pcm24           ? FoursVector<Pcm24>(out, plane, frames, channels, count)
                                    : FoursVector<Copy>(out, plane, frames, channels, count);
    const uint32_t bytes = output == Float32 ? 4 : 3;
    const size_t stride = size_t(channels) * 3;
    for (size_t k = 0; k < channels; ++k) {
        uint8_t* at = out + k * plane + size_t(done) * bytes;
        const uint8_t* in = frames + size_t(done) * stride + k * 3;
        if (output == Copy)
            Copy3(at, in, stride, count - done, false);
        else if (output == Pcm24)
            Int24ToPcm24(at, in, stride, count - done, false);
        else
            Int24ToFloat32(at, in, stride, count - done);
    }
}

}   // namespace PcmKernels
