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
    CWavByteSource& Source() { return m_source; }
    void MarkFailed() { m_failed = true; }

private:
    CWavByteSource& m_source;
    uint64_t m_size;
    bool m_failed = false;
};

// The header's sizes and format fields in the file's byte order: big-endian in RIFX.
uint16_t Field16(const SWavLayout& layout, const uint8_t* p) { return layout.bigEndian ? ReadU16BE(p) : ReadU16(p); }
uint32_t Field32(const SWavLayout& layout, const uint8_t* p) { return layout.bigEndian ? ReadU32BE(p) : ReadU32(p); }

// The tag in a sub-format GUID: the low half of its first 32-bit field. A RIFX writer may
// store that field big-endian or copy the GUID's bytes as they stand in a RIFF file; a tag
// of 0 stands for no format, so the other order is taken then.
uint16_t SubFormatTag(const SWavLayout& layout, const uint8_t* guid)
{
    const uint16_t tag = uint16_t(Field32(layout, guid));
    return tag == 0 && layout.bigEndian ? ReadU16(guid) : tag;
}

// The format fields of a "fmt " body (at least its first 16 bytes; 40 with the sub-format).
void TakeFormat(SWavLayout& layout, const uint8_t* body, uint64_t bodySize)
{
    layout.formatTag = Field16(layout, body + kFmtTag);
    layout.channels = Field16(layout, body + kFmtChannels);
    layout.rate = Field32(layout, body + kFmtRate);
    layout.byteRate = Field32(layout, body + kFmtByteRate);
    layout.blockAlign = Field16(layout, body + kFmtBlockAlign);
    layout.formatBits = Field16(layout, body + kFmtBits);
    layout.bits = layout.formatBits;
    // An extensible file is what its sub-format says; a chunk too short to hold the GUID
    // keeps the extensible tag and with it the classic reading.
    if (layout.formatTag == kWavFormatExtensible && bodySize >= kFmtExtensibleBytes) {
        layout.channelMask = Field32(layout, body + kFmtChannelMask);
        layout.formatTag = SubFormatTag(layout, body + kFmtSubFormat);
    }
}

// PCM samples of 1 to 64 bits sit left-justified in whole bytes; other tags keep their bits.
uint16_t ContainerBits(uint16_t tag, uint16_t bits)
{
    if (tag == kWavFormatPcm && bits >= 1 && bits <= 64)
        return uint16_t((bits + 7) / 8 * 8);
    return bits;
}

