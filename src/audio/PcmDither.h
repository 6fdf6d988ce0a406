#pragma once
// The dither's noise, shared by the plain route through doubles and the vector kernels so
// that both give the same sequence: every sample of a channel takes the next value of its
// channel's SplitMix64 state, whose 64 bits make two independent uniform values.

#include <cstdint>

namespace PcmDither {

// The step SplitMix64 adds to its state before mixing: sample i of a run takes the mix of
// the state plus (i + 1) steps.
constexpr uint64_t kStep = 0x9E3779B97F4A7C15u;
constexpr uint64_t kMix1 = 0xBF58476D1CE4E5B9u;
constexpr uint64_t kMix2 = 0x94D049BB133111EBu;

inline uint64_t Mix(uint64_t z)
{
    z = (z ^ (z >> 30)) * kMix1;
    z = (z ^ (z >> 27)) * kMix2;
    return z ^ (z >> 31);
}

inline uint64_t NextNoise(uint64_t& state) { return Mix(state += kStep); }

// (u1 - 1/2) + (u2 - 1/2), u1 and u2 uniform on [0, 1): triangular on (-1, 1) steps. Every
// step is exact in double precision (the sum is an integer below 2^33, scaled by a power of
// two), so any evaluation order gives the same value.
inline double Tpdf(uint64_t& state)
{
    const uint64_t z = NextNoise(state);
    return (double(z >> 32) + double(z & 0xFFFFFFFFu)) * 0x1p-32 - 1.0;
}

inline uint64_t Seed(uint16_t channel) { return 0x5DEECE66Du * (uint64_t(channel) + 1) ^ 0x2545F4914F6CDD1Du; }

}   // namespace PcmDither
