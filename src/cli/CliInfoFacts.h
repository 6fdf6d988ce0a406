#pragma once
// What --info says of one file beyond its summary line: the header's fields, the chunks
// its outputs would carry, each channel's track and speaker, and its levels when asked.
#include "ChannelLevels.h"
#include "WavReader.h"

#include <string>
#include <vector>

struct SInfoFacts
{
    SWavLayout layout;                     // layout.hasChunks: its fields are the file's
    bool readable = false;                 // its samples can be read (and so measured)
    std::string reason;                    // not readable: why, in words
    std::vector<std::string> chunks;       // IDs of the carried chunks present, in a fixed order
    std::vector<std::string> trackNames;   // channel k's iXML track name, empty when none
    std::vector<std::string> speakers;     // channel k's speaker position, empty when none
    bool measured = false;                 // levels hold one entry per channel
    std::string levelsReason;              // levels asked but not measured: why
    std::vector<SChannelLevel> levels;
};

// Reads the header and the carried chunks of the file at path (never its audio).
SInfoFacts ReadInfoFacts(const std::string& path);

// A level as --info prints it: dBFS with one decimal, "-inf" for 0.
std::string FormatDb(double level);
// The same as a number rounded to one decimal; false for 0, which has no finite dBFS.
bool RoundedDb(double level, double& db);
