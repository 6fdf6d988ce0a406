#pragma once
// The file names of a source's outputs: numbered after their channels, or named after the
// recorder's tracks, the channel mask's speaker positions or Pro Tools' multi-mono
// suffixes.

#include "ExtractOptions.h"

#include <cstdint>
#include <string>
#include <vector>

// The numbered ending of channel `channel` (0-based) of `count`: "_M.WAV" for mono,
// "_L.WAV" and "_R.WAV" for stereo, and from three channels on "_1.WAV" .. "_N.WAV", the
// number padded with zeros to the digits of N so that the files sort in channel order.
std::string NumberedOutputSuffix(int channel, int count);

// The numbered names of a source titled title with that many channels, in channel order.
std::vector<std::string> NumberedOutputNames(const std::string& title, int channels);

// True when name is one the numbered scheme may give an output of a source titled title,
// compared as a case-blind disk compares names: title + "_M.WAV", "_L.WAV", "_R.WAV", or
// "_" + a channel number + ".WAV" (the number's width depends on the channel count, which
// only the file knows).
bool IsNumberedOutputName(const std::string& title, const std::string& name);

// What one source's names are made of: its title, each channel's iXML track name (empty
// when none; the vector's size is the channel count) and the channel mask of its format
// (0 when it states none).
struct SOutputNaming
{
    std::string title;
    std::vector<std::string> trackNames;
    uint32_t channelMask = 0;
};

// The names the scheme gives the source's outputs (without folder), in channel order:
//   Numbers   title + NumberedOutputSuffix
//   Tracks    title + "_" + track name + ".WAV"
//   Speakers  title + "_" + speaker position + ".WAV"   ("take_FL.WAV")
//   ProTools  title + "." + Pro Tools suffix + ".WAV"   ("take.Ls.WAV")
// A channel keeps its numbered name when the scheme has no name for it, or when the name
//   - repeats an earlier channel's, compared as a case-blind disk compares names
//     (FoldCase),
//   - would give another channel's numbered name, compared the same way (on a case-blind
//     disk that is the same file), or
//   - cannot stand in a file name: a '/' or a control character in its label (C0, DEL,
//     C1, or a stray byte 0x80-0x9F: HasControlCharacter), a label beginning with '.', or a
//     name longer than a file name may be.
// So the names are always distinct, also without regard to case.
std::vector<std::string> NameOutputs(EOutputNames scheme, const SOutputNaming& naming);

// The Tracks scheme for a source with trackNames.size() channels, trackNames[k] being
// channel k's track name (empty when it has none).
std::vector<std::string> GetOutputNames(const std::string& title, const std::vector<std::string>& trackNames);
