/*
 * Checks cue and adtl bodies against their own sizes and turns their big-endian number fields
 * round in place. A body has to pass its Fault function first, since the turning functions take
 * its counts and sizes as they stand.
 */
#include "CueChunks.h"

#include "WavFormat.h"

#include <algorithm>

namespace {

constexpr uint64_t kPointBytes = 24;
constexpr size_t kSubHeaderBytes = 8;

uint32_t Field32(const uint8_t* p, bool bigEndian) { return bigEndian ? ReadU32BE(p) : ReadU32(p); }

void Reverse(std::vector<uint8_t>& bytes, size_t at, size_t width)
{
    if (at + width <= bytes.size())
        std::reverse(bytes.begin() + long(at), bytes.begin() + long(at + width));
}

// The number fields of an adtl sub-chunk's body that starts at `at`, size bytes long.
void SubChunkToLittleEndian(std::vector<uint8_t>& adtl, size_t at, uint32_t size, const uint8_t* id)
{
    // The size test keeps a short sub-chunk from having bytes of the next one reversed as its ID.
    if ((HasTag(id, "labl") || HasTag(id, "note") || HasTag(id, "ltxt")) && size >= 4)
        Reverse(adtl, at, 4);   // the cue point's ID
    if (HasTag(id, "ltxt") && size >= 20) {
        Reverse(adtl, at + 4, 4);   // the length; the purpose at 8 is a FOURCC
        for (size_t field = 12; field < 20; field += 2)
            Reverse(adtl, at + field, 2);   // country, language, dialect, code page
    }
}

}   // namespace

const char* CueFault(const std::vector<uint8_t>& cue, bool bigEndian)
{
    // The product is 64 bits wide, so a huge count cannot wrap round and pass. Two points need 4 +
    // 48 = 52 bytes; a longer body passes too.
    if (cue.size() < 4 || 4 + kPointBytes * Field32(cue.data(), bigEndian) > cue.size())
        return "its point count does not fit its size";
    return nullptr;
}

const char* AdtlFault(const std::vector<uint8_t>& adtl, bool bigEndian)
{
    uint64_t at = 4;
    while (at < adtl.size()) {
        // The header test comes first: it keeps the size field inside the list and the subtraction
        // below from wrapping.
        if (adtl.size() - at < kSubHeaderBytes ||
            Field32(adtl.data() + at + 4, bigEndian) > adtl.size() - at - kSubHeaderBytes)
            return "a sub-chunk runs past the list's end";
        const uint32_t size = Field32(adtl.data() + at + 4, bigEndian);
        // Odd bodies are padded to even: size 5 advances 8 + 5 + 1 = 14. A missing last pad byte
        // puts `at` one past the end, which ends the loop.
        at += kSubHeaderBytes + uint64_t(size) + (size & 1);
    }
    return nullptr;
}

void CueToLittleEndian(std::vector<uint8_t>& cue)
{
    // Read before the reversal below, after which these bytes are no longer big-endian.
    const uint64_t count = ReadU32BE(cue.data());
    Reverse(cue, 0, 4);
    for (uint64_t point = 0; point < count; ++point) {
        const size_t at = size_t(4 + point * kPointBytes);
        for (size_t field : {0, 4, 12, 16, 20})   // the FOURCC at 8 stays
            Reverse(cue, at + field, 4);
    }
}

void AdtlToLittleEndian(std::vector<uint8_t>& adtl)
{
    size_t at = 4;
    while (at + kSubHeaderBytes <= adtl.size()) {
        const uint32_t size = ReadU32BE(adtl.data() + at + 4);
        Reverse(adtl, at + 4, 4);
        SubChunkToLittleEndian(adtl, at + kSubHeaderBytes, size, adtl.data() + at);
        at += kSubHeaderBytes + size_t(size) + (size & 1);
    }
}
