#include "FilePath.h"
#include "File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsBareDrive(const std::string& path, const CFilePath::SStyle& style)
{
    return style.driveLetters && path.size() == 2 && path[1] == ':';
}

// Byte-wise search: in UTF-8 no byte of a multi-byte character equals '/', '\' or '.'.
std::string::size_type LastSeparator(const std::string& path, const CFilePath::SStyle& style)
{
    return path.rfind(style.separator);
}

}   // namespace

std::string CFilePath::GetDirectory(const SStyle& style) const
{
    const auto i = LastSeparator(m_strPath, style);
    if (i != std::string::npos)
        return m_strPath.substr(0, i + 1);
    if (IsBareDrive(m_strPath, style))
        return m_strPath + style.separator;
    return {};
}

std::string CFilePath::GetFileName(const SStyle& style) const
{
    const auto i = LastSeparator(m_strPath, style);
    if (i != std::string::npos)
        return m_strPath.substr(i + 1);
    if (IsBareDrive(m_strPath, style))
        return {};
    return m_strPath;
}

std::string CFilePath::GetTitle(const SStyle& style) const
{
    // Only the name is searched, so a dot in a folder name never counts.
    std::string name = GetFileName(style);
    const auto dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return name;
}

void CFilePath::SetDirectory(const std::string& directory, const SStyle& style)
{
    m_strPath = directory + GetFileName(style);
}

void CFilePath::SetFileName(const std::string& name, const SStyle& style) { m_strPath = GetDirectory(style) + name; }

uint32_t CFilePath::GetFileLength() const
{
    // Opened, not merely stat'ed, so that a file we may not read counts as unopenable.
    const uint64_t length = CFile::LengthOf(m_strPath);
    // A larger file reports the largest length rather than a wrapped, too small one.
    return length > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(length);
}

int CFilePath::IsFolder(bool demandTrailingSeparator, const SStyle& style) const
{
    if (m_strPath.empty())
        return 0;
    if (demandTrailingSeparator && m_strPath.back() != style.separator)
        return 0;
    struct stat st
    {};
    if (::stat(m_strPath.c_str(), &st) != 0)
        return 0;
    return S_ISDIR(st.st_mode) ? 1 : 0;
}

int CFilePath::SelectFolder(const std::string& title, const FileFilterList& filters, int& filterIndex,
                            CFileChooser& chooser)
{
    SChooserRequest request{title, filters, filterIndex, GetDirectory(), "Directory"};
    SChooserAnswer answer;
    if (!chooser.ChoosePath(request, answer) || answer.paths.empty())
        return 0;
    filterIndex = answer.filterIndex;
    // Whether the user kept "Directory", typed another name or picked a file, only the
    // folder that holds it is the answer.
    SetDirectory(CFilePath(answer.paths.front()).GetDirectory());
    return 1;
}
