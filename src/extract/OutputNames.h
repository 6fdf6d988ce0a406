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

// What a source's outputs may be named after, beside its title.
struct SOutputNameInputs
{
    uint16_t channels = 0;
    uint32_t channelMask = 0;              // the extensible format's; 0 when none is stated
    std::vector<std::string> trackNames;   // channel k's iXML track name (may be shorter)
};

// The output names (without folder) of a source titled title under one scheme:
//   Numbers   title + NumberedOutputSuffix
//   Tracks    title + "_" + track name + ".WAV"
//   Speakers  title + "_" + speaker position + ".WAV"   ("take_FL.WAV")
//   ProTools  title + "." + Pro Tools suffix + ".WAV"   ("take.Ls.WAV")
// A channel keeps its numbered name when the scheme has no name for it, or when the name
//   - repeats an earlier channel's, compared as a case-blind disk compares names,
//   - would give another channel's numbered name, compared likewise (on a case-blind
//     disk that is the same file), or
//   - cannot stand in a file name: a '/' or a control character in its label, a label
//     beginning with '.', or a name longer than a file name may be.
// So the names are always distinct, also without regard to case.
std::vector<std::string> GetOutputNames(const std::string& title, EOutputNames scheme, const SOutputNameInputs& inputs);

// The Tracks scheme for a source with trackNames.size() channels, trackNames[k] being
// channel k's track name (empty when it has none).
std::vector<std::string> GetOutputNames(const std::string& title, const std::vector<std::string>& trackNames);
