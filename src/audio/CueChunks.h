#pragma once
// The bodies of cue points ("cue ") and their labels ("LIST" of type "adtl"): checked
// against their sizes before they are carried, and turned little-endian when they come from
// a RIFX file, whose every field is big-endian, since the outputs are RIFF files.
//
// A cue body is a point count and that many points of 24 bytes (ID, position, the chunk
// FOURCC "data", chunk start, block start, sample offset). An adtl body is its type and
// sub-chunks, each whole inside it (the last one's pad byte may lie past it): "labl" and
// "note" (cue ID, text), "ltxt" (cue ID, length, purpose FOURCC, country, language, dialect,
// code page, text), and any other, whose body is left as it is.
#include <cstdint>
#include <vector>

// Why the body cannot be carried as it stands ("its point count does not fit its size"),
// or nullptr when it can; bigEndian: the fields as a RIFX file stores them.
const char* CueFault(const std::vector<uint8_t>& cue, bool bigEndian);
const char* AdtlFault(const std::vector<uint8_t>& adtl, bool bigEndian);

// Reverses the byte order of every number field of a RIFX body that its Fault passed, in place.
void CueToLittleEndian(std::vector<uint8_t>& cue);
void AdtlToLittleEndian(std::vector<uint8_t>& adtl);
