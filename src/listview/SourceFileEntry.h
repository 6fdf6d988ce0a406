#pragma once

#include "FilePath.h"

#include <cstdint>
#include <string>
#include <vector>

// One row of the source-files list: a file's path with its WAV summary and size, both worked
// out once when the file is added and never again, the row's selected flag, and the channels
// chosen for its next run. A value: copying it copies every field.
class CSourceFileEntry
{
public:
    CSourceFileEntry() = default;

    // An unselected entry for the file at path. Opens the file twice, once for its summary
    // and once for its length; problems show in the texts ("Can't open filename", size 0).
    static CSourceFileEntry FromFile(const std::string& path);

    // The size cell's text: the byte count in groups of three digits, then one blank
    // ("1 234 567 ").
    std::string GetSizeText() const;

    // Chooses the channels (from 1) of the next run out of the file's `count`: every one of
    // them, or none at all, is no choice (empty). Channels past count are dropped; the
    // rest are kept in rising order, each once.
    void ChooseChannels(std::vector<uint32_t> channels, uint32_t count);
    // "K of N channels chosen" when the choice leaves some out; empty otherwise.
    std::string GetChoiceText() const;

    CFilePath m_path;
    std::string m_summary;
    uint32_t m_size = 0;
    int32_t m_selected = 0;
    std::vector<uint32_t> m_channels;   // chosen for the next run, from 1; empty: every one
    uint32_t m_channelCount = 0;        // the file's channels when they were chosen
};

// Entry i belongs to row i.
using CSourceFileEntryArray = std::vector<CSourceFileEntry>;
