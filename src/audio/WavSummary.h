#pragma once
// One-line descriptions of a WAV file and the number texts they use.

#include <cstdint>
#include <string>

// The summary of a file from its first 44 bytes, for example
// "16 Bits, 2 Channels, 44100 Hz, 1 000 Samples, Time 0:00.023", or one of the texts
// "Can't open filename" (missing, unreadable or a folder), "Not a windows .WAV file !"
// (shorter than 44 bytes or not starting with "RIFF") and "Sorry, can't get file infos !".
// Only "RIFF" is checked: the fields are taken at the canonical header's offsets.
std::string GetWavSummary(const std::string& path);

// Milliseconds as "M:SS.mmm" with no hours field (3600000 gives "60:00.000").
std::string FormatDuration(uint32_t milliseconds);

// The decimal text with its characters grouped by three from the right, separated by one
// space; a minus sign counts as a character ("1 234", "- 123").
std::string FormatGroupedNumber(int32_t value);
