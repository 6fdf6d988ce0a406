#pragma once
// A field recorder's polyphonic take built in memory: 24-bit interleaved tracks with the
// chunks recorders write (bext with its TimeReference and coding history, iXML with the
// track list, cue points and their LIST/adtl labels), as RIFF or as BW64 with a ds64 chunk.
// And the chunks of a WAV file, for checking what an output carries.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

inline std::string Le(uint64_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)   // past eight bytes, zeros
        out += static_cast<char>(i < 8 ? value >> (8 * i) & 0xFF : 0);
    return out;
}

inline std::string Chunk(const std::string& id, const std::string& body)
{
    return id + Le(body.size(), 4) + body + (body.size() & 1 ? std::string(1, '\0') : std::string());
}

struct SPolyTrack
{
    int channelIndex;      // the recorder's input
    int interleave;        // the channel of the file, 1-based
    std::string nameXml;   // as the document spells it
};

// The recorder's iXML document around a track list, white space as recorders indent it.
inline std::string IxmlDocument(const std::vector<SPolyTrack>& tracks, int count)
{
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BWFXML>\n"
                      "  <IXML_VERSION>1.61</IXML_VERSION>\n  <PROJECT>Film</PROJECT>\n"
                      "  <SCENE>12A</SCENE>\n  <TAKE>3</TAKE>\n  <!-- <TRACK_LIST> in a comment -->\n"
                      "  <SPEED>\n    <TIMECODE_RATE>25/1</TIMECODE_RATE>\n"
                      "    <TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO>1234567</TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO>\n"
                      "  </SPEED>\n  <TRACK_LIST>\n    <TRACK_COUNT>" +
        std::to_string(count) + "</TRACK_COUNT>";
    for (const SPolyTrack& t : tracks)
        doc += "\n    <TRACK>\n      <CHANNEL_INDEX>" + std::to_string(t.channelIndex) +
            "</CHANNEL_INDEX>\n      <INTERLEAVE_INDEX>" + std::to_string(t.interleave) +
            "</INTERLEAVE_INDEX>\n      <NAME>" + t.nameXml + "</NAME>\n      <FUNCTION>" + "mic" +
            "</FUNCTION>\n    </TRACK>";
    return doc + "\n  </TRACK_LIST>\n  <USER><![CDATA[a <b> c]]></USER>\n</BWFXML>\n";
}

struct SPolyTake
{
    std::vector<SPolyTrack> tracks;   // one per channel, in channel order
    uint32_t rate = 48000;
    uint32_t frames = 1001;
    std::string bext, ixml, cue, adtl, data;

    // RIFF, or with wide64 a file whose sizes stand in a ds64 chunk ("BW64" or "RF64" as
    // id64 says); cue and adtl after the data chunk when asked, where many editors write them.
    std::string File(bool wide64, bool cueAfterData, const std::string& id64 = "BW64") const
    {
        const uint16_t channels = static_cast<uint16_t>(tracks.size());
        const std::string fmt =
            Le(1, 2) + Le(channels, 2) + Le(rate, 4) + Le(rate * channels * 3, 4) + Le(channels * 3, 2) + Le(24, 2);
        const std::string cues = Chunk("cue ", cue) + Chunk("LIST", adtl);
        std::string body = Chunk("fmt ", fmt) + Chunk("bext", bext) + Chunk("JUNK", std::string(7, '\0')) +
            Chunk("iXML", ixml) + (cueAfterData ? "" : cues);
        body += wide64 ? "data" + Le(0xFFFFFFFF, 4) + data + std::string(data.size() & 1, '\0') : Chunk("data", data);
        body += cueAfterData ? cues : "";
        if (!wide64)
            return "RIFF" + Le(4 + body.size(), 4) + "WAVE" + body;
        const std::string ds64 =
            Chunk("ds64", Le(4 + 36 + body.size(), 8) + Le(data.size(), 8) + Le(frames, 8) + Le(0, 4));
        return id64 + Le(0xFFFFFFFF, 4) + "WAVE" + ds64 + body;
    }
};

// The 602 fixed bytes of a bext chunk, the TimeReference among them.
inline std::string BextFixed(uint64_t timeReference)
{
    auto field = [](const std::string& text, size_t size) { return text + std::string(size - text.size(), '\0'); };
    std::string fixed = field("Scene 12A take 3", 256) + field("Recorder", 32) + field("REF0001", 32) + "2026-12-17" +
        "09:30:00" + Le(timeReference, 8) + Le(2, 2);
    for (int i = 0; i < 64; ++i)
        fixed += static_cast<char>(i * 5 + 1);                                                // UMID
    fixed += Le(0xFFE9, 2) + Le(0x0010, 2) + Le(0xFFF7, 2) + Le(0x0100, 2) + Le(0x0120, 2);   // loudness
    return fixed + std::string(180, '\0');
}

inline SPolyTake MakePolyTake(const std::vector<std::string>& namesXml)
{
    SPolyTake take;
    const int channels = static_cast<int>(namesXml.size());
    for (int k = 0; k < channels; ++k)
        take.tracks.push_back({channels - k + 4, k + 1, namesXml[k]});   // inputs need not follow the order
    take.bext =
        BextFixed(uint64_t(48000) * 3600 * 9 + 5) + "A=PCM,F=48000,W=24,M=poly,T=Recorder\r\n" + std::string(3, '\0');
    take.ixml = IxmlDocument(take.tracks, channels) + std::string(2, '\0');
    take.cue = Le(2, 4) + Le(1, 4) + Le(0, 4) + "data" + Le(0, 4) + Le(0, 4) + Le(0, 4) + Le(2, 4) + Le(480, 4) +
        "data" + Le(0, 4) + Le(0, 4) + Le(480, 4);
    take.adtl = "adtl" + Chunk("labl", Le(1, 4) + "slate") + Chunk("labl", Le(2, 4) + "action");
    for (uint32_t i = 0; i < take.frames * channels; ++i)
        take.data += Le(i * 2654435761u >> 8, 3);
    return take;
}

// The chunks of a RIFF/RF64 file from byte 12, in order, as (ID, body).
inline std::vector<std::pair<std::string, std::string>> ChunksOf(const std::string& file)
{
    std::vector<std::pair<std::string, std::string>> chunks;
    for (size_t at = 12; at + 8 <= file.size();) {
        uint64_t size = 0;
        for (int i = 3; i >= 0; --i)
            size = size << 8 | static_cast<uint8_t>(file[at + 4 + i]);
        chunks.push_back({file.substr(at, 4), file.substr(at + 8, size)});
        at += 8 + size + (size & 1);
    }
    return chunks;
}
