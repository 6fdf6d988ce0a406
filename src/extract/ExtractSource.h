#pragma once
// CExtractSource: all that the extraction job needs of the program that starts it: the
// file list and the destination folder text. The main window implements it over its
// source list, the console over its arguments. The job reads it on the worker thread
// while the front keeps it unchanged (the main window is disabled during a run).
#include "ExtractOptions.h"
#include "FilePath.h"

#include <cstdint>
#include <string>
#include <vector>

// Failures and the abort, as the job logs them; the console counts them for its status.
enum class EExtractEvent
{
    LoadFailed,
    SaveFailed,
    Unsupported,
    Aborted
};

// What became of one source, for a machine-readable report (and a dry run's plan).
enum class EFileStatus
{
    Split,     // its outputs were written (in a dry run: would be)
    Skipped,   // skipExisting: every output was there already
    Failed,
};

struct SOutputReport
{
    std::string path;        // the output's path as written (destination text + name)
    uint32_t channel = 0;    // the source channel it holds, from 1
    std::string trackName;   // the channel's iXML track name, empty when none
    uint64_t frames = 0;
    uint64_t bytes = 0;   // the output file's length (0 in a dry run)
};

struct SFileReport
{
    std::string path;   // the source as given
    EFileStatus status = EFileStatus::Split;
    std::string reason;                   // Failed: why, as OnFileFailed says it
    std::vector<SOutputReport> outputs;   // written (or planned), in channel order
    std::vector<uint32_t> leftOut;        // channels (from 1) left out: silent, duplicate, not chosen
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
    // The folder below the destination that row's outputs go into, relative, ending in '/'
    // ("day1/" for a tree run); empty: the destination itself. The job creates it.
    virtual std::string GetItemSubfolder(int /*row*/) const { return {}; }
    // The channels (from 1) chosen for row; empty: the options' channels.
    virtual std::vector<uint32_t> GetItemChannels(int /*row*/) const { return {}; }
    // Told once per source, on the worker, after its log lines, in source order whatever
    // the jobs: what became of it.
    virtual void OnFileReport(const SFileReport& /*report*/) {}
};
