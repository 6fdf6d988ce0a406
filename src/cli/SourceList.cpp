#include "SourceList.h"

#include "FilePath.h"
#include "FolderWalk.h"
#include "PrintablePath.h"
#include "TreePath.h"

#include <cstring>
#include <map>
#include <sys/stat.h>

CSourceList::SFolderId CSourceList::FolderId(const std::string& path)
{
    struct stat st
    {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    return {st.st_dev, st.st_ino, true};
}

namespace {

// The folder an output's name lands in: the destination when it is a folder, else the
// text's folder part (the current folder when it has none).
std::string DestinationFolder(const std::string& destination)
{
    if (destination.empty() || CFilePath(destination).IsFolder(false))
        return destination.empty() ? "." : destination;
    const std::string folder = CFilePath(destination).GetDirectory();
    return folder.empty() ? "." : folder;
}

}   // namespace

CSourceList::CSourceList(bool tree, const std::string& destination) :
    m_tree(tree), m_destId(FolderId(DestinationFolder(destination)))
{}

bool CSourceList::AddArgument(const std::string& argument)
{
    struct stat st
    {};
    if (::stat(argument.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        AddFolder(argument);
        return true;
    }
    return AddFile(std::string(argument));
}

bool CSourceList::AddFile(std::string&& path)
{
    if (m_tree) {
        std::string subfolder;
        if (!TreeSubfolder(path, 0, subfolder)) {
            m_refusal = "--tree: " + PrintablePath(path) + ": a path with '..' has no place below the destination";
            return false;
        }
        m_roots.push_back(0);
    }
    m_paths.push_back(std::move(path));
    return true;
}

void CSourceList::AddFolder(const std::string& folder)
{
    SFolderWalk walk = FindWavFiles(folder);
    if (walk.error != 0) {
        m_failures.push_back(PrintablePath(folder) + ": " + std::strerror(walk.error));
        return;
    }
    const size_t rootLength = folder.back() == '/' ? folder.size() : folder.size() + 1;
    size_t added = 0;
    for (std::string& path : walk.files) {
        if (IsBelowDestination(path.substr(0, path.rfind('/') + 1), rootLength))
            continue;
        m_paths.push_back(std::move(path));
        if (m_tree)
            m_roots.push_back(static_cast<uint32_t>(rootLength));
        ++added;
    }
    if (added == 0)
        m_notes.push_back(PrintablePath(folder) + ": no WAV files in this folder");
}

// Whether folder (a walk's folder, ending in '/') is the destination or lies below it,
// the walk's own root aside (splitting a folder into itself is asked for plainly): the
// folder and each one above it up to the root are compared by identity, and the answer
// for each kept, so that a walk of many files asks the system once per folder.
bool CSourceList::IsBelowDestination(const std::string& folder, size_t rootLength)
{
    if (!m_destId.valid || folder.size() <= rootLength)
        return false;
    const auto found = m_belowDest.find(folder);
    if (found != m_belowDest.end())
        return found->second;
    const SFolderId id = FolderId(folder);
    bool below = id.valid && id.device == m_destId.device && id.inode == m_destId.inode;
    const size_t up = folder.rfind('/', folder.size() - 2);   // the parent, with its '/'
    if (!below && up != std::string::npos)
        below = IsBelowDestination(folder.substr(0, up + 1), rootLength);
    m_belowDest[folder] = below;
    return below;
}
