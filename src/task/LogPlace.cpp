/*
 * Picks the folder for the log and gets it ready for writing. ThisProcess collects the facts from
 * the environment and the disk, Choose turns them into a path without touching the disk, and
 * Prepare acts on that path. A failure goes to the caller's stream as one line, and Prepare still
 * returns a path, so that the run can go on.
 */
#include "LogPlace.h"

#include "TaskRunner.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char kStateFolder[] = "duosplit/";

std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// Searching backwards from position 0 makes rfind a prefix test: "/usr/bin/" matches, "/usrlocal/"
// does not.
bool UnderUsr(const std::string& folder) { return folder == "/usr" || folder.rfind("/usr/", 0) == 0; }

std::string HomeFromPasswd()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without a password entry gives result 0 with found left null, so both are tested.
    // pw_dir points into buffer, and the returned string is a copy that outlives it.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr)
        return std::string();
    return found->pw_dir;
}

}   // namespace

std::string CLogPlace::Choose(const SLogPlaceFacts& facts)
{
    if (!facts.exeFolder.empty() && facts.exeFolderWritable)
        return WithSlash(facts.exeFolder);
    // The state folder's rule: a relative value is invalid and is ignored.
    if (!facts.stateHome.empty() && facts.stateHome.front() == '/')
        return WithSlash(facts.stateHome) + kStateFolder;
    if (!facts.home.empty())
        return WithSlash(facts.home) + ".local/state/" + kStateFolder;
    return std::string();
}

bool CLogPlace::IsWritableFolder(const std::string& folder)
{
    return !folder.empty() && !UnderUsr(folder) && access(folder.c_str(), W_OK | X_OK) == 0;
}

SLogPlaceFacts CLogPlace::ThisProcess()
{
    SLogPlaceFacts facts;
    facts.exeFolder = CTaskLog::ExecutableFolder();
    facts.exeFolderWritable = IsWritableFolder(facts.exeFolder);
    if (const char* state = std::getenv("XDG_STATE_HOME"))
        facts.stateHome = state;
    const char* home = std::getenv("HOME");
    facts.home = home != nullptr && home[0] == '/' ? std::string(home) : HomeFromPasswd();
    return facts;
}

int CLogPlace::MakeFolder(const std::string& folder, std::string& error)
{
    // Every component from the root down: the parents first, an existing one left as it is.
    for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string part = folder.substr(0, end);
        if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = std::strerror(errno);
            return 0;
        }
        if (end == std::string::npos)
            break;
    }
    struct stat info
    {};
    // mkdir reports EEXIST for a plain file too, so getting through the loop does not prove that
    // folder is a directory.
    if (stat(folder.c_str(), &info) != 0) {
        error = std::strerror(errno);
        return 0;
    }
    if (!S_ISDIR(info.st_mode)) {   // a file of that name is in the way
        error = std::strerror(ENOTDIR);
        return 0;
    }
    return 1;
}

std::string CLogPlace::Prepare(const SLogPlaceFacts& facts, const char* program, std::FILE* err)
{
    const std::string folder = Choose(facts);
    if (folder.empty()) {
        std::fprintf(err, "%s: no folder to keep the log in (no home folder); the log will not be kept\n", program);
        return WithSlash(facts.exeFolder);
    }
    if (facts.exeFolderWritable && folder == WithSlash(facts.exeFolder))
        return folder;
    std::string error;
    if (!MakeFolder(folder, error)) {
        std::fprintf(err, "%s: cannot create the log folder %s: %s; the log will not be kept\n", program,
                     folder.c_str(), error.c_str());
    } else if (access(folder.c_str(), W_OK | X_OK) != 0) {
        std::fprintf(err, "%s: cannot write into the log folder %s: %s; the log will not be kept\n", program,
                     folder.c_str(), std::strerror(errno));
    }
    return folder;
}
