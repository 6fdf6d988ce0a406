#pragma once
// Temporary files being written, which a process that ends at once (a second Ctrl-C, a
// second SIGTERM) would otherwise leave behind. The signal handler that ends the process
// calls RemovePendingFiles; everything here may be used from any thread.
#include <string>

// Records a file for removal while it is being written. A full table (more than a few
// files at once) records nothing: that file alone would then be left behind.
class CPendingFile
{
public:
    explicit CPendingFile(const std::string& path);
    ~CPendingFile();   // forgets the file (whether it was renamed, removed or kept)
    CPendingFile(const CPendingFile&) = delete;
    CPendingFile& operator=(const CPendingFile&) = delete;

private:
    int m_slot;
};

// Unlinks every recorded file. Async-signal-safe: made for a handler that then calls _exit.
void RemovePendingFiles();
