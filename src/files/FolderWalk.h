#pragma once
// The WAV files inside a folder and all its sub-folders: what a folder dropped on the
// window, or named on the desktop program's command line, stands for.
//
// A file counts when its name ends in ".wav" in any mix of case and it is a regular file
// (a symbolic link counts as what it points at). Names that begin with '.' are left out,
// files and folders alike, as a file manager hides them: they are the system's or other
// programs' own (the "._NAME.wav" companions a Mac writes on shared drives are no audio).
// Symbolic links to folders are followed, but every folder is read once at most, so a
// link back up the tree (a loop) or a second link to the same folder adds nothing twice.
// A sub-folder that cannot be read is passed over; only the folder itself failing counts
// as an error. No Qt; the file system is read on the caller's thread.

#include <string>
#include <vector>

struct SFolderWalk
{
    // Full paths, each the folder as given, one '/' and the path below it; sorted by the
    // path text without regard to the case of ASCII letters (then byte by byte).
    std::vector<std::string> files;
    // The system's errno when the folder itself could not be read (files is then empty);
    // 0 otherwise, also for a folder without WAV files.
    int error = 0;
};

SFolderWalk FindWavFiles(const std::string& folder);
