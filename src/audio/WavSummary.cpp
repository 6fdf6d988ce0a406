#include "WavSummary.h"

#include <cmath>
#include <cstdio>

#include "ByteBuffer.h"
#include "File.h"

namespace {

constexpr uint32_t kHeaderBytes = 44;
const char* const kCantOpen = "Can't open filename";
const char* const kNotWav = "Not a windows .WAV file !";
const char* const kNoInfos = "Sorry, can't get file infos !";

uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Halves away from zero. A rate of 0 has no finite duration: it shows as 0, and a duration
// beyond what 32 bits of milliseconds hold shows as the largest one.
uint32_t DurationMilliseconds(uint32_t samples, uint32_t rate)
{
    if (rate == 0)
        return 0;
    const double ms = std::floor(samples * 1000.0 / rate + 0.5);
    return ms >= double(UINT32_MAX) ? UINT32_MAX : uint32_t(ms);
}

std::string FormatSummary(const uint8_t* header)
{
    const uint16_t channels = ReadU16(header + 22);
    const uint32_t rate = ReadU32(header + 24);
    const uint16_t blockAlign = ReadU16(header + 32);
    const uint16_t bits = ReadU16(header + 34);
    const uint32_t dataSize = ReadU32(header + 40);
    const uint32_t samples = blockAlign != 0 ? dataSize / blockAlign : dataSize;  // frames
    // The numbers are shown as signed 32-bit decimals, the way the summary always has.
    char text[160];
    std::snprintf(text, sizeof text, "%d Bits, %d Channels, %d Hz, %s Samples, Time %s", int(bits),
                  int(channels), int32_t(rate), FormatGroupedNumber(int32_t(samples)).c_str(),
                  FormatDuration(DurationMilliseconds(samples, rate)).c_str());
    return text;
}

}  // namespace

std::string GetWavSummary(const std::string& path)
{
    CFile file;
    if (!file.OpenRead(path))
        return kCantOpen;
    if (file.GetLength() < kHeaderBytes)
        return kNotWav;
    CByteBuffer header;
    if (!header.SetSize(kHeaderBytes) || !file.ReadAll(header.data, kHeaderBytes))
        return kNoInfos;
    const uint8_t* p = header.data;
    if (p[0] != 'R' || p[1] != 'I' || p[2] != 'F' || p[3] != 'F')
        return kNotWav;
    return FormatSummary(p);
}

std::string FormatDuration(uint32_t milliseconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d.%03d", int(milliseconds / 60000), int(milliseconds % 60000 / 1000),
                  int(milliseconds % 1000));
    return text;
}

std::string FormatGroupedNumber(int32_t value)
{
    std::string rest = std::to_string(value);
    const size_t length = rest.size();
    auto takeGroup = [&rest] {
        const size_t cut = rest.size() > 3 ? rest.size() - 3 : 0;
        std::string group = rest.substr(cut);
        rest.erase(cut);
        return group;
    };
    std::string result = takeGroup();
    for (size_t i = 0; i < (length - 1) / 3; ++i)
        result = takeGroup() + " " + result;
    return result;
}
