#pragma once
// The WAV vocabulary shared by the reader, the writer and the summary: chunk IDs, format
// tags and the offsets of the canonical 44-byte header. Fields are always decoded byte by
// byte (LittleEndian.h), never by casting a struct over file bytes.
#include "LittleEndian.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// ---- Big-endian fields (RIFX files); the little-endian ones are LittleEndian.h's -------------

inline uint16_t ReadU16BE(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t ReadU32BE(const uint8_t* p) { return uint32_t(ReadU16BE(p)) << 16 | ReadU16BE(p + 2); }
inline uint64_t ReadU64BE(const uint8_t* p) { return uint64_t(ReadU32BE(p)) << 32 | ReadU32BE(p + 4); }

// Chunk IDs are four case-sensitive characters.
inline bool HasTag(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }
inline void WriteTag(uint8_t* p, const char* tag) { std::memcpy(p, tag, 4); }

// ---- Format tags ----------------------------------------------------------------------------

constexpr uint16_t kWavFormatPcm = 1;
constexpr uint16_t kWavFormatFloat = 3;
constexpr uint16_t kWavFormatALaw = 6;
constexpr uint16_t kWavFormatMuLaw = 7;
// The real tag is the first two bytes of the sub-format GUID, at byte 24 of the chunk body.
constexpr uint16_t kWavFormatExtensible = 0xFFFE;

// ---- The canonical header: "RIFF" size "WAVE" "fmt " 16 <format> "data" size <frames> --------

constexpr uint32_t kRiffSizeAt = 4;
constexpr uint32_t kWaveTagAt = 8;
constexpr uint32_t kFirstChunkAt = 12;   // "fmt " in the canonical layout
constexpr uint32_t kFmtSizeAt = 16;
constexpr uint32_t kFmtBodyAt = 20;
constexpr uint32_t kCanonicalFmtSize = 16;
constexpr uint32_t kCanonicalDataTagAt = 36;
constexpr uint32_t kCanonicalDataSizeAt = 40;
constexpr uint32_t kCanonicalHeaderBytes = 44;

// Offsets inside the body of a "fmt " chunk.
constexpr uint32_t kFmtTag = 0;
constexpr uint32_t kFmtChannels = 2;
constexpr uint32_t kFmtRate = 4;
constexpr uint32_t kFmtByteRate = 8;
constexpr uint32_t kFmtBlockAlign = 12;
constexpr uint32_t kFmtBits = 14;
constexpr uint32_t kFmtBasicBytes = 16;        // the fields above
constexpr uint32_t kFmtChannelMask = 20;       // extensible only
constexpr uint32_t kFmtSubFormat = 24;         // extensible only
constexpr uint32_t kFmtExtensibleBytes = 40;   // a body that holds the sub-format GUID

// A chunk header: 4-byte ID, 4-byte body size; an odd body is followed by one pad byte.
constexpr uint32_t kChunkHeaderBytes = 8;
// In a "ds64" body: the 64-bit RIFF size, then the 64-bit data size.
constexpr uint32_t kDs64DataSize = 8;
constexpr uint32_t kDs64MinBytes = 16;
// A 32-bit chunk size that stands for "see ds64" in RF64 and for "to the end" in RIFF.
constexpr uint32_t kWavSizeUnknown = 0xFFFFFFFF;
