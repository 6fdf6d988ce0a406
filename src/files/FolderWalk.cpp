#include "FolderWalk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>

namespace {

using FolderId = std::pair<dev_t, ino_t>;

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool IsWavName(const std::string& name)
{
    static const char kSuffix[] = ".wav";
    const size_t n = sizeof(kSuffix) - 1;
    if (name.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (FoldCase(name[name.size() - n + i]) != kSuffix[i])
            return false;
    return true;
}

// Case-blind first, so that "B.wav" stands beside "b.wav" and not after every lower-case
// name; bytes decide between paths that differ only in case, so the order is total.
bool PathLess(const std::string& a, const std::string& b)
{
    const auto less = [](char x, char y) { return (unsigned char)FoldCase(x) < (unsigned char)FoldCase(y); };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), less))
        return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), less))
        return false;
    return a < b;
}

// Reads one folder: its WAV files go to `files`, its sub-folders not yet seen to `pending`.
// Returns 0, or errno when the folder cannot be opened.
int ReadFolder(const std::string& folder, std::set<FolderId>& seen, std::vector<std::string>& pending,
               std::vector<std::string>& files)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return errno != 0 ? errno : EIO;
    const std::string prefix = folder.back() == '/' ? folder : folder + '/';
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.')
            continue;   // ".", ".." and hidden names
        const std::string path = prefix + name;
        struct stat st
        {};
        if (::stat(path.c_str(), &st) != 0)
            continue;   // a dangling link, or gone since the folder was listed
        if (S_ISDIR(st.st_mode)) {
            if (seen.insert({st.st_dev, st.st_ino}).second)
                pending.push_back(path);
        } else if (S_ISREG(st.st_mode) && IsWavName(name)) {
            files.push_back(path);
        }
    }
    ::closedir(dir);
    return 0;
}

}   // namespace

SFolderWalk FindWavFiles(const std::string& folder)
{
    SFolderWalk walk;
    struct stat st
    {};
    if (folder.empty() || ::stat(folder.c_str(), &st) != 0) {
        walk.error = folder.empty() ? ENOENT : errno;
        return walk;
    }
    if (!S_ISDIR(st.st_mode)) {
        walk.error = ENOTDIR;
        return walk;
    }
    // The folders met so far, by device and inode: a loop of links ends where it began.
    std::set<FolderId> seen{{st.st_dev, st.st_ino}};
    std::vector<std::string> pending;
    walk.error = ReadFolder(folder, seen, pending, walk.files);
    // A list, not recursion: a deep tree cannot run the stack out.
    while (!pending.empty()) {
        const std::string next = std::move(pending.back());
        pending.pop_back();
        ReadFolder(next, seen, pending, walk.files);
    }
    std::sort(walk.files.begin(), walk.files.end(), PathLess);
    return walk;
}
