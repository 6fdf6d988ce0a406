#include "WavMetadata.h"

#include "CueChunks.h"
#include "WavFormat.h"

#include <cstdio>
#include <string_view>

namespace {

// The chunks after the data chunk that are walked: far more than any writer puts there (a
// few dozen at most), so that a carried chunk is never missed behind others, and few enough
// that a hostile file of nothing but tiny chunks is walked in about a second.
constexpr uint32_t kMaxTrailingChunks = uint32_t(1) << 20;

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

// What keeps a chunk out before its body is read; nullptr when nothing does.
const char* PlaceFault(const SWavChunkPlace& place, uint64_t fileSize, bool bext)
{
    if (place.offset > fileSize || place.size > fileSize - place.offset)
        return "it runs past the end of the file";
    if (place.size > CWavMetadata::kMaxChunkBytes)
        return "it is larger than 1 MiB";
    if (bext && place.size < CWavMetadata::kBextFixedBytes)
        return "it is shorter than its 602 fixed bytes";
    return nullptr;
}

}   // namespace

void CWavMetadata::Clear()
{
    m_notes.clear();
    m_bext.clear();
    m_ixml.clear();
    m_cue.clear();
    m_adtl.clear();
    m_tracks.Clear();
}

int CWavMetadata::Read(CWavByteSource& source, const SWavLayout& layout)
{
    Clear();
    SWavLayout places = layout;   // the places before the data, then those after it
    if (!FindTrailingChunks(source, places))
        return 0;
    for (size_t i = 0; i < places.chunkCount && i < SWavLayout::kMaxChunkPlaces; ++i) {
        if (!Take(source, places.chunks[i], layout.bigEndian))
            return 0;
    }
    if (!m_ixml.empty())
        m_tracks.Parse(View(m_ixml));   // one that does not parse is carried as it is
    return 1;
}

// A chunk is carried only when readers can take it as it stands: inside the file, at most
// kMaxChunkBytes, and of the structure its kind has. Anything else is left out, with a note.
int CWavMetadata::Take(CWavByteSource& source, const SWavChunkPlace& place, bool bigEndian)
{
    const uint8_t* id = reinterpret_cast<const uint8_t*>(place.id);
    std::vector<uint8_t>* body = HasTag(id, "bext") ? &m_bext
        : HasTag(id, "iXML")                        ? &m_ixml
        : HasTag(id, "cue ")                        ? &m_cue
        : HasTag(id, "LIST")                        ? &m_adtl
                                                    : nullptr;
    if (body == nullptr || !body->empty() || (place.size == 0 && body == &m_ixml))
        return 1;
    const char* fault = PlaceFault(place, source.GetSize(), body == &m_bext);
    if (fault == nullptr) {
        body->resize(place.size);
        if (place.size > 0 && !source.ReadAt(place.offset, body->data(), place.size)) {
            body->clear();
            return 0;
        }
        fault = body == &m_cue ? CueFault(*body, bigEndian) : body == &m_adtl ? AdtlFault(*body, bigEndian) : nullptr;
    }
    if (fault != nullptr) {
        body->clear();
        const std::string kind = body == &m_adtl ? "LIST/adtl" : body == &m_cue ? "cue" : std::string(place.id, 4);
        m_notes.push_back(kind + " chunk left out: " + fault);
    } else if (bigEndian && body == &m_cue) {
        CueToLittleEndian(*body);
    } else if (bigEndian && body == &m_adtl) {
        AdtlToLittleEndian(*body);
    }
    return 1;
}

// The chunks after the data chunk are placed as those before it are, the first of a kind
// counting; the data chunk's stated size tells where they begin: one pad byte after an
// odd size, which some writers leave out.
int CWavMetadata::FindTrailingChunks(CWavByteSource& source, SWavLayout& places)
{
    const uint64_t fileSize = source.GetSize();
    if (places.dataOffset > fileSize || places.dataBytes > fileSize - places.dataOffset)
        return 1;
    const uint64_t end = places.dataOffset + places.dataBytes;
    uint64_t at = end + (places.dataBytes & 1);
    uint8_t header[kChunkHeaderBytes];
    for (uint32_t n = 0; n < kMaxTrailingChunks && !HasEveryChunkPlace(places); ++n) {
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
        const uint32_t size = places.bigEndian ? ReadU32BE(header + 4) : ReadU32(header + 4);
        if (!RecordChunkPlace(source, places, header, at + kChunkHeaderBytes, size))
            return 0;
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
