#pragma once

#include "FileChooser.h"

#include <cstdint>
#include <string>
#include <utility>

// One file-system path held as a single text, with helpers that split it at its last
// separator into a directory part (ending with the separator) and a name part.
// Nothing here normalises a path or resolves "." and ".." components.
//
// The splitting rules are written over a path style so that the same code serves the
// program's own paths ('/' separated, no drives) and Windows-form paths ('\' separated,
// "D:" drives), which tests use to check the rules on Windows-form examples. Every
// operation defaults to the native style.
class CFilePath
{
public:
    struct SStyle
    {
        char separator;
        bool driveLetters;   // "X:" alone is a drive whose directory is "X:" + separator
    };
    static constexpr SStyle kNativeStyle{'/', false};
    static constexpr SStyle kWindowsStyle{'\\', true};

    CFilePath() = default;   // an empty path
    explicit CFilePath(std::string path) : m_strPath(std::move(path)) {}
    CFilePath(const CFilePath&) = default;
    CFilePath(CFilePath&&) noexcept = default;
    CFilePath& operator=(const CFilePath&) = default;
    CFilePath& operator=(CFilePath&&) noexcept = default;
    virtual ~CFilePath() = default;

    // Up to and including the last separator; without one, the drive with a separator
    // appended for a bare drive ("D:" gives "D:\") and the empty text otherwise.
    std::string GetDirectory(const SStyle& style = kNativeStyle) const;
    // After the last separator (empty when the path ends with one); without one, the
    // whole path, or the empty text for a bare drive.
    std::string GetFileName(const SStyle& style = kNativeStyle) const;
    // The name part before its last dot, or the whole name when it has no dot.
    std::string GetTitle(const SStyle& style = kNativeStyle) const;
    // Replaces the directory part, keeping the name. No separator is inserted: pass a
    // directory that ends with one.
    void SetDirectory(const std::string& directory, const SStyle& style = kNativeStyle);
    // Replaces the name part, keeping the directory.
    void SetFileName(const std::string& name, const SStyle& style = kNativeStyle);

    // Size of the file in bytes, saturated at 0xFFFFFFFF; 0 when it cannot be opened for
    // reading or is a folder.
    uint32_t GetFileLength() const;
    // 1 when the path names an existing folder, else 0. With demandTrailingSeparator the
    // path must also end with the separator (checked before the file system is asked).
    int IsFolder(bool demandTrailingSeparator, const SStyle& style = kNativeStyle) const;

    // Asks the chooser for a name, proposing "Directory" and starting in this path's
    // folder; only the folder of the accepted name counts. On success sets the directory
    // part to that folder (with its trailing separator; the name part is kept), writes the
    // chooser's filter index back and returns 1. A cancelled chooser returns 0 and
    // changes nothing.
    int SelectFolder(const std::string& title, const FileFilterList& filters, int& filterIndex, CFileChooser& chooser);

    std::string m_strPath;
};
