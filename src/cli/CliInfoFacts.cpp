/*
 * Gathers one file's facts from its header and metadata chunks, and turns linear levels into dBFS.
 * ReadInfoFacts fills the struct in stages and returns early, so a file that cannot be opened
 * carries only a reason. FormatDb prints what RoundedDb computes, so text and numbers round alike.
 */
#include "CliInfoFacts.h"

#include "File.h"
#include "SpeakerNames.h"
#include "WavMetadata.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

SInfoFacts ReadInfoFacts(const std::string& path)
{
    SInfoFacts facts;
    CFile file;
    if (!file.OpenRead(path)) {
        facts.reason = std::strerror(errno);
        return facts;
    }
    CWavFileSource source(file);
    facts.layout = ReadWavLayout(source);
    const SWavLayout& layout = facts.layout;
    facts.readable = layout.error == EWavError::None;
    if (!facts.readable)
        facts.reason = layout.error == EWavError::ReadFailed ? std::strerror(errno) : DescribeWavError(layout.error);
    // Tested apart from readable: a header can be described although its samples cannot be read,
    // and the result then holds both the reason and the fields.
    if (!layout.hasChunks)
        return facts;
    CWavMetadata metadata;
    if (metadata.Read(source, layout)) {
        const std::pair<const char*, bool> present[] = {{"bext", !metadata.GetBext().empty()},
                                                        {"iXML", !metadata.GetIxml().empty()},
                                                        {"cue ", !metadata.GetCue().empty()},
                                                        {"LIST", !metadata.GetAdtl().empty()}};
        for (const auto& [id, there] : present) {
            if (there)
                facts.chunks.push_back(id);
        }
    }
    facts.speakers = ChannelSpeakerNames(layout.channelMask, layout.channels);
    facts.trackNames.resize(layout.channels);
    for (uint16_t k = 0; k < layout.channels; ++k)
        facts.trackNames[k] = metadata.GetTrackName(k);
    return facts;
}

bool RoundedDb(double level, double& db)
{
    // Written as a negation so that NaN is refused along with zero and negatives.
    if (!(level > 0.0))
        return false;
    // Scaling keeps one decimal: -6.02 becomes -60.2, rounds to -60 and gives -6.0.
    db = std::round(LevelToDb(level) * 10.0) / 10.0;
    db = db == 0.0 ? 0.0 : db;   // never "-0.0"
    return true;
}

std::string FormatDb(double level)
{
    double db = 0.0;
    if (!RoundedDb(level, db))
        return "-inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", db);
    return text;
}
