#pragma once
// The file names of a source's outputs: numbered after their channels, or named after the
// recorder's tracks.

#include <string>
#include <vector>

// The numbered ending of channel `channel` (0-based) of `count`: "_M.WAV" for mono,
// "_L.WAV" and "_R.WAV" for stereo, and from three channels on "_1.WAV" .. "_N.WAV", the
// number padded with zeros to the digits of N so that the files sort in channel order.
std::string NumberedOutputSuffix(int channel, int count);

// The output names (without folder) of a source titled title with trackNames.size()
// channels, trackNames[k] being channel k's track name (empty when it has none).
// Channel k is named title + "_" + trackNames[k] + ".WAV", except that it keeps its
// numbered name when its track name
//   - is empty,
//   - repeats the name of an earlier channel's track, compared without regard to case,
//   - would give another channel's numbered name, compared without regard to case (on
//     a case-blind disk that is the same file), or
//   - cannot stand in a file name: it holds a '/' or a control character (C0, DEL, C1,
//     or a stray byte 0x80-0x9F: HasControlCharacter), begins with '.',
//     or makes the name longer than a file name may be.
// So the names are always distinct, also without regard to case.
std::vector<std::string> GetOutputNames(const std::string& title, const std::vector<std::string>& trackNames);
