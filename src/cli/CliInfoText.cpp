/*
 * Turns measured levels into one text line per channel, appending each optional part only when its
 * fact is present.
 */
#include "CliInfoText.h"

#include "PrintablePath.h"

std::string FormatChannelLines(const SInfoFacts& facts)
{
    if (!facts.measured)
        return "  no levels: " + (facts.levelsReason.empty() ? facts.reason : facts.levelsReason) + "\n";
    std::string lines;
    for (size_t k = 0; k < facts.levels.size(); ++k) {
        const SChannelLevel& level = facts.levels[k];
        std::string line = "  " + std::to_string(k + 1) + ": peak " + FormatDb(level.peak) + " dBFS, RMS " +
            FormatDb(level.rms) + " dBFS";
        // Both name lists are bounds-checked because the loop runs over the levels, whose count
        // they need not share.
        if (k < facts.speakers.size() && !facts.speakers[k].empty())
            line += ", speaker " + facts.speakers[k];
        if (k < facts.trackNames.size() && !facts.trackNames[k].empty())
            line += ", track \"" + PrintablePath(facts.trackNames[k]) + "\"";
        if (level.silent)
            line += ", silent";
        // Zero is a real match, the first channel, and prints as 1.
        if (level.sameAs >= 0)
            line += ", same as " + std::to_string(level.sameAs + 1);
        lines += line + "\n";
    }
    return lines;
}
