#pragma once

#include "FilePath.h"

#include <cstdint>
#include <string>
#include <vector>

// One row of the source-files list: a file's path with its WAV summary and size, both worked
// out once when the file is added and never again, and the row's selected flag. A value:
// copying it copies all four fields.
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

    CFilePath m_path;
    std::string m_summary;
    uint32_t m_size = 0;
    int32_t m_selected = 0;
};

// Entry i belongs to row i.
using CSourceFileEntryArray = std::vector<CSourceFileEntry>;
