#pragma once

#include "FilePath.h"

#include <string>
#include <vector>

// A dropped folder that added no path: `error` is 0 when it holds no WAV file, else the
// system's errno for the folder that could not be read.
struct SFolderNotAdded
{
    std::string folder;
    int error = 0;
};

// A growable array of paths. Appending to a full array grows it by 20 slots, or to the
// needed count if that is larger; the first growth allocates exactly what is needed.
class CFilePathArray
{
public:
    CFilePathArray() = default;
    CFilePathArray(const CFilePathArray&) = default;
    CFilePathArray(CFilePathArray&&) noexcept = default;
    CFilePathArray& operator=(const CFilePathArray&) = default;
    CFilePathArray& operator=(CFilePathArray&&) noexcept = default;
    virtual ~CFilePathArray() = default;

    int GetSize() const { return static_cast<int>(m_paths.size()); }
    // A copy of the path at index (0 up to GetSize() - 1); an empty path for any other index.
    CFilePath GetAt(int index) const;
    // Appends a copy at the end.
    void Add(const CFilePath& path);
    // Sorts by the path text compared without regard to the case of ASCII letters; other
    // bytes compare by their value. The order of paths that compare equal is not defined.
    virtual void Sort(bool ascending);

    // Shows a multi-select chooser starting in the folder of `remembered` and appends
    // every chosen file in the chooser's order. On success sets `remembered`'s directory
    // part to the chosen files' folder, writes the chooser's filter index back and returns
    // 1. A cancelled chooser returns 0 and changes nothing. A selection longer than
    // kChosenNamesRoom writes the filter index back, reports kTooManyFilesText through
    // the chooser and returns 0 with nothing appended and `remembered` unchanged.
    int SelectFiles(CFilePath& remembered, const std::string& title, const FileFilterList& filters, int& filterIndex,
                    CFileChooser& chooser);
    // Appends dropped names in the drop's order, an empty name skipped. An existing folder
    // stands for the WAV files inside it and its sub-folders (FindWavFiles), appended in
    // their sorted order where the folder stood; a folder that gives none is appended to
    // `notAdded` when it is given. Any other name is appended as it is, whether it names a
    // file or nothing. Returns 1 when the drop held at least one name, else 0.
    int AddDroppedFiles(const std::vector<std::string>& names, std::vector<SFolderNotAdded>* notAdded = nullptr);

private:
    static constexpr std::size_t kGrowBy = 20;
    std::vector<CFilePath> m_paths;
};
