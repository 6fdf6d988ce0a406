/*
 * Turns interleaved frames into one row per channel: sample t of the c-th channel taken lands at
 * out + c * pitch + t * sampleBytes. 16-bit input of eight or more channels goes through
 * Transpose16Vector in blocks of eight by eight, and TransposeRest does the channels and frames
 * left over. All other input goes through TransposeRest alone, in tiles small enough for the
 * cache. Both ways apply the same 16-bit floor, so the result does not depend on the path.
 */
#include "FrameTranspose.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Frames of a tile: as many as fit in this many bytes of input (at least one).
constexpr size_t kTileBytes = 16 << 10;

// Each row is written in sequence while the tile's input is read again for the next channel. With
// the width a compile-time constant, memcpy can become a plain load and store.
template <size_t Bytes>
void TransposeTile(const uint8_t* in, size_t stride, uint32_t tile, size_t rowBytes, uint16_t count, uint8_t* out)
{
    for (uint16_t c = 0; c < count; ++c) {
        const uint8_t* from = in + size_t(c) * Bytes;
        uint8_t* to = out + size_t(c) * rowBytes;
        for (uint32_t t = 0; t < tile; ++t)
            std::memcpy(to + size_t(t) * Bytes, from + size_t(t) * stride, Bytes);
    }
}

// 16-bit samples with the floor: -32768 becomes -32767, as a 16-bit output holds it.
void TransposeTileFloored16(const uint8_t* in, size_t stride, uint32_t tile, size_t rowBytes, uint16_t count,
                            uint8_t* out)
{
    for (uint16_t c = 0; c < count; ++c) {
        const uint8_t* from = in + size_t(c) * 2;
        uint8_t* to = out + size_t(c) * rowBytes;
        for (uint32_t t = 0; t < tile; ++t) {
            int16_t v;
            std::memcpy(&v, from + size_t(t) * stride, 2);
            v = v < -32767 ? int16_t(-32767) : v;
            std::memcpy(to + size_t(t) * 2, &v, 2);
        }
    }
}

void TransposeTileAnyBytes(const uint8_t* in, size_t stride, uint32_t tile, size_t bytes, size_t rowBytes,
                           uint16_t count, uint8_t* out)
{
    for (uint16_t c = 0; c < count; ++c)
        for (uint32_t t = 0; t < tile; ++t)
            std::memcpy(out + size_t(c) * rowBytes + size_t(t) * bytes, in + size_t(c) * bytes + size_t(t) * stride,
                        bytes);
}

#if defined(__SSE2__)
// 16-bit samples, eight frames of eight channels a step: the 8 x 8 block turned round in
// registers. Returns the frames done (a multiple of eight) for channels 0 to count8 - 1.
template <bool Floored>
uint32_t Transpose16Vector(const uint8_t* in, size_t stride, uint32_t frames, size_t rowBytes, uint16_t count8,
                           uint8_t* out)
{
    const __m128i floor = _mm_set1_epi16(-32767);
    // 20 frames give 16 here; the caller has the last 4 done by TransposeRest.
    const uint32_t done = frames / 8 * 8;
    for (uint32_t f = 0; f < done; f += 8) {
        const uint8_t* from = in + size_t(f) * stride;
        uint8_t* to = out + size_t(f) * 2;
        for (uint16_t c = 0; c < count8; c += 8) {
            __m128i a[8];
            // Unaligned loads, since a frame may start at any address. Each reads 16 bytes,
            // channels c to c + 7 of one frame, so count8 has to be a multiple of eight.
            for (int i = 0; i < 8; ++i)
                a[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + size_t(i) * stride + size_t(c) * 2));
            // Three rounds of interleaving double the run of frames held together: pairs of frames
            // in t, fours in u, eights in rows. t0 starts with channel 0 of frames 0 and 1, u0
            // holds channels 0 and 1 of frames 0 to 3, and rows[0] is channel 0 of frames 0 to 7.
            const __m128i t0 = _mm_unpacklo_epi16(a[0], a[1]), t1 = _mm_unpackhi_epi16(a[0], a[1]);
            const __m128i t2 = _mm_unpacklo_epi16(a[2], a[3]), t3 = _mm_unpackhi_epi16(a[2], a[3]);
            const __m128i t4 = _mm_unpacklo_epi16(a[4], a[5]), t5 = _mm_unpackhi_epi16(a[4], a[5]);
            const __m128i t6 = _mm_unpacklo_epi16(a[6], a[7]), t7 = _mm_unpackhi_epi16(a[6], a[7]);
            const __m128i u0 = _mm_unpacklo_epi32(t0, t2), u1 = _mm_unpackhi_epi32(t0, t2);
            const __m128i u2 = _mm_unpacklo_epi32(t1, t3), u3 = _mm_unpackhi_epi32(t1, t3);
            const __m128i u4 = _mm_unpacklo_epi32(t4, t6), u5 = _mm_unpackhi_epi32(t4, t6);
            const __m128i u6 = _mm_unpacklo_epi32(t5, t7), u7 = _mm_unpackhi_epi32(t5, t7);
            const __m128i rows[8] = {
                _mm_unpacklo_epi64(u0, u4), _mm_unpackhi_epi64(u0, u4), _mm_unpacklo_epi64(u1, u5),
                _mm_unpackhi_epi64(u1, u5), _mm_unpacklo_epi64(u2, u6), _mm_unpackhi_epi64(u2, u6),
                _mm_unpacklo_epi64(u3, u7), _mm_unpackhi_epi64(u3, u7),
            };
            // The signed maximum with -32767 changes -32768 alone.
            for (int j = 0; j < 8; ++j)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + (size_t(c) + size_t(j)) * rowBytes),
                                 Floored ? _mm_max_epi16(rows[j], floor) : rows[j]);
        }
    }
    return done;
}
#else
template <bool Floored>
uint32_t Transpose16Vector(const uint8_t*, size_t, uint32_t, size_t, uint16_t, uint8_t*)
{
    // No frame done: the caller then hands all of them to TransposeRest.
    return 0;
}
#endif

