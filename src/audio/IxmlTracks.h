#pragma once
// The track list of an iXML document, the XML text that recorders put in a WAV file to
// name its tracks: which track an interleaved channel holds, its name, and the document as
// a mono file of one of those channels should carry it.
//
// A small text-level reader, not an XML library: it checks that the document's elements
// nest, steps over the prolog, comments, CDATA sections and attribute values, and keeps
// the places of the few elements it edits, so that everything else of the document stays
// byte for byte as it was. The elements it reads are those of the root's one TRACK_LIST:
//   <TRACK_LIST> <TRACK_COUNT>n</TRACK_COUNT>
//     <TRACK> <CHANNEL_INDEX>c</CHANNEL_INDEX> <INTERLEAVE_INDEX>i</INTERLEAVE_INDEX>
//             <NAME>text</NAME> ... </TRACK> ...
//   </TRACK_LIST>
// A track belongs to interleaved channel i (1-based) by its INTERLEAVE_INDEX; when two
// tracks claim one channel, the first counts.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class CIxmlTracks
{
public:
    // Reads document. Returns false when it does not parse (elements that do not nest, a
    // tag or section left open, text other than white space and NULs after the root), when
    // its root holds more than one TRACK_LIST, or when it is beyond any recorder's (nested
    // more than 256 deep, more than 16384 tracks); nothing of it is used then. A document
    // without a TRACK_LIST parses and has no tracks.
    bool Parse(std::string_view document);
    void Clear();

    // Whether the last Parse succeeded and found a TRACK_LIST.
    bool HasTrackList() const { return m_hasTrackList; }
    // The name of interleaved channel `index`'s track: the NAME text with its entities and
    // CDATA sections decoded and white space trimmed; empty when there is no such track or
    // no name.
    std::string GetName(int index) const;
    // The document with TRACK_LIST cut down to the track of interleaved channel `index`:
    // the other TRACK elements (with the white space before each) removed, TRACK_COUNT
    // holding 1 (0 when no track is the channel's), the kept track's INTERLEAVE_INDEX 1.
    // The whole document unchanged when it has no TRACK_LIST or did not parse.
    std::string ForChannel(int index) const;

private:
    struct SSpan
    {
        size_t begin = 0;
        size_t end = 0;
    };
    struct STrack
    {
        int interleave = 0;     // 0: none that reads as a number of 1 and more
        SSpan element;          // the white space before its start tag, to its end tag's end
        SSpan interleaveText;   // the content of its INTERLEAVE_INDEX
        std::string name;
    };
    // The track of interleaved channel index, or nullptr.
    const STrack* Find(int index) const;

    std::string m_document;
    bool m_hasTrackList = false;
    bool m_hasCount = false;
    SSpan m_countText;   // the content of TRACK_COUNT
    std::vector<STrack> m_tracks;
};
