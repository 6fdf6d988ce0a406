#pragma once
// CLogPlace: the folder a program keeps its log file in between runs.
//
// Beside the executable when the user can create files in that folder: the build tree, an
// unpacked copy. Otherwise in the user's state folder, $XDG_STATE_HOME/duosplit/, or
// ~/.local/state/duosplit/ when the variable is unset, empty or not an absolute path. A
// folder under /usr never counts as writable: the system's programs live there, owned by
// the package manager even when the user (root) could write into it, and a log left
// there would outlive the package.
#include <cstdio>
#include <string>

// What the rule looks at, gathered from the process (CLogPlace::ThisProcess) or set by tests.
struct SLogPlaceFacts
{
    std::string exeFolder;            // the executable's folder, ending with '/'; empty when unknown
    bool exeFolderWritable = false;   // files may be created in exeFolder
    std::string stateHome;            // $XDG_STATE_HOME as set; empty when unset
    std::string home;                 // the user's home folder; empty when unknown
};

class CLogPlace
{
public:
    // The folder for the log, ending with '/'. Empty when the executable's folder is not
    // usable and no home folder is known either: there is then no place.
    static std::string Choose(const SLogPlaceFacts& facts);

    // True when the rule may keep a log in folder (access(2) for writing and entering,
    // and not a folder under /usr).
    static bool IsWritableFolder(const std::string& folder);

    // The facts of this process: /proc/self/exe, XDG_STATE_HOME, HOME (or the password
    // database's home when HOME is unset or not absolute).
    static SLogPlaceFacts ThisProcess();

    // Creates folder and the parents it lacks, each with mode 0700 as the state folder's
    // rule asks. Returns 1 when the folder exists afterwards; otherwise 0 and error holds
    // the reason (strerror text).
    static int MakeFolder(const std::string& folder, std::string& error);

    // Choose on facts, then MakeFolder when the choice is not the executable's folder.
    // Returns the folder, ending with '/'. When there is no place, or the state folder
    // cannot be made or written, says so in one line on err ("PROGRAM: ...") and returns
    // the state folder, or the executable's when there is none: saving there fails, and
    // a log that cannot be written never stops the job, it is only not kept.
    static std::string Prepare(const SLogPlaceFacts& facts, const char* program, std::FILE* err);
};
