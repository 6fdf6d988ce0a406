/*
 * Builds the file names of a source's outputs from its title and a label per channel. NameOutputs
 * starts from the numbered names, which are distinct by themselves, and replaces one only when the
 * labelled name passes every test, so there is always a name to fall back on. Comparisons are made
 * on case-folded copies, while the names returned keep their case.
 */
#include "OutputNames.h"

#include "CaseFold.h"
#include "SpeakerNames.h"
#include "Utf8Sequence.h"

#include <algorithm>
#include <cstdio>

namespace {

// The longest name a folder entry may have on the disks we write to.
constexpr size_t kMaxFileName = 255;

bool CanStandInFileName(const std::string& label)
{
    if (label.empty() || label[0] == '.')
        return false;
    return label.find('/') == std::string::npos && !HasControlCharacter(label);
}

// Channel k's label under the scheme: empty when the scheme has none for it.
std::vector<std::string> SchemeLabels(EOutputNames scheme, const SOutputNaming& naming)
{
    const uint16_t channels = static_cast<uint16_t>(naming.trackNames.size());
    switch (scheme) {
    case EOutputNames::Tracks: return naming.trackNames;
    case EOutputNames::Speakers: return ChannelSpeakerNames(naming.channelMask, channels);
    case EOutputNames::ProTools: return ChannelProToolsNames(naming.channelMask, channels);
    // Empty labels make NameOutputs keep every numbered name.
    default: return std::vector<std::string>(channels);
    }
}

}   // namespace

std::string NumberedOutputSuffix(int channel, int count)
{
    if (count == 1)
        return "_M.WAV";
    if (count == 2)
        return channel == 0 ? "_L.WAV" : "_R.WAV";
    // The width comes from the count, not the channel: of 12 channels the first is "_01.WAV" and
    // the last "_12.WAV".
    const int digits = static_cast<int>(std::to_string(count).size());
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "_%0*d.WAV", digits, channel + 1);
    return suffix;
}

std::vector<std::string> NumberedOutputNames(const std::string& title, int channels)
{
    std::vector<std::string> names;
    for (int k = 0; k < channels; ++k)
        names.push_back(title + NumberedOutputSuffix(k, channels));
    return names;
}

bool IsNumberedOutputName(const std::string& title, const std::string& name)
{
    const std::string foldedTitle = FoldCase(title), folded = FoldCase(name);
    // What follows the title must have at least six characters, as "_1.wav" has; the substr and
    // compare below count back from the end and rely on it. For "take_12.wav" the suffix is
    // "_12.wav" and the number "12".
    if (folded.size() <= foldedTitle.size() + 5 || folded.compare(0, foldedTitle.size(), foldedTitle) != 0)
        return false;
    const std::string suffix = folded.substr(foldedTitle.size());
    if (suffix == "_m.wav" || suffix == "_l.wav" || suffix == "_r.wav")
        return true;
    const std::string number = suffix.substr(1, suffix.size() - 5);
    return suffix[0] == '_' && suffix.compare(suffix.size() - 4, 4, ".wav") == 0 && !number.empty() &&
        number.find_first_not_of("0123456789") == std::string::npos;
}

std::vector<std::string> NameOutputs(EOutputNames scheme, const SOutputNaming& naming)
{
    const int count = static_cast<int>(naming.trackNames.size());
    const std::vector<std::string> labels = SchemeLabels(scheme, naming);
    const std::string separator = scheme == EOutputNames::ProTools ? "." : "_";
    std::vector<std::string> names = NumberedOutputNames(naming.title, count);
    // A folded copy of all the numbered names, taken before the loop overwrites any. A label is
    // tested against every one of them, so a channel that falls back later still finds its own
    // name free.
    std::vector<std::string> numbered(names.size());
    std::transform(names.begin(), names.end(), numbered.begin(), [](const std::string& n) { return FoldCase(n); });
    std::vector<std::string> earlier;   // the labelled names seen so far, folded
    for (int k = 0; k < count; ++k) {
        const std::string& label = labels[k];
        if (label.empty())
            continue;
        const std::string name = naming.title + separator + label + ".WAV";
        const std::string folded = FoldCase(name);
        bool usable = CanStandInFileName(label) && name.size() <= kMaxFileName &&
            std::find(earlier.begin(), earlier.end(), folded) == earlier.end();
        // With three channels, the label "2" on the first gives "take_2.WAV", the second channel's
        // numbered name, so the first stays "take_1.WAV". A label that gives the channel's own
        // numbered name is allowed.
        for (int j = 0; j < count && usable; ++j)
            usable = j == k || numbered[j] != folded;
        // Noted even when refused, so a later channel with the same label keeps its number too.
        earlier.push_back(folded);
        if (usable)
            names[k] = name;
    }
    return names;
}

std::vector<std::string> GetOutputNames(const std::string& title, const std::vector<std::string>& trackNames)
{
    return NameOutputs(EOutputNames::Tracks, SOutputNaming{title, trackNames, 0});
}
