#pragma once
// The one set of sample decoders: every stored sample format the reader accepts, as a
// function from the sample's first byte to its double value, and the strided loop that
// runs one of them over a channel of interleaved frames. CSampleChannel's FromPCM and the
// WAV reader's conversion both go through these, so a file gives the same doubles whether
// it is loaded whole or converted block by block.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "WavFormat.h"

namespace PcmDecode {

// Reciprocals held as constants and multiplied: dividing gives different last bits for
// some samples, and the outputs must match to the byte. Each is the double nearest to the
// exact reciprocal (a constant division is correctly rounded).
constexpr double kInv127 = 0.007874015748031496;             // 1/127
constexpr double kInv32767 = 3.051850947599719e-05;          // 1/32767
constexpr float kInv32767Single = 3.0518509447574615e-05f;   // 1/32767 in single precision
constexpr double kInv8388607 = 1.0 / 8388607.0;              // 1/(2^23 - 1)
constexpr double kInv2147483647 = 1.0 / 2147483647.0;        // 1/(2^31 - 1)

// ITU-T G.711 expansion of one code to its 16-bit linear value (the 13- or 14-bit value
// shifted to the 16-bit scale), the standard's decoding tables written as formulas.
constexpr int16_t ExpandALaw(uint8_t code)
{
    const int a = code ^ 0x55;   // even bits are inverted on the line
    const int exponent = (a >> 4) & 7;
    int magnitude = ((a & 0x0F) << 4) + 8;
    if (exponent != 0)
        magnitude = (magnitude + 0x100) << (exponent - 1);
    return int16_t((a & 0x80) ? magnitude : -magnitude);
}

constexpr int16_t ExpandMuLaw(uint8_t code)
{
    const int u = ~code & 0xFF;   // every bit is inverted on the line
    const int magnitude = ((((u & 0x0F) << 3) + 0x84) << ((u >> 4) & 7)) - 0x84;
    return int16_t((u & 0x80) ? -magnitude : magnitude);
}

template <int16_t (*Expand)(uint8_t)>
constexpr std::array<int16_t, 256> MakeTable()
{
    std::array<int16_t, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[size_t(i)] = Expand(uint8_t(i));
    return table;
}

inline constexpr std::array<int16_t, 256> kALaw = MakeTable<ExpandALaw>();
inline constexpr std::array<int16_t, 256> kMuLaw = MakeTable<ExpandMuLaw>();

// ---- Decoders: the value of the sample whose first byte is p ----------------------------------
// Each is a lambda object of its own type, so that the loop below is instantiated for it
// and the decoder inlined (a function pointer would be called per sample).

inline constexpr auto U8 = [](const uint8_t* p) { return (int(p[0]) - 128) * kInv127; };
inline constexpr auto S16 = [](const uint8_t* p) { return int16_t(ReadU16(p)) * kInv32767; };
// Sign-extended by shifting the top byte into place.
inline constexpr auto S24 = [](const uint8_t* p) { return (int32_t(ReadU24(p) << 8) >> 8) * kInv8388607; };
inline constexpr auto S32 = [](const uint8_t* p) { return int32_t(ReadU32(p)) * kInv2147483647; };
// Containers of 5 to 8 bytes: the signed integer of Bytes little-endian bytes, sign-extended
// by shifting its top byte into place, over 2^(8 Bytes - 1) - 1. Divided in extended
// precision, where both hold every such integer exactly (a double holds neither 2^63 - 1
// nor every 56-bit value), so that the quotient is the one the rule defines.
template <int Bytes>
inline constexpr long double kWideFullScale = (long double)((uint64_t(1) << (8 * Bytes - 1)) - 1);

template <int Bytes>
inline constexpr auto SWide = [](const uint8_t* p) {
    uint64_t v = 0;
    for (int i = Bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    const int64_t s = int64_t(v << (64 - 8 * Bytes)) >> (64 - 8 * Bytes);
    return double((long double)s / kWideFullScale<Bytes>);
};

// IEEE values at the 16-bit integer scale (+-32767.0), the classic reading of 32 and 64
// bits. The product of two singles is exact in double precision.
inline constexpr auto F32At32767 = [](const uint8_t* p) {
    return double(std::bit_cast<float>(ReadU32(p))) * double(kInv32767Single);
};
inline constexpr auto F64At32767 = [](const uint8_t* p) { return std::bit_cast<double>(ReadU64(p)) * kInv32767; };
// IEEE values at full scale +-1.0, taken as they are.
inline constexpr auto F32 = [](const uint8_t* p) { return double(std::bit_cast<float>(ReadU32(p))); };
inline constexpr auto F64 = [](const uint8_t* p) { return std::bit_cast<double>(ReadU64(p)); };
// G.711 codes: expanded to 16-bit linear values, then read as 16-bit samples.
inline constexpr auto ALaw = [](const uint8_t* p) { return kALaw[p[0]] * kInv32767; };
inline constexpr auto MuLaw = [](const uint8_t* p) { return kMuLaw[p[0]] * kInv32767; };

// ---- The strided loop -------------------------------------------------------------------------

// One pass over the frames with a fixed stride. The common strides (mono and stereo) are
// compile-time constants so that the loops vectorise; the decoder is inlined, never called
// through a pointer.
template <size_t Stride, class Decode>
void GatherFixed(double* out, const uint8_t* in, uint32_t count, Decode decode)
{
    for (uint32_t i = 0; i < count; ++i)
        out[i] = decode(in + size_t(i) * Stride);
}

template <size_t Width, class Decode>
void GatherBlock(double* out, const uint8_t* in, size_t stride, uint32_t count, Decode decode)
{
    if (stride == Width)
        return GatherFixed<Width>(out, in, count, decode);
    if (stride == 2 * Width)
        return GatherFixed<2 * Width>(out, in, count, decode);
    for (uint32_t i = 0; i < count; ++i)
        out[i] = decode(in + size_t(i) * stride);
}

// out[i] = decode(in + i * stride) for i < count; Width is the sample's size in bytes.
template <size_t Width, class Decode>
void Gather(double* out, const uint8_t* in, size_t stride, uint32_t count, Decode decode)
{
    GatherBlock<Width>(out, in, stride, count, decode);
}

}   // namespace PcmDecode
