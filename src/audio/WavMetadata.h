#pragma once
// What a recording carries besides its audio, as the mono files split from it carry it:
// the broadcast-wave "bext" chunk (description, originator, date and time, the 64-bit
// TimeReference that places the take on a timeline, UMID, loudness, coding history), the
// "iXML" document with the recorder's track names, the "cue " points and the "LIST"
// chunk of type "adtl" with their labels.
//
// The chunks are read from where the header walk found them and from after the data chunk
// (where many editors put cue points), however many other chunks stand between; the first
// chunk of each kind counts. One that could not be carried as it stands is left out, and
// said in GetNotes: one past the file's end, one larger than kMaxChunkBytes (so a hostile
// size cannot make us allocate much), a "bext" shorter than its 602 fixed bytes, a "cue "
// whose point count does not fit its size, a "LIST"/"adtl" with a sub-chunk past its end.
// The lowercase "list" of Zoom recorders counts as "LIST" and is carried as one.
//
// Each output of channel k carries, after its LIST/INFO chunk and in this order:
//   - "bext": the source's 602 fixed bytes unchanged, its coding history (trailing NULs
//     dropped, a line end added when its last line has none), then one line for the split,
//     "A=PCM,F=<rate>,W=<bits>,M=mono,T=Duosplit" and CR LF;
//   - "iXML": the document with its track list cut down to channel k's track
//     (CIxmlTracks::ForChannel); a document that does not parse, unchanged;
//   - "cue " and "LIST"/"adtl" unchanged: their positions count frames, which a mono file
//     keeps.

#include "IxmlTracks.h"
#include "WavReader.h"
#include "WavWriter.h"

#include <cstdint>
#include <string>
#include <vector>

class CWavMetadata
{
public:
    static constexpr uint32_t kMaxChunkBytes = uint32_t(1) << 20;
    // The bext fields before the coding history.
    static constexpr uint32_t kBextFixedBytes = 602;

    // Reads the carried chunks of the file behind source, whose header gave layout (which
    // must have its chunks). Returns 1, or 0 when the system failed to read (errno says
    // why); chunks that run past the file's end, or are too large, are left out.
    [[nodiscard]] int Read(CWavByteSource& source, const SWavLayout& layout);
    void Clear();
    // Whether the source had none of the chunks.
    bool IsEmpty() const { return m_bext.empty() && m_ixml.empty() && m_cue.empty() && m_adtl.empty(); }

    // The bodies as read; empty when the source has no such chunk. The adtl body begins
    // with its type "adtl".
    const std::vector<uint8_t>& GetBext() const { return m_bext; }
    const std::vector<uint8_t>& GetIxml() const { return m_ixml; }
    const std::vector<uint8_t>& GetCue() const { return m_cue; }
    const std::vector<uint8_t>& GetAdtl() const { return m_adtl; }

    // Why a chunk of the kinds was left out, one text each ("cue chunk left out: its point
    // count does not fit its size"); empty when every one found is carried.
    const std::vector<std::string>& GetNotes() const { return m_notes; }

    // The iXML name of channel `channel`'s track (0-based channel); empty when none.
    std::string GetTrackName(uint16_t channel) const;
    // Appends to out the whole chunks (headers and pad bytes) that the output of channel
    // `channel` carries, written in `format`.
    void AppendOutputChunks(uint16_t channel, const SWavOutputFormat& format, std::vector<uint8_t>& out) const;

private:
    // Reads the chunk at place into its body, when it is one of the kinds and its first,
    // or notes why it is left out.
    // bigEndian: a RIFX file's, whose cue points and labels are made little-endian.
    int Take(CWavByteSource& source, const SWavChunkPlace& place, bool bigEndian);
    // Walks the chunks after the data chunk, adding to places those of the kinds it lacks.
    int FindTrailingChunks(CWavByteSource& source, SWavLayout& places);

    std::vector<uint8_t> m_bext, m_ixml, m_cue, m_adtl;
    std::vector<std::string> m_notes;
    CIxmlTracks m_tracks;
};
