#pragma once
// Where a tree run (--tree) puts a source's outputs: below the destination, in the
// source's own folder path.

#include <string>

// The folder path of `path` after its first rootLength bytes, with empty and "."
// components dropped, ending in '/' ("day1/take.wav" gives "day1/"; "/data/x.wav" gives
// "data/"); empty when the file stands at the root itself. rootLength is the length of
// the folder a walk found the file in, with its '/', or 0 for a file named on its own.
// False when a ".." component would climb out of the destination (nothing is resolved:
// "a/../b/x.wav" is refused too, as archivers refuse it).
bool TreeSubfolder(const std::string& path, size_t rootLength, std::string& subfolder);
