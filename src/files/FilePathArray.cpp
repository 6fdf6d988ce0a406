#include "FilePathArray.h"

#include "ChosenNames.h"
#include "FolderWalk.h"

#include <algorithm>

namespace {

unsigned char FoldCase(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Letters are folded to lower case, as the C library's case-insensitive comparison does,
// so '_' sorts before letters.
int CompareNoCase(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int d = FoldCase(static_cast<unsigned char>(a[i])) - FoldCase(static_cast<unsigned char>(b[i]));
        if (d != 0)
            return d;
    }
    return (a.size() < b.size()) ? -1 : (a.size() > b.size() ? 1 : 0);
}

}   // namespace

CFilePath CFilePathArray::GetAt(int index) const
{
    if (index < 0 || index >= GetSize())
        return {};
    return m_paths[static_cast<std::size_t>(index)];
}

void CFilePathArray::Add(const CFilePath& path)
{
    const std::size_t needed = m_paths.size() + 1;
    if (needed > m_paths.capacity()) {
        const std::size_t capacity = m_paths.capacity();
        m_paths.reserve(capacity == 0 ? needed : std::max(capacity + kGrowBy, needed));
    }
    m_paths.push_back(path);
}

void CFilePathArray::Sort(bool ascending)
{
    if (m_paths.size() < 2)
        return;
    std::sort(m_paths.begin(), m_paths.end(), [ascending](const CFilePath& a, const CFilePath& b) {
        return ascending ? CompareNoCase(a.m_strPath, b.m_strPath) < 0 : CompareNoCase(b.m_strPath, a.m_strPath) < 0;
    });
}

int CFilePathArray::SelectFiles(CFilePath& remembered, const std::string& title, const FileFilterList& filters,
                                int& filterIndex, CFileChooser& chooser)
{
    const SChooserRequest request{title, filters, filterIndex, remembered.GetDirectory(), ""};
    SChooserAnswer answer;
    if (!chooser.ChooseFiles(request, answer) || answer.paths.empty())
        return 0;
    filterIndex = answer.filterIndex;
    if (ChosenNamesLength(answer.paths) > kChosenNamesRoom) {
        chooser.ReportError(kTooManyFilesText);
        return 0;
    }
    const char separator = CFilePath::kNativeStyle.separator;
    std::string folder = CFilePath(answer.paths.front()).GetDirectory();
    if (folder.empty() || folder.back() != separator)
        folder += separator;
    remembered.SetDirectory(folder);
    // The chooser answers with full paths: each already is the folder, one separator and
    // the name, so it is taken whole.
    for (const std::string& path : answer.paths)
        Add(CFilePath(path));
    return 1;
}

int CFilePathArray::AddDroppedFiles(const std::vector<std::string>& names, std::vector<SFolderNotAdded>* notAdded)
{
    if (names.empty())
        return 0;
    for (const std::string& name : names) {
        if (name.empty())
            continue;
        CFilePath path(name);
        if (!path.IsFolder(false)) {
            Add(path);
            continue;
        }
        // A folder is dropped for the audio inside it: as a row of its own it could only
        // fail to split.
        const SFolderWalk walk = FindWavFiles(name);
        for (const std::string& file : walk.files)
            Add(CFilePath(file));
        if (walk.files.empty() && notAdded != nullptr)
            notAdded->push_back({name, walk.error});
    }
    return 1;
}
