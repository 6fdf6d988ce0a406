#include "WavMetadata.h"

#include "WavFormat.h"

#include <cstdio>
#include <string_view>

namespace {

// The chunks after the data chunk that are looked at: a file that goes on with thousands of
// small chunks is not walked to its end.
constexpr int kMaxTrailingChunks = 64;

// A chunk ID is four printable ASCII characters; anything else after the data chunk is not
// a chunk (a writer that left out the pad byte, or junk).
bool IsChunkId(const uint8_t* id)
{
    for (int i = 0; i < 4; ++i) {
        if (id[i] < 0x20 || id[i] > 0x7E)
            return false;
    }
    return true;
}

void AppendChunk(std::vector<uint8_t>& out, const char* id, std::string_view body)
{
    uint8_t header[kChunkHeaderBytes];
    WriteTag(header, id);
    WriteU32(header + 4, uint32_t(body.size()));
    out.insert(out.end(), header, header + kChunkHeaderBytes);
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1)
        out.push_back(0);
}

std::string_view View(const std::vector<uint8_t>& bytes)
{
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The coding history line of one output, in the form EBU R 98 gives it.
std::string CodingHistoryLine(const SWavOutputFormat& format)
{
    char line[96];
    std::snprintf(line, sizeof line, "A=PCM,F=%u,W=%u,M=mono,T=Duosplit\r\n", unsigned(format.rate),
                  unsigned(format.bits));
    return line;
}

constexpr size_t kHistoryLineBound = 64;

}   // namespace

void CWavMetadata::Clear()
{
    m_bext.clear();
    m_ixml.clear();
    m_cue.clear();
    m_adtl.clear();
    m_tracks.Clear();
}

int CWavMetadata::Read(CWavByteSource& source, const SWavLayout& layout)
{
    Clear();
    for (size_t i = 0; i < layout.chunkCount && i < SWavLayout::kMaxChunkPlaces; ++i) {
        if (!Take(source, layout.chunks[i]))
            return 0;
    }
    if (!ReadTrailingChunks(source, layout))
        return 0;
    if (!m_ixml.empty())
        m_tracks.Parse(View(m_ixml));   // one that does not parse is carried as it is
    return 1;
}

int CWavMetadata::Take(CWavByteSource& source, const SWavChunkPlace& place)
{
    const uint8_t* id = reinterpret_cast<const uint8_t*>(place.id);
    std::vector<uint8_t>* body = HasTag(id, "bext") ? &m_bext
        : HasTag(id, "iXML")                        ? &m_ixml
        : HasTag(id, "cue ")                        ? &m_cue
        : HasTag(id, "LIST")                        ? &m_adtl
                                                    : nullptr;
    const uint64_t fileSize = source.GetSize();
    if (body == nullptr || !body->empty() || place.size == 0 || place.size > kMaxChunkBytes ||
        place.offset > fileSize || place.size > fileSize - place.offset)
        return 1;
    if (body == &m_bext && place.size < kBextFixedBytes)
        return 1;
    if (body == &m_adtl) {
        uint8_t type[4];
        if (place.size < 4)
            return 1;
        if (!source.ReadAt(place.offset, type, 4))
            return 0;
        if (!HasTag(type, "adtl"))
            return 1;   // LIST/INFO: the outputs have their own
    }
    body->resize(place.size);
    if (source.ReadAt(place.offset, body->data(), place.size))
        return 1;
    body->clear();
    return 0;
}

// The data chunk's stated size tells where the chunks after it begin: one pad byte after an
// odd size, which some writers leave out.
int CWavMetadata::ReadTrailingChunks(CWavByteSource& source, const SWavLayout& layout)
{
    const uint64_t fileSize = source.GetSize();
    if (layout.dataOffset > fileSize || layout.dataBytes > fileSize - layout.dataOffset)
        return 1;
    const uint64_t end = layout.dataOffset + layout.dataBytes;
    uint64_t at = end + (layout.dataBytes & 1);
    uint8_t header[kChunkHeaderBytes];
    for (int n = 0; n < kMaxTrailingChunks; ++n) {
        if (at > fileSize || fileSize - at < kChunkHeaderBytes)
            return 1;
        if (!source.ReadAt(at, header, kChunkHeaderBytes))
            return 0;
        if (!IsChunkId(header)) {
            if (n > 0 || at == end)
                return 1;
            at = end;   // no pad byte
            continue;
        }
        const uint32_t size = ReadU32(header + 4);
        if (IsCarriedChunkId(header)) {
            SWavChunkPlace place;
            std::memcpy(place.id, header, 4);
            place.offset = at + kChunkHeaderBytes;
            place.size = size;
            if (!Take(source, place))
                return 0;
        }
        at += kChunkHeaderBytes + uint64_t(size) + (size & 1);
    }
    return 1;
}

std::string CWavMetadata::GetTrackName(uint16_t channel) const { return m_tracks.GetName(int(channel) + 1); }

void CWavMetadata::AppendOutputChunks(uint16_t channel, const SWavOutputFormat& format, std::vector<uint8_t>& out) const
{
    if (!m_bext.empty()) {
        std::string body(View(m_bext));
        const size_t history = body.find_last_not_of('\0');
        body.resize(history == std::string::npos || history < kBextFixedBytes ? kBextFixedBytes : history + 1);
        if (body.size() > kBextFixedBytes && body.back() != '\n')
            body += "\r\n";
        body += CodingHistoryLine(format);
        AppendChunk(out, "bext", body);
    }
    if (!m_ixml.empty())
        AppendChunk(out, "iXML", m_tracks.ForChannel(int(channel) + 1));
    if (!m_cue.empty())
        AppendChunk(out, "cue ", View(m_cue));
    if (!m_adtl.empty())
        AppendChunk(out, "LIST", View(m_adtl));
}

uint64_t CWavMetadata::GetOutputChunksBound() const
{
    uint64_t bound = 0;
    for (const std::vector<uint8_t>* body : {&m_bext, &m_ixml, &m_cue, &m_adtl}) {
        if (!body->empty())
            bound += kChunkHeaderBytes + body->size() + 1;
    }
    // The bext's line for the split with a line end before it, a TRACK_COUNT that was
    // empty and now holds a digit, and the track's name that goes into the INFO texts
    // (no longer than the document).
    return bound + (m_bext.empty() ? 0 : 2 + kHistoryLineBound) + 1 + m_ixml.size();
}
