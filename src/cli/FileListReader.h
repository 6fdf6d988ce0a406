#pragma once
// The list of paths that --files-from names: one path per line, or, for lists that
// `find -print0` writes, one per NUL byte. A path's bytes are kept as they are (a '\r'
// before a line end is part of the name); empty entries are passed over, and a last entry
// without its end counts. The list is read in blocks, each path handed on as soon as it
// is whole, so nothing but the paths themselves is held.

#include <functional>
#include <string>

// Reads the list from the open descriptor fd to its end, calling add for every path in
// order. Returns "" or what went wrong, in words: the system's reason when a read failed,
// or, in a list of lines, "line N holds a NUL byte" (a list meant for --null).
std::string ReadFileList(int fd, bool nulSeparated, const std::function<void(std::string&&)>& add);

// The same for the file at path, "-" being standard input; a list that cannot be opened
// gives "cannot read PATH: REASON".
std::string ReadFileList(const std::string& path, bool nulSeparated, const std::function<void(std::string&&)>& add);
