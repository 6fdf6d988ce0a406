#pragma once
// CExtractSource: all that the extraction job needs of the program that starts it: the
// file list and the destination folder text. The main window implements it over its
// source list, the console over its arguments. The job reads it on the worker thread
// while the front keeps it unchanged (the main window is disabled during a run).
#include "ExtractOptions.h"
#include "FilePath.h"

#include <string>

// Failures and the abort, as the job logs them; the console counts them for its status.
enum class EExtractEvent
{
    LoadFailed,
    SaveFailed,
    Unsupported,
    Aborted
};

class CExtractSource
{
public:
    virtual ~CExtractSource() = default;
    // Number of listed files; every row is handled, whatever its selection.
    virtual int GetItemCount() const = 0;
    // A copy of the path of row 0..GetItemCount()-1.
    virtual CFilePath GetItemPath(int row) const = 0;
    // The destination folder text as the user gave it.
    virtual std::string GetDestFolder() const = 0;
    // How the outputs are written; the defaults unless the front chose otherwise.
    virtual SExtractOptions GetExtractOptions() const { return {}; }
    // Told of each failure and of an abort, on the worker, after its log line. The main
    // window has no use for it.
    virtual void OnExtractEvent(EExtractEvent) {}
    // Told why a file failed, on the worker, before OnExtractEvent: the path concerned (the
    // source, or the output that could not be written, as given) and the reason in words
    // ("No such file or directory", "not a RIFF/WAVE file"). The log lines never carry it.
    virtual void OnFileFailed(const std::string& /*path*/, const std::string& /*reason*/) {}
    // Told, on the worker, of a source that was split but not as its header promised (a cut
    // file split in part on request): its path as given and what happened in words
    // ("cut short: 900 of 1000 frames split"). It is no failure.
    virtual void OnFileNote(const std::string& /*path*/, const std::string& /*note*/) {}
};
