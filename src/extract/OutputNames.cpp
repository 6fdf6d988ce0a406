#include "OutputNames.h"

#include "CaseFold.h"
#include "Utf8Sequence.h"

#include <algorithm>
#include <cstdio>

namespace {

// The longest name a folder entry may have on the disks we write to.
constexpr size_t kMaxFileName = 255;

bool CanStandInFileName(const std::string& name)
{
    if (name.empty() || name[0] == '.')
        return false;
    return name.find('/') == std::string::npos && !HasControlCharacter(name);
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
    if (folded.size() <= foldedTitle.size() + 5 || folded.compare(0, foldedTitle.size(), foldedTitle) != 0)
        return false;
    const std::string suffix = folded.substr(foldedTitle.size());
    if (suffix == "_m.wav" || suffix == "_l.wav" || suffix == "_r.wav")
        return true;
    const std::string number = suffix.substr(1, suffix.size() - 5);
    return suffix[0] == '_' && suffix.compare(suffix.size() - 4, 4, ".wav") == 0 && !number.empty() &&
        number.find_first_not_of("0123456789") == std::string::npos;
}

std::vector<std::string> GetOutputNames(const std::string& title, const std::vector<std::string>& trackNames)
{
    const int count = static_cast<int>(trackNames.size());
    std::vector<std::string> names(trackNames.size());
    std::vector<std::string> numbered(trackNames.size());
    for (int k = 0; k < count; ++k)
        numbered[k] = FoldCase(names[k] = title + NumberedOutputSuffix(k, count));
    std::vector<std::string> earlier;   // the track names seen so far, folded
    for (int k = 0; k < count; ++k) {
        const std::string& track = trackNames[k];
        const std::string name = title + "_" + track + ".WAV";
        const std::string folded = FoldCase(name);
        const std::string foldedTrack = FoldCase(track);
        bool usable = CanStandInFileName(track) && name.size() <= kMaxFileName &&
            std::find(earlier.begin(), earlier.end(), foldedTrack) == earlier.end();
        for (int j = 0; j < count && usable; ++j)
            usable = j == k || numbered[j] != folded;
        if (!track.empty())
            earlier.push_back(foldedTrack);
        if (usable)
            names[k] = name;
    }
    return names;
}

// The speaker schemes fall back on the numbered names until they can name channels.
std::vector<std::string> NameOutputs(EOutputNames scheme, const SOutputNaming& naming)
{
    if (scheme == EOutputNames::Tracks)
        return GetOutputNames(naming.title, naming.trackNames);
    return NumberedOutputNames(naming.title, static_cast<int>(naming.trackNames.size()));
}
