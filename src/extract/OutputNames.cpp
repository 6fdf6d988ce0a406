#include "OutputNames.h"

#include "Utf8Sequence.h"

#include <algorithm>
#include <cstdio>

namespace {

// The longest name a folder entry may have on the disks we write to.
constexpr size_t kMaxFileName = 255;

std::string Folded(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return text;
}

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

std::vector<std::string> GetOutputNames(const std::string& title, const std::vector<std::string>& trackNames)
{
    const int count = static_cast<int>(trackNames.size());
    std::vector<std::string> names(trackNames.size());
    std::vector<std::string> numbered(trackNames.size());
    for (int k = 0; k < count; ++k)
        numbered[k] = Folded(names[k] = title + NumberedOutputSuffix(k, count));
    std::vector<std::string> earlier;   // the track names seen so far, folded
    for (int k = 0; k < count; ++k) {
        const std::string& track = trackNames[k];
        const std::string name = title + "_" + track + ".WAV";
        const std::string folded = Folded(name);
        bool usable = CanStandInFileName(track) && name.size() <= kMaxFileName &&
            std::find(earlier.begin(), earlier.end(), Folded(track)) == earlier.end();
        for (int j = 0; j < count && usable; ++j)
            usable = j == k || numbered[j] != folded;
        if (!track.empty())
            earlier.push_back(Folded(track));
        if (usable)
            names[k] = name;
    }
    return names;
}