// Channels firstChannel to endChannel - 1 of frames firstFrame to endFrame - 1, tile by tile.
void TransposeRest(const uint8_t* in, size_t stride, uint32_t frames, size_t sampleBytes, size_t rowBytes,
                   uint32_t firstFrame, uint32_t endFrame, uint16_t firstChannel, uint16_t endChannel, bool floored,
                   uint8_t* out)
{
    // The caller passes empty ranges when nothing is left over, as with 16 channels or 24 frames.
    if (firstFrame >= endFrame || firstChannel >= endChannel)
        return;
    const uint16_t count = uint16_t(endChannel - firstChannel);
    in += size_t(firstChannel) * sampleBytes;
    out += size_t(firstChannel) * rowBytes;
    // A stride of 64 bytes gives tiles of 256 frames, and one above 16384 gives single frames. The
    // clamp needs frames to be at least 1, which TransposeFrames ensures by returning early.
    const uint32_t tile = uint32_t(std::clamp<size_t>(kTileBytes / std::max<size_t>(stride, 1), 1, frames));
    for (uint32_t f = firstFrame; f < endFrame; f += tile) {
        const uint32_t n = std::min(tile, endFrame - f);
        const uint8_t* from = in + size_t(f) * stride;
        // A frame further on moves only one sample along each row; rowBytes separates the
        // channels.
        uint8_t* to = out + size_t(f) * sampleBytes;
        if (floored) {
            TransposeTileFloored16(from, stride, n, rowBytes, count, to);
            continue;
        }
        switch (sampleBytes) {
        case 1: TransposeTile<1>(from, stride, n, rowBytes, count, to); break;
        case 2: TransposeTile<2>(from, stride, n, rowBytes, count, to); break;
        case 3: TransposeTile<3>(from, stride, n, rowBytes, count, to); break;
        case 4: TransposeTile<4>(from, stride, n, rowBytes, count, to); break;
        case 8: TransposeTile<8>(from, stride, n, rowBytes, count, to); break;
        default: TransposeTileAnyBytes(from, stride, n, sampleBytes, rowBytes, count, to); break;
        }
    }
}

}   // namespace

size_t TransposePitch(uint32_t frames, size_t sampleBytes)
{
    // Rounds a row up to whole 64-byte cache lines, then adds a line when the result is a multiple
    // of 512, since rows that far apart compete for the same few cache sets. 100 frames of 2 bytes
    // take 200 bytes and get 256; 256 frames take 512 and get 576.
    const size_t lines = (size_t(frames) * sampleBytes + 63) / 64 * 64;
    return lines % 512 == 0 ? lines + 64 : lines;
}

// Row 0 of out is channel `first`. The pitch must be at least frames * sampleBytes, or a row would
// run into the next one.
void TransposeFrames(const uint8_t* in, size_t stride, uint32_t frames, size_t sampleBytes, uint16_t first,
                     uint16_t count, uint8_t* out, size_t pitch, bool floor16)
{
    if (frames == 0 || count == 0)
        return;
    const size_t rowBytes = pitch;
    // The floor applies to 2-byte samples only; with other widths floor16 has no effect.
    const bool floored = floor16 && sampleBytes == 2;
    in += size_t(first) * sampleBytes;
    if (sampleBytes == 2 && count >= 8) {
        // The channels past the last whole eight, and the other channels' frames past the
        // last whole eight, go the plain way.
        const uint16_t count8 = uint16_t(count / 8 * 8);
        const uint32_t done = floored ? Transpose16Vector<true>(in, stride, frames, rowBytes, count8, out)
                                      : Transpose16Vector<false>(in, stride, frames, rowBytes, count8, out);
        // For 20 frames of 10 channels, count8 is 8 and done is 16 with SSE2: this call does
        // channels 8 and 9 over all 20 frames, the next one channels 0 to 7 over frames 16 to 19.
        TransposeRest(in, stride, frames, sampleBytes, rowBytes, 0, frames, count8, count, floored, out);
        TransposeRest(in, stride, frames, sampleBytes, rowBytes, done, frames, 0, count8, floored, out);
        return;
    }
    TransposeRest(in, stride, frames, sampleBytes, rowBytes, 0, frames, 0, count, floored, out);
}
