#include "WavReader.h"

#include <algorithm>
#include <cstring>

#include "PcmDecode.h"
#include "WavFormat.h"

namespace {

// The parser's view of a source: reads that fail as "not there" when they would run past
// the end, and remember a system failure so that it is reported as such.
class CHeaderReader
{
public:
    explicit CHeaderReader(CWavByteSource& source) : m_source(source), m_size(source.GetSize()) {}
    uint64_t Size() const { return m_size; }
    bool Fits(uint64_t offset, uint64_t count) const { return offset <= m_size && count <= m_size - offset; }
    // False when the bytes do not lie in the file or the system failed (then Failed()).
    bool Read(uint64_t offset, void* target, size_t count)
    {
        if (!Fits(offset, count))
            return false;
        if (m_source.ReadAt(offset, target, count))
            return true;
        m_failed = true;
        return false;
    }
    bool Failed() const { return m_failed; }

private:
    CWavByteSource& m_source;
    uint64_t m_size;
    bool m_failed = false;
};

// The format fields of a "fmt " body (at least its first 16 bytes; 40 with the sub-format).
void TakeFormat(SWavLayout& layout, const uint8_t* body, uint64_t bodySize)
{
    layout.formatTag = ReadU16(body + kFmtTag);
    layout.channels = ReadU16(body + kFmtChannels);
    layout.rate = ReadU32(body + kFmtRate);
    layout.blockAlign = ReadU16(body + kFmtBlockAlign);
    layout.bits = ReadU16(body + kFmtBits);
    // An extensible file is what its sub-format says; a chunk too short to hold the GUID
    // keeps the extensible tag and with it the classic reading.
    if (layout.formatTag == kWavFormatExtensible && bodySize >= kFmtExtensibleBytes)
        layout.formatTag = ReadU16(body + kFmtSubFormat);
}

// Tag 1 gains 24 and 32 bits as integers, tag 3 reads 32 and 64 bits at full scale 1.0,
// 8-bit tags 6 and 7 are G.711; everything else keeps the classic reading of its bits.
EWavEncoding EncodingOf(uint16_t tag, uint16_t bits)
{
    switch (bits) {
    case 8:
        if (tag == kWavFormatALaw)
            return EWavEncoding::ALaw;
        if (tag == kWavFormatMuLaw)
            return EWavEncoding::MuLaw;
        return EWavEncoding::Unsigned8;
    case 16: return EWavEncoding::Int16;
    case 24: return tag == kWavFormatPcm ? EWavEncoding::Int24 : EWavEncoding::None;
    case 32:
        if (tag == kWavFormatPcm)
            return EWavEncoding::Int32;
        return tag == kWavFormatFloat ? EWavEncoding::Float32 : EWavEncoding::Float32At32767;
    case 64: return tag == kWavFormatFloat ? EWavEncoding::Float64 : EWavEncoding::Float64At32767;
    default: return EWavEncoding::None;
    }
}

// The classic layout: "fmt " at 12, its fields at 20..35 whatever its size, and "data"
// directly at 20 + fmtSize. False when it does not hold (the chunks are walked then).
bool FindClassicChunks(CHeaderReader& reader, SWavLayout& layout, uint32_t& dataSize)
{
    uint8_t head[kFmtBodyAt + kFmtExtensibleBytes];
    if (!reader.Read(0, head, kCanonicalDataTagAt) || !HasTag(head + kFirstChunkAt, "fmt "))
        return false;
    const uint32_t fmtSize = ReadU32(head + kFmtSizeAt);
    const uint64_t dataTag = uint64_t(kFmtBodyAt) + fmtSize;
    uint8_t dataHeader[kChunkHeaderBytes];
    if (!reader.Read(dataTag, dataHeader, kChunkHeaderBytes) || !HasTag(dataHeader, "data"))
        return false;
    // With fmtSize >= 40 the sub-format lies before "data", so it can be read.
    const uint64_t body = fmtSize >= kFmtExtensibleBytes ? kFmtExtensibleBytes : kFmtBasicBytes;
    if (!reader.Read(kFmtBodyAt, head + kFmtBodyAt, size_t(body)))
        return false;
    TakeFormat(layout, head + kFmtBodyAt, fmtSize);
    layout.isCanonical = !layout.isRf64 && fmtSize == kCanonicalFmtSize;
    layout.dataOffset = dataTag + kChunkHeaderBytes;
    dataSize = ReadU32(dataHeader + 4);
    return true;
}

// Walks the chunks from byte 12 up to the first "data", taking "fmt " and "ds64" on the
// way. Sets layout.error to NoFormat or NoData when the walk ends without them.
bool WalkChunks(CHeaderReader& reader, SWavLayout& layout, uint32_t& dataSize, uint64_t& ds64DataSize,
                bool& hasDs64)
{
    bool hasFormat = false;
    uint64_t at = kFirstChunkAt;
    uint8_t header[kChunkHeaderBytes];
    while (reader.Read(at, header, kChunkHeaderBytes)) {
        const uint32_t size = ReadU32(header + 4);
        const uint64_t body = at + kChunkHeaderBytes;
        if (HasTag(header, "data")) {
            if (!hasFormat)
                break;  // "fmt " must come first
            layout.dataOffset = body;
            dataSize = ReadU32(header + 4);
            return true;
        }
        if (HasTag(header, "fmt ") && !hasFormat) {
            uint8_t fmt[kFmtExtensibleBytes];
            const size_t wanted = size >= kFmtExtensibleBytes ? kFmtExtensibleBytes : kFmtBasicBytes;
            if (size < kFmtBasicBytes || !reader.Read(body, fmt, wanted))
                break;
            TakeFormat(layout, fmt, size);
            hasFormat = true;
        } else if (HasTag(header, "ds64") && layout.isRf64 && size >= kDs64MinBytes) {
            uint8_t ds64[kDs64MinBytes];
            if (!reader.Read(body, ds64, kDs64MinBytes))
                break;
            ds64DataSize = ReadU64(ds64 + kDs64DataSize);
            hasDs64 = true;
        }
        at = body + size + (size & 1);
    }
    layout.error = hasFormat ? EWavError::NoData : EWavError::NoFormat;
    return false;
}

// The frame rules, in the order the loader has always applied them.
void CheckFrames(const CHeaderReader& reader, SWavLayout& layout)
{
    if (layout.blockAlign == 0) {
        layout.error = EWavError::Unsupported;
        return;
    }
    layout.frames = layout.dataBytes / layout.blockAlign;  // a partial frame is ignored
    layout.frameStride = uint32_t((uint32_t(layout.channels) * layout.bits) / 8);
    layout.encoding = EncodingOf(layout.formatTag, layout.bits);
    layout.error = EWavError::None;
    if (layout.channels == 0)
        return;  // loads as no channels, whatever else the header says
    if (layout.encoding == EWavEncoding::None)
        layout.error = EWavError::Unsupported;
    else if (layout.blockAlign < layout.frameStride)   // frames would overlap: no reading of them is right
        layout.error = EWavError::BadBlockAlign;
    else if (layout.frames > (reader.Size() - layout.dataOffset) / layout.frameStride)  // a ds64 size can be anything
        layout.error = EWavError::Truncated;
}

}  // namespace

