#include "OutputNames.h"

#include "CaseFold.h"
#include "SpeakerNames.h"

#include <algorithm>
#include <cstdio>

namespace {

// The longest name a folder entry may have on the disks we write to.
constexpr size_t kMaxFileName = 255;

bool CanStandInFileName(const std::string& label)
{
    if (label.empty() || label[0] == '.')
        return false;
    return std::none_of(label.begin(), label.end(), [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return c == '/' || u < 0x20 || u == 0x7F;
    });
}

// Channel k's label under the scheme: empty when the scheme has none for it.
std::vector<std::string> SchemeLabels(EOutputNames scheme, const SOutputNameInputs& inputs)
{
    switch (scheme) {
    case EOutputNames::Tracks: {
        std::vector<std::string> labels = inputs.trackNames;
        labels.resize(inputs.channels);
        return labels;
    }
    case EOutputNames::Speakers: return ChannelSpeakerNames(inputs.channelMask, inputs.channels);
    case EOutputNames::ProTools: return ChannelProToolsNames(inputs.channelMask, inputs.channels);
    default: return std::vector<std::string>(inputs.channels);
    }
}

}   // namespace

std::string NumberedOutputSuffix(int channel, int count)
{
    if (count == 1)
        return "_M.WAV";
    if (count == 2)
        return channel == 0 ? "_L.WAV" : "_R.WAV";
    const int digits = static_cast<int>(std::to_string(count).size());
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "_%0*d.WAV", digits, channel + 1);
    return suffix;
}

std::vector<std::string> GetOutputNames(const std::string& title, EOutputNames scheme, const SOutputNameInputs& inputs)
{
    const int count = inputs.channels;
    const std::vector<std::string> labels = SchemeLabels(scheme, inputs);
    const std::string separator = scheme == EOutputNames::ProTools ? "." : "_";
    std::vector<std::string> names(static_cast<size_t>(count));
    std::vector<std::string> numbered(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k)
        numbered[k] = FoldCase(names[k] = title + NumberedOutputSuffix(k, count));
    std::vector<std::string> earlier;   // the labelled names seen so far, folded
    for (int k = 0; k < count; ++k) {
        const std::string& label = labels[k];
        if (label.empty())
            continue;
        const std::string name = title + separator + label + ".WAV";
        const std::string folded = FoldCase(name);
        bool usable = CanStandInFileName(label) && name.size() <= kMaxFileName &&
            std::find(earlier.begin(), earlier.end(), folded) == earlier.end();
        for (int j = 0; j < count && usable; ++j)
            usable = j == k || numbered[j] != folded;
        earlier.push_back(folded);
        if (usable)
            names[k] = name;
    }
    return names;
}

std::vector<std::string> GetOutputNames(const std::string& title, const std::vector<std::string>& trackNames)
{
    SOutputNameInputs inputs;
    inputs.channels = uint16_t(trackNames.size());
    inputs.trackNames = trackNames;
    return GetOutputNames(title, EOutputNames::Tracks, inputs);
}
