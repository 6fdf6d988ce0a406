#include "DestinationCheck.h"

#include "AppCommandLine.h"
#include "ExtractChannelsTask.h"
#include "File.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

namespace {

// A name that holds a file (a link included, even a dangling one) which the output's rename
// would take the place of. A folder is never replaced (that save fails).
bool WouldBeReplaced(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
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

void CDestinationCheck::CheckOutputs(const std::vector<CFilePath>& sources, bool trackNames)
{
    SExtractOptions options;
    options.names = trackNames ? EOutputNames::Tracks : EOutputNames::Numbers;
    CheckOutputs(sources, options);
}

// The run's own plan: the clashes are its finding, and the existing files those its
// outputs would replace (never one of the run's sources, which it refuses to write over).
void CDestinationCheck::CheckOutputs(const std::vector<CFilePath>& sources, const SExtractOptions& options,
                                     const std::vector<std::vector<uint32_t>>& channels)
{
    m_existing.clear();
    m_clashes.clear();
    COutputPlan plan(m_destination, options);
    for (const CFilePath& source : sources)
        plan.AddSource(source.m_strPath);
    std::set<std::string> listed;
    for (size_t i = 0; i < sources.size(); ++i) {
        const SPlannedSource entry = plan.PlanFile(int(i), sources[i].m_strPath, std::string(),
                                                   i < channels.size() ? channels[i] : std::vector<uint32_t>());
        if (entry.clashWith >= 0)
            m_clashes.push_back({sources[i].m_strPath, sources[size_t(entry.clashWith)].m_strPath});
        for (const SPlannedOutput& output : entry.outputs) {
            if (output.refusal == EPlanRefusal::None && WouldBeReplaced(output.path) &&
                listed.insert(output.path).second)
                m_existing.push_back(output.path);
        }
    }
}