// Tag 1 gains 24 to 64 bits as integers, tag 3 reads 32 and 64 bits at full scale 1.0,
// 8-bit tags 6 and 7 are G.711; everything else keeps the classic reading of its bits.
// bits is the container's size.
EWavEncoding EncodingOf(uint16_t tag, uint16_t bits)
{
    const bool pcm = tag == kWavFormatPcm;
    switch (bits) {
    case 8:
        if (tag == kWavFormatALaw)
            return EWavEncoding::ALaw;
        if (tag == kWavFormatMuLaw)
            return EWavEncoding::MuLaw;
        return EWavEncoding::Unsigned8;
    case 16: return EWavEncoding::Int16;
    case 24: return pcm ? EWavEncoding::Int24 : EWavEncoding::None;
    case 32:
        if (pcm)
            return EWavEncoding::Int32;
        return tag == kWavFormatFloat ? EWavEncoding::Float32 : EWavEncoding::Float32At32767;
    case 40: return pcm ? EWavEncoding::Int40 : EWavEncoding::None;
    case 48: return pcm ? EWavEncoding::Int48 : EWavEncoding::None;
    case 56: return pcm ? EWavEncoding::Int56 : EWavEncoding::None;
    case 64:
        if (pcm)
            return EWavEncoding::Int64;
        return tag == kWavFormatFloat ? EWavEncoding::Float64 : EWavEncoding::Float64At32767;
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
    const uint32_t fmtSize = Field32(layout, head + kFmtSizeAt);
    const uint64_t dataTag = uint64_t(kFmtBodyAt) + fmtSize;
    uint8_t dataHeader[kChunkHeaderBytes];
    if (!reader.Read(dataTag, dataHeader, kChunkHeaderBytes) || !HasTag(dataHeader, "data"))
        return false;
    // With fmtSize >= 40 the sub-format lies before "data", so it can be read.
    const uint64_t body = fmtSize >= kFmtExtensibleBytes ? kFmtExtensibleBytes : kFmtBasicBytes;
    if (!reader.Read(kFmtBodyAt, head + kFmtBodyAt, size_t(body)))
        return false;
    TakeFormat(layout, head + kFmtBodyAt, fmtSize);
    layout.isCanonical = !layout.isRf64 && !layout.bigEndian && fmtSize == kCanonicalFmtSize;
    layout.dataOffset = dataTag + kChunkHeaderBytes;
    dataSize = Field32(layout, dataHeader + 4);
    return true;
}

// Walks the chunks from byte 12 up to the first "data", taking "fmt " and "ds64" on the
// way. Sets layout.error to NoFormat or NoData when the walk ends without them.
bool WalkChunks(CHeaderReader& reader, SWavLayout& layout, uint32_t& dataSize, uint64_t& ds64DataSize, bool& hasDs64)
{
    bool hasFormat = false;
    uint64_t at = kFirstChunkAt;
    uint8_t header[kChunkHeaderBytes];
    while (reader.Read(at, header, kChunkHeaderBytes)) {
        const uint32_t size = Field32(layout, header + 4);
        const uint64_t body = at + kChunkHeaderBytes;
        if (HasTag(header, "data")) {
            if (!hasFormat)
                break;   // "fmt " must come first
            layout.dataOffset = body;
            dataSize = size;
            return true;
        }
        if (HasTag(header, "fmt ") && !hasFormat) {
            uint8_t fmt[kFmtExtensibleBytes];
            const size_t wanted = size >= kFmtExtensibleBytes ? kFmtExtensibleBytes : kFmtBasicBytes;
            if (size < kFmtBasicBytes || !reader.Read(body, fmt, wanted))
                break;
            TakeFormat(layout, fmt, size);
            hasFormat = true;
        } else if (IsCarriedChunkId(header)) {
            if (!RecordChunkPlace(reader.Source(), layout, header, body, size)) {
                reader.MarkFailed();
                break;
            }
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

// The sizes other than the classic 8, 16, 24 and 32 bits and 64-bit floats: their block
// align must be exactly what the channels and the containers make. The classic sizes keep
// their looser rule (a wider block align only counts fewer frames), which files in use
// rely on.
bool NeedsExactBlockAlign(const SWavLayout& layout)
{
    return layout.formatBits % 8 != 0 || layout.encoding == EWavEncoding::Int40 ||
        layout.encoding == EWavEncoding::Int48 || layout.encoding == EWavEncoding::Int56 ||
        layout.encoding == EWavEncoding::Int64;
}

// The frame rules, in the order the loader has always applied them.
void CheckFrames(const CHeaderReader& reader, SWavLayout& layout)
{
    if (layout.blockAlign == 0) {
        layout.error = EWavError::Unsupported;
        return;
    }
    layout.frames = layout.dataBytes / layout.blockAlign;   // a partial frame is ignored
    layout.bits = ContainerBits(layout.formatTag, layout.formatBits);
    layout.frameStride = uint32_t((uint32_t(layout.channels) * layout.bits) / 8);
    layout.encoding = EncodingOf(layout.formatTag, layout.bits);
    layout.error = EWavError::None;
    if (layout.channels == 0)
        return;   // loads as no channels, whatever else the header says
    if (layout.encoding == EWavEncoding::None) {
        layout.error = EWavError::Unsupported;
        return;
    }
    // A narrower block align makes frames overlap: no reading of them is right.
    if (layout.blockAlign < layout.frameStride ||
        (NeedsExactBlockAlign(layout) && layout.blockAlign != layout.frameStride)) {
        layout.error = EWavError::BadBlockAlign;
        return;
    }
    // The formats read only lately were never taken with a byte rate that contradicts the
    // rest of the header: such a header is broken, not merely careless.
    if ((NeedsExactBlockAlign(layout) && layout.encoding != EWavEncoding::Int64) || layout.bigEndian) {
        if (uint64_t(layout.rate) * layout.blockAlign != layout.byteRate) {
            layout.error = EWavError::BadByteRate;
            return;
        }
    }
    // A ds64 size can be anything: the frames are counted against what the file holds.
    layout.framesHeld = std::min(layout.frames, (reader.Size() - layout.dataOffset) / layout.frameStride);
    if (layout.framesHeld < layout.frames)
        layout.error = EWavError::Truncated;
}

}   // namespace

bool IsCarriedChunkId(const uint8_t* id)
{
    return HasTag(id, "bext") || HasTag(id, "iXML") || HasTag(id, "cue ") || HasTag(id, "LIST") || HasTag(id, "list");
}

// One place per kind, whatever stands between them: only the first of a kind counts, and
// the lists of other types (LIST/INFO, which every editor writes, any number of them) never
// take a place.
int RecordChunkPlace(CWavByteSource& source, SWavLayout& layout, const uint8_t* header, uint64_t body, uint32_t size)
{
    if (!IsCarriedChunkId(header) || HasEveryChunkPlace(layout))
        return 1;
    const bool list = HasTag(header, "LIST") || HasTag(header, "list");
    const char* id = list ? "LIST" : reinterpret_cast<const char*>(header);
    for (size_t i = 0; i < layout.chunkCount; ++i) {
        if (std::memcmp(layout.chunks[i].id, id, 4) == 0)
            return 1;
    }
    if (list) {
        // The type is the body's first four bytes; a list too short to hold one has none.
        uint8_t type[4];
        if (size < 4 || body > source.GetSize() || source.GetSize() - body < 4)
            return 1;
        if (!source.ReadAt(body, type, 4))
            return 0;
        if (!HasTag(type, "adtl"))
            return 1;
    }
    SWavChunkPlace& place = layout.chunks[layout.chunkCount++];
    std::memcpy(place.id, id, 4);
    place.offset = body;
    place.size = size;
    return 1;
}

int CWavMemorySource::ReadAt(uint64_t offset, void* target, size_t count)
{
    if (offset > m_size || count > m_size - offset)
        return 0;
    if (count > 0)   // an empty body may come with no buffer at all
        std::memcpy(target, m_data + offset, count);
    return 1;
}

bool CWavFileSource::Fill(uint64_t offset)
{
    const size_t size = size_t(std::min<uint64_t>(m_size - std::min(offset, m_size), kHeadBytes));
    m_headAt = offset;
    m_headSize = 0;
    if (!m_file.ReadAt(offset, m_head, size))
        return false;
    m_headSize = size;
    return true;
}

int CWavFileSource::ReadAt(uint64_t offset, void* target, size_t count)
{
    const auto held = [&] {
        return offset >= m_headAt && offset - m_headAt <= m_headSize && count <= m_headSize - (offset - m_headAt);
    };
    if (count == 0)
        return 1;   // nothing to copy, perhaps into no buffer at all
    if (!m_headRead) {
        m_headRead = true;
        Fill(0);
    }
    if (!held() && count <= kHeadBytes / 4 && offset < m_size)
        Fill(offset);   // a failure leaves the window empty: the direct read below says why
    if (held()) {
        std::memcpy(target, m_head + (offset - m_headAt), count);
        return 1;
    }
    return m_file.ReadAt(offset, target, count);   // large, past the end, or the window's read failed
}

SWavLayout ReadWavLayout(CWavByteSource& source)
{
    CHeaderReader reader(source);
    SWavLayout layout;
    uint8_t riff[kFirstChunkAt];
    if (!reader.Read(0, riff, kFirstChunkAt) || !HasTag(riff + kWaveTagAt, "WAVE") ||
        !(HasTag(riff, "RIFF") || HasTag(riff, "RIFX") || HasTag(riff, "RF64") || HasTag(riff, "BW64"))) {
        layout.error = reader.Failed() ? EWavError::ReadFailed : EWavError::NotWave;
        return layout;
    }
    layout.bigEndian = HasTag(riff, "RIFX");
    layout.isRf64 = HasTag(riff, "RF64") || HasTag(riff, "BW64");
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
    else   // a writer that could not seek back (a pipe) leaves the size open: to the end
        layout.dataBytes = reader.Size() - layout.dataOffset;
    CheckFrames(reader, layout);
    return layout;
}

void ToLittleEndianFrames(const SWavLayout& layout, uint8_t* frames, uint64_t count)
{
    const size_t width = layout.bits / 8u;
    if (!layout.bigEndian || width < 2)
        return;
    // Offsets, not pointers: a file without frames may hand over no buffer at all.
    const uint64_t bytes = count * layout.frameStride;
    for (uint64_t at = 0; at + width <= bytes; at += width)
        std::reverse(frames + at, frames + at + width);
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
    case EWavEncoding::Int40: Gather<5>(out, in, stride, count, SWide<5>); break;
    case EWavEncoding::Int48: Gather<6>(out, in, stride, count, SWide<6>); break;
    case EWavEncoding::Int56: Gather<7>(out, in, stride, count, SWide<7>); break;
    case EWavEncoding::Int64: Gather<8>(out, in, stride, count, SWide<8>); break;
    case EWavEncoding::Float32At32767: Gather<4>(out, in, stride, count, F32At32767); break;
    case EWavEncoding::Float64At32767: Gather<8>(out, in, stride, count, F64At32767); break;
    case EWavEncoding::Float32: Gather<4>(out, in, stride, count, F32); break;
    case EWavEncoding::Float64: Gather<8>(out, in, stride, count, F64); break;
    case EWavEncoding::ALaw: Gather<1>(out, in, stride, count, ALaw); break;
    case EWavEncoding::MuLaw: Gather<1>(out, in, stride, count, MuLaw); break;
    }
    return 1;
}
