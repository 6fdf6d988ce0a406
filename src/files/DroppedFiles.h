#pragma once

#include <string>
#include <vector>

class QMimeData;

// True when a drag carries URLs, so a window may accept it as dropped files.
bool HasDroppedFiles(const QMimeData* mime);

// The local file names of a drop's URLs, in the drop's order, as the file system's bytes.
// A URL that names no local file gives an empty name (which CFilePathArray::AddDroppedFiles
// skips). No URLs, or no mime data: an empty list.
std::vector<std::string> DroppedFileNames(const QMimeData* mime);
