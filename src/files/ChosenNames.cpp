/*
 * Measures a selection against the chooser's answer form without building that text.
 */
#include "ChosenNames.h"

#include "FilePath.h"

std::size_t ChosenNamesLength(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return 0;
    if (paths.size() == 1)
        return paths.front().size() + 1;
    std::string folder = CFilePath(paths.front()).GetDirectory();
    if (folder.size() > 1 && folder.back() == CFilePath::kNativeStyle.separator)
        folder.pop_back();   // the root keeps its separator
    // "/a/x.wav" and "/a/y.wav" take 3 for the folder, 6 for each name and 1 to close: 16.
    std::size_t length = folder.size() + 1;
    for (const std::string& path : paths)
        length += CFilePath(path).GetFileName().size() + 1;
    return length + 1;
}
