#pragma once
// Canonical 44-byte-header PCM files built in memory, for the tests of every subsystem
// that needs a real WAV file on disk.
#include <cstdint>
#include <string>
#include <vector>

inline void PutLe(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> (8 * i) & 0xFF);
}

// Samples are interleaved raw values (unsigned for 8 bits).
inline std::string MakeWav(int channels, int bits, uint32_t rate, const std::vector<int>& samples)
{
    const uint32_t dataSize = static_cast<uint32_t>(samples.size()) * bits / 8;
    std::string out = "RIFF";
    PutLe(out, 36 + dataSize, 4);
    out += "WAVEfmt ";
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);
    PutLe(out, channels, 2);
    PutLe(out, rate, 4);
    PutLe(out, rate * channels * bits / 8, 4);
    PutLe(out, channels * bits / 8, 2);
    PutLe(out, bits, 2);
    out += "data";
    PutLe(out, dataSize, 4);
    for (int s : samples)
        PutLe(out, static_cast<uint32_t>(s), bits / 8);
    return out;
}

// 16-bit PCM holding dataSize bytes of silence.
inline std::string SilentWav(int channels, uint32_t rate, uint32_t dataSize)
{
    return MakeWav(channels, 16, rate, std::vector<int>(dataSize / 2, 0));
}
