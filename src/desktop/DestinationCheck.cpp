#include "DestinationCheck.h"

#include "AppCommandLine.h"
#include "ExtractChannelsTask.h"
#include "File.h"
#include "WavBlockReader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

namespace {

using FileId = CFile::SFileId;

bool GetFileId(const std::string& path, FileId& id) { return CFile::IdentityOf(path, id); }

// A name that holds a file (a link included, even a dangling one) which the output's rename
// would take the place of. A folder is never replaced (that save fails), nor is one of the
// run's sources (the job refuses to write over it).
bool WouldBeReplaced(const std::string& path, const std::set<FileId>& sourceIds)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return false;
    FileId id;
    return !GetFileId(path, id) || sourceIds.count(id) == 0;
}

// The names the job would give a source's outputs: numbered for the channel count its
// header gives, or after its tracks; none for a source it cannot read.
std::vector<std::string> SourceOutputNames(CWavBlockReader& reader, const CFilePath& source, bool trackNames)
{
    if (trackNames)
        return GetTrackOutputNames(source.m_strPath);
    const int channels = reader.Open(source.m_strPath) ? reader.GetLayout().channels : 0;
    reader.Close();
    return GetExtractOutputNames(source.GetTitle(), channels);
}

}   // namespace

CDestinationCheck::CDestinationCheck(const std::string& text) : m_destination(NormaliseDestFolder(text))
{
    const CFilePath destination(m_destination);
    m_folder = destination.GetDirectory();
    if (!destination.GetFileName().empty()) {
        m_namesNoFolder = true;
        struct stat info;
        m_isFile = stat(m_destination.c_str(), &info) == 0;
    }
    // The job writes relative to the current folder; say which one that is.
    if (m_folder.empty() || m_folder[0] != '/') {
        const std::string current = CurrentFolder();
        if (!current.empty())
            m_folder = current + (current.back() == '/' ? "" : "/") + m_folder;
    }
    FindFolderState();
}

std::string CDestinationCheck::NoFolderWhat() const { return m_isFile ? "not a folder" : "no such folder"; }

// Anything but "does not exist" is a folder that cannot be used, never one to make.
void CDestinationCheck::FindFolderState()
{
    struct stat info;
    if (stat(m_folder.c_str(), &info) == 0) {
        m_state = S_ISDIR(info.st_mode) ? FolderExists : FolderUnusable;
        m_folderError = m_state == FolderExists ? std::string() : std::strerror(ENOTDIR);
        return;
    }
    const int error = errno;
    m_state = error == ENOENT ? FolderMissing : FolderUnusable;
    m_folderError = std::strerror(error);
}

bool CDestinationCheck::CreateFolder()
{
    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    FindFolderState();
    if (m_state == FolderExists)
        return true;
    if (error)
        m_folderError = error.message();
    return false;
}

// The clashes are the job's own finding; the existing files follow the same names.
void CDestinationCheck::CheckOutputs(const std::vector<CFilePath>& sources, bool trackNames)
{
    m_existing.clear();
    m_clashes.clear();
    std::vector<std::string> paths;
    std::set<FileId> sourceIds;
    for (const CFilePath& source : sources) {
        paths.push_back(source.m_strPath);
        if (FileId id; GetFileId(source.m_strPath, id))
            sourceIds.insert(id);
    }
    const std::vector<int> clashes = FindOutputClashes(paths, trackNames);
    std::set<std::string> listed;
    CWavBlockReader reader;
    CFilePath output(m_destination);
    for (size_t i = 0; i < sources.size(); ++i) {
        if (clashes[i] >= 0) {
            m_clashes.push_back({paths[i], paths[size_t(clashes[i])]});
            continue;   // refused: it replaces nothing
        }
        for (const std::string& name : SourceOutputNames(reader, sources[i], trackNames)) {
            output.SetFileName(name);
            if (WouldBeReplaced(output.m_strPath, sourceIds) && listed.insert(output.m_strPath).second)
                m_existing.push_back(output.m_strPath);
        }
    }
}
