#pragma once
// The integer routes from stored samples to 16-bit PCM, one channel of interleaved frames
// at a time (or both channels of stereo frames in one pass). Each is the definition of
// its 16-bit output, written as integer arithmetic; the tests hold every 8-, 16- and
// 24-bit code against the route through doubles (the reader's value, rounded half away
// from zero after scaling by 32767 and clamping) and they agree on all of them.
//
// Frames: sample i of the channel starts at in + i * stride. Outputs are little-endian
// 16-bit samples, out[2 * i].

#include <cstddef>
#include <cstdint>

namespace PcmKernels {

// Whether the processor has the byte shuffles (SSSE3) the vector 24-bit routes use.
bool HasSsse3();

// An 8-bit unsigned code b, d = b - 128: 32767 * d / 127 is 258 * d plus d / 127, which
// rounds to one step at |d| >= 64; d = -128 lies past full scale and comes out as -127.
inline int Unsigned8Sample(int b)
{
    const int d = b - 128;
    return 258 * (d < -127 ? -127 : d) + (d >= 64 ? 1 : 0) - (d <= -64 ? 1 : 0);
}

// A 24-bit code c = 256 r + b (r its top 16 bits, signed; b its low byte) stands for
// c * 32767 / 8388607 on the 16-bit scale, which is r + D / 8388607 with D = 32767 b - 255 r.
// No code lies halfway between two samples (8388607 shares no factor with 2 * 32767), so
// its sample is the nearest: r, plus one for each of D >= 4194304 and D >= 12582911, less
// one for D <= -4194304.
inline int Int24Sample(int r, int b)
{
    const int d = 32767 * b - 255 * r;
    return r + (d >= 4194304) + (d >= 12582911) - (d <= -4194304);
}

// 8-bit unsigned samples, as Unsigned8Sample.
void Unsigned8ToPcm16(uint8_t* out, const uint8_t* in, size_t stride, uint32_t count);
// Both channels of stereo 8-bit frames in one pass.
void Unsigned8PairToPcm16(uint8_t* left, uint8_t* right, const uint8_t* frames, uint32_t count);

// 16-bit samples come out as themselves, but for -32768, which lies past full scale and
// becomes -32767.
void Int16ToPcm16(uint8_t* out, const uint8_t* in, size_t stride, uint32_t count);

// 8-bit codes through a table of their 16-bit values (the G.711 expansions, which lie
// within full scale and so are their own output samples).
void LookUpPcm16(uint8_t* out, const uint8_t* in, size_t stride, uint32_t count, const int16_t* table);

// 24-bit samples, as Int24Sample; with ssse3 (which the caller has checked with HasSsse3)
// frames go eight at a time (mono ones by byte shuffles, the others sample by sample).
void Int24ToPcm16(uint8_t* out, const uint8_t* in, size_t stride, uint32_t count, bool ssse3);
// Both channels of stereo 24-bit frames in one pass.
void Int24PairToPcm16(uint8_t* left, uint8_t* right, const uint8_t* frames, uint32_t count, bool ssse3);
// Every channel of 24-bit frames of a multiple of 8 channels (a recorder's poly take) in one
// pass, channel k's samples at out + k * plane.
void Int24EightsToPcm16(uint8_t* out, size_t plane, const uint8_t* frames, uint16_t channels, uint32_t count,
                        bool ssse3);

}   // namespace PcmKernels
