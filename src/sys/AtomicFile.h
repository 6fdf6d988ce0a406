#pragma once
// A file that appears whole or not at all: it is written under a temporary name in its
// target's folder and renamed over the target only when it is complete, so no name ever
// holds a half-written file and an existing target is replaced only by a complete one.
//
// The temporary name is hidden and never taken for an output or a log: "." + the
// target's name + ".part-PID-N-A" (PID the writing process, N a counter within it, A the
// attempt), or ".duosplit.part-PID-N-A" where the target's name is too long for that.
// While it exists it is recorded in the pending table (PendingFiles.h), from before it is
// created until it is renamed or removed, so a process ended at once by a signal removes
// it. One that a crash, a kill -9 or a power cut leaves behind is removed by the next
// Create for the same target, once its process no longer exists.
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
    CAtomicFile() = default;
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;
    // A file that was not committed is discarded.
    virtual ~CAtomicFile();

    // Removes the temporary files of target's name left by processes that no longer
    // exist, then creates a new temporary file beside target, open for writing, with
    // mode (before the umask) as its permissions. Fails when the folder cannot take it.
    [[nodiscard]] int Create(const std::string& target, unsigned mode = 0666);
    // The open temporary file, to write.
    CFile& File() { return m_file; }
    const CFile& File() const { return m_file; }
    // Closes the temporary file, which keeps its name; the system's delayed write errors
    // show here. On failure the temporary file is removed.
    [[nodiscard]] int Close();
    // Closes the file if it is still open, then renames it over the target. On failure
    // the temporary file is removed and the target is left as it was.
    [[nodiscard]] int Commit();
    // Closes and removes the temporary file of a file not committed; nothing when none.
    void Discard();

    // True from Create until Commit or Discard.
    bool Exists() const { return !m_tempPath.empty(); }
    const std::string& GetTempPath() const { return m_tempPath; }

    // The temporary name for target in its attempt-th try. Exposed for tests.
    static std::string TempPathFor(const std::string& target, unsigned attempt);
    // Removes the temporary files of target's name (in target's folder) whose process no
    // longer exists (kill(pid, 0) fails with ESRCH), and nothing else. Returns how many.
    static int RemoveStaleTemporaries(const std::string& target);

private:
    CFile m_file;
    std::string m_target;
    std::string m_tempPath;
    std::optional<CPendingFile> m_pending;
};
