#pragma once
// The direct routes of the wide outputs: the lossless copies (gathered as they stand, or
// widened into 64-bit samples), and 24-bit sources to 24-bit PCM, to float and, dithered,
// to 16-bit PCM without the buffer of doubles. Each gives exactly the bytes of the route
// through the reader's doubles (PcmEncoder.h states the outputs); the tests hold every
// 24-bit code against that route.
//
// Frames: sample i of the channel starts at in + i * stride, and the frames run on to the
// end of the channel's last sample (the loops read four or eight bytes at a time wherever
// the next frame still follows).

#include <cstddef>
#include <cstdint>

namespace PcmKernels {

// The vector operations the dithered route may use: 64-bit lanes multiplied from 32-bit
// products (AVX2, four samples a step), or multiplied as they are (AVX-512 with its DQ
// part, eight a step).
enum class EDitherVectors
{
    Scalar,
    Avx2,
    Avx512
};
// The widest the processor has.
EDitherVectors GetDitherVectors();

// Each sample's `width` bytes (1 to 8), gathered; with ssse3 (which the caller has checked)
// three-byte ones four at a step.
void CopySamples(uint8_t* out, const uint8_t* in, size_t width, size_t stride, uint32_t count, bool ssse3);

// Samples of `width` bytes (5 to 7) as 64-bit ones: their bytes on top, zeros below, so the
// value is the same left-justified integer.
void WidenToInt64(uint8_t* out, const uint8_t* in, size_t width, size_t stride, uint32_t count);

// 24-bit samples as 24-bit PCM, roundAway(8388607 * clamp(v / 8388607)): every code is
// itself but -8388608, which lies past full scale and becomes -8388607. With ssse3 (which
// the caller has checked) four at a step.
void Int24ToPcm24(uint8_t* out, const uint8_t* in, size_t stride, uint32_t count, bool ssse3);

// 24-bit samples as 32-bit floats: the reader's double v * (1/8388607) rounded to single
// precision, four at a step with the same two roundings.
void Int24ToFloat32(uint8_t* out, const uint8_t* in, size_t stride, uint32_t count);

// Every channel of 24-bit frames of a multiple of 4 channels (a recorder's poly take) in one
// pass, as one of the outputs above, channel k's samples at out + k * plane; with ssse3 four
// frames a step, floats with avx2 too in 256-bit steps (the caller has checked both).
enum class EWideOutput
{
    Copy,
    Pcm24,
    Float32
};
void Int24FoursToWide(uint8_t* out, size_t plane, const uint8_t* frames, uint16_t channels, uint32_t count,
                      EWideOutput output, bool ssse3, bool avx2);

// 24-bit samples as dithered 16-bit PCM: roundAway(32767 * clamp(x) + tpdf) limited to
// +-32767, the noise drawn from `noise` in order (PcmDither.h), with the vectors given
// (at most GetDitherVectors()); every choice gives the same bytes.
void Int24DitherToPcm16(uint8_t* out, const uint8_t* in, size_t stride, uint32_t count, uint64_t& noise,
                        EDitherVectors vectors);

}   // namespace PcmKernels
