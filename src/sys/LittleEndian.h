#pragma once
// Little-endian fields of file formats (WAV, AVI, the log file), read and stored byte by
// byte, so that no struct is ever cast over file bytes and the host's order never shows.
// Every read assumes the caller has checked that the bytes are there.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

inline uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t ReadU24(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }
inline uint32_t ReadU32(const uint8_t* p) { return ReadU24(p) | uint32_t(p[3]) << 24; }
inline uint64_t ReadU64(const uint8_t* p) { return ReadU32(p) | uint64_t(ReadU32(p + 4)) << 32; }

inline void WriteU16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void WriteU32(uint8_t* p, uint32_t v)
{
    WriteU16(p, v);
    WriteU16(p + 2, v >> 16);
}
inline void WriteU64(uint8_t* p, uint64_t v)
{
    WriteU32(p, uint32_t(v));
    WriteU32(p + 4, uint32_t(v >> 32));
}

// The sample writers' stores: one plain store on a little-endian host, which lets the
// conversion loops vectorise; byte by byte elsewhere.
template <class T>
inline void StoreLittleEndian(uint8_t* p, T v)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, sizeof v);
    } else {
        for (size_t i = 0; i < sizeof v; ++i)
            p[i] = uint8_t(v >> (8 * i));
    }
}
