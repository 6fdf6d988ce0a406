#pragma once
// Temporary files being written, which a process that ends at once (a second Ctrl-C, a
// second SIGTERM) would otherwise leave behind. The signal handler that ends the process
// calls RemovePendingFiles; everything here may be used from any thread.
#include <cstddef>
#include <string>

// How many files the table records at once. Every temporary file that can exist at one
// time must fit: all the outputs of one source (at most 65535 channels, each waiting
// complete under its temporary name until the source has been read to its end, however
// few of them are open at once) and the log's own. Tests and other writers that hold a
// few more have the rest.
constexpr size_t kPendingFileCapacity = 65535 + 1 + 64;

// Records a file for removal while it is being written. Record it before the file is
// created, so that there is no moment at which a signal finds the file unrecorded. A full
// table records nothing (IsRecorded is then false): that file alone would be left behind.
class CPendingFile
{
public:
    explicit CPendingFile(const std::string& path);
    ~CPendingFile();   // forgets the file (whether it was renamed, removed or kept)
    CPendingFile(const CPendingFile&) = delete;
    CPendingFile& operator=(const CPendingFile&) = delete;

    bool IsRecorded() const { return m_path != nullptr; }

private:
    char* m_path = nullptr;   // the recorded copy of the path, owned here
    size_t m_slot = 0;
};

// How many files found the table full since the process started (none should).
size_t CountUnrecordedFiles();

// Bracket the creation of a recorded file, so that a removal never runs while another
// thread is between recording a file and creating it (the file would appear after the
// removal). Once a removal has begun, BeginPendingCreation never returns: the process is
// ending.
void BeginPendingCreation();
void EndPendingCreation();

// Unlinks every recorded file, after waiting (briefly) for the creations under way. Async-
// signal-safe: made for a handler that then calls _exit.
void RemovePendingFiles();
