#pragma once
// One-line descriptions of a WAV file and the number texts they use.

#include <cstdint>
#include <string>

// The summary of a file from its header, for example
// "16 Bits, 2 Channels, 44100 Hz, 1 000 Samples, Time 0:00.023", or one of the texts
// "Can't open filename" (missing, unreadable or a folder), "Not a windows .WAV file !"
// and "Sorry, can't get file infos !". Samples are frames: data bytes / blockAlign (the
// data bytes when blockAlign is 0).
// - The canonical 44-byte layout ("RIFF", "WAVEfmt " at 8, size 16, "data" at 36): the
//   fields at its fixed offsets; a data size of 0xFFFFFFFF runs to the end of the file.
// - Any other layout: the fields of the chunks WavReader.h finds (ds64 and 0xFFFFFFFF
//   resolved). A file starting "RIFF" whose chunks cannot be found falls back to the fixed
//   offsets; anything else, and any file shorter than 44 bytes, is not a WAV.
// Only the header chunks are read, never the audio.
[[nodiscard]] std::string GetWavSummary(const std::string& path);

// Milliseconds as "M:SS.mmm" with no hours field (3600000 gives "60:00.000").
[[nodiscard]] std::string FormatDuration(uint32_t milliseconds);

// The decimal text with its characters grouped by three from the right, separated by one
// space; a minus sign counts as a character ("1 234", "- 123").
[[nodiscard]] std::string FormatGroupedNumber(int32_t value);
// The same for an unsigned count ("4 294 967 296").
[[nodiscard]] std::string FormatGroupedCount(uint64_t value);
