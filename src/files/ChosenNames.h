#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Room for the names a multi-select chooser answers with, in characters, NULs included.
inline constexpr std::size_t kChosenNamesRoom = 104000;
inline constexpr const char* kTooManyFilesText =
    "Sorry, too many files were selected.\n\nPlease try again and select less files.";

// Characters that the chosen paths take in the chooser's answer form: one path alone is
// the full path and a NUL; several are the folder of the first (without its trailing
// separator unless it is the root), a NUL, each name and a NUL, and a closing NUL.
std::size_t ChosenNamesLength(const std::vector<std::string>& paths);
