#include "WavSummary.h"

#include <cmath>
#include <cstdio>

#include "ByteBuffer.h"
#include "File.h"
#include "WavFormat.h"
#include "WavReader.h"

namespace {

const char* const kCantOpen = "Can't open filename";
const char* const kNotWav = "Not a windows .WAV file !";
const char* const kNoInfos = "Sorry, can't get file infos !";

// The words of a summary, from whichever place the file keeps them.
struct SSummaryFields
{
    uint16_t bits;
    uint16_t channels;
    uint32_t rate;
    uint16_t blockAlign;
    uint64_t dataBytes;
};

// Halves away from zero. A rate of 0 has no finite duration: it shows as 0, and a duration
// beyond what 32 bits of milliseconds hold shows as the largest one.
uint32_t DurationMilliseconds(uint64_t samples, uint32_t rate)
{
    if (rate == 0)
        return 0;
    const double ms = std::floor(double(samples) * 1000.0 / rate + 0.5);
    return ms >= double(UINT32_MAX) ? UINT32_MAX : uint32_t(ms);
}

std::string FormatSummary(const SSummaryFields& f)
{
    const uint64_t samples = f.blockAlign != 0 ? f.dataBytes / f.blockAlign : f.dataBytes;   // frames
    // Every field is unsigned in the header, so a rate or a count past 2^31 never turns
    // negative.
    char text[160];
    std::snprintf(text, sizeof text, "%u Bits, %u Channels, %u Hz, %s Samples, Time %s", unsigned(f.bits),
                  unsigned(f.channels), unsigned(f.rate), FormatGroupedCount(samples).c_str(),
                  FormatDuration(DurationMilliseconds(samples, f.rate)).c_str());
    return text;
}

// The canonical header's fixed offsets, read whatever the tags at 8, 12 and 36 hold.
SSummaryFields FixedOffsetFields(const uint8_t* header)
{
    const uint8_t* format = header + kFmtBodyAt;
    return {ReadU16(format + kFmtBits), ReadU16(format + kFmtChannels), ReadU32(format + kFmtRate),
            ReadU16(format + kFmtBlockAlign), ReadU32(header + kCanonicalDataSizeAt)};
}

bool IsCanonical(const uint8_t* header)
{
    return HasTag(header, "RIFF") && HasTag(header + kWaveTagAt, "WAVE") && HasTag(header + kFirstChunkAt, "fmt ") &&
        ReadU32(header + kFmtSizeAt) == kCanonicalFmtSize && HasTag(header + kCanonicalDataTagAt, "data");
}

// Every other layout: the fields the reader found in the header chunks. A RIFF file whose
// chunks it cannot find keeps the fixed-offset reading; any other file is not a WAV.
std::string LayoutSummary(CFile& file, const uint8_t* header)
{
    CWavFileSource source(file);
    const SWavLayout layout = ReadWavLayout(source);
    if (layout.error == EWavError::ReadFailed)
        return kNoInfos;
    if (layout.hasChunks)
        return FormatSummary({layout.formatBits, layout.channels, layout.rate, layout.blockAlign, layout.dataBytes});
    if (HasTag(header, "RIFF"))
        return FormatSummary(FixedOffsetFields(header));
    return kNotWav;
}

std::string GroupDigits(const std::string& digits)
{
    std::string rest = digits;
    auto takeGroup = [&rest] {
        const size_t cut = rest.size() > 3 ? rest.size() - 3 : 0;
        std::string group = rest.substr(cut);
        rest.erase(cut);
        return group;
    };
    std::string result = takeGroup();
    for (size_t i = 0; i < (digits.size() - 1) / 3; ++i)
        result = takeGroup() + " " + result;
    return result;
}

}   // namespace

std::string GetWavSummary(const std::string& path)
{
    CFile file;
    if (!file.OpenRead(path))
        return kCantOpen;
    const uint64_t length = file.GetOpenLength();
    if (length < kCanonicalHeaderBytes)
        return kNotWav;
    CByteBuffer header;
    if (!header.SetSize(kCanonicalHeaderBytes) || !file.ReadAll(header.data, kCanonicalHeaderBytes))
        return kNoInfos;
    const uint8_t* p = header.data;
    if (!IsCanonical(p))
        return LayoutSummary(file, p);
    SSummaryFields fields = FixedOffsetFields(p);
    if (fields.dataBytes == kWavSizeUnknown)   // left open by a writer that could not seek back
        fields.dataBytes = length - kCanonicalHeaderBytes;
    return FormatSummary(fields);
}

std::string FormatDuration(uint32_t milliseconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d.%03d", int(milliseconds / 60000), int(milliseconds % 60000 / 1000),
                  int(milliseconds % 1000));
    return text;
}

std::string FormatGroupedNumber(int32_t value) { return GroupDigits(std::to_string(value)); }

std::string FormatGroupedCount(uint64_t value) { return GroupDigits(std::to_string(value)); }