int CWavMemorySource::ReadAt(uint64_t offset, void* target, size_t count)
{
    if (offset > m_size || count > m_size - offset)
        return 0;
    std::memcpy(target, m_data + offset, count);
    return 1;
}

int CWavFileSource::ReadAt(uint64_t offset, void* target, size_t count)
{
    if (!m_headRead) {
        m_headRead = true;
        const size_t head = size_t(std::min<uint64_t>(m_size, kHeadBytes));
        if (m_file.ReadAt(0, m_head, head))
            m_headSize = head;
    }
    if (offset <= m_headSize && count <= m_headSize - offset) {
        std::memcpy(target, m_head + offset, count);
        return 1;
    }
    return m_file.ReadAt(offset, target, count);   // past the head, or its read failed
}

SWavLayout ReadWavLayout(CWavByteSource& source)
{
    CHeaderReader reader(source);
    SWavLayout layout;
    uint8_t riff[kFirstChunkAt];
    if (!reader.Read(0, riff, kFirstChunkAt) || !HasTag(riff + kWaveTagAt, "WAVE") ||
        !(HasTag(riff, "RIFF") || HasTag(riff, "RF64") || HasTag(riff, "BW64"))) {
        layout.error = reader.Failed() ? EWavError::ReadFailed : EWavError::NotWave;
        return layout;
    }
    layout.isRf64 = !HasTag(riff, "RIFF");
    uint32_t dataSize = 0;
    uint64_t ds64DataSize = 0;
    bool hasDs64 = false;
    const bool found = FindClassicChunks(reader, layout, dataSize) ||
                       (!reader.Failed() && WalkChunks(reader, layout, dataSize, ds64DataSize, hasDs64));
    if (reader.Failed()) {
        layout.error = EWavError::ReadFailed;
        return layout;
    }
    if (!found)
        return layout;
    layout.hasChunks = true;
    if (dataSize != kWavSizeUnknown)
        layout.dataBytes = dataSize;
    else if (hasDs64)
        layout.dataBytes = ds64DataSize;
    else  // a writer that could not seek back (a pipe) leaves the size open: to the end
        layout.dataBytes = reader.Size() - layout.dataOffset;
    CheckFrames(reader, layout);
    return layout;
}

int ConvertWavFrames(const SWavLayout& layout, const uint8_t* frames, uint32_t count, uint16_t channel, double* out)
{
    using namespace PcmDecode;
    const uint8_t* in = frames + (size_t(channel) * layout.bits) / 8;
    const size_t stride = layout.frameStride;
    switch (layout.encoding) {
    case EWavEncoding::None: return 0;
    case EWavEncoding::Unsigned8: Gather<1>(out, in, stride, count, U8); break;
    case EWavEncoding::Int16: Gather<2>(out, in, stride, count, S16); break;
    case EWavEncoding::Int24: Gather<3>(out, in, stride, count, S24); break;
    case EWavEncoding::Int32: Gather<4>(out, in, stride, count, S32); break;
    case EWavEncoding::Float32At32767: Gather<4>(out, in, stride, count, F32At32767); break;
    case EWavEncoding::Float64At32767: Gather<8>(out, in, stride, count, F64At32767); break;
    case EWavEncoding::Float32: Gather<4>(out, in, stride, count, F32); break;
    case EWavEncoding::Float64: Gather<8>(out, in, stride, count, F64); break;
    case EWavEncoding::ALaw: Gather<1>(out, in, stride, count, ALaw); break;
    case EWavEncoding::MuLaw: Gather<1>(out, in, stride, count, MuLaw); break;
    }
    return 1;
}
