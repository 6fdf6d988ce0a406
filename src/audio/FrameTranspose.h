#pragma once
// Interleaved frames turned planar: a run of channels' samples, one channel after another.
// A file of many channels keeps each channel's samples a frame apart, so reading one channel
// touches a new cache line per sample; done in tiles of frames that stay in the first-level
// cache, the turn costs a small part of what the strided reads of each channel would, and
// the encoder then meets every channel as a mono run.
#include <cstddef>
#include <cstdint>

// Writes the samples (sampleBytes each) of channels first to first + count - 1 of the
// frames frames at in (stride bytes apart) to out: channel first + i's at out + i * pitch,
// in frame order. pitch is at least frames * sampleBytes; TransposePitch gives one that
// keeps the rows off each other's cache sets. With floor16, 16-bit samples below -32767
// are written as -32767: a 16-bit source's codes as its 16-bit outputs hold them, so the
// rows need no encoding after.
void TransposeFrames(const uint8_t* in, size_t stride, uint32_t frames, size_t sampleBytes, uint16_t first,
                     uint16_t count, uint8_t* out, size_t pitch, bool floor16 = false);
// Rows of frames * sampleBytes bytes, rounded up to whole cache lines and one line more when
// that is a multiple of 512: rows a power of two apart would all fall in the same few sets.
size_t TransposePitch(uint32_t frames, size_t sampleBytes);
