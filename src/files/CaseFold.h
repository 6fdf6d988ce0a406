#pragma once
// Names compared as a case-blind disk compares them (exFAT, FAT, NTFS, ext4 with casefold):
// Unicode's simple case folding over valid UTF-8; every byte that is not part of a valid
// sequence stays as it is.
#include <string>
#include <string_view>

std::string FoldCase(std::string_view text);

// True when a and b are one name on a case-blind disk.
inline bool SameNameFolded(std::string_view a, std::string_view b) { return FoldCase(a) == FoldCase(b); }
