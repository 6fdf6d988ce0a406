#pragma once
// A file that appears whole or not at all: it is written under a temporary name in its
// target's folder and renamed over the target only when it is complete, so no name ever
// holds a half-written file and an existing target is replaced only by a complete one.
//
// The temporary name is hidden and never taken for an output or a log: "." + the target's
// name + ".part-" + R + "-" + N, R the writing process's run mark (16 hex digits drawn at
// random once per process, so that processes in other PID namespaces or on other hosts
// sharing the folder never meet) and N a counter within it; a name too long for that is
// cut (at a character's boundary) to leave room. While it exists it is recorded in the
// pending table (PendingFiles.h), so a process ended at once by a signal removes it.
//
// Whether a temporary file is still being written is told by a lock, not by a process
// id: its writer holds an exclusive flock on it from its creation until it is renamed or
// removed. A file waiting complete for its commit keeps its lock where descriptors allow
// (a few per folder); the others of its run mark count as held while any file of that
// mark in the folder is locked. One that a crash, a kill -9 or a power cut leaves behind
// holds no lock: the first Create in its folder in a run (one listing of the folder per
// run, SweepFolderOnce, beside the writing) removes it, and no other file.
// A target that is a file its owner made read-only (no write permission for the owner) is
// never replaced, as cp without -f leaves such a file: Create and Commit fail then with
// errno kReadOnlyTarget. The mode bits decide, not access(), so root keeps them too.
// Operations return 1 on success and 0 on failure with errno set; none throws.
#include "File.h"
#include "PendingFiles.h"

#include <optional>
#include <string>

// The errno of a Create or Commit that found its target read-only. No errno of the system
// says that (EROFS is the whole file system, EACCES the folder), so it has a value of its
// own beyond theirs: DescribeFileError gives its words.
constexpr int kReadOnlyTarget = 0x10000;

// errno's words, with kReadOnlyTarget's: "Read-only file, not replaced".
std::string DescribeFileError(int error);

class CAtomicFile
{
public:
    // The descriptors that a process's files waiting for their commit keep for their locks,
    // besides one per folder in use (its anchor): what a caller counting its descriptors
    // sets aside.
    static constexpr size_t kKeptDescriptors = 8;

    CAtomicFile() = default;
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;
    // A file that was not committed is discarded.
    virtual ~CAtomicFile();

    // Sweeps target's folder once (SweepFolderOnce), then creates a new temporary file
    // beside target, open for writing and locked, with mode (before the umask) as its
    // permissions. Fails when the folder cannot take it.
    [[nodiscard]] int Create(const std::string& target, unsigned mode = 0666);
    // The open temporary file, to write.
    CFile& File() { return m_file; }
    const CFile& File() const { return m_file; }
    // Closes the temporary file, which keeps its name (and, where a few descriptors allow,
    // its lock); the system's delayed write errors show here. On failure the temporary
    // file is removed.
    [[nodiscard]] int Close();
    // Closes the file if it is still open, then renames it over the target; the lock is
    // held until the name is gone. On failure the temporary file is removed and the target
    // is left as it was.
    [[nodiscard]] int Commit();
    // Closes and removes the temporary file of a file not committed; nothing when none.
    void Discard();
    // Makes Commit rename over target, a name in the same folder, instead: for a file
    // whose name depends on what it turned out to hold.
    void Retarget(const std::string& target) { m_target = target; }

    // True from Create until Commit or Discard.
    bool Exists() const { return !m_tempPath.empty(); }
    const std::string& GetTempPath() const { return m_tempPath; }
    // The file's device and inode from its creation: the target's once committed.
    const CFile::SFileId& GetIdentity() const { return m_identity; }

    // A new temporary name for target. Exposed for tests.
    static std::string TempPathFor(const std::string& target);
    // Whether name is a temporary name of this form (any target's, any process's).
    static bool IsTemporaryName(const std::string& name);
    // Removes the temporary files in folder ("" the current one; else ending in '/') that
    // no process holds, and nothing else; one listing of the folder. Returns how many.
    static int RemoveStaleTemporaries(const std::string& folder);
    // RemoveStaleTemporaries, unless this process swept that folder since the last
    // ForgetSweptFolders: a run lists each of its folders once, however many outputs. The
    // sweep runs on a thread of its own; FinishSweeps waits for those asked so far.
    static void SweepFolderOnce(const std::string& folder);
    static void FinishSweeps();
    // A new run begins: every folder is swept again at its first use.
    static void ForgetSweptFolders();

private:
    // Takes the lock of the file just created and checks that it still has its name (a
    // sweep of another process may have removed it between the two): false then.
    bool LockCreated();
    void ReleaseLock();

    CFile m_file;
    std::string m_target;
    std::string m_tempPath;
    std::string m_folder;
    CFile::SFileId m_identity{0, 0};
    int m_lockFd = -1;         // a second descriptor that holds the lock while m_file is closed
    bool m_heldSlot = false;   // m_lockFd counts among the few kept for waiting files
    bool m_anchored = false;   // the folder's anchor holds for this file
    std::optional<CPendingFile> m_pending;
};
